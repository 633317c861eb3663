// SPDX-License-Identifier: Apache-2.0
#include "render/ren/path_intersector.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <polyclipping/clipper.hpp>

#include "base/checked_size.h"
#include "base/trace.h"

namespace REN {

namespace {

// Cuts the filled area of one flattened path to that of another, by the cheapest way that gives
// the answer. Intersect first reads both paths for their bounding boxes and settles from these
// what it can; a rectangular clip that is left goes to the rectangle clipper, and any other pair
// is scaled to integers by ToPolygons, cut by Clipper and turned back by FromPolygons. Inflate
// sends a path through Intersect with itself, then offsets the polygons at a fixed scale. The
// sources carry a read position, so each reader here rewinds them first.
constexpr double kTolerance = 1e-6;
// Clipper takes coordinates below 2^62; scaling the largest to 2^61 keeps its products exact.
constexpr double kIntegerRange = 2305843009213693952.0;
// Dividing the integer range by an extent of 0 gives infinity, so up to this extent the scale
// stays at its value here, 2^61 / 1e-200.
constexpr double kTinyExtent = 1e-200;
constexpr double kTinyExtentScale = 2.305843009213694e218;
// The fixed scale of inflation: 1/256 pixel, the rasteriser's subpixel.
constexpr double kInflationScale = 256;
// A mitre reaches 1 / sin(half the angle) times the distance: 1.41 at a right angle, which stays
// sharp. Corners under 60 degrees pass the limit of 2 and are cut off.
constexpr double kMiterLimit = 2.0;
constexpr double kArcTolerance = 0.25;

// Starts inside out, so that the first vertex sets all four sides. An empty box therefore lies
// within any ordinary box and is disjoint from it too.
struct TBox {
  double x1 = 1e200;
  double y1 = 1e200;
  double x2 = -1e200;
  double y2 = -1e200;
  bool finite = true;

  void Include(const TVertex& vertex) {
    // NaN fails every comparison and would leave the sides as they were, so it has to be noted
    // apart; once false, the flag stays false.
    finite = finite && std::isfinite(vertex.x) && std::isfinite(vertex.y);
    x1 = std::min(x1, vertex.x);
    y1 = std::min(y1, vertex.y);
    x2 = std::max(x2, vertex.x);
    y2 = std::max(y2, vertex.y);
  }
  bool Contains(const TBox& inner) const {
    return inner.x1 + kTolerance >= x1 && inner.y1 + kTolerance >= y1 && x2 >= inner.x2 - kTolerance &&
           y2 >= inner.y2 - kTolerance;
  }
  // Boxes that only touch, or overlap by less than the tolerance, count as disjoint: 0 to 10 and
  // 10 to 20 share no area.
  bool IsDisjoint(const TBox& other) const {
    return other.x1 > x2 - kTolerance || other.y1 > y2 - kTolerance || x1 + kTolerance > other.x2 ||
           y1 + kTolerance > other.y2;
  }
};

TBox BoxOf(IVertexSource& source) {
  TBox box;
  source.Rewind();
  TVertex vertex;
  while (source.GetVertex(vertex)) box.Include(vertex);
  return box;
}

// Recognises an axis-parallel rectangle: four corners in order, in either direction and from any corner, optionally
// followed by the first corner once more. The kinds of the vertices are not looked at; comparisons are exact.
class CRectangleRecognizer {
 public:
  // Takes the next vertex; the box holds the vertices before it. The third corner decides the fourth.
  void Take(const TVertex& v, const TBox& box) {
    switch (m_state) {
      case kFirst:
        m_first = v;
        m_state = kSecond;
        break;
      case kSecond:
        if (v.x == m_first.x) {
          m_state = v.y > m_first.y ? kAlongYUp : kAlongYDown;
        } else if (v.y == m_first.y) {
          m_state = v.x > m_first.x ? kAlongXRight : kAlongXLeft;
        } else {
          m_state = kNone;
        }
        break;
      case kAlongXRight:
      case kAlongXLeft:
        // The second corner is not stored; after a step to the right its x is the box's right
        // side. From (0, 0) and (10, 0), a third corner (10, 5) passes and predicts the fourth as
        // (0, 5).
        if (v.x != (m_state == kAlongXRight ? box.x2 : box.x1)) {
          m_state = kNone;
        } else {
          m_fourth = {m_first.x, v.y};
          m_state = kFourth;
        }
        break;
      case kAlongYUp:
      case kAlongYDown:
        if (v.y != (m_state == kAlongYUp ? box.y2 : box.y1)) {
          m_state = kNone;
        } else {
          m_fourth = {v.x, m_first.y};
          m_state = kFourth;
        }
        break;
      case kFourth:
        m_state = v.x == m_fourth.x && v.y == m_fourth.y ? kCorners : kNone;
        break;
      case kCorners:
        m_state = v.x == m_first.x && v.y == m_first.y ? kClosed : kNone;
        break;
      // A vertex after the closing one ends up here, and kNone is never left again.
      default:
        m_state = kNone;
        break;
    }
  }
  bool IsRectangle() const { return m_state == kCorners || m_state == kClosed; }

 private:
  enum TState { kFirst, kSecond, kAlongXRight, kAlongXLeft, kAlongYUp, kAlongYDown, kFourth, kCorners, kClosed, kNone };
  TState m_state = kFirst;
  TVertex m_first;
  PDF::CPoint m_fourth;
};

ClipperLib::Paths ToPolygons(IVertexSource& source, double scale) {
  ClipperLib::Paths polygons;
  ClipperLib::Path polygon;
  source.Rewind();
  TVertex vertex;
  while (source.GetVertex(vertex)) {
    if (vertex.verb == ZEB::TPathVerb::Move) {
      if (!polygon.empty()) polygons.push_back(std::move(polygon));
      // A vector that was moved from has unspecified contents, so it is emptied before reuse.
      polygon.clear();
    } else if (vertex.verb != ZEB::TPathVerb::Line) {
      continue;
    }
    // At a scale of 256, an x of 1.5 becomes 384.
    polygon.emplace_back(ZEB::SaturatingCast<ClipperLib::cInt>(vertex.x * scale),
                         ZEB::SaturatingCast<ClipperLib::cInt>(vertex.y * scale));
  }
  if (!polygon.empty()) polygons.push_back(std::move(polygon));
  return polygons;
}

ZEB::CPath FromPolygons(const ClipperLib::Paths& polygons, double scale) {
  ZEB::CPath path;
  for (const ClipperLib::Path& polygon : polygons) {
    if (polygon.empty()) continue;
    path.MoveTo(static_cast<double>(polygon[0].X) / scale, static_cast<double>(polygon[0].Y) / scale);
    for (size_t i = 1; i < polygon.size(); ++i) {
      path.LineTo(static_cast<double>(polygon[i].X) / scale, static_cast<double>(polygon[i].Y) / scale);
    }
    path.Close();
  }
  return path;
}

ClipperLib::PolyFillType FillTypeOf(TFillRule rule) {
  return rule == TFillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

// The offset of closed polygons; none when Clipper refused them.
std::optional<ClipperLib::Paths> Offset(const ClipperLib::Paths& polygons, ClipperLib::JoinType join, double delta) {
  try {
    ClipperLib::ClipperOffset offset(kMiterLimit, kArcTolerance);
    offset.AddPaths(polygons, join, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, delta);
    return solution;
  } catch (const ClipperLib::clipperException& error) {
    ZEB::TraceDebug("CPathIntersector", "Clipper: %s", error.what());
    // Kept apart from an empty solution, which is a valid result.
    return std::nullopt;
  }
}

}  // namespace

bool CPathIntersector::Intersect(IVertexSource& subject, TFillRule subjectRule, IVertexSource& clip, TFillRule clipRule,
                                 CPathStream& output, TFillRule& resultRule, double growDistance) {
  // Set before the early returns, which all keep the subject's rule.
  resultRule = subjectRule;
  const TBox subjectBox = BoxOf(subject);
  TBox clipBox;
  CRectangleRecognizer recognizer;
  clip.Rewind();
  for (TVertex vertex; clip.GetVertex(vertex);) {
    // Must come before Include: with the third corner already in the box, one too far to the right
    // would match the box's side.
    recognizer.Take(vertex, clipBox);
    clipBox.Include(vertex);
  }
  if (!subjectBox.finite || !clipBox.finite) {
    ZEB::TraceDebug("CPathIntersector", "A path with a coordinate that is not finite is not painted");
    output.Clear();
    return true;
  }
  const bool rectangle = recognizer.IsRectangle();
  // Only a rectangle fills its own bounding box, so containment in the box proves nothing for
  // other clips.
  if (rectangle && clipBox.Contains(subjectBox)) {
    // When the output is the subject it already holds the result, but its read position is left at
    // the end.
    if (&output != &subject) output.Assign(subject);
    return true;
  }
  if (clipBox.IsDisjoint(subjectBox)) {
    output.Clear();
    return true;
  }
  if (rectangle) {
    // Built apart from the output, which may be the subject still being read.
    ZEB::CPath result;
    const bool clipped = m_rectangleClipper.Clip(subject, subjectRule, clip, result);
    output.SetPath(std::move(result));
    return clipped;
  }

  const double largest = std::max({subjectBox.x2, subjectBox.y2, clipBox.x2, clipBox.y2});
  const double smallest = std::min({subjectBox.x1, subjectBox.y1, clipBox.x1, clipBox.y1});
  // The grow distance counts too, so that the offset stays within Clipper's range.
  const double extent = std::max(std::fabs(largest), std::fabs(smallest)) + std::max(growDistance, 0.0);
  // One scale for both paths puts them on the same grid. With a largest coordinate of 1000 it is
  // about 2.3e15.
  const double scale = extent > kTinyExtent ? kIntegerRange / extent : kTinyExtentScale;
  ClipperLib::Paths solution;
  try {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToPolygons(subject, scale), ClipperLib::ptSubject, true);
    clipper.AddPaths(ToPolygons(clip, scale), ClipperLib::ptClip, true);
    if (!clipper.Execute(ClipperLib::ctIntersection, solution, FillTypeOf(subjectRule), FillTypeOf(clipRule))) {
      return false;
    }
  } catch (const ClipperLib::clipperException& error) {
    ZEB::TraceDebug("CPathIntersector", "Clipper: %s", error.what());
    return false;
  }
  if (growDistance > 0) {
    // The polygons are still in integer units, so the distance is scaled like them.
    std::optional<ClipperLib::Paths> grown = Offset(solution, ClipperLib::jtSquare, growDistance * scale);
    if (!grown) return false;
    solution = std::move(*grown);
  }
  output.SetPath(FromPolygons(solution, scale));
  // Holes come back as polygons of their own within the outer ones; even-odd leaves them unfilled
  // whichever way they run.
  resultRule = TFillRule::EvenOdd;
  return true;
}

// One object can serve as both subject and clip because Intersect reads them one after the other,
// rewinding each time.
bool CPathIntersector::Inflate(CPathStream& path, ZEB::CPath& output, double distance, TFillRule rule) {
  // The intersection with itself keeps a rectangle and turns anything else into polygons that do not overlap.
  CPathStream simple;
  TFillRule simpleRule = rule;
  // The offset takes no fill rule, so the rule has to be applied beforehand. If Clipper fails
  // here, the path is offset as it is.
  if (!Intersect(path, rule, path, rule, simple, simpleRule)) simple.Assign(path);
  // A square from 0 to 10 grown by 1 is 0 to 2560 here with a delta of 256, giving -256 to 2816,
  // or -1 to 11.
  const std::optional<ClipperLib::Paths> grown =
      Offset(ToPolygons(simple, kInflationScale), ClipperLib::jtMiter, distance * kInflationScale);
  output.Clear();
  if (!grown) return false;
  output = FromPolygons(*grown, kInflationScale);
  return true;
}

}  // namespace REN
