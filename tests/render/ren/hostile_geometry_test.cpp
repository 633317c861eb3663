// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "render/ren/curve_converter.h"
#include "render/ren/dash_converter.h"
#include "render/ren/geometry_fixture.h"
#include "render/ren/path_intersector.h"
#include "render/ren/rasterizer.h"
#include "render/ren/rectangle_clipper.h"
#include "render/ren/stroke_converter.h"

namespace REN {
namespace {

using enum ZEB::TPathVerb;

// Feeds the converters, clippers and rasterizer with coordinates and parameters that are NaN,
// infinite, huge or very numerous, and checks that the results stay bounded. The Count helpers
// build a stream, put one converter on top and count what Drain pulls out, so a converter that
// never ended would hang the test. Each entry of kHostileCases holds its own expectations in a
// lambda, and the single test at the end runs them in table order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Geometry that a file chooses; each case must finish quickly and bounded. Run under the sanitizers.
struct THostileCase {
  const char* name;
  std::function<void()> run;
};

size_t CountFlattened(const std::vector<TVertex>& path) {
  CPathStream source = StreamOf(path);
  CCurveConverter curves(&source, 1);
  return Drain(curves).size();
}

size_t CountDashed(const std::vector<TVertex>& path, const std::vector<double>& entries, double phase) {
  CPathStream source = StreamOf(path);
  CDashConverter dasher(&source, 1);
  dasher.SetDash(entries, phase);
  return Drain(dasher).size();
}

// The width is NaN for every caller, so the path's points are not the only bad input. Round joins
// and caps are chosen because their arcs are where a bad width could affect the number of
// vertices.
size_t CountStroked(const std::vector<TVertex>& path) {
  CPathStream source = StreamOf(path);
  CStrokeConverter stroker(&source, 1);
  stroker.SetLineJoin(TLineJoin::Round);
  stroker.SetLineCap(TLineCap::Round);
  stroker.SetLineWidth(kNaN);
  return Drain(stroker).size();
}

const std::vector<TVertex> kSquare = {{0, 0, Move}, {10, 0, Line}, {10, 10, Line}, {0, 10, Line, true}};

const THostileCase kHostileCases[] = {
    {"curve with a point that is not a number",
     [] {
       // Two vertices for a Move and one cubic mean that the curve was not subdivided at all.
       EXPECT_EQ(CountFlattened({{0, 0, Move}, {kNaN, 1, Bezier3}, {2, 2, Bezier3}, {3, 0, Bezier3}}), 2u);
     }},
    {"curve with infinite points",
     [] {
       EXPECT_EQ(CountFlattened({{0, 0, Move}, {kInfinity, 1, Bezier2}, {-kInfinity, 0, Bezier2}}), 2u);
     }},
    {"curve with huge coordinates",
     [] {
       const size_t count =
           CountFlattened({{0, 0, Move}, {1e300, 1e300, Bezier3}, {-1e300, 1e300, Bezier3}, {1e300, 0, Bezier3}});
       EXPECT_GT(count, 2u);
       // The bound is 65536 + 2 = 65538 vertices, while the check above makes sure that the curve
       // was still subdivided.
       EXPECT_LE(count, (size_t{1} << 16) + 2);
     }},
    {"negative dash entry strokes solid",
     [] {
       // The entries sum to 2, which over a length of 1e6 would make about 500000 dashes; a count
       // of 2 shows the line came through whole.
       EXPECT_EQ(CountDashed({{0, 0, Move}, {1e6, 0, Line}}, {3, -1}, 0), 2u);
     }},
    {"dash entries that are not finite stroke solid",
     [] {
       EXPECT_EQ(CountDashed({{0, 0, Move}, {1e6, 0, Line}}, {kInfinity, 1}, 0), 2u);
     }},
    {"huge dashed segment",
     [] {
       const size_t count = CountDashed({{0, 0, Move}, {1e12, 0, Line}, {0, 1e12, Line}}, {1, 1}, 0);
       // Dashes of 1 and gaps of 1 would ask for about 5e11 dashes on the first segment alone, so
       // the cap must end the work. The lower bound shows that dashing went on towards the cap
       // instead of being given up at the start.
       EXPECT_LE(count, CDashConverter::kMaxVertices + 4);
       EXPECT_GT(count, CDashConverter::kMaxVertices / 2);
     }},
    {"dash phase that is not finite",
     [] {
       // The square has 4 vertices itself, so more than 4 means that it was still dashed despite
       // the phase.
       EXPECT_GT(CountDashed(kSquare, {2, 2}, kNaN), 4u);
     }},
    {"dash phase of -1e300",
     [] {
       EXPECT_GT(CountDashed(kSquare, {2, 2}, -1e300), 4u);
     }},
    {"stroke of a width and points that are not numbers",
     [] {
       EXPECT_LE(CountStroked({{0, 0, Move}, {kNaN, 5, Line}, {10, kInfinity, Line}, {3, 3, Line}}), 200u);
     }},
    {"clip of a path with a point that is not a number",
     [] {
       CPathStream subject = StreamOf({{0, 0, Move}, {kNaN, 0, Line}, {5, 5, Line, true}});
       CPathStream clip = StreamOf(kSquare);
       // The output starts out filled, so finding it empty afterwards proves that Intersect
       // replaced the old contents. An empty result still counts as success.
       CPathStream output = StreamOf(kSquare);
       TFillRule rule = TFillRule::NonZero;
       EXPECT_TRUE(CPathIntersector().Intersect(subject, TFillRule::NonZero, clip, TFillRule::NonZero, output, rule));
       EXPECT_TRUE(output.IsEmpty());
     }},
    {"clip of huge coordinates by a polygon",
     [] {
       CPathStream subject = StreamOf({{-1e300, -1e300, Move}, {1e300, -1e300, Line}, {0, 1e300, Line, true}});
       CPathStream clip = StreamOf({{0, 0, Move}, {10, 0, Line}, {5, 10, Line, true}});
       CPathStream output;
       TFillRule rule = TFillRule::NonZero;
       // Only success is asserted here; the shape of the clipped path is left open.
       EXPECT_TRUE(
           CPathIntersector().Intersect(subject, TFillRule::NonZero, clip, TFillRule::NonZero, output, rule, 1e300));
     }},
    {"rectangle clip of points that are not numbers",
     [] {
       CPathStream subject = StreamOf({{kNaN, 0, Move}, {20, kNaN, Line}, {-5, 5, Line, true}});
       CPathStream clip = StreamOf(kSquare);
       ZEB::CPath output;
       EXPECT_TRUE(CRectangleClipper().Clip(subject, TFillRule::EvenOdd, clip, output));
     }},
    {"a path that crosses the border of a rectangular clip 200000 times",
     [] {
       CPathStream subject;
       for (int i = 0; i < 100000; ++i) {
         // x runs from 0 to 9.9999, within the square, while y alternates between 11 and -1. Each
         // of the 99999 zigzag segments thus crosses both y = 10 and y = 0, close to 200000
         // crossings in all.
         subject.AddVertex({i * 1e-4, i % 2 ? -1.0 : 11.0, i == 0 ? Move : Line});
       }
       subject.AddVertex({-1, -1, Line, true});
       CPathStream clip = StreamOf(kSquare);
       ZEB::CPath output;
       EXPECT_TRUE(CRectangleClipper().Clip(subject, TFillRule::NonZero, clip, output));
       EXPECT_GT(output.GetCount(), 100000u);
     }},
    {"Clipper refuses coordinates beyond its range",
     [] {
       CPathStream path = StreamOf({{0, 0, Move}, {1e300, 0, Line}, {0, 1e300, Line, true}});
       ZEB::CPath output;
       // Unlike the Intersect cases above, this call has to report failure, and it must leave no
       // partial path behind.
       EXPECT_FALSE(CPathIntersector().Inflate(path, output, 0.125, TFillRule::NonZero));
       EXPECT_TRUE(output.IsEmpty());
     }},
    {"rasterising huge and non-finite coordinates",
     [] {
       CPathStream path = StreamOf({{-1e300, 5, Move}, {kInfinity, 5, Line}, {kNaN, 50, Line}, {1e12, -1e12, Line}});
       CRasterizer rasterizer;
       rasterizer.SetSize(100, 100);
       rasterizer.AddPath(path);
       rasterizer.RewindScanlines();
       int rows = 0;
       while (rasterizer.GetNextScanline()) ++rows;
       // At most one scanline may come out for each of the 100 rows set by SetSize, however far
       // the path reaches beyond them.
       EXPECT_LE(rows, 100);
     }},
};

TEST(HostileGeometry, FinishesBounded) {
  for (const THostileCase& hostile : kHostileCases) {
    // The expectations sit inside lambdas, so the trace is what adds the case's name to a failure.
    // A failed EXPECT does not stop the loop, and the remaining cases still run.
    SCOPED_TRACE(hostile.name);
    hostile.run();
  }
}

}  // namespace
}  // namespace REN
