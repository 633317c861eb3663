// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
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
// images it lies on as the same text in the stream would, so they are not recognised a second time. So does the
// stream's text for the images of its forms, which are recognised where the forms are copied.
class COCRAnalyzer final : public CContentParser {
 public:
  // Some text of a form, in the space that the form is drawn in.
  struct CFormText {
    CTextExtent extent;
    int renderingMode;
  };
  // An image that a form draws, with its matrix in the space that the form is drawn in.
  struct CFormImage {
    CObjectPtr image;
    CTransformMatrix ctm;
  };
  struct CFormContent {
    std::vector<CFormText> texts;
    std::vector<CFormImage> images;
  };

  COCRAnalyzer(COCRContentProcessor& processor, const ZEB::CStreamPtr& content);

  std::vector<CImagePlacement> Analyze(CParserContext* context, TCompatibility compatibility);

  void DoImage(std::string_view name) override;
  void DoForm(std::string_view name) override;
  void ShowString(std::string_view bytes) override;
  std::unique_ptr<CContentParser> CreateParser(CDocument& document, const ZEB::CStreamPtr& content, const CRect& box,
                                               int rotation) override;

  // The text and images of a form that `parser` draws. A form is read once for each text state that it is drawn
  // in, by `readForm`, which gives its content to `CollectFormText` and `CollectFormImage`; a form that is being read
  // already gives none.
  const CFormContent& ReadFormContent(CContentParser& parser, std::string_view name,
                                      const std::function<void()>& readForm);
  void CollectFormText(const CFormText& text) { m_collecting->texts.push_back(text); }
  void CollectFormImage(const CFormImage& image);

  // The first drawing of each image that the stream's forms draw, marked as the stream's own images are.
  const std::vector<CImagePlacement>& GetFormImages() const { return m_formImages; }

 private:
  // What a form's text depends on, besides its matrix, as the form may show text in the state that it inherits.
  struct CFormTextKey {
    int form;
    const CFont* font;
    double fontSize, charSpacing, wordSpacing, horizontalScaling, leading, textRise;
    int renderingMode;
    auto operator<=>(const CFormTextKey&) const = default;
  };

  // A drawing of a form whose text the stream shows.
  struct CFormUse {
    const std::vector<CFormText>* texts;
    CTransformMatrix ctm;
  };

  void MarkImagesUnder(const CTextExtent& text);
  bool HasFormTextOn(const CImagePlacement& placement) const;
  void PlaceFormImages(const std::vector<CFormImage>& images, const CTransformMatrix& ctm);

  const COCRContentProcessor& m_processor;
  std::vector<CImagePlacement> m_placements;
  std::vector<CImagePlacement> m_formImages;
  std::unordered_set<int> m_formImageNumbers;
  std::vector<CTextExtent> m_text;   // The stream's own text that does not clip, for the images of later forms.
  std::vector<CFormUse> m_formUses;  // Their text lies on the images that the stream draws later.
  std::map<CFormTextKey, CFormContent> m_formTextByState;
  CFormContent* m_collecting = nullptr;
};

}  // namespace PDF
