// SPDX-License-Identifier: Apache-2.0
#include "base/geometry/quadrilateral.h"

#include <cmath>

namespace {

double Snap(double value, double lowest, double highest) {
  if (value == lowest) return std::floor(value);
  return value == highest ? std::ceil(value) : std::round(value);
}

PDF::CPoint Side(PDF::CPoint from, PDF::CPoint to) { return {to.x - from.x, to.y - from.y}; }

}  // namespace

void CQuadrilateral::SetRect(const PDF::CRect& rect) {
  points = {{{rect.x1, rect.y1}, {rect.x2, rect.y1}, {rect.x2, rect.y2}, {rect.x1, rect.y2}}};
  bounds = rect;
}

void CQuadrilateral::Transform(const CTransformMatrix& matrix) {
  matrix.TransformPoints(points);
  UpdateBounds();
}

bool CQuadrilateral::IsAxisAlignedRectangle() const {
  const PDF::CPoint first = Side(points[0], points[1]);
  const PDF::CPoint second = Side(points[1], points[2]);
  if (first != Side(points[3], points[2]) || second != Side(points[0], points[3])) return false;
  return (first.x == 0 && second.y == 0) || (first.y == 0 && second.x == 0);
}

void CQuadrilateral::SnapToPixels() {
  if (IsAxisAlignedRectangle()) {
    SetRect({std::floor(bounds.x1), std::floor(bounds.y1), std::ceil(bounds.x2), std::ceil(bounds.y2)});
    return;
  }
  for (PDF::CPoint& point : points) point = {Snap(point.x, bounds.x1, bounds.x2), Snap(point.y, bounds.y1, bounds.y2)};
  UpdateBounds();
}
