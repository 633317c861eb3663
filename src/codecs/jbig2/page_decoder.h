// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <variant>

#include "codecs/jbig2/segment.h"
#include "codecs/jbig2/symbol_dictionary.h"

namespace JBIG2 {

// The information of a page, with its height worked out where the page leaves it open.
CPageInformation DescribePage(std::span<const CSegment> segments, const CSegment& information);

// The rows of a page of `height` rows that its regions and stripes reach; those below keep the default pixel.
uint32_t FindDrawnHeight(std::span<const CSegment* const> segments, uint32_t height);

// Draws a page from its segments and the shared ones (T.88, 8.2).
class CPageDecoder {
 public:
  // `page` is the bitmap to draw on, the rows of a page of `height` rows that its segments reach. After a throw it
  // holds what had been drawn until then. `segments` are all that the page needs, shared ones included, in their order:
  // the work of every region is allowed from the start, so that the dictionaries ahead of the regions may spend it.
  CPageDecoder(CBitmap& page, uint32_t height, std::span<const CSegment* const> segments);

  // False for a segment of an unknown type, which is skipped.
  bool Decode(const CSegment& segment);

 private:
  using TResult = std::variant<CSymbolDictionary, TBitmapList, CHuffmanTable, CBitmap>;
  using TRegionDecoder = std::function<void(CBitmap&, CSegmentInput&)>;

  void GrantRegion(const CSegment& segment, uint32_t pageHeight, uint64_t& ungrantedPixels);
  CReferred CollectReferred(const CSegment& segment);
  void DecodeRegion(const CSegment& segment, CSegmentInput& input, const TRegionDecoder& decode);
  void Refine(const CSegment& segment, CSegmentInput& input);
  void Keep(const CSegment& segment, TResult result) { m_results.insert_or_assign(segment.number, std::move(result)); }

  CBitmap& m_page;
  CBudget m_budget;
  std::unordered_map<uint32_t, TResult> m_results;  // By segment number.
};

}  // namespace JBIG2
