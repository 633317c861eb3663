// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "color/cms/lcms.h"
#include "converter/graphics_fixture.h"
#include "streams/memory_stream.h"
#include "support/files.h"

namespace PDF {
namespace {

using Support::CPdfBuilder;

constexpr std::string_view kBox = " 10 10 50 50 re f ";

std::string BytesOf(const DOC::CColorProfile& profile) {
  const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>();
  profile.WriteTo(*stream.Get());
  return Support::Text(stream->GetBytes());
}

// The low byte of the year the profile was made, in its header.
constexpr size_t kProfileYear = 25;

std::string RGBProfile() { return BytesOf(*DOC::Clcms::CreateBuiltInRGBProfile()); }
std::string CMYKProfile() { return BytesOf(*DOC::Clcms::CreateBuiltInCMYKProfile()); }

std::string AddIntent(CPdfBuilder& pdf, const std::string& subtype, const std::string& profile) {
  return "<</Type/OutputIntent/S/" + subtype + "/OutputConditionIdentifier(x)/DestOutputProfile " +
         pdf.AddStream("/N 3", profile) + ">>";
}

std::string Fill(const std::string& color) { return color + std::string(kBox); }

// Fills with `space` (at `tint`) and draws a one-pixel image in it, converts the page and expects the space left out
// as one that readers cannot make, with the image, and the page to look as the input does in a reader.
void ExpectSpaceLeftOut(CPdfBuilder& pdf, const std::string& space, const std::string& tint, TPDFCompliance level) {
  const std::string image =
      pdf.AddStream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace " + space, "A");
  pdf.AddPage("0 0 1 rg 0 0 99 99 re f 0.7 g " + Fill("/S cs " + tint + " sc") + "q 20 0 0 20 70 70 cm /I Do Q",
              "/ColorSpace<</S " + space + ">>/XObject<</I " + image + ">>");
  const CConvertedPage out(pdf, level);
  EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
  EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << out.Log();
  EXPECT_FALSE(out.Resource("ColorSpace", "S"));
  EXPECT_FALSE(out.Resource("XObject", "I"));
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
}

std::string Exponential(const std::string& full) {
  return "<</FunctionType 2/Domain[0 1]/N 1/C0[1 1 1]/C1[" + full + "]>>";
}

// A tint transform of two colorants into cyan and yellow, which readers can draw (an exponential function takes one
// input only).
std::string CyanYellowTint(CPdfBuilder& pdf) {
  return pdf.AddStream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{0 exch 0}");
}

TEST(OutputIntent, TheFirstUsableOneIsTakenAndCoversItsFamilyAndGray) {
  CPdfBuilder pdf;
  pdf.AddPage(Fill("1 0 0 rg") + Fill("0.5 g") + Fill("0 1 0 0 k"));
  pdf.AddToCatalog("/OutputIntents[" + AddIntent(pdf, "GTS_PDFX", RGBProfile()) +
                   AddIntent(pdf, "GTS_PDFA1", "no profile") +
                   AddIntent(pdf, "GTS_PDFA1", Support::ReadFile("/usr/share/color/icc/LCMSXYZI.ICM")) +
                   AddIntent(pdf, "GTS_PDFA1", RGBProfile()) + "]");
  const CConvertedPage out(pdf);

  EXPECT_TRUE(out.Logged("Copy RGB output intent from input document."));
  int archival = 0;  // Not the XYZ one, which covers no device space.
  for (const CObjectPtr& intent : out.Catalog()["OutputIntents"].Elements())
    archival += intent["S"].EqualsName("GTS_PDFA1");
  EXPECT_EQ(archival, 1);
  EXPECT_TRUE(out.Catalog()["OutputIntents"][0]["S"].EqualsName("GTS_PDFA1"));
  EXPECT_TRUE(out.Shows("1 0 0 rg"));
  EXPECT_TRUE(out.Shows("0.5 g"));
  EXPECT_TRUE(out.Shows("/DevCMYKCS cs 0 1 0 0 scn"));
  EXPECT_EQ(out.Resource("ColorSpace", "DevCMYKCS")[1]["N"].GetIntegerValue(), 4);
}

// The device spaces that an output intent covers stay, by their full names, which inline images alone may shorten.
TEST(OutputIntent, ASpaceThatItCoversIsWrittenByItsFullName) {
  for (const std::string space : {"G", "RGB"}) {
    const bool isGray = space == "G";
    CPdfBuilder pdf;
    const std::string image =
        pdf.AddStream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/" + space, "abc");
    // A thumbnail may be in a palette over a device space.
    const std::string thumbnail =
        isGray ? pdf.AddStream("/Width 1/Height 1/BitsPerComponent 8/ColorSpace/G", "a")
               : pdf.AddStream("/Width 1/Height 1/BitsPerComponent 8/ColorSpace[/I/RGB 0<FF0000>]", std::string(1, 0));
    const std::string tint = isGray ? "<</FunctionType 2/Domain[0 1]/N 1/C0[1]/C1[0]>>" : Exponential("1 0 0");
    pdf.AddPage("/S cs 1 scn" + std::string(kBox) + "9 0 0 9 0 0 cm /I Do",
                "/ColorSpace<</S[/Separation/Spot/" + space + tint + "]>>/XObject<</I " + image + ">>",
                "/Thumb " + thumbnail);
    pdf.AddToCatalog("/OutputIntents[" + AddIntent(pdf, "GTS_PDFA1", RGBProfile()) + "]");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << space << out.Log();
    const std::string full = isGray ? "DeviceGray" : "DeviceRGB";
    EXPECT_TRUE(out.Resource("XObject", "I")["ColorSpace"].EqualsName(full)) << space;
    const CObjectPtr thumbnailSpace = out.Page()["Thumb"]["ColorSpace"];
    EXPECT_TRUE(isGray ? thumbnailSpace.EqualsName(full)
                       : thumbnailSpace[0].EqualsName("Indexed") && thumbnailSpace[1].EqualsName(full))
        << space;
    EXPECT_TRUE(out.Resource("ColorSpace", "S")[2].EqualsName(full)) << space;
  }
}

TEST(OutputIntent, OfAProfileOfNoOutputDeviceGetsOneThatIs) {
  constexpr size_t kClassOffset = 12;
  for (const std::string_view deviceClass : {"scnr", "spac"}) {
    std::string profile = RGBProfile();
    profile.replace(kClassOffset, deviceClass.size(), deviceClass);
    CPdfBuilder pdf;
    pdf.AddPage(Fill("1 0 0 rg"));
    pdf.AddToCatalog("/OutputIntents[" + AddIntent(pdf, "GTS_PDFA1", profile) + "]");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage out(pdf, target);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << deviceClass << "\n" << out.Log();
      const CObjectPtr intents = out.Catalog()["OutputIntents"];
      ASSERT_EQ(intents.GetSize(), 1) << deviceClass;
      const std::string written = Support::Text(intents[0]["DestOutputProfile"].GetDecodedData().value());
      EXPECT_EQ(written.substr(kClassOffset, 4), "mntr") << deviceClass;
      EXPECT_TRUE(out.Shows("1 0 0 rg"));
    }
  }
}

// A profile whose header names CMYK over the tags of an RGB one opens, but nothing can draw with it: the intent is
// passed over, as one without a profile is, rather than claim CMYK for the RGB profile that replaces it.
TEST(OutputIntent, OfAProfileThatCannotBeDrawnWithIsPassedOver) {
  constexpr size_t kColorSpaceOffset = 16;
  std::string profile = RGBProfile();
  profile.replace(kColorSpaceOffset, 4, "CMYK");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    pdf.AddPage(Fill("1 0 0 rg") + Fill("0 1 0 0 k"));
    pdf.AddToCatalog("/OutputIntents[" + AddIntent(pdf, "GTS_PDFA1", profile) + "]");
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    EXPECT_FALSE(out.Logged("Copy CMYK output intent from input document."));
    EXPECT_TRUE(out.Shows("/DevRGBCS cs 1 0 0 scn"));
  }
}

TEST(PatternSpaces, OverAPatternSpaceAreWrittenWithoutIt) {
  // A space that names itself, and one over another Pattern space; neither is one that a pattern may lie over.
  for (const bool namesItself : {true, false}) {
    CPdfBuilder pdf;
    const std::string pattern = pdf.AddStream(
        "/Type/Pattern/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 9 9]/XStep 9/YStep 9/Resources<<>>",
        "0 0 5 5 re f");
    const std::string space = pdf.Reserve();
    pdf.Set(space, namesItself ? "[/Pattern " + space + "]" : "[/Pattern[/Pattern/DeviceRGB]]");
    pdf.AddPage("/C cs 1 0 0 /P scn" + std::string(kBox),
                "/ColorSpace<</C " + space + ">>/Pattern<</P " + pattern + ">>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << namesItself << "\n" << out.Log();
    EXPECT_TRUE(out.Logged("The color space is invalid.")) << namesItself;
    // The space that is left is the name, which the copy of the content selects by itself.
    EXPECT_FALSE(out.Resource("ColorSpace", "C").IsArray()) << namesItself;
    EXPECT_TRUE(out.Shows("/Pattern cs /P scn")) << namesItself;
  }
}

TEST(OutputIntent, ComesFromTheCallersProfile) {
  const Support::CTempDir folder;
  const std::u16string path = ZEB::AnsiToWide(folder.Write("screen.icc", RGBProfile()));
  CPdfBuilder pdf;
  pdf.AddPage(Fill("1 0 0 rg"));
  const CConvertedPage out(pdf, ePDFA1b, [&](CConverter& converter) { converter.SetOutputIntentProfile(path); });

  EXPECT_TRUE(out.Logged("Set RGB output intent profile 'screen.icc'."));
  EXPECT_TRUE(out.Shows("1 0 0 rg"));
}

// A gray profile makes no output intent: it serves the gray colours, and the others get their substitutes.
TEST(OutputIntent, AGrayProfileServesTheGrayColours) {
  CPdfBuilder pdf;
  pdf.AddPage(Fill("0.5 g") + Fill("1 0 0 rg"));
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage out(pdf, target, [](CConverter& converter) {
      EXPECT_TRUE(converter.SetOutputIntentProfile(u"/usr/share/color/icc/Gray.icc"));
    });
    EXPECT_TRUE(out.Succeeded()) << out.Log();
    EXPECT_FALSE(out.Catalog()["OutputIntents"]) << out.Log();
    EXPECT_FALSE(out.Logged("Set gray output intent profile 'Gray.icc'."));
    EXPECT_TRUE(out.Logged("Use gray color profile from 'Gray.icc'.")) << out.Log();
    EXPECT_FALSE(out.Shows("0.5 g"));
    EXPECT_FALSE(out.Shows("1 0 0 rg"));
  }
}

// A profile from a pipe gives its bytes once, when it is set: the conversion uses them, rather than the nothing that
// the pipe gives when it is opened again.
TEST(OutputIntent, AProfileFromAPipeIsTheOneThatWasSet) {
  // Not the profile that the conversion makes where it has none: a later date tells them apart.
  std::string profile = RGBProfile();
  profile[kProfileYear] = '\x7F';
  for (const bool isIntent : {true, false}) {
    const Support::CFilledPipe pipe(profile);
    const std::u16string path = ZEB::AnsiToWide(pipe.Path());
    CPdfBuilder pdf;
    pdf.AddPage(Fill("1 0 0 rg"));
    const CConvertedPage out(pdf, ePDFA2b, [&](CConverter& converter) {
      EXPECT_TRUE(isIntent ? converter.SetOutputIntentProfile(path) : converter.SetColorSpaceProfile(path));
    });

    EXPECT_TRUE(out.Succeeded()) << isIntent;
    const CObjectPtr stream =
        isIntent ? out.Catalog()["OutputIntents"][0]["DestOutputProfile"] : out.Resource("ColorSpace", "DevRGBCS")[1];
    const std::optional<std::vector<uint8_t>> bytes = ZEB::ReadAll(stream.GetDecodedStream());
    ASSERT_TRUE(bytes) << isIntent;
    EXPECT_EQ(Support::Text(*bytes), profile) << isIntent;
  }
}

TEST(DeviceSpaces, WithoutAnOutputIntentGetSubstitutesOrMakeOne) {
  CPdfBuilder pdf;
  pdf.AddPage(Fill("") + Fill("1 0 0 rg") + Fill("0 1 0 0 k"));
  const CConvertedPage out(pdf);

  EXPECT_TRUE(out.Shows("/DevGrayCS cs 10 10 50 50 re f"));
  EXPECT_TRUE(out.Resource("ColorSpace", "DevGrayCS")[0].EqualsName("CalGray"));
  EXPECT_TRUE(out.Resource("ColorSpace", "DevRGBCS")[0].EqualsName("CalRGB"));
  EXPECT_TRUE(out.Shows("0 1 0 0 k"));
  EXPECT_EQ(out.Catalog()["OutputIntents"][0]["DestOutputProfile"]["N"].GetIntegerValue(), 4);
  EXPECT_TRUE(out.Logged("Create calibrated color space substitute for DeviceRGB."));
}

TEST(DeviceSpaces, StayUnderADefaultSpaceEvenIfThatNamesThem) {
  for (const std::string space : {"[/CalRGB<</WhitePoint[1 1 1]>>]", "[/DeviceRGB]"}) {
    CPdfBuilder pdf;
    pdf.AddPage(Fill("1 0 0 rg"), "/ColorSpace<</DefaultRGB" + space + "/DefaultCMYK[/DeviceCMYK]>>");
    const CConvertedPage out(pdf);

    EXPECT_TRUE(out.Shows("1 0 0 rg")) << space;
    EXPECT_TRUE(out.Resource("ColorSpace", "DefaultRGB")[0].EqualsName("CalRGB")) << space;
    EXPECT_FALSE(out.Resource("ColorSpace", "DefaultCMYK")) << space;
  }
}

// A form with resources of its own reads the device space of its transparency group with their defaults, not with
// those of the page; a form without them with the page's, which its copy then holds itself. The post analysis judges
// the group in the form's copy.
TEST(DeviceSpaces, OfAFormGroupTakeTheDefaultsOfTheFormsResources) {
  const std::string defaults = "/ColorSpace<</DefaultRGB[/CalRGB<</WhitePoint[1 1 1]>>]>>";
  struct CCase {
    const char* name;
    std::string page;
    std::string form;
    std::string_view space;  // The family of the copy's group space, where only one will do.
  };
  for (const auto& [name, page, form, space] : {
           CCase{"form with resources of its own", defaults, "/Resources<<>>", "CalRGB"},
           CCase{"form without resources", defaults, "", "DeviceRGB"},
           CCase{"form with a default of its own", "", "/Resources<<" + defaults + ">>", ""},
       }) {
    CPdfBuilder pdf;
    const std::string x = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Group<</S/Transparency/CS/DeviceRGB>>" + form, Fill("0.5 g"));
    pdf.AddPage("/X Do", page + "/XObject<</X " + x + ">>");
    const CConvertedPage out(pdf);

    EXPECT_TRUE(out.Succeeded()) << name << out.Log();
    const CObjectPtr copy = out.Resource("XObject", "X");
    if (space == "DeviceRGB") {
      EXPECT_TRUE(copy["Group"]["CS"].EqualsName(space)) << name;
      EXPECT_TRUE(copy["Resources"]["ColorSpace"]["DefaultRGB"][0].EqualsName("CalRGB")) << name;
    } else if (!space.empty()) {
      EXPECT_TRUE(copy["Group"]["CS"][0].EqualsName(space)) << name;
    }
  }
}

TEST(DeviceSpaces, OfAShadingPatternAreReplacedWhereverThePatternStands) {
  const std::string shading =
      "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 50 0]/Function" + Exponential("0 0 1") + ">>";
  const std::string pattern = "<</PatternType 2/Shading " + shading + ">>";
  for (const bool isDirect : {true, false}) {
    CPdfBuilder pdf;
    pdf.AddPage("/Pattern cs/P scn" + std::string(kBox),
                "/Pattern<</P " + (isDirect ? pattern : pdf.Add(pattern)) + ">>");
    const CConvertedPage out(pdf);

    EXPECT_TRUE(out.Succeeded()) << isDirect;
    EXPECT_TRUE(out.Resource("Pattern", "P")["Shading"]["ColorSpace"][0].EqualsName("CalRGB")) << isDirect;
  }
}

// The process colorants of an NChannel space are painted in its Process colour space, which may be the only device
// space of the document: it is replaced as any other, or covered by the output intent made for it.
TEST(DeviceSpaces, OfAnNChannelProcessSpaceAreReplacedOrCovered) {
  const Support::CTempDir folder;
  const std::u16string cmyk = ZEB::AnsiToWide(folder.Write("press.icc", CMYKProfile()));
  const std::string lab = "[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]";
  const std::string tint = "<</FunctionType 2/Domain[0 1]/N 1/C0[100 0 0]/C1[50 60 40]>>";
  const std::string space =
      "[/DeviceN[/Cyan]" + lab + tint + "<</Subtype/NChannel/Process<</ColorSpace/DeviceCMYK/Components[/Cyan]>>>>]";
  const std::string shading = "<</ShadingType 2/ColorSpace " + space + "/Coords[0 0 50 0]/Function" +
                              "<</FunctionType 2/Domain[0 1]/N 1/C0[0]/C1[1]>>>>";
  for (const bool hasProfile : {false, true}) {
    CPdfBuilder pdf;
    pdf.AddPage("/S sh", "/Shading<</S " + shading + ">>");
    const CConvertedPage out(pdf, ePDFA2b, [&](CConverter& converter) {
      if (hasProfile) {
        EXPECT_TRUE(converter.SetColorSpaceProfile(cmyk));
      }
    });

    EXPECT_TRUE(out.Succeeded()) << hasProfile;
    const CObjectPtr process = out.Resource("Shading", "S")["ColorSpace"][4]["Process"];
    EXPECT_EQ(process["Components"].GetSize(), 1) << hasProfile;
    if (hasProfile) {
      EXPECT_TRUE(process["ColorSpace"][0].EqualsName("ICCBased"));
      EXPECT_EQ(process["ColorSpace"][1]["N"].GetIntegerValue(), 4);
    } else {
      EXPECT_TRUE(process["ColorSpace"].EqualsName("DeviceCMYK"));
      EXPECT_EQ(out.Catalog()["OutputIntents"][0]["DestOutputProfile"]["N"].GetIntegerValue(), 4);
    }
  }
}

TEST(ColorSpaces, APaletteIsExpandedAndNeverTakenForText) {
  CPdfBuilder pdf;
  pdf.AddPage(Fill("/C cs 1 sc"), "/ColorSpace<</C[/I/RGB 1<EFBBBF414243>]>>");
  const CConvertedPage out(pdf);
  const CObjectPtr space = out.Resource("ColorSpace", "C");

  EXPECT_TRUE(space[0].EqualsName("Indexed"));
  EXPECT_TRUE(space[1][0].EqualsName("CalRGB"));
  EXPECT_EQ(std::string(space[3].GetStringValue()),
            "\xEF\xBB\xBF"
            "ABC");
}

// A palette over a palette, which ISO 32000-1 forbids, becomes one palette of the colours that readers look up in both,
// for images and fills alike; an index beyond the inner palette takes its last colour.
TEST(ColorSpaces, APaletteOverAPaletteBecomesOne) {
  const std::string inner = "[/Indexed/DeviceRGB 2<FF0000 00FF00 0000FF>]";
  for (const bool indirect : {false, true}) {
    CPdfBuilder pdf;
    const std::string base = indirect ? pdf.Add(inner) : inner;
    const std::string space = "[/Indexed " + base + " 3<02 00 01 07>]";
    const std::string image = pdf.AddStream("/Subtype/Image/Width 4/Height 1/BitsPerComponent 8/ColorSpace" + space,
                                            std::string("\x00\x01\x02\x03", 4));
    pdf.AddPage(Fill("/C cs 1 sc") + "q 9 0 0 9 0 0 cm /I Do Q",
                "/ColorSpace<</C" + space + ">>/XObject<</I " + image + ">>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    for (const CObjectPtr& written : {out.Resource("ColorSpace", "C"), out.Resource("XObject", "I")["ColorSpace"]}) {
      EXPECT_TRUE(written[0].EqualsName("Indexed")) << indirect;
      EXPECT_TRUE(written[1][0].EqualsName("CalRGB")) << indirect;
      EXPECT_EQ(written[2].GetIntegerValue(), 3);
      EXPECT_EQ(std::string(written[3].GetStringValue()),
                std::string("\x00\x00\xFF\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12))
          << indirect;
    }
  }
}

// However deep the palettes lie; each one below the first swaps the two indices.
TEST(ColorSpaces, PalettesOverPalettesBecomeOne) {
  for (const int depth : {2, 11}) {
    CPdfBuilder pdf;
    std::string space = "[/Indexed/DeviceRGB 1<FF0000 0000FF>]";
    for (int level = 0; level < depth; ++level) space = "[/Indexed" + space + "1<01 00>]";
    pdf.AddPage(Fill("/C cs 1 sc"), "/ColorSpace<</C" + space + ">>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << depth << out.Log();
    const CObjectPtr written = out.Resource("ColorSpace", "C");
    EXPECT_TRUE(written[1][0].EqualsName("CalRGB")) << depth;
    const std::string red("\xFF\x00\x00", 3), blue("\x00\x00\xFF", 3);
    EXPECT_EQ(std::string(written[3].GetStringValue()), depth % 2 == 0 ? red + blue : blue + red) << depth;
  }
}

// A palette over itself, or over one that leads back to it, has no colours to join; the conversion ends all the same.
TEST(ColorSpaces, APaletteThatLeadsBackToItselfIsLeftAsItStands) {
  for (const bool direct : {true, false}) {
    CPdfBuilder pdf;
    const std::string space = pdf.Reserve();
    const std::string inner = direct ? space : "[/Indexed " + space + " 1<01 00>]";
    pdf.Set(space, "[/Indexed " + inner + " 1<01 00>]");
    pdf.AddPage(Fill("/C cs 1 sc"), "/ColorSpace<</C " + space + ">>");
    const CConvertedPage out(pdf);
    EXPECT_TRUE(out.Gave(TConversionResult::ConversionErrors)) << direct;
    EXPECT_TRUE(out.Logged("\n* Corrupt: The color space is invalid. (content of page 1)\n")) << direct;
  }
}

// As for images, the profile overrules the N of its stream, unless the palette has exactly the colours that N says, and
// the damage is reported where it does.
TEST(ColorSpaces, APaletteOfTheComponentsOfItsProfileStreamKeepsThem) {
  const struct {
    std::string profile;
    int components;
    std::string palette, base;
  } cases[] = {
      {"Gray.icc", 3, "<FF000000FF00>", "CalRGB"},
      {"Gray.icc", 3, "<FF00>", "ICCBased"},
      {"sRGB.icc", 1, "<00FF>", "CalGray"},
      {"sRGB.icc", 1, "<FF000000FF00>", "ICCBased"},
  };
  for (const auto& [profile, components, palette, base] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    pdf.AddPage(Fill("/C cs 1 sc"), "/ColorSpace<</C[/Indexed[/ICCBased " + stream + "] 1 " + palette + "]>>");
    const CConvertedPage out(pdf);
    const bool overruled = base == "ICCBased";
    EXPECT_EQ(out.Result(), overruled ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << palette << "\n"
        << out.Log();
    EXPECT_EQ(static_cast<bool>(out.Logged(OverruledN(components, profile))), overruled) << palette << out.Log();
    EXPECT_EQ(out.Resource("ColorSpace", "C")[1][0].GetName(), base) << profile << palette;
  }
}

// So does an alternate space, unless the tint transform gives the colours that N says, and the damage is reported where
// it does.
TEST(ColorSpaces, AnAlternateOfTheComponentsOfItsProfileStreamKeepsThem) {
  const struct {
    TPDFCompliance level;
    std::string profile;
    int components;
    std::string colorants, outputs, alternate;
  } cases[] = {
      {ePDFA2b, "Gray.icc", 3, "/Separation/Spot", "3", "CalRGB"},
      {ePDFA1b, "Gray.icc", 3, "/Separation/Spot", "3", "CalRGB"},
      {ePDFA2b, "Gray.icc", 3, "/Separation/Spot", "1", "ICCBased"},
      {ePDFA2b, "sRGB.icc", 1, "/DeviceN[/Cyan/Spot]", "1", "CalGray"},
      {ePDFA1b, "sRGB.icc", 1, "/DeviceN[/Cyan/Spot]", "1", "CalGray"},
      {ePDFA2b, "sRGB.icc", 1, "/DeviceN[/Cyan/Spot]", "3", "ICCBased"},
  };
  for (const auto& [level, profile, components, colorants, outputs, alternate] : cases) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddProfile(profile, components);
    const bool isSeparation = colorants.starts_with("/Separation");
    const std::string tint =
        pdf.AddStream(std::string("/FunctionType 4/Domain[0 1") + (isSeparation ? "" : " 0 1") + "]/Range[" +
                          (outputs == "1" ? "0 1" : "0 1 0 1 0 1") + "]",
                      std::string("{") + (isSeparation ? "" : "pop ") + (outputs == "1" ? "" : "dup dup") + "}");
    pdf.AddPage(Fill(isSeparation ? "/C cs 1 sc" : "/C cs 1 1 sc"),
                "/ColorSpace<</C[" + colorants + "[/ICCBased " + stream + "]" + tint + "]>>");
    const CConvertedPage out(pdf, level);
    const bool overruled = alternate == "ICCBased";
    EXPECT_EQ(out.Result(), overruled ? TConversionResult::ConversionErrors : TConversionResult::Success)
        << colorants << outputs << "\n"
        << out.Log();
    EXPECT_EQ(static_cast<bool>(out.Logged(OverruledN(components, profile))), overruled) << colorants << out.Log();
    EXPECT_EQ(out.Resource("ColorSpace", "C")[2][0].GetName(), alternate) << profile << colorants << outputs;
  }
}

// Readers draw an ICCBased space whose profile is a bare dictionary in the device space of its N.
TEST(ColorSpaces, AProfileThatIsNoStreamGivesWayToTheDeviceSpaceOfItsN) {
  const std::array<std::string, 3> cases[] = {
      {"<</N 3>>", "0.5 0.2 0.1", "CalRGB"},
      {"<</N 1/Alternate/DeviceGray>>", "0.5", "CalGray"},
  };
  for (const auto& [profile, color, substitute] : cases) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string space = pdf.Add("[/ICCBased " + pdf.Add(profile) + "]");
      const std::string image = pdf.AddStream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace " + space,
                                              std::string(color == "0.5" ? 1 : 3, '\x80'));
      const std::string shading = "<</ShadingType 2/Coords[0 0 1 0]/ColorSpace " + space +
                                  "/Function<</FunctionType 2/Domain[0 1]/N 1/C0[" + color + "]/C1[" + color + "]>>>>";
      pdf.AddPage(Fill("/C cs " + color + " sc") + "9 0 0 9 0 0 cm /I Do /S sh",
                  "/ColorSpace<</C " + space + ">>/XObject<</I " + image + ">>/Shading<</S " + shading + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << profile << "\n" << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << out.Log();
      for (const CObjectPtr& written : {out.Resource("ColorSpace", "C"), out.Resource("XObject", "I")["ColorSpace"],
                                        out.Resource("Shading", "S")["ColorSpace"]}) {
        EXPECT_EQ(written[0].GetName(), substitute) << profile << level;
      }
    }
  }
}

std::string IdentityLabProfileOfClass(std::string_view deviceClass) {
  constexpr size_t kDeviceClass = 12;
  return Support::ReadFile("/usr/share/color/icc/LCMSLABI.ICM").replace(kDeviceClass, 4, deviceClass);
}

// ICC.1:2010, 7.2.6: a profile of Lab values that readers draw through but PDF/A does not admit, for its device class
// or its version, gives way to a Lab space, where the generic profile of its three components would take the values
// for RGB. One that readers cannot read, a named colour profile, they draw in the RGB of its N, as the generic one.
// The Lab space leaves out what a profile makes of the values, such as the curve of an abstract profile or a
// transform of their encoding: where the profile bends them, the change of the colours is reported.
TEST(ColorSpaces, AProfileOfLabValuesThatGivesWayBecomesALabSpace) {
  constexpr size_t kVersion = 8, kDeviceClass = 12;
  const std::string itu = Support::ReadFile("/usr/share/color/icc/ITULab.icc");
  const std::string curve = Support::ReadFile("/usr/share/color/icc/CineLogCurve.icc");
  const struct {
    std::string profile;
    TPDFCompliance level;
    std::string family;
    std::string reported;
  } cases[] = {
      {IdentityLabProfileOfClass("abst"), ePDFA2b, "Lab", ""},
      {IdentityLabProfileOfClass("abst"), ePDFA1b, "Lab", ""},
      {curve, ePDFA2b, "Lab", "VisualDiff: The embedded ICC profile's device class 'abst' is not supported."},
      {curve, ePDFA1b, "Lab", "VisualDiff: The embedded ICC profile's device class 'abst' is not supported."},
      {std::string(itu).replace(kVersion, 2, "\x04\x20"), ePDFA1b, "Lab",
       "VisualDiff: The embedded ICC profile's version is not supported."},
      {std::string(itu).replace(kDeviceClass, 4, "nmcl"), ePDFA2b, "ICCBased", ""},
  };
  // A light cyan, a red, a gray and a yellow in the 8-bit encoding of ICC Lab.
  const std::string samples("\xcc\x58\x6c\x80\xc6\xb2\x80\x80\x80\xe6\x80\xe4", 12);
  for (const auto& [profile, level, family, reported] : cases) {
    SCOPED_TRACE(profile.substr(kDeviceClass, 4) + family + reported);
    CPdfBuilder pdf;
    const std::string space = pdf.Add("[/ICCBased " + pdf.AddStream("/N 3", profile) + "]");
    const std::string image =
        pdf.AddStream("/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace " + space, samples);
    pdf.AddPage("q 150 0 0 150 20 40 cm /I Do Q " + Fill("/C cs 0.8 0.35 0.42 sc"),
                "/ColorSpace<</C " + space + ">>/XObject<</I " + image + ">>",
                "/Group<</S/Transparency/CS " + space + ">>");
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Result(), reported.empty() ? TConversionResult::Success : TConversionResult::ConversionErrors)
        << out.Log();
    EXPECT_EQ(out.Log().find("VisualDiff") != std::string::npos, !reported.empty()) << out.Log();
    EXPECT_NE(out.Log().find(reported), std::string::npos) << out.Log();
    // No group blends in Lab (ISO 32000-1, 11.3.4).
    if (level != ePDFA1b) {
      EXPECT_EQ(out.Page()["Group"]["CS"].IsNull(), family == "Lab");
    }
    for (const CObjectPtr& written : {out.Resource("ColorSpace", "C"), out.Resource("XObject", "I")["ColorSpace"]}) {
      EXPECT_EQ(written[0].GetName(), family);
      if (family == "Lab") {
        EXPECT_EQ(SyntaxOf(written[1]["Range"]), "[-128 127 -128 127]");
      }
    }
    if (family != "Lab") continue;
    const Support::PageImage page = out.Render();
    const auto [red, green, blue] = page.At(57, 47);
    EXPECT_TRUE(red < green && red < blue) << int(red) << " " << int(green) << " " << int(blue);
    if (reported.empty()) {
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page));
    }
  }
}

// ISO 19005-1, 6.2.3.2 admits profiles of ICC.1:1998-09 alone, and so the copy for PDF/A-1 replaces one of version 4
// with the generic profile of its components. That profile draws the colours of another space, one of another gamma
// or a wider gamut, otherwise, which is reported; one of the same space, as the sRGB of version 4, draws them alike.
// PDF/A-2 keeps a profile of version 4.
TEST(ColorSpaces, AProfileOfVersion4ThatGivesWayReportsTheColoursThatItsGenericProfileChanges) {
  constexpr size_t kVersion = 8;
  const std::string gray4 = Support::ReadFile("/usr/share/color/icc/Gray.icc").replace(kVersion, 2, "\x04\x20");
  const std::string apple = Support::ReadFile("/usr/share/color/icc/colord/AppleRGB.icc");
  const std::string reported = "VisualDiff: The embedded ICC profile's version is not supported.";
  constexpr int kTolerance = 2;
  const struct {
    std::string profile;
    int components;
    TPDFCompliance level;
    bool changed;
  } cases[] = {
      {Support::ReadFile("/usr/share/color/icc/colord/sRGB.icc"), 3, ePDFA1b, false},
      {apple, 3, ePDFA1b, true},
      {Support::ReadFile("/usr/share/color/icc/colord/ProPhotoRGB.icc"), 3, ePDFA1b, true},
      {gray4, 1, ePDFA1b, true},
      {CMYKProfile().replace(kVersion, 2, "\x04\x30"), 4, ePDFA1b, true},
      {apple, 3, ePDFA2b, false},
      {gray4, 1, ePDFA2b, false},
  };
  // The profile's space as a fill, as the space of an image, as the base of a palette and as the alternate of a
  // spot colour: each meets the profile first.
  const auto repeat = [](std::string_view value, int components) {
    std::string values;
    for (int i = 0; i < components; ++i) values += " " + std::string(value);
    return values;
  };
  const std::string uses[] = {"fill", "image", "palette", "separation"};
  for (const auto& [profile, components, level, changed] : cases) {
    for (const std::string& use : uses) {
      SCOPED_TRACE(std::to_string(components) + " components, " + use + (changed ? ", changed" : ""));
      CPdfBuilder pdf;
      const std::string space = "[/ICCBased " + pdf.AddStream("/N " + std::to_string(components), profile) + "]";
      const std::string samples(4 * components, '\x99');
      const std::string image =
          pdf.AddStream("/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace " + space, samples);
      const std::string palette = "[/Indexed " + space + " 0<" + std::string(2 * components, '9') + ">]";
      const std::string separation = "[/Separation/Gold " + space + "<</FunctionType 2/Domain[0 1]/C0[" +
                                     repeat("1", components) + "]/C1[" + repeat("0.6", components) + "]/N 1>>]";
      const std::map<std::string, std::pair<std::string, std::string>> drawings = {
          {"fill", {space, Fill("/C cs" + repeat("0.6", components) + " sc")}},
          {"image", {space, "q 150 0 0 150 20 40 cm /I Do Q"}},
          {"palette", {palette, Fill("/C cs 0 sc")}},
          {"separation", {separation, Fill("/C cs 1 sc")}},
      };
      const auto& [written, content] = drawings.at(use);
      pdf.AddPage(content, "/ColorSpace<</C " + written + ">>/XObject<</I " + image + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), changed ? TConversionResult::ConversionErrors : TConversionResult::Success) << out.Log();
      EXPECT_EQ(out.Log().find(reported) != std::string::npos, changed) << out.Log();
      EXPECT_EQ(out.Log().find("Generate generic") != std::string::npos, level == ePDFA1b) << out.Log();
      // Inside both the filled box and the image.
      const auto [red, green, blue] = Support::RenderWithPoppler(pdf.Build()).At(45, 150);
      const auto [redOut, greenOut, blueOut] = out.Render().At(45, 150);
      const int difference = std::abs(red - redOut) + std::abs(green - greenOut) + std::abs(blue - blueOut);
      EXPECT_EQ(difference > 3 * kTolerance, changed) << int(red) << " " << int(redOut);
    }
  }
}

// An output intent's profile of no output device gives way to the generic profile, which draws device colours as
// readers do with the profile that it replaces: nothing changes. The same profile as a page's space draws its colours
// otherwise with the generic profile, which is reported.
TEST(ColorSpaces, AnOutputIntentWhoseProfileGivesWayKeepsItsLookUnlessASpaceDrawsWithIt) {
  constexpr size_t kVersion = 8;
  constexpr size_t kClassOffset = 12;
  std::string apple = Support::ReadFile("/usr/share/color/icc/colord/AppleRGB.icc");
  apple.replace(kVersion, 2, "\x02\x30").replace(kClassOffset, 4, "scnr");
  for (const bool asSpace : {false, true}) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::string(asSpace ? "space" : "intent alone") + (level == ePDFA1b ? ", 1b" : ", 2b"));
      CPdfBuilder pdf;
      const std::string profile = pdf.AddStream("/N 3", apple);
      pdf.AddToCatalog(
          "/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(x)/DestOutputProfile " + profile +
          ">>]");
      if (asSpace) {
        pdf.AddPage(Fill("/C cs 0.6 0.6 0.6 sc"), "/ColorSpace<</C[/ICCBased " + profile + "]>>");
      } else {
        pdf.AddPage(Fill("0.6 0.6 0.6 rg"));
      }
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), asSpace ? TConversionResult::ConversionErrors : TConversionResult::Success) << out.Log();
      EXPECT_TRUE(out.Logged("Generate generic RGB color profile.")) << out.Log();
      EXPECT_EQ(
          static_cast<bool>(out.Logged("VisualDiff: The embedded ICC profile's device class 'scnr' is not supported.")),
          asSpace)
          << out.Log();
    }
  }
}

// ISO 32000-1, 8.6.6.3: a lookup byte of a palette over such a profile stands for a value across the profile's Range,
// [0 1] where it gives none. Its copy writes the lookup anew for the ranges of the Lab space that replaces the profile,
// so that the palette's colours, in fills and in images, stay those that readers find through the profile.
TEST(ColorSpaces, ThePaletteOverAProfileOfLabValuesMapsOntoItsLabSpace) {
  const std::string profile = IdentityLabProfileOfClass("abst");
  const std::string lookup("\xcc\x58\x6c\x80\xc6\xb2", 6);
  const struct {
    std::string range, written;
  } cases[] = {
      {"", std::string("\x02\x80\x80\x01\x81\x81", 6)},
      {"/Range[0 100 -128 127 -128 127]", lookup},
      {"/Range[0 50 0 1 -1 1]", std::string("\x66\x80\x80\x40\x81\x80", 6)},
  };
  for (const TPDFCompliance level : {ePDFA2b, ePDFA1b}) {
    for (const auto& [range, written] : cases) {
      SCOPED_TRACE(range);
      CPdfBuilder pdf;
      const std::string base = "[/ICCBased " + pdf.AddStream("/N 3" + range, profile) + "]";
      const std::string palette = pdf.Add("[/Indexed " + base + " 1 <CC586C80C6B2>]");
      const std::string image = pdf.AddStream(
          "/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace " + palette, std::string("\x01\x00", 2));
      pdf.AddPage("q 150 0 0 75 20 120 cm /I Do Q /C cs 0 sc 20 20 150 75 re f",
                  "/ColorSpace<</C " + palette + ">>/XObject<</I " + image + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      for (const CObjectPtr& space : {out.Resource("ColorSpace", "C"), out.Resource("XObject", "I")["ColorSpace"]}) {
        EXPECT_EQ(space[1][0].GetName(), "Lab");
        EXPECT_EQ(std::string(space[3].GetStringValue()), written);
      }
      // Poppler reads the lookup across [0 1] whatever the Range.
      if (range.empty()) {
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
      }
    }
  }
}

// ISO 32000-1, 8.9.5.2: the Decode of an image in such a profile maps the samples into the range of the profile, which
// readers take as the encoding of ICC Lab. Its copy maps them into the Lab space that replaces the profile, so that an
// image drawn with a Decode looks as one whose samples already hold what the Decode makes of them.
TEST(ColorSpaces, TheDecodeOfAnImageInAProfileOfLabValuesMapsOntoItsLabSpace) {
  const std::string profile = IdentityLabProfileOfClass("abst");
  // A light cyan, a red, a gray and a yellow in the 8-bit encoding of ICC Lab, and each of them inverted.
  const std::string samples("\xcc\x58\x6c\x80\xc6\xb2\x80\x80\x80\xe6\x80\xe4", 12);
  std::string inverted = samples;
  for (char& sample : inverted) sample = static_cast<char>(0xff - static_cast<unsigned char>(sample));
  const struct {
    std::string range, decode, written;
    const std::string& drawnAs;
  } cases[] = {
      {"", "[1 0 1 0 1 0]", "[100 0 127 -128 127 -128]", inverted},
      {"", "[0 1 0 1 0 1]", "[0 100 -128 127 -128 127]", samples},
      {"/Range[0 100 -128 127 -128 127]", "[100 0 127 -128 127 -128]", "[100 0 127 -128 127 -128]", inverted},
      {"/Range[0 50 0 1 -1 1]", "[0 50 0 1 -1 1]", "[0 100 -128 127 -128 127]", samples},
  };
  for (const auto& [range, decode, written, drawnAs] : cases) {
    for (const bool isInline : {false, true}) {
      SCOPED_TRACE(range + decode + (isInline ? " inline" : ""));
      CPdfBuilder pdf;
      const std::string space = pdf.Add("[/ICCBased " + pdf.AddStream("/N 3" + range, profile) + "]");
      const std::string dictionary = "/Subtype/Image/Width 2/Height 2/BitsPerComponent 8/ColorSpace " + space;
      const std::string image = pdf.AddStream(dictionary + "/Decode " + decode, samples);
      const std::string expected = pdf.AddStream(dictionary, drawnAs);
      const std::string drawn =
          isInline ? "BI /W 2 /H 2 /BPC 8 /CS /C /D " + decode + " ID " + samples + " EI" : "/I Do";
      pdf.AddPage("q 80 0 0 80 10 40 cm " + drawn + " Q q 80 0 0 80 100 40 cm /E Do Q",
                  "/ColorSpace<</C " + space + ">>/XObject<</I " + image + "/E " + expected + ">>");
      const CConvertedPage out(pdf, ePDFA2b);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      if (!isInline) {
        const CObjectPtr copy = out.Resource("XObject", "I");
        EXPECT_EQ(copy["ColorSpace"][0].GetName(), "Lab");
        EXPECT_EQ(SyntaxOf(copy["Decode"]), written);
      }
      const Support::PageImage page = out.Render();
      for (const int y : {100, 140}) {
        for (const int x : {30, 70}) {
          EXPECT_EQ(page.At(x, y), page.At(x + 90, y)) << x << " " << y;
        }
      }
    }
  }
}

// ISO 32000-1, 8.6.5: a CIE-based space carries its parameters. Readers draw a CalGray or CalRGB space without them
// in the device space of its components; a Lab space gets the white point that it is read with.
TEST(ColorSpaces, ACalibratedSpaceWithoutParametersIsWrittenWithThem) {
  const struct {
    std::string space, color;
    int components;
  } cases[] = {
      {"[/CalGray]", "0.5", 1},
      {"[/CalGray 5]", "0.5", 1},
      {"[/CalRGB]", "0.8 0.2 0.1", 3},
      {"[/Lab]", "50 60 -40", 3},
  };
  for (const auto& [space, color, components] : cases) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string shared = pdf.Add(space);
      const std::string palette = "[/Indexed " + shared + " 0<" + std::string(2 * components, '8') + ">]";
      pdf.AddPage(Fill("/C cs " + color + " sc") + Fill("/P cs 0 sc"),
                  "/ColorSpace<</C " + shared + "/P" + palette + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << space << "\n" << out.Log();
      for (const CObjectPtr& written : {out.Resource("ColorSpace", "C"), out.Resource("ColorSpace", "P")[1]}) {
        ASSERT_TRUE(written.IsArray()) << space << level;
        const CObjectPtr parameters = written[1];
        // The space of the components' kind stands in, with its white point.
        EXPECT_TRUE(written[0].EqualsName(space.substr(2, space.find_first_of(" ]") - 2))) << space << level;
        EXPECT_EQ(parameters["WhitePoint"].GetSize(), 3) << space << level;
        if (space == "[/Lab]") {
          EXPECT_EQ(parameters["WhitePoint"][2].GetRealValue(), 1) << level;
        }
      }
      if (space != "[/Lab]") {
        EXPECT_TRUE(out.Logged("Create calibrated color space substitute")) << out.Log();
      }
    }
  }
}

// Readers pass over a default space of that kind and draw the device space, and fall back on the alternate of a
// profile only where they can read it. So they do over a palette without its lookup or over a name of no space
// (ISO 32000-1, 8.6.6.3), which copied would leave the output malformed.
TEST(ColorSpaces, ACalibratedSpaceWithoutParametersIsNoDefaultNorAlternate) {
  const std::array<std::string, 3> defaults[] = {
      {"DefaultRGB", "[/Lab]", "0.8 0.2 0.1 rg"},         {"DefaultCMYK", "[/Lab 5]", "0 0.8 0.9 0 k"},
      {"DefaultRGB", "[/CalRGB]", "0.8 0.2 0.1 rg"},      {"DefaultGray", "[/CalGray]", "0.3 g"},
      {"DefaultGray", "[/Indexed/DeviceRGB 1]", "0.3 g"}, {"DefaultCMYK", "[/Indexed/DeviceRGB 1 5]", "0 0.8 0.9 0 k"},
      {"DefaultGray", "[/Indexed/Foo 1<00FF>]", "0.3 g"},
  };
  for (const auto& [key, space, color] : defaults) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      pdf.AddPage(Fill(color), "/ColorSpace<</" + key + space + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << space << "\n" << out.Log();
      EXPECT_TRUE(out.Resource("ColorSpace", key).IsNull()) << key << space << level;
    }
  }

  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string stream = pdf.AddStream("/N 3/Alternate[/CalRGB]", RGBProfile());
    pdf.AddPage(Fill("/C cs 0.8 0.2 0.1 sc"), "/ColorSpace<</C[/ICCBased " + stream + "]>>");
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const CObjectPtr profile = out.Resource("ColorSpace", "C")[1];
    EXPECT_TRUE(profile.IsStream() && profile["Alternate"].IsNull()) << level;
  }
}

// ISO 32000-1, 8.6.5.5: the Alternate of a profile is a colour space, and one that is ICC-based has a profile of its
// own, which the target may not admit as it stands. One that is the space of the profile itself is a loop, which a
// reader that cannot read the profile would follow for ever; without it, that reader draws in the space of N.
TEST(ColorSpaces, AnAlternateOfAProfileIsConvertedAndOneOfItsOwnSpaceLeftOut) {
  constexpr size_t kVersion = 8;
  const std::string version2 = RGBProfile().replace(kVersion, 2, "\x02\x10");
  const std::string version4 = RGBProfile().replace(kVersion, 2, "\x04\x20");
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string inner = "[/ICCBased " + pdf.AddStream("/N 3", version4) + "]";
    const std::string nested = "[/ICCBased " + pdf.AddStream("/N 3/Alternate" + inner, version2) + "]";
    const std::string own = pdf.Reserve();
    pdf.Set(own, "[/ICCBased " + pdf.AddStream("/N 3/Alternate " + own, version2) + "]");
    pdf.AddPage(Fill("/A cs 0.8 0.2 0.1 sc") + Fill("/B cs 0.1 0.2 0.8 sc"),
                "/ColorSpace<</A" + nested + "/B " + own + ">>");
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << level << "\n" << out.Log();
    const CObjectPtr alternate = out.Resource("ColorSpace", "A")[1]["Alternate"];
    ASSERT_TRUE(alternate[0].EqualsName("ICCBased")) << level;
    const std::string written = Support::Text(alternate[1].GetDecodedData().value());
    EXPECT_EQ(written[kVersion], level == ePDFA1b ? '\x02' : '\x04') << level;
    EXPECT_TRUE(out.Resource("ColorSpace", "B")[1].IsStream()) << level;
    EXPECT_TRUE(out.Resource("ColorSpace", "B")[1]["Alternate"].IsNull()) << level;
  }
}

// ISO 32000-1, 8.6.5.5: a reader draws nothing in a space whose alternate has other components than its profile, or
// draws it in that alternate, where the output, without that alternate, draws the colours of the profile: the change
// is reported, once for each profile. An alternate that readers cannot make they pass over, and leaving it out keeps
// the look.
TEST(ColorSpaces, AnAlternateOfOtherComponentsThanItsProfileIsReportedWhereItIsLeftOut) {
  const struct {
    std::string profile;
    int components, n;
    std::string alternate, color;
    bool reported;
  } cases[] = {
      {"sRGB.icc", 3, 3, "/DeviceCMYK", "0.9 0.2 0.1", true},
      {"Gray.icc", 1, 1, "/DeviceRGB", "0.3", true},
      {"sRGB.icc", 3, 3, "[/Indexed/DeviceRGB 1<FF0000 00FF00>]", "0.9 0.2 0.1", true},
      {"sRGB.icc", 3, 3, "/DeviceRGB", "0.9 0.2 0.1", false},
      {"sRGB.icc", 3, 3, "/NoSpace", "0.9 0.2 0.1", false},
      // A colour of as many numbers as N is drawn in the device space of N, as readers draw it in the alternate.
      {"sRGB.icc", 3, 1, "/DeviceGray", "0.3", false},
  };
  for (const auto& [profile, components, n, alternate, color, reported] : cases) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string stream = pdf.AddStream("/N " + std::to_string(n) + "/Alternate" + alternate,
                                               Support::ReadFile("/usr/share/color/icc/" + profile));
      pdf.AddPage("1 1 0 rg 0 0 200 200 re f " + Fill("/C cs " + color + " sc") +
                      Fill("q 1 0 0 1 60 60 cm /C cs " + color + " sc") + "Q",
                  "/ColorSpace<</C " + pdf.Add("[/ICCBased " + stream + "]") + ">>");
      // Another space of the same profile, on another page, is not reported again.
      pdf.AddPage(Fill("/C cs " + color + " sc"), "/ColorSpace<</C[/ICCBased " + stream + "]>>");
      const CConvertedPage out(pdf, level);
      const std::string message = "Corrupt: The value of the key Alternate must be of type color space with " +
                                  std::to_string(components) + " components.";
      EXPECT_EQ(out.Result(), reported ? TConversionResult::ConversionErrors : TConversionResult::Success)
          << alternate << level << "\n"
          << out.Log();
      size_t times = 0;
      for (size_t at = out.Log().find(message); at != std::string::npos; at = out.Log().find(message, at + 1)) ++times;
      EXPECT_EQ(times, reported ? 1U : 0U) << alternate << level << "\n" << out.Log();
      const CObjectPtr written = out.Resource("ColorSpace", "C");
      ASSERT_TRUE(written[0].EqualsName("ICCBased")) << alternate << level;
      if (alternate != "/DeviceRGB") {
        EXPECT_TRUE(written[1]["Alternate"].IsNull()) << alternate << level;
      }
      const std::string input = pdf.Build();
      const bool alike = Support::LookAlike(Support::RenderWithPoppler(input), out.Render()) &&
                         Support::LookAlike(Support::RenderWithMuPdf(input), Support::RenderWithMuPdf(out.Bytes()));
      EXPECT_NE(alike, reported) << alternate << level;
    }
  }
}

// ISO 32000-1, 8.6.6.5: a DeviceN space names no colorant All, which only a Separation space paints in; that one
// agrees with the other Separation spaces of All, which makes a tint transform of another one give way.
TEST(Colorants, ADeviceNSpaceOfAllColorantsBecomesTheirSeparationSpace) {
  for (const bool sameTint : {true, false}) {
    for (const TPDFCompliance level : {ePDFA2b, ePDFA3b}) {
      CPdfBuilder pdf;
      const std::string tint = pdf.AddStream("/FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1 0 1]", "{dup dup dup}");
      const std::string other = sameTint ? tint : "<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0 0]/C1[1 0 0 0]>>";
      pdf.AddPage(Fill("/N cs 0.5 sc") + Fill("/S cs 1 sc"), "/ColorSpace<</N[/DeviceN[/All]/DeviceCMYK " + tint +
                                                                 "]/S[/Separation/All/DeviceCMYK " + other + "]>>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      const CObjectPtr written = out.Resource("ColorSpace", "N");
      EXPECT_TRUE(written[0].EqualsName("Separation") && written[1].EqualsName("All")) << level;
      EXPECT_EQ(out.Logged("Unify multiple incompatible colorants 'All'."), !sameTint) << out.Log();
    }
  }
}

// ISO 32000-1, 7.10.1: readers cannot make a colorant space whose tint transform is missing, of no known type or
// without what its type needs, nor a palette on it. A fill goes on in the space selected before it, and a shading or an
// image in it paints nothing; copied, the space failed the analysis.
TEST(Colorants, ASpaceWhoseTintTransformIsOfNoKnownTypeIsReportedAndLeavesTheSpaceBeforeIt) {
  const std::string spaces[] = {
      "[/Separation/Spot/DeviceCMYK<</FunctionType 7/Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]>>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType -1/Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]>>]",
      "[/Separation/Spot/DeviceCMYK]",
      "[/Separation/Spot/DeviceCMYK/Black]",
      "[/Separation/Spot/DeviceCMYK SAMPLED]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1]>>]",
      "[/DeviceN[/Spot]/DeviceCMYK<</Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]>>]",
      "[/Indexed[/Separation/Spot/DeviceCMYK<</FunctionType 7/Domain[0 1]>>]1<00cc>]",
      // Functions that poppler refuses: a sampled or calculator function that is no stream, one without a domain,
      // an exponential one without its exponent or with values that are no numbers.
      "[/Separation/Spot/DeviceCMYK<</FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1 0 1]/Size[2]/BitsPerSample 8>>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1 0 1]>>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/C0[0 0 0 0]/C1[0 1 1 0]/N 1>>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 1 0]>>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0/X]/C1[0 1 1 0]/N 1>>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0 0/C1[0 1 1 0]/N 1>>]",
      "[/DeviceN[/Spot]/DeviceCMYK<</FunctionType 2/Domain[0 1]/C1[0 1 1(1)]/N 1>>]",
      // A stitching function one of whose parts poppler refuses.
      "[/Separation/Spot/DeviceCMYK<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1]"
      "/Functions[<</FunctionType 2/Domain[0 1]/C1[0 1 1 0]>>]>>]",
      "[/DeviceN[/Spot]/DeviceCMYK<</FunctionType 3/Domain[0 1]/Bounds[]/Encode[0 1]"
      "/Functions[<</FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1 0 1]/Size[2]/BitsPerSample 8>>]>>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]"
      "/Functions[<</FunctionType 2/Domain[0 1]/C1[0 1 1 0]/C0[0 0 0 0]/N 1>><</FunctionType 2/Domain[0 1]/N 1>>]>>]",
      // An exponential function of a domain that is no numbers, or whose C0 and C1 differ in length; a calculator
      // function without the Range of its outputs.
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0/One]/C0[0 0 0 0]/C1[0 1 1 0]/N 1>>]",
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C1[0 1 1 0]/N 1>>]",
      "[/Separation/Spot/DeviceCMYK CALCULATOR]",
      // A C1 that is no array counts as the default of one value, as long as the C0 of four is not.
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1 1/N 1>>]",
      "[/DeviceN[/Spot]/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1/One/N 1>>]",
      // A tint transform of fewer outputs than the alternate has components, or of more inputs than the colorants.
      "[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>]",
      "[/DeviceN[/Spot]/DeviceCMYK<</FunctionType 2/Domain[0 1]/N 1>>]",
      "[/DeviceN[/Cyan/Spot]/DeviceCMYK<</FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]>>]",
  };
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (std::string space : spaces) {
      CPdfBuilder pdf;
      // A sampled function without the Size of its samples.
      if (const size_t at = space.find("SAMPLED"); at != std::string::npos) {
        space.replace(at, 7,
                      pdf.AddStream("/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1 0 1]/BitsPerSample 8",
                                    std::string("\0\0\0\0\0\xff\xff\0", 8)));
      }
      if (const size_t at = space.find("CALCULATOR"); at != std::string::npos) {
        space.replace(at, 10, pdf.AddStream("/FunctionType 4/Domain[0 1]", "{dup dup dup}"));
      }
      const std::string shading =
          "<</ShadingType 2/ColorSpace" + space + "/Coords[0 0 99 0]/Function<</FunctionType 2/Domain[0 1]/N 1>>>>";
      const std::string image =
          pdf.AddStream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace" + space, "A");
      pdf.AddPage("0 0 1 rg 0 0 99 99 re f 0.7 g " + Fill("/S cs 0.4 sc") + "/Sh sh " +
                      "q 20 0 0 20 70 70 cm /I Do Q q 20 0 0 20 70 5 cm BI /W 1/H 1/BPC 8/CS/S ID A EI Q",
                  "/ColorSpace<</S" + space + ">>/Shading<</Sh" + shading + ">>/XObject<</I " + image + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << space << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: The function is invalid.")) << space << out.Log();
      EXPECT_FALSE(out.Resource("ColorSpace", "S")) << space;
      EXPECT_FALSE(out.Resource("XObject", "I")) << space;
      EXPECT_FALSE(out.Shows("BI")) << space;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << space;
    }
  }
}

// ISO 32000-1, 8.6.6.5: the colour layer paints All and None by a ramp of its own, and mixes the colorants of an
// NChannel space itself, but readers, and the analysis of the output, take the tint transform of the array. One that
// does not fit the colorants or the alternate is reported, and the space is left out as any other tint space of that
// kind.
TEST(Colorants, ASpaceThatThePaintLayerMixesItselfIsLeftOutWhereItsTintTransformDoesNotFit) {
  const std::string spaces[] = {
      "[/Separation/All/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1 1 1 1 1]/C1[0 0 0 0 0]/N 1>>]",
      "[/Separation/None/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1 1 1 1 1]/C1[0 0 0 0 0]/N 1>>]",
      "[/DeviceN[/Cyan/Magenta]/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[1 1 0 0]/N 1>>"
      "<</Subtype/NChannel/Process<</ColorSpace/DeviceCMYK/Components[/Cyan/Magenta/Yellow/Black]>>>>]",
  };
  for (const std::string& space : spaces) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      // NChannel is a space of PDF/A-2.
      if (level == ePDFA1b && space.find("NChannel") != std::string::npos) continue;
      CPdfBuilder pdf;
      const std::string samples = space.starts_with("[/DeviceN") ? "AB" : "A";
      const std::string image =
          pdf.AddStream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace" + space, samples);
      pdf.AddPage(Fill(space.starts_with("[/DeviceN") ? "/S cs 1 1 sc" : "/S cs 1 sc") + "q 20 0 0 20 70 70 cm /I Do Q",
                  "/ColorSpace<</S" + space + ">>/XObject<</I " + image + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << space << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: The function is invalid.")) << space << out.Log();
      EXPECT_FALSE(out.Resource("ColorSpace", "S")) << space;
      EXPECT_FALSE(out.Resource("XObject", "I")) << space;
    }
  }
}

// ISO 32000-1, 8.6.6.4: colorants are drawn in the alternate space that the array names; neither poppler nor MuPDF
// makes a colorant space whose alternate is missing, null or no space, though the colour layer makes one up from the
// outputs of the tint transform. A fill goes on in the space selected before it, and an image in it paints nothing;
// copied, the space failed the analysis.
TEST(Colorants, ASpaceWhoseAlternateIsNoSpaceIsReportedAndLeavesTheSpaceBeforeIt) {
  const std::string tint = "<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0 0.5 1]/N 1>>";
  const std::string spaces[] = {
      "[/Separation/Spot null " + tint + "]",
      "[/Separation/Spot 7 " + tint + "]",
      "[/Separation/Spot/Foo " + tint + "]",
      "[/Separation/Spot[/Foo] " + tint + "]",
      "[/Separation/Spot<<>> " + tint + "]",
      "[/Separation/All null " + tint + "]",
      "[/Indexed[/Separation/Spot null " + tint + "]1<00cc>]",
  };
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const std::string& space : spaces) {
      CPdfBuilder pdf;
      const std::string image =
          pdf.AddStream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace" + space, "A");
      pdf.AddPage("0 0 1 rg 0 0 99 99 re f 0.7 g " + Fill("/S cs 0.4 sc") + "q 20 0 0 20 70 70 cm /I Do Q",
                  "/ColorSpace<</S" + space + ">>/XObject<</I " + image + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << space << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << space << out.Log();
      EXPECT_FALSE(out.Resource("ColorSpace", "S")) << space;
      EXPECT_FALSE(out.Resource("XObject", "I")) << space;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << space;
    }
  }
}

// ISO 32000-1, 8.6.6.4 and 8.6.6.5: the colorants of Separation and DeviceN spaces are names (those written as strings
// are named). poppler makes no space of one that names a colorant by a number or an array, nor draws a shading in it,
// so the space is reported as one that readers cannot make, and what it selects is left out.
TEST(Colorants, ASpaceWithAColorantOfNoNameIsReportedAndLeavesTheSpaceBeforeIt) {
  const std::string tint = "<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0 0.5 1]/N 1>>";
  for (const std::string& space :
       {"[/DeviceN[40]/DeviceRGB " + tint + "]", "[/Indexed[/DeviceN[/Spot 7]/DeviceRGB " + tint + "]1<00cc>]",
        "[/Separation[/All]/DeviceRGB " + tint + "]", "[/Separation 5/DeviceRGB " + tint + "]"}) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(space);
      CPdfBuilder pdf;
      ExpectSpaceLeftOut(pdf, space, "0.4", level);
    }
  }
  CPdfBuilder pdf;
  pdf.AddPage("0 0 1 rg 0 0 99 99 re f q 10 10 50 50 re W n /Sh sh Q",
              "/Shading<</Sh<</ShadingType 2/ColorSpace[/DeviceN[40]/DeviceRGB " + tint +
                  "]/Coords[10 0 60 0]/Function<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>>>>>");
  const CConvertedPage out(pdf);
  EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
  EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << out.Log();
  EXPECT_FALSE(out.Resource("Shading", "Sh"));
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
}

// Neither poppler nor MuPDF makes a space that holds itself as its alternate or base, however far beneath it; copied,
// the loop failed the analysis. A fill goes on in the space selected before it, and an image in it paints nothing.
TEST(Colorants, ASpaceThatHoldsItselfIsReportedAndLeavesTheSpaceBeforeIt) {
  const std::string tint = "<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0 0.5 1]/N 1>>";
  const std::string grayTint = "<</FunctionType 2/Domain[0 1]/C0[0]/C1[1]/N 1>>";
  // The space, and the other space of the loop, where SELF stands for the reference to the space and OTHER for that to
  // the other space.
  const std::pair<std::string, std::string> loops[] = {
      {"[/Separation/Spot SELF " + tint + "]", ""},
      {"[/DeviceN[/Spot] SELF " + tint + "]", ""},
      {"[/Indexed SELF 1<00ff>]", ""},
      {"[/Separation/A OTHER " + grayTint + "]", "[/Separation/B SELF " + grayTint + "]"},
      {"[/Separation/Spot OTHER " + grayTint + "]", "[/Indexed SELF 1<00ff>]"},
  };
  const auto fillIn = [](std::string body, const std::string& self, const std::string& other) {
    for (const auto& [mark, reference] : {std::pair<std::string, std::string>{"SELF", self}, {"OTHER", other}}) {
      for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark)) {
        body.replace(at, mark.size(), reference);
      }
    }
    return body;
  };
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const auto& [space, other] : loops) {
      SCOPED_TRACE(space + " " + other);
      CPdfBuilder pdf;
      const std::string self = pdf.Reserve(), otherReference = pdf.Reserve();
      pdf.Set(self, fillIn(space, self, otherReference));
      pdf.Set(otherReference, other.empty() ? "null" : fillIn(other, self, otherReference));
      ExpectSpaceLeftOut(pdf, self, "0.4", level);
    }
  }
}

// ISO 32000-1, 7.10.3: readers take a C0 or C1 that is no array as missing, which gives one value; a tint transform
// or the function of a shading with such ends, as many of one as of the other, is kept without them.
TEST(Colorants, AnExponentialFunctionWhoseEndsAreNoArraysIsDrawnWithTheirDefaults) {
  const std::string function = "<</FunctionType 2/Domain[0 1]/C0 0.5/C1/Full/N 1>>";
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    pdf.AddPage("0 0 1 rg 0 0 99 99 re f " + Fill("/S cs 0.4 sc") + "q 0 60 99 39 re W n /Sh sh Q " +
                    "q 1 0 0 1 0 -70 cm " + Fill("/N cs 0.8 sc") + "Q",
                "/ColorSpace<</S[/Separation/Spot/DeviceGray " + function + "]/N[/DeviceN[/Spot]/DeviceGray " +
                    function + "]>>/Shading<</Sh<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 99 0]/Function " +
                    function + ">>>>");
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    for (const CObjectPtr& written : {out.Resource("ColorSpace", "S")[3], out.Resource("ColorSpace", "N")[3],
                                      out.Resource("Shading", "Sh")["Function"]}) {
      EXPECT_TRUE(written.IsDictionary()) << level;
      EXPECT_FALSE(written.Has("C0") || written.Has("C1")) << SyntaxOf(written);
    }
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << level;
  }
}

// ICC.1:2010, 7.2: a profile tells its own count of components, where its stream gives none; the space is kept. Readers
// make no space of the stream and paint on in the space before it, which draws as the profile does only where it is one
// of RGB, as here: the stream is reported.
TEST(Colorants, AProfileStreamWithoutACountTakesThatOfItsProfile) {
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string profile = pdf.AddStream("", RGBProfile());
    pdf.AddPage("0 0 1 rg 0 0 99 99 re f " + Fill("/S cs 0.2 0.8 0.2 sc"),
                "/ColorSpace<</S[/ICCBased " + profile + "]>>");
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << out.Log();
    EXPECT_TRUE(out.Logged("Corrupt: The value of the key N is 0 but must be 3.")) << out.Log();
    EXPECT_TRUE(out.Resource("ColorSpace", "S").IsArray()) << level;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << level;
  }
}

// ISO 32000-1, 8.6.5.5: readers cannot make an ICCBased space whose profile leads to no object, or is a stream of no
// profile that gives no count of components, nor a palette or a colorant space on it, and go on as with a tint
// transform of no known type; as a default they draw the device space.
TEST(Colorants, ASpaceWhoseProfileLeadsToNoObjectOrIsNoProfileWithoutACountLeavesTheSpaceBeforeIt) {
  const struct {
    std::string content, resources;
  } uses[] = {
      {Fill("/S cs 0.4 sc"), "/ColorSpace<</S[/ICCBased PROFILE]>>"},
      {"/S CS 0.4 SC 9 w 20 20 60 60 re S", "/ColorSpace<</S[/ICCBased PROFILE]>>"},
      {Fill("/S cs 1 sc"), "/ColorSpace<</S[/Indexed[/ICCBased PROFILE]1<0000ffff0000>]>>"},
      {Fill("/S cs 1 sc"),
       "/ColorSpace<</S[/Separation/Spot[/ICCBased PROFILE]<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0]/C1[1 0 0]>>]>>"},
      {"q 50 0 0 50 20 20 cm /I Do Q", ""},
  };
  const auto withProfile = [](std::string text, const std::string& profile) {
    for (size_t at = text.find("PROFILE"); at != std::string::npos; at = text.find("PROFILE", at)) {
      text.replace(at, 7, profile);
    }
    return text;
  };
  for (const bool lost : {true, false}) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      for (const auto& [content, resources] : uses) {
        CPdfBuilder pdf;
        const std::string profile = lost ? "99 0 R" : pdf.AddStream("/Alternate/DeviceRGB", "no profile at all");
        const std::string image = pdf.AddStream(
            "/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace[/ICCBased " + profile + "]", "abc");
        pdf.AddPage("0 0 1 rg 0 0 99 99 re f 0.7 g 0.7 G " + content,
                    resources.empty() ? "/XObject<</I " + image + ">>" : withProfile(resources, profile));
        const CConvertedPage out(pdf, level);
        EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << content << out.Log();
        EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << content << out.Log();
        EXPECT_FALSE(out.Resource("ColorSpace", "S")) << content;
        EXPECT_FALSE(out.Resource("XObject", "I")) << content;
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << content;
      }
      CPdfBuilder pdf;
      const std::string profile = lost ? "99 0 R" : pdf.AddStream("", "no profile at all");
      pdf.AddPage(Fill("0.2 0.8 0.2 rg"), "/ColorSpace<</DefaultRGB[/ICCBased " + profile + "]>>");
      pdf.AddToCatalog("/OutputIntents[" + AddIntent(pdf, "GTS_PDFA1", RGBProfile()) + "]");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
      EXPECT_TRUE(out.Resource("ColorSpace", "DefaultRGB").IsNull()) << level;
    }
  }
}

// ICC.1:2010, 7.2: a profile that cannot be read tells no count of components, and one that its stream gives that no
// device space has leaves nothing to put in its place; neither poppler nor MuPDF makes such a space. Copied with its
// profile left out, as [/ICCBased null], the space failed the analysis.
TEST(Colorants, AnUnreadableProfileUnderACountOfNoDeviceSpaceLeavesTheSpaceBeforeIt) {
  std::string unreadable = RGBProfile();
  unreadable.replace(16, 4, "zzzz");
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const std::string count : {"/N 2", "/N 0", ""}) {
      for (const std::string space : {"[/ICCBased PROFILE]", "[/Indexed[/ICCBased PROFILE]1<0000ffff0000>]"}) {
        SCOPED_TRACE(count + " " + space);
        CPdfBuilder pdf;
        const std::string profile = pdf.AddStream(count, unreadable);
        const std::string made =
            space.substr(0, space.find("PROFILE")) + profile + space.substr(space.find("PROFILE") + 7);
        ExpectSpaceLeftOut(pdf, made, "1", level);
      }
    }
  }
}

// The same for a pattern space over such a space, also two levels down: readers cannot make the pattern space either.
TEST(Colorants, APatternSpaceOverASpaceWithoutAProfileLeavesTheSpaceBeforeIt) {
  const std::string underlying[] = {
      "[/ICCBased 99 0 R]",
      "[/Indexed[/ICCBased 99 0 R]1<0000ffff0000>]",
      "[/Indexed[/Separation/Spot[/ICCBased 99 0 R]<</FunctionType 2/Domain[0 1]/N 1/C1[1]>>]1<00ff>]",
  };
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const std::string& space : underlying) {
      CPdfBuilder pdf;
      const std::string pattern = pdf.AddStream(
          "/Type/Pattern/PatternType 1/PaintType 2/TilingType 1/BBox[0 0 9 9]/XStep 9/YStep 9/Resources<<>>",
          "0 0 5 5 re f");
      pdf.AddPage("0.7 g /C cs 1 /P scn" + std::string(kBox),
                  "/ColorSpace<</C[/Pattern" + space + "]>>/Pattern<</P " + pattern + ">>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::ConversionErrors) << space << out.Log();
      EXPECT_TRUE(out.Logged("Corrupt: The color space is invalid.")) << space << out.Log();
      EXPECT_FALSE(out.Resource("ColorSpace", "C")) << space;
    }
  }
}

// A number takes no colour operands and a Pattern space takes a pattern: neither stands for a device space, and
// copied either would leave the output malformed.
TEST(ColorSpaces, ANumberOrAPatternSpaceIsNoDefault) {
  for (const std::string space : {" 5", "/Pattern", "[/Pattern]", "[/Pattern/DeviceRGB]"}) {
    for (const bool hasIntent : {false, true}) {
      CPdfBuilder pdf;
      pdf.AddPage(Fill("0.8 0.2 0.1 rg"), "/ColorSpace<</DefaultRGB" + space + ">>");
      if (hasIntent) pdf.AddToCatalog("/OutputIntents[" + AddIntent(pdf, "GTS_PDFA1", RGBProfile()) + "]");
      const CConvertedPage out(pdf);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << space << hasIntent << "\n" << out.Log();
      EXPECT_FALSE(out.Resource("ColorSpace", "DefaultRGB")) << space << hasIntent;
      EXPECT_TRUE(out.Shows(hasIntent ? "0.8 0.2 0.1 rg" : "/DevRGBCS cs 0.8 0.2 0.1 scn")) << space << hasIntent;
    }
  }
}

// A Default space takes the components of the device space as they stand: readers pass over one of another count, also
// where an inline image paints in the device space, and the output keeps none.
TEST(ColorSpaces, ASpaceOfAnotherCountIsNoDefault) {
  const std::string inlineImage = "q 9 0 0 9 0 0 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID abc EI Q";
  for (const std::string space :
       {"/DeviceGray", "[/CalGray<</WhitePoint[0.9505 1 1.089]>>]", "[/Indexed/DeviceRGB 0<ff0000>]"}) {
    for (const std::string& content : {Fill("0.8 0.2 0.1 rg"), inlineImage}) {
      CPdfBuilder pdf;
      pdf.AddPage(content, "/ColorSpace<</DefaultRGB" + space + ">>");
      pdf.AddToCatalog("/OutputIntents[" + AddIntent(pdf, "GTS_PDFA1", RGBProfile()) + "]");
      const CConvertedPage out(pdf);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << space << content << "\n" << out.Log();
      EXPECT_FALSE(out.Resource("ColorSpace", "DefaultRGB")) << space << content;
    }
  }
}

// Readers pass over a default space that they cannot make and draw the device space, also as the base of a palette
// that the output intent covers.
TEST(Colorants, ASpaceThatReadersCannotMakeIsNoDefault) {
  const struct {
    std::string key, space, color, resources;
  } defaults[] = {
      {"DefaultGray", "[/Separation/Spot/DeviceCMYK<</FunctionType 7/Domain[0 1]>>]", "0.3 g", ""},
      {"DefaultRGB", "[/DeviceN[/R/G/B]/DeviceRGB]", "0.8 0.2 0.1 rg", ""},
      {"DefaultRGB", "[/DeviceN[/R/G/B]/DeviceRGB]", "/I cs 1 sc", "/I[/Indexed/DeviceRGB 1<00ff00cc3311>]"},
      // An alternate without a profile.
      {"DefaultGray", "[/Separation/Spot[/ICCBased 99 0 R]<</FunctionType 2/Domain[0 1]/N 1>>]", "0.3 g", ""},
      {"DefaultRGB", "[/DeviceN[/R/G/B][/ICCBased 99 0 R]<</FunctionType 2/Domain[0 1 0 1 0 1]/N 1>>]", "/I cs 1 sc",
       "/I[/Indexed/DeviceRGB 1<00ff00cc3311>]"},
      // A space beneath it that readers cannot make.
      {"DefaultGray", "[/Indexed[/Separation/Spot/DeviceCMYK<</FunctionType 7/Domain[0 1]>>]1<00FF>]", "0.3 g", ""},
      {"DefaultGray",
       "[/Separation/Spot[/DeviceN[/Ink]/DeviceCMYK<</FunctionType 7/Domain[0 1]>>]"
       "<</FunctionType 2/Domain[0 1]/N 1>>]",
       "0.3 g", ""},
  };
  for (const auto& [key, space, color, resources] : defaults) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      pdf.AddPage(Fill(color), "/ColorSpace<</" + key + space + resources + ">>");
      pdf.AddToCatalog("/OutputIntents[" + AddIntent(pdf, "GTS_PDFA1", RGBProfile()) + "]");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << color << "\n" << out.Log();
      EXPECT_TRUE(out.Resource("ColorSpace", key).IsNull()) << color << level;
    }
  }
}

// Readers draw an NChannel space with its own tint transform and pass over a process space that they cannot make: the
// space is written as a plain DeviceN one, and one whose process space they can make keeps it.
TEST(Colorants, AnNChannelSpaceWhoseProcessSpaceReadersCannotMakeIsAPlainDeviceNSpace) {
  const struct {
    std::string_view process;
    bool made;
  } processes[] = {
      {"/DeviceCMYK", true},
      {"[/ICCBased 99 0 R]", false},
      {"[/Separation/Cyan/DeviceCMYK<</FunctionType 7/Domain[0 1]>>]", false},
  };
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const auto& [process, made] : processes) {
      CPdfBuilder pdf;
      pdf.AddPage(Fill("/N cs 0.5 0.5 sc"),
                  "/ColorSpace<</N[/DeviceN[/Cyan/Gold]/DeviceCMYK " + CyanYellowTint(pdf) +
                      "<</Subtype/NChannel/Process<</ColorSpace" + std::string(process) +
                      "/Components[/Cyan]>>"
                      "/Colorants<</Gold[/Separation/Gold/DeviceCMYK"
                      "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>]>>>>]>>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << process << level << "\n" << out.Log();
      const CObjectPtr attributes = out.Resource("ColorSpace", "N")[4];
      EXPECT_EQ(attributes.Has("Process"), made) << process << level;
      EXPECT_EQ(attributes["Subtype"].EqualsName("NChannel"), made) << process << level;
      EXPECT_TRUE(attributes["Colorants"].Has("Gold")) << process << level;
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << process << level;
    }
  }
}

// ISO 32000-1, 8.6.6.5: an NChannel space lists each process colorant that it names among the Components of its
// Process space, and names no None. Readers draw one that does not as a plain DeviceN space, which it becomes; one
// that keeps the rules stays.
TEST(Colorants, AnNChannelSpaceThatBreaksItsRulesIsAPlainDeviceNSpace) {
  const std::string gold =
      "/Colorants<</Gold[/Separation/Gold/DeviceCMYK"
      "<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>]>>";
  const std::string process = "/Process<</ColorSpace/DeviceCMYK/Components[/Cyan/Magenta/Yellow/Black]>>";
  const struct {
    std::string names, attributes;
    bool kept;
  } cases[] = {
      {"/Cyan/Gold", gold, false},
      {"/Cyan/Gold", "/Process<</ColorSpace/DeviceCMYK/Components[/Magenta]>>" + gold, false},
      {"/None/Gold", gold, false},
      {"/Cyan/Gold", process + gold, true},
  };
  for (const auto& [names, attributes, kept] : cases) {
    CPdfBuilder pdf;
    pdf.AddPage(Fill("/N cs 0.5 0.5 sc"), "/ColorSpace<</N[/DeviceN[" + names + "]/DeviceCMYK " + CyanYellowTint(pdf) +
                                              "<</Subtype/NChannel" + attributes + ">>]>>");
    const CConvertedPage out(pdf);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << names << attributes << "\n" << out.Log();
    const CObjectPtr written = out.Resource("ColorSpace", "N")[4];
    EXPECT_EQ(written["Subtype"].EqualsName("NChannel"), kept) << names << attributes;
    EXPECT_TRUE(written["Colorants"].Has("Gold")) << names << attributes;
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render())) << names << attributes;
  }
}

// Readers draw a DeviceN space with its own tint transform, never with its colorant spaces; one that they cannot make
// is left out, and from PDF/A-2 on the colorant takes one derived from the DeviceN space.
TEST(Colorants, AColorantSpaceThatReadersCannotMakeGivesWay) {
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string tint =
        pdf.AddStream("/FunctionType 4/Domain[0 1 0 1 0 1 0 1]/Range[0 1 0 1 0 1 0 1]", "{pop pop 0 0}");
    pdf.AddPage(Fill("/N cs 0.5 0.5 0.5 0.5 sc"),
                "/ColorSpace<</N[/DeviceN[/Gold/Silver/Bronze/Copper]/DeviceCMYK " + tint +
                    "<</Colorants<</Gold[/Separation/Gold/DeviceCMYK<</FunctionType 7/Domain[0 1]>>]"
                    "/Silver[/Separation/Silver/DeviceCMYK]"
                    "/Bronze[/Separation/Bronze[/ICCBased 99 0 R]<</FunctionType 2/Domain[0 1]/N 1>>]"
                    // Its alternate is no device space, and one that readers cannot make.
                    "/Copper[/Separation/Copper[/DeviceN[/Ink]/DeviceCMYK<</FunctionType 7/Domain[0 1]>>]"
                    "<</FunctionType 2/Domain[0 1]/N 1>>]>>>>]>>");
    const CConvertedPage out(pdf, level);
    EXPECT_EQ(out.Result(), TConversionResult::Success) << out.Log();
    const CObjectPtr colorants = out.Resource("ColorSpace", "N")[4]["Colorants"];
    for (const std::string_view name : {"Gold", "Silver", "Bronze", "Copper"}) {
      EXPECT_EQ(colorants[name][3]["FunctionType"].GetIntegerValue(-1), level == ePDFA1b ? -1 : 0) << name << level;
    }
  }
}

// ISO 32000-1, 14.11.4: the colour space of a page's separation tells what the separation holds, and readers paint
// nothing with it. One that they cannot make, as one whose tint transform has a Size of no positive integer, would
// leave the output malformed: it is left out, and the separation keeps the rest.
TEST(Colorants, TheSpaceOfASeparationThatReadersCannotMakeIsLeftOut) {
  const std::string sampled = "/FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1 0 1]/BitsPerSample 8/Encode[]/Size";
  const struct {
    std::string entries, samples;
    bool kept;
  } tints[] = {
      {"/FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1", "", true},
      {sampled + "[2]", std::string(8, '\x80'), true},
      {sampled + "[0]", std::string(8, '\x80'), false},
      {sampled + "[-2147483648]", std::string(8, '\x80'), false},
      {"/FunctionType 7/Domain[0 1]", "", false},
  };
  for (const auto& [entries, samples, kept] : tints) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      CPdfBuilder pdf;
      const std::string tint = samples.empty() ? pdf.Add("<<" + entries + ">>") : pdf.AddStream(entries, samples);
      pdf.AddPage(
          Fill("0.5 g"), {},
          "/SeparationInfo<</Pages[]/DeviceColorant/Gold/ColorSpace[/Separation/Gold/DeviceCMYK " + tint + "]>>");
      const CConvertedPage out(pdf, level);
      EXPECT_EQ(out.Result(), TConversionResult::Success) << entries << level << "\n" << out.Log();
      const CObjectPtr separation = out.Page()["SeparationInfo"];
      EXPECT_TRUE(separation["DeviceColorant"].EqualsName("Gold")) << entries << level;
      EXPECT_EQ(separation.Has("ColorSpace"), kept) << entries << level;
    }
  }
}

TEST(Colorants, SeparationsOfOneNameAgreeFromPart2On) {
  CPdfBuilder pdf;
  pdf.AddPage(Fill("/A cs 1 sc") + Fill("/B cs 1 sc"),
              "/ColorSpace<</A[/Separation/Gold/DeviceRGB " + pdf.Add(Exponential("1 0.5 0")) +
                  "]/B[/Separation/Gold/DeviceRGB " + pdf.Add(Exponential("0 0 1")) + "]>>");
  for (const auto& [target, blue] : {std::pair(ePDFA1b, 1), std::pair(ePDFA2b, 0)}) {
    const CConvertedPage out(pdf, target);
    EXPECT_EQ(out.Resource("ColorSpace", "B")[3]["C1"][2].GetRealValue(), blue);
  }
}

// Readers clip the outputs of a tint transform into a device alternate to 0 to 1, as into a profile that they cannot
// read; poppler paints the CalRGB space or the profile that replaces the alternate black where one is negative, and so
// the copy clips them itself. An output intent that keeps the alternate, and an alternate of other ranges that shares
// the function, keep it as it is.
TEST(Colorants, TheTintTransformIntoAReplacedDeviceAlternateClipsItsOutputs) {
  const std::string calculator = "/FunctionType 4/Domain[0 1]/Range[-5 5 -5 5 -5 5]";
  const std::string program = "{dup 3 mul 1 sub exch 2 mul neg 1 add 0.5}";
  const std::string lab = "[/Lab<</WhitePoint[0.9505 1 1.089]/Range[-100 100 -100 100]>>]";
  const std::string intent =
      "/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB)"
      "/DestOutputProfile ";
  const struct {
    const char* what;
    TPDFCompliance target;
    bool hasIntent, isProfile;
    std::string range;
  } cases[] = {
      {"PDF/A-2", ePDFA2b, false, false, "[0 1 0 1 0 1]"},
      {"PDF/A-1", ePDFA1b, false, false, "[0 1 0 1 0 1]"},
      {"under an RGB output intent", ePDFA2b, true, false, "[-5 5 -5 5 -5 5]"},
      {"into a profile that readers cannot read", ePDFA2b, false, true, "[0 1 0 1 0 1]"},
      {"into such a profile under an RGB output intent", ePDFA2b, true, true, "[0 1 0 1 0 1]"},
  };
  for (const auto& [what, target, hasIntent, isProfile, range] : cases) {
    for (const bool isDeviceN : {false, true}) {
      SCOPED_TRACE(std::string(what) + (isDeviceN ? ", DeviceN" : ", Separation"));
      CPdfBuilder pdf;
      const std::string function = pdf.AddStream(calculator, program);
      const std::string colorant = isDeviceN ? "/DeviceN[/Spot]" : "/Separation/Spot";
      const std::string alternate =
          isProfile ? "[/ICCBased " + pdf.AddStream("/N 3", "no profile") + "]" : "/DeviceRGB";
      pdf.AddPage(Fill("/S cs 0.8 sc") + " /L cs 0.5 sc 0 0 10 10 re f", "/ColorSpace<</S[" + colorant + alternate +
                                                                             " " + function + "]/L[/Separation/Other" +
                                                                             lab + " " + function + "]>>");
      if (hasIntent) pdf.AddToCatalog(intent + pdf.AddProfile("sRGB.icc", 3) + ">>]");
      const CConvertedPage out(pdf, target);
      EXPECT_TRUE(out.Succeeded()) << out.Log();
      const CObjectPtr space = out.Resource("ColorSpace", "S");
      EXPECT_EQ(SyntaxOf(space[3]["Range"]), range) << SyntaxOf(space);
      EXPECT_EQ(SyntaxOf(out.Resource("ColorSpace", "L")[3]["Range"]), "[-5 5 -5 5 -5 5]");
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), out.Render()));
    }
  }
}

// A tint transform of type 2 or 3 may be a direct dictionary, which gives the space no key to name it by.
TEST(Colorants, AColorantWrittenAsAStringBecomesAName) {
  for (const bool isDirect : {false, true}) {
    CPdfBuilder pdf;
    const std::string tint = Exponential("1 0.5 0");
    pdf.AddPage(Fill("/S cs 1 sc"),
                "/ColorSpace<</S[/Separation(Spot Red)/DeviceRGB " + (isDirect ? tint : pdf.Add(tint)) + "]>>");
    const CConvertedPage out(pdf);

    EXPECT_TRUE(out.Succeeded()) << out.Log();
    const CObjectPtr colorant = out.Resource("ColorSpace", "S")[1];
    ASSERT_TRUE(colorant.IsName()) << isDirect;
    if (isDirect) {
      EXPECT_EQ(colorant.GetName(), "Spot Red");
    } else {
      EXPECT_EQ(colorant.GetName().size(), 8u);
    }
  }
}

// The colorants of a DeviceN space written as strings are the names of their text, so that each spot colorant has
// its Separation space in Colorants.
TEST(Colorants, TheColorantsOfADeviceNSpaceWrittenAsStringsBecomeNames) {
  CPdfBuilder pdf;
  const std::string tint = pdf.AddStream("/FunctionType 4/Domain[0 1 0 1 0 1]/Range[0 1 0 1 0 1]", "{pop pop dup 0}");
  pdf.AddPage(Fill("/One cs 1 sc") + Fill("/Two cs 1 0.5 0.5 sc"),
              "/ColorSpace<</One[/DeviceN[(Spot Red)]/DeviceRGB " + Exponential("1 0.5 0") +
                  "]/Two[/DeviceN[(Spot Red)/Cyan(Gold)]/DeviceRGB " + tint + "]>>");
  const CConvertedPage out(pdf);

  EXPECT_TRUE(out.Succeeded()) << out.Log();
  const CObjectPtr one = out.Resource("ColorSpace", "One");
  EXPECT_TRUE(one[1][0].EqualsName("Spot Red"));
  EXPECT_TRUE(one[4]["Colorants"]["Spot Red"][1].EqualsName("Spot Red"));
  const CObjectPtr two = out.Resource("ColorSpace", "Two");
  for (const int i : {0, 1, 2}) EXPECT_TRUE(two[1][i].IsName()) << i;
  const CObjectPtr colorants = two[4]["Colorants"];
  EXPECT_TRUE(colorants["Spot Red"][1].EqualsName("Spot Red"));
  EXPECT_TRUE(colorants["Gold"][1].EqualsName("Gold"));
}

// The colorants of a DeviceN space are listed under the names of their converted Separation spaces, whatever the
// input's keys were; an entry that is no Separation space names no colorant and is left out.
TEST(Colorants, AreListedUnderTheNamesOfTheirConvertedSpaces) {
  const std::string gold = "[/Separation/Gold/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0.2 1 0]/N 1>>]";
  const std::string cafe = "[/Separation/Caf#E9/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 0 0]/N 1>>]";
  for (const auto& [level, renamed] : {std::pair{ePDFA1b, "Caf\xE9"}, std::pair{ePDFA2b, "Caf\xC3\xA9"}}) {
    CPdfBuilder pdf;
    pdf.AddPage(Fill("/N cs 0.5 0.5 sc"), "/ColorSpace<</N[/DeviceN[/Gold/Caf#E9]/DeviceCMYK " + CyanYellowTint(pdf) +
                                              "<</Colorants<</Spot1 " + gold + "/Caf#E9 " + cafe +
                                              "/Gray/DeviceGray/Lab[/Lab<</WhitePoint[0.9505 1 1.089]>>]>>>>]>>");
    const CConvertedPage out(pdf, level);
    EXPECT_TRUE(out.Succeeded()) << level << out.Log();
    const CObjectPtr colorants = out.Resource("ColorSpace", "N")[4]["Colorants"];
    std::vector<std::string> keys;
    for (const auto& [key, space] : colorants.Entries()) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Gold", renamed})) << level;
    EXPECT_TRUE(colorants["Gold"][1].EqualsName("Gold")) << level;
  }
}

TEST(Colorants, ADeviceNSpaceGetsSeparationsSampledInTheRangesOfItsAlternate) {
  CPdfBuilder pdf;
  const std::string tint = pdf.AddStream("/FunctionType 4/Domain[0 1 0 1]/Range[0 100 -100 100 -100 100]",
                                         "{exch pop dup 100 mul exch -100 mul 300}");
  pdf.AddPage(Fill("/N cs 0 1 sc"),
              "/ColorSpace<</N[/DeviceN[/Cyan/Caf#E9][/Lab<</WhitePoint[1 1 1]>>]" + tint + "]>>");
  const CConvertedPage out(pdf);

  EXPECT_TRUE(out.Logged("Rename colorant to valid UTF-8 name"));
  const CObjectPtr colorants = out.Resource("ColorSpace", "N")[4]["Colorants"];
  ASSERT_EQ(colorants.GetSize(), 1);
  const CObjectPtr function = colorants["Caf\xC3\xA9"][3];
  EXPECT_EQ(function["Range"].GetRealValues(), (std::vector<double>{0, 100, -100, 100, -100, 100}));
  const std::vector<uint8_t> samples = function.GetDecodedData().value();
  ASSERT_EQ(samples.size(), 3 * 256u);
  EXPECT_EQ(std::vector(samples.begin(), samples.begin() + 3), (std::vector<uint8_t>{0, 128, 255}));
  EXPECT_EQ(std::vector(samples.end() - 3, samples.end()), (std::vector<uint8_t>{255, 0, 255}));
}

}  // namespace
}  // namespace PDF
