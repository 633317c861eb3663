// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/image_renderer.h"

#include <algorithm>
#include <cmath>

#include "base/error_codes.h"
#include "base/error_context.h"
#include "base/trace.h"
#include "pdf/document/document.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"
#include "render/ren/path_intersector.h"
#include "render/ren/span_generator.h"
#include "render/ren/transparent_surface.h"

namespace PDF {
namespace {

// Owns the raster of one page or group, the surface that paints into it and the stack of graphics
// states that content changes. CreateImageRenderer derives the raster's size and origin from a box
// and a matrix; afterwards the top state supplies matrix, pixel size and clip to each paint. The
// bottom state holds the initial values and is never popped, so ResetToBase can start again from
// it. Before a fill, ClipToCurrent reduces the path to the current clip and PrepareSurface sets
// the compositing values. DetachRaster ends the painting and hands the result over.
constexpr std::string_view kTraceComponent = "PDF Renderer";
constexpr double kDegenerate = 1e-15;
// The renderer paints with the CPU surfaces only.
constexpr auto kSurfaceKind = EREI::TSurfaceKind::eCpu;

// The size of one device pixel in user units.
double PixelSizeOf(const CTransformMatrix& ctm) {
  CTransformMatrix inverse = ctm;
  // A singular matrix has no inverse, so its own entries are measured instead. Normally a scale of
  // 2 across and 4 down gives 0.5 and 0.25, of which the smaller, 0.25, is returned.
  if (!inverse.Invert()) inverse = ctm;
  return std::min(std::max(std::abs(inverse.a), std::abs(inverse.c)),
                  std::max(std::abs(inverse.b), std::abs(inverse.d)));
}

// Shared and constant, because saved states copy only the pointer: a clip is replaced as a whole,
// never edited in place.
std::shared_ptr<const ZEB::CPath> RectanglePath(double width, double height) {
  auto path = std::make_shared<ZEB::CPath>();
  path->AddRectangle(0, 0, width, height);
  return path;
}

// A whole number of pixels that fits a raster.
int32_t ToPixels(double value) { return static_cast<int32_t>(std::clamp(value, 0.0, 1e9)); }

}  // namespace

// The surface is created on *m_raster and the paint state on m_surface, so these members have to
// stay declared in that order. Negative sizes become 0 for the raster.
CImageRenderer::CImageRenderer(CImageRendererDocument& rendererDocument, const DOC::CColorSpace* rasterColorSpace,
                               const CTransformMatrix& matrix, CRasterKind kind, int32_t width, int32_t height,
                               ZEB::CObjectPtr<REN::CTransparentSurface> backdrop)
    : m_raster(ZEB::MakeObject<REN::CTransparentSurface>(
          &rendererDocument.GetColorTransforms(), kind.nonIsolated,
          kind.nonKnockout ? REN::CTransparentSurface::TGroup::eNonKnockout
                           : REN::CTransparentSurface::TGroup::eKnockout,
          kind.opaque ? REN::CSurface::TStart::eOpaque : REN::CSurface::TStart::eTransparent, rasterColorSpace,
          static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0)), 0)),
      m_surface(EREI::CreateTransparentSurface(kSurfaceKind, *m_raster, nullptr,
                                               static_cast<uint32_t>(EREI::TRenderMode::eAntiAliased),
                                               {.opaque = kind.opaque,
                                                .nonIsolated = kind.nonIsolated,
                                                .nonKnockout = kind.nonKnockout,
                                                .backdrop = std::move(backdrop)})),
      m_rasterColorSpace(rasterColorSpace),
      m_width(width),
      m_height(height),
      m_states(1),
      m_rendererDocument(rendererDocument),
      m_paintState(m_surface.Get()) {
  m_states.reserve(8);
  // Without pixels there is nothing to set up, and the first state keeps its default values.
  if (width == 0 || height == 0) return;
  CRenderStateEntry& first = m_states.front();
  first.ctm = matrix;
  first.pixelSize = PixelSizeOf(matrix);
  // The clip is in device pixels and starts as the whole raster, so later intersections cannot
  // reach beyond it.
  first.clip = RectanglePath(width, height);
  SetRenderMode(rendererDocument.GetParams().Has(CImageRendererParams::kNoAntiAliasing) ? 0 : 1);
}

CImageRenderer::~CImageRenderer() = default;

void CImageRenderer::SetRenderMode(uint32_t mode) {
  if (m_surface) m_surface->SetRenderMode(mode);
}

void CImageRenderer::SetOpaque(bool opaque) {
  if (m_surface) m_surface->SetOpaque(opaque);
}

void CImageRenderer::FillSurfaceColor(const REN::CRasterColor& color) {
  if (m_surface) m_surface->Clear(color);
}

// Builds the paint state anew for the current matrix, so a fill selected earlier has to be
// selected again.
void CImageRenderer::SetResources(ZEB::CObjectPtr<CImageRendererResources> resources) {
  m_resources = std::move(resources);
  m_paintState = CPaintState(m_surface.Get(), GetState().ctm);
}

// A raster may exist without memory when its size was beyond the budget, hence the separate test
// for data.
bool CImageRenderer::CanPaint() const { return m_surface && m_raster && m_raster->HasData(); }

// Taken apart in the reverse order of use: the paint state points to the surface, and the surface
// was created on the raster. Afterwards the renderer cannot paint, and the caller owns the raster.
ZEB::CObjectPtr<REN::CTransparentSurface> CImageRenderer::DetachRaster() {
  m_paintState = CPaintState(nullptr);
  m_surface.Release();
  return std::move(m_raster);
}

// Leaves two entries, the untouched base and a copy for content, which is the depth that
// RestoreGraphicsState will not go below. The clip returns to the base's; only the matrix and its
// pixel size are new.
void CImageRenderer::ResetToBase(const CTransformMatrix& ctm) {
  m_states.resize(1);
  m_states.push_back(m_states.front());
  m_states.back().ctm = ctm;
  m_states.back().pixelSize = PixelSizeOf(ctm);
}

void CImageRenderer::SaveGraphicsState() {
  // The depth is bounded because content decides how often it saves. A refused save leaves the
  // current entry in use and is recorded in the error flags.
  if (m_states.size() >= kMaxStateDepth) {
    ZEB::TraceError(kTraceComponent, "Renderer GS Stack overflow.");
    m_errorFlags |= kStackOverflowed;
    return;
  }
  m_states.push_back(m_states.back());
}

// The first two entries stay: the owner saves once after construction, and content runs above that.
void CImageRenderer::RestoreGraphicsState() {
  if (m_states.size() <= 2) {
    ZEB::TraceError(kTraceComponent, "Renderer GS Stack underflow.");
    return;
  }
  m_states.pop_back();
}

// pixelSize is derived from the matrix and has to be renewed with each change of it.
void CImageRenderer::ConcatMatrix(const CTransformMatrix& matrix) {
  CRenderStateEntry& state = m_states.back();
  state.ctm.Concat(matrix);
  state.pixelSize = PixelSizeOf(state.ctm);
}

void CImageRenderer::BeginText(bool /*textKnockout*/) { m_textClipPending = false; }

// Glyph outlines gathered for clipping take effect only here, as one path for the whole text
// object. They are intersected with the current clip, so text can narrow it but not widen it.
void CImageRenderer::EndText() {
  if (m_textClipPending && CanPaint()) {
    CPathVertexSourceAdapter glyphs(m_textClipPath);
    REN::CPathStream clip(glyphs);
    REN::TFillRule rule = REN::TFillRule::NonZero;
    // The result is not tested: outlines that miss the current clip leave an empty path, which as
    // the new clip hides what follows until the state is restored.
    ClipToCurrent(clip, rule);
    SetClip(std::make_shared<const ZEB::CPath>(std::move(clip)), rule);
  }
  m_textClipPending = false;
  // Cleared even when no clip was set, so that the next text object does not inherit these
  // outlines.
  m_textClipPath.Clear();
}

// Changes the top entry only. Entries below keep their own pointer, so a restore brings the former
// clip back.
void CImageRenderer::SetClip(std::shared_ptr<const ZEB::CPath> clip, REN::TFillRule rule) {
  CRenderStateEntry& state = m_states.back();
  state.clip = std::move(clip);
  state.clipRule = rule;
}

// `path` and `rule` are both input and output, and the rule returned belongs to the intersected
// path. False means that nothing is left to paint.
bool CImageRenderer::ClipToCurrent(REN::CPathStream& path, REN::TFillRule& rule) {
  const CRenderStateEntry& state = GetState();
  CPathVertexSourceAdapter clip(*state.clip);
  REN::CPathIntersector intersector;
  // A failed intersection empties the path: painting nothing is preferred to painting outside the
  // clip.
  if (!intersector.Intersect(path, rule, clip, state.clipRule, path, rule)) path.Clear();
  return !path.IsEmpty();
}

void CImageRenderer::FitToPixels(CFitPath& path, TFitting fitting, REN::TFillRule rule) const {
  const CImageRendererParams& params = m_rendererDocument.GetParams();
  if (!params.FitsToPixels()) return;
  path.Fit(fitting, params.Has(CImageRendererParams::kSnapPolygons) ? TSnapPolygons::Yes : TSnapPolygons::No, rule);
}

// Sets all five values each time, because the surface keeps them from one fill to the next. A null
// soft mask thus removes the one before it.
void CImageRenderer::PrepareSurface(const PDFDOC::CCompositingState& general, double alpha, REN::CSurface* softMask) {
  m_surface->SetAlpha(alpha);
  m_surface->SetAlphaIsShape(general.alphaIsShape);
  m_surface->SetBlendMode(static_cast<uint32_t>(general.blendMode));
  m_surface->SetTransferTable(GetTransferTable(general));
  m_surface->SetSoftMask(softMask);
}

ZEB::CObjectPtr<CImageRenderer> CreateImageRenderer(CImageRendererDocument& rendererDocument,
                                                    const DOC::CColorSpace* rasterColorSpace, const CRect& box,
                                                    const CTransformMatrix& requested, CRasterKind kind,
                                                    TPlacement placement, int32_t width, int32_t height,
                                                    CBackdrop backdrop) {
  // A box without area gets a renderer of size 0 instead of null, so callers still receive an
  // object. The backdrop and the non-isolated flag are dropped.
  if (std::abs(box.GetWidth()) < kDegenerate || std::abs(box.GetHeight()) < kDegenerate) {
    return ZEB::MakeObject<CImageRenderer>(rendererDocument, rasterColorSpace, requested,
                                           CRasterKind{.nonKnockout = kind.nonKnockout, .opaque = kind.opaque}, 0, 0,
                                           nullptr);
  }

  CTransformMatrix matrix = requested;
  if (placement == TPlacement::DropTranslation) matrix.e = matrix.f = 0;
  CRect device = matrix.TransformRect(box);
  CTransformMatrix deviceMatrix = matrix;
  // The device matrix is the matrix followed by a translation to the raster's origin.
  if (placement == TPlacement::Round) {
    // Rounds the origin to the nearest pixel: a left edge at 10.6 moves by 11 and lands at -0.4.
    // The other placements round down, moving it by 10 to 0.6, so that the edge stays inside the
    // raster.
    deviceMatrix.e -= std::floor(device.x1 + 0.5);
    deviceMatrix.f -= std::floor(device.y1 + 0.5);
  } else {
    if (placement == TPlacement::Clamp) {
      // Cuts off what lies at negative coordinates: a box from -20 to 100 becomes 0 to 100, and
      // the raster starts at 0.
      device = {std::max(device.x1, 0.0), std::max(device.y1, 0.0), std::max(device.x2, 0.0), std::max(device.y2, 0.0)};
    }
    deviceMatrix.e -= std::floor(device.x1);
    deviceMatrix.f -= std::floor(device.y1);
  }
  // One missing size is enough for both to be computed, so a width passed without a height is
  // replaced.
  if (width == 0 || height == 0) {
    if (placement == TPlacement::Round) {
      // For edges at 10.6 and 20.3, rounding gives 9.7 + 0.5, cut to 10 pixels. The other branch
      // counts every pixel touched, 21 - 10 = 11.
      width = ToPixels(device.x2 - device.x1 + 0.5);
      height = ToPixels(device.y2 - device.y1 + 0.5);
    } else {
      width = ToPixels(std::ceil(device.x2) - std::floor(device.x1));
      height = ToPixels(std::ceil(device.y2) - std::floor(device.y1));
    }
    // A box narrower than a pixel still gets one, since 0 would mean a raster without pixels.
    width = std::max(width, 1);
    height = std::max(height, 1);
  }

  ZEB::CObjectPtr<REN::CTransparentSurface> backdropRaster;
  // Only a non-isolated group blends with what lies beneath it. It gets a copy of that area in its
  // own raster's size, starting at the given offset, with negative offsets taken as 0.
  if (kind.nonIsolated && backdrop.surface) {
    backdropRaster = ZEB::MakeObject<REN::CTransparentSurface>(
        &rendererDocument.GetColorTransforms(), false, REN::CTransparentSurface::TGroup::eNonKnockout,
        REN::CSurface::TStart::eTransparent, rasterColorSpace, static_cast<uint32_t>(width),
        static_cast<uint32_t>(height), 0);
    backdropRaster->CopyFrom(*backdrop.surface, static_cast<uint32_t>(std::max(backdrop.x, 0)),
                             static_cast<uint32_t>(std::max(backdrop.y, 0)));
  }
  auto renderer = ZEB::MakeObject<CImageRenderer>(rendererDocument, rasterColorSpace, deviceMatrix, kind, width, height,
                                                  std::move(backdropRaster));
  // The file chooses the size; a raster beyond the budget paints nothing.
  CDocument* document = rendererDocument.GetDocument();
  // The outcome is not used here: the renderer is returned either way, and CanPaint tells whether
  // the raster has memory.
  REN::CheckAllocated(*renderer->GetRasterTarget(), document ? document->GetErrorContext() : nullptr);
  return renderer;
}

}  // namespace PDF
