// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/color.h"

#include <cmath>

#include "color/color_fixture.h"

namespace DOC {
namespace {

// Checks how CColor packs to and from integers, compares, and copies from arrays: channels become
// fractions of 255, and components beyond the count do not take part in a comparison.
TEST(Color, PacksAndUnpacks) {
  CColor color;
  color.SetRGB(0x003300FF);
  // Red is in the lowest byte: 0x003300FF has red FF, no green and blue 33, which is 51/255 = 0.2.
  EXPECT_EQ(color, CColor({1, 0, 0.2}));
  EXPECT_EQ(color.GetRGB(), 0x003300FFu);
  color.SetGrayFromRGB(0x000000FF);
  EXPECT_NEAR(color[0], 0.299, 1e-12);
  color.SetCMYK(0xFF0000FF);
  EXPECT_EQ(color, CColor({1, 0, 0, 1}));
  EXPECT_EQ(color.GetRGB(), 0u);
  color.SetRGB(CColor::kNone);
  EXPECT_FALSE(color.IsSet());
  // 0.5 * 255 = 127.5 is cut to 0x7F, not rounded up.
  EXPECT_EQ(CColor{0.5}.GetRGB(), 0x007F7F7Fu);
  // CMYK has no value that stands for "no colour".
  color.SetCMYK(CColor::kNone);
  EXPECT_EQ(color, CColor({1, 1, 1, 1}));
}

TEST(Color, ComparesCountedComponents) {
  CColor cleared = {1, 2};
  cleared.SetCount(0);
  EXPECT_EQ(cleared, CColor());
  EXPECT_NE(CColor({1, 0}), CColor{1});
  EXPECT_NE(CColor{std::nan("")}, CColor{std::nan("")});
  EXPECT_EQ(CColor{-0.0}, CColor{0.0});
}

TEST(Color, ConvertsToAndFromArrays) {
  const PDF::CObjectPtr array = PDF::MakeArray({PDF::MakeReal(0.5), PDF::MakeInteger(1), PDF::MakeName("x")});
  EXPECT_THAT(CColor(array).ToArray().GetRealValues(), testing::ElementsAre(0.5, 1, 0));
  EXPECT_FALSE(CColor(PDF::MakeDictionary({{"A", array}})).IsSet());
  // Forty values are clipped to kMaxComponents.
  EXPECT_EQ(CColor(PDF::MakeRealArray(std::vector<double>(40))).GetCount(), kMaxComponents);
}

}  // namespace
}  // namespace DOC
