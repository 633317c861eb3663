// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/fit_path.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/ren/path_intersector.h"

namespace PDF {
namespace {

using ZEB::TPathVerb;

// Coordinates closer than this count as equal. The value is absolute and tiny: from about 8
// upward, neighbouring doubles lie further apart than this, so there the test amounts to exact
// equality.
constexpr double kEpsilon = 1e-15;
// How far a polygon grows before its vertices are rounded.
constexpr double kSnapTolerance = 0.125;

bool IsMoveOrLine(const ZEB::TPathPoint& point) {
  return point.verb == TPathVerb::Move || point.verb == TPathVerb::Line;
}

// A side along one axis: the shared coordinate stays, the other moves.
bool IsAxisSide(const ZEB::TPathPoint& a, const ZEB::TPathPoint& b, bool horizontal) {
  // Despite its name, this is the difference that must vanish: for a horizontal side, the one in
  // y. The other must not vanish, so a side of zero length fails for both directions and a
  // collapsed rectangle is not recognised.
  const double along = horizontal ? a.y - b.y : a.x - b.x;
  const double across = horizontal ? a.x - b.x : a.y - b.y;
  return std::abs(along) < kEpsilon && std::abs(across) > kEpsilon;
}

}  // namespace

bool CPathVertexSourceAdapter::GetVertex(REN::TVertex& vertex) {
  // At the end the vertex is left untouched, and further calls keep returning false until Rewind.
  if (m_next >= m_path.GetCount()) return false;
  vertex = m_path.GetPoints()[m_next++];
  return true;
}

void CFitPath::AddTransformedRectangle(const PDF::CRect& rect, const CTransformMatrix& matrix) {
  ZEB::CPath corners;
  corners.AddRect(rect);
  // Each point is taken by value and only its coordinates change, so the verb and the closing flag
  // from AddRect carry over.
  for (ZEB::TPathPoint point : corners.GetPoints()) {
    const PDF::CPoint mapped = matrix.Map({point.x, point.y});
    point.x = mapped.x;
    point.y = mapped.y;
    AddVertex(point);
  }
}

bool CFitPath::IsRectangle() const {
  const std::span<const ZEB::TPathPoint> p = GetPoints();
  if (p.size() != 4 && p.size() != 5) return false;
  if (p[0].verb != TPathVerb::Move) return false;
  if (!std::all_of(p.begin() + 1, p.end(),
                   [](const ZEB::TPathPoint& point) { return point.verb == TPathVerb::Line; })) {
    return false;
  }
  // The side test below wraps from the fourth point to the first and ignores the fifth, so a fifth
  // point elsewhere has to be refused here.
  if (p.size() == 5 && (std::abs(p[4].x - p[0].x) >= kEpsilon || std::abs(p[4].y - p[0].y) >= kEpsilon)) return false;
  // The first side may run either way, hence two passes: (0,0), (0,5), (3,5), (3,0) fails at its
  // first side when that must be horizontal and passes when it must be vertical.
  for (const bool firstHorizontal : {true, false}) {
    bool horizontal = firstHorizontal;
    bool alternates = true;
    for (size_t i = 0; i < 4 && alternates; ++i, horizontal = !horizontal) {
      alternates = IsAxisSide(p[i], p[(i + 1) % 4], horizontal);
    }
    if (alternates) return true;
  }
  return false;
}

void CFitPath::Fit(TFitting fitting, TSnapPolygons snapPolygons, REN::TFillRule rule) {
  // Rectangles are handled first, whatever snapPolygons says; the rule matters only to
  // SnapPolygon.
  if (IsRectangle()) return FitRectangle(fitting);
  if (snapPolygons == TSnapPolygons::Yes && std::ranges::all_of(GetPoints(), IsMoveOrLine)) SnapPolygon(rule);
}

void CFitPath::FitRectangle(TFitting fitting) {
  const std::span<ZEB::TPathPoint> p = GetPoints();
  double x1 = p[0].x;
  double x2 = p[0].x;
  double y1 = p[0].y;
  double y2 = p[0].y;
  for (size_t i = 1; i < 4; ++i) {
    x1 = std::min(x1, p[i].x);
    x2 = std::max(x2, p[i].x);
    y1 = std::min(y1, p[i].y);
    y2 = std::max(y2, p[i].y);
  }

  double fx1 = 0;
  double fy1 = 0;
  double fx2 = 0;
  double fy2 = 0;
  switch (fitting) {
    case TFitting::KeepSize:
      // The far corner follows from the rounded near corner plus the exact size, so the position
      // does not alter the rounded size. 2.4 to 4.8 gives 2 to 4, and 2.6 to 5.0 gives 3 to 5;
      // rounding the corners separately would make the first one 3 wide.
      fx1 = std::floor(x1 + 0.5);
      fy1 = std::floor(y1 + 0.5);
      fx2 = std::floor((x2 - x1) + fx1 + 0.5);
      fy2 = std::floor((y2 - y1) + fy1 + 0.5);
      break;
    case TFitting::Outward:
      fx1 = std::floor(x1);
      fy1 = std::floor(y1);
      fx2 = std::ceil(x2);
      fy2 = std::ceil(y2);
      break;
    case TFitting::Nearest:
      // An edge gives up a pixel only if it covers less than about a quarter of it: 2.3 to 4.3
      // becomes 2 to 5, while 2.8 to 4.2 becomes 3 to 4.
      fx1 = std::floor(x1 + 0.25);
      fy1 = std::floor(y1 + 0.25);
      fx2 = std::floor(x2 + 0.75);
      fy2 = std::floor(y2 + 0.75);
      break;
  }
  fx1 = std::max(fx1, 0.0);
  fy1 = std::max(fy1, 0.0);
  // A rectangle never becomes thinner than a pixel.
  if (fx2 == fx1) fx2 = fx1 + 1;
  if (fy2 == fy1) fy2 = fy1 + 1;

  const std::array<std::pair<double, double>, 4> corners = {{{fx1, fy1}, {fx2, fy1}, {fx2, fy2}, {fx1, fy2}}};
  // The corners are rewritten in a fixed order from (fx1, fy1), so the original starting corner
  // and direction are lost. The verbs stay: a move and three lines.
  for (size_t i = 0; i < 4; ++i) {
    p[i].x = corners[i].first;
    p[i].y = corners[i].second;
    p[i].closes = false;
  }
  // Without the repeated fifth point, the fourth has to close the outline. This also closes a
  // four-point path that arrived open.
  if (GetCount() == 5) RemoveVertex(4);
  GetPoints()[3].closes = true;
  Rewind();
}

void CFitPath::SnapPolygon(REN::TFillRule rule) {
  ZEB::CPath normalized;
  REN::CPathIntersector intersector;
  // The result goes into a separate path and Clear follows only on success, so a failed Inflate
  // leaves the polygon as it was.
  if (!intersector.Inflate(*this, normalized, kSnapTolerance, rule)) return;
  Clear();
  for (ZEB::TPathPoint point : normalized.GetPoints()) {
    point.x = std::floor(point.x + 0.5);
    point.y = std::floor(point.y + 0.5);
    AddVertex(point);
  }
}

}  // namespace PDF
