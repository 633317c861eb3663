// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/text_region.h"

#include <memory>

#include "codecs/jbig2/segment.h"

namespace JBIG2 {
namespace {

// T.88, 7.4.3.1.2.
CPerField<const CHuffmanTable*> SelectTables(CFlagReader selectors, CSegmentInput& input) {
  constexpr int kCustom = CSegmentInput::kCustomTable;
  constexpr int kNone = CSegmentInput::kNoTable;

  CPerField<const CHuffmanTable*> tables;
  tables[TField::FirstS] = input.SelectTable(selectors.Next(2), {6, 7, kNone, kCustom});
  tables[TField::SStep] = input.SelectTable(selectors.Next(2), {8, 9, 10, kCustom});
  tables[TField::StripStep] = input.SelectTable(selectors.Next(2), {11, 12, 13, kCustom});
  // Each of the four has a selector of its own, so they may use up to four different custom
  // tables.
  for (TField field : {TField::RefinedWidthStep, TField::RefinedHeightStep, TField::RefinedX, TField::RefinedY}) {
    tables[field] = input.SelectTable(selectors.Next(2), {14, 15, kNone, kCustom});
  }
  tables[TField::RefinedSize] = input.SelectTable(selectors.Next(), {1, kCustom});
  return tables;
}

std::unique_ptr<IFieldDecoder> CreateFieldDecoder(std::optional<CFlagReader> huffmanSelectors, CSegmentInput& input) {
  const size_t symbolCount = input.referred.symbols.size();
  if (!huffmanSelectors) {
    return std::make_unique<CArithmeticFieldDecoder>(input.GetCodedData(), CountIndexBits(symbolCount), input.budget);
  }
  // No fixed id length is given, because the code for the ids stands at the front of the coded
  // data. It must be read before any instance.
  auto fields = std::make_unique<CHuffmanFieldDecoder>(input.GetCodedData(), SelectTables(*huffmanSelectors, input), 0);
  fields->ReadSymbolIdCode(symbolCount);
  return fields;
}

// Moves the field's highest bit to the sign and back, which copies it into the bits above: 29 in 5
// bits becomes -3.
int32_t ToSigned(uint32_t field, int bits) { return static_cast<int32_t>(field << (32 - bits)) >> (32 - bits); }

}  // namespace

void CTextDecoder::DrawInstances(CBitmap& bitmap, int64_t count, const CTextLayout& layout) {
  // The count of an aggregate comes from a decoded field, which can be negative.
  Require(count >= 0, "The number of symbol instances is negative");
  m_budget.SpendItems(count);

  const int64_t stripWidth = int64_t{1} << layout.stripBits;
  // The first value is negated and each strip then adds its step: with strips of 4 rows, an
  // initial 1 and a step of 3 give -4 + 12 = 8.
  int64_t stripT = -m_fields.Read(TField::StripStep) * stripWidth;
  int64_t firstS = 0;
  while (count > 0) {
    stripT += m_fields.Read(TField::StripStep) * stripWidth;
    // Relative to the start of the strip before, not to its last instance.
    firstS += m_fields.Read(TField::FirstS);
    for (int64_t s = firstS; count > 0; --count) {
      // In strips of a single row there is no choice of row, and nothing is coded for it.
      const int64_t t = stripT + (layout.stripBits ? m_fields.ReadPlain(TField::TInStrip, layout.stripBits) : 0);
      // Leaves s on the last pixel of the instance: from 10, a width of 8 leads to 17, and a step
      // of 2 then starts the next at 19.
      s += DrawInstance(bitmap, s, t, layout) - 1;
      // Also read after the last instance, which takes the end of the strip out of the data before
      // an aggregate's successor is decoded.
      const std::optional<int64_t> step = m_fields.ReadOrEnd(TField::SStep);
      if (!step) {
        // break passes over the loop's own decrement, so the instance just drawn is counted here.
        --count;
        break;
      }
      s += *step + layout.sStepOffset;
    }
  }
}

int64_t CTextDecoder::DrawInstance(CBitmap& bitmap, int64_t s, int64_t t, const CTextLayout& layout) {
  const CBitmap& symbol = ReadSymbol();
  std::optional<CBitmap> refined;
  // The flag is in the data only if refinement is on; reading it otherwise would put all later
  // fields out of step.
  if (m_refinement && m_fields.ReadPlain(TField::IsRefined, 1)) refined = ReadRefined(symbol);
  const CBitmap& instance = refined ? *refined : symbol;

  // Whichever corner is the anchor, the instance begins at s: the corner matters only across the strip.
  if (layout.isTransposed) {
    // When transposed, s runs down the page and t across. A right anchor at t = 20 with a width of
    // 8 puts the left edge at 13.
    bitmap.Draw(instance, layout.anchorsAtRight ? t - instance.GetWidth() + 1 : t, s, layout.combination, m_budget);
    return instance.GetHeight();
  }
  bitmap.Draw(instance, s, layout.anchorsAtTop ? t : t - instance.GetHeight() + 1, layout.combination, m_budget);
  return instance.GetWidth();
}

const CBitmap& CTextDecoder::ReadSymbol() {
  const uint32_t id = m_fields.ReadSymbolId();
  // Within a dictionary, ids also cover symbols that are still to be decoded; such an id ends
  // here.
  Require(id < m_symbols.size(), "A symbol is not in its dictionaries");
  return *m_symbols[id];
}

CBitmap CTextDecoder::ReadRefined(const CBitmap& symbol) {
  const int64_t widthStep = m_fields.Read(TField::RefinedWidthStep);
  const int64_t heightStep = m_fields.Read(TField::RefinedHeightStep);
  // Half of the growth centres the reference, rounded down also for negative steps (-3 gives -2),
  // and the coded offset is added. The braces keep the read of x before that of y.
  const CReference reference{symbol, (widthStep >> 1) + m_fields.Read(TField::RefinedX),
                             (heightStep >> 1) + m_fields.Read(TField::RefinedY)};
  CBitmap refined = CBitmap::Create(symbol.GetWidth() + widthStep, symbol.GetHeight() + heightStep, m_budget);
  Refine(refined, reference);
  return refined;
}

// The caller has already given `bitmap` its final size, so only the id and the offsets are read.
// Refinement must be on.
void CTextDecoder::ReadSingleRefinement(CBitmap& bitmap) {
  Refine(bitmap, {ReadSymbol(), m_fields.Read(TField::RefinedX), m_fields.Read(TField::RefinedY)});
}

void CTextDecoder::Refine(CBitmap& bitmap, const CReference& reference) {
  // Paid before decoding, for all bits that the bitmap stores.
  m_budget.SpendRefinedPixels(bitmap.GetBytes().size() * 8);
  m_fields.ReadRefinement(bitmap, reference, *m_refinement, m_contexts);
}

void DecodeTextSegment(CBitmap& bitmap, CSegmentInput& input) {
  CFlagReader flags(input.header.ReadUInt16());
  const bool usesHuffman = flags.Next();
  const bool refines = flags.Next();
  CTextLayout layout;
  layout.stripBits = flags.Next(2);
  // The two corner bits are independent: the lower one says top, the higher one right.
  layout.anchorsAtTop = flags.Next();
  layout.anchorsAtRight = flags.Next();
  layout.isTransposed = flags.Next();
  layout.combination = ToCombination(flags.Next(2));
  const bool startsBlack = flags.Next();
  layout.sStepOffset = ToSigned(flags.Next(5), 5);

  std::optional<CFlagReader> huffmanSelectors;
  if (usesHuffman) huffmanSelectors.emplace(input.header.ReadUInt16());
  std::optional<CRefinementTemplate> refinement;
  // The template number is the last of the 16 flags, so it can be taken only after the step
  // offset. Its pixels lie between the Huffman selectors and the instance count.
  if (refines) refinement = input.ReadRefinementTemplate(flags.Next());
  const uint32_t instanceCount = input.header.ReadUInt32();

  if (startsBlack) bitmap.FillBlack();
  // Comes after all header reads, because the coded data is whatever the header reader has left.
  const std::unique_ptr<IFieldDecoder> fields = CreateFieldDecoder(huffmanSelectors, input);
  TContexts contexts = CRefinementTemplate::CreateContexts();
  CTextDecoder(*fields, input.referred.symbols, refinement, contexts, input.budget)
      .DrawInstances(bitmap, instanceCount, layout);
}

}  // namespace JBIG2
