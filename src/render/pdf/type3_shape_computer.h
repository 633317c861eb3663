// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "render/pdf/bbox_computer.h"
#include "streams/stream.h"

namespace PDF {

class CDocument;

// Measures a Type 3 glyph procedure for the mask that draws it, and notes whether it paints shadings or text, which
// a mask of its paths does not bound.
class CType3ShapeComputer final : public CBBoxComputer {
 public:
  void PaintShading(CResources& resources, const CObjectPtr& shading, bool fillOverprint,
                    const PDFDOC::CCompositingState& general, double fillAlpha, double smoothness) override;
  void PaintText(CResources& resources, const PDFDOC::CGraphicsState& glyphState, TOperands elements,
                 const CTransformMatrix& textMatrix, const PDFDOC::CTextState& textState, const PDFDOC::CPaint& fill,
                 const PDFDOC::CPaint& stroke, const PDFDOC::CLineStyle& lineStyle, bool addToClip, double flatness,
                 const PDFDOC::CCompositingState& general, double smoothness) override;

  struct CClassification {
    CRect box;
    double width = 0;
    // Drawn once into a mask and filled with the fill paint at every showing.
    bool shape = false;
  };
  // After the procedure ran through this computer: a glyph is a shape unless it is d0 and sets colours, shadings or
  // XObjects (ISO 32000-1, 9.6.5).
  CClassification ClassifyGlyph(CDocument& document, const ZEB::CStreamPtr& procedure) const;

 private:
  bool m_nonShapeSeen = false;
};

}  // namespace PDF
