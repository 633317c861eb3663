// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/format.h"
#include "codecs/jpeg2000/code_stream.h"
#include "color/images/image.h"
#include "converter/graphics_fixture.h"
#include "pdf/objects/crypt/ciphers.h"
#include "pdf/objects/crypt/standard_keys.h"
#include "streams/filters/ccitt_fax.h"
#include "streams/filters/dct.h"
#include "streams/filters/jbig2.h"
#include "streams/filters/jpx.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/files.h"
#include "support/text_cases.h"

namespace PDF {
namespace {

using namespace std::string_literals;
using Support::CPdfBuilder;

const std::string kGray = "/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8";

// A row of keys that an image dictionary gains, and whether the conversion reports what it does with them.
struct CImageKeysCase {
  std::string keys;
  bool reported;
};

// Runs each row at PDF/A-1b and at PDF/A-2b, naming the row and the level in the trace of what fails.
void ForEachImageKeysCaseAtBothLevels(const std::vector<CImageKeysCase>& cases,
                                      const std::function<void(const CImageKeysCase&, TPDFCompliance)>& check) {
  for (const CImageKeysCase& row : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(row.keys + (target == ePDFA1b ? " at 1b" : " at 2b"));
      check(row, target);
    }
  }
}
const std::string kRGB = "/Subtype/Image/ColorSpace/DeviceRGB/BitsPerComponent 8";
const std::string kInvert = "<</FunctionType 2/Domain[0 1]/N 1/C0[1]/C1[0]>>";

// The image is the XObject I, drawn in the graphics state G.
CPdfBuilder& Draw(CPdfBuilder& pdf, const std::string& entries, const std::string& data, const std::string& state = {},
                  const std::string& scale = "100 0 0 100") {
  const std::string image = pdf.AddStream(entries, data);
  pdf.AddPage("/G gs " + scale + " 0 0 cm /I Do", "/ExtGState<</G<<" + state + ">>>>/XObject<</I " + image + ">>");
  return pdf;
}

std::string DataOf(const CObjectPtr& stream) { return Support::Text(stream.GetDecodedData().value()); }

// A profile stream of the signature of a profile that cannot be read, of a colour space of no name, under an N of no
// device space.
std::string AddUnreadableProfile(CPdfBuilder& pdf) {
  std::string header(132, '\0');
  header.replace(16, 4, "zzzz");
  header.replace(36, 4, "acsp");
  return pdf.AddStream("/N 2", header);
}

// A coloured tiling pattern of the given entries (its box and steps among them) whose cell draws `cell`.
std::string AddTiling(CPdfBuilder& pdf, std::string_view entries, std::string_view cell) {
  return pdf.AddStream("/PatternType 1/PaintType 1/TilingType 1" + std::string(entries), std::string(cell));
}

template <class Encoder, class Parameters>
std::string Encode(const std::string& samples, const Parameters& parameters) {
  const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::MakeObject<Encoder>(target, parameters)->WriteAll(Support::Bytes(samples));
  return Support::Text(target->GetBytes());
}

// DCT data of a gray image of 16 by 16 samples of 0x40.
std::string GrayJpeg() {
  ZEB::CDCTParameters layout;
  layout.width = layout.height = 16;
  layout.components = 1;
  layout.colorSpace = ZEB::JpegColorSpace::Gray;
  return Encode<ZEB::CDCTEncodeFilter>(std::string(256, '\x40'), layout);
}

TEST(GraphicsStateRules, DropWhatTheTargetForbidsAndTellOfWhatShows) {
  const struct {
    TPDFCompliance target;
    std::string entry, kept, event;
  } cases[] = {
      {ePDFA1b, "/BM/Multiply", "", "Remove transparency blend mode"},
      {ePDFA1b, "/BM/Normal/CA 1/ca 0/SMask/None/OPM 1", "/OPM 1", ""},
      {ePDFA1b, "/CA 0.5", "", "Remove transparency constant alpha"},
      // Readers take the first mode of an array that they know.
      {ePDFA1b, "/BM[/Screen/Normal]", "", "Remove transparency blend mode"},
      {ePDFA1b, "/BM[/Foo/Compatible/Screen]", "", ""},
      // Nor do they know a mode that is not standard: they blend normally. A soft mask named otherwise than None is
      // removed with a report all the same.
      {ePDFA1b, "/BM/Foo/SMask/Foo", "", "Remove transparency soft mask"},
      // Readers keep the mode they had where the value is neither a name nor an array.
      {ePDFA1b, "/BM(Multiply)", "", ""},
      {ePDFA1b, "/BM 1/SMask/None", "", ""},
      {ePDFA2b, "/BM(Multiply)", "", ""},
      {ePDFA2b, "/BM[/Foo/Multiply]/OPM 1/HT/Default", "/BM/Multiply", ""},
      // Only the first mode is written, as readers use no other.
      {ePDFA2b, "/BM[/Compatible/Screen]", "/BM/Normal", ""},
      {ePDFA2b, "/BM[/Foo/Screen/Multiply]", "/BM/Screen", ""},
      {ePDFA2b, "/BM/Foo/CA 0.999/ca 0.001", "/BM/Normal/CA 1/ca 0", ""},
      {ePDFA2b, "/TR[/Identity/Default/Identity/Identity]/RI/Foo", "", ""},
      {ePDFA2b, "/LC 1.0/LJ 2", "/LC 1/LJ 2", ""},
      {ePDFA2b, "/TR2" + kInvert + "/RI/Perceptual", "/RI/Perceptual", "Removed transfer function"},
      // TR2 takes precedence over TR, which readers then do not apply.
      {ePDFA2b, "/TR" + kInvert + "/TR2/Default", "", ""},
      {ePDFA1b, "/TR" + kInvert + "/TR2/Identity", "", ""},
      {ePDFA2b, "/TR/Identity/TR2" + kInvert, "", "Removed transfer function"},
      // Nor do they apply a name that is no function.
      {ePDFA2b, "/TR/Foo", "", ""},
      {ePDFA1b, "/TR" + kInvert + "/TR2/Foo", "", ""},
      {ePDFA2b, "/TR/Foo/TR2" + kInvert, "", "Removed transfer function"},
  };
  for (const auto& [target, entry, kept, event] : cases) {
    CPdfBuilder pdf;
    pdf.AddPage("/G gs 0 0 5 5 re f", "/ExtGState<</G<<" + entry + ">>>>");
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Resource("ExtGState", "G"))), WithoutBlanks("<<" + kept + ">>")) << entry;
    EXPECT_TRUE(event.empty() ? out.Result() == TConversionResult::Success : bool(out.Logged(event))) << entry;
  }
}

// A blend mode or an alpha that is null, or refers to no object, or a mode that is neither a name nor an array nor one
// that starts with a name, leaves the parameter as an earlier state set it: the entry is left out, and what is drawn
// after it blends as before.
TEST(GraphicsStateRules, AParameterThatIsNullOrOfAnotherKindKeepsTheEarlierState) {
  for (const std::string entry : {"/BM 99 0 R", "/BM null", "/BM(Normal)", "/BM 5", "/BM 99 0 R/ca 99 0 R/CA null",
                                  "/BM[(Normal)]", "/BM[5/Normal]"}) {
    CPdfBuilder pdf;
    pdf.AddPage("/M gs 1 0 0 rg 10 10 100 100 re f /G gs 0 1 0 rg 60 60 100 100 re f",
                "/ExtGState<</M<</BM/Multiply/ca 0.5>>/G<<" + entry + ">>>>");
    const CConvertedPage out(pdf, ePDFA2b);
    SCOPED_TRACE(entry);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Resource("ExtGState", "G"))), "<<>>");
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// Readers leave a parameter as it was where its value is of another kind, such as an alpha that is no number: the fill
// shows, and the entry is left out rather than written as an alpha of 0 or kept where the analysis refuses it.
TEST(GraphicsStateRules, AParameterOfAnotherKindIsLeftOutAsReadersIgnoreIt) {
  for (const std::string entry :
       {"/ca(0.5)", "/ca/Half/CA(0)", "/ca[0.5]", "/LW(2)/ML(2)/FL(1)/SM(0.1)/LC(1)/LJ/Round/OPM(1)/D(x)/TR(Identity)",
        "/OP 1/op(true)/SA 1/AIS 1/TK/true"}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      pdf.AddPage("1 0 0 rg /G gs 50 50 100 100 re f", "/ExtGState<</G<<" + entry + ">>>>");
      const CConvertedPage out(pdf, target);
      SCOPED_TRACE(entry + (target == ePDFA1b ? " at 1b" : " at 2b"));
      EXPECT_TRUE(out.Succeeded()) << out.Log();
      EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Resource("ExtGState", "G"))), "<<>>");
      const Support::PageImage image = out.Render();
      EXPECT_EQ(image.At(100, 100), (Support::Rgb{255, 0, 0})) << out.Content();
    }
  }
}

// A line width or a dash beyond the integers draws a line of its own where the matrix scales it down: PDF/A-1 cuts it
// and says so, later parts keep it as a real (ISO 19005-2, 6.1.13).
TEST(GraphicsStateRules, ALineWidthOrADashBeyondTheIntegersIsKeptFromPart2) {
  CPdfBuilder pdf;
  pdf.AddPage("0.00000001 0 0 0.00000001 0 0 cm /G gs 1000000000 1000000000 m 19000000000 19000000000 l S",
              "/ExtGState<</G<</LW 5000000000/D[[3000000000 1000000000]3000000000]>>>>");
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Logged("Clip number value that exceeds the allowed maximum."), level == ePDFA1b) << out.Log();
    if (level == ePDFA1b) continue;
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Resource("ExtGState", "G"))),
              "<</LW5000000000./D[[3000000000.1000000000]3000000000.]>>");
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A mask without the name of its subtype or without a form, or a luminosity mask whose group names no colour space, is
// dropped, and where it has a G, which some readers apply as a form or as a mask of everything, that is reported, in
// the page's resources and in those of a form alike. A mask without a G changes nothing that shows. PDF/A-1 drops every
// mask, and reports those that readers apply, as the kept ones and the reported ones are.
TEST(GraphicsStateRules, AnUndefinedSoftMaskIsReportedAsRemoved) {
  const struct {
    std::string mask;
    std::optional<std::string> group;
    bool kept, reported;
    std::string kind = "/Subtype/Form/BBox[0 0 5 5]";
  } cases[] = {
      {"/S/Luminosity", "/Group<</S/Transparency/CS/DeviceGray>>", true, false},
      {"/S/Luminosity", "/Group<</S/Transparency>>", false, true},
      {"/S/Luminosity/BC[0.8]", "/Group<</S/Transparency/K true>>", false, true},
      {"/S/Luminosity", "", false, true},
      {"/S/Luminosity", std::nullopt, false, false},
      // A G that is no form masks nothing in some readers and everything in others, and its loss is said.
      {"/S/Luminosity/G<</Group<</S/Transparency>>>>", std::nullopt, false, true},
      {"/S/Alpha", "/Group<</S/Transparency>>", true, false},
      {"/S/Alpha", std::nullopt, false, false},
      {"/S/Alpha/G 5", std::nullopt, false, true},
      {"/Type/Mask", "/Group<</S/Transparency/CS/DeviceGray>>", false, true},
      {"/S(Luminosity)", "/Group<</S/Transparency/CS/DeviceGray>>", false, true},
      {"/S/Foo", "/Group<</S/Transparency/CS/DeviceGray>>", true, false},
      {"/S/Luminosity", "/Group<</S(Transparency)/CS/DeviceGray>>", false, true},
      {"/S/Luminosity", "/Group<</CS/DeviceGray>>", true, false},
      // So does a G of another kind than a form, unless it gives a box: then readers draw it as a form all the same.
      {"/S/Alpha", "/Group<</S/Transparency>>", false, true, "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8"},
      {"/S/Luminosity", "/Group<</S/Transparency/CS/DeviceGray>>", false, true, "/Subtype/PS"},
      {"/S/Alpha", "/Group<</S/Transparency>>", true, false, "/BBox[0 0 5 5]"},
      {"/S/Luminosity", "/Group<</S/Transparency/CS/DeviceGray>>", false, true, "/Subtype(Form)"},
      {"/S/Luminosity", "/Group<</S/Transparency/CS/DeviceGray>>", false, true, "/Subtype(Form)/BBox[0 0 5 5]"},
      {"/S/Alpha", "/Group<</S/Transparency>>", false, true, "/Subtype/Image/Width 1/Height 1/BBox[0 0 5 5]"},
      {"/S/Luminosity", "/Group<</S/Transparency/CS/DeviceGray>>", false, true, "/Subtype/PS/BBox[0 0 5 5]"},
      // And a form without a box, which the output would otherwise keep where the analysis refuses it, or with a box
      // of fewer than four numbers, which the output would complete into one that masks everything: it is left out,
      // and that is said, as some readers mask everything with it.
      {"/S/Luminosity", "/Group<</S/Transparency/CS/DeviceGray>>", false, true, "/Subtype/Form"},
      {"/S/Alpha", "/Group<</S/Transparency>>", false, true, "/Subtype/Form/BBox 5"},
      {"/S/Luminosity", "/Group<</S/Transparency>>", false, true, ""},
      {"/S/Luminosity", "/Group<</S/Transparency/CS/DeviceGray>>", false, true, "/Subtype/Form/BBox[0 0 5]"},
      {"/S/Alpha", "/Group<</S/Transparency>>", false, true, "/Subtype/Form/BBox[0 0 5(5)]"},
      {"/S/Alpha", "/Group<</S/Transparency>>", true, false, "/Subtype/Form/BBox[0 0 5 5(5)]"},
  };
  for (const auto& [mask, group, keptAt2b, reportedAt2b, kind] : cases) {
    for (const auto& [target, inForm] :
         {std::pair{ePDFA2b, false}, {ePDFA2b, true}, {ePDFA1b, false}, {ePDFA1b, true}}) {
      const bool kept = target == ePDFA2b && keptAt2b;
      const bool reported = target == ePDFA1b || reportedAt2b;
      CPdfBuilder pdf;
      const std::string maskForm = group ? "/G " + pdf.AddStream(kind + *group, "0.5 g 0 0 5 5 re f") : "";
      const std::string state = "/ExtGState<</G<</SMask<<" + mask + maskForm + ">>>>>>";
      const std::string painting = "/G gs 1 0 0 rg 0 0 5 5 re f";
      if (inForm) {
        const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 5 5]/Resources<<" + state + ">>", painting);
        pdf.AddPage("/F Do", "/XObject<</F " + form + ">>");
      } else {
        pdf.AddPage(painting, state);
      }
      const CConvertedPage out(pdf, target);
      const std::string row = mask + maskForm + (inForm ? " in a form" : "") + (target == ePDFA1b ? " at 1b" : "");
      const CObjectPtr resources = inForm ? out.Resource("XObject", "F")["Resources"] : out.Page()["Resources"];
      EXPECT_EQ(resources["ExtGState"]["G"].Has("SMask"), kept) << row;
      EXPECT_EQ(out.Logged("Remove transparency soft mask from graphics state."), reported) << row;
      EXPECT_EQ(out.Gave(TConversionResult::ConversionErrors), reported) << row;
      if (!reported) {
        EXPECT_TRUE(out.Succeeded()) << row;
      }
    }
  }
}

// ISO 19005-1, 6.4: at PDF/A-1 a graphics state holds no soft mask but None, and the removal of any other is said,
// whatever the value and wherever the state is used; at PDF/A-2 a name is copied.
TEST(GraphicsStateRules, EverySoftMaskButNoneIsReportedAsRemovedAtPDFA1) {
  const struct {
    std::string mask;
    bool reportedAt1b;
  } values[] = {
      {"/None", false},       {"null", false}, {"/Foo", true},    {"<<>>", true},
      {"<</S/Alpha>>", true}, {"5", true},     {"[/None]", true}, {"(None)", true},
  };
  const struct {
    std::string where;
    std::string content;
    std::string resources(CPdfBuilder& pdf, const std::string& state) const {
      const std::string painting = "/G gs 1 0 0 rg 0 0 5 5 re f";
      if (where == "page") return state;
      if (where == "form") {
        return "/XObject<</F " + pdf.AddStream("/Subtype/Form/BBox[0 0 5 5]/Resources<<" + state + ">>", painting) +
               ">>";
      }
      return "/Pattern<</P " +
             pdf.AddStream(
                 "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 5 5]/XStep 5/YStep 5/Resources<<" + state + ">>",
                 painting) +
             ">>";
    }
  } places[] = {
      {"page", "/G gs 1 0 0 rg 0 0 5 5 re f"},
      {"form", "/F Do"},
      {"pattern", "/Pattern cs /P scn 0 0 5 5 re f"},
  };
  for (const auto& [mask, reportedAt1b] : values) {
    for (const auto& place : places) {
      for (const bool indirect : {false, true}) {
        for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
          CPdfBuilder pdf;
          const std::string value = indirect ? pdf.Add(mask) : mask;
          const std::string state = "/ExtGState<</G<</SMask " + value + ">>>>";
          pdf.AddPage(place.content, place.resources(pdf, state));
          const CConvertedPage out(pdf, target);
          const std::string row = mask + " in a " + place.where + (indirect ? " by reference" : "") +
                                  (target == ePDFA1b ? " at 1b" : " at 2b");
          const bool reported = target == ePDFA1b && reportedAt1b;
          EXPECT_EQ(out.Logged("Remove transparency soft mask from graphics state."), reported) << row << out.Log();
          if (!reported) {
            EXPECT_TRUE(out.Succeeded()) << row << out.Log();
          }
        }
      }
    }
  }
}

// The form of a luminosity mask is a transparency group, and readers take its group for one where the group leaves out
// its subtype: the output names it, and keeps what else the group says.
TEST(GraphicsStateRules, TheGroupOfALuminosityMaskNamesItsSubtype) {
  CPdfBuilder pdf;
  const std::string form =
      pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Group<</CS/DeviceGray/K true>>", "0.5 g 0 0 5 9 re f");
  pdf.AddPage("0 0 1 rg 0 0 9 9 re f /G gs 1 0 0 rg 0 0 9 9 re f",
              "/ExtGState<</G<</SMask<</S/Luminosity/G " + form + ">>>>>>");
  const CConvertedPage out(pdf);
  EXPECT_TRUE(out.Succeeded()) << out.Log();
  const CObjectPtr group = out.Resource("ExtGState", "G")["SMask"]["G"]["Group"];
  EXPECT_TRUE(group["S"].EqualsName("Transparency")) << SyntaxOf(group);
  EXPECT_TRUE(group.Has("CS")) << SyntaxOf(group);
  EXPECT_TRUE(group["K"].GetBooleanValue()) << SyntaxOf(group);
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
}

// ISO 19005-2, 6.2.8: no image is interpolated. Wherever an image is drawn, the output leaves Interpolate out and the
// log says so; an image that asks for none is written as it was, without a word.
TEST(ImageRules, TurningOffInterpolationIsSaid) {
  const struct {
    std::string name;
    std::function<void(CPdfBuilder&, const std::string&)> page;
  } cases[] = {
      {"image", [](CPdfBuilder& pdf, const std::string& flag) { Draw(pdf, kRGB + "/Width 1/Height 1" + flag, "abc"); }},
      {"stencil mask",
       [](CPdfBuilder& pdf, const std::string& flag) {
         Draw(pdf, "/Subtype/Image/Width 8/Height 1/ImageMask true" + flag, "\x0F");
       }},
      {"mask",
       [](CPdfBuilder& pdf, const std::string& flag) {
         const std::string mask = pdf.AddStream("/Subtype/Image/Width 8/Height 1/ImageMask true" + flag, "\x0F");
         Draw(pdf, kRGB + "/Width 1/Height 1/Mask " + mask, "abc");
       }},
      {"soft mask",
       [](CPdfBuilder& pdf, const std::string& flag) {
         const std::string mask = pdf.AddStream(kGray + "/Width 2/Height 1" + flag, "\x00\xFF"s);
         Draw(pdf, kRGB + "/Width 1/Height 1/SMask " + mask, "abc");
       }},
      {"inline image",
       [](CPdfBuilder& pdf, const std::string& flag) {
         pdf.AddPage("q 100 0 0 100 0 0 cm BI /W 1/H 1/BPC 8/CS/RGB"s + (flag.empty() ? "" : "/I true") +
                     " ID abc EI Q");
       }},
      {"image of a pattern",
       [](CPdfBuilder& pdf, const std::string& flag) {
         const std::string image = pdf.AddStream(kRGB + "/Width 1/Height 1" + flag, "abc");
         const std::string tiling =
             AddTiling(pdf, "/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<</XObject<</I " + image + ">>>>",
                       "q 10 0 0 10 0 0 cm /I Do Q");
         pdf.AddPage("/Pattern cs /P scn 0 0 100 100 re f", "/Pattern<</P " + tiling + ">>");
       }},
      {"image of an appearance",
       [](CPdfBuilder& pdf, const std::string& flag) {
         const std::string image = pdf.AddStream(kRGB + "/Width 1/Height 1" + flag, "abc");
         const std::string form =
             pdf.AddStream("/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</I " + image + ">>>>", "/I Do");
         pdf.AddPage({}, {}, "/Annots[<</Type/Annot/Subtype/Square/F 4/Rect[0 0 50 50]/AP<</N " + form + ">>>>]");
       }},
  };
  for (const auto& [name, page] : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      for (const bool interpolated : {true, false}) {
        SCOPED_TRACE(name + (target == ePDFA1b ? " at 1b" : " at 2b") + (interpolated ? "" : " without"));
        CPdfBuilder pdf;
        page(pdf, interpolated ? "/Interpolate true" : "");
        const CConvertedPage out(pdf, target);
        EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
        EXPECT_EQ(out.Logged("- The value of the key Interpolate is true but must be false."), interpolated)
            << out.Log();
        EXPECT_FALSE(out.Shows("/I true")) << out.Log();
        EXPECT_EQ(out.Bytes().find("/Interpolate"), std::string::npos);
      }
    }
  }
}

TEST(ImageRules, KeepAColorKeyCutToTheSamples) {
  const struct {
    std::string mask, kept;
  } cases[] = {
      {"[0 255 0 255 0 255]", "[0 255 0 255 0 255]"},
      // Readers mask the same samples with the ranges cut to them.
      {"[0 256 0 255 0 255]", "[0 255 0 255 0 255]"},
      {"[200 400 -5 300 0 255]", "[200 255 0 255 0 255]"},
      // Readers take the first ranges of a key that has more than one for each component.
      {"[1 2 3 4 5 6 7 8]", "[1 2 3 4 5 6]"},
      // A key that masks no sample, and one that does not fit the space.
      {"[300 400 0 255 0 255]", ""},
      {"[0 255 0 255]", ""},
  };
  for (const auto& [mask, kept] : cases) {
    CPdfBuilder pdf;
    const CConvertedPage out(Draw(pdf, kRGB + "/Width 1/Height 1/Interpolate true/Mask" + mask, "abc"));
    const CObjectPtr image = out.Resource("XObject", "I");
    EXPECT_EQ(image.Has("Mask") ? WithoutBlanks(SyntaxOf(image["Mask"])) : "", WithoutBlanks(kept)) << mask;
    EXPECT_FALSE(image.Has("Interpolate"));
  }
  // A palette image with one range too many keeps the masked index, as both readers draw it.
  CPdfBuilder pdf;
  const std::string image = pdf.AddStream(
      "/Subtype/Image/Width 3/Height 1/BitsPerComponent 8/ColorSpace[/Indexed/DeviceRGB 2<ff000000ff000000ff>]"
      "/Mask[1 1 2 2]",
      std::string("\0\1\2", 3));
  pdf.AddPage("0.5 g 0 0 200 200 re f q 150 0 0 50 20 20 cm /I Do Q", "/XObject<</I " + image + ">>");
  const CConvertedPage out(pdf);
  EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Resource("XObject", "I")["Mask"])), "[11]");
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
}

// Readers apply neither the SMask nor the Mask of a soft mask, so an image that is its own soft mask, or whose soft
// mask leads back to it through such entries, is drawn once through that mask, in its own colours. The output writes
// the mask as a copy without those entries, since the cycle fails the analysis.
TEST(ImageRules, AnImageThatIsItsOwnSoftMaskIsMaskedByACopyOfItsSamples) {
  constexpr std::string_view kSize = "/Subtype/Image/Width 16/Height 16/BitsPerComponent 8";
  std::string rows, columns, colours;
  for (int y = 0; y < 16; ++y) rows += std::string(16, static_cast<char>(y * 16));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) columns += static_cast<char>(x * 16);
  }
  for (int i = 0; i < 16 * 16; ++i) colours += {static_cast<char>(i), static_cast<char>(255 - i), '\x80'};
  const struct {
    std::string_view decode;
    // The keys by which the soft mask, and each image it names, lead on; the last names the image.
    std::vector<std::string_view> chain;
    bool colour;
    // The last key leads back to the soft mask of the image rather than to the image.
    bool closesOnMask = false;
  } cases[] = {{"", {}, false},
               {"/Decode[1 0]", {}, false},
               {"", {"SMask"}, false},
               {"", {"SMask"}, true},
               {"", {"SMask", "SMask"}, true},
               {"", {"Mask"}, true},
               {"", {"SMask", "Mask"}, false},
               {"", {"Mask"}, true, true},
               {"", {"Mask", "SMask"}, true, true}};
  for (const auto& [decode, chain, colour, closesOnMask] : cases) {
    std::string trace(decode);
    for (const std::string_view key : chain) trace += " through " + std::string(key);
    SCOPED_TRACE(trace + (colour ? " in colour" : "") + (closesOnMask ? " to the mask" : ""));
    CPdfBuilder pdf;
    const std::string image = pdf.Reserve();
    std::vector<std::string> masks;
    for (size_t i = 0; i < chain.size(); ++i) masks.push_back(pdf.Reserve());
    masks.push_back(image);
    const std::string space = colour ? "/ColorSpace/DeviceRGB" : "/ColorSpace/DeviceGray";
    pdf.Set(image, CPdfBuilder::Stream(std::string(kSize) + space + std::string(decode) + "/SMask " + masks[0],
                                       colour ? colours : rows));
    for (size_t i = 0; i < chain.size(); ++i) {
      const std::string& next = closesOnMask && i + 1 == chain.size() ? masks[0] : masks[i + 1];
      pdf.Set(masks[i],
              CPdfBuilder::Stream(std::string(kSize) + "/ColorSpace/DeviceGray/" + std::string(chain[i]) + " " + next,
                                  columns));
    }
    pdf.AddPage("1 0 0 rg 0 0 200 200 re f 150 0 0 150 20 20 cm /I Do", "/XObject<</I " + image + ">>");
    const CConvertedPage out(pdf, ePDFA2b);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const CObjectPtr drawn = out.Resource("XObject", "I");
    if (colour) {
      EXPECT_FALSE(drawn["ColorSpace"].EqualsName("DeviceGray"));
    }
    const CObjectPtr written = drawn["SMask"];
    ASSERT_TRUE(written.IsStream());
    EXPECT_FALSE(written.Has("SMask"));
    EXPECT_FALSE(written.Has("Mask"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
  }

  // The soft mask of a stencil mask is left out, so an image that is the soft mask of its own stencil mask is none.
  CPdfBuilder pdf;
  const std::string image = pdf.Reserve(), stencil = pdf.Reserve();
  pdf.Set(image, CPdfBuilder::Stream(std::string(kSize) + "/ColorSpace/DeviceRGB/Mask " + stencil, colours));
  pdf.Set(stencil,
          CPdfBuilder::Stream("/Subtype/Image/Width 8/Height 8/ImageMask true/SMask " + image, std::string(8, '\x0F')));
  pdf.AddPage("150 0 0 150 20 20 cm /I Do", "/XObject<</I " + image + ">>");
  const CConvertedPage out(pdf, ePDFA2b);
  EXPECT_FALSE(out.Resource("XObject", "I")["ColorSpace"].EqualsName("DeviceGray"));
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));

  // A soft mask that is drawn as an image too keeps its stencil mask there, though that stencil names it as its soft
  // mask: the copy of the stencil leaves that out, so no cycle remains.
  CPdfBuilder shared;
  const std::string masked = shared.Reserve(), mask = shared.Reserve(), cut = shared.Reserve();
  shared.Set(masked, CPdfBuilder::Stream(std::string(kSize) + "/ColorSpace/DeviceRGB/SMask " + mask, colours));
  shared.Set(mask, CPdfBuilder::Stream(std::string(kSize) + "/ColorSpace/DeviceGray/Mask " + cut, columns));
  shared.Set(cut, CPdfBuilder::Stream("/Subtype/Image/Width 16/Height 16/ImageMask true/SMask " + mask,
                                      std::string(16, '\xFF') + std::string(16, '\x00')));
  shared.AddPage("0 1 0 rg 0 0 400 200 re f q 150 0 0 150 20 20 cm /I Do Q q 150 0 0 150 220 20 cm /M Do Q",
                 "/XObject<</I " + masked + "/M " + mask + ">>");
  const CConvertedPage both(shared, ePDFA2b);
  // The stencil is only a Mask, where readers do not apply its soft mask, so nothing is lost.
  EXPECT_EQ(both.Result(), TConversionResult::Success) << both.Log();
  EXPECT_TRUE(both.Resource("XObject", "M")["Mask"].IsStream());
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(shared.Build()), both.Render()));
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(shared.Build()), Support::RenderWithMuPdf(both.Bytes())));
}

// An image that content draws is the soft mask of another image too. Readers draw it in its own space where it is
// drawn, and take its samples as gray where it is a soft mask, so where the two differ each use has its copy; a gray
// image serves both. Its stencil Mask may name it as its soft mask, which no reader applies.
TEST(ImageRules, AnImageDrawnAndUsedAsASoftMaskHasACopyForEachUse) {
  constexpr std::string_view kSize = "/Subtype/Image/Width 16/Height 16/BitsPerComponent 8";
  std::string gray, colours;
  for (int i = 0; i < 16 * 16; ++i) {
    gray += static_cast<char>((i % 16) * 16);
    colours += {static_cast<char>(i), static_cast<char>(255 - i), '\x80'};
  }
  for (const bool colour : {false, true}) {
    for (const bool withStencil : {false, true}) {
      for (const bool maskedFirst : {false, true}) {
        SCOPED_TRACE(std::string(colour ? "RGB" : "gray") + (withStencil ? " with a stencil" : "") +
                     (maskedFirst ? ", the masked image drawn first" : ""));
        CPdfBuilder pdf;
        const std::string drawn = pdf.Reserve(), stencil = pdf.Reserve();
        const std::string space = colour ? "/ColorSpace/DeviceRGB" : "/ColorSpace/DeviceGray";
        pdf.Set(drawn, CPdfBuilder::Stream(std::string(kSize) + space + (withStencil ? "/Mask " + stencil : ""),
                                           colour ? colours : gray));
        pdf.Set(stencil, CPdfBuilder::Stream("/Subtype/Image/Width 16/Height 16/ImageMask true/SMask " + drawn,
                                             std::string(16, '\xFF') + std::string(16, '\x00')));
        const std::string masked = pdf.AddStream(std::string(kSize) + "/ColorSpace/DeviceRGB/SMask " + drawn, colours);
        const std::string first = "q 150 0 0 150 20 20 cm /A Do Q ", second = "q 150 0 0 150 220 20 cm /B Do Q ";
        pdf.AddPage("0 1 0 rg 0 0 400 200 re f " + (maskedFirst ? second + first : first + second),
                    "/XObject<</A " + drawn + "/B " + masked + ">>");
        const CConvertedPage out(pdf, ePDFA2b);
        EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
        const CObjectPtr image = out.Resource("XObject", "A"), softMask = out.Resource("XObject", "B")["SMask"];
        EXPECT_TRUE(softMask["ColorSpace"].EqualsName("DeviceGray"));
        EXPECT_EQ(image["ColorSpace"].EqualsName("DeviceGray"), !colour);
        EXPECT_EQ(image.GetObjNumber() == softMask.GetObjNumber(), !colour);
        EXPECT_EQ(image["Mask"].IsStream(), withStencil);
        // Poppler draws no soft mask in RGB, where MuPDF takes it as gray, as the copy now says.
        if (!colour) {
          EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
        }
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
      }
    }
  }
}

// A gray image drawn under a transfer function is the soft mask of another image too, and one copy serves both. Readers
// apply no transfer function to a soft mask, so that copy takes none, whichever use comes first; its removal where the
// image is drawn is reported.
TEST(ImageRules, ASoftMaskDrawnUnderATransferFunctionKeepsItsSamples) {
  std::string gray;
  for (int i = 0; i < 16 * 16; ++i) gray += static_cast<char>((i % 16) * 16);
  for (const bool drawnFirst : {true, false}) {
    CPdfBuilder pdf;
    const std::string drawn = pdf.AddStream(kGray + "/Width 16/Height 16", gray);
    const std::string masked =
        pdf.AddStream(kRGB + "/Width 16/Height 16/SMask " + drawn, std::string(16 * 16 * 3, '\x80'));
    const std::string first = "q /T gs 9 0 0 9 0 0 cm /A Do Q ", second = "q 9 0 0 9 20 0 cm /B Do Q ";
    pdf.AddPage(drawnFirst ? first + second : second + first,
                "/ExtGState<</T<</TR " + kInvert + ">>>>/XObject<</A " + drawn + "/B " + masked + ">>");
    const CConvertedPage out(pdf, ePDFA2b);
    EXPECT_TRUE(out.Log().find("Removed transfer function") != std::string::npos) << out.Log();
    EXPECT_EQ(DataOf(out.Resource("XObject", "B")["SMask"]), gray) << drawnFirst;
  }
}

// At PDF/A-1 a box beyond the largest number would cut away most of what the form draws through a cm. Its space is
// scaled down to fit, which draws the same; a form that paints with a pattern, whose space would move, keeps the cut
// and reports it.
TEST(FormRules, ABoxBeyondTheLargestNumberOfPart1IsFittedByScalingTheFormSpace) {
  constexpr std::string_view kSquares = "100 0 0 100 0 0 cm 1 0 0 rg 0 0 600 600 re f 0 0 1 rg 400 400 600 600 re f";
  const std::array<std::string, 3> cases[] = {
      {"q 0.002 0 0 0.002 0 0 cm /X Do Q", "/BBox[0 0 100000 100000]", "[10 0 0 10 0 0]"},
      {"/X Do", "/BBox[-100000 -100000 100000 100000]/Matrix[0.001 0 0 0.001 100 100]", "[0.01 0 0 0.01 100 100]"},
      {"q 0.0002 0 0 0.0002 0 0 cm /X Do Q", "/BBox[0 0 1000000 1000000]", "[100 0 0 100 0 0]"},
  };
  for (const auto& [page, entries, written] : cases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    pdf.AddPage(page, "/XObject<</X " + pdf.AddStream("/Subtype/Form" + entries, std::string(kSquares)) + ">>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const CObjectPtr form = out.Resource("XObject", "X");
    EXPECT_EQ(WithoutBlanks(SyntaxOf(form["Matrix"])), WithoutBlanks(written));
    for (const double number : form["BBox"].GetRealValues()) EXPECT_LE(std::abs(number), 32767);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
  }

  // A pattern paints in the space of the form, which keeps its box: in integers, which PDF/A-1 holds to 32 bits. So
  // does a box of the 16-bit extremes that writers give one without bounds, wherever it is drawn.
  for (const std::string_view box : {"[0 0 100000 100000]", "[-32768 -32768 32768 32768]"}) {
    SCOPED_TRACE(box);
    CPdfBuilder pdf;
    const std::string tiling = AddTiling(pdf, "/BBox[0 0 9 9]/XStep 9/YStep 9", "0 1 0 rg 0 0 5 5 re f");
    pdf.AddPage(
        "q 0.002 0 0 0.002 0 0 cm /X Do Q 20 0 0 20 0 0 cm 1 0 0 1 -32760 -32760 cm /X Do",
        "/XObject<</X " +
            pdf.AddStream("/Subtype/Form/BBox" + std::string(box) + "/Resources<</Pattern<</P " + tiling + ">>>>",
                          std::string(kSquares) + " /Pattern cs /P scn 0 0 9 9 re f 32760 32760 8 8 re f") +
            ">>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const CObjectPtr form = out.Resource("XObject", "X");
    EXPECT_FALSE(form.Has("Matrix"));
    EXPECT_EQ(WithoutBlanks(SyntaxOf(form["BBox"])), WithoutBlanks(std::string(box)));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }

  // A real of such a box beyond 32767 loses its fraction, and the strip it cuts off is reported.
  {
    CPdfBuilder pdf;
    const std::string tiling = AddTiling(pdf, "/BBox[0 0 9 9]/XStep 9/YStep 9", "0 1 0 rg 0 0 5 5 re f");
    pdf.AddPage(
        "q 0.002 0 0 0.002 0 0 cm /X Do Q",
        "/XObject<</X " +
            pdf.AddStream("/Subtype/Form/BBox[0 0 100000.5 100000.5]/Resources<</Pattern<</P " + tiling + ">>>>",
                          std::string(kSquares)) +
            ">>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("Clip number value")) << out.Log();
  }

  // A Matrix of integers beyond 32767 is kept, and moves nothing; one beyond the integers is cut, and reported, at
  // PDF/A-1, and kept as a real later (ISO 19005-2, 6.1.13). So is a real beyond 32767 that PDF/A-1 writes without its
  // fraction, which moves the form by that fraction times the scale of the content that draws it.
  for (const auto& [matrix, clipped] :
       {std::pair("[500 0 0 500 40000 0]", false), std::pair("[40000 0 0 1 0 0]", false),
        std::pair("[1 0 0 1 3000000000 0]", true), std::pair("[3000000000.5 0 0 3000000000.5 0 0]", true),
        std::pair("[1 0 0 1 40000.5 0]", true)}) {
    SCOPED_TRACE(matrix);
    CPdfBuilder moved;
    moved.AddPage("q 0.002 0 0 0.002 0 0 cm /X Do Q",
                  "/XObject<</X " +
                      moved.AddStream("/Subtype/Form/BBox[0 0 100 100]/Matrix" + std::string(matrix),
                                      "1 0 0 rg 0 0 100 100 re f") +
                      ">>");
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      const bool cut = clipped && level == ePDFA1b;
      const CConvertedPage out(moved, level);
      EXPECT_EQ(out.Logged("Clip number value that exceeds the allowed maximum."), cut) << out.Log();
      if (cut) continue;
      std::vector<double> given;
      std::istringstream numbers(std::string(matrix).substr(1));
      for (double number = 0; numbers >> number;) given.push_back(number);
      EXPECT_EQ(out.Resource("XObject", "X")["Matrix"].GetRealValues(), given);
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(moved.Build()), out.Render()));
    }
  }
}

// From PDF/A-2 on the box of a form or a tiling pattern beyond the integers keeps its value as reals (ISO 19005-2,
// 6.1.13): cut at the integers, the box of one that a Matrix scales down would clip what it draws, and without a word.
// PDF/A-1 cuts it and says so.
TEST(FormRules, ABoxBeyondTheIntegersIsKeptFromPart2) {
  constexpr std::string_view kBox = "[-5000000000 -5000000000 5000000000 5000000000]";
  constexpr std::string_view kCover = "-5000000000 -5000000000 10000000000 10000000000 re f";
  CPdfBuilder forms;
  forms.AddPage("/X Do",
                "/XObject<</X " +
                    forms.AddStream("/Subtype/Form/Matrix[0.00000002 0 0 0.00000002 100 100]/BBox" + std::string(kBox),
                                    std::string(kCover)) +
                    ">>");
  CPdfBuilder tilings;
  const std::string tiling = AddTiling(
      tilings,
      "/Matrix[0.00000002 0 0 0.00000002 0 0]/BBox[0 0 5000000000 5000000000]/XStep 10000000000/YStep 10000000000",
      "0 0 5000000000 5000000000 re f");
  tilings.AddPage("/Pattern cs /P scn 0 0 200 200 re f", "/Pattern<</P " + tiling + ">>");
  for (const auto& [pdf, category, name] : {std::tuple(&forms, "XObject", "X"), std::tuple(&tilings, "Pattern", "P")}) {
    SCOPED_TRACE(category);
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      const CConvertedPage out(*pdf, level);
      EXPECT_EQ(out.Logged("Clip number value that exceeds the allowed maximum."), level == ePDFA1b) << out.Log();
      if (level == ePDFA1b) continue;
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      const CObjectPtr object = out.Resource(category, name);
      EXPECT_EQ(WithoutBlanks(SyntaxOf(object["BBox"])).find("2147483647"), std::string::npos) << SyntaxOf(object);
      for (const std::string_view key : {"XStep", "YStep"}) {
        if (object.Has(key)) {
          EXPECT_EQ(object[key].GetRealValue(), 1e10);
        }
      }
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf->Build()), out.Render()));
    }
  }
}

// The default resources of the interactive form draw nothing themselves, so the cut Matrix of a form that only they
// hold changes nothing that readers show; one that a page draws as well is reported there. Only PDF/A-1 cuts it.
TEST(FormRules, AMatrixBeyondTheIntegersOfAFormThatNothingDrawsIsCutWithoutAReport) {
  for (const bool isDrawn : {false, true}) {
    SCOPED_TRACE(isDrawn);
    CPdfBuilder pdf;
    const std::string form =
        pdf.AddStream("/Subtype/Form/BBox[0 0 1 1]/Matrix[3000000000.5 0 0 3000000000.5 0 0]", "1 0 0 rg 0 0 1 1 re f");
    pdf.AddPage(isDrawn ? "q 0.0000001 0 0 0.0000001 0 0 cm /X Do Q" : "0 0 1 rg 0 0 10 10 re f",
                isDrawn ? "/XObject<</X " + form + ">>" : "");
    pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</XObject<</X " + form + ">>>>>>");
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Logged("Clip number value that exceeds the allowed maximum."), isDrawn && level == ePDFA1b)
          << out.Log();
    }
  }
}

// Readers fit the box of an appearance, as its Matrix maps it, into the rectangle of the annotation, so at PDF/A-1 a
// Matrix beyond the largest number is scaled along the axes of the mapped box, and its translation left out, which
// draws the same.
TEST(FormRules, AnAppearanceMatrixBeyondTheLargestNumberOfPart1IsFittedToTheRectangle) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[1 0 0 1 40000 -50000]", "[1 0 0 1 0 0]"},
      {"[40000 0 0 1 0 0]", "[32767 0 0 1 0 0]"},
      {"[40000 50000 1 1 50 50]", "[32767 32767 0.819175 0.65534 40.95875 32.767]"},
  };
  for (const auto& [matrix, written] : cases) {
    SCOPED_TRACE(matrix);
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 100 20]/Matrix" + std::string(matrix),
                                                 "0 0 1 rg 0 0 100 20 re f 1 0 0 rg 0 0 30 10 re f");
    pdf.AddPage("", "", "/Annots[<</Type/Annot/Subtype/Square/F 4/Rect[50 50 250 90]/AP<</N " + appearance + ">>>>]");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Annotation()["AP"]["N"]["Matrix"])), WithoutBlanks(std::string(written)));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
  }
}

// ISO 32000-1, table 95: a form's box is four numbers and its Matrix six. Readers take the numbers of an array of
// fewer elements, or of others, first and 0 for the rest, and the identity for a Matrix that is no array; the output is
// drawn as they draw the input. They take the first numbers of a longer array, which is kept.
TEST(FormRules, ABoxOrMatrixOfOtherNumbersIsWrittenAsReadersTakeIt) {
  const std::array<std::string, 3> cases[] = {
      {"Matrix", "[0.5 0 0 0.5]", "[0.5 0 0 0.5 0 0]"},
      {"Matrix", "[0.5 0 0]", "[0.5 0 0 0 0 0]"},
      {"Matrix", "[0.5 0 0 0.5 10 10 3]", "[0.5 0 0 0.5 10 10 3]"},
      {"Matrix", "[0.5 0 0 0.5 (x) 10]", "[0.5 0 0 0.5 0 10]"},
      {"Matrix", "/Foo", ""},
      {"BBox", "[0 0 100]", "[0 0 100 0]"},
      {"BBox", "[0 0 100 (x)]", "[0 0 100 0]"},
      {"BBox", "[0 0 50 50 7]", "[0 0 50 50 7]"},
  };
  for (const auto& [key, value, written] : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(key + " " + value + " " + std::to_string(target));
      CPdfBuilder pdf;
      std::string entries = "/Type/XObject/Subtype/Form/" + key + value;
      if (key != "BBox") entries += "/BBox[0 0 100 100]";
      pdf.AddPage("q 1 0 0 1 50 50 cm /X Do Q",
                  "/XObject<</X " + pdf.AddStream(entries, "1 0 0 rg 0 0 100 100 re f") + ">>");
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      const CObjectPtr copy = out.Resource("XObject", "X")[key];
      EXPECT_EQ(copy ? WithoutBlanks(SyntaxOf(copy)) : "", WithoutBlanks(written));
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
    }
  }
}

// A soft mask of None is no mask. PDF/A-1 removes one of another name with a report, as any soft mask that is no image.
TEST(ImageRules, ASoftMaskOfNoneIsNoMask) {
  // A null, also a reference to an object that the file lacks, is no entry.
  for (const std::string mask : {"/None", " null", " 999 0 R", "/Foo", "<</Type/Mask>>"}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const CConvertedPage out(Draw(pdf, kGray + "/Width 1/Height 1/SMask" + mask, "a"), target);
      const bool reported = target == ePDFA1b && (mask == "/Foo" || mask == "<</Type/Mask>>");
      SCOPED_TRACE(mask + (target == ePDFA1b ? " at 1b" : " at 2b"));
      EXPECT_EQ(bool(out.Logged("Transparency: Remove image soft-mask.")), reported) << out.Log();
      EXPECT_EQ(out.Result() == TConversionResult::Success, !reported) << out.Log();
      EXPECT_FALSE(out.Resource("XObject", "I").Has("SMask"));
      EXPECT_FALSE(out.Resource("XObject", "I").Has("Mask"));
    }
  }
}

// A stencil mask paints through itself, and keeps no mask of its own, neither one that it has nor one that it refers
// to. A reader may apply its soft mask where content draws it, so that one is reported as removed there; none applies
// it where the stencil is the Mask of an image.
TEST(ImageRules, AStencilMaskHasNoMask) {
  // The keys of the stencil mask, drawn itself or as the Mask of an image, and the removal reported (none where nothing
  // is lost).
  const struct {
    std::string stencilKeys, event;
    bool usedAsMask = false;
    // Content draws it as well, after the image whose Mask it is.
    bool alsoDrawn = false;
  } cases[] = {
      {"/SMask {soft}/Mask[0 0]/ColorSpace/DeviceRGB", "Remove image soft-mask."},
      {"/SMaskInData 1/Filter/JPXDecode", "Remove image soft-mask information of JPEG2000 data."},
      // Data of another kind carry no opacity.
      {"/SMask/None/SMaskInData 1/Mask[0 0]/ColorSpace/DeviceGray", ""},
      {"/SMask {soft}", "", true},
      {"/SMask {soft}", "Remove image soft-mask.", true, true},
  };
  for (const auto& [stencilKeys, event, usedAsMask, alsoDrawn] : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string softMask = pdf.AddStream(kGray + "/Width 2/Height 1", "\x20\xE0");
      std::string keys = stencilKeys;
      if (const size_t at = keys.find("{soft}"); at != std::string::npos) keys.replace(at, 6, softMask);
      const std::string stencil = pdf.AddStream("/Subtype/Image/Width 8/Height 1/ImageMask true" + keys, "\x0F");
      const std::string drawn = usedAsMask ? pdf.AddStream(kGray + "/Width 1/Height 1/Mask " + stencil, "a") : stencil;
      pdf.AddPage(alsoDrawn ? "9 0 0 9 0 0 cm /S Do /T Do" : "9 0 0 9 0 0 cm /S Do",
                  "/XObject<</S " + drawn + "/T " + stencil + ">>");
      const CConvertedPage out(pdf, target);
      if (event.empty()) {
        EXPECT_TRUE(out.Succeeded()) << stencilKeys;
      } else {
        EXPECT_NE(out.Result(), TConversionResult::Success) << stencilKeys;
        EXPECT_TRUE(out.Logged("Transparency: " + event)) << stencilKeys;
      }
      const CObjectPtr written = usedAsMask ? out.Resource("XObject", "S")["Mask"] : out.Resource("XObject", "S");
      EXPECT_TRUE(written["ImageMask"].GetBooleanValue()) << stencilKeys;
      for (const char* key : {"SMask", "Mask", "SMaskInData", "ColorSpace"}) {
        EXPECT_FALSE(written.Has(key)) << stencilKeys << " " << key;
      }
    }
  }
}

// ISO 32000-1, 11.6.5.3: neither the Mask nor the SMask of a soft mask is applied. A stencil mask stays, copied as one;
// any other mask is left out, without a word, for nothing that readers draw changes.
TEST(ImageRules, TheMasksOfASoftMaskAreLeftOutButAStencilMask) {
  const struct {
    std::string masks;
    bool keepsMask;
  } cases[] = {
      {"/Mask {gray}", false},
      {"/SMask {rgb}", false},
      {"/Mask {stencil}", true},
  };
  for (const auto& [masks, keepsMask] : cases) {
    CPdfBuilder pdf;
    std::string entries = masks;
    for (const auto& [name, mask] : {
             std::pair<std::string, std::string>{"{gray}", pdf.AddStream(kGray + "/Width 2/Height 1", "\x20\xE0")},
             {"{rgb}", pdf.AddStream(kRGB + "/Width 1/Height 1", "abc")},
             {"{stencil}",
              pdf.AddStream("/Subtype/Image/Width 8/Height 1/ImageMask true/BitsPerComponent 2", "\x0F\x0F")},
         }) {
      for (size_t at; (at = entries.find(name)) != std::string::npos;) entries.replace(at, name.size(), mask);
    }
    const std::string softMask = pdf.AddStream(kGray + "/Width 2/Height 1" + entries, "\x00\xFF"s);
    const CConvertedPage out(Draw(pdf, kRGB + "/Width 1/Height 1/SMask " + softMask, "abc"), ePDFA2b);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << masks << out.Log();
    const CObjectPtr written = out.Resource("XObject", "I")["SMask"];
    EXPECT_FALSE(written.Has("SMask")) << masks;
    EXPECT_EQ(written.Has("Mask"), keepsMask) << masks;
    if (keepsMask) {
      EXPECT_TRUE(written["Mask"]["ImageMask"].GetBooleanValue()) << masks;
      EXPECT_EQ(written["Mask"]["BitsPerComponent"].GetIntegerValue(), 1) << masks;
    }
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << masks;
  }
}

// An XObject without Subtype that has a Width is copied as an image, whose Mask is checked as any image's.
TEST(ImageRules, AMaskOfTheWrongKindIsLeftOutOfAnImageWithoutSubtype) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string mask = pdf.AddStream(kGray + "/Width 2/Height 1", "\x20\xE0");
    const CConvertedPage out(Draw(pdf, "/ColorSpace/DeviceGray/BitsPerComponent 8/Width 1/Height 1/Mask " + mask, "a"),
                             target);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The key ImageMask is inconsistent with the key Mask of referring image."))
        << out.Log();
    const CObjectPtr image = out.Resource("XObject", "I");
    EXPECT_TRUE(image["Subtype"].EqualsName("Image"));
    EXPECT_FALSE(image.Has("Mask"));
  }
}

// A Mask that is an image but no stencil mask is left out; readers apply it as a soft mask, so that is reported unless
// a soft mask of the image overrides it. A soft mask that is no image, which readers pass over, is left out in silence.
TEST(ImageRules, AMaskOfTheWrongKindIsLeftOut) {
  const std::vector<CImageKeysCase> cases = {
      {"/Mask {gray}", true},
      {"/Mask {stencil}", false},
      {"/Mask {gray}/SMask {gray}", false},
      {"/SMask<</Type/Mask/S/Luminosity>>", false},
  };
  ForEachImageKeysCaseAtBothLevels(cases, [](const CImageKeysCase& test, TPDFCompliance target) {
    const auto& [keys, reported] = test;
    // PDF/A-1 reports the removal of every soft mask.
    if (target == ePDFA1b && keys.starts_with("/SMask")) return;
    CPdfBuilder pdf;
    std::string entries = keys;
    for (const auto& [name, mask] :
         {std::pair<std::string, std::string>{"{gray}", pdf.AddStream(kGray + "/Width 2/Height 1", "\x20\xE0")},
          {"{stencil}", pdf.AddStream("/Subtype/Image/Width 8/Height 1/ImageMask true", "\x0F")}}) {
      for (size_t at; (at = entries.find(name)) != std::string::npos;) entries.replace(at, name.size(), mask);
    }
    const CConvertedPage out(Draw(pdf, kGray + "/Width 1/Height 1" + entries, "a"), target);
    const std::string row = keys + (target == ePDFA1b ? " at 1b" : " at 2b");
    EXPECT_EQ(bool(out.Logged("Corrupt: The key ImageMask is inconsistent with the key Mask of referring image.")),
              reported)
        << row << out.Log();
    const CObjectPtr image = out.Resource("XObject", "I");
    if (reported) {
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << row;
    } else {
      EXPECT_TRUE(out.Succeeded()) << row << out.Log();
    }
    EXPECT_EQ(image.Has("Mask"),
              keys == "/Mask {stencil}" || (target == ePDFA1b && keys.find("/SMask") != std::string::npos))
        << row;
    if (image.Has("Mask")) {
      EXPECT_TRUE(image["Mask"]["ImageMask"].GetBooleanValue()) << row;
    }
    EXPECT_EQ(image.Has("SMask"), target == ePDFA2b && keys.find("/SMask {gray}") != std::string::npos) << row;
  });
}

// Readers differ on a Decode that is no array of numbers and on an ImageMask that is no boolean: some draw nothing of
// the image, others a Decode of their own making. The copy draws the samples without the entry, which stays out of
// the output as the analysis would reject it, and reports the damage. A thumbnail keeps no ImageMask at all.
TEST(ImageRules, ADecodeOrImageMaskOfAnotherKindIsLeftOutAndReported) {
  enum class TUse { Image, SoftMask, Thumbnail };
  constexpr std::string_view kUseNames[] = {" in an image", " in a soft mask", " in a thumbnail"};
  const struct {
    std::string entry, key, logged;
  } cases[] = {
      {"/Decode[/A/B]", "Decode", "Corrupt: The value of the key Decode[0] must be of type number."},
      {"/Decode[1 (0)]", "Decode", "Corrupt: The value of the key Decode[1] must be of type number."},
      {"/Decode 1", "Decode", "Corrupt: The value of the key Decode must be of type array."},
      {"/ImageMask 1", "ImageMask", "Corrupt: The value of the key ImageMask must be of type boolean."},
      {"/ImageMask(true)", "ImageMask", "Corrupt: The value of the key ImageMask must be of type boolean."},
      {"/Decode[1 0]", "Decode", {}},
      {"/ImageMask false", "ImageMask", {}},
  };
  for (const auto& [entry, key, logged] : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      for (const TUse use : {TUse::Image, TUse::SoftMask, TUse::Thumbnail}) {
        // PDF/A-1 makes a stencil mask of a soft mask, and takes no entry of it over.
        if (use == TUse::SoftMask && target == ePDFA1b) continue;
        if (use == TUse::Thumbnail && key == "ImageMask") continue;
        CPdfBuilder pdf;
        const std::string row =
            entry + std::string(kUseNames[static_cast<int>(use)]) + (target == ePDFA1b ? " at 1b" : " at 2b");
        const std::string samples = "\x20\xE0", entries = kGray + "/Width 2/Height 1";
        if (use == TUse::Thumbnail) {
          pdf.AddPage("0 0 10 10 re f", {}, "/Thumb " + pdf.AddStream(entries + entry, samples));
        } else if (use == TUse::SoftMask) {
          Draw(pdf, entries + "/SMask " + pdf.AddStream(entries + entry, samples), samples);
        } else {
          Draw(pdf, entries + entry, samples);
        }
        const CConvertedPage out(pdf, target);
        if (logged.empty()) {
          EXPECT_TRUE(out.Succeeded()) << row << out.Log();
          continue;
        }
        EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << row << out.Log();
        EXPECT_TRUE(out.Logged(logged)) << row << out.Log();
        const CObjectPtr copy = use == TUse::Thumbnail ? out.Page()["Thumb"] : out.Resource("XObject", "I");
        EXPECT_FALSE((use == TUse::SoftMask ? copy["SMask"] : copy).Has(key)) << row;
      }
    }
  }
}

// The abbreviations of inline images are not allowed in an image XObject, its soft mask or its stencil mask. Readers
// take one where the full key is missing, so it is written out there, and left out where the full key overrules it.
TEST(ImageRules, WriteOutTheAbbreviationsOfInlineImages) {
  const struct {
    std::string image, samples, softMask = {}, mask = {};
    std::vector<std::string> written;
  } cases[] = {
      {"/Subtype/Image/W 2/H 1/BPC 8/CS/G/D[1 0]", "\x20\xE0", {}, {}, {"Width", "Height", "ColorSpace", "Decode"}},
      {"/Subtype/Image/Width 8/Height 1/IM true/CS/G", "\x0F", {}, {}, {"ImageMask"}},
      {kGray +
           "/Width 2/Height 1/Decode[0 1]/ImageMask false/Interpolate false/W 1/H 9/BPC 1/CS/RGB/D[1 0]/IM true/I true",
       "\x20\xE0",
       {},
       {},
       {"Decode"}},
      {kGray + "/Width 2/Height 1", "\x20\xE0", "/Subtype/Image/W 2/H 1/BPC 8/CS/G/D[1 0]", {}, {}},
      {kGray + "/Width 2/Height 1", "\x20\xE0", {}, "/Subtype/Image/Width 8/Height 1/IM true/D[1 0]", {}},
  };
  for (const auto& [image, samples, softMask, mask, written] : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      std::string entries = image;
      if (!softMask.empty()) entries += "/SMask " + pdf.AddStream(softMask, "\x00\xFF"s);
      if (!mask.empty()) entries += "/Mask " + pdf.AddStream(mask, "\x0F");
      const CConvertedPage out(Draw(pdf, entries, samples), target);
      const std::string row = entries + (target == ePDFA1b ? " at 1b" : " at 2b");
      EXPECT_TRUE(out.Succeeded()) << row << out.Log();
      const CObjectPtr copy = out.Resource("XObject", "I");
      for (const CObjectPtr& stream : {copy, copy["SMask"], copy["Mask"]}) {
        for (const char* key : {"W", "H", "BPC", "CS", "D", "I", "IM"}) EXPECT_FALSE(stream.Has(key)) << key << row;
      }
      for (const std::string& key : written) EXPECT_TRUE(copy.Has(key)) << key << row;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())))
          << row;
    }
  }
}

// An image that is no stencil mask and holds no JPEG 2000 data needs a colour space. One without, or whose space is a
// name of none or no name or array at all, is written in DeviceGray, as PDF/A reads it and as every soft mask is, and
// the repair is reported.
TEST(ImageRules, WithoutAColorSpaceAreShownInGray) {
  for (const std::string space : {"", "/ColorSpace/Foo", "/ColorSpace[/Foo]", "/ColorSpace/Pattern", "/ColorSpace 5",
                                  "/ColorSpace(DeviceRGB)", "/ColorSpace[]"}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string softMask =
          pdf.AddStream("/Subtype/Image/BitsPerComponent 8/Width 2/Height 1" + space, "\x20\xE0");
      const CConvertedPage out(
          Draw(pdf, "/Subtype/Image/BitsPerComponent 8/Width 2/Height 1/SMask " + softMask + space, "ab"), target);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << space << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << out.Log();
      const CObjectPtr image = out.Resource("XObject", "I");
      EXPECT_TRUE(image["ColorSpace"][0].EqualsName("CalGray")) << space << target;
      if (target == ePDFA2b) {
        EXPECT_TRUE(image["SMask"]["ColorSpace"].EqualsName("DeviceGray")) << space;
      }
    }
  }
  // A soft mask alone without one is reported too, also where PDF/A-1 makes a stencil mask of it.
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string softMask = pdf.AddStream("/Subtype/Image/BitsPerComponent 8/Width 2/Height 1", "\x20\xE0");
    const CConvertedPage out(Draw(pdf, kGray + "/Width 2/Height 1/SMask " + softMask, "ab"), target);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << target << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << target << out.Log();
  }
}

// A tiling pattern whose cell paints with the pattern itself has no end; readers paint nothing with it there, or give
// up on the page. The cell keeps the rest of what it paints.
TEST(PatternRules, ACellThatPaintsWithItsOwnPatternPaintsNothingWithIt) {
  for (const std::string side : {"scn 10 10 10 10 re f", "SCN 10 10 m 20 20 l S"}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string pattern = pdf.Reserve();
      pdf.Set(pattern, CPdfBuilder::Stream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20"
                                           "/Resources<</Pattern<</P " +
                                               pattern + ">>>>",
                                           "1 0 0 rg 0 0 10 10 re f /Pattern cs /Pattern CS /P " + side));
      pdf.AddPage("/Pattern cs /P scn 10 10 180 180 re f", "/Pattern<</P " + pattern + ">>");
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << side << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: The key Pattern has a value <cyclic reference> which is prohibited."))
          << out.Log();
      const CObjectPtr cell = out.Resource("Pattern", "P");
      EXPECT_FALSE(cell["Resources"]["Pattern"]["P"]) << side;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << side;
    }
  }
}

// The analysis follows 64 nested contents. Builds a page that nests `depth` of them with `build`, at 64 and at 65: the
// first converts whole, the second reports the cut.
void ExpectCutOnlyBeyondTheAnalysisDepth(const std::function<void(CPdfBuilder& pdf, int depth)>& build) {
  for (const auto& [depth, isWhole] : {std::pair{64, true}, {65, false}}) {
    CPdfBuilder pdf;
    build(pdf, depth);
    const CConvertedPage out(pdf, ePDFA2b);
    EXPECT_EQ(out.Result(), isWhole ? TConversionResult::Success : TConversionResult::ConversionErrors)
        << depth << out.Log();
    EXPECT_EQ(bool(out.Logged("Corrupt: The analysis has been stopped.")), !isWhole) << depth << out.Log();
  }
}

// A cell nested deeper than the analysis goes failed the analysis of the output: it paints nothing, which is reported,
// and the cells above it keep what they paint.
TEST(PatternRules, ACellNestedDeeperThanTheAnalysisGoesPaintsNothing) {
  ExpectCutOnlyBeyondTheAnalysisDepth([](CPdfBuilder& pdf, int depth) {
    std::string pattern = AddTiling(pdf, "/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>", "0 0 1 rg 0 0 5 5 re f");
    for (int i = 1; i < depth; ++i) {
      pattern = AddTiling(pdf, "/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<</Pattern<</P " + pattern + ">>>>",
                          "/Pattern cs /P scn 0 0 10 10 re f");
    }
    pdf.AddPage("/Pattern cs /P scn 0 0 100 100 re f", "/Pattern<</P " + pattern + ">>");
  });
}

// Forms and cells count together, as the analysis counts them: a form that a cell draws at that depth is not drawn.
TEST(PatternRules, AFormThatACellDrawsDeeperThanTheAnalysisGoesIsNotDrawn) {
  ExpectCutOnlyBeyondTheAnalysisDepth([](CPdfBuilder& pdf, int depth) {
    std::string content = pdf.AddStream("/Subtype/Form/BBox[0 0 10 10]/Resources<<>>", "0 0 1 rg 0 0 5 5 re f");
    for (int i = 1; i < depth; ++i) {
      content = i % 2 ? AddTiling(pdf, "/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<</XObject<</X " + content + ">>>>",
                                  "/X Do")
                      : pdf.AddStream("/Subtype/Form/BBox[0 0 10 10]/Resources<</Pattern<</P " + content + ">>>>",
                                      "/Pattern cs /P scn 0 0 10 10 re f");
    }
    if (depth % 2) {
      pdf.AddPage("/X Do", "/XObject<</X " + content + ">>");
    } else {
      pdf.AddPage("/Pattern cs /P scn 0 0 100 100 re f", "/Pattern<</P " + content + ">>");
    }
  });
}

// A tiling pattern that lost its stream has no cell: readers paint nothing with it, and the output neither, which
// says that the input was damaged.
TEST(PatternRules, ATilingPatternWithoutAStreamPaintsNothing) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string tiling = "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 20 20]/XStep 20/YStep 20";
    pdf.AddPage("/Pattern cs /P scn 10 10 80 80 re f /Pattern CS /Q SCN 0 0 m 99 99 l S",
                "/Pattern<</P " + pdf.Add("<<" + tiling + "/Resources<<>>>>") + "/Q " +
                    pdf.AddStream(tiling + "/Resources<<>>", "0 0 1 rg 0 0 10 10 re f") + ">>");
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The name P of a pattern dictionary resource is unknown.")) << out.Log();
    EXPECT_FALSE(out.Resource("Pattern", "P"));
    EXPECT_TRUE(out.Resource("Pattern", "Q").IsStream());
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A pattern of no known type, or a tiling pattern without a box for its cell, failed the analysis of the output;
// readers paint nothing with it, and the output neither, which says that the input was damaged.
TEST(PatternRules, APatternOfNoKnownTypeOrATilingPatternWithoutABoxPaintsNothing) {
  struct {
    std::string entries, message;
  } const cases[] = {
      {"/PatternType 1/BBox/Box", "The value of the key BBox must be of type array."},
      {"/PatternType 1", "The key BBox is required but missing."},
      {"/BBox[0 0 20 20]", "The value of the key PatternType is 0 but must be 1 or 2."},
      {"/PatternType 0/BBox[0 0 20 20]", "The value of the key PatternType is 0 but must be 1 or 2."},
      {"/PatternType 3/BBox[0 0 20 20]", "The value of the key PatternType is 3 but must be 1 or 2."},
  };
  const std::string kept = "/Pattern CS /Q SCN 0 0 m 99 99 l S";
  const std::string cell = "/PaintType 1/TilingType 1/XStep 20/YStep 20/Resources<<>>";
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [entries, message] : cases) {
      CPdfBuilder pdf;
      pdf.AddPage("/Pattern cs /P scn 10 10 80 80 re f " + kept,
                  "/Pattern<</P " + pdf.AddStream(entries + cell, "1 0 0 rg 0 0 10 10 re f") + "/Q " +
                      AddTiling(pdf, "/BBox[0 0 20 20]/XStep 20/YStep 20/Resources<<>>", "0 0 1 rg 0 0 10 10 re f") +
                      ">>");
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << entries << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: " + message)) << entries << out.Log();
      EXPECT_FALSE(out.Resource("Pattern", "P")) << entries;
      EXPECT_TRUE(out.Resource("Pattern", "Q").IsStream()) << entries;
      CPdfBuilder unpainted;
      unpainted.AddPage(kept, "/Pattern<</Q " +
                                  AddTiling(unpainted, "/BBox[0 0 20 20]/XStep 20/YStep 20/Resources<<>>",
                                            "0 0 1 rg 0 0 10 10 re f") +
                                  ">>");
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(unpainted.Build()), out.Render())) << entries;
    }
  }
}

// Copied, such a shading failed the analysis of the output; readers paint nothing with it.
TEST(PatternRules,
     AShadingOfNoKnownTypeOrWithoutWhatItsTypeNeedsOrAShadingPatternWithoutOneIsReportedAndPaintsNothing) {
  const std::string axial =
      "/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
  const std::pair<std::string, std::string> cases[] = {
      {"/Pattern<</P<</PatternType 2>>>>", "The key Shading is required but missing."},
      {"/Pattern<</P<</PatternType 2/Shading 7>>>>", "The key Shading is required but missing."},
      {"/Pattern<</P<</PatternType 2/Shading<<" + axial + ">>>>>>", "ShadingType is 0 but must be"},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 9" + axial + ">>>>>>", "ShadingType is 9 but must be"},
      {"/Shading<</S<<>>>>", "ShadingType is 0 but must be"},
      {"/Shading<</S<</ShadingType(2)" + axial + ">>>>", "ShadingType is 0 but must be"},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]>>>>",
       "The key Function is required but missing."},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 3/ColorSpace/DeviceRGB/Function 5>>>>>>",
       "The key Coords is required but missing."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100]/Function<</FunctionType 2/Domain[0 1]/N "
       "1>>>>>>",
       "The key Coords is required but missing."},
      // The function does not fit the space or the inputs of the type, or the space is none that a shading takes.
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]"
       "/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 1/ColorSpace/DeviceGray/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>",
       "The function is invalid."},
      // A function, or one that it is made of, with an array of other values than its key takes.
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]"
       "/Function<</FunctionType 2/Domain[0 1]/C0[1 0/X]/C1[0 0 1]/N 1>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Bounds[]/Encode[0 1]/Functions[<</FunctionType 2/Domain[0 1]/C1[(1)]/N 1>>]>>>>>>",
       "The function is invalid."},
      // Ends of different lengths, one that is no array counting as one value, which poppler paints nothing with.
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]"
       "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1 1/N 1>>>>>>",
       "The function is invalid."},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]"
       "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/N 1>>>>>>>>",
       "The function is invalid."},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]"
       "/Function[<</FunctionType 2/Domain[0 1]/N 1>>]>>>>>>",
       "The function is invalid."},
      // A function, or one that it is made of, without what readers need of its type.
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]"
       "/Function<</FunctionType 2/C0[0]/C1[1]/N 1>>>>>>",
       "The function is invalid."},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]"
       "/Function<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8>>>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Bounds[]/Encode[0 1]/Functions[<</FunctionType 2/Domain[0 1]/C1[1]>>]>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function[<</FunctionType 2/Domain[0 1]"
       "/N 1>> 5 <</FunctionType 2/Domain[0 1]/N 1>>]>>>>",
       "The function is invalid."},
      // A stitching function of no function, or short of the Encode pairs or the bounds of its functions, which
      // readers refuse and the copy does not complete: also one of one function without its empty Bounds, and one that
      // another joins.
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Bounds[]/Encode[]/Functions[]>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Bounds[0.5]/Encode[0 1]/Functions[<</FunctionType 2/Domain[0 1]/N 1>><</FunctionType 2/Domain[0 1]/N 1>>]>>"
       ">>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Bounds[]/Encode<<>>/Functions[<</FunctionType 2/Domain[0 1]/N 1>>]>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Bounds[]/Encode[0 1 0 1]/Functions[<</FunctionType 2/Domain[0 1]/N 1>><</FunctionType 2/Domain[0 1]/N 1>>]>>"
       ">>>>",
       "The function is invalid."},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<<"
       "/FunctionType 3/Domain[0 1]/Bounds[0.3]/Encode[0 1 0 1 0 1]/Functions[" +
           kInvert + kInvert + kInvert + "]>>>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Bounds[]/Encode[0 1]/Functions[<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1 0 1]/Functions[" +
           kInvert + kInvert + "]>>]>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Encode[0 1 0 1]/Functions[<</FunctionType 2/Domain[0 1]/N 1>><</FunctionType 2/Domain[0 1]/N 1>>]>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Encode[0 1]/Functions[<</FunctionType 2/Domain[0 1]/N 1>>]>>>>>>",
       "The function is invalid."},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function[<<"
       "/FunctionType 2/Domain[0 1 0 1]/N 1>><</FunctionType 2/Domain[0 1]/N 1>><</FunctionType 2/Domain[0 1]/N 1>>]>>"
       ">>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function<</FunctionType 3/Domain[0 1]"
       "/Bounds[0.5]/Encode[0 1 0 1]/Functions[<</FunctionType 2/Domain[0 1]/C1[1 0 0]/C0[0 0 0]/N 1>>"
       "<</FunctionType 2/Domain[0 1]/N 1>>]>>>>>>",
       "The function is invalid."},
      // An array of as many functions as the space has components, one of them of more than one output.
      {"/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function[<</FunctionType 2/Domain[0 1]"
       "/C0[0 0]/C1[1 1]/N 1>><</FunctionType 2/Domain[0 1]/N 1>><</FunctionType 2/Domain[0 1]/N 1>>]>>>>",
       "The function is invalid."},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 4/ColorSpace/DeviceGray/BitsPerCoordinate 8"
       "/BitsPerComponent 8/BitsPerFlag 8/Decode[0 100 0 100 0 1]/Function[<</FunctionType 2/Domain[0 1]"
       "/C0[0 0]/C1[1 1]/N 1>>]>>>>>>",
       "The function is invalid."},
      {"/Shading<</S<</ShadingType 2/ColorSpace/Foo/Coords[0 0 100 0]/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>",
       "The color space is invalid."},
      {"/Pattern<</P<</PatternType 2/Shading<</ShadingType 3/ColorSpace/Pattern/Coords[0 0 0 0 0 90]"
       "/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>>>",
       "The key ColorSpace has a value Pattern which is prohibited."},
  };
  for (const auto& [resources, message] : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      pdf.AddPage("/Pattern cs /P scn 10 10 80 80 re f q 0 0 50 50 re W n /S sh Q 1 0 0 rg 100 100 20 20 re f",
                  resources);
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << resources << out.Log();
      EXPECT_TRUE(out.Logged(message)) << resources << out.Log();
      EXPECT_FALSE(out.Resource("Pattern", "P")) << resources;
      EXPECT_FALSE(out.Resource("Shading", "S")) << resources;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << resources;
    }
  }
}

// A page that paints an axial shading of `function`: the shading is kept, or reported as one of an invalid function
// and left out.
void ExpectShadingKeptOrReportedAsInvalid(CPdfBuilder& pdf, const std::string& function, bool isKept,
                                          const std::string& label) {
  pdf.AddPage("/S sh 1 0 0 rg 10 10 20 20 re f",
              "/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function " + function + ">>>>");
  const CConvertedPage out(pdf, ePDFA2b);
  EXPECT_EQ(out.Result(), isKept ? TConversionResult::Success : TConversionResult::ConversionErrors)
      << label << out.Log();
  EXPECT_EQ(bool(out.Logged("The function is invalid.")), !isKept) << label << out.Log();
  EXPECT_EQ(bool(out.Resource("Shading", "S")), isKept) << label;
}

// Nested deeper than a function is read, a stitching function failed the analysis of the output as it did that of the
// input; nested as deep as that, the analysis called it invalid from 33 levels on, where veraPDF and readers take it.
TEST(PatternRules, AShadingWhoseStitchingFunctionsAreBeyondWhatIsReadIsReportedAndPaintsNothing) {
  // Each level lists the one below once or twice.
  for (const auto& [depth, isTwice, isKept] :
       {std::tuple{60, false, true}, {70, false, false}, {16, true, true}, {17, true, false}}) {
    CPdfBuilder pdf;
    std::string function = pdf.Add("<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>");
    for (int i = 1; i < depth; ++i) {
      function = pdf.Add(isTwice ? "<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions[" + function +
                                       " " + function + "]>>"
                                 : "<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1]/Functions[" + function + "]>>");
    }
    ExpectShadingKeptOrReportedAsInvalid(pdf, function, isKept, std::to_string(depth));
  }
}

// A sampled function whose table holds more samples than a function is read with, alone or with the others of a
// stitching function, failed the analysis of the output as it did that of the input; readers paint nothing with it.
TEST(PatternRules, AShadingWhoseSampledTablesAreBeyondWhatIsReadIsReportedAndPaintsNothing) {
  const auto sampled = [](CPdfBuilder& pdf, const std::string& size) {
    return pdf.AddStream("/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/BitsPerSample 8/Size[" + size + "]",
                         std::string(6, '\x80'));
  };
  const auto stitched = [&](CPdfBuilder& pdf, const std::string& size) {
    const std::string part = sampled(pdf, size);
    return pdf.Add("<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions[" + part + " " + part + "]>>");
  };
  // The most read is 2 to the 26th samples, three to an entry of the table.
  const struct {
    std::function<std::string(CPdfBuilder&, const std::string&)> make;
    std::string size;
    bool isKept;
  } cases[] = {
      {sampled, "2", true},          {sampled, "22369621", true},  {sampled, "22369622", false},
      {sampled, "100000000", false}, {stitched, "11184810", true}, {stitched, "11184811", false},
  };
  for (const auto& [make, size, isKept] : cases) {
    CPdfBuilder pdf;
    const std::string function = make(pdf, size);
    ExpectShadingKeptOrReportedAsInvalid(pdf, function, isKept, size);
  }
}

// ISO 32000-1, tables 75, 76, 78 and 79: the Matrix of a pattern or of a function-based shading is six numbers and the
// box of a tiling pattern or a shading four, as for a form. Readers take an element that is no number as 0 and a Matrix
// that is no array as the identity, and pass over a shading's box that is no array. Of an array of fewer numbers MuPDF
// takes them first and 0 for the rest, as both take it of a form, while poppler passes over it; the output is written
// as the first reads it, but for the box of a shading, which only clips: poppler's reading of it loses nothing. Where
// poppler reads the pattern or the shading otherwise, the damage is reported: poppler takes an element of a pattern's
// Matrix that is no number as the identity's, which differs where it scales, and paints no tiling pattern whose BBox
// holds other than four numbers and no function-based shading whose Matrix holds other than six.
TEST(PatternRules, AMatrixOrBoxOfFewerNumbersOrOthersIsWrittenAsReadersTakeIt) {
  const std::string tiling = "/PatternType 1/PaintType 1/TilingType 1/XStep 10/YStep 10";
  const std::string axial =
      "/ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]"
      "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";
  constexpr char kFunction[] = "FUNCTION";
  const std::string functionBased = "/ShadingType 1/ColorSpace/DeviceRGB/Domain[0 100 0 100]/Function FUNCTION";
  const struct {
    std::string entries, key, written;
    bool popplerAgrees = true, muPdfAgrees = true;
    const char* logged = nullptr;
  } cases[] = {
      {tiling + "/BBox[0 0 10 10]/Matrix[2 0 0 2 0 (x)]", "Matrix", "[2 0 0 2 0 0]", true},
      {tiling + "/BBox[0 0 10 10]/Matrix[2/x 0 2 3 0]", "Matrix", "[2 0 0 2 3 0]", true},
      {tiling + "/BBox[0 0 10 10]/Matrix/Foo", "Matrix", "", true},
      {tiling + "/BBox[0 0 10 10]/Matrix[2 0 0 2]", "Matrix", "[2 0 0 2 0 0]", false, true,
       "* Corrupt: The Matrix array has 4 but must have 6 elements."},
      {tiling + "/BBox[0 0 10 10]/Matrix[/x 0 0 1 0 0]", "Matrix", "[0 0 0 1 0 0]", false, true,
       "* Corrupt: The value of the key Matrix[0] must be of type number."},
      {tiling + "/BBox[0 0 10 10]/Matrix[2 0 0 2 0 0 5]", "Matrix", "[2 0 0 2 0 0 5]", true},
      {tiling + "/BBox[0 0 10]", "BBox", "[0 0 10 0]", false, true,
       "* Corrupt: The BBox array has 3 but must have 4 elements."},
      {tiling + "/BBox[0 0(10)10]", "BBox", "[0 0 0 10]", false, true,
       "* Corrupt: The value of the key BBox[2] must be of type number."},
      {tiling + "/BBox[0 0 10 10/x]", "BBox", "[0 0 10 10]", false, true,
       "* Corrupt: The value of the key BBox[4] must be of type number."},
      {"/PatternType 2/Shading<<" + axial + ">>/Matrix[2 0 0 2 0 (x)]", "Matrix", "[2 0 0 2 0 0]", true},
      {"/PatternType 2/Shading<<" + axial + ">>/Matrix/Foo", "Matrix", "", true},
      {"/PatternType 2/Shading<<" + axial + ">>/Matrix[2 0 0 2]", "Matrix", "[2 0 0 2 0 0]", false, true,
       "* Corrupt: The Matrix array has 4 but must have 6 elements."},
      {"/PatternType 2/Shading<<" + axial + ">>/Matrix[2 0 0/x 0 0]", "Matrix", "[2 0 0 0 0 0]", false, true,
       "* Corrupt: The value of the key Matrix[3] must be of type number."},
      {"/PatternType 2/Shading<<" + axial + "/BBox/Foo>>", "BBox", "", true},
      {"/PatternType 2/Shading<<" + axial + "/BBox[0 0 100]>>", "BBox", "", true, false},
      {"/PatternType 2/Shading<<" + axial + "/BBox[0 0 100 (x)]>>", "BBox", "", true, false},
      {"/PatternType 2/Shading<<" + functionBased + "/Matrix[1 0 0 1 0 0/x]>>", "Matrix", "[1 0 0 1 0 0]", true},
      {"/PatternType 2/Shading<<" + functionBased + "/Matrix[1/x 0 1 0 0]>>", "Matrix", "[1 0 0 1 0 0]", false, true,
       "* Corrupt: The value of the key Matrix[1] must be of type number."},
      {"/PatternType 2/Shading<<" + functionBased + "/Matrix[1 0 0 1]>>", "Matrix", "[1 0 0 1 0 0]", false, true,
       "* Corrupt: The Matrix array has 4 but must have 6 elements."},
  };
  for (const auto& [given, key, expected, popplerAgrees, muPdfAgrees, logged] : cases) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(given + " " + std::to_string(target));
      CPdfBuilder pdf;
      std::string entries = given;
      if (const size_t at = entries.find(kFunction); at != std::string::npos) {
        entries.replace(
            at, std::size(kFunction) - 1,
            pdf.AddStream("/FunctionType 4/Domain[0 100 0 100]/Range[0 1 0 1 0 1]", "{100 div exch 100 div 0.5}"));
      }
      const std::string pattern = entries.starts_with(tiling) ? pdf.AddStream(entries, "1 0 0 rg 0 0 5 5 re f")
                                                              : pdf.Add("<<" + entries + ">>");
      pdf.AddPage("/Pattern cs /P scn 10 10 180 180 re f", "/Pattern<</P " + pattern + ">>");
      const CConvertedPage out(pdf, target);
      if (logged) {
        EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
        EXPECT_TRUE(out.Logged(logged)) << out.Log();
      } else {
        EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      }
      const CObjectPtr copy = out.Resource("Pattern", "P");
      const CObjectPtr shading = copy["Shading"];
      const bool isOfShading = shading && (key == "BBox" || shading["ShadingType"].GetIntegerValue() == 1);
      const CObjectPtr value = isOfShading ? shading[key] : copy[key];
      EXPECT_EQ(value ? WithoutBlanks(SyntaxOf(value)) : "", WithoutBlanks(expected));
      if (muPdfAgrees) {
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
      }
      if (popplerAgrees) {
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
      }
    }
  }
}

// Readers pass over such an entry, and draw the shading as they would without it.
TEST(PatternRules, LeaveOutAnEntryOfAShadingOrItsPatternOfAnotherKindThanItsKeyTakes) {
  const std::string axial =
      "/ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 100 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 "
      "1]/N 1>>";
  const struct {
    std::string pattern, shading, key;
    bool kept = false;
  } cases[] = {
      {"", "/Background(x)", "Background"},
      {"", "/Extend 1", "Extend"},
      {"", "/Extend[true]", "Extend"},
      {"", "/Domain[0]", "Domain"},
      {"", "/Domain(x)", "Domain"},
      {"/ExtGState 5", "", "ExtGState"},
      {"/Type/Foo", "", "Type"},
      // Those of the kind that their keys take stay.
      {"", "/Background[0 1 0]", "Background", true},
      {"", "/Extend[true false]", "Extend", true},
      {"", "/Domain[0.2 0.8]", "Domain", true},
      {"/ExtGState<</CA 1>>", "", "ExtGState", true},
      {"/Type/Pattern", "", "Type", true},
  };
  for (const auto& [pattern, shading, key, kept] : cases) {
    CPdfBuilder pdf;
    pdf.AddPage("/Pattern cs /P scn 10 10 80 80 re f q 100 100 50 50 re W n /S sh Q",
                "/Pattern<</P<</PatternType 2" + pattern + "/Shading<<" + axial + shading + ">>>>>>/Shading<</S<<" +
                    axial + shading + ">>>>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Succeeded()) << key << out.Log();
    const CObjectPtr copy = out.Resource("Pattern", "P");
    const bool inPattern = !pattern.empty();
    for (const CObjectPtr& dictionary : {copy, copy["Shading"], out.Resource("Shading", "S")}) {
      EXPECT_TRUE(dictionary.IsDictionary());
      EXPECT_EQ(dictionary.Has(key), kept && (dictionary == copy) == inPattern) << SyntaxOf(dictionary);
    }
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << key;
  }
}

// Readers take a component of a device space beyond 0 to 1 as the nearest of them, and so the background of a shading
// in one is written, also where it paints in a calibrated space instead: poppler would paint a negative one black
// there. Other spaces have other ranges. A Default space of the resources is no reason to keep one: poppler applies it
// to a shading pattern, but validators and MuPDF take the pattern as drawn under none, and the output must pass under
// their reading, so it is drawn as the input without that Default.
TEST(PatternRules, FitTheBackgroundOfAShadingInADeviceSpaceToItsRange) {
  const std::string lab = "[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]";
  const struct {
    std::string space, background, expected, resources;
  } cases[] = {
      {"/DeviceRGB", "[1.5 -0.2 0.1]", "[1 0 0.1]"},
      {"/DeviceRGB", "[0.25 1 0.123456]", "[0.25 1 0.123456]"},
      {lab, "[50 60 -40]", "[50 60 -40]"},
      {"/DeviceRGB", "[50 20 -30]", "[1 1 0]", "/ColorSpace<</DefaultRGB" + lab + ">>"},
      // A Default space that is a name leaves readers the device space itself.
      {"/DeviceRGB", "[1.5 -0.2 0.1]", "[1 0 0.1]", "/ColorSpace<</DefaultRGB/DeviceRGB>>"},
  };
  for (const auto& [space, background, expected, resources] : cases) {
    SCOPED_TRACE(space + " " + background + " " + resources);
    CPdfBuilder pdf, withoutDefault;
    const std::string pattern =
        "/Pattern<</P<</PatternType 2/Shading<</ShadingType 2/ColorSpace" + space +
        "/Coords[80 0 120 0]/Function<</FunctionType 2/Domain[0 1]/C0[0 0 1]/C1[0 1 0]/N 1>>/Background" + background +
        ">>>>>>";
    pdf.AddPage("/Pattern cs /P scn 20 20 160 160 re f", pattern + resources);
    withoutDefault.AddPage("/Pattern cs /P scn 20 20 160 160 re f", pattern);
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    EXPECT_EQ(SyntaxOf(out.Resource("Pattern", "P")["Shading"]["Background"]), expected);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(withoutDefault.Build()), out.Render()));
  }
}

// Readers take the outputs of a shading's function in a device space beyond 0 to 1 as the nearest of them; poppler
// paints the calibrated space that replaces it otherwise, and clips the outputs of stitching functions to no Range.
TEST(PatternRules, GiveTheExponentialFunctionsOfAShadingInADeviceSpaceTheRangeOfItsComponents) {
  const std::string lab = "[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]";
  const std::string beyond = "<</FunctionType 2/Domain[0 1]/C0[-0.5 0 1.5]/C1[1.5 1 -0.5]/N 1>>";
  const std::string within = "<</FunctionType 2/Domain[0 1]/C0[1 1 0]/C1[0 0 0]/N 1>>";
  const std::string stitched =
      "<</FunctionType 3/Domain[0 1]/Functions[" + beyond + within + "]/Bounds[0.5]/Encode[0 1 0 1]>>";
  const std::string fitted = "[0 1 0 1 0 1]";
  const std::string wide = "<</FunctionType 2/Domain[0 1]/C0[-0.5 0 1.5]/C1[1.5 1 -0.5]/N 1/Range[-1 2 0 1 -1 0.5]>>";
  // Within 0 to 1 from 0 to 1, beyond them at the ends of a Domain that the shading's own Domain reaches.
  const std::string extrapolated = "<</FunctionType 2/Domain[-1 2]/C0[0 0 1]/C1[1 0 0]/N 1>>/Domain[-1 2]";
  const std::string narrow = "<</FunctionType 2/Domain[0 1]/C0[-0.5 0 1.5]/C1[1.5 1 -0.5]/N 1/Range[0 0.8 0.2 1 0 1]>>";
  const std::string perComponent =
      "[<</FunctionType 2/Domain[0 1]/C0[-0.5]/C1[1.5]/N 1>>"
      "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>><</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]";
  const struct {
    std::string space, function, resources;
    std::string ranges[2];
  } cases[] = {
      {"/DeviceRGB", beyond, "", {fitted}},
      {"/DeviceRGB", stitched, "", {fitted, ""}},
      {"/DeviceRGB", perComponent, "", {"[0 1]", ""}},
      {"/DeviceRGB", within, "", {""}},
      // A Range of its own is narrowed to 0 to 1, and left as it is where it lies within.
      {"/DeviceRGB", wide, "", {"[0 1 0 1 0 0.5]"}},
      {"/DeviceRGB", narrow, "", {"[0 0.8 0.2 1 0 1]"}},
      {"/DeviceRGB", extrapolated, "", {fitted}},
      {lab, beyond, "", {""}},
      {"/DeviceRGB", beyond, "/ColorSpace<</DefaultRGB" + lab + ">>", {""}},
      {"/DeviceRGB", beyond, "/ColorSpace<</DefaultRGB/DeviceRGB>>", {fitted}},
  };
  for (const auto& [space, function, resources, ranges] : cases) {
    SCOPED_TRACE(space + " " + function + " " + resources);
    CPdfBuilder pdf;
    pdf.AddPage("/S sh", "/Shading<</S<</ShadingType 2/ColorSpace" + space + "/Coords[20 0 180 0]/Extend[true true]" +
                             "/Function" + function + ">>>>" + resources);
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    const CObjectPtr copy = out.Resource("Shading", "S")["Function"];
    const CObjectPtr list = copy.IsArray() ? copy : copy["Functions"];
    const CObjectPtr leaves[] = {list ? list[0] : copy, list[1]};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(leaves[i]["Range"] ? SyntaxOf(leaves[i]["Range"]) : "", ranges[i]) << i;
    }
    EXPECT_FALSE(copy["Functions"] && copy.Has("Range"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// The same for the Range of sampled and calculator functions, which readers clip to it. A sampled function without a
// Decode decodes its samples to its Range, which it keeps as its Decode. Where an output intent keeps the device
// space, or in a mesh, where readers interpolate the colours of the vertices, the function stays as it is.
TEST(PatternRules, NarrowTheRangeOfTheFunctionsOfAShadingInADeviceSpace) {
  const std::string calculator = "/FunctionType 4/Domain[0 1]/Range[-5 5 -5 5 -5 5]";
  const std::string program = "{dup 3 mul 1 sub exch 2 mul neg 1 add 0.5}";
  const std::string sampled = "/FunctionType 0/Domain[0 1]/Range[-1 2 0 1 -1 2]/Size[3]/BitsPerSample 8";
  const std::string samples = std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9);
  const struct {
    const char* what;
    std::string space, shading, stream, data, range, decode;
  } cases[] = {
      {"calculator", "/DeviceRGB", "/ShadingType 2/Coords[20 20 180 180]", calculator, program, "[0 1 0 1 0 1]", ""},
      {"calculator within", "/DeviceRGB", "/ShadingType 2/Coords[20 20 180 180]",
       "/FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1]", program, "[0 1 0 1 0 1]", ""},
      {"sampled", "/DeviceRGB", "/ShadingType 3/Coords[100 100 5 100 100 90]", sampled, samples, "[0 1 0 1 0 1]",
       "[-1 2 0 1 -1 2]"},
      {"sampled with a Decode", "/DeviceRGB", "/ShadingType 2/Coords[20 20 180 180]", sampled + "/Decode[0 1 0 1 0 1]",
       samples, "[0 1 0 1 0 1]", "[0 1 0 1 0 1]"},
      {"gray", "/DeviceGray", "/ShadingType 2/Coords[20 20 180 180]", "/FunctionType 4/Domain[0 1]/Range[-5 5]",
       "{3 mul 1 sub}", "[0 1]", ""},
      {"DeviceCMYK under the output intent that it gets", "/DeviceCMYK", "/ShadingType 2/Coords[20 20 180 180]",
       "/FunctionType 4/Domain[0 1]/Range[-5 5 -5 5 -5 5 -5 5]", "{dup 3 mul 1 sub exch 2 mul neg 1 add 0 0}",
       "[-5 5 -5 5 -5 5 -5 5]", ""},
  };
  for (const auto& [what, space, shading, stream, data, range, decode] : cases) {
    SCOPED_TRACE(what);
    CPdfBuilder pdf;
    const std::string function = pdf.AddStream(stream, data);
    pdf.AddPage("/S sh", "/Shading<</S<<" + shading + "/ColorSpace" + space + "/Function " + function + ">>>>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    const CObjectPtr copy = out.Resource("Shading", "S")["Function"];
    EXPECT_EQ(SyntaxOf(copy["Range"]), range);
    EXPECT_EQ(copy["Decode"] ? SyntaxOf(copy["Decode"]) : "", decode);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
  // A free-form mesh of one triangle whose vertices take 0, 0.5 and 1.
  CPdfBuilder pdf;
  const std::string function = pdf.AddStream(calculator, program);
  const std::string mesh = pdf.AddStream(
      "/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
      "/Decode[0 255 0 255 0 1]/Function " +
          function,
      std::string("\x00\x14\x14\x00\x00\xb4\x14\x80\x00\x64\xb4\xff", 12));
  pdf.AddPage("/S sh", "/Shading<</S " + mesh + ">>");
  const CConvertedPage out(pdf);
  EXPECT_TRUE(out.Succeeded()) << out.Log();
  EXPECT_EQ(SyntaxOf(out.Resource("Shading", "S")["Function"]["Range"]), "[-5 5 -5 5 -5 5]");
}

// A function of its own that serves a shading in a device space and another use has a copy for each: the other use,
// such as the tint transform of a Lab alternate, takes it as it is. Shadings in device spaces share theirs.
TEST(PatternRules, AFunctionSharedWithAShadingInADeviceSpaceHasACopyThatClipsItsOutputs) {
  const std::string lab = "[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]";
  const std::string beyond = "<</FunctionType 2/Domain[0 1]/C0[-0.5 0 1.5]/C1[1.5 1 -0.5]/N 1>>";
  const std::string calculator = "/FunctionType 4/Domain[0 1]/Range[-100 100 -100 100 -100 100]";
  for (const bool shadingFirst : {true, false}) {
    for (const bool isStream : {false, true}) {
      SCOPED_TRACE(std::string(isStream ? "calculator" : "exponential") + (shadingFirst ? ", the shading first" : ""));
      CPdfBuilder pdf;
      const std::string shared = isStream ? pdf.AddStream(calculator, "{dup 100 mul exch 80 mul 40}") : pdf.Add(beyond);
      const std::string shading = "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[20 0 180 0]/Function " + shared + ">>";
      const std::string paint = "/S sh /T sh", tint = "/C cs 0.5 scn 20 20 40 40 re f";
      pdf.AddPage(shadingFirst ? paint + " " + tint : tint + " " + paint, "/Shading<</S" + shading + "/T" + shading +
                                                                              ">>/ColorSpace<</C[/Separation/Spot" +
                                                                              lab + " " + shared + "]>>");
      const CConvertedPage out(pdf);
      EXPECT_TRUE(out.Succeeded()) << out.Log();
      const CObjectPtr clipped = out.Resource("Shading", "S")["Function"];
      const CObjectPtr tintTransform = out.Resource("ColorSpace", "C")[3];
      EXPECT_EQ(SyntaxOf(clipped["Range"]), "[0 1 0 1 0 1]");
      EXPECT_EQ(clipped.GetObjNumber(), out.Resource("Shading", "T")["Function"].GetObjNumber());
      EXPECT_NE(clipped.GetObjNumber(), tintTransform.GetObjNumber());
      EXPECT_EQ(tintTransform["Range"] ? SyntaxOf(tintTransform["Range"]) : "",
                isStream ? "[-100 100 -100 100 -100 100]" : "");
    }
  }
}

// ISO 32000-1, 8.6.5.5: readers paint the colours of a profile stream that they cannot read in its Alternate space, or
// in the device space of its N, and so clip them; the copy writes a profile that they read in its place, in which
// poppler paints a negative component black. The function of a shading there clips its outputs as in a device space,
// as where the copy keeps the colours of a profile of other components in the device space of N.
TEST(PatternRules, NarrowTheRangeOfTheFunctionOfAShadingInAProfileStreamThatReadersTakeAsADeviceSpace) {
  const std::string calculator = "/FunctionType 4/Domain[0 1]/Range[-5 5 -5 5 -5 5]";
  const std::string program = "{dup 3 mul 1 sub exch 2 mul neg 1 add 0.5}";
  const auto addPage = [&](CPdfBuilder& pdf, const std::string& space) {
    pdf.AddPage("/S sh", "/Shading<</S<</ShadingType 2/ColorSpace" + space + "/Coords[20 20 180 180]/Function " +
                             pdf.AddStream(calculator, program) + ">>>>");
  };
  const struct {
    const char* what;
    std::string alternate, range;
  } cases[] = {
      {"without an Alternate", "", "[0 1 0 1 0 1]"},
      {"with a device Alternate", "/Alternate/DeviceRGB", "[0 1 0 1 0 1]"},
      {"with a calibrated Alternate", "/Alternate[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]", "[-5 5 -5 5 -5 5]"},
  };
  for (const auto& [what, alternate, range] : cases) {
    SCOPED_TRACE(what);
    CPdfBuilder pdf;
    addPage(pdf, "[/ICCBased " + pdf.AddStream("/N 3" + alternate, "no profile") + "]");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    EXPECT_EQ(SyntaxOf(out.Resource("Shading", "S")["Function"]["Range"]), range);
    if (alternate.empty()) {
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    }
  }
  CPdfBuilder pdf, device;
  addPage(pdf, "[/ICCBased " + pdf.AddProfile("Gray.icc", 3) + "]");
  addPage(device, "/DeviceRGB");
  const CConvertedPage out(pdf);
  EXPECT_EQ(SyntaxOf(out.Resource("Shading", "S")["Function"]["Range"]), "[0 1 0 1 0 1]");
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(device.Build()), out.Render()));
}

// A function that shadings of other kinds share has a copy for each fit that they need, whichever comes first: a mesh,
// whose vertex colours readers interpolate, clips the outputs of exponential functions only, a shading of types 1 to 3
// those of every function with a Range. Uses that need the same fit share one copy.
TEST(PatternRules, AFunctionSharedByAMeshAndAnAxialShadingHasACopyForEachFit) {
  const std::string calculator = "/FunctionType 4/Domain[0 1]/Range[-5 5 -5 5 -5 5]";
  const std::string program = "{dup 3 mul 1 sub exch 2 mul neg 1 add 0.5}";
  const std::string beyond = "<</FunctionType 2/Domain[0 1]/C0[-0.5 0 1.5]/C1[1.5 1 -0.5]/N 1>>";
  const std::string triangle = std::string("\x00\x14\x14\x00\x00\xb4\x14\x80\x00\x64\xb4\xff", 12);
  const std::string clipped = "[0 1 0 1 0 1]", given = "[-5 5 -5 5 -5 5]";
  // The Ranges of the function, or of each of its parts.
  const auto rangesOf = [](const CObjectPtr& function) {
    if (!function["Functions"]) return SyntaxOf(function["Range"]);
    std::string ranges;
    for (const CObjectPtr& part : function["Functions"].Elements()) {
      ranges += (ranges.empty() ? "" : " ") + SyntaxOf(part["Range"]);
    }
    return ranges;
  };
  const struct {
    const char* what;
    std::string axial, mesh;
  } cases[] = {
      {"calculator", clipped, given},
      {"stitching", clipped + " " + clipped, clipped + " " + given},
      {"exponential", clipped, clipped},
  };
  for (const auto& [what, axial, mesh] : cases) {
    for (const bool meshFirst : {false, true}) {
      SCOPED_TRACE(std::string(what) + (meshFirst ? ", the mesh first" : ", the axial shading first"));
      CPdfBuilder pdf;
      const std::string kind = what;
      const std::string function =
          kind == "calculator"    ? pdf.AddStream(calculator, program)
          : kind == "exponential" ? pdf.Add(beyond)
                                  : pdf.Add("<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions[" +
                                            beyond + " " + pdf.AddStream(calculator, program) + "]>>");
      const std::string triangles = pdf.AddStream(
          "/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
          "/Decode[0 255 0 255 0 1]/Function " +
              function,
          triangle);
      pdf.AddPage(meshFirst ? "/M sh /A sh" : "/A sh /M sh",
                  "/Shading<</M " + triangles +
                      "/A<</ShadingType 2/ColorSpace/DeviceRGB/Coords[20 20 180 180]/Function " + function + ">>>>");
      const CConvertedPage out(pdf);
      EXPECT_TRUE(out.Succeeded()) << out.Log();
      const CObjectPtr ofAxial = out.Resource("Shading", "A")["Function"];
      const CObjectPtr ofMesh = out.Resource("Shading", "M")["Function"];
      EXPECT_EQ(rangesOf(ofAxial), axial);
      EXPECT_EQ(rangesOf(ofMesh), mesh);
      EXPECT_EQ(ofAxial.GetObjNumber() == ofMesh.GetObjNumber(), axial == mesh);
    }
  }
}

// Readers take the outputs of the transfer function of a soft mask as they are, and so a function that serves one and a
// shading in a device space has a copy for each, whichever comes first.
TEST(PatternRules, AFunctionSharedByAShadingAndTheTransferOfASoftMaskHasACopyForEach) {
  for (const bool maskFirst : {false, true}) {
    SCOPED_TRACE(maskFirst ? "the soft mask first" : "the shading first");
    CPdfBuilder pdf;
    const std::string function = pdf.AddStream("/FunctionType 4/Domain[0 1]/Range[-5 5]", "{3 mul 1 sub}");
    const std::string group =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Group<</S/Transparency/CS/DeviceGray>>",
                      "0.8 g 0 0 100 200 re f");
    const std::string mask = "q /G gs 1 0 0 rg 0 0 200 200 re f Q", paint = "/S sh";
    pdf.AddPage(maskFirst ? mask + " " + paint : paint + " " + mask,
                "/ExtGState<</G<</SMask<</S/Luminosity/G " + group + "/TR " + function +
                    ">>>>>>/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[20 20 180 180]/Function " +
                    function + ">>>>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    EXPECT_EQ(SyntaxOf(out.Resource("Shading", "S")["Function"]["Range"]), "[0 1]");
    EXPECT_EQ(SyntaxOf(out.Resource("ExtGState", "G")["SMask"]["TR"]["Range"]), "[-5 5]");
  }
}

// A device space is the Default space that the resources where it is drawn give it, and is replaced where they give
// none: an image, shading or palette drawn on pages of both kinds has a copy for each, whichever comes
// first, and pages of one kind share one.
TEST(PatternRules, AnObjectDrawnUnderOtherDefaultSpacesHasACopyForEach) {
  const std::string function = "<</FunctionType 2/Domain[0 1]/C0[0.9 0.2 0.1]/C1[0.1 0.3 0.9]/N 1>>";
  const std::string shading = "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Function" + function + ">>";
  const std::array<std::string, 3> kinds[] = {
      {"Shading", shading, "/O sh"},
      {"XObject", "", "q 180 0 0 180 10 10 cm /O Do Q"},
      {"ColorSpace", "[/Indexed/DeviceRGB 1<C81E1E1E1EC8>]", "/O cs 0 sc 0 0 100 200 re f 1 sc 100 0 100 200 re f"},
  };
  for (const auto& [category, object, content] : kinds) {
    for (const bool defaultFirst : {false, true}) {
      SCOPED_TRACE(category + (defaultFirst ? ", the page with a Default space first" : ""));
      CPdfBuilder pdf;
      const std::string shared =
          object.empty() ? pdf.AddStream("/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceRGB",
                                         "\xC8\x1E\x1E\x1E\xC8\x1E\x1E\x1E\xC8\xC8\xC8\x1E")
                         : pdf.Add(object);
      const std::string lab = pdf.Add("[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]");
      const auto resources = [&](bool withDefault) {
        const bool isSpace = category == "ColorSpace";
        const std::string spaces = (withDefault ? "/DefaultRGB " + lab : "") + (isSpace ? "/O " + shared : "");
        return (isSpace ? "" : "/" + category + "<</O " + shared + ">>") +
               (spaces.empty() ? "" : "/ColorSpace<<" + spaces + ">>");
      };
      for (const bool withDefault : {defaultFirst, !defaultFirst, defaultFirst}) {
        pdf.AddPage(content, resources(withDefault));
      }
      const CConversion out(pdf);
      EXPECT_TRUE(out.Succeeded());
      const auto copyOn = [&](int page) { return out.Page(page)["Resources"][category]["O"]; };
      for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const bool hasDefault = (page == 2) != defaultFirst;
        EXPECT_EQ(out.Page(page)["Resources"]["ColorSpace"]["DefaultRGB"][0].EqualsName("Lab"), hasDefault);
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build(), page),
                                       Support::RenderWithPoppler(out.Bytes(), page)));
      }
      EXPECT_EQ(copyOn(1).GetObjNumber(), copyOn(3).GetObjNumber());
      EXPECT_NE(copyOn(1).GetObjNumber(), copyOn(2).GetObjNumber());
    }
  }
}

// Validators and MuPDF take a shading pattern, which has no resources of its own, as drawn under no Default space,
// where poppler applies that of the page. The output must pass under the validators' reading: the pattern's device
// space is replaced as where there is none and its function fitted, so that both readers draw it as poppler draws the
// input without that Default, and a shading that sh draws under the Default too has a copy for each reading.
TEST(PatternRules, AShadingPatternTakesNoDefaultSpaceOfTheResources) {
  const std::string lab = "[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]";
  const std::string fill = "/Pattern cs /P scn 0 0 200 100 re f";
  const std::string paint = "q 0 100 200 100 re W n /S sh Q";
  const struct { std::string c0, range; } functions[] = {{"[0.9 0.2 0.1]", ""}, {"[1.5 0.2 -0.5]", "[0 1 0 1 0 1]"}};
  for (const auto& [c0, range] : functions) {
    for (const std::string& content : {fill, fill + " " + paint, paint + " " + fill}) {
      SCOPED_TRACE(c0 + " " + content);
      CPdfBuilder pdf, withoutDefault;
      for (CPdfBuilder* builder : {&pdf, &withoutDefault}) {
        const std::string shading =
            builder->Add("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Function" +
                         ("<</FunctionType 2/Domain[0 1]/C0" + c0) + "/C1[0.1 0.3 0.9]/N 1>>>>");
        builder->AddPage(content, "/Pattern<</P<</PatternType 2/Shading " + shading + ">>>>/Shading<</S " + shading +
                                      ">>" + (builder == &pdf ? "/ColorSpace<</DefaultRGB" + lab + ">>" : ""));
      }
      const CConvertedPage out(pdf);
      EXPECT_TRUE(out.Succeeded()) << out.Log();
      const CObjectPtr inPattern = out.Resource("Pattern", "P")["Shading"];
      EXPECT_TRUE(inPattern["ColorSpace"][0].EqualsName("CalRGB"));
      EXPECT_EQ(inPattern["Function"]["Range"] ? SyntaxOf(inPattern["Function"]["Range"]) : "", range);
      if (content == fill) {
        const Support::PageImage expected = Support::RenderWithPoppler(withoutDefault.Build());
        EXPECT_TRUE(Support::LookAlike(expected, Support::RenderWithPoppler(out.Bytes())));
        EXPECT_TRUE(Support::LookAlike(expected, Support::RenderWithMuPdf(out.Bytes())));
        continue;
      }
      const CObjectPtr drawn = out.Resource("Shading", "S");
      EXPECT_TRUE(drawn["ColorSpace"].EqualsName("DeviceRGB"));
      EXPECT_TRUE(out.Resource("ColorSpace", "DefaultRGB")[0].EqualsName("Lab"));
      EXPECT_NE(drawn.GetObjNumber(), inPattern.GetObjNumber());
    }
  }
}

// Readers take a tiling pattern whose Type names another kind as a pattern, and a function's optional entry that is
// of another kind than its key takes as if it were not there.
TEST(PatternRules, LeaveOutAnEntryOfATilingPatternOrAFunctionOfAnotherKindThanItsKeyTakes) {
  const struct {
    std::string entries, key;
    bool kept = false;
    std::string space = "DeviceRGB";
  } cases[] = {
      {"/Type/Foo", "Type"},
      {"/Type(Pattern)", "Type"},
      {"/Type/Pattern", "Type", true},
      {"/FunctionType 2/Domain[0 1]/C0[1]/C1 5/N 1", "C1", false, "DeviceGray"},
      {"/FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1", "C1", true},
      {"/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[2]/BitsPerSample 8/Order(1)", "Order"},
      {"/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[2]/BitsPerSample 8/Encode 5", "Encode"},
      {"/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[2]/BitsPerSample 8/Encode[0 1]", "Encode", true},
  };
  for (const auto& [entries, key, kept, space] : cases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    const bool isFunction = entries.starts_with("/FunctionType");
    if (isFunction) {
      const std::string function = pdf.AddStream(entries, std::string("\xff\0\0\0\0\xff", 6));
      pdf.AddPage("/S sh", "/Shading<</S<</ShadingType 2/ColorSpace/" + space + "/Coords[0 0 100 0]/Function " +
                               function + ">>>>");
    } else {
      const std::string tiling =
          AddTiling(pdf, "/BBox[0 0 10 10]/XStep 10/YStep 10" + entries, "1 0 0 rg 0 0 5 5 re f");
      pdf.AddPage("/Pattern cs /P scn 10 10 180 180 re f", "/Pattern<</P " + tiling + ">>");
    }
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const CObjectPtr copy = isFunction ? out.Resource("Shading", "S")["Function"] : out.Resource("Pattern", "P");
    EXPECT_TRUE(copy.IsDictionary());
    EXPECT_EQ(copy.Has(key), kept) << SyntaxOf(copy);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A tiling pattern has no group, and readers paint its cells as content of none; the output leaves out one that it
// would otherwise hold to the rules of groups.
TEST(PatternRules, ATilingPatternHasNoGroup) {
  const struct {
    std::string group;
    TPDFCompliance target;
  } cases[] = {
      {"<</S/Transparency>>", ePDFA1b},
      {"<</S/Transparency/CS[/Lab<</WhitePoint[0.9505 1 1.089]>>]>>", ePDFA2b},
      {"<</CS/DeviceRGB/K true>>", ePDFA2b},
      {"<</S/Foo/CS/DeviceCMYK>>", ePDFA2b},
  };
  for (const auto& [group, target] : cases) {
    SCOPED_TRACE(group);
    CPdfBuilder pdf;
    const std::string tiling =
        AddTiling(pdf, "/BBox[0 0 10 10]/XStep 10/YStep 10/Group" + group, "1 0 0 rg 0 0 5 5 re f");
    pdf.AddPage("/Pattern cs /P scn 10 10 180 180 re f", "/Pattern<</P " + tiling + ">>");
    const CConvertedPage out(pdf, target);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    EXPECT_FALSE(out.Resource("Pattern", "P").Has("Group")) << SyntaxOf(out.Resource("Pattern", "P"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

TEST(PatternRules, RepairBoxesAndBounds) {
  CPdfBuilder pdf;
  const std::string tiling = AddTiling(pdf, "/BBox[0 0 40000.4 -3000000000]/XStep 9/YStep 9", "0 0 5 5 re f");
  pdf.AddPage("/Pattern cs /P scn 0 0 50 50 re f /S sh",
              "/Pattern<</P " + tiling +
                  ">>/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 9 9]"
                  "/Function<</FunctionType 3/Domain[0 1]/Encode[0 1 0 1 0 1]/Bounds[0.2 0.4 0.6]/Functions[" +
                  kInvert + kInvert + kInvert + "]>>>>>>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_EQ(out.Resource("Pattern", "P")["BBox"].GetRealValues(), (std::vector<double>{0, -2147483648.0, 40000, 0}));
  EXPECT_TRUE(out.Logged("Clip number value")) << out.Log();
  EXPECT_EQ(out.Resource("Shading", "S")["Function"]["Bounds"].GetRealValues(), (std::vector{0.2, 0.4}));
}

// A stitching function of more bounds than its functions need is one that readers do not agree on: MuPDF reads the
// first of them, poppler paints nothing. The output keeps those that MuPDF reads, and the input is reported as corrupt.
TEST(PatternRules, MoreBoundsOfAStitchingFunctionAreCutAndReported) {
  CPdfBuilder pdf;
  pdf.AddPage("/S sh",
              "/Shading<</S<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Function<</FunctionType 3"
              "/Domain[0 1]/Encode[0 1 0 1]/Bounds[0.3 0.6]/Functions[<</FunctionType 2/Domain[0 1]/C0[1 0 0]"
              "/C1[0 0 1]/N 1>><</FunctionType 2/Domain[0 1]/C0[0 1 0]/C1[1 1 0]/N 1>>]>>>>>>");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("* Corrupt: The Bounds array has 2 but must have 1 elements.")) << out.Log();
    EXPECT_EQ(out.Resource("Shading", "S")["Function"]["Bounds"].GetRealValues(), (std::vector{0.3}));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
  }
}

// A stitching function has a pair of Encode for each function it joins. MuPDF passes over more, where poppler paints
// nothing: readers do not agree on what it shows, and the conversion keeps it and says that the output does not
// conform, where it never calls such an output a success.
TEST(PatternRules, ALongerEncodeOfAStitchingFunctionIsKeptAndTheOutputIsNotCalledConforming) {
  CPdfBuilder pdf;
  pdf.AddPage("/S sh",
              "/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 50 0]/Function<</FunctionType 3"
              "/Domain[0 1]/Encode[1 0 0 1 0 1 0 1]/Bounds[0.5]/Functions[" +
                  kInvert + kInvert + "]>>>>>>");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(out.Result(), TConversionResult::PostAnalysisFailed) << out.Log();
  }
}

// A sampled function that has an Encode has a pair of it for each input: the output holds exactly these, as readers
// take them, and is called conforming.
TEST(PatternRules, FitTheEncodeOfASampledFunctionToItsInputs) {
  const struct {
    std::string_view encode;
    std::vector<double> fitted;
  } cases[] = {
      {"[0 1]", {0, 1, 0, 2}},
      {"[0 1 0]", {0, 1, 0, 2}},
      {"[1 0 0 2 0 1]", {1, 0, 0, 2}},
      {"[]", {0, 1, 0, 2}},
  };
  const std::string samples(2 * 3, '\x80');
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const auto& c : cases) {
      CPdfBuilder pdf;
      const std::string function = pdf.AddStream(
          "/FunctionType 0/Domain[0 1 0 1]/Range[0 1]/BitsPerSample 8/Size[2 3]/Encode" + std::string(c.encode),
          samples);
      pdf.AddPage("/S sh", "/Shading<</S<</ShadingType 1/ColorSpace/DeviceGray/Matrix[99 0 0 99 0 0]/Function " +
                               function + ">>>>");
      const CConvertedPage out(pdf, level);
      EXPECT_TRUE(out.Succeeded()) << c.encode << out.Log();
      EXPECT_EQ(out.Resource("Shading", "S")["Function"]["Encode"].GetRealValues(), c.fitted) << c.encode;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << c.encode;
    }
  }
}

// A sampled function has a positive integer of Size for each input and a BitsPerSample of one of the depths. Readers do
// not agree on a table of other dimensions, and copied it would leave the output malformed: the shading is reported as
// corrupt and left out. One of a sound table keeps its function, the Encode fitted to its inputs.
TEST(PatternRules, ASampledFunctionOfATableReadersDoNotAgreeOnLeavesItsShadingOut) {
  const struct {
    std::string_view entries;
    bool sound;
    std::vector<double> encode;
  } cases[] = {
      {"/Size[2 0]/BitsPerSample 8", false, {}},
      {"/Size[2 -2147483648]/BitsPerSample 8", false, {}},
      {"/Size[2]/BitsPerSample 8", false, {}},
      {"/Size[2 2]/BitsPerSample 7", false, {}},
      {"/Size[2 2]/BitsPerSample 0", false, {}},
      {"/Size[2 2]/BitsPerSample 64", false, {}},
      {"/Size[2 2]/BitsPerSample(8)", false, {}},
      {"/Size[2 2]", false, {}},
      {"/Size[2 3]/BitsPerSample 8", true, {0, 1, 0, 2}},
      {"/Size[2 1]/BitsPerSample 4", true, {0, 1, 0, 0}},
  };
  for (const auto& [entries, sound, encode] : cases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    const std::string function = pdf.AddStream(
        "/FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Encode[0 1]" + std::string(entries), std::string(6, '\x80'));
    const std::string shading =
        "<</ShadingType 1/ColorSpace/DeviceGray/Matrix[99 0 0 99 0 0]/Function " + function + ">>";
    pdf.AddPage("/S sh", "/Shading<</S " + shading + ">>");
    const CConvertedPage out(pdf, ePDFA2b);
    if (sound) {
      EXPECT_TRUE(out.Succeeded());
      EXPECT_EQ(out.Resource("Shading", "S")["Function"]["Encode"].GetRealValues(), encode);
      continue;
    }
    EXPECT_TRUE(out.Gave(TConversionResult::ConversionErrors));
    EXPECT_TRUE(out.Logged("Corrupt: The function is invalid."));
    EXPECT_FALSE(out.Logged("Post analysis errors"));
    EXPECT_TRUE(out.Resource("Shading", "S").IsNull()) << SyntaxOf(out.Resource("Shading", "S"));
  }
}

// At PDF/A-1 a pattern Matrix whose translation passes the largest number would be written at the limit and move the
// pattern. The cells of a tiling pattern repeat at every whole step, so its translation is moved by whole steps to the
// cell nearest the origin, which paints the same; a shading, which does not repeat, reports the clip.
TEST(PatternRules, ATranslationBeyondTheLargestNumberOfPart1MovesATilingByWholeSteps) {
  const struct {
    std::string_view entries, written;
    bool clipped;
  } cases[] = {
      {"/XStep 20/YStep 30/Matrix[1 0 0 1 40007 -40011]", "[1 0 0 1 7 9]", false},
      {"/XStep 20/YStep 20/Matrix[0 2 -2 0 50000 50003]", "[0 2 -2 0 0 3]", false},
      {"/XStep 20/YStep 20/Matrix[1 0 0 1 50 60]", "[1 0 0 1 50 60]", false},
      // What stays beyond is kept in integers, and cut only beyond them.
      {"/XStep 100000/YStep 20/Matrix[1 0 0 1 60000 0]", "[1 0 0 1 60000 0]", false},
      {"/XStep 20/YStep 20/Matrix[0 0 0 0 40000 0]", "[0 0 0 0 40000 0]", false},
      {"/XStep 20/YStep 20/Matrix[0 0 0 0 3000000000 0]", "", true},
  };
  for (const auto& [entries, written, clipped] : cases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    const std::string tiling = AddTiling(pdf, "/BBox[0 0 20 20]" + std::string(entries), "0 1 0 rg 0 0 10 10 re f");
    pdf.AddPage("/Pattern cs /P scn 0 0 200 200 re f", "/Pattern<</P " + tiling + ">>");
    const CConvertedPage out(pdf, ePDFA1b);
    EXPECT_EQ(out.Logged("Clip number value that exceeds the allowed maximum."), clipped) << out.Log();
    if (clipped) continue;
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Resource("Pattern", "P")["Matrix"])), WithoutBlanks(std::string(written)));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf.Build()), Support::RenderWithMuPdf(out.Bytes())));
  }

  CPdfBuilder pdf;
  pdf.AddPage("/Pattern cs /P scn 0 0 200 200 re f",
              "/Pattern<</P<</PatternType 2/Matrix[1 0 0 1 3000000000 0]/Shading<</ShadingType 2/ColorSpace/DeviceGray"
              "/Coords[-3000000000 0 -2999999800 0]/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>>>>>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_TRUE(out.Logged("Clip number value that exceeds the allowed maximum.")) << out.Log();

  // Later parts keep a translation that the integers hold, and one beyond them as a real (ISO 19005-2, 6.1.13).
  for (const auto& [translation, clipped] : {std::pair("40007", false), std::pair("3000000000.5", false)}) {
    CPdfBuilder tilings;
    const std::string tiling =
        AddTiling(tilings, "/BBox[0 0 20 20]/XStep 20/YStep 20/Matrix[1 0 0 1 " + std::string(translation) + " 0]",
                  "0 1 0 rg 0 0 10 10 re f");
    tilings.AddPage("/Pattern cs /P scn 0 0 200 200 re f", "/Pattern<</P " + tiling + ">>");
    const CConvertedPage later(tilings, ePDFA2b);
    EXPECT_EQ(later.Logged("Clip number value that exceeds the allowed maximum."), clipped) << later.Log();
    EXPECT_EQ(later.Resource("Pattern", "P")["Matrix"][4].GetRealValue(), std::stod(translation));
  }
}

// At PDF/A-1 a Coords, Domain or BBox number of a shading beyond the integers is written at the limit, which changes
// how the colours run, and is reported; an integer beyond the reals of PDF/A-1 stays as it is. Later parts keep such a
// number as a real, in the function too. The integers of a function are held to no such limit, and stay as they are.
TEST(PatternRules, ANumberOfAShadingBeyondTheIntegersReportsTheClip) {
  const struct {
    std::string_view coords, entries, function;
    bool clipped;
  } cases[] = {
      {"[0 0 100000 0]", "", "[0 1]", false},
      {"[0 0 200 0]", "/BBox[0 0 3000000000 3000000000]", "[0 1]", true},
      {"[0 0 3000000000 0]", "", "[0 1]", true},
      {"[0 0 200 0]", "/Domain[0 3000000000]", "[0 1]", true},
      {"[0 0 200 0]", "/Domain[0 1]", "[0 1]", false},
      {"[0 0 200 0]", "/Domain[0 3000000000]", "[0 3000000000]", true},
  };
  for (const auto& [coords, entries, function, clipped] : cases) {
    SCOPED_TRACE(std::string(coords) + std::string(entries) + std::string(function));
    CPdfBuilder pdf;
    pdf.AddPage("q 0.002 0 0 0.002 0 0 cm /S sh Q", "/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords" +
                                                        std::string(coords) + std::string(entries) +
                                                        "/Function<</FunctionType 2/Domain" + std::string(function) +
                                                        "/C0[0]/C1[1]/N 1>>>>>>");
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Logged("Clip number value that exceeds the allowed maximum."), clipped && level == ePDFA1b)
          << out.Log();
      if (level == ePDFA1b) continue;
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      const CObjectPtr shading = out.Resource("Shading", "S");
      const std::string written = WithoutBlanks(SyntaxOf(shading["Coords"]) + SyntaxOf(shading["Domain"]) +
                                                SyntaxOf(shading["BBox"]) + SyntaxOf(shading["Function"]["Domain"]));
      EXPECT_EQ(written.find("2147483647"), std::string::npos) << written;
      if (clipped) {
        EXPECT_NE(written.find("3000000000."), std::string::npos) << written;
      }
    }
  }

  CPdfBuilder pdf;
  const std::string sampled =
      pdf.AddStream("/FunctionType 0/Domain[0 1]/Range[0 1]/Size[40000]/BitsPerSample 8", std::string(40000, '\x80'));
  pdf.AddPage("/S sh",
              "/Shading<</S<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 200 0]/Function " + sampled + ">>>>");
  const CConvertedPage out(pdf, ePDFA1b);
  EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Resource("Shading", "S")["Function"]["Size"])), "[40000]");
}

// As for images, the profile overrules the N of its stream, unless the colours of the shading prove N right, and the
// damage is reported where it does.
TEST(PatternRules, ShadingsWhoseColoursHaveTheComponentsOfTheirProfileStreamKeepThem) {
  const std::string axial = "/ShadingType 2/Coords[0 0 9 0]/Function<</FunctionType 2/Domain[0 1]/N 1";
  const std::string mesh = "/ShadingType 4/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 9 0 9";
  const struct {
    std::string profile;
    int components;
    std::string shading, space;
  } cases[] = {
      {"Gray.icc", 3, axial + "/C0[1 0 0]/C1[0 0 1]>>", "CalRGB"},
      {"Gray.icc", 3, axial + "/C0[0]/C1[1]>>", "ICCBased"},
      {"sRGB.icc", 1, "/ShadingType 2/Coords[0 0 9 0]/Function[" + kInvert + "]", "CalGray"},
      {"sRGB.icc", 1, axial + "/Range[0 1 0 1 0 1]>>", "ICCBased"},
      {"sRGB.icc", 1, mesh + " 0 1]", "CalGray"},
      {"sRGB.icc", 1, mesh + " 0 1 0 1 0 1]", "ICCBased"},
      {"Gray.icc", 3, mesh + " 0 1]/Function<</FunctionType 2/Domain[0 1]/N 1/C0[1 0 0]/C1[0 0 1]>>", "CalRGB"},
      // Without C0 the function has one output.
      {"Gray.icc", 3, axial + "/C1[0.5]>>", "ICCBased"},
  };
  for (const auto& [profile, components, shading, space] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    const std::string entries = shading + "/ColorSpace[/ICCBased " + stream + "]";
    const std::string object =
        shading.starts_with(mesh) ? pdf.AddStream(entries, std::string(12, '\0')) : "<<" + entries + ">>";
    pdf.AddPage("/S sh", "/Shading<</S " + object + ">>");
    const CConvertedPage out(pdf);
    const bool overruled = space == "ICCBased";
    EXPECT_EQ(out.Result(), overruled ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << shading << "\n"
        << out.Log();
    EXPECT_EQ(static_cast<bool>(out.Logged(OverruledN(components, profile))), overruled) << shading << out.Log();
    EXPECT_EQ(out.Resource("Shading", "S")["ColorSpace"][0].GetName(), space) << shading;
  }
}

// An N of no device space, or none, leaves readers no space: they draw nothing in it of the profile's components, which
// the copy draws in the space of the profile, and reports, wherever the space paints.
TEST(PatternRules, WhatPaintsInAProfileStreamWhoseNNamesNoDeviceSpaceIsReported) {
  const std::string tint = "<</FunctionType 2/Domain[0 1]/C0[0 0 0]/C1[1 0 0]/N 1>>";
  const struct {
    std::string content, spaces, resources;
  } cases[] = {
      {"/S sh", "",
       "/Shading<</S<</ShadingType 2/Coords[0 0 200 0]/ColorSpace SPACE/Function<</FunctionType 2/Domain[0 1]"
       "/N 1/C0[1 0 0]/C1[0 0 1]>>>>>>"},
      {"q 200 0 0 200 0 0 cm /I Do Q", "", "/XObject<</I IMAGE>>"},
      {"q 200 0 0 200 0 0 cm BI /W 2 /H 1 /BPC 8 /CS/P ID \xFF\x10\x10\x10\x10\xFF EI Q", "", ""},
      {"/P cs 1 0 0 sc 0 0 99 99 re f", "", ""},
      {"/P cs 0 0 99 99 re f", "", ""},
      {"/X cs 1 sc 0 0 99 99 re f", "/X[/Indexed SPACE 1<ff00000000ff>]", ""},
      {"/X cs 1 sc 0 0 99 99 re f", "/X[/Separation/Spot SPACE " + tint + "]", ""},
      {"/X cs 1 0 0 /T scn 0 0 99 99 re f", "/X[/Pattern SPACE]", "/Pattern<</T PATTERN>>"},
  };
  for (const std::string& n : {"/N 2"s, ""s}) {
    for (const auto& [content, spaces, resources] : cases) {
      CPdfBuilder pdf;
      const std::string space =
          "[/ICCBased " + pdf.AddStream(n, Support::ReadFile("/usr/share/color/icc/sRGB.icc")) + "]";
      const auto placed = [&](std::string text) {
        if (const size_t at = text.find("SPACE"); at != std::string::npos) text.replace(at, 5, space);
        if (const size_t at = text.find("IMAGE"); at != std::string::npos) {
          text.replace(at, 5,
                       pdf.AddStream("/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace" + space,
                                     "\xFF\0\0\0\0\xFF"s));
        }
        if (const size_t at = text.find("PATTERN"); at != std::string::npos) {
          text.replace(at, 7,
                       pdf.AddStream("/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10"
                                     "/Resources<<>>",
                                     "0 0 5 5 re f"));
        }
        return text;
      };
      pdf.AddPage(content, "/ColorSpace<</P " + space + placed(spaces) + ">>" + placed(resources));
      const CConvertedPage out(pdf);
      const std::string declared = n.empty() ? "0" : n.substr(3);
      EXPECT_TRUE(out.Logged("Corrupt: The value of the key N is " + declared + " but must be 3."))
          << n << " " << content << "\n"
          << out.Log();
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << n << " " << content << "\n" << out.Log();
    }
  }
}

// A group blends in the space of the N of its profile stream where the profile has other components, as readers take
// it.
TEST(GroupRules, BlendInTheSpaceOfTheComponentsOfTheirProfileStream) {
  // The families of the spaces that the form's group and the page's group are written in.
  const auto writtenGroupSpaces = [](const std::string& profile, int components) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    const std::string group = "/Group<</S/Transparency/CS[/ICCBased " + stream + "]>>";
    const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]" + group, "0 0 9 9 re f");
    pdf.AddPage("/F Do", "/XObject<</F " + form + ">>", group);
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << profile << "\n" << out.Log();
    return std::vector{std::string(out.Resource("XObject", "F")["Group"]["CS"][0].GetName()),
                       std::string(out.Page()["Group"]["CS"][0].GetName())};
  };
  EXPECT_EQ(writtenGroupSpaces("Gray.icc", 3), (std::vector<std::string>{"CalRGB", "CalRGB"}));
  EXPECT_EQ(writtenGroupSpaces("sRGB.icc", 1), (std::vector<std::string>{"CalGray", "CalGray"}));
  EXPECT_EQ(writtenGroupSpaces("sRGB.icc", 3), (std::vector<std::string>{"ICCBased", "ICCBased"}));
}

// An entry of a group or a soft mask of another type than its key takes is passed over by readers and left out, where
// the analysis would refuse it.
TEST(GroupRules, LeaveOutAnEntryOfAnotherTypeThanItsKeyTakes) {
  CPdfBuilder pdf;
  const std::string group = "/Group<</Type/Foo/S/Transparency/CS/DeviceRGB/I(true)/K 1>>";
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]" + group, "0 0 9 9 re f");
  const std::string maskForm =
      pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Group<</S/Transparency/CS/DeviceGray>>", "0.5 g 0 0 9 9 re f");
  for (const std::string_view entries : {"/Type(Mask)/BC(0)", "/Type/Foo/BC[0 /x]"}) {
    pdf.AddPage("/M gs /F Do",
                "/XObject<</F " + form + ">>/ExtGState<</M<</SMask<</S/Luminosity" + std::string(entries) + "/G " +
                    maskForm + ">>>>>>",
                group);
  }
  const CConvertedPage out(pdf);
  EXPECT_TRUE(out.Succeeded()) << out.Log();
  for (const CObjectPtr& kept : {out.Resource("XObject", "F")["Group"], out.Page()["Group"]}) {
    EXPECT_TRUE(kept["S"].EqualsName("Transparency") && kept.Has("CS"));
    EXPECT_FALSE(kept.Has("Type") || kept.Has("I") || kept.Has("K")) << SyntaxOf(kept);
  }
  const CObjectPtr mask = out.Resource("ExtGState", "M")["SMask"];
  EXPECT_TRUE(mask["S"].EqualsName("Luminosity"));
  EXPECT_TRUE(mask["G"].IsStream());
  EXPECT_FALSE(mask.Has("Type") || mask.Has("BC")) << SyntaxOf(mask);
}

// Readers draw a form or a page whose group does not name its subtype as one of no group, and so does the output, with
// an output intent too, where no page needs a group of its own.
TEST(GroupRules, AGroupThatNamesNoSubtypeIsLeftOut) {
  for (const std::string_view group : {"<</S(Transparency)/CS/DeviceRGB>>", "<</CS/DeviceRGB/K true>>", "5"}) {
    for (const auto& [target, withIntent] : {std::pair{ePDFA1b, false}, {ePDFA2b, false}, {ePDFA2b, true}}) {
      SCOPED_TRACE(std::string(group) + (target == ePDFA1b ? " at 1b" : " at 2b") + (withIntent ? ", intent" : ""));
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 100 100]/Group " + std::string(group),
                                             "1 0 0 rg 0 0 60 60 re f 0 0 1 rg 40 40 60 60 re f");
      pdf.AddPage("q 1 0 0 1 50 50 cm /X Do Q", "/XObject<</X " + form + ">>", "/Group " + std::string(group));
      if (withIntent) {
        pdf.AddToCatalog(
            "/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB)"
            "/DestOutputProfile " +
            pdf.AddProfile("sRGB.icc", 3) + ">>]");
      }
      const CConvertedPage out(pdf, target);
      EXPECT_TRUE(out.Succeeded()) << out.Log();
      EXPECT_FALSE(out.Resource("XObject", "X").Has("Group"));
      EXPECT_FALSE(out.Page().Has("Group"));
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    }
  }
}

// A group of another subtype is kept, and the space that it names is written as that of a transparency group is, as
// what the form paints in it is, rather than left a device space that the target forbids.
TEST(GroupRules, AGroupOfAnotherSubtypeHasItsSpaceConverted) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target == ePDFA1b ? "at 1b" : "at 2b");
    CPdfBuilder pdf;
    const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 100 100]/Group<</S/Foo/CS/DeviceRGB>>",
                                           "1 0 0 rg 0 0 60 60 re f 0 0 1 rg 40 40 60 60 re f");
    pdf.AddPage("q 1 0 0 1 50 50 cm /X Do Q", "/XObject<</X " + form + ">>");
    const CConvertedPage out(pdf, target);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    const CObjectPtr written = out.Resource("XObject", "X");
    EXPECT_TRUE(written["Group"]["S"].EqualsName("Foo")) << SyntaxOf(written["Group"]);
    for (const auto& [name, space] : written["Resources"]["ColorSpace"].Entries()) {
      EXPECT_EQ(SyntaxOf(written["Group"]["CS"].Resolve()), SyntaxOf(space.Resolve())) << name;
    }
    EXPECT_FALSE(written["Group"]["CS"].EqualsName("DeviceRGB"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

TEST(GroupRules, LeaveOutASpaceThatNoGroupBlendsIn) {
  constexpr std::string_view kSpaces[] = {
      "[/Lab<</WhitePoint[0.9505 1 1.089]>>]",
      "[/Indexed/DeviceRGB 0<000000>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]/N 1>>]",
      "/Pattern",
      "[/Pattern/DeviceRGB]",
      // Names of no colour space, such as that of a resource, which a group cannot look up.
      "/CS0",
      "/Foo",
      "[/ICCBased UNREADABLE]",
  };
  for (const std::string_view space : kSpaces) {
    CPdfBuilder pdf;
    std::string named(space);
    if (const size_t at = named.find("UNREADABLE"); at != std::string::npos) {
      named.replace(at, 10, AddUnreadableProfile(pdf));
    }
    const std::string group = "/Group<</S/Transparency/CS" + named + ">>";
    const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]" + group, "0 0 9 9 re f");
    pdf.AddPage("/F Do", "/XObject<</F " + form + ">>/ColorSpace<</CS0/DeviceRGB>>", group);
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << space << "\n" << out.Log();
    EXPECT_FALSE(out.Resource("XObject", "F")["Group"].Has("CS")) << space;
    // The page blends in the substitute of its device colours, as one without a space of its own.
    EXPECT_TRUE(out.Page()["Group"]["CS"][0].EqualsName("CalRGB")) << space;
  }
}

// A luminosity mask needs the space of its group, and takes the device space of as many components as one that no
// group may blend in: readers take the same luminosity from its content in either. The forms that its content draws
// blend where they are drawn. A backdrop colour is one of the space that the mask names, so it becomes the same colour
// in the device space; of a space that readers cannot make it is left out, as poppler then takes black.
TEST(GroupRules, GiveALuminosityMaskASpaceThatItBlendsIn) {
  const struct {
    std::string space;
    std::string_view family;
    std::string backdrop;
    std::vector<double> written;
  } cases[] = {
      {"[/Lab<</WhitePoint[0.9505 1 1.089]>>]", "CalRGB", "[100 0 0]", {1, 1, 1}},
      {"[/Lab<</WhitePoint[0.9505 1 1.089]>>]", "CalRGB", "[0 0 0]", {0, 0, 0}},
      {"[/Indexed/DeviceRGB 1<000000FFFFFF>]", "CalGray", "[1]", {1}},
      {"[/Indexed/DeviceRGB 0<000000>]", "CalGray", "[1]", {0}},
      {"[/ICCBased 99 0 R]", "CalGray", "[1]", {}},
      {"[/ICCBased STREAM]", "CalGray", "[1]", {}},
      {"[/ICCBased UNREADABLE]", "CalGray", "[1]", {}},
      {"/Pattern", "CalGray", "[1]", {}},
      {"[/Pattern/DeviceRGB]", "CalGray", "[1]", {}},
      {"[/Separation/Spot/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]", "CalGray", "[1]", {0}},
      {"[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]/N 1>>]",
       "CalGray",
       "[0]",
       {1}},
      // No device space has two components.
      {"[/DeviceN[/A/B]/DeviceRGB WHITE]", "CalGray", "[0.3 0.6]", {1}},
      {"[/DeviceN[/A/B]/DeviceRGB BLACK]", "CalGray", "[0.3 0.6]", {0}},
  };
  for (const auto& [space, family, backdrop, written] : cases) {
    for (const bool hasBackdrop : {false, true}) {
      SCOPED_TRACE(space + (hasBackdrop ? " with " + backdrop : ""));
      CPdfBuilder pdf;
      std::string named = space;
      // A stream that is no profile and does not tell its components.
      if (const size_t at = named.find("STREAM"); at != std::string::npos) named.replace(at, 6, pdf.AddStream("", "?"));
      if (const size_t at = named.find("UNREADABLE"); at != std::string::npos) {
        named.replace(at, 10, AddUnreadableProfile(pdf));
      }
      for (const auto& [placeholder, tint] :
           {std::pair<std::string_view, std::string_view>("WHITE", "{pop pop 1 1 1}"),
            std::pair<std::string_view, std::string_view>("BLACK", "{pop pop 0 0 0}")}) {
        if (const size_t at = named.find(placeholder); at != std::string::npos) {
          named.replace(at, placeholder.size(),
                        pdf.AddStream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]", std::string(tint)));
        }
      }
      const std::string group = "/Group<</S/Transparency/CS" + named + ">>";
      const std::string inner = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]" + group, "0.5 g 0 0 9 9 re f");
      const std::string mask =
          pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</F " + inner + ">>>>" + group, "/F Do");
      pdf.AddPage("/G gs 1 0 0 rg 0 0 9 9 re f",
                  "/ExtGState<</G<</SMask<</S/Luminosity/G " + mask + (hasBackdrop ? "/BC" + backdrop : "") + ">>>>>>");
      const CConvertedPage out(pdf);
      EXPECT_TRUE(out.Succeeded()) << out.Log();
      const CObjectPtr softMask = out.Resource("ExtGState", "G")["SMask"];
      EXPECT_EQ(softMask["G"]["Group"]["CS"][0].GetName(), family);
      EXPECT_FALSE(softMask["G"]["Resources"]["XObject"]["F"]["Group"].Has("CS"));
      const std::vector<double> color = softMask["BC"].GetRealValues();
      ASSERT_EQ(color.size(), hasBackdrop ? written.size() : 0) << SyntaxOf(softMask);
      for (size_t i = 0; i < color.size(); ++i) EXPECT_NEAR(color[i], written[i], 0.01) << i;
    }
  }
}

// A luminosity mask whose group names a space that cannot be made, and of no count of components that a device space
// has, keeps no space for its group and its backdrop as it stands; the output is not called conforming.
TEST(GroupRules, LeaveOutALuminosityMaskSpaceThatCannotBeMade) {
  constexpr std::string_view kSpaces[] = {"/Foo", "[/DeviceN[/A/B]/DeviceRGB]", "[/DeviceN[/A/B]/Foo TINT]"};
  for (const std::string_view space : kSpaces) {
    SCOPED_TRACE(space);
    CPdfBuilder pdf;
    std::string named(space);
    if (const size_t at = named.find("TINT"); at != std::string::npos) {
      named.replace(at, 4, pdf.AddStream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]", "{pop pop 1 1 1}"));
    }
    const std::string mask =
        pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Group<</S/Transparency/CS" + named + ">>", "0.5 g 0 0 9 9 re f");
    pdf.AddPage("/G gs 1 0 0 rg 0 0 9 9 re f",
                "/ExtGState<</G<</SMask<</S/Luminosity/G " + mask + "/BC[0.3 0.6]>>>>>>");
    const CConvertedPage out(pdf);
    EXPECT_NE(out.Result(), TConversionResult::Success) << out.Log();
    const CObjectPtr softMask = out.Resource("ExtGState", "G")["SMask"];
    EXPECT_FALSE(softMask["G"]["Group"].Has("CS")) << SyntaxOf(softMask);
    EXPECT_EQ(softMask["BC"].GetRealValues(), (std::vector<double>{0.3, 0.6}));
  }
}

// A form that is the group of a luminosity mask and is used elsewhere too, as that of an alpha mask or drawn by the
// page, has a copy of its own for the luminosity mask, which needs the space that the others may go without.
TEST(GroupRules, ALuminosityMaskHasItsOwnCopyOfASharedGroup) {
  const std::string group = "/Group<</S/Transparency/CS[/Lab<</WhitePoint[0.9505 1 1.089]>>]>>";
  for (const std::string_view resources : {"", "/Resources<<>>"}) {
    for (const std::string_view first : {"/A gs", "/F Do"}) {
      SCOPED_TRACE(std::string(first) + " first, resources " + std::string(resources));
      CPdfBuilder pdf;
      const std::string form =
          pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]" + std::string(resources) + group, "0.6 g 0 0 9 9 re f");
      pdf.AddPage("q " + std::string(first) + " 1 0 0 rg 0 0 9 9 re f Q q /L gs 1 0 0 rg 0 0 9 9 re f Q",
                  "/XObject<</F " + form + ">>/ExtGState<</A<</SMask<</S/Alpha/G " + form +
                      ">>>>/L<</SMask<</S/Luminosity/G " + form + ">>>>>>");
      const CConvertedPage out(pdf);
      EXPECT_TRUE(out.Succeeded()) << out.Log();
      const CObjectPtr luminosity = out.Resource("ExtGState", "L")["SMask"]["G"];
      EXPECT_EQ(luminosity["Group"]["CS"][0].GetName(), "CalRGB") << SyntaxOf(luminosity["Group"]);
    }
  }
}

TEST(SoftMasks, BecomeStencilsByTheirResolution) {
  const struct {
    std::string scale;
    int width, height;
  } cases[] = {
      {"9.6 0 0 9.6", 80, 80},      // 150 dpi.
      {"14.4 0 0 14.4", 160, 160},  // 100 dpi.
      {"9.6 0 0 14.4", 80, 120},    // 150 by 100 dpi.
      {"2 0 0 2", 20, 20},          // 720 dpi.
      {"30000 0 0 30000", 20, 20},  // Too large to enlarge.
  };
  for (const auto& [scale, width, height] : cases) {
    CPdfBuilder pdf;
    const std::string softMask = pdf.AddStream(kGray + "/Width 20/Height 20", std::string(400, '\xC0'));
    const CConvertedPage out(Draw(pdf, kGray + "/Width 1/Height 1/SMask " + softMask, "a", {}, scale), ePDFA1b);
    const CObjectPtr image = out.Resource("XObject", "I"), mask = image["Mask"];

    EXPECT_FALSE(image.Has("SMask"));
    EXPECT_EQ(std::pair(mask["Width"].GetIntegerValue(), mask["Height"].GetIntegerValue()), std::pair(width, height));
    int hidden = 0;
    for (const uint8_t byte : DataOf(mask)) hidden += std::popcount(byte);
    EXPECT_NEAR(hidden / double(width * height), 0.25, 0.04) << scale;
  }
}

// The copy of an image keeps the mask made for the first place that draws it. Drawn larger later, that dither is
// coarser than a soft mask becomes there, which is reported; drawn again as large, or smaller, it is fine enough. A
// form is copied once for such places too, and so is the content that draws the image, even within another form.
TEST(SoftMasks, DrawnLargerThanWhereTheirMaskWasMadeReportTheCoarserMask) {
  const struct {
    std::string_view first, then;
    bool reported;
  } cases[] = {
      {"2 0 0 2", "200 0 0 200", true},
      {"200 0 0 200", "2 0 0 2", false},
      {"100 0 0 100", "100 0 0 100", false},
  };
  for (const auto& [first, then, reported] : cases) {
    for (int forms = 0; forms <= 2; ++forms) {
      SCOPED_TRACE(std::string(first) + " then " + std::string(then) + " within " + std::to_string(forms));
      CPdfBuilder pdf;
      const std::string softMask = pdf.AddStream(kGray + "/Width 16/Height 16", std::string(256, '\xC0'));
      std::string drawn = pdf.AddStream(kGray + "/Width 16/Height 16/SMask " + softMask, std::string(256, '\0'));
      for (int i = 0; i < forms; ++i) {
        drawn = pdf.AddStream("/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</I " + drawn + ">>>>", "/I Do");
      }
      pdf.AddPage("q " + std::string(first) + " 5 5 cm /I Do Q q " + std::string(then) + " 50 50 cm /I Do Q",
                  "/XObject<</I " + drawn + ">>");
      const CConvertedPage out(pdf, ePDFA1b);
      EXPECT_EQ(out.Logged("Convert image soft-mask to mask using dithering."), reported) << out.Log();
    }
  }
}

// A Decode over part of the opacities, by which the samples reach only half of them, or start from half, is applied
// before the mask is made, at every depth: extreme samples are then no two levels, and the dither shows the opacities
// they stand for.
TEST(SoftMasks, ThatDecodeToPartOfTheOpacitiesAreDitheredToThose) {
  const struct {
    int bits;
    std::string decode;
    char sample;
    double hidden;
  } cases[] = {
      {8, "/Decode[0 0.5]", '\xFF', 0.5},
      {8, "/Decode[0 0.5]", '\0', 1.0},
      {8, "/Decode[1 0.5]", '\xFF', 0.5},
      {8, "/Decode[0.5 1]", '\xFF', 0.0},
      {1, "/Decode[0 0.5]", '\xFF', 0.5},
      {16, "/Decode[0 0.5]", '\xFF', 0.5},
      // Readers take the number that the Decode lacks for 0.
      {8, "/Decode[0]", '\0', 1.0},
      {8, "/Decode[1]", '\0', 0.0},
      {8, "/Decode[1]", '\xFF', 1.0},
  };
  for (const auto& [bits, decode, sample, hidden] : cases) {
    SCOPED_TRACE(decode + " of " + std::to_string(uint8_t(sample)) + " in " + std::to_string(bits) + " bits");
    CPdfBuilder pdf;
    const std::string softMask = pdf.AddStream("/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent " +
                                                   std::to_string(bits) + "/Width 20/Height 20" + decode,
                                               std::string((20 * bits + 7) / 8 * 20, sample));
    const CConvertedPage out(Draw(pdf, kGray + "/Width 1/Height 1/SMask " + softMask, "a", {}, "2 0 0 2"), ePDFA1b);
    const CObjectPtr mask = out.Resource("XObject", "I")["Mask"];
    ASSERT_TRUE(mask.IsStream()) << out.Log();
    EXPECT_EQ(std::pair(mask["Width"].GetIntegerValue(), mask["Height"].GetIntegerValue()), std::pair(20, 20));
    int masked = 0;
    for (const uint8_t byte : DataOf(mask)) masked += std::popcount(byte);
    // Each row of 20 bits ends in 4 bits of padding, which are 0.
    EXPECT_NEAR(masked / 400.0, hidden, 0.04);
  }
}

TEST(SoftMasks, TooLargeToEnlargeAreDitheredAtTheirOwnSize) {
  constexpr int kSide = 2800;
  CPdfBuilder pdf;
  const std::string softMask = pdf.AddStream(kGray + "/Width 2800/Height 2800", std::string(kSide * kSide, '\xC0'));
  const std::string scale = "2016 0 0 2016";  // 100 dpi, where a pattern would make it eight times as wide and high.
  const CConvertedPage out(Draw(pdf, kGray + "/Width 1/Height 1/SMask " + softMask, "a", {}, scale), ePDFA1b);
  const CObjectPtr mask = out.Resource("XObject", "I")["Mask"];
  EXPECT_EQ(std::pair(mask["Width"].GetIntegerValue(), mask["Height"].GetIntegerValue()), std::pair(kSide, kSide));
}

// The cell of a tiling pattern is drawn through the pattern's Matrix into the default space of the content that paints
// with it, which the resolution takes as the content does: on the page, in a form that enlarges, in another cell.
TEST(SoftMasks, DrawnByAPatternCellBecomeStencilsByTheirResolutionThroughTheMatrix) {
  const struct {
    std::string matrix, placement, formMatrix, outerMatrix;
  } cases[] = {
      {"9.6 0 0 9.6 0 0", "", "", ""},
      {"1 0 0 1 0 0", "9.6 0 0 9.6 0 0 cm ", "", ""},
      {"4.8 0 0 4.8 0 0", "2 0 0 2 0 0 cm ", "", ""},
      {"2.4 0 0 2.4 0 0", "", "4 0 0 4 0 0", ""},
      {"2.4 0 0 2.4 0 0", "", "", "4 0 0 4 0 0"},
  };
  for (const auto& [matrix, placement, formMatrix, outerMatrix] : cases) {
    SCOPED_TRACE(matrix + " | " + placement + " | " + formMatrix + " | " + outerMatrix);
    CPdfBuilder pdf;
    const std::string softMask = pdf.AddStream(kGray + "/Width 20/Height 20", std::string(400, '\xC0'));
    const std::string image = pdf.AddStream(kGray + "/Width 1/Height 1/SMask " + softMask, "a");
    const std::string pattern = AddTiling(
        pdf, "/BBox[0 0 10 10]/XStep 10/YStep 10/Matrix[" + matrix + "]/Resources<</XObject<</I " + image + ">>>>",
        placement + "/I Do");
    const std::string paint = "/Pattern cs /P scn 0 0 200 200 re f";
    const std::string patterns = "/Pattern<</P " + pattern + ">>";
    std::string outerKind = "Pattern";
    if (!formMatrix.empty()) {
      const std::string form = pdf.AddStream(
          "/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Matrix[" + formMatrix + "]/Resources<<" + patterns + ">>",
          paint);
      pdf.AddPage("/P Do", "/XObject<</P " + form + ">>");
      outerKind = "XObject";
    } else if (!outerMatrix.empty()) {
      const std::string outer = AddTiling(
          pdf, "/BBox[0 0 200 200]/XStep 200/YStep 200/Matrix[" + outerMatrix + "]/Resources<<" + patterns + ">>",
          paint);
      pdf.AddPage(paint, "/Pattern<</P " + outer + ">>");
    } else {
      pdf.AddPage(paint, patterns);
    }
    const CConvertedPage out(pdf, ePDFA1b);
    CObjectPtr cell = out.Resource(outerKind, "P");
    if (!formMatrix.empty() || !outerMatrix.empty()) cell = cell["Resources"]["Pattern"]["P"];
    const CObjectPtr mask = cell["Resources"]["XObject"]["I"]["Mask"];
    ASSERT_TRUE(mask.IsStream()) << out.Log();
    // 150 dpi, which a pattern of 4 by 4 dithers.
    EXPECT_EQ(std::pair(mask["Width"].GetIntegerValue(), mask["Height"].GetIntegerValue()), std::pair(80, 80));
  }
}

// A glyph procedure is copied once for every size at which its font shows it, so the resolution at which its image is
// drawn is not known: the mask is dithered at its own size and that is reported, as outside content, whatever size
// glyph space gives the image.
TEST(SoftMasks, DrawnByAType3GlyphAreDitheredAtTheirOwnSizeAndReported) {
  const struct {
    std::string matrix, placement;
  } cases[] = {{"1 0 0 1", ""}, {"0.001 0 0 0.001", "1000 0 0 1000 0 0 cm "}};
  for (const auto& [matrix, placement] : cases) {
    SCOPED_TRACE(matrix);
    CPdfBuilder pdf;
    const std::string softMask = pdf.AddStream(kGray + "/Width 20/Height 20", std::string(400, '\xC0'));
    const std::string image = pdf.AddStream(kGray + "/Width 1/Height 1/SMask " + softMask, "a");
    const std::string glyph = pdf.AddStream({}, "1 0 d0 " + placement + "/I Do");
    const std::string font =
        pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[" + matrix + " 0 0]/CharProcs<</A " + glyph +
                ">>/Encoding<</Type/Encoding/Differences[65/A]>>/FirstChar 65/LastChar 65"
                "/Widths[1]/Resources<</XObject<</I " +
                image + ">>>>>>");
    pdf.AddPage("BT /F 200 Tf 50 50 Td (A) Tj ET", "/Font<</F " + font + ">>");
    const CConvertedPage out(pdf, ePDFA1b);
    const CObjectPtr mask = out.Resource("Font", "F")["Resources"]["XObject"]["I"]["Mask"];
    ASSERT_TRUE(mask.IsStream()) << out.Log();
    EXPECT_EQ(std::pair(mask["Width"].GetIntegerValue(), mask["Height"].GetIntegerValue()), std::pair(20, 20));
    EXPECT_TRUE(out.Logged("Convert image soft-mask to mask using dithering.")) << out.Log();
  }
}

TEST(SoftMasks, OfTwoLevelsLookTheSameAndLoseTheirMatte) {
  // A Decode that ascends lets the image through where the samples are high.
  for (const auto& [decode, alpha] : {std::pair(""s, "\xFF\0\0\xFF"s), std::pair("/Decode[1 0]"s, "\0\xFF\xFF\0"s),
                                      std::pair("/Decode[0.0 1.0]"s, "\xFF\0\0\xFF"s)}) {
    CPdfBuilder pdf;
    const std::string softMask = pdf.AddStream(kGray + "/Width 2/Height 2" + decode, alpha);
    const CConvertedPage out(Draw(pdf, kGray + "/Width 2/Height 2/SMask " + softMask, "\0\0\0\0"s), ePDFA1b);
    EXPECT_TRUE(out.Resource("XObject", "I")["Mask"]["Filter"].EqualsName("CCITTFaxDecode"));
    EXPECT_LT(out.Render().At(20, 120).red, 10);
    EXPECT_GT(out.Render().At(80, 120).red, 245);
  }

  CPdfBuilder pdf;
  const std::string softMask = pdf.AddStream(kGray + "/Width 2/Height 1/Matte[0]", "\x55\xFF");
  Draw(pdf, kGray + "/Width 2/Height 1/SMask " + softMask, "\x20\x20");
  EXPECT_EQ(DataOf(CConvertedPage(pdf, ePDFA1b).Resource("XObject", "I")), "\x60\x20");
  EXPECT_TRUE(CConvertedPage(pdf, ePDFA2b).Resource("XObject", "I")["SMask"]["ColorSpace"].EqualsName("DeviceGray"));

  // Indices are no colours from which a matte could be taken.
  CPdfBuilder indexed;
  const std::string indexedMask = indexed.AddStream(kGray + "/Width 2/Height 1/Matte[0]", "\x55\xFF");
  Draw(
      indexed,
      "/Subtype/Image/BitsPerComponent 8/ColorSpace[/Indexed/DeviceGray 1<2060>]/Width 2/Height 1/SMask " + indexedMask,
      "\x01\x00"s);
  EXPECT_EQ(DataOf(CConvertedPage(indexed, ePDFA1b).Resource("XObject", "I")), "\x01\x00"s);
}

// The Matte comes out of the colours that the samples of the image and its soft mask stand for, of every depth, at the
// 8 bits that PDF/A-1 writes, before a transfer function applies.
TEST(SoftMasks, LoseTheirMatteAtAnyDepthAndDecode) {
  const struct {
    std::string image, imageSamples, mask, maskSamples, state = {}, result = "\x60\x20";
  } cases[] = {
      {"8", "\x20\x20", "16", "\x55\x55\xFF\xFF"},
      {"16", "\x20\x20\x20\x20", "8", "\x55\xFF"},
      {"16", "\x20\x20\x20\x20", "16", "\x55\x55\xFF\xFF"},
      {"8", "\x20\x20", "4", "\x5F"},
      {"8/Decode[1 0]", "\xDF\xDF", "8", "\x55\xFF"},
      {"8", "\x20\x20", "8/Decode[1 0]", "\xAA\x00"s},
      {"16/Decode[1 0]", "\xDF\xDF\xDF\xDF", "8", "\x55\xFF", "/TR" + kInvert, "\x9F\xDF"},
  };
  for (const auto& [image, imageSamples, mask, maskSamples, state, result] : cases) {
    CPdfBuilder pdf;
    const std::string softMask = pdf.AddStream(
        "/Subtype/Image/ColorSpace/DeviceGray/Width 2/Height 1/Matte[0]/BitsPerComponent " + mask, maskSamples);
    Draw(pdf, "/Subtype/Image/ColorSpace/DeviceGray/Width 2/Height 1/SMask " + softMask + "/BitsPerComponent " + image,
         imageSamples, state);
    const CConvertedPage out(pdf, ePDFA1b);
    const std::string row = image + " bits, mask of " + mask + " " + state;
    const CObjectPtr written = out.Resource("XObject", "I");
    EXPECT_EQ(written["BitsPerComponent"].GetIntegerValue(), 8) << row;
    EXPECT_FALSE(written.Has("Decode")) << row;
    EXPECT_EQ(DataOf(written), result) << row;
  }
}

// An image without BitsPerComponent, other than a stencil mask, is read at 8 bits, as the readers that draw it read it,
// and written so; other readers draw nothing of it, so the repair is reported. Read at 1 bit, its first byte would
// give both pixels alike, its colour key would not fit its samples, and its Matte would come out of the wrong samples.
TEST(ImageRules, WithoutADepthAreReadAtEightBitsAndReported) {
  const std::string kGrayWithoutDepth = "/Subtype/Image/ColorSpace/DeviceGray/Width 2/Height 1";
  const std::string kLogged = "Corrupt: The key BitsPerComponent is required but missing.";
  const std::string kNamed = "Corrupt: The value of the key BitsPerComponent must be of type integer.";
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const std::string level = target == ePDFA1b ? "1b" : "2b";
    CPdfBuilder keyed;
    Draw(keyed, kGrayWithoutDepth + "/Mask[128 200]", "\x00\x80"s);
    const CConvertedPage out(keyed, target);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << level << out.Log();
    EXPECT_TRUE(out.Logged(kLogged)) << level << out.Log();
    EXPECT_EQ(out.Resource("XObject", "I")["BitsPerComponent"].GetIntegerValue(), 8) << level;
    EXPECT_LT(out.Render().At(20, 120).red, 10) << level;
    EXPECT_GT(out.Render().At(80, 120).red, 245) << level;

    // The soft mask: a stencil of its 8-bit samples at PDF/A-1, a copy that says its depth later.
    CPdfBuilder masked;
    Draw(masked, kGray + "/Width 2/Height 1/SMask " + masked.AddStream(kGrayWithoutDepth, "\xFF\x00"s), "\0\0"s);
    const CConvertedPage softMasked(masked, target);
    EXPECT_TRUE(softMasked.Logged(kLogged)) << level << softMasked.Log();
    EXPECT_LT(softMasked.Render().At(20, 120).red, 10) << level;
    EXPECT_GT(softMasked.Render().At(80, 120).red, 245) << level;
    if (target == ePDFA2b) {
      EXPECT_EQ(softMasked.Resource("XObject", "I")["SMask"]["BitsPerComponent"].GetIntegerValue(), 8);
    }

    // Samples whole at the default depth of 1 bit but short of 8, as an image or a soft mask, are padded, as any short
    // samples are.
    for (const bool asSoftMask : {false, true}) {
      CPdfBuilder shortOf;
      const std::string image = "/Subtype/Image/ColorSpace/DeviceGray/Width 8/Height 8";
      const std::string samples(8, '\x0F');
      if (asSoftMask) {
        Draw(shortOf, kGray + "/Width 1/Height 1/SMask " + shortOf.AddStream(image, samples), "\0"s);
      } else {
        Draw(shortOf, image, samples);
      }
      const CConvertedPage padded(shortOf, target);
      EXPECT_EQ(padded.Result(), TConversionResult::ConversionErrors) << level << asSoftMask << padded.Log();
      EXPECT_TRUE(padded.Logged(kLogged)) << level << padded.Log();
      EXPECT_TRUE(
          padded.Logged("Corrupt: The image's sample stream's computed length 64 is different to the actual length 8."))
          << level << padded.Log();
    }

    // A stencil mask has bits of its own.
    CPdfBuilder stencil;
    Draw(stencil, "/Subtype/Image/ImageMask true/Width 2/Height 1", "\x40");
    const CConvertedPage stencilled(stencil, target);
    EXPECT_FALSE(stencilled.Logged("BitsPerComponent")) << level << stencilled.Log();
    EXPECT_EQ(stencilled.Resource("XObject", "I")["BitsPerComponent"].GetIntegerValue(), 1) << level;

    // An inline image alike, whose data end where those of 8 bits do, as readers read them; read at 1 bit, the second
    // sample was cut off. A depth of another kind, as a name, is none to readers.
    for (const auto& [depth, logged] : {std::pair{""s, kLogged}, std::pair{"/BPC/Eight"s, kNamed}}) {
      CPdfBuilder inlined;
      inlined.AddPage("100 0 0 100 0 0 cm BI /W 2/H 1/CS/G" + depth + " ID \x00\xFF EI"s);
      const CConvertedPage drawn(inlined, target);
      EXPECT_EQ(drawn.Result(), TConversionResult::ConversionErrors) << level << depth << drawn.Log();
      EXPECT_TRUE(drawn.Logged(logged)) << level << depth << drawn.Log();
      EXPECT_TRUE(drawn.Shows("/BPC 8")) << level << depth << drawn.Content();
      EXPECT_LT(drawn.Render().At(20, 120).red, 10) << level << depth;
      EXPECT_GT(drawn.Render().At(80, 120).red, 245) << level << depth;
    }

    // A soft mask whose depth is a name is read at 8 bits too, also where PDF/A-1 makes a stencil mask of it.
    CPdfBuilder named;
    Draw(named,
         kGray + "/Width 2/Height 1/SMask " +
             named.AddStream(kGrayWithoutDepth + "/BitsPerComponent/Eight", "\xFF\x00"s),
         "\0\0"s);
    const CConvertedPage renamed(named, target);
    EXPECT_TRUE(renamed.Logged(kNamed)) << level << renamed.Log();
    EXPECT_LT(renamed.Render().At(20, 120).red, 10) << level;
    EXPECT_GT(renamed.Render().At(80, 120).red, 245) << level;
    if (target == ePDFA2b) {
      EXPECT_EQ(renamed.Resource("XObject", "I")["SMask"]["BitsPerComponent"].GetIntegerValue(), 8);
    }
  }

  for (const std::string& image : {kGrayWithoutDepth, kGray + "/Width 2/Height 1"}) {
    CPdfBuilder matte;
    const std::string mask = matte.AddStream(
        (image == kGrayWithoutDepth ? kGray + "/Width 2/Height 1" : kGrayWithoutDepth) + "/Matte[0]", "\x55\xFF");
    Draw(matte, image + "/SMask " + mask, "\x20\x20");
    EXPECT_EQ(DataOf(CConvertedPage(matte, ePDFA1b).Resource("XObject", "I")), "\x60\x20") << image;
  }
}

// Readers read a stencil mask whose depth is a real at 1 bit, as an image and inline, and so does the copy, which
// writes that depth.
TEST(ImageRules, StencilMasksOfARealDepthAreReadAtOneBit) {
  for (const auto& [depth, asWritten] : {std::pair{"2.0"s, "/BPC 2"s}, std::pair{"1.5"s, "/BPC 1.5"s}}) {
    for (const bool inlined : {false, true}) {
      SCOPED_TRACE(depth + (inlined ? " inline" : ""));
      CPdfBuilder pdf;
      if (inlined) {
        pdf.AddPage("100 0 0 100 0 0 cm BI /W 8/H 2/IM true/BPC " + depth + " ID \x0F\xF0 EI");
      } else {
        Draw(pdf, "/Subtype/Image/ImageMask true/Width 8/Height 2/BitsPerComponent " + depth, "\x0F\xF0");
      }
      const CConvertedPage out(pdf, ePDFA2b);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      if (inlined) {
        EXPECT_TRUE(out.Shows("/BPC 1")) << out.Content();
        EXPECT_FALSE(out.Shows(asWritten)) << out.Content();
      } else {
        EXPECT_EQ(out.Resource("XObject", "I")["BitsPerComponent"].GetIntegerValue(), 1);
      }
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    }
  }
}

// ISO 32000-1, table 89: JBIG2 data have samples of 1 bit, and run-length and DCT data samples of 8 bits. An image of
// such data without a depth, or with one that no samples have, takes the depth of its data and is reported; read at 8
// bits or at the depth that it gave, its output did not conform. So do JBIG2 and CCITT data with any depth but 1, the
// only one that the standard lets them declare, also in an inline image. A depth that samples of 8 bits may have stays.
// A depth that is a real, which poppler draws nothing of, is read as MuPDF reads it, at its whole part, or at the depth
// of the data, and reported.
TEST(ImageRules, OfDataOfOneDepthTakeItWhereTheirsIsUnusable) {
  const std::string jbig2 =
      Encode<ZEB::CJBIG2EncodeFilter>("\x0F\xF0"s, ZEB::CJBIG2Parameters{.width = 16, .height = 1});
  const std::string fax =
      Encode<ZEB::CCCITTFaxEncodeFilter>("\x0F\xF0"s, ZEB::CCCITTFaxParameters{.k = -1, .columns = 16});
  const std::string jpeg = GrayJpeg();
  // A literal run of 16 bytes, then the end of the data.
  const std::string runs = "\x0F" + std::string(8, '\0') + std::string(8, '\xFF') + "\x80";
  const std::string gray = "/Subtype/Image/ColorSpace/DeviceGray";
  const struct {
    std::string entries, data, depth, logged;
    int written;
  } cases[] = {
      {"/Width 16/Height 1/Filter/JBIG2Decode", jbig2, "", "The key BitsPerComponent is required but missing.", 1},
      {"/Width 16/Height 1/Filter/JBIG2Decode", jbig2, "/BitsPerComponent/One",
       "The value of the key BitsPerComponent must be of type integer.", 1},
      {"/Width 16/Height 1/Filter/JBIG2Decode", jbig2, "/BitsPerComponent 0",
       "The value of the key BitsPerComponent is 0 but must be 1.", 1},
      {"/Width 16/Height 1/Filter[/JBIG2Decode]", jbig2, "/BitsPerComponent 2147483647",
       "The value of the key BitsPerComponent is 2147483647 but must be 1.", 1},
      // JBIG2 data have no samples of 3 or 8 bits, depths that are otherwise widened or allowed.
      {"/Width 16/Height 1/Filter/JBIG2Decode", jbig2, "/BitsPerComponent 3",
       "The value of the key BitsPerComponent is 3 but must be 1.", 1},
      {"/Width 16/Height 1/Filter/JBIG2Decode", jbig2, "/BitsPerComponent 8",
       "The value of the key BitsPerComponent is 8 but must be 1.", 1},
      {"/Width 16/Height 1/Filter/CCITTFaxDecode/DecodeParms<</K -1/Columns 16>>", fax, "/BitsPerComponent 2",
       "The value of the key BitsPerComponent is 2 but must be 1.", 1},
      // A depth that is a real, of which poppler draws nothing.
      {"/Width 16/Height 1/Filter/JBIG2Decode", jbig2, "/BitsPerComponent 2.0",
       "The value of the key BitsPerComponent must be of type integer.", 1},
      {"/Width 16/Height 1/Filter/JBIG2Decode", jbig2, "/BitsPerComponent 1.0",
       "The value of the key BitsPerComponent must be of type integer.", 1},
      {"/Width 16/Height 1/Filter/JBIG2Decode", jbig2, "/BitsPerComponent 1.5",
       "The value of the key BitsPerComponent must be of type integer.", 1},
      {"/Width 2/Height 1", "\x20\xE0", "/BitsPerComponent 8.0",
       "The value of the key BitsPerComponent must be of type integer.", 8},
      {"/Width 2/Height 1", "\x20\xE0", "/BitsPerComponent 8.5",
       "The value of the key BitsPerComponent must be of type integer.", 8},
      {"/Width 16/Height 16/Filter/DCTDecode", jpeg, "/BitsPerComponent -1",
       "The value of the key BitsPerComponent is -1 but must be 8.", 8},
      {"/Width 16/Height 1/Filter/RunLengthDecode", runs, "/BitsPerComponent 0",
       "The value of the key BitsPerComponent is 0 but must be 8.", 8},
      // Nor have they samples of a depth beyond 8 that is not allowed.
      {"/Width 16/Height 16/Filter/DCTDecode", jpeg, "/BitsPerComponent 12",
       "The value of the key BitsPerComponent is 12 but must be 8.", 8},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.entries + c.depth + (target == ePDFA1b ? " 1b" : " 2b"));
      CPdfBuilder declared;
      Draw(declared, gray + c.entries + "/BitsPerComponent " + std::to_string(c.written), c.data);
      CPdfBuilder damaged;
      Draw(damaged, gray + c.entries + c.depth, c.data);
      const CConvertedPage out(damaged, target);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: " + c.logged)) << out.Log();
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(declared.Build()), out.Render()));
    }
    const std::string inlined = "100 0 0 100 0 0 cm BI /W 16/H 1/CS/G/F/CCF/DP<</K -1/Columns 16>>";
    CPdfBuilder declared;
    declared.AddPage(inlined + "/BPC 1 ID " + fax + " EI");
    CPdfBuilder damaged;
    damaged.AddPage(inlined + "/BPC 2 ID " + fax + " EI");
    const CConvertedPage out(damaged, target);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The value of the key BitsPerComponent is 2 but must be 1.")) << out.Log();
    EXPECT_TRUE(out.Shows("/BPC 1")) << out.Content();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(declared.Build()), out.Render()));
    CPdfBuilder real;
    real.AddPage(inlined + "/BPC 1.0 ID " + fax + " EI");
    const CConvertedPage wholeOut(real, target);
    EXPECT_EQ(wholeOut.Result(), TConversionResult::ConversionErrors) << wholeOut.Log();
    EXPECT_TRUE(wholeOut.Logged("Corrupt: The value of the key BitsPerComponent must be of type integer."))
        << wholeOut.Log();
    EXPECT_TRUE(wholeOut.Shows("/BPC 1")) << wholeOut.Content();
  }
  // DCT data declared at 5 bits are not taken for data of another depth.
  CPdfBuilder between;
  Draw(between, gray + "/Width 16/Height 16/Filter/DCTDecode/BitsPerComponent 5", jpeg);
  EXPECT_EQ(CConvertedPage(between).Result(), TConversionResult::PostAnalysisFailed);
}

// Samples of 3 bits, a depth that no part allows, become samples of 8 bits of the same share of their range, as
// readers that draw them show them, and a colour key masks the same samples.
TEST(ImageRecoding, SamplesOfADepthBetweenThoseAllowedBecomeEightBits) {
  // The values 0 to 7, 3 bits each.
  const std::string samples = "\x05\x39\x77";
  const std::string widened = "\x00\x24\x48\x6D\x91\xB6\xDA\xFF"s;
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const std::string key : {"", "/Mask[2 3]"}) {
      SCOPED_TRACE(key);
      CPdfBuilder pdf;
      const CConvertedPage page(
          Draw(pdf, "/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 3/Width 8/Height 1" + key, samples), level);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      const CObjectPtr image = page.Resource("XObject", "I");
      EXPECT_EQ(image["BitsPerComponent"].GetIntegerValue(), 8);
      EXPECT_EQ(DataOf(image), widened);
      if (!key.empty()) {
        EXPECT_EQ(image["Mask"].GetRealValues(), (std::vector<double>{0x48, 0x6D}));
      }
    }
    CPdfBuilder pdf;
    pdf.AddPage("100 0 0 100 0 0 cm BI /W 8/H 1/CS/G/BPC 3 ID " + samples + " EI");
    const CConvertedPage page(pdf, level);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_TRUE(page.Shows("/BPC 8")) << page.Content();
    EXPECT_NE(page.Content().find(widened), std::string::npos) << page.Content();
  }
}

// DCT data have samples of 8 bits, whatever depth the dictionary gives: a declared depth of 5 bits is no depth of the
// samples to widen, and the image is not called conforming as it stands.
TEST(ImageRecoding, DCTDataOfADeclaredDepthBetweenThoseAllowedAreNotWidened) {
  const std::string data = GrayJpeg();
  std::string hex;
  for (const unsigned char byte : data) hex += ZEB::FormatA("%02X", byte);
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder xobject;
    const CConversion drawn(
        Draw(xobject, "/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 5/Width 16/Height 16/Filter/DCTDecode",
             data),
        level);
    EXPECT_TRUE(drawn.Gave(TConversionResult::PostAnalysisFailed));
    const CObjectPtr image = drawn.Page()["Resources"]["XObject"]["I"];
    EXPECT_EQ(image["BitsPerComponent"].GetIntegerValue(), 5);
    EXPECT_TRUE(image["Filter"].EqualsName("DCTDecode"));

    CPdfBuilder pdf;
    pdf.AddPage("100 0 0 100 0 0 cm BI /W 16/H 16/CS/G/BPC 5/F[/AHx/DCT] ID " + hex + "> EI");
    const CConversion inlined(pdf, level);
    EXPECT_TRUE(inlined.Gave(TConversionResult::PostAnalysisFailed));
    EXPECT_NE(ContentOf(inlined.Page()["Contents"]).find("/BPC 5"), std::string::npos) << inlined.Log();
  }
}

// The indices of a palette of 3 bits keep their values in samples of 8 bits, as readers take them, so that a colour key
// masks the same indices, and a Decode array is stretched to map them as before.
TEST(ImageRecoding, IndicesOfADepthBetweenThoseAllowedKeepTheirValuesInEightBits) {
  // The indices 0 to 7, 3 bits each.
  const std::string samples = "\x05\x39\x77";
  const std::string indices = "\x00\x01\x02\x03\x04\x05\x06\x07"s;
  const std::string palette = "[/Indexed/DeviceGray 7<00204060809FBFFF>]";
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder xobject;
    const CConvertedPage drawn(
        Draw(xobject, "/Subtype/Image/BitsPerComponent 3/Width 8/Height 1/Mask[2 3]/Decode[7 0]/ColorSpace" + palette,
             samples),
        level);
    EXPECT_TRUE(drawn.Succeeded()) << drawn.Log();
    const CObjectPtr image = drawn.Resource("XObject", "I");
    EXPECT_EQ(image["BitsPerComponent"].GetIntegerValue(), 8);
    EXPECT_EQ(DataOf(image), indices);
    EXPECT_EQ(image["Mask"].GetRealValues(), (std::vector<double>{2, 3}));
    EXPECT_EQ(image["Decode"].GetRealValues(), (std::vector<double>{7, -248}));

    CPdfBuilder pdf;
    pdf.AddPage("100 0 0 100 0 0 cm BI /W 8/H 1/CS" + palette + "/BPC 3/D[7 0] ID " + samples + " EI");
    const CConvertedPage page(pdf, level);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_TRUE(page.Shows("/BPC 8")) << page.Content();
    EXPECT_TRUE(page.Shows("/D [7 -248]")) << page.Content();
    EXPECT_NE(page.Content().find(indices), std::string::npos) << page.Content();
  }
}

TEST(ImageRecoding, ReplacesForbiddenFilters) {
  CPdfBuilder lzw;
  const CConvertedPage flate(
      Draw(lzw, kGray + "/Width 5/Height 2/Filter[/ASCIIHexDecode/LZWDecode]", "800B6050220C0C8501>"));
  EXPECT_TRUE(flate.Resource("XObject", "I")["Filter"].EqualsName("FlateDecode"));
  EXPECT_EQ(DataOf(flate.Resource("XObject", "I")), "-----A---B");

  ZEB::CJPXParameters layout;
  layout.width = layout.height = 16;
  layout.bitsPerComponent = 8;
  layout.components = 1;
  CPdfBuilder jpx;
  Draw(jpx, "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode",
       Encode<ZEB::CJPXEncodeFilter>(std::string(256, '\x40'), layout));
  EXPECT_TRUE(CConvertedPage(jpx, ePDFA2b).Resource("XObject", "I")["Filter"].EqualsName("JPXDecode"));
  const CConvertedPage dct(jpx, ePDFA1b);
  EXPECT_TRUE(dct.Resource("XObject", "I")["Filter"].EqualsName("DCTDecode"));
  EXPECT_NEAR(dct.Render().At(50, 150).red, 0x40, 6);

  // PDF/A-2 wants the boxes that describe the colours around the code stream.
  const std::string file = Encode<ZEB::CJPXEncodeFilter>(std::string(256, '\x40'), layout);
  CPdfBuilder bare;
  Draw(bare, "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode", file.substr(file.find("\xFF\x4F\xFF\x51")));
  const CConvertedPage boxed(bare, ePDFA2b);
  const CObjectPtr image = boxed.Resource("XObject", "I");
  EXPECT_TRUE(image["Filter"].EqualsName("JPXDecode"));
  EXPECT_EQ(Support::Text(ZEB::ReadAll(image.GetStream()).value()).substr(4, 4), "jP  ");
  EXPECT_NEAR(boxed.Render().At(50, 150).red, 0x40, 6);
}

// JPEG 2000 data bring a space of their own, yet readers draw nothing of an image of them whose ColorSpace is of
// another kind than a space is written as, or a name of no device space: the image is left out, and the damage
// reported.
TEST(ImageRules, AnImageOfJPEG2000DataWhoseColorSpaceIsNoSpaceIsLeftOut) {
  ZEB::CJPXParameters layout;
  layout.width = layout.height = 16;
  layout.bitsPerComponent = 8;
  layout.components = 1;
  const std::string data = Encode<ZEB::CJPXEncodeFilter>(std::string(256, '\x40'), layout);
  for (const std::string space : {"(12)", "5", "/Lab", "/DeviceGray", ""}) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(space);
      CPdfBuilder pdf;
      Draw(pdf, "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode" + (space.empty() ? "" : "/ColorSpace " + space),
           data);
      const CConvertedPage out(pdf, level);
      const bool isSpace = space.empty() || space == "/DeviceGray";
      EXPECT_EQ(out.Result(), isSpace ? TConversionResult::Success : TConversionResult::ConversionErrors) << out.Log();
      EXPECT_EQ(static_cast<bool>(out.Resource("XObject", "I")), isSpace);
      if (isSpace) continue;
      EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << out.Log();
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    }
  }
}

// JPEG data are at most 65500 samples wide or high: JPEG 2000 data beyond that are written with Flate for PDF/A-1,
// where they failed to encode, were written plain and had the conversion reported as corrupt.
TEST(ImageRecoding, JPEG2000DataTooWideForJPEGAreWrittenWithFlateForPDFA1) {
  for (const int width : {65500, 65501}) {
    SCOPED_TRACE(width);
    ZEB::CJPXParameters layout;
    layout.width = static_cast<uint32_t>(width);
    layout.height = 1;
    layout.bitsPerComponent = 8;
    layout.components = 1;
    std::string samples;
    for (int i = 0; i < width; ++i) samples += static_cast<char>(i % 2 == 0 ? 0x40 : 0xC0);
    CPdfBuilder pdf;
    Draw(pdf, ZEB::FormatA("/Subtype/Image/Width %d/Height 1/Filter/JPXDecode", width),
         Encode<ZEB::CJPXEncodeFilter>(samples, layout));
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    const CObjectPtr image = page.Resource("XObject", "I");
    EXPECT_TRUE(image["Filter"].EqualsName(width <= 65500 ? "DCTDecode" : "FlateDecode"));
    if (width > 65500) {
      EXPECT_EQ(DataOf(image), samples);
    }
  }
}

// Damaged JPEG data declared wider than JPEG data can be are written again with Flate at their declared size, where
// the JPEG encoder refused them and the samples were lost.
TEST(ImageRecoding, DamagedDCTDataDeclaredTooWideForJPEGAreWrittenWithFlate) {
  for (const int width : {65500, 65501}) {
    SCOPED_TRACE(width);
    CPdfBuilder pdf;
    Draw(pdf, kGray + ZEB::FormatA("/Width %d/Height 1/Filter/DCTDecode", width), "\xFF\xD8\xFF\xE0");
    const CConvertedPage page(pdf);
    EXPECT_FALSE(page.Logged("is unknown")) << page.Log();
    const CObjectPtr image = page.Resource("XObject", "I");
    EXPECT_TRUE(image["Filter"].EqualsName(width <= 65500 ? "DCTDecode" : "FlateDecode"));
    EXPECT_EQ(DataOf(image).size(), static_cast<size_t>(width));
  }
}

// ISO 19005-2, 6.1.13, and ISO 19005-1, 6.1.12: a number of a calculator program beyond the limits of the target is
// written within them, and the rest of the program as it stands. An integer beyond 32 bits keeps the value that readers
// compute with, wrapped, so that { 3000000000 gt } still holds for every input; a real becomes the nearest integer.
TEST(StreamRecoding, NumbersOfACalculatorProgramBeyondTheLimitsAreFitted) {
  const std::string program = "{dup 0.5 gt {3000000000}{-5000000000}ifelse mul 40000.5 div % 6000000000\n}";
  const struct {
    TPDFCompliance level;
    std::string written;
  } cases[] = {
      {ePDFA2b, "{dup 0.5 gt {-1294967296}{-705032704}ifelse mul 40000.5 div % 6000000000\n}"},
      {ePDFA1b, "{dup 0.5 gt {-1294967296}{-705032704}ifelse mul 40000 div % 6000000000\n}"},
      {ePDFA3b, "{dup 0.5 gt {-1294967296}{-705032704}ifelse mul 40000.5 div % 6000000000\n}"},
  };
  for (const auto& [level, written] : cases) {
    CPdfBuilder pdf;
    const std::string tint = pdf.AddStream("/FunctionType 4/Domain[0 1]/Range[0 1]", program);
    pdf.AddPage("/C cs 0.5 sc 10 10 50 50 re f",
                "/ColorSpace<</C[/Separation/Spot[/CalGray<</WhitePoint[1 1 1]>>]" + tint + "]>>");
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << level << out.Log();
    EXPECT_EQ(DataOf(out.Resource("ColorSpace", "C")[3]), written) << level;
  }

  // Within the limits, the program is copied as it stands.
  CPdfBuilder pdf;
  const std::string tint = pdf.AddStream("/FunctionType 4/Domain[0 1]/Range[0 1]", "{ 2147483647 mul 40000.5 div }");
  pdf.AddPage("/C cs 0.5 sc 10 10 50 50 re f",
              "/ColorSpace<</C[/Separation/Spot[/CalGray<</WhitePoint[1 1 1]>>]" + tint + "]>>");
  const CConvertedPage out(pdf, ePDFA2b);
  EXPECT_EQ(DataOf(out.Resource("ColorSpace", "C")[3]), "{ 2147483647 mul 40000.5 div }");

  // So is the transfer function of a soft mask.
  CPdfBuilder masked;
  const std::string group = masked.AddStream(
      "/Subtype/Form/BBox[0 0 99 99]/Group<</S/Transparency/CS/DeviceGray>>/Resources<<>>", "0.6 g 0 0 99 99 re f");
  const std::string transfer =
      masked.AddStream("/FunctionType 4/Domain[0 1]/Range[0 1]", "{ dup 3000000000 gt { pop 0 } if }");
  masked.AddPage("/M gs 10 10 50 50 re f",
                 "/ExtGState<</M<</SMask<</S/Luminosity/G " + group + "/TR " + transfer + ">>>>>>");
  const CConvertedPage maskedOut(masked, ePDFA2b);
  EXPECT_EQ(maskedOut.Result(), TConversionResult::Success) << maskedOut.Log();
  EXPECT_EQ(DataOf(maskedOut.Resource("ExtGState", "M")["SMask"]["TR"]), "{ dup -1294967296 gt { pop 0 } if }");
}

// A number of a calculator program that runs on into a second point, such as "0.5.5", is 0.5 to one reader and no
// number to another, which draws the function otherwise: it is written as the program reads it, within the limits or
// beyond them, and the damage is reported. A sign in the mantissa ends the number for readers alike; it stays.
TEST(StreamRecoding, ANumberOfACalculatorProgramThatRunsOnIntoAPointIsWrittenAsItIsRead) {
  const struct {
    std::string_view program;
    std::string_view written;
  } cases[] = {
      {"{ 0.5.5 mul }", "{ 0.55 mul }"},
      {"{ 1.5.25 mul 3000000000 pop }", "{ 1.525 mul -1294967296 pop }"},
      {"{ 0.5 mul 0.2-5 pop }", "{ 0.5 mul 0.2-5 pop }"},
  };
  for (const auto& [program, written] : cases) {
    SCOPED_TRACE(program);
    CPdfBuilder pdf;
    const std::string tint = pdf.AddStream("/FunctionType 4/Domain[0 1]/Range[0 1]", program);
    pdf.AddPage("/C cs 0.5 sc 10 10 50 50 re f",
                "/ColorSpace<</C[/Separation/Spot[/CalGray<</WhitePoint[1 1 1]>>]" + tint + "]>>");
    const CConvertedPage out(pdf, ePDFA2b);
    const bool runsOn = program != written;
    EXPECT_EQ(out.Result(), runsOn ? TConversionResult::ConversionErrors : TConversionResult::Success) << out.Log();
    EXPECT_EQ(out.Logged("* Corrupt: An unexpected token was found."), runsOn) << out.Log();
    EXPECT_EQ(DataOf(out.Resource("ColorSpace", "C")[3]), written);
  }
}

// A stencil mask whose JPEG 2000 data hold samples of 8 bits, which no reader paints as a stencil, is written again,
// at PDF/A-1 for its filter and from PDF/A-2 on for a bare code stream, as a mask that paints nothing; the data are
// reported as what they are, not as a filter or a file that failed.
TEST(ImageRecoding, AStencilMaskOfJPEG2000DataOfMoreThanOneBitPaintsNothing) {
  ZEB::CJPXParameters layout;
  layout.width = layout.height = 16;
  layout.bitsPerComponent = 8;
  layout.components = 1;
  const std::string file = Encode<ZEB::CJPXEncodeFilter>(std::string(128, '\x00') + std::string(128, '\xFF'), layout);
  const std::string bare = file.substr(file.find("\xFF\x4F\xFF\x51"));
  for (const auto& [data, target] : {std::pair(file, ePDFA1b), std::pair(bare, ePDFA1b), std::pair(bare, ePDFA2b)}) {
    SCOPED_TRACE(target == ePDFA1b ? "1b" : "2b");
    CPdfBuilder pdf;
    Draw(pdf, "/Subtype/Image/Width 16/Height 16/ImageMask true/Filter/JPXDecode", data);
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Gave(TConversionResult::ConversionErrors)) << page.Log();
    EXPECT_TRUE(page.Logged("Corrupt: The value of the key BitsPerComponent is 8 but must be 1.")) << page.Log();
    const CObjectPtr mask = page.Resource("XObject", "I");
    EXPECT_TRUE(mask["Filter"].EqualsName("FlateDecode"));
    EXPECT_EQ(mask["BitsPerComponent"].GetIntegerValue(), 1);
    EXPECT_EQ(DataOf(mask), std::string(32, '\xFF'));
  }
}

// A bare code stream, as opj_compress writes it, of 16 by 16 gray samples of the given depth: the left half 0, the
// right half the largest value.
std::string EncodeHalvesAsJpx(int depth) {
  const Support::CTempDir folder;
  std::string samples;
  for (int i = 0; i < 16 * 16; ++i) {
    const int value = i % 16 < 8 ? 0 : (1 << depth) - 1;
    if (depth > 8) samples += static_cast<char>(value >> 8);
    samples += static_cast<char>(value & 0xFF);
  }
  const std::string raw = folder.Write("halves.raw", samples);
  Support::OutputOf(ZEB::FormatA("opj_compress -n 2 -F 16,16,1,%d,u -i %s -o %s", depth, raw.c_str(),
                                 folder.Path("halves.j2k").c_str()));
  return folder.Read("halves.j2k");
}

// JPEG 2000 data of a soft mask written again at a depth other than 8, with that depth in the dictionary, are read by
// poppler as packed samples of that depth, which draws the image through a grid of dots or the wrong half of its mask.
TEST(ImageRecoding, ASoftMaskOfJPEG2000DataIsWrittenAgainAtEightBits) {
  for (const int depth : {2, 4, 16}) {
    SCOPED_TRACE(depth);
    CPdfBuilder pdf;
    const std::string mask = pdf.AddStream(kGray + "/Width 16/Height 16/Filter/JPXDecode", EncodeHalvesAsJpx(depth));
    Draw(pdf, kRGB + "/Width 16/Height 16/SMask " + mask, std::string(3 * 16 * 16, '\x80'));
    const CConvertedPage out(pdf, ePDFA2b);

    ASSERT_TRUE(out.Succeeded()) << out.Log();
    const CObjectPtr written = out.Resource("XObject", "I")["SMask"];
    EXPECT_TRUE(written["Filter"].EqualsName("JPXDecode"));
    EXPECT_EQ(written["BitsPerComponent"].GetIntegerValue(), 8);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
  }
}

// A stencil mask has no colour space to code as JPEG 2000 data, whose lossy coding would move the edges of what it
// paints: one written again from such data keeps its bits under Flate.
TEST(ImageRecoding, AStencilMaskOfJPEG2000DataIsWrittenAgainWithItsBits) {
  CPdfBuilder pdf;
  Draw(pdf, "/Subtype/Image/Width 16/Height 16/ImageMask true/Filter/JPXDecode", EncodeHalvesAsJpx(1));
  const CConvertedPage out(pdf, ePDFA2b);

  ASSERT_TRUE(out.Succeeded()) << out.Log();
  const CObjectPtr mask = out.Resource("XObject", "I");
  EXPECT_TRUE(mask["Filter"].EqualsName("FlateDecode"));
  std::string rows;
  for (int row = 0; row < 16; ++row) rows += "\x00\xFF"s;
  EXPECT_EQ(DataOf(mask), rows);
}

// Validators read JPEG 2000 data only under JPXDecode alone, so the filters in front of it are undone, the data kept.
TEST(ImageRecoding, UndoesTheFiltersInFrontOfJPEG2000Data) {
  ZEB::CJPXParameters layout;
  layout.width = layout.height = 16;
  layout.bitsPerComponent = 8;
  layout.components = 1;
  const std::string jpx = Encode<ZEB::CJPXEncodeFilter>(std::string(256, '\x40'), layout);
  std::string hex;
  for (const unsigned char byte : jpx) hex += ZEB::FormatA("%02X", byte);
  // A lone dictionary is read as the parameters of no filter of the chain.
  const struct {
    std::string parameters;
    bool keepsParameters;
  } cases[] = {{"", false},
               {"/DecodeParms[null null]", false},
               {"/DecodeParms[<</Columns 3>> null]", false},
               {"/DecodeParms[null <</Quality 50>>]", true},
               {"/DecodeParms<</Quality 50>>", false}};
  for (const auto& [parameters, keepsParameters] : cases) {
    SCOPED_TRACE(parameters);
    CPdfBuilder pdf;
    Draw(pdf, "/Subtype/Image/Width 16/Height 16/Filter[/ASCIIHexDecode/JPXDecode]" + parameters, hex + ">");
    const CConvertedPage converted(pdf, ePDFA2b);
    EXPECT_EQ(converted.Result(), TConversionResult::Success) << converted.Log();
    const CObjectPtr image = converted.Resource("XObject", "I");
    EXPECT_TRUE(image["Filter"].EqualsName("JPXDecode"));
    EXPECT_EQ(image["DecodeParms"]["Quality"].GetIntegerValue(0), keepsParameters ? 50 : 0);
    EXPECT_EQ(image["DecodeParms"].IsDictionary(), keepsParameters);
    EXPECT_EQ(Support::Text(ZEB::ReadAll(image.GetStream()).value()), jpx);
    EXPECT_NEAR(converted.Render().At(50, 150).red, 0x40, 6);
  }
}

// The abbreviations of filter names belong to inline images (ISO 19005-2, 6.1.7.2). The analysis finds them on the data
// of a mesh shading, which nothing else reads, and the stream is written with the full names.
TEST(ImageRecoding, WritesOutAbbreviatedFilterNamesOfMeshData) {
  // One red triangle over the lower part of the page: flag, x, y and the colour of each vertex, a byte each.
  const std::string mesh = "00 00 00 FF 00 00 00 FF 00 FF 00 00 00 80 FF FF 00 00";
  const std::string runLength = "11 " + mesh + " 80";
  const std::string entries =
      "/ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
      "/Decode[0 200 0 200 0 1 0 1 0 1]";
  const std::array<std::string, 3> cases[] = {
      {"/AHx", mesh + ">", "ASCIIHexDecode"},
      {"[/AHx/RL]", runLength + ">", "RunLengthDecode"},
      {"[/ASCIIHexDecode/RL]", runLength + ">", "RunLengthDecode"},
  };
  for (const auto& [filter, data, written] : cases) {
    CPdfBuilder pdf;
    const std::string shading = pdf.AddStream(entries + "/Filter" + filter, data);
    pdf.AddPage("/S sh", "/Shading<</S " + shading + ">>");
    const CConvertedPage out(pdf, ePDFA2b);
    SCOPED_TRACE(filter);
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    const CObjectPtr copy = out.Resource("Shading", "S");
    EXPECT_TRUE(copy["Filter"].EqualsName(written)) << SyntaxOf(copy);
    EXPECT_EQ(Support::Text(copy.GetDecodedData().value()),
              "\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\xFF\x00\x00\x00\x80\xFF\xFF\x00\x00"s);
    const Support::Rgb inside = out.Render().At(100, 150);
    EXPECT_GT(inside.red, 200);
    EXPECT_LT(inside.green, 60);
  }
}

// JPEG 2000 data whose tile-part claims more bytes than follow show nothing in readers that go by the claim. The
// conversion reports them damaged and writes again what they hold, with lengths that are whole.
TEST(ImageRecoding, Jpeg2000DataCutShortAreWrittenAgain) {
  ZEB::CJPXParameters layout;
  layout.width = layout.height = 16;
  layout.bitsPerComponent = 8;
  layout.components = 1;
  std::string file = Encode<ZEB::CJPXEncodeFilter>(std::string(256, '\x40'), layout);
  const size_t tilePart = file.find("\xFF\x90\0\x0A");
  ASSERT_NE(tilePart, std::string::npos);
  file.replace(tilePart + 6, 4, "\x7F\xFF\xFF\xFF");  // Its length.
  CPdfBuilder pdf;
  Draw(pdf, "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode", file);
  const CConvertedPage out(pdf, ePDFA2b);
  EXPECT_TRUE(out.Logged("Corrupt: Error in JPEG2000 data.")) << out.Log();
  const CObjectPtr image = out.Resource("XObject", "I");
  EXPECT_TRUE(image["Filter"].EqualsName("JPXDecode"));
  const std::vector<uint8_t> written = ZEB::ReadAll(image.GetStream()).value();
  EXPECT_FALSE(JPX::BoundTileParts(written).has_value());
  EXPECT_NEAR(out.Render().At(50, 150).red, 0x40, 6);
}

// JPEG 2000 data whose image header declares another number of components than their code stream holds are shown
// by readers as the code stream has them, while validators count the channels by the header (ISO 19005-2, 6.2.8.3
// allows 1, 3 or 4). The conversion reports them damaged and writes them again with a header that agrees.
TEST(ImageRecoding, Jpeg2000DataWhoseHeaderDeclaresOtherComponentsAreWrittenAgain) {
  ZEB::CJPXParameters layout;
  layout.width = layout.height = 16;
  layout.bitsPerComponent = 8;
  layout.components = 3;
  layout.colorSpace = ZEB::TJPXColorSpace::RGB;
  std::string samples;
  for (int i = 0; i < 16 * 16; ++i) samples += "\x40\x80\xC0";
  std::string file = Encode<ZEB::CJPXEncodeFilter>(samples, layout);
  const size_t components = file.find("ihdr") + 4 + 8;
  ASSERT_EQ(file.substr(components, 2), std::string("\0\x03", 2));
  file[components + 1] = '\x02';
  CPdfBuilder pdf;
  Draw(pdf, "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode", file);
  const CConvertedPage out(pdf, ePDFA2b);
  EXPECT_TRUE(out.Logged("Corrupt: Error in JPEG2000 data.")) << out.Log();
  EXPECT_FALSE(out.Logged("Post analysis errors")) << out.Log();
  const CObjectPtr image = out.Resource("XObject", "I");
  EXPECT_TRUE(image["Filter"].EqualsName("JPXDecode"));
  const std::string written = Support::Text(ZEB::ReadAll(image.GetStream()).value());
  const size_t declared = written.find("ihdr") + 4 + 8;
  ASSERT_LT(declared, written.size());
  EXPECT_EQ(written.substr(declared, 2), std::string("\0\x03", 2));
  // The output's RGB is calibrated, which moves the colours a little.
  const Support::Rgb shown = out.Render().At(50, 150);
  EXPECT_NEAR(shown.red, 0x40, 16);
  EXPECT_NEAR(shown.green, 0x80, 16);
  EXPECT_NEAR(shown.blue, 0xC0, 16);
}

// ISO 32000-1, 7.4.10: a stream of an encrypted input may name in its own Filter the crypt filter that decrypts it,
// here StdCF, which StmF names too, or OwnCF, of the same method (RC4, 128 bits). The output is not encrypted, and a
// copy of the data in the clear that still named the filter could not be read; qpdf is the judge.
TEST(ImageRecoding, DataThatTheirOwnCryptFilterDecryptedGoOutWithoutIt) {
  const auto hex = [](std::string_view bytes) {
    std::string text;
    for (const unsigned char byte : bytes) text += ZEB::FormatA("%02X", byte);
    return text;
  };
  const std::string profile = Support::ReadFile("/usr/share/color/icc/sRGB.icc");
  const struct {
    std::string filters, data;
  } cases[] = {
      {"/Filter/Crypt/DecodeParms<</Type/CryptFilterDecodeParms/Name/StdCF>>", profile},
      {"/Filter[/Crypt/ASCIIHexDecode]/DecodeParms[<</Name/OwnCF>>null]", hex(profile) + ">"},
  };
  for (const auto& [filters, data] : cases) {
    SCOPED_TRACE(filters);
    CStandardEncryption encryption{.revision = 4, .keyLength = 16, .p = -4, .fileId = "0123456789abcdef"};
    const CKey key = SetPasswords(encryption, "", "owner");
    const auto encrypted = [&](const std::string& reference, const std::string& entries, std::string_view plain) {
      const CKey objectKey = ComputeObjectKey(CryptMethod::RC4, key, std::stoi(reference), 0);
      return CPdfBuilder::Stream(entries, Support::Text(ApplyRC4(objectKey, Support::Bytes(plain))));
    };
    CPdfBuilder pdf;
    const std::string space = pdf.Reserve();
    pdf.Set(space, encrypted(space, "/N 3" + filters, data));
    const std::string image = pdf.Reserve();
    pdf.Set(image,
            encrypted(image, "/Subtype/Image/BitsPerComponent 8/Width 2/Height 1/ColorSpace[/ICCBased " + space + "]",
                      "\x10\x20\x30\x40\x50\x60"));
    const std::string page = pdf.AddPage({}, "/XObject<</I " + image + ">>");
    // The content of a page is the object before it.
    const std::string content = std::to_string(std::stoi(page) - 1) + " 0 R";
    pdf.Set(content, encrypted(content, "", "100 0 0 100 0 0 cm /I Do"));
    pdf.AddToTrailer("/Encrypt " +
                     pdf.Add("<</Filter/Standard/V 4/R 4/Length 128/CF<</StdCF<</CFM/V2/Length 16>>/OwnCF<</CFM/V2"
                             "/Length 16>>>>/StmF/StdCF/StrF/Identity/P -4/O<" +
                             hex(encryption.o) + ">/U<" + hex(encryption.u) + ">>>"));

    const CConvertedPage converted(pdf);
    EXPECT_TRUE(converted.Succeeded());
    EXPECT_EQ(DataOf(converted.Resource("XObject", "I")["ColorSpace"][1]), profile);
    EXPECT_TRUE(Support::PassesQpdfCheck(converted.Bytes()));
    EXPECT_EQ(Support::DumpObjects(converted.Bytes()).find("/Crypt"), std::string::npos);
  }
}

// JPEG 2000 data tell their own depth and colours, whatever the dictionary says; recoded samples need them written.
TEST(ImageRecoding, Jpeg2000DataRecodedTellTheirColourSpaceAndDepth) {
  ZEB::CJPXParameters layout{
      .width = 16, .height = 16, .bitsPerComponent = 8, .components = 3, .colorSpace = ZEB::TJPXColorSpace::RGB};
  std::string samples;
  for (int i = 0; i < 16 * 16; ++i) samples += "\xC8\x1E\x3C";
  CPdfBuilder pdf;
  Draw(pdf, "/Subtype/Image/Width 16/Height 16/BitsPerComponent 4/Filter/JPXDecode",
       Encode<ZEB::CJPXEncodeFilter>(samples, layout));
  const CConvertedPage page(pdf, ePDFA1b);
  const CObjectPtr image = page.Resource("XObject", "I");
  EXPECT_TRUE(image["Filter"].EqualsName("DCTDecode"));
  EXPECT_EQ(image["BitsPerComponent"].GetIntegerValue(), 8);
  EXPECT_TRUE(image["ColorSpace"][0].EqualsName("CalRGB")) << page.Log();
  const Support::Rgb color = page.Render().At(50, 150);
  EXPECT_NEAR(color.red, 0xC8, 8);
  EXPECT_NEAR(color.green, 0x1E, 8);
  EXPECT_NEAR(color.blue, 0x3C, 8);
}

// Recoded JPEG 2000 data keep as many channels as their colour space has components. Channels beyond them are
// reported as corrupt data, as are channels too few; data of as many channels as the space are not.
TEST(ImageRecoding, Jpeg2000ChannelsBeyondTheColourSpaceAreReported) {
  ZEB::CJPXParameters layout{
      .width = 16, .height = 16, .bitsPerComponent = 8, .components = 3, .colorSpace = ZEB::TJPXColorSpace::RGB};
  std::string samples;
  for (int i = 0; i < 16 * 16; ++i) samples += "\xC8\x1E\x3C";
  const std::string palette = "[/Indexed/DeviceRGB 255<" + std::string(256 * 6, 'A') + ">]";
  const struct {
    std::string space, report;
  } cases[] = {
      {"/DeviceGray", "computed length 256 is different to the actual length 768"},
      {palette, "computed length 256 is different to the actual length 768"},
      {"/DeviceCMYK", "computed length 1024 is different to the actual length 768"},
      {"/DeviceRGB", ""},
  };
  for (const auto& [space, report] : cases) {
    SCOPED_TRACE(space.substr(0, 20));
    CPdfBuilder pdf;
    Draw(pdf, "/Subtype/Image/Width 16/Height 16/BitsPerComponent 8/ColorSpace" + space + "/Filter/JPXDecode",
         Encode<ZEB::CJPXEncodeFilter>(samples, layout));
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_FALSE(page.Resource("XObject", "I")["Filter"].EqualsName("JPXDecode"));
    EXPECT_EQ(page.Logged("* Corrupt: The image's sample stream's " + report), !report.empty()) << page.Log();
    EXPECT_EQ(page.Logged("converted successfully"), report.empty()) << page.Log();
  }
}

// Beside JPEG 2000 data a BitsPerComponent is ignored; one of a depth that no image may have is left out (veraPDF
// 6.2.8-4), one that images may have is kept.
TEST(ImageRecoding, Jpeg2000DataLoseABitsPerComponentThatNoImageMayHave) {
  for (const auto& [depth, kept] : {std::pair{12, false}, {8, true}}) {
    SCOPED_TRACE(depth);
    ZEB::CJPXParameters layout{
        .width = 16, .height = 16, .bitsPerComponent = static_cast<uint32_t>(depth), .components = 1};
    // Samples of 0x404 in 12 bits, of 0x40 in 8.
    std::string samples;
    for (int i = 0; i < 128; ++i) samples += depth == 12 ? "\x40\x44\x04" : "\x40\x40";
    CPdfBuilder pdf;
    Draw(pdf,
         ZEB::FormatA("/Subtype/Image/Width 16/Height 16/ColorSpace/DeviceGray/BitsPerComponent %d/Filter/JPXDecode",
                      depth),
         Encode<ZEB::CJPXEncodeFilter>(samples, layout));
    for (const TPDFCompliance level : {ePDFA2b, ePDFA3b}) {
      const CConvertedPage page(pdf, level);
      const CObjectPtr image = page.Resource("XObject", "I");
      EXPECT_TRUE(image["Filter"].EqualsName("JPXDecode"));
      EXPECT_EQ(image.Has("BitsPerComponent"), kept) << page.Log();
      EXPECT_NEAR(page.Render().At(50, 150).red, 0x40, 6);
    }
  }
}

// JPEG 2000 data of 16 by 16 RGB samples, by default with an opacity channel, each pixel given as four bytes.
std::string EncodeJpxWithOpacity(const std::string& samples, bool opacity = true, int bitsPerComponent = 8) {
  const Support::CTempDir folder;
  const std::string header = ZEB::FormatA("P7\nWIDTH 16\nHEIGHT 16\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n",
                                          opacity ? 4 : 3, (1 << bitsPerComponent) - 1, opacity ? "RGB_ALPHA" : "RGB");
  Support::OutputOf("pamtopng > " + folder.Path("in.png"), header + samples);
  Support::OutputOf("opj_compress -n 2 -i " + folder.Path("in.png") + " -o " + folder.Path("out.jp2"));
  return folder.Read("out.jp2");
}

// Samples of 8 bits widened to 16 bits of the same share of their range.
std::string Widened(const std::string& samples, int bitsPerComponent) {
  if (bitsPerComponent == 8) return samples;
  std::string wide;
  for (const char sample : samples) wide += std::string(2, sample);
  return wide;
}

// Recoded samples lose the opacity channel of their JPEG 2000 data, so it becomes a soft mask, for premultiplied
// colours one with a black Matte; the mask has 8 bits whatever the depth of the data.
TEST(ImageRecoding, TheOpacityOfJpeg2000DataBecomesASoftMask) {
  std::string samples;
  for (int i = 0; i < 16 * 16; ++i) samples += i % 16 < 8 ? "\xC8\x1E\x3C\xFF"s : "\xC8\x1E\x3C\x00"s;
  for (const int bits : {8, 16}) {
    std::string jpx = EncodeJpxWithOpacity(Widened(samples, bits), true, bits);
    jpx[jpx.find("ihdr") + 14] = '\xFF';  // A depth for each component, which has it recoded.
    for (const int inData : {1, 2}) {
      SCOPED_TRACE(ZEB::FormatA("%d bits, SMaskInData %d", bits, inData));
      CPdfBuilder pdf;
      const std::string image =
          pdf.AddStream(ZEB::FormatA("/Subtype/Image/Width 16/Height 16/Filter/JPXDecode/SMaskInData %d", inData), jpx);
      pdf.AddPage("0 0 1 rg 0 0 200 200 re f 100 0 0 100 0 0 cm /I Do", "/XObject<</I " + image + ">>");
      const CConvertedPage page(pdf);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      const CObjectPtr converted = page.Resource("XObject", "I");
      EXPECT_FALSE(converted.Has("SMaskInData"));
      EXPECT_EQ(converted["SMask"]["BitsPerComponent"].GetIntegerValue(), 8);
      EXPECT_EQ(DataOf(converted["SMask"]).substr(6, 4), "\xFF\xFF\0\0"s);
      EXPECT_EQ(converted["SMask"].Has("Matte"), inData == 2);
      EXPECT_EQ(page.Render().At(75, 150), (Support::Rgb{0, 0, 255}));
    }
  }
}

// PDF/A-1 keeps no opacity, so colours that JPEG 2000 data hold premultiplied by it are divided by it, as a black Matte
// is taken out; colours that are not premultiplied stay. The opacity becomes a stencil mask, at either depth.
TEST(SoftMasks, PremultipliedJpeg2000ColoursLoseTheirBlackForPDFA1) {
  for (const int bits : {8, 16}) {
    for (const int inData : {1, 2}) {
      SCOPED_TRACE(ZEB::FormatA("%d bits, SMaskInData %d", bits, inData));
      std::string samples;
      for (int i = 0; i < 16 * 16; ++i) {
        samples += i % 16 < 8 ? "\xC8\x1E\x3C\xFF"s : inData == 2 ? "\x64\x0F\x1E\x80"s : "\xC8\x1E\x3C\x80"s;
      }
      CPdfBuilder pdf;
      Draw(pdf, ZEB::FormatA("/Subtype/Image/Width 16/Height 16/Filter/JPXDecode/SMaskInData %d", inData),
           EncodeJpxWithOpacity(Widened(samples, bits), true, bits));
      const CConvertedPage page(pdf, ePDFA1b);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      const CObjectPtr converted = page.Resource("XObject", "I");
      EXPECT_TRUE(converted["Mask"]["ImageMask"].GetBooleanValue());
      const std::string colors = DataOf(converted);
      ASSERT_EQ(colors.size(), 16u * 16 * 3);
      for (const size_t pixel : {2, 12}) {
        EXPECT_NEAR(uint8_t(colors[3 * pixel]), 0xC8, 6) << pixel;
        EXPECT_NEAR(uint8_t(colors[3 * pixel + 1]), 0x1E, 6) << pixel;
        EXPECT_NEAR(uint8_t(colors[3 * pixel + 2]), 0x3C, 6) << pixel;
      }
    }
  }
}

// SMaskInData is meaningless for data that hold no opacity channel, JPEG 2000 data without one or data of another kind,
// and readers draw such images opaque: the image looks the same and gets no mask, whether PDF/A-1 removes the entry,
// without a report of a loss that nothing shows, or PDF/A-2 recodes the image (here for a depth of each component).
TEST(SoftMasks, SMaskInDataWithoutOpacityInTheDataLosesNothing) {
  std::string colors;
  for (int i = 0; i < 16 * 16; ++i) colors += "\xC8\x1E\x3C"s;
  std::string jpx = EncodeJpxWithOpacity(colors, false);
  std::string recoded = jpx;
  recoded[recoded.find("ihdr") + 14] = '\xFF';
  const struct {
    std::string entries, data;
    TPDFCompliance level;
  } kCases[] = {
      {"/Filter/JPXDecode/SMaskInData 1", jpx, ePDFA1b},
      {"/Filter/JPXDecode/SMaskInData 2", jpx, ePDFA1b},
      {"/Filter/JPXDecode/SMaskInData 1", recoded, ePDFA2b},
      {"/ColorSpace/DeviceRGB/BitsPerComponent 8/SMaskInData 1", colors, ePDFA1b},
  };
  for (const auto& [entries, data, level] : kCases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    Draw(pdf, "/Subtype/Image/Width 16/Height 16" + entries, data);
    const CConvertedPage page(pdf, level);
    EXPECT_FALSE(page.Logged("Remove image soft-mask information")) << page.Log();
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    const CObjectPtr converted = page.Resource("XObject", "I");
    for (const char* key : {"Mask", "SMask", "SMaskInData"}) EXPECT_FALSE(converted.Has(key)) << key;
    EXPECT_NEAR(page.Render().At(50, 150).red, 0xC8, 6);
  }
}

// Where the opacity cannot be made a stencil mask, its loss is still reported for data that may hold some: a
// component beyond the colours without a channel definition, which some readers take for opacity, or data that
// cannot be read.
TEST(SoftMasks, SMaskInDataOfDataThatMayHoldOpacityIsReportedRemoved) {
  std::string samples;
  for (int i = 0; i < 16 * 16; ++i) samples += "\xC8\x1E\x3C\x80"s;
  std::string undefined = EncodeJpxWithOpacity(samples);
  undefined.replace(undefined.find("cdef"), 4, "free");
  for (const std::string& data : {undefined, "not JPEG 2000 data"s}) {
    CPdfBuilder pdf;
    Draw(pdf, "/Subtype/Image/Width 16/Height 16/ColorSpace/DeviceRGB/Filter/JPXDecode/SMaskInData 1", data);
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Logged("Transparency: Remove image soft-mask information of JPEG2000 data.")) << page.Log();
  }
}

// JPEG 2000 data of 16 x 16 indices into an sRGB palette of two entries, of four columns unless said otherwise: the
// left half of each row takes entry 0, the right half entry 1.
std::string EncodeTwoHalvesOfPalette(std::vector<uint8_t> palette, uint32_t columns = 4) {
  ZEB::CJPXParameters layout;
  layout.width = layout.height = 16;
  layout.bitsPerComponent = 8;
  layout.components = 1;
  layout.colorSpace = ZEB::TJPXColorSpace::RGB;
  layout.palette = std::move(palette);
  layout.paletteChannels = columns;
  std::string indices;
  for (int i = 0; i < 16 * 16; ++i) indices += i % 16 < 8 ? '\0' : '\1';
  return Encode<ZEB::CJPXEncodeFilter>(indices, layout);
}

// The opacity of palette data is a column of the palette. Readers show it where the palette is applied, so PDF/A-2
// keeps the data and gives the image the colour space of the palette's colours rather than an indexed one, and
// PDF/A-1 makes a stencil mask of it; without SMaskInData the image stays indexed and opaque.
TEST(SoftMasks, ThePalettesOpacityOfJpeg2000DataIsKept) {
  // Entry 0 is opaque red, entry 1 transparent green.
  const std::string jpx = Support::WithChannelDefinitions(EncodeTwoHalvesOfPalette({0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0}),
                                                          {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}});
  const struct {
    TPDFCompliance level;
    std::string entries;
    bool transparent;
  } kCases[] = {
      {ePDFA2b, "/SMaskInData 1", true},
      {ePDFA2b, "/SMaskInData 1/ColorSpace/DeviceRGB/BitsPerComponent 8", true},
      {ePDFA1b, "/SMaskInData 1", true},
      {ePDFA2b, "", false},
  };
  for (const auto& [level, entries, transparent] : kCases) {
    SCOPED_TRACE(ZEB::FormatA("PDF/A-%d, %s", level == ePDFA1b ? 1 : 2, entries.c_str()));
    CPdfBuilder pdf;
    const std::string image = pdf.AddStream("/Subtype/Image/Width 16/Height 16/Filter/JPXDecode" + entries, jpx);
    pdf.AddPage("0 0 1 rg 0 0 200 200 re f 100 0 0 100 0 0 cm /I Do", "/XObject<</I " + image + ">>");
    const CConvertedPage page(pdf, level);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_FALSE(page.Logged("Transparency: Remove image soft-mask information of JPEG2000 data.")) << page.Log();
    const CObjectPtr converted = page.Resource("XObject", "I");
    const Support::PageImage shown = page.Render();
    EXPECT_NEAR(shown.At(25, 150).red, 0xFF, 6);
    if (level == ePDFA2b) {
      EXPECT_TRUE(converted["Filter"].EqualsName("JPXDecode"));
      EXPECT_EQ(converted["ColorSpace"].IsArray() && converted["ColorSpace"][0].EqualsName("Indexed"), !transparent);
      // Poppler applies no palette's opacity, so the opacity is read as readers that do read it.
      CImage held(converted);
      const std::optional<CImage::CSplitSamples> split = held.SplitSMaskInData();
      ASSERT_EQ(split.has_value(), transparent);
      if (split) {
        EXPECT_EQ(Support::Text(ZEB::ReadAll(split->alpha).value()).substr(6, 4), "\xFF\xFF\0\0"s);
      }
      if (!transparent) {
        EXPECT_EQ(shown.At(75, 150), (Support::Rgb{0, 255, 0}));
      }
    } else {
      EXPECT_TRUE(converted["Mask"]["ImageMask"].GetBooleanValue());
      EXPECT_EQ(shown.At(75, 150), (Support::Rgb{0, 0, 255}));
    }
  }
}

// At PDF/A-1 the removal of SMaskInData is reported wherever no stencil mask is made of opacity that the data may hold:
// for palette data with a column of opacity that the image's own indexed space leaves out, or a column beyond the
// colours, but not for palette data of colours alone, which readers draw opaque.
TEST(SoftMasks, TheRemovalOfTheOpacityOfAPaletteIsReported) {
  const std::string opacity = Support::WithChannelDefinitions(
      EncodeTwoHalvesOfPalette({0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0}), {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 0}});
  const struct {
    std::string data;
    std::string entries;
    bool reported;
  } kCases[] = {
      {EncodeTwoHalvesOfPalette({0xFF, 0, 0, 0, 0xFF, 0}, 3), "", false},
      {EncodeTwoHalvesOfPalette({0xFF, 0, 0, 0, 0xFF, 0}, 3), "/ColorSpace[/Indexed/DeviceRGB 1<FF000000FF00>]", false},
      {opacity, "/ColorSpace[/Indexed/DeviceRGB 1<FF000000FF00>]", true},
      {EncodeTwoHalvesOfPalette({0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80}), "", true},
  };
  for (const auto& [data, entries, reported] : kCases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    Draw(pdf, "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode/SMaskInData 1" + entries, data);
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_EQ(page.Logged("Transparency: Remove image soft-mask information of JPEG2000 data."), reported)
        << page.Log();
    EXPECT_EQ(page.Succeeded(), !reported) << page.Log();
  }
}

// PDF/A-1 allows no SMaskInData. On data of another kind than JPEG 2000 it means nothing, and readers draw the image
// opaque: the entry goes in silence, positive or not, where its removal was reported and the conversion failed. Data
// that may hold opacity report it (above).
TEST(SoftMasks, SMaskInDataOnDataOfAnotherKindGoesInSilenceAtPDFA1) {
  const std::vector<CImageKeysCase> cases = {
      {"/SMaskInData 1", false},
      {"/SMaskInData 2", false},
      {"/SMaskInData 0", false},
      {"/SMaskInData -1", false},
  };
  ForEachImageKeysCaseAtBothLevels(cases, [](const CImageKeysCase& row, TPDFCompliance target) {
    const auto& [entries, reported] = row;
    CPdfBuilder pdf;
    const CConvertedPage page(Draw(pdf, kGray + "/Width 1/Height 1" + entries, "a"), target);
    const bool said = target == ePDFA1b && reported;
    EXPECT_EQ(page.Logged("Transparency: Remove image soft-mask information of JPEG2000 data."), said) << page.Log();
    EXPECT_EQ(page.Succeeded(), !said) << page.Log();
    if (target == ePDFA1b) {
      EXPECT_FALSE(page.Resource("XObject", "I").Has("SMaskInData"));
    }
  });
}

// A palette column that no channel definition names is no colour of the data's space, so the indexed space made of
// the palette leaves it out of each entry.
TEST(ImageRecoding, APaletteColumnBeyondTheColoursIsNoPartOfTheLookup) {
  CPdfBuilder pdf;
  Draw(pdf, "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode",
       EncodeTwoHalvesOfPalette({0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80}));
  const CConvertedPage page(pdf, ePDFA2b);
  EXPECT_TRUE(page.Succeeded()) << page.Log();
  const CObjectPtr space = page.Resource("XObject", "I")["ColorSpace"];
  ASSERT_TRUE(space[0].EqualsName("Indexed"));
  EXPECT_EQ(std::string(space[3].GetStringValue()), "\xFF\0\0\0\xFF\0"s);
  const Support::PageImage shown = page.Render();
  EXPECT_EQ(shown.At(25, 150), (Support::Rgb{255, 0, 0}));
  EXPECT_EQ(shown.At(75, 150), (Support::Rgb{0, 255, 0}));
}

// Of a stencil mask given as a soft mask whose depth is not 1, poppler reads the samples at that depth, where MuPDF
// and the copy take it for a stencil: that is reported, also where PDF/A-1 makes a stencil mask of it. One of 1 bit
// readers draw alike.
TEST(SoftMasks, AStencilMaskGivenAsASoftMaskOfAnotherDepthIsReported) {
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const int depth : {1, 8}) {
      CPdfBuilder pdf;
      const std::string mask = pdf.AddStream("/Subtype/Image/Width 2/Height 1/ImageMask true/ColorSpace/DeviceGray" +
                                                 ("/BitsPerComponent " + std::to_string(depth)),
                                             "\x40\x40"s);
      Draw(pdf, kRGB + "/Width 1/Height 1/SMask " + mask, "\xFF\0\0"s);
      const CConvertedPage page(pdf, level);
      EXPECT_EQ(page.Logged("Corrupt: The key ImageMask is inconsistent with the key BitsPerComponent."), depth != 1)
          << depth << page.Log();
      if (level == ePDFA2b) {
        EXPECT_FALSE(page.Resource("XObject", "I")["SMask"].Has("ImageMask")) << depth;
      }
    }
  }
}

// A stencil mask given as the soft mask of an image lets the image through where it would paint, by either Decode: at
// PDF/A-2 it becomes a gray soft mask that says so, at PDF/A-1 a stencil mask of the same bits.
TEST(SoftMasks, AStencilMaskGivenAsASoftMaskShowsTheImageWhereItPaints) {
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const bool complemented : {false, true}) {
      SCOPED_TRACE(ZEB::FormatA("PDF/A-%d, %s", level == ePDFA1b ? 1 : 2, complemented ? "Decode [1 0]" : "no Decode"));
      // The left half of each row is 0, the right half 1.
      std::string rows;
      for (int row = 0; row < 16; ++row) rows += "\x00\xFF"s;
      CPdfBuilder pdf;
      const std::string mask = pdf.AddStream(
          "/Subtype/Image/Width 16/Height 16/ImageMask true"s + (complemented ? "/Decode[1 0]" : ""), rows);
      const std::string image = pdf.AddStream(kRGB + "/Width 1/Height 1/SMask " + mask, "\xFF\0\0"s);
      pdf.AddPage("0 0 1 rg 0 0 200 200 re f 200 0 0 200 0 0 cm /I Do", "/XObject<</I " + image + ">>");
      const CConvertedPage page(pdf, level);
      // Kept as a soft mask, it is reported for the colour space that it lacks; a stencil mask needs none.
      if (level == ePDFA2b) {
        EXPECT_TRUE(page.Gave(TConversionResult::ConversionErrors));
        EXPECT_TRUE(page.Logged("\n* Corrupt: The color space is invalid. (soft mask image on page 1)\n"));
      } else {
        EXPECT_TRUE(page.Succeeded());
      }
      const Support::PageImage shown = page.Render();
      const Support::Rgb red{255, 0, 0}, blue{0, 0, 255};
      EXPECT_EQ(shown.At(50, 100), complemented ? blue : red);
      EXPECT_EQ(shown.At(150, 100), complemented ? red : blue);
      const CObjectPtr converted = page.Resource("XObject", "I");
      if (level == ePDFA2b) {
        EXPECT_FALSE(converted["SMask"].Has("ImageMask"));
        EXPECT_TRUE(converted["SMask"]["ColorSpace"].EqualsName("DeviceGray"));
      } else {
        EXPECT_TRUE(converted["Mask"]["ImageMask"].GetBooleanValue());
      }
    }
  }
}

// A soft-mask image overrides the opacity in JPEG 2000 data, so at PDF/A-1 the mask is made of it, whichever entry
// comes first.
TEST(SoftMasks, ASoftMaskImageOverridesTheOpacityOfJpeg2000Data) {
  std::string samples;
  for (int i = 0; i < 16 * 16; ++i) samples += i % 16 < 8 ? "\xC8\x1E\x3C\xFF"s : "\xC8\x1E\x3C\x00"s;
  const std::string jpx = EncodeJpxWithOpacity(samples);
  for (const bool softMaskFirst : {true, false}) {
    CPdfBuilder pdf;
    // Opaque in its upper half, where the opacity in the data is so in the left half.
    const std::string softMask =
        "/SMask " + pdf.AddStream(kGray + "/Width 16/Height 16", std::string(128, '\xFF') + std::string(128, '\0'));
    const std::string inData = "/SMaskInData 1";
    Draw(pdf,
         "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode" + (softMaskFirst ? softMask + inData : inData + softMask),
         jpx);
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    const Support::PageImage shown = page.Render();
    // The colours are recoded with loss.
    EXPECT_NEAR(shown.At(75, 125).red, 0xC8, 8) << softMaskFirst;
    EXPECT_NEAR(shown.At(75, 125).green, 0x1E, 8) << softMaskFirst;
    EXPECT_EQ(shown.At(25, 175), (Support::Rgb{255, 255, 255})) << softMaskFirst;
  }
}

// A soft mask in JPEG 2000 data of colours is the gray of those colours. At PDF/A-1 its mask is made of that gray, and
// where its data are recoded, so are its samples, rather than its colour bytes being taken as gray; so too for samples
// of 16 bits.
TEST(SoftMasks, AJpeg2000SoftMaskOfColoursIsMaskedByItsGray) {
  for (const int bits : {8, 16}) {
    std::string colours, red;
    for (int i = 0; i < 16 * 16 * 3; ++i) {
      colours += std::string(bits / 8, i % 48 < 24 ? '\xFF' : '\0');
      red += "\xC8\x1E\x3C"[i % 3];
    }
    const std::string jpx = EncodeJpxWithOpacity(colours, false, bits);
    const std::string recoded = std::string(jpx).replace(jpx.find("ihdr") + 14, 1, "\xFF");
    for (const auto& [target, data] : {std::pair{ePDFA1b, jpx}, std::pair{ePDFA2b, recoded}}) {
      SCOPED_TRACE(ZEB::FormatA("%d bits, target %d", bits, target));
      CPdfBuilder pdf;
      const std::string softMask = pdf.AddStream("/Subtype/Image/Width 16/Height 16/Filter/JPXDecode", data);
      Draw(pdf, kRGB + "/Width 16/Height 16/SMask " + softMask, red);
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      const Support::PageImage shown = page.Render();
      for (int y = 103; y < 200; y += 6) {
        EXPECT_NEAR(shown.At(25, y).green, 0x1E, 8) << y;
        EXPECT_EQ(shown.At(75, y), (Support::Rgb{255, 255, 255})) << y;
      }
    }
  }
}

TEST(ImageRecoding, Jpeg2000DataKeepTheColoursOfTheirProfile) {
  const ZEB::CJPXParameters colors{
      .width = 16, .height = 16, .bitsPerComponent = 8, .components = 3, .colorSpace = ZEB::TJPXColorSpace::RGB};
  const ZEB::CJPXParameters indices{.palette = {0xC8, 0x1E, 0x3C, 0, 0, 0},
                                    .paletteChannels = 3,
                                    .width = 16,
                                    .height = 16,
                                    .bitsPerComponent = 8,
                                    .components = 1,
                                    .colorSpace = ZEB::TJPXColorSpace::RGB};
  std::string samples;
  for (int i = 0; i < 16 * 16; ++i) samples += "\xC8\x1E\x3C";
  // A gray profile cannot describe three channels: readers show them as RGB, and the output gives them the calibrated
  // substitute of DeviceRGB that its page has no output intent for. A palette's colours are those the profile
  // describes.
  const struct {
    const char* profile;
    bool isIndexed;
    const char* family;
  } cases[] = {
      {"sRGB.icc", false, "ICCBased"},
      {"Gray.icc", false, "CalRGB"},
      {"sRGB.icc", true, "ICCBased"},
      {"Gray.icc", true, "CalRGB"},
  };
  for (const auto& [profile, isIndexed, family] : cases) {
    SCOPED_TRACE(profile + " indexed "s + (isIndexed ? "yes" : "no"));
    const std::string data = isIndexed ? Encode<ZEB::CJPXEncodeFilter>(std::string(16 * 16, '\0'), indices)
                                       : Encode<ZEB::CJPXEncodeFilter>(samples, colors);
    const std::string jpx =
        Support::WithColorSpecifications(data, {"\x02\0\0"s + Support::ReadFile("/usr/share/color/icc/"s + profile)});
    CPdfBuilder pdf;
    Draw(pdf, "/Subtype/Image/Width 16/Height 16/Filter/JPXDecode", jpx);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      const CObjectPtr space = page.Resource("XObject", "I")["ColorSpace"];
      EXPECT_EQ(space[0].EqualsName("Indexed"), isIndexed);
      EXPECT_TRUE((isIndexed ? space[1] : space)[0].EqualsName(family));
      const Support::Rgb color = page.Render().At(50, 150);
      EXPECT_NEAR(color.red, 0xC8, 8);
      EXPECT_NEAR(color.green, 0x1E, 8);
    }
  }
}

TEST(ImageRecoding, SamplesOfSixteenBitsBecomeEightForPdfA1) {
  // A key keeps masking what it masked: 0x00FF becomes 0, and so does its bound.
  const std::pair<std::string, std::string> kKeys[] = {{"[65535 65535]", "[255 255]"}, {"[255 511]", "[0 1]"}};
  for (const auto& [key, reducedKey] : kKeys) {
    CPdfBuilder pdf;
    Draw(pdf, "/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 16/Width 3/Height 1/Mask" + key,
         "\x80\x00\x00\xFF\xFF\xFF"s);
    const CConvertedPage reduced(pdf, ePDFA1b);
    const CObjectPtr image = reduced.Resource("XObject", "I");
    EXPECT_EQ(image["BitsPerComponent"].GetIntegerValue(), 8);
    EXPECT_EQ(DataOf(image), "\x80\x00\xFF"s);
    EXPECT_EQ(SyntaxOf(image["Mask"]), reducedKey);
    EXPECT_EQ(CConvertedPage(pdf, ePDFA2b).Resource("XObject", "I")["BitsPerComponent"].GetIntegerValue(), 16);
  }
}

TEST(ImageRecoding, RepairsShortData) {
  CPdfBuilder predicted;  // Stored blocks of Flate, one row under the PNG predictor Sub.
  const CConvertedPage padded(
      Draw(predicted,
           kGray + "/Width 2/Height 2/Filter[/ASCIIHexDecode/FlateDecode]/DecodeParms[null<</Predictor 11/Columns 2>>]",
           "7801010300FCFF014101008900 44>"));
  EXPECT_EQ(DataOf(padded.Resource("XObject", "I")), "AB\xFF\xFF");
  EXPECT_FALSE(padded.Resource("XObject", "I").Has("DecodeParms"));  // Flate encodes without a predictor.
  EXPECT_EQ(padded.Result(), TConversionResult::ConversionErrors);

  CPdfBuilder plain;  // "AB" in a stored block of Flate, with parameters that ask for no predictor.
  const CConvertedPage kept(Draw(plain, kGray + "/Width 2/Height 2/Filter[/AHx/Fl]/DecodeParms[null<</Columns 2>>]",
                                 "780101020 0FDFF4142 00C60084>"));
  EXPECT_EQ(DataOf(kept.Resource("XObject", "I")), "AB\xFF\xFF");
  EXPECT_TRUE(kept.Resource("XObject", "I")["Filter"].EqualsName("FlateDecode"));
  EXPECT_EQ(kept.Resource("XObject", "I")["DecodeParms"]["Columns"].GetIntegerValue(), 2);

  CPdfBuilder overstated;
  const CConvertedPage recovered(Draw(overstated, kGray + "/Width 100/Height 100/Filter/DCTDecode", GrayJpeg()));
  EXPECT_TRUE(recovered.Logged("Recover image dimensions"));
  EXPECT_EQ(recovered.Resource("XObject", "I")["Width"].GetIntegerValue(), 16);

  // Samples too short of a size too large to pad them to leave out the image, which no reader draws.
  CPdfBuilder absurd;
  const CConvertedPage unpadded(Draw(absurd, kRGB + "/Width 2000000/Height 2000000", "abc"));
  EXPECT_FALSE(unpadded.Resource("XObject", "I"));
  EXPECT_EQ(unpadded.Result(), TConversionResult::ConversionErrors) << unpadded.Log();
  EXPECT_TRUE(unpadded.Logged("actual length 3"));
}

// Damaged DCT data, whose true size its codec tells, is written again by the JPEG encoder only where that can encode
// the samples without changing what they show.
TEST(ImageRecoding, DamagedDCTDataKeepsDCTWhereTheEncoderCanServe) {
  const std::string data = GrayJpeg();
  const std::string declared = "/Width 16/Height 20/Filter/DCTDecode";
  const struct {
    std::string entries, filter;
  } cases[] = {
      // The encoder writes its own colour transform into the data.
      {kGray + declared + "/DecodeParms<</ColorTransform 0/Quality 50>>", "DCTDecode"},
      // A colour key needs the very samples that it names.
      {kGray + declared + "/Mask[64 64]", "FlateDecode"},
      // The encoder knows nothing of a palette.
      {"/Subtype/Image/BitsPerComponent 8/ColorSpace[/Indexed/DeviceGray 0<40>]" + declared, "FlateDecode"},
  };
  for (const auto& [entries, filter] : cases) {
    CPdfBuilder pdf;
    const CConvertedPage out(Draw(pdf, entries, data));
    const CObjectPtr image = out.Resource("XObject", "I");
    EXPECT_TRUE(image["Filter"].EqualsName(filter)) << entries;
    EXPECT_EQ(image["Height"].GetIntegerValue(), 16) << entries;
    EXPECT_FALSE(image["DecodeParms"].Has("ColorTransform")) << entries;
    if (filter == "DCTDecode") {
      EXPECT_EQ(image["DecodeParms"]["Quality"].GetIntegerValue(), 50);
    }
  }
}

TEST(ImageRecoding, BakesInTheTransferFunction) {
  const std::string perComponent = "/TR[" + kInvert + kInvert + kInvert + kInvert + "]";
  const std::string oneBit = "/Subtype/Image/Width 2/Height 1/BitsPerComponent 1";
  const struct {
    std::string entries, data, state, samples, palette;
    bool keepsDecode;
  } cases[] = {
      {kGray + "/Width 2/Height 1/Decode[0 0.5]", "\0\xFE"s, "/TR" + kInvert, "\xFF\x80", "", false},
      {kRGB + "/Width 1/Height 1", "abc", "/TR" + kInvert, "abc", "", false},
      {oneBit + "/ColorSpace/DeviceRGB", "\x94", perComponent, "\0\xFF\xFF\0\xFF\0"s, "", false},
      {oneBit + "/ColorSpace/DeviceGray/Decode[1 0]", "\x40", perComponent, "\x40", "\xFF\0"s, true},
      {oneBit + "/ColorSpace[/Indexed/DeviceGray 1<1020>]", "\x40", perComponent, "\x40", "\xEF\xDF", false},
      // The Decode of indices picks the colours, which the function changed in the palette.
      {oneBit + "/ColorSpace[/Indexed/DeviceGray 1<1020>]/Decode[1 0]", "\x40", perComponent, "\x40", "\xEF\xDF", true},
      // A colour key would no longer match samples that the function changed.
      {kGray + "/Width 2/Height 1/Mask[0 0]", "\0\xFE"s, "/TR" + kInvert, "\0\xFE"s, "", false},
  };
  for (const auto& [entries, data, state, samples, palette, keepsDecode] : cases) {
    CPdfBuilder pdf;
    const CConvertedPage out(Draw(pdf, entries, data, state));
    const CObjectPtr image = out.Resource("XObject", "I");
    EXPECT_EQ(DataOf(image), samples) << entries;
    EXPECT_EQ(image.Has("Decode"), keepsDecode) << entries;
    EXPECT_EQ(image["ColorSpace"][3] ? DataOf(image["ColorSpace"][3]) : "", palette) << entries;
  }
}

// The images that a page or form draws, in the order of its content, through the forms that it draws.
void CollectDrawnImages(const CObjectPtr& holder, std::vector<CObjectPtr>& drawn) {
  const std::string content = holder.IsStream() ? DataOf(holder) : ContentOf(holder["Contents"]);
  std::istringstream operators(content);
  for (std::string previous, token; operators >> token; previous = token) {
    if (token != "Do" || previous.empty()) continue;
    const CObjectPtr xobject = holder["Resources"]["XObject"][previous.substr(1)];
    if (xobject["Subtype"].EqualsName("Image")) {
      drawn.push_back(xobject);
    } else {
      CollectDrawnImages(xobject, drawn);
    }
  }
}

// The samples of those images.
void CollectDrawnSamples(const CObjectPtr& holder, std::vector<std::string>& drawn) {
  std::vector<CObjectPtr> images;
  CollectDrawnImages(holder, images);
  for (const CObjectPtr& image : images) drawn.push_back(DataOf(image));
}

// The samples of an image take on the transfer function in force where it is drawn, and so does the image of a form,
// or of another page, drawn where another function or none is in force: each has a copy of its own, whichever comes
// first. Where the same one is in force, one copy serves.
TEST(ImageRecoding, AnImageDrawnUnderAnotherTransferFunctionHasACopyOfItsOwn) {
  const std::string plain = "\0\xFF"s, inverted = "\xFF\0"s;
  const std::string underTransfer = "q /T gs /X Do Q ", withoutTransfer = "/X Do ";
  const struct {
    std::string content;
    bool throughForm;
    std::vector<std::string> drawn;
  } cases[] = {
      {underTransfer + withoutTransfer, false, {inverted, plain}},
      {withoutTransfer + underTransfer, false, {plain, inverted}},
      {underTransfer + withoutTransfer, true, {inverted, plain}},
      {withoutTransfer + underTransfer, true, {plain, inverted}},
      {underTransfer + underTransfer, false, {inverted, inverted}},
  };
  for (const auto& [content, throughForm, drawn] : cases) {
    CPdfBuilder pdf;
    const std::string image = pdf.AddStream(kGray + "/Width 2/Height 1", plain);
    const std::string xobject =
        throughForm ? pdf.AddStream("/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</I " + image + ">>>>", "/I Do")
                    : image;
    pdf.AddPage("100 0 0 100 0 0 cm " + content,
                "/ExtGState<</T<</TR " + kInvert + ">>>>/XObject<</X " + xobject + ">>");
    const CConvertedPage out(pdf);
    std::vector<std::string> samples;
    CollectDrawnSamples(out.Page(), samples);
    EXPECT_EQ(samples, drawn) << content << throughForm;
    if (drawn[0] == drawn[1]) {
      EXPECT_EQ(out.Page()["Resources"]["XObject"].GetSize(), 1) << content;
    }
  }

  CPdfBuilder pdf;
  const std::string image = pdf.AddStream(kGray + "/Width 2/Height 1", plain);
  const std::string resources = "/ExtGState<</T<</TR " + kInvert + ">>>>/XObject<</X " + image + ">>";
  pdf.AddPage(underTransfer, resources);
  pdf.AddPage(withoutTransfer, resources);
  const CConvertedPage out(pdf);
  for (const auto& [page, expected] : {std::pair{1, inverted}, std::pair{2, plain}}) {
    std::vector<std::string> samples;
    CollectDrawnSamples(out.Page(page), samples);
    EXPECT_EQ(samples, std::vector<std::string>{expected}) << page;
  }
}

// ISO 32000-1, table 58: TR and TR2 set one parameter, which the graphics state set last gives, and TR2 takes
// precedence where a dictionary holds both. The samples take on that one, as readers apply it, and not a TR2 that a
// state set before.
TEST(ImageRecoding, TheTransferFunctionSetLastIsTheOneInForce) {
  const std::string plain = "\0\xFF"s, inverted = "\xFF\0"s;
  const struct {
    std::string first, second, drawn;
  } cases[] = {
      {"/TR2 " + kInvert, "/TR/Identity", plain},          {"/TR2/Default", "/TR " + kInvert, inverted},
      {"/TR " + kInvert, "/TR2/Default", plain},           {"/TR2 " + kInvert, "/LW 2", inverted},
      {"/LW 2", "/TR " + kInvert + "/TR2/Default", plain}, {"/LW 2", "/TR/Identity/TR2 " + kInvert, inverted},
      {"/LW 2", "/TR2/Default/TR " + kInvert, plain},      {"/LW 2", "/TR2 " + kInvert + "/TR/Identity", inverted},
  };
  for (const auto& [first, second, drawn] : cases) {
    CPdfBuilder pdf;
    const std::string image = pdf.AddStream(kGray + "/Width 2/Height 1", plain);
    pdf.AddPage("/A gs /B gs 100 0 0 100 0 0 cm /X Do",
                "/ExtGState<</A<<" + first + ">>/B<<" + second + ">>>>/XObject<</X " + image + ">>");
    const CConvertedPage out(pdf);
    std::vector<std::string> samples;
    CollectDrawnSamples(out.Page(), samples);
    EXPECT_EQ(samples, std::vector<std::string>{drawn}) << first << " then " << second;
  }
}

// Each transfer function in force multiplies the copies of what is drawn under it, so the most that have copies of
// their own is 16: an image, or a form's image, drawn under 40 of them, on one page or on each of 40, has no more
// copies than that, and the places beyond share those of the 16th. The samples of each place up to there still take on
// its own function, and every removal is reported. An image that is also a soft mask keeps one copy more, the plain
// one that serves as the mask.
TEST(ImageRecoding, TheTransferFunctionsThatHaveCopiesOfTheirOwnAreFew) {
  constexpr int kFunctions = 40, kMostCopies = 16;
  // The i-th function takes white to i / 255.
  const auto function = [](int i) {
    return "<</FunctionType 2/Domain[0 1]/N 1/C0[0]/C1[" + std::to_string(i / 255.0) + "]>>";
  };
  const auto expected = [](int place) { return "\0"s + char(std::min(place, kMostCopies - 1) + 1); };
  for (const auto& [throughForm, onPages, alsoSoftMask] : {std::tuple{false, false, false},
                                                           {false, true, false},
                                                           {true, false, false},
                                                           {true, true, false},
                                                           {false, false, true},
                                                           {true, true, true}}) {
    CPdfBuilder pdf;
    const std::string image = pdf.AddStream(kGray + "/Width 2/Height 1", "\0\xFF"s);
    const std::string xobject =
        throughForm ? pdf.AddStream("/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</I " + image + ">>>>", "/I Do")
                    : image;
    // An image that the one under the functions masks, drawn first.
    const std::string masked =
        alsoSoftMask ? "/M " + pdf.AddStream(kGray + "/Width 2/Height 1/SMask " + image, "\x80\x80"s) : "";
    std::string content = alsoSoftMask ? "/M Do " : "", states;
    for (int i = 0; i < kFunctions; ++i) {
      const std::string name = "/T" + std::to_string(i);
      content += "q " + name + " gs /X Do Q ";
      states += name + "<</TR " + function(i + 1) + ">>";
      if (onPages) {
        pdf.AddPage(content, "/ExtGState<<" + states + ">>/XObject<</X " + xobject + masked + ">>");
        content.clear(), states.clear();
      }
    }
    if (!onPages) pdf.AddPage(content, "/ExtGState<<" + states + ">>/XObject<</X " + xobject + masked + ">>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Logged("Removed transfer function")) << out.Log();
    std::vector<CObjectPtr> images;
    for (int page = 1; page <= (onPages ? kFunctions : 1); ++page) CollectDrawnImages(out.Page(page), images);
    if (alsoSoftMask) {
      const CObjectPtr mask = out.Page()["Resources"]["XObject"]["M"]["SMask"];
      EXPECT_EQ(DataOf(mask), "\0\xFF"s) << throughForm << onPages;
      ASSERT_FALSE(images.empty());
      images.erase(images.begin());
      for (const CObjectPtr& drawn : images) EXPECT_NE(drawn.GetObjNumber(), mask.GetObjNumber()) << throughForm;
    }
    ASSERT_EQ(images.size(), kFunctions) << throughForm << onPages;
    std::set<int> copies;
    for (int i = 0; i < kFunctions; ++i) {
      EXPECT_EQ(DataOf(images[i]), expected(i)) << i << throughForm << onPages;
      copies.insert(images[i].GetObjNumber());
    }
    EXPECT_EQ(copies.size(), kMostCopies) << throughForm << onPages;
  }
}

// An image that is also the soft mask of another has a copy under each transfer function where it is drawn as an
// image, as any image has, while the soft mask takes none: a gray image, whose one copy serves both uses where no
// function is in force, and an image in another space, whose uses have copies apart, in every order of the places.
TEST(ImageRecoding, AnImageThatIsASoftMaskTooTakesTheTransferFunctionOnlyWhereDrawnUnderIt) {
  const struct {
    std::string format;
    std::string plain;
    std::string inverted;
    std::string transfer;
  } images[] = {
      {kGray + "/Width 2/Height 1", "\0\xFF"s, "\xFF\0"s, kInvert},
      {kRGB + "/Width 1/Height 1", "\0\x80\xFF"s, "\xFF\x7F\0"s, "[" + kInvert + kInvert + kInvert + "]"},
  };
  const std::string masked = "/M Do ", underTransfer = "q /T gs /S Do Q ", withoutTransfer = "q /S Do Q ";
  const std::string orders[] = {masked + underTransfer + withoutTransfer, underTransfer + masked + withoutTransfer,
                                withoutTransfer + underTransfer + masked};
  for (const auto& [format, plain, inverted, transfer] : images) {
    for (const std::string& content : orders) {
      CPdfBuilder pdf;
      const std::string mask = pdf.AddStream(format, plain);
      const std::string image = pdf.AddStream(kGray + "/Width 2/Height 1/SMask " + mask, "\x80\x80"s);
      pdf.AddPage("100 0 0 100 0 0 cm " + content,
                  "/ExtGState<</T<</TR " + transfer + ">>>>/XObject<</M " + image + "/S " + mask + ">>");
      const CConvertedPage out(pdf);
      const CObjectPtr xobjects = out.Page()["Resources"]["XObject"];
      EXPECT_EQ(DataOf(xobjects["M"]["SMask"]), plain) << content;
      std::vector<std::string> samples;
      CollectDrawnSamples(out.Page(), samples);
      std::erase(samples, "\x80\x80"s);
      const bool isUnderFirst = content.find(underTransfer) < content.find(withoutTransfer);
      const std::vector<std::string> expected =
          isUnderFirst ? std::vector{inverted, plain} : std::vector{plain, inverted};
      EXPECT_EQ(samples, expected) << content;
    }
  }
}

// The profile overrules its N, unless the samples prove N right, as readers take them. A colour key follows the
// components that the samples have. Where the profile overrules N, readers take the samples otherwise than the copy,
// and the damage is reported.
TEST(ImageRecoding, SamplesOfTheComponentsOfTheirProfileStreamKeepThem) {
  const std::string rgb = "\0\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0"s;
  const struct {
    std::string profile;
    int components;
    std::string samples, key, space, keptKey;
  } cases[] = {
      {"sRGB.icc", 1, "\0\xFF\xFF\0"s, "", "CalGray", ""},
      {"sRGB.icc", 1, rgb, "", "ICCBased", ""},
      {"Gray.icc", 3, rgb, "", "CalRGB", ""},
      {"Gray.icc", 3, rgb, "/Mask[0 16 0 300 0 255]", "CalRGB", "[0 16 0 255 0 255]"},
      {"Gray.icc", 3, rgb, "/Mask[0 16]", "CalRGB", ""},
      {"Gray.icc", 3, "\0\xFF\xFF\0"s, "/Mask[0 16]", "ICCBased", "[0 16]"},
  };
  for (const auto& [profile, components, samples, key, space, keptKey] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    Draw(pdf, "/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace[/ICCBased " + stream + "]" + key, samples);
    const CConvertedPage out(pdf);
    const CObjectPtr image = out.Resource("XObject", "I");
    const std::string row = profile + " N " + std::to_string(components) + key;
    const bool overruled = space == "ICCBased";
    EXPECT_EQ(out.Result(), overruled ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << row << out.Log();
    EXPECT_EQ(static_cast<bool>(out.Logged(OverruledN(components, profile))), overruled) << row << out.Log();
    EXPECT_EQ(DataOf(image), samples) << row;
    EXPECT_EQ(image["ColorSpace"][0].GetName(), space) << row;
    EXPECT_EQ(image.Has("Mask") ? WithoutBlanks(SyntaxOf(image["Mask"])) : "", WithoutBlanks(keptKey)) << row;
  }
}

// A thumbnail's space is a device space by name, also where the samples prove the N of its profile stream right. Where
// they have the profile's components instead, it is in the device space of N all the same, as readers show it, with
// its samples cut or padded to that space, which is reported where they fall short.
TEST(ImageRecoding, AThumbnailWhoseSamplesProveItsProfileStreamRightHasTheDeviceSpaceOfN) {
  const std::string rgb = "\0\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0"s;
  const struct {
    std::string profile;
    int components;
    std::string samples, space, written, logged;
  } cases[] = {
      {"Gray.icc", 3, rgb, "DeviceRGB", rgb, ""},
      {"Gray.icc", 3, "\0\x10\x20\x30"s, "DeviceRGB", "\0\x10\x20\x30"s + std::string(8, '\xFF'),
       "Corrupt: The image's sample stream's computed length 12 is different to the actual length 4."},
      {"sRGB.icc", 1, rgb, "DeviceGray", rgb.substr(0, 4), ""},
  };
  for (const auto& [profile, components, samples, space, written, logged] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    const std::string thumbnail =
        pdf.AddStream("/Width 2/Height 2/BitsPerComponent 8/ColorSpace[/ICCBased " + stream + "]", samples);
    pdf.AddPage("0 0 10 10 re f", {}, "/Thumb " + thumbnail);
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), logged.empty() ? TConversionResult::Success : TConversionResult::ConversionErrors)
        << profile << out.Log();
    if (!logged.empty()) {
      EXPECT_TRUE(out.Logged(logged)) << out.Log();
    }
    EXPECT_TRUE(out.Page()["Thumb"]["ColorSpace"].EqualsName(space)) << SyntaxOf(out.Page()["Thumb"]);
    EXPECT_EQ(DataOf(out.Page()["Thumb"]), written) << profile;
  }
}

// A thumbnail without its size in integers, or of a depth of no samples, draws nothing: the page goes without it, as
// readers make one of their own; kept, it would lack the size or depth that the analysis of the output asks of it.
TEST(ImageRecoding, AThumbnailWithoutItsSizeIsLeftOut) {
  const Support::CFlaggedTextCase cases[] = {
      {"/Width 2/Height 2", true},
      {"/Height 2", false},
      {"/Width 2", false},
      {"", false},
      {"/Width 2.0/Height 2", false},
      {"/Width 2/Height 2/BitsPerComponent 0", false},
      {"/Width 2/Height 2/BitsPerComponent -1", false},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    Support::ForEachFlaggedTextCase(cases, [target](std::string_view size, bool isKept) {
      CPdfBuilder pdf;
      const std::string depth = size.find("BitsPer") == std::string_view::npos ? "/BitsPerComponent 8" : "";
      const std::string thumbnail =
          pdf.AddStream(depth + std::string(size) + "/ColorSpace/DeviceGray", "\x10\x20\x30\x40"s);
      pdf.AddPage("0 0 10 10 re f", {}, "/Thumb " + thumbnail);
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      EXPECT_EQ(out.Page().Has("Thumb"), isKept);
    });
  }
}

// ISO 32000-1, table 66: a profile stream has N. A thumbnail whose profile stream lacks it, or gives one of no device
// space, is in the device space of the profile's own components, as readers take it, also as the base of a palette.
TEST(ImageRecoding, AThumbnailWhoseProfileStreamLacksNHasTheDeviceSpaceOfItsProfile) {
  const struct {
    std::string n, space, kept;
  } cases[] = {
      {"", "[/ICCBased P]", "/DeviceRGB"},
      {"/N 2", "[/ICCBased P]", "/DeviceRGB"},
      {"", "[/Indexed[/ICCBased P]1<000000FFFFFF>]", "[/Indexed/DeviceRGB 1<000000FFFFFF>]"},
  };
  for (const auto& [n, space, kept] : cases) {
    CPdfBuilder pdf;
    const std::string profile = pdf.AddStream(n, Support::ReadFile("/usr/share/color/icc/sRGB.icc"));
    const bool indexed = space.starts_with("[/Indexed");
    const std::string samples = indexed ? "\0\1\1\0"s : std::string(12, '\x40');
    std::string colorSpace = space;
    colorSpace.replace(colorSpace.find('P'), 1, profile);
    const std::string thumbnail =
        pdf.AddStream("/Width 2/Height 2/BitsPerComponent 8/ColorSpace" + colorSpace, samples);
    pdf.AddPage("0 0 10 10 re f", {}, "/Thumb " + thumbnail);
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << n << space << out.Log();
    EXPECT_EQ(WithoutBlanks(SyntaxOf(out.Page()["Thumb"]["ColorSpace"])), WithoutBlanks(kept)) << n << space;
    EXPECT_EQ(DataOf(out.Page()["Thumb"]), samples) << n << space;
  }
}

// So does a thumbnail, which readers cannot show without one either: it is written in DeviceGray, by the name of the
// device space as every thumbnail is, and the repair is reported.
TEST(ImageRecoding, AThumbnailWithoutAColorSpaceIsShownInGray) {
  for (const std::string space :
       {"", "/ColorSpace/Foo", "/ColorSpace 5", "/ColorSpace[]", "/ColorSpace[/Foo]",
        "/ColorSpace[/Indexed/Foo 1<000000FFFFFF>]", "/ColorSpace[/Indexed/DeviceRGB 1]",
        "/ColorSpace[/Indexed/DeviceRGB 1 5]", "/ColorSpace[/Separation/Spot/DeviceRGB<</FunctionType 7/Domain[0 1]>>]",
        "/ColorSpace[/Indexed[/Separation/Spot/DeviceRGB<</FunctionType 7>>]1<00FF>]"}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string thumbnail = pdf.AddStream("/Width 2/Height 2/BitsPerComponent 8" + space, "\x10\x20\x30\x40");
      pdf.AddPage("0 0 10 10 re f", {}, "/Thumb " + thumbnail);
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << space << target << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << out.Log();
      EXPECT_TRUE(out.Page()["Thumb"]["ColorSpace"].EqualsName("DeviceGray")) << SyntaxOf(out.Page()["Thumb"]);
      EXPECT_EQ(DataOf(out.Page()["Thumb"]), "\x10\x20\x30\x40");
    }
  }
}

// A stream that is a page's thumbnail and an image that content draws keeps its soft mask where content draws it, and
// only the entries of a thumbnail as the thumbnail, whichever use comes first.
TEST(ImageRecoding, AStreamThatIsAThumbnailAndAnImageHasACopyForEachUse) {
  for (const bool thumbnailFirst : {true, false}) {
    CPdfBuilder pdf;
    const std::string mask =
        pdf.AddStream("/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray", "\0\x50\xA0\xFF"s);
    const std::string image = pdf.AddStream(
        "/Type/XObject/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray/SMask " + mask,
        "\x10\x40\x80\xC0"s);
    const std::string draws = "q 10 0 0 10 0 0 cm /I Do Q";
    const std::string resources = "/XObject<</I " + image + ">>";
    pdf.AddPage(thumbnailFirst ? "" : draws, thumbnailFirst ? "" : resources, "/Thumb " + image);
    pdf.AddPage(thumbnailFirst ? draws : "", thumbnailFirst ? resources : "", thumbnailFirst ? "" : "/Thumb " + image);
    const CConversion out(pdf);
    const int drawing = thumbnailFirst ? 2 : 1;
    const CObjectPtr drawn = out.Page(drawing)["Resources"]["XObject"]["I"];
    const CObjectPtr thumbnail = out.Page(3 - drawing)["Thumb"];
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_TRUE(drawn["SMask"].IsStream()) << thumbnailFirst << SyntaxOf(drawn);
    EXPECT_TRUE(drawn["Subtype"].EqualsName("Image")) << thumbnailFirst;
    EXPECT_TRUE(thumbnail.IsStream()) << thumbnailFirst;
    EXPECT_FALSE(thumbnail.Has("SMask")) << thumbnailFirst << SyntaxOf(thumbnail);
    EXPECT_NE(thumbnail.GetObjNumber(), drawn.GetObjNumber()) << thumbnailFirst;
    EXPECT_EQ(DataOf(thumbnail), "\x10\x40\x80\xC0"s);
    EXPECT_EQ(DataOf(drawn), "\x10\x40\x80\xC0"s);
  }
}

// ISO 19005-1, 6.2.3.2: a PDF/A-1 file has no profile of version 4. A thumbnail met before the content that draws in
// its space leaves that space to be converted there, also as the base of a palette under either name, and a thumbnail
// in a space of a device has no copy of its profile.
TEST(ImageRecoding, AThumbnailLeavesItsColourSpaceToTheContentThatDrawsInItLater) {
  const struct {
    std::string thumbnailSpace, written;
  } cases[] = {
      {"S", "/DeviceRGB"},
      {"[/Indexed S 1<000000FFFFFF>]", "[/Indexed/DeviceRGB 1<000000FFFFFF>]"},
      {"[/I S 1<000000FFFFFF>]", "[/Indexed/DeviceRGB 1<000000FFFFFF>]"},
  };
  for (const auto& [thumbnailSpace, written] : cases) {
    const auto convert = [&](bool withThumbnail) {
      CPdfBuilder pdf;
      const std::string space = pdf.Add("[/ICCBased " + pdf.AddProfile("colord/sRGB.icc", 3) + "]");
      std::string colorSpace = thumbnailSpace;
      colorSpace.replace(colorSpace.find('S'), 1, space);
      const std::string palette = colorSpace.starts_with("[") ? "\0\1\1\0"s : std::string(12, '\x40');
      const std::string thumbnail =
          pdf.AddStream("/Width 2/Height 2/BitsPerComponent 8/ColorSpace " + colorSpace, palette);
      pdf.AddPage("0 0 10 10 re f", {}, withThumbnail ? "/Thumb " + thumbnail : "");
      const std::string image = pdf.AddStream("/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace " + space,
                                              std::string(12, '\x40'));
      pdf.AddPage("q 10 0 0 10 0 0 cm /I Do Q", "/XObject<</I " + image + ">>");
      return std::make_unique<CConversion>(pdf, ePDFA1b);
    };
    const auto out = convert(true);
    EXPECT_EQ(out->Result(), TConversionResult::Success) << thumbnailSpace << out->Log();
    EXPECT_EQ(WithoutBlanks(SyntaxOf(out->Page(1)["Thumb"]["ColorSpace"])), WithoutBlanks(written)) << thumbnailSpace;
    const CObjectPtr drawn = out->Page(2)["Resources"]["XObject"]["I"]["ColorSpace"];
    const std::string profile = drawn.IsArray() ? DataOf(drawn[1]) : "";
    EXPECT_TRUE(profile.size() > 8 && profile[8] < 4) << thumbnailSpace << SyntaxOf(drawn);
    const auto countProfiles = [](const std::string& bytes) {
      size_t count = 0;
      for (size_t at = bytes.find("/N 3"); at != std::string::npos; at = bytes.find("/N 3", at + 1)) ++count;
      return count;
    };
    EXPECT_EQ(countProfiles(out->Bytes()), countProfiles(convert(false)->Bytes())) << thumbnailSpace;
  }
}

// Pages that share a thumbnail share its copy.
TEST(ImageRecoding, PagesThatShareAThumbnailShareItsCopy) {
  CPdfBuilder pdf;
  const std::string thumbnail =
      pdf.AddStream("/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray", "\x10\x40\x80\xC0"s);
  pdf.AddPage("0 0 10 10 re f", {}, "/Thumb " + thumbnail);
  pdf.AddPage("0 0 10 10 re f", {}, "/Thumb " + thumbnail);
  const CConversion out(pdf);
  EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  EXPECT_TRUE(out.Page(1)["Thumb"].IsStream());
  EXPECT_EQ(out.Page(1)["Thumb"].GetObjNumber(), out.Page(2)["Thumb"].GetObjNumber());
}

// ISO 32000-1, table 145: whatever its profile stream says, a soft mask's space is DeviceGray.
TEST(ImageRecoding, ASoftMaskWhoseSamplesProveItsProfileStreamWrongStaysGray) {
  CPdfBuilder pdf;
  const std::string stream = pdf.AddProfile("sRGB.icc", 1);
  const std::string softMask = pdf.AddStream(
      "/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace[/ICCBased " + stream + "]", "\0\xFF\xFF\0"s);
  const CConvertedPage out(Draw(pdf, kGray + "/Width 2/Height 2/SMask " + softMask, "\0\0\0\0"s));
  EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
  const CObjectPtr written = out.Resource("XObject", "I")["SMask"];
  EXPECT_TRUE(written["ColorSpace"].EqualsName("DeviceGray"));
  EXPECT_EQ(DataOf(written), "\0\xFF\xFF\0"s);
}

}  // namespace
}  // namespace PDF
