// What the renderer does not paint yet: shadings and the pattern resources. Each definition leaves this file when its
// painting is built; until then these operations paint nothing, and the paint state finds no pattern.

#include "render/pdf/bbox_computer.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"

namespace PDF {

void CImageRenderer::PaintShading(CResources& /*resources*/, const CObjectPtr& /*shading*/, bool /*fillOverprint*/,
                                  const PDFDOC::CCompositingState& /*general*/, double /*fillAlpha*/,
                                  double /*smoothness*/) {}

std::unique_ptr<CImageRendererResource> CreateTilingPattern(CImageRenderer& /*renderer*/,
                                                            CImageRendererDocument& /*rendererDocument*/,
                                                            const CObjectPtr& /*pattern*/,
                                                            const CTransformMatrix& /*patternMatrix*/) {
  return nullptr;
}

std::unique_ptr<CImageRendererResource> CreateShadingPattern(CImageRenderer& /*renderer*/,
                                                             CImageRendererDocument& /*rendererDocument*/,
                                                             const CObjectPtr& /*pattern*/,
                                                             const CTransformMatrix& /*patternMatrix*/) {
  return nullptr;
}

}  // namespace PDF
