// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>
#include <vector>

#include "imaging/codec.h"
#include "imaging/tiff/document.h"

namespace PDF {

// TIFF files, and MO:DCA and IOCA files, which are turned into TIFF in memory.
class CCodecTIFF final : public CCodec {
 public:
  explicit CCodecTIFF(ZEB::IErrorContext* errorContext) : CCodec(errorContext) {}

  std::string_view GetFormatName() const override { return "TIFF"; }
  bool Probe(const ZEB::CStreamPtr& stream) override;
  bool IsRadiograph() override;

  // Whether the text occurs in an ASCII tag of the selected page.
  bool HasTagText(TIFF::TTag tag, std::string_view text) const;

 private:
  bool OpenReader() override;
  bool LoadPage(int page) override;
  bool ReadRow(int row, std::span<uint8_t> buffer) override;
  ZEB::CStreamPtr GetEncodedData() override { return m_encodedData; }
  bool OpenWriter() override;
  bool BeginPage() override;
  bool WriteRow(int row, std::span<const uint8_t> data) override;
  bool EndPage() override;
  bool CloseFormat() override;

  bool ConvertMODCA(const ZEB::CStreamPtr& stream);
  bool Describe(const TIFF::CDescription& image);
  bool OpenSamples(const TIFF::CDescription& image);
  void OfferEncodedData(const TIFF::CDescription& image);
  void SelectSamples(std::span<uint8_t> row) const;
  void ExpandPalette(std::span<uint8_t> row) const;
  void InvertColors(std::span<uint8_t> row) const;

  void ChooseColorModel(TIFF::CDescription& image);
  void ChooseCompression(TIFF::CDescription& image);

  ZEB::CStreamPtr m_convertedSource;  // The last MO:DCA file probed, and the TIFF made of it.
  ZEB::CStreamPtr m_converted;
  ZEB::CObjectPtr<TIFF::CDocument> m_document;
  ZEB::CObjectPtr<TIFF::CPage> m_page;
  ZEB::CStreamPtr m_rows;  // Those of the page, as they are read or collected for writing.
  ZEB::CStreamPtr m_encodedData;
  std::vector<uint8_t> m_storedRow;  // Empty unless the pixels of m_rows have other samples than the codec's.
  bool m_invert = false;
};

}  // namespace PDF
