// SPDX-License-Identifier: Apache-2.0
#include "imaging/ocr/placement_analysis.h"

#include <utility>

#include "base/error_handler.h"
#include "base/trace.h"
#include "color/images/image.h"
#include "imaging/ocr/ocr_content_processor.h"

namespace PDF {
namespace {

constexpr std::string_view kComponent = "OCR Analyzer";
constexpr CTransformMatrix kToNowhere = {0, 0, 0, 0, -99, -99};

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
  const CRect& box = m_placements.emplace_back(image, GetState()).bounds;
  ZEB::TraceDebug(kComponent, "Image %d", image.GetObjNumber());
  ZEB::TraceDebug(kComponent, "  - bbox: %f, %f, %f, %f:", box.x1, box.y1, box.x2, box.y2);
}

void COCRAnalyzer::ShowString(std::string_view bytes) {
  const CPoint start = CTextExtent::GetPen(GetState());
  CContentParser::ShowString(bytes);
  if (GetState().textRenderingMode != kInvisibleTextMode) return;
  const CTextExtent text{start, CTextExtent::GetPen(GetState())};
  for (CImagePlacement& placement : m_placements) placement.hasText = placement.hasText || placement.Contains(text);
}

}  // namespace PDF
