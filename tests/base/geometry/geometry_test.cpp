// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <cmath>

#include "base/geometry/path.h"
#include "base/geometry/quadrilateral.h"
#include "base/geometry/transform_matrix.h"

namespace {

using PDF::CPoint;
using PDF::CRect;
using testing::ElementsAre;
using ZEB::TPathPoint;
using enum ZEB::TPathVerb;

// Checks matrices, quadrilaterals and paths by comparing mapped points and bounds with values
// worked out by hand. Most comparisons are exact, so the inputs are chosen to give whole or
// exactly expected results. The matrix tests fix the order in which steps apply, and the path
// tests fix which points are added without being asked for.
TEST(TransformMatrix, ConcatAppliesFirstAndMultiplyLast) {
  const CTransformMatrix shift(1, 0, 0, 1, 10, 20);
  CTransformMatrix first(2, 0, 0, 2, 0, 0);
  CTransformMatrix last = first;
  // The shift acts before the scaling, so its 10 and 20 are doubled; with Multiply it acts after
  // and they stay.
  first.Concat(shift);
  last.Multiply(shift);
  EXPECT_EQ(first, CTransformMatrix(2, 0, 0, 2, 20, 40));
  EXPECT_EQ(last, CTransformMatrix(2, 0, 0, 2, 10, 20));

  const CTransformMatrix skew(1, 2, 3, 4, 5, 6);
  CTransformMatrix stepwise = skew;
  stepwise.Translate(10, 20);
  stepwise.Scale(2, 3);
  // The step added last acts first: (1, 1) is scaled to (2, 3), then moved to (12, 23), and only
  // then skewed.
  EXPECT_EQ(stepwise.Map({1, 1}), skew.Map({12, 23}));
}

TEST(TransformMatrix, InvertsUnlessSingular) {
  CTransformMatrix matrix(1, 2, 3, 4, 5, 6);
  ASSERT_TRUE(matrix.Invert());
  EXPECT_TRUE((matrix * CTransformMatrix(1, 2, 3, 4, 5, 6)).IsIdentity());
  // The first has determinant 1 * 4 - 2 * 2 = 0, the second one too close to zero, the third a
  // NaN. A failed inversion leaves the matrix as it was.
  for (CTransformMatrix bad : {CTransformMatrix(1, 2, 2, 4, 0, 0), {1, 0, 0, 1e-15, 0, 0}, {1, NAN, 0, 1, 0, 0}}) {
    EXPECT_FALSE(bad.Invert());
    EXPECT_EQ(bad.a, 1);
  }
}

TEST(TransformMatrix, QuarterTurnsAreExact) {
  const CRect box(10, 20, 0, 0);
  const std::pair<int, CRect> cases[] = {{450, {-20, 0, 0, 10}}, {180, {-10, -20, 0, 0}}, {-90, {0, -10, 20, 0}}};
  for (const auto& [degrees, bounds] : cases) {
    CTransformMatrix matrix;
    matrix.Rotate(degrees);
    EXPECT_TRUE(matrix.IsRectilinear());
    EXPECT_EQ(matrix.TransformRect(box), bounds);
    // Made from an angle and a box, the matrix also moves the turned box back to the origin.
    EXPECT_EQ(CTransformMatrix(degrees, box).TransformRect(box), CRect(0, 0, bounds.GetWidth(), bounds.GetHeight()));
  }
  CTransformMatrix oblique;
  oblique.Rotate(30);
  EXPECT_FALSE(oblique.IsRectilinear());
  EXPECT_DOUBLE_EQ(oblique.Map({1, 0}).y, 0.5);
  // An angle that is no quarter turn is ignored by this constructor, unlike by Rotate.
  EXPECT_TRUE(CTransformMatrix(45, box).IsIdentity());
}

TEST(TransformMatrix, OrientationsKeepTheUnitSquare) {
  CTransformMatrix matrix;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    matrix.SetOrientation(orientation);
    EXPECT_EQ(matrix.GetOrientation(), orientation);
    EXPECT_EQ(matrix.TransformRect({0, 0, 1, 1}), CRect(0, 0, 1, 1));
  }
  // The orientation is recognised without the shift that would bring the square back to its place.
  EXPECT_EQ(CTransformMatrix(0, -1, 1, 0, 0, 0).GetOrientation(), 6);
  matrix.SetOrientation(9);
  EXPECT_TRUE(matrix.IsIdentity());
}

TEST(Quadrilateral, SnapsOutwards) {
  CQuadrilateral upright(CRect(0.9, 0.9, 2.1, 3.1));
  upright.Transform({0, 1, -1, 0, 0, 0});
  upright.SnapToPixels();
  // The turn maps (x, y) to (-y, x), so x runs from -3.1 to -0.9 and snaps to -4 and 0.
  EXPECT_EQ(upright.bounds, CRect(-4, 0, 0, 3));

  CQuadrilateral diamond({2.5, 0.9}, {4.1, 2.4}, {2.5, 4.1}, {0.9, 2.6});
  diamond.SnapToPixels();
  // Only the outermost coordinates move outwards, such as 4.1 to 5 and 0.9 to 0; those between
  // round to the nearest, 2.4 to 2 and 2.6 to 3.
  EXPECT_THAT(diamond.points, ElementsAre(CPoint(3, 0), CPoint(5, 2), CPoint(3, 5), CPoint(0, 3)));
}

TEST(Path, OpensSubpathsAsNeeded) {
  ZEB::CPath path;
  // Closing an empty path adds nothing, and a line without a start opens a subpath at its own end
  // point.
  path.Close();
  path.LineTo(1, 1);
  path.MoveTo(2, 2);
  // Of two moves in a row the later one replaces the earlier.
  path.MoveTo(3, 3);
  path.Close();
  // Drawing on after a close opens a new subpath where the closed one began, at (3, 3).
  path.Bezier2To(4, 4, 5, 5);
  path.Close();
  path.LineTo(6, 6);
  const TPathPoint expected[] = {{1, 1, Move},    {1, 1, Line},          {3, 3, Move}, {3, 3, Line, true}, {3, 3, Move},
                                 {4, 4, Bezier2}, {5, 5, Bezier2, true}, {3, 3, Move}, {6, 6, Line}};
  EXPECT_THAT(path.GetPoints(), testing::ElementsAreArray(expected));
}

TEST(Path, Bounds) {
  ZEB::CPath path;
  EXPECT_EQ(path.GetBoundingBox(), CRect());
  // A negative width reaches to the left: x runs from 5 - 2 = 3 to 5.
  path.AddRectangle(5, 7, -2, 3);
  EXPECT_EQ(path.GetBoundingBox(), CRect(3, 7, 5, 10));
  EXPECT_EQ(path.GetBoundingBox(2, 1), CRect());
  EXPECT_EQ(path.GetBoundingBox(3, 4), CRect(0, 0, 5, 10));
  EXPECT_EQ(path.GetTransformedBoundingBox({-1, 0, 0, 2, 0, 0}), CRect(-5, 14, -3, 20));
}

}  // namespace
