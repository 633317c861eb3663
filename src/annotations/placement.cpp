// SPDX-License-Identifier: Apache-2.0
#include "annotations/annotation.h"
#include "annotations/appearances/canvas.h"
#include "pdf/document/page.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// A form that stays upright turns back against the page; at angles that are not quarter turns it keeps `fallback`.
CTransformMatrix GetNoRotateTurn(const CTransformMatrix& fallback, const CRect& rect, int pageRotation) {
  const int degrees = NormalizeRotation(pageRotation);
  return degrees % 90 == 0 ? GetQuarterTurn(degrees, rect.GetWidth(), rect.GetHeight()) : fallback;
}

// An extent of 0 gives a scale of 0 instead of a division by zero.
double GetScale(double targetExtent, double extent) { return extent == 0 ? 0 : targetExtent / extent; }

}  // namespace

// With NoRotate the caller's turn is replaced by one that depends on the page rotation, unless
// that is no quarter turn. The form's own matrix takes part either way.
CTransformMatrix ComputeFormMatrix(const CTransformMatrix& turn, const CObjectPtr& form, const CRect& rect,
                                   int pageRotation, TAnnotationFlags flags) {
  const bool staysUpright = flags.Has(TAnnotationFlag::NoRotate);
  return (staysUpright ? GetNoRotateTurn(turn, rect, pageRotation) : turn) * ReadMatrix(form["Matrix"]);
}

CRect CAnnotation::GetNoRotateRect(const CRect& rect, int pageRotation, TAnnotationFlags flags) {
  if (!flags.Has(TAnnotationFlag::NoRotate)) return rect;
  const double width = rect.GetWidth();
  const double height = rect.GetHeight();
  // The upper left corner stays where it is while the rectangle turns about it.
  const CPoint pivot(rect.x1, rect.y2);
  switch (NormalizeRotation(pageRotation)) {
    case 90:
      // Width and height change places: {100, 500, 120, 510} turns about (100, 510) into {100,
      // 510, 110, 530}.
      return {pivot.x, pivot.y, pivot.x + height, pivot.y + width};
    case 180:
      return {pivot.x - width, pivot.y, pivot.x, pivot.y + height};
    case 270:
      return {pivot.x - height, pivot.y - width, pivot.x, pivot.y};
    default:
      return rect;
  }
}

// Finds the scale and shift that bring the form's box, once transformed by its matrix, onto the
// target rectangle.
CAppearancePlacement CAnnotation::ComputeAppearanceMatrix(const CObjectPtr& form, const CRect& rect, int pageRotation,
                                                          TAnnotationFlags flags) {
  const CTransformMatrix formMatrix = ComputeFormMatrix({}, form, rect, pageRotation, flags);
  const CRect target = GetNoRotateRect(rect, pageRotation, flags);

  // Without a BBox the form counts as being as large as the target, with its corner at the origin.
  const CObjectPtr boundingBox = form["BBox"];
  const CRect box = formMatrix.TransformRect(
      boundingBox.IsArray() ? ReadRect(boundingBox) : CRect(0, 0, target.GetWidth(), target.GetHeight()));
  const double sx = GetScale(target.GetWidth(), box.GetWidth());
  const double sy = GetScale(target.GetHeight(), box.GetHeight());
  // The shift allows for a box that does not start at 0: if x runs from 10 to 60 and the target
  // from 100 to 200, the scale is 2 and the shift 80, so 10 lands on 100 and 60 on 200.
  return {formMatrix, {sx, 0, 0, sy, target.x1 - box.x1 * sx, target.y1 - box.y1 * sy}, target};
}

}  // namespace PDF
