// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/ren/geometry_fixture.h"
#include "render/ren/path_intersector.h"
#include "render/ren/path_stream.h"
#include "render/ren/rectangle_clipper.h"

namespace REN {
namespace {

using enum ZEB::TPathVerb;
constexpr int kGrid = 64;

const std::vector<TVertex> kClipSquare = {{0, 0, Move}, {10, 0, Line}, {10, 10, Line}, {0, 10, Line, true}};

std::vector<TVertex> ClipByRectangle(const std::vector<TVertex>& subject, TFillRule rule) {
  CPathStream source = StreamOf(subject);
  CPathStream clip = StreamOf(kClipSquare);
  ZEB::CPath output;
  EXPECT_TRUE(CRectangleClipper().Clip(source, rule, clip, output));
  return {output.GetPoints().begin(), output.GetPoints().end()};
}

TEST(RectangleClipper, EdgeCases) {
  // Inside: the same subpath, repeated points removed.
  EXPECT_EQ(ClipByRectangle({{1, 1, Move}, {5, 1, Line}, {5, 1, Line}, {5, 5, Line, true}}, TFillRule::NonZero),
            (std::vector<TVertex>{{1, 1, Move}, {5, 1, Line}, {5, 5, Line, true}}));
  // Around the rectangle: once gives the rectangle, twice gives it twice or, under even-odd, nothing.
  const std::vector<TVertex> around = {{-5, -5, Move}, {15, -5, Line}, {15, 15, Line}, {-5, 15, Line, true}};
  const std::vector<TVertex> once = ClipByRectangle(around, TFillRule::NonZero);
  ASSERT_EQ(once.size(), 4u);
  EXPECT_DOUBLE_EQ(Area(once), 100);
  std::vector<TVertex> twice = around;
  twice.back().closes = false;
  twice.insert(twice.end(), around.begin() + 1, around.end());
  twice.insert(twice.begin() + 4, {-5, -5, Line});
  EXPECT_DOUBLE_EQ(Area(ClipByRectangle(twice, TFillRule::NonZero)), 200);
  EXPECT_TRUE(ClipByRectangle(twice, TFillRule::EvenOdd).empty());
  const std::vector<TVertex> clockwise = {{-5, -5, Move}, {-5, 15, Line}, {15, 15, Line}, {15, -5, Line, true}};
  EXPECT_DOUBLE_EQ(Area(ClipByRectangle(clockwise, TFillRule::NonZero)), -100);
  EXPECT_DOUBLE_EQ(Area(ClipByRectangle(clockwise, TFillRule::EvenOdd)), 100);
  std::vector<TVertex> aroundBothWays = around;
  aroundBothWays.insert(aroundBothWays.end(), clockwise.begin(), clockwise.end());
  EXPECT_TRUE(ClipByRectangle(aroundBothWays, TFillRule::NonZero).empty()) << "the turns cancel";
  // Outside without winding round it, or only touching the border: nothing.
  EXPECT_TRUE(ClipByRectangle({{20, 20, Move}, {30, 20, Line}, {30, 30, Line, true}}, TFillRule::NonZero).empty());
  EXPECT_TRUE(ClipByRectangle({{0, 0, Move}, {10, 0, Line}, {5, -5, Line, true}}, TFillRule::NonZero).empty());
  EXPECT_TRUE(ClipByRectangle({{10, 10, Move}, {20, 10, Line}, {20, 20, Line, true}}, TFillRule::NonZero).empty());
  // A segment straight across, and a horizontal one whose border point is its own y.
  const std::vector<TVertex> band =
      ClipByRectangle({{-5, 2, Move}, {15, 2, Line}, {15, 4, Line}, {-5, 4, Line, true}}, TFillRule::NonZero);
  EXPECT_EQ(band, (std::vector<TVertex>{{0, 4, Move}, {0, 2, Line}, {10, 2, Line}, {10, 4, Line, true}}));
  // A slit from an outer contour around the rectangle to an inner one: the rectangle less the inner contour.
  const std::vector<TVertex> slit = {{-5, 5, Move},  {-5, -5, Line}, {15, -5, Line}, {15, 15, Line},
                                     {-5, 15, Line}, {-5, 5, Line},  {3, 5, Line},   {3, 7, Line},
                                     {7, 7, Line},   {7, 3, Line},   {3, 3, Line},   {3, 5, Line, true}};
  EXPECT_DOUBLE_EQ(Area(ClipByRectangle(slit, TFillRule::NonZero)), 100 - 16);
  // A rectangle of no height leaves nothing of area.
  CPathStream triangle = StreamOf({{0, 0, Move}, {10, 0, Line}, {5, 10, Line, true}});
  CPathStream line = StreamOf({{-5, 5, Move}, {15, 5, Line}, {15, 5, Line}, {-5, 5, Line, true}});
  ZEB::CPath output;
  EXPECT_TRUE(CRectangleClipper().Clip(triangle, TFillRule::NonZero, line, output));
  EXPECT_DOUBLE_EQ(TotalArea({output.GetPoints().begin(), output.GetPoints().end()}), 0);
}

// A comb whose teeth reach into the rectangle: each tooth leaves a run outside it. Past 64 runs they are not paired,
// which makes the output longer but keeps what it fills. The comb runs clockwise.
TEST(RectangleClipper, KeepsTheAreaOfManyRuns) {
  for (const int teeth : {10, 100}) {
    std::vector<TVertex> comb = {{-5, -10, Move}};
    for (int i = 0; i < teeth; ++i) {
      const double left = 0.05 + i * 0.09;
      for (const auto& [x, y] : {std::pair(left, -5.0), {left, 5.0}, {left + 0.04, 5.0}, {left + 0.04, -5.0}}) {
        comb.push_back({x, y, Line});
      }
    }
    comb.push_back({15, -10, Line, true});
    for (const TFillRule rule : {TFillRule::NonZero, TFillRule::EvenOdd}) {
      EXPECT_NEAR(TotalArea(ClipByRectangle(comb, rule)), -teeth * 0.04 * 5, 1e-9) << teeth;
    }
  }
}

TEST(PathIntersector, CheapCasesAndRectangles) {
  struct Case {
    const char* name;
    std::vector<TVertex> clip;
    TFillRule subjectRule;
    // The result: 0 unchanged, 1 empty, 2 clipped by the rectangle clipper (subject's rule), 3 by Clipper (even-odd).
    int expected;
  };
  const std::vector<TVertex> subject = {{2, 2, Move}, {20, 2, Line}, {2, 20, Line, true}};
  const Case cases[] = {
      {"page-sized clip",
       {{-1, -1, Move}, {600, -1, Line}, {600, 800, Line}, {-1, 800, Line, true}},
       TFillRule::EvenOdd,
       0},
      {"clip elsewhere", {{50, 50, Move}, {60, 50, Line}, {60, 60, Line}, {50, 60, Line, true}}, TFillRule::NonZero, 1},
      {"empty clip", {}, TFillRule::NonZero, 1},
      {"rectangle", kClipSquare, TFillRule::EvenOdd, 2},
      {"rectangle from another corner, clockwise",
       {{10, 10, Move}, {10, 0, Line}, {0, 0, Line}, {0, 10, Line}},
       TFillRule::NonZero,
       2},
      {"five corners",
       {{0, 0, Move}, {0, 10, Line}, {10, 10, Line}, {10, 0, Line}, {0, 0, Line}},
       TFillRule::NonZero,
       2},
      {"six corners",
       {{0, 0, Move}, {10, 0, Line}, {10, 10, Line}, {0, 10, Line}, {0, 0, Line}, {0, 0, Line}},
       TFillRule::NonZero,
       3},
      {"corner repeated in the middle",
       {{0, 0, Move}, {10, 0, Line}, {10, 0, Line}, {10, 10, Line}, {0, 10, Line}},
       TFillRule::NonZero,
       3},
      {"triangle", {{0, 0, Move}, {10, 0, Line}, {0, 10, Line, true}}, TFillRule::NonZero, 3},
  };
  for (const Case& test : cases) {
    CPathStream source = StreamOf(subject);
    CPathStream clip = StreamOf(test.clip);
    TFillRule rule = test.subjectRule;
    ASSERT_TRUE(CPathIntersector().Intersect(source, test.subjectRule, clip, TFillRule::NonZero, source, rule))
        << test.name;
    const std::vector<TVertex> result(source.GetPoints().begin(), source.GetPoints().end());
    EXPECT_EQ(rule, test.expected == 3 ? TFillRule::EvenOdd : test.subjectRule) << test.name;
    if (test.expected == 0) {
      EXPECT_EQ(result, subject) << test.name;
    } else if (test.expected == 1) {
      EXPECT_TRUE(result.empty()) << test.name;
    }
    // The subject within the square is the square from 2 to 10, within the triangle a triangle of legs 6.
    const double area = test.clip.size() == 3 ? 18 : 64;
    if (test.expected >= 2) {
      EXPECT_NEAR(std::fabs(TotalArea(result)), area, 1e-6) << test.name;
    }
  }
}

TEST(PathIntersector, InflatesWithMitredCorners) {
  CPathStream square = StreamOf({{0, 0, Move}, {1, 0, Line}, {1, 1, Line}, {0, 1, Line, true}});
  ZEB::CPath output;
  ASSERT_TRUE(CPathIntersector().Inflate(square, output, 0.125, TFillRule::NonZero));
  const PDF::CRect box = output.GetBoundingBox();
  EXPECT_EQ(box, PDF::CRect(-0.125, -0.125, 1.125, 1.125));
  EXPECT_EQ(output.GetCount(), 4u);
}

PDF::CPoint RandomPoint(std::mt19937& random, bool onGrid) {
  std::uniform_real_distribution<double> any(-4, kGrid + 4);
  std::uniform_int_distribution<int> whole(0, 16);
  if (onGrid) return {whole(random) * 4.0, whole(random) * 4.0};
  return {any(random), any(random)};
}

// A polygon that winds around the middle of the grid a given number of times, with jitter.
TPolygon Spiral(std::mt19937& random, int turns, int points) {
  std::uniform_real_distribution<double> radius(6, 40);
  std::uniform_real_distribution<double> jitter(0.05, 0.3);
  TPolygon polygon;
  for (int i = 0; i < points; ++i) {
    const double angle = 2 * M_PI * turns * i / points + jitter(random);
    const double r = radius(random);
    polygon.push_back({32 + r * std::cos(angle), 32 + r * std::sin(angle)});
  }
  return polygon;
}

// The rectangle clipper covers the same pixels as Clipper: the same rectangle given with a corner repeated in the
// middle is not recognised and goes through Clipper. A pixel is covered when its centre is filled; the centres are
// shifted off the grid on which half of the polygons lie, and the few that lie on an edge are not compared.
TEST(RectangleClipper, CoversWhatClipperCovers) {
  std::mt19937 random(20261228);
  constexpr double kOffGrid = 0.5 + 0.0012345;
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    const bool onGrid = round % 2 == 0;
    std::vector<TPolygon> polygons;
    const int subpaths = 1 + round % 3;
    for (int s = 0; s < subpaths; ++s) {
      if (round % 5 == 4) {
        polygons.push_back(Spiral(random, 1 + s + round % 3, 7 + round % 11));
        continue;
      }
      TPolygon polygon;
      const int points = 3 + static_cast<int>(random() % 9);
      for (int i = 0; i < points; ++i) polygon.push_back(RandomPoint(random, onGrid));
      polygons.push_back(polygon);
    }
    const PDF::CPoint a = RandomPoint(random, onGrid);
    const PDF::CPoint b = RandomPoint(random, onGrid);
    const double x0 = std::clamp(std::min(a.x, b.x), 0.0, 60.0);
    const double y0 = std::clamp(std::min(a.y, b.y), 0.0, 60.0);
    const double x1 = std::clamp(std::max(a.x, b.x), x0 + 1, 63.0);
    const double y1 = std::clamp(std::max(a.y, b.y), y0 + 1, 63.0);
    const TPolygon rectangle = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const TPolygon unrecognised = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}};

    for (const TFillRule rule : {TFillRule::NonZero, TFillRule::EvenOdd}) {
      CPathStream subject = PathOf(polygons);
      CPathStream clip = PathOf({rectangle});
      CPathStream clipByClipper = PathOf({unrecognised});
      CPathIntersector intersector;
      CPathStream ours;
      CPathStream theirs;
      TFillRule ourRule = rule;
      TFillRule theirRule = rule;
      ASSERT_TRUE(intersector.Intersect(subject, rule, clip, TFillRule::NonZero, ours, ourRule));
      ASSERT_TRUE(intersector.Intersect(subject, rule, clipByClipper, TFillRule::NonZero, theirs, theirRule));
      ASSERT_EQ(ourRule, rule);
      const std::vector<TPolygon> ourPolygons = PolygonsOf(ours);
      const std::vector<TPolygon> theirPolygons = PolygonsOf(theirs);
      std::vector<TPolygon> edges = polygons;
      edges.push_back(rectangle);
      for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
          const PDF::CPoint centre(x + kOffGrid, y + kOffGrid);
          const bool inside = centre.x > x0 && centre.x < x1 && centre.y > y0 && centre.y < y1;
          const bool expected = inside && IsFilled(polygons, rule, centre);
          const bool ourPixel = IsFilled(ourPolygons, ourRule, centre);
          const bool theirPixel = IsFilled(theirPolygons, theirRule, centre);
          if (ourPixel == expected && theirPixel == expected) continue;
          if (DistanceToEdges(edges, centre) < 1e-9) continue;
          ASSERT_EQ(theirPixel, expected) << "round " << round;
          ASSERT_EQ(ourPixel, expected) << "round " << round << ", rule " << static_cast<int>(rule) << ", pixel " << x
                                        << " " << y;
        }
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 8000);
}

}  // namespace
}  // namespace REN
