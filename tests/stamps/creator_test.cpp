// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "base/byte_writer.h"
#include "base/unicode.h"
#include "color/spaces/color_space.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_builder.h"
#include "stamps/creator_fixture.h"
#include "streams/file_stream.h"
#include "streams/stream_error_handler.h"
#include "support/command.h"
#include "support/files.h"
#include "support/judges.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;
using namespace std::string_literals;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

constexpr std::string_view kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::string_view kOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";
constexpr std::string_view kType1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
constexpr std::string_view kCollection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr CFontWishes kEmbeddedSubset{.subset = true, .embed = true};

ZEB::CStreamPtr Open(std::string_view path) { return ZEB::MakeObject<ZEB::CFileStream>(path, ZEB::OpenMode::Read); }
ZEB::CStreamPtr StreamOf(std::string_view data) { return ZEB::MakeObject<ZEB::CMemoryStream>(data); }

bool HasInk(const Support::PageImage& page) { return page.samples.find_first_not_of('\xFF') != std::string::npos; }

TEST(Creator, NewTextCanBeSeenAndExtracted) {
  const struct {
    std::string_view path, encoding;
    CFontWishes wishes;
    std::u16string_view text;
    std::string expectedObjects;
  } cases[] = {
      {kTrueType, "Identity-H", kEmbeddedSubset, u"Grüße Жук", "/BaseFont /[A-Z]{6}\\+DejaVuSans-Identity-H"},
      // Letters beyond the Basic Multilingual Plane, which only the program's subtable of format 12 reaches, have
      // surrogate pairs as their text.
      {kTrueType, "Identity-H", kEmbeddedSubset, u"A\U0001D538\U0001F600\U00010300b", "<[0-9A-F]{4}> <D835DD38>"},
      {kTrueType, "WinAnsiEncoding", kEmbeddedSubset, u"AC", "/FirstChar 65.*/LastChar 67"},
      {kTrueType, "WinAnsiEncoding", {.embed = true}, u"Grüße", "/FirstChar 0.*/LastChar 255"},
      {kTrueType, "WinAnsiEncoding", {.subset = true}, u"aЖ", "/Differences \\[\\s+198\\s+/\\w+\\s+]"},
      {kOpenType, "Identity-H", kEmbeddedSubset, u"Grüße", "/CIDSet"},
      {kOpenType, "WinAnsiEncoding", kEmbeddedSubset, u"BA", "/CharSet \\(/A/B\\)"},
      {kType1, "WinAnsiEncoding", kEmbeddedSubset, u"Grüße", "/Encoding /WinAnsiEncoding"},
      // In the Compact Font Format, keyed by CID, a Type 1 program shows also what WinAnsiEncoding lacks.
      {kType1, "Identity-H", kEmbeddedSubset, u"Grüße Řeč", "/Subtype /CIDFontType0"},
      {kCollection, "Identity-H", kEmbeddedSubset, u"漢字かな", "/Subtype /CIDFontType0"},
      {kCollection, "Identity-H", kEmbeddedSubset, u"漢\U0002000B字", "<[0-9A-F]{4}> <D840DC0B>"},
      // The glyphs that radicals share with the ideographs that they stand for read as those ideographs.
      {kCollection, "Identity-H", kEmbeddedSubset, u"酉金", "/ToUnicode"},
      // A simple font cannot reach the glyphs of a CID-keyed program.
      {kCollection, "WinAnsiEncoding", kEmbeddedSubset, u"AB", "/Encoding /Identity-H"},
  };
  for (const auto& [path, encoding, wishes, text, expectedObjects] : cases) {
    SCOPED_TRACE(std::string(path) + ' ' + expectedObjects);
    CCreatedDocument document(ePDFA1b);
    document.AddText(document.creator.CreateFont(Open(path), {}, encoding, wishes), text);
    const std::string pdf = document.Close();

    EXPECT_TRUE(Support::PassesQpdfCheck(pdf));
    EXPECT_THAT(Support::ExtractText(pdf), HasSubstr(ZEB::WideToAnsi(text)));
    EXPECT_TRUE(HasInk(Support::RenderWithMuPdf(pdf)));
    EXPECT_THAT(Support::DumpObjects(pdf), ContainsRegex(expectedObjects));
    EXPECT_LT(std::ssize(pdf), Open(path)->GetLength() / 4);
  }
}

// A font that is embedded whole gets its ToUnicode map when it is made, with the letters beyond the basic plane too. A
// letter that the font lacks is one bullet, whatever its plane.
TEST(Creator, LettersBeyondTheBasicPlaneAreOneCharacterEach) {
  const struct {
    CFontWishes wishes;
    std::u16string_view text;
    std::string_view extracted;
  } cases[] = {
      {{.embed = true}, u"A\U0001D538\U0001F600b", "A\U0001D538\U0001F600b"},
      {kEmbeddedSubset, u"A\U00020000b", "A\u2022b"},
      {kEmbeddedSubset,
       u"A\xD835"
       u"b\xDD38",
       "A\u2022b\u2022"},
  };
  for (const auto& [wishes, text, extracted] : cases) {
    SCOPED_TRACE(ZEB::WideToAnsi(text));
    CCreatedDocument document(ePDFA2u);
    CFont* font = document.creator.CreateFont(Open(kTrueType), {}, "Identity-H", wishes);
    ASSERT_TRUE(font);
    const bool isWhole = extracted == ZEB::WideToAnsi(text);
    document.AddPage([&](CContentGeneratorEx& generator) {
      generator.SetFont(font);
      generator.SetFontSize(20);
      generator.SetTextMatrix({1, 0, 0, 1, 10, 40});
      EXPECT_EQ(generator.ShowTextUnicode(text), isWhole);
    });
    const std::string pdf = document.Close();
    EXPECT_THAT(Support::ExtractText(pdf), HasSubstr(extracted));
    EXPECT_TRUE(HasInk(Support::RenderWithMuPdf(pdf)));
  }
}

// The OpenType specification allows a font whose only Unicode subtable has format 12; its letters of every plane show,
// with TrueType and with CFF outlines, and also where the subtable is labelled (3,1). So do those of a font whose only
// subtable is a (0,3) one, whose glyph names (which a CFF-based font does not keep) cannot stand in for it.
TEST(Creator, AFontWithNoWindowsSubtableOfFormat4ShowsItsLetters) {
  constexpr std::string_view kOnlySubtable =
      "import sys; from fontTools.ttLib import TTFont; from fontTools.ttLib.tables._c_m_a_p import CmapSubtable; "
      "f = TTFont(sys.argv[1]); p, e, n = map(int, sys.argv[3:6]); t = CmapSubtable.newSubtable(n); "
      "t.platformID, t.platEncID, t.language = p, e, 0; "
      "t.cmap = {k: v for k, v in f.getBestCmap().items() if n == 12 or k < 65536}; "
      "f['cmap'].tables = [t]; f.save(sys.argv[2])";
  const struct {
    std::string_view path, subtable;  // platform, encoding and format
    std::u16string_view text;
  } cases[] = {
      {kTrueType, "3 10 12", u"Abc \u0158e\u010D \U0001F600"},
      {kTrueType, "3 1 12", u"Abc \u0158e\u010D \U0001F600"},
      {kOpenType, "3 10 12", u"Abc \u0158e\u010D"},
      {kOpenType, "3 1 12", u"Abc \u0158e\u010D"},
      {kOpenType, "0 3 4", u"Abc \u0158e\u010D"},
  };
  for (const auto& [path, subtable, text] : cases) {
    SCOPED_TRACE(std::string(path) + ' ' + std::string(subtable));
    const Support::CTempDir folder;
    const std::string font = folder.Path("only.font");
    Support::OutputOf("/usr/bin/python3 -c \"" + std::string(kOnlySubtable) + "\" " + std::string(path) + " " + font +
                      " " + std::string(subtable));
    CCreatedDocument document(ePDFA2u);
    document.AddText(document.creator.CreateFont(Open(font), {}, "Identity-H", kEmbeddedSubset), text);
    const std::string pdf = document.Close();
    EXPECT_THAT(Support::ExtractText(pdf), HasSubstr(ZEB::WideToAnsi(text)));
    EXPECT_TRUE(HasInk(Support::RenderWithMuPdf(pdf)));
  }
}

// A stamp names its font by the path of the file, which names no face of a collection: the first face is read, as
// the program of its own kind.
TEST(Creator, AFaceOfACollectionThatNoNameSelectsIsReadAsWhatItIs) {
  CCreatedDocument document(ePDFA2b);
  const CFontWishes wishes = kEmbeddedSubset;
  document.AddText(document.creator.CreateFont(Open(kCollection), u"/fonts/cjk.ttc", "Identity-H", wishes), u"漢字");
  const std::string pdf = document.Close();
  EXPECT_THAT(Support::DumpObjects(pdf), HasSubstr("/Subtype /CIDFontType0"));
  EXPECT_TRUE(HasInk(Support::RenderWithMuPdf(pdf)));
  EXPECT_THAT(Support::ExtractText(pdf), HasSubstr("漢字"));
}

// A font program in the Compact Font Format keeps only the subroutines that its glyphs call: those of a CJK face are
// most of its bytes. This holds for a subset, and for a simple font embedded with the glyphs of its 256 codes. The
// glyphs draw as those of the whole program do.
TEST(Creator, ACompactProgramKeepsOnlyTheSubroutinesOfItsGlyphs) {
  const struct {
    std::string_view path, encoding;
    CFontWishes wishes;
    std::u16string_view text;
    size_t largest;
  } cases[] = {
      {kCollection, "Identity-H", kEmbeddedSubset, u"漢字かな", 32 * 1024},
      {kOpenType, "WinAnsiEncoding", kEmbeddedSubset, u"Grüße", 12 * 1024},
      {kOpenType, "WinAnsiEncoding", {.embed = true}, u"Grüße", 27 * 1024},
  };
  for (const auto& [path, encoding, wishes, text, largest] : cases) {
    SCOPED_TRACE(std::string(path) + (wishes.subset ? " subset" : " whole"));
    const auto make = [&](CFontWishes made) {
      CCreatedDocument document(ePDFA2b);
      document.AddText(document.creator.CreateFont(Open(path), {}, encoding, made), text);
      return document.Close();
    };
    const std::string pdf = make(wishes);
    EXPECT_LT(pdf.size(), largest);
    const CFontWishes other = wishes.subset ? CFontWishes{.embed = true} : kEmbeddedSubset;
    EXPECT_TRUE(
        Support::LookAlike(Support::RenderWithMuPdf(pdf, 1, 150), Support::RenderWithMuPdf(make(other), 1, 150)));
    EXPECT_THAT(Support::ExtractText(pdf), HasSubstr(ZEB::WideToAnsi(text)));
  }
}

TEST(Creator, TextInAPredefinedCMapIsCodedByThatCMap) {
  CCreatedDocument document(ePDFA2b);
  CFont* font = document.creator.CreateFont(Open(kTrueType), {}, "UniJIS-UCS2-H", {.subset = true});
  document.AddText(font, u"AB");
  const std::string pdf = document.Close();
  EXPECT_THAT(Support::DumpObjects(pdf), HasSubstr("/Encoding /UniJIS-UCS2-H"));
  EXPECT_THAT(Support::ExtractText(pdf), HasSubstr("AB"));
}

// An embedded subset is named for Identity-H whatever CMap codes it.
TEST(Creator, NamesACompositeSubsetForIdentityH) {
  CCreatedDocument document(ePDFA2b);
  document.AddText(document.creator.CreateFont(Open(kTrueType), {}, "Identity-V", kEmbeddedSubset), u"AB");
  const std::string objects = Support::DumpObjects(document.Close());
  EXPECT_THAT(objects, HasSubstr("/Encoding /Identity-V"));
  EXPECT_THAT(objects, ContainsRegex("/BaseFont /[A-Z]{6}\\+DejaVuSans-Identity-H"));
}

TEST(Creator, NoGlyphStandsForAByteOrderMarkAtLevelsUAndA) {
  for (const auto& [compliance, isReplaced] : {std::pair{ePDFA2b, false}, {ePDFA2u, true}, {ePDFA2a, true}}) {
    CCreatedDocument document(compliance);
    document.AddText(document.creator.CreateFont(Open(kTrueType), {}, "Identity-H", kEmbeddedSubset), u"A\uFEFF");
    const std::string objects = Support::DumpObjects(document.Close());
    EXPECT_THAT(objects, ContainsRegex("<[0-9A-F]{4}> <[0-9A-F]{4}> <0041>"));
    EXPECT_EQ(objects.find("<FEFF>") == std::string::npos, isReplaced) << int(compliance);
  }
}

TEST(Creator, MakesEachFontOnce) {
  CCreatedDocument document(ePDF17);
  CCreator& creator = document.creator;
  CFont* font = creator.CreateFont(Open(kTrueType), u"Sans", "WinAnsiEncoding", {});
  EXPECT_EQ(creator.CreateFont(Open(kTrueType), u"Sans", "WinAnsiEncoding", {}), font);

  CFont* subset = creator.CreateFont(Open(kTrueType), u"Sans", "WinAnsiEncoding", {.subset = true});
  ASSERT_NE(subset, font);
  EXPECT_EQ((*subset)["FontDescriptor"].GetObjNumber(), (*font)["FontDescriptor"].GetObjNumber());

  // An embedded font has a descriptor of its own, whose font file holds its program.
  const auto descriptorOf = [&creator](std::u16string_view name, std::string_view encoding, CFontWishes wishes) {
    return (*creator.CreateFont(Open(kTrueType), name, encoding, wishes))["FontDescriptor"].GetObjNumber();
  };
  EXPECT_EQ(descriptorOf(u"Sans Serif", "WinAnsiEncoding", {}), (*font)["FontDescriptor"].GetObjNumber());
  const auto embedded = descriptorOf(u"Sans", "WinAnsiEncoding", {.embed = true});
  EXPECT_NE(embedded, (*font)["FontDescriptor"].GetObjNumber());
  EXPECT_NE(descriptorOf(u"Sans Serif", "WinAnsiEncoding", {.embed = true}), embedded);
  const auto subsetDescriptor = descriptorOf(u"Sans", "WinAnsiEncoding", {.subset = true, .embed = true});
  EXPECT_NE(subsetDescriptor, embedded);
  EXPECT_NE(descriptorOf(u"Sans Serif", "WinAnsiEncoding", {.subset = true, .embed = true}), subsetDescriptor);
}

TEST(Creator, ReportsDataThatIsNoFont) {
  CCreatedDocument document(ePDFA2b);
  EXPECT_FALSE(document.creator.CreateFont(StreamOf("plain text"), {}, "Identity-H", kEmbeddedSubset));
  EXPECT_THAT(document.errors.Codes(), testing::Contains(PDF_CREATOR_E_FONTPROG));
}

TEST(Creator, AnswersNoDataWithoutReport) {
  CCreatedDocument document(ePDFA2b);
  EXPECT_FALSE(document.creator.CreateFont(StreamOf(""), {}, "Identity-H", kEmbeddedSubset));
  EXPECT_FALSE(document.creator.CreateFont(nullptr, {}, "WinAnsiEncoding", {}));
  EXPECT_THAT(document.errors.Codes(), testing::IsEmpty());
}

TEST(Creator, FontThatShowsNothingLeavesASoundFile) {
  CCreatedDocument document(ePDFA2b);
  document.AddText(document.creator.CreateFont(Open(kTrueType), {}, "WinAnsiEncoding", kEmbeddedSubset), u"");
  EXPECT_TRUE(Support::PassesQpdfCheck(document.Close()));
}

// The charstrings of a large CID-keyed program are read from its file when its font is made, the subroutines that its
// glyphs call as far as they are used. Where another program cuts or rewrites the file before the font is completed, a
// subset whose glyphs call only subroutines that were read already is written as the whole file gives it; one that
// needs more of the file is refused, by Save and then by Close, or by Close alone, rather than written with broken
// glyphs.
TEST(Creator, AFontWhoseFileChangesAfterItsTextWasShownIsWrittenOnlyAsTheWholeFileGivesIt) {
  const struct {
    std::u16string_view text;
    bool isWritten;
  } cases[] = {{u"漢字", true}, {u"鬱", false}};
  const std::string bold = Support::ReadFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc");
  const std::pair<std::string_view, std::function<void(const std::string&)>> changes[] = {
      {"cut", [](const std::string& path) { std::filesystem::resize_file(path, 100); }},
      {"rewritten", [&](const std::string& path) { Support::WriteFile(path, bold); }},
  };
  for (const auto& [text, isWritten] : cases) {
    const Support::CTempDir folder;
    const auto make = [&](const std::function<void(const std::string&)>& change, bool isSaved) {
      const std::string copy = folder.Write("cjk.ttc", Support::ReadFile(std::string(kCollection)));
      auto document = std::make_unique<CCreatedDocument>(ePDFA2b);
      document->AddText(document->creator.CreateFont(Open(copy), {}, "Identity-H", kEmbeddedSubset), text);
      if (change) change(copy);
      document->creator.SetModified();
      if (isSaved) {
        EXPECT_EQ(document->creator.Save(), isWritten);
      }
      return document;
    };
    const Support::PageImage whole = Support::RenderWithMuPdf(make({}, false)->Close(), 1, 150);
    for (const auto& [change, apply] : changes) {
      for (const bool isSaved : {true, false}) {
        SCOPED_TRACE(ZEB::WideToAnsi(text) + " " + std::string(change) + (isSaved ? " saved" : " closed"));
        const auto document = make(apply, isSaved);
        if (!isWritten) {
          EXPECT_FALSE(document->creator.Close());
          EXPECT_THAT(document->errors.Codes(), testing::ElementsAre(PDF_CREATOR_E_FONTPROG));
          continue;
        }
        const std::string pdf = document->Close();
        EXPECT_THAT(document->errors.Codes(), testing::IsEmpty());
        EXPECT_TRUE(Support::PassesQpdfCheck(pdf));
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(pdf, 1, 150), whole));
        EXPECT_THAT(Support::ExtractText(pdf), HasSubstr(ZEB::WideToAnsi(text)));
      }
    }
  }
}

TEST(Creator, UnicodeRangesEndWithTheirBlock) {
  std::vector<char16_t> unicodes(0x102);
  unicodes[1] = 0x1FF, unicodes[2] = 0x200, unicodes[3] = 0x201;
  unicodes[0xFF] = 'A', unicodes[0x100] = 'B';
  EXPECT_THAT(CollectUnicodeRanges(unicodes).GetRanges(),
              testing::ElementsAre(CCodeRange{1, 1, 0x1FF}, CCodeRange{2, 3, 0x200}, CCodeRange{0xFF, 0xFF, 'A'},
                                   CCodeRange{0x100, 0x100, 'B'}));
}

TEST(Creator, OutputColorSpacesFollowTheOutputIntent) {
  const auto familiesOf = [](CCreator& creator) {
    return std::array{creator.GetOutputColorSpace(TColorSpaceFamily::eDeviceGray)->GetFamily(),
                      creator.GetOutputColorSpace(TColorSpaceFamily::eDeviceRGB)->GetFamily(),
                      creator.GetOutputColorSpace(TColorSpaceFamily::eDeviceCMYK)->GetFamily()};
  };
  using enum TColorSpaceFamily;
  CCreatedDocument plain(ePDF17);
  EXPECT_EQ(familiesOf(plain.creator), (std::array{eDeviceGray, eDeviceRGB, eDeviceCMYK}));

  CCreatedDocument withoutIntent(ePDFA2b);
  EXPECT_EQ(familiesOf(withoutIntent.creator), (std::array{eCalGray, eCalRGB, eICCBased}));
  const CObjectPtr indexed = MakeArray({MakeName("Indexed"), MakeName("DeviceRGB"), MakeInteger(0), MakeString("abc")});
  EXPECT_TRUE(withoutIntent.creator.ConvertColorSpace(indexed)[1][0].EqualsName("CalRGB"));

  CCreatedDocument withIntent(ePDFA2b);
  const auto profile = ZEB::MakeObject<ZEB::CMemoryStream>();
  ASSERT_TRUE(CLibrary::GetInstance().WriteDefaultRGBProfile(*profile) && withIntent.creator.AddOutputIntent(profile));
  EXPECT_EQ(familiesOf(withIntent.creator), (std::array{eDeviceGray, eDeviceRGB, eICCBased}));
}

TEST(Creator, PDFA1GetsImagesOfEightBits) {
  using namespace std::string_view_literals;
  CCreatedDocument document(ePDFA1b);
  const CImage image = document.creator.CreateImage(StreamOf("P5 2 1 65535\n\x00\x00\xFF\xFF"sv));
  EXPECT_EQ(image.GetBitsPerComponent(), 8);
  EXPECT_TRUE(image["ColorSpace"][0].EqualsName("CalGray"));
  EXPECT_THAT(*image.GetDecodedData(), testing::ElementsAre(0, 255));
  EXPECT_FALSE(document.creator.CreateImage(StreamOf("no image")).IsImage());
}

// A TIFF image of two pixels whose colours are premultiplied by their opacity (ExtraSamples 1): half opaque
// (100, 50, 200) and opaque (10, 20, 30).
std::string PremultipliedTiff() {
  // BitsPerSample at 142, after the directory.
  const CTiffEntry entries[] = {{256, 2}, {257, 1}, {258, 142, 4}, {259, 1}, {262, 2},
                                {273, 8}, {277, 4}, {278, 1},      {279, 8}, {338, 1}};
  const uint16_t bitsPerSample[] = {8, 8, 8, 8};
  return MakeTiff("\x32\x19\x64\x80\x0A\x14\x1E\xFF", entries, bitsPerSample);
}

// Readers undo the premultiplication by the Matte colour of the soft mask; the stencil mask that takes its place at
// PDF/A-1 does not, so the colours are recovered before.
TEST(Creator, PDFA1RecoversColoursPremultipliedByTheOpacity) {
  for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
    CCreatedDocument document(compliance);
    const CImage image = document.creator.CreateImage(StreamOf(PremultipliedTiff()));
    ASSERT_TRUE(image.IsImage());
    const std::vector<uint8_t> colors = *image.GetDecodedData();
    ASSERT_EQ(colors.size(), 6u);
    if (compliance == ePDFA1b) {
      EXPECT_FALSE(image.Has("SMask"));
      EXPECT_FALSE(CImage(image.GetMask())["Matte"]);
      EXPECT_THAT(colors, testing::ElementsAre(testing::AllOf(testing::Ge(98), testing::Le(102)),
                                               testing::AllOf(testing::Ge(48), testing::Le(52)),
                                               testing::AllOf(testing::Ge(198), testing::Le(202)), 10, 20, 30));
    } else {
      EXPECT_TRUE(image.GetSMask()["Matte"]);
      EXPECT_THAT(colors, testing::ElementsAre(50, 25, 100, 10, 20, 30));
    }
  }
}

// A little-endian TIFF of 8-bit grey rows one pixel wide, in strips of so many rows, each strip the bytes given.
std::string StripedTiff(uint32_t height, uint32_t rowsPerStrip, const std::vector<std::string>& strips) {
  constexpr uint16_t kLong = 4;
  ZEB::CByteWriter tiff(ZEB::TByteOrder::LittleEndian);
  tiff.WriteText("II*");
  tiff.WriteZeros(5);
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> sizes;
  for (const std::string& strip : strips) {
    offsets.push_back(static_cast<uint32_t>(tiff.GetSize()));
    sizes.push_back(static_cast<uint32_t>(strip.size()));
    tiff.WriteText(strip);
  }
  tiff.AlignTo(2);
  const auto writeArray = [&tiff](const std::vector<uint32_t>& values) {
    const auto at = static_cast<uint32_t>(tiff.GetSize());
    for (const uint32_t value : values) tiff.WriteUInt32(value);
    return at;
  };
  const uint32_t offsetsAt = writeArray(offsets);
  const uint32_t sizesAt = writeArray(sizes);
  const auto count = static_cast<uint32_t>(strips.size());
  const CTiffEntry entries[] = {{256, 1},
                                {257, height},
                                {258, 8},
                                {259, 1},
                                {262, 1},
                                {273, offsetsAt, count},
                                {277, 1},
                                {278, rowsPerStrip},
                                {279, sizesAt, count}};
  const auto directory = static_cast<uint32_t>(tiff.GetSize());
  tiff.WriteUInt16(static_cast<uint16_t>(std::size(entries)));
  for (const auto& [tag, value, values] : entries) {
    tiff.WriteUInt16(tag);
    tiff.WriteUInt16(kLong);
    tiff.WriteUInt32(values);
    tiff.WriteUInt32(value);
  }
  tiff.WriteUInt32(0);
  std::vector<uint8_t> bytes = tiff.TakeData();
  for (size_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(directory >> (8 * i));
  return std::string(ZEB::AsText(bytes));
}

// The rows that an image file lacks are filled, and reported as the data of an image that ends short.
TEST(Creator, ReportsTheRowsThatAnImageFileLacks) {
  const struct {
    const char* name;
    std::string file;
    std::vector<uint8_t> samples;
    int actualLength;
  } cases[] = {
      {"a strip before the last cut", StripedTiff(6, 2, {"ab", "c", "ef"}), {'a', 'b', 'c', 0, 'e', 'f'}, 5},
      {"the last strip cut", StripedTiff(6, 2, {"ab", "cd", "e"}), {'a', 'b', 'c', 'd', 'e', 'e'}, 5},
      {"an empty strip", StripedTiff(4, 2, {"ab", ""}), {'a', 'b', 'b', 'b'}, 2},
      {"a raster that ends early", "P5 1 3 255\nab", {'a', 'b', 0}, 2},
  };
  for (const auto& [name, file, samples, actualLength] : cases) {
    SCOPED_TRACE(name);
    CCreatedDocument document(ePDFA2b);
    const CImage image = document.creator.CreateImage(StreamOf(file));
    ASSERT_TRUE(image.IsImage());
    EXPECT_EQ(*image.GetDecodedData(), samples);
    ASSERT_EQ(document.errors.Codes(), std::vector<uint32_t>{PDF_E_IMAGEDATA});
    EXPECT_EQ(ZEB::WideToAnsi(document.errors.Errors()[0]->GetMessage()),
              "The image's sample stream's computed length " + std::to_string(samples.size()) +
                  " is different to the actual length " + std::to_string(actualLength) + ".");
  }
  CCreatedDocument whole(ePDFA2b);
  EXPECT_TRUE(whole.creator.CreateImage(StreamOf(StripedTiff(4, 2, {"ab", "cd"}))).IsImage());
  EXPECT_THAT(whole.errors.Codes(), testing::IsEmpty());
}

// Where the log of a conversion takes only its messages, as while a signature is made, the damage still reaches it.
TEST(Creator, LogsTheDamageOfAnImageFileWhereTheLogTakesNoErrors) {
  const auto log = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::CAPIErrorHandler handler;
  handler.SetLog(ZEB::MakeObject<ZEB::CTextOutputStream>(log, ZEB::TextEncoding::Utf8, ZEB::ByteOrderMark::Omit));
  handler.SetLogsErrors(false);
  CCreator creator(&handler);
  ASSERT_TRUE(creator.Create(ZEB::MakeObject<ZEB::CMemoryStream>()));
  EXPECT_TRUE(creator.CreateImage(StreamOf(StripedTiff(4, 2, {"ab", "c"}))).IsImage());
  EXPECT_THAT(std::string(ZEB::AsText(log->GetBytes())),
              HasSubstr("0x80410218 - E - The image's sample stream's computed length 4 is different to the actual "
                        "length 3."));
  EXPECT_FALSE(handler.LogsErrors());

  // An import that a throw ends leaves the log as it found it.
  class CThrowingStream final : public ZEB::CMemoryStream {
   public:
    using CMemoryStream::CMemoryStream;
    size_t OnRead(std::span<uint8_t> buffer) override {
      if (Tell() >= 8) throw std::runtime_error("the device failed");
      return CMemoryStream::OnRead(buffer.first(std::min<size_t>(buffer.size(), 8 - Tell())));
    }
  };
  EXPECT_THROW(creator.CreateImage(ZEB::MakeObject<CThrowingStream>(StripedTiff(4, 2, {"ab", "cd"}))),
               std::runtime_error);
  EXPECT_FALSE(handler.LogsErrors());
}

TEST(InstalledFont, IsDescribedButNotEmbedded) {
  CCreatedDocument document(ePDF17);
  CFont* font = document.creator.CreateInstalledFont(u"DejaVuSans", "Identity-H");
  EXPECT_EQ(document.creator.CreateInstalledFont(u"DEJAVUSANS", "Identity-H"), font);
  EXPECT_FALSE(document.creator.CreateInstalledFont(u"NoSuchFont", "Identity-H"));
  document.AddText(font, u"Жук");
  document.AddText(document.creator.CreateInstalledFont(u"DejaVuSans", "PDFDocEncoding"), u"Łuk");
  const std::string pdf = document.Close();
  EXPECT_THAT(Support::ExtractText(pdf), testing::AllOf(HasSubstr("Жук"), HasSubstr("Łuk")));
  EXPECT_THAT(Support::DumpObjects(pdf), Not(HasSubstr("/FontFile")));
}

TEST(ToUnicodeFile, AppliesTheGoodEntriesAndReportsTheBad) {
  CCreatedDocument document(ePDF17);
  CFont& font = *document.creator.CreateSimpleFont(u"ABCDEF+Arial", "WinAnsiEncoding");
  EXPECT_TRUE(
      document.creator.UpdateToUnicode(StreamOf("[ARIAL]\n65=0x416\n0x0C='f' 'i'\n66=0x41,0x42\n69=0x1FEFF\n")));
  EXPECT_FALSE(document.creator.UpdateToUnicode(StreamOf("[Arial]\n300=0x41\n67=0xFEFF\n68=90\n")));

  const IToUnicode& map = *font.GetToUnicode();
  EXPECT_EQ((std::u16string{map.GetSingleUnicode(65), map.GetSingleUnicode(12), map.GetSingleUnicode(66),
                            map.GetSingleUnicode(67), map.GetSingleUnicode(68), map.GetSingleUnicode(69)}),
            u"Ж\uFB01ACZ\uFEFF");
  EXPECT_TRUE(font.HasFontFlag(FontFlagToUnicodeDefect));
}

}  // namespace
}  // namespace PDF
