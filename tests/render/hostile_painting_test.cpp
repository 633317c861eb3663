// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "base/error_codes.h"
#include "pdf/content/content_fixture.h"
#include "render/page_raster.h"

namespace PDF {
namespace {

std::string Repeat(std::string_view text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// An 8-bit image XObject of that size, with its colour space entry and samples.
std::string Image(CPdfBuilder& pdf, int width, int height, std::string_view colorSpace, std::string_view samples) {
  return pdf.AddStream("/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " +
                           std::to_string(height) + "/BitsPerComponent 8" + std::string(colorSpace),
                       samples);
}

bool IsPainted(const Support::Rgb& pixel) { return pixel.red < 128 || pixel.green < 128 || pixel.blue < 128; }

// Text, images, forms and masks that files use against renderers: each renders in bounded time, and what it does
// instead of recursing or allocating without bound is seen on the page.
TEST(HostilePainting, RendersWithoutHarm) {
  struct TCase {
    std::string_view name;
    // Builds the page; returns its content, and fills the resources.
    std::function<std::string(CPdfBuilder&, std::string&)> build;
    // The point, at 72 dots per inch from the top left, and whether it is painted.
    int x = 0;
    int y = 0;
    bool painted = false;
    bool reportsMemory = false;
  };
  const std::string type3Start =
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]/FirstChar 65/LastChar "
      "65/Widths[1000]/Encoding<</Type/Encoding/Differences[65/a]>>";
  const TCase cases[] = {
      // The glyph shows itself; the inner showing draws nothing, the glyph's own square is drawn.
      {"Type 3 glyph showing its own font",
       [&](CPdfBuilder& pdf, std::string& resources) {
         const std::string font = pdf.Reserve();
         const std::string glyph = pdf.AddStream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f BT /T 1 Tf (A) Tj ET");
         pdf.Set(font, type3Start + "/CharProcs<</a " + glyph + ">>/Resources<</Font<</T " + font + ">>>>>>");
         resources = "/Font<</T " + font + ">>";
         return "BT /T 100 Tf 50 50 Td (A) Tj ET";
       },
       100, 100, true},
      {"coloured Type 3 glyph showing its own font",
       [&](CPdfBuilder& pdf, std::string& resources) {
         const std::string font = pdf.Reserve();
         const std::string glyph = pdf.AddStream("", "1000 0 d0 1 0 0 rg 0 0 1000 1000 re f BT /T 0.5 Tf (A) Tj ET");
         pdf.Set(font, type3Start + "/CharProcs<</a " + glyph + ">>/Resources<</Font<</T " + font + ">>>>>>");
         resources = "/Font<</T " + font + ">>";
         return "BT /T 100 Tf 50 50 Td (A) Tj ET";
       },
       100, 100, true},
      // A mask raster beyond the byte budget is refused and reported; the glyph is skipped.
      {"huge Type 3 glyph mask",
       [&](CPdfBuilder& pdf, std::string& resources) {
         const std::string glyph =
             pdf.AddStream("", "1000 0 0 0 1000000000 1000000000 d1 0 0 1000000000 1000000000 re f");
         resources = "/Font<</T " + pdf.Add(type3Start + "/CharProcs<</a " + glyph + ">>>>") + ">>";
         return "BT /T 100 Tf 50 50 Td (A) Tj ET";
       },
       100, 100, false, true},
      // A form that draws itself draws once.
      {"form showing itself",
       [](CPdfBuilder& pdf, std::string& resources) {
         const std::string form = pdf.Reserve();
         pdf.Set(form, CPdfBuilder::Stream(
                           "/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<</XObject<</F " + form + ">>>>",
                           "0 0 1 rg 20 20 60 60 re f 0.5 0 0 0.5 0 0 cm /F Do"));
         resources = "/XObject<</F " + form + ">>";
         return "/F Do";
       },
       50, 150, true},
      // A chain of forms deeper than the nesting limit stops at the limit; the forms above it draw.
      {"long form chain",
       [](CPdfBuilder& pdf, std::string& resources) {
         std::string next = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]", "0 0 0 rg 0 0 5 5 re f");
         for (int i = 0; i < 200; ++i) {
           next = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<</XObject<</F " + next + ">>>>",
                                "/F Do");
         }
         resources = "/XObject<</F " + next + ">>/ExtGState<</A<</ca 0.5>>>>";
         return "0 0 1 rg 100 100 50 50 re f /F Do";
       },
       120, 70, true},
      // A soft mask whose group sets the same soft mask: only the outer one is built.
      {"soft mask that sets itself",
       [](CPdfBuilder& pdf, std::string& resources) {
         const std::string state = pdf.Reserve();
         const std::string group = pdf.AddStream(
             "/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Group<</S/Transparency/CS/DeviceGray>>/Resources<</ExtGState"
             "<</M " +
                 state + ">>>>",
             "/M gs 1 g 0 0 100 200 re f");
         pdf.Set(state, "<</SMask<</S/Luminosity/G " + group + ">>>>");
         resources = "/ExtGState<</M " + state + ">>";
         return "/M gs 1 0 0 rg 0 0 200 200 re f";
       },
       50, 100, true},
      {"soft mask area outside the clip",
       [](CPdfBuilder& pdf, std::string& resources) {
         const std::string group =
             pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Group<</S/Transparency/CS/DeviceGray>>",
                           "1 g 0 0 200 200 re f");
         resources = "/ExtGState<</M<</SMask<</S/Luminosity/G " + group + ">>>>>>";
         // The mask is first built inside a small clip; after Q the larger area must not lose it.
         return "q 0 0 20 20 re W n /M gs 1 0 0 rg 0 0 200 200 re f Q q /M gs 0 0 1 rg 100 100 100 100 re f Q";
       },
       150, 50, true},
      // A palette without entries reads as one black entry; indices beyond the palette take its last entry.
      {"empty palette",
       [](CPdfBuilder& pdf, std::string& resources) {
         resources = "/XObject<</E " + Image(pdf, 2, 2, "/ColorSpace[/Indexed/DeviceRGB -1()]", "abcd") + "/S " +
                     Image(pdf, 2, 1, "/ColorSpace[/Indexed/DeviceRGB 0<000000>]", "\xFF\xFF") + ">>";
         return "q 100 0 0 100 0 100 cm /E Do Q q 100 0 0 100 100 0 cm /S Do Q";
       },
       50, 50, true},
      {"palette too short",
       [](CPdfBuilder& pdf, std::string& resources) {
         resources =
             "/XObject<</S " + Image(pdf, 2, 1, "/ColorSpace[/Indexed/DeviceRGB 255<000000>]", "\xFF\xFF") + ">>";
         return "q 100 0 0 100 100 0 cm /S Do Q";
       },
       150, 150, true},
      {"huge image",
       [](CPdfBuilder& pdf, std::string& resources) {
         resources = "/XObject<</I " + Image(pdf, 100000000, 100000000, "/ColorSpace/DeviceRGB", "abc") + ">>";
         return "q 200 0 0 200 0 0 cm /I Do Q";
       },
       50, 50, false},
      {"deep text clip and transfer chain",
       [](CPdfBuilder&, std::string& resources) {
         resources = "/ExtGState<</T<</TR[/Identity/Identity/Identity<</FunctionType 2/Domain[0 1]/N 1>>]>>>>";
         return "/T gs " + Repeat("q 1 0 0 1 0.1 0 cm ", 90) + "0 g 0 0 200 200 re f" + Repeat(" Q", 90);
       },
       50, 50, true},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    std::string resources;
    const std::string content = row.build(pdf, resources);
    pdf.AddPage(content, resources);
    COpenDocument document(pdf.Build());
    const Support::PageImage image = RenderPage(document, 1, 72);
    ASSERT_EQ(image.width, 200) << row.name;
    EXPECT_EQ(IsPainted(image.At(row.x, row.y)), row.painted) << row.name;
    if (row.reportsMemory) {
      EXPECT_THAT(document.Codes(), testing::Contains(ZEB_ERROR_MEMORY_ALLOCATE)) << row.name;
    }
  }
}

}  // namespace
}  // namespace PDF
