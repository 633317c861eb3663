// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"

namespace ZEB {

// A quadratic curve is two points in a row, a cubic one three: the control points, then the end.
enum class TPathVerb : uint8_t { Move = 0, Line = 1, Bezier2 = 2, Bezier3 = 3 };

struct TPathPoint {
  double x = 0;
  double y = 0;
  TPathVerb verb = TPathVerb::Move;
  // The subpath is closed after this point.
  bool closes = false;

  bool IsBareMove() const { return verb == TPathVerb::Move && !closes; }
  bool operator==(const TPathPoint&) const = default;
};

// Subpaths of lines and curves. Drawing with no subpath open starts one: where the closed one began, or at the first
// point given when the path is empty.
class CPath {
 public:
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Bezier2To(double x1, double y1, double x2, double y2);
  void Bezier3To(double x1, double y1, double x2, double y2, double x3, double y3);
  void Close();

  void AddRect(const PDF::CRect& rect) { AddCorners(rect.x1, rect.y1, rect.x2, rect.y2); }
  void AddRectangle(double x, double y, double width, double height) { AddCorners(x, y, x + width, y + height); }
  // Appends the point as it is.
  void AppendPoint(const TPathPoint& point) { m_points.push_back(point); }
  // Out of range does nothing.
  void RemovePoint(size_t index) {
    if (index < m_points.size()) m_points.erase(m_points.begin() + static_cast<ptrdiff_t>(index));
  }
  void Clear() { m_points.clear(); }

  bool IsEmpty() const { return m_points.empty(); }
  size_t GetCount() const { return m_points.size(); }
  std::span<const TPathPoint> GetPoints() const { return m_points; }
  std::span<TPathPoint> GetPoints() { return m_points; }
  // A move to the origin for an index outside the path.
  TPathPoint GetPoint(size_t index) const { return index < m_points.size() ? m_points[index] : TPathPoint(); }

  // The bounds of the points, control points included; all zero when there are none.
  static constexpr ptrdiff_t kLastPoint = -1;
  PDF::CRect GetBoundingBox(ptrdiff_t first = 0, ptrdiff_t last = kLastPoint) const;
  PDF::CRect GetTransformedBoundingBox(const CTransformMatrix& matrix) const;

 private:
  void OpenSubpath(std::string_view operation, double x, double y);
  void AddCorners(double x1, double y1, double x2, double y2);

  std::vector<TPathPoint> m_points;
};

}  // namespace ZEB
