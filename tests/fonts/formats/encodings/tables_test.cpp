// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "fonts/formats/encodings/code_pages.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/unicode_ranges.h"
#include "support/command.h"

namespace PDF {
namespace {

// Checks the constant tables beneath the encodings: the glyph list with the rules for reading text
// out of glyph names, the predefined encodings, the code pages and the Unicode range bits. The
// glyph list ties them together, since code page tables hold indexes into it and the reverse map
// leads from a character back to one. Some tests give worked examples at the edges of the rules,
// and the predefined encodings are compared in full with those of ReportLab.
TEST(GlyphList, FindsNamesAsTheyStand) {
  for (int index = 0; index < CGlyphList::kCount; ++index) {
    // The round trip holds only if no name occurs twice in the list.
    ASSERT_EQ(CGlyphList::Find(CGlyphList::GetName(index)), index);
  }
  // Index 0 is the empty name, which a table can use for a code without a glyph; it is not the
  // same as kNotFound.
  EXPECT_EQ(CGlyphList::Find(""), 0);
  EXPECT_EQ(CGlyphList::Find(".notdef"), 1);
  EXPECT_EQ(CGlyphList::Find("A"), 2);
  EXPECT_EQ(CGlyphList::Find("zukatakana"), 4483);
  EXPECT_EQ(CGlyphList::Find("uni0041"), CGlyphList::kNotFound);
  EXPECT_EQ(CGlyphList::GetUnicode("Euro"), 0x20AC);
  EXPECT_EQ(CGlyphList::GetUnicode("a1"), 0x2701);
  // A name that stands for several characters gives just the last of them here: the dagesh U+05BC,
  // not the lamed U+05DC that it begins with.
  EXPECT_EQ(CGlyphList::GetUnicode("lamedholamdagesh"), 0x05BC);
  EXPECT_EQ(CGlyphList::GetUnicode("dalethatafpatah"), 0x05B2);
  EXPECT_EQ(CGlyphList::GetUnicode("Tcommaaccent"), 0x0162);
  EXPECT_EQ(CGlyphList::GetUnicode("commaaccent"), 0xF6C3);
  EXPECT_EQ(CGlyphList::GetUnicode("zerowidthjoiner"), 0xFEFF);
  EXPECT_EQ(CGlyphList::GetUnicode("a.sc"), 0);
}

TEST(GlyphList, ParsesExactlyUniAndFourHexadecimalDigits) {
  const struct {
    std::string_view name;
    // Optional, because "uni0000" is a valid name with the value 0, which must differ from a name
    // that does not parse.
    std::optional<char16_t> value;
  } kCases[] = {
      {"uni20AC", u'€'},  {"uni20ac", u'€'}, {"uni0000", 0},  {"uniFFFF", 0xFFFF}, {"uni004", {}},  {"uni00410", {}},
      {"uni0041.sc", {}}, {"Uni0041", {}},   {"UNI0041", {}}, {"uni004G", {}},     {"uni+041", {}}, {"uni 041", {}},
      {"u0041", {}},      {"", {}},
  };
  for (const auto& [name, value] : kCases) EXPECT_EQ(CGlyphList::ParseUniName(name), value) << name;

  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("Euro"), 0x20AC);
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("uni0410"), 0x0410);
  // The suffix is not cut off here, unlike in GetTextOfName, and 0 means that the name gives no
  // character.
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("uni0410.alt"), 0);
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("u0159"), 0x0159);
  // After "u" the digits are read as one number, so "u01590" is 0x1590 and leading zeros change
  // nothing. At least four digits are needed, and a value past 16 bits such as 0x1F600 gives 0
  // rather than its low half.
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("u01590"), 0x1590);
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("u0010D"), 0x010D);
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("u00010D"), 0x010D);
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("u1F600"), 0);
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("u010D0000"), 0);
  EXPECT_EQ(CGlyphList::GetUnicodeOrUniValue("u010"), 0);
}

TEST(GlyphList, GivesTheTextOfANameByAdobesGlyphNaming) {
  // The text is that of the name up to its first dot, split at the underscores: "T_h.sc" gives T
  // and h. "uni" takes groups of four digits, so "uni00660069" is "fi", while "u" takes a single
  // number of four to six. One part without text, as in "f_xyz" or "f__i", leaves the whole name
  // without any, and so do surrogates and values above 0x10FFFF.
  const struct {
    std::string_view name;
    std::u16string_view text;
  } kCases[] = {
      {"A", u"A"},
      {"Euro", u"\u20AC"},
      {"a.sc", u"a"},
      {"uni0041.alt", u"A"},
      {"f_f_i", u"ffi"},
      {"T_h.sc", u"Th"},
      {"uni00660069", u"fi"},
      {"uni20ac_e", u"\u20ACe"},
      {"u1F600", u"\U0001F600"},
      {"u00042", u"B"},
      {"u0041", u"A"},
      {"uni00e9", u"\u00E9"},
      {"U0041", u""},
      {"U0041.sc", u""},
      {"Uni0041", u""},
      {"UNI0041_0042", u""},
      {"uni0041_U0042", u""},
      {"xyz", u""},
      {"f_xyz", u""},
      {"uniD835", u""},
      {"uD835", u""},
      {"u110000", u""},
      {"u041", u""},
      {"u1234567", u""},
      {"uni004", u""},
      {"uni00410", u""},
      {".notdef", u""},
      {".sc", u""},
      {"_", u""},
      {"f__i", u""},
      {"", u""},
  };
  for (const auto& [name, text] : kCases) EXPECT_EQ(CGlyphList::GetTextOfName(name), text) << name;
}

TEST(GlyphList, NamesACharacterByItsShortestName) {
  EXPECT_EQ(CUnicodeToGlyphMap::GetName(u' '), "space");
  EXPECT_EQ(CUnicodeToGlyphMap::GetName(0xA0), "nbspace");
  // U+0000 leads to the empty name at index 0, whereas a character that the list lacks gives
  // kNotFound.
  EXPECT_EQ(CUnicodeToGlyphMap::Find(0), 0);
  EXPECT_EQ(CUnicodeToGlyphMap::Find(0x4E00), CGlyphList::kNotFound);

  const std::string_view names[] = {"zed", "ay", "other"};
  // Each character goes with the name at its own position, and the text need not be sorted. Here z
  // stands at 0 and 2 and must get "zed", not "other".
  const CUnicodeToGlyphNameMap map(std::u16string_view(u"zaz"), names);
  EXPECT_EQ(map.GetName(u'a'), "ay");
  EXPECT_EQ(map.GetName(u'z'), "zed");
  EXPECT_EQ(map.GetName(u'b'), "");
}

TEST(EncodingTables, AgreeWithReportLab) {
  const std::pair<TPredefinedEncoding, std::string> encodings[] = {
      {TPredefinedEncoding::Standard, "Standard"},        {TPredefinedEncoding::MacRoman, "MacRoman"},
      {TPredefinedEncoding::WinAnsi, "WinAnsi"},          {TPredefinedEncoding::PDFDoc, "PDFDoc"},
      {TPredefinedEncoding::MacExpert, "MacExpert"},      {TPredefinedEncoding::Symbol, "Symbol"},
      {TPredefinedEncoding::ZapfDingbats, "ZapfDingbats"}};
  std::string titles;
  std::string names;
  for (const auto& [encoding, title] : encodings) {
    titles += ' ' + title;
    // Each code adds a line, even without a glyph, so a name at the wrong code shows up as a
    // difference. The script prints in the order of the titles, which is the order of this loop.
    for (int code = 0; code < 256; ++code) names += std::string(GetPredefinedGlyphName(encoding, code)) + '\n';
  }
  // The Apple logo is part of Mac OS Roman, but not of MacRomanEncoding.
  EXPECT_EQ(names, Support::OutputOf("/usr/bin/python3 -" + titles, R"(
import sys
from reportlab.pdfbase._fontdata import encodings
for title in sys.argv[1:]:
    for name in encodings[title + "Encoding"]:
        print("" if name in (None, "apple") else name)
)"));
}

TEST(CodePages, KnowWhichOfThemHoldACharacter) {
  constexpr CCodePageRun kSamples[] = {
      {0x1F01FF, 0x0000, 0x001F}, {0x1DF01FF, 0x0020, 0x0020}, {0x5F01FF, 0x0021, 0x0021},  {0x1F01FF, 0x0040, 0x005A},
      {0x193, 0x00C4, 0x00C4},    {0x401D3, 0x00E9, 0x00E9},   {0xE0004, 0x0410, 0x044F},   {0x20, 0x05D0, 0x05EA},
      {0x40, 0x0621, 0x063A},     {0x5D01FF, 0x20AC, 0x20AC},  {0x1000000, 0x25AA, 0x25AC}, {0xE0000, 0x3041, 0x3093},
      {0x1E0000, 0x4E00, 0x4E01}, {0x80000, 0xAC00, 0xD7A3},   {0, 0xE000, 0xF8FF},         {0x20000, 0xFF61, 0xFF9F},
  };
  for (const auto& [mask, first, last] : kSamples) {
    for (int character = first; character <= last; ++character) {
      // The masks are compared whole, so a code page too many fails just as a missing one does. A
      // mask of 0, as for U+E000 to U+F8FF, means that no page holds the character.
      ASSERT_EQ(GetCodePageMask(character), mask) << std::hex << character;
    }
  }
}

TEST(CodePages, NameTheGlyphsOfSingleBytes) {
  const auto nameOf = [](int codePage, int code) {
    // A table maps each byte to an index in the glyph list, with 0, the empty name, for a byte
    // such as 0x1F. value() throws for a page without a table, which is why 1252 is checked on the
    // optional itself below.
    return CGlyphList::GetName(GetCodePageTable(codePage).value()[code]);
  };
  EXPECT_EQ(nameOf(1250, 0x80), "Euro");
  EXPECT_EQ(nameOf(1250, 0x1F), "");
  EXPECT_EQ(CGlyphList::GetUnicode(nameOf(1251, 0x80)), u'Ђ');
  EXPECT_EQ(CGlyphList::GetUnicode(nameOf(1255, 0xE0)), 0x05D0);
  EXPECT_EQ(nameOf(874, 0xC0), "phosamphaothai");
  EXPECT_EQ(nameOf(kSymbolSetCodePage, 55), "arrowupdn");
  EXPECT_FALSE(GetCodePageTable(1252));
}

TEST(UnicodeRanges, SetTheBitsOfBothEndsOnly) {
  const auto bitsOf = [](char16_t low, char16_t high) {
    UnicodeRangeBits bits{};
    SetUnicodeRangeBits(low, high, bits);
    return bits;
  };
  EXPECT_EQ(bitsOf(u'0', u'9'), UnicodeRangeBits{});
  // U+0041 and U+0100 set bits 0 and 2. Bit 1 stays clear although the Latin-1 characters lie
  // between them, since only the two ends are looked up.
  EXPECT_EQ(bitsOf(u'A', 0x0100), (UnicodeRangeBits{0b101, 0, 0, 0}));
  // Bit n is bit n % 32 of word n / 32, so these are bits 37, 38 and 69.
  EXPECT_EQ(bitsOf(0x2980, 0xFFFF), (UnicodeRangeBits{0, 0b11 << 5, 1 << 5, 0}));
}

}  // namespace
}  // namespace PDF
