// SPDX-License-Identifier: Apache-2.0
#include "color/spaces/color_space_store.h"

#include "color/cms/lcms.h"
#include "color/color_fixture.h"
#include "color/spaces/device_n_color_space.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

using namespace Support;
using Family = DOC::TColorSpaceFamily;
using testing::ElementsAre;
using testing::IsEmpty;
using ColorSpaces = CColorFixture;

// Writes colour spaces as PDF text, has a store make them and checks what they report and convert.
// Streams and indirect objects go into m_pdf first, which hands back a reference such as "3 0 R"
// to splice into the text; Space() then gives the space for that text, or null. Many checks
// compare pointers, because the store shares its spaces by object or key, so identity is part of
// what callers may rely on. m_errors gathers the reported codes, which tells a silent refusal from
// a reported one.
TEST_F(ColorSpaces, DescribeThemselves) {
  const std::string tint = " /DeviceRGB <</N 1/C0[1 1 1]/C1[1 0 0]>>";
  // Gray and colour are not opposites: the two-entry palette of red and blue is both, and a
  // Separation without a tint function is neither. With three RGB entries the palette decides:
  // 0A0A14 makes the space colour, 0A0A0A leaves it gray. The junk ICCBased stream has four
  // components, since /N stands in for a profile that cannot be read.
  const struct {
    std::string text;
    Family family;
    const char *name, *lastComponent;
    int components;
    bool gray, color;
  } kCases[] = {
      {"/G", Family::eDeviceGray, "DeviceGray", "Gray", 1, true, false},
      {"[/DeviceRGB]", Family::eDeviceRGB, "DeviceRGB", "Blue", 3, false, true},
      {"[/CalCMYK<<>>]", Family::eDeviceCMYK, "DeviceCMYK", "Black", 4, false, true},
      {"[/CalGray<<>>]", Family::eCalGray, "CalGray", "Gray", 1, true, false},
      {"[/CalRGB<<>>]", Family::eCalRGB, "CalRGB", "Blue", 3, false, true},
      {"[/Lab<<>>]", Family::eLab, "Lab", "b*", 3, false, true},
      {"[/ICCBased " + m_pdf.AddStream("/N 4", "junk") + "]", Family::eICCBased, "ICCBased", "Black", 4, false, true},
      {"[/I/RGB 1<FF0000 0000FF>]", Family::eIndexed, "Indexed", "Index", 1, true, true},
      {"[/I/CMYK 1<FF000000 00FF0000>]", Family::eIndexed, "Indexed", "Index", 1, true, false},
      {"[/I/RGB 2<000000 FFFFFF 0A0A14>]", Family::eIndexed, "Indexed", "Index", 1, false, true},
      {"[/I/RGB 2<000000 FFFFFF 0A0A0A>]", Family::eIndexed, "Indexed", "Index", 1, true, false},
      {"/Pattern", Family::ePattern, "Pattern", "", 0, false, false},
      {"[/Pattern/DeviceRGB]", Family::ePattern, "Pattern", "Blue", 3, false, true},
      {"[/Separation/Spot" + tint + "]", Family::eSeparation, "Separation", "Spot", 1, false, true},
      {"[/Separation/Spot/DeviceRGB null]", Family::eSeparation, "Separation", "Spot", 1, false, false},
      {"[/DeviceN[/A/B]" + tint + "]", Family::eDeviceN, "DeviceN", "B", 2, false, true},
      {"[/DeviceN[/A/B]" + tint + "<</Subtype/NChannel>>]", Family::eDeviceN, "DeviceN", "B", 2, false, true},
  };
  for (const auto& expected : kCases) {
    SCOPED_TRACE(expected.text);
    const CColorSpace* space = Space(expected.text);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->GetFamily(), expected.family);
    EXPECT_EQ(space->GetName(), expected.name);
    EXPECT_EQ(space->GetComponentCount(), expected.components);
    EXPECT_EQ(space->GetRange().size(), 2u * expected.components);
    // A bare /Pattern has no components, so this asks for index -1 and expects an empty name. The
    // next line asks one past the last, so both ends of the index need a check.
    EXPECT_EQ(space->GetComponentName(expected.components - 1), expected.lastComponent);
    EXPECT_EQ(space->GetComponentName(expected.components), "");
    EXPECT_EQ(space->IsGray(), expected.gray);
    EXPECT_EQ(space->IsColor(), expected.color);
  }
  for (const char* text : {"null", "/rgb", "[/Foo 1]", "[5]", "[]", "<<>>", "7"}) EXPECT_FALSE(Space(text)) << text;
  EXPECT_THAT(m_errors.Codes(), IsEmpty());
}

TEST_F(ColorSpaces, ReadTheirParameters) {
  const CColorSpace* gray = Space("[/CalGray<</WhitePoint[0.9505 1]/BlackPoint 3/Gamma 2.2>>]");
  EXPECT_EQ(gray->GetWhitePoint(), DOC::CColor({0.9505, 1, 0}));
  EXPECT_EQ(gray->GetBlackPoint(), DOC::CColor({0, 0, 0}));
  EXPECT_EQ(gray->GetGamma(), DOC::CColor{2.2});
  EXPECT_THROW(gray->GetMatrix(), ZEB::CError);
  EXPECT_THAT(Space("[/CalRGB<<>>]")->GetMatrix(), ElementsAre(1, 0, 0, 0, 1, 0, 0, 0, 1));
  EXPECT_THAT(Space("[/Lab<</Range[-128 127 -5 5]>>]")->GetRange(), ElementsAre(0, 100, -128, 127, -5, 5));
  // Two entries of three bytes need six: the four given are kept and the rest is filled with 0.
  // Below, two gray entries take two bytes, so the third of "abc" is dropped, and data behind an
  // unknown filter gives way to a ramp, where entry 2 is level 2.
  EXPECT_THAT(Space("[/Indexed/DeviceRGB 1<01020304>]")->GetLookup(), ElementsAre(1, 2, 3, 4, 0, 0));
  EXPECT_THAT(Space("[/Indexed/DeviceGray 1 " + m_pdf.AddStream("", "abc") + "]")->GetLookup(), ElementsAre('a', 'b'));
  EXPECT_THAT(Space("[/Indexed/DeviceGray 2 " + m_pdf.AddStream("/Filter/Odd", "abc") + "]")->GetLookup(),
              ElementsAre(0, 1, 2));
  // With a null alternate the outputs of the tint function choose the space: four values in C0
  // mean DeviceCMYK, while two match no device space.
  EXPECT_EQ(Space("[/Separation/S null<</N 1/C0[0 0 0 0]>>]")->GetAlternate(), Space("/DeviceCMYK"));
  EXPECT_FALSE(Space("[/Separation/S null<</N 1/C0[0 0]>>]")->GetAlternate());
}

TEST_F(ColorSpaces, TheProfileOverrulesNAndAlternate) {
  // The dictionary is wrong on purpose: it claims three components around a profile that has four.
  // Believing /N would split the samples into pixels of the wrong size.
  const TBytes profile = DOC::Clcms::CreateBuiltInCMYKProfile()->Serialize();
  const CColorSpace* space = Space("[/ICCBased " + m_pdf.AddStream("/N 3/Alternate/DeviceRGB", Text(profile)) + "]");
  EXPECT_EQ(space->GetComponentCount(), 4);
  EXPECT_EQ(space->GetAlternate(), Space("/DeviceCMYK"));
  EXPECT_EQ(BytesOf(dynamic_cast<const DOC::IICCBasedColorSpace&>(*space).GetProfileStream()), profile);

  // Without its tags the profile opens, but converts nothing.
  std::string headerOnly = Text(profile);
  // An ICC profile has a 128-byte header, followed by its tag count as a big-endian number in
  // bytes 128 to 131. Clearing the last byte turns a count below 256 into zero and leaves the
  // header intact.
  headerOnly[131] = 0;
  space = Space("[/ICCBased " + m_pdf.AddStream("/N 1", headerOnly) + "]");
  EXPECT_EQ(space->GetComponentCount(), 1);
  EXPECT_EQ(space->GetProfile(), m_store.GetCMS().GetDefaultGrayProfile());
  EXPECT_EQ(space->ColorToRGB({0.3}), DOC::CColor({0.3, 0.3, 0.3}));
}

// Whether a profile converts is remembered for the process; a later store that meets it converts with it alike, and one
// that converts nothing still falls back to its alternate.
TEST_F(ColorSpaces, ConvertAlikeInAStoreThatMeetsAProfileAgain) {
  std::string profile = Text(DOC::Clcms::CreateBuiltInCMYKProfile()->Serialize());
  const CObjectPtr usable = Parse("[/ICCBased " + m_pdf.AddStream("/N 4", profile) + "]");
  profile[131] = 0;
  const CObjectPtr unusable = Parse("[/ICCBased " + m_pdf.AddStream("/N 1", profile) + "]");
  const CColorSpace* first = m_store.Create(usable);
  ASSERT_TRUE(first);
  CColorSpaceStore later(nullptr, DOC::CCMS::Create());
  later.SetFile(m_files.back().get());
  // The second round runs after Clear(), so the same store has to make both spaces anew; pointers
  // from the first round are not used again.
  for (int round = 0; round < 2; ++round) {
    const CColorSpace* again = later.Create(usable);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetComponentCount(), 4);
    // Four components would also come from the default CMYK profile, so this tells a conversion
    // with the embedded profile from a silent fallback.
    EXPECT_NE(again->GetProfile(), later.GetCMS().GetDefaultCMYKProfile());
    for (const DOC::CColor& color : {DOC::CColor({0.1, 0.5, 0.2, 0.3}), DOC::CColor({1, 0, 0, 0})}) {
      EXPECT_EQ(again->ColorToRGB(color), first->ColorToRGB(color));
    }
    const CColorSpace* fallback = later.Create(unusable);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->GetProfile(), later.GetCMS().GetDefaultGrayProfile());
    later.Clear();
  }
}

// A calibrated space makes its profile when it is first asked for, once, also as the alternate of an ICCBased space
// whose profile does not open.
TEST_F(ColorSpaces, MakeACalibratedProfileWhenFirstAskedForIt) {
  const std::string calRGB = "[/CalRGB<</WhitePoint[0.9505 1 1.089]/Gamma[1.8 1.8 1.8]>>]";
  const CColorSpace* alternate = Space(calRGB);
  const CColorSpace* icc = Space("[/ICCBased " + m_pdf.AddStream("/N 3/Alternate" + calRGB, "junk") + "]");
  ASSERT_TRUE(alternate && icc);
  const DOC::CColorProfile* profile = icc->GetProfile();
  ASSERT_TRUE(profile);
  EXPECT_EQ(icc->GetProfile(), profile);
  EXPECT_EQ(profile->GetColorSpace(), alternate->GetProfile()->GetColorSpace());
  EXPECT_NE(profile, m_store.GetCMS().GetDefaultRGBProfile());
  EXPECT_EQ(icc->ColorToRGB({0.2, 0.5, 0.8}), alternate->ColorToRGB({0.2, 0.5, 0.8}));
  // Guards the line before, which would prove nothing if calibration had no effect.
  EXPECT_NE(alternate->ColorToRGB({0.2, 0.5, 0.8}), Space("/DeviceRGB")->ColorToRGB({0.2, 0.5, 0.8}));
}

TEST_F(ColorSpaces, AreMadeOncePerObjectOrKey) {
  const std::string stream = m_pdf.AddStream("/N 3", "");
  // An indirect object is known by its number, so asking twice gives one space. A direct Lab array
  // has neither number nor key and is made again at each call.
  const CObjectPtr reference = Parse(m_pdf.Add("[/Lab<<>>]")), direct = Parse("[/Lab<<>>]");
  EXPECT_EQ(m_store.Create(reference), m_store.Create(reference));
  EXPECT_NE(m_store.Create(direct), m_store.Create(direct));
  const CColorSpace* icc = Space("[/ICCBased " + stream + "]");
  EXPECT_EQ(Space("[/ICCBased " + stream + "]"), icc);
  EXPECT_THAT(m_errors.Codes(), IsEmpty());

  // Tolerated, but reported: a bare stream is taken for an ICCBased space, and a device space
  // works despite its extra operand. The list was empty just before, so the two codes stem from
  // these calls.
  EXPECT_EQ(Space(stream), icc);
  EXPECT_EQ(Space("[/DeviceRGB 1]"), m_store.CreateDevice("RGB"));
  EXPECT_THAT(m_errors.Codes(), ElementsAre(PDF_E_INVCS, PDF_E_INVCS));
  EXPECT_NE(m_store.GetDeviceGray(), m_store.GetDeviceColorSpace(Family::eDeviceGray));
  EXPECT_FALSE(m_store.GetDeviceColorSpace(Family::eLab));
}

TEST_F(ColorSpaces, HaveKeys) {
  ASSERT_EQ(m_pdf.AddStream("", ""), "3 0 R");
  // Digests by md5sum: of "abc", and of "A\0S_A_/G_3\0B\0\0".
  const std::string deviceN = "[/DeviceN[/A/B]/CMYK 3 0 R<</Colorants<</A[/Separation/A/G 3 0 R]>>";
  // A key spells out what makes two spaces equal, with numbers to three decimals: 0.9642 1 0.8249
  // becomes 0.9641.0000.825. Streams enter by object number, lookup strings by digest. Where a
  // tint function or a base Lab array is direct and has no number, there is no key. DN_ and NC_
  // keep a DeviceN and an NChannel space with the same parts from being taken for each other.
  const std::pair<std::string, std::optional<std::string>> kCases[] = {
      {"[/DeviceRGB]", "/DeviceRGB"},
      {"3 0 R", "R_3"},
      {"[/ICCBased 3 0 R]", "icc_3"},
      {"[/Indexed/DeviceRGB 255 3 0 R]", "I_/DeviceRGB_255_3"},
      {"[/I/G 2(abc)]", "I_/G_2_900150983cd24fb0d6963f7d28e17f72"},
      {"[/Separation/Spot/DeviceCMYK 3 0 R]", "S_Spot_/DeviceCMYK_3"},
      {"[/CalGray<</WhitePoint[0.9642 1 0.8249]>>]", "CG_0.9641.0000.825_0.0000.0000.000_1.000"},
      {"[/CalRGB<</WhitePoint[0.9642 1 0.8249]>>]",
       "CR_0.9641.0000.825_0.0000.0000.000_1.0001.0001.000_1.0000.0000.0000.0001.0000.0000.0000.0001.000"},
      {"[/Pattern/DeviceRGB]", "P_/DeviceRGB"},
      {deviceN + ">>]", "DN_/CMYK_3_2e26ad9246f0d0346407dafddd0a1841"},
      {deviceN + "/Subtype/NChannel>>]", "NC_/CMYK_3_2e26ad9246f0d0346407dafddd0a1841"},
      {"[/Separation/Spot/DeviceCMYK<<>>]", {}},
      {"[/Pattern[/Lab<<>>]]", {}},
      {"[/DeviceN[/A 5]/CMYK 3 0 R]", {}},
      {"null", {}},
  };
  for (const auto& [text, key] : kCases) EXPECT_EQ(CColorSpace::GetKey(Parse(text)), key) << text;
  EXPECT_TRUE(CColorSpace::GetKey(MakeName("RGB"), 5));
  EXPECT_FALSE(CColorSpace::GetKey(MakeName("RGB"), 4));
}

TEST_F(ColorSpaces, ListAndAddSpotColorants) {
  const auto namesOf = [](const DOC::INChannelColorSpace& space) {
    std::string names;
    const auto extractor = space.CreateSpotColorantExtractor();
    extractor->Next();
    extractor->Reset();
    while (const auto colorant = extractor->Next()) names += colorant->GetColorantName();
    return names;
  };
  const std::string spot = "[/Separation/A/DeviceGray<</N 1>>]";
  auto& plain = dynamic_cast<CDeviceNColorSpace&>(*Space("[/DeviceN[/A]/DeviceGray<</N 1>>]"));
  EXPECT_EQ(namesOf(plain), "");
  EXPECT_FALSE(plain.GetProcessColorSpace());
  // The space has no attributes yet, so adding a colorant writes them as element 4 of its array. A
  // second colorant of the same name replaces the first, and the list stays "A".
  plain.AddColorant(dynamic_cast<CSeparationColorSpace&>(*Space(spot)));
  CColorSpace* second = Space(spot);
  plain.AddColorant(dynamic_cast<CSeparationColorSpace&>(*second));
  EXPECT_EQ(namesOf(plain), "A");
  EXPECT_TRUE(plain.GetObject()[4]["Subtype"].EqualsName("DeviceN"));
  EXPECT_EQ(plain.GetObject()[4]["Colorants"]["A"], second->GetObject());

  const auto& channels = dynamic_cast<CNChannelColorSpace&>(
      *Space("[/DeviceN[/A/R]/DeviceRGB null<</Subtype/NChannel/Process<</ColorSpace/DeviceRGB/Components[/R/G/B]>>"
             "/Colorants<</Z[/Separation/Z]/X/DeviceRGB/A" +
             spot + ">>>>]"));
  // The names come in the order of the dictionary, Z before A. X is left out because it is no
  // Separation, while Z counts although its array ends after the name.
  EXPECT_EQ(namesOf(channels), "ZA");
  EXPECT_EQ(channels.GetProcessColorSpace(), Space("/DeviceRGB"));
  EXPECT_EQ(channels.GetProcessComponentName(1), "G");
  EXPECT_EQ(channels.GetProcessComponentName(3), "");
  const CObjectPtr tint = channels.BuildProcessSeparation("Yellow", 2, MakeName("DeviceCMYK"))[3];
  EXPECT_THAT(tint["C0"].GetRealValues(), ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(tint["C1"].GetRealValues(), ElementsAre(0, 0, 1, 0));
}

TEST_F(ColorSpaces, HostileOnesConvertNothingOrSafely) {
  // Reserve() gives out a reference before the object has content, which allows a cycle: the
  // Pattern's base is the Indexed space, whose base is the Pattern. The chain below has no cycle,
  // but its 2000 levels could exhaust the stack of an unbounded recursion.
  const std::string first = m_pdf.Reserve(), second = m_pdf.Add("[/Indexed " + first + " 1(ab)]");
  m_pdf.Set(first, "[/Pattern " + second + "]");
  std::string names, chain = "/DeviceGray";
  for (int i = 0; i < 40; ++i) names += "/A";
  for (int i = 0; i < 2000; ++i) chain = m_pdf.Add("[/Indexed " + chain + " 0(a)]");

  // The flag says whether the space converts; that it exists is required of each row. Two
  // colorants cannot feed a function of one input, and three outputs do not fill DeviceCMYK. A
  // palette bound of -5 or 2000000000 is brought into range instead, so those rows still convert.
  const std::pair<std::string, bool> kCases[] = {
      {first, false},
      {chain, false},
      {"[/ICCBased " + m_pdf.AddStream("/N 2000000000", "") + "]", false},
      {"[/Indexed[/ICCBased " + m_pdf.AddStream("/N 2000000000", "") + "] 255()]", false},
      {"[/DeviceN[" + names + "]/DeviceRGB<</N 1/C0[0 0 0]>>]", false},
      {"[/DeviceN[/A/B]/DeviceRGB<</N 1/C0[0 0 0]>>]", false},
      {"[/DeviceN[/A]/DeviceRGB null]", false},
      {"[/Separation/A/DeviceCMYK<</N 1/C0[0 0 0]>>]", false},
      {"[/Indexed/DeviceRGB -5(abc)]", true},
      {"[/Indexed/DeviceRGB 2000000000(abc)]", true},
      {"[/Indexed/DeviceRGB 3 null]", true},
      {"[/Lab<</Range[0 0 5 5]>>]", true},
  };
  for (const auto& [text, converts] : kCases) {
    SCOPED_TRACE(text.substr(0, 100));
    const CColorSpace* space = Space(text);
    ASSERT_TRUE(space);
    TBytes output(400);
    EXPECT_EQ(space->SamplesToRGB(TBytes(400, 200), output, 2), converts);
    // Components this large must be limited before they become an index or a level, as C++ leaves
    // such a cast undefined.
    EXPECT_EQ(space->ColorToCMYK({1e300, -1e300}).has_value(), converts);
  }
  EXPECT_EQ(Space("[/DeviceN[" + names + "]/DeviceRGB null]")->GetComponentCount(), 40);
}

// Followed naively, each level would multiply the work by 30.
TEST_F(ColorSpaces, NestedColorantsDoNotMultiply) {
  std::string head = "[/DeviceN[", indirect = "/DeviceCMYK", direct = "/DeviceCMYK";
  for (int i = 0; i < 30; ++i) head += "/A";
  head += "]/DeviceCMYK " + m_pdf.Add("null") + "<</Subtype/NChannel/Colorants<</A";
  for (int i = 0; i < 12; ++i) {
    // Each level names the colorant /A thirty times and describes it by the level below, so twelve
    // levels could mean 30^12 visits. The text itself grows by one copy of head per level, since
    // the description is written once.
    indirect = m_pdf.Add(head + "[/Separation/A " + indirect + "<</N 1>>]>>>>]");
    direct = head + "[/Separation/A" + direct + "<</N 1>>]>>>>]";
  }
  for (const std::string& text : {indirect, direct}) {
    m_store.Clear();
    Space(text)->ColorToCMYK({0.5});
    EXPECT_LT(m_store.GetSpaces().size(), 30u);
  }
}

TEST_F(ColorSpaces, AChainBuiltFromItsFarEndStaysShort) {
  std::string link = "/DeviceGray", links;
  for (int i = 0; i < 200; ++i) links += ' ' + (link = m_pdf.Add("[/Pattern " + link + "]"));
  for (const CObjectPtr& object : Parse("[" + links + "]").Elements()) {
    int depth = 0;
    // Starting from the far end, a link finds its base already made, so a depth counted within one
    // call would stay small while the chain grew to 200. The limit has to include the bases that a
    // reused space brings along.
    for (const CColorSpace* space = m_store.Create(object); (space = space->GetBaseColorSpace());) ++depth;
    EXPECT_LE(depth, CColorSpaceStore::kMaxDepth);
  }
}

TEST_F(ColorSpaces, BelongToTheDocumentOfTheirObject) {
  CPdfBuilder pdf;
  const std::string lab = pdf.Add("[/Lab<</WhitePoint[0.9505 1 1.089]>>]");
  pdf.AddPage();
  CDocument document(&m_errors);
  ASSERT_TRUE(document.LoadParts(ZEB::MakeObject<ZEB::CMemoryStream>(pdf.Build())));
  const CObjectPtr object = document.GetFile()->GetObject(std::stoi(lab));
  CColorSpaceStore& store = document.GetColorSpaceStore();
  EXPECT_EQ(CColorSpaceStore::Of(object), &store);

  // The static calls lead to the document's own store: the same object gives the same pointer
  // either way.
  CColorSpace* space = CColorSpace::Create(document, object);
  ASSERT_TRUE(space);
  EXPECT_EQ(space->GetFamily(), Family::eLab);
  EXPECT_EQ(store.Create(object), space);
  EXPECT_EQ(CColorSpace::CreateDevice(document, "CMYK"), store.GetDeviceColorSpace(Family::eDeviceCMYK));
  EXPECT_FALSE(CColorSpace::CreateDevice(document, "Lab"));

  EXPECT_FALSE(CColorSpaceStore::Of(Parse("[/Lab<<>>]")));
  EXPECT_FALSE(CColorSpaceStore::Of(CObjectPtr()));
}

}  // namespace
}  // namespace PDF
