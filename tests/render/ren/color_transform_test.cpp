// SPDX-License-Identifier: Apache-2.0
#include "render/ren/color_transform.h"

#include <vector>

#include "color/color_fixture.h"

namespace REN {
namespace {

using Support::TBytes;
using testing::Each;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pointwise;

class ColorTransforms : public Support::CColorFixture {
 protected:
  // The target pixels of `count` bare samples (or pixels, when `sourceSize` says so), converted with alpha 77.
  TBytes Convert(const std::string& from, const std::string& to, const TBytes& samples, size_t sourceSize = 0) {
    const DOC::CColorSpace* source = Space(from);
    const DOC::CColorSpace* target = Space(to);
    EXPECT_TRUE(source && target) << from << " " << to;
    if (!source || !target) return {};
    if (sourceSize == 0) sourceSize = source->GetComponentCount();
    const size_t targetSize = target->GetComponentCount() + 2;
    CColorTransform* transform = m_cache.GetTransform(source, target, sourceSize, targetSize);
    const size_t count = samples.size() / sourceSize;
    TBytes pixels(count * targetSize, 0xEE);
    transform->Convert(samples.data(), pixels.data(), count, 77);
    return pixels;
  }

  TBytes ConvertColor(const std::string& from, const std::string& to, std::vector<double> components) {
    const DOC::CColorSpace* source = Space(from);
    const DOC::CColorSpace* target = Space(to);
    const size_t targetSize = target->GetComponentCount() + 2;
    TBytes pixel(targetSize);
    m_cache.GetTransform(source, target, source->GetComponentCount(), targetSize)
        ->ConvertColor(components, pixel.data());
    return pixel;
  }

  std::string Tint(const std::string& names, const std::string& program) {
    return "[/DeviceN[" + names + "]/DeviceCMYK " +
           m_pdf.AddStream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", program) + "]";
  }

  CColorTransformCache m_cache;
};

TEST_F(ColorTransforms, ConvertBetweenDeviceSpacesByFormula) {
  const struct {
    const char *from, *to;
    TBytes samples, expected;
    size_t sourceSize = 0;
  } kCases[] = {
      // (306 * 200 + 601 * 100 + 116 * 50 + 512) >> 10
      {"/DeviceRGB", "/DeviceGray", {200, 100, 50}, {77, 77, 124}},
      {"/DeviceCMYK", "/DeviceGray", {0, 0, 0, 255, 0, 0, 0, 0}, {77, 77, 0, 77, 77, 255}},
      // Pixels hold 255 - ink.
      {"/DeviceCMYK", "/DeviceGray", {9, 8, 255, 255, 255, 0}, {9, 8, 0}, 6},
      {"/DeviceGray", "/DeviceCMYK", {128}, {77, 77, 255, 255, 255, 128}},
      {"/DeviceGray", "/DeviceRGB", {40}, {77, 77, 40, 40, 40}},
      {"/DeviceGray", "/DeviceRGB", {1, 2, 40}, {1, 2, 40, 40, 40}, 3},
      {"/DeviceCMYK", "/DeviceCMYK", {255, 0, 10, 0}, {77, 77, 0, 255, 245, 255}},
      {"/DeviceRGB", "/DeviceRGB", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 5},
      // Gray pixels of two bytes are not provided for: nothing is written.
      {"/DeviceGray", "/DeviceRGB", {1, 2}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 2},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(std::string(test.from) + " " + test.to);
    EXPECT_THAT(Convert(test.from, test.to, test.samples, test.sourceSize), ElementsAreArray(test.expected));
  }
}

TEST_F(ColorTransforms, ConvertThroughProfiles) {
  // RGB and CMYK meet through the default profiles; black ink is dark, paper white.
  const TBytes rgb = Convert("/DeviceCMYK", "/DeviceRGB", {0, 0, 0, 255, 0, 0, 0, 0});
  EXPECT_THAT(TBytes(rgb.begin() + 2, rgb.begin() + 5), Each(testing::Lt(60)));
  EXPECT_THAT(TBytes(rgb.begin() + 7, rgb.end()), Each(testing::Gt(240)));
  const TBytes cmyk = Convert("/DeviceRGB", "/DeviceCMYK", {255, 255, 255});
  EXPECT_THAT(TBytes(cmyk.begin() + 2, cmyk.end()), Each(testing::Gt(245)));
  // A Lab white and a CalGray mid-tone.
  EXPECT_THAT(Convert("[/Lab<</WhitePoint[0.9505 1 1.089]>>]", "/DeviceRGB", {255, 128, 128}),
              Pointwise(Support::IsWithin(3), TBytes{77, 77, 255, 255, 255}));
  // Lab samples span the space's own ranges: a* +20 of [-20 20] is a pale red (sRGB 152 107 120), not a* +127.
  EXPECT_THAT(Convert("[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-20 20 -20 20]>>]", "/DeviceRGB", {128, 255, 128}),
              Pointwise(Support::IsWithin(8), TBytes{77, 77, 152, 107, 120}));
  const TBytes gray = Convert("[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 1>>]", "/DeviceGray", {128});
  EXPECT_NEAR(gray[2], 188, 12);
}

TEST_F(ColorTransforms, TabulateIndexedAndSeparationSources) {
  EXPECT_THAT(Convert("[/I/RGB 1<FF0000 0000FF>]", "/DeviceRGB", {1, 0}),
              ElementsAre(77, 77, 0, 0, 255, 77, 77, 255, 0, 0));
  // Pixels of such a source hold the index in their third byte.
  EXPECT_THAT(Convert("[/I/RGB 1<FF0000 0000FF>]", "/DeviceRGB", {5, 6, 1}, 3), ElementsAre(5, 6, 0, 0, 255));
  const std::string spot = "[/Separation/Spot/DeviceCMYK <</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 0 0]/N 1>>]";
  EXPECT_THAT(Convert(spot, "/DeviceCMYK", {255, 0}),
              ElementsAre(77, 77, 255, 0, 255, 255, 77, 77, 255, 255, 255, 255));
}

TEST_F(ColorTransforms, MapProcessColorantsOfDeviceNDirectly) {
  // The tint transform says 0.5 cyan whatever the input; a direct mapping ignores it.
  const std::string program = "{pop pop 0.5 0 0 0}";
  EXPECT_THAT(Convert(Tint("/Cyan/Black", program), "/DeviceCMYK", {200, 50}), ElementsAre(77, 77, 55, 255, 255, 205));
  EXPECT_THAT(Convert(Tint("/None/Magenta", program), "/DeviceCMYK", {200, 50}),
              ElementsAre(77, 77, 255, 205, 255, 255));
  for (const char* names : {"/Cyan/Cyan", "/Cyan/Spot", "/All/Cyan"}) {
    SCOPED_TRACE(names);
    EXPECT_THAT(Convert(Tint(names, program), "/DeviceCMYK", {200, 50}), ElementsAre(77, 77, 128, 255, 255, 255));
  }
  // The tint transform's results are remembered per sample value; each sample is still converted on its own.
  EXPECT_THAT(Convert(Tint("/Spot/Cyan", "{exch pop 0 0 0}"), "/DeviceCMYK", {1, 255, 2, 0, 3, 255}),
              ElementsAre(77, 77, 0, 255, 255, 255, 77, 77, 255, 255, 255, 255, 77, 77, 0, 255, 255, 255));
}

TEST_F(ColorTransforms, ConvertColoursByTruncation) {
  EXPECT_THAT(ConvertColor("/DeviceGray", "/DeviceGray", {0.5}), ElementsAre(255, 255, 127));
  EXPECT_THAT(ConvertColor("/DeviceGray", "/DeviceGray", {7}), ElementsAre(255, 255, 255));
  EXPECT_THAT(ConvertColor("/DeviceRGB", "/DeviceRGB", {-1, 0.2, 1}), ElementsAre(255, 255, 0, 51, 255));
  // The decode ranges of the components scale them: L* 50 of [0 100] is a middle gray, not white.
  const TBytes lab = ConvertColor("[/Lab<</WhitePoint[0.9505 1 1.089]>>]", "/DeviceGray", {50, 0, 0});
  EXPECT_NEAR(lab[2], 119, 6);
}

TEST_F(ColorTransforms, AreMadeOncePerSpacesAndSizes) {
  const DOC::CColorSpace* gray = Space("/DeviceGray");
  const DOC::CColorSpace* rgb = Space("/DeviceRGB");
  CColorTransform* first = m_cache.GetTransform(gray, rgb, 1, 5);
  EXPECT_EQ(m_cache.GetTransform(gray, rgb, 1, 5), first);
  EXPECT_NE(m_cache.GetTransform(gray, rgb, 3, 5), first);
  EXPECT_NE(m_cache.GetTransform(rgb, gray, 3, 3), first);
  EXPECT_EQ(m_cache.GetTransform(nullptr, rgb, 1, 5), nullptr);
}

}  // namespace
}  // namespace REN
