#include <gtest/gtest.h>

#include <string>

#include "render/page_raster.h"
#include "render/shading_fixture.h"

namespace PDF {
namespace {

// One page, compared with poppler at 144 dots per inch.
struct TPage {
  std::string name;
  std::string content;
  std::string resources;
};

enum class TJudge : bool { Poppler, MuPdf };

void ExpectCloseTo(const std::string& name, const CPdfBuilder& pdf, TJudge judge = TJudge::Poppler) {
  const std::string bytes = pdf.Build();
  COpenDocument document(bytes);
  const Support::PageImage ours = RenderPage(document, 1, 144);
  const Support::PageImage theirs =
      judge == TJudge::Poppler ? RenderWithPopplerAt144(bytes) : Support::RenderWithMuPdf(bytes, 1, 144);
  const CBlockComparison comparison = CompareBlocks(ours, theirs);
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
      const std::string object = CShadings(pdf).*member;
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

TEST(TilingRendering, MatchesOtherRenderersForColouredAndUncolouredPatterns) {
  const std::string coloredCell = "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f";
  const std::string uncoloredCell = "0 0 m 10 20 l 20 0 l f";
  struct TTiling {
    std::string name;
    std::string entries;
    std::string cell;
    std::string content = "/Pattern cs /P scn 10 10 180 180 re f";
    // Where the tiles abut, poppler places every other row a pixel lower; MuPDF judges those.
    TJudge judge = TJudge::Poppler;
  };
  const std::string twoColors = "/C cs 0 0.6 0 /P scn 10 10 180 180 re f 1 0 0 /P scn 50 50 100 100 re f";
  const TTiling tilings[] = {
      {"coloured", "/PaintType 1/BBox[0 0 20 20]/XStep 25/YStep 25", coloredCell},

      {"coloured-rotated", "/PaintType 1/BBox[0 0 20 20]/XStep 20/YStep 30/Matrix[0.8 0.6 -0.6 0.8 40 0]", coloredCell},
      {"coloured-overlapping", "/PaintType 1/BBox[0 0 20 20]/XStep 15/YStep 15",
       "0 0.5 0 rg 0 0 20 20 re f 1 1 0 rg 5 5 5 5 re f"},
      {"uncoloured", "/PaintType 2/BBox[0 0 20 20]/XStep 25/YStep 25", uncoloredCell, twoColors},
      {"uncoloured-abutting", "/PaintType 2/BBox[0 0 20 20]/XStep 20/YStep 20", uncoloredCell, twoColors,
       TJudge::MuPdf},
      {"coloured-per-use",
       "/PaintType 1/BBox[0 0 20 20]/XStep 25/YStep 25/Resources<</ExtGState<</M<</BM/Multiply>>>>>>",
       "/M gs " + coloredCell},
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

}  // namespace
}  // namespace PDF
