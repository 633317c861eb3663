// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/shading_generators.h"

#include <vector>

#include "base/error_codes.h"
#include "color/color_fixture.h"
#include "render/erei/col_gen.h"
#include "render/erei/shading_stream.h"
#include "render/ren/color_transform.h"
#include "render/ren/transparent_surface.h"
#include "render/shading_fixture.h"

namespace PDF {
namespace {

using testing::ElementsAre;
using TGroup = REN::CTransparentSurface::TGroup;
using TStart = REN::CSurface::TStart;

// Entry k of the table is the RGB pixel (k, 0, 0) with alpha and shape 255.
std::vector<uint8_t> RampTable(size_t entrySize) {
  std::vector<uint8_t> table(kColorTableSize * entrySize);
  for (size_t k = 0; k < kColorTableSize; ++k) {
    table[k * entrySize] = table[k * entrySize + 1] = 255;
    table[k * entrySize + 2] = static_cast<uint8_t>(k);
  }
  return table;
}

class ShadingGenerators : public Support::CColorFixture {
 protected:
  ZEB::CObjectPtr<REN::CTransparentSurface> Target(const char* space, uint32_t width = 8, uint32_t height = 8) {
    return ZEB::MakeObject<REN::CTransparentSurface>(&m_cache, false, TGroup::eNonKnockout, TStart::eTransparent,
                                                     Space(space), width, height, 0);
  }
  // The red byte of pixel i of a span of RGB pixels.
  static uint8_t RedOf(std::span<const uint8_t> pixels, size_t i) { return pixels[i * 5 + 2]; }

  REN::CColorTransformCache m_cache;
};

TEST_F(ShadingGenerators, AxialShadingsChooseTheirTableEntry) {
  const auto target = Target("/DeviceRGB");
  const std::vector<uint8_t> table = RampTable(kAxialTableEntry);
  // Two axis points in one place: every pixel has t = 0.
  CType2ShadingPatternGenerator point(*target, Space("/DeviceRGB"), {}, {}, {}, {5, 5, 5, 5}, {false, false}, table);
  EXPECT_THAT(point.Generate(3, {0, 1, 77}), ElementsAre(77, 77, 0, 0, 0));

  // Along x over [0, 1], a device pixel being half a unit: pixel 3 lies at t = 1.5.
  const CTransformMatrix half(0.5, 0, 0, 0.5, 0, 0);
  CType2ShadingPatternGenerator extended(*target, Space("/DeviceRGB"), {}, half, {}, {0, 0, 1, 0}, {false, true},
                                         table);
  const std::span<const uint8_t> pixels = extended.Generate(0, {0, 4, 100});
  EXPECT_EQ(RedOf(pixels, 1), 127);
  EXPECT_THAT(pixels.subspan(15, 5), ElementsAre(100, 100, 255, 0, 0));
  // Without the extension it gets the background, or stays transparent without one.
  CType2ShadingPatternGenerator cut(*target, Space("/DeviceRGB"), {}, half, DOC::CColor{0, 0, 1}, {0, 0, 1, 0},
                                    {false, false}, table);
  EXPECT_THAT(cut.Generate(0, {3, 1, 100}), ElementsAre(255, 255, 0, 0, 255));
  CType2ShadingPatternGenerator bare(*target, Space("/DeviceRGB"), {}, half, {}, {0, 0, 1, 0}, {false, false}, table);
  EXPECT_THAT(bare.Generate(0, {3, 1, 100}), ElementsAre(0, 0, 0, 0, 0));
  // A box leaves what lies outside it transparent, whatever the extension.
  CType2ShadingPatternGenerator boxed(*target, Space("/DeviceRGB"), {0, 0, 1, 1}, half, {}, {0, 0, 1, 0}, {true, true},
                                      table);
  EXPECT_THAT(boxed.Generate(0, {3, 1, 100}), ElementsAre(0, 0, 0, 0, 0));
  // An axis so short that its reciprocal overflows: t is infinite beside its start and undefined on it, where the
  // pixel stays transparent.
  CType2ShadingPatternGenerator tiny(*target, Space("/DeviceRGB"), {}, {}, {}, {0, 0, 1e-160, 0}, {true, true}, table);
  const std::span<const uint8_t> around = tiny.Generate(0, {-1, 3, 255});
  EXPECT_EQ(RedOf(around, 0), 0);
  EXPECT_THAT(around.subspan(5, 5), ElementsAre(0, 0, 0, 0, 0));
  EXPECT_EQ(RedOf(around, 2), 255);
}

TEST_F(ShadingGenerators, RadialShadingsSolveForTheLargestCircle) {
  const auto target = Target("/DeviceRGB");
  const std::vector<uint8_t> table = RampTable(kRadialTableEntry);
  // The circles grow as fast as their centres move (a = 0): only the circle of s = 1 passes through (2, 0).
  CType3ShadingPatternGenerator cone(*target, Space("/DeviceRGB"), {}, {}, {}, {0, 0, 0, 1, 0, 1}, {false, false},
                                     table);
  const auto roots = cone.Solve(2, 0);
  ASSERT_EQ(roots.count, 1);
  EXPECT_DOUBLE_EQ(roots.s[0], 1);
  EXPECT_THAT(cone.Generate(0, {2, 1, 255}), ElementsAre(255, 255, 255, 0, 0));

  // Concentric circles of radius 1 to 3 about (0, 0): the pixel (2, 0) lies on the middle one.
  CType3ShadingPatternGenerator rings(*target, Space("/DeviceRGB"), {}, {}, {}, {0, 0, 1, 0, 0, 3}, {false, false},
                                      table);
  EXPECT_EQ(RedOf(rings.Generate(0, {2, 1, 255}), 0), 127);

  // Where no circle passes, the background.
  CType3ShadingPatternGenerator apart(*target, Space("/DeviceRGB"), {}, {}, DOC::CColor{0, 1, 0}, {0, 0, 1, 10, 0, 1},
                                      {true, true}, table);
  EXPECT_EQ(apart.Solve(5, 5).count, 0);
  EXPECT_THAT(apart.Generate(5, {5, 1, 255}), ElementsAre(255, 255, 0, 255, 0));
}

TEST_F(ShadingGenerators, FunctionShadingsPaintTheirDomain) {
  const auto target = Target("/DeviceGray", 4, 1);
  const std::string function = "<</FunctionType 2/Domain[0 100]/C0[0]/C1[1]/N 1>>";
  // Reversed domains hold no point: only the background shows.
  CType1ShadingPatternGenerator reversed(*target, Space("/DeviceGray"), {}, DOC::CColor{0.5}, {1, 0, 0, 1},
                                         CFunction::Create(Parse(function)));
  EXPECT_THAT(reversed.Generate(0, {0, 1, 255}), ElementsAre(255, 255, 127));
  CType1ShadingPatternGenerator missing(*target, Space("/DeviceGray"), {}, {}, {0, 1, 0, 1}, nullptr);
  EXPECT_THAT(missing.Generate(0, {0, 2, 255}), ElementsAre(0, 0, 0, 0, 0, 0));
}

TEST_F(ShadingGenerators, GouraudTrianglesInterpolateTheirCorners) {
  const auto gray = Target("/DeviceGray", 16, 16);
  CGouraudSpanGenerator gouraud(*gray, Space("/DeviceGray"));
  // Three corners on one row between pixel rows: no row crosses an edge.
  gouraud.SetTriangle({{0, 1.5}, DOC::CColor{0}}, {{8, 1.5}, DOC::CColor{1}}, {{4, 1.5}, DOC::CColor{1}});
  EXPECT_TRUE(gouraud.Generate(1, {0, 8, 255}).empty());
  EXPECT_TRUE(gouraud.Generate(2, {0, 8, 255}).empty());

  // From black on the left to white on the right, one colour byte per pixel after alpha and shape.
  gouraud.SetTriangle({{0, 0}, DOC::CColor{0}}, {{10, 0}, DOC::CColor{1}}, {{0, 10}, DOC::CColor{0}});
  const std::span<const uint8_t> row = gouraud.Generate(0, {0, 12, 255});
  ASSERT_EQ(row.size(), 36u);
  EXPECT_THAT(row.subspan(0, 3), ElementsAre(255, 255, 0));
  EXPECT_THAT(row.subspan(15, 3), ElementsAre(255, 255, 127));
  EXPECT_THAT(row.subspan(30, 3), ElementsAre(255, 255, 255));
  EXPECT_THAT(row.subspan(33, 3), ElementsAre(0, 0, 0));
  EXPECT_TRUE(gouraud.Generate(11, {0, 12, 255}).empty());
}

TEST_F(ShadingGenerators, MeshRastersCoverTheBoxAtDeviceResolution) {
  const auto target = Target("/DeviceRGB");
  const auto tiny = CGenericShadingGenerator::Create(*target, Space("/DeviceRGB"), {0, 0, 0.1, 0.3}, {}, {});
  EXPECT_EQ(tiny->GetRaster().GetWidth(), 1u);
  EXPECT_EQ(tiny->GetRaster().GetHeight(), 1u);
  // Indexed spaces draw their base; a background fills the raster.
  const auto indexed = CGenericShadingGenerator::Create(*target, Space("[/Indexed/DeviceRGB 1<ff000000ff00>]"),
                                                        {10, 10, 30, 20}, {2, 0, 0, 2, 0, 0}, DOC::CColor{1});
  const REN::CTransparentSurface& raster = indexed->GetRaster();
  EXPECT_EQ(raster.GetWidth(), 40u);
  EXPECT_EQ(raster.GetHeight(), 20u);
  EXPECT_EQ(raster.GetComponents(), 3u);
  EXPECT_THAT(raster.GetRow(5).subspan(0, 5), ElementsAre(255, 255, 0, 255, 0));
  EXPECT_EQ(indexed->GetRasterMatrix().Map({30, 20}), CPoint(40, 20));
}

TEST_F(ShadingGenerators, MeshBoxesBeyondTheRasterBudgetAreReportedAndSkipped) {
  const auto target = Target("/DeviceRGB");
  const CObjectPtr shading = Parse(std::string("<<") + std::string(kMeshEntries) + "/ShadingType 4>>");
  auto mesh = ZEB::MakeObject<EREI::CShadingStream>(std::vector<uint8_t>{}, shading, Space("/DeviceRGB"),
                                                    EREI::TEdgeFlags::Yes, &m_errors);
  const EREI::CColGenCpuFactory factory(*target);
  EXPECT_FALSE(factory.CreateType4Shading(Space("/DeviceRGB"), {0, 0, 1e6, 1e6}, {}, {}, mesh));
  EXPECT_THAT(m_errors.Codes(), testing::Contains(ZEB_ERROR_MEMORY_ALLOCATE));
  EXPECT_TRUE(factory.CreateType4Shading(Space("/DeviceRGB"), {0, 0, 10, 10}, {}, {}, mesh));
}

}  // namespace
}  // namespace PDF
