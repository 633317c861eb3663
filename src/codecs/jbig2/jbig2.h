// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "codecs/callbacks.h"

// The JBIG2 codec (ITU-T T.88). It decodes every type of segment, and encodes a page as one lossless generic region.
// Rows are packed, with 1 for black. A negative status is a failure, of which the message callback has been told.
namespace JBIG2 {

using TStatus = int32_t;
inline constexpr TStatus kOk = 0;
inline constexpr TStatus kWriteFailed = -3;
inline constexpr TStatus kOutOfMemory = -5;  // The system had no memory to give; no message tells of it.
inline constexpr TStatus kInvalidArgument = -7;
inline constexpr TStatus kBadData = -10;

enum class TMessageLevel { Warning = 11, Error = 91 };

enum class TProperty {
  PageCount = 10,
  Width = 11,
  Height = 12,
  XResolution = 13,  // Dots per metre; 0 when unknown.
  YResolution = 14,
  // Settings of the encoder, which accepts for each the value that describes what it does.
  BitmapCoder = 30,
  GenericTemplate = 40,
  TextTemplate = 41,
  SymbolMatching = 50,
  MatchingQuality = 51,
  EncodingMode = 60,
};

struct CSetting {
  TProperty property;
  uint32_t value;
};
inline constexpr CSetting kLosslessSettings[] = {
    {TProperty::BitmapCoder, 20}, {TProperty::GenericTemplate, 0},  {TProperty::SymbolMatching, 1},
    {TProperty::TextTemplate, 0}, {TProperty::MatchingQuality, 10}, {TProperty::EncodingMode, 0},
};

enum class TExportFormat { File = 10, PdfStream = 100 };

// Columns and rows up to, but not including, x1 and y1. All zero stands for the whole page.
struct CRegion {
  uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool operator==(const CRegion&) const = default;
};

using ZEB::TReadCallback;
using ZEB::TWriteCallback;
// Rows are counted from the region's first.
using TLineCallback = std::function<void(std::span<const uint8_t> row, uint32_t index)>;
using TMessageCallback = std::function<void(std::string_view text, TMessageLevel level)>;

class CDocument;
class CCompressor;

// Handles end themselves when they go out of scope.
struct CEnd {
  void operator()(CDocument* document) const;
  void operator()(CCompressor* compressor) const;
};
using TDocumentHandle = std::unique_ptr<CDocument, CEnd>;
using TCompressorHandle = std::unique_ptr<CCompressor, CEnd>;

}  // namespace JBIG2

// Opens a file, or embedded data (the shared segments followed by those of the page), and selects its first page.
JBIG2::TStatus JBIG2_Document_Start(JBIG2::TDocumentHandle& document, const JBIG2::TReadCallback& read,
                                    JBIG2::TMessageCallback message);
JBIG2::TStatus JBIG2_Document_Set_Page(JBIG2::CDocument& document, uint32_t index);
JBIG2::TStatus JBIG2_Document_Get_Property(const JBIG2::CDocument& document, JBIG2::TProperty property,
                                           uint32_t& value);
// The page is decoded once, however many regions are asked for. Of a damaged page the rows are still delivered, with
// what could be drawn, and the status is negative. A page for which memory runs out delivers no rows.
JBIG2::TStatus JBIG2_Document_Decompress_Page(JBIG2::CDocument& document, JBIG2::CRegion region,
                                              const JBIG2::TLineCallback& line);
// Copies a page so that it gets the index `position`; beyond the last page it is appended.
JBIG2::TStatus JBIG2_Document_Insert_Page(JBIG2::CDocument& document, uint32_t position, const JBIG2::CDocument& source,
                                          uint32_t sourceIndex);
// A PDF stream holds the selected page only.
JBIG2::TStatus JBIG2_Document_Export_Document(const JBIG2::CDocument& document, const JBIG2::TWriteCallback& write,
                                              JBIG2::TExportFormat format);
void JBIG2_Document_End(JBIG2::TDocumentHandle& document);

JBIG2::TStatus JBIG2_Compress_Start(JBIG2::TCompressorHandle& compressor, JBIG2::TMessageCallback message);
// Refused after the first row.
JBIG2::TStatus JBIG2_Compress_Set_Property(JBIG2::CCompressor& compressor, JBIG2::TProperty property, uint32_t value);
JBIG2::TStatus JBIG2_Compress_Line(JBIG2::CCompressor& compressor, std::span<const uint8_t> row);
// Releases the compressor. With a `document`, all rows must have been given, and it receives them as its one page.
JBIG2::TStatus JBIG2_Compress_End(JBIG2::TCompressorHandle& compressor, JBIG2::TDocumentHandle* document);
