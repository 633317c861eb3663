// SPDX-License-Identifier: Apache-2.0
#include "render/ren/curve_converter.h"

#include <cmath>
#include <cstddef>

namespace REN {

namespace {

using enum ZEB::TPathVerb;

// The squared distance tolerance: the double just below 0.01, a distance of 0.1.
constexpr double kTolerance = 0.009999999999999998;
constexpr double kCollinear = 1e-15;
constexpr int kMaxLevel = 32;
// Bounds the work of a curve with huge coordinates; at page sizes a curve needs a few hundred points.
constexpr size_t kMaxCurveVertices = size_t{1} << 16;

struct TPoint {
  double x;
  double y;
};

TPoint Mid(TPoint a, TPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
double SquaredDistance(TPoint a, TPoint b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
TPoint PointOf(const TVertex& vertex) { return {vertex.x, vertex.y}; }
bool IsFinite(const TVertex& vertex) { return std::isfinite(vertex.x) && std::isfinite(vertex.y); }

// The squared distance of p from the segment from a by (dx, dy) of squared length k, or none when p projects strictly
// inside the segment.
bool OffSegmentDistance(TPoint p, TPoint a, TPoint b, double dx, double dy, double k, double& distance) {
  if (k == 0) {
    distance = SquaredDistance(p, a);
    return true;
  }
  const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / k;
  if (t > 0 && t < 1) return false;
  if (t <= 0) {
    distance = SquaredDistance(p, a);
  } else if (t >= 1) {
    distance = SquaredDistance(p, b);
  } else {
    distance = SquaredDistance(p, {a.x + t * dx, a.y + t * dy});
  }
  return true;
}

// Recursive subdivision until each piece lies within the tolerance of its chord; the points go into the stream.
class CSubdivision {
 public:
  explicit CSubdivision(CPathStream& points) : m_points(points) {}

  void Quadratic(TPoint p1, TPoint p2, TPoint p3, int level) {
    if (IsExhausted(level)) return;
    const TPoint p12 = Mid(p1, p2);
    const TPoint p23 = Mid(p2, p3);
    const TPoint p123 = Mid(p12, p23);
    const double dx = p3.x - p1.x;
    const double dy = p3.y - p1.y;
    const double d = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
    const double k = dx * dx + dy * dy;
    if (d > kCollinear) {
      if (d * d <= kTolerance * k) return Add(p123);
    } else {
      double e = 0;
      if (!OffSegmentDistance(p2, p1, p3, dx, dy, k, e)) return;
      if (e < kTolerance) return Add(p2);
    }
    Quadratic(p1, p12, p123, level + 1);
    Quadratic(p123, p23, p3, level + 1);
  }

  void Cubic(TPoint p1, TPoint p2, TPoint p3, TPoint p4, int level) {
    if (IsExhausted(level)) return;
    const TPoint p12 = Mid(p1, p2);
    const TPoint p23 = Mid(p2, p3);
    const TPoint p34 = Mid(p3, p4);
    const TPoint p123 = Mid(p12, p23);
    const TPoint p234 = Mid(p23, p34);
    const TPoint p1234 = Mid(p123, p234);
    const double dx = p4.x - p1.x;
    const double dy = p4.y - p1.y;
    const double d2 = std::fabs((p2.x - p4.x) * dy - (p2.y - p4.y) * dx);
    const double d3 = std::fabs((p3.x - p4.x) * dy - (p3.y - p4.y) * dx);
    const double k = dx * dx + dy * dy;
    const bool curved2 = d2 > kCollinear;
    const bool curved3 = d3 > kCollinear;
    if (curved2 || curved3) {
      const double d = (curved2 ? d2 : 0) + (curved3 ? d3 : 0);
      if (d * d <= kTolerance * k) return Add(p23);
    } else {
      double e2 = 0;
      double e3 = 0;
      const bool off2 = OffSegmentDistance(p2, p1, p4, dx, dy, k, e2);
      const bool off3 = OffSegmentDistance(p3, p1, p4, dx, dy, k, e3);
      if (k == 0) e3 = SquaredDistance(p4, p3);
      if (k != 0 && !off2 && !off3) return;
      // A control point that projects inside the chord lies on it.
      if (!off2) e2 = 0;
      if (!off3) e3 = 0;
      if (e2 > e3) {
        if (e2 < kTolerance) return Add(p2);
      } else if (e3 < kTolerance) {
        return Add(p3);
      }
    }
    Cubic(p1, p12, p123, p1234, level + 1);
    Cubic(p1234, p234, p34, p4, level + 1);
  }

 private:
  bool IsExhausted(int level) const { return level > kMaxLevel || m_points.GetCount() >= kMaxCurveVertices; }
  void Add(TPoint p) { m_points.AddVertex({p.x, p.y, Line}); }

  CPathStream& m_points;
};

void Finish(CPathStream& points, const TVertex& end) {
  points.AddVertex({end.x, end.y, Line});
  if (end.closes) points.Close();
  points.Rewind();
}

}  // namespace

void CBezier2Converter::Generate(const TVertex& start, const TVertex& control, const TVertex& end) {
  m_points.Clear();
  m_points.AddVertex({start.x, start.y, Move});
  CSubdivision(m_points).Quadratic(PointOf(start), PointOf(control), PointOf(end), 0);
  Finish(m_points, end);
}

void CBezier2Converter::Rewind() { m_points.Clear(); }

void CBezier3Converter::Generate(const TVertex& start, const TVertex& control1, const TVertex& control2,
                                 const TVertex& end) {
  m_points.Clear();
  m_points.AddVertex({start.x, start.y, Move});
  CSubdivision(m_points).Cubic(PointOf(start), PointOf(control1), PointOf(control2), PointOf(end), 0);
  Finish(m_points, end);
}

void CBezier3Converter::Rewind() { m_points.Clear(); }

void CCurveConverter::Rewind() {
  m_last = {};
  m_bezier2.Rewind();
  m_bezier3.Rewind();
  if (m_source) m_source->Rewind();
}

bool CCurveConverter::GetVertex(TVertex& vertex) {
  if (!m_source) return false;
  if (m_bezier2.GetVertex(vertex) || m_bezier3.GetVertex(vertex)) {
    m_last = vertex;
    return true;
  }
  if (!m_source->GetVertex(vertex)) return false;
  if (vertex.verb == Bezier2 || vertex.verb == Bezier3) {
    // A curve cut short by the end of the source ends at its last point.
    TVertex points[3] = {vertex, vertex, vertex};
    const int count = vertex.verb == Bezier2 ? 2 : 3;
    for (int i = 1; i < count; ++i) {
      points[i] = points[i - 1];
      m_source->GetVertex(points[i]);
    }
    const TVertex& end = points[count - 1];
    bool finite = IsFinite(m_last);
    for (int i = 0; i < count; ++i) finite = finite && IsFinite(points[i]);
    if (!finite) {
      vertex = {end.x, end.y, Line, end.closes};
    } else {
      IVertexSource& curve = count == 2 ? static_cast<IVertexSource&>(m_bezier2) : m_bezier3;
      if (count == 2) {
        m_bezier2.Generate(m_last, points[0], points[1]);
      } else {
        m_bezier3.Generate(m_last, points[0], points[1], points[2]);
      }
      curve.GetVertex(vertex);  // the move to the start point, which is the current point already
      curve.GetVertex(vertex);
    }
  }
  m_last = vertex;
  return true;
}

}  // namespace REN
