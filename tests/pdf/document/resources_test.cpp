// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/resources.h"

#include "color/spaces/color_space.h"
#include "document_fixture.h"

namespace PDF {
namespace {

// Checks how resource dictionaries name, share and look up their entries. An added object gets
// back the name it already has, or else a new one made of a prefix and a number, which the
// document counts across all kinds of resource. Graphics states are shared by their content, and
// fonts and color spaces are resolved through the dictionary currently assigned.
TEST(Resources, NumbersNamesByTheDocumentAndReusesThem) {
  CDocument document;
  const CObjectPtr font = MakeDictionary();
  CResources resources(MakeDictionary({{"Font", MakeDictionary({{"F1", MakeDictionary()}, {"F2", font}})}}));
  EXPECT_EQ(resources.AddXObject(&document, font), "X0");
  EXPECT_EQ(resources.AddFont(&document, font), "F2");
  // X0 took the number 0, and F1 and F2 are taken, so the count moves on to 3; the pattern then
  // gets 4 although no other pattern exists.
  EXPECT_EQ(resources.AddFont(&document, MakeDictionary()), "F3");
  EXPECT_EQ(resources.AddPattern(&document, font), "P4");
  // Without a document the name depends on the dictionary alone, and the document's count stays at
  // 5 for the font added below.
  EXPECT_EQ(resources.AddFont(nullptr, MakeDictionary()), "F4");

  const CObjectPtr other = MakeDictionary();
  resources.SetResource("Font", "F2", other);
  // SetResource leaves a name that is already in use with its first object.
  EXPECT_EQ(resources.Lookup("Font", "F2"), font);
  resources["Font"].AddEntry("Named", other);
  EXPECT_EQ(resources.AddFont(&document, other), "Named");
  resources["Font"].DeleteEntry("F2");
  EXPECT_EQ(resources.AddFont(&document, font), "F5");
  // Without a dictionary there is nowhere to add the font, and the name is empty.
  EXPECT_EQ(CResources().AddFont(&document, font), "");
}

TEST(Resources, SharesGraphicsStates) {
  CResources resources(MakeDictionary());
  const auto keysOf = [&](const std::string& name) {
    std::string keys;
    for (const auto& entry : resources.GetExtGState(name).Entries()) keys.append("/").append(entry.key);
    return name + keys;
  };
  // The value -1 leaves its entry out, here OPM and below the second opacity.
  EXPECT_EQ(keysOf(resources.GetOverprintState(nullptr, true, true, -1)), "GS0/OP");
  EXPECT_EQ(keysOf(resources.GetOverprintState(nullptr, false, true, 1)), "GS1/op/OP/OPM");
  EXPECT_EQ(resources.GetOverprintState(nullptr, true, true, -1), "GS0");
  EXPECT_EQ(keysOf(resources.GetTransparencyState(nullptr, 0.5, -1, {}, false, {})), "GS2/ca/AIS/SMask");
  EXPECT_EQ(resources.GetTransparencyState(nullptr, 0.5, -1, {}, false, {}), "GS2");
  EXPECT_EQ(resources.GetTransparencyState(nullptr, 0.501, -1, {}, false, {}), "GS3");
  const CObjectPtr mask = MakeDictionary();
  EXPECT_EQ(resources.GetTransparencyState(nullptr, 0.5, -1, {}, false, mask), "GS4");
  // A state with a soft mask is not shared, even for the same mask.
  EXPECT_EQ(resources.GetTransparencyState(nullptr, 0.5, -1, {}, false, mask), "GS5");
}

TEST(Resources, ResolvesFontsAndColorSpaces) {
  CPdfBuilder pdf;
  pdf.AddPage({},
              "/ColorSpace<</DeviceRGB/DeviceGray/RGB/DeviceCMYK>>"
              "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>");
  COpenDocument document(pdf);
  CResources resources(document.GetPage(1).GetResources());
  using enum DOC::TColorSpaceFamily;
  // A device name is not looked up in the resources, which map DeviceRGB to DeviceGray here. RGB
  // is looked up first and means the device space only where no entry has that name, as after
  // Assign below.
  EXPECT_EQ(resources.GetColorSpace(&document, "DeviceRGB"), document.GetDeviceColorSpace(eDeviceRGB));
  EXPECT_EQ(resources.GetColorSpace(&document, "RGB"), document.GetDeviceColorSpace(eDeviceCMYK));
  EXPECT_EQ(resources.GetColorSpace(&document, "Unknown"), nullptr);
  EXPECT_NE(resources.GetFont(&document, "F"), nullptr);
  resources.Assign(MakeDictionary());
  EXPECT_EQ(resources.GetColorSpace(&document, "RGB"), document.GetDeviceColorSpace(eDeviceRGB));
  EXPECT_EQ(resources.GetFont(&document, "F"), nullptr);
}

TEST(Resources, ShortensOnlyLongAndMalformedNames) {
  EXPECT_FALSE(ShortenLongName(std::string(127, 'a')));
  // The second name is short but not valid UTF-8: E2 starts a sequence of three bytes, and 28
  // cannot continue it. The short form is the first 8 hex digits of the SHA-1.
  for (const std::string& name : {std::string(128, 'a'), std::string("a\xE2\x28")}) {
    EXPECT_EQ(ShortenLongName(name), Support::OutputOf("sha1sum", name).substr(0, 8));
  }
}

}  // namespace
}  // namespace PDF
