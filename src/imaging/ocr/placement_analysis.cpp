// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/placement_analysis.h"

#include <algorithm>
#include <utility>

#include "base/error_handler.h"
#include "base/trace.h"
#include "color/images/image.h"
#include "imaging/ocr/ocr_content_processor.h"

namespace PDF {
namespace {

// Parses a content stream to list the images it draws and to learn which already have text lying
// on them. Analyze runs the parser, whose callbacks add a placement for a candidate image and test
// text positions against the placements listed so far, so drawing order matters. Forms are read by
// CFormTextScan, which reports to the same analyzer; their content is cached without the outer
// matrix and mapped anew for each drawing. Analyze returns the stream's own images, and
// GetFormImages has those of its forms once Analyze has run.
constexpr std::string_view kComponent = "OCR Analyzer";
// Sends any point to (-99, -99), outside the unit square, so an image whose matrix has no inverse
// contains no text.
constexpr CTransformMatrix kToNowhere = {0, 0, 0, 0, -99, -99};

// Reads the content of a form for its text and images, and gives them to the analysis of the stream that draws the
// form.
class CFormTextScan final : public CContentParser {
 public:
  CFormTextScan(COCRAnalyzer& analyzer, CDocument& document, const ZEB::CStreamPtr& content, const CRect& box,
                int rotation)
      : CContentParser(document, content, box, rotation), m_analyzer(analyzer) {}

  std::unique_ptr<CContentParser> CreateParser(CDocument& document, const ZEB::CStreamPtr& content, const CRect& box,
                                               int rotation) override {
    return std::make_unique<CFormTextScan>(m_analyzer, document, content, box, rotation);
  }
  void DoImage(std::string_view name) override {
    m_analyzer.CollectFormImage({GetResources().GetXObject(name), GetState().ctm});
  }
  void DoForm(std::string_view name) override {
    const CTransformMatrix& ctm = GetState().ctm;
    // The nested form's content is mapped by the current matrix and then joins what is being
    // collected for the enclosing form, which flattens the nesting.
    const COCRAnalyzer::CFormContent& content =
        m_analyzer.ReadFormContent(*this, name, [&] { CContentParser::DoForm(name); });
    for (const auto& [extent, mode] : content.texts) {
      m_analyzer.CollectFormText({{ctm.Map(extent.start), ctm.Map(extent.end)}, mode});
    }
    for (const auto& [image, imageCtm] : content.images) m_analyzer.CollectFormImage({image, imageCtm * ctm});
  }
  void ShowString(std::string_view bytes) override {
    // The base class moves the pen, so the start must be read before the call. Clipping text is
    // kept too; the analyzer filters by mode when it uses the extents.
    const CPoint start = CTextExtent::GetPen(GetState());
    CContentParser::ShowString(bytes);
    m_analyzer.CollectFormText({{start, CTextExtent::GetPen(GetState())}, GetState().textRenderingMode});
  }

 private:
  COCRAnalyzer& m_analyzer;
};

}  // namespace

CImagePlacement::CImagePlacement(const CObjectPtr& image, const CGraphicsState& state)
    : objectNumber(image.GetObjNumber()),
      bounds(state.ctm.TransformRect({0, 0, 1, 1})),
      toUnitSquare(state.ctm),
      isOpaque(!CImage(image).IsImageMask() && !image.Has("OC") && state.fill.alpha >= 1 &&
               state.blendMode == TBlendMode::Normal && !state.softMask.IsDictionary()) {
  if (!toUnitSquare.Invert()) toUnitSquare = kToNowhere;
}

bool CImagePlacement::Contains(CPoint point) const {
  // The page rectangle gives a cheap rejection, but a turned image fills only part of it, so the
  // inverse matrix decides. With ctm {200, 0, 0, 100, 50, 50}, point (150, 100) maps to (0.5, 0.5)
  // and is inside, while (250, 100) passes the bounds but maps to x = 1 and is outside.
  if (point.y < bounds.y1 || point.y > bounds.y2 || point.x < bounds.x1 || point.x > bounds.x2) return false;
  const auto [x, y] = toUnitSquare.Map(point);
  return x >= 0 && x < 1 && y >= 0 && y < 1;
}

COCRAnalyzer::COCRAnalyzer(COCRContentProcessor& processor, const ZEB::CStreamPtr& content)
    : CContentParser(processor.GetDocument(), content, processor.GetBox(), processor.GetRotation()),
      m_processor(processor) {
  SetShowAllOptionalContent(processor.ShowsAllOptionalContent());
}

std::vector<CImagePlacement> COCRAnalyzer::Analyze(CParserContext* context, TCompatibility compatibility) {
  // The copy meets the same errors.
  const ZEB::CErrorSuppressor suppressor(this);
  Parse(context, compatibility);
  return std::move(m_placements);
}

void COCRAnalyzer::DoImage(std::string_view name) {
  const CObjectPtr image = GetResources().GetXObject(name);
  if (!m_processor.IsCandidate(image)) return;
  CImagePlacement& placement = m_placements.emplace_back(image, GetState());
  placement.hasText = HasFormTextOn(placement);
  const CRect& box = placement.bounds;
  ZEB::TraceDebug(kComponent, "Image %d", image.GetObjNumber());
  ZEB::TraceDebug(kComponent, "  - bbox: %f, %f, %f, %f:", box.x1, box.y1, box.x2, box.y2);
}

void COCRAnalyzer::ShowString(std::string_view bytes) {
  const CPoint start = CTextExtent::GetPen(GetState());
  CContentParser::ShowString(bytes);
  const int mode = GetState().textRenderingMode;
  // Text in modes 0 to 2 is only remembered, as it can matter to form images placed later; mode 3
  // also marks images already listed.
  if (mode >= kFirstClippingTextMode) return;
  const CTextExtent text{start, CTextExtent::GetPen(GetState())};
  m_text.push_back(text);
  if (mode == kInvisibleTextMode) MarkImagesUnder(text);
}

std::unique_ptr<CContentParser> COCRAnalyzer::CreateParser(CDocument& document, const ZEB::CStreamPtr& content,
                                                           const CRect& box, int rotation) {
  return std::make_unique<CFormTextScan>(*this, document, content, box, rotation);
}

// As the copy treats the stream's own text: invisible text marks the images it lies on, and any text that does not
// clip marks the images drawn after it.
void COCRAnalyzer::DoForm(std::string_view name) {
  const CTransformMatrix& ctm = GetState().ctm;
  const auto& [texts, images] = ReadFormContent(*this, name, [&] { CContentParser::DoForm(name); });
  // Placed before the form's invisible text is applied, so that this text can mark images of the
  // same form as well as earlier ones.
  PlaceFormImages(images, ctm);
  if (texts.empty()) return;
  if (!m_placements.empty() || !m_formImages.empty()) {
    for (const auto& [extent, mode] : texts) {
      if (mode == kInvisibleTextMode) MarkImagesUnder({ctm.Map(extent.start), ctm.Map(extent.end)});
    }
  }
  // Keeps a pointer into the cache, which stays valid because std::map does not move its elements
  // on insertion.
  m_formUses.push_back({&texts, ctm});
}

bool COCRAnalyzer::HasFormTextOn(const CImagePlacement& placement) const {
  for (const auto& [texts, ctm] : m_formUses) {
    for (const auto& [extent, mode] : *texts) {
      if (mode < kFirstClippingTextMode && placement.Contains({ctm.Map(extent.start), ctm.Map(extent.end)})) {
        return true;
      }
    }
  }
  return false;
}

// A form is copied, and its images recognised, where it is first drawn; so only that drawing of an image counts.
void COCRAnalyzer::PlaceFormImages(const std::vector<CFormImage>& images, const CTransformMatrix& ctm) {
  for (const auto& [image, imageCtm] : images) {
    if (!m_formImageNumbers.insert(image.GetObjNumber()).second) continue;
    CGraphicsState state = GetState();
    state.ctm = imageCtm * ctm;
    CImagePlacement& placement = m_formImages.emplace_back(image, state);
    placement.hasText = HasFormTextOn(placement) ||
                        std::ranges::any_of(m_text, [&](const CTextExtent& text) { return placement.Contains(text); });
  }
}

void COCRAnalyzer::CollectFormImage(const CFormImage& image) {
  if (m_processor.IsCandidate(image.image)) m_collecting->images.push_back(image);
}

const COCRAnalyzer::CFormContent& COCRAnalyzer::ReadFormContent(CContentParser& parser, std::string_view name,
                                                                const std::function<void()>& readForm) {
  static const CFormContent kNone;
  const CObjectPtr form = parser.GetResources().GetXObject(name);
  // A form in the middle of being read must not hand out its entry: the scan would append to the
  // vector it is looping over.
  if (form.IsLocked()) return kNone;
  CGraphicsState& state = parser.GetState();
  const CFormTextKey key = {form.GetObjNumber(), state.font,        state.fontSize,
                            state.charSpacing,   state.wordSpacing, state.horizontalScaling,
                            state.leading,       state.textRise,    state.textRenderingMode};
  const auto [known, isNew] = m_formTextByState.try_emplace(key);
  if (isNew) {
    // With the matrix set aside, positions do not depend on where the form is drawn, and one
    // reading serves later drawings in the same text state. Text recorded at (10, 20) and drawn
    // under {2, 0, 0, 2, 100, 0} lies at (120, 40).
    const CTransformMatrix ctm = std::exchange(state.ctm, CTransformMatrix());
    // A nested reading fills its own entry, so the outer target is put back afterwards for the
    // caller to add to.
    CFormContent* const outer = std::exchange(m_collecting, &known->second);
    readForm();
    m_collecting = outer;
    // Callers hold a reference to this matrix and map the result by it, so it has to be back
    // before the return.
    state.ctm = ctm;
  }
  return known->second;
}

void COCRAnalyzer::MarkImagesUnder(const CTextExtent& text) {
  for (CImagePlacement& placement : m_placements) placement.hasText = placement.hasText || placement.Contains(text);
  for (CImagePlacement& placement : m_formImages) placement.hasText = placement.hasText || placement.Contains(text);
}

}  // namespace PDF
