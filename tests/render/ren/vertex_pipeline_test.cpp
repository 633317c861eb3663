// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <vector>

#include "render/ren/curve_converter.h"
#include "render/ren/geometry_fixture.h"
#include "render/ren/path_stream.h"
#include "render/ren/vertex_transformer.h"

namespace REN {
namespace {

using enum ZEB::TPathVerb;

// Covers the read position and the editing of a stream. GetVertex copies the next vertex out and
// advances, so the second call returns the closing line and overwrites what the first one stored.
TEST(PathStream, ReadsOnceUntilRewound) {
  CPathStream stream;
  stream.AddVertex({1, 2, Move});
  stream.AddVertex({3, 4, Line, true});
  TVertex vertex;
  ASSERT_TRUE(stream.GetVertex(vertex));
  ASSERT_TRUE(stream.GetVertex(vertex));
  EXPECT_EQ(vertex, (TVertex{3, 4, Line, true}));
  EXPECT_FALSE(stream.GetVertex(vertex));
  // The end is sticky: a further read past it fails again instead of starting over, and Rewind is
  // what makes the stream readable again.
  EXPECT_FALSE(stream.GetVertex(vertex));
  stream.Rewind();
  EXPECT_TRUE(stream.GetVertex(vertex));

  // An index past the end is ignored, so both vertices stay. Removing index 0 then moves {3, 4} to
  // the front.
  stream.RemoveVertex(5);
  EXPECT_EQ(stream.GetCount(), 2u);
  stream.RemoveVertex(0);
  ASSERT_EQ(stream.GetCount(), 1u);
  EXPECT_EQ(stream.GetPoint(0).x, 3);

  CPathStream copy;
  copy.Assign(stream);
  // Assign replaces the content and AppendFrom adds to it, which gives 1 + 1 = 2 vertices.
  copy.AppendFrom(stream);
  EXPECT_EQ(copy.GetCount(), 2u);
  // Assigning a stream to itself must keep its vertices; clearing the target before copying would
  // lose both.
  copy.Assign(copy);
  EXPECT_EQ(copy.GetCount(), 2u);
  copy.Clear();
  EXPECT_FALSE(copy.GetVertex(vertex));
}

TEST(FillPath, ClosesEverySubpath) {
  struct Case {
    const char* name;
    std::vector<TVertex> path;
    std::vector<TVertex> expected;
  };
  // An open subpath gets the closing flag on its last line. A lone move before a drawn subpath
  // gains a closing line of no length, while moves with nothing drawn after them yield no
  // vertices.
  const Case cases[] = {
      {"lone first move",
       {{0, 0, Move}, {5, 5, Move}, {6, 5, Line}, {6, 6, Line}},
       {{0, 0, Move}, {0, 0, Line, true}, {5, 5, Move}, {6, 5, Line}, {6, 6, Line, true}}},
      {"only moves", {{0, 0, Move}, {1, 1, Move}}, {}},
      {"trailing move dropped",
       {{0, 0, Move}, {1, 0, Line}, {1, 1, Line, true}, {7, 7, Move}},
       {{0, 0, Move}, {1, 0, Line}, {1, 1, Line, true}}},
  };
  for (const Case& test : cases) {
    ZEB::CPath path;
    for (const TVertex& vertex : test.path) path.AppendPoint(vertex);
    CFillPath fill(path);
    EXPECT_EQ(Drain(fill), test.expected) << test.name;
  }
}

TEST(VertexTransformer, MapsAndKeepsCommands) {
  CPathStream stream;
  stream.AddVertex({1, 2, Bezier3, true});
  // The matrix scales, then shifts: x = 2 * 1 + 10 = 12 and y = 3 * 2 + 20 = 26. Verb and closing
  // flag pass through unchanged.
  CVertexTransformer transformer(&stream, {2, 0, 0, 3, 10, 20});
  EXPECT_EQ(Drain(transformer), (std::vector<TVertex>{{12, 26, Bezier3, true}}));
  // A null source reads as an empty path, here and in the curve converter below.
  CVertexTransformer empty(nullptr, {});
  EXPECT_TRUE(Drain(empty).empty());
  CCurveConverter none(nullptr, 1);
  EXPECT_TRUE(Drain(none).empty());
}

TEST(CurveConverter, FlattensWithinTheTolerance) {
  for (const double approximation : {0.01, 100.0}) {
    CPathStream stream;
    stream.AddVertex({0, 0, Move});
    stream.AddVertex({0, 100, Bezier3});
    stream.AddVertex({100, 100, Bezier3});
    stream.AddVertex({100, 0, Bezier3, true});
    CCurveConverter converter(&stream, approximation);
    const std::vector<TVertex> points = Drain(converter);
    ASSERT_GT(points.size(), 10u);
    EXPECT_EQ(points.front(), (TVertex{0, 0, Move}));
    EXPECT_EQ(points.back(), (TVertex{100, 0, Line, true}));
    for (size_t i = 1; i < points.size(); ++i) {
      EXPECT_EQ(points[i].verb, Line);
      // The flag on the curve's end point moves to the last line segment; on an earlier segment it
      // would close the figure too soon.
      EXPECT_EQ(points[i].closes, i + 1 == points.size());
      // The curve's x is 300 t (1 - t) + ..., its height 75 at the middle: points stay on or inside the hull.
      EXPECT_LE(points[i].y, 75.0 + 1e-9);
    }
    // Both approximations give the same points.
    static std::vector<TVertex> first;
    // Being static, the vector outlives the pass: the first approximation fills it and the second
    // is compared with it.
    if (first.empty()) first = points;
    EXPECT_EQ(points, first);
  }
}

TEST(CurveConverter, EdgeCases) {
  {
    // A curve first starts at the origin.
    CPathStream stream;
    // With no move before it, the curve runs from (0, 0) through the control point (10, 0). All
    // three points lie on one line, so one segment is left and no move is added.
    stream.AddVertex({10, 0, Bezier2});
    stream.AddVertex({20, 0, Bezier2});
    CCurveConverter converter(&stream, 1);
    EXPECT_EQ(Drain(converter), (std::vector<TVertex>{{20, 0, Line}}));
  }
  {
    // Control points on the chord give the line to the end only.
    CPathStream stream;
    stream.AddVertex({0, 0, Move});
    stream.AddVertex({3, 3, Bezier3});
    stream.AddVertex({6, 6, Bezier3});
    stream.AddVertex({9, 9, Bezier3});
    CCurveConverter converter(&stream, 1);
    EXPECT_EQ(Drain(converter), (std::vector<TVertex>{{0, 0, Move}, {9, 9, Line}}));
  }
}

}  // namespace
}  // namespace REN
