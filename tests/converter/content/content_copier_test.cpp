// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "converter/graphics_fixture.h"
#include "fonts/formats/charstring_fixtures.h"
#include "pdf/objects/limits.h"
#include "streams/filters/dct.h"
#include "streams/memory_stream.h"
#include "support/files.h"
#include "support/judges.h"

namespace PDF {
namespace {

using Support::CPdfBuilder;
using namespace std::string_literals;

std::string Repeat(const std::string& text, int count) {
  std::string result;
  while (count-- > 0) result += text;
  return result;
}

int Count(const std::string& text, const std::string& word) {
  int count = 0;
  for (size_t at = 0; (at = text.find(word, at)) != std::string::npos; ++at) ++count;
  return count;
}

// A space whose components lie beyond 0 to 1.
const std::string kLab = "[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]";

CPdfBuilder PageWith(const std::string& content, const std::string& resources = {}) {
  CPdfBuilder pdf;
  pdf.AddPage(content, resources);
  return pdf;
}

TEST(ContentCopier, KeepsNumbersWithinTheLimits) {
  const struct {
    TPDFCompliance target;
    std::string content, expected;
    bool clipped;
  } cases[] = {
      // PDF/A-1 holds reals to 32767 and integers to 32 bits: a real beyond is written as the nearest integer, and
      // where that moves it, the move is reported.
      {ePDFA1b, "40000 w", "40000 w", false},
      {ePDFA1b, "40000.0 w", "40000 w", false},
      {ePDFA1b, "40000.6 w", "40001 w", true},
      {ePDFA1b, "3000000000 w", "2147483647 w", true},
      {ePDFA2b, "40000 w", "40000 w", false},
      // Later parts bound reals only by 3.403e38, and an operand beyond the integers is kept as a real.
      {ePDFA2b, "3000000000.5 w", "3000000000.5 w", false},
      {ePDFA2b, "3000000000 w", "3000000000. w", false},
      {ePDFA2b, "1000000000000000000000000000000000000000 w", "2147483647 w", true},
      {ePDFA1b, "-40000.4 1 m", "-40000 1 m", true},
      {ePDFA1b, "-3000000000 1 m", "-2147483648 1 m", true},
      {ePDFA1b, "100000 0 0 100000 0 0 cm", "4 0 0 4 0 0 cm 25000 0 0 25000 0 0 cm", false},
      {ePDFA1b, "1000000000 0 0 1000000000 0 0 cm", "16384 0 0 16384 0 0 cm 2 0 0 2 0 0 cm 30517.578125 0 0", false},
      {ePDFA1b, "300 0 0 1 0 0 cm 200 0 0 1 0 0 cm", "300 0 0 1 0 0 cm 200 0 0 1 0 0 cm", false},
      {ePDFA1b, "40000.5 M", "40001 M", true},
      {ePDFA1b, "[3 40000.2] 3000000000 d", "40000 ] 2147483647 d", true},
      {ePDFA1b, "/L CS 40000.7 0 0 SCN", "40001 0 0", true},
      {ePDFA2b, "/L CS 40000 0 0 SCN", "40000 0 0", false},
  };
  // A space whose components may lie beyond the limit.
  const std::string lab = "/ColorSpace<</L[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-50000 50000 -50000 50000]>>]>>";
  for (const auto& [target, content, expected, clipped] : cases) {
    const CConvertedPage out(PageWith("0 G " + content + " 0 0 m 1 1 l S", lab), target);
    EXPECT_TRUE(out.Shows(expected));
    EXPECT_EQ(bool(out.Logged("Clip number value")), clipped) << content;
  }
}

// Producers draw at a scale of hundredths or thousandths of a point, as Type 3 glyphs of 0.01 0 0 0.01 0 0 cm with
// their 80000 80000 re. PDF/A-1 holds only reals to 32767: the integers stay, so that the drawing keeps its place and
// size. A real beyond is written as the nearest integer, which moves it by up to half a unit, and that shows where the
// space is scaled up, so the move is reported; on a page, a move of less than a thousandth of a point shows nowhere
// (office programs draw in 1/12700 of a point).
TEST(ContentCopier, KeepsDrawingsInNumbersBeyondTheRealsOfPart1) {
  const struct {
    TPDFCompliance target;
    std::string content, expected;
    bool moved;
  } cases[] = {
      {ePDFA1b, "0.001 0 0 0.001 0 0 cm 20000 20000 80000 80000 re f", "20000 20000 80000 80000 re", false},
      {ePDFA2b, "0.001 0 0 0.001 0 0 cm 20000 20000 80000 80000 re f", "20000 20000 80000 80000 re", false},
      {ePDFA1b, "0.0005 0 0 0.0005 0 0 cm 100000.0 40000 m 302400.4 -40000 l 40000.0 302400.6 l f",
       "100000 40000 m 302400 -40000 l 40000 302401 l", false},
      {ePDFA1b,
       "0.0000787402 0 0 0.0000787402 0 0 cm 40000.4 40000.4 m 1270000.3 40000.5 l 40000.2 800000.4 50000 50000 "
       "60000.7 60000 c f",
       "40000 40000 m 1270000 40001 l 40000 800000 50000 50000 60001 60000 c", false},
      {ePDFA1b, "0.01 0 0 0.01 0 0 cm 0.01 0 0 0.01 0 0 cm 40000.4 40000.4 1 1 re f", "40000 40000 1 1 re", false},
      {ePDFA1b, "0.01 0 0 0.01 0 0 cm 20000 20000 40000.4 40000 re f", "20000 20000 40000 40000 re", true},
      {ePDFA1b, "0 0.005 -0.005 0 300 0 cm 20000 20000 m 20000 40000.3 l 40000 20000 l f", "20000 40000 l", true},
      {ePDFA2b, "0.0005 0 0 0.0005 0 0 cm 100000.0 40000 m 302400.4 -40000 l 40000.0 302400.6 l f",
       "100000 40000 m 302400.4 -40000 l 40000 302400.6 l", false},
      {ePDFA1b, "100 0 0 100 -3999990 -3999990 cm 40000.4 40000.4 1 1 re f", "40000 40000 1 1 re", true},
  };
  for (const auto& [target, content, expected, moved] : cases) {
    const CPdfBuilder page = PageWith("0 0 1 rg q " + content + " Q");
    const CConvertedPage out(page, target);
    EXPECT_EQ(out.Result(), moved ? TConversionResult::ConversionErrors : TConversionResult::Success) << out.Log();
    EXPECT_TRUE(out.Shows(expected)) << out.Content();
    EXPECT_EQ(bool(out.Logged("Clip number value")), moved) << out.Log();
    if (!moved) {
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(page.Build()), out.Render())) << content;
    }
  }
}

// A form may be shown at other scales than the one it is first copied at, so the move of its coordinates is said even
// where its first place scales it down.
TEST(ContentCopier, ReportsMovedCoordinatesOfAFormAtEveryScale) {
  CPdfBuilder pdf;
  const std::string form =
      pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 400000 400000]", "40000.4 40000 1000 1000 re f");
  pdf.AddPage("0 0 1 rg q 0.0005 0 0 0.0005 0 0 cm /Fm Do Q", "/XObject<</Fm " + form + ">>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
  EXPECT_TRUE(out.Logged("Clip number value")) << out.Log();
}

// Clipped to the integers, a point far off the page turns the line that leads to it, and a box that reaches across the
// page from far off on both sides would end before the page.
TEST(ContentCopier, KeepsOperandsBeyondTheIntegersFromPart2) {
  const struct {
    std::string content, expected;
  } cases[] = {
      {"0 0 1 RG 2 w 10 10 m 5000000000 3000000000 l S", "10 10 m 5000000000. 3000000000. l"},
      {"0 0 1 rg -5000000000 -5000000000 10000000000 10000000000 re f",
       "-5000000000. -5000000000. 10000000000. 10000000000. re"},
      {"0 0 1 rg BT /F 20 Tf 20 100 Td [(A) -5000000000 (B)] TJ ET", "[(A)-5000000000.(B)] TJ"},
      // Text matrices and scalings are written by the generator, which holds them to the same limits.
      {"0 0 1 rg BT /F 20 Tf 5000000000 0 0 1 -4999999980 100 Tm (A) Tj ET", "5000000000. 0 0 1 -4999999980. 100 Tm"},
      {"0 0 1 rg BT /F 20 Tf 20 100 Td 5000000000 Tz (A) Tj ET", "5000000000. Tz"},
  };
  const std::string font = "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>";
  for (const auto& [content, expected] : cases) {
    const CPdfBuilder page = PageWith(content, font);
    for (const TPDFCompliance target : {ePDFA2b, ePDFA3b}) {
      const CConvertedPage out(page, target);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      EXPECT_TRUE(out.Shows(expected)) << out.Content();
    }
    // PDF/A-1 holds every number to 32 bits.
    const CConvertedPage part1(page, ePDFA1b);
    EXPECT_TRUE(part1.Shows("214748364")) << part1.Content();
    EXPECT_TRUE(part1.Logged("Clip number value")) << part1.Log();
  }
  // poppler leaves out a path this far off; MuPDF draws the line and fills the page.
  for (const size_t index : {0, 1}) {
    const CPdfBuilder page = PageWith(cases[index].content);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(page.Build()),
                                   Support::RenderWithMuPdf(CConvertedPage(page, ePDFA2b).Bytes())));
  }
}

// A page's UserUnit enlarges its space as a scaling would, and so the move of its coordinates with it; a UserUnit that
// is no number is none.
TEST(ContentCopier, ReportsMovedCoordinatesOnAPageOfALargerUnit) {
  for (const auto& [unit, moved] : {std::pair{"/UserUnit 1000", true}, {"/UserUnit(1000)", false}}) {
    CPdfBuilder pdf;
    pdf.AddPage("0 0 1 rg q 0.0005 0 0 0.0005 0 0 cm 40000.4 40000.4 m 100000.4 40000 l 40000 100000.4 l f Q", "",
                unit);
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_TRUE(out.Shows("40000 40000 m 100000 40000 l 40000 100000 l")) << out.Content();
    EXPECT_EQ(bool(out.Logged("Clip number value")), moved) << unit << out.Log();
  }
}

// Readers take a component of a device space beyond 0 to 1 as the nearest of them, and so the output writes it, also
// where it paints in a calibrated space instead: poppler would paint a negative one black there. Other spaces have
// other ranges, and their components stay as given; so do those within the range.
TEST(ContentCopier, FitsComponentsOfDeviceSpacesToTheirRange) {
  const std::string resources =
      "/ColorSpace<</C[/Pattern/DeviceRGB]/L" + kLab + "/U[/Pattern" + kLab +
      "]/S[/Separation/Red/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 0 0]/N 1>>]>>";
  const struct {
    std::string content, form, expected, formSpaces;
  } cases[] = {
      {"0.1 1.5 -0.2 rg 20 20 100 100 re f", "", "0.1 1 0 scn"},
      {"0.1 1.5 -0.2 RG 20 w 20 20 m 180 180 l S", "", "0.1 1 0 SCN"},
      {"/DeviceRGB cs 2 0.5 -1 sc 20 20 100 100 re f", "", "1 0.5 0 scn"},
      {"/DeviceRGB CS 2 0.5 -1 SC 20 w 20 20 m 180 180 l S", "", "1 0.5 0 SCN"},
      {"/C cs 1.5 0 -0.5 /P scn 20 20 100 100 re f", "", "1 0 0 /P scn"},
      {"-0.5 g 20 20 100 100 re f", "", "0 scn"},
      {"2 G 20 w 20 20 m 180 180 l S", "", "1 SCN"},
      // The gray that content starts with.
      {"1.5 sc 20 20 100 100 re f", "", "1 scn"},
      {"1.2 -0.1 0.3 0 k 20 20 100 100 re f", "", "1 0 0.3 0 k"},
      {"0 1.5 -1 0 K 20 w 20 20 m 180 180 l S", "", "0 1 0 0 K"},
      {"0.25 0.5 0.123456 rg 20 20 100 100 re f", "", "0.25 0.5 0.123456 scn"},
      {"/L cs 50 60 -40 sc 20 20 100 100 re f", "", "50 60 -40 scn"},
      {"/U cs 50 60 -40 /P scn 20 20 100 100 re f", "", "50 60 -40 /P scn"},
      {"/S cs 1.5 sc 20 20 100 100 re f", "", "1.5 scn"},
      // A Default space gives DeviceRGB its own components.
      {"", "50 20 -30 rg 20 20 100 100 re f", "50 20 -30 rg", "/ColorSpace<</DefaultRGB" + kLab + ">>"},
      {"", "1.5 g 20 20 100 100 re f", "1.5 g", "/ColorSpace<</DefaultGray[/CalGray<</WhitePoint[0.9505 1 1.089]>>]>>"},
      // One that is a name leaves DeviceRGB to be replaced as without one.
      {"", "1 0.5 -0.5 rg 20 20 100 100 re f", "1 0.5 0 scn", "/ColorSpace<</DefaultRGB/DeviceRGB>>"},
      // So does one that readers cannot read, whose device space they draw.
      {"", "1.5 -0.3 0.2 rg 20 20 100 100 re f", "1 0 0.2 scn", "/ColorSpace<</DefaultRGB[/CalRGB]>>"},
      // A form paints in the space of its caller until it selects one.
      {"/DeviceRGB cs 0 0 1 sc", "1.5 -0.3 0.2 sc 20 20 100 100 re f", "1 0 0.2 scn"},
      {"/DeviceRGB CS 0 0 1 SC", "1.5 -0.3 0.2 SC 20 w 20 20 m 180 180 l S", "1 0 0.2 SCN"},
      {"/C cs 0 0 1 /P scn", "1.5 0 -0.5 /P scn 20 20 100 100 re f", "1 0 0 /P scn"},
      {"/L cs 50 60 -40 sc", "50 -60 40 sc 20 20 100 100 re f", "50 -60 40 scn"},
  };
  for (const auto& [content, form, expected, formSpaces] : cases) {
    SCOPED_TRACE(content + " | " + form);
    CPdfBuilder pdf;
    const std::string pattern = pdf.AddStream(
        "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 10 10]/XStep 20/YStep 20/Resources<<>>", "0 0 10 10 re f");
    const std::string patterns = "/Pattern<</P " + pattern + ">>";
    const std::string formStream =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<<" + patterns + formSpaces + ">>", form);
    pdf.AddPage(form.empty() ? content : content + " /Fm Do",
                resources + patterns + "/XObject<</Fm " + formStream + ">>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const std::string written = form.empty() ? out.Content() : ContentOf(out.Resource("XObject", "Fm"));
    EXPECT_NE(written.find(expected), std::string::npos) << written;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), 1, 72), out.Render()));
  }
}

TEST(ContentCopier, DropsUnknownIntentsAndIdleScaling) {
  const CConvertedPage out(PageWith("/Perceptual ri /Foo ri 150 Tz 0 0 5 5 re f"));
  EXPECT_TRUE(out.Shows("/Perceptual ri"));
  EXPECT_EQ(Count(out.Content(), " ri") + Count(out.Content(), "Tz"), 1);
}

// A graphics state that the resources lack changes nothing for any reader, and a Q that restores nothing leaves the
// scaling to come as it was.
TEST(ContentCopier, WritesOnlyWhatHasAMeaning) {
  const std::array<std::string, 3> cases[] = {
      {"/Nowhere gs", " gs", "0 0 m"},
      {"150 Tz Q BT /F 20 Tf (a) Tj ET", " Q", "150 Tz"},
  };
  for (const auto& [content, absent, present] : cases) {
    const CConvertedPage out(
        PageWith("0 G " + content + " 0 0 m 1 1 l S", "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>"),
        ePDFA2b);
    EXPECT_EQ(Count(out.Content(), absent), 0) << out.Content();
    EXPECT_TRUE(out.Shows(present)) << out.Content();
  }
}

// Readers leave out an operator that has a string or a name where a number belongs. Taken as 0, it would paint what
// they do not show.
TEST(ContentCopier, LeavesOutAnOperatorThatLacksItsNumbers) {
  const CPdfBuilder pdf = PageWith(
      "0 0 1 rg (x) 20 100 100 re f /N 0 1 rg 150 150 50 50 re f /DeviceRGB cs (x) 0 1 sc 20 20 50 50 re f "
      "10 w [30 30] (x) d 0 250 m 300 250 l S");
  const CConvertedPage out(pdf);
  EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
  EXPECT_TRUE(out.Logged("Corrupt: The operator has an invalid number of operands.")) << out.Log();
  EXPECT_FALSE(out.Shows("20 100 100 re")) << out.Content();
  EXPECT_FALSE(out.Shows("[30 30 ]")) << out.Content();
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
}

// ISO 32000-1, 7.8.2: an operator takes the operands before it. Readers drop with the operator those that it does not
// take, and an operator after it that lacks some draws nothing. Left for that operator, they would paint in the copy
// what no reader shows, as a colour after a space set with a number too many. The copy draws as readers do and
// reports the damage.
TEST(ContentCopier, DropsTheOperandsThatAnOperatorLeavesAsReadersDo) {
  const struct {
    std::string content, absent;
  } cases[] = {
      {"0 0 1 rg 0.5 /S cs 0.2 0.3 sc 20 20 100 100 re f", "0.2 0.3"},
      {"0 0 1 RG 7 q 10 w 0 0 m 180 180 l S Q", "7 q"},
      {"0 0 1 rg 0.7 1 0 0 1 0 0 cm /S cs 0.2 0.3 sc 20 20 100 100 re f", "0.7 0.2 0.3"},
  };
  for (const auto& [content, absent] : cases) {
    SCOPED_TRACE(content);
    CPdfBuilder pdf;
    pdf.AddPage(content, "/ColorSpace<</S[/ICCBased " + pdf.AddProfile("sRGB.icc", 3) + "]>>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The operator has an invalid number of operands.")) << out.Log();
    EXPECT_FALSE(out.Shows(absent)) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << out.Content();
  }
}

// ISO 32000-1, 7.8.2: an operator stands after its operands, not within them. Readers take one inside an array or a
// dictionary for an element of it, which BDC passes over, and carry out none of it, so that the numbers before it stay
// values of the property list. Carried out, it would take a value of the list, whose entries would then pair
// otherwise. Within the array of TJ poppler passes over it and MuPDF shows nothing of the operator: the numbers before
// it stay adjustments of the text, which would otherwise be spaced or scaled as no reader shows it, and the input is
// reported as corrupt.
TEST(ContentCopier, PassesOverAnOperatorWithinAnArrayOrADictionaryAsReadersDo) {
  const std::string text = "BT /F 20 Tf 10 100 Td ";
  const struct {
    std::string content, written, absent;
    bool isReported;
  } cases[] = {
      {text + "[<0024> 0 Tc -250 <0025> 0 Tc -250 <0026>] TJ ET", "[<0024>-250<0025>-250<0026>] TJ", "Tc", true},
      {text + "[<00240025> 9 Tc -250 <00260027>] TJ ET", "[<00240025>-241<00260027>] TJ", "Tc", true},
      {text + "[<00240025> 40 Tz <00260027>] TJ ET", "[<00240025>40<00260027>] TJ", "Tz", true},
      {text + "[<00240025> q -250 <00260027>] TJ ET", "[<00240025>-250<00260027>] TJ", "q", true},
      {"/Span<</ActualText(AB)/Lang 5 Tc/E(x)>>BDC " + text + "<00240025> Tj ET EMC",
       "<</ActualText (AB)/Lang 5 /E (x)>>BDC", "Tc", false},
      {"/Span<</Alt 40 Tz/ActualText(AB)>>BDC " + text + "<00240025> Tj ET EMC", "<</Alt 40 /ActualText (AB)>>BDC",
       "Tz", false},
      {"/Span<</Alt q/ActualText(AB)>>BDC " + text + "<00240025> Tj ET EMC", "/ActualText (AB)>>BDC", "q", false},
  };
  for (const auto& [content, written, absent, isReported] : cases) {
    SCOPED_TRACE(content);
    CPdfBuilder pdf;
    const std::string program =
        pdf.AddStream("", Support::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"));
    pdf.AddPage(content,
                "/Font<</F<</Type/Font/Subtype/Type0/BaseFont/Mono/Encoding/Identity-H/DescendantFonts[<</Type/Font"
                "/Subtype/CIDFontType2/BaseFont/Mono/CIDToGIDMap/Identity/DW 600/CIDSystemInfo<</Registry(Adobe)"
                "/Ordering(Identity)/Supplement 0>>/FontDescriptor<</Type/FontDescriptor/FontName/Mono/Flags 4"
                "/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80/FontFile2 " +
                    program + ">>>>]>>>>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), isReported ? TConversionResult::ConversionErrors : TConversionResult::Success) << out.Log();
    EXPECT_EQ(bool(out.Logged("* Corrupt: The operand must be a string.")), isReported) << out.Log();
    EXPECT_TRUE(out.Shows(written)) << out.Content();
    EXPECT_FALSE(out.Shows(" " + absent)) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << out.Content();
  }
}

// A Q without its q is passed over as MuPDF passes over it, which draws what follows; poppler draws nothing from there
// on. Where something is painted after it the input is reported as corrupt, and otherwise the output looks the same to
// both. Either way the output is that of the content without it.
TEST(ContentCopier, ReportsAQWithoutItsQWherePaintingFollows) {
  const struct {
    std::string content, withoutIt;
    bool isReported;
  } cases[] = {
      {"Q 1 0 0 rg 10 10 100 100 re f", "1 0 0 rg 10 10 100 100 re f", true},
      {"q Q Q BT /F 24 Tf 20 100 Td (Hi) Tj ET", "q Q BT /F 24 Tf 20 100 Td (Hi) Tj ET", true},
      {"BT /F 24 Tf 20 100 Td Q (Hi) Tj ET", "BT /F 24 Tf 20 100 Td (Hi) Tj ET", true},
      {"1 0 0 rg 10 10 100 100 re f Q", "1 0 0 rg 10 10 100 100 re f", false},
      {"q 1 0 0 rg 10 10 100 100 re f Q Q 0 0 1 rg", "q 1 0 0 rg 10 10 100 100 re f Q 0 0 1 rg", false},
  };
  const std::string resources = "/Font<</F <</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>";
  for (const auto& [content, withoutIt, isReported] : cases) {
    CPdfBuilder pdf, plainPdf;
    pdf.AddPage(content, resources);
    plainPdf.AddPage(withoutIt, resources);
    for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
      const CConvertedPage out(pdf, target), plain(plainPdf, target);
      EXPECT_EQ(out.Result(), isReported ? TConversionResult::ConversionErrors : TConversionResult::Success)
          << content << out.Log();
      EXPECT_EQ(bool(out.Logged("* Corrupt: A graphics state stack underflow occurred. (content of page 1)")),
                isReported)
          << content << out.Log();
      EXPECT_EQ(out.Render(), plain.Render()) << content;
    }
  }
}

// Readers take an operator inside an array for an element that is no number, which a dash array reads as 0, so that
// the copy keeps its place there with a null rather than closing up the dashes after it.
TEST(ContentCopier, KeepsThePlaceOfAnOperatorWithinAnArrayAsReadersDo) {
  const struct {
    std::string content, written;
    bool isDamage;
  } cases[] = {
      {"9 w [24 6 w 12] 0 d 0 0 1 RG 20 100 m 280 100 l S", "[24 6 0 12 ] 0 d", false},
      {"9 w [24 6 0 0 1 rg 12] 3 d 0 0 1 RG 20 100 m 280 100 l S", "[24 6 0 0 1 0 12 ] 3 d", false},
      {"/Span<</ActualText(AB)/K[1 5 Tc]>>BDC 0 0 1 rg 20 20 50 50 re f EMC", "/K [1 5 null ]>>BDC", false},
      // An array or a dictionary within is one element, whatever it holds.
      {"9 w [24 [6 3] 12] 0 d 0 0 1 RG 20 100 m 280 100 l S", "[24 0 12 ] 0 d", false},
      {"9 w [24 <</A 6>> 12] 0 d 0 0 1 RG 20 100 m 280 100 l S", "[24 0 12 ] 0 d", false},
      // So is a bracket that closes nothing, where it stands and within an array within.
      {"9 w [24 >> 12] 0 d 0 0 1 RG 20 100 m 280 100 l S", "[24 0 12 ] 0 d", false},
      {"9 w [24 [6 >> 3] 12] 0 d 0 0 1 RG 20 100 m 280 100 l S", "[24 0 12 ] 0 d", false},
      // A bracket closes only the innermost container, where it is of its kind, as readers nest them.
      {"9 w [<</A [1 >> 2]>> 12 6] 0 d 0 0 1 RG 20 100 m 280 100 l S", "[0 12 6 ] 0 d", false},
      // A word that is no operator is such an element too, and is reported.
      {"9 w [24 foo 12] 0 d 0 0 1 RG 20 100 m 280 100 l S", "[24 0 12 ] 0 d", true},
      {"/Span<</ActualText(AB)/K[1 foo 2]>>BDC 0 0 1 rg 20 20 50 50 re f EMC", "/K [1 null 2 ]>>BDC", true},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [content, written, isDamage] : cases) {
      SCOPED_TRACE(content);
      const CPdfBuilder pdf = PageWith(content);
      const CConvertedPage out(pdf, target);
      if (isDamage) {
        EXPECT_TRUE(out.Gave(TConversionResult::ConversionErrors));
        EXPECT_TRUE(out.Logged("Corrupt: The content stream contains an invalid operator."));
      } else {
        EXPECT_TRUE(out.Succeeded());
      }
      EXPECT_TRUE(out.Shows(written)) << out.Content();
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << out.Content();
    }
  }
}

// The nulls that keep those places count against the operand stack, which does not grow beyond its limit.
TEST(ContentCopier, KeepsTheOperandStackWithinItsLimitWhereOperatorsFillAnArray) {
  std::string filler;
  for (int index = 0; index < 20481; ++index) filler += "q ";
  const CConvertedPage out(PageWith("[" + filler + "] 0 d 0 0 1 rg 20 20 50 50 re f"));
  EXPECT_TRUE(out.Logged("An operand stack over- or underflow occurred.")) << out.Log();
  EXPECT_TRUE(out.Shows("20 20 50 50 re")) << out.Content();
}

// ISO 32000-1, 7.8.2: between BX and EX readers ignore an operator that they do not know, with its operands, and
// ISO 19005-1, 6.2.10, and ISO 19005-2, 6.2.2, let none stand in PDF/A. The copy leaves it out as no loss; one outside
// BX and EX is reported. A BX within another one ends at its own EX, as readers take it.
TEST(ContentCopier, LeavesOutWhatBXAndEXBracketThatIsNoOperator) {
  const struct {
    std::string content;
    TConversionResult result;
  } cases[] = {
      {"BX /Zz 1 qzunknown EX", TConversionResult::Success},
      {"BX (a) [1 2] <</K 1>> zzop EX", TConversionResult::Success},
      {"BX /Zz 1 2 rl /Zz I EX", TConversionResult::Success},
      {"BX BX /Zz qzunknown EX 1 qzunknown EX", TConversionResult::Success},
      {"EX BX qzunknown EX", TConversionResult::Success},
      {"BX EX EX qzunknown", TConversionResult::ConversionErrors},
      {"qzunknown", TConversionResult::ConversionErrors},
      {"/Zz 1 2 rl", TConversionResult::ConversionErrors},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [content, result] : cases) {
      SCOPED_TRACE(content);
      const CPdfBuilder pdf = PageWith(content + " 0 0 1 rg 10 10 50 50 re f");
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), result) << out.Log();
      EXPECT_EQ(out.Logged("Corrupt: The content stream contains an invalid operator."),
                result != TConversionResult::Success)
          << out.Log();
      EXPECT_TRUE(out.Shows("10 10 50 50 re")) << out.Content();
      for (const std::string_view absent : {"BX", "EX", "qz", "zz", "/Zz", "/K", "rl", " I"}) {
        EXPECT_EQ(Count(out.Content(), std::string(absent)), 0) << out.Content();
      }
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    }
  }
}

// ISO 32000-1, 7.8.2: the streams of a Contents array are read as one. Readers keep the parts of a number or a word
// cut between two streams apart, but a comment at the end of a stream runs on into the next up to a line end, and
// so it does in the copy: the green square after it is drawn by neither poppler nor MuPDF.
TEST(ContentCopier, ReadsTheStreamsOfAContentArrayAsOneJoinedByABlank) {
  const struct {
    std::string first, second, present, absent;
  } cases[] = {
      {"0 0 1 rg 10 10 50 50 re f %note", "0 1 0 rg 100 10 50 50 re f\n1 0 0 rg 200 10 50 50 re f", "200 10 50 50 re",
       "100 10 50 50 re"},
      {"0 0 1 rg 10 10 5", "0 50 re f 200 10 50 50 re f", "200 10 50 50 re", "10 10 50 50 re"},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [first, second, present, absent] : cases) {
      SCOPED_TRACE(first);
      CPdfBuilder pdf;
      pdf.Set(pdf.AddPage(), "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 100]/Resources<<>>/Contents[" +
                                 pdf.AddStream({}, first) + " " + pdf.AddStream({}, second) + "]>>");
      const CConvertedPage out(pdf, target);
      EXPECT_TRUE(out.Shows(present)) << out.Content();
      EXPECT_EQ(Count(out.Content(), absent), 0) << out.Content();
      const std::string input = pdf.Build();
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(input), out.Render()));
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(input), Support::RenderWithMuPdf(out.Bytes())));
    }
  }
}

// Readers keep the line style in force where a graphics state gives a value of another kind or a dash pattern of
// another shape, and take a flatness beyond its range as the nearest limit. The copy leaves the first out of the state,
// keeps the second, and writes the flatness as an operator for PDF/A-2, so what it writes has to be what readers take.
TEST(ContentCopier, TakesTheLineStyleAndFlatnessOfAGraphicsStateAsReadersDo) {
  const std::array<std::string, 3> cases[] = {
      {"/LW/Thick", "0 w", "9 w"},
      {"/LW(3)", "0 w", "9 w"},
      {"/LJ/Round/LC[1]", "0 j", "9 w"},
      {"/FL -1", "-1 i", "0 i"},
      {"/FL 500", "500 i", "100 i"},
      {"/FL(5)", " i", "9 w"},
      {"/D[2 2]", "[] 2 d", "[12 6 ] 0 d"},
      {"/D[[2 2]]", "[2 2 ]", "[12 6 ] 0 d"},
      {"/D[[2 2]/Start]", "[2 2 ]", "[12 6 ] 0 d"},
  };
  for (const auto& [state, absent, present] : cases) {
    const CPdfBuilder pdf =
        PageWith("q 9 w [12 6] 0 d /G gs 0 0 1 RG 20 20 m 280 280 l 280 20 l S Q", "/ExtGState<</G<<" + state + ">>>>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << state << out.Log();
    EXPECT_EQ(Count(out.Content(), absent), 0) << state << out.Content();
    EXPECT_TRUE(out.Shows(present)) << state << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << state;
  }
}

// An image, an annotation or a font that the content names as its graphics state is copied in its own role too, and
// the state would name that copy: a Type that is not ExtGState, which the analysis of the output refuses. Readers take
// only the entries of a graphics state from it, and so does the copy; of a stream, such as the image, some readers
// take none, and the input is reported as corrupt.
TEST(ContentCopier, TakesOnlyTheGraphicsStateEntriesOfAnObjectOfAnotherKind) {
  // "%s" stands for the object.
  const struct {
    std::string body, content, resources, pageEntries;
  } cases[] = {
      {CPdfBuilder::Stream("/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/LW 7",
                           "\x80"),
       "q 9 0 0 9 0 0 cm /Im Do Q", "/XObject<</Im %s>>", ""},
      {"<</Type/Annot/Subtype/Square/Rect[0 0 9 9]/F 4/LW 7>>", "", "", "/Annots[%s]"},
      {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/LW 7>>", "BT /F 12 Tf 20 150 Td (Hello) Tj ET", "/Font<</F %s>>",
       ""},
  };
  const auto insert = [](std::string text, const std::string& object) {
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, object);
    return text;
  };
  for (const auto& [body, content, resources, pageEntries] : cases) {
    CPdfBuilder pdf;
    const std::string object = pdf.Add(body);
    pdf.AddPage(content + " q /G gs 0 0 1 RG 20 20 m 180 180 l S Q",
                "/ExtGState<</G " + object + ">>" + insert(resources, object), insert(pageEntries, object));
    const CConvertedPage out(pdf);
    const bool isStream = body.find("stream") != std::string::npos;
    EXPECT_TRUE(out.Gave(isStream ? TConversionResult::ConversionErrors : TConversionResult::Success)) << body;
    EXPECT_EQ(bool(out.Logged("* Corrupt: The name G of a graphics state dictionary resource is unknown.")), isStream);
    const CObjectPtr state = out.Resource("ExtGState", "G");
    EXPECT_FALSE(state.Has("Type")) << body;
    EXPECT_FALSE(state.Has("Subtype")) << body;
    EXPECT_EQ(state["LW"].GetIntegerValue(), 7) << body;
  }
}

// A shading pattern may name such an object as its graphics state too. The font's copy stays a font with its program,
// and the pattern's state is no page, whichever of them the copy meets first.
TEST(ContentCopier, AShadingPatternTakesOnlyTheGraphicsStateEntriesOfAnObjectOfAnotherKind) {
  const std::string shading =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 "
      "1]/N 1>>>>";
  const std::string paint = "/Pattern cs /P scn 0 0 200 100 re f ";
  const std::string text = "BT /F 12 Tf 20 150 Td (Hello) Tj ET ";
  for (const std::string& content : {paint + text, text + paint}) {
    CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/LW 3>>");
    pdf.AddPage(content, "/Font<</F " + font + ">>/Pattern<</P<</PatternType 2/Shading" + shading + "/ExtGState " +
                             font + ">>>>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    const CObjectPtr state = out.Resource("Pattern", "P")["ExtGState"];
    EXPECT_FALSE(state.Has("Type")) << content;
    EXPECT_EQ(state["LW"].GetIntegerValue(), 3) << content;
    const CObjectPtr copy = out.Resource("Font", "F");
    EXPECT_TRUE(copy["Type"].EqualsName("Font")) << content;
    const CObjectPtr descriptor = copy["FontDescriptor"];
    const std::string embedded = KeyOfSubstituteFor(u"Helvetica");
    ASSERT_FALSE(embedded.empty());
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
      EXPECT_EQ(descriptor.Has(key), key == embedded) << key << " " << content;
    }
  }
}

// ISO 32000-1, 7.3.5: a slash alone is a name, the empty one, and may name a colour space as any other. It is no
// missing operand: the copy selects its space, and the colour that follows paints in it.
TEST(ContentCopier, SelectsASpaceThatTheEmptyNameNames) {
  for (const std::string content : {"/ cs 0 1 0 sc 20 20 100 100 re f", "/ CS 0 1 0 SC 9 w 20 20 100 100 re S"}) {
    const CPdfBuilder pdf = PageWith(content, "/ColorSpace<</ [/CalRGB<</WhitePoint[0.9505 1 1.089]>>]>>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Succeeded()) << content;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << content;
    EXPECT_GT(out.Render().At(22, 178).green, 200) << content;
  }
}

// Readers leave the caps and joins as they were where a graphics state gives a real for them, and so a cap or join
// that the content sets after it changes the look, and is written.
TEST(ContentCopier, LeavesTheCapsAndJoinsAsTheyWereWhereAGraphicsStateGivesARealForThem) {
  for (const auto& [state, style] : {std::pair{"/LC 1.7", "1 J"}, {"/LJ 1.6", "1 j"}, {"/LC 2.0", "2 J"}}) {
    const CPdfBuilder pdf = PageWith("20 w 0 J 0 j q /G gs "s + style + " 0 0 1 RG 40 40 m 160 40 l 160 160 l S Q",
                                     "/ExtGState<</G<<"s + state + ">>>>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << state << out.Log();
    EXPECT_TRUE(out.Shows(style)) << state << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << state;
  }
}

// In a Pattern space a colour is a pattern: an scn or SCN that names none is refused by readers, which then paint
// nothing, and its copy would leave a space that PDF/A validators take for DeviceGray.
TEST(ContentCopier, LeavesOutAPatternColorWithoutItsPattern) {
  for (const std::string content : {"/Pattern cs scn", "/Pattern cs 0 0 1 scn", "/Pattern CS SCN 2 w"}) {
    SCOPED_TRACE(content);
    const CPdfBuilder pdf = PageWith(content + " 20 20 100 50 re B");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The operator has an invalid number of operands.")) << out.Log();
    EXPECT_EQ(Count(out.Content(), "scn") + Count(out.Content(), "SCN"), 0) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A form is copied once and drawn wherever the input draws it, so its copy may not take the gray that content starts
// with from the place that drew it first: drawn where that gray is in force and where red is, in either order, it
// paints as in the input and the output conforms.
TEST(ContentCopier, DrawsAFormInTheColoursOfEachPlaceThatDrawsIt) {
  const std::string red = "1 0 0 rg 1 0 0 RG ";
  for (const bool isRedFirst : {false, true}) {
    CPdfBuilder pdf;
    const std::string form =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]", "0 0 200 100 re f 10 w 0 150 m 200 150 l S");
    const std::string resources = "/XObject<</X " + form + ">>";
    pdf.AddPage((isRedFirst ? red : "") + "/X Do", resources);
    pdf.AddPage((isRedFirst ? "" : red) + "/X Do", resources);
    const CConvertedPage out(pdf);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << isRedFirst << out.Log();
    for (const int page : {1, 2}) {
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), page),
                                     Support::RenderWithPoppler(out.Bytes(), page)))
          << isRedFirst << " page " << page;
    }
  }
}

// Readers draw an appearance in the state that content starts with, in which its copy selects the starting gray; the
// copy that content draws leaves that to the place that draws it. A form that is both is drawn as each draws it,
// whichever comes first.
TEST(ContentCopier, DrawsAFormThatIsAnAppearanceAsReadersAndContentDrawIt) {
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    for (const bool isAppearanceFirst : {false, true}) {
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<<>>",
                                             "0 0 100 50 re f 0 80 m 100 80 l S");
      const std::string annotation =
          pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[100 100 200 200]/AP<</N " + form + ">>>>");
      const std::string drawn = "1 0 0 rg 0 0 1 RG /X Do";
      const std::string resources = "/XObject<</X " + form + ">>";
      pdf.AddPage(isAppearanceFirst ? "" : drawn, resources, "/Annots[" + annotation + "]");
      pdf.AddPage(drawn, resources);
      const CConvertedPage out(pdf, target);
      ASSERT_EQ(out.Result(), TConversionResult::Success) << target << isAppearanceFirst << out.Log();
      for (const int page : {1, 2}) {
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), page),
                                       Support::RenderWithPoppler(out.Bytes(), page)))
            << target << isAppearanceFirst << " page " << page;
      }
    }
  }
}

// A Type 3 glyph of d0 paints in the colours of the text that shows it, which its one copy may not fix to the gray
// that content starts with: text in that gray, in colour and stroked shows as in the input, with glyphs that fill,
// stroke, choose their own colour or draw a form that fills.
TEST(ContentCopier, DrawsAType3GlyphInTheColoursOfTheTextThatShowsIt) {
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    CPdfBuilder pdf;
    const std::string fill = pdf.AddStream({}, "500 0 d0 0 0 400 600 re f");
    const std::string stroke = pdf.AddStream({}, "500 0 d0 40 w 20 20 360 560 re S");
    const std::string own = pdf.AddStream({}, "500 0 d0 0 0 1 rg 0 0 400 600 re f");
    const std::string drawing = pdf.AddStream({}, "500 0 d0 /X Do");
    const std::string form =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 500 700]/Resources<<>>", "0 0 400 600 re f");
    const std::string font =
        pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 500 700]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</A " +
                fill + "/B " + stroke + "/C " + own + "/D " + drawing +
                ">>/Encoding<</Type/Encoding/Differences[65/A/B/C/D]>>/FirstChar 65/LastChar 68/Widths[500 500 500 500]"
                "/Resources<</XObject<</X " +
                form + ">>>>>>");
    const std::string resources = "/Font<</F " + font + ">>";
    const std::string text = "BT /F 60 Tf 10 100 Td (ABCD) Tj ET";
    pdf.AddPage(text, resources);
    pdf.AddPage("0 1 0 RG 1 0 0 rg " + text, resources);
    pdf.AddPage("0 1 0 RG 1 0 0 rg 1 Tr " + text, resources);
    const CConvertedPage out(pdf, target);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    for (const int page : {1, 2, 3}) {
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), page),
                                     Support::RenderWithPoppler(out.Bytes(), page)))
          << target << " page " << page;
    }
  }
}

// Invisible text in a Type 3 font still has its glyphs walked by validators, which take the colours a glyph of d0
// inherits as used: the gray that content starts with is named for both sides, whether the text clips or not.
TEST(ContentCopier, NamesTheInheritedGrayForInvisibleType3Text) {
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    for (const std::string mode : {"3", "7"}) {
      CPdfBuilder pdf;
      const std::string fill = pdf.AddStream({}, "500 0 d0 0 0 400 600 re f");
      const std::string stroke = pdf.AddStream({}, "500 0 d0 40 w 20 20 360 560 re S");
      const std::string font =
          pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 500 700]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</A " +
                  fill + "/B " + stroke +
                  ">>/Encoding<</Type/Encoding/Differences[65/A/B]>>/FirstChar 65/LastChar 66/Widths[500 500]>>");
      pdf.AddPage("BT /F 60 Tf " + mode + " Tr 10 100 Td (AB) Tj ET", "/Font<</F " + font + ">>");
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << target << " mode " << mode << out.Log();
    }
  }
}

// A PDF/A-1 output hatches what a glyph fills where one sees through it, and a line stands in for itself: the stroke
// that follows is still in the colour and width of the text, as where the glyph sets them itself.
TEST(ContentCopier, HatchesAType3GlyphInTheStyleOfTheTextThatShowsIt) {
  const auto build = [](const std::string& procedure) {
    CPdfBuilder pdf;
    const std::string glyph = pdf.AddStream({}, "500 0 d0 " + procedure + " 20 450 m 380 450 l S");
    const std::string font = pdf.Add(
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 500 700]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</A " + glyph +
        ">>/Encoding<</Type/Encoding/Differences[65/A]>>/FirstChar 65/LastChar 65/Widths[500]/Resources<</ExtGState<<"
        "/Half<</ca 0.5/CA 0.5>>/Whole<</ca 1/CA 1>>>>>>>>");
    pdf.AddPage("1 0 0 RG 40 w BT /F 100 Tf 10 50 Td (AA) Tj ET", "/Font<</F " + font + ">>");
    return CConvertedPage(pdf, ePDFA1b);
  };
  const std::string hatched = "/Half gs 0 0 1 rg 0 0 400 300 re f /Whole gs";
  const CConvertedPage inherited = build(hatched), own = build(hatched + " 1 0 0 RG 40 w");
  // The transparency that the output lacks is the only loss.
  ASSERT_EQ(inherited.Result(), TConversionResult::ConversionErrors) << inherited.Log();
  EXPECT_TRUE(Support::LookAlike(inherited.Render(), own.Render()));

  // Both lines are 4 points wide and red.
  const Support::PageImage lines = build("/Half gs 20 100 m 380 100 l S /Whole gs").Render(144);
  for (const int line : {60, 95}) {
    int inked = 0;
    for (int y = 2 * (200 - line) - 10; y < 2 * (200 - line) + 10; ++y) {
      const Support::Rgb pixel = lines.At(2 * 25, y);
      inked += pixel.red > 200 && pixel.green < 100;
    }
    EXPECT_GE(inked, 7) << line;
  }
}

// Two places that draw, on one page or on two.
void AddPlaces(CPdfBuilder& pdf, const std::string& first, const std::string& then, const std::string& resources,
               bool isOnePage) {
  if (isOnePage) {
    pdf.AddPage(first + then, resources);
    return;
  }
  pdf.AddPage(first, resources);
  pdf.AddPage(then, resources);
}

// The box of a Type 3 glyph is held to the limits as coordinates are. Its width goes with the Widths of the font.
TEST(ContentCopier, KeepsTheBoxOfAType3GlyphWithinTheLimits) {
  CPdfBuilder pdf;
  const std::string glyph = pdf.AddStream({}, "1000 0 -40000.4 0 3000000000 40000 d1 0 0 800 800 re f");
  pdf.AddPage("BT /F 20 Tf 10 100 Td (A) Tj ET",
              "/Font<</F <</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
              "/CharProcs<</A " +
                  glyph + ">>/Encoding<</Type/Encoding/Differences[65/A]>>/FirstChar 65/LastChar 65/Widths[1000]>>>>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
  EXPECT_TRUE(out.Logged("VisualDiff: Clip number value")) << out.Log();
  EXPECT_NE(ContentOf(out.Resource("Font", "F")["CharProcs"]["A"]).find("1000 0 -40000 0 2147483647 40000 d1"),
            std::string::npos);
}

// A glyph without d0 or d1, or whose d0 is left out, is coloured, as readers draw it; the names of its colours are
// found among the resources of its font when the output is analysed.
TEST(ContentCopier, ColoursAType3GlyphWithoutItsMetrics) {
  for (const std::string_view metrics : {"", "(x) 0 d0 "}) {
    CPdfBuilder pdf;
    const std::string glyph = pdf.AddStream({}, std::string(metrics) + "1 0 0 rg 0 0 800 800 re f");
    pdf.AddPage("BT /F 20 Tf 10 100 Td (A) Tj ET",
                "/Font<</F <</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]"
                "/CharProcs<</A " +
                    glyph +
                    ">>/Encoding<</Type/Encoding/Differences[65/A]>>/FirstChar 65/LastChar 65/Widths[1000]>>>>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), metrics.empty() ? TConversionResult::Success : TConversionResult::ConversionErrors)
        << out.Log();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A PDF/A-1 output has no transparency, so a form's copy leaves out what an unseen place draws: drawn there first and
// then where it shows, on another page or the same one, with resources of its own or without, it still shows.
TEST(ContentCopier, DrawsAFormAsEachPlaceSeesThroughIt) {
  const std::string unseen = "q /Unseen gs 1 0 0 1 10 10 cm /X Do Q ";
  const std::string shown = "q 1 0 0 1 10 110 cm /X Do Q";
  for (const std::string formResources : {"", "/Resources<<>>"}) {
    for (const bool isOnePage : {false, true}) {
      CPdfBuilder pdf;
      const std::string form =
          pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 80]" + formResources, "0 0 1 rg 0 0 100 80 re f");
      const std::string resources = "/XObject<</X " + form + ">>/ExtGState<</Unseen<</ca 0/CA 0>>>>";
      AddPlaces(pdf, unseen, shown, resources, isOnePage);
      const CConvertedPage out(pdf, ePDFA1b);
      ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      for (int page = 1; page <= (isOnePage ? 1 : 2); ++page) {
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), page),
                                       Support::RenderWithPoppler(out.Bytes(), page)))
            << formResources << isOnePage << " page " << page;
      }
    }
  }
}

// A stand-in for transparency writes again the line style and stroking colour that a form inherits, and hatches at the
// scale it inherits; text in the font it inherits is written for that font, whose widths the output may correct; a
// move to the next line is written as far as the leading it inherits, and a number that stands for a glyph left out
// takes in the spacing it inherits, as a rendering mode written again is the one it inherits. The copy made where the
// form is drawn first may not serve a place in another state: drawn there after another place, on another page or the
// same one, the form looks as it does when that place draws it alone.
TEST(ContentCopier, DrawsAFormInTheStyleOfEachPlaceThatDrawsIt) {
  const struct {
    std::string form, first, then;
    TPDFCompliance target;
    TConversionResult result;
  } cases[] = {
      // The transparency that the output lacks is the only loss.
      {"/Half gs 0 0 1 rg 10 10 80 20 re f /Whole gs 10 50 m 90 50 l 90 90 l S", "1 0 0 RG 12 w",
       "0 1 0 RG 3 w [6 3] 0 d", ePDFA1b, TConversionResult::ConversionErrors},
      {"/Half gs 10 50 m 90 50 l S", "1 0 0 RG 20 w", "1 0 0 RG 4 w", ePDFA1b, TConversionResult::ConversionErrors},
      {"/Half gs 10 50 m 90 50 l S", "1 0 0 RG 6 w [12 6] 0 d", "1 0 0 RG 6 w", ePDFA1b,
       TConversionResult::ConversionErrors},
      // Places that differ only in the dash, which the index of copies does not tell apart.
      {"/Half gs 0 0 1 rg 10 10 80 20 re f /Whole gs 10 50 m 90 50 l 90 90 l S", "1 0 0 RG 3 w",
       "1 0 0 RG 3 w [6 3] 0 d", ePDFA1b, TConversionResult::ConversionErrors},
      {"/Half gs 0 0 1 rg 0 0 20 20 re f", "", "4 0 0 4 0 0 cm", ePDFA1b, TConversionResult::ConversionErrors},
      {"BT 0 50 Td (Hello World) Tj ET", "/Wide 12 Tf", "/Narrow 12 Tf", ePDFA2b, TConversionResult::Success},
      {"BT 0 50 Td (Hello World) Tj ET", "/Narrow 12 Tf", "/Wide 12 Tf", ePDFA2b, TConversionResult::Success},
      // Lines are written at the distance of the leading in force.
      {"BT 0 80 Td (Line) Tj T* (Next) Tj ET", "/Narrow 12 Tf 40 TL", "/Narrow 12 Tf 12 TL", ePDFA2b,
       TConversionResult::Success},
      {"BT 0 80 Td (Line) Tj (Next) ' ET", "/Narrow 12 Tf 12 TL", "/Narrow 12 Tf 40 TL", ePDFA2b,
       TConversionResult::Success},
      // A code without glyph or text leaves the text; a number moves what follows by its advance and the spacing.
      {"BT 0 50 Td (A\x81"
       "BCD) Tj ET",
       "/Narrow 16 Tf 8 Tc", "/Narrow 16 Tf 0 Tc", ePDFA2b, TConversionResult::Success},
      // The number is in thousandths of the size in force, and the stroke that emulates see-through text is as wide
      // as the size makes the text high.
      {"BT 0 50 Td (A\x81"
       "BCD) Tj ET",
       "/Narrow 16 Tf 8 Tc", "/Narrow 8 Tf 8 Tc", ePDFA2b, TConversionResult::Success},
      {"/Half gs BT 0 50 Td (Hello) Tj ET", "/Narrow 30 Tf", "/Narrow 12 Tf", ePDFA1b,
       TConversionResult::ConversionErrors},
      // Text that the faint fill hides is written invisible, and the mode in force is written again after it.
      {"BT 0 50 Td /Faint gs (Hidden) Tj /Whole gs (Shown) Tj ET", "/Narrow 24 Tf 1 Tr 2 w", "/Narrow 24 Tf 0 Tr",
       ePDFA2b, TConversionResult::Success},
      {"BT 0 50 Td /Faint gs (Hidden) Tj /Whole gs (Shown) Tj ET", "/Narrow 24 Tf 0 Tr", "/Narrow 24 Tf 1 Tr 2 w",
       ePDFA2b, TConversionResult::Success},
  };
  for (const auto& [content, first, then, target, result] : cases) {
    // Nested, the form is drawn by a form that passes on the style in force, but for a word spacing of its own.
    for (const auto& [isOnePage, isNested] : {std::pair{false, false}, {true, false}, {false, true}}) {
      // The reference draws the first place with a form of its own.
      const auto build = [&](bool isShared) {
        CPdfBuilder pdf;
        const std::string dictionary =
            "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</ExtGState<</Half<</ca 0.5/CA 0.5>>/Whole<</ca "
            "1/CA 1>>/Faint<</ca 0.001/CA 0.001>>>>>>";
        const auto drawing = [&](const std::string& inner) {
          return isNested ? pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</In " +
                                              inner + ">>>>",
                                          "1 Tw /In Do")
                          : inner;
        };
        const std::string form = drawing(pdf.AddStream(dictionary, content));
        const std::string other = isShared ? form : drawing(pdf.AddStream(dictionary, content));
        // Text in the substitute of the wide font is moved to where its widths put it.
        const std::string wide = pdf.Add(
            "<</Type/Font/Subtype/TrueType/BaseFont/Arial/FirstChar 32/LastChar 126/Widths[" + Repeat("900 ", 95) +
            "]/Encoding/WinAnsiEncoding/FontDescriptor<</Type/FontDescriptor/FontName/Arial/Flags 32/FontBBox[0 -200 "
            "1000 900]/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700/StemV 80>>>>");
        const std::string resources = "/XObject<</X " + form + "/Y " + other + ">>/Font<</Wide " + wide +
                                      "/Narrow<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>";
        const std::string drawnFirst = "q 1 0 0 1 100 0 cm " + first + " /Y Do Q ";
        const std::string drawnThen = "q 1 0 0 1 0 100 cm " + then + " /X Do Q";
        AddPlaces(pdf, drawnFirst, drawnThen, resources, isOnePage);
        return pdf;
      };
      const CConvertedPage shared(build(true), target), reference(build(false), target);
      ASSERT_EQ(shared.Result(), result) << shared.Log();
      const int page = isOnePage ? 1 : 2;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(shared.Bytes(), page),
                                     Support::RenderWithPoppler(reference.Bytes(), page)))
          << content << " " << then << " " << isOnePage << " " << isNested;
    }
  }
}

// The text of a form in the font of its place is written for that font alone, whatever its size there: places that
// differ only in the size share one copy, also more places than a dictionary of PDF/A-1 may hold names (ISO 19005-1,
// 6.1.12). The reference shows the same text in the content of the page.
TEST(ContentCopier, PlacesThatDifferOnlyInTheSizeOfTheFontShareACopy) {
  constexpr int kPlaces = 4200;
  const auto build = [](bool isDrawnByForm) {
    CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    const std::string form = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 20 20]/Resources<</Font<</F " + font + ">>>>", "BT 0 2 Td (A) Tj ET");
    std::string content;
    for (int i = 0; i < kPlaces; ++i) {
      const std::string size = std::to_string(4 + i * 0.001);
      const std::string place = std::to_string(i % 20 * 10) + " " + std::to_string(i / 20 % 20 * 10);
      content += isDrawnByForm ? "BT /F " + size + " Tf ET q 1 0 0 1 " + place + " cm /X Do Q "
                               : "q 1 0 0 1 " + place + " cm BT /F " + size + " Tf 0 2 Td (A) Tj ET Q ";
    }
    pdf.AddPage(content, "/Font<</F " + font + ">>/XObject<</X " + form + ">>");
    return pdf;
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage out(build(true), target), reference(build(false), target);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(out.Page()["Resources"]["XObject"].GetSize(), 1);
    EXPECT_TRUE(Support::LookAlike(reference.Render(), out.Render()));
  }
}

// A form that draws another passes on what the other takes over, and no more: the inner form below writes numbers in
// thousandths of a size of its own, by the spacing of the place, and the outer form, drawn at places that differ only
// in the size of the font, needs one copy.
TEST(ContentCopier, AFormTakesOverOnlyWhatTheFormItDrawsTakesOver) {
  constexpr int kPlaces = 40;
  const auto build = [](bool isDrawnByForm) {
    CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    const std::string inner = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 100 20]/Resources<</Font<</C "
        "<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>",
        "BT /C 8 Tf 0 2 Td (A\x81"
        "BCD) Tj ET");
    const std::string outer = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 100 20]/Resources<</XObject<</In " + inner + ">>>>", "/In Do");
    std::string content;
    for (int i = 0; i < kPlaces; ++i) {
      const std::string place = "q 1 0 0 1 " + std::to_string(i % 4 * 100) + " " + std::to_string(i / 4 * 20) + " cm ";
      content += isDrawnByForm ? place + "BT /F " + std::to_string(10 + i * 0.5) + " Tf ET /X Do Q "
                               : place + "BT /F " + std::to_string(10 + i * 0.5) + " Tf ET /In Do Q ";
    }
    pdf.AddPage(content, "/Font<</F " + font + ">>/XObject<</X " + outer + "/In " + inner + ">>");
    return pdf;
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage out(build(true), target), reference(build(false), target);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(out.Page()["Resources"]["XObject"].GetSize(), 1) << target;
    EXPECT_TRUE(Support::LookAlike(reference.Render(), out.Render()));
  }
}

TEST(ContentCopier, FlattensDeepNestingButKeepsClips) {
  const CPdfBuilder pdf = PageWith("q 0 0 1 rg 0 0 90 200 re W n " + Repeat("q ", 40) + "1 0 0 rg 0 0 200 50 re f " +
                                   Repeat("Q ", 39) + "0 60 200 50 re f Q Q 0 150 200 50 re f");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_EQ(out.Result(), TConversionResult::Success);
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
}

int MaxNesting(const std::string& content) {
  std::istringstream tokens(content);
  int depth = 0, deepest = 0;
  for (std::string token; tokens >> token;) {
    if (token == "q") deepest = std::max(deepest, ++depth);
    if (token == "Q") --depth;
  }
  return deepest;
}

// ISO 19005-2, 6.1.13 allows 28 levels of q. Beyond them, a level that changes the state is left out of the output
// where no clipping path stands in the way: its Q writes Q and q, and what the input restores is written again.
TEST(ContentCopier, FlattensDeepNestingThatChangesTheState) {
  constexpr int kLevels = 36;
  std::string content;
  for (int i = 0; i < kLevels; ++i) {
    const std::string x = std::to_string(i * 5), color = i % 2 ? "1 0 0" : "0 0 1";
    content +=
        "q " + std::to_string(1 + i % 3) + " w " + color + " rg " + color + " RG 1 0 0 1 0 1 cm " + x + " 10 5 5 re f ";
  }
  for (int i = kLevels - 1; i >= 0; --i) {
    const std::string x = std::to_string(i * 5);
    content += "Q " + x + " 100 5 5 re f " + x + " 120 m " + x + " 190 l S BT /F 8 Tf " + x + " 50 Td (x) Tj ET ";
  }
  const CPdfBuilder pdf = PageWith(content, "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage out(pdf, target);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_LE(MaxNesting(out.Content()), 28);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// Text shown in a clipping mode clips as a path does, so the level that it clips keeps its q. The invisible text
// leaves the text matrix where the clipping text leaves it, so that the q inside saves nothing new.
TEST(ContentCopier, FlattensDeepNestingButKeepsTextClips) {
  const CPdfBuilder pdf =
      PageWith("BT /F 150 Tf 3 Tr 0 20 Td (W) Tj 0 Tr ET q BT 7 Tr 0 20 Td (W) Tj 0 Tr ET " + Repeat("q ", 40) +
                   "1 0 0 rg 0 0 200 100 re f " + Repeat("Q ", 40) + "0 0 1 rg 0 100 200 100 re f Q",
               "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>");
  const CConvertedPage out(pdf, ePDFA1b);
  const Support::PageImage image = out.Render();
  int red = 0, blue = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Support::Rgb pixel = image.At(x, y);
      red += pixel.red > 200 && pixel.blue < 50;
      blue += pixel.blue > 200 && pixel.red < 50;
    }
  }
  // Each fill shows only within the letter.
  EXPECT_GT(red, 500) << out.Content();
  EXPECT_GT(blue, 500);
  EXPECT_LT(red, 200 * 100 / 2);
  EXPECT_LT(blue, 200 * 100 / 2);
  EXPECT_EQ(image.At(100, 5), (Support::Rgb{255, 255, 255}));
}

TEST(Transparency, AFillBecomesAHatchingAndLeavesNoTrace) {
  const CPdfBuilder pdf =
      PageWith("4 w 1 0 0 RG 0 0 1 rg /Half gs 0 0 100 100 re f /Full gs 120 120 60 60 re B /None gs 0 120 60 60 re f",
               "/ExtGState<</Half<</ca 0.5>>/Full<</ca 1>>/None<</ca 0.001>>>>");
  const CConvertedPage out(pdf, ePDFA1b);

  EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors);
  EXPECT_TRUE(out.Shows("/DeviceRGBTTP cs 0 0 1 /TTP010 scn"));
  EXPECT_TRUE(out.Shows("0 120 60 60 re n"));
  const Support::PageImage image = out.Render(288);
  int inked = 0;
  for (int x = 40; x < 360; ++x) inked += image.At(x, 600).red < 200;
  EXPECT_GT(inked, 20);
  EXPECT_LT(inked, 200);
  EXPECT_LT(image.At(600, 200).red, 40);   // The second square is solid blue,
  EXPECT_GT(image.At(476, 200).red, 200);  // within a red line that is 4 wide.
  EXPECT_LT(image.At(476, 200).blue, 40);

  EXPECT_FALSE(CConvertedPage(pdf, ePDFA2b).Shows("TTP"));
}

// The hatching keeps its size on the page under a form drawn very small; its matrix is then held to the reals of
// PDF/A-1 as any copied number is: a real beyond 32767 becomes an integer.
TEST(Transparency, AHatchingUnderAFormDrawnSmallKeepsItsMatrixWithinTheLimits) {
  CPdfBuilder pdf;
  const std::string form =
      pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 30000 30000]/Resources<</ExtGState<</Half<</ca 0.5>>>>>>",
                    "/Half gs 1 0 0 rg 0 0 30000 30000 re f");
  pdf.AddPage("q 0.00003 0 0 0.00003 50 50 cm /X Do Q q 0.005 0 0 0.005 100 100 cm /X Do Q",
              "/XObject<</X " + form + ">>");
  const CConvertedPage out(pdf, ePDFA1b);

  ASSERT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
  const CObjectPtr matrix = out.Resource("XObject", "X")["Resources"]["Pattern"]["TTP010"]["Matrix"];
  ASSERT_TRUE(matrix.IsArray());
  EXPECT_TRUE(matrix[0].IsInteger());
  EXPECT_EQ(matrix[0].GetIntegerValue(), 33333);
  EXPECT_EQ(matrix[3].GetIntegerValue(), 33333);
  EXPECT_EQ(matrix[1].GetRealValue(), 0);
}

// The output keeps the names of the input's resources, so the hatching's pattern and space take other names: the
// input's coloured pattern stays blue squares, its space stays CMYK, whether the content selects them before or after
// the hatching.
TEST(Transparency, TheHatchingTakesNoNameThatTheInputGivesToAResourceOfItsOwn) {
  const std::string own = "/Pattern cs /TTP010 scn 0 0 50 50 re f /DeviceRGBTTP cs 0 0 0 1 sc 60 0 50 50 re f ";
  const std::string hatched = "q /Half gs 1 0 0 rg 0 100 100 100 re f Q ";
  for (const std::string& content : {own + hatched, hatched + own}) {
    CPdfBuilder pdf;
    const std::string cell =
        pdf.AddStream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>",
                      "0 0 1 rg 0 0 5 5 re f");
    pdf.AddPage(content, "/ExtGState<</Half<</ca 0.5>>>>/ColorSpace<</DeviceRGBTTP/DeviceCMYK>>/Pattern<</TTP010 " +
                             cell + ">>");
    const CConvertedPage out(pdf, ePDFA1b);

    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Shows("/DeviceRGBTTP1 cs 1 0 0 /TTP0101 scn")) << out.Content();
    EXPECT_EQ(out.Resource("Pattern", "TTP010")["PaintType"].GetIntegerValue(), 1);
    EXPECT_EQ(out.Resource("Pattern", "TTP0101")["PaintType"].GetIntegerValue(), 2);
    EXPECT_TRUE(out.Shows("/TTP010 scn")) << out.Content();
    EXPECT_FALSE(out.Resource("ColorSpace", "DeviceRGBTTP")[0].EqualsName("Pattern"));
  }
}

// The hatching's space is named after the space that the content selected, which may leave too long a name for
// PDF/A-1 (ISO 19005-1, 6.1.12: 127 bytes), which the analysis of the output refuses; it takes a short one. So it
// does where the input gives the name to a space of its own and the number that follows makes it too long.
TEST(Transparency, TheHatchingOfASpaceWithALongNameTakesAShortName) {
  const struct {
    size_t length;
    bool isSuffixedNameTaken;
  } cases[] = {{126, false}, {200, false}, {124, true}};
  for (const auto& [length, isSuffixedNameTaken] : cases) {
    const std::string name(length, 'C');
    const std::string own = isSuffixedNameTaken ? "/" + name + "TTP/DeviceCMYK" : "";
    const CConvertedPage out(PageWith("/" + name + " cs 1 0 0 sc q /Half gs 0 0 100 100 re f Q",
                                      "/ExtGState<</Half<</ca 0.5>>>>/ColorSpace<</" + name +
                                          "[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]" + own + ">>"),
                             ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << length << out.Log();
    EXPECT_TRUE(out.Shows("/TTP010 scn")) << out.Content();
    for (const auto& [key, space] : out.Page()["Resources"]["ColorSpace"].Entries()) {
      EXPECT_LE(key.size(), size_t{127}) << length;
    }
  }
}

// The hatching of a see-through fill writes the line style of the state again for what is stroked after it. A graphics
// state whose line width or miter limit is negative gives what the w and M operators give for it, 0, and not an operand
// that no PDF/A file may hold.
TEST(Transparency, TheLineStyleWrittenAfterAHatchingIsOneThatContentMayHold) {
  for (const std::string state : {"/LW -1", "/ML -3/LW -0.5"}) {
    const CPdfBuilder pdf = PageWith("/G gs 0 0 1 rg 10 10 50 50 re f 0 0 0 RG 20 150 m 180 150 l S",
                                     "/ExtGState<</G<<" + state + "/ca 0.5>>>>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << state << out.Log();
    EXPECT_EQ(Count(out.Content(), " -"), 0) << state << out.Content();
    EXPECT_TRUE(out.Shows("20 150 m 180 150 l S")) << state << out.Content();
  }
}

TEST(Transparency, AStraightLineBecomesItsOutline) {
  const CConvertedPage out(PageWith("/G gs 2 w 0 0 m 100 0 l S 0 0 m 9 9 l S", "/ExtGState<</G<</CA 0.5>>>>"), ePDFA1b);
  EXPECT_TRUE(out.Shows("0 w -1 -1 102 2 re S 2 w"));
}

// The outline of a dashed line would cover its gaps: the line is stroked with its dashes, opaque, and the loss of its
// transparency is said.
TEST(Transparency, ADashedStraightLineKeepsItsDashes) {
  const CConvertedPage out(PageWith("/G gs 2 w [4 2] 0 d 0 0 m 100 0 l S", "/ExtGState<</G<</CA 0.5>>>>"), ePDFA1b);
  EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors);
  EXPECT_TRUE(out.Shows("2 w [4 2 ] 0 d 0 0 m 100 0 l S")) << out.Content();
  EXPECT_FALSE(out.Shows("re")) << out.Content();
}

// The area that a see-through line covers is hatched in the colour of the line, whatever the content fills with; a
// line that the content strokes in the gray that it starts with is black.
TEST(Transparency, AStraightLineIsHatchedInItsOwnColour) {
  const auto isBlue = [](Support::Rgb pixel) { return pixel.blue > 150 && pixel.red < 120 && pixel.green < 120; };
  const auto isBlack = [](Support::Rgb pixel) { return pixel.blue < 80 && pixel.red < 80 && pixel.green < 80; };
  // With a caller, the lines are drawn in a form, in the stroke colour that the caller sets.
  const struct {
    std::string caller, colours;
    bool (*isLineColour)(Support::Rgb);
  } cases[] = {
      {"", "0 g 0 0 1 RG", isBlue}, {"", "1 0 0 rg 0 0 1 RG", isBlue}, {"", "0 0 1 rg 0 0 1 RG", isBlue},
      {"", "1 0 0 rg", isBlack},    {"", "0 0 1 rg", isBlack},         {"0 0 1 RG", "1 0 0 rg", isBlue},
  };
  for (const auto& [caller, colours, isLineColour] : cases) {
    for (const std::string alpha : {"/CA 0.3", "/CA 0.3/ca 0.3"}) {
      SCOPED_TRACE(caller + " " + colours + " " + alpha);
      const std::string content = colours + " 10 w /S gs 20 100 m 180 100 l S 20 20 m 20 80 l S 0 0 1 1 re f";
      const std::string resources = "/ExtGState<</S<<" + alpha + ">>>>";
      CPdfBuilder pdf;
      if (caller.empty()) {
        pdf.AddPage(content, resources);
      } else {
        const std::string form =
            pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<<" + resources + ">>", content);
        pdf.AddPage(caller + " /X Do", "/XObject<</X " + form + ">>");
      }
      const CConvertedPage out(pdf, ePDFA1b);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors);
      const Support::PageImage image = out.Render(144);
      int inLineColour = 0, other = 0;
      for (const auto [x0, x1, y0, y1] : {std::array{44, 356, 192, 208}, std::array{32, 48, 244, 356}}) {
        for (int x = x0; x < x1; ++x) {
          for (int y = y0; y < y1; ++y) {
            const Support::Rgb pixel = image.At(x, y);
            const bool isWhite = pixel.red > 200 && pixel.green > 200 && pixel.blue > 200;
            inLineColour += isLineColour(pixel);
            other += !isWhite && !isLineColour(pixel);
          }
        }
      }
      EXPECT_GT(inLineColour, 1000) << out.Content();
      EXPECT_LT(other, 50) << out.Content();
    }
  }
}

// A form paints in a space or pattern inherited from the place that draws it; the name that the output gives it once a
// hatching has displaced it may not be one that the form's resources give to one of their own: the form's green
// separation and green pattern stay green.
TEST(Transparency, AFormKeepsItsOwnPaintBesideAnInheritedOne) {
  CPdfBuilder pdf;
  const std::string green = pdf.Add("<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0 1 0]/N 1>>");
  const std::string cell = "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>";
  const std::string greenCell = pdf.AddStream(cell, "0 1 0 rg 0 0 10 10 re f");
  const std::string blueCell = pdf.AddStream(cell, "0 0 1 rg 0 0 10 10 re f");
  // Several names of each kind, so that the name made up clashes with one of them whichever number it takes first.
  constexpr int kOwnNames = 4;
  std::string spaces, patterns;
  for (int i = 0; i < kOwnNames; ++i) {
    spaces += "/CS" + std::to_string(i) + "[/Separation/Green/DeviceRGB " + green + "]";
    patterns += "/P" + std::to_string(i) + " " + greenCell;
  }
  const std::string resources =
      "/ExtGState<</S<</ca 0.3>>/O<</ca 1>>>>/ColorSpace<<" + spaces + ">>/Pattern<<" + patterns + ">>";
  const std::array<std::string, 3> cases[] = {
      {"0 0 1 RG", "/CS", " cs 1 sc"},
      {"/Pattern CS /P0 SCN", "/Pattern cs /P", " scn"},
  };
  for (const auto& [inherited, ownBefore, ownAfter] : cases) {
    SCOPED_TRACE(ownBefore + ownAfter);
    std::string own;
    for (int i = 0; i < kOwnNames; ++i) {
      own += ownBefore + std::to_string(i) + ownAfter + " " + std::to_string(100 + 10 * i) + " 20 10 40 re f ";
    }
    CPdfBuilder page = pdf;
    const std::string form =
        page.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<<" + resources + ">>",
                       "0 g /S gs 10 10 50 50 re f 4 w 20 100 m 180 120 l S /O gs " + own);
    page.AddPage(inherited + " /X Do", "/XObject<</X " + form + ">>/Pattern<</P0 " + blueCell + ">>");
    const CConvertedPage out(page, ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    const Support::PageImage image = out.Render(144);
    int greenPixels = 0;
    for (int x = 200; x < 280; ++x) {
      for (int y = 280; y < 360; ++y) {
        const Support::Rgb pixel = image.At(x, y);
        greenPixels += pixel.green > 150 && pixel.red < 120 && pixel.blue < 120;
      }
    }
    EXPECT_GT(greenPixels, 6000) << out.Content();
  }
}

// Ink is drawn translucent as a matter of course, but painted opaque over a page it may cover the text.
TEST(Transparency, AnOpaqueAnnotationIsReported) {
  const std::string font = "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>";
  const std::array<std::string, 3> cases[] = {
      {"/G gs 1 1 0 rg 0 0 100 10 re f", "<</BM/Multiply>>", "Remove transparency blend mode"},
      {"/G gs 1 1 0 RG 10 w 0 5 m 100 5 l S", "<</CA 0.4>>", "Remove transparency constant alpha"},
      {"/G gs 1 1 0 rg BT /F 9 Tf 0 2 Td (Note) Tj ET", "<</ca 0.4>>", "Remove transparency constant alpha"},
  };
  for (const auto& [content, graphicsState, event] : cases) {
    SCOPED_TRACE(content);
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream(
        "/Subtype/Form/BBox[0 0 100 10]/Resources<<" + font + "/ExtGState<</G" + graphicsState + ">>>>", content);
    const std::string ink =
        pdf.Add("<</Type/Annot/Subtype/Ink/F 4/Rect[0 0 100 10]/InkList[[0 5 100 5]]/AP<</N " + appearance + ">>>>");
    pdf.AddPage("BT /F 9 Tf 0 2 Td (Marked) Tj ET", font, "/Annots[" + ink + "]");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged(event));
    EXPECT_EQ(CConvertedPage(pdf, ePDFA2b).Result(), TConversionResult::Success);
  }
}

TEST(Transparency, AnInvisibleGroupIsLeftOut) {
  CPdfBuilder pdf;
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 100 50]/Group<</S/Transparency>>", "0 0 9 9 re f");
  pdf.AddPage("/G gs /F Do", "/ExtGState<</G<</ca 0>>>>/XObject<</F " + form + ">>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_TRUE(out.Shows("0 0 100 50 re n"));
  EXPECT_FALSE(out.Resource("XObject", "F"));
}

// A clipping path that is painted with an invisible stroke only clips, and one painted with an invisible fill is only
// stroked: made opaque or hatched, what was unseen would show.
TEST(Transparency, AnInvisiblePaintOfAClippingPathIsLeftOut) {
  const struct {
    std::string alpha, painting, written;
    int strokes;
  } cases[] = {
      {"CA 0", "S", "re W n", 0}, {"CA 0", "B", "re W f", 0},  {"CA 0", "b", "re W f", 0},
      {"ca 0", "B", "re W S", 1}, {"ca 0", "b*", "re W S", 1},
  };
  for (const auto& [alpha, painting, written, strokes] : cases) {
    SCOPED_TRACE(alpha + " " + painting);
    const CPdfBuilder pdf =
        PageWith("/G gs 10 w 0 0 1 RG 0 1 0 rg 50 50 100 100 re W " + painting + " 1 0 0 rg 0 0 200 200 re f",
                 "/ExtGState<</G<</" + alpha + ">>>>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_TRUE(out.Shows(written)) << out.Content();
    EXPECT_FALSE(out.Shows("TTP010")) << out.Content();
    int writtenStrokes = 0;
    for (const char* stroke : {" S ", " B ", " b ", " B* ", " b* "})
      writtenStrokes += Count(out.Content() + " ", stroke);
    EXPECT_EQ(writtenStrokes, strokes) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), 1, 72), out.Render()));
  }
}

TEST(Transparency, AnInvisibleImageOrShadingIsLeftOutWhereTheTargetHasNoTransparency) {
  const std::string shading =
      "<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 9 0]/Function<</FunctionType 2"
      "/Domain[0 1]/N 1/C0[0]/C1[1]>>>>";
  for (const std::string alpha : {"0", "0.5"}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string image =
          pdf.AddStream("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "a");
      const std::string mask = pdf.AddStream("/Subtype/Image/Width 1/Height 1/ImageMask true", "\x80");
      pdf.AddPage("/G gs /I Do BI /W 1/H 1/BPC 8/CS/G ID b EI /M Do /S sh",
                  "/ExtGState<</G<</ca " + alpha + ">>>>/XObject<</I " + image + "/M " + mask + ">>/Shading<</S " +
                      shading + ">>");
      const CConvertedPage out(pdf, target);
      const bool isShown = alpha != "0" || target != ePDFA1b;
      EXPECT_EQ(Count(out.Content(), "Do"), isShown ? 2 : 0) << alpha << out.Content();
      EXPECT_EQ(out.Shows("BI"), isShown) << alpha << out.Content();
      EXPECT_EQ(out.Shows("/S sh"), isShown) << alpha << out.Content();
    }
  }
}

TEST(Forms, ThatDrawThemselvesOrNestTooDeepAreCut) {
  CPdfBuilder looping;
  const std::string self = looping.Reserve();
  looping.Set(self, CPdfBuilder::Stream("/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</Fm0 " + self + ">>>>",
                                        "0 0 9 9 re f /Fm0 Do"));
  looping.AddPage("/Fm0 Do", "/XObject<</Fm0 " + self + ">>");
  const CConvertedPage cut(looping);
  EXPECT_TRUE(cut.Logged("The form xobject Fm0 contains itself."));
  EXPECT_FALSE(cut.Resource("XObject", "Fm0")["Resources"]["XObject"]);

  CPdfBuilder deep;
  std::string form = deep.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  for (int i = 0; i < 55; ++i) {
    form = deep.AddStream("/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</F " + form + ">>>>", "/F Do");
  }
  deep.AddPage("/F Do", "/XObject<</F " + form + ">>");
  const CConvertedPage out(deep);
  int depth = 0;
  for (CObjectPtr inner = out.Resource("XObject", "F"); inner; inner = inner["Resources"]["XObject"]["F"]) ++depth;
  EXPECT_EQ(depth, 50);
  EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors);
}

// A soft mask whose group draws, by some way, the state that sets the mask never ends, as a form that draws itself
// does. The state is left out where it comes back, and the mask where the page sets it keeps the rest of its group.
TEST(SoftMasks, WhoseGroupDrawsTheStateThatSetsThemAreCut) {
  const std::string cell = "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 9 9]/XStep 9/YStep 9";
  const std::string glyphs =
      "/Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[1 0 0 1 0 0]/FirstChar 97/LastChar 97"
      "/Widths[9]/Encoding<</Differences[97/a]>>";
  // Each gives the content and the resources of the group, which come back to the state S.
  const struct {
    const char* what;
    std::function<std::pair<std::string, std::string>(CPdfBuilder&, const std::string& state)> build;
  } cases[] = {
      {"in its own content",
       [](CPdfBuilder&, const std::string& state) {
         return std::pair("/S gs 1 g 0 0 9 9 re f", "/ExtGState<</S " + state + ">>");
       }},
      {"in a form that it draws",
       [](CPdfBuilder& pdf, const std::string& state) {
         const std::string form = pdf.AddStream(
             "/Subtype/Form/BBox[0 0 9 9]/Resources<</ExtGState<</S " + state + ">>>>", "/S gs 1 g 0 0 9 9 re f");
         return std::pair("/F Do", "/XObject<</F " + form + ">>");
       }},
      {"in a pattern that it paints with",
       [&](CPdfBuilder& pdf, const std::string& state) {
         const std::string pattern =
             pdf.AddStream(cell + "/Resources<</ExtGState<</S " + state + ">>>>", "/S gs 1 g 0 0 9 9 re f");
         return std::pair("/Pattern cs /P scn 0 0 9 9 re f", "/Pattern<</P " + pattern + ">>");
       }},
      {"in a glyph that it shows",
       [&](CPdfBuilder& pdf, const std::string& state) {
         const std::string glyph = pdf.AddStream("", "9 0 0 0 9 9 d1 /S gs 0 0 9 9 re f");
         const std::string font =
             pdf.Add("<<" + glyphs + "/CharProcs<</a " + glyph + ">>/Resources<</ExtGState<</S " + state + ">>>>>>");
         return std::pair("1 g BT /T 9 Tf (a) Tj ET", "/Font<</T " + font + ">>");
       }},
  };
  for (const auto& test : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(test.what);
      CPdfBuilder pdf;
      const std::string state = pdf.Reserve();
      const std::string group = pdf.Reserve();
      const auto [content, resources] = test.build(pdf, state);
      pdf.Set(group, CPdfBuilder::Stream("/Subtype/Form/BBox[0 0 9 9]/Group<</S/Transparency/CS/DeviceGray>>"
                                         "/Resources<<" +
                                             resources + ">>",
                                         content));
      pdf.Set(state, "<</Type/ExtGState/SMask<</S/Luminosity/G " + group + ">>>>");
      pdf.AddPage("/S gs 0 0 1 rg 0 0 99 99 re f", "/ExtGState<</S " + state + ">>");
      const CConvertedPage out(pdf, target, [](CConverter& converter) {
        converter.GetSettings().conversionErrorMask &= ~uint32_t{ePDFConversionErrorTranspRemoved};
      });
      const std::string cut = "The form xobject " + group + " contains itself.";
      if (target == ePDFA1b) {
        // The mask is removed, and with it the way back.
        EXPECT_FALSE(out.Logged(cut)) << out.Log();
        EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
        continue;
      }
      EXPECT_TRUE(out.Logged(cut)) << out.Log();
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
      EXPECT_TRUE(out.Resource("ExtGState", "S")["SMask"]["G"].IsStream());
    }
  }
}

TEST(InlineImages, AreRecodedAndGetTheirColorSpacesNamed) {
  // The report, where the image is damaged.
  const std::array<std::string, 4> cases[] = {
      {"/W 5/H 2/BPC 8/CS/G/I true/F[/AHx/LZW] ID 800B6050220C0C8501>", "-----A---B", "LZW", ""},
      {"/W 1/H 1/BPC 8/CS/RGB/I true/F/AHx ID 414243>", "414243>", "true", ""},
      {"/W 1/H 1/BPC 8/CS/RGB ID abc", "/DevRGBCS", "/RGB", ""},
      {"/W 1/H 1/BPC 8/CS/Own ID a", "/Own", "CalGray", ""},
      {"/W 1/H 1/BPC 8/CS[/I/RGB 0<010203>] ID a", "/CS", "Indexed", ""},
      {"/W 3/H 1/BPC 8/CS/G/F/AHx ID 4142>", "AB\xFF", "AHx",
       "Corrupt: The image's sample stream's computed length 3 is different to the actual length 2. (content of page "
       "1)"},
  };
  for (const auto& [image, expected, absent, report] : cases) {
    const CConvertedPage out(PageWith("BI " + image + " EI", "/ColorSpace<</Own[/CalGray<</WhitePoint[1 1 1]>>]>>"));
    EXPECT_TRUE(out.Shows(expected));
    EXPECT_FALSE(out.Shows(absent));
    if (report.empty()) {
      EXPECT_TRUE(out.Succeeded()) << image;
    } else {
      EXPECT_TRUE(out.Gave(TConversionResult::ConversionErrors)) << image;
      EXPECT_TRUE(out.Logged("\n* " + report + "\n")) << image;
    }
  }
}

// ISO 19005-1, 6.1.12, and ISO 19005-2, 6.1.13: the entries of an inline image keep within the limits as those of any
// dictionary do.
TEST(InlineImages, KeepTheirEntriesWithinTheLimits) {
  const struct {
    TPDFCompliance target;
    std::string entries, expected, absent;
  } cases[] = {
      {ePDFA1b, "/Private 40000.5", "/Private 40000 ID", "40000.5"},
      {ePDFA1b, "/DP<</Private[1 -40000.5 <</Deep 50000.25>>]>>", "-40000", "50000.25"},
      {ePDFA2b, "/Private 3000000000", "/Private 2147483647", "3000000000"},
      // From PDF/A-2 on only integers are held to 32 bits: a real keeps its value, and its point.
      {ePDFA2b, "/Private -4000000000.5", "/Private -4000000000.5", "2147483648"},
      {ePDFA2b, "/Private 5000000000.0", "/Private 5000000000. ID", "2147483647"},
      {ePDFA2b, "/Private/" + std::string(130, 'N'), "/" + std::string(127, 'N') + " ID", std::string(128, 'N')},
      // From PDF/A-2 on a name is also UTF-8: one byte of Latin-1 becomes its two bytes of UTF-8.
      {ePDFA2b, "/Private/#E9t", "/Private /#C3#A9t", "#E9"},
      {ePDFA1b, "/Private/#E9t", "/Private /#E9t", "#C3"},
      {ePDFA1b, "/Private -32766.5", "/Private -32766.5", "32767"},
  };
  for (const auto& [target, entries, expected, absent] : cases) {
    SCOPED_TRACE(entries);
    const CConvertedPage out(PageWith("q 100 0 0 100 0 0 cm BI /W 1/H 1/BPC 8/CS/G " + entries + " ID a EI Q"), target);
    EXPECT_TRUE(out.Shows(expected));
    EXPECT_FALSE(out.Shows(absent));
    EXPECT_EQ(out.Result(), TConversionResult::Success);
  }
}

// The name under which the first inline image of the content selects its colour space.
std::string InlineSpaceName(const std::string& content) {
  const size_t at = content.find("/CS /");
  if (at == std::string::npos) return {};
  return content.substr(at + 5, content.find_first_of(" \n", at + 5) - at - 5);
}

// Readers take an inline image's space from a resource named for a family (ISO 32000-1, table 93), and PDF/A
// validators take the family: the copy of that resource goes under another name, and the output conforms.
TEST(InlineImages, WhoseSpaceIsAResourceNamedForAFamilyGetAnotherName) {
  const std::string resources =
      "/ColorSpace<</RGB/DeviceGray/DeviceRGB/DeviceGray/G[/CalRGB<</WhitePoint[1 1 1]>>]"
      "/CMYK[/Indexed/DeviceRGB 1<FF00000000FF>]/I[/CalRGB<</WhitePoint[1 1 1]>>]"
      "/DeviceCMYK[/Separation/Spot/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[1 0 0]/N 1>>]>>";
  const struct {
    std::string image, inputName;
  } cases[] = {
      {"/W 3/H 1/BPC 8/CS/RGB ID abc", "RGB"}, {"/W 3/H 1/BPC 8/CS/DeviceRGB ID abc", "DeviceRGB"},
      {"/W 1/H 1/BPC 8/CS/G ID abc", "G"},     {"/W 3/H 1/BPC 8/ColorSpace/CMYK ID \x01\x01\x00"s, "CMYK"},
      {"/W 1/H 1/BPC 8/CS/I ID abc", "I"},     {"/W 2/H 1/BPC 8/CS/DeviceCMYK ID \x00\xFF"s, "DeviceCMYK"},
  };
  for (const auto& [image, inputName] : cases) {
    const CConvertedPage out(PageWith("q 100 0 0 100 0 0 cm BI " + image + " EI Q", resources));
    EXPECT_EQ(out.Result(), TConversionResult::Success) << image << out.Log();
    const std::string name = InlineSpaceName(out.Content());
    EXPECT_NE(name, inputName) << out.Content();
    EXPECT_TRUE(out.Resource("ColorSpace", name)) << image << " " << name;
  }
}

// The conversion checks the space that the copy takes: a profile that PDF/A-1 does not allow, under a resource named
// for a device space, is replaced as any other.
TEST(InlineImages, WhoseSpaceIsAResourceNamedForADeviceSpaceHaveItsProfileReplaced) {
  CPdfBuilder pdf;
  pdf.AddPage("q 100 0 0 100 0 0 cm BI /W 1/H 1/BPC 8/CS/RGB ID abc EI Q",
              "/ColorSpace<</RGB[/ICCBased " + pdf.AddProfile("colord/sRGB.icc", 3) + "]>>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  EXPECT_TRUE(out.Logged("Generate generic RGB color profile.")) << out.Log();
}

// A palette over a device space holds no indirect object, so it stays in the image, also where a Default space stands
// for its base (ISO 32000-1, 8.6.5.6: the Default space is used wherever the device space is).
TEST(InlineImages, WhosePaletteIsOverADeviceSpaceKeepItInline) {
  const std::string defaults =
      "/ColorSpace<</DefaultRGB[/CalRGB<</WhitePoint[1 1 1]>>]/DefaultGray[/CalGray<</WhitePoint[1 1 1]>>]>>";
  const std::string images[] = {
      "/W 2/H 1/BPC 8/CS[/I/RGB 1<FF000000FF00>] ID \x01\x00"s,
      "/W 2/H 1/BPC 8/CS[/Indexed/DeviceGray 1<00FF>] ID \x01\x00"s,
  };
  for (const std::string& image : images) {
    for (const bool isCalibrated : {true, false}) {
      CPdfBuilder pdf;
      pdf.AddToCatalog(
          "/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB)"
          "/DestOutputProfile " +
          pdf.AddProfile("sRGB.icc", 3) + ">>]");
      pdf.AddPage("q 100 0 0 100 0 0 cm BI " + image + " EI Q", isCalibrated ? defaults : "");
      const CConvertedPage out(pdf);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      EXPECT_EQ(InlineSpaceName(out.Content()), "") << image << " " << out.Content();
      EXPECT_TRUE(out.Shows("/CS [/Indexed")) << image << " " << out.Content();
    }
  }
}

// Readers that show an image without a colour space, with one that the resources lack or with a value that is no space,
// show it in DeviceGray, and PDF/A takes it so (ISO 19005-2, 6.2.4.3): the output says so in a space that PDF/A allows.
// A resource that leads to no object is one that the resources lack (ISO 32000-1, 7.3.10).
TEST(InlineImages, WithoutAColorSpaceAreShownInGray) {
  const struct {
    std::string image;
    bool isCorrupt;
    std::string resources;
  } cases[] = {
      {"/W 2/H 1/BPC 8 ID ab", true},
      {"/W 2/H 1/BPC 8/CS/Nowhere ID ab", true},
      {"/W 2/H 1/BPC 8/CS/Gone ID ab", true, "/ColorSpace<</Gone 99 0 R>>"},
      {"/W 2/H 1/BPC 8/CS 5 ID ab", true},
      {"/W 2/H 1/BPC 8/CS(G) ID ab", true},
      {"/W 2/H 1/BPC 8/CS[] ID ab", true},
      {"/W 2/H 1/BPC 8/ColorSpace/G ID ab", false},
  };
  for (const auto& [image, isCorrupt, resources] : cases) {
    const CConvertedPage out(PageWith("q 100 0 0 100 0 0 cm BI " + image + " EI Q", resources));
    EXPECT_TRUE(out.Shows("/CS /DevGrayCS")) << out.Content();
    EXPECT_EQ(out.Result(), isCorrupt ? TConversionResult::ConversionErrors : TConversionResult::Success) << out.Log();
    EXPECT_EQ(bool(out.Logged("Corrupt: The color space is invalid.")), isCorrupt) << image;
  }
  const CConvertedPage mask(PageWith("BI /W 8/H 1/IM true ID a EI"));
  EXPECT_EQ(mask.Result(), TConversionResult::Success) << mask.Log();
  EXPECT_FALSE(mask.Shows("/CS"));
  // A space without components gives the samples no size, so the image shows nothing of them: that is said.
  const CConvertedPage pattern(PageWith("BI /W 2/H 1/BPC 8/CS/Pattern ID ab EI"));
  EXPECT_EQ(pattern.Result(), TConversionResult::ConversionErrors) << pattern.Log();
  EXPECT_TRUE(pattern.Logged("computed length 0 is different to the actual length 2"));
}

// ISO 32000-1, 8.9.7: the palette of an inline image gives its base, a device space, its highest index and its table.
// Readers draw nothing in one that lacks a part or whose base is a name of no device space, a resource name among them
// (8.6.6.3); the image is left out and the damage reported, and the rest of the page is converted.
TEST(InlineImages, InAPaletteThatReadersCannotMakeAreLeftOut) {
  const struct {
    std::string space;
    std::string resources;
  } cases[] = {
      {"[/I/G]"},
      {"[/I/G<00FF>]"},
      {"[/I/RGB 1/Table]"},
      {"[/I/Foo 1<00FF>]"},
      {"[/I/Own 1<00FF00FF00FF>]", "/ColorSpace<</Own[/CalRGB<</WhitePoint[1 1 1]>>]>>"},
  };
  for (const auto& [space, resources] : cases) {
    const CConvertedPage out(PageWith("0 0 1 rg 5 5 9 9 re f q 100 0 0 100 0 0 cm BI /W 2/H 1/BPC 8/CS" + space +
                                          " ID ab EI Q 1 0 0 rg 20 20 9 9 re f",
                                      resources));
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << space << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << space << out.Log();
    EXPECT_FALSE(out.Shows("BI")) << space << out.Content();
    EXPECT_TRUE(out.Shows("20 20 9 9 re")) << space << out.Content();
  }
  const CConvertedPage whole(PageWith("q 100 0 0 100 0 0 cm BI /W 2/H 1/BPC 8/CS[/I/G 1<00FF>] ID ab EI Q"));
  EXPECT_EQ(whole.Result(), TConversionResult::Success) << whole.Log();
  EXPECT_TRUE(whole.Shows("BI"));
}

// A reader that looks for the end of the data would take an EI inside them, followed by white space or a delimiter.
TEST(InlineImages, WhoseDataHoldTheirEndAreWrittenInHexadecimal) {
  const struct {
    std::string image, written;
  } cases[] = {
      {"/W 4/H 1/BPC 8/CS/G ID a EI", "/F/AHxID61204549>"},
      // Readers need no white space before EI, and take a delimiter after it.
      {"/W 4/H 1/BPC 8/CS/G ID xEI/", "/F/AHxID7845492F>"},
      // "EI !!!" is the group "EI!!!" of ASCII85, which passes over white space.
      {"/W 4/H 1/BPC 8/CS/G/F/A85 ID EI !!!~>", "/F[/AHx/A85]ID454920212121"},
      {"/W 4/H 1/BPC 8/CS/G/Filter[/A85]/DecodeParms[null] ID EI !!!~>",
       "/Filter[/AHx/A85]/DecodeParms[nullnull]ID454920212121"},
  };
  for (const auto& [image, written] : cases) {
    const CConvertedPage out(PageWith("BI " + image + " EI"));
    EXPECT_EQ(Count(out.Content(), "EI"), 1) << out.Content();
    EXPECT_NE(WithoutBlanks(out.Content()).find(written), std::string::npos) << out.Content();
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  }
  const CConvertedPage plain(PageWith("BI /W 4/H 1/BPC 8/CS/G ID aEIb EI"));
  EXPECT_TRUE(plain.Shows("/DevGrayCS ID aEIb EI"));
}

// Red JPEG data of 16 by 16 samples, coded in YCbCr, with a comment that holds an end of the image.
std::string RedJpegHoldingEndOfImage() {
  ZEB::CDCTParameters layout;
  layout.width = layout.height = 16;
  layout.components = 3;
  layout.colorSpace = ZEB::JpegColorSpace::RGB;
  std::string red;
  for (int i = 0; i < 256; ++i) red += "\xFF\x00\x00"s;
  const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::MakeObject<ZEB::CDCTEncodeFilter>(target, layout)->WriteAll(Support::Bytes(red));
  const std::string jpeg = Support::Text(target->GetBytes());
  return jpeg.substr(0, 2) +
         "\xFF\xFE\x00\x05"
         "EI "s +
         jpeg.substr(2);
}

// Readers take no parameters beside a filter array that are not an array, nor beside a single filter that are not a
// dictionary: in front of the hexadecimal filter such parameters would become those of the filter that follows.
TEST(InlineImages, WrittenInHexadecimalTakeNoParametersThatReadersIgnored) {
  const std::string dictionaries[] = {
      "/W 16/H 16/BPC 8/CS/RGB/F[/DCT]/DP<</ColorTransform 0>>",
      "/W 16/H 16/BPC 8/CS/RGB/F/DCT/DP[<</ColorTransform 0>>]",
      "/W 16/H 16/BPC 8/CS/RGB/Filter/DCTDecode/DecodeParms[<</ColorTransform 0>>]",
  };
  for (const std::string& dictionary : dictionaries) {
    const CPdfBuilder page =
        PageWith("q 100 0 0 100 0 0 cm BI " + dictionary + " ID " + RedJpegHoldingEndOfImage() + " EI Q");
    const CConvertedPage out(page);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(Count(out.Content(), "EI"), 1) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(page.Build()), out.Render())) << dictionary;
  }
}

// As for image XObjects, the profile overrules the N of its stream, unless the samples prove N right, and the damage is
// reported where it does.
TEST(InlineImages, WhoseSamplesHaveTheComponentsOfTheirProfileStreamKeepThem) {
  const struct {
    std::string profile;
    int components;
    std::string image, written;
  } cases[] = {
      {"sRGB.icc", 1, "/W 2/H 2/BPC 8/CS/P ID \0\xFF\xFF\0"s, "/DevGrayCS ID \0\xFF\xFF\0"s},
      {"sRGB.icc", 1, "/W 2/H 2/BPC 8/CS/P/F/AHx ID 00FFFF00>", "/DevGrayCS /F /AHx ID 00FFFF00>"},
      {"Gray.icc", 3, "/W 2/H 1/BPC 8/CS/P ID abcdef", "/DevRGBCS ID abcdef"},
      {"Gray.icc", 3, "/W 2/H 2/BPC 8/CS/P ID abcd", "/P ID abcd"},
      {"sRGB.icc", 1, "/W 2/H 1/BPC 8/CS/P ID abcdef", "/P ID abcdef"},
  };
  for (const auto& [profile, components, image, written] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    pdf.AddPage("BI " + image + " EI", "/ColorSpace<</P[/ICCBased " + stream + "]>>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Shows(written)) << image << "\n" << out.Content();
    const bool overruled = written.starts_with("/P ");
    EXPECT_EQ(out.Result(), overruled ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << image << "\n"
        << out.Log();
    EXPECT_EQ(static_cast<bool>(out.Logged(OverruledN(components, profile))), overruled) << image << out.Log();
  }
}

// The space that replaces a device space takes a name of its own where the input's resources give the fixed one to a
// space of theirs, which the content selects too; written under one name, one of them would paint in the other.
TEST(Colors, ThatReplaceADeviceSpaceTakeANameTheInputDoesNotGive) {
  const std::string palette = "[/Indexed/DeviceRGB 1<0000ffff0000>]";
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    pdf.AddPage(
        "/DevGrayCS cs 1 sc 0 0 50 50 re f 0.5 g 50 0 50 50 re f /DevGrayCS1 cs 0 sc 0 50 50 50 re f "
        "q 50 0 0 50 50 50 cm BI /W 1/H 1/BPC 8/CS/G ID \x80 EI Q 0 0 1 rg 100 0 50 50 re f "
        "/DevRGBCS cs 0 1 0 sc 100 50 50 50 re f",
        "/ColorSpace<</DevGrayCS" + palette + "/DevGrayCS1" + palette +
            "/DevRGBCS[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]>>");
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_TRUE(out.Resource("ColorSpace", "DevGrayCS")[0].EqualsName("Indexed")) << level;
    EXPECT_TRUE(out.Resource("ColorSpace", "DevGrayCS1")[0].EqualsName("Indexed")) << level;
    EXPECT_TRUE(out.Resource("ColorSpace", "DevRGBCS")[0].EqualsName("CalRGB")) << level;
    EXPECT_TRUE(out.Shows("/DevGrayCS2 cs")) << out.Content();
    EXPECT_TRUE(out.Shows("/CS /DevGrayCS2")) << out.Content();
    EXPECT_TRUE(out.Shows("/DevRGBCS1 cs")) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << level;
  }
}

// A colour space that the resources lack changes nothing for readers, who paint on with the space and colour before:
// the initial gray where the content has selected none, which the output then names in a space that PDF/A allows.
TEST(Colors, ThatNameASpaceTheResourcesLackPaintOnWithTheSpaceBefore) {
  const struct {
    std::string content, shown;
  } cases[] = {
      {"/CS0 cs 1 0 0 sc 20 20 100 100 re f", "/DevGrayCS cs"},
      {"/CS0 CS 20 20 100 100 re S", "/DevGrayCS CS"},
      {"1 0 0 rg /CS0 cs 20 20 100 100 re f", "/DevRGBCS cs 1 0 0 scn 20 20 100 100 re f"},
      {"1 0 0 rg /CS0 cs 0 0 1 sc 20 20 100 100 re f", "0 0 1 scn 20 20 100 100 re f"},
      {"1 0 0 rg /CS0 cs 0.5 sc 20 20 100 100 re f", "1 0 0 scn"},
      {"10 w 1 0 0 RG /CS0 CS 0 0 1 SC 20 20 m 100 100 l S", "0 0 1 SCN 10 w"},
  };
  for (const auto& [content, shown] : cases) {
    SCOPED_TRACE(content);
    const CPdfBuilder pdf = PageWith(content);
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The name CS0 of a color space resource is unknown.")) << out.Log();
    EXPECT_TRUE(out.Shows(shown)) << out.Content();
    if (content.starts_with("/CS0")) continue;
    EXPECT_FALSE(out.Shows("/DevGrayCS")) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// ISO 32000-1, 8.6.6.3: readers cannot make a palette whose base is a name of no space, or no base or one of another
// kind than a space (null, a dictionary, an array that names no family), nor one without its lookup (a string or a
// stream, which it requires). They paint on with the space before, and draw no image in it: its selection and such an
// image are left out, and the damage reported.
TEST(Colors, InAPaletteOverANameOfNoSpacePaintOnWithTheSpaceBefore) {
  for (const std::string palette :
       {"[/Indexed/Foo 1<00FF>]", "[/Indexed/Pattern 1<00FF>]", "[/Indexed/DeviceGray 1]", "[/Indexed/DeviceGray 1 5]",
        "[/I/G 1/Table]", "[/Indexed null 1<00FF>]", "[/Indexed<<>>1<00FF>]", "[/Indexed[]1<00FF>]",
        "[/Indexed[/Foo]1<00FF>]", "[/Indexed[5]1<00FF>]"}) {
    const CConvertedPage out(PageWith("1 0 0 rg /P cs 1 sc 20 20 100 100 re f", "/ColorSpace<</P" + palette + ">>"));
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << palette << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << palette << out.Log();
    EXPECT_FALSE(out.Shows("/P cs")) << palette << out.Content();
    EXPECT_TRUE(out.Shows("1 0 0 scn")) << palette << out.Content();
  }
  for (const std::string palette :
       {"[/Indexed/Foo 1<00FF>]", "[/Indexed/DeviceGray 1<00FF>]", "[/Indexed/DeviceGray 1]", "[/Indexed/G 1 null]",
        "[/Indexed 99 0 R 1<00FF>]", "[/Indexed[/Foo]1<00FF>]"}) {
    CPdfBuilder pdf;
    const std::string image = pdf.AddStream("/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace" + palette,
                                            std::string("\0\1", 2));
    pdf.AddPage("q 9 0 0 9 0 0 cm /I Do Q 20 20 100 100 re f", "/XObject<</I " + image + ">>");
    const CConvertedPage out(pdf);
    const bool isSpace = palette == "[/Indexed/DeviceGray 1<00FF>]";
    EXPECT_EQ(out.Result(), isSpace ? TConversionResult::Success : TConversionResult::ConversionErrors) << out.Log();
    EXPECT_EQ(out.Shows("/I Do"), isSpace) << palette << out.Content();
    EXPECT_TRUE(out.Shows("20 20 100 100 re")) << palette << out.Content();
  }
  for (const std::string palette :
       {"[/Indexed/G 1<00FF>]", "[/Indexed[/CalGray<</WhitePoint[0.9505 1 1.089]>>]1<00FF>]"}) {
    const CConvertedPage kept(PageWith("/P cs 1 sc 20 20 100 100 re f", "/ColorSpace<</P" + palette + ">>"));
    EXPECT_EQ(kept.Result(), TConversionResult::Success) << palette << kept.Log();
    EXPECT_TRUE(kept.Shows("/P cs")) << palette << kept.Content();
  }
}

// So do colour operators: a colour of the N of the profile stream is one of the device space of N, and a colour of the
// profile's components stays in the space, whose N the conversion writes right, which is reported.
TEST(Colors, OfTheComponentsOfTheirProfileStreamKeepThem) {
  const struct {
    std::string profile;
    int components;
    std::string content, written;
  } cases[] = {
      {"Gray.icc", 3, "/P cs 1 0 0 sc 0 0 9 9 re f", "/DevRGBCS cs 1 0 0 sc"},
      {"Gray.icc", 3, "/P CS 0 0.5 1 SC 0 0 m 9 9 l S", "/DevRGBCS CS 0 0.5 1 SC"},
      {"Gray.icc", 3, "/P cs 0.2 0.4 0.6 scn 0 0 9 9 re f", "/DevRGBCS cs 0.2 0.4 0.6 sc"},
      {"sRGB.icc", 1, "/P cs 0.5 sc 0 0 9 9 re f", "/DevGrayCS cs 0.5 sc"},
      {"Gray.icc", 3, "/P cs 0.5 sc 0 0 9 9 re f", "/P cs 0.5 scn"},
      // Numbers that fit neither leave the space as it is.
      {"Gray.icc", 3, "/P cs 0.1 0.2 0.3 0.4 sc 0 0 9 9 re f", "/P cs 0.4 scn"},
  };
  for (const auto& [profile, components, content, written] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    pdf.AddPage(content, "/ColorSpace<</P[/ICCBased " + stream + "]>>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Shows(written)) << content << "\n" << out.Content();
    const bool overruled = written.starts_with("/P ");
    EXPECT_EQ(out.Result(), overruled ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << content << "\n"
        << out.Log();
    EXPECT_EQ(static_cast<bool>(out.Logged(OverruledN(components, profile))), overruled) << content << out.Log();
  }
}

// An uncoloured pattern takes them in a Pattern space over the device space of N, named in the resources.
TEST(Colors, OfTheComponentsOfTheirProfileStreamKeepThemUnderAPattern) {
  const struct {
    std::string profile;
    int components;
    std::string content, written, underlying;
  } cases[] = {
      // Without an output intent, the device spaces are written as their calibrated substitutes.
      {"Gray.icc", 3, "/PS cs 1 0 0 /T scn 0 0 9 9 re f", " cs 1 0 0 /T scn", "CalRGB"},
      {"Gray.icc", 3, "/PS CS 0 0.5 1 /T SCN 0 0 m 9 9 l S", " CS 0 0.5 1 /T SCN", "CalRGB"},
      {"sRGB.icc", 1, "/PS cs 0.5 /T scn 0 0 9 9 re f", " cs 0.5 /T scn", "CalGray"},
      {"Gray.icc", 3, "/PS cs 0.5 /T scn 0 0 9 9 re f", " cs 0.5 /T scn", "ICCBased"},
      // A pattern with colours of its own ignores them, and they are not left over.
      {"Gray.icc", 3, "/PS cs 1 0 0 /C scn 0 0 9 9 re f", " cs 1 0 0 /C scn", "CalRGB"},
  };
  for (const auto& [profile, components, content, written, underlying] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    const std::string tiling =
        pdf.AddStream("/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4", "0 0 2 2 re f");
    const std::string colored =
        pdf.AddStream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 4 4]/XStep 4/YStep 4", "0 0 2 2 re f");
    pdf.AddPage(content, "/ColorSpace<</PS[/Pattern[/ICCBased " + stream + "]]>>/Pattern<</T " + tiling + "/C " +
                             colored + ">>");
    const CConvertedPage out(pdf);
    const bool overruled = underlying == "ICCBased";
    EXPECT_EQ(out.Result(), overruled ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << content << "\n"
        << out.Log();
    EXPECT_EQ(static_cast<bool>(out.Logged(OverruledN(components, profile))), overruled) << content << out.Log();
    const std::string content_ = out.Content();
    const size_t end = content_.find(written);
    ASSERT_NE(end, std::string::npos) << content << "\n" << content_;
    const size_t start = content_.rfind('/', end) + 1;
    const CObjectPtr space = out.Resource("ColorSpace", content_.substr(start, end - start));
    EXPECT_TRUE(space[0].EqualsName("Pattern")) << content << "\n" << content_;
    EXPECT_TRUE(space[1][0].EqualsName(underlying)) << content << "\n" << content_;
  }
}

// Where EI stands at both ends, the one that operators follow ends the data, and the profile's end if both are.
TEST(InlineImages, WhoseDataHoldEndsForBothComponentCountsEndWhereOperatorsFollow) {
  const struct {
    std::string profile;
    int components;
    std::string image, written;
  } cases[] = {
      {"Gray.icc", 3, "/W 2/H 1/BPC 8/CS/P ID ab EI\0"s, "/DevRGBCS/F/AHxID616220454900>"},
      {"sRGB.icc", 1, "/W 2/H 1/BPC 8/CS/P ID \0\xFF EI\0"s, "/P/F/AHxID00FF20454900>"},
  };
  for (const auto& [profile, components, image, written] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    pdf.AddPage("BI " + image + " EI", "/ColorSpace<</P[/ICCBased " + stream + "]>>");
    const CConvertedPage out(pdf);
    EXPECT_NE(WithoutBlanks(out.Content()).find(written), std::string::npos) << image << "\n" << out.Content();
    const bool overruled = written.starts_with("/P/");
    EXPECT_EQ(out.Result(), overruled ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << image << "\n"
        << out.Log();
    EXPECT_EQ(static_cast<bool>(out.Logged(OverruledN(components, profile))), overruled) << image << out.Log();
  }
}

TEST(InlineImages, OfSixteenBitsBecomeEightForPdfA1) {
  const CPdfBuilder pdf = PageWith("q 9 0 0 9 0 0 cm BI /W 2/H 1/BPC 16/CS/G/F/AHx ID 8000FFFF> EI Q");
  const CConvertedPage reduced(pdf, ePDFA1b);
  EXPECT_TRUE(reduced.Shows("/BPC 8"));
  EXPECT_TRUE(reduced.Shows("ID \x80\xFF"));
  EXPECT_FALSE(reduced.Shows("AHx"));
  EXPECT_EQ(reduced.Result(), TConversionResult::Success) << reduced.Log();
  EXPECT_TRUE(CConvertedPage(pdf, ePDFA2b).Shows("/BPC 16"));
}

// A stencil mask whose depth is not 1 MuPDF and the copy read at 1 bit, where poppler draws nothing of it: it is
// written at 1 bit and reported, inline or as an XObject. One of 1 bit or of no depth is copied as it is.
TEST(InlineImages, StencilMasksOfAnotherDepthAreWrittenAtOneBitAndReported) {
  const std::string inconsistent = "Corrupt: The key ImageMask is inconsistent with the key BitsPerComponent.";
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const std::string depth : {"", "/BPC 1", "/BPC 7", "/BitsPerComponent 7"}) {
      SCOPED_TRACE(depth + (target == ePDFA1b ? " at 1b" : " at 2b"));
      const bool other = depth.ends_with('7');
      const CConvertedPage inlined(
          PageWith("0 0 1 rg q 9 0 0 9 0 0 cm BI /W 2/H 1/IM true" + depth + " ID \x40\x40 EI Q"s), target);
      EXPECT_EQ(inlined.Result(), other ? TConversionResult::ConversionErrors : TConversionResult::Success)
          << inlined.Log();
      EXPECT_EQ(inlined.Logged(inconsistent), other) << inlined.Log();
      EXPECT_EQ(inlined.Shows("/BPC 1"), depth == "/BPC 1" || other) << inlined.Content();
      EXPECT_FALSE(inlined.Shows(" 7")) << inlined.Content();

      CPdfBuilder pdf;
      std::string entries = "/Subtype/Image/Width 2/Height 1/ImageMask true";
      if (!depth.empty()) entries += "/BitsPerComponent " + depth.substr(depth.size() - 1);
      const std::string image = pdf.AddStream(entries, "\x40\x40"s);
      pdf.AddPage("0 0 1 rg 9 0 0 9 0 0 cm /I Do", "/XObject<</I " + image + ">>");
      const CConvertedPage drawn(pdf, target);
      EXPECT_EQ(drawn.Result(), other ? TConversionResult::ConversionErrors : TConversionResult::Success)
          << drawn.Log();
      EXPECT_EQ(drawn.Logged(inconsistent), other) << drawn.Log();
      EXPECT_EQ(drawn.Resource("XObject", "I")["BitsPerComponent"].GetIntegerValue(), 1);
    }
  }
}

TEST(MarkedContent, LosesWhatTheOutputHasNoCounterpartFor) {
  const CConvertedPage out(PageWith("/P<</MCID 3>>BDC /Span<</MCID 0/Lang(en)>>BDC 0 0 5 5 re f EMC EMC EMC"));
  EXPECT_FALSE(out.Shows("MCID"));
  EXPECT_TRUE(out.Shows("(en)"));
  EXPECT_EQ(Count(out.Content(), "BDC"), 1);
  EXPECT_EQ(Count(out.Content(), "EMC"), 1);

  const CConvertedPage files(PageWith("/AF[<</Type/Filespec/F(a)>>]BDC /AF<</Lang(en)>>BDC 0 0 5 5 re f EMC EMC"));
  EXPECT_EQ(Count(files.Content(), "BDC"), 1);
  EXPECT_TRUE(files.Shows("/AF <</Lang (en)>>BDC"));

  const CConvertedPage deep(PageWith(Repeat("/A BMC ", 60) + Repeat("EMC ", 60)));
  EXPECT_EQ(Count(deep.Content(), "BMC"), 49);
  EXPECT_EQ(Count(deep.Content(), "EMC"), 49);
}

// The deepest level that readers and the analysis count keeps what it says, as a shallower one does; a level past it
// changes nothing of what is written around it.
TEST(MarkedContent, TheDeepestCountedLevelIsKept) {
  const std::string deepest = "/Span<</Lang(en)>>BDC 0 0 5 5 re f EMC ";
  const CConvertedPage at49(PageWith(Repeat("/A BMC ", 48) + deepest + Repeat("EMC ", 48)));
  EXPECT_TRUE(at49.Shows("/Span <</Lang (en)>>BDC")) << at49.Content();
  EXPECT_EQ(Count(at49.Content(), "BMC") + Count(at49.Content(), "BDC"), 49);
  EXPECT_EQ(Count(at49.Content(), "EMC"), 49);

  const CConvertedPage beyond(
      PageWith(Repeat("/A BMC ", 48) + "/B BMC " + deepest + "0 0 9 9 re f EMC " + Repeat("EMC ", 48)));
  EXPECT_TRUE(beyond.Shows("/B BMC")) << beyond.Content();
  EXPECT_FALSE(beyond.Shows("(en)"));
  EXPECT_EQ(Count(beyond.Content(), "BMC"), 49);
  EXPECT_EQ(Count(beyond.Content(), "EMC"), 49);
}

// A level past those the output can hold takes its replacement text with it, which extractors gave for the text under
// it; that is said, and the levels that are kept say nothing of it.
TEST(MarkedContent, ALevelPastTheLimitIsNotLostWithoutAWord) {
  const std::string span = "/Span<</ActualText(fi)>>BDC 0 0 5 5 re f EMC ";
  const struct {
    int depth;
    bool isKept;
  } cases[] = {{48, true}, {49, true}, {50, false}};
  for (const auto& [depth, isKept] : cases) {
    const CConvertedPage out(PageWith(Repeat("/A BMC ", depth - 1) + span + Repeat("EMC ", depth - 1)));
    EXPECT_EQ(bool(out.Shows("/Span <</ActualText (fi)>>BDC")), isKept) << depth << "\n" << out.Content();
    EXPECT_EQ(bool(out.Logged("Structure: Remove marked content nested deeper than 49 levels. (content of page 1)")),
              !isKept)
        << depth;
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(Count(out.Content(), "EMC"), std::min(depth, 49)) << depth;
  }
  // A bare tag past the limit says nothing that text or structure would miss, but for Artifact, which keeps the
  // content that it marks out of the text.
  for (const auto& [tag, isLogged] : {std::pair("/Span", false), std::pair("/Artifact", true)}) {
    const CConvertedPage bare(PageWith(Repeat("/A BMC ", 49) + tag + " BMC 0 0 5 5 re f EMC " + Repeat("EMC ", 49)));
    EXPECT_EQ(bool(bare.Logged("Structure: Remove marked content nested deeper than 49 levels.")), isLogged)
        << tag << "\n"
        << bare.Log();
    EXPECT_EQ(bare.Result(), TConversionResult::Success) << bare.Log();
  }
}

// No reader draws the numbers of a property list, so those beyond the limits of the target are held to them as those
// of objects are, with nothing to report (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13).
TEST(MarkedContent, PropertyListsKeepTheirNumbersWithinTheLimits) {
  const std::string properties = "<</Big[3000000000 -3000000000.5 340300000000000000000000000000000000000 -1" +
                                 std::string(39, '0') + ".5]/Mid 40000.5/Fine 7.5>>";
  const CPdfBuilder pdf = PageWith("/P" + properties + "BDC 0 0 5 5 re f EMC /Q" + properties + "DP");
  for (const auto& [target, clipped] : {
           std::pair(ePDFA2b,
                     "<</Big [3000000000. -3000000000.5 340300000000000000000000000000000000000. "
                     "-340000000000000000000000000000000000000. ]/Mid 40000.5 /Fine 7.5 >>"),
           std::pair(ePDFA1b, "<</Big [2147483647 -2147483648 2147483647 -2147483648 ]/Mid 40000 /Fine 7.5 >>"),
       }) {
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(Count(out.Content(), clipped), 2) << out.Content();
    EXPECT_EQ(out.Log().find("Clip"), std::string::npos) << out.Log();
  }
}

// A property list that spells no dictionary, or one nested too deeply, is damaged: some readers pass over it, others
// take what entries they can, such as a replacement text. Written as it stands it would be a syntax error of the
// output, so the sequence or point keeps its tag alone, and loses the list.
TEST(MarkedContent, DamagedPropertyListsLeaveTheirTag) {
  const std::string deep = "<</A" + std::string(300, '[') + std::string(300, ']') + "/ActualText(Hi)>>";
  const std::string kDamaged[] = {"<<[/X<</Y 1>>]>>",         "<</A 1 2>>", "<<<</A 1>>>>", "<</A[1>>",
                                  "<</A 1]/ActualText(Hi)>>", deep};
  for (const std::string& properties : kDamaged) {
    SCOPED_TRACE(properties.substr(0, 40));
    const CConvertedPage out(PageWith("/P" + properties + "BDC 0 0 5 5 re f EMC /Q" + properties + "DP"));
    EXPECT_TRUE(out.Shows("/P BMC")) << out.Content();
    EXPECT_TRUE(out.Shows("/Q MP"));
    EXPECT_EQ(Count(out.Content(), "EMC"), 1);
    EXPECT_TRUE(out.Gave(TConversionResult::ConversionErrors));
    EXPECT_TRUE(out.Logged("* Corrupt: The content stream contains an invalid operator. (content of page 1)"))
        << out.Log();
  }
  const CConvertedPage sound(PageWith("/P<</A[1]/B<</C 2>>>>BDC 0 0 5 5 re f EMC"));
  EXPECT_TRUE(sound.Shows("/P <</A [1 ]/B <</C 2 >>>>BDC")) << sound.Content();
}

// Text strings in UTF-8 came with PDF 2.0; the output's readers would take those of an inline property list, written
// as they stand, for PDFDocEncoding, also those of its arrays and dictionaries. The replacement text of "x" reads
// "Äctual ☃".
TEST(MarkedContent, InlinePropertyListsGetTheirUtf8TextEncodedAnew) {
  const std::string text = "<EFBBBFC384637475616C20E29883>";
  const CConvertedPage out(PageWith("/Span<</ActualText" + text + ">>BDC BT /F 20 Tf 10 10 Td (x) Tj ET EMC " +
                                        "/Q<</Alt" + text + "/N 1>>DP /Span<</A<</E" + text + ">>>>BDC EMC " +
                                        "/Span<</B[1" + text + "]>>BDC EMC /Q<</C<</D[" + text + "]>>>>DP",
                                    "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>"));
  EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  EXPECT_FALSE(out.Shows("EFBBBF")) << out.Content();
  EXPECT_FALSE(out.Shows("\xEF\xBB\xBF")) << out.Content();
  EXPECT_EQ(Count(out.Content(), "/N 1"), 1) << out.Content();
  EXPECT_NE(Support::ExtractText(out.Bytes()).find("\u00C4ctual \u2603"), std::string::npos)
      << Support::ExtractText(out.Bytes());
}

TEST(MarkedContent, HiddenLayersGoOnlyInPart1) {
  CPdfBuilder pdf;
  const std::string on = pdf.Add("<</Type/OCG/Name(on)>>"), off = pdf.Add("<</Type/OCG/Name(off)>>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + on + " " + off + "]/D<</OFF[" + off + "]/Locked[" + off + "]>>>>");
  pdf.AddPage("/OC/On BDC 0 0 50 50 re f EMC /OC/Off BDC 100 100 50 50 re f EMC",
              "/Properties<</On " + on + "/Off " + off + ">>");
  for (const auto& [target, markers] : {std::pair(ePDFA1b, 0), std::pair(ePDFA2b, 2)}) {
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(Count(out.Content(), "BDC"), markers);
    EXPECT_EQ(Count(out.Content(), "EMC"), markers);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A layer marker whose name the resources of its content do not answer hides nothing, and goes with its EMC; the name
// left in a form would be one that only the page defines, which validators take for an inherited resource (ISO 19005-2,
// 6.2.2). A form without resources of its own takes the page's, and its marker stays with the group.
TEST(MarkedContent, ALayerNamedByNoPropertyListOfItsResourcesGoes) {
  CPdfBuilder pdf;
  const std::string layer = pdf.Add("<</Type/OCG/Name(layer)>>");
  const std::string own =
      pdf.AddStream("/Subtype/Form/BBox[0 0 50 50]/Resources<</ProcSet[/PDF]>>", "/OC/L BDC 0 0 50 50 re f EMC");
  const std::string inherits = pdf.AddStream("/Subtype/Form/BBox[0 0 50 50]", "/OC/L BDC 0 0 50 50 re f EMC");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + layer + "]/D<</Name(D)/Order[" + layer + "]>>>>");
  pdf.AddPage("/OC/Gone BDC 0 100 50 50 re f EMC /Own Do q 1 0 0 1 100 0 cm /Inherits Do Q",
              "/Properties<</L " + layer + ">>/XObject<</Own " + own + "/Inherits " + inherits + ">>");
  const CConvertedPage out(pdf, ePDFA2b);
  EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  EXPECT_FALSE(out.Shows("BDC")) << out.Content();
  EXPECT_FALSE(out.Shows("EMC")) << out.Content();
  const std::string ownContent = ContentOf(out.Resource("XObject", "Own"));
  EXPECT_EQ(Count(ownContent, "BDC") + Count(ownContent, "EMC"), 0) << ownContent;
  EXPECT_EQ(Count(ownContent, "re"), 1) << ownContent;
  EXPECT_FALSE(out.Resource("XObject", "Own")["Resources"]["Properties"]["L"]);
  const CObjectPtr kept = out.Resource("XObject", "Inherits");
  EXPECT_EQ(Count(ContentOf(kept), "/OC /L BDC"), 1) << ContentOf(kept);
  EXPECT_TRUE(kept["Resources"]["Properties"]["L"]["Type"].EqualsName("OCG"));
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
}

// Any other sequence or point whose name the resources of its content do not answer with a dictionary keeps its tag
// alone: the name, left in a form with resources of its own, would be one that only the page defines (ISO 19005-2,
// 6.2.2), and elsewhere one that names nothing.
TEST(MarkedContent, APropertyListNamedByNoneOfItsResourcesLeavesItsTag) {
  CPdfBuilder pdf;
  const std::string own = pdf.AddStream("/Subtype/Form/BBox[0 0 50 50]/Resources<</ProcSet[/PDF]>>",
                                        "/Span/P0 BDC 0 0 50 50 re f EMC /Q/P0 DP");
  pdf.AddPage("/Span/P0 BDC 0 100 50 50 re f EMC /Span/Nope BDC EMC /Q/Num DP /Own Do",
              "/Properties<</P0<</ActualText(box)>>/Num 5>>/XObject<</Own " + own + ">>");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(Count(out.Content(), "/Span /P0 BDC"), 1) << out.Content();
    EXPECT_TRUE(out.Resource("Properties", "P0")["ActualText"].IsString());
    EXPECT_TRUE(out.Shows("/Span BMC")) << out.Content();
    EXPECT_TRUE(out.Shows("/Q MP")) << out.Content();
    EXPECT_FALSE(out.Shows("Nope")) << out.Content();
    EXPECT_FALSE(out.Resource("Properties", "Num"));
    const std::string ownContent = ContentOf(out.Resource("XObject", "Own"));
    for (const char* kept : {"/Span BMC", "/Q MP", "EMC"}) EXPECT_EQ(Count(ownContent, kept), 1) << kept << ownContent;
    EXPECT_EQ(Count(ownContent, "P0"), 0) << ownContent;
    EXPECT_FALSE(out.Resource("XObject", "Own")["Resources"]["Properties"]["P0"]);
  }
}

// For PDF/A-1 a layer that is off is shown, and that must not hide what readers show while it is off: content that
// shows while any of its groups is off or while a group is not on, on the page, in a form and as an annotation.
TEST(MarkedContent, ShowingAHiddenLayerInPart1HidesNothingThatWasShown) {
  CPdfBuilder pdf;
  const std::string off = pdf.Add("<</Type/OCG/Name(off)>>");
  const std::string anyOff = pdf.Add("<</Type/OCMD/OCGs[" + off + "]/P/AnyOff>>");
  const std::string notOff = pdf.Add("<</Type/OCMD/VE[/Not " + off + "]>>");
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 50 50]/OC " + notOff, "0 0 50 50 re f");
  const std::string note = pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[100 100 150 150]/OC " + notOff + "/AP<</N " +
                                   pdf.AddStream("/Subtype/Form/BBox[0 0 50 50]", "0 0 50 50 re f") + ">>>>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + off + "]/D<</OFF[" + off + "]>>>>");
  pdf.AddPage("/OC/Any BDC 0 0 50 50 re f EMC /OC/Off BDC 100 0 50 50 re f EMC q 1 0 0 1 0 100 cm /X Do Q",
              "/Properties<</Any " + anyOff + "/Off " + off + ">>/XObject<</X " + form + ">>", "/Annots[" + note + "]");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_EQ(Count(out.Content(), "re f"), 2) << out.Content();
  EXPECT_TRUE(out.Shows("/X Do")) << out.Content();
  EXPECT_NE(ContentOf(out.Annotation()["AP"]["N"]).find("re f"), std::string::npos);
  EXPECT_TRUE(out.Logged("OCG: Remove optional content configuration.")) << out.Log();
}

// Properties without a default configuration hide nothing from readers, not even what a membership dictionary would
// hide with every group on, so the conversion for PDF/A-1 keeps that content.
TEST(MarkedContent, WithoutADefaultConfigurationNothingIsHiddenInPart1) {
  CPdfBuilder pdf;
  const std::string group = pdf.Add("<</Type/OCG/Name(A)>>");
  const std::string allOff = pdf.Add("<</Type/OCMD/OCGs[" + group + "]/P/AllOff>>");
  const std::string notOn = pdf.Add("<</Type/OCMD/VE[/Not " + group + "]>>");
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 50 50]/OC " + notOn, "0 0 50 50 re f");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + group + "]>>");
  pdf.AddPage("/OC/Off BDC 0 0 50 50 re f EMC /OC/Not BDC 100 0 50 50 re f EMC q 1 0 0 1 0 100 cm /X Do Q",
              "/Properties<</Off " + allOff + "/Not " + notOn + ">>/XObject<</X " + form + ">>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_TRUE(out.Succeeded()) << out.Log();
  EXPECT_EQ(Count(out.Content(), "re f"), 2) << out.Content();
  EXPECT_TRUE(out.Shows("/X Do")) << out.Content();
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
}

// Readers move the text position over hidden text, so the text that follows it stays where it was: after a string,
// kerning, the line moves of ' and ", a horizontal scaling that the output holds back until its next shown text, a font
// whose text the output drops, in a size that the output's font does not have, and a size of 0, where only the spacing
// moves.
TEST(MarkedContent, HiddenTextKeepsTheTextThatFollowsInItsPlace) {
  for (const std::string hidden : {
           "(hidden) Tj [(away) -900 (x)] TJ EMC (shown) Tj 0 -40 Td (next) Tj",
           "24 TL (one) ' 5 2 (two) \" EMC (shown) Tj T* (next) Tj",
           "EMC 50 Tz /OC/Off BDC (hidden) Tj EMC (shown) Tj 0 -40 Td (next) Tj",
           "/G 40 Tf <00410042> Tj EMC /F 20 Tf (shown) Tj",
           "EMC /F 0 Tf 5 Tc /OC/Off BDC (hidden) Tj EMC /F 20 Tf (shown) Tj",
       }) {
    CPdfBuilder pdf;
    const std::string off = pdf.Add("<</Type/OCG/Name(off)>>");
    pdf.AddToCatalog("/OCProperties<</OCGs[" + off + "]/D<</OFF[" + off + "]/Locked[" + off + "]>>>>");
    // Its CMap is unknown, so its text is dropped.
    const std::string dropped = pdf.Add(
        "<</Type/Font/Subtype/Type0/BaseFont/Arial/Encoding/Unknown-H/DescendantFonts[<</Type/Font"
        "/Subtype/CIDFontType2/BaseFont/Arial/DW 1000/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
        "/FontDescriptor<</Type/FontDescriptor/FontName/Arial/Flags 32/FontBBox[0 0 1000 1000]/ItalicAngle 0"
        "/Ascent 900/Descent -200/CapHeight 700/StemV 80>>>>]>>");
    pdf.AddPage(
        "BT /F 20 Tf 20 100 Td (a) Tj /OC/Off BDC " + hidden + " ET",
        "/Properties<</Off " + off + ">>/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>/G " + dropped + ">>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_FALSE(out.Shows("hidden")) << out.Content();
    // The output for PDF/A-2 keeps the layer, and the reader hides it, in the same font.
    EXPECT_TRUE(Support::LookAlike(CConvertedPage(pdf, ePDFA2b).Render(), out.Render())) << hidden << "\n"
                                                                                         << out.Content();
  }
}

// The output for PDF/A-2 cannot hold a layer nested deeper than marked content is counted, so what it hides is shown
// and what it shows can no longer be hidden: that is said as a loss of optional content. A name that the resources
// do not answer names no layer, and nothing is lost with it.
TEST(MarkedContent, ALayerBeyondTheCountedLevelsIsNotLostWithoutAWord) {
  CPdfBuilder pdf;
  const std::string off = pdf.Add("<</Type/OCG/Name(off)>>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + off + "]/D<</OFF[" + off + "]>>>>");
  const struct {
    int enclosing;
    std::string_view name;
    bool isWritten, isLost;
  } cases[] = {{48, "/Off", true, false}, {49, "/Off", false, true}, {49, "/Unknown", false, false}};
  for (const auto& [enclosing, name, isWritten, isLost] : cases) {
    SCOPED_TRACE(std::to_string(enclosing) + std::string(name));
    CPdfBuilder page = pdf;
    page.AddPage(Repeat("/A BMC ", enclosing) + "/OC" + std::string(name) + " BDC 100 100 50 50 re f EMC " +
                     Repeat("EMC ", enclosing),
                 "/Properties<</Off " + off + ">>");
    const CConvertedPage out(page, ePDFA2b);
    EXPECT_EQ(bool(out.Shows("/OC " + std::string(name) + " BDC")), isWritten) << out.Content();
    EXPECT_EQ(bool(out.Logged("OCG: Remove marked content nested deeper than 49 levels. (content of page 1)")), isLost)
        << out.Log();
    EXPECT_EQ(out.Result() == TConversionResult::Success, !isLost) << out.Log();
  }
}

// A layer nested deeper than marked content is counted hides its content from readers all the same.
TEST(MarkedContent, HiddenLayerBeyondTheCountedLevelsStaysHiddenInPart1) {
  CPdfBuilder pdf;
  const std::string off = pdf.Add("<</Type/OCG/Name(off)>>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + off + "]/D<</OFF[" + off + "]/Locked[" + off + "]>>>>");
  for (const int enclosing : {48, 49, 60}) {
    SCOPED_TRACE(enclosing);
    CPdfBuilder page = pdf;
    page.AddPage(Repeat("/A BMC ", enclosing) + "/OC/Off BDC 100 100 50 50 re f EMC " + Repeat("EMC ", enclosing) +
                     "0 0 50 50 re f",
                 "/Properties<</Off " + off + ">>");
    const CConvertedPage out(page, ePDFA1b);
    EXPECT_EQ(Count(out.Content(), "re f"), 1) << out.Content();
    EXPECT_EQ(Count(out.Content(), "BMC"), Count(out.Content(), "EMC"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(page.Build()), out.Render()));
  }
}

CPdfBuilder TextPage(const std::string& text) {
  return PageWith("0 0 1 rg BT /F 20 Tf 20 100 Td " + text + " ET",
                  "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>"
                  "/ExtGState<</Half<</ca 0.5>>/None<</ca 0>>>>");
}

TEST(Text, IsAdaptedToWhatPart1CanPaint) {
  EXPECT_TRUE(CConvertedPage(TextPage("[(A) 40000 (B)] TJ"), ePDFA1b).Shows("32767<>7233"));
  for (const std::string parameter : {"Tc", "Tw", "Ts"}) {
    const CConvertedPage out(TextPage("40000 " + parameter + " (A) Tj"), ePDFA1b);
    EXPECT_TRUE(out.Shows("40000 " + parameter)) << out.Content();
    EXPECT_FALSE(out.Logged("Clip number value")) << parameter;
    const CConvertedPage moved(TextPage("40000.5 " + parameter + " (A) Tj"), ePDFA1b);
    EXPECT_TRUE(moved.Shows("40001 " + parameter)) << moved.Content();
    EXPECT_TRUE(moved.Logged("Clip number value")) << parameter;
    const CConvertedPage clipped(TextPage("3000000000 " + parameter + " (A) Tj"), ePDFA1b);
    EXPECT_TRUE(clipped.Shows("2147483647 " + parameter)) << clipped.Content();
    EXPECT_TRUE(clipped.Logged("Clip number value")) << parameter;
  }
  // A leading that no line uses is clipped all the same, as the parser of the analysis clips it.
  EXPECT_TRUE(CConvertedPage(TextPage("3000000000 TL (A) Tj"), ePDFA1b).Logged("Clip number value"));
  EXPECT_TRUE(CConvertedPage(TextPage("/None gs (A) Tj"), ePDFA1b).Shows("3 Tr"));
  const CConvertedPage outlined(TextPage("/Half gs (A) Tj"), ePDFA1b);
  EXPECT_TRUE(outlined.Shows("0.4 w"));
  EXPECT_TRUE(outlined.Shows("1 Tr"));
  EXPECT_TRUE(outlined.Shows("0 0 1 SCN"));
}

// A scaling beyond the reals of PDF/A-1 is kept as the whole percent it is, and a move of it or of a number beside
// it is still reported.
TEST(Text, KeepsAWholeScalingBeyondTheRealsOfPart1) {
  const struct {
    std::string text, expected;
    bool clipped;
  } cases[] = {
      {"51205 Tz (A) Tj", "51205 Tz", false},           {"-51205 Tz (A) Tj", "-51205 Tz", false},
      {"51205.6 Tz (A) Tj", "51206 Tz", true},          {"3000000000 Tz (A) Tj", "2147483647 Tz", true},
      {"51205 Tz 40000.5 Tc (A) Tj", "40001 Tc", true},
  };
  for (const auto& [text, expected, clipped] : cases) {
    const CConvertedPage out(TextPage(text), ePDFA1b);
    EXPECT_TRUE(out.Shows(expected)) << out.Content();
    EXPECT_EQ(bool(out.Logged("Clip number value")), clipped) << text;
  }
}

// A declared width far beyond the glyph's puts a number after every glyph that keeps the next one where the input put
// it. Split into numbers of at most 32767, it would fill the output with tens of thousands of numbers a glyph: it is
// written as an integer, which PDF/A-1 allows up to 2^31-1, and its fraction, which moves nothing.
TEST(Text, AHugeAdjustmentIsAnIntegerAndItsFractionInPart1) {
  CPdfBuilder pdf;
  pdf.AddPage("BT /F 20 Tf 20 100 Td (" + std::string(200, 'A') + ") Tj ET",
              "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 65/LastChar 65"
              "/Widths[2000000000]>>>>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_EQ(Count(out.Content(), "-1999999333"), 200) << out.Content().substr(0, 400);
  EXPECT_EQ(Count(out.Content(), "32767"), 0);
  EXPECT_EQ(Count(out.Content(), "."), 0);
  // A number that a few split into is split still.
  EXPECT_TRUE(CConvertedPage(TextPage("[(A) 100000 (B)] TJ"), ePDFA1b).Shows("32767<>32767<>32767<>1699"));
  const CConvertedPage fraction(TextPage("[(A) -131069.5 (B)] TJ"), ePDFA1b);
  EXPECT_TRUE(fraction.Shows("-131069<>-0.5")) << fraction.Content();
  EXPECT_FALSE(fraction.Logged("Clip number value")) << fraction.Log();
}

// The lengths of the strings of a content stream, literal and hexadecimal.
std::vector<size_t> StringLengthsIn(const std::string& content) {
  std::vector<size_t> lengths;
  for (size_t at = 0; at < content.size(); ++at) {
    if (content[at] == '(') {
      size_t length = 0;
      for (int depth = 1; depth > 0 && ++at < content.size(); ++length) {
        if (content[at] == '\\') {
          ++at;
          for (int digits = 1; digits < 3 && std::isdigit(static_cast<unsigned char>(content[at + 1])); ++digits) ++at;
        } else if (content[at] == '(' || content[at] == ')') {
          depth += content[at] == '(' ? 1 : -1;
        }
      }
      lengths.push_back(length - 1);
    } else if (content[at] == '<' && content[at + 1] != '<') {
      const size_t end = content.find('>', at);
      lengths.push_back((end - at) / 2);
      at = end;
    }
  }
  return lengths;
}

// ISO 19005-1, 6.1.12 allows no string of more than 65535 bytes, ISO 19005-2, 6.1.13 none of more than 32767. A longer
// one goes on in the next string of a TJ array, which cuts no code in two and shows the glyphs as one string does.
TEST(Text, ALongStringIsShownInStringsThatPdfAAllows) {
  const auto composite = [](CPdfBuilder& pdf) {
    const std::string program =
        pdf.AddStream("", Support::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"));
    return "<</Type/Font/Subtype/Type0/BaseFont/Mono/Encoding/Identity-H/DescendantFonts[<</Type/Font"
           "/Subtype/CIDFontType2/BaseFont/Mono/CIDToGIDMap/Identity/DW 600/CIDSystemInfo<</Registry(Adobe)"
           "/Ordering(Identity)/Supplement 0>>/FontDescriptor<</Type/FontDescriptor/FontName/Mono/Flags 4"
           "/FontBBox[0 -300 600 900]/ItalicAngle 0/Ascent 900/Descent -300/CapHeight 700/StemV 80/FontFile2 " +
           program + ">>>>]>>";
  };
  const struct {
    TPDFCompliance target;
    bool isComposite;
    std::string text;
    std::vector<size_t> lengths;
  } cases[] = {
      {ePDFA2b, false, "(" + std::string(40000, 'x') + ") Tj", {32767, 7233}},
      {ePDFA2b, false, "[(a) -100 (" + std::string(70000, 'x') + ")] TJ", {1, 32767, 32767, 4466}},
      {ePDFA2b, false, "(" + std::string(32768, 'x') + ") '", {32767, 1}},
      {ePDFA1b, false, "(" + std::string(40000, 'x') + ") Tj", {40000}},
      {ePDFA2b, true, "<" + Repeat("0024", 20000) + "> Tj", {32766, 7234}},
      {ePDFA1b, true, "<" + Repeat("0024", 35000) + "> Tj", {65534, 4466}},
  };
  for (const auto& [target, isComposite, text, lengths] : cases) {
    SCOPED_TRACE(text.substr(0, 12));
    CPdfBuilder pdf;
    const std::string font = isComposite ? composite(pdf) : "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
    pdf.AddPage("BT /F 12 Tf 20 100 Td 12 TL " + text + " ET", "/Font<</F " + font + ">>");
    const CConvertedPage out(pdf, target);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(StringLengthsIn(out.Content()), lengths);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// The number of elements of each TJ array of a content stream.
std::vector<size_t> TextArraySizesIn(const std::string& content) {
  std::vector<size_t> sizes;
  for (size_t at = content.find('['); at != std::string::npos; at = content.find('[', at)) {
    const size_t end = content.find("] TJ", at);
    if (end == std::string::npos) break;
    size_t count = 0;
    for (size_t next = at + 1; next < end;) {
      const char c = content[next];
      if (c == '(') {
        for (int depth = 1; depth > 0 && ++next < end;) {
          if (content[next] == '\\') {
            ++next;
          } else if (content[next] == '(' || content[next] == ')') {
            depth += content[next] == '(' ? 1 : -1;
          }
        }
        ++next;
        ++count;
      } else if (c == '<') {
        next = content.find('>', next) + 1;
        ++count;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++next;
      } else {
        while (next < end && !std::isspace(static_cast<unsigned char>(content[next])) && content[next] != '(' &&
               content[next] != '<') {
          ++next;
        }
        ++count;
      }
    }
    sizes.push_back(count);
    at = end;
  }
  return sizes;
}

// A substituted font whose widths differ from the declared ones gets a number after each glyph; a long string then
// becomes a TJ array longer than readers, the analysis of the output among them, take in content, and PDF/A-1 allows.
// It goes on in further TJ operators, which show their glyphs as one does.
TEST(Text, ALongTextArrayIsShownInArraysThatReadersTake) {
  const std::string font =
      "<</Type/Font/Subtype/Type0/BaseFont/Helvetica/Encoding/Identity-H/DescendantFonts[<</Type/Font"
      "/Subtype/CIDFontType2/BaseFont/Helvetica/DW 500/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
      "/Supplement 0>>/FontDescriptor<</Type/FontDescriptor/FontName/Helvetica/Flags 32/FontBBox[0 -200 1000 900]"
      "/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700/StemV 80>>>>]>>";
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    SCOPED_TRACE(target);
    CPdfBuilder pdf;
    pdf.AddPage("BT /F 1 Tf 10 200 Td <" + Repeat("00240025", 6000) + "> Tj ET", "/Font<</F " + font + ">>");
    const CConvertedPage out(pdf, target);
    EXPECT_TRUE(out.Gave(TConversionResult::ConversionErrors));
    EXPECT_TRUE(out.Logged(
        "\n* VisualDiff: Glyphs may differ because font 'Helvetica' has an identity encoding and was not embedded.\n"));
    EXPECT_TRUE(
        out.Logged("\n- Conversion events:\n  * Visual differences in output file.\n- Performing post analysis"));
    const std::vector<size_t> sizes = TextArraySizesIn(out.Content());
    ASSERT_GT(sizes.size(), 1u);
    if (target == ePDFA1b) {
      EXPECT_LE(std::ranges::max(sizes), size_t{Limits::kMaxArrayLength});
    }
    const std::vector<size_t> lengths = StringLengthsIn(out.Content());
    EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), size_t{0}), 24000u);
  }
}

// A TJ array that holds an entry other than a string or a number is one that readers do not agree on: poppler shows
// its strings, MuPDF nothing of it. The output shows the strings as poppler does, and the input is reported as corrupt.
TEST(Text, ATextArrayWithAnEntryOfAnotherKindIsShownWithoutItAndReported) {
  const auto page = [](const std::string& entry) {
    CPdfBuilder pdf;
    pdf.AddPage("BT /F 24 Tf 20 100 Td [(Hello) " + entry + " (World) -500 (Again)] TJ ET",
                "/Font<</F <</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>");
    return pdf;
  };
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    const CConvertedPage plain(page(""), target);
    ASSERT_EQ(plain.Result(), TConversionResult::Success) << plain.Log();
    for (const std::string entry : {"<</A 1>>", "/Foo", "null", "true", "[(XY) 5]"}) {
      CPdfBuilder pdf = page(entry);
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << entry << out.Log();
      EXPECT_TRUE(out.Logged("* Corrupt: The operand must be a string. (content of page 1)")) << entry << out.Log();
      EXPECT_EQ(Support::ExtractText(out.Bytes()), Support::ExtractText(pdf.Build())) << entry;
      EXPECT_EQ(out.Render(), plain.Render()) << entry;
    }
  }
}

// Readers decode each string of a TJ array on its own (ISO 32000-1, 9.4.3): a string that ends within a code of two
// bytes leaves the codes of the next string as they are, whose glyphs are then those of the input.
TEST(Text, ACodeCutShortByItsStringLeavesTheNextStringAlone) {
  const std::string font =
      "<</Type/Font/Subtype/Type0/BaseFont/Helvetica/Encoding/Identity-H/DescendantFonts[<</Type/Font"
      "/Subtype/CIDFontType2/BaseFont/Helvetica/DW 500/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
      "/Supplement 0>>/FontDescriptor<</Type/FontDescriptor/FontName/Helvetica/Flags 32/FontBBox[0 -200 1000 900]"
      "/ItalicAngle 0/Ascent 900/Descent -200/CapHeight 700/StemV 80>>>>]>>";
  for (const std::string text : {"[<0024002500> -100 <002600270028>] TJ", "[<0024002500> <002600270028>] TJ"}) {
    SCOPED_TRACE(text);
    CPdfBuilder pdf;
    pdf.AddPage("BT /F 24 Tf 10 200 Td " + text + " ET", "/Font<</F " + font + ">>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Gave(TConversionResult::ConversionErrors));
    EXPECT_TRUE(
        out.Logged("\n* Corrupt: Remove invalid string in text-showing operator with font 'Helvetica'. "
                   "(content of page 1)\n"));
    const std::string content = out.Content();
    for (const char* code : {"<0024>", "<0025>", "<0026>", "<0027>", "<0028>"}) {
      EXPECT_NE(content.find(code), std::string::npos) << code << " in " << content;
    }
  }
}

// Text at size 0 paints nothing, but readers extract it; spacing that no TJ number can make up for leaves no number
// behind. MuPDF finds no text that is both invisible and of size 0, so a mode that fills stays as it is.
TEST(Text, ShownAtSizeZeroIsKeptForReadersToFind) {
  for (const std::string hidden : {"(Hidden) Tj", "2 Tw [(Hid) -50 (den too)] TJ", "(Hidden) '"}) {
    SCOPED_TRACE(hidden);
    const CConvertedPage out(PageWith("BT /F 0 Tf 20 100 Td 20 TL " + hidden + " 0 Tc /F 20 Tf 0 -40 Td (Seen) Tj ET",
                                      "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 122"
                                      "/Widths[" +
                                          Repeat("900 ", 91) + "]>>>>"));
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    // Spaced apart, the letters may come out as words of their own.
    for (std::string text : {Support::ExtractText(out.Bytes()), Support::ExtractTextWithMuPdf(out.Bytes())}) {
      std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
      EXPECT_NE(text.find("Hidden"), std::string::npos) << text << " from " << out.Content();
      EXPECT_NE(text.find("Seen"), std::string::npos) << text << " from " << out.Content();
    }
    EXPECT_FALSE(out.Shows("3 Tr")) << out.Content();
    for (const char* number : {"inf", "nan"}) EXPECT_EQ(out.Content().find(number), std::string::npos);
  }
}

// ISO 32000-1, 9.3.6: in a clipping mode the glyphs of text at size 0, which enclose nothing, clip away what follows,
// as MuPDF draws it (poppler leaves the clip as it was); and MuPDF finds such text only in a mode other than 3. The
// mode stays as it is, also in a form drawn from places whose modes differ, each of which gets the mode it gives.
TEST(Text, ShownAtSizeZeroInAClippingModeKeepsItsClip) {
  const std::string font = "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>";
  const auto judge = [](const CPdfBuilder& pdf, const CConvertedPage& out) {
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())))
        << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << out.Content();
  };
  for (const std::string mode : {"4 Tr", "7 Tr"}) {
    SCOPED_TRACE(mode);
    const CPdfBuilder pdf =
        PageWith("BT /F 0 Tf " + mode + " 20 100 Td (Hidden) Tj ET 0 0 1 rg 0 0 200 200 re f", font);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage out(pdf, target);
      ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      EXPECT_TRUE(out.Shows(mode)) << out.Content();
      // MuPDF finds each glyph of size 0 on a line of its own.
      std::string text = Support::ExtractTextWithMuPdf(out.Bytes());
      std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
      EXPECT_NE(text.find("Hidden"), std::string::npos) << out.Content();
      judge(pdf, out);
    }
  }
  for (const auto& [first, second] : {std::pair{"0 Tr", "7 Tr"}, {"7 Tr", "0 Tr"}}) {
    SCOPED_TRACE(first);
    CPdfBuilder pdf;
    const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 200]/Resources<<" + font + ">>",
                                           "BT /F 0 Tf 20 100 Td (Hidden) Tj ET 0 0 1 rg 0 0 100 200 re f");
    pdf.AddPage(std::string("q BT ") + first + " ET /X Do Q BT " + second + " ET 1 0 0 1 100 0 cm /X Do",
                "/XObject<</X " + form + ">>");
    const CConvertedPage out(pdf);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    judge(pdf, out);
  }
}

// A font that shows text at size 0 alone is a used font all the same: from PDF/A-2u on its codes need Unicode values.
TEST(Text, ShownAtSizeZeroGetsUnicodeValues) {
  const CConvertedPage out(
      PageWith("BT /S 0 Tf 20 100 Td (abg) Tj ET", "/Font<</S<</Type/Font/Subtype/Type1/BaseFont/Symbol>>>>"), ePDFA2u);
  ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  EXPECT_TRUE(out.Resource("Font", "S")["ToUnicode"].IsStream()) << out.Log();
  EXPECT_NE(Support::ExtractText(out.Bytes()).find("\u03B1\u03B2\u03B3"), std::string::npos);
}

// The default font shows the text of a font that the resources lack, where readers of the input show none or another:
// also where the name leads to null, to an object that the file does not hold, or to one that is no font.
TEST(Text, AFontMissingFromTheResourcesIsReported) {
  for (const std::string entry : {"", "/F1 null", "/F1 99 0 R", "/F1 5", "/F1<<>>", "/F1<</Type/Font>>"}) {
    SCOPED_TRACE(entry);
    CPdfBuilder pdf;
    pdf.AddPage("BT /F1 20 Tf 20 100 Td (Gone) Tj /F 20 Tf (Here) Tj ET",
                "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>" + entry + ">>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Logged("Corrupt: The name F1 of a font resource is unknown. (content of page 1)")) << out.Log();
    EXPECT_FALSE(out.Logged("The name F of")) << out.Log();
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors);
  }
}

// A CIDFont that Tf names itself, outside a Type 0 font, is read by readers as a simple font with its own program and
// metrics. The default font that shows its text instead looks otherwise, and the log says so.
TEST(Text, ACIDFontNamedByTfIsReported) {
  for (const std::string subtype : {"CIDFontType0", "CIDFontType2"}) {
    SCOPED_TRACE(subtype);
    CPdfBuilder pdf;
    pdf.AddPage("BT /C 20 Tf 20 100 Td (Times) Tj /F 20 Tf (Here) Tj ET",
                "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>/C<</Type/Font/Subtype/" + subtype +
                    "/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>>>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Logged("Corrupt: The value of the key Subtype is " + subtype +
                           " but must be Type1 or MMType1 or TrueType or Type3 or Type0. (content of page 1)"))
        << out.Log();
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors);
  }
  // As the descendant of a Type 0 font it is no fault.
  CPdfBuilder pdf;
  pdf.AddPage(
      "BT /T 20 Tf 20 100 Td <0041> Tj ET",
      "/Font<</T<</Type/Font/Subtype/Type0/BaseFont/Times-Roman/Encoding/Identity-H/DescendantFonts[<</Type/Font"
      "/Subtype/CIDFontType2/BaseFont/Times-Roman/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
      "/Supplement 0>>>>]>>>>");
  const CConvertedPage out(pdf);
  EXPECT_FALSE(out.Logged("The key Subtype")) << out.Log();
}

// A form's content starts with nothing written for the rendering mode, which it takes from where it is drawn. The
// outline of a glyph that has no Unicode value is painted as that mode says: stroked under 1 Tr, and not drawn at all
// under 3 Tr, where filling it would show text that the input hides.
TEST(Text, GlyphOutlinesInAFormArePaintedAsTheInheritedModeSays) {
  const struct {
    std::string mode, painting;
  } cases[] = {
      {"0", "21 100 m 31 100 l 26 114 l h f BT"}, {"1", "21 100 m 31 100 l 26 114 l s BT"}, {"3", "[<>-600(B)] TJ"}};
  for (const auto& [mode, painting] : cases) {
    SCOPED_TRACE(mode);
    CPdfBuilder pdf;
    // Code 129 shows a glyph that no name, code or map gives a Unicode value; level u draws it as an outline.
    const std::string program =
        Support::MakeType1Program({{"foo", "0 600 hsbw 50 0 rmoveto 500 0 rlineto -250 700 rlineto closepath endchar"},
                                   {"A", "0 600 hsbw 50 0 rmoveto 500 0 rlineto 0 700 rlineto closepath endchar"}});
    const std::string font = pdf.Add(
        "<</Type/Font/Subtype/Type1/BaseFont/Sample/FirstChar 66/LastChar 129/Widths[600 " + Repeat("0 ", 62) +
        "600]/Encoding<</Differences[66/A 129/foo]>>/FontDescriptor " +
        pdf.Add("<</Type/FontDescriptor/FontName/Sample/FontBBox[0 0 600 700]/ItalicAngle 0/Ascent 700/Descent 0"
                "/CapHeight 700/StemV 80/Flags 4/FontFile " +
                pdf.AddStream("", program) + ">>") +
        ">>");
    const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 200 200]/Resources<</Font<</F " + font + ">>>>",
                                           "BT /F 20 Tf 20 100 Td (\\201B) Tj ET");
    pdf.AddPage("BT " + mode + " Tr ET /Fm Do", "/XObject<</Fm " + form + ">>");

    const CConvertedPage out(pdf, ePDFA2u);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const std::string drawn = ContentOf(out.Resource("XObject", "Fm"));
    EXPECT_NE(drawn.find(painting), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find(" l ") == std::string::npos, mode == "3") << drawn;
  }
}

// A Type 3 font whose one glyph, for the code of "a", is drawn by that procedure.
// The dictionary of a Type 3 font whose code 97 shows the procedure, with those resources if any are given.
std::string Type3Font(CPdfBuilder& pdf, const std::string& procedure, const std::string& resources = "") {
  return "<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]/FirstChar 97/LastChar 97"
         "/Widths[10]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
         pdf.AddStream("", procedure) + ">>" + (resources.empty() ? "" : "/Resources<<" + resources + ">>") + ">>";
}

std::string AddType3Font(CPdfBuilder& pdf, const std::string& procedure) { return pdf.Add(Type3Font(pdf, procedure)); }

TEST(Text, AnUncoloredGlyphKeepsItsFirstMetricsAndNoColors) {
  CPdfBuilder pdf;
  const std::string font = AddType3Font(pdf, "10 0 0 0 10 10 d1 20 0 d0 1 0 0 rg 0 0 10 10 re f");
  pdf.AddPage("BT /F 20 Tf 1 Tr (a) Tj 7 Tr (a) Tj ET", "/Font<</F " + font + ">>");
  const CConvertedPage out(pdf);

  EXPECT_EQ(ContentOf(out.Resource("Font", "F")["CharProcs"]["a"]), "10 0 0 0 10 10 d1 0 0 10 10 re f");
  EXPECT_TRUE(out.Shows("1 Tr"));
  EXPECT_TRUE(out.Shows("7 Tr"));
}

// Text in a Type 3 font keeps its mode and both its colours, which readers apply to the glyphs each in its own way: in
// every mode, glyphs that fill or choose their own colour look in the output as in the input, to poppler and to MuPDF,
// and so does what a clipping mode lets show of what is painted after the text.
TEST(Text, AType3GlyphIsDrawnInEachModeAsReadersDrewIt) {
  for (const std::string glyph : {"10 0 0 0 10 10 d1 0 0 10 10 re f", "10 0 d0 0 1 1 rg 0 0 10 10 re f"}) {
    for (int mode = 0; mode < 8; ++mode) {
      CPdfBuilder pdf;
      const std::string font = AddType3Font(pdf, glyph);
      const std::string after = mode >= 4 ? " 0 1 0 rg 0 0 200 200 re f" : "";
      pdf.AddPage("1 0 0 rg 0 0 1 RG 2 w BT /F 40 Tf " + std::to_string(mode) + " Tr 20 100 Td (aaa) Tj ET" + after,
                  "/Font<</F " + font + ">>");
      for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
        const CConvertedPage out(pdf, target);
        ASSERT_EQ(out.Result(), TConversionResult::Success) << glyph << " mode " << mode << out.Log();
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()))
            << glyph << " mode " << mode << " target " << target;
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())))
            << glyph << " mode " << mode << " target " << target;
      }
    }
  }
}

// A glyph that shows text in its own font, itself or in the group of a soft mask that it sets, never ends. That text is
// left out and reported, and the glyph keeps the rest of what it paints, as readers draw it. A direct font that
// borrows the resources of the page meets itself there as well.
TEST(Text, AGlyphThatShowsItsOwnFontLeavesThatTextOut) {
  enum class TWay { Itself, ThroughMask, DirectThroughPage };
  for (const TWay way : {TWay::Itself, TWay::ThroughMask, TWay::DirectThroughPage}) {
    SCOPED_TRACE(static_cast<int>(way));
    CPdfBuilder pdf;
    const std::string procedure = way == TWay::ThroughMask ? "10 0 0 0 10 10 d1 /S gs 0 0 10 10 re f"
                                                           : "10 0 0 0 10 10 d1 0 0 10 10 re f BT /F 1 Tf (a) Tj ET";
    const std::string font = way == TWay::DirectThroughPage ? Type3Font(pdf, procedure) : AddType3Font(pdf, procedure);
    const std::string group = pdf.AddStream(
        "/Subtype/Form/BBox[0 0 10 10]/Group<</S/Transparency/CS/DeviceGray>>/Resources<</Font<</F " + font + ">>>>",
        "1 g BT /F 9 Tf (a) Tj ET");
    pdf.AddPage("BT /F 20 Tf 10 10 Td (a) Tj ET",
                "/Font<</F " + font + ">>/ExtGState<</S<</SMask<</S/Luminosity/G " + group + ">>>>>>");
    const CConvertedPage out(pdf);

    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("The key CharProcs has a value <cyclic reference> which is prohibited.")) << out.Log();
    EXPECT_TRUE(out.Shows("(a) Tj")) << out.Content();
    const std::string glyph = ContentOf(out.Resource("Font", "F")["CharProcs"]["a"]);
    EXPECT_NE(glyph.find("0 0 10 10 re f"), std::string::npos) << glyph;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A glyph may show other glyphs of its own font, which readers draw; one that comes back to itself through them never
// ends and is cut there, in the copy and in the analysis alike, at every part.
TEST(Text, AGlyphShowsOtherGlyphsOfItsOwnFontAndOnlyALoopIsCut) {
  const auto glyph = [](const std::string& square, const std::string& shown) {
    return "10 0 d0 0 0 " + square + " re f" + (shown.empty() ? "" : " BT /F 5 Tf 5 5 Td (" + shown + ") Tj ET");
  };
  const struct {
    const char* what;
    std::string a, b, c;
    bool loops;
    // The glyph that is looked at; one that only leads into a loop keeps its text.
    const char* looked;
  } cases[] = {
      {"a shows b", glyph("5 5", "b"), glyph("10 3", ""), glyph("3 10", ""), false, "a"},
      {"a shows b, which shows c", glyph("5 5", "b"), glyph("10 3", "c"), glyph("3 10", ""), false, "b"},
      {"c shows a, which shows b", glyph("5 5", "b"), glyph("10 3", ""), glyph("3 10", "a"), false, "c"},
      {"a shows b twice and c", glyph("5 5", "bcb"), glyph("10 3", ""), glyph("3 10", ""), false, "a"},
      {"a shows a", glyph("5 5", "a"), glyph("10 3", ""), glyph("3 10", ""), true, "a"},
      {"a shows b, which shows a", glyph("5 5", "b"), glyph("10 3", "a"), glyph("3 10", ""), true, "b"},
      {"a shows b, which shows c, which shows b", glyph("5 5", "b"), glyph("10 3", "c"), glyph("3 10", "b"), true, "c"},
  };
  for (const auto& test : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(test.what + " at part "s + std::to_string(target == ePDFA1b ? 1 : target == ePDFA2b ? 2 : 3));
      CPdfBuilder pdf;
      const std::string font = pdf.Reserve();
      pdf.Set(font,
              "<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]/FirstChar 97"
              "/LastChar 99/Widths[10 10 10]/Encoding<</Differences[97/a/b/c]>>/CharProcs<</a " +
                  pdf.AddStream("", test.a) + "/b " + pdf.AddStream("", test.b) + "/c " + pdf.AddStream("", test.c) +
                  ">>/Resources<</Font<</F " + font + ">>>>>>");
      pdf.AddPage("0 0 1 rg BT /F 40 Tf 10 10 Td (abc) Tj ET", "/Font<</F " + font + ">>");
      const CConvertedPage out(pdf, target);

      const bool isCut = test.loops;
      EXPECT_EQ(out.Result(), isCut ? TConversionResult::ConversionErrors : TConversionResult::Success) << out.Log();
      EXPECT_EQ(bool(out.Logged("Corrupt: The key CharProcs has a value <cyclic reference>")), isCut) << out.Log();
      // The analysis of the input, whose findings are logged in detail, finds the loop and nothing else.
      EXPECT_EQ(bool(out.Logged("0x80410609")), test.loops) << out.Log();
      const std::string shown = ContentOf(out.Resource("Font", "F")["CharProcs"][test.looked]);
      EXPECT_EQ(shown.find("/F 5 Tf") != std::string::npos && shown.find(") Tj") != std::string::npos, !isCut) << shown;
      if (!isCut) {
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
      }
    }
  }
}

// The glyphs of one font are copied beside each other, not within the glyph that shows them; a chain of them that
// goes deeper than the analysis follows nested contents is still cut, at its head, and reported, and one exactly that
// deep is kept whole. A font of glyphs that each show many of the next level is followed once for each glyph.
TEST(NestedContent, AChainOfGlyphsOfOneFontDeeperThanTheAnalysisGoesIsCut) {
  // Levels of glyphs, each of which shows every glyph of the level below, from code 33 on.
  const auto chain = [](int levels, int width) {
    CPdfBuilder pdf;
    const std::string font = pdf.Reserve();
    std::string procedures;
    std::string differences;
    std::string widths;
    for (int level = 0; level < levels; ++level) {
      std::string below;
      for (int i = 0; level + 1 < levels && i < width; ++i) {
        const int code = 33 + (level + 1) * width + i;
        below += {'\\', static_cast<char>('0' + code / 64), static_cast<char>('0' + code / 8 % 8),
                  static_cast<char>('0' + code % 8)};
      }
      for (int i = 0; i < width; ++i) {
        const std::string name = "g" + std::to_string(level * width + i);
        const std::string shows = below.empty() ? "" : " BT /F 5 Tf 1 1 Td (" + below + ") Tj ET";
        procedures += "/" + name + " " + pdf.AddStream("", "10 0 d0 0 0 5 5 re f" + shows);
        differences += "/" + name;
        widths += " 10";
      }
    }
    pdf.Set(font, "<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]/FirstChar 33/LastChar " +
                      std::to_string(32 + levels * width) + "/Widths[" + widths + "]/Encoding<</Differences[33" +
                      differences + "]>>/CharProcs<<" + procedures + ">>/Resources<</Font<</F " + font + ">>>>>>");
    pdf.AddPage("BT /F 40 Tf 10 10 Td (!) Tj ET", "/Font<</F " + font + ">>");
    return pdf;
  };
  for (const auto& [levels, width] : {std::pair{64, 1}, {65, 1}, {10, 20}}) {
    SCOPED_TRACE(std::to_string(levels) + " levels of " + std::to_string(width));
    const CConvertedPage out(chain(levels, width), ePDFA2b);

    const bool isWhole = levels <= 64;
    EXPECT_EQ(out.Result(), isWhole ? TConversionResult::Success : TConversionResult::ConversionErrors) << out.Log();
    EXPECT_EQ(bool(out.Logged("Corrupt: The analysis has been stopped.")), !isWhole) << out.Log();
    EXPECT_EQ(bool(out.Logged("0x80410601")), !isWhole) << out.Log();
    const std::string head = ContentOf(out.Resource("Font", "F")["CharProcs"]["g0"]);
    EXPECT_EQ(head.find(") Tj") != std::string::npos, isWhole) << head;
  }
}

// Glyphs and cells count with the forms around them, as the analysis counts nested contents, and the groups of soft
// masks with the forms around them, as it counts forms: what would open deeper than the analysis goes is left out there
// and reported, as the analysis reports it in the input, and what is nested exactly that deep is kept whole.
TEST(NestedContent, WhatWouldOpenDeeperThanTheAnalysisGoesIsLeftOutAndReported) {
  // Each makes a level that draws the one below, and gives the resources and the operators that draw it in turn.
  using TLevel = std::function<std::pair<std::string, std::string>(CPdfBuilder&, const std::string& resources,
                                                                   const std::string& drawing)>;
  const TLevel form = [](CPdfBuilder& pdf, const std::string& resources, const std::string& drawing) {
    const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Resources<<" + resources + ">>", drawing);
    return std::pair("/XObject<</X " + form + ">>", "/X Do"s);
  };
  const TLevel glyph = [](CPdfBuilder& pdf, const std::string& resources, const std::string& drawing) {
    const std::string font = pdf.Add(Type3Font(pdf, "10 0 d0 " + drawing, resources));
    return std::pair("/Font<</F " + font + ">>", "BT /F 10 Tf (a) Tj ET"s);
  };
  const TLevel mask = [](CPdfBuilder& pdf, const std::string& resources, const std::string& drawing) {
    const std::string group = pdf.AddStream(
        "/Subtype/Form/BBox[0 0 9 9]/Group<</S/Transparency/CS/DeviceGray>>/Resources<<" + resources + ">>", drawing);
    return std::pair("/ExtGState<</S<</SMask<</S/Luminosity/G " + group + ">>>>>>", "/S gs 0 0 9 9 re f"s);
  };
  const TLevel cell = [](CPdfBuilder& pdf, const std::string& resources, const std::string& drawing) {
    const std::string pattern = pdf.AddStream(
        "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 9 9]/XStep 9/YStep 9/Resources<<" + resources + ">>",
        drawing);
    return std::pair("/Pattern<</P " + pattern + ">>", "/Pattern cs /P scn 0 0 9 9 re f"s);
  };
  const struct {
    const char* what;
    const TLevel& level;
    int deepest;
  } cases[] = {{"forms", form, 50}, {"soft masks", mask, 50}, {"glyphs", glyph, 64}, {"cells", cell, 64}};
  for (const auto& test : cases) {
    // Forms at no level, at the odd levels, or at the even ones, the innermost among them.
    for (const int formParity : {-1, 1, 0}) {
      for (const int depth : {test.deepest - 1, test.deepest, test.deepest + 1}) {
        SCOPED_TRACE(test.what + " with forms at parity "s + std::to_string(formParity) + " " + std::to_string(depth));
        CPdfBuilder pdf;
        std::string resources;
        std::string drawing = "0 0 5 5 re f";
        for (int level = 0; level < depth; ++level) {
          std::tie(resources, drawing) = (level % 2 == formParity ? form : test.level)(pdf, resources, drawing);
        }
        pdf.AddPage(drawing, resources);
        const CConvertedPage out(pdf, ePDFA2b);

        const bool isWhole = depth <= test.deepest;
        EXPECT_EQ(out.Result(), isWhole ? TConversionResult::Success : TConversionResult::ConversionErrors)
            << out.Log();
        EXPECT_EQ(bool(out.Logged("Corrupt: The analysis has been stopped.")), !isWhole) << out.Log();
        // The analysis of the input, whose findings are logged in detail, stops at the same level.
        EXPECT_EQ(bool(out.Logged("0x80410601")), !isWhole) << out.Log();
      }
    }
  }
}

// Without a way back there is no loop, and nothing is cut: a glyph that shows another Type 3 font, a font that a mask
// group shows where no glyph of it sets the mask, and a mask group that draws a form which sets another mask.
TEST(Text, ShowsAndMasksWithoutAWayBackAreKept) {
  const std::string group = "/Subtype/Form/BBox[0 0 10 10]/Group<</S/Transparency/CS/DeviceGray>>";
  // Each gives the content and the resources of the page.
  const struct {
    const char* what;
    std::function<std::pair<std::string, std::string>(CPdfBuilder&)> build;
  } cases[] = {
      {"a glyph that shows another font",
       [](CPdfBuilder& pdf) {
         const std::string inner = AddType3Font(pdf, "10 0 0 0 10 10 d1 0 0 10 10 re f");
         const std::string outer = AddType3Font(pdf, "10 0 0 0 10 10 d1 BT /G 1 Tf (a) Tj ET");
         return std::pair("BT /F 20 Tf 10 10 Td (a) Tj ET", "/Font<</F " + outer + "/G " + inner + ">>");
       }},
      {"a glyph that shows a font whose other glyph shows it",
       [](CPdfBuilder& pdf) {
         const std::string shown = pdf.Reserve();
         const std::string showing = pdf.Reserve();
         const std::string fonts = "/Font<</F " + shown + "/G " + showing + ">>";
         const std::string font =
             "<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]/FirstChar 97/LastChar 99"
             "/Widths[10 10 10]/Encoding<</Differences[97/a/b/c]>>/Resources<<" +
             fonts + ">>/CharProcs<</a ";
         const std::string box = "10 0 0 0 10 10 d1 0 0 10 10 re f";
         pdf.Set(shown, font + pdf.AddStream("", box) + "/b " + pdf.AddStream("", box) + "/c " +
                            pdf.AddStream("", "10 0 0 0 10 10 d1 BT /G 1 Tf (a) Tj ET") + ">>>>");
         pdf.Set(showing, font + pdf.AddStream("", "10 0 0 0 10 10 d1 BT /F 1 Tf (a) Tj ET") + ">>>>");
         return std::pair("BT /G 20 Tf 10 10 Td (a) Tj /F 20 Tf (abc) Tj ET", fonts);
       }},
      {"a font that the group of a mask shows",
       [&](CPdfBuilder& pdf) {
         const std::string font = AddType3Font(pdf, "10 0 0 0 10 10 d1 0 0 10 10 re f");
         const std::string mask =
             pdf.AddStream(group + "/Resources<</Font<</F " + font + ">>>>", "1 g BT /F 9 Tf (a) Tj ET");
         return std::pair("BT /F 20 Tf 10 10 Td (a) Tj ET /S gs 0 0 9 9 re f BT /F 20 Tf 10 50 Td (a) Tj ET",
                          "/Font<</F " + font + ">>/ExtGState<</S<</SMask<</S/Luminosity/G " + mask + ">>>>>>");
       }},
      {"a mask group that draws a form with another mask",
       [&](CPdfBuilder& pdf) {
         const std::string other = pdf.AddStream(group, "0.5 g 0 0 10 10 re f");
         const std::string form = pdf.AddStream(
             "/Subtype/Form/BBox[0 0 10 10]/Resources<</ExtGState<</T<</SMask<</S/Luminosity/G " + other + ">>>>>>>>",
             "/T gs 1 g 0 0 5 5 re f");
         const std::string mask = pdf.AddStream(group + "/Resources<</XObject<</X " + form + ">>>>", "/X Do");
         return std::pair("/S gs 0 0 1 rg 0 0 99 99 re f",
                          "/ExtGState<</S<</SMask<</S/Luminosity/G " + mask + ">>>>>>");
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    CPdfBuilder pdf;
    const auto [content, resources] = test.build(pdf);
    pdf.AddPage(content, resources);
    const CConvertedPage out(pdf, ePDFA2b);

    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_FALSE(out.Logged("<cyclic reference>")) << out.Log();
    EXPECT_FALSE(out.Logged("contains itself")) << out.Log();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A text operator that shows no glyph paints nothing, but validators take its font as used for rendering, and that
// font is not embedded. The output moves the text position as the operator did, so that the text after it stays.
TEST(Text, AShowOfNoGlyphOnlyMovesTheTextPosition) {
  struct Row {
    const char* show;
    const char* position;
  };
  for (const Row& row : {Row{"[-1000] TJ", "22 10 Td"}, Row{"[() 500 ()] TJ", "4 10 Td"}, Row{"[()] TJ", "10 10 Td"},
                         Row{"7 Tr [-1000] TJ 0 Tr", "22 10 Td"}}) {
    SCOPED_TRACE(row.show);
    const CPdfBuilder pdf =
        PageWith(std::string("BT /F 12 Tf 10 10 Td ") + row.show + " /G 12 Tf (A) Tj ET 0 0 1 rg 0 50 100 100 re f",
                 "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
                 "/G<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage out(pdf, target);
      ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      EXPECT_EQ(Count(out.Content(), "TJ"), 0) << out.Content();
      EXPECT_EQ(Count(out.Content(), "Tj"), 1) << out.Content();
      EXPECT_TRUE(out.Shows(std::string(row.position) + " (A) Tj")) << out.Content();
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    }
  }
}

// ISO 32000-1, 9.3.6: a text object in a clipping mode clips to its glyphs, also where they draw nothing, as code 1 of
// Courier, which the copy takes out. With none of its glyphs left, the object would leave the clip as it was and the
// fill after it would cover the page: an empty path clips in their place. A glyph that is kept, before or after those
// taken out, makes the clip itself.
TEST(Text, AClipWhoseGlyphsAreTakenOutStillHidesWhatItClips) {
  struct Row {
    const char* show;
    bool clipsToNothing;
  };
  for (const Row& row : {Row{"7 Tr <01> Tj", true}, Row{"4 Tr <0101> Tj", true}, Row{"7 Tr [<01> 200 <01>] TJ", true},
                         Row{"7 Tr [<01> (I)] TJ", false}, Row{"7 Tr (I) Tj", false}, Row{"7 Tr (I) Tj <01> Tj", false},
                         Row{"7 Tr <01> Tj (I) Tj", false}}) {
    SCOPED_TRACE(row.show);
    const CPdfBuilder pdf =
        PageWith(std::string("q BT /G 80 Tf 20 40 Td ") + row.show + " ET 0 0 1 rg 0 0 200 200 re f Q",
                 "/Font<</G<</Type/Font/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding>>>>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage out(pdf, target);
      ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      EXPECT_EQ(static_cast<bool>(out.Shows("0 0 0 0 re W n")), row.clipsToNothing) << out.Content();
      // The glyphs that are kept come from the substitute and differ in shape.
      if (!row.clipsToNothing) continue;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
    }
  }
}

// The text of a font whose CMap is unknown is dropped, and in a clipping mode an empty path clips in its place. Beyond
// 28 levels of q, a q that saves nothing new is left out where no clip stands in the way: the empty clip stands in the
// way as the text would, so that the Q of a q after it does not restore what was before and show the fill it hides.
TEST(Text, AnEmptiedTextClipKeepsItsLevelWhereDeepNestingIsFlattened) {
  for (const std::string after : {"", "q Q "}) {
    SCOPED_TRACE(after);
    CPdfBuilder pdf;
    const std::string dropped = pdf.Add(
        "<</Type/Font/Subtype/Type0/BaseFont/Arial/Encoding/Unknown-H/DescendantFonts[<</Type/Font"
        "/Subtype/CIDFontType2/BaseFont/Arial/DW 0/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
        "/FontDescriptor<</Type/FontDescriptor/FontName/Arial/Flags 32/FontBBox[0 0 1000 1000]/ItalicAngle 0"
        "/Ascent 900/Descent -200/CapHeight 700/StemV 80>>>>]>>");
    // The glyph advances by 0, so that the state after the text object is the one that each q saved.
    pdf.AddPage("0 1 0 rg 0 0 200 200 re f BT /G 80 Tf 7 Tr ET " + Repeat("q ", 30) + "BT <0041> Tj ET " + after +
                    "0 0 1 rg 0 0 200 200 re f " + Repeat("Q ", 30),
                "/Font<</G " + dropped + ">>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage out(pdf, target);
      EXPECT_TRUE(out.Shows("0 0 0 0 re W n")) << out.Content();
      EXPECT_LE(MaxNesting(out.Content()), 28);
      const Support::Rgb pixel = out.Render().At(100, 100);
      EXPECT_TRUE(pixel.green > 200 && pixel.blue < 50) << out.Content();
    }
  }
}

// The colours that an uncoloured glyph sets are left out, but the operands of sc and scn still count for the colour
// space that its cs chose: the glyph is not damaged, and its copy loses nothing.
TEST(Text, AnUncoloredGlyphDropsItsColorSpaceAndTheColorsInIt) {
  for (const char* colors : {"/DeviceRGB cs 0 0 1 sc", "/DeviceCMYK CS 0 0 0 1 SCN", "/DeviceRGB cs 0 0 1 scn"}) {
    SCOPED_TRACE(colors);
    CPdfBuilder pdf;
    const std::string font = AddType3Font(pdf, std::string("10 0 0 0 10 10 d1 ") + colors + " 0 0 10 10 re f");
    pdf.AddPage("BT /F 20 Tf (a) Tj ET", "/Font<</F " + font + ">>");
    const CConvertedPage out(pdf);

    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_FALSE(out.Logged("Corrupt")) << out.Log();
    EXPECT_EQ(ContentOf(out.Resource("Font", "F")["CharProcs"]["a"]), "10 0 0 0 10 10 d1 0 0 10 10 re f");
  }
}

// ISO 32000-1, 8.7.3.3: the colour operators of an uncoloured tiling pattern are ignored, and the copy leaves them out.
// Readers draw them all the same, so the pattern shows in the colour of its use where they showed the cell's own: the
// copy says so once for the pattern, where the look changed without a word. A cell without any stays silent.
TEST(Text, AnUncoloredPatternLeavesOutItsColorsAndSaysSo) {
  struct CCase {
    std::string_view cell, op, copy;
  };
  constexpr CCase kCases[] = {
      {"0 0 10 10 re f", "", "0 0 10 10 re f"},
      {"1 0 0 rg 0 0 10 10 re f", "rg", "0 0 10 10 re f"},
      {"0.5 g 0 0 10 10 re f 0 1 0 rg 10 10 10 10 re f", "g", "0 0 10 10 re f 10 10 10 10 re f"},
      {"1 0 0 RG 0 0 m 20 20 l S", "RG", "0 0 m 20 20 l S"},
      {"/DeviceRGB cs 0 1 0 sc 0 0 10 10 re f", "cs", "0 0 10 10 re f"},
      {"q 0 1 1 0 K 0 0 m 20 20 l S Q", "K", "q 0 0 m 20 20 l S Q"},
  };
  for (const CCase& test : kCases) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::string(test.cell) + " " + std::to_string(level));
      CPdfBuilder pdf;
      const std::string pattern = pdf.AddStream(
          "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20/Resources<<>>", test.cell);
      pdf.AddPage("/C cs 0 0 1 /P scn 0 0 200 200 re f",
                  "/ColorSpace<</C[/Pattern/DeviceRGB]>>/Pattern<</P " + pattern + ">>");
      const CConvertedPage out(pdf, level);
      const std::string report =
          "VisualDiff: Graphics operator " + std::string(test.op) + " is not allowed in uncolored tiling pattern.";
      EXPECT_EQ(out.Result(), test.op.empty() ? TConversionResult::Success : TConversionResult::ConversionErrors)
          << out.Log();
      EXPECT_EQ(Count(out.Log(), report), test.op.empty() ? 0 : 1) << out.Log();
      EXPECT_EQ(ContentOf(out.Resource("Pattern", "P")), test.copy);
    }
  }
}

// A form that the cell draws is drawn in the colour of the pattern's use as well, and readers draw its colours all the
// same: the copy that leaves them out says so, where the pattern changed colour without a word. The copy of the same
// form on the page keeps them; one without colours and one in a coloured pattern stay silent.
TEST(Text, AFormInAnUncoloredPatternLeavesOutItsColorsAndSaysSo) {
  struct CCase {
    std::string_view form;
    int paintType;
    std::string_view op, copy, pageCopy;
  };
  constexpr CCase kCases[] = {
      {"1 0 0 rg 0 0 10 10 re f", 2, "rg", "0 0 10 10 re f", "/DevRGBCS cs 1 0 0 scn 0 0 10 10 re f"},
      {"q 0 0 1 RG 0 0 m 20 20 l S Q", 2, "RG", "q 0 0 m 20 20 l S Q", "q /DevRGBCS CS 0 0 1 SCN 0 0 m 20 20 l S Q"},
      {"0 0 10 10 re f", 2, "", "0 0 10 10 re f", "0 0 10 10 re f"},
      {"1 0 0 rg 0 0 10 10 re f", 1, "", "/DevRGBCS cs 1 0 0 scn 0 0 10 10 re f",
       "/DevRGBCS cs 1 0 0 scn 0 0 10 10 re f"},
  };
  for (const CCase& test : kCases) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::string(test.form) + " " + std::to_string(test.paintType) + " " + std::to_string(level));
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 20 20]/Resources<<>>", test.form);
      const std::string pattern = pdf.AddStream("/PatternType 1/PaintType " + std::to_string(test.paintType) +
                                                    "/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20"
                                                    "/Resources<</XObject<</F " +
                                                    form + ">>>>",
                                                "/F Do");
      const std::string use = test.paintType == 2 ? "/C cs 0 0 1 /P scn" : "/Pattern cs /P scn";
      pdf.AddPage(use + " 0 0 200 200 re f /F Do",
                  "/ColorSpace<</C[/Pattern/DeviceRGB]>>/Pattern<</P " + pattern + ">>/XObject<</F " + form + ">>");
      const CConvertedPage out(pdf, level);
      const bool isReported = !test.op.empty();
      EXPECT_EQ(out.Result(), isReported ? TConversionResult::ConversionErrors : TConversionResult::Success)
          << out.Log();
      EXPECT_EQ(Count(out.Log(), "VisualDiff: Graphics operator "), isReported ? 1 : 0) << out.Log();
      EXPECT_EQ(Count(out.Log(), "VisualDiff: Graphics operator " + std::string(test.op) +
                                     " is not allowed in uncolored tiling pattern. (form on page 1)"),
                isReported ? 1 : 0)
          << out.Log();
      const auto onlyForm = [](const CObjectPtr& resources) {
        EXPECT_EQ(resources["XObject"].GetSize(), 1);
        for (const auto& [name, form] : resources["XObject"].Entries()) return form;
        return CObjectPtr();
      };
      EXPECT_EQ(ContentOf(onlyForm(out.Resource("Pattern", "P")["Resources"])), test.copy);
      EXPECT_EQ(ContentOf(onlyForm(out.Page()["Resources"])), test.pageCopy);
    }
  }
  // Readers pass over the colours of a form that an uncoloured glyph draws, also in such a cell: nothing changes.
  CPdfBuilder pdf;
  const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "1 0 0 rg 0 0 10 10 re f");
  const std::string glyph = pdf.AddStream("", "10 0 0 0 10 10 d1 /Fm Do");
  const std::string font =
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]/FirstChar 97"
      "/LastChar 97/Widths[10]/Encoding<</Differences[97/a]>>/Resources<</XObject<</Fm " +
      form + ">>>>/CharProcs<</a " + glyph + ">>>>";
  const std::string pattern = pdf.AddStream(
      "/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20/Resources<</Font<</F " + font + ">>>>",
      "BT /F 10 Tf 2 2 Td (a) Tj ET");
  pdf.AddPage("/C cs 0 0 1 /P scn 0 0 200 200 re f",
              "/ColorSpace<</C[/Pattern/DeviceRGB]>>/Pattern<</P " + pattern + ">>");
  const CConvertedPage out(pdf);
  EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
}

// Only a glyph procedure that begins with d1 takes its colours from outside: on a page, in a form or in a glyph that
// began with d0, readers pass over d0 and d1 and paint the red that follows, so the copy keeps it.
TEST(Text, MetricsOutsideAGlyphLeaveTheColorsAsTheyAre) {
  for (const bool inForm : {false, true}) {
    SCOPED_TRACE(inForm ? "form" : "page");
    const std::string content = "0 0 1 rg 10 10 50 50 re f 1 0 0 0 1 1 d1 2 0 d0 1 0 0 rg 100 10 50 50 re f";
    CPdfBuilder pdf;
    if (inForm) {
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 100]", content);
      pdf.AddPage("/Fm Do", "/XObject<</Fm " + form + ">>");
    } else {
      pdf.AddPage(content);
    }
    const CConvertedPage out(pdf);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const std::string drawn = inForm ? ContentOf(out.Resource("XObject", "Fm")) : out.Content();
    EXPECT_NE(drawn.find("1 0 0 scn"), std::string::npos) << drawn;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }

  CPdfBuilder pdf;
  const std::string glyph = pdf.AddStream("", "10 0 d0 0 0 5 10 re f 10 0 0 0 10 10 d1 1 0 0 rg 5 0 5 10 re f");
  pdf.AddPage("0 0 1 rg BT /F 20 Tf (a) Tj ET",
              "/Font<</F<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]/FirstChar 97"
              "/LastChar 97/Widths[10]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
                  glyph + ">>>>>>");
  const CConvertedPage out(pdf);
  ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  const std::string drawn = ContentOf(out.Resource("Font", "F")["CharProcs"]["a"]);
  EXPECT_NE(drawn.find("1 0 0 scn"), std::string::npos) << drawn;
  EXPECT_EQ(Count(drawn, " d1"), 0) << drawn;
}

// Inside a glyph that begins with d1 readers ignore the colours of a form that it draws, and its copy leaves them
// out; drawn on the page too, before or after the glyph, the form paints there in its own red, with resources of its
// own or without.
TEST(Text, AFormThatAnUncolouredGlyphDrawsKeepsItsColoursElsewhere) {
  for (const auto& [isGlyphFirst, ownResources] : {std::pair{true, ""}, {false, ""}, {true, "/Resources<<>>"}}) {
    SCOPED_TRACE(std::string(isGlyphFirst ? "glyph first" : "page first") + ownResources);
    CPdfBuilder pdf;
    const std::string form = pdf.AddStream(std::string("/Type/XObject/Subtype/Form/BBox[0 0 10 10]") + ownResources,
                                           "1 0 0 rg 0 0 10 10 re f");
    const std::string glyph = pdf.AddStream("", "10 0 0 0 10 10 d1 /Fm Do");
    const std::string text = "BT /F 20 Tf 10 10 Td (a) Tj ET ";
    const std::string onPage = "q 5 0 0 5 100 10 cm /Fm Do Q ";
    pdf.AddPage("0 0 1 rg " + (isGlyphFirst ? text + onPage : onPage + text),
                "/XObject<</Fm " + form +
                    ">>/Font<</F<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]"
                    "/FirstChar 97/LastChar 97/Widths[10]/Encoding<</Differences[97/a]>>/Resources<</XObject<</Fm " +
                    form + ">>>>/CharProcs<</a " + glyph + ">>>>>>");
    const CConvertedPage out(pdf);
    ASSERT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const std::string onPageCopy = ContentOf(out.Resource("XObject", "Fm"));
    EXPECT_NE(onPageCopy.find("1 0 0 scn"), std::string::npos) << onPageCopy;
    const std::string inGlyphCopy = ContentOf(out.Resource("Font", "F")["Resources"]["XObject"]["Fm"]);
    EXPECT_EQ(inGlyphCopy.find("scn"), std::string::npos) << inGlyphCopy;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// ISO 32000-1, 9.6.5: d0 or d1 is the first operator of a glyph procedure, and the analysis of the output reads the
// width there. Metrics that other operators come before are written first, and an uncoloured glyph keeps no colour
// that was set before them; a procedure without metrics begins with a d0 of the width that the font declares for it.
TEST(Text, AGlyphBeginsWithTheMetricsThatItsProcedureGives) {
  struct Row {
    const char* procedure;
    const char* written;
  };
  for (const Row& row : {
           Row{"q 2 0 0 2 0 0 cm 10 0 d0 0 0 5 5 re f Q", "10 0 d0 q 2 0 0 2 0 0 cm 0 0 5 5 re f Q"},
           Row{"1 0 0 rg 10 0 0 0 10 10 d1 0 0 10 10 re f", "10 0 0 0 10 10 d1 0 0 10 10 re f"},
           Row{"0 0 10 10 re f", "10 0 d0 0 0 10 10 re f"},
       }) {
    SCOPED_TRACE(row.procedure);
    CPdfBuilder pdf;
    pdf.AddPage("BT /F 20 Tf (a) Tj ET",
                "/Font<</F<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]/FirstChar 97"
                "/LastChar 97/Widths[10]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
                    pdf.AddStream("", row.procedure) + ">>>>>>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(ContentOf(out.Resource("Font", "F")["CharProcs"]["a"]), row.written);
  }
}

// PDF/A-1 removes the fill alpha that hid the glyphs of a Type 3 font; they are written as invisible text, as other
// text is, where they were painted in the fill colour. A glyph with some alpha left, or one that strokes with a stroke
// alpha that shows it, is drawn as before.
TEST(Text, AType3GlyphThatItsFillAlphaHidStaysHiddenWhereTheAlphaIsRemoved) {
  struct Row {
    const char* alpha;
    const char* procedure;
    bool isHidden;
  };
  for (const Row& row : {Row{"0", "10 0 d0 0 0 10 10 re f", true}, Row{"0.5", "10 0 d0 0 0 10 10 re f", false},
                         Row{"0", "10 0 d0 2 w 0 0 m 10 10 l S 0 0 10 10 re f", false}}) {
    SCOPED_TRACE(std::string(row.alpha) + " " + row.procedure);
    CPdfBuilder pdf;
    pdf.AddPage("/G gs 1 0 0 rg BT /F 40 Tf 10 10 Td (aa) Tj ET",
                std::string("/ExtGState<</G<</ca ") + row.alpha +
                    ">>>>/Font<</F<</Type/Font/Subtype/Type3/FontBBox[0 0 10 10]/FontMatrix[0.1 0 0 0.1 0 0]"
                    "/FirstChar 97/LastChar 97/Widths[10]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
                    pdf.AddStream("", row.procedure) + ">>>>>>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Shows("3 Tr"), row.isHidden) << out.Content();
    const Support::PageImage image = out.Render();
    EXPECT_EQ(image.At(20, image.height - 20).green > 200, row.isHidden) << out.Content();
  }
}

// Where PDF/A-1 removes the alpha that hid one side of Type 3 text, the mode loses that side: a hidden stroke leaves a
// mode that also fills, which both readers then draw as before, and a hidden fill makes the text invisible, as poppler
// drew it. What MuPDF then drew otherwise, a glyph painted in the stroking colour or a clip with the glyphs, and glyphs
// that poppler fills where MuPDF only strokes them, are reported as transparency removed. So is a stroke of a coloured
// glyph that its alpha hid, which MuPDF draws also in mode 3; an uncoloured glyph takes the alpha of the text's mode,
// whatever its procedure paints.
TEST(Text, AType3TextWhoseAlphaIsRemovedLosesTheHiddenSideOfItsMode) {
  constexpr char kStrokedUncolored[] = "10 0 0 0 10 10 d1 1 1 8 8 re S";
  constexpr char kStrokedColored[] = "10 0 d0 0 0 1 RG 1 1 8 8 re S";
  const struct {
    const char *fillAlpha, *strokeAlpha;
    int mode;
    const char* written;
    bool isReported;
    const char* procedure = "10 0 0 0 10 10 d1 0 0 10 10 re f";
  } rows[] = {
      {"1", "0", 2, "", false},
      {"1", "0", 6, "4 Tr", false},
      {"0", "0", 1, "3 Tr", false},
      {"0", "1", 0, "3 Tr", false},
      {"0", "1", 1, "3 Tr", true},
      {"0", "1", 4, "3 Tr", true},
      {"0", "1", 7, "3 Tr", true},
      {"1", "0", 1, "1 Tr", true},
      {"0", "1", 0, "3 Tr", false, kStrokedUncolored},
      {"1", "0", 0, "", false, kStrokedUncolored},
      {"1", "0", 6, "4 Tr", false, kStrokedUncolored},
      {"1", "0", 3, "3 Tr", true, kStrokedColored},
      {"0", "0", 0, "3 Tr", true, kStrokedColored},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.fillAlpha) + " " + row.strokeAlpha + " mode " + std::to_string(row.mode) + " " +
                 row.procedure);
    CPdfBuilder pdf;
    const std::string font = AddType3Font(pdf, row.procedure);
    // What a clipping mode lets show of what is painted after the text.
    const std::string after = row.mode >= 4 ? " /O gs 0 1 0 rg 0 0 200 200 re f" : "";
    pdf.AddPage(
        "/G gs 1 0 0 rg 0 0 1 RG 2 w BT /F 40 Tf " + std::to_string(row.mode) + " Tr 20 100 Td (aaa) Tj ET" + after,
        "/Font<</F " + font + ">>/ExtGState<</G<</ca " + row.fillAlpha + "/CA " + row.strokeAlpha +
            ">>/O<</ca 1/CA 1>>>>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Result(), row.isReported ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << out.Log();
    EXPECT_EQ(bool(out.Logged(
                  "* Transparency: Remove transparency constant alpha value from graphics state. (content of page 1)")),
              row.isReported)
        << out.Log();
    EXPECT_TRUE(*row.written ? out.Shows(row.written) : !out.Shows(" Tr")) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << out.Content();
    if (!row.isReported) {
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())))
          << out.Content();
    }
  }
}

}  // namespace
}  // namespace PDF
