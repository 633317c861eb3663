// SPDX-License-Identifier: Apache-2.0
// PaintForm and PaintGroup: form XObjects, and transparency groups composited from a raster of their own (ISO 32000-1,
// 8.10 and 11.4).

#include "render/pdf/form_painting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"
#include "render/pdf/soft_mask.h"
#include "render/pdfdoc/content_stream_parser.h"
#include "render/ren/color_transform.h"
#include "render/ren/transparent_surface.h"

namespace PDF {
namespace {

constexpr double kDegenerate = 1e-15;
// The bytes ahead of the colour in a pixel, alpha and shape. Generate scales these by the coverage
// and copies the rest unchanged.
constexpr size_t kLeadingBytes = 2;

CTransformMatrix Inverse(CTransformMatrix matrix) {
  matrix.Invert();
  return matrix;
}

CRect BoxOf(const CObjectPtr& form) {
  // A PDF rectangle may name any two opposite corners, so they are put in order before the box is
  // used.
  CRect box = ReadRect(form["BBox"]);
  box.Normalize();
  return box;
}

// ISO 32000-1, 11.6.6: what a group's own content starts from.
void ResetTransparency(PDFDOC::CGraphicsState& state) {
  // Callers apply this to a copy of the state. The outer blend mode, alpha and soft mask belong to
  // the group as a whole; if its content started with them too, they would take effect twice.
  state.SetBlendMode({});
  state.SetAlphaIsShape(false);
  state.SetSoftMask({});
  state.SetAlpha(TPaintSide::Fill, 1.0);
  state.SetAlpha(TPaintSide::Stroke, 1.0);
}

}  // namespace

// The base class is initialised before the members, so group can still be read for the transform
// before it is moved into m_group. Without a cache or either colour space the transform is null,
// and Generate hands out the group's pixels unconverted.
CXObjectSpanGenerator::CXObjectSpanGenerator(REN::ISurface& target, ZEB::CObjectPtr<REN::ISurface> group, uint32_t x0,
                                             uint32_t y0)
    : CSpanGenerator(target.GetTransformCache() && group->GetColorSpace() && target.GetColorSpace()
                         ? target.GetTransformCache()->GetTransform(group->GetColorSpace(), target.GetColorSpace(),
                                                                    group->GetPixelSize(), target.GetPixelSize())
                         : nullptr),
      m_group(std::move(group)),
      m_x0(x0),
      m_y0(y0),
      m_targetPixelSize(target.GetPixelSize()) {}

// Returns one pixel for each position in the span, also where the span reaches beyond the group.
// The result refers to buffers of this object that the next call reuses.
std::span<const uint8_t> CXObjectSpanGenerator::Generate(int32_t y, const REN::TSpan& span) {
  if (span.length <= 0) return {};
  const size_t count = static_cast<size_t>(span.length);
  const size_t pixelSize = m_group->GetPixelSize();
  // Zeroing the whole span clears the previous row and leaves the positions outside the group with
  // zero alpha and shape.
  m_pixels.assign(count * pixelSize, 0);
  // Widened to 64 bits, because subtracting an unsigned origin from a 32-bit y would wrap for rows
  // above the group.
  const int64_t row = int64_t{y} - m_y0;
  if (row >= 0 && row < m_group->GetHeight()) {
    const std::span<const uint8_t> data =
        std::as_const(*m_group).GetData().subspan(static_cast<size_t>(row) * m_group->GetStride());
    // Only the overlap of span and group is copied. A span at 5 of length 10 over a group at 8 of
    // width 4 gives 8 to 12: group pixels 0 to 3 land at output positions 3 to 6. Without an
    // overlap, first is not below last and the loop does not run.
    const int64_t first = std::max<int64_t>(span.x, m_x0);
    const int64_t last = std::min<int64_t>(int64_t{span.x} + span.length, int64_t{m_x0} + m_group->GetWidth());
    const uint32_t coverage = std::min<uint32_t>(span.coverage, 255);
    for (int64_t x = first; x < last; ++x) {
      const uint8_t* source = &data[static_cast<size_t>(x - m_x0) * pixelSize];
      uint8_t* out = &m_pixels[static_cast<size_t>(x - span.x) * pixelSize];
      // The coverage is capped at 255, so the product still fits a byte: alpha 200 at coverage 128
      // becomes 100.
      out[0] = static_cast<uint8_t>(source[0] * coverage / 255);
      out[1] = static_cast<uint8_t>(source[1] * coverage / 255);
      std::memcpy(out + kLeadingBytes, source + kLeadingBytes, pixelSize - kLeadingBytes);
    }
  }
  if (!m_transform) return m_pixels;
  // The two spaces may differ in their number of components, so the converted pixels need a buffer
  // counted in target pixels.
  const std::span<uint8_t> converted = Reserve(count * m_targetPixelSize).first(count * m_targetPixelSize);
  m_transform->Convert(m_pixels.data(), converted.data(), count, 255);
  return converted;
}

void CImageRenderer::PaintForm(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state) {
  if (!m_surface || IsSkipped(form)) return;
  RunForm(resources, form, state);
}

bool CImageRenderer::IsSkipped(const CObjectPtr& form) const {
  return m_rendererDocument.GetParams().skipMarkedForms && form.HasUserMark<TSkippedForm>();
}

// Draws the form's content straight onto this renderer's own raster. The graphics state, resources
// and paint state are exchanged for the duration of the parse and put back afterwards.
void CImageRenderer::RunForm(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state) {
  const ZEB::CStreamPtr content = form.GetDecodedStream();
  CDocument* document = m_rendererDocument.GetDocument();
  if (!ZEB::IsUsable(content) || content->GetLength() == 0 || !document) return;
  // A form that shows itself, or a chain of forms too long, draws nothing further.
  const auto entered = m_rendererDocument.EnterContent(form.Get());
  // This return has to stay ahead of SaveGraphicsState, or a saved state would be left on the
  // stack.
  if (!entered) return;
  CObjectPtr formResources = form["Resources"];
  // A form without resources of its own uses those of the content that invoked it.
  if (!formResources) formResources = resources.GetObject();
  const bool transparency = form["Group"]["S"].EqualsName("Transparency");
  const CTransformMatrix matrix = form["Matrix"].IsArray() ? ReadMatrix(form["Matrix"]) : CTransformMatrix();

  SaveGraphicsState();
  // The matrix must be in the CTM before the box is mapped, because BBox is given in the form's
  // own space.
  if (form["Matrix"].IsArray() && !matrix.IsIdentity()) ConcatMatrix(matrix);
  CFitPath box;
  box.AddTransformedRectangle(BoxOf(form), GetState().ctm);
  REN::TFillRule rule = REN::TFillRule::NonZero;
  // If this fails, the content is not parsed, but RestoreGraphicsState below still has to run.
  if (ClipToCurrent(box, rule)) {
    SetClip(std::make_shared<const ZEB::CPath>(std::move(box)), rule);
    // Keeps the outer resources alive while SetResources replaces them; both saved members go back
    // after the parse.
    ZEB::CObjectPtr<CImageRendererResources> outerResources = m_resources;
    CPaintState outerPaint = std::move(m_paintState);
    SetResources(ZEB::MakeObject<CImageRendererResources>(*this, m_rendererDocument, formResources));
    // The parser works on a copy, so what the form's content sets does not reach the caller's
    // state.
    PDFDOC::CGraphicsState copy = state;
    if (transparency) ResetTransparency(copy);
    PDFDOC::CContentStreamParser parser(*document, content, CResources(formResources), &copy, PDFDOC::TColored::Yes,
                                        matrix);
    parser.Parse(*this, 0);
    m_resources = std::move(outerResources);
    m_paintState = std::move(outerPaint);
  }
  RestoreGraphicsState();
}

// A group that needs no compositing of its own is passed to PaintForm. Any other is rendered by a
// child renderer into a separate raster, which is then painted through the current clip as a
// single fill.
void CImageRenderer::PaintGroup(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state,
                                bool /*fillOverprint*/, const PDFDOC::CCompositingState& general, double fillAlpha) {
  if (!m_surface) return;
  const ZEB::CStreamPtr content = form.GetDecodedStream();
  CDocument* document = m_rendererDocument.GetDocument();
  if (!ZEB::IsUsable(content) || content->GetLength() == 0 || !document) return;
  CObjectPtr formResources = form["Resources"];
  if (!formResources) formResources = resources.GetObject();
  const CObjectPtr group = form["Group"];
  const bool targetKnockout = m_raster->IsKnockout();
  const bool isolated = group["I"].GetBooleanValue();
  const bool knockout = group["K"].GetBooleanValue();
  const DOC::CColorSpace* groupSpace = m_rasterColorSpace;
  // The group's colour space counts only for an isolated group; if it cannot be created, the space
  // of the current raster stays.
  if (group && isolated && group["CS"]) {
    if (CColorSpace* space = CColorSpace::Create(*document, group["CS"])) groupSpace = space;
  }

  // Painting directly is possible only if nothing applies to the group as a whole. At alpha 0.5,
  // for example, two overlapping objects painted directly would show through each other, whereas
  // the group must fade as one.
  const bool plain = (!group || !isolated) && knockout == targetKnockout && general.blendMode == 0 &&
                     fillAlpha == 1.0 && !general.softMask.IsDictionary();
  if (plain) {
    PaintForm(resources, form, state);
    return;
  }
  if (IsSkipped(form)) return;

  CTransformMatrix matrix = form["Matrix"].IsArray() ? ReadMatrix(form["Matrix"]) : CTransformMatrix();
  // Form space to device space. This renderer's own CTM stays unchanged, since the child receives
  // the combined matrix.
  matrix.Multiply(GetState().ctm);
  const CRect box = BoxOf(form);
  CFitPath area;
  area.AddTransformedRectangle(box, matrix);
  REN::TFillRule rule = REN::TFillRule::EvenOdd;
  area.Fit(TFitting::Outward, TSnapPolygons::No, rule);
  if (!ClipToCurrent(area, rule)) return;
  // Clipping may have left edges between pixels, so the area is fitted to whole pixels once more.
  area.Fit(TFitting::Outward, TSnapPolygons::No, rule);

  // Back in form space, which is where the child expects its area, together with the matrix that
  // leads to the device.
  const CRect groupArea = IntersectedWithBox(Inverse(matrix).TransformRect(area.GetBoundingBox()), form);
  if (groupArea.GetWidth() <= kDegenerate || groupArea.GetHeight() <= kDegenerate) return;
  const CRect device = matrix.TransformRect(groupArea);
  // Clamping precedes the cast because converting a double outside the range of int32_t is
  // undefined; 1e9 still fits. An origin of 12.7 becomes 12, and -3.5 becomes 0. The child and the
  // span generator must get the same origin, or the group would shift.
  const auto x0 = static_cast<int32_t>(std::floor(std::clamp(device.x1, 0.0, 1e9)));
  const auto y0 = static_cast<int32_t>(std::floor(std::clamp(device.y1, 0.0, 1e9)));

  // Entered only after the plain case has left: RunForm enters the same form itself and would take
  // it for a form that shows itself.
  const auto entered = m_rendererDocument.EnterContent(form.Get());
  if (!entered) return;
  const ZEB::CObjectPtr<CImageRenderer> child =
      CreateImageRenderer(m_rendererDocument, groupSpace, groupArea, matrix,
                          {.nonIsolated = !isolated, .nonKnockout = !knockout, .opaque = false}, TPlacement::Clamp, 0,
                          0, {m_raster.Get(), x0, y0});
  REN::CTransparentSurface* childRaster = child->GetRasterTarget();
  if (!childRaster || !childRaster->HasData()) return;

  REN::CSurface* softMask = GetSoftMask(resources, general);
  child->SetResources(ZEB::MakeObject<CImageRendererResources>(*child, m_rendererDocument, formResources));
  PDFDOC::CGraphicsState copy = state;
  ResetTransparency(copy);
  child->SaveGraphicsState();
  // No form matrix is passed here, unlike in RunForm, because the child was created with it.
  PDFDOC::CContentStreamParser parser(*document, content, CResources(formResources), &copy, PDFDOC::TColored::Yes, {});
  parser.Parse(*child, 0);
  // The content of a non-isolated group is composited against what lies beneath it. That backdrop
  // must come out again before the group is painted, or it would count twice.
  if (!isolated && child->GetSurface()) child->GetSurface()->RemoveBackdrop();

  const ZEB::CObjectPtr<REN::CTransparentSurface> groupRaster = child->DetachRaster();
  ZEB::CObjectPtr<EREI::CColGen> generator =
      m_surface->GetColGenFactory()->CreateXObject(groupRaster, static_cast<uint32_t>(x0), static_cast<uint32_t>(y0));
  // Here the outer blend mode, alpha and soft mask take effect, once for the finished group.
  PrepareSurface(general, fillAlpha, softMask);
  area.Rewind();
  m_surface->FillPath(area, rule, std::move(generator));
}

}  // namespace PDF

namespace EREI {

CColGenFactory::TColGen CColGenFactory::CreateXObject(ZEB::CObjectPtr<REN::ISurface> group, uint32_t x,
                                                      uint32_t y) const {
  // An empty result means that there is nothing to paint from: either the factory does not draw or
  // the group has no raster.
  if (!Draws() || !group) return {};
  return Wrap(ZEB::MakeObject<PDF::CXObjectSpanGenerator>(GetTarget(), std::move(group), x, y));
}

}  // namespace EREI
