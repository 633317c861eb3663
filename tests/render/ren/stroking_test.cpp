// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <polyclipping/clipper.hpp>
#include <random>
#include <vector>

#include "render/ren/dash_converter.h"
#include "render/ren/geometry_fixture.h"
#include "render/ren/inflate_path.h"
#include "render/ren/stroke_converter.h"

namespace REN {
namespace {

using enum ZEB::TPathVerb;

// Runs short paths through the dash converter, the stroke converter and the path inflater, and
// checks the vertices that come out. The helpers Dash, Stroke and Inflate work alike: they wrap
// the points in a stream, set up a converter on it and drain it into a plain vector, so that
// nothing refers to the local stream afterwards. The results are then split into subpaths and
// judged by end points, signed area or exact vertices. One test compares random strokes with
// Clipper's offsetting, point by point over a grid.
std::vector<TVertex> Dash(const std::vector<TVertex>& path, const std::vector<double>& entries, double phase,
                          double minimumLength = 0.5) {
  CPathStream source = StreamOf(path);
  CDashConverter dasher(&source, minimumLength);
  dasher.SetDash(entries, phase);
  return Drain(dasher);
}

// The dashes of a path as (start, end) x coordinates, for paths along the x axis.
std::vector<std::pair<double, double>> DashesAlongX(const std::vector<TVertex>& dashes) {
  std::vector<std::pair<double, double>> result;
  // Only the first and last vertex count, so a dash that turns a corner would lose its middle
  // here.
  for (const std::vector<TVertex>& dash : Subpaths(dashes)) result.emplace_back(dash.front().x, dash.back().x);
  return result;
}

const std::vector<TVertex> kLine12 = {{0, 0, Move}, {12, 0, Line}};

TEST(DashConverter, Patterns) {
  using TDashes = std::vector<std::pair<double, double>>;
  // Both entries are no more than 0.25, half the default minimum of 0.5, so the path comes back
  // undashed.
  EXPECT_EQ(Dash(kLine12, {0.2, 0.25}, 0), kLine12) << "entries of at most half the minimum length";
  EXPECT_EQ(Dash(kLine12, {3, -1}, 0), kLine12) << "a negative entry";
  EXPECT_EQ(Dash(kLine12, {}, 0), kLine12);
  // {3} acts as 3 on and 3 off. The dash due at 12 would start at the very end of the line and is
  // not drawn.
  EXPECT_EQ(DashesAlongX(Dash(kLine12, {3}, 0)), (TDashes{{0, 3}, {6, 9}})) << "an odd pattern repeats";
  // The pattern is 4 long, so a phase of -1 is the same as 3.
  EXPECT_EQ(DashesAlongX(Dash(kLine12, {3, 1}, -1)), DashesAlongX(Dash(kLine12, {3, 1}, 3)));
  // Phase 3 starts in the gap, of which 1 unit is left, so the first dash begins at x = 1.
  EXPECT_EQ(DashesAlongX(Dash(kLine12, {3, 1}, 3)), (TDashes{{1, 4}, {5, 8}, {9, 12}}));
  // A dash of 0 is lengthened to the minimum of 0.5. The starts stay 4 apart, so the extra length
  // comes out of the gap and does not shift the pattern.
  EXPECT_EQ(DashesAlongX(Dash(kLine12, {0, 4}, 0)), (TDashes{{0, 0.5}, {4, 4.5}, {8, 8.5}})) << "dots";
  // A huge phase has to be reduced by the pattern length, as walking through it entry by entry
  // would not end in practice.
  EXPECT_EQ(DashesAlongX(Dash(kLine12, {4, 4}, 1e30)).size(), 2u);

  std::vector<double> forty(40, 100);
  std::fill(forty.begin(), forty.begin() + 32, 1.0);
  std::vector<TVertex> line64 = {{0, 0, Move}, {64, 0, Line}};
  // The first 32 entries make a period of 32 with 16 dashes, which fits twice into 64. If all 40
  // counted, the entry of 100 after them would cover the rest and leave 17.
  EXPECT_EQ(DashesAlongX(Dash(line64, forty, 0)).size(), 32u) << "only 32 entries count";
}

TEST(DashConverter, ClosedSubpaths) {
  // The same square twice: the second repeats its start before it closes, so that its closing segment is empty.
  const std::vector<TVertex> squares[] = {
      {{0, 0, Move}, {10, 0, Line}, {10, 10, Line}, {0, 10, Line, true}},
      {{0, 0, Move}, {10, 0, Line}, {10, 10, Line}, {0, 10, Line}, {0, 0, Line, true}},
  };
  for (const std::vector<TVertex>& square : squares) {
    // Without a gap the subpath stays closed.
    const std::vector<TVertex> whole = Dash(square, {100, 1}, 0);
    ASSERT_GE(whole.size(), 4u);
    EXPECT_TRUE(whole.back().closes);
    EXPECT_EQ(Subpaths(whole).size(), 1u);
    // The last dash, from (0, 4) down the left side, runs on through the start corner into the first, to (6, 0).
    const std::vector<std::vector<TVertex>> dashes = Subpaths(Dash(square, {6, 3}, 0));
    // Along the perimeter of 40 dashes start at 0, 9, 18, 27 and 36. The fifth is cut off at 40
    // and joined to the first, which leaves four, the joined one last.
    ASSERT_EQ(dashes.size(), 4u);
    std::vector<TVertex> corner = dashes.back();
    // The point at the corner may come twice.
    corner.erase(std::unique(corner.begin(), corner.end(),
                             [](const TVertex& a, const TVertex& b) { return a.x == b.x && a.y == b.y; }),
                 corner.end());
    ASSERT_EQ(corner.size(), 3u);
    const double expected[3][2] = {{0, 4}, {0, 0}, {6, 0}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(corner[i].x, expected[i][0], 1e-9);
      EXPECT_NEAR(corner[i].y, expected[i][1], 1e-9);
    }
    // The joined dash runs through the start point but is still an open line.
    for (const std::vector<TVertex>& dash : dashes) EXPECT_FALSE(dash.back().closes);
  }
}

std::vector<TVertex> Stroke(const std::vector<TVertex>& path, double width, TLineCap cap, TLineJoin join,
                            double miterLimit = 10, double widthBase = 1) {
  CPathStream source = StreamOf(path);
  CStrokeConverter stroker(&source, widthBase);
  stroker.SetLineCap(cap);
  stroker.SetLineJoin(join);
  stroker.SetLineWidth(width);
  stroker.SetMiterLimit(miterLimit);
  return Drain(stroker);
}

TEST(StrokeConverter, LonePoints) {
  const std::vector<TVertex> dot = {{5, 5, Move}, {5, 5, Line}};
  // A round cap on a point is a circle of radius 1. The tolerance is for the straight pieces that
  // approximate it; the sign of the area depends on direction, hence fabs.
  EXPECT_NEAR(std::fabs(TotalArea(Stroke(dot, 2, TLineCap::Round, TLineJoin::Miter))), M_PI, 0.05);
  // Half the width on every side of the point gives a 2 by 2 square.
  EXPECT_NEAR(std::fabs(TotalArea(Stroke(dot, 2, TLineCap::ProjectingSquare, TLineJoin::Miter))), 4, 1e-9);
  EXPECT_NEAR(TotalArea(Stroke(dot, 2, TLineCap::Butt, TLineJoin::Miter)), 0, 1e-9);
  // A move before another move, and a move at the end, are lone points.
  const std::vector<TVertex> moves = {{0, 0, Move}, {10, 0, Move}, {20, 0, Line}, {30, 0, Move}};
  const std::vector<std::vector<TVertex>> outlines =
      Subpaths(Stroke(moves, 2, TLineCap::ProjectingSquare, TLineJoin::Miter));
  ASSERT_EQ(outlines.size(), 3u);
  EXPECT_NEAR(std::fabs(Area(outlines[0])), 4, 1e-9);
  // The line is 10 long and each square cap adds 1, which makes 12 by a width of 2.
  EXPECT_NEAR(std::fabs(Area(outlines[1])), 2 * 12, 1e-9);
  EXPECT_NEAR(std::fabs(Area(outlines[2])), 4, 1e-9);
}

TEST(StrokeConverter, Joins) {
  const std::vector<TVertex> corner = {{0, 0, Move}, {10, 0, Line}, {10, -10, Line}};
  // The path turns by 90 degrees at (10, 0), so with a width of 2 the outer sides meet at (11, 1).
  const auto hasMiterPoint = [](const std::vector<TVertex>& outline) {
    for (const TVertex& v : outline) {
      if (std::fabs(v.x - 11) < 1e-9 && std::fabs(v.y - 1) < 1e-9) return true;
    }
    return false;
  };
  // A right angle has a miter ratio of 1 / sin(45°) = 1.41421..., which lies between the two
  // limits tried here.
  EXPECT_TRUE(hasMiterPoint(Stroke(corner, 2, TLineCap::Butt, TLineJoin::Miter, 1.4143)));
  EXPECT_FALSE(hasMiterPoint(Stroke(corner, 2, TLineCap::Butt, TLineJoin::Miter, 1.4142)));
  // Round joins lie on the circle of half the width.
  for (const TVertex& v : Stroke(corner, 2, TLineCap::Butt, TLineJoin::Round)) {
    // Only vertices beyond the corner in both directions belong to the outer join; the others come
    // from the sides and caps.
    if (v.x > 10 && v.y > 0) {
      EXPECT_NEAR(std::hypot(v.x - 10, v.y), 1, 1e-9);
    }
  }
  // Unknown joins draw nothing on the outer side.
  EXPECT_LT(Stroke(corner, 2, TLineCap::Butt, static_cast<TLineJoin>(7)).size(),
            Stroke(corner, 2, TLineCap::Butt, TLineJoin::Bevel).size());
}

TEST(StrokeConverter, OutlinesAndWidths) {
  const std::vector<TVertex> triangle = {{0, 0, Move}, {10, 0, Line}, {0, 10, Line, true}};
  const std::vector<std::vector<TVertex>> closed = Subpaths(Stroke(triangle, 1, TLineCap::Butt, TLineJoin::Miter));
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_TRUE(closed[0].back().closes && closed[1].back().closes);
  // Areas are signed, so a negative product means opposite directions. Under the nonzero rule this
  // keeps the inside of the triangle unpainted.
  EXPECT_LT(Area(closed[0]) * Area(closed[1]), 0) << "outer and inner run opposite ways";

  const std::vector<TVertex> open = {{0, 0, Move}, {10, 0, Line}, {10, 10, Line}};
  // An open path gets a single outline that runs along one side, round the cap and back along the
  // other.
  EXPECT_EQ(Subpaths(Stroke(open, 1, TLineCap::Butt, TLineJoin::Miter)).size(), 1u);
  // A width of 0 is a quarter of the width base.
  const std::vector<TVertex> line = {{0, 0, Move}, {10, 0, Line}};
  EXPECT_NEAR(std::fabs(TotalArea(Stroke(line, 0, TLineCap::Butt, TLineJoin::Miter, 10, 2))), 10 * 0.5, 1e-9);
}

// Clipper's offsetting of lines is the judge for both sides, caps and mitred joins: a point is covered by our outline
// under the nonzero rule exactly when it is covered by Clipper's, except right at either boundary. Turns sharper than
// 150 degrees are left out, as Clipper squares a miter off where PDF bevels it.
TEST(StrokeConverter, CoversWhatClipperCovers) {
  // Clipper works on integers, so coordinates are scaled by 2^20, which keeps its rounding near a
  // millionth of a pixel.
  constexpr double kScale = 1 << 20;
  constexpr int kGrid = 64;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(8, 56);
  int compared = 0;
  // A rejected path does not advance the count, so 300 strokes are really compared.
  while (compared < 300) {
    const bool closed = compared % 3 == 0;
    const size_t count = (closed ? 3 : 2) + random() % 5;
    TPolygon points;
    for (size_t i = 0; i < count; ++i) points.push_back({coordinate(random), coordinate(random)});
    bool gentle = true;
    // A closed path turns at every point, an open one not at its two ends. With at least 2 points
    // the subtraction cannot wrap below 0.
    const size_t turns = closed ? count : count - 2;
    for (size_t i = 0; i < turns && gentle; ++i) {
      const PDF::CPoint a = points[i % count];
      const PDF::CPoint b = points[(i + 1) % count];
      const PDF::CPoint c = points[(i + 2) % count];
      const double d1 = std::hypot(b.x - a.x, b.y - a.y);
      const double d2 = std::hypot(c.x - b.x, c.y - b.y);
      // The length checks come first and guard the division against zero. The quotient is the
      // cosine of the turn, and -0.866 is that of 150 degrees.
      gentle = d1 > 1 && d2 > 1 && ((b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y)) / (d1 * d2) > -0.866;
    }
    if (!gentle) continue;
    const double width = 0.5 + static_cast<double>(random() % 100) / 20;
    // The cap matters only for open paths, since a closed one has no ends.
    const TLineCap cap = compared % 2 ? TLineCap::Butt : TLineCap::ProjectingSquare;

    std::vector<TVertex> path;
    ClipperLib::Path line;
    for (size_t i = 0; i < count; ++i) {
      path.push_back({points[i].x, points[i].y, i == 0 ? Move : Line, closed && i + 1 == count});
      line.emplace_back(static_cast<ClipperLib::cInt>(points[i].x * kScale),
                        static_cast<ClipperLib::cInt>(points[i].y * kScale));
    }
    // The sharpest turn let through has a miter ratio of about 1 / sin(15°) = 3.9, so a limit of
    // 1000 never cuts a join. Clipper gets the same limit.
    const std::vector<TPolygon> ours = PolygonsOf(StreamOf(Stroke(path, width, cap, TLineJoin::Miter, 1000, 0.01)));
    ClipperLib::ClipperOffset offset(1000, 0.25);
    offset.AddPath(line, ClipperLib::jtMiter,
                   closed                  ? ClipperLib::etClosedLine
                   : cap == TLineCap::Butt ? ClipperLib::etOpenButt
                                           : ClipperLib::etOpenSquare);
    ClipperLib::Paths solution;
    // Clipper takes the distance to either side of the line, which is half the width, in scaled
    // units.
    offset.Execute(solution, width / 2 * kScale);
    std::vector<TPolygon> theirs;
    for (const ClipperLib::Path& polygon : solution) {
      theirs.emplace_back();
      for (const ClipperLib::IntPoint& point : polygon) {
        theirs.back().push_back({static_cast<double>(point.X) / kScale, static_cast<double>(point.Y) / kScale});
      }
    }
    for (int y = 0; y < kGrid; ++y) {
      for (int x = 0; x < kGrid; ++x) {
        // The uneven offsets keep sample points from falling regularly on edges or on symmetric
        // positions.
        const PDF::CPoint centre(x + 0.5123, y + 0.4871);
        const bool ourPixel = IsFilled(ours, TFillRule::NonZero, centre);
        if (ourPixel == IsFilled(theirs, TFillRule::NonZero, centre)) continue;
        // So close to an edge, rounding alone can decide which side a point is on.
        if (DistanceToEdges(ours, centre) < 1e-3 || DistanceToEdges(theirs, centre) < 1e-3) continue;
        // This comparison can never hold: it is reached only on a real disagreement and serves to
        // stop the test with a message saying which stroke and pixel differ.
        ASSERT_EQ(ourPixel, !ourPixel) << "stroke " << compared << ", pixel " << x << " " << y;
      }
    }
    ++compared;
  }
}

std::vector<TVertex> Inflate(const std::vector<TVertex>& path, double d) {
  CPathStream source = StreamOf(path);
  CInflatePath inflated(source, d);
  return Drain(inflated);
}

TEST(InflatePath, WidensWhatEnclosesNothing) {
  EXPECT_TRUE(Inflate({{1, 1, Move}}, 0.25).empty());
  // An open segment grows by d to both sides, so the rectangle is 2 * 0.25 = 0.5 high, but its
  // ends are not lengthened.
  EXPECT_EQ(Inflate({{0, 0, Move}, {4, 0, Line}}, 0.25),
            (std::vector<TVertex>{{0, -0.25, Move}, {4, -0.25, Line}, {4, 0.25, Line}, {0, 0.25, Line, true}}));
  // A closed single point becomes a square reaching d in each direction, here 0.5 around (1, 1).
  EXPECT_EQ(Inflate({{1, 1, Move}, {1, 1, Line, true}}, 0.5),
            (std::vector<TVertex>{{0.5, 0.5, Move}, {1.5, 0.5, Line}, {1.5, 1.5, Line}, {0.5, 1.5, Line, true}}));
  // There and back: a rectangle of width d on the left of the segment.
  EXPECT_EQ(Inflate({{0, 0, Move}, {4, 0, Line}, {4, 0, Line}, {0, 0, Line, true}}, 0.25),
            (std::vector<TVertex>{{0, 0, Move}, {4, 0, Line}, {4, 0.25, Line}, {0, 0.25, Line, true}}));
  // Repeated points change nothing. The segment runs towards larger y, so its left side lies at
  // negative x.
  EXPECT_EQ(Inflate({{0, 0, Move}, {0, 0, Line}, {0, 4, Line}, {0, 4, Line}, {0, 0, Line, true}}, 0.25),
            (std::vector<TVertex>{{0, 0, Move}, {0, 4, Line}, {-0.25, 4, Line}, {-0.25, 0, Line, true}}));
  // Exchanging the ends of a segment that starts with a repeat moves their points, never the close flag.
  EXPECT_EQ(Inflate({{0, 0, Move}, {0, 0, Line}, {0, 4, Line}, {0, 4, Line, true}}, 0.25),
            (std::vector<TVertex>{{0, 0, Move}, {0, 4, Line}, {-0.25, 4, Line}, {-0.25, 0, Line, true}}));
  const std::vector<TVertex> triangle = {{0, 0, Move}, {4, 0, Line}, {0, 4, Line, true}};
  // A path that encloses an area passes through unchanged, whatever d is given here.
  EXPECT_EQ(Inflate(triangle, 0.25), triangle);
}

}  // namespace
}  // namespace REN
