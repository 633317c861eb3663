// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/bbox_computer.h"

#include <algorithm>
#include <cmath>

#include "base/trace.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

constexpr std::string_view kTraceComponent = "PDF Renderer";

}  // namespace

CBBoxComputer::CBBoxComputer(const CObjectPtr& object) : m_object(object) {}

void CBBoxComputer::Union(const CRect& box) {
  m_box.x1 = std::min(m_box.x1, box.x1);
  m_box.y1 = std::min(m_box.y1, box.y1);
  m_box.x2 = std::max(m_box.x2, box.x2);
  m_box.y2 = std::max(m_box.y2, box.y2);
}

void CBBoxComputer::SaveGraphicsState() {
  if (m_states.size() >= kMaxStateDepth) return ZEB::TraceError(kTraceComponent, "Renderer GS Stack overflow.");
  m_states.push_back(m_states.back());
}

void CBBoxComputer::RestoreGraphicsState() {
  if (m_states.size() <= 1) return ZEB::TraceError(kTraceComponent, "Renderer GS Stack underflow.");
  m_states.pop_back();
}

void CBBoxComputer::PaintShading(CResources& /*resources*/, const CObjectPtr& shading, bool /*fillOverprint*/,
                                 const PDFDOC::CCompositingState& /*general*/, double /*fillAlpha*/,
                                 double /*smoothness*/) {
  constexpr double kEverywhere = 1e15;
  if (!shading) return;
  Union(shading.Has("BBox") ? GetMatrix().TransformRect(ReadRect(shading["BBox"]))
                            : CRect(-kEverywhere, -kEverywhere, kEverywhere, kEverywhere));
}

void CBBoxComputer::PaintPath(CResources& /*resources*/, const ZEB::CPath& path, const PDFDOC::CPaint& fill,
                              TFillRule /*fillRule*/, const PDFDOC::CPaint& stroke, const PDFDOC::CLineStyle& lineStyle,
                              bool /*clip*/, TFillRule /*clipRule*/, double /*flatness*/,
                              const PDFDOC::CCompositingState& /*general*/, double /*smoothness*/) {
  // A painting operator without a path marks nothing; its box would be the origin.
  if (path.IsEmpty() || (fill.IsEmpty() && stroke.IsEmpty())) return;
  const CTransformMatrix& ctm = GetMatrix();
  CRect box = path.GetTransformedBoundingBox(ctm);
  if (!stroke.IsEmpty() || fill.IsEmpty()) {
    // The full width on each side, so that the box holds any stroke. Each axis takes both terms whole, which stays an
    // upper bound under rotation.
    const double width = std::max(GetPixelSize(), lineStyle.width);
    const double dx = (std::abs(ctm.a) + std::abs(ctm.c)) * width;
    const double dy = (std::abs(ctm.b) + std::abs(ctm.d)) * width;
    box = {box.x1 - dx, box.y1 - dy, box.x2 + dx, box.y2 + dy};
  } else {
    if (box.x2 == box.x1) box.x2 = box.x1 + GetPixelSize();
    if (box.y2 == box.y1) box.y2 = box.y1 + GetPixelSize();
  }
  Union(box);
}

void CBBoxComputer::PaintImage(CResources& /*resources*/, CImage& /*image*/, bool /*fillOverprint*/,
                               const PDFDOC::CCompositingState& /*general*/, double /*fillAlpha*/, bool /*isInline*/) {
  Union(GetMatrix().TransformRect({0, 0, 1, 1}));
}

void CBBoxComputer::PaintImageMask(CResources& /*resources*/, CImage& /*image*/, const PDFDOC::CPaint& /*paint*/,
                                   const PDFDOC::CCompositingState& /*general*/, double /*smoothness*/,
                                   bool /*isInline*/) {
  Union(GetMatrix().TransformRect({0, 0, 1, 1}));
}

// The form's content is not visited: its box, placed by its matrix, bounds it.
void CBBoxComputer::PaintForm(CResources& /*resources*/, const CObjectPtr& form,
                              const PDFDOC::CGraphicsState& /*state*/) {
  Union((ReadMatrix(form["Matrix"]) * GetMatrix()).TransformRect(ReadRect(form["BBox"])));
}

void CBBoxComputer::PaintGroup(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state,
                               bool /*fillOverprint*/, const PDFDOC::CCompositingState& /*general*/,
                               double /*fillAlpha*/) {
  PaintForm(resources, form, state);
}

}  // namespace PDF
