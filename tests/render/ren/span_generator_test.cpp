// SPDX-License-Identifier: Apache-2.0
#include "render/ren/span_generator.h"

#include <vector>

#include "color/color_fixture.h"
#include "render/ren/color_transform.h"
#include "render/ren/path_stream.h"
#include "render/ren/transparent_surface.h"

namespace REN {
namespace {

using Support::TBytes;
using testing::ElementsAre;
using testing::ElementsAreArray;
using TGroup = CTransparentSurface::TGroup;
using TStart = CSurface::TStart;

// Hands out fixed bytes, one per pixel, whatever the span.
class CFixedSpans final : public CSpanGenerator {
 public:
  explicit CFixedSpans(TBytes bytes, bool answer = true) : m_bytes(std::move(bytes)), m_answer(answer) {}
  bool QueryFlag() const override { return m_answer; }
  // The returned span views m_bytes, so it is valid only as long as this object lives.
  std::span<const uint8_t> Generate(int32_t, const TSpan&) override { return m_bytes; }

 private:
  TBytes m_bytes;
  bool m_answer;
};

class SpanGenerators : public Support::CColorFixture {
 protected:
  // The component count is passed as 0 beside the colour space. The pixels seen below are alpha,
  // shape and then the colour: 6 bytes for DeviceCMYK, 3 for DeviceGray.
  ZEB::CObjectPtr<CTransparentSurface> Target(const char* space, uint32_t width = 4, uint32_t height = 1) {
    return ZEB::MakeObject<CTransparentSurface>(&m_cache, false, TGroup::eNonKnockout, TStart::eTransparent,
                                                Space(space), width, height, 0);
  }

  // Targets receive a pointer to this cache; as a fixture member it outlives those that a test
  // body creates.
  CColorTransformCache m_cache;
};

TEST_F(SpanGenerators, PaintASolidColour) {
  const auto target = Target("/DeviceCMYK");
  CSolidColorSpanGenerator solid(*target, Space("/DeviceGray"), DOC::CColor{0.5});
  // The span's coverage of 40 fills both alpha and shape, ahead of the four colour bytes.
  EXPECT_THAT(solid.Generate(0, {0, 1, 40}), ElementsAre(40, 40, 255, 255, 255, 127));
  // A longer span gets the colour in its new pixels, and a span of coverage 0 paints nothing.
  EXPECT_THAT(solid.Generate(0, {3, 3, 0}),
              ElementsAre(0, 0, 255, 255, 255, 127, 0, 0, 255, 255, 255, 127, 0, 0, 255, 255, 255, 127));
  // A span shorter than the one before gets just its own 2 pixels, with the coverage written
  // afresh over the earlier 0.
  EXPECT_THAT(solid.Generate(0, {3, 2, 255}), ElementsAre(255, 255, 255, 255, 255, 127, 255, 255, 255, 255, 255, 127));
  // Without a colour space the components are taken as they are.
  CSolidColorSpanGenerator bare(*target, nullptr, DOC::CColor{0.2, 1, 0, 0.5});
  // 0.2 becomes 51, and 0.5 becomes 127, as 127.5 is cut off and not rounded up.
  EXPECT_THAT(bare.Generate(0, {0, 1, 255}), ElementsAre(255, 255, 51, 255, 0, 127));
  // A target without pixels, here of no width, gets none, however long the span.
  const auto empty = Target("/DeviceRGB", 0);
  CSolidColorSpanGenerator none(*empty, Space("/DeviceGray"), DOC::CColor{0.5});
  EXPECT_TRUE(none.Generate(0, {0, 100, 255}).empty());
  // A change of colour must not bring bytes to a target without pixels either.
  none.SetColor(DOC::CColor{1});
  EXPECT_TRUE(none.Generate(0, {0, 1, 255}).empty());
}

TEST_F(SpanGenerators, CombineAColourWithAMaskOrAShape) {
  const auto target = Target("/DeviceGray");
  const auto color = ZEB::MakeObject<CSolidColorSpanGenerator>(*target, Space("/DeviceGray"), DOC::CColor{1});
  // The mask answers false so that the two wrappers can be told apart: the masked one reports true
  // all the same, the shaped one false.
  const auto mask = ZEB::MakeObject<CFixedSpans>(TBytes{0, 128, 255}, false);
  CMaskedColorSpanGenerator masked(*target, color, mask);
  EXPECT_TRUE(masked.QueryFlag());
  // The mask replaces the span's coverage.
  EXPECT_THAT(masked.Generate(0, {0, 3, 100}), ElementsAre(0, 0, 255, 128, 128, 255, 255, 255, 255));
  // With a span coverage of 100, a shape byte of 128 gives 128 * 100 / 255 = 50 and one of 255
  // gives 100.
  CShapedColorSpanGenerator shaped(*target, color, mask);
  EXPECT_FALSE(shaped.QueryFlag());
  // The shape scales it.
  EXPECT_THAT(shaped.Generate(0, {0, 3, 100}), ElementsAre(0, 0, 255, 50, 50, 255, 100, 100, 255));
  CMaskedColorSpanGenerator empty(*target, color, ZEB::MakeObject<CFixedSpans>(TBytes{}));
  // An empty mask empties the result, although the colour alone could fill 3 pixels.
  EXPECT_TRUE(empty.Generate(0, {0, 3, 100}).empty());
}

TEST_F(SpanGenerators, AreDrivenByTheRenderLoop) {
  const auto target = Target("/DeviceGray", 6, 4);
  CRasterizer rasterizer;
  CPathStream path;
  path.AddRectangle(1, 1, 3, 2);
  rasterizer.AddPath(path);
  CRenderer renderer;
  renderer.SetRasterizer(&rasterizer);
  renderer.SetSurface(target.Get());
  // Rasterizer and surface are set, so the missing span generator alone makes Render report false.
  EXPECT_FALSE(renderer.Render());
  CSolidColorSpanGenerator solid(*target, Space("/DeviceGray"), DOC::CColor{0.2});
  renderer.SetSpanGenerator(&solid);
  rasterizer.AddPath(path);
  EXPECT_TRUE(renderer.Render());
  std::vector<int> alphas;
  for (uint32_t y = 0; y < 4; ++y) {
    // Pixels are 3 bytes wide and alpha comes first, so x * 3 picks the alpha.
    for (uint32_t x = 0; x < 6; ++x) alphas.push_back(target->GetRow(y)[x * 3]);
  }
  // The rectangle starts at (1, 1) and is 3 wide and 2 high, so it covers columns 1 to 3 of rows 1
  // and 2.
  EXPECT_THAT(alphas, ElementsAreArray({0, 0,   0,   0,   0, 0,  //
                                        0, 255, 255, 255, 0, 0,  //
                                        0, 255, 255, 255, 0, 0,  //
                                        0, 0,   0,   0,   0, 0}));
  // Byte 5 is the gray of pixel 1, at 1 * 3 + 2, and 0.2 * 255 = 51.
  EXPECT_EQ(target->GetRow(1)[5], 51);
}

}  // namespace
}  // namespace REN
