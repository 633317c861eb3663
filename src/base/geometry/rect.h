// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <span>
#include <utility>

namespace PDF {

struct CPoint {
  constexpr CPoint() = default;
  constexpr CPoint(double newX, double newY) : x(newX), y(newY) {}

  bool operator==(const CPoint&) const = default;

  double x = 0;
  double y = 0;
};

// A rectangle from its lower left to its upper right corner.
struct CRect {
  constexpr CRect() = default;
  // From any two opposite corners.
  constexpr CRect(double xa, double ya, double xb, double yb) : x1(xa), y1(ya), x2(xb), y2(yb) { Normalize(); }

  // The start for collecting bounds with Include: inside out, and wider than any page.
  static constexpr CRect EmptyBounds() {
    constexpr double kFar = 1e15;
    CRect bounds;
    bounds.x1 = bounds.y1 = kFar;
    bounds.x2 = bounds.y2 = -kFar;
    return bounds;
  }

  // The smallest rectangle around the points, of which there is at least one.
  static constexpr CRect BoundsOf(std::span<const CPoint> points) {
    CRect bounds(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const CPoint& point : points) bounds.Include(point);
    return bounds;
  }

  constexpr void Normalize() {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
  }

  constexpr void Include(CPoint point) {
    x1 = std::min(x1, point.x);
    y1 = std::min(y1, point.y);
    x2 = std::max(x2, point.x);
    y2 = std::max(y2, point.y);
  }

  constexpr double GetWidth() const { return x2 - x1; }
  constexpr double GetHeight() const { return y2 - y1; }

  bool operator==(const CRect&) const = default;

  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
};

}  // namespace PDF
