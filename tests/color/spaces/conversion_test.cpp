// SPDX-License-Identifier: Apache-2.0
#include <sstream>

#include "color/color_fixture.h"
#include "support/command.h"
#include "support/judges.h"

namespace PDF {
namespace {

using namespace Support;
using DOC::CColor;
using enum DOC::TColorFormat;
using testing::ElementsAre;
using testing::IsEmpty;

// Checks colour conversion from two sides: against values worked out by hand, and against transicc
// and Poppler as outside judges. Samples() and BaseSamples() convert 8-bit pixels and size their
// buffers from the space, while Levels() brings a single colour to the same 8-bit scale, so that
// both paths can be compared. Where a judge may round differently, SamplesNear() allows a few
// levels. Streams go into m_pdf before Space() is called, because the parsed texts refer to them.
constexpr char kAdobeRGB[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

class ColorConversion : public CColorFixture {
 protected:
  // Both are empty on failure.
  static TBytes Samples(const CColorSpace* space, const TBytes& input, DOC::TColorFormat format) {
    // A bare /Pattern has no components and would divide by zero.
    const size_t count = input.size() / std::max(space->GetComponentCount(), 1);
    TBytes output(count * GetPixelSize(format));
    return space->ConvertSamples(input, output, count, format) ? output : TBytes();
  }
  static TBytes BaseSamples(const CColorSpace* space, const TBytes& input) {
    const size_t count = input.size() / space->GetComponentCount();
    TBytes output(count * space->GetBaseComponentCount());
    return space->SamplesToBase(input, output, count) ? output : TBytes();
  }

  static TBytes Levels(const std::optional<CColor>& color) {
    TBytes levels;
    for (const double component : color.value().GetComponents()) levels.push_back(std::lround(component * 255));
    return levels;
  }

  const CColorSpace* NChannel(const std::string& names, const std::string& alternate, const std::string& attributes) {
    return Space("[/DeviceN[" + names + "]" + alternate + " null<</Subtype/NChannel" + attributes + ">>]");
  }
};

TEST_F(ColorConversion, DeviceSpacesTakeShortcuts) {
  const CColorSpace *gray = Space("/DeviceGray"), *rgb = Space("/DeviceRGB"), *cmyk = Space("/DeviceCMYK");
  EXPECT_EQ(gray->ColorToCMYK({0.25}), CColor({0, 0, 0, 0.75}));
  EXPECT_EQ(gray->ColorToCMYK({-1}), CColor({0, 0, 0, 1}));
  EXPECT_THAT(Samples(gray, {0x80, 1}, eRGB), ElementsAre(0x80, 0x80, 0x80, 1, 1, 1));
  EXPECT_THAT(Samples(gray, {0x80}, eBGRA), ElementsAre(0x80, 0x80, 0x80, 0xFF));
  EXPECT_THAT(Samples(gray, {55}, eCMYK), ElementsAre(0, 0, 0, 200));
  EXPECT_THAT(Samples(rgb, {10, 20, 30}, eBGRA), ElementsAre(30, 20, 10, 0xFF));
  EXPECT_EQ(rgb->ColorToRGB({1.2, 0.5, -0.1}), CColor({1, 0.5, 0}));
  // Components out of range are clamped first, and 0.5 is expected to match the 8-bit level 127
  // rather than 128.
  EXPECT_EQ(Levels(rgb->ColorToCMYK({1.2, 0.5, -0.1})), Samples(rgb, {255, 127, 0}, eCMYK));
  EXPECT_THAT(Levels(cmyk->ColorToRGB({0, 0, 1, 0})), SamplesNear({255, 242, 0}, 3));
  EXPECT_THAT(Samples(cmyk, {0, 0, 0, 0}, eGray), ElementsAre(255));
  EXPECT_EQ(Space("[/Pattern/DeviceRGB]")->ColorToRGB({0.2, 0.4, 0.6}), CColor({0.2, 0.4, 0.6}));
  EXPECT_FALSE(Space("/Pattern")->ColorToRGB({}));

  // Two pixels need six bytes, so a buffer of five is refused.
  TBytes tooShort(5);
  EXPECT_FALSE(gray->SamplesToRGB(TBytes(2), tooShort, 2));
}

TEST_F(ColorConversion, IndexedClampsItsIndices) {
  const CColorSpace* space = Space("[/Indexed/DeviceRGB 3<000000 333333 FF0000 0033FF>]");
  EXPECT_EQ(space->ColorToRGB({2.4}), CColor({1, 0, 0}));
  EXPECT_EQ(space->ColorToRGB({2.5}), CColor({0, 0.2, 1}));
  EXPECT_EQ(space->ColorToRGB({-3}), CColor({0, 0, 0}));
  EXPECT_EQ(space->ColorFrom8Bit(TBytes{3}), CColor{3});
  // Index 200 is above the last entry, 3, and takes that entry's 00 33 FF.
  EXPECT_THAT(BaseSamples(space, {200, 1}), ElementsAre(0, 0x33, 0xFF, 0x33, 0x33, 0x33));
  EXPECT_THAT(Samples(space, {2, 9}, eBGRA), ElementsAre(0, 0, 255, 255, 255, 0x33, 0, 255));
  EXPECT_THAT(Samples(space, {1}, eGray), SamplesNear({0x33}, 1));
  EXPECT_THAT(Samples(space, {1}, eXYZ), IsEmpty());
}

TEST_F(ColorConversion, AllAndNoneIgnoreTheirArrays) {
  // These names have a fixed meaning, so neither the null tint function nor the missing operands
  // matter: All at 1 is full black, None leaves no ink.
  EXPECT_EQ(Space("[/Separation/All/DeviceRGB null]")->ColorToCMYK({1}), CColor({0, 0, 0, 1}));
  EXPECT_THAT(Samples(Space("[/Separation/None]"), {255}, eCMYK), ElementsAre(0, 0, 0, 0));
}

TEST_F(ColorConversion, NChannelMixesItsColorants) {
  const std::string process = "/Process<</ColorSpace/DeviceCMYK/Components[/Cyan/Magenta/Yellow/Black]>>";
  const std::string spot = "/Colorants<</S[/Separation/S/DeviceCMYK<</N 1/C0[0 0.2 0 0]/C1[1 0.2 0 0]>>]>>";
  const CColorSpace* mixed = NChannel("/Cyan/S", "/DeviceCMYK", process + spot);
  // Inks mix as 1 - (1 - a)(1 - b). Sample 128 is 0.502, and S gives the same cyan, so 1 - 0.498 *
  // 0.498 = 0.752, or 192. The colour 0.5 below gives 0.75, or 191. The magenta of S is 0.2, or
  // 51, at both ends of its tint.
  EXPECT_THAT(Samples(mixed, {128, 128, 255, 128}, eCMYK), ElementsAre(192, 51, 0, 0, 255, 51, 0, 0));
  EXPECT_THAT(Levels(mixed->ColorToCMYK({0.5, 0.5})), ElementsAre(191, 51, 0, 0));
  EXPECT_EQ(Samples(mixed, {128, 128}, eRGB), Samples(Space("/DeviceCMYK"), {192, 51, 0, 0}, eRGB));
  EXPECT_THAT(BaseSamples(mixed, {128, 0}), ElementsAre(128, 0, 0, 0));
  // Without /Process, Cyan has no description and adds nothing even at 255; the 51 is the magenta
  // in C0 of S.
  EXPECT_THAT(Samples(NChannel("/Cyan/S", "/DeviceCMYK", spot), {255, 0}, eCMYK), ElementsAre(0, 51, 0, 0));

  // The same process colorant named twice adds up and saturates: 200 + 100 becomes 255.
  EXPECT_THAT(BaseSamples(NChannel("/Black/Cyan/Cyan", "/DeviceCMYK", process), {9, 200, 100}),
              ElementsAre(255, 0, 0, 9));
  // An ICCBased alternate that stands for DeviceCMYK takes process colorants as they are, too.
  const std::string printer = "[/ICCBased " + m_pdf.AddStream("/N 4/Alternate/DeviceCMYK", "no profile") + "]";
  EXPECT_THAT(BaseSamples(NChannel("/Cyan/Black", printer, process), {128, 9}), ElementsAre(128, 0, 0, 9));

  const std::string grays = "/Colorants<</S[/Separation/S/DeviceGray<</N 1/C0[1]/C1[0]>>]>>";
  const CColorSpace* filters = NChannel("/S/S", "/DeviceGray", grays);
  // Two inks that each pass 21.6% of the light leave 4.7%.
  EXPECT_THAT(BaseSamples(filters, {0, 0, 127, 0, 127, 127}), SamplesNear({255, 128, 61}, 1));
  // A Lab base is scaled to its /Range: the gray has an L* near 53.6, or 136 of 255, and a* and b*
  // of 0 lie at the bottom of 0..100 and at the top of -100..0.
  EXPECT_THAT(BaseSamples(NChannel("/S", "[/Lab<</Range[0 100 -100 0]>>]", grays), {127}),
              SamplesNear({136, 0, 255}, 3));
}

TEST_F(ColorConversion, LabAndICCAgreeWithTransicc) {
  const auto judge = [](const std::string& profile, const std::string& values) {
    std::istringstream output(OutputOf("transicc -n -t1 -i'" + profile + "' -o'*sRGB'", values + '\n'));
    TBytes rgb;
    for (double level; output >> level;) rgb.push_back(std::lround(std::clamp(level, 0.0, 255.0)));
    return rgb;
  };
  // The ranges given here contain a* 50 and b* -20, so the expected colour stays the same; a wrong
  // scaling by the range would show.
  for (const char* range : {"", "/Range[-128 127 -128 127]", "/Range[0 60 -30 30]"}) {
    const std::string lab = "[/Lab<</WhitePoint[0.9642 1 0.8249]" + std::string(range) + ">>]";
    const TBytes expected = judge("*Lab", "60 50 -20");
    EXPECT_THAT(Levels(Space(lab)->ColorToRGB({60, 50, -20})), SamplesNear(expected, 3)) << range;
    const CColorSpace* spot = Space("[/Separation/S" + lab + "<</N 1/C0[100 0 0]/C1[60 50 -20]>>]");
    EXPECT_THAT(Samples(spot, {255}, eRGB), SamplesNear(expected, 3)) << range;
  }
  const CColorSpace* icc = Space("[/ICCBased " + m_pdf.AddStream("/N 3", ReadFile(kAdobeRGB)) + "]");
  EXPECT_THAT(Samples(icc, {180, 120, 60}, eRGB), SamplesNear(judge(kAdobeRGB, "180 120 60"), 1));
}

TEST_F(ColorConversion, PatchesAgreeWithPoppler) {
  const std::string unit = "/Domain[0 1]", rgb = "/Range[0 1 0 1 0 1]";
  const std::string ramp = "<</FunctionType 2" + unit + "/N 2/C0[1 1 0.8]/C1[0.1 0.3 0.9]>>";
  // Tint 153 is 0.6, which lies in the second part, 0.4 to 1. Its /Encode runs backwards, so 0.333
  // of the way becomes 0.667 for the ramp.
  const std::string stitched =
      "<</FunctionType 3" + unit + "/Bounds[0.4]/Encode[0 1 1 0]/Functions[" + ramp + ramp + "]>>";
  const std::string sampled = m_pdf.AddStream("/FunctionType 0/Domain[0 1 0 1]/Size[2 2]/BitsPerSample 8" + rgb,
                                              "\xFF\xFF\xFF\x10\x80\xF0\xE0\x20\x40\x01\x02\x03");
  // Inputs a and b leave 1 - ab, a and the root of b: 0.8 and 0.4 give 0.68, 0.8 and 0.632.
  const std::string program =
      m_pdf.AddStream("/FunctionType 4/Domain[0 1 0 1]" + rgb, "{2 copy mul 1 exch sub 3 1 roll sqrt}");
  const std::pair<std::string, TBytes> kPatches[] = {
      {"[/CalGray<</WhitePoint[1 1 1]/Gamma 1.8>>]", {102}},
      {"[/CalRGB<</WhitePoint[0.9642 1 0.8249]/Gamma[1.8 2 2.2]"
       "/Matrix[0.436 0.2225 0.0139 0.3851 0.7169 0.0971 0.1431 0.0606 0.7139]>>]",
       {204, 102, 51}},
      {"[/ICCBased " + m_pdf.AddStream("/N 3", ReadFile(kAdobeRGB)) + "]", {153, 102, 51}},
      {"[/Indexed/DeviceRGB 1<102030 C08040>]", {1}},
      {"[/Separation/A/DeviceRGB" + ramp + "]", {153}},
      {"[/Separation/B/DeviceRGB" + stitched + "]", {153}},
      {"[/DeviceN[/A/B]/DeviceRGB " + sampled + "]", {51, 153}},
      {"[/DeviceN[/A/B]/DeviceRGB " + program + "]", {204, 102}},
  };
  for (const auto& [text, pixel] : kPatches) {
    SCOPED_TRACE(text);
    const CColorSpace* space = Space(text);
    const CColor color = space->ColorFrom8Bit(pixel).value();
    std::string content = "/C cs";
    for (const double component : color.GetComponents()) content += ' ' + std::to_string(component);
    // A copy keeps the object numbers that the text refers to, and leaves m_pdf without the page
    // for the next patch.
    CPdfBuilder page = m_pdf;
    page.AddPage(content + " scn 0 0 200 200 re f", "/ColorSpace<</C" + text + ">>");
    const auto [red, green, blue] = RenderWithPoppler(page.Build()).At(100, 100);
    EXPECT_THAT(Levels(space->ColorToRGB(color)), SamplesNear({red, green, blue}, 3));
    EXPECT_THAT(Samples(space, pixel, eRGB), SamplesNear({red, green, blue}, 3));
  }
}

}  // namespace
}  // namespace PDF
