// SPDX-License-Identifier: Apache-2.0
// PaintShading and shading patterns (ISO 32000-1, 8.7.3.3 and 8.7.4.2).

#include <algorithm>

#include "pdf/objects/conversions.h"
#include "render/erei/col_gen.h"
#include "render/erei/surface.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_resources.h"
#include "render/pdf/shading_setup.h"
#include "render/ren/transparent_surface.h"
#include "render/ren/vertex_transformer.h"

namespace PDF {
namespace {

// A pattern of PatternType 2: its shading, drawn in the pattern space that was current when the resources were
// installed, with its Background.
class CImageRendererShadingPattern final : public CImageRendererResource {
 public:
  CImageRendererShadingPattern(CImageRenderer& renderer, const CObjectPtr& pattern,
                               const CTransformMatrix& patternMatrix)
      : m_shading(pattern["Shading"]) {
    CRect box = ReadRect(pattern["BBox"]);
    CTransformMatrix matrix = patternMatrix;
    if (pattern.Has("Matrix")) matrix.Concat(ReadMatrix(pattern["Matrix"]));
    colorGenerator = CreateShadingGenerator(renderer, m_shading, box, matrix, TBackground::Paint);
  }

 private:
  CObjectPtr m_shading;
};

// The bounds of the points of a device path in user space.
CRect UserBounds(const ZEB::CPath& path, const CTransformMatrix& ctm) {
  CTransformMatrix inverse = ctm;
  inverse.Invert();
  CRect box = path.GetTransformedBoundingBox(inverse);
  box.Normalize();
  return box;
}

}  // namespace

std::unique_ptr<CImageRendererResource> CreateShadingPattern(CImageRenderer& renderer,
                                                             CImageRendererDocument& /*rendererDocument*/,
                                                             const CObjectPtr& pattern,
                                                             const CTransformMatrix& patternMatrix) {
  return std::make_unique<CImageRendererShadingPattern>(renderer, pattern, patternMatrix);
}

void CImageRenderer::PaintShading(CResources& resources, const CObjectPtr& shading, bool /*fillOverprint*/,
                                  const PDFDOC::CCompositingState& general, double fillAlpha, double /*smoothness*/) {
  if (!CanPaint() || !shading) return;
  const CRenderStateEntry& state = GetState();
  if (state.clip->IsEmpty()) return;

  // The region is the clip, cut to the shading's BBox.
  CFitPath region;
  REN::TFillRule rule = state.clipRule;
  if (shading.Has("BBox")) {
    ZEB::CPath box;
    box.AddRect(ReadRect(shading["BBox"]));
    CPathVertexSourceAdapter user(box);
    REN::CVertexTransformer device(&user, state.ctm);
    region.Assign(device);
    rule = REN::TFillRule::NonZero;
    if (!ClipToCurrent(region, rule)) return;
  } else {
    CPathVertexSourceAdapter clip(*state.clip);
    region.Assign(clip);
  }
  if (region.IsEmpty()) return;
  FitToPixels(region, TFitting::Nearest, rule);

  CRect box = UserBounds(region, state.ctm);
  REN::CSurface* softMask = GetSoftMask(resources, general);
  ZEB::CObjectPtr<EREI::CColGen> generator =
      CreateShadingGenerator(*this, shading, box, state.ctm, TBackground::Ignore);
  if (!generator) return;
  PrepareSurface(general, fillAlpha, softMask);
  region.Rewind();
  m_surface->FillPath(region, rule, std::move(generator));
}

}  // namespace PDF
