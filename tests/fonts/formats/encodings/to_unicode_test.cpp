// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/to_unicode.h"

#include <gmock/gmock.h>

#include <array>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/cmap_checkers.h"
#include "fonts/formats/encodings/cmap_encoding.h"
#include "fonts/formats/encodings/embedded_cmap_encoding.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/pdf/font_fixture.h"
#include "support/command.h"
#include "support/files.h"
#include "support/judges.h"

namespace PDF {
namespace {

using Support::Bytes;
using Support::TextOf;
using testing::HasSubstr;
using testing::Not;

const CEncoding& WinAnsi() { return CWinAnsiEncoding::Shared(); }

// A map over WinAnsiEncoding and a code of it, with the text that the code reads as.
struct CMappedCode {
  std::string program;
  uint16_t code;
  std::u16string text;
};

void ExpectTexts(std::span<const CMappedCode> cases) {
  for (const auto& [program, code, text] : cases) {
    const auto map = CToUnicode::Parse(Bytes(program), WinAnsi());
    ASSERT_TRUE(map) << program;
    EXPECT_EQ(TextOf(*map, code), text) << program;
  }
}

std::string Written(const CToUnicode& map, const CCMapWriteOptions& options = {}, std::u16string_view name = u"Font") {
  const auto output = ZEB::MakeObject<ZEB::CMemoryStream>();
  EXPECT_TRUE(map.WriteCMap(output, name, options));
  return Support::Text(output->GetBytes());
}

TEST(ToUnicodeReader, ReadsEveryFormOfEntry) {
  const CMappedCode cases[] = {
      {"beginbfchar <01> <00660069> endbfchar", 1, u"\uFB01"},
      {"beginbfchar <01> <006600660061> endbfchar", 1, u"ffa"},
      {"beginbfchar <0001> <41> <02> 66 endbfchar", 2, u"B"},
      {"beginbfchar <41> <0000> endbfchar", 0x41, u"A"},
      // U+0000 takes back what an earlier entry gave the code, which then reads as its encoding has it.
      {"beginbfrange <20> <7E> <0040> endbfrange beginbfchar <41> <0000> endbfchar", 0x41, u"A"},
      {"beginbfchar <41> <00420043> <41> <00> endbfchar", 0x41, u"A"},
      {"beginbfrange <41> <41> <0042> <41> <41> <0000> endbfrange", 0x41, u"A"},
      {"beginbfrange <20> <7E> <0040> endbfrange beginbfchar <41> <0000> endbfchar", 0x42, u"b"},
      {"beginbfchar <01> <0041> <01> <0042> endbfchar", 1, u"B"},
      {"beginbfchar <01> <0041> <01> <00420043> endbfchar", 1, u"BC"},
      {"beginbfchar <01> <00420043> <01> <0041> endbfchar", 1, u"A"},
      {"beginbfrange <20> <22> <0041> endbfrange", 0x22, u"C"},
      {"beginbfrange <10> <12> <D835DC00> <11> <11> <0041> endbfrange", 0x12, u"\U0001D402"},
      {"beginbfrange <0000> <FFFF> <0100> endbfrange", 0xFF, u"\u01FF"},
      {"beginbfrange <01> <02> [<0041> <00420043>] endbfrange", 2, u"BC"},
      {"beginbfrange <01> <01> [<0041> <0042>] <05> <06> <0061> endbfrange", 6, u"b"},
      {"beginbfchar <02> <0062> endbfchar beginbfrange <01> <01> [<0041> <0042>] endbfrange", 2, u"b"},
      {"beginbfrange <01> <03> [<0041>] <05> <06> <0061> endbfrange", 6, u"b"},
      {"beginbfrange <01> <01> [<0041> 5 <05> <06> <0061> endbfrange", 6, u"b"},
      {"endcmap beginbfchar <41> <0042> endbfchar", 0x41, u"A"},
      // A unit 0 beside others shows nothing, and the text goes on after it; units 0 alone give no text.
      {"beginbfchar <42> <00000058> endbfchar", 0x42, u"X"},
      {"beginbfchar <42> <005800000059> endbfchar", 0x42, u"XY"},
      {"beginbfrange <41> <42> <00000058> endbfrange", 0x42, u"Y"},
      {"beginbfrange <41> <42> [<0041> <00000058>] endbfrange", 0x42, u"X"},
      {"beginbfchar <42> <00000000> endbfchar", 0x42, u"B"},
      // A map cut inside its last text, in any form of string, does not give that text the bytes before the cut.
      {"beginbfchar <41> <0042> <42> <017", 0x42, u"B"},
      {"beginbfchar <41> <0042> <42> (\\001", 0x42, u"B"},
      {"beginbfchar <41> <0042> <42> <~!<O", 0x42, u"B"},
      {"/Adobe-Japan1-UCS2 usecmap", 34, u"A"},
      {"/" + std::string(72, 'x') + "-Japan1 usecmap", 34, u"A"},
      {"/" + std::string(73, 'x') + "-Japan1 usecmap", 34, u"\""},
  };
  ExpectTexts(cases);
}

// Readers end a range whose codes differ in length at the value of its high code, and keep the other entries.
TEST(ToUnicodeReader, ARangeWhoseCodesDifferInLengthEndsAtTheValueOfItsHighCode) {
  const CMappedCode cases[] = {
      {"beginbfchar <41> <0061> endbfchar beginbfrange <42> <0043> <0078> endbfrange", 0x43, u"y"},
      {"beginbfchar <41> <0061> endbfchar beginbfrange <42> <0043> <0078> endbfrange", 0x41, u"a"},
      {"beginbfrange <42> <0043> [<0078> <0079>] <41> <41> <0061> endbfrange", 0x43, u"y"},
      {"beginbfrange <42> <0043> [<0078> <0079>] <41> <41> <0061> endbfrange", 0x41, u"a"},
      {"beginbfrange <0042> <43> <0078> endbfrange", 0x43, u"y"},
      // A high code past the codes of the encoding ends the range at the last of them.
      {"beginbfrange <41> <0143> <0061> endbfrange", 0xFF, u"\u011F"},
      {"beginbfrange <41> <0143> <0061> endbfrange", 0x100, u""},
      // Of a longer high code the last two bytes count, as of every code.
      {"beginbfrange <0041> <010043> <0078> endbfrange", 0x43, u"z"},
      {"beginbfrange <0041> <010043> <0078> endbfrange", 0x44, u"D"},
      // One that runs backwards maps nothing, and the map goes on after it.
      {"beginbfrange <FFFF> <FF> <0020> <41> <41> <0061> endbfrange", 0x41, u"a"},
      {"beginbfrange <FFFF> <FF> <0020> endbfrange", 0xFF, u"\u00FF"},
  };
  ExpectTexts(cases);
  const CStandardCMapEncoding identity;
  const auto twoBytes = CToUnicode::Parse(Bytes("beginbfrange <0041> <42> <0078> endbfrange"), identity);
  ASSERT_TRUE(twoBytes);
  EXPECT_EQ(TextOf(*twoBytes, 0x42), u"y");
}

TEST(ToUnicodeReader, KeysAreCIDs) {
  const CStandardCMapEncoding cmap("UniJIS-UCS2-H");
  const auto program = Bytes("beginbfrange <0041> <0042> <0391> endbfrange beginbfchar <43> <0393> endbfchar");
  const auto lenient = CToUnicode::Parse(program, cmap);
  EXPECT_EQ(TextOf(*lenient, cmap.GetCID2('B')), u"Β");
  EXPECT_EQ(TextOf(*lenient, cmap.GetCID2('C')), u"Γ");
  EXPECT_EQ(lenient->GetCode(u'Γ'), cmap.GetCID2('C'));
  EXPECT_EQ(TextOf(*CToUnicode::Parse(program, cmap, TCodeLengths::Strict), cmap.GetCID2('C')), u"C");

  const CStandardCMapEncoding identity;
  EXPECT_EQ(TextOf(*CToUnicode::Parse(program, identity, TCodeLengths::Strict), 'C'), u"");
  // An embedded CMap that only uses Identity-H reads two-byte codes as that one does.
  const CEmbeddedCMapEncoding usesIdentity(Bytes("/Identity-H usecmap"), nullptr);
  const auto strict = CToUnicode::Parse(program, usesIdentity, TCodeLengths::Strict);
  EXPECT_EQ(TextOf(*strict, 'B'), u"Β");
  EXPECT_EQ(TextOf(*strict, 'C'), u"");
}

TEST(ToUnicodeReader, GivesUpOnEndlessRanges) {
  std::string program = "beginbfrange ";
  for (int i = 0; i < 10000; ++i) program += "<0000> <FFFF> <0041> ";
  EXPECT_FALSE(CToUnicode::Parse(Bytes(program), CStandardCMapEncoding("HKm314-B5-H")));
}

TEST(ToUnicode, TheNameIdentityReadsCodesAsUnicode) {
  const CStandardCMapEncoding identity;
  EXPECT_EQ(TextOf(*CToUnicode::Create(MakeName("Identity-H"), &identity), 0x4E00), u"一");
  EXPECT_EQ(TextOf(*CToUnicode::Create(MakeName("Identity"), &WinAnsi()), 0x80), u"€");
  EXPECT_FALSE(CToUnicode::Create(MakeName("Other"), &identity));
}

TEST(ToUnicode, IsEditedKeyByKey) {
  CToUnicode map;
  EXPECT_FALSE(map.HasMappings());
  map.SetFromArray(std::u16string_view(u"\0abcde", 6));
  map.SetUnicodeString(2, u"xyz");
  map.SetUnicodeString(2, u"uv");
  map.SetUnicode(4, 0xF041);
  EXPECT_EQ(TextOf(map, 2), u"uv");
  std::u16string all(7, u'?');
  EXPECT_TRUE(map.GetUnicodes(all));
  EXPECT_EQ(all, std::u16string(u"\0a\0c\uF041e\0", 7));
  EXPECT_EQ(CEncoding::FindCode(map, u'A'), 4u);
  EXPECT_EQ(map.GetCode(u'd'), kNoCode);
  EXPECT_FALSE(map.AddRange(5, 6, u"q"));
}

TEST(ToUnicode, HoldsAnyAmountOfText) {
  CToUnicode map;
  const auto textOf = [](int key) { return u"key " + ZEB::FormatW(u"%d", key); };
  for (int key = 0xFFFF; key >= 0; --key) map.AddRange(key, key, textOf(key));
  EXPECT_EQ(TextOf(map, 3), textOf(3));
}

// Some producers give one code the text of a whole run and the other codes of the run none. A map written anew keeps
// all of it, up to the 512 bytes of a destination string.
TEST(ToUnicode, TheTextOfARunIsReadAndWrittenWhole) {
  std::u16string run;
  for (int i = 0; i < 300; ++i) run += static_cast<char16_t>(u'\u05D0' + i % 27);
  std::string units;
  for (const char16_t unit : run) units += ZEB::FormatA("%04X", unit);
  const CStandardCMapEncoding identity;
  for (const size_t length : {size_t{60}, run.size()}) {
    SCOPED_TRACE(length);
    const std::u16string kept = run.substr(0, std::min<size_t>(length, 256));
    const auto read = CToUnicode::Parse(
        Bytes("beginbfchar <0011> <" + units.substr(0, 4 * length) + "> <0012> <> endbfchar"), identity);
    ASSERT_TRUE(read);
    EXPECT_EQ(TextOf(*read, 0x11), kept);
    const auto written = CToUnicode::Parse(Bytes(Written(*read)), identity);
    ASSERT_TRUE(written);
    EXPECT_EQ(TextOf(*written, 0x11), kept);
  }
}

// A ligature given to a key as its letters reads as one character, but a map written anew gives it the letters again,
// as the map that it was read from did. A key given a text of its own since has that text.
TEST(ToUnicode, ALigatureIsWrittenWithTheLettersThatItWasGiven) {
  const auto read = CToUnicode::Parse(
      Bytes("beginbfchar <01> <00660069> <02> <00660066> <03> <0066006C> <04> <FB02> <05> <00660066006C> endbfchar"),
      WinAnsi());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetSingleUnicode(1), u'\uFB01');
  EXPECT_EQ(read->GetSingleUnicode(5), u'\uFB04');
  read->SetUnicode(3, u'x');
  read->SetUnicodeString(2, u"st");
  const std::string written = Written(*read, {.keyCount = 6});
  EXPECT_THAT(written, HasSubstr("<01> <01> <00660069>\n<02> <02> <00730074>\n<03> <03> <0078>\n<04> <04> <FB02>\n"
                                 "<05> <05> <00660066006C>\n"));
  const auto reread = CToUnicode::Parse(Bytes(written), WinAnsi());
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->GetSingleUnicode(5), u'\uFB04');
  std::array<char16_t, IToUnicode::kMaxTextLength> text;
  EXPECT_EQ(std::u16string_view(text.data(), reread->GetEnteredUnicode(5, text)), u"ffl");
  reread->Clear();
  reread->SetUnicode(5, u'\uFB04');
  EXPECT_THAT(Written(*reread, {.keyCount = 6}), HasSubstr("<05> <05> <FB04>"));
  // The text of a range advances key by key: "ff", then "fg".
  const CStandardCMapEncoding identity;
  const auto range = CToUnicode::Parse(Bytes("beginbfrange <0001> <0002> <00660066> endbfrange"), identity);
  ASSERT_TRUE(range);
  EXPECT_EQ(TextOf(*range, 2), u"fg");
  // Read composed, the letters are the ligature characters, from which a range advances.
  const auto composed = [](const CToUnicode& map, uint16_t key) {
    std::array<char16_t, IToUnicode::kMaxTextLength> text{};
    return std::u16string(text.data(), map.GetComposedUnicode(key, text));
  };
  EXPECT_EQ(composed(*range, 1), u"\uFB00");
  EXPECT_EQ(composed(*range, 2), u"\uFB01");
  EXPECT_EQ(composed(*read, 1), u"\uFB01");
  const auto other = CToUnicode::Parse(Bytes("beginbfrange <0001> <0002> <00540068> endbfrange"), identity);
  ASSERT_TRUE(other);
  EXPECT_EQ(composed(*other, 2), u"Ti");
  // Read by ligature, only the letters of a ligature that the key itself has are its character.
  const auto ligature = [](const CToUnicode& map, uint16_t key) {
    std::array<char16_t, IToUnicode::kMaxTextLength> text{};
    return std::u16string(text.data(), map.GetLigatureUnicode(key, text));
  };
  const auto fi = CToUnicode::Parse(Bytes("beginbfrange <0001> <0002> <00660069> endbfrange"), identity);
  ASSERT_TRUE(fi);
  EXPECT_EQ(ligature(*fi, 1), u"\uFB01");
  EXPECT_EQ(ligature(*fi, 2), u"fj");
  EXPECT_EQ(ligature(*range, 2), u"fg");
  EXPECT_EQ(ligature(*read, 5), u"\uFB04");
  EXPECT_EQ(ligature(*other, 1), u"Th");
}

TEST(ToUnicode, TheLongerOfTwoConflictingRangesWins) {
  CToUnicode map;
  map.SetFromRanges({},
                    CCodeRangeMap({{0x18, 0x18, u'a'}, {0x10, 0x1F, u'A'}, {0x17, 0x21, u'0'}, {0x0E, 0x11, u'p'}}));
  std::u16string all(0x23, 0);
  map.GetUnicodes(all);
  EXPECT_EQ(all.substr(0x0E, 0x14), u"pqABCDEFGHIJKLMNOP9:");
}

TEST(ToUnicodeWriter, WritesTheUsedCodes) {
  std::vector<uint8_t> used(256);
  used[0x41] = used[0x42] = used[0x43] = 1;
  const std::string program = Written(CToUnicode(&WinAnsi()), {.usedKeys = used}, u"A (b)\\日");
  EXPECT_EQ(program, R"(/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo << /Registry (A \(b\)\\?) /Ordering (UCS) /Supplement 0 >> def
/CMapName /A#20#28b#29\? def
/CMapType 2 def
1 begincodespacerange
<00> <43>
endcodespacerange
1 beginbfrange
<41> <43> <0041>
endbfrange
endcmap CMapName
currentdict /CMap defineresource pop
end
end
)");
  CToUnicodeParser checker(Bytes(program));
  EXPECT_TRUE(checker.Parse() && checker.GetDefinedResource());
}

TEST(ToUnicodeWriter, KeepsRangesWithinTheirLastByte) {
  const CStandardCMapEncoding identity;
  CToUnicode map(&identity);
  map.AddRange(0x00FF, 0x0100, u"あ");
  map.AddRange(0x0101, 0x0103, u"\u04FE");
  map.SetUnicode(7, 0xE007);
  EXPECT_THAT(Written(map, {.skipPrivateUse = true}),
              HasSubstr("<0000> <01FF>\nendcodespacerange\n4 beginbfrange\n<00FF> <00FF> <3042>\n<0100> <0100> <3043>\n"
                        "<0101> <0102> <04FE>\n<0103> <0103> <0500>\n"));
  EXPECT_THAT(Written(map), HasSubstr("<0007> <0007> <E007>"));
}

TEST(ToUnicodeWriter, SplitsAMixedCodeSpace) {
  const CStandardCMapEncoding cmap("90ms-RKSJ-H");
  std::vector<uint8_t> used(cmap.GetCodeCount());
  for (const uint8_t code : {0x41, 0x5A, 0xB1}) used[cmap.GetCID1(code)] = 1;
  for (const uint16_t code : {0x82A0, 0x8341, 0xE040}) used[cmap.GetCID2(code)] = 1;
  EXPECT_THAT(Written(CToUnicode(&cmap), {.usedKeys = used}),
              HasSubstr("4 begincodespacerange\n  <41> <5A>\n  <B1> <B1>\n  <8200> <83FF>\n  <E000> <E0FF>\nend"));
}

// UniGB-UCS2-H leads U+2F42, a radical, and U+6587 to the same CID: the text may show either code.
TEST(ToUnicodeWriter, WritesEveryCodeOfACID) {
  const CStandardCMapEncoding cmap("UniGB-UCS2-H");
  const uint32_t cid = cmap.GetCID2(0x6587);
  ASSERT_EQ(cmap.GetCID2(0x2F42), cid);
  std::vector<uint8_t> used(cmap.GetCodeCount());
  used.at(cid) = 1;
  CToUnicode map(&cmap);
  map.SetUnicode(static_cast<uint16_t>(cid), 0x6587);
  const std::string program = Written(map, {.usedKeys = used});
  EXPECT_THAT(program, HasSubstr("<0000> <65FF>"));
  EXPECT_THAT(program, HasSubstr("<2F42> <2F42> <6587>\n<6587> <6587> <6587>"));
}

// A shaping producer gives one glyph of a cluster the cluster's text and the others an empty one, which says that
// their text is that of their neighbour: a code without entry has no text at all.
TEST(ToUnicode, AnEmptyTextIsKeptApartFromNoEntry) {
  const CStandardCMapEncoding identity;
  const auto read = CToUnicode::Parse(
      Bytes("beginbfchar <0011> <00410042> <0012> <> <0013> <> <0015> <0043> endbfchar beginbfrange <0020> <0021> <> "
            "endbfrange"),
      identity);
  ASSERT_TRUE(read);
  // Some readers take the empty text of a range for no mapping at all; an array gives single entries.
  const auto arrayed = CToUnicode::Parse(Bytes("beginbfrange <0030> <0031> [<0041> <>] endbfrange"), identity);
  ASSERT_TRUE(arrayed);
  EXPECT_TRUE(arrayed->GivesNoText(0x31) && arrayed->GivesNoTextToEveryReader(0x31));
  for (const auto& [key, givesNoText, toEveryReader] :
       std::to_array<std::tuple<uint16_t, bool, bool>>({{0x11, false, false},
                                                        {0x12, true, true},
                                                        {0x13, true, true},
                                                        {0x14, false, false},
                                                        {0x15, false, false},
                                                        {0x21, true, false},
                                                        {0x22, false, false}})) {
    EXPECT_EQ(read->GivesNoText(key), givesNoText) << key;
    EXPECT_EQ(read->GivesNoTextToEveryReader(key), toEveryReader) << key;
  }

  const std::string kept = Written(*read, {.keepEmptyTexts = true});
  EXPECT_THAT(kept, HasSubstr("<0000> <0021>\nendcodespacerange\n2 beginbfrange\n<0011> <0011> <00410042>\n"
                              "<0015> <0015> <0043>\nendbfrange\n4 beginbfchar\n<0012> <>\n<0013> <>\n<0020> <>\n"
                              "<0021> <>\nendbfchar\n"));
  CToUnicodeParser checker(Bytes(kept));
  EXPECT_TRUE(checker.Parse() && checker.GetDefinedResource());
  const auto reread = CToUnicode::Parse(Bytes(kept), identity);
  ASSERT_TRUE(reread);
  EXPECT_TRUE(reread->GivesNoTextToEveryReader(0x12) && reread->GivesNoTextToEveryReader(0x21) &&
              !reread->GivesNoText(0x14));
  EXPECT_EQ(TextOf(*reread, 0x11), u"AB");
  EXPECT_THAT(Written(*read), Not(HasSubstr("<>")));

  read->SetUnicodeString(0x12, u"x");
  EXPECT_FALSE(read->GivesNoText(0x12));

  // Where the encoding beneath a simple font's map gives the key a letter, readers differ on the empty entry, and the
  // key keeps the letter.
  const auto simple = CToUnicode::Parse(Bytes("beginbfchar <41> <00410042> <42> <> endbfchar"), WinAnsi());
  ASSERT_TRUE(simple);
  EXPECT_EQ(TextOf(*simple, 0x42), u"B");
  std::vector<uint8_t> used(256);
  used[0x41] = used[0x42] = 1;
  EXPECT_THAT(Written(*simple, {.usedKeys = used, .keepEmptyTexts = true}),
              HasSubstr("<41> <41> <00410042>\n<42> <42> <0042>\nendbfrange\nendcmap"));
}

TEST(ToUnicodeWriter, FailsWithoutEncodingOrRoom) {
  class CFullStream : public ZEB::CMemoryStream {
    size_t Write(std::span<const uint8_t>) override { return 0; }
  };
  EXPECT_FALSE(CToUnicode().WriteCMap({}, u"Font"));
  EXPECT_TRUE(CToUnicode(&WinAnsi()).WriteCMap({}, u"Font"));
  EXPECT_FALSE(CToUnicode(&WinAnsi()).WriteCMap(ZEB::MakeObject<CFullStream>(), u"Font"));
}

TEST(ToUnicodeWriter, OtherReadersExtractTheText) {
  const CStandardCMapEncoding identity;
  CToUnicode map(&identity);
  std::u16string expected;
  std::string shown;
  for (uint16_t cid = 1; cid <= 300; ++cid) {
    std::u16string text(1, 0x4EF0 + (cid < 50 ? cid : 2 * cid));
    if (cid == 80) text = u"\U0001D400";
    if (cid == 260) text = u"st";
    map.SetUnicodeString(cid, text);
    expected += text;
    shown += ZEB::FormatA("%04X", cid);
  }

  Support::CPdfBuilder pdf;
  const std::string descriptor =
      "<</Type/FontDescriptor/FontName/F/Flags 4/FontFile2 " +
      pdf.AddStream("", Support::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) + ">>";
  const std::string font =
      pdf.Add("<</Type/Font/Subtype/Type0/BaseFont/F/Encoding/Identity-H/ToUnicode " + pdf.AddStream("", Written(map)) +
              "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/F/CIDToGIDMap/Identity/FontDescriptor " +
              pdf.Add(descriptor) + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>>>]>>");
  pdf.AddPage("BT /F 10 Tf 10 100 Td <" + shown + "> Tj ET", "/Font<</F " + font + ">>", "/MediaBox[0 0 3100 200]");

  const Support::CTempDir folder;
  const std::string path = folder.Write("text.pdf", pdf.Build());
  for (std::string text : {Support::ExtractText(pdf.Build()), Support::OutputOf("mutool draw -F txt " + path)}) {
    std::erase_if(text, [](char byte) { return byte == ' ' || byte == '\n' || byte == '\f'; });
    EXPECT_EQ(text, ZEB::WideToAnsi(expected));
  }
}

}  // namespace
}  // namespace PDF
