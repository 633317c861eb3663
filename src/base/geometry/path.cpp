// SPDX-License-Identifier: Apache-2.0
#include "base/geometry/path.h"

#include <algorithm>
#include <iterator>

#include "base/trace.h"

namespace ZEB {

using enum TPathVerb;

void CPath::MoveTo(double x, double y) {
  if (!IsEmpty() && m_points.back().IsBareMove()) m_points.pop_back();
  AppendPoint({x, y, Move});
}

void CPath::LineTo(double x, double y) {
  OpenSubpath("CPath::LineTo", x, y);
  AppendPoint({x, y, Line});
}

void CPath::Bezier2To(double x1, double y1, double x2, double y2) {
  OpenSubpath("CPath::Bezier2To", x1, y1);
  m_points.insert(m_points.end(), {{x1, y1, Bezier2}, {x2, y2, Bezier2}});
}

void CPath::Bezier3To(double x1, double y1, double x2, double y2, double x3, double y3) {
  OpenSubpath("CPath::Bezier3To", x1, y1);
  m_points.insert(m_points.end(), {{x1, y1, Bezier3}, {x2, y2, Bezier3}, {x3, y3, Bezier3}});
}

void CPath::Close() {
  if (IsEmpty()) return;
  if (const TPathPoint last = m_points.back(); last.IsBareMove()) AppendPoint({last.x, last.y, Line});
  m_points.back().closes = true;
}

void CPath::OpenSubpath(std::string_view operation, double x, double y) {
  if (IsEmpty()) {
    TraceDebug(operation, "First operator must be 'm'");
    AppendPoint({x, y, Move});
  } else if (m_points.back().closes) {
    const auto move = std::ranges::find_if(m_points.rbegin(), m_points.rend(), &TPathPoint::IsBareMove);
    const TPathPoint& start = move != m_points.rend() ? *move : m_points.front();
    AppendPoint({start.x, start.y, Move});
  }
}

void CPath::AddCorners(double x1, double y1, double x2, double y2) {
  MoveTo(x1, y1);
  LineTo(x2, y1);
  LineTo(x2, y2);
  LineTo(x1, y2);
  Close();
}

PDF::CRect CPath::GetBoundingBox(ptrdiff_t first, ptrdiff_t last) const {
  if (last == kLastPoint) last = std::ssize(m_points) - 1;
  if (last < first) return {};
  PDF::CRect bounds = PDF::CRect::EmptyBounds();
  for (ptrdiff_t i = first; i <= last; ++i) {
    const TPathPoint point = GetPoint(i);
    bounds.Include({point.x, point.y});
  }
  return bounds;
}

PDF::CRect CPath::GetTransformedBoundingBox(const CTransformMatrix& matrix) const {
  if (IsEmpty()) return {};
  PDF::CRect bounds = PDF::CRect::EmptyBounds();
  for (const TPathPoint& point : m_points) bounds.Include(matrix.Map({point.x, point.y}));
  return bounds;
}

}  // namespace ZEB
