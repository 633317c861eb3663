// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "pdf/content/parser/content_parser.h"

namespace PDF {

class COCRContentProcessor;

inline constexpr int kInvisibleTextMode = 3;

// Where the pen stands on the page before and after some text.
struct CTextExtent {
  static CPoint GetPen(const CGraphicsState& state) { return state.ctm.Map(state.textMatrix.Map({0, state.textRise})); }

  CPoint start;
  CPoint end;
};

// One drawing of an image that may be recognised.
struct CImagePlacement {
  CImagePlacement(const CObjectPtr& image, const CGraphicsState& state);

  bool Contains(const CTextExtent& text) const { return Contains(text.start) && Contains(text.end); }
  bool Contains(CPoint point) const;

  int objectNumber;
  CRect bounds;
  CTransformMatrix toUnitSquare;
  bool isOpaque;  // Whether nothing shows through it.
  bool hasText = false;
};

// Lists the images that a content stream draws itself, and marks those that invisible text is then laid over.
class COCRAnalyzer final : public CContentParser {
 public:
  COCRAnalyzer(COCRContentProcessor& processor, const ZEB::CStreamPtr& content);

  std::vector<CImagePlacement> Analyze(CParserContext* context, TCompatibility compatibility);

  void DoImage(std::string_view name) override;
  void DoForm(std::string_view) override {}
  void ShowString(std::string_view bytes) override;

 private:
  const COCRContentProcessor& m_processor;
  std::vector<CImagePlacement> m_placements;
};

}  // namespace PDF
