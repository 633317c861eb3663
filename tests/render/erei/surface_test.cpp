// SPDX-License-Identifier: Apache-2.0
#include "render/erei/surface.h"

#include <vector>

#include "color/color_fixture.h"
#include "render/erei/col_gen.h"
#include "render/ren/color_transform.h"
#include "render/ren/path_stream.h"
#include "render/ren/transparent_surface.h"

namespace EREI {
namespace {

using Support::TBytes;
using testing::Each;
using testing::ElementsAre;
using TGroup = REN::CTransparentSurface::TGroup;
using TStart = REN::CSurface::TStart;

// The tests paint a small square through CPU and OpenGL surfaces that wrap one shared 4 by 4
// raster, then read the raster's bytes to see what arrived. Each RGB pixel is five bytes: alpha,
// shape, red, green and blue. Colour generators come from a factory and are handed to FillPath, or
// are asked directly for the bytes of a span.
class PaintingSurfaces : public Support::CColorFixture {
 protected:
  PaintingSurfaces()
      : m_raster(ZEB::MakeObject<REN::CTransparentSurface>(&m_cache, false, TGroup::eNonKnockout, TStart::eTransparent,
                                                           Space("/DeviceRGB"), 4, 4, 0)) {
    // Covers pixels 1 and 2 in both directions and leaves a border of one pixel that must stay
    // untouched.
    m_square.AddRectangle(1, 1, 2, 2);
  }

  // Fills the square with a solid red through a painting surface of that kind.
  bool FillRed(ITransparentSurface& surface) {
    // The generator comes from the surface's own factory, so this suits only kinds whose factory
    // can make a solid.
    return surface.FillPath(m_square, REN::TFillRule::NonZero,
                            surface.GetColGenFactory()->CreateSolid(DOC::CColor{1, 0, 0}, Space("/DeviceRGB")));
  }

  TBytes PixelAt(uint32_t x, uint32_t y) const {
    // Neither coordinate is checked here, so both must be below 4 for this raster.
    const uint8_t* pixel = m_raster->GetRow(y).data() + x * m_raster->GetPixelSize();
    return TBytes(pixel, pixel + m_raster->GetPixelSize());
  }

  // Must stay declared before m_raster, whose constructor takes its address: members are
  // initialised in order of declaration.
  REN::CColorTransformCache m_cache;
  ZEB::CObjectPtr<REN::CTransparentSurface> m_raster;
  REN::CPathStream m_square;
};

TEST_F(PaintingSurfaces, ExistInTwoKinds) {
  // An unknown kind gives null instead of a surface, so callers have to test the result.
  EXPECT_FALSE(CreateSurface(static_cast<TSurfaceKind>(1), *m_raster, nullptr, 1));
  EXPECT_FALSE(CreateTransparentSurface(static_cast<TSurfaceKind>(1), *m_raster, nullptr, 1, {}));
  EXPECT_TRUE(CreateSurface(TSurfaceKind::eCpu, *m_raster, nullptr, 1));
  EXPECT_TRUE(CreateTransparentSurface(TSurfaceKind::eOpenGL, *m_raster, nullptr, 1, {}));
}

TEST_F(PaintingSurfaces, FillPathsWithTheirParameters) {
  const auto surface = CreateTransparentSurface(TSurfaceKind::eCpu, *m_raster, nullptr, 1, {});
  EXPECT_EQ(surface->GetRasterTarget(), m_raster.Get());
  surface->SetAlpha(0.5);
  surface->SetAlphaIsShape(false);
  EXPECT_TRUE(FillRed(*surface));
  // Alpha 0.5 of 255 rounds to 128. Because alpha does not count as shape, the second byte stays
  // 255.
  EXPECT_THAT(PixelAt(1, 1), ElementsAre(128, 255, 255, 0, 0));
  EXPECT_THAT(PixelAt(0, 0), Each(0));
  // A missing generator makes the fill fail.
  EXPECT_FALSE(surface->FillPath(m_square, REN::TFillRule::NonZero, nullptr));

  surface->Clear({});
  // A plain raster does not act as a soft mask; a soft mask of 0 leaves the raster as it is.
  REN::CSurface plain(nullptr, nullptr, 4, 4, 1);
  // If these zeros were used as a mask, the next fill would leave the pixel empty instead of full
  // red.
  std::ranges::fill(plain.GetData(), 0);
  surface->SetAlpha(1.0);
  surface->SetSoftMask(&plain);
  EXPECT_TRUE(FillRed(*surface));
  EXPECT_THAT(PixelAt(2, 2), ElementsAre(255, 255, 255, 0, 0));
  REN::CSoftMask mask(*m_raster);
  std::ranges::fill(mask.GetData(), 0);
  surface->SetSoftMask(&mask);
  // Difference of green over red would give yellow, 255, 255, 0, so a pixel that is still red
  // proves that the mask held the paint back. A fill that is masked out completely still returns
  // true.
  surface->SetBlendMode(static_cast<uint32_t>(REN::TBlendMode::eDifference));
  EXPECT_TRUE(surface->FillPath(m_square, REN::TFillRule::NonZero,
                                surface->GetColGenFactory()->CreateSolid(DOC::CColor{0, 1, 0}, Space("/DeviceRGB"))));
  EXPECT_THAT(PixelAt(2, 2), ElementsAre(255, 255, 255, 0, 0));
}

TEST_F(PaintingSurfaces, OfOpenGLDrawNothing) {
  const auto surface = CreateTransparentSurface(TSurfaceKind::eOpenGL, *m_raster, nullptr, 1, {});
  // The OpenGL factory makes no generators, so a CPU one supplies a usable solid. The refusal
  // below therefore comes from the surface and not from a null generator.
  const ZEB::CObjectPtr<CColGenFactory> cpu = ZEB::MakeObject<CColGenCpuFactory>(*m_raster);
  EXPECT_FALSE(surface->FillPath(m_square, REN::TFillRule::NonZero,
                                 cpu->CreateSolid(DOC::CColor{1, 0, 0}, Space("/DeviceRGB"))));
  EXPECT_THAT(m_raster->GetData(), Each(0));
  const auto plain = CreateSurface(TSurfaceKind::eOpenGL, *m_raster, nullptr, 1);
  CColGenFactory& factory = *plain->GetColGenFactory();
  EXPECT_FALSE(factory.CreateSolid(DOC::CColor{1}, Space("/DeviceGray")));
  EXPECT_FALSE(factory.CreateImage(m_raster, REN::CImageAccessor(4, 4, {}), {}));
  EXPECT_FALSE(
      factory.CreateMasked(cpu->CreateSolid(DOC::CColor{1}, nullptr), cpu->CreateSolid(DOC::CColor{1}, nullptr)));
  EXPECT_FALSE(plain->FillPath(m_square, REN::TFillRule::EvenOdd, cpu->CreateSolid(DOC::CColor{1}, nullptr)));
}

TEST_F(PaintingSurfaces, MakeColourGeneratorsOfEveryOwnKind) {
  const ZEB::CObjectPtr<CColGenFactory> factory = ZEB::MakeObject<CColGenCpuFactory>(*m_raster);
  auto tile = ZEB::MakeObject<REN::CTransparentSurface>(&m_cache, false, TGroup::eNonKnockout, TStart::eTransparent,
                                                        Space("/DeviceRGB"), 2, 2, 3);
  // Writes one pixel at the left of row 0, with alpha and shape 77 and colour 1, 2, 3. The rest of
  // the tile stays transparent.
  tile->WriteSpan({0, 1, 255}, 0, TBytes{77, 77, 1, 2, 3});
  const REN::CPatternAccessor accessor({}, {}, PDF::CRect(0, 0, 2, 2), 2, 2);
  // Uncoloured: one byte per pixel, the tile's alpha.
  const auto uncolored = factory->CreateUncoloredPattern(tile, accessor, REN::TImageFlag::eQuery);
  EXPECT_TRUE(uncolored->QueryFlag());
  // The tile repeats every 2 pixels, so the third pixel shows the first one again: 77, 0, 77.
  EXPECT_THAT(uncolored->GetSpanGenerator()->Generate(0, {0, 3, 255}), ElementsAre(77, 0, 77));
  const auto colored = factory->CreatePattern(tile, accessor, {});
  EXPECT_FALSE(colored->QueryFlag());
  // A coloured pattern returns whole pixels of five bytes, the same ones that were written to the
  // tile.
  EXPECT_THAT(colored->GetSpanGenerator()->Generate(0, {0, 1, 255}), ElementsAre(77, 77, 1, 2, 3));
  const auto red = factory->CreateSolid(DOC::CColor{1, 0, 0}, Space("/DeviceRGB"));
  const auto shaped = factory->CreateShaped(red, uncolored);
  EXPECT_TRUE(shaped->QueryFlag());
  // The colour is taken from the solid, and alpha and shape from the pattern. The pattern's query
  // flag shows on the combination as well.
  EXPECT_THAT(shaped->GetSpanGenerator()->Generate(0, {0, 1, 255}), ElementsAre(77, 77, 255, 0, 0));
  EXPECT_THAT(
      factory->CreateMasked(red, factory->CreateUncoloredImage(tile, REN::CImageAccessor(2, 2, {2, 0, 0, 2, 0, 0}), {}))
          ->GetSpanGenerator()
          ->Generate(0, {0, 1, 255}),
      ElementsAre(77, 77, 255, 0, 0));
  // Without a mask there is no generator at all, rather than an unmasked red.
  EXPECT_FALSE(factory->CreateMasked(red, nullptr));
}

}  // namespace
}  // namespace EREI
