// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>

#include "codecs/jbig2/document.h"
#include "codecs/jbig2/generic_region.h"

namespace JBIG2 {

// Collects the rows of one page.
class CCompressor {
 public:
  explicit CCompressor(TMessageCallback message) : m_reporter(std::move(message)) {}

  TStatus SetProperty(TProperty property, uint32_t value) {
    // The first row allocates the bitmap from the page fields, so a later change of width or
    // height would no longer match it.
    if (m_bitmap) return m_reporter.Fail(kInvalidArgument, "Compression has already started");
    if (uint32_t* field = FindPageField(property)) {
      *field = value;
      return kOk;
    }
    const auto isAskedFor = [&](CSetting setting) { return setting.property == property && setting.value == value; };
    // Other properties are not stored. A request succeeds only if its exact pair of property and
    // value is listed, so that callers learn at once when a setting would have no effect.
    if (std::ranges::any_of(kLosslessSettings, isAskedFor)) return kOk;
    return m_reporter.Fail(kInvalidArgument, "The encoder has no such setting");
  }

  TStatus AddRow(std::span<const uint8_t> row) {
    if (row.empty()) return m_reporter.Fail(kInvalidArgument, "Empty line buffer passed to JBIG2_Compress_Line!");
    if (!CBitmap::IsAcceptableSize(m_page.width, m_page.height)) {
      return m_reporter.Fail(kInvalidArgument, "The page has an impossible size");
    }
    // Allocated with the first row, once the size is known to be acceptable. From here on
    // SetProperty refuses changes.
    if (!m_bitmap) m_bitmap.emplace(m_page.width, m_page.height);
    // Refuses rows after the last one and rows that are too short. A longer row is accepted and
    // its surplus ignored: at a width of 10, two bytes are taken.
    if (m_rowCount == m_bitmap->GetHeight() || row.size() < m_bitmap->GetRowSize()) {
      return m_reporter.Fail(kInvalidArgument, "The row does not fit the page");
    }
    std::ranges::copy(row.first(m_bitmap->GetRowSize()), m_bitmap->GetRow(m_rowCount++).begin());
    return kOk;
  }

  TStatus Finish(TDocumentHandle& document) {
    // Without a single accepted row there is no bitmap, which also counts as missing rows.
    if (!m_bitmap || m_rowCount < m_bitmap->GetHeight()) return m_reporter.Fail(kInvalidArgument, "Rows are missing");
    // Rows are copied as whole bytes, so a caller's stray bits beyond the width are still in them.
    // They must go before the region is encoded.
    m_bitmap->ClearPadding();

    ZEB::CByteWriter information;
    m_page.Write(information);
    std::vector<CSegment> segments;
    // Numbers follow the order in the list, and all three segments name page 1, the page that
    // SelectPage(0) finds below.
    segments.push_back({0, TSegmentType::PageInformation, 1, {}, information.TakeData()});
    segments.push_back({1, TSegmentType::LosslessGeneric, 1, {}, EncodeRegion()});
    segments.push_back({2, TSegmentType::EndOfPage, 1});
    // The document gets its own copy of the reporter, so it can still report after the compressor
    // is gone.
    document.reset(std::make_unique<CDocument>(std::move(segments), m_reporter).release());
    return document->SelectPage(0);
  }

 private:
  uint32_t* FindPageField(TProperty property) {
    switch (property) {
      case TProperty::Width:
        return &m_page.width;
      case TProperty::Height:
        return &m_page.height;
      case TProperty::XResolution:
        return &m_page.xResolution;
      case TProperty::YResolution:
        return &m_page.yResolution;
      default:
        return nullptr;
    }
  }

  // T.88, 7.4.6.
  std::vector<uint8_t> EncodeRegion() const {
    constexpr uint8_t kTemplate0WithTypicalPrediction = 0x08;
    ZEB::CByteWriter region;
    CRegionInformation{m_page.width, m_page.height}.Write(region);
    region.WriteUInt8(kTemplate0WithTypicalPrediction);
    // Each offset is written as a byte in two's complement, so -3 becomes 0xFD.
    for (const COffset& pixel : CGenericTemplate::Nominal(0).adaptivePixels) {
      region.WriteUInt8(static_cast<uint8_t>(pixel.x));
      region.WriteUInt8(static_cast<uint8_t>(pixel.y));
    }
    region.WriteBytes(EncodeGenericRegion(*m_bitmap));
    return region.TakeData();
  }

  CReporter m_reporter;
  CPageInformation m_page{.isLossless = true};
  std::optional<CBitmap> m_bitmap;
  int32_t m_rowCount = 0;
};

// Defined here because CCompressor is a complete type only in this file, and deleting it needs the
// full type.
void CEnd::operator()(CCompressor* compressor) const { std::default_delete<CCompressor>()(compressor); }

}  // namespace JBIG2

using namespace JBIG2;

TStatus JBIG2_Compress_Start(TCompressorHandle& compressor, TMessageCallback message) {
  compressor.reset(std::make_unique<CCompressor>(std::move(message)).release());
  return kOk;
}

TStatus JBIG2_Compress_Set_Property(CCompressor& compressor, TProperty property, uint32_t value) {
  return compressor.SetProperty(property, value);
}

TStatus JBIG2_Compress_Line(CCompressor& compressor, std::span<const uint8_t> row) { return compressor.AddRow(row); }

TStatus JBIG2_Compress_End(TCompressorHandle& compressor, TDocumentHandle* document) {
  // Taking the handle over empties the caller's and destroys the compressor on return, whether or
  // not Finish succeeds.
  const TCompressorHandle ending = std::move(compressor);
  // A null document abandons the compression: the collected rows are dropped and the call
  // succeeds.
  return document ? ending->Finish(*document) : kOk;
}
