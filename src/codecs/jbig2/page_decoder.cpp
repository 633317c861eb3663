// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/page_decoder.h"

#include <algorithm>

#include "codecs/jbig2/halftone_region.h"
#include "codecs/jbig2/text_region.h"

namespace JBIG2 {
namespace {

// A segment costs at least the clearing of its contexts.
constexpr uint64_t kItemsPerSegment = 64;

// Gives the row after the last one that the segment reaches, or 0 if it says nothing about rows.
// An end of stripe names its last row, so 99 gives 100. The sum is made in 64 bits because place
// and height together can exceed 32.
int64_t FindBottom(const CSegment& segment) {
  ZEB::CByteReader reader(segment.data);
  if (segment.type == TSegmentType::EndOfStripe) return int64_t{reader.ReadUInt32()} + 1;
  if (!segment.IsRegion()) return 0;
  const CRegionInformation region = CRegionInformation::Read(reader);
  return int64_t{region.y} + region.height;
}

// T.88, 7.4.6, after the region information.
void DecodeGenericSegment(CBitmap& bitmap, CSegmentInput& input) {
  CFlagReader flags(input.header.ReadUInt8());
  if (const bool usesMmr = flags.Next(); usesMmr) {
    DecodeMmrRegion(bitmap, input.GetCodedData());
    return;
  }
  const uint32_t number = flags.Next(2);
  const bool typicalPrediction = flags.Next();
  // The flag is read first, so it is consumed for the other templates too, where it has no effect.
  const bool isExtended = flags.Next() && number == 0;
  const CGenericTemplate neighbours =
      input.ReadGenericTemplate(isExtended ? CGenericTemplate::Extended() : CGenericTemplate::Nominal(number));

  CArithmeticDecoder decoder(input.GetCodedData());
  TContexts contexts = neighbours.CreateContexts();
  // Skipping is left out, so the slower path of DecodeRows is taken only when adaptive pixels have
  // moved.
  DecodeGenericRegion(bitmap, neighbours, decoder, contexts, input.budget, {typicalPrediction});
}

// T.88, 7.4.7, after the region information.
void DecodeRefinementSegment(CBitmap& bitmap, CSegmentInput& input, const CBitmap& reference) {
  CFlagReader flags(input.header.ReadUInt8());
  CRefinementTemplate neighbours = input.ReadRefinementTemplate(flags.Next());
  neighbours.typicalPrediction = flags.Next();

  // Whole bytes are counted, including the unused bits at the end of a row, and the charge comes
  // before any decoding.
  input.budget.SpendRefinedPixels(bitmap.GetBytes().size() * 8);
  CArithmeticDecoder decoder(input.GetCodedData());
  TContexts contexts = CRefinementTemplate::CreateContexts();
  DecodeRefinementRegion(bitmap, {reference}, neighbours, decoder, contexts);
}

}  // namespace

CPageInformation DescribePage(std::span<const CSegment> segments, const CSegment& information) {
  ZEB::CByteReader reader(information.data);
  CPageInformation page = CPageInformation::Read(reader);
  int64_t height = page.height;
  // The height then follows from the lowest region or stripe end among the segments of this page.
  // If there is none, it is 0.
  if (page.height == CPageInformation::kUnknownHeight) {
    height = 0;
    for (const CSegment& segment : segments) {
      if (segment.page == information.page) height = std::max(height, FindBottom(segment));
    }
  }
  Require(CBitmap::IsAcceptableSize(page.width, height), "The page has an impossible size");
  // Narrowed only after the check above, which sees the full 64-bit height.
  page.height = static_cast<uint32_t>(height);
  return page;
}

// Rows from here down to `height` are not reached by any of these segments. The result is never
// negative, as the search starts at 0.
uint32_t FindDrawnHeight(std::span<const CSegment* const> segments, uint32_t height) {
  int64_t bottom = 0;
  for (const CSegment* segment : segments) bottom = std::max(bottom, FindBottom(*segment));
  return static_cast<uint32_t>(std::min<int64_t>(bottom, height));
}

CPageDecoder::CPageDecoder(CBitmap& page, uint32_t height, std::span<const CSegment* const> segments) : m_page(page) {
  // The amount that all regions share. It is handed out in segment order before anything is
  // decoded, so early regions can leave nothing for later ones.
  uint64_t ungrantedPixels = uint64_t{height} * page.GetRowSize() * 8;
  for (const CSegment* segment : segments) {
    if (segment->IsRegion()) GrantRegion(*segment, height, ungrantedPixels);
  }
}

// A region is paid for at most at the size of the page, beyond which nothing of it can be shown; all regions together
// get no more than the page itself.
void CPageDecoder::GrantRegion(const CSegment& segment, uint32_t pageHeight, uint64_t& ungrantedPixels) {
  ZEB::CByteReader reader(segment.data);
  const CRegionInformation region = CRegionInformation::Read(reader);
  const uint64_t width = std::min<uint64_t>(region.width, m_page.GetWidth());
  const uint64_t height = std::min<uint64_t>(region.height, pageHeight);
  // On a page of 1000 by 1000 pixels with 125 bytes to a row, a region of 5000 by 200 is granted
  // 1000 * 200 = 200000. A second one as large as the page then gets the 800000 that remain.
  const uint64_t granted = std::min(width * height, ungrantedPixels);
  ungrantedPixels -= granted;
  m_budget.GrantRegion(granted);
}

// Results that other segments can refer to are kept under the segment's number, while immediate
// regions go straight to the page. Segments must therefore come after those they refer to. The
// answer is false only for a type that is not listed here; damaged data does not return false but
// fails in the decoders.
bool CPageDecoder::Decode(const CSegment& segment) {
  m_budget.SpendItems(kItemsPerSegment);
  // References are resolved for every type before the switch, and the input then carries them to
  // the decoder along with the budget.
  CSegmentInput input(segment.data, CollectReferred(segment), m_budget);
  switch (segment.type) {
    case TSegmentType::SymbolDictionary:
      Keep(segment, DecodeSymbolDictionary(input));
      return true;
    case TSegmentType::PatternDictionary:
      Keep(segment, DecodePatternDictionary(input));
      return true;
    case TSegmentType::CodeTable:
      Keep(segment, CHuffmanTable::Read(input.header));
      return true;
    case TSegmentType::IntermediateText:
    case TSegmentType::ImmediateText:
    case TSegmentType::LosslessText:
      DecodeRegion(segment, input, DecodeTextSegment);
      return true;
    case TSegmentType::IntermediateHalftone:
    case TSegmentType::ImmediateHalftone:
    case TSegmentType::LosslessHalftone:
      DecodeRegion(segment, input, DecodeHalftoneSegment);
      return true;
    case TSegmentType::IntermediateGeneric:
    case TSegmentType::ImmediateGeneric:
    case TSegmentType::LosslessGeneric:
      DecodeRegion(segment, input, DecodeGenericSegment);
      return true;
    case TSegmentType::IntermediateRefinement:
    case TSegmentType::ImmediateRefinement:
    case TSegmentType::LosslessRefinement:
      Refine(segment, input);
      return true;
    // These draw nothing. Page information and stripe ends have their say in DescribePage and
    // FindBottom.
    case TSegmentType::PageInformation:
    case TSegmentType::EndOfPage:
    case TSegmentType::EndOfStripe:
    case TSegmentType::EndOfFile:
    case TSegmentType::Profiles:
    case TSegmentType::Extension:
      return true;
  }
  return false;
}

// Symbols and tables add up in the order of the references, which gives the symbols their indices.
// Of contexts, patterns and regions the last one found counts. Apart from the symbol list, the
// result points into m_results, so the entries there must stay in place until the segment is
// decoded.
CReferred CPageDecoder::CollectReferred(const CSegment& segment) {
  CReferred referred;
  for (uint32_t number : segment.referred) {
    const auto found = m_results.find(number);
    if (found == m_results.end()) continue;  // What needs it fails when it looks for it.
    const TResult& result = found->second;
    if (const auto* dictionary = std::get_if<CSymbolDictionary>(&result)) {
      // Paid before the copy, because a few short segments could otherwise refer to large
      // dictionaries again and again.
      m_budget.SpendItems(dictionary->symbols.size());
      referred.symbols.insert(referred.symbols.end(), dictionary->symbols.begin(), dictionary->symbols.end());
      referred.contexts = &dictionary->contexts;
    }
    if (const auto* patterns = std::get_if<TBitmapList>(&result)) referred.patterns = patterns;
    if (const auto* table = std::get_if<CHuffmanTable>(&result)) referred.tables.push_back(table);
    if (const auto* region = std::get_if<CBitmap>(&result)) referred.region = region;
  }
  return referred;
}

void CPageDecoder::DecodeRegion(const CSegment& segment, CSegmentInput& input, const TRegionDecoder& decode) {
  // This moves the header past the region information, so `decode` starts at the fields of its own
  // segment type.
  const CRegionInformation region = CRegionInformation::Read(input.header);
  CBitmap bitmap = CBitmap::Create(region.width, region.height, m_budget);
  decode(bitmap, input);
  // An intermediate region does not show on the page; it waits in the results for a refinement
  // that refers to it.
  if (segment.IsIntermediateRegion()) {
    Keep(segment, std::move(bitmap));
  } else {
    // The region is drawn only once it is complete, so a failure in `decode` leaves the page as it
    // was.
    m_page.Draw(bitmap, region.x, region.y, region.combination);
  }
}

// Without an intermediate region to refine, the segment refines what the page shows in its place.
void CPageDecoder::Refine(const CSegment& segment, CSegmentInput& input) {
  // A copy of the reader is used, because DecodeRegion reads the same information again from the
  // header itself.
  ZEB::CByteReader ahead = input.header;
  const CRegionInformation region = CRegionInformation::Read(ahead);
  const CBitmap* reference = input.referred.region;
  CBitmap shown;
  if (!reference) {
    // A segment that names a region which was not found must fail. Otherwise it would refine the
    // page instead, with the wrong pixels as reference.
    Require(segment.referred.empty(), "The region to refine is missing");
    // Cut out at the place of the region, so that the reference and the new bitmap have the same
    // coordinates. `shown` is declared outside this block because `reference` points to it until
    // the decoding ends.
    shown = m_page.Extract(region.x, region.y, region.width, region.height, m_budget);
    reference = &shown;
  }
  DecodeRegion(segment, input,
               [&](CBitmap& bitmap, CSegmentInput&) { DecodeRefinementSegment(bitmap, input, *reference); });
}

}  // namespace JBIG2
