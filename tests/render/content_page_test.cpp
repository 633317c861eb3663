#include <gtest/gtest.h>

#include <functional>

#include "pdf/content/content_fixture.h"
#include "render/page_raster.h"
#include "support/files.h"

namespace PDF {
namespace {

enum class TJudge { Poppler, MuPdf };

void ExpectCloseToPoppler(const std::string& bytes, int page, const std::string& name, TJudge judge = TJudge::Poppler) {
  COpenDocument document(bytes);
  const Support::PageImage ours = RenderPage(document, page, 144);
  const Support::PageImage theirs =
      judge == TJudge::Poppler ? RenderWithPopplerAt144(bytes, page) : Support::RenderWithMuPdf(bytes, page, 144);
  const CBlockComparison comparison = CompareBlocks(ours, theirs);
  EXPECT_TRUE(comparison.IsClose()) << name << ": mean " << comparison.meanDifference << ", above 48 "
                                    << comparison.shareAbove48 * 100 << " %, sizes " << ours.width << "x" << ours.height
                                    << " and " << theirs.width << "x" << theirs.height;
  if (!comparison.IsClose()) {
    WritePpm(ours, "/tmp/render-" + name + "-ours.ppm");
    WritePpm(theirs, "/tmp/render-" + name + "-poppler.ppm");
  }
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// A gradient of width x height samples of `components` bytes.
std::string Gradient(int width, int height, int components) {
  std::string bytes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) bytes.push_back(static_cast<char>((x * 255 / width + c * 80 + y * 3) % 256));
    }
  }
  return bytes;
}

std::string ImageEntries(int width, int height, std::string_view rest) {
  return "/Type/XObject/Subtype/Image/Width " + std::to_string(width) + "/Height " + std::to_string(height) +
         std::string(rest);
}

// Images and their masks, each as a small page compared with poppler.
TEST(PageRendering, MatchesPopplerOnImages) {
  struct TCase {
    std::string_view name;
    std::string content;
    std::function<std::string(CPdfBuilder&)> resources;
  };
  const auto one = [](std::string entries, std::string data, std::string extra = {}) {
    return [=](CPdfBuilder& pdf) { return "/XObject<</Im " + pdf.AddStream(entries, data) + extra + ">>"; };
  };
  const TCase cases[] = {
      {"rgb", "q 160 0 0 120 20 40 cm /Im Do Q",
       one(ImageEntries(2, 2, "/ColorSpace/DeviceRGB/BitsPerComponent 8"),
           Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}))},
      {"shrunk", "q 60 0 0 50 20 20 cm /Im Do Q q 0.5 0.5 -0.5 0.5 140 60 cm 100 0 0 100 0 0 cm /Im Do Q",
       one(ImageEntries(300, 250, "/ColorSpace/DeviceRGB/BitsPerComponent 8"), Gradient(300, 250, 3))},
      {"gray-depths", "q 80 0 0 80 10 10 cm /Im Do Q q 80 0 0 80 110 110 cm /Im2 Do Q",
       [](CPdfBuilder& pdf) {
         return "/XObject<</Im " +
                pdf.AddStream(ImageEntries(4, 2, "/ColorSpace/DeviceGray/BitsPerComponent 2"), Bytes({0x1B, 0xE4})) +
                "/Im2 " +
                pdf.AddStream(ImageEntries(3, 3, "/ColorSpace/DeviceGray/BitsPerComponent 1/Decode[1 0]"),
                              Bytes({0xA0, 0x40, 0xA0})) +
                ">>";
       }},
      {"indexed", "q 120 0 0 120 40 40 cm /Im Do Q",
       one(ImageEntries(4, 2, "/ColorSpace[/Indexed/DeviceRGB 2<FF0000 00FF00 0000FF>]/BitsPerComponent 4"),
           Bytes({0x01, 0x23, 0x21, 0x05}))},
      {"stencil", "0 0.5 1 rg q 150 0 0 150 25 25 cm /Im Do Q 1 0 0 rg q 50 0 0 50 10 140 cm /Im2 Do Q",
       [](CPdfBuilder& pdf) {
         return "/XObject<</Im " +
                pdf.AddStream(ImageEntries(8, 8, "/ImageMask true"),
                              Bytes({0x00, 0x7E, 0x42, 0x5A, 0x5A, 0x42, 0x7E, 0x00})) +
                "/Im2 " + pdf.AddStream(ImageEntries(2, 2, "/ImageMask true/Decode[1 0]"), Bytes({0x40, 0x80})) + ">>";
       }},
      {"soft-mask", "0 0 1 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       [](CPdfBuilder& pdf) {
         const std::string mask =
             pdf.AddStream(ImageEntries(16, 16, "/ColorSpace/DeviceGray/BitsPerComponent 8"), Gradient(16, 16, 1));
         return "/XObject<</Im " +
                pdf.AddStream(ImageEntries(2, 1, "/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask " + mask),
                              Bytes({255, 0, 0, 0, 200, 0})) +
                ">>";
       }},
      {"stencil-mask", "0 1 0 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       [](CPdfBuilder& pdf) {
         const std::string mask = pdf.AddStream(ImageEntries(4, 4, "/ImageMask true"), Bytes({0x90, 0x60, 0x60, 0x90}));
         return "/XObject<</Im " +
                pdf.AddStream(ImageEntries(1, 1, "/ColorSpace/DeviceRGB/BitsPerComponent 8/Mask " + mask),
                              Bytes({200, 0, 100})) +
                ">>";
       }},
      {"color-key", "0 0 0 rg 0 0 200 100 re f q 160 0 0 160 20 20 cm /Im Do Q",
       one(ImageEntries(4, 1, "/ColorSpace/DeviceGray/BitsPerComponent 8/Mask[0 10]"), Bytes({0, 5, 128, 255}))},
      {"inline",
       "q 100 0 0 100 50 50 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " +
           Bytes({0, 0, 255, 255, 0, 0, 0, 255, 0, 128, 128, 128}) + " EI Q",
       [](CPdfBuilder&) { return std::string(); }},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    const std::string resources = row.resources(pdf);
    pdf.AddPage(row.content, resources);
    ExpectCloseToPoppler(pdf.Build(), 1, std::string(row.name));
  }
}

std::string Form(CPdfBuilder& pdf, std::string_view entries, std::string_view content) {
  return pdf.AddStream("/Type/XObject/Subtype/Form" + std::string(entries), content);
}

// Forms, transparency groups and soft masks.
TEST(PageRendering, MatchesPopplerOnGroupsAndSoftMasks) {
  struct TCase {
    std::string_view name;
    std::string_view content;
    std::function<std::string(CPdfBuilder&)> resources;
  };
  const auto groupOf = [](std::string_view groupEntries, std::string_view gs) {
    return [=](CPdfBuilder& pdf) {
      const std::string form = Form(pdf, "/BBox[0 0 200 200]/Group<</S/Transparency" + std::string(groupEntries) + ">>",
                                    "1 0 0 rg 20 20 100 100 re f 0 0 1 rg 80 80 100 100 re f");
      return "/XObject<</Fm " + form + ">>/ExtGState<</G0<<" + std::string(gs) + ">>>>";
    };
  };
  const auto softMask = [](std::string_view maskEntries, std::string_view groupContent,
                           std::string_view groupEntries =
                               "/BBox[20 20 180 180]/Group<</S/Transparency/CS/DeviceRGB>>") {
    return [=](CPdfBuilder& pdf) {
      const std::string group = Form(pdf, groupEntries, groupContent);
      return "/ExtGState<</G0<</SMask<<" + std::string(maskEntries) + "/G " + group + ">>>>>>";
    };
  };
  const TCase cases[] = {
      {"form", "0 1 0 rg 0 0 200 200 re f /Fm Do 2 0 0 2 -100 -100 cm /Fm Do",
       [](CPdfBuilder& pdf) {
         return "/XObject<</Fm " +
                Form(pdf, "/BBox[60 60 140 140]/Matrix[0.5 0 0 0.5 50 50]", "0 0 1 rg 0 0 200 200 re f") + ">>";
       }},
      {"nested-forms", "/Outer Do",
       [](CPdfBuilder& pdf) {
         const std::string inner = Form(pdf, "/BBox[0 0 50 50]", "1 0 0 rg 0 0 100 100 re f");
         const std::string outer = Form(pdf, "/BBox[0 0 200 200]/Resources<</XObject<</In " + inner + ">>>>",
                                        "0 0 1 rg 10 10 180 20 re f /In Do 1 0 0 1 100 100 cm /In Do");
         return "/XObject<</Outer " + outer + ">>";
       }},
      {"group-alpha", "0 0 0 rg 0 90 200 20 re f /G0 gs /Fm Do", groupOf("", "/ca 0.5")},
      {"group-isolated-knockout", "0 1 0 rg 0 90 200 20 re f /G0 gs /Fm Do", groupOf("/I true/K true", "/ca 0.6")},
      {"group-multiply", "1 1 0 rg 0 60 200 80 re f /G0 gs /Fm Do", groupOf("", "/BM/Multiply")},
      {"soft-mask-luminosity", "/G0 gs 1 0 0 rg 0 0 200 200 re f",
       softMask("/S/Luminosity", "1 g 20 20 80 160 re f 0.5 g 100 20 80 160 re f")},
      {"soft-mask-backdrop", "/G0 gs 0 0 1 rg 0 0 200 200 re f",
       softMask("/S/Luminosity/BC[1 1 1]", "0 g 40 40 120 120 re f")},
      {"soft-mask-alpha", "/G0 gs 0 0.5 0 rg 0 0 200 200 re f",
       softMask("/S/Alpha", "/A gs 0 g 20 20 160 80 re f 0.5 0 0 rg 20 110 160 60 re f",
                "/BBox[0 0 200 200]/Group<</S/Transparency>>/Resources<</ExtGState<</A<</ca 0.4>>>>>>")},
      // The group covers the page: outside its box the renderers disagree on the transfer function.
      {"soft-mask-transfer", "/G0 gs 0 0 0 rg 0 0 200 200 re f",
       softMask("/S/Luminosity/TR<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>", "1 g 60 60 80 80 re f",
                "/BBox[0 0 200 200]/Group<</S/Transparency/CS/DeviceRGB>>")},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    const std::string resources = row.resources(pdf);
    pdf.AddPage(row.content, resources);
    ExpectCloseToPoppler(pdf.Build(), 1, std::string(row.name));
  }
}

// Type 3 glyphs: shape glyphs from cached masks, coloured ones drawn at every showing.
TEST(PageRendering, MatchesPopplerOnType3Text) {
  CPdfBuilder pdf;
  const std::string square = pdf.AddStream("", "1000 0 0 0 800 800 d1 100 100 600 600 re f 300 300 200 200 re f");
  const std::string triangle = pdf.AddStream("", "1000 0 d0 0 0 m 800 0 l 400 800 l f");
  const std::string colored = pdf.AddStream("", "1000 0 d0 0 0.6 0 rg 0 0 800 800 re f 1 0 0 rg 200 200 400 400 re f");
  const std::string stencil = pdf.AddStream("", "1000 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /W 4 /H 4 /IM true ID " +
                                                    Bytes({0x90, 0x60, 0x60, 0x90}) + " EI Q");
  const std::string font = pdf.Add(
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</sq " + square +
      "/tri " + triangle + "/col " + colored + "/img " + stencil +
      ">>/Encoding<</Type/Encoding/Differences[65/sq/tri/col/img]>>/FirstChar 65/LastChar 68/Widths[1000 1000 1000 "
      "1000]>>");
  pdf.AddPage(
      "BT /T3 24 Tf 0 0 1 rg 20 160 Td (ABCDABCD) Tj ET "
      "BT /T3 30 Tf 0.7071 0.7071 -0.7071 0.7071 110 20 Tm 1 0 0 rg (AABBCD) Tj ET "
      "BT /T3 16 Tf 20 20 Td 3 Tr (AB) Tj 0 Tr 0.5 g [(A) 1000 (B) -500 (D)] TJ ET",
      "/Font<</T3 " + font + ">>");
  ExpectCloseToPoppler(pdf.Build(), 1, "type3");
}

// A real document of a Debian package: text in embedded fonts, on several pages.
TEST(PageRendering, MatchesPopplerOnSharedMimeInfo) {
  const std::string bytes = Support::ReadFile("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");
  for (const int page : {1, 2, 5}) ExpectCloseToPoppler(bytes, page, "mime-" + std::to_string(page));
}

}  // namespace
}  // namespace PDF
