// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "codecs/jbig2/field_decoder.h"
#include "codecs/jbig2/segment_input.h"

// Bitmaps put together from symbols (T.88, 6.4).
namespace JBIG2 {

// How instances are placed. S runs along a strip and T across it. The defaults are those of aggregate symbols.
struct CTextLayout {
  uint32_t stripBits = 0;  // A strip is 2 to this power wide.
  bool anchorsAtTop = true;
  bool anchorsAtRight = false;
  bool isTransposed = false;
  TCombination combination = TCombination::Or;
  int32_t sStepOffset = 0;
};

// Reads instances of symbols and draws them.
class CTextDecoder {
 public:
  // Instances can be refined only when there is a template. `symbols` may grow between calls.
  CTextDecoder(IFieldDecoder& fields, const TBitmapList& symbols, std::optional<CRefinementTemplate> refinement,
               TContexts& refinementContexts, CBudget& budget)
      : m_fields(fields),
        m_symbols(symbols),
        m_refinement(refinement),
        m_contexts(refinementContexts),
        m_budget(budget) {}

  void DrawInstances(CBitmap& bitmap, int64_t count, const CTextLayout& layout);
  // T.88, 6.5.8.2.2: all of `bitmap` is one refined symbol.
  void ReadSingleRefinement(CBitmap& bitmap);

 private:
  const CBitmap& ReadSymbol();
  CBitmap ReadRefined(const CBitmap& symbol);
  void Refine(CBitmap& bitmap, const CReference& reference);
  // Returns the instance's extent along the strip.
  int64_t DrawInstance(CBitmap& bitmap, int64_t s, int64_t t, const CTextLayout& layout);

  IFieldDecoder& m_fields;
  const TBitmapList& m_symbols;
  std::optional<CRefinementTemplate> m_refinement;
  TContexts& m_contexts;
  CBudget& m_budget;
};

// T.88, 7.4.3, after the region information.
void DecodeTextSegment(CBitmap& bitmap, CSegmentInput& input);

}  // namespace JBIG2
