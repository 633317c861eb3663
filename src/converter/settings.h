// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/spaces/color_space_family.h"
#include "pdf/objects/compliance.h"
#include "quarnel/conversion_error.h"
#include "streams/stream.h"

namespace PDF {

// One value for each of DeviceGray, DeviceRGB and DeviceCMYK.
template <class T>
class CPerDeviceFamily {
 public:
  T& operator[](DOC::TColorSpaceFamily family) { return m_values.at(static_cast<size_t>(family)); }
  const T& operator[](DOC::TColorSpaceFamily family) const { return m_values.at(static_cast<size_t>(family)); }

 private:
  std::array<T, 3> m_values{};
};

// What steers a conversion. The layers beneath the converter hold their own settings: linearization, Info entries and
// metadata (CDocumentCopierT), OCR and image quality (COCRProcessor), and signing (CSigner).
struct CConverterSettings {
  // Whether removing the signatures of the input is acceptable. It is a view of one bit of the mask.
  bool GetRemoveSignatures() const { return (conversionErrorMask & ePDFConversionErrorDocSigned) == 0; }
  void SetRemoveSignatures(bool remove) {
    conversionErrorMask &= ~uint32_t{ePDFConversionErrorDocSigned};
    if (!remove) conversionErrorMask |= ePDFConversionErrorDocSigned;
  }

  // What the log lines about a category begin with.
  std::string_view GetLogMark(TPDFConversionError category) const { return conversionErrorMask & category ? "*" : "-"; }

  // Any code is accepted here. An upgrade or downgrade changes it for later conversions too.
  CCompliance compliance = ePDFA2b;
  bool allowUpgrade = false;
  bool allowDowngrade = false;
  bool analyzeOnly = false;
  bool convertAlways = false;
  bool postAnalyze = true;
  bool reportDetails = false;
  bool reportSummary = false;
  // The categories that make a conversion fail.
  uint32_t conversionErrorMask = ePDFConversionErrorVisualDiff | ePDFConversionErrorOCGRemoved |
                                 ePDFConversionErrorTranspRemoved | ePDFConversionErrorEFRemoved |
                                 ePDFConversionErrorXMPRemoved | ePDFConversionErrorCorrupt;

  // Whether embedded PDF files are converted for PDF/A-3, which would allow them as they are.
  bool tryConvertEmbPDF = false;
  bool flattenSignatures = false;

  bool subsetFonts = true;
  bool embedAllFonts = false;
  bool embedT1asCFF = false;
  bool forceEmbeddingOfCMaps = false;
  // Unicode values for the fonts of the input.
  ZEB::CStreamPtr toUnicodeFile;

  // Paths of ICC profiles; empty where there is none. See CConverter::SetColorSpaceProfile.
  CPerDeviceFamily<std::u16string> colorSpaceProfiles;
  // The bytes of those that give them only once, such as a pipe, as read when they were set; empty for a file, which
  // the conversion reads again.
  CPerDeviceFamily<std::vector<uint8_t>> profilesRead;
  // Which of them becomes the output intent of a document that has none.
  std::optional<DOC::TColorSpaceFamily> outputIntentRequest;
  bool useDefaultProfiles = false;
};

}  // namespace PDF
