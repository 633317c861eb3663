// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/error_codes.h"
#include "color/spaces/color_space.h"
#include "render/erei/col_gen.h"
#include "render/page_raster.h"
#include "render/pdf/image_renderer.h"
#include "render/pdf/renderer_document.h"
#include "render/pdf/renderer_resources.h"
#include "render/shading_fixture.h"

namespace PDF {
namespace {

// Builds one-page PDF files in memory, renders them and checks how shadings and tiling patterns
// are painted. Ordinary pages go through ExpectCloseTo, which draws them at 144 dots per inch and
// compares them with Poppler or MuPDF. Where a single rule matters, a test renders at 72 dots per
// inch, where one pixel is one unit of user space, and reads chosen pixels; image rows count from
// the top, so user y lies at row 200 - y. One test asks a pattern's colour generator directly
// whether its cell is drawn in advance. The last runs a table of malformed or extreme input.
enum class TJudge : bool { Poppler, MuPdf };

// One page, compared with poppler at 144 dots per inch.
struct TPage {
  std::string name;
  std::string content;
  std::string resources;
};

// Renders page 1 with this renderer and with the judge and expects the images to be close. `name`
// becomes part of a file name under /tmp, so it must differ between pages, or a later failure
// overwrites the images of an earlier one.
void ExpectCloseTo(const std::string& name, const CPdfBuilder& pdf, TJudge judge = TJudge::Poppler) {
  const std::string bytes = pdf.Build();
  COpenDocument document(bytes);
  const Support::PageImage ours = RenderPage(document, 1, 144);
  const Support::PageImage theirs =
      judge == TJudge::Poppler ? RenderWithPopplerAt144(bytes) : Support::RenderWithMuPdf(bytes, 1, 144);
  const CBlockComparison comparison = CompareBlocks(ours, theirs);
  // An EXPECT, not an ASSERT: the images are still written and the caller's loop goes on to its
  // next page. The share is a fraction printed as a percentage: 0.02 shows as 2 %.
  EXPECT_TRUE(comparison.IsClose()) << name << ": mean " << comparison.meanDifference << ", above 48 "
                                    << comparison.shareAbove48 * 100 << " %";
  if (!comparison.IsClose()) {
    WritePpm(ours, "/tmp/render-" + name + "-ours.ppm");
    WritePpm(theirs, "/tmp/render-" + name + "-poppler.ppm");
  }
}

TEST(ShadingRendering, MatchesPopplerForEveryShadingType) {
  const std::pair<std::string, std::string CShadings::*> kinds[] = {
      {"function", &CShadings::function},  {"axial", &CShadings::axial},     {"radial", &CShadings::radial},
      {"free-form", &CShadings::freeForm}, {"lattice", &CShadings::lattice}, {"coons", &CShadings::coons},
      {"tensor", &CShadings::tensor},
  };
  for (const auto& [name, member] : kinds) {
    // By sh under a clip, and as the pattern of a fill.
    for (const bool asPattern : {false, true}) {
      CPdfBuilder pdf;
      // The string is taken out of a temporary CShadings, whose constructor has added its streams
      // to `pdf` by then; the shadings not asked for stay in the file unused.
      const std::string object = CShadings(pdf).*member;
      // The path filled here is the clip of the other branch, and the pattern has no Matrix, so
      // both ways should paint the same area in the same colours.
      if (asPattern) {
        pdf.AddPage("/Pattern cs /P scn 10 10 m 190 30 l 170 190 l 30 170 l h f",
                    "/Pattern<</P<</PatternType 2/Shading " + object + ">>>>");
      } else {
        pdf.AddPage("q 10 10 m 190 30 l 170 190 l 30 170 l h W n /S sh Q", "/Shading<</S " + object + ">>");
      }
      ExpectCloseTo(name + (asPattern ? "-pattern" : "-sh"), pdf);
    }
  }
}

TEST(ShadingRendering, MatchesPopplerOnShadingDetails) {
  // In the cone, centres and radii both differ by 50, so 50 * 50 - 50 * 50 = 0 leaves a linear
  // equation. The pattern's Matrix keeps the centre in place, as 0.5 * 100 + 50 = 100, and halves
  // the radius 60 to 30; the Background around it applies to patterns, not to sh. The BBox from
  // 100 to 200 shares nothing with the clip from 0 to 50, so that page stays white.
  const TPage pages[] = {
      // The circles grow as fast as their centres move (a = 0).
      {"radial-cone", "/S sh",
       "/Shading<</S<</ShadingType 3/ColorSpace/DeviceRGB/Coords[50 100 0 100 100 50]/Function " + kRedToBlue +
           "/Extend[true true]>>>>"},
      {"axial-bbox", "/S sh",
       "/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/BBox[40 40 160 120]/Coords[0 0 200 0]/Function"
       "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 2>>>>>>"},
      {"axial-half-alpha", "/G gs /S sh",
       "/ExtGState<</G<</ca 0.5>>>>/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 0 200]/Function " +
           kRedToBlue + ">>>>"},
      {"pattern-matrix-background", "/Pattern cs /P scn 0 0 200 200 re f",
       "/Pattern<</P<</PatternType 2/Matrix[0.5 0 0 0.5 50 50]/Shading<</ShadingType 3/ColorSpace/DeviceRGB"
       "/Background[0 0 1]/Coords[100 100 0 100 100 60]/Function " +
           kYellowToGreen + ">>>>>>"},
      {"bbox-outside-clip", "q 0 0 50 50 re W n /S sh Q",
       "/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/BBox[100 100 200 200]/Coords[0 0 200 0]/Function " +
           kRedToBlue + "/Extend[true true]>>>>"},
      {"stroke-with-pattern", "/Pattern CS /P SCN 12 w 20 20 m 180 180 l 180 20 l S",
       "/Pattern<</P<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Function " +
           kRedToBlue + "/Extend[true true]>>>>>>"},
  };
  for (const TPage& page : pages) {
    CPdfBuilder pdf;
    pdf.AddPage(page.content, page.resources);
    ExpectCloseTo(page.name, pdf);
  }
}

// Leaves room for a ramp that has just left pure red: 1 % of the way from red to blue is still
// about (252, 0, 3).
bool IsRedAt(const Support::PageImage& image, int x, int y) {
  const Support::Rgb pixel = image.At(x, y);
  return pixel.red > 240 && pixel.green < 20 && pixel.blue < 20;
}

// Poppler extends neither end of an Extend array that lacks its second element.
TEST(ShadingRendering, ExtendsOnlyTheStartForAnExtendOfOneElement) {
  CPdfBuilder pdf;
  pdf.AddPage("/S sh", "/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[50 0 150 0]/Function " + kRedToBlue +
                           "/Extend[true]>>>>");
  COpenDocument document(pdf);
  const Support::PageImage image = RenderPage(document, 1, 72);
  // The axis runs from x = 50 to x = 150. Column 20 lies before its start and takes C0; column 180
  // lies past its end, where the page stays white.
  EXPECT_EQ(image.At(20, 100), (Support::Rgb{255, 0, 0}));
  EXPECT_EQ(image.At(180, 100), (Support::Rgb{255, 255, 255}));
}

// A Domain of one element runs from it down to 0; a shading without ColorSpace is in the raster's space.
TEST(ShadingRendering, TakesMissingEntriesAsTheirDefaults) {
  CPdfBuilder pdf;
  pdf.AddPage("q 0 100 200 100 re W n /D sh Q q 0 0 200 100 re W n /R sh Q",
              "/Shading<</D<</ShadingType 2/ColorSpace/DeviceGray/Domain[0.2]/Coords[0 0 200 0]/Function"
              "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>/R<</ShadingType 2/Coords[0 0 200 0]/Function " +
                  kRedToBlue + ">>>>");
  COpenDocument document(pdf);
  const Support::PageImage image = RenderPage(document, 1, 72);
  // t = 0.05 takes entry 12 of the table, the gray of 0.2 - 12 * 0.2 / 255; t = 0.95 entry 242.
  EXPECT_EQ(image.At(10, 50).red, 48);
  // Entry n holds 0.2 * (255 - n) / 255, and the fraction is dropped in the byte: 0.2 * 243 = 48.6
  // gives 48 above, 0.2 * 13 = 2.6 gives 2 here.
  EXPECT_EQ(image.At(190, 50).red, 2);
  EXPECT_TRUE(IsRedAt(image, 2, 150));
}

// With polygons snapped, sh over the clip of a glyph shown twice in one place keeps the glyph: the clip is
// normalised by its own nonzero rule, under which the two outlines are one area and not a hole.
TEST(ShadingRendering, SnapsAClipRegionByItsOwnFillRule) {
  CPdfBuilder pdf;
  pdf.AddPage("BT /F 100 Tf 7 Tr 50 50 Td [(I) 278 (I)] TJ ET /S sh",
              "/Font<</F <</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>"
              "/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Function "
              "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[1 0 0]/N 1>>>>>>");
  COpenDocument document(pdf);
  const Support::PageImage image =
      RenderPage(document, 1, 72, CImageRendererParams::kNoHinting | CImageRendererParams::kSnapPolygons);
  int red = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) red += IsRedAt(image, x, y);
  }
  EXPECT_GT(red, 300);
}

// After a patch of an unknown flag, the next patch shares the edge and colours of an empty patch: the corner (0, 0)
// and no colour, which blends as black.
TEST(ShadingRendering, SharesTheEmptyPatchOfAnUnknownFlag) {
  CPdfBuilder pdf;
  // The unknown flag 9 is a lone byte, with the next patch right behind it. That patch gives 8
  // points, and its first edge is the inherited one: four points at (0, 0). What remains is a
  // triangle with corners (0, 0), (100, 100) and (100, 0), black at the first and red at the other
  // two.
  const std::string data =
      MeshPatch(0,
                {{150, 150},
                 {150, 163},
                 {150, 177},
                 {150, 190},
                 {163, 190},
                 {177, 190},
                 {190, 190},
                 {190, 177},
                 {190, 163},
                 {190, 150},
                 {177, 150},
                 {163, 150}},
                {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255}) +
      Packed({9}, 1) +
      MeshPatch(1, {{33, 33}, {67, 67}, {100, 100}, {100, 67}, {100, 33}, {100, 0}, {67, 0}, {33, 0}},
                {255, 0, 0, 255, 0, 0});
  const std::string shading = pdf.Add("<</ShadingType 6" + std::string(kMeshEntries) + "/Length " +
                                      std::to_string(data.size()) + ">>stream\n" + data + "\nendstream");
  pdf.AddPage("/S sh", "/Shading<</S " + shading + ">>");
  COpenDocument document(pdf);
  const Support::PageImage image = RenderPage(document, 1, 72);
  // Near the right edge the colour is almost all red, about 0.95 * 255 = 242; at x = 10 below, it
  // is about 25.
  const Support::Rgb nearRed = image.At(95, 200 - 20);
  EXPECT_GT(nearRed.red, 200);
  EXPECT_LT(nearRed.green, 30);
  const Support::Rgb nearBlack = image.At(10, 200 - 3);
  EXPECT_LT(nearBlack.red, 80);
  // Above the diagonal y = x, so outside the triangle.
  EXPECT_EQ(image.At(20, 200 - 60), (Support::Rgb{255, 255, 255}));
  // The patch before the unknown flag is still painted.
  EXPECT_EQ(image.At(170, 200 - 170), (Support::Rgb{0, 0, 255}));
}

TEST(TilingRendering, MatchesOtherRenderersForColouredAndUncolouredPatterns) {
  const std::string coloredCell = "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f";
  // Without colour operators the triangle takes the colour given to scn.
  const std::string uncoloredCell = "0 0 m 10 20 l 20 0 l f";
  struct TTiling {
    std::string name;
    std::string entries;
    std::string cell;
    std::string content = "/Pattern cs /P scn 10 10 180 180 re f";
    // Where the tiles abut, poppler places every other row a pixel lower; MuPDF judges those.
    TJudge judge = TJudge::Poppler;
  };
  // The same pattern is used in green and then in red over part of the first fill, which would
  // show a cell that keeps the colour of its first use.
  const std::string twoColors = "/C cs 0 0.6 0 /P scn 10 10 180 180 re f 1 0 0 /P scn 50 50 100 100 re f";
  // With a box of 20, steps of 25 leave gaps of 5, steps of 20 make the tiles abut and steps of 15
  // overlap them by 5. The squares of 0.8 and 0.6 add up to 1, so that matrix turns without
  // scaling. A cell of 400 x 400 is 800 x 800 pixels at 144 dots per inch, larger than the page.
  const TTiling tilings[] = {
      {"coloured", "/PaintType 1/BBox[0 0 20 20]/XStep 25/YStep 25", coloredCell},

      {"coloured-rotated", "/PaintType 1/BBox[0 0 20 20]/XStep 20/YStep 30/Matrix[0.8 0.6 -0.6 0.8 40 0]", coloredCell},
      // Scaled unequally by the CTM and turned and sheared by the pattern matrix.
      {"coloured-scaled", "/PaintType 1/BBox[0 0 20 20]/XStep 25/YStep 25/Matrix[1.6 0.4 -0.2 0.7 0 0]", coloredCell,
       "q 1.3 0 0 0.6 0 20 cm /Pattern cs /P scn 0 0 150 300 re f Q"},
      {"coloured-overlapping", "/PaintType 1/BBox[0 0 20 20]/XStep 15/YStep 15",
       "0 0.5 0 rg 0 0 20 20 re f 1 1 0 rg 5 5 5 5 re f"},
      {"uncoloured", "/PaintType 2/BBox[0 0 20 20]/XStep 25/YStep 25", uncoloredCell, twoColors},
      {"uncoloured-abutting", "/PaintType 2/BBox[0 0 20 20]/XStep 20/YStep 20", uncoloredCell, twoColors,
       TJudge::MuPdf},
      {"coloured-per-use",
       "/PaintType 1/BBox[0 0 20 20]/XStep 25/YStep 25/Resources<</ExtGState<</M<</BM/Multiply>>>>>>",
       "/M gs " + coloredCell},
      // Drawn for each fill in the fill's colour, which multiplies with the first fill where the second covers it.
      {"uncoloured-per-use-multiply",
       "/PaintType 2/BBox[0 0 20 20]/XStep 25/YStep 25/Resources<</ExtGState<</M<</BM/Multiply>>>>>>",
       "/M gs " + uncoloredCell, twoColors},
      // A cell too large to be drawn in advance: each fill draws it in its own colour.
      {"uncoloured-per-use", "/PaintType 2/BBox[0 0 400 400]/XStep 400/YStep 400", "0 0 m 200 390 l 390 0 l f",
       twoColors},
      {"large-cell", "/PaintType 1/BBox[0 0 400 400]/XStep 400/YStep 400", "0 0 1 rg 30 30 50 50 re f"},
  };
  for (const TTiling& tiling : tilings) {
    CPdfBuilder pdf;
    const std::string pattern = pdf.AddStream("/PatternType 1/TilingType 1" + tiling.entries, tiling.cell);
    pdf.AddPage(tiling.content, "/Pattern<</P " + pattern + ">>/ColorSpace<</C[/Pattern/DeviceRGB]>>");
    ExpectCloseTo(tiling.name, pdf, tiling.judge);
  }
}

// A pattern of a form's resources lies in the form's space, as its Matrix places it.
// A pattern drawn per use blends with the raster beneath it pixel for pixel, also when the painted region starts past
// the middle of a pixel: the backdrop is taken from where the region's raster lies.
TEST(TilingRendering, BlendsAPatternDrawnPerUseWithTheBackdropBeneathIt) {
  CPdfBuilder pdf;
  // Multiplying with yellow keeps black black and turns white into yellow, so the result shows
  // which backdrop was used for a pixel. The tiles abut, which leaves no unpainted gaps.
  const std::string pattern = pdf.AddStream(
      "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20"
      "/Resources<</ExtGState<</M<</BM/Multiply>>>>>>",
      "/M gs 1 1 0 rg 0 0 20 20 re f");
  pdf.AddPage("0 g 0 0 100 200 re f /Pattern cs /P scn 10.6 10 170 180 re f", "/Pattern<</P " + pattern + ">>");
  COpenDocument document(pdf);
  const Support::PageImage image = RenderPage(document, 1, 72);
  // Columns 99 and 100 are the last black and the first white one of the backdrop. A shift by one
  // pixel would give one of them the colour expected of the other.
  for (const int y : {50, 100, 150}) {
    EXPECT_EQ(image.At(99, y), (Support::Rgb{0, 0, 0})) << y;
    EXPECT_EQ(image.At(100, y), (Support::Rgb{255, 255, 0})) << y;
  }
}

TEST(TilingRendering, PlacesThePatternsOfAFormInItsSpace) {
  const std::string formEntries = "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Matrix[1.5 0.3 -0.2 1.2 30 10]";
  // In the form's space the circle has its centre at (50, 50) and a radius of 30. The form's
  // Matrix takes that centre to 1.5 * 50 - 0.2 * 50 + 30 = 95 and 0.3 * 50 + 1.2 * 50 + 10 = 85;
  // without it the circle would lie around (50, 50) of the page.
  const std::string shading =
      "<</PatternType 2/Matrix[0.5 0 0 0.5 0 0]/Shading<</ShadingType 3/ColorSpace/DeviceRGB"
      "/Background[0 0 1]/Coords[100 100 0 100 100 60]/Function " +
      kYellowToGreen + ">>>>";
  for (const bool isTiling : {true, false}) {
    CPdfBuilder pdf;
    const std::string pattern =
        isTiling ? pdf.AddStream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 20 20]/XStep 25/YStep 25",
                                 "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f")
                 : shading;
    const std::string form = pdf.AddStream(formEntries + "/Resources<</Pattern<</P " + pattern + ">>>>",
                                           "/Pattern cs /P scn 0 0 100 100 re f");
    pdf.AddPage("/Fm Do", "/XObject<</Fm " + form + ">>");
    ExpectCloseTo(isTiling ? "tiling-in-form" : "shading-pattern-in-form", pdf);
  }
}

// Which tiling patterns are drawn once, in advance, and which for every painting operation.
TEST(TilingPatterns, AreDrawnInAdvanceOnlyWhenNormalAndSmall) {
  struct TCase {
    std::string entries;
    std::string cell;
    bool inAdvance;
  };
  // Left open: each row that uses it adds the value of BM and closes the three dictionaries.
  const std::string blend = "/BBox[0 0 20 20]/XStep 20/YStep 20/Resources<</ExtGState<</G<</BM";
  // None of the cells runs gs, so a blend mode other than Normal counts by merely being in the
  // resources. An array counts as normal when Normal is all it holds.
  const TCase cases[] = {
      {"/BBox[0 0 20 20]/XStep 20/YStep 20", "0 0 10 10 re f", true},
      {blend + "/Multiply>>>>>>", "0 0 10 10 re f", false},
      {blend + "[/Normal]>>>>>>", "0 0 10 10 re f", true},
      {blend + "[/Normal/Multiply]>>>>>>", "0 0 10 10 re f", false},
      // 1000 x 1000 pixels of cell, of which the content covers 100 x 100.
      {"/BBox[0 0 1000 1000]/XStep 1000/YStep 1000", "0 0 100 100 re f", true},
      {"/BBox[0 0 1000 1000]/XStep 1000/YStep 1000", "0 0 1000 1000 re f", false},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    const std::string pattern = pdf.AddStream("/PatternType 1/PaintType 1" + row.entries, row.cell);
    pdf.AddPage({}, "/Pattern<</P " + pattern + ">>");
    COpenDocument document(pdf);
    CImageRendererParams params;
    CImageRendererDocument rendererDocument(params);
    rendererDocument.Attach(document);
    const auto renderer =
        CreateImageRenderer(rendererDocument, document.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceRGB),
                            {0, 0, 200, 200}, {}, {}, TPlacement::Clamp, 0, 0);
    const CObjectPtr resources = document.GetPage(1).GetResources();
    CImageRendererResources patterns(*renderer, rendererDocument, resources);
    CImageRendererResource* resource = patterns.Lookup(resources["Pattern"]["P"]);
    // An ASSERT, since the next line follows the pointer; a failure ends the test without running
    // the rows after it.
    ASSERT_TRUE(resource && resource->colorGenerator) << row.entries;
    EXPECT_EQ(resource->colorGenerator->QueryFlag(), row.inAdvance) << row.entries;
  }
}

// A free-form triangle over most of the page, its coordinates `width` bits wide and its colour red.
std::string TriangleOfWidth(int width) {
  // The largest coordinate, which Decode maps to 200. Shifting a 32-bit one by 32 is undefined, so
  // widths from 32 up use all ones; width 0 gives 0.
  const uint32_t most = width >= 32 ? 0xFFFFFFFF : (uint32_t{1} << width) - 1;
  // The products are formed in 64 bits, as 200 * 0xFFFFFFFF does not fit in 32. Rounding down
  // moves the corners: with 4 bits x = 100 becomes 7 of 15, about 93, and with 1 bit the triangle
  // is (0, 0), (200, 0), (0, 200). PackedBits pads each vertex to a whole byte.
  const auto vertex = [&](uint32_t x, uint32_t y) {
    return PackedBits({{0, 8},
                       {static_cast<uint32_t>(uint64_t{x} * most / 200), width},
                       {static_cast<uint32_t>(uint64_t{y} * most / 200), width},
                       {255, 8},
                       {0, 8},
                       {0, 8}});
  };
  return "<</ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate " + std::to_string(width) +
         "/BitsPerComponent 8/BitsPerFlag 8/Decode[0 200 0 200 0 1 0 1 0 1]/Length " +
         std::to_string(3 * vertex(0, 0).size()) + ">>stream\n" + vertex(20, 20) + vertex(200, 20) + vertex(100, 200) +
         "\nendstream";
}

// Rows expect this exact gray where a pattern or shading is not drawn as asked, for example with a
// step of 0 or an unknown shading type. The white of an unpainted page does not pass.
bool IsMidGray(const Support::Rgb& pixel) { return pixel.red == 128 && pixel.green == 128 && pixel.blue == 128; }
bool IsRed(const Support::Rgb& pixel) { return pixel.red > 200 && pixel.green < 60 && pixel.blue < 60; }
bool IsWhite(const Support::Rgb& pixel) { return pixel.red == 255 && pixel.green == 255 && pixel.blue == 255; }

// Shadings and patterns that files use to attack renderers: each renders, at 72 dots per inch, without a crash or a
// hang, and as the row expects.
TEST(HostileShadings, RenderAsExpected) {
  enum class TExpect { Anything, GrayAtCentre, RedAtCentre, WhiteAtCentre, MemoryError };
  struct TCase {
    std::string name;
    std::function<std::string(CPdfBuilder&)> page;
    TExpect expect;
  };
  const auto shading = [](const std::string& object) {
    return [object](CPdfBuilder& pdf) {
      // A stream must be an indirect object, so anything with stream data is added and referenced;
      // a plain dictionary is written straight into the resources.
      const std::string reference = object.find("stream") != std::string::npos ? pdf.Add(object) : object;
      return pdf.AddPage("/S sh", "/Shading<</S " + reference + ">>");
    };
  };
  const auto tiling = [](const std::string& entries, const std::string& cell = "1 0 0 rg 0 0 20 20 re f") {
    return [entries, cell](CPdfBuilder& pdf) {
      // The reference is needed before the object exists, because the pattern lists itself as /P
      // in its own resources. Reserve gives the reference and Set fills it in.
      const std::string pattern = pdf.Reserve();
      pdf.Set(pattern,
              CPdfBuilder::Stream("/PatternType 1/PaintType 1/TilingType 1" + entries + "/Resources<</Pattern<</P " +
                                      pattern + ">>/ExtGState<</M<</BM/Multiply>>>>>>",
                                  cell));
      return pdf.AddPage("/Pattern cs /P scn 0 0 200 200 re f", "/Pattern<</P " + pattern + ">>");
    };
  };
  // Fills with the pattern itself first and with red after that. Red at the centre shows that the
  // recursion ended and the rest of the cell was still drawn.
  const std::string cellUsingItself = "/Pattern cs /P scn 0 0 20 20 re f 1 0 0 rg 0 0 20 20 re f";
  // A step of 0.001 would put 200,000 tiles along each side of the page, 40 billion in all. A 1
  // with 400 zeros goes beyond the range of a double, which ends near 1.8e308, while 1e300 still
  // fits.
  const TCase cases[] = {
      {"tiling pattern in its own resources", tiling("/BBox[0 0 20 20]/XStep 20/YStep 20", cellUsingItself),
       TExpect::RedAtCentre},
      {"per-use tiling pattern in its own resources",
       tiling("/BBox[0 0 20 20]/XStep 20/YStep 20", "/M gs " + cellUsingItself), TExpect::RedAtCentre},
      {"tiny steps of an overlapping cell", tiling("/BBox[0 0 20 20]/XStep 0.001/YStep 0.001"), TExpect::GrayAtCentre},
      {"tiny steps drawn per use", tiling("/BBox[0 0 20 20]/XStep 0.001/YStep 0.001", "/M gs 0 0 1 1 re f"),
       TExpect::GrayAtCentre},
      {"zero step", tiling("/BBox[0 0 20 20]/XStep 0/YStep 20"), TExpect::GrayAtCentre},
      // Steps beyond the largest number are read as the largest number.
      {"steps beyond any number", tiling("/BBox[0 0 20 20]/XStep 1" + std::string(400, '0') + "/YStep 20"),
       TExpect::Anything},
      {"steps beyond any number drawn per use",
       tiling("/BBox[0 0 20 20]/XStep 20/YStep -1" + std::string(400, '0'), "/M gs 0 0 1 1 re f"), TExpect::Anything},
      {"uncoloured pattern of zero step",
       [](CPdfBuilder& pdf) {
         const std::string pattern = pdf.AddStream(
             "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 0", "0 0 20 20 re f");
         return pdf.AddPage("/C cs 0 0 1 /P scn 0 0 200 200 re f",
                            "/Pattern<</P " + pattern + ">>/ColorSpace<</C[/Pattern/DeviceRGB]>>");
       },
       TExpect::GrayAtCentre},
      {"patterns drawn per use within patterns drawn per use",
       [](CPdfBuilder& pdf) {
         const std::string multiply = "/ExtGState<</M<</BM/Multiply>>>>";
         // A step of 0.2 takes 100 x 100 inner tiles to fill one outer cell of 20 x 20, and the
         // page takes 10 x 10 outer cells: about a million drawings of the inner cell if all were
         // made.
         const std::string inner =
             pdf.AddStream("/PatternType 1/PaintType 1/BBox[0 0 1 1]/XStep 0.2/YStep 0.2/Resources<<" + multiply + ">>",
                           "/M gs 1 0 0 rg 0 0 1 1 re f");
         const std::string outer =
             pdf.AddStream("/PatternType 1/PaintType 1/BBox[0 0 20 20]/XStep 20/YStep 20/Resources<<" + multiply +
                               "/Pattern<</Q " + inner + ">>>>",
                           "/M gs /Pattern cs /Q scn 0 0 20 20 re f");
         return pdf.AddPage("/Pattern cs /P scn 0 0 200 200 re f", "/Pattern<</P " + outer + ">>");
       },
       TExpect::GrayAtCentre},
      {"large cell that only shades",
       [](CPdfBuilder& pdf) {
         const std::string red =
             "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Extend[true true]/Function"
             "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[1 0 0]/N 1>>>>";
         const std::string pattern = pdf.AddStream(
             "/PatternType 1/PaintType 1/BBox[0 0 1000 1000]/XStep 1000/YStep 1000/Resources<</Shading"
             "<</S " +
                 red + ">>>>",
             "/S sh");
         return pdf.AddPage("/Pattern cs /P scn 0 0 200 200 re f", "/Pattern<</P " + pattern + ">>");
       },
       TExpect::RedAtCentre},
      {"huge steps", tiling("/BBox[0 0 20 20]/XStep 1e300/YStep -1e300"), TExpect::Anything},
      {"empty cell box", tiling("/BBox[5 5 5 5]/XStep 20/YStep 20"), TExpect::Anything},
      {"two direct patterns",
       [](CPdfBuilder& pdf) {
         // Both patterns are direct dictionaries, with no object number to tell them apart. A
         // paints the upper half blue and B the lower half red. The pixel read lies in the lower
         // half, so it would be blue if B were taken for A.
         const auto flat = [](std::string_view color) {
           return "<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Extend[true true]"
                  "/Function<</FunctionType 2/Domain[0 1]/C0[" +
                  std::string(color) + "]/C1[" + std::string(color) + "]/N 1>>>>>>";
         };
         return pdf.AddPage("/Pattern cs /A scn 0 100 200 100 re f /B scn 0 0 200 100 re f",
                            "/Pattern<</A " + flat("0 0 1") + "/B " + flat("1 0 0") + ">>");
       },
       TExpect::RedAtCentre},
      {"lattice rows beyond the budget",
       shading(std::string("<</ShadingType 5/VerticesPerRow 2000000000/ColorSpace/DeviceRGB/BitsPerCoordinate 16"
                           "/BitsPerComponent 8/Decode[0 200 0 200 0 1 0 1 0 1]/Length 7>>stream\n") +
               std::string(7, 'a') + "\nendstream"),
       TExpect::MemoryError},
      {"lattice row that the data does not fill",
       shading(std::string("<</ShadingType 5/VerticesPerRow 400000/ColorSpace/DeviceRGB/BitsPerCoordinate 16"
                           "/BitsPerComponent 8/Decode[0 200 0 200 0 1 0 1 0 1]/Length 70>>stream\n") +
               std::string(70, 'a') + "\nendstream"),
       TExpect::WhiteAtCentre},
      {"coordinates of 1 bit", shading(TriangleOfWidth(1)), TExpect::RedAtCentre},
      {"coordinates of 4 bits", shading(TriangleOfWidth(4)), TExpect::RedAtCentre},
      {"coordinates of 12 bits", shading(TriangleOfWidth(12)), TExpect::RedAtCentre},
      {"coordinates of 32 bits, all ones among them", shading(TriangleOfWidth(32)), TExpect::RedAtCentre},
      {"coordinates of 0 bits", shading(TriangleOfWidth(0)), TExpect::GrayAtCentre},
      {"coordinates of 33 bits", shading(TriangleOfWidth(33)), TExpect::GrayAtCentre},
      {"mesh shading without a stream",
       shading("<</ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8>>"),
       TExpect::GrayAtCentre},
      {"patch cut short",
       shading(std::string("<</ShadingType 6/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
                           "/Decode[0 200 0 200 0 1 0 1 0 1]/Length 9>>stream\n") +
               std::string(1, '\0') + std::string(8, '\xff') + "\nendstream"),
       TExpect::WhiteAtCentre},
      {"unknown shading type", shading("<</ShadingType 8/ColorSpace/DeviceRGB>>"), TExpect::GrayAtCentre},
      {"axial shading without a function", shading("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]>>"),
       TExpect::WhiteAtCentre},
      {"huge radial circles",
       shading("<</ShadingType 3/ColorSpace/DeviceRGB/Coords[1e308 0 1e308 -1e308 0 1e308]/Extend[true true]"
               "/Function " +
               kRedToBlue + ">>"),
       TExpect::Anything},
      {"singular function shading matrix",
       shading("<</ShadingType 1/ColorSpace/DeviceRGB/Matrix[0 0 0 0 0 0]/Function " + kRedToBlue + ">>"),
       TExpect::Anything},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    row.page(pdf);
    COpenDocument document(pdf);
    const Support::PageImage image = RenderPage(document, 1, 72);
    // A page that did not render has no pixel to read; the loop notes the failure and goes on with
    // the next row.
    if (image.width != 200) {
      ADD_FAILURE() << row.name << ": no page";
      continue;
    }
    // Row 120 is y = 80 in user space, a little below the centre. The point (100, 80) lies inside
    // the triangle of 1-bit coordinates, whose slanted side runs through (100, 100).
    const Support::Rgb centre = image.At(100, 120);
    switch (row.expect) {
      case TExpect::Anything:
        break;
      case TExpect::GrayAtCentre:
        EXPECT_TRUE(IsMidGray(centre)) << row.name;
        break;
      case TExpect::RedAtCentre:
        EXPECT_TRUE(IsRed(centre)) << row.name;
        break;
      case TExpect::WhiteAtCentre:
        // White means that nothing was painted. The 70 bytes of the lattice hold 10 vertices of 7
        // bytes, far from a row of 400,000, and the short patch has 8 bytes of points, 4 of the 12
        // it needs.
        EXPECT_TRUE(IsWhite(centre)) << row.name;
        break;
      case TExpect::MemoryError:
        // The row asks for 2,000,000,000 vertices with a stream of 7 bytes, enough for one. The
        // error code is checked here, not the pixel.
        EXPECT_THAT(document.Codes(), testing::Contains(ZEB_ERROR_MEMORY_ALLOCATE)) << row.name;
        break;
    }
  }
}

}  // namespace
}  // namespace PDF
