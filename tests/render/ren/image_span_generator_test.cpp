// SPDX-License-Identifier: Apache-2.0
#include "render/ren/image_span_generator.h"

#include <vector>

#include "color/color_fixture.h"
#include "render/ren/color_transform.h"
#include "render/ren/transparent_surface.h"

namespace REN {
namespace {

using Support::TBytes;
using testing::Each;
using testing::ElementsAre;
using TImageGenerator = CImageSpanGenerator<CImageAccessor>;
using TPatternGenerator = CImageSpanGenerator<CPatternAccessor>;
using TGroup = CTransparentSurface::TGroup;
using TStart = CSurface::TStart;

constexpr TImageFlags kNone;

// An image of `width` x `height` device pixels at the origin.
CTransformMatrix Placed(double width, double height) { return {width, 0, 0, height, 0, 0}; }

class ImageSampling : public Support::CColorFixture {
 protected:
  // A surface whose row y holds `rows[y]`.
  ZEB::CObjectPtr<CSurface> Source(uint32_t width, const std::vector<TBytes>& rows, const char* space = nullptr,
                                   uint32_t components = 1) {
    auto surface = ZEB::MakeObject<CSurface>(&m_cache, space ? Space(space) : nullptr, width,
                                             static_cast<uint32_t>(rows.size()), components);
    for (size_t y = 0; y < rows.size(); ++y) std::ranges::copy(rows[y], surface->GetRow(y).begin());
    return surface;
  }
  ZEB::CObjectPtr<CTransparentSurface> Target(const char* space, uint32_t width = 8) {
    return ZEB::MakeObject<CTransparentSurface>(&m_cache, false, TGroup::eNonKnockout, TStart::eTransparent,
                                                Space(space), width, 1, 0);
  }

  CColorTransformCache m_cache;
};

TEST_F(ImageSampling, ChooseTheSamplingByScale) {
  const struct {
    uint32_t size;
    double device;
    TImageFlags flags;
    bool transparent;
    TSampling sampling;
    int32_t radius;
  } kCases[] = {
      // A 2 x 2 image at 100 x 100 stays blocky unless it asks to be interpolated.
      {2, 100, {TImageFlag::eFilter}, false, TSampling::eNearest, 0},
      {2, 100, {TImageFlag::eInterpolate}, false, TSampling::eBilinear, 0},
      // Enlarged less than twice: interpolated anyway, but never a surface with alpha.
      {100, 150, kNone, false, TSampling::eBilinear, 0},
      {100, 150, kNone, true, TSampling::eNearest, 0},
      {1000, 100, {TImageFlag::eFilter}, false, TSampling::eGaussian, 7},
      {1000, 100, {TImageFlag::eFilter, TImageFlag::eBoxFilter}, false, TSampling::eBox, 5},
      {1000, 100, kNone, false, TSampling::eNearest, 0},
      // Radii stop at 7.
      {1000, 50, {TImageFlag::eFilter}, false, TSampling::eGaussian, 7},
      {300, 100, {TImageFlag::eFilter}, false, TSampling::eGaussian, 2},
      {300, 200, {TImageFlag::eFilter}, true, TSampling::eNearest, 0},
      {300, 100, {TImageFlag::eFilter}, true, TSampling::eGaussian, 2},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(testing::Message() << test.size << " at " << test.device << ", transparent " << test.transparent);
    const auto source = ZEB::MakeObject<CSurface>(
        nullptr, test.transparent ? CSurface::TAlpha::eAlphaAndShape : CSurface::TAlpha::eNone, TStart::eOpaque,
        nullptr, test.size, test.size, 1);
    const TImageGenerator generator(nullptr, source,
                                    CImageAccessor(test.size, test.size, Placed(test.device, test.device)), test.flags);
    EXPECT_EQ(generator.GetSampling(), test.sampling);
    EXPECT_EQ(generator.GetRadiusX(), test.radius);
    EXPECT_EQ(generator.GetRadiusY(), test.radius);
  }
}

TEST_F(ImageSampling, RepeatOrDropTheEdges) {
  const auto source = Source(2, {{10, 20}, {30, 40}});
  // Drawn at (2, 0) to (6, 4): pixels 0, 1, 6 and 7 lie outside.
  const CImageAccessor accessor(2, 2, CTransformMatrix(4, 0, 0, 4, 2, 0));
  TImageGenerator clamped(nullptr, source, accessor, kNone);
  EXPECT_THAT(clamped.Generate(0, {0, 8, 255}), ElementsAre(10, 10, 10, 10, 20, 20, 20, 20));
  EXPECT_THAT(clamped.Generate(3, {0, 8, 255}), ElementsAre(30, 30, 30, 30, 40, 40, 40, 40));
  TImageGenerator dropped(nullptr, source, accessor, TImageFlag::eNoClamp);
  EXPECT_THAT(dropped.Generate(0, {0, 8, 255}), ElementsAre(0, 0, 10, 10, 20, 20, 0, 0));
  EXPECT_THAT(dropped.Generate(4, {0, 8, 255}), Each(0));
  // Interpolated: rows 0 and 1 mix as 15 and 25, and the last column repeats its pixel.
  TImageGenerator smooth(nullptr, source, CImageAccessor(2, 2, Placed(4, 4)), TImageFlag::eInterpolate);
  EXPECT_THAT(smooth.Generate(0, {0, 4, 255}), ElementsAre(17, 22, 25, 25));
  EXPECT_THAT(smooth.Generate(3, {0, 4, 255}), ElementsAre(32, 37, 40, 40));
  // Coverage 0 gives nothing.
  EXPECT_THAT(smooth.Generate(0, {0, 4, 0}), Each(0));
}

TEST_F(ImageSampling, AverageReducedSources) {
  std::vector<TBytes> rows(4, TBytes{0, 0, 0, 0});
  rows[1][1] = rows[1][2] = rows[2][1] = rows[2][2] = 255;
  const auto source = Source(4, rows);
  TImageGenerator box(nullptr, source, CImageAccessor(4, 4, Placed(1, 1)),
                      {TImageFlag::eFilter, TImageFlag::eBoxFilter});
  ASSERT_EQ(box.GetRadiusX(), 2);
  // The centre (2, 2) and its 5 x 5 neighbours, edges repeated: 4 of the 25 are 255... and more by repetition.
  EXPECT_THAT(box.Generate(0, {0, 1, 255}), ElementsAre(255 * 4 / 25));
  TImageGenerator gauss(nullptr, source, CImageAccessor(4, 4, Placed(1, 1)), TImageFlag::eFilter);
  const uint8_t weighted = gauss.Generate(0, {0, 1, 255})[0];
  EXPECT_GT(weighted, 255 * 4 / 25);
  EXPECT_LT(weighted, 255);
}

// Averaged sampling holds every row and column of the average to the source: without clamping, a device pixel beyond
// the image still averages its nearest edge, where nearest sampling leaves it empty.
TEST_F(ImageSampling, AverageTheNearestEdgeWithoutClamping) {
  std::vector<TBytes> rows(4, TBytes{200, 200, 200, 200});
  const auto source = Source(4, rows);
  // Drawn at (2, 0) to (3, 1): device pixel 0 maps to column -6.
  const CImageAccessor accessor(4, 4, CTransformMatrix(1, 0, 0, 1, 2, 0));
  TImageGenerator averaged(nullptr, source, accessor, {TImageFlag::eFilter, TImageFlag::eNoClamp});
  ASSERT_EQ(averaged.GetSampling(), TSampling::eGaussian);
  EXPECT_THAT(averaged.Generate(0, {0, 4, 255}), ElementsAre(200, 200, 200, 200));
  TImageGenerator nearest(nullptr, source, accessor, TImageFlag::eNoClamp);
  EXPECT_THAT(nearest.Generate(0, {0, 4, 255}), ElementsAre(0, 0, 200, 0));
}

// Whole pixels are converted into the target whenever there is one, also between equal spaces.
TEST_F(ImageSampling, ConvertWholePixelsIntoTheTarget) {
  const auto gray = Source(2, {{10, 20}}, "/DeviceGray");
  const auto target = Target("/DeviceGray");
  TImageGenerator same(target.Get(), gray, CImageAccessor(2, 1, Placed(2, 1)), kNone);
  EXPECT_THAT(same.Generate(0, {0, 3, 200}), ElementsAre(200, 200, 10, 200, 200, 20, 200, 200, 20));
  const auto rgb = Target("/DeviceRGB");
  TImageGenerator converted(rgb.Get(), gray, CImageAccessor(2, 1, Placed(2, 1)), TImageFlag::eNoClamp);
  EXPECT_THAT(converted.Generate(0, {1, 2, 255}), ElementsAre(255, 255, 20, 20, 20, 0, 0, 0, 0, 0));
  // A source with alpha keeps its own, scaled by the span's coverage.
  auto group = ZEB::MakeObject<CTransparentSurface>(&m_cache, false, TGroup::eNonKnockout, TStart::eTransparent,
                                                    Space("/DeviceGray"), 1, 1, 0);
  group->WriteSpan({0, 1, 255}, 0, TBytes{200, 100, 7});
  TImageGenerator fromGroup(rgb.Get(), group, CImageAccessor(1, 1, Placed(1, 1)), kNone);
  EXPECT_THAT(fromGroup.Generate(0, {0, 1, 255}), ElementsAre(200, 100, 7, 7, 7));
  EXPECT_THAT(fromGroup.Generate(0, {0, 1, 128}), ElementsAre(100, 50, 7, 7, 7));
  // Without a target: the coverage byte of each pixel, or the whole pixels when asked.
  TImageGenerator coverage(nullptr, group, CImageAccessor(1, 1, Placed(1, 1)), kNone);
  EXPECT_THAT(coverage.Generate(0, {0, 2, 255}), ElementsAre(200, 200));
  TImageGenerator whole(nullptr, group, CImageAccessor(1, 1, Placed(1, 1)), kNone, TUntargeted::ePixels);
  EXPECT_THAT(whole.Generate(0, {0, 1, 255}), ElementsAre(200, 100, 7));
}

TEST_F(ImageSampling, TilePatternCells) {
  // A 2 x 1 cell raster, one tile pixel per cell unit, in a box of 2 x 1 with steps of 3 x 1: column 2 is a gap,
  // except that a point exactly at the cell's width is inside.
  const auto tile = Source(2, {{100, 200}});
  const PDF::CRect box(0, 0, 2, 1);
  const CTransformMatrix identity;
  const auto pattern = [&](double xStep, TImageFlags flags) {
    return TPatternGenerator(nullptr, tile, CPatternAccessor(identity, identity, box, xStep, 1), flags);
  };
  EXPECT_THAT(pattern(3, kNone).Generate(0, {0, 7, 255}), ElementsAre(100, 200, 200, 100, 200, 200, 100));
  const CPatternAccessor gap(identity, identity, box, 3, 1);
  EXPECT_TRUE(gap.Map(2, 0));
  EXPECT_FALSE(gap.Map(2.5, 0));
  EXPECT_TRUE(gap.Map(3.2, 0));
  TPatternGenerator halves(nullptr, tile, CPatternAccessor(identity, CTransformMatrix(2, 0, 0, 1, 0, 0), box, 3, 1),
                           kNone);
  EXPECT_THAT(halves.Generate(0, {0, 7, 255}), ElementsAre(100, 100, 200, 200, 200, 0, 100));
  // A step equal to the box leaves no gap; a negative step tiles as its size does.
  EXPECT_THAT(pattern(2, kNone).Generate(0, {0, 5, 255}), ElementsAre(100, 200, 100, 200, 100));
  EXPECT_THAT(pattern(-2, kNone).Generate(0, {-3, 5, 255}), ElementsAre(200, 100, 200, 100, 200));
  TPatternGenerator bilinear(nullptr, tile, CPatternAccessor(identity, CTransformMatrix(2, 0, 0, 1, 0, 0), box, 3, 1),
                             TImageFlag::eInterpolate);
  EXPECT_EQ(bilinear.GetSampling(), TSampling::eBilinear);
  // Bilinear sampling samples the gap too, clamped into the tile.
  EXPECT_NE(bilinear.Generate(0, {5, 1, 255})[0], 0);
}

// The scale is that of the way from device pixels into cell space and on into the tile raster. A cell drawn turned by a
// quarter and squeezed to half its width on the device: a device pixel to the right crosses two tile rows.
TEST(PatternAccessor, ScalesAlongTheWayFromDevicePixelsToTheTile) {
  const CTransformMatrix quarterTurn(0, 1, -1, 0, 0, 0);
  const CTransformMatrix halfAsWide(0.5, 0, 0, 1, 0, 0);
  const CPatternAccessor accessor(quarterTurn, halfAsWide, PDF::CRect(0, 0, 1, 1), 1, 1);
  double sx = 0;
  double sy = 0;
  accessor.GetScale(sx, sy);
  EXPECT_DOUBLE_EQ(sx, 1);
  EXPECT_DOUBLE_EQ(sy, 2);
}

}  // namespace
}  // namespace REN
