// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "pdf/content/parser/content_parser.h"

namespace PDF {

class COCRContentProcessor;

inline constexpr int kInvisibleTextMode = 3;
inline constexpr int kFirstClippingTextMode = 4;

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

// Lists the images that a content stream draws itself, and marks those that invisible text is then laid over. The
// text of the forms that the stream draws counts as its own: a text layer that a writer put into a form marks the
// images it lies on as the same text in the stream would, so they are not recognised a second time.
class COCRAnalyzer final : public CContentParser {
 public:
  COCRAnalyzer(COCRContentProcessor& processor, const ZEB::CStreamPtr& content);

  std::vector<CImagePlacement> Analyze(CParserContext* context, TCompatibility compatibility);

  void DoImage(std::string_view name) override;
  void ShowString(std::string_view bytes) override;
  std::unique_ptr<CContentParser> CreateParser(CDocument& document, const ZEB::CStreamPtr& content, const CRect& box,
                                               int rotation) override;

  // Some text that a form drawn by the stream shows, in the given rendering mode.
  void NoteFormText(const CTextExtent& text, int renderingMode);

 private:
  void MarkImagesUnder(const CTextExtent& text);

  const COCRContentProcessor& m_processor;
  std::vector<CImagePlacement> m_placements;
  std::vector<CTextExtent> m_formText;  // Lies on the images that the stream draws later.
};

}  // namespace PDF
