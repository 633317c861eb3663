// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <vector>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "pdf/objects/object_ptr.h"
#include "render/pdfdoc/graphics_operators.h"

namespace PDF {

// Instead of painting, collects the area that a content stream marks, as one box in the space in which the
// interpreter starts: an upper bound, since strokes count with their full width on each side. Tiling patterns measure
// their cell with it, Type 3 glyphs their shape with a subclass.
class CBBoxComputer : public PDFDOC::IGraphicsOperators {
 public:
  static constexpr size_t kMaxStateDepth = 100;
  // The box before anything is painted: inside out.
  static constexpr CRect kEmptyBox = [] {
    CRect box;
    box.x1 = box.y1 = 999999;
    box.x2 = box.y2 = -999999;
    return box;
  }();

  // The object serves the Type 3 subclass.
  explicit CBBoxComputer(const CObjectPtr& object = {});

  const CRect& GetBox() const { return m_box; }
  const CTransformMatrix& GetMatrix() const { return m_states.back().ctm; }
  const CObjectPtr& GetObject() const { return m_object; }

  void SaveGraphicsState() override;
  void RestoreGraphicsState() override;
  void ConcatMatrix(const CTransformMatrix& matrix) override { m_states.back().ctm.Concat(matrix); }
  void SetSoftMask(CResources& /*resources*/, const CObjectPtr& /*softMask*/,
                   const PDFDOC::CGraphicsState& /*state*/) override {}
  void PaintPath(CResources& resources, const ZEB::CPath& path, const PDFDOC::CPaint& fill, TFillRule fillRule,
                 const PDFDOC::CPaint& stroke, const PDFDOC::CLineStyle& lineStyle, bool clip, TFillRule clipRule,
                 double flatness, const PDFDOC::CCompositingState& general, double smoothness) override;
  void PaintImage(CResources& resources, CImage& image, bool fillOverprint, const PDFDOC::CCompositingState& general,
                  double fillAlpha, bool isInline) override;
  void PaintImageMask(CResources& resources, CImage& image, const PDFDOC::CPaint& paint,
                      const PDFDOC::CCompositingState& general, double smoothness, bool isInline) override;
  void PaintForm(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state) override;
  void PaintGroup(CResources& resources, const CObjectPtr& form, const PDFDOC::CGraphicsState& state,
                  bool fillOverprint, const PDFDOC::CCompositingState& general, double fillAlpha) override;
  // The shading's BBox, or everything: sh paints the whole clip.
  void PaintShading(CResources& resources, const CObjectPtr& shading, bool fillOverprint,
                    const PDFDOC::CCompositingState& general, double fillAlpha, double smoothness) override;
  void BeginText(bool /*textKnockout*/) override {}
  void EndText() override {}
  // The text's extent from its start to its end, a font size high on either side (in type3_shape_computer.cpp, beside
  // the Type 3 measurement that it serves).
  void PaintText(CResources& resources, const PDFDOC::CGraphicsState& glyphState, TOperands elements,
                 const CTransformMatrix& textMatrix, const PDFDOC::CTextState& textState, const PDFDOC::CPaint& fill,
                 const PDFDOC::CPaint& stroke, const PDFDOC::CLineStyle& lineStyle, bool addToClip, double flatness,
                 const PDFDOC::CCompositingState& general, double smoothness) override;
  void EndContent(const PDFDOC::CGraphicsState& /*state*/) override {}

 protected:
  void Union(const CRect& box);
  double GetPixelSize() const { return m_states.back().pixelSize; }

 private:
  struct CEntry {
    CTransformMatrix ctm;
    double pixelSize = 1.0;
  };

  CRect m_box = kEmptyBox;
  std::vector<CEntry> m_states{1};
  CObjectPtr m_object;
};

}  // namespace PDF
