// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <utility>

#include "base/bytes.h"
#include "base/trace_capture.h"
#include "color/cms/lcms.h"
#include "color/cms/lcms_profile.h"
#include "support/command.h"
#include "support/files.h"
#include "validator_fixture.h"

namespace PDF::Test {
namespace {

using enum TIssue;

// In the header of an ICC profile the version field starts at byte 8, and its first byte is the
// major version.
constexpr size_t kVersionOffset = 8;
// The device class is a signature of four characters at byte 12 of the ICC header, so a patch here
// must be exactly four bytes long, as "scnr" is, or it leaves part of the old class or runs into
// the field after it.
constexpr size_t kClassOffset = 12;

// Returns the built-in RGB profile with patch written over the bytes from offset on. With the
// default arguments the replacement is empty and the profile comes back as it was serialised.
std::string RgbProfile(size_t offset = 0, std::string_view patch = {}) {
  // The profile is serialised on the first call and kept. Each call patches a copy, so a test that
  // damages the header does not change the profile that the other tests get.
  static const std::string profile = Support::Text(DOC::Clcms::CreateBuiltInRGBProfile()->Serialize());
  // As many bytes are removed as are put in, so the length of the profile and the offsets of its
  // other fields stay the same. A patch of one byte at offset 8 changes the major version and
  // leaves the rest of that field alone.
  return std::string(profile).replace(offset, patch.size(), patch);
}

// The CMYK profile serves as a matching one under N 4, and under N 3 as one whose real count of
// components contradicts the dictionary.
std::string CmykProfile() { return Support::Text(DOC::Clcms::CreateBuiltInCMYKProfile()->Serialize()); }

// The profile is given by its object number and becomes an indirect reference of generation 0. Two
// intents share a profile when they get the same number, not when the bytes of their profiles are
// equal.
std::string Intent(std::string_view subtype, int profile) {
  return ZEB::FormatA("<</S/%s/OutputConditionIdentifier(c)/DestOutputProfile %d 0 R>>", subtype, profile);
}

// Gives the sample an RGB output intent, whose profile comes after its objects.
CSample WithIntent(CSample sample, std::string_view profile = RgbProfile(), std::string_view entries = "/N 3") {
  // The objects of a sample are numbered from 6, so the profile gets 6 plus the count of those
  // already there: 6 for a sample without objects, 8 for one with two. This must come before the
  // push_back below, which raises the count by one.
  sample.catalog += "/OutputIntents[" + Intent("GTS_PDFA1", 6 + static_cast<int>(sample.objects.size())) + "]";
  sample.objects.push_back(Stream(entries, profile));
  return sample;
}

// Builds a sample that names the space C and selects it without painting, which is enough to have
// the space judged. It has no output intent, so a device space that is used anywhere inside the
// space shows up as a finding. The first extra object is number 6.
CSample Selecting(const std::string& space, std::vector<std::string> objects = {},
                  TPDFCompliance compliance = ePDFA2b) {
  return {.compliance = compliance,
          .resources = "/ColorSpace<</C " + space + ">>",
          .content = "/C cs",
          .objects = std::move(objects)};
}

// Puts the entries into a graphics state and selects it with gs. The output intent gives the page
// a blending space, so transparency in the entries does not add a PDF_W_DEFBLENDCS of its own to
// the findings that a case is about.
CSample WithState(const std::string& entries, TPDFCompliance compliance = ePDFA2b,
                  std::vector<std::string> objects = {}) {
  return WithIntent({.compliance = compliance,
                     .resources = "/ExtGState<</G<<" + entries + ">>>>",
                     .content = "/G gs",
                     .objects = std::move(objects)});
}

// Object 6 is the XObject.
CSample Painting(std::vector<std::string> objects, TPDFCompliance compliance = ePDFA2b) {
  // The page paints object 6 alone; the objects after it, from 7 on, are there for it to refer to,
  // such as a soft mask. The profile of the intent takes the number after the last of them.
  return WithIntent({.compliance = compliance,
                     .resources = "/XObject<</X 6 0 R>>",
                     .content = "/X Do",
                     .objects = std::move(objects)});
}

// A form made without a Resources entry has to take the names that its content uses from the page,
// which PDF/A-2 reports as PDF_W_NORES. Cases that are about something else pass resources of
// their own or content without names.
std::string Form(const std::string& entries, std::string_view content = {}) {
  return Stream("/Subtype/Form/BBox[0 0 9 9]" + entries, content);
}

// The image is two pixels wide and one high, so the two default bytes are exactly enough for one
// component of 8 bits. A case with more bits or components has to pass longer data, such as four
// bytes for gray of 16 bits.
std::string Image(const std::string& entries, std::string_view data = "ab") {
  return Stream("/Subtype/Image/Width 2/Height 1" + entries, data);
}

// A paint type of 1 is a coloured cell, which sets its own colours, and 2 an uncoloured one, which
// is painted in the colour given to scn. The Resources entry is written even when resources is
// empty, so the cell never lacks one.
std::string Tiling(const std::string& resources, std::string_view content, int paintType = 1) {
  return Stream(ZEB::FormatA("/PatternType 1/PaintType %d/TilingType 1/BBox[0 0 9 9]/XStep 9/YStep 9/Resources<<%s>>",
                             paintType, resources),
                content);
}

// A count of zero or less gives an empty string.
std::string Repeated(std::string_view text, int count) {
  std::string result;
  while (count-- > 0) result += text;
  // The text is joined without separators, so callers end it with a space when it is an operator:
  // two times "q " gives "q q ".
  return result;
}

// These are the entries of an image dictionary, to be passed to Image, and not a colour space on
// their own as the constants below are.
const std::string kGray = "/ColorSpace/DeviceGray/BitsPerComponent 8";
// Lab has three components. It serves where a space is valid in itself but does not fit its place:
// under a tint transform of one output, or as a blending space.
const std::string kLab = "[/Lab<</WhitePoint[1 1 1]>>]";
// A calibrated space needs no output intent, so a case can use it for the spaces that it is not
// about without causing PDF_W_DEVCOLOR.
const std::string kCalGray = "[/CalGray<</WhitePoint[1 1 1]>>]";
// C0 and C1 are left out and default to 0 and 1, so the function has one input and one output. It
// fits a space of one component such as kCalGray, and fails with PDF_E_INVFUNC where more outputs
// or inputs are needed.
const std::string kRamp = "<</FunctionType 2/Domain[0 1]/N 1>>";
// C0 and C1 have three numbers each, one for each component of DeviceRGB, so the function fits the
// space and the device colour is all that can be found in this shading.
const std::string kRgbShading =
    "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 9 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]"
    "/N 1>>>>";

// The rows of ExpectCases here and below hold a name, a sample, the findings expected of it, each
// with a fragment of its text where that matters, and the issues that they are to be counted
// under. A row that ends after its sample is one that must give no finding.
TEST(GraphicsRules, DeviceColorNeedsAnIntentOrADefault) {
  // The default is calibrated and has three components, so it can stand for DeviceRGB without an
  // output intent.
  const std::string defaultRgb = "/ColorSpace<</DefaultRGB[/CalRGB<</WhitePoint[1 1 1]>>]>>";
  // The font is object 6, so the samples that use this resource must pass glyphs as their objects.
  const std::string type3 = "/Font<</F 6 0 R>>";
  // Object 6 is the font and object 7 the procedure of its glyph, which sets a width of zero and
  // paints nothing. A finding of DeviceGray in these samples therefore comes from the text
  // operator itself and not from the glyph.
  const std::vector<std::string> glyphs = {
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97"
      "/Widths[0]/Encoding<</Type/Encoding/Differences[97/a]>>/CharProcs<</a 7 0 R>>>>",
      Stream("", "0 0 d0")};
  // The calibrated group gives the page a blending space of its own. Without it, the transparency
  // group of the form could add a finding about the page, and the case is about the space of the
  // form's group.
  const std::string pageGroup = "/Group<</S/Transparency/CS[/CalRGB<</WhitePoint[1 1 1]>>]>>";
  // Some rows use a profile as a probe: an RGB profile under N 4 gives the finding on the key N as
  // soon as it is read. In the default of a form, object 7, this shows that the form's DefaultRGB
  // was looked up again although the page had already settled DeviceRGB under its intent. The row
  // on the second page does the same with object 8, which the page tree supplies.
  ExpectCases({
      {"no intent", {.content = "1 0 0 rg"}, {{PDF_W_DEVCOLOR, "DeviceRGB"}}, DeviceColor},
      {"initial colour", {.content = "0 0 9 9 re f"}, {{PDF_W_DEVCOLOR, "DeviceGray"}}, DeviceColor},
      // Text shown before any font is selected still paints with the current colours.
      {"text without a font", {.content = "BT (a) Tj ET"}, {{PDF_W_DEVCOLOR, "DeviceGray"}}, DeviceColor},
      {"invisible text without a font", {.content = "BT 3 Tr (a) Tj ET"}},
      // So does a text operator that shows no glyph.
      {"text of no glyph",
       {.resources = type3, .content = "BT/F 9 Tf ()Tj ET", .objects = glyphs},
       {{PDF_W_DEVCOLOR, "DeviceGray"}},
       DeviceColor},
      {"invisible text of no glyph", {.resources = type3, .content = "BT/F 9 Tf 3 Tr[9]TJ ET", .objects = glyphs}},
      {"plain PDF", {.compliance = ePDF17, .content = "1 0 0 rg"}},
      {"matching intent", WithIntent({.content = "1 0 0 rg 0 G"})},
      {"other intent", WithIntent({.content = "0 0 0 1 K"}), {{PDF_W_DEVCOLOR, "DeviceCMYK"}}, DeviceColor},
      {"default", {.resources = defaultRgb, .content = "1 0 0 rg"}},
      // ISO 32000-1, 8.6.5.6: a Pattern space cannot take the operands of the device space, and stands for nothing;
      // neither does a number, which is no colour space.
      {"pattern default",
       {.resources = "/ColorSpace<</DefaultRGB/Pattern>>", .content = "1 0 0 rg"},
       {{PDF_E_VALPROHIB, "DefaultRGB has a value Pattern"}, {PDF_W_DEVCOLOR, "DeviceRGB"}},
       TIssues{PdfReference, DeviceColor}},
      {"pattern default under a matching intent",
       WithIntent({.resources = "/ColorSpace<</DefaultRGB[/Pattern/DeviceRGB]>>", .content = "1 0 0 rg"}),
       {{PDF_E_VALPROHIB, "DefaultRGB has a value Pattern"}},
       PdfReference},
      {"pattern default of a form",
       WithIntent({.resources = "/XObject<</X 6 0 R>>",
                   .content = "/X Do",
                   .objects = {Form("/Resources<</ColorSpace<</DefaultGray[/Pattern]>>>>", "0 g")}}),
       {{PDF_E_VALPROHIB, "DefaultGray has a value Pattern"}},
       PdfReference},
      {"number as default",
       {.resources = "/ColorSpace<</DefaultRGB 5>>", .content = "1 0 0 rg"},
       {{PDF_W_DEVCOLOR, "DeviceRGB"}},
       DeviceColor},
      // Nor can a space of another count of components.
      {"default of one component for three",
       {.resources = "/ColorSpace<</DefaultRGB" + kCalGray + ">>", .content = "1 0 0 rg"},
       {{PDF_E_VALTYPE, "DefaultRGB must be of type color space with 3 components"}, {PDF_W_DEVCOLOR, "DeviceRGB"}},
       TIssues{PdfReference, DeviceColor}},
      {"device space of another count as default",
       WithIntent({.resources = "/ColorSpace<</DefaultCMYK/DeviceGray>>", .content = "0 0 0 1 k"}),
       {{PDF_E_VALTYPE, "DefaultCMYK must be of type color space with 4 components"}, {PDF_W_DEVCOLOR, "DeviceCMYK"}},
       TIssues{PdfReference, DeviceColor}},
      {"profile of another count as default",
       WithIntent({.resources = "/ColorSpace<</DefaultRGB[/ICCBased 6 0 R]>>",
                   .content = "1 0 0 rg",
                   .objects = {Stream("/N 3", CmykProfile())}}),
       {{PDF_E_VALTYPE, "DefaultRGB must be of type color space with 3 components"}},
       PdfReference},
      {"inherited default",
       {.resources = defaultRgb + "/XObject<</X 6 0 R>>", .content = "/X Do", .objects = {Form("", "1 0 0 rg")}},
       {{PDF_W_NORES}},
       PdfReference},
      // The space of a form's group takes the defaults of the form's own resources.
      {"group of a form with resources of its own",
       {.page = pageGroup,
        .resources = defaultRgb + "/XObject<</X 6 0 R>>",
        .content = "/X Do",
        .objects = {Form("/Resources<<>>/Group<</S/Transparency/CS/DeviceRGB>>")}},
       {{PDF_W_DEVCOLOR, "DeviceRGB"}},
       DeviceColor},
      {"group of a form with a default of its own",
       {.page = pageGroup,
        .resources = "/XObject<</X 6 0 R>>",
        .content = "/X Do",
        .objects = {Form("/Resources<<" + defaultRgb + ">>/Group<</S/Transparency/CS/DeviceRGB>>")}}},
      // The page has judged DeviceRGB already, but the form's own default stands for it there.
      {"default of a form after the page's device space",
       WithIntent({.resources = "/XObject<</X 6 0 R>>",
                   .content = "1 0 0 rg 0 0 9 9 re f /X Do",
                   .objects = {Form("/Resources<</ColorSpace<</DefaultRGB[/ICCBased 7 0 R]>>>>", "0 0 9 9 re f"),
                               Stream("/N 4", RgbProfile())}}),
       {{PDF_E_VALREQ, "key N"}},
       PdfReference},
      // The second page inherits a default from the page tree, after the first has judged DeviceRGB.
      {"default that a second page inherits",
       WithIntent({.content = "1 0 0 rg 0 0 9 9 re f",
                   .objects = {"<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 7 0 R>>",
                               Stream("", "1 0 0 rg 0 0 9 9 re f"), Stream("/N 4", RgbProfile())},
                   .pageTree = "<</Type/Pages/Count 2/Kids[5 0 R 6 0 R]"
                               "/Resources<</ColorSpace<</DefaultRGB[/ICCBased 8 0 R]>>>>>>"}),
       {{PDF_E_VALREQ, "key N"}, {PDF_W_NORES}},
       PdfReference},
      {"default that is its own alternate's default",
       {.resources = "/ColorSpace<</C 6 0 R/DefaultRGB[/ICCBased 7 0 R]>>",
        .content = "/C cs",
        .objects = {"[/ICCBased 7 0 R]", Stream("/N 3/Alternate/DeviceRGB", RgbProfile())}}},
      // ISO 32000-1, 8.7.3.3: the colours that an uncoloured cell sets are not those that it paints in.
      {"uncoloured pattern",
       {.resources = "/Pattern<</P 6 0 R>>/ColorSpace<</C[/Pattern" + kCalGray + "]>>",
        .content = "/C cs 0 /P scn",
        .objects = {Tiling("", "1 0 0 rg 0 0 9 9 re f", 2)}}},
      {"coloured pattern",
       {.resources = "/Pattern<</P 6 0 R>>",
        .content = "/Pattern cs /P scn 0 0 9 9 re f",
        .objects = {Tiling("", "1 0 0 rg 0 0 9 9 re f")}},
       {{PDF_W_DEVCOLOR, "DeviceRGB"}},
       DeviceColor},
      // A shading pattern has no resources, and is the same wherever it is selected: the defaults of the content that
      // selects it do not stand for the device space of its shading. Those of the content that paints a shading with
      // sh do.
      {"shading of a pattern under a default of the content",
       {.resources = defaultRgb + "/Pattern<</P 6 0 R>>",
        .content = "/Pattern cs /P scn 0 0 9 9 re f",
        .objects = {"<</PatternType 2/Shading 7 0 R>>", kRgbShading}},
       {{PDF_W_DEVCOLOR, "DeviceRGB"}},
       DeviceColor},
      {"shading under a default of the content",
       {.resources = defaultRgb + "/Shading<</S 6 0 R>>", .content = "/S sh", .objects = {kRgbShading}}},
      {"thumbnail", {.page = "/Thumb 6 0 R", .objects = {Image(kGray)}}},
  });
}

// Covers the profile as the destination of an output intent and as an ICCBased space, since the
// rules differ: a scanner profile is refused as the first and accepted as the second.
TEST(GraphicsRules, OutputIntentsAndProfiles) {
  // Only the major version in the header is raised to 4; the body stays as it was serialised. Part
  // 1 must report it and part 2 accept it.
  const std::string version4 = RgbProfile(kVersionOffset, "\x04");
  // The four bytes replace the device class of the profile by that of an input device.
  const std::string scanner = RgbProfile(kClassOffset, "scnr");
  // The two rows with two profiles put this same stream into objects 6 and 7. Equal bytes do not
  // make them one profile: they are compared as objects, so these rows give PDF_W_OIMISSMATCH,
  // while the row that names object 6 twice gives nothing.
  const std::string profile = Stream("/N 3", RgbProfile());
  // PDF_E_MULTIPLEOI comes on top of the mismatch when both intents are of the subtype GTS_PDFA1.
  // A second profile under GTS_PDFX gives the mismatch alone.
  ExpectCases({
      {"version 4 in part 1", WithIntent({.compliance = ePDFA1b}, version4), {{PDF_W_ICCVERSION}}, PdfReference},
      {"version 4 in part 2", WithIntent({}, version4)},
      {"scanner", WithIntent({}, scanner), {{PDF_E_ICCDEVCLASS, "scnr"}}, PdfReference},
      {"scanner in part 1", WithIntent({.compliance = ePDFA1b}, scanner), {{PDF_E_ICCDEVCLASS, "scnr"}}, PdfReference},
      {"scanner as a space", Selecting("[/ICCBased 6 0 R]", {Stream("/N 3", scanner)})},
      // Left out by a conversion, since readers fall back on none that they cannot read.
      {"alternate without parameters",
       Selecting("[/ICCBased 6 0 R]", {Stream("/N 3/Alternate[/CalRGB]", RgbProfile())})},
      {"unreadable", WithIntent({}, "junk"), {{PDF_E_ICCINVALID}}, PdfReference},
      {"alternate",
       WithIntent({}, RgbProfile(), "/N 3/Alternate/DeviceGray"),
       {{PDF_E_VALTYPE, "with 3 components"}},
       PdfReference},
      {"custom condition",
       {.catalog = "/OutputIntents[<</S/GTS_PDFX/OutputConditionIdentifier(Custom)/DestOutputProfileRef<<>>>>]"},
       {{PDF_E_KEYREQ, "Info"}, {PDF_E_KEYREQ, "DestOutputProfile"}, {PDF_W_KEYPROHIB, "DestOutputProfileRef"}},
       {PdfReference, ExternalContent}},
      {"custom condition with an Info that is no string",
       {.catalog =
            "/OutputIntents[<</S/GTS_PDFX/OutputConditionIdentifier(Custom)/Info/Name/DestOutputProfile 6 0 R>>]",
        .objects = {profile}},
       {{PDF_E_VALNTYPE, "Info"}},
       PdfReference},
      {"shared profile",
       {.catalog = "/OutputIntents[" + Intent("GTS_PDFA1", 6) + Intent("GTS_PDFA1", 6) + "]", .objects = {profile}}},
      {"two profiles",
       {.catalog = "/OutputIntents[" + Intent("GTS_PDFA1", 6) + Intent("GTS_PDFA1", 7) + "]",
        .objects = {profile, profile}},
       {{PDF_W_OIMISSMATCH}, {PDF_E_MULTIPLEOI}},
       DeviceColor},
      {"profile of another kind of intent",
       {.catalog = "/OutputIntents[" + Intent("GTS_PDFA1", 6) + Intent("GTS_PDFX", 7) + "]",
        .objects = {profile, profile}},
       {{PDF_W_OIMISSMATCH}},
       DeviceColor},
  });

  // This case is run by hand because it also looks at the marks that the validator leaves on an
  // object, beyond the findings that the table compares.
  CValidation validation;
  // N claims four components for an RGB profile. The sample has no objects of its own, so
  // WithIntent makes the profile object 6, which is the one asked for below.
  validation.Run(WithIntent({}, RgbProfile(), "/N 4"));
  ExpectFindings(validation, {{PDF_E_VALREQ, "N is 4 but must be 3"}});
  // The marks are read after the run, which is what sets them.
  const TObjectMarks marks = validation.validator.TakeObjectFlags().Get(6);
  EXPECT_TRUE(marks.Has(TObjectMark::ProfileComponentMismatch));
  // The mark ProfileComponents is a group of bits that holds a number. Masked out, it must give
  // the three components that the profile really has and not the four that N claims.
  EXPECT_EQ(marks.GetBits() & static_cast<uint32_t>(TObjectMark::ProfileComponents), 3u);
}

// Covers the spaces built on others. The base, alternate and process spaces are kCalGray unless
// the row is about them, so that no device colour interferes.
TEST(GraphicsRules, SpecialColorSpaces) {
  const std::string red = "[/Separation/Red" + kCalGray + kRamp + "]";
  // It differs from red in the exponent of its tint transform alone. Both spaces are valid, but
  // the same colorant name then stands for two different colours.
  const std::string otherRed = "[/Separation/Red" + kCalGray + "<</FunctionType 2/Domain[0 1]/N 2>>]";
  // Both spaces are selected, since the conflict lies between them and appears when the second
  // definition of Red is compared with the first.
  const CSample twoReds = {.resources = "/ColorSpace<</A" + red + "/B" + otherRed + ">>", .content = "/A cs /B cs"};
  // Makes a DeviceN space of a single colorant, so that kRamp with its one input fits as the tint
  // transform. The name is passed without its slash, and the attributes go into the dictionary
  // that ends the array, which is empty for an empty string.
  const auto deviceN = [](const std::string& name, const std::string& attributes) {
    return Selecting("[/DeviceN[/" + name + "]" + kCalGray + kRamp + "<<" + attributes + ">>]");
  };
  // The tint transform is object 6. Its domain has nine pairs, one for each colorant, and its
  // program pops eight of the nine operands, leaving the one output that kCalGray takes. The
  // function is thus valid, and the count of colorants is the one thing to find.
  const CSample nineColorants = Selecting(
      "[/DeviceN[/A/B/C/D/E/F/G/H/I]" + kCalGray + "6 0 R]",
      {Stream("/FunctionType 4/Range[0 1]/Domain[" + Repeated("0 1 ", 9) + "]", "{" + Repeated("pop ", 8) + "}")},
      ePDFA1b);
  // ISO 19005-2, 6.1.13: as many as 32 colorants, whose tint transform takes as many inputs.
  const CSample thirtyTwoColorants = Selecting(
      "[/DeviceN[" + Repeated("/None ", 32) + "]" + kCalGray + "6 0 R]",
      {Stream("/FunctionType 4/Range[0 1]/Domain[" + Repeated("0 1 ", 32) + "]", "{" + Repeated("pop ", 31) + "}")});
  // In the rows over a pattern, object 6 is a Pattern space whose underlying space has object 6 as
  // its alternate again. The refusal of Pattern as an alternate is what must be reported, not the
  // cycle. In the rows on encodings, C3 A9 is a valid UTF-8 sequence, while a lone E9 is not.
  ExpectCases({
      // ISO 32000-1, 8.6.5.2 to 8.6.5.4.
      {"no parameters", Selecting("[/CalRGB]"), {{PDF_E_VALTYPE, "CalRGB must be of type dictionary"}}, PdfReference},
      {"parameters of Lab", Selecting("[/Lab 5]"), {{PDF_E_VALTYPE, "Lab must be of type dictionary"}}, PdfReference},
      {"of a base", Selecting("[/Indexed[/CalGray]0(a)]"), {{PDF_E_VALTYPE, "CalGray must be of type"}}, PdfReference},
      {"calibrated space with an empty dictionary", Selecting("[/CalGray<<>>]")},
      {"indexed twice",
       Selecting("[/Indexed[/Indexed" + kCalGray + "0(a)]0(a)]"),
       {{PDF_E_VALTYPE, "base color space"}},
       PdfReference},
      {"conflicting colorants", twoReds, {{PDF_W_COLORANTMIS, "'Red'"}}, PdfReference},
      {"tint transform", Selecting("[/Separation/Red" + kLab + kRamp + "]"), {{PDF_E_INVFUNC}}, PdfReference},
      {"process colorant", deviceN("Cyan", "")},
      {"NChannel", deviceN("Cyan", "/Subtype/NChannel"), {{PDF_E_KEYREQ, "Cyan"}}, PdfReference},
      // The process colorants are painted in the Process colour space: a device space there is a use of it.
      {"device process space",
       deviceN("Cyan", "/Subtype/NChannel/Process<</ColorSpace/DeviceCMYK/Components[/Cyan/Magenta/Yellow/Black]>>"),
       {{PDF_W_DEVCOLOR, "DeviceCMYK"}},
       DeviceColor},
      {"calibrated process space",
       deviceN("Cyan", "/Subtype/NChannel/Process<</ColorSpace" + kCalGray + "/Components[/Cyan]>>")},
      {"undefined spot", deviceN("Red", ""), {{PDF_E_KEYREQ, "Red"}}, PdfReference},
      {"defined spot", deviceN("Red", "/Colorants<</Red" + red + ">>")},
      {"misnamed spot",
       deviceN("Red", "/Colorants<</Red[/Separation/Blue" + kCalGray + kRamp + "]>>"),
       {{PDF_W_VALREQ, "colorant name is Blue but must be Red"}, {PDF_E_VALREQ, "Name is Blue but must be Red"}},
       PdfReference},
      {"no colorant", deviceN("None", "")},
      {"no colorant in NChannel", deviceN("None", "/Subtype/NChannel"), {{PDF_W_KEYPROHIB, "'None'"}}, PdfReference},
      {"all colorants", deviceN("All", ""), {{PDF_W_KEYPROHIB, "'All'"}}, PdfReference},
      {"nine colorants", nineColorants, {{PDF_E_DEVICENCOMP, "9 exceeds maximum of 8"}}, PdfReference},
      {"32 colorants", thirtyTwoColorants},
      // ISO 19005-2, 6.1.8.
      {"colorant name in UTF-8", Selecting("[/Separation/Caf#C3#A9" + kCalGray + kRamp + "]")},
      {"colorant name in another encoding",
       Selecting("[/Separation/Caf#E9" + kCalGray + kRamp + "]"),
       {{PDF_W_NAMEENC}},
       PdfReference},
      {"colorant name of DeviceN in another encoding",
       deviceN("Caf#E9", "/Colorants<</Caf#E9[/Separation/Caf#E9" + kCalGray + kRamp + "]>>"),
       {{PDF_W_NAMEENC}},
       PdfReference},
      // ISO 32000-1, 8.6.5.5 and 8.6.6.4: an alternate is no Pattern space, as the one beneath which it lies.
      {"Separation over a pattern",
       Selecting("6 0 R", {"[/Pattern[/Separation/Spot 6 0 R" + kRamp + "]]"}),
       {{PDF_E_VALPROHIB, "Pattern"}},
       PdfReference},
      {"DeviceN over a pattern",
       Selecting("6 0 R", {"[/Pattern[/DeviceN[/Spot]6 0 R" + kRamp + "]]"}),
       {{PDF_E_KEYREQ, "Spot"}, {PDF_E_VALPROHIB, "Pattern"}},
       PdfReference},
      {"profile over a pattern",
       Selecting("6 0 R", {"[/Pattern[/ICCBased 7 0 R]]", Stream("/N 3/Alternate 6 0 R", RgbProfile())}),
       {{PDF_E_VALPROHIB, "Pattern"}},
       PdfReference},
  });

  // The colorants in conflict are also listed in the results, by name without the slash, apart
  // from the finding that the row above expects.
  CValidation conflict;
  conflict.Run(twoReds);
  EXPECT_EQ(conflict.validator.GetResults().colorantConflicts, std::vector<std::u16string>{u"Red"});
  // Nine colorants break the limit of 8 in part 1 but keep within the 32 of part 2. The validation
  // then hints that a later part would accept the file.
  CValidation upgrade;
  upgrade.Run(nineColorants);
  EXPECT_TRUE(upgrade.validator.GetResults().upgradeHint);
}

// Most rows select a single state through WithState; the last ones test operators of the content
// in the same table.
TEST(GraphicsRules, GraphicsState) {
  // These are the entries of a sound halftone of type 1 without the brackets around them, so that
  // a row can add a TransferFunction to the same dictionary.
  const std::string screen = "/HalftoneType 1/Frequency 60/Angle 45/SpotFunction/Round";
  // In the row of misplaced functions, Cyan is a primary colorant and must not have a
  // TransferFunction, Spot is none and must have one, and Gray refers to the halftone stream in
  // object 6, which adds the findings on its type and name. An opacity of 0.9999999 counts as 1 in
  // part 1, and of the array of Multiply and Odd only the unknown name is reported.
  ExpectCases({
      {"transfer",
       WithState("/TR/Identity/TR2/Identity"),
       {{PDF_W_KEYPROHIB, "'TR'"}, {PDF_W_KEYPROHIB, "'TR2'"}},
       RenderingHints},
      {"harmless", WithState("/TR2/Default/BM/Compatible/CA 0.9999999/SMask/None", ePDFA1b)},
      // ISO 19005-1, 6.4: the value is one of the names, even where readers blend normally with an array.
      {"blend modes in part 1",
       WithState("/BM[/Normal/Multiply]", ePDFA1b),
       {{PDF_W_VALREQ, "BM is an array but must be Normal or Compatible"}},
       Transparency},
      {"transparency in part 1",
       WithState("/BM/Multiply/ca 0.5/SMask<<>>", ePDFA1b),
       {{PDF_W_VALREQ, "BM is Multiply"}, {PDF_W_VALREQ, "ca is 0.5"}, {PDF_W_VALREQ, "a dictionary"}},
       Transparency},
      {"blend mode", WithState("/BM[/Multiply/Odd]"), {{PDF_E_VALREQ, "BM is Odd"}}, Transparency},
      {"halftone stream",
       WithState("/HT 6 0 R", ePDFA2b, {Stream("/HalftoneType 6/HalftoneName(n)")}),
       {{PDF_W_VALREQ, "HalftoneType is 6"}, {PDF_W_KEYPROHIB, "HalftoneName"}},
       RenderingHints},
      {"halftone names", WithState("/HT/Default")},
      {"halftone of another name", WithState("/HT/Round", ePDFA2b), {{PDF_W_VALREQ, "HT is Round"}}, RenderingHints},
      // ISO 19005-2, 6.2.5: a transfer function only where ISO 32000-1 asks for one, in the component of a colorant
      // that is not a primary one.
      {"halftone with a transfer function",
       WithState("/HT<<" + screen + "/TransferFunction/Identity>>"),
       {{PDF_W_KEYPROHIB, "TransferFunction"}},
       RenderingHints},
      {"halftone components",
       WithState("/HT<</HalftoneType 5/Default<<" + screen + "/TransferFunction/Identity>>/Spot<<" + screen +
                 "/TransferFunction/Identity>>/Black<<" + screen + ">>>>")},
      {"halftone components, with transfer functions misplaced",
       WithState("/HT<</HalftoneType 5/Default<<" + screen + ">>/Cyan<<" + screen +
                     "/TransferFunction/Identity>>/Spot<<" + screen + ">>/Gray 6 0 R>>",
                 ePDFA2b, {Stream("/HalftoneType 6/HalftoneName(n)")}),
       {{PDF_W_KEYPROHIB, "TransferFunction"},
        {PDF_W_KEYREQ, "TransferFunction"},
        {PDF_W_VALREQ, "HalftoneType is 6"},
        {PDF_W_KEYPROHIB, "HalftoneName"}},
       RenderingHints},
      {"luminosity mask",
       WithState("/SMask<</S/Luminosity/G 6 0 R>>", ePDFA2b, {Form("/Group<</S/Transparency>>", "0 0 0 1 k")}),
       {{PDF_E_KEYREQ, "CS"}, {PDF_W_DEVCOLOR, "CMYK"}},
       {PdfReference, DeviceColor}},
      {"intent", {.content = "/perceptual ri"}, {{PDF_E_VALREQ, "RenderingIntent"}}, RenderingHints},
      // ISO 19005-2, 6.2.2: no operator beyond ISO 32000-1, also where a word only begins like one.
      {"undefined operator", {.content = "0 0 9 9 re fill"}, {{PDF_E_OPERATOR}}, PdfReference},
      // Even between BX and EX, which have readers ignore it, and also where it is a keyword such as rl.
      {"undefined operator between BX and EX", {.content = "BX 0 0 9 9 re fill EX"}, {{PDF_E_OPERATOR}}, PdfReference},
      {"keyword between BX and EX", {.content = "BX 1 2 rl EX"}, {{PDF_E_OPERATOR}}, PdfReference},
      {"28 levels", {.content = Repeated("q ", 28) + Repeated("Q ", 28)}},
      {"30 levels", {.content = Repeated("q ", 30) + Repeated("Q ", 30)}, {{PDF_E_QNESTING}}, PdfReference},
  });
}

// PDF_W_IMPLCCONV is expected where three things meet: painting in an ICCBased CMYK space,
// overprint switched on for that kind of painting, and an overprint mode other than 0.
TEST(GraphicsRules, OverprintWithICCBasedCMYK) {
  // The state and the final painting operator are what varies. By default overprint is on for
  // filling only, through op, so S paints without it and gives no finding.
  const auto painting = [](const std::string& content, const std::string& state = "/OPM 1/op true") {
    // DefaultCMYK turns the operators k and K into uses of the ICCBased space in object 6. Both
    // colours are set, so that filling and stroking start from the same conditions, and gs comes
    // first so that the state is in force for the path. The profile of the output intent is object
    // 7.
    return WithIntent({.resources = "/ColorSpace<</DefaultCMYK[/ICCBased 6 0 R]>>/ExtGState<</G<<" + state + ">>>>",
                       .content = "/G gs 0 0 0 1 k 0 0 0 1 K 0 0 9 9 re " + content,
                       .objects = {Stream("/N 4", CmykProfile())}});
  };
  ExpectCases({
      {"fill", painting("f"), {{PDF_W_IMPLCCONV}}, PdfReference},
      {"stroke", painting("S")},
      // Without op, OP sets the overprint of filling too.
      {"fill with OP alone", painting("f", "/OPM 1/OP true"), {{PDF_W_IMPLCCONV}}, PdfReference},
      {"fill with OP and op false", painting("f", "/OPM 1/OP true/op false")},
      // A mode other than 0 and 1 is taken for the nonzero one.
      {"mode 2", painting("f", "/OPM 2/op true"), {{PDF_W_IMPLCCONV}}, PdfReference},
      {"mode 0", painting("f", "/OPM 0/op true")},
  });
}

// Covers the entries of the page dictionary and the question whether a page with transparency has
// a space to blend in, which its group or an output intent can give it.
TEST(GraphicsRules, Pages) {
  // The opacity of 0.5 makes the page transparent, and the argument supplies its group or none.
  // There is no output intent, so without a space in the group the page has no blending space; one
  // row wraps the sample in WithIntent to show that this is enough.
  const auto transparent = [](std::string group) {
    return CSample{.page = std::move(group), .resources = "/ExtGState<</G<</ca 0.5>>>>", .content = "/G gs"};
  };
  // The modes follow BM directly and must bring their own delimiter, either the slash of a name or
  // the bracket of an array. The page has neither a group nor an intent, so PDF_W_DEFBLENDCS tells
  // whether a mode was taken for transparency.
  const auto blending = [](const std::string& modes) {
    return CSample{.resources = "/ExtGState<</G<</BM" + modes + ">>>>", .content = "/G gs"};
  };
  // A crop box 2 units wide is refused in part 2 and accepted in part 1, and a width of 14400 is
  // still accepted. In the last rows the group is not one of transparency: its Lab space is then
  // no blending space and passes, but DeviceCMYK in it still counts as a use of a device colour.
  ExpectCases({
      {"narrow box", {.page = "/CropBox[0 0 2 9]"}, {{PDF_W_PAGEBOX, "CropBox"}}, PdfReference},
      {"narrow box in part 1", {.compliance = ePDFA1b, .page = "/CropBox[0 0 2 9]/PresSteps<<>>"}},
      {"widest box", {.page = "/MediaBox[0 0 14400 9]"}},
      {"entries",
       {.page = "/AA<<>>/PresSteps<<>>"},
       {{PDF_W_KEYPROHIB, "'AA'"}, {PDF_W_KEYPROHIB, "PresSteps"}},
       {Actions, PdfReference}},
      {"actions in part 1",
       {.compliance = ePDFA1b, .page = "/AA<</O<</S/URI/URI(a)>>/C<</S/JavaScript>>>>"},
       {{PDF_W_VALPROHIB, "JavaScript"}},
       Actions},
      {"group in part 1",
       {.compliance = ePDFA1b, .page = "/Group<</S/Transparency>>"},
       {{PDF_W_VALPROHIB, "Transparency"}},
       Transparency},
      {"no blending space", transparent(""), {{PDF_W_DEFBLENDCS}}, DeviceColor},
      // Readers blend with Compatible, and with modes after a first Normal, as with Normal, but validators take them
      // for transparency.
      {"blend mode", blending("/Screen"), {{PDF_W_DEFBLENDCS}}, DeviceColor},
      {"blend mode Compatible", blending("/Compatible"), {{PDF_W_DEFBLENDCS}}, DeviceColor},
      {"blend modes after Normal", blending("[/Normal/Screen]"), {{PDF_W_DEFBLENDCS}}, DeviceColor},
      {"blend mode Normal", blending("/Normal")},
      {"blend mode Normal alone in an array", blending("[/Normal]")},
      {"intent as blending space", WithIntent(transparent(""))},
      {"blending space", transparent("/Group<</S/Transparency/CS" + kCalGray + ">>")},
      {"Lab", transparent("/Group<</S/Transparency/CS" + kLab + ">>"), {{PDF_E_BLENDCS}}, {PdfReference, DeviceColor}},
      {"group of another subtype", {.page = "/Group<</S/Foo/CS/DeviceCMYK>>"}, {{PDF_W_DEVCOLOR, "CMYK"}}, DeviceColor},
      {"group of another subtype in Lab", {.page = "/Group<</S/Foo/CS" + kLab + ">>"}},
  });
}

// Object 6 of the file, as CCompleteImages sees it; the validation keeps the file open.
std::optional<CCompleteImages::CKey> KeyOfImage(CValidation& validation, const std::string& image) {
  // Opening the file is enough, as the key is made from the object and needs no validation.
  // Painting makes the image object 6. A file that does not open gives nullopt, as an image
  // without a key does.
  if (!validation.Open(Build(Painting({image})), ePDFA2b)) return std::nullopt;
  return CCompleteImages::KeyOf(validation.document.GetFile()->GetObject(6));
}

// Joins the parts of a key into one string, so that keys can be compared at once and show up
// readably in a failure. The data are a part of it, and the test below uses the length of the
// string to see how much of them the key holds.
std::string TextOf(const std::optional<CCompleteImages::CKey>& key) {
  return key ? std::to_string(key->checksStructure) + '|' + key->facts + '|' + key->data : "none";
}

// Two images may have the same key only if decoding them does the same work. The test varies the
// surroundings of an image, which must not change the key, and then what the decoders read, which
// must.
TEST(GraphicsRules, ImageKeysFollowWhatTheDecodersRead) {
  // The filter is ASCIIHexDecode, so the data of these images are hexadecimal digits closed by the
  // end mark. The parameters are there to be changed in one of the cases below: they belong to the
  // key even though the predictor means nothing to this filter.
  const std::string flate = kGray + "/Filter/ASCIIHexDecode/DecodeParms<</Predictor 1>>";
  // The four digits decode to the two bytes that an image of 2 by 1 gray pixels needs.
  const std::string data = "6162>";
  CValidation first, second;
  const std::string key = TextOf(KeyOfImage(first, Image(flate, data)));
  // Without this check the comparison below would also hold if neither image had a key, since both
  // would then read "none".
  ASSERT_NE(key, "none");
  // Another file, and the image under another number with other entries around it.
  EXPECT_EQ(TextOf(KeyOfImage(second, Image(flate + "/Interpolate false/Name/I", data))), key);

  // The image with another width swaps 2 by 1 for 1 by 2. It needs as many bytes as before, so the
  // dimensions themselves have to be in the key to tell the two apart.
  const std::pair<std::string, std::string> others[] = {
      {"data", Image(flate, "6163>")},
      {"parameters", Image(kGray + "/Filter/ASCIIHexDecode/DecodeParms<</Predictor 2>>", data)},
      {"width", Stream("/Subtype/Image/Width 1/Height 2" + flate, data)},
      {"colour space", Image("/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/ASCIIHexDecode", data)},
  };
  // Each image is opened through a validation of its own, which keeps its file open while the key
  // is in use.
  for (const auto& [name, image] : others) {
    CValidation validation;
    EXPECT_NE(TextOf(KeyOfImage(validation, image)), key) << name;
  }
  // Large data are known by their first bytes, and compared whole when they are recalled.
  const std::string large(140000, '6');
  // The two images have 140000 equal digits and differ in the one after them, far beyond the bytes
  // that the key holds.
  CValidation largeFirst, largeSecond;
  const std::string largeKey = TextOf(KeyOfImage(largeFirst, Image(flate, large + "0>")));
  // The key is shorter than the data, so it cannot hold them whole.
  EXPECT_LT(largeKey.size(), large.size());
  // Equal keys are what is wanted here, although the data differ. A key is therefore no proof that
  // two large images are the same, and whoever recalls one has to compare the data as well.
  EXPECT_EQ(TextOf(KeyOfImage(largeSecond, Image(flate, large + "1>"))), largeKey);
  // Data of up to 64 KB are held whole.
  for (const size_t size : {65536, 65537}) {
    CValidation validation;
    // The end mark takes one byte, so size - 1 digits give data of exactly size bytes.
    const size_t keySize = TextOf(KeyOfImage(validation, Image(flate, std::string(size - 1, '6') + ">"))).size();
    // A key that holds the data whole is longer than they are, because the other parts come on
    // top. That must be so at 65536 bytes and no longer at 65537.
    EXPECT_EQ(keySize > size, size == 65536) << size;
  }

  // The globals of JBIG2 data lie in another object, so the image's own entries and data do not
  // determine the result, and the image gets no key at all.
  CValidation globals;
  EXPECT_EQ(TextOf(KeyOfImage(globals, Image(kGray + "/Filter/JBIG2Decode/DecodeParms<</JBIG2Globals 7 0 R>>"))),
            "none");
  // Decoding completes the dictionary of a stencil mask, which the rules of masks then read.
  for (const std::string_view filter : {"/JPXDecode", "[/ASCIIHexDecode/JPXDecode]"}) {
    // The second filter array has JPXDecode behind another filter, so looking at the first filter
    // alone would not be enough.
    CValidation mask;
    const std::string entries = "/Subtype/Image/Width 1/Height 1/ImageMask true/Filter" + std::string(filter);
    EXPECT_EQ(TextOf(KeyOfImage(mask, Stream(entries, data))), "none") << filter;
  }
  // This is the same stencil mask without JPXDecode, and it has a key. What rules out the two
  // above is the filter together with the mask, not the mask alone.
  CValidation mask;
  EXPECT_NE(
      TextOf(KeyOfImage(mask, Stream("/Subtype/Image/Width 1/Height 1/ImageMask true/Filter/ASCIIHexDecode", data))),
      "none");
}

// A validation that shares what it found with the next one, as the analyses of a conversion do.
TEST(GraphicsRules, OnlyImagesDecodedWholeWithoutReportsAreRemembered) {
  // It is declared before the lambdas and outlives the validations made in them, which are given a
  // pointer to it.
  CCompleteImages images;
  // Validates the image in a new file with a new validator, so that the shared memory is all that
  // passes from one call to the next. It returns the codes of the findings in their order.
  const auto validate = [&](const std::string& image) {
    CValidation validation;
    // The memory has to be set before the run, during which the images are looked up and
    // remembered.
    validation.validator.SetCompleteImages(&images);
    validation.Run(Painting({image}));
    std::vector<uint32_t> codes;
    for (const CErrorRecord* finding : validation.Findings()) codes.push_back(finding->code);
    return codes;
  };
  // Asks the memory directly, without a validation. The key is dereferenced unchecked, so this is
  // for images that have one; the local validation keeps the file of the key open until Recall has
  // returned.
  const auto recall = [&](const std::string& image) {
    CValidation validation;
    return images.Recall(*KeyOfImage(validation, image));
  };

  // The image needs two bytes and has one.
  const std::string shortImage = Image(kGray, "a");
  EXPECT_THAT(validate(shortImage), testing::ElementsAre(PDF_E_IMAGEDATA));
  EXPECT_EQ(recall(shortImage), std::nullopt);
  // The second validation must report the short data again. Had the image been remembered as
  // complete, it would not be decoded and the finding would be lost.
  EXPECT_THAT(validate(shortImage), testing::ElementsAre(PDF_E_IMAGEDATA));

  // These data cannot be inflated. The check below asks for some finding and leaves open which,
  // since what matters is that a reported image is not remembered.
  const std::string damaged = Image(kGray + "/Filter/FlateDecode", "\x78\x9c\xff\xff");
  EXPECT_FALSE(validate(damaged).empty());
  EXPECT_EQ(recall(damaged), std::nullopt);

  EXPECT_THAT(validate(Image(kGray)), testing::IsEmpty());
  // What is remembered is the count of decoded bytes: 2 by 1 pixels of one byte each give 2.
  EXPECT_EQ(recall(Image(kGray)), 2);
  // This run can use what the first one remembered, and must come to the same result.
  EXPECT_THAT(validate(Image(kGray)), testing::IsEmpty());
}

// Two large images whose keys are the same, as their first bytes are.
std::string LargeImage(char lastDigit) {
  // The 139999 sixes and the last digit make 140000 digits, hence 70000 bytes, one for each pixel
  // of the single row. That is beyond the 64 KB up to which a key holds the data, and the digit
  // that varies is the very last one.
  return Stream("/Subtype/Image/Width 70000/Height 1" + kGray + "/Filter/ASCIIHexDecode",
                std::string(139999, '6') + lastDigit + '>');
}

TEST(GraphicsRules, LargeImagesAreRecalledOnlyWithTheirOwnBytes) {
  // The memory lives outside the block below, so it survives the validation that fills it.
  CCompleteImages images;
  {
    CValidation validation;
    validation.validator.SetCompleteImages(&images);
    validation.Run(Painting({LargeImage('0')}));
    // Without findings the image counts as complete and is remembered, which the rest of the test
    // depends on.
    EXPECT_THAT(validation.Findings(), testing::IsEmpty());
  }
  // The file that was validated is closed, and its data are still compared.
  for (const auto& [digit, known] : {std::pair{'0', std::optional<int64_t>(70000)}, {'1', std::nullopt}}) {
    // The image is looked up from a newly built file. Its key is the same for both digits, so the
    // last byte of the data has to decide: the digit 0 recalls the 70000 bytes, and the digit 1
    // recalls nothing.
    CValidation validation;
    EXPECT_EQ(images.Recall(*KeyOfImage(validation, LargeImage(digit))), known) << digit;
  }
}

// A file that changes after its image was decoded: the same bytes under the window no longer stand for what was read.
TEST(GraphicsRules, LargeImagesOfAFileThatChangedAreNotRecalled) {
  // The file is built here as a string, since the test must know where in it the digits of the
  // image lie.
  const std::string pdf = Build(Painting({LargeImage('0')}));
  const size_t data = pdf.find(std::string(139999, '6') + "0>");
  // A failed search would make the position of the write below meaningless, so the test stops
  // here.
  ASSERT_NE(data, std::string::npos);
  // The round without a change is the control: it shows that the image is recalled through this
  // stream at all, so that the nullopt of the other round is due to the change.
  for (const bool changes : {false, true}) {
    CCompleteImages images;
    // The test keeps the stream itself, because it writes to it after the validation that read it
    // has gone.
    const auto input = ZEB::MakeObject<ZEB::CMemoryStream>(pdf);
    {
      CValidation validation;
      validation.validator.SetCompleteImages(&images);
      // Both steps are called directly, in this order, on the stream that the test holds. The
      // image is remembered along the way, so a failure of either would leave nothing to recall.
      ASSERT_TRUE(validation.validator.Analyze(input, {}, ePDFA2b) && validation.validator.Complete());
    }
    if (changes) {
      // The last digit follows the 139999 sixes, so it stands at that distance from the start of
      // the data.
      ASSERT_TRUE(input->Seek(static_cast<int64_t>(data + 139999)));
      // One byte is overwritten in place, the digit 0 by 1, so the length of the file and the
      // offsets in it stay valid.
      ASSERT_EQ(input->Write(ZEB::AsBytes("1")), 1u);
    }
    CValidation validation;
    const std::optional<int64_t> known = changes ? std::nullopt : std::optional<int64_t>(70000);
    // After the change the lookup uses the image that ends in 1, which matches the bytes now in
    // the stream. It must fail all the same: what was remembered belongs to the bytes that were
    // decoded, and those ended in 0.
    EXPECT_EQ(images.Recall(*KeyOfImage(validation, LargeImage(changes ? '1' : '0'))), known) << changes;
  }
}

// Data that are no plain range of a file, such as decrypted ones, are known by their digest.
TEST(GraphicsRules, LargeImagesHeldInMemoryAreRecalledByTheirDigest) {
  CCompleteImages images;
  CValidation held;
  // The file is opened but not validated, since the test puts the image into the memory by hand.
  ASSERT_TRUE(held.Open(Build(Painting({LargeImage('0')})), ePDFA2b));
  const CObjectPtr image = held.document.GetFile()->GetObject(6);
  // The stream of the image is replaced by one in memory with the same encoded bytes, so the data
  // are no longer a range of the opened file. Filter and dimensions stay in the dictionary and
  // still apply.
  image.SetStreamObject(MakeStreamObject(ZEB::MakeObject<ZEB::CMemoryStream>(std::string(139999, '6') + "0>")));
  // The key is made after the replacement, so that it describes the data held in memory.
  const std::optional<CCompleteImages::CKey> key = CCompleteImages::KeyOf(image);
  ASSERT_TRUE(key);
  // The count is the one that decoding would give, 70000 bytes. The image is passed along with the
  // key, because for large data the key alone does not identify it.
  images.Remember(*key, image, 70000);
  for (const auto& [digit, known] : {std::pair{'0', std::optional<int64_t>(70000)}, {'1', std::nullopt}}) {
    CValidation validation;
    // The lookup comes from an ordinary file, so data of a file are matched against data that were
    // held in memory. The last byte still decides.
    EXPECT_EQ(images.Recall(*KeyOfImage(validation, LargeImage(digit))), known) << digit;
  }
}

// Covers image XObjects and inline images together, because some rules differ: abbreviated names
// are usual inline and reported in an XObject.
TEST(GraphicsRules, Images) {
  // Where a row has two images, object 6 is painted and object 7 is its soft mask or mask. The row
  // with CR LF passes the length of 43 explicitly, since its compressed data contain zero bytes at
  // which a plain C string would end. The interpolated inline image has no output intent, which
  // explains its second finding.
  ExpectCases({
      {"sound", Painting({Image(kGray + "/SMask 7 0 R"), Image(kGray)})},
      {"forbidden entries",
       Painting({Image(kGray + "/Alternates[]/OPI<<>>/Interpolate true")}),
       {{PDF_W_KEYPROHIB, "Alternates"}, {PDF_W_KEYPROHIB, "OPI"}, {PDF_W_VALREQ, "Interpolate"}},
       {Alternates, ExternalContent, RenderingHints}},
      {"short data", Painting({Image(kGray, "a")}), {{PDF_E_IMAGEDATA, "2 is different"}}, FileFormat},
      {"abbreviations",
       Painting({Image("/ColorSpace/G/BPC 8")}),
       {{PDF_W_ABBREV, "G"}, {PDF_W_ABBREV, "BPC"}},
       PdfReference},
      {"soft mask in part 1",
       Painting({Image(kGray + "/SMask 7 0 R"), Image(kGray)}, ePDFA1b),
       {{PDF_W_VALREQ, "an image"}},
       Transparency},
      {"soft mask space",
       Painting({Image(kGray + "/SMask 7 0 R"), Image("/BitsPerComponent 8/ColorSpace" + kCalGray)}),
       {{PDF_E_VALREQ, "CalGray but must be DeviceGray"}},
       PdfReference},
      {"sixteen bits in part 1",
       Painting({Image("/ColorSpace/DeviceGray/BitsPerComponent 16", "aabb")}, ePDFA1b),
       {{PDF_W_VALREQ, "BitsPerComponent is 16"}},
       PdfReference},
      {"sixteen bits in part 2", Painting({Image("/ColorSpace/DeviceGray/BitsPerComponent 16", "aabb")})},
      {"twelve bits in part 2",
       Painting({Image("/ColorSpace/DeviceGray/BitsPerComponent 12", "aabb")}),
       {{PDF_W_VALREQ, "BitsPerComponent is 12 but must be 1, 2, 4, 8 or 16"}},
       PdfReference},
      {"deep stencil", Painting({Image("/ImageMask true/BitsPerComponent 8")}), {{PDF_W_INCONSISTENCY}}, PdfReference},
      {"mask that is none",
       Painting({Image(kGray + "/Mask 7 0 R"), Image(kGray)}),
       {{PDF_W_INCONSISTENCY, "referring image"}},
       PdfReference},
      {"inline", WithIntent({.content = "BI/W 1/H 1/BPC 8/CS/RGB ID abc EI"})},
      {"inline, with CR LF before its data",
       WithIntent({.content = std::string("BI/W 1/H 1/BPC 8/CS/G/F/Fl ID\r\n\x78\x9CK\x04\0\0b\0b EI", 43)})},
      {"inline, interpolated",
       {.content = "BI/W 1/H 1/BPC 8/CS/G/I true ID a EI"},
       {{PDF_W_VALREQ, "Interpolate"}, {PDF_W_DEVCOLOR}},
       {RenderingHints, DeviceColor}},
      {"inline, sixteen bits in part 1",
       WithIntent({.compliance = ePDFA1b, .content = "BI/W 1/H 1/BPC 16/CS/RGB ID abcdef EI"}),
       {{PDF_W_VALREQ, "BitsPerComponent is 16"}},
       PdfReference},
      {"inline, without a colour space",
       WithIntent({.content = "BI/W 1/H 1/BPC 8 ID a EI"}),
       {{PDF_E_KEYREQ, "ColorSpace"}},
       PdfReference},
      {"inline mask, without a colour space", WithIntent({.content = "0 g BI/W 1/H 1/IM true ID a EI"})},
      {"inline length",
       {.compliance = ePDF20, .content = "BI/W 1/H 1/BPC 8/CS/G/L 2 ID a EI"},
       {{PDF_E_VALREQ, "L is 2 but must be 1"}},
       PdfReference},
      // ISO 19005-2, 6.1.10: not even the identity Crypt filter, which part 1 leaves alone.
      {"inline, through the Crypt filter",
       WithIntent({.content = "BI/W 1/H 1/BPC 8/CS/RGB/F/Crypt ID abc EI"}),
       {{PDF_W_KEYPROHIB, "Crypt"}},
       PdfReference},
      {"inline, through the Crypt filter in part 1",
       WithIntent({.compliance = ePDFA1b, .content = "BI/W 1/H 1/BPC 8/CS/RGB/F/Crypt ID abc EI"})},
      // ISO 32000-1, 8.9.5.1: a Pattern space gives samples no colour.
      {"pattern space",
       Painting({Image("/BitsPerComponent 8/ColorSpace/Pattern")}),
       {{PDF_E_VALPROHIB, "Pattern"}},
       PdfReference},
      {"inline, pattern space",
       WithIntent(
           {.resources = "/ColorSpace<</P[/Pattern" + kCalGray + "]>>", .content = "BI/W 1/H 1/BPC 8/CS/P ID a EI"}),
       {{PDF_E_VALPROHIB, "Pattern"}},
       PdfReference},
  });
}

TEST(GraphicsRules, InlineJpegDataEndAtTheirEndMarker) {
  // The input is a PGM image of one gray pixel, which gives a JPEG file of one component to match
  // the DeviceGray of the inline image.
  std::string jpeg = Support::OutputOf("cjpeg", "P5 1 1 255 a");
  // This is a comment segment. Its length field of 0x402, or 1026, counts its own two bytes and
  // the 1024 bytes of text, which are 256 times the four characters. The text is full of white
  // space and letters, much like the operators of a content stream.
  const std::string comment = "\xFF\xFE\x04\x02" + Repeated("a b ", 0x100);
  // The last two bytes of a JPEG file are its end marker, so the comment goes in right before them
  // and still belongs to the data.
  jpeg.insert(jpeg.size() - 2, comment);
  // No finding is expected: the data must be followed to their end marker, and the words in the
  // comment must not be read as content.
  ExpectCases({{"comment", WithIntent({.content = "BI/W 1/H 1/BPC 8/CS/G/F/DCT ID\r\n" + jpeg + "\nEI"})}});
}

// ISO 19005-2, 6.2.2: readers that end inline data at the first EI set off by white space, where a value or an
// operator follows, meet the rest of the data and the true EI as operators that content may not hold.
TEST(GraphicsRules, InlineDataThatOtherReadersEndEarlierHoldOperators) {
  // The image takes eight bytes, one for each pixel, so data such as "abcde EI" fill it, and the
  // real EI is the one after the line feed. An EI within the data is thus part of the samples for
  // a reader that counts them.
  const auto inlineImage = [](const std::string& data) {
    return WithIntent({.content = "BI/W 8/H 1/BPC 8/CS/G ID " + data + "\nEI"});
  };
  // The rows of the first half all expect this one finding, whatever it is that follows the early
  // EI.
  const std::vector<CExpectedFinding> ended = {{PDF_E_OPERATOR}};
  // From the row of the EI run into a string on, no finding is expected: the EI is not set off by
  // white space, or what follows it is no complete value or operator, as with an open array, a
  // broken string, a mere word or binary bytes. The data with binary bytes give their length
  // because of the zero among them.
  ExpectCases({
      {"EI before the end of the data", inlineImage("abcde EI"), ended, PdfReference},
      {"EI before a number", inlineImage("a EI 0 w"), ended, PdfReference},
      {"EI before EI", inlineImage(" EI EI "), ended, PdfReference},
      {"EI at the start, before an operator", inlineImage("EI  Q   "), ended, PdfReference},
      {"EI before a string", inlineImage("a EI (x)"), ended, PdfReference},
      {"EI before an array", inlineImage("a EI [1]"), ended, PdfReference},
      {"EI before a dictionary", inlineImage(" EI <<>>"), ended, PdfReference},
      {"EI before a hexadecimal string", inlineImage("a EI <0>"), ended, PdfReference},
      {"EI before a name set off by white space", inlineImage("a EI /cd"), ended, PdfReference},
      {"EI before true", inlineImage(" EI true"), ended, PdfReference},
      {"EI before a comment and a number", inlineImage("EI\n%\n0 w"), ended, PdfReference},
      {"EI run into a string", inlineImage("ab EI(x)")},
      {"EI run into a comment", inlineImage("a EI%\n0 ")},
      {"EI before an array that the data do not close", inlineImage("ab EI [ ")},
      {"EI before a broken hexadecimal string", inlineImage("a EI <zz")},
      {"EI before a word", inlineImage("ab EI cd")},
      {"EI before a name", inlineImage("ab EI/cd")},
      {"EI before binary bytes", inlineImage(std::string("ab EI\0\1\2", 8))},
      {"EI run into a letter", inlineImage("ab EIx 0 ")},
      {"EI without white space before it", inlineImage("abxEI 0 ")},
  });
}

// ISO 32000-1, 8.9.5: JPEG 2000 data bring their own colour space, so the dictionary needs none.
TEST(GraphicsRules, JPEG2000ImagesNeedNoColorSpace) {
  const Support::CTempDir folder;
  // The image has two pixels by one in RGB, six bytes in all. It goes through PNG, which the
  // compressor reads in the next step.
  Support::OutputOf("pamtopng > " + folder.Path("in.png"), "P6 2 1 255 abcdef");
  // The option -n 1 asks for a single resolution, so an image this small need not be split into
  // levels.
  Support::OutputOf("opj_compress -n 1 -i " + folder.Path("in.png") + " -o " + folder.Path("out.jp2"));
  const std::string data = folder.Read("out.jp2");
  // The inline image has the same data written as hexadecimal digits, so that no binary bytes
  // stand in the content, and ASCIIHexDecode comes first in its filters to undo that. The finding
  // is on JPXDecode alone and not on a missing ColorSpace.
  ExpectCases({
      {"JPEG 2000", Painting({Image("/Filter/JPXDecode", data)})},
      {"other data", Painting({Image("/BitsPerComponent 8", "abcdef")}), {{PDF_E_KEYREQ, "ColorSpace"}}, PdfReference},
      // PDF/A forbids the filter inline, but the data still bring their colour space.
      {"inline",
       WithIntent({.content = "BI/W 2/H 1/F[/AHx/JPXDecode] ID " + ZEB::ToHex(ZEB::AsBytes(data)) + "> EI"}),
       {{PDF_W_KEYPROHIB, "JPXDecode"}},
       PdfReference},
  });

  // The sRGB of the data defines their colours, which need no output intent; the device space named in the dictionary
  // overrides it and needs one, as does the CMYK of other data.
  CSample painting = Painting({});
  // Painting puts nothing but the output intent into the catalog, so clearing it takes the intent
  // away.
  painting.catalog.clear();
  // Works on a copy, so that each case starts from the same sample. The image replaces the
  // leftover profile as object 6, which is the one that the page paints.
  const auto without = [&](const std::string& image) {
    CSample sample = painting;
    sample.objects = {image};
    return sample;
  };
  std::string cmyk = data;
  // In a JP2 file the name colr is followed by three bytes for method, precedence and
  // approximation, and then by the colour space as a number of four bytes with the highest first.
  // The byte at 4 + 6 after the start of the name is the last of that number, and 12 stands for
  // CMYK.
  cmyk.replace(cmyk.find("colr") + 4 + 6, 1, 1, 12);
  // An image that names no space of its own is judged by the one in its data, so the sRGB of the
  // unchanged data passes without an intent. The row with the changed data expects a device colour
  // again, and the finding names DeviceRGB.
  ExpectCases({
      {"without an output intent", without(Image("/Filter/JPXDecode", data))},
      {"under an array of one filter", without(Image("/Filter[/JPXDecode]", data))},
      {"under DeviceRGB",
       without(Image("/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/JPXDecode", data)),
       {{PDF_W_DEVCOLOR, "DeviceRGB"}},
       DeviceColor},
      {"CMYK on RGB data", without(Image("/Filter/JPXDecode", cmyk)), {{PDF_W_DEVCOLOR, "DeviceRGB"}}, DeviceColor},
  });
}

TEST(GraphicsRules, XObjects) {
  // In the row of borrowed resources, the form has none and paints X, which it finds in the
  // resources of the page and which is the form itself. That gives two findings, one for the
  // borrowing and one for the recursion. A matrix with a number too many is accepted, while a box
  // with one too few is not.
  ExpectCases({
      {"forbidden entries",
       Painting({Form("/OPI<<>>/Subtype2/PS/Ref<<>>")}),
       {{PDF_W_KEYPROHIB, "OPI"}, {PDF_W_KEYPROHIB, "Subtype2 with PS"}, {PDF_W_KEYPROHIB, "Ref"}},
       {ExternalContent, PostScript}},
      {"PostScript", Painting({Stream("/Subtype/PS")}), {{PDF_E_VALREQ, "Form or Image"}}, PdfReference},
      {"no subtype", Painting({Stream("/BBox[0 0 9 9]")}), {{PDF_E_KEYREQ, "Subtype"}}, PdfReference},
      {"long matrix", Painting({Form("/Matrix[1 0 0 1 0 0 0]")})},
      {"short box",
       Painting({Stream("/Subtype/Form/BBox[0 0 9]")}),
       {{PDF_E_ARRAYSIZE, "BBox array has 3"}},
       PdfReference},
      {"unknown name", {.content = "/Y Do"}, {{PDF_E_UNKXOBJ, "Y"}}, PdfReference},
      {"borrowed resources",
       Painting({Form("", "/X Do")}),
       {{PDF_W_NORES}, {PDF_E_RECURXOBJ, "X"}},
       {PdfReference, FileFormat}},
  });
}

// ISO 19005-2, 6.2.2: a property list that marked content names is a resource of the content as a font is, and
// content that borrows it from the page has no resources of its own.
TEST(GraphicsRules, ANamedPropertyListIsBorrowedOnlyByContentWithoutResources) {
  // P is a property list written in place and L one in object 7, the layer, so direct and indirect
  // values are both covered.
  const std::string lists = "/XObject<</X 6 0 R>>/Properties<</P<</A 1>>/L 7 0 R>>";
  // The page paints the form and has both lists in its resources. Whether the form may use them
  // depends on its own Resources entry, which each case writes or leaves out.
  const auto drawing = [&lists](const std::string& form, TPDFCompliance compliance = ePDFA2b) {
    return CSample{.compliance = compliance,
                   // PDF/A-1 has no layers.
                   .catalog = compliance == ePDFA1b ? "" : "/OCProperties<</OCGs[7 0 R]/D<</Name(D)/Order[7 0 R]>>>>",
                   .resources = lists,
                   .content = "/X Do",
                   .objects = {form, "<</Type/OCG/Name(L)>>"}};
  };
  // A list written into the operator itself is no named resource, so it borrows nothing. A name
  // that neither the form nor the page defines is reported as missing and not as borrowed. In the
  // last row the first page, with resources of its own, misses P, and the second page finds it in
  // those of the page tree and is reported for inheriting them.
  ExpectCases({
      {"sequence", drawing(Form("", "/Span/P BDC EMC")), {{PDF_W_NORES}}, PdfReference},
      {"point", drawing(Form("", "/Span/P DP")), {{PDF_W_NORES}}, PdfReference},
      {"layer", drawing(Form("", "/OC/L BDC EMC")), {{PDF_W_NORES}}, PdfReference},
      {"PDF/A-1", drawing(Form("", "/Span/P BDC EMC /Span/P DP"), ePDFA1b)},
      {"resources of its own", drawing(Form("/Resources<</Properties<</P<</B 1>>>>>>", "/Span/P BDC EMC"))},
      {"inline list", drawing(Form("", "/Span<</A 1>>BDC EMC"))},
      {"name that nothing defines",
       drawing(Form("", "/Span/Q BDC EMC /Span/Q DP")),
       {{PDF_E_KEYREQ, "The key Q is"}},
       PdfReference},
      {"page", {.resources = lists, .content = "/Span/P BDC EMC", .objects = {Form(""), "<</Type/OCG/Name(L)>>"}}},
      // The first page has resources of its own, which do not answer the name.
      {"page that inherits its resources",
       {.content = "/Span/P DP",
        .objects = {"<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Contents 7 0 R>>", Stream("", "/Span/P DP")},
        .pageTree = "<</Type/Pages/Count 2/Kids[5 0 R 6 0 R]/Resources<</Properties<</P<</A 1>>>>>>>>"},
       {{PDF_E_KEYREQ, "The key P is"}, {PDF_W_NORES}},
       PdfReference},
  });
}

// ISO 32000-1, 7.8.3 and 14.6.2: the name of a BDC or DP is that of a property list of the content's own resources.
// Content with resources of its own names only those, and a name that only the page answers is, to PDF/A-2, one
// borrowed from it (ISO 19005-2, 6.2.2); on every kind of content, and for every part.
TEST(GraphicsRules, AMarkedContentNameMustAnswerAPropertyListOfTheContentsResources) {
  // The page defines P and L, which the content inside it asks for. They must not be found there
  // by content that has resources of its own.
  const std::string page = "/XObject<</X 6 0 R>>/Properties<</P<</A 1>>/L 7 0 R>>";
  // These resources define Q and nothing else, so asking for Q succeeds and asking for P or L
  // fails.
  const std::string own = "/Resources<</Properties<</Q<</A 1>>>>>>";
  const std::string layers = "/OCProperties<</OCGs[7 0 R]/D<</Name(D)/Order[7 0 R]>>>>";
  // Object 6 is the form, object 7 the layer, and object 8 a dictionary of lists for the row in
  // which the form refers to its Properties indirectly.
  const auto drawing = [&](const std::string& form, TPDFCompliance compliance = ePDFA2b) {
    return CSample{.compliance = compliance,
                   .catalog = compliance == ePDFA1b ? "" : layers,
                   .resources = page,
                   .content = "/X Do",
                   .objects = {form, "<</Type/OCG/Name(L)>>", "<</Q<</A 1>>>>"}};
  };
  // The resources belong to the font, and the procedure of its glyph, object 7, is the content
  // that they answer for.
  const std::string glyphFont =
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97"
      "/Widths[0]/Encoding<</Type/Encoding/Differences[97/a]>>/CharProcs<</a 7 0 R>>" +
      own + ">>";
  // The text is shown in mode 3, which paints nothing, so the missing output intent does not add a
  // device colour to the finding. The procedure of the glyph is read all the same.
  const CSample glyph = {.resources = "/Font<</F 6 0 R>>/Properties<</P<</A 1>>>>",
                         .content = "BT/F 9 Tf 3 Tr(a)Tj ET",
                         .objects = {glyphFont, Stream("", "0 0 d0 /Span/P BDC EMC")}};
  // Object 6 is the annotation and object 7 its normal appearance, a form with resources of its
  // own.
  const CSample appearance = {
      .page = "/Annots[6 0 R]",
      .resources = "/Properties<</P<</A 1>>>>",
      .objects = {"<</Type/Annot/Subtype/Square/F 4/Rect[0 0 9 9]/AP<</N 7 0 R>>>>", Form(own, "/Span/P BDC EMC")}};
  // The cell has its own Properties with Q alone, and P stands on the page that selects the
  // pattern.
  const CSample tiling = {.resources = "/Pattern<</T 6 0 R>>/Properties<</P<</A 1>>>>",
                          .content = "/Pattern cs /T scn",
                          .objects = {Tiling("/Properties<</Q<</A 1>>>>", "/Span/P BDC EMC")}};
  // In the row of the shared content, object 4 is the content stream of the first page, and the
  // second page, object 6, shows it again with empty resources. The first page answers P and the
  // second does not, so the content cannot be judged once for both.
  ExpectCases({
      {"sequence in a form", drawing(Form(own, "/Span/P BDC EMC")), {{PDF_E_KEYREQ, "The key P is"}}, PdfReference},
      {"point in a form", drawing(Form(own, "/Artifact/P DP")), {{PDF_E_KEYREQ, "The key P is"}}, PdfReference},
      {"layer in a form", drawing(Form(own, "/OC/L BDC EMC")), {{PDF_E_KEYREQ, "The key L is"}}, PdfReference},
      {"PDF/A-1", drawing(Form(own, "/Span/P BDC EMC"), ePDFA1b), {{PDF_E_KEYREQ, "The key P is"}}, PdfReference},
      {"form without Properties",
       drawing(Form("/Resources<<>>", "/Span/P BDC EMC")),
       {{PDF_E_KEYREQ, "The key P is"}},
       PdfReference},
      {"name of the form's own", drawing(Form(own, "/Span/Q BDC EMC /Span/Q DP"))},
      {"indirect lists of the form's own", drawing(Form("/Resources<</Properties 8 0 R>>", "/Span/Q BDC EMC"))},
      {"glyph", glyph, {{PDF_E_KEYREQ, "The key P is"}}, PdfReference},
      {"appearance", appearance, {{PDF_E_KEYREQ, "The key P is"}}, PdfReference},
      {"pattern", WithIntent(tiling), {{PDF_E_KEYREQ, "The key P is"}}, PdfReference},
      {"page without Properties", {.content = "/Span/P BDC EMC"}, {{PDF_E_KEYREQ, "The key P is"}}, PdfReference},
      {"page without that name",
       {.resources = "/Properties<</Q<</A 1>>>>", .content = "/Span/P BDC EMC /Span/P DP"},
       {{PDF_E_KEYREQ, "The key P is"}},
       PdfReference},
      // A reference to an object that the file lacks is null, and names nothing.
      {"indirect values",
       {.resources = "/Properties<</P 6 0 R/Q 99 0 R>>",
        .content = "/Span/P BDC EMC /Span/Q BDC EMC",
        .objects = {"<</A 1>>"}},
       {{PDF_E_KEYREQ, "The key Q is"}},
       PdfReference},
      // Each page that shows the content answers its names with its own resources: only the second lacks the list.
      {"content that two pages share",
       {.resources = "/Properties<</P<</A 1>>>>",
        .content = "/Span/P BDC EMC",
        .objects = {"<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<<>>/Contents 4 0 R>>"},
        .pageTree = "<</Type/Pages/Count 2/Kids[5 0 R 6 0 R]>>"},
       {{PDF_E_KEYREQ, "The key P is"}},
       PdfReference},
      {"value that is no dictionary",
       {.resources = "/Properties<</N 5/F[]>>", .content = "/Span/N BDC EMC /Span/F DP"},
       {{PDF_E_VALTYPE, "The value of the key N must be of type dictionary"},
        {PDF_E_VALTYPE, "The value of the key F must be of type dictionary"}},
       PdfReference},
      // The files that a sequence is associated with are an array.
      {"associated files", {.resources = "/Properties<</F[]>>", .content = "/AF/F BDC EMC"}},
      {"inline list", {.content = "/Span<</A 1>>BDC EMC /Span<</A 1>>DP"}},
  });
}

TEST(GraphicsRules, PatternsShadingsAndFunctions) {
  // The shading is painted in kCalGray, which takes one value, so the entries decide whether its
  // functions fit. They are appended right after the colour space.
  const auto shading = [](const std::string& entries, std::vector<std::string> objects = {}) {
    return CSample{.resources = "/Shading<</S<</ColorSpace" + kCalGray + entries + ">>>>",
                   .content = "/S sh",
                   .objects = std::move(objects)};
  };
  // Object 6 is the pattern and object 7 an empty form that the page knows as X. The last row has
  // a cell paint X without resources for it, and it must be unknown there although the page could
  // supply it.
  const auto filling = [](std::string pattern) {
    return WithIntent({.resources = "/Pattern<</P 6 0 R>>/XObject<</X 7 0 R>>",
                       .content = "/Pattern cs /P scn",
                       .objects = {pattern, Form("")}});
  };
  // The string ends in the key Function, so a row has to append the value, be it one function or
  // an array of them.
  const std::string axial = "/ShadingType 2/Coords[0 0 9 9]/Function";
  // One gray triangle, written in hexadecimal: flag, x, y and the gray of each vertex, a byte each.
  const auto mesh = [](const std::string& filter) {
    // Three vertices of four bytes make twelve bytes, and the closing mark ends the hexadecimal
    // data. The filter is left to the row, because the two rows are about its name.
    return CSample{
        .resources = "/Shading<</S 6 0 R>>",
        .content = "/S sh",
        .objects = {Stream("/ShadingType 4/ColorSpace" + kCalGray +
                               "/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8/Decode[0 9 0 9 0 1]" + filter,
                           "00 00 00 80 00 FF 00 80 00 80 FF 80>")}};
  };
  // An axial shading in a space of one component takes one function of one output, so an array of
  // two fails. A shading of type 1 gives its function two inputs, of which kRamp takes one. The
  // stitching function has one part and hence needs two numbers in Encode, not four.
  ExpectCases({
      {"axial", shading(axial + kRamp)},
      {"outputs", shading(axial + "[" + kRamp + kRamp + "]"), {{PDF_E_INVFUNC}}, PdfReference},
      {"inputs", shading("/ShadingType 1/Function" + kRamp), {{PDF_E_INVFUNC}}, PdfReference},
      {"shading type", shading("/ShadingType 8"), {{PDF_E_VALREQ, "1 to 7"}}, PdfReference},
      // ISO 32000-1, 8.7.4.5.1: nor is a shading painted in a Pattern space.
      {"pattern space",
       {.resources = "/Shading<</S<</ColorSpace[/Pattern" + kCalGray + "]" + axial + kRamp + ">>>>",
        .content = "/S sh"},
       {{PDF_E_VALPROHIB, "Pattern"}},
       PdfReference},
      {"stitching",
       shading(axial + "<</FunctionType 3/Domain[0 1]/Functions[" + kRamp + "]/Bounds[]/Encode[0 1 0 1]>>"),
       {{PDF_E_ARRAYSIZE, "Encode array has 4 but must have 2"}},
       PdfReference},
      // Nothing else reads the data of a mesh.
      {"mesh filter", mesh("/Filter/Foo"), {{PDF_E_FILTER, "Foo"}}, PdfReference},
      {"mesh abbreviation", mesh("/Filter/AHx"), {{PDF_W_ABBREV, "AHx"}}, PdfReference},
      {"pattern type", filling("<</PatternType 3>>"), {{PDF_E_VALREQ, "1 or 2"}}, PdfReference},
      {"patterns inherit nothing", filling(Tiling("", "/X Do")), {{PDF_E_UNKXOBJ}}, PdfReference},
  });
}

// ISO 19005-2, 6.1.13, and ISO 19005-1, 6.1.12: the numbers of a calculator program keep within the limits too.
TEST(GraphicsRules, TheNumbersOfACalculatorProgramKeepWithinTheLimits) {
  // The program is the tint transform of a Separation space, with one input and one output, and so
  // is read when the space is selected.
  const auto tint = [](const std::string& program, TPDFCompliance compliance = ePDFA2b) {
    return Selecting("[/Separation/Spot" + kCalGray + "6 0 R]",
                     {Stream("/FunctionType 4/Domain[0 1]/Range[0 1]", program)}, compliance);
  };
  // The limits are tested at their edges: 2147483647 and -2147483648 pass, and 2147483648 does
  // not. At PDF/A-1 a real is held to a narrower range than an integer, so 40000.5 is reported
  // there while 40000 passes. Digits in a comment are not numbers of the program.
  ExpectCases({
      {"integers of 32 bits", tint("{ 2147483647 mul -2147483648 add }")},
      {"integer beyond 32 bits", tint("{ 2147483648 mul }"), {{PDF_W_INTEGERVAL}}, PdfReference},
      {"negative integer beyond 32 bits",
       tint("{dup 0.5 gt {-3000000000}{0}ifelse add}"),
       {{PDF_W_INTEGERVAL}},
       PdfReference},
      {"integer beyond 32 bits at PDF/A-1", tint("{ 3000000000 mul }", ePDFA1b), {{PDF_W_INTEGERVAL}}, PdfReference},
      {"real beyond PDF 1.4", tint("{ 40000.5 mul }", ePDFA1b), {{PDF_W_REALVAL2}}, PdfReference},
      {"real within PDF 1.4 and integer beyond it", tint("{ 32767.0 mul 40000 div }", ePDFA1b)},
      {"real beyond PDF 1.4 after PDF/A-1", tint("{ 40000.5 mul 3000000000.5 div }")},
      {"digits in a comment", tint("% 3000000000\n{ 0.5 mul }")},
      {"transfer function of a soft mask",
       WithState("/SMask<</S/Luminosity/G 6 0 R/TR 7 0 R>>", ePDFA2b,
                 {Form("/Group<</S/Transparency/CS" + kCalGray + ">>"),
                  Stream("/FunctionType 4/Domain[0 1]/Range[0 1]", "{ dup 3000000000 gt { pop 0 } if }")}),
       {{PDF_W_INTEGERVAL}},
       PdfReference},
  });
}

// A sampled function that the pages share, as the function of a shading, a tint transform and a part of a stitching
// function, is judged at each use, whether its table is sound, damaged or one that cannot be read at all.
TEST(GraphicsRules, ASharedSampledFunctionIsJudgedAtEachUse) {
  // The space has three components, which is what the third page needs to make a function of one
  // output unfit.
  const std::string calRgb = "[/CalRGB<</WhitePoint[1 1 1]>>]";
  // One input and one output with four samples: at 8 bits each, the table takes exactly four
  // bytes.
  const std::string entries = "/FunctionType 0/Domain[0 1]/Range[0 1]/Size[4]";
  // Each expected pair is a page and the count of the finding on it. The findings with
  // PDF_E_INVFUNC go into invalid and those with another code into unreadable.
  const struct {
    const char* name;
    std::string function;
    std::vector<std::pair<int, int>> invalid, unreadable;
  } cases[] = {
      {"sound table", Stream(entries + "/BitsPerSample 8", std::string("\x00\x40\x80\xff", 4)), {std::pair(3, 2)}, {}},
      {"damaged table",
       Stream(entries + "/BitsPerSample 8/Filter/FlateDecode", "no deflated data"),
       {std::pair(3, 2)},
       {{1, 2}, {2, 2}, {3, 2}, {4, 4}}},
      {"no depth of sample", Stream(entries + "/BitsPerSample 7"), {{1, 2}, {2, 1}, {3, 2}, {4, 2}}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The file is built directly, since the test needs four pages that refer to one and the same
    // function object.
    Support::CPdfBuilder pdf("1.4");
    pdf.AddToCatalog("/Metadata " + pdf.Add(MetadataStream(ePDFA2b)));
    // The function is added once, and the reference returned is used on each of the pages below.
    const std::string function = pdf.Add(test.function);
    // The function is passed as text, so it can be the reference to the shared object or a
    // dictionary that contains it.
    const auto shading = [&](const std::string& space, const std::string& painted) {
      return "/Shading<</S<</ShadingType 2/Coords[0 0 9 9]/ColorSpace" + space + "/Function " + painted + ">>>>";
    };
    // On the first page the function stands directly in a shading of one component, where it fits
    // if it can be read.
    pdf.AddPage("/S sh", shading(kCalGray, function));
    // On the second page the function is the tint transform of a Separation space. The page also
    // sets a tint and fills a rectangle with it.
    pdf.AddPage("/CS cs 1 scn 0 0 9 9 re f", "/ColorSpace<</CS[/Separation/Spot" + kCalGray + " " + function + "]>>");
    // The third page's space has three components, which the function of one output does not fit.
    pdf.AddPage("/S sh", shading(calRgb, function));
    // On the fourth page the function is the one part of a stitching function, so it is reached
    // through another function.
    pdf.AddPage("/S sh",
                shading(kCalGray, "<</FunctionType 3/Domain[0 1]/Functions[" + function + "]/Bounds[]/Encode[0 1]>>"));

    CValidation validation;
    validation.Run(pdf.Build(), ePDFA2b);
    // The page of each finding, and how often it was counted there.
    std::vector<std::pair<int, int>> invalid, unreadable;
    // Whatever is not PDF_E_INVFUNC lands in the second list, so a finding that nobody expected
    // makes the comparison below fail too.
    for (const auto& finding : validation.Findings()) {
      (finding->code == PDF_E_INVFUNC ? invalid : unreadable).emplace_back(finding->pageNumber, finding->count);
    }
    // The sound table has to fail on page 3 alone, where it does not fit the space. A table that
    // cannot be inflated is reported as unreadable on all four pages, and as invalid again on page
    // 3 alone.
    EXPECT_EQ(invalid, test.invalid);
    EXPECT_EQ(unreadable, test.unreadable);
  }
}

// The analysis makes a function that the pages share once, not on every page, and still judges it on each of them.
TEST(GraphicsRules, ASharedFunctionIsMadeOnce) {
  Support::CPdfBuilder pdf("1.4");
  pdf.AddToCatalog("/Metadata " + pdf.Add(MetadataStream(ePDFA2b)));
  // No function can be made of samples of 7 bits, which its reader traces each time it is asked to.
  const std::string function = pdf.Add(Stream("/FunctionType 0/Domain[0 1]/Range[0 1]/Size[4]/BitsPerSample 7"));
  // Every page has a shading dictionary of its own, so the function object is all that they share.
  for (int i = 0; i < 3; ++i) {
    pdf.AddPage("/S sh", "/Shading<</S<</ShadingType 2/Coords[0 0 9 9]/ColorSpace" + kCalGray + "/Function " +
                             function + ">>>>");
  }
  // The capture has to start before the run, because the test counts what is traced during it.
  const Support::CTraceCapture trace;
  CValidation validation;
  validation.Run(pdf.Build(), ePDFA2b);
  std::vector<int> pages;
  for (const auto& finding : validation.Findings()) {
    // Other findings are passed over, as the test is about the pages on which the function is
    // refused.
    if (finding->code == PDF_E_INVFUNC) pages.push_back(finding->pageNumber);
  }
  // Remembering the refusal must not silence it: the finding appears on each of the three pages.
  EXPECT_EQ(pages, std::vector<int>({1, 2, 3}));
  const std::string traced = trace.Read();
  const std::string refusal = "Error creating function.";
  // The message must be there at least once, or its absence further on would prove nothing.
  const size_t first = traced.find(refusal);
  EXPECT_NE(first, std::string::npos);
  // The second search starts one character after the first hit, so it finds any repetition. One
  // message for three pages shows that the function was tried a single time.
  EXPECT_EQ(traced.find(refusal, first + 1), std::string::npos) << traced;
}

// A cycle must end in a finding and not in endless recursion, whichever kind of reference closes
// it.
TEST(GraphicsRules, CyclesAreFindings) {
  // The same finding serves for the cycles that run through the references of objects. The one
  // that runs through painted content is reported as PDF_E_RECURXOBJ instead.
  const CExpectedFinding cycle = {PDF_E_VALPROHIB, "<cyclic reference>"};
  // The mask is used twice: by the page, and again by the form in object 6 that draws the mask,
  // which thereby asks for itself.
  const std::string masking = "/SMask<</S/Alpha/G 6 0 R>>";
  // The alternates make a loop of two, as object 6 names 7 and object 7 names 6, while the other
  // rows refer to themselves directly. The stitching function yields PDF_E_INVFUNC as well, since
  // no function comes of it.
  ExpectCases({
      {"soft mask image", Painting({Image(kGray + "/SMask 6 0 R")}), {cycle}, PdfReference},
      {"soft mask group",
       WithState(masking, ePDFA2b, {Form("/Resources<</ExtGState<</G<<" + masking + ">>>>>>", "/G gs")}),
       {{PDF_E_RECURXOBJ}},
       FileFormat},
      {"pattern",
       {.resources = "/Pattern<</P 6 0 R>>",
        .content = "/Pattern cs /P scn",
        .objects = {Tiling("/Pattern<</P 6 0 R>>", "/Pattern cs /P scn")}},
       {cycle},
       PdfReference},
      {"alternates",
       Selecting("[/ICCBased 6 0 R]", {Stream("/N 3/Alternate[/ICCBased 7 0 R]", RgbProfile()),
                                       Stream("/N 3/Alternate[/ICCBased 6 0 R]", RgbProfile())}),
       {cycle},
       PdfReference},
      {"stitching function",
       Selecting("[/Separation/Red" + kCalGray + "6 0 R]",
                 {"<</FunctionType 3/Domain[0 1]/Functions[6 0 R]/Bounds[]/Encode[0 1]>>"}),
       {cycle, {PDF_E_INVFUNC}},
       PdfReference},
  });
}

// Each form paints the next one `fanOut` times.
CSample FormChain(int length, int fanOut, std::string_view innermost) {
  // The forms are collected in the order of their numbers: the first becomes object 6, which the
  // page paints.
  std::vector<std::string> forms;
  // The form made in round i is object 5 + i and refers to object 6 + i. With a length of 4,
  // objects 6, 7 and 8 paint their successors, and object 9 is the innermost.
  for (int i = 1; i < length; ++i) {
    forms.push_back(Form(ZEB::FormatA("/Resources<</XObject<</X %d 0 R>>>>", 6 + i), Repeated("/X Do ", fanOut)));
  }
  // The innermost form paints no other, and its empty resources keep it from borrowing any. With a
  // length of 1 it is the whole chain.
  forms.push_back(Form("/Resources<<>>", innermost));
  return Painting(forms);
}

TEST(GraphicsRules, FormsNestFiftyDeep) {
  // With two calls on each level, the innermost of 50 forms is painted 2 to the power of 49 times.
  // The row can finish only if repeated content is not really read again each time. At 51 the
  // limit is reported, and the intent Odd in the innermost form is not.
  ExpectCases({
      {"50, doubling", FormChain(50, 2, "/Odd ri"), {{PDF_E_VALREQ, "Odd"}}, RenderingHints},
      {"51", FormChain(51, 2, "/Odd ri"), {{PDF_E_STOPPED}}, FileFormat},
  });
}

TEST(GraphicsRules, RepeatedContentCountsAsIfItWereReadEachTime) {
  CValidation validation;
  // Each of the three outer forms paints the next one five times, so the innermost is painted 125
  // times in all.
  validation.Run(FormChain(4, 5, "/Odd ri 0 0 0 1 k"));
  ExpectFindings(validation, {{PDF_E_VALREQ}, {PDF_W_DEVCOLOR}});
  // The count has to be that of the paintings, as if the content had been read for each of them.
  EXPECT_EQ(validation.Findings().at(0)->count, 5 * 5 * 5);
  // A device colour is counted once, however often the content that uses it is painted.
  EXPECT_EQ(validation.Findings().at(1)->count, 1);
}

TEST(GraphicsRules, AFormIsTransparentOnEveryPageThatPaintsIt) {
  Support::CPdfBuilder pdf("1.4");
  pdf.AddToCatalog("/Metadata " + pdf.Add(MetadataStream(ePDFA2b)));
  // The form brings its own graphics state, so the transparency lies in the form and not in the
  // page.
  const std::string form = pdf.Add(Form("/Resources<</ExtGState<</G<</ca 0.5>>>>>>", "/G gs"));
  // All three pages have the form in their resources, but the second does not paint it. Being
  // listed there must not make a page transparent.
  for (const std::string_view content : {"/X Do", "", "/X Do"}) pdf.AddPage(content, "/XObject<</X " + form + ">>");

  CValidation validation;
  validation.Run(pdf.Build(), ePDFA2b);
  // The file has no output intent and its pages no group, so each transparent page gives one
  // finding: the first and the third.
  ExpectFindings(validation, {{PDF_W_DEFBLENDCS}, {PDF_W_DEFBLENDCS}});
  // The second finding has to be on page 3. It shows that the form is judged again there, after it
  // was already met on page 1.
  EXPECT_EQ(validation.Findings().at(1)->pageNumber, 3);
}

TEST(GraphicsRules, AConversionAnalysesTheAppearancesThatItWillCreate) {
  CValidation validation;
  // This is set before the run, and what follows checks that missing appearances are then made
  // during the analysis.
  validation.validator.SetStreamErrorTracking(true);
  // Neither annotation has an appearance. Object 6 is a square, whose colour and opacity are
  // enough to draw it, and object 7 is a watermark, which says nothing of how it looks.
  validation.Run({.page = "/Annots[6 0 R 7 0 R]",
                  .objects = {"<</Type/Annot/Subtype/Square/F 4/Rect[0 0 50 50]/C[1 0 0]/CA 0.5>>",
                              "<</Type/Annot/Subtype/Watermark/F 4/Rect[0 0 50 50]>>"}});
  // The appearance was written into the opened document itself, so it can be read back from the
  // annotation after the run.
  EXPECT_TRUE(validation.document.GetFile()->GetObject(6)["AP"]["N"].IsStream());
  // The opacity of 0.5 passes into the new appearance, and the page has no space to blend in. The
  // finding thus shows that the appearance was not only created but analysed as well.
  EXPECT_EQ(validation.Findings().back()->code, PDF_W_DEFBLENDCS);
  EXPECT_FALSE(validation.validator.TestObjectFlags(6, TObjectMark::AppearanceFailed));
  // The watermark cannot be given an appearance, and the mark on its object records this, while
  // the square must not have it.
  EXPECT_TRUE(validation.validator.TestObjectFlags(7, TObjectMark::AppearanceFailed));
}

}  // namespace
}  // namespace PDF::Test
