// SPDX-License-Identifier: Apache-2.0
#include "annotations/annotation_fixture.h"

namespace PDF {
namespace {

TEST(AnnotationTransform, BringsTheGeometryAlong) {
  // The old rectangle is 100 by 100. Scaled by 0.5 and moved by (10, 20), the point (50, 50) goes
  // to (35, 45), and an odd number at the end is treated as an x. A lone vertex stays as it is.
  // The line is only moved, by (5, 7). Icons keep their own size and hang from the upper left
  // corner of the target, here (10, 300).
  const struct {
    std::string entries;
    CRect target;
    std::string key, saved;
  } cases[] = {
      {"/Polygon/Vertices[50 50 0 100]", {10, 20, 60, 70}, "Vertices", "[35 45 10 70]"},
      {"/Ink/InkList[[50 50 100]]", {10, 20, 60, 70}, "InkList", "[[35 45 60]]"},
      {"/Underline/QuadPoints[0 0 100 100]", {0, 0, 200, 50}, "QuadPoints", "[0 0 200 50]"},
      {"/PolyLine/Vertices[50 50]", {10, 20, 60, 70}, "Vertices", "[50 50]"},
      {"/Line/L[1 1 99 99]", {5, 7, 105, 107}, "L", "[6 8 104 106]"},
      {"/Text/Name/Comment", {10, 10, 200, 300}, "Rect", "[10 282 30 300]"},
      {"/Text", {10, 10, 200, 300}, "Rect", "[10 280 28 300]"},
      {"/FileAttachment", {10, 10, 200, 300}, "Rect", "[10 280 20 300]"},
      {"/Circle", {10, 10, 200, 300}, "Rect", "[10 10 200 300]"},
  };
  for (const auto& [entries, target, key, saved] : cases) {
    CAnnotatedPage page("/Rect[0 0 100 100]/Subtype" + entries);
    page.At().Transform(target);
    EXPECT_EQ(Show(page.At().Save()[key]), saved) << entries;
  }
}

// Drawn from their geometry, so drawn again; the others keep the form they have, and the placement fits it.
TEST(AnnotationTransform, RedrawsWhatItDrawsItself) {
  // The target is 50 by 25, so a form drawn anew has a box of that size at the origin. The 100 by
  // 50 box belongs to the form that the file supplies, and shows that it was kept.
  const struct {
    std::string entries, box;
  } cases[] = {
      {"/Square/C[0]", "[0 0 50 25]"},
      {"/Circle/C[0]", "[0 0 50 25]"},
      // The rectangle takes in the stroke.
      {"/Polygon/C[0]/Vertices[0 0 100 0 100 100]", "[0 0 52 27]"},
      {"/Ink/C[0]/InkList[[0 0 100 100]]", "[0 0 50 25]"},
      {"/Underline/C[0]/QuadPoints[0 100 100 100 0 0 100 0]", "[0 0 50 25]"},
      {"/FreeText/DA(/Helv 10 Tf)/Contents(a)", "[0 0 50 25]"},
      {"/PolyLine/C[0]/Vertices[0 0 100 100]/AP<</N 3 0 R>>", "[0 0 100 50]"},
      {"/Stamp/Name/Approved/AP<</N 3 0 R>>", "[0 0 100 50]"},
  };
  for (const auto& [entries, box] : cases) {
    SCOPED_TRACE(entries);
    CAnnotatedPage page("/Rect[0 0 100 100]/Subtype" + entries);
    EXPECT_TRUE(page.At().Transform({10, 20, 60, 45}));
    const CObjectPtr form = page.At().GetAppearance(TAppearanceKind::Normal);
    ASSERT_TRUE(form);
    EXPECT_EQ(Show(form["BBox"]), box);
    // The form in memory must also be the one that is saved.
    EXPECT_EQ(Show(page.At().Save()["AP"]["N"]), Show(form));
  }
}

TEST(AnnotationTransform, RefusesWhatTheShapeCannotTake) {
  // The highlight would lose its height. The line would grow from 100 to 101.5 in width, but it
  // can be moved and not stretched.
  const std::pair<std::string, CRect> cases[] = {{"/Highlight", {0, 5, 100, 5}}, {"/Line", {0, 0, 101.5, 100}}};
  for (const auto& [subtype, target] : cases) {
    CAnnotatedPage page("/Rect[0 0 100 100]/Subtype" + subtype);
    EXPECT_FALSE(page.At().Transform(target)) << subtype;
    // The refusal has to come before any change, or a failed call would leave a half transformed
    // annotation.
    EXPECT_FALSE(page.At().IsModified()) << subtype;
  }
}

TEST(AppearancePlacement, MapsTheBoxOntoTheRectangle) {
  const CRect rect(10, 10, 60, 35);
  const CObjectPtr form = MakeDictionary({{"BBox", MakeRealArray(std::vector<double>{0, 0, 100, 50})}});
  // The box is 100 by 50 and the rectangle 50 by 25, hence the scale of 0.5. The rotation of 90
  // has no effect without the NoRotate flag.
  EXPECT_EQ(CAnnotation::ComputeAppearanceMatrix(form, rect, 90, {}).appearanceMatrix,
            CTransformMatrix(0.5, 0, 0, 0.5, 10, 10));

  // The upper left corner stays where it is.
  const std::pair<int, CRect> upright[] = {
      {450, {10, 35, 35, 85}}, {180, {-40, 35, 10, 60}}, {-90, {-15, -15, 10, 35}}, {45, rect}};
  // 450 is a full turn and 90, so width and height change places: 25 by 50, turned about (10, 35).
  // An angle such as 45, which is no multiple of 90, leaves the rectangle alone.
  for (const auto& [rotation, target] : upright) {
    const auto placement = CAnnotation::ComputeAppearanceMatrix(form, rect, rotation, TAnnotationFlag::NoRotate);
    // The matrix of the form applies first and that of the appearance second; the other order
    // would give another place.
    const CTransformMatrix matrix = placement.formMatrix * placement.appearanceMatrix;
    EXPECT_EQ(placement.targetRect, target) << rotation;
    EXPECT_EQ(matrix.TransformRect({0, 0, 100, 50}), target) << rotation;
    EXPECT_EQ(matrix.Map({0, 50}), CPoint(10, 35)) << rotation;
  }

  // A box without area cannot be scaled to the rectangle. The scale becomes 0 instead of the
  // result of a division by zero.
  form.AddEntry("BBox", MakeArray());
  EXPECT_EQ(CAnnotation::ComputeAppearanceMatrix(form, rect, 0, {}).appearanceMatrix,
            CTransformMatrix(0, 0, 0, 0, 10, 10));
}

}  // namespace
}  // namespace PDF
