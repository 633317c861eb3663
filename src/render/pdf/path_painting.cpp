// SPDX-License-Identifier: Apache-2.0
// PaintPath: filling, stroking and clipping one path (ISO 32000-1, 8.5.3 and 8.5.4).

#include <algorithm>

#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/image_renderer.h"
#include "render/ren/curve_converter.h"
#include "render/ren/dash_converter.h"
#include "render/ren/inflate_path.h"
#include "render/ren/stroke_converter.h"
#include "render/ren/vertex_transformer.h"

namespace PDF {
namespace {

// How much a fill alone is widened, so that hairline shapes still show.
constexpr double kFillWidening = 0.25;

REN::TFillRule ToRasterRule(TFillRule rule) {
  return rule == TFillRule::EvenOdd ? REN::TFillRule::EvenOdd : REN::TFillRule::NonZero;
}

// A paint with zero alpha is dropped here, before a generator or soft mask is made for it.
bool IsActive(const PDFDOC::CPaint& paint) { return !paint.IsEmpty() && paint.alpha != 0; }

}  // namespace

void CImageRenderer::PaintPath(CResources& resources, const ZEB::CPath& path, const PDFDOC::CPaint& fill,
                               TFillRule fillRule, const PDFDOC::CPaint& stroke, const PDFDOC::CLineStyle& lineStyle,
                               bool clip, TFillRule clipRule, double flatness, const PDFDOC::CCompositingState& general,
                               double /*smoothness*/) {
  // Without a usable raster the clip is skipped too, since no later painting could show it.
  if (!CanPaint()) return;
  CSoftMaskOnce softMask;
  const bool fills = IsActive(fill);
  const bool strokes = IsActive(stroke);
  if (fills && strokes) {
    // One soft mask serves both halves.
    softMask = {true, GetSoftMask(resources, general)};
    // The fill goes first, so that the stroke lies over its edge. It is not widened, as the stroke
    // already covers that edge.
    Fill(resources, path, fill, fillRule, flatness, general, TWiden::No, softMask);
    Stroke(resources, path, stroke, lineStyle, flatness, general, softMask);
  } else if (fills) {
    Fill(resources, path, fill, fillRule, flatness, general, TWiden::Yes, softMask);
  } else if (strokes) {
    Stroke(resources, path, stroke, lineStyle, flatness, general, softMask);
  }
  // Clipping comes last: the path itself is still painted under the old clip, and only later
  // operations see the new one.
  if (clip) Clip(path, clipRule, flatness);
}

void CImageRenderer::Fill(CResources& resources, const ZEB::CPath& path, const PDFDOC::CPaint& paint, TFillRule rule,
                          double flatness, const PDFDOC::CCompositingState& general, TWiden widen,
                          CSoftMaskOnce& softMask) {
  if (!m_paintState.SelectFill(m_resources.Get(), paint)) return;
  REN::CFillPath closed(path);
  if (closed.IsEmpty()) return;

  // Curves are flattened after the transformation, so the flatness counts in device pixels, and so
  // does the widening below.
  REN::CVertexTransformer device(&closed, GetState().ctm);
  REN::CCurveConverter flattened(&device, flatness);
  CFitPath fitPath;
  if (widen == TWiden::Yes) {
    REN::CInflatePath widened(flattened, kFillWidening);
    fitPath.Assign(widened);
  } else {
    fitPath.Assign(flattened);
  }
  PaintDevicePath(fitPath, ToRasterRule(rule), TFitting::Nearest, TPaintSide::Fill, paint.alpha, resources, general,
                  softMask);
}

void CImageRenderer::Stroke(CResources& resources, const ZEB::CPath& path, const PDFDOC::CPaint& paint,
                            const PDFDOC::CLineStyle& lineStyle, double flatness,
                            const PDFDOC::CCompositingState& general, CSoftMaskOnce& softMask, TLineWidth widthRule) {
  // The selection fills the slot that PaintDevicePath later takes the generator from, so it cannot
  // be moved behind that call.
  if (!m_paintState.SelectStroke(m_resources.Get(), paint)) return;
  const CRenderStateEntry& state = GetState();

  // Dashes and the outline are made in user space, where the line width is; a pixel is the least of everything but
  // the width of a glyph's outline, which the stroke converter holds to a quarter pixel.
  CPathVertexSourceAdapter user(path);
  // Flatness arrives in device pixels and is converted to user units here: at 4 pixels per unit
  // pixelSize is 0.25, and a flatness of 1 becomes 0.25.
  REN::CCurveConverter flattened(&user, flatness * state.pixelSize);
  REN::CDashConverter dashed(&flattened, state.pixelSize);
  dashed.SetDash(lineStyle.dash, lineStyle.dashPhase);
  REN::CStrokeConverter outline(&dashed, state.pixelSize);
  outline.SetLineCap(static_cast<REN::TLineCap>(lineStyle.cap));
  outline.SetLineJoin(static_cast<REN::TLineJoin>(lineStyle.join));
  // With a pixelSize of 0.25, a width of 0 or 0.1 is raised to 0.25, while a width of 2 stays.
  outline.SetLineWidth(widthRule == TLineWidth::AsGiven ? lineStyle.width : std::max(lineStyle.width, state.pixelSize));
  outline.SetMiterLimit(lineStyle.miterLimit);
  // Transforming the finished outline lets a matrix with unequal scales or a skew distort the
  // line's thickness as well.
  REN::CVertexTransformer device(&outline, state.ctm);
  CFitPath fitPath(device);
  // The outline may overlap itself at joins and crossings; the even-odd rule would leave holes
  // there.
  PaintDevicePath(fitPath, REN::TFillRule::NonZero, lineStyle.strokeAdjustment ? TFitting::KeepSize : TFitting::Nearest,
                  TPaintSide::Stroke, paint.alpha, resources, general, softMask);
}

void CImageRenderer::PaintDevicePath(CFitPath& path, REN::TFillRule rule, TFitting fitting, TPaintSide side,
                                     double alpha, CResources& resources, const PDFDOC::CCompositingState& general,
                                     CSoftMaskOnce& softMask) {
  FitToPixels(path, fitting, rule);
  // Clipping may change both the path and the rule, so the second fitting works on the new values.
  // When nothing is left, no soft mask is built.
  if (!ClipToCurrent(path, rule)) return;
  FitToPixels(path, fitting, rule);

  // The flag is separate from the pointer because null is a valid result, meaning no mask; it must
  // not be looked up again.
  if (!softMask.made) softMask = {true, GetSoftMask(resources, general)};
  PrepareSurface(general, alpha, softMask.surface);
  // Taken after clipping, so that a pattern completed per operation renders its tile only for the
  // region really painted.
  ZEB::CObjectPtr<EREI::CColGen> generator =
      side == TPaintSide::Fill ? m_paintState.FillGenerator(path) : m_paintState.StrokeGenerator(path);
  path.Rewind();
  m_surface->FillPath(path, rule, std::move(generator));
}

// Subpaths that the content leaves open count as closed.
void CImageRenderer::Clip(const ZEB::CPath& path, TFillRule rule, double flatness) {
  // An empty path leaves the current clip as it is.
  if (path.IsEmpty()) return;
  REN::CFillPath closed(path);
  REN::CVertexTransformer device(&closed, GetState().ctm);
  REN::CCurveConverter flattened(&device, flatness);
  CFitPath fitPath(flattened);
  REN::TFillRule rasterRule = ToRasterRule(rule);
  FitToPixels(fitPath, TFitting::Nearest, rasterRule);
  // Cutting the new path to the current clip makes the result their intersection, so nested clips
  // only shrink. The rule may change along with the path and is stored with it.
  ClipToCurrent(fitPath, rasterRule);
  // A new path object is installed instead of changing the old one, which saved levels may still
  // share.
  SetClip(std::make_shared<const ZEB::CPath>(std::move(fitPath)), rasterRule);
}

}  // namespace PDF
