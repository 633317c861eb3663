// What the renderer does not paint yet: text, images, forms and groups, shadings, soft masks and transfer functions,
// Type 3 text bounds, the pattern resources and the renderer fonts. Each definition leaves this file when its painting
// is built; until then these operations paint and measure nothing, and the paint state finds no pattern or font.

#include "render/pdf/bbox_computer.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"

namespace PDF {

void CImageRenderer::PaintType3Text(CTextRun& /*run*/) {}

void CImageRenderer::PaintShading(CResources& /*resources*/, const CObjectPtr& /*shading*/, bool /*fillOverprint*/,
                                  const PDFDOC::CCompositingState& /*general*/, double /*fillAlpha*/,
                                  double /*smoothness*/) {}

void CBBoxComputer::PaintText(CResources& /*resources*/, const PDFDOC::CGraphicsState& /*glyphState*/,
                              TOperands /*elements*/, const CTransformMatrix& /*textMatrix*/,
                              const PDFDOC::CTextState& /*textState*/, const PDFDOC::CPaint& /*fill*/,
                              const PDFDOC::CPaint& /*stroke*/, const PDFDOC::CLineStyle& /*lineStyle*/,
                              bool /*addToClip*/, double /*flatness*/, const PDFDOC::CCompositingState& /*general*/,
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
