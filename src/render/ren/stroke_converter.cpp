// SPDX-License-Identifier: Apache-2.0
#include "render/ren/stroke_converter.h"

#include <cmath>
#include <numbers>

#include "base/checked_size.h"
#include "base/trace.h"

namespace REN {

namespace {

using enum ZEB::TPathVerb;

// Turns the subpaths of a vertex source into outlines that, filled nonzero, show the stroke. It
// works on one subpath at a time: points are collected into m_polyline, the outline is built in
// m_outline, and GetVertex hands that out before collecting more. Caps and joins add points
// through Emit, following the left side of the direction of travel; the other side comes from
// walking the same points backwards. Rewind starts a pass.
constexpr double kNegligible = 1e-15;
constexpr int kRoundCapPoints = 20;
// A round join has a point for every twentieth of a half turn.
constexpr double kRoundStepsPerRadian = 20 / std::numbers::pi;

double Distance(const TVertex& a, const TVertex& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

// The sign is dropped and the width kept to at least a quarter of m_widthBase: with a base of 1, a
// width of 0 becomes 0.25.
void CStrokeConverter::SetLineWidth(double width) { m_width = std::max(std::fabs(width), 0.25 * m_widthBase); }

void CStrokeConverter::SetMiterLimit(double limit) { m_miterLimit = std::fabs(limit); }

void CStrokeConverter::Rewind() {
  if (!m_source) return;
  m_source->Rewind();
  m_state = TState::Collecting;
  // A Move saved from an unfinished pass would otherwise start the new one.
  m_hasSaved = false;
  m_polyline.Clear();
  m_outline.Clear();
}

bool CStrokeConverter::GetVertex(TVertex& vertex) {
  if (!m_source) return false;
  for (;;) {
    switch (m_state) {
      case TState::HandingOut:
        if (m_outputIndex < m_outline.GetCount()) {
          vertex = m_outline.GetPoints()[m_outputIndex++];
          return true;
        }
        // Both must be empty before the next subpath, because collecting and emitting only append.
        m_polyline.Clear();
        m_outline.Clear();
        m_state = TState::Collecting;
        break;
      case TState::Collecting:
        if (!CollectSubpath()) {
          m_state = TState::Finished;
          return false;
        }
        break;
      case TState::Finished:
        return false;
    }
  }
}

bool CStrokeConverter::CollectSubpath() {
  const auto strokeOpen = [this] {
    // A lone point is stroked as a segment of length zero: a dot with round caps, a square with square caps.
    if (m_polyline.GetCount() == 1) m_polyline.AppendPoint({m_polyline.GetPoint(0).x, m_polyline.GetPoint(0).y, Line});
    StrokeOpen();
    return true;
  };
  for (;;) {
    TVertex vertex;
    if (m_hasSaved) {
      vertex = m_saved;
      m_hasSaved = false;
    } else if (!m_source->GetVertex(vertex)) {
      // After the last open subpath is handed out, the source is asked once more, so it must keep
      // returning false at its end.
      return !m_polyline.IsEmpty() && strokeOpen();
    }
    const size_t count = m_polyline.GetCount();
    if (vertex.verb == Move) {
      if (count == 0) {
        m_polyline.AppendPoint(vertex);
        continue;
      }
      // This Move ended the current subpath but belongs to the next, so it is kept for the next
      // call.
      m_saved = vertex;
      m_hasSaved = true;
      return strokeOpen();
    }
    if (vertex.verb != Line) continue;
    if (count == 0) {
      // A Line with no Move before it, as after a closed subpath, starts a subpath at its own
      // point.
      m_polyline.AppendPoint({vertex.x, vertex.y, Move});
    } else if (Distance(m_polyline.GetPoints().back(), vertex) > kNegligible) {
      // Repeated points are dropped because a join needs a direction from both of its segments.
      m_polyline.AppendPoint(vertex);
    }
    if (!vertex.closes) continue;
    // The closing point repeats the start and would give a segment of length zero. For (0,0),
    // (10,0), (0,0) two points remain, and the line is stroked as open.
    if (m_polyline.GetCount() > 2 && Distance(vertex, m_polyline.GetPoint(0)) <= kNegligible) {
      m_polyline.RemovePoint(m_polyline.GetCount() - 1);
    }
    if (m_polyline.GetCount() < 3) return strokeOpen();
    StrokeClosed();
    return true;
  }
}

// Makes one contour and needs at least two points. With three, it runs cap at 0, join at 1, cap at
// 2, then join at 1 again in the other direction.
void CStrokeConverter::StrokeOpen() {
  const size_t n = m_polyline.GetCount();
  m_newSubpath = true;
  AddCap(0, 1);
  for (size_t i = 1; i + 1 < n; ++i) AddJoin(i - 1, i, i + 1);
  AddCap(n - 1, n - 2);
  for (size_t i = n - 2; i >= 1; --i) AddJoin(i + 1, i, i - 1);
  Finish();
}

// Makes two contours, one per side, running in opposite directions so that the nonzero fill leaves
// the middle empty. Closing the first makes the second begin with a Move.
void CStrokeConverter::StrokeClosed() {
  const size_t n = m_polyline.GetCount();
  m_newSubpath = true;
  for (size_t i = 0; i < n; ++i) AddJoin((i + n - 1) % n, i, (i + 1) % n);
  CloseOutlineSide();
  for (size_t i = n; i-- > 0;) AddJoin((i + 1) % n, i, (i + n - 1) % n);
  Finish();
}

void CStrokeConverter::Finish() {
  CloseOutlineSide();
  m_outputIndex = 0;
  m_state = TState::HandingOut;
}

void CStrokeConverter::CloseOutlineSide() {
  if (!m_outline.IsEmpty()) m_outline.GetPoints().back().closes = true;
  m_newSubpath = true;
}

void CStrokeConverter::Emit(double x, double y) {
  m_outline.AppendPoint({x, y, m_newSubpath ? Move : Line});
  m_newSubpath = false;
}

void CStrokeConverter::AddCap(size_t at, size_t facing) {
  const TVertex p = m_polyline.GetPoint(at);
  const TVertex q = m_polyline.GetPoint(facing);
  const double hw = m_width * 0.5;
  const double length = Distance(p, q);
  // For a segment of length zero the indexes give the direction, so the two caps face opposite
  // ways and together form the dot.
  double ux = facing > at ? 1 : -1;
  double uy = 0;
  if (length >= kNegligible) {
    ux = (q.x - p.x) / length;
    uy = (q.y - p.y) / length;
  }
  switch (m_cap) {
    case TLineCap::Butt:
      Emit(p.x + hw * uy, p.y - hw * ux);
      Emit(p.x - hw * uy, p.y + hw * ux);
      break;
    case TLineCap::ProjectingSquare:
      // The corners lie half a width behind the end: for p (0,0), q (10,0) and width 2 they are
      // (-1,-1) and (-1,1).
      Emit(p.x + hw * (uy - ux), p.y + hw * (-ux - uy));
      Emit(p.x + hw * (-uy - ux), p.y + hw * (ux - uy));
      break;
    case TLineCap::Round: {
      const double start = std::atan2(uy, -ux);
      // Half a turn from one side to the other; the last point is that of the outline's next side.
      for (int k = 0; k < kRoundCapPoints; ++k) {
        const double angle = start + k * (std::numbers::pi / kRoundCapPoints);
        Emit(p.x + hw * std::sin(angle), p.y + hw * std::cos(angle));
      }
      break;
    }
  }
}

void CStrokeConverter::AddJoin(size_t ia, size_t ib, size_t ic) {
  const TVertex a = m_polyline.GetPoint(ia);
  const TVertex b = m_polyline.GetPoint(ib);
  const TVertex c = m_polyline.GetPoint(ic);
  const double length1 = Distance(a, b);
  const double length2 = Distance(b, c);
  if (length1 < kNegligible || length2 < kNegligible) {
    ZEB::TraceDebug("DrawJoin", "A line segment has zero length");
    return;
  }
  const double hw = m_width * 0.5;
  // The directions of the two segments, half a line width long; (-y, x) of each is its left offset.
  const double ax = (b.x - a.x) / length1 * hw;
  const double ay = (b.y - a.y) / length1 * hw;
  const double bx = (c.x - b.x) / length2 * hw;
  const double by = (c.y - b.y) / length2 * hw;
  // Only closed strokes get here with a new contour; in an open one the cap has already begun it.
  if (m_newSubpath) Emit(a.x - ay, a.y + ax);
  const auto bevel = [&] {
    Emit(b.x - ay, b.y + ax);
    Emit(b.x - by, b.y + bx);
  };
  // Positive for a right turn, where the left side is the outer one. Straight runs give 0 and take
  // the bevel, which also keeps the miter from dividing by zero.
  const double cross = bx * ay - by * ax;
  if (cross < kNegligible) {
    // The left side is the inside of the turn; the overlap is left to the nonzero fill.
    bevel();
    return;
  }
  switch (m_join) {
    case TLineJoin::Miter: {
      // Intersects the two left offset lines. For (0,0), (10,0), (10,-10) and width 2, t is 11 and
      // the tip (11,1), about 1.41 from b; a limit of 1 gives the bevel (10,1), (11,0) instead.
      const double t = ((a.x - ay - (b.x - by)) * by - (a.y + ax - (b.y + bx)) * bx) / cross;
      const double mx = a.x - ay + t * ax;
      const double my = a.y + ax + t * ay;
      if (std::hypot(mx - b.x, my - b.y) <= hw * m_miterLimit) {
        Emit(mx, my);
      } else {
        bevel();
      }
      break;
    }
    case TLineJoin::Round: {
      const double from = std::atan2(-ay, ax);
      double to = std::atan2(-by, bx);
      // Keeps the arc on the short way across the half-turn mark: from 170 to -170 degrees becomes
      // 170 to 190, a sweep of 20.
      if (from > to) to += 2 * std::numbers::pi;
      const double sweep = to - from;
      // Turns under 9 degrees give 0 steps; the loop is then skipped, with its division, and only
      // the end point is emitted.
      const int steps = ZEB::SaturatingCast<int>(std::fabs(sweep) * kRoundStepsPerRadian);
      for (int k = 0; k < steps; ++k) {
        const double angle = from + k * sweep / steps;
        Emit(b.x + hw * std::sin(angle), b.y + hw * std::cos(angle));
      }
      Emit(b.x - by, b.y + bx);
      break;
    }
    case TLineJoin::Bevel:
      bevel();
      break;
  }
}

}  // namespace REN
