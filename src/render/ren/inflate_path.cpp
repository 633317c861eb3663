// SPDX-License-Identifier: Apache-2.0
#include "render/ren/inflate_path.h"

#include <cmath>
#include <utility>

namespace REN {

namespace {

using enum ZEB::TPathVerb;

// Gives area to paths that enclose none, so that a line or a point still covers something when
// filled. The constructor copies the source's vertices and picks a case by their count and verbs:
// a lone point is dropped, a single segment becomes a rectangle around it, and a line drawn there
// and back has its two edges pulled apart. Other paths pass through as they were read.
constexpr double kNegligible = 1e-15;

bool IsSamePoint(const TVertex& a, const TVertex& b) {
  return std::fabs(a.x - b.x) < kNegligible && std::fabs(a.y - b.y) < kNegligible;
}

bool IsPlainLine(const TVertex& vertex) { return vertex.verb == Line && !vertex.closes; }

}  // namespace

CInflatePath::CInflatePath(IVertexSource& source, double d) {
  AppendFrom(source);
  const size_t count = GetCount();
  if (count == 1) {
    Clear();
  } else if ((count == 2 || count == 3) && GetPoint(1).verb == Line) {
    WidenSegment(d);
  } else if ((count == 4 || count == 5) && IsPlainLine(GetPoint(1)) && IsPlainLine(GetPoint(2)) &&
             GetPoint(3).verb == Line) {
    WidenThereAndBack(d);
  }
}

void CInflatePath::WidenSegment(double d) {
  if (GetCount() == 3 && GetPoint(2).verb == Line) {
    // A third point away from the start makes a real corner, so the path is left alone. One at the
    // start only retraces the segment and is dropped.
    if (!IsSamePoint(GetPoint(2), GetPoint(0))) return;
    RemoveVertex(2);
  }
  const TVertex a = GetPoint(0);
  const TVertex b = GetPoint(1);
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  std::span<TVertex> points = GetPoints();
  ZEB::CPath widened;
  // A segment without length has no normal to divide out, so it becomes a square of side 2d around
  // the point.
  if (length < kNegligible) {
    widened.AppendPoint({a.x - d, a.y - d, Move});
    widened.AppendPoint({a.x + d, a.y - d, Line});
    widened.AppendPoint({a.x + d, a.y + d, Line});
    widened.AppendPoint({a.x - d, a.y + d, Line, true});
  } else {
    // The normal scaled to length d, applied to both sides: (0, 0) to (10, 0) with d = 0.5 gives a
    // rectangle from y = -0.5 to 0.5.
    const double nx = -(b.y - a.y) * d / length;
    const double ny = (b.x - a.x) * d / length;
    widened.AppendPoint({a.x - nx, a.y - ny, Move});
    widened.AppendPoint({b.x - nx, b.y - ny, Line});
    widened.AppendPoint({b.x + nx, b.y + ny, Line});
    widened.AppendPoint({a.x + nx, a.y + ny, Line, true});
  }
  // A third vertex that is no line stays.
  if (points.size() == 3) widened.AppendPoint(points[2]);
  SetPath(std::move(widened));
}

void CInflatePath::WidenThereAndBack(double d) {
  const size_t count = GetCount();
  if (count == 5 && GetPoint(4).verb == Line && !IsSamePoint(GetPoint(4), GetPoint(0))) return;
  std::span<TVertex> p = GetPoints();
  // Expects the order a, b, b, a. The order a, a, b, b is brought into it by swapping the second
  // and fourth points; anything else is left unchanged.
  if (!IsSamePoint(p[3], p[0]) || !IsSamePoint(p[2], p[1])) {
    if (!IsSamePoint(p[1], p[0]) || !IsSamePoint(p[3], p[2])) return;
    std::swap(p[1].x, p[3].x);
    std::swap(p[1].y, p[3].y);
  }
  const double length = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
  if (length > kNegligible) {
    const double nx = -(p[1].y - p[0].y) * d / length;
    const double ny = (p[1].x - p[0].x) * d / length;
    // The outward edge stays in place and only the return edge moves, by d to one side: (0, 0) to
    // (10, 0) with d = 1 returns along y = 1.
    p[2].x = p[1].x + nx;
    p[2].y = p[1].y + ny;
    p[3].x = p[0].x + nx;
    p[3].y = p[0].y + ny;
  } else {
    p[1].x = p[0].x + d;
    p[1].y = p[0].y;
    p[2].x = p[0].x + d;
    p[2].y = p[0].y + d;
    p[3].x = p[0].x;
    p[3].y = p[0].y + d;
  }
  // The fourth point now closes the outline itself, which makes a fifth vertex redundant.
  p[3].closes = true;
  if (count == 5) RemoveVertex(4);
}

}  // namespace REN
