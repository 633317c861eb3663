// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/geometry/path.h"
#include "base/geometry/transform_matrix.h"
#include "pdf/content/content_operand.h"
#include "pdf/content/graphics_state.h"
#include "render/pdfdoc/render_state.h"

namespace PDF {
class CImage;
class CResources;
}  // namespace PDF

namespace PDFDOC {

using PDF::TFillRule;

// What the renderer's content interpreter reports, in content order: it keeps the graphics state itself and calls
// these with the parts that each needs. The resources are the interpreter's. Paints that an operation does not use are
// empty; so is a paint in hidden optional content, where a pending clip still arrives with PaintPath.
//
// Every SaveGraphicsState is matched by a RestoreGraphicsState and every BeginText by an EndText before EndContent: the
// interpreter adds those that the content leaves out.
class IGraphicsOperators {
 public:
  virtual ~IGraphicsOperators() = default;

  // After the interpreter pushed its own state for q.
  virtual void SaveGraphicsState() = 0;
  // After it popped its state for Q.
  virtual void RestoreGraphicsState() = 0;
  // For cm, never with the identity.
  virtual void ConcatMatrix(const CTransformMatrix& matrix) = 0;
  // For an ExtGState with an SMask entry (a dictionary, the name None, or empty), before the state takes it.
  virtual void SetSoftMask(PDF::CResources& resources, const PDF::CObjectPtr& softMask,
                           const CGraphicsState& state) = 0;

  // For every path-painting operator, n included. The smoothness is the state's when a used paint is a shading
  // pattern, else -1.
  virtual void PaintPath(PDF::CResources& resources, const ZEB::CPath& path, const CPaint& fill, TFillRule fillRule,
                         const CPaint& stroke, const CLineStyle& lineStyle, bool clip, TFillRule clipRule,
                         double flatness, const CCompositingState& general, double smoothness) = 0;
  // A sampled image, from Do or inline, in coloured content.
  virtual void PaintImage(PDF::CResources& resources, PDF::CImage& image, bool fillOverprint,
                          const CCompositingState& general, double fillAlpha, bool isInline) = 0;
  // An image with ImageMask true, painted with the fill paint, or in uncoloured content with the uncoloured paint.
  virtual void PaintImageMask(PDF::CResources& resources, PDF::CImage& image, const CPaint& paint,
                              const CCompositingState& general, double smoothness, bool isInline) = 0;
  // Do of a form without a Group dictionary.
  virtual void PaintForm(PDF::CResources& resources, const PDF::CObjectPtr& form, const CGraphicsState& state) = 0;
  // Do of a form with a Group dictionary.
  virtual void PaintGroup(PDF::CResources& resources, const PDF::CObjectPtr& form, const CGraphicsState& state,
                          bool fillOverprint, const CCompositingState& general, double fillAlpha) = 0;
  // For sh; the shading is empty when the name is unknown.
  virtual void PaintShading(PDF::CResources& resources, const PDF::CObjectPtr& shading, bool fillOverprint,
                            const CCompositingState& general, double fillAlpha, double smoothness) = 0;

  // BT, or a text operator outside of a text object.
  virtual void BeginText(bool textKnockout) = 0;
  // ET, an operator that ends the text object, or the end of the content.
  virtual void EndText() = 0;
  // For Tj, TJ, ' and " with a font of a size other than 0, in visible content. The elements are the string, or those
  // of the TJ array without its brackets. The glyph state is a copy of the state, or a fresh one when the interpreter
  // was asked for that.
  virtual void PaintText(PDF::CResources& resources, const CGraphicsState& glyphState, PDF::TOperands elements,
                         const CTransformMatrix& textMatrix, const CTextState& textState, const CPaint& fill,
                         const CPaint& stroke, const CLineStyle& lineStyle, bool addToClip, double flatness,
                         const CCompositingState& general, double smoothness) = 0;

  // Once, after all closing events.
  virtual void EndContent(const CGraphicsState& state) = 0;
};

}  // namespace PDFDOC
