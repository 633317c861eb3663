// SPDX-License-Identifier: Apache-2.0
#include "render/ren/surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "render/ren/span_generator.h"
#include "render/ren/transparent_surface.h"

namespace REN {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using TBytes = std::vector<uint8_t>;
using TGroup = CTransparentSurface::TGroup;
using TStart = CSurface::TStart;

ZEB::CObjectPtr<CTransparentSurface> Transparent(uint32_t components, uint32_t width = 1,
                                                 TGroup group = TGroup::eNonKnockout,
                                                 TStart start = TStart::eTransparent) {
  return ZEB::MakeObject<CTransparentSurface>(nullptr, false, group, start, nullptr, width, 1, components);
}

TBytes PixelAt(const CSurface& surface, uint32_t x, uint32_t y = 0) {
  const uint8_t* pixel = surface.GetRow(y).data() + x * surface.GetPixelSize();
  return TBytes(pixel, pixel + surface.GetPixelSize());
}

// Writes the same pixel over the whole first row.
void Paint(ISurface& surface, const TBytes& pixel) {
  TBytes pixels;
  for (uint32_t x = 0; x < surface.GetWidth(); ++x) pixels.insert(pixels.end(), pixel.begin(), pixel.end());
  surface.WriteSpan({0, static_cast<int32_t>(surface.GetWidth()), 255}, 0, pixels);
}

TEST(Surfaces, StartWhiteWhenOpaqueAndEmptyOtherwise) {
  const CSurface opaque(nullptr, nullptr, 3, 2, 3);
  EXPECT_EQ(opaque.GetStride(), 12u);
  EXPECT_THAT(opaque.GetData(), Each(255));
  const auto transparent = Transparent(3, 3);
  EXPECT_EQ(transparent->GetPixelSize(), 5u);
  EXPECT_EQ(transparent->GetStride(), 16u);
  EXPECT_THAT(transparent->GetData(), Each(0));
  const CSoftMask mask(*transparent);
  EXPECT_EQ(mask.GetWidth(), 3u);
  EXPECT_EQ(mask.GetPixelSize(), 1u);
  EXPECT_THAT(mask.GetData(), Each(255));
}

TEST(Surfaces, CopyPlainSpans) {
  CSurface surface(nullptr, nullptr, 4, 2, 1);
  surface.WriteSpan({-1, 4, 255}, 1, TBytes{1, 2, 3, 4});
  surface.WriteSpan({3, 5, 255}, 0, TBytes{9, 9, 9, 9, 9});
  surface.WriteSpan({0, 4, 255}, 2, TBytes{7, 7, 7, 7});
  EXPECT_THAT(surface.GetRow(0), ElementsAre(255, 255, 255, 9));
  EXPECT_THAT(surface.GetRow(1), ElementsAre(2, 3, 4, 255));
}

TEST(TransparentSurfaces, MixCoverageIntoAnOpaquePage) {
  auto page = Transparent(3, 1, TGroup::eNonKnockout, TStart::eOpaque);
  page->SetOpaque(true);
  page->SetConstantAlpha(0.25, true);
  page->SetBlendMode(static_cast<uint32_t>(TBlendMode::eMultiply));
  Paint(*page, {128, 128, 0, 100, 255});
  // Alpha and blend mode do not count on a page: half the colour, half the white; alpha stays.
  EXPECT_THAT(PixelAt(*page, 0), ElementsAre(255, 255, 127, 177, 255));
  page->SetAntiAlias(false);
  Paint(*page, {1, 1, 10, 20, 30});
  EXPECT_THAT(PixelAt(*page, 0), ElementsAre(255, 255, 10, 20, 30));
}

TEST(TransparentSurfaces, AccumulateAlphaAndShape) {
  auto group = Transparent(3);
  Paint(*group, {128, 128, 10, 20, 30});
  EXPECT_THAT(PixelAt(*group, 0), ElementsAre(128, 128, 10, 20, 30));
  Paint(*group, {128, 128, 10, 20, 30});
  EXPECT_THAT(PixelAt(*group, 0), ElementsAre(192, 192, 10, 20, 30));

  auto halves = Transparent(1);
  halves->SetConstantAlpha(0.5, false);
  EXPECT_EQ(halves->GetConstantAlpha(), 128u);
  EXPECT_EQ(halves->GetConstantShape(), 255u);
  Paint(*halves, {255, 255, 40});
  EXPECT_THAT(PixelAt(*halves, 0), ElementsAre(128, 255, 40));
}

TEST(TransparentSurfaces, ApplySoftMasks) {
  auto group = Transparent(1, 2);
  CSoftMask mask(*group);
  mask.GetRow(0)[0] = 0;
  mask.GetRow(0)[1] = 128;
  group->SetSoftMask(&mask, true);
  Paint(*group, {255, 255, 90});
  EXPECT_THAT(PixelAt(*group, 0), ElementsAre(0, 0, 0));
  EXPECT_THAT(PixelAt(*group, 1), ElementsAre(128, 128, 90));
}

TEST(TransparentSurfaces, KnockOutEarlierObjects) {
  auto knockout = Transparent(1, 1, TGroup::eKnockout);
  auto plain = Transparent(1);
  for (ISurface* surface : {static_cast<ISurface*>(knockout.Get()), static_cast<ISurface*>(plain.Get())}) {
    Paint(*surface, {255, 255, 200});
    Paint(*surface, {128, 255, 0});
  }
  // The second object's full shape replaces the first: alpha 128 of pure black.
  EXPECT_THAT(PixelAt(*knockout, 0), ElementsAre(128, 255, 0));
  EXPECT_THAT(PixelAt(*plain, 0), ElementsAre(255, 255, 99));
}

TEST(TransparentSurfaces, MapWrittenPixelsThroughTransferTables) {
  std::array<uint8_t, 1024> tables{};
  for (int i = 0; i < 256; ++i) {
    tables[i] = 1;
    tables[256 + i] = 2;
    tables[512 + i] = 3;
    tables[768 + i] = 255 - i;
  }
  auto gray = Transparent(1, 2);
  gray->SetTransferTables(tables.data());
  gray->WriteSpan({0, 1, 255}, 0, TBytes{255, 255, 40});
  EXPECT_THAT(gray->GetRow(0).first(6), ElementsAre(255, 255, 215, 0, 0, 0));
  auto rgb = Transparent(3);
  rgb->SetTransferTables(tables.data());
  Paint(*rgb, {255, 255, 40, 50, 60});
  EXPECT_THAT(PixelAt(*rgb, 0), ElementsAre(255, 255, 1, 2, 3));
}

TEST(TransparentSurfaces, FlattenOntoWhite) {
  auto group = Transparent(3, 3);
  group->WriteSpan({1, 2, 255}, 0, TBytes{255, 255, 10, 20, 30, 128, 128, 0, 0, 0});
  group->FlattenOnWhite();
  EXPECT_THAT(PixelAt(*group, 0), ElementsAre(255, 255, 255, 255, 255));
  EXPECT_THAT(PixelAt(*group, 1), ElementsAre(255, 255, 10, 20, 30));
  EXPECT_THAT(PixelAt(*group, 2), ElementsAre(255, 255, 127, 127, 127));
}

TEST(TransparentSurfaces, FillWithAColour) {
  auto starts =
      ZEB::MakeObject<CTransparentSurface>(nullptr, true, TGroup::eNonKnockout, TStart::eTransparent, nullptr, 2, 1, 3);
  CRasterColor color;
  const double values[] = {1.0, 0.5, 0.0};
  color.FromDoubles(3, values);
  EXPECT_THAT(color.components, ElementsAre(255, 128, 0, 0, 0, 0, 0, 0));
  starts->Fill(color);
  EXPECT_THAT(PixelAt(*starts, 1), ElementsAre(255, 255, 255, 128, 0));
  auto empty = Transparent(3);
  empty->Fill(color);
  EXPECT_THAT(PixelAt(*empty, 0), ElementsAre(0, 255, 255, 128, 0));
}

// A non-isolated group starts from its backdrop's colour and composites with the backdrop's alpha; removing the
// backdrop afterwards leaves the group's own contribution.
TEST(TransparentSurfaces, StartFromTheBackdropOfANonIsolatedGroup) {
  auto backdrop = Transparent(1, 2);
  Paint(*backdrop, {128, 128, 200});
  EXPECT_THAT(PixelAt(*backdrop, 0), ElementsAre(128, 128, 200));
  auto group = Transparent(1, 2);
  group->SetBackdrop(backdrop);
  EXPECT_THAT(PixelAt(*group, 0), ElementsAre(0, 0, 200));
  group->WriteSpan({0, 1, 255}, 0, TBytes{128, 128, 0});
  // αt = 128 + 128 - 64 = 192; t = 128 * 255 / 192 = 170; C = div255(0 * 170 + 200 * 85) = 66.
  EXPECT_THAT(PixelAt(*group, 0), ElementsAre(128, 128, 66));
  CTransparentSurface copy(nullptr, false, TGroup::eNonKnockout, TStart::eTransparent, nullptr, 2, 1, 1);
  copy.CopyFrom(*group, 0, 0);
  // Alpha and shape united with the backdrop's: 128 + 128 - 64.
  EXPECT_THAT(PixelAt(copy, 0), ElementsAre(192, 192, 66));
  EXPECT_THAT(PixelAt(copy, 1), ElementsAre(128, 128, 200));
  group->RemoveBackdrop();
  // t = 128 * 255 / 128 - 128 = 127: C = 66 + div255((66 - 200) * 127), held at 0.
  EXPECT_THAT(PixelAt(*group, 0), ElementsAre(128, 128, 0));
  // Where the group painted nothing its colour is the backdrop's, which has nothing to remove.
  EXPECT_THAT(PixelAt(*group, 1), ElementsAre(0, 0, 200));
}

// Over the same backdrop (alpha 128, gray 200), each kind of group composites an opaque black object and then a
// half-transparent gray one by the weights of its own case; a knockout group lets the second replace the first.
TEST(TransparentSurfaces, CompositeOverABackdropByTheKindOfGroup) {
  struct TCase {
    TGroup group;
    TBlendMode mode;
    TBytes expected;
  };
  const TCase cases[] = {
      // The second object composites over the first, which covers the backdrop.
      {TGroup::eNonKnockout, TBlendMode::eNormal, {255, 255, 50}},
      {TGroup::eKnockout, TBlendMode::eNormal, {128, 255, 132}},
      // B(200, 100) = 78 against the backdrop's colour in a knockout group, against the group's own otherwise.
      {TGroup::eKnockout, TBlendMode::eMultiply, {128, 255, 124}},
  };
  for (const TCase& row : cases) {
    auto backdrop = Transparent(1);
    Paint(*backdrop, {128, 128, 200});
    auto group = Transparent(1, 1, row.group);
    group->SetBackdrop(backdrop);
    group->SetBlendMode(static_cast<uint32_t>(row.mode));
    Paint(*group, {255, 255, 0});
    Paint(*group, {128, 255, 100});
    EXPECT_THAT(PixelAt(*group, 0), ElementsAreArray(row.expected)) << static_cast<int>(row.mode);
  }

  // One object in Multiply over the backdrop alone: weights 85, 84 and 85 of B, the source and the backdrop colour.
  auto backdrop = Transparent(1);
  Paint(*backdrop, {128, 128, 200});
  auto group = Transparent(1);
  group->SetBackdrop(backdrop);
  group->SetBlendMode(static_cast<uint32_t>(TBlendMode::eMultiply));
  Paint(*group, {128, 128, 100});
  EXPECT_THAT(PixelAt(*group, 0), ElementsAre(128, 128, 125));
}

// The non-separable modes blend the first three components; a fourth (CMYK) is the backdrop's, but the source's for
// Luminosity.
TEST(TransparentSurfaces, KeepTheFourthComponentOfNonSeparableModes) {
  for (const auto& [mode, black] : {std::pair(TBlendMode::eHue, 40), std::pair(TBlendMode::eSaturation, 40),
                                    std::pair(TBlendMode::eColor, 40), std::pair(TBlendMode::eLuminosity, 80)}) {
    auto cmyk = Transparent(4);
    Paint(*cmyk, {255, 255, 10, 20, 30, 40});
    cmyk->SetBlendMode(static_cast<uint32_t>(mode));
    Paint(*cmyk, {255, 255, 50, 60, 70, 80});
    EXPECT_EQ(PixelAt(*cmyk, 0)[5], black) << static_cast<int>(mode);
  }
}

TEST(TransparentSurfaces, CopyFromAnOffset) {
  auto source = Transparent(1, 3);
  source->WriteSpan({0, 3, 255}, 0, TBytes{1, 1, 10, 2, 2, 20, 3, 3, 30});
  CTransparentSurface copy(nullptr, false, TGroup::eNonKnockout, TStart::eTransparent, nullptr, 3, 2, 1);
  copy.CopyFrom(*source, 1, 0);
  EXPECT_THAT(PixelAt(copy, 0), ElementsAre(2, 2, 20));
  EXPECT_THAT(PixelAt(copy, 1), ElementsAre(3, 3, 30));
  EXPECT_THAT(PixelAt(copy, 0, 1), ElementsAre(0, 0, 0));
  copy.CopyFrom(*source, 7, 0);
}

}  // namespace
}  // namespace REN
