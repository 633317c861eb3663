// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"

// Four corners with their bounds. Whoever changes a corner calls UpdateBounds.
struct CQuadrilateral {
  CQuadrilateral() = default;
  explicit CQuadrilateral(const PDF::CRect& rect) { SetRect(rect); }
  CQuadrilateral(PDF::CPoint p0, PDF::CPoint p1, PDF::CPoint p2, PDF::CPoint p3) : points{p0, p1, p2, p3} {
    UpdateBounds();
  }

  // The corners run counter-clockwise from (x1, y1).
  void SetRect(const PDF::CRect& rect);
  void UpdateBounds() { bounds = PDF::CRect::BoundsOf(points); }
  void Transform(const CTransformMatrix& matrix);

  bool IsAxisAlignedRectangle() const;
  // Makes all coordinates integers, moving those on the bounds outwards.
  void SnapToPixels();

  std::array<PDF::CPoint, 4> points;
  PDF::CRect bounds;
};
