// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/document/document_fixture.h"
#include "render/page_raster.h"
#include "render/ren/transparent_surface.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace REN {
namespace {

// Checks the sixteen PDF blend modes against MuPDF, first on the compositing surface alone and
// then through the whole page renderer. One index i drives everything: i / kBlendModeCount picks
// the colour pair, i % kBlendModeCount the mode, and i also gives the cell in a grid of eight
// columns. BlendPage draws that grid as a PDF, and both tests read the centre of each cell. The
// names stand in the order of the surface's mode numbers, because the same index selects a name
// here and goes to SetBlendMode.
constexpr const char* kModeNames[kBlendModeCount] = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};

// Components in steps of 0.2, which every renderer turns into the same bytes.
struct TPatch {
  std::array<double, 3> backdrop;
  std::array<double, 3> source;
  // Applies to the source only; the backdrop is painted opaque.
  double alpha;
};
// The first pair also serves the check that the modes differ, so its colours must keep most modes
// well apart from Normal. Further pairs lengthen the page and both loops by themselves.
constexpr TPatch kPatches[] = {
    {{0.8, 0.4, 0.2}, {0.2, 0.6, 1.0}, 0.6},
    {{0.2, 1.0, 0.6}, {1.0, 0.4, 0.0}, 0.6},
    {{0.4, 0.2, 0.8}, {0.8, 0.8, 0.2}, 1.0},
};
// BlendPage writes the squares with literal sizes, 40 for the backdrop and 30 inset by 5 for the
// source, so a change here has to be made there too.
constexpr int kPatchSize = 40;
constexpr int kColumns = 8;

// One decimal is exact for steps of 0.2; finer components would be rounded here but not in Byte,
// and the two sides would then composite different colours.
std::string Colour(const std::array<double, 3>& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f rg", c[0], c[1], c[2]);
  return text;
}

// A step of 0.2 is 51 levels, so 0.6 gives 153 with nothing lost to rounding.
uint8_t Byte(double c) { return static_cast<uint8_t>(std::lround(c * 255)); }

// One patch per blend mode and colour pair: an opaque backdrop, and a smaller square over it in that mode.
std::string BlendPage(int& width, int& height) {
  Support::CPdfBuilder pdf;
  std::string content;
  std::string states;
  const int count = static_cast<int>(std::size(kPatches) * kBlendModeCount);
  width = kColumns * kPatchSize;
  // Rounds up to whole rows: 48 patches in 8 columns take 6 rows, a height of 240.
  height = (count + kColumns - 1) / kColumns * kPatchSize;
  for (int i = 0; i < count; ++i) {
    const TPatch& patch = kPatches[i / kBlendModeCount];
    const int mode = i % kBlendModeCount;
    const int x = i % kColumns * kPatchSize;
    // PDF's y axis points up, so rows are placed from the top down to match image rows: patch 0
    // lies at y = 200, patch 47 at y = 0.
    const int y = height - (i / kColumns + 1) * kPatchSize;
    const std::string state = "G" + std::to_string(i);
    states += "/" + state + "<</ca " + std::to_string(patch.alpha) + "/BM/" + kModeNames[mode] + ">>";
    // q and Q confine each patch's state. Without them the blend mode and alpha of one patch would
    // also affect the next backdrop.
    content += "q " + Colour(patch.backdrop) + " " + std::to_string(x) + " " + std::to_string(y) + " 40 40 re f Q\n";
    content += "q /" + state + " gs " + Colour(patch.source) + " " + std::to_string(x + 5) + " " +
               std::to_string(y + 5) + " 30 30 re f Q\n";
  }
  pdf.AddPage(content, "/ExtGState<<" + states + ">>",
              "/MediaBox[0 0 " + std::to_string(width) + " " + std::to_string(height) + "]");
  return pdf.Build();
}

// The same patch composited by the raster: a page group over white.
std::array<uint8_t, 3> Composite(const TPatch& patch, uint32_t mode) {
  // A single pixel with three components. In a non-knockout group the second span blends with the
  // first instead of replacing it.
  CTransparentSurface page(nullptr, false, CTransparentSurface::TGroup::eNonKnockout, CSurface::TStart::eTransparent,
                           nullptr, 1, 1, 3);
  // Pixels hold alpha and shape before the colour bytes, hence also the offset of 2 when the
  // result is read.
  const auto pixel = [](const std::array<double, 3>& c) {
    return std::vector<uint8_t>{255, 255, Byte(c[0]), Byte(c[1]), Byte(c[2])};
  };
  // The backdrop goes in before the mode and alpha are set, since both would otherwise apply to it
  // as well.
  page.WriteSpan({0, 1, 255}, 0, pixel(patch.backdrop));
  page.SetBlendMode(mode);
  page.SetConstantAlpha(patch.alpha, false);
  page.WriteSpan({0, 1, 255}, 0, pixel(patch.source));
  page.FlattenOnWhite();
  const uint8_t* result = page.GetRow(0).data() + 2;
  return {result[0], result[1], result[2]};
}

TEST(BlendModes, MatchAnotherRendererWithAlpha) {
  int width = 0;
  int height = 0;
  // BlendPage fills in width and height while the argument is evaluated, so they are valid for the
  // checks below. Those confirm one pixel per unit, on which the sample positions depend.
  const Support::PageImage image = Support::RenderWithMuPdf(BlendPage(width, height));
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  int worst = 0;
  for (size_t i = 0; i < std::size(kPatches) * kBlendModeCount; ++i) {
    const uint32_t mode = i % kBlendModeCount;
    SCOPED_TRACE(testing::Message() << kModeNames[mode] << ", pair " << i / kBlendModeCount);
    // The centre of the cell lies inside the source square, clear of its edges. Patch 17 is the
    // second mode of the second pair, in column 1 and row 2, and is read at (60, 100).
    const int x = static_cast<int>(i % kColumns) * kPatchSize + kPatchSize / 2;
    const int y = static_cast<int>(i / kColumns) * kPatchSize + kPatchSize / 2;
    const Support::Rgb expected = image.At(x, y);
    const std::array<uint8_t, 3> actual = Composite(kPatches[i / kBlendModeCount], mode);
    const int judged[] = {expected.red, expected.green, expected.blue};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(actual[k], judged[k], 3) << "component " << k;
      worst = std::max(worst, std::abs(actual[k] - judged[k]));
    }
  }
  RecordProperty("WorstDifference", worst);
  // The modes do differ: most patches of the first pair are far from its Normal patch.
  const auto at = [&](size_t i) {
    return image.At(static_cast<int>(i % kColumns) * kPatchSize + kPatchSize / 2,
                    static_cast<int>(i / kColumns) * kPatchSize + kPatchSize / 2);
  };
  int distinct = 0;
  for (size_t mode = 1; mode < kBlendModeCount; ++mode) {
    const Support::Rgb a = at(0);
    const Support::Rgb b = at(mode);
    // Adds 1 when the channel differences sum to more than 24. For the first pair, Normal gives
    // about (112, 133, 173) and Multiply (106, 78, 51), a sum near 184.
    distinct += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 24;
  }
  // Guards against a page on which the blend modes had no effect, where agreement would prove
  // little.
  EXPECT_GE(distinct, 12);
}

// The same page through the whole renderer: the ExtGState's alpha and blend mode reach the page's raster.
TEST(BlendModes, PaintPagesLikeAnotherRenderer) {
  int width = 0;
  int height = 0;
  const std::string pdf = BlendPage(width, height);
  const Support::PageImage theirs = Support::RenderWithMuPdf(pdf);
  PDF::COpenDocument document(pdf);
  // At 72 dots per inch a unit is one pixel, so the cell centres fall where they do in MuPDF's
  // image.
  const Support::PageImage ours = PDF::RenderPage(document, 1, 72);
  ASSERT_EQ(ours.width, theirs.width);
  ASSERT_EQ(ours.height, theirs.height);
  for (size_t i = 0; i < std::size(kPatches) * kBlendModeCount; ++i) {
    SCOPED_TRACE(testing::Message() << kModeNames[i % kBlendModeCount] << ", pair " << i / kBlendModeCount);
    const int x = static_cast<int>(i % kColumns) * kPatchSize + kPatchSize / 2;
    const int y = static_cast<int>(i / kColumns) * kPatchSize + kPatchSize / 2;
    const Support::Rgb a = ours.At(x, y);
    const Support::Rgb b = theirs.At(x, y);
    EXPECT_NEAR(a.red, b.red, 3);
    EXPECT_NEAR(a.green, b.green, 3);
    EXPECT_NEAR(a.blue, b.blue, 3);
  }
}

}  // namespace
}  // namespace REN
