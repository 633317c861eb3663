// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/simple_encoding.h"

#include <gtest/gtest.h>

#include "fonts/formats/encodings/difference_encoding.h"
#include "fonts/pdf/font_fixture.h"
#include "support/files.h"

namespace PDF {
namespace {

// Checks how a simple font's byte codes, glyph names and characters lead to one another, first on
// the predefined encodings and on one built by hand, then on encodings read from PDF objects. The
// fixture tests write a font or an encoding dictionary into a small PDF, load it and look up a few
// codes. Those codes are chosen because the candidate encodings disagree on them, so the glyph
// name found tells which encoding was taken as the base.
TEST(SimpleEncoding, SecondCodesShowTheirGlyphButAreNotFoundByIt) {
  const CEncoding& winAnsi = CWinAnsiEncoding::Shared();
  // Codes 0x81 and 0x95 both show the bullet, but the reverse lookups must settle on 0x95, the
  // code that a writer should use for it.
  EXPECT_EQ(winAnsi.GetGlyphName(0x81), "bullet");
  EXPECT_EQ(winAnsi.GetSingleUnicode(0x81), u'•');
  EXPECT_EQ(winAnsi.GetCodeByName("bullet"), 0x95u);
  EXPECT_EQ(winAnsi.GetCode(u'•'), 0x95u);
  // The soft hyphen is found as a character at 0xAD, while the name "hyphen" leads to 0x2D: the
  // two reverse lookups need not agree on a shared glyph.
  EXPECT_EQ(winAnsi.GetCode(kSoftHyphen), 0xADu);
  EXPECT_EQ(winAnsi.GetCodeByName("hyphen"), 0x2Du);
  EXPECT_EQ(winAnsi.GetGlyphName(0x1F), "");
  EXPECT_EQ(CMacRomanEncoding::Shared().GetCode(kNoBreakSpace), 0xCAu);
  EXPECT_EQ(CMacRomanEncoding::Shared().GetCodeByName("space"), 0x20u);
}

TEST(SimpleEncoding, IsCreatedByItsName) {
  for (const std::string_view name : {"StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding", "PDFDocEncoding",
                                      "MacExpertEncoding", "SymbolEncoding", "ZapfDingbatsEncoding"}) {
    EXPECT_EQ(CEncoding::CreateByName(name)->GetName(), name);
  }
  // Names are matched with their case, and an unknown one gives StandardEncoding instead of a null
  // pointer.
  EXPECT_EQ(CEncoding::CreateByName("winansiencoding")->GetName(), "StandardEncoding");
}

TEST(SimpleEncoding, FindCodeFallsBack) {
  const CStandardEncoding standard;
  // A letter that the encoding lacks stays unfound, but the no-break space and the soft hyphen
  // fall back to the plain space and hyphen.
  EXPECT_EQ(standard.FindCode(u'é'), kNoCode);
  EXPECT_EQ(standard.FindCode(kNoBreakSpace), 0x20u);
  EXPECT_EQ(standard.FindCode(kSoftHyphen), 0x2Du);
}

// A symbolic map: its codes stand at U+F000 and the byte, apart from the space.
class CSymbolicMap final : public IToUnicode {
 public:
  bool HasMappings() const override { return true; }
  size_t GetUnicode(uint16_t, std::span<char16_t>) const override { return 0; }
  bool GetUnicodes(std::span<char16_t>) const override { return false; }
  UnicodeRangeBits GetUnicodeRanges() const override { return {}; }
  uint32_t GetCode(char16_t unicode) const override {
    // The space has a code other than 0x20 and 0xA0, so a result of 3 shows that the lookup went
    // through U+0020 and not through the U+F000 block.
    if (unicode == u' ') return 3;
    return unicode >= 0xF000 && unicode <= 0xF0FF ? unicode - 0xF000 : kNoCode;
  }
};

TEST(SimpleEncoding, FindCodeFallsBackToTheSymbolicCodeOfAByte) {
  const CSymbolicMap symbolic;
  EXPECT_EQ(CEncoding::FindCode(symbolic, u'A'), 0x41u);
  EXPECT_EQ(CEncoding::FindCode(symbolic, 0xF041), 0x41u);
  // The plain space is tried before the symbolic code, which would give 0xA0. The map has no plain
  // hyphen, so the soft hyphen does reach its symbolic code, U+F0AD, and gives 0xAD.
  EXPECT_EQ(CEncoding::FindCode(symbolic, kNoBreakSpace), 3u);
  EXPECT_EQ(CEncoding::FindCode(symbolic, kSoftHyphen), 0xADu);
  // The map does hold U+F01F, so this shows that a control character gets no symbolic fallback.
  // 0x100 is no byte and gets none either.
  EXPECT_EQ(CEncoding::FindCode(symbolic, 0x1F), kNoCode);
  EXPECT_EQ(CEncoding::FindCode(symbolic, 0x100), kNoCode);
}

TEST(DifferenceEncoding, IsPutTogetherFromNames) {
  CDifferenceEncoding encoding("WinAnsiEncoding");
  // "A" now stands at 0xF0 as well as at 0x41 of the base, and the lookup by character must prefer
  // the code that was named here.
  encoding.SetGlyphName(0xF0, std::string("A"));
  encoding.SetGlyphName(1, std::string("a name of its own"));
  encoding.SetGlyphName(2, ".notdef");
  encoding.Complete();
  EXPECT_EQ(encoding.GetCode(u'A'), 0xF0u);
  // The string given for code 1 was a temporary and is gone by now, so the encoding must hold the
  // text itself.
  EXPECT_EQ(encoding.GetGlyphName(1), "a name of its own");
  EXPECT_EQ(encoding.GetCodeByName(".notdef"), 0u);
  EXPECT_EQ(encoding.GetCodeByName("bullet"), 0x95u);
  EXPECT_EQ(encoding.GetSingleUnicode(0xA0), u' ');
}

using FontEncoding = Support::CFontFixture;

TEST_F(FontEncoding, ReadsDifferences) {
  // A number sets the next code and each name advances it. 300 and -1 lie outside the byte range,
  // so A and B are dropped, but -1 still counts on and C lands at 0. The string between the names
  // takes up no code: a is 200, b 201 and odd 202.
  const auto encoding = CEncoding::Create(
      Object(pdf.Add("<</BaseEncoding/WinAnsiEncoding/Differences[300/A -1/B/C 65/.notdef 200/a(skipped)/b/odd]>>")),
      nullptr, TEncodingKind::Simple);
  // 300 must not be cut down to a byte, which would put A at 44 in place of the comma.
  EXPECT_EQ(encoding->GetGlyphName(300 - 256), "comma");
  EXPECT_EQ(encoding->GetGlyphName(0), "C");
  EXPECT_EQ(encoding->GetGlyphName(65), ".notdef");
  EXPECT_EQ(encoding->GetSingleUnicode(65), 0);
  // The base has A at 65, which .notdef has taken away, and the A at 300 was dropped, so no code
  // is left for it.
  EXPECT_EQ(encoding->GetCode(u'A'), kNoCode);
  EXPECT_EQ(encoding->GetCode(u'b'), 201u);
  EXPECT_EQ(encoding->GetCodeByName("odd"), 202u);
  EXPECT_EQ(encoding->GetSingleUnicode(202), 0);
}

// Code 65 is named B in each case, and what varies is the font and the names beside it. In a Type3
// font or a symbolic TrueType font (Flags 4) a name like "odd" makes B read as nothing; a
// nonsymbolic TrueType font (Flags 32) and a Type1 font keep it. "uni01G8" has a digit that is not
// hexadecimal and "uniD800" names a lone surrogate, so both count like "odd".
TEST_F(FontEncoding, AnUnlistedNameDiscreditsTheOthersOnlyInAFontWithItsOwnNames) {
  const std::string differences = "/Encoding<</Differences[65/B/odd]>>";
  const std::pair<std::string, char16_t> cases[] = {
      {pdf.Add("<</Subtype/Type3" + differences + ">>"), 0},
      {pdf.Add("<</Subtype/Type3/Encoding<</Differences[65/B]>>>>"), u'B'},
      {pdf.Add("<</Subtype/TrueType/FontDescriptor<</Flags 4>>" + differences + ">>"), 0},
      {pdf.Add("<</Subtype/TrueType/FontDescriptor<</Flags 32>>" + differences + ">>"), u'B'},
      {pdf.Add("<</Subtype/Type1" + differences + ">>"), u'B'},
      // A name in which Adobe's glyph naming reads text is no name of the font's own.
      {pdf.Add("<</Subtype/Type3/Encoding<</Differences[65/B/uni0108/u20AC]>>>>"), u'B'},
      {pdf.Add("<</Subtype/Type3/Encoding<</Differences[65/B/f_i/a.sc/uni00410042]>>>>"), u'B'},
      {pdf.Add("<</Subtype/Type3/Encoding<</Differences[65/B/uni01G8]>>>>"), 0},
      {pdf.Add("<</Subtype/Type3/Encoding<</Differences[65/B/uniD800]>>>>"), 0},
  };
  for (const auto& [font, unicode] : cases) EXPECT_EQ(Font(font)->GetEncoding()->GetSingleUnicode(65), unicode) << font;
}

TEST_F(FontEncoding, SurvivesABaseThatIsItself) {
  // The reference is reserved before the object is written, so that the dictionary can name itself
  // as its base. Following that base would never end; it is passed over, and 0x27 reads as in
  // StandardEncoding, where WinAnsiEncoding would give quotesingle.
  const std::string dictionary = pdf.Reserve();
  pdf.Set(dictionary, "<</BaseEncoding " + dictionary + "/Differences[1/A]>>");
  const auto encoding = CEncoding::Create(Object(dictionary), nullptr, TEncodingKind::Simple);
  EXPECT_EQ(encoding->GetGlyphName(1), "A");
  EXPECT_EQ(encoding->GetGlyphName(0x27), "quoteright");
}

TEST_F(FontEncoding, DefaultsToThatOfTheProgramOrOfTheStandardFont) {
  const std::string dingbats =
      AddDescriptor(4, "FontFile", Support::ReadFile("/usr/share/fonts/X11/Type1/D050000L.pfb"));
  const struct {
    std::string font;
    std::string_view encoding;
    std::string_view glyph;
  } cases[] = {
      {pdf.Add("<</Subtype/Type1/BaseFont/X/FontDescriptor " + dingbats + ">>"), "IntrinsicEncoding", "a10"},
      {pdf.Add("<</Subtype/Type1/BaseFont/ABCDEF+Symbol/Encoding/NULL>>"), "SymbolEncoding", "Alpha"},
      {pdf.Add("<</Subtype/Type1/BaseFont/Other/Encoding 7>>"), "StandardEncoding", "A"},
      {pdf.Add("<</Subtype/TrueType/BaseFont/SymbolMT>>"), "IntrinsicEncoding", "Alpha"},
      {pdf.Add("<</Subtype/TrueType/BaseFont/Wingdings>>"), "IntrinsicEncoding", ""},
  };
  // Code 65 tells the sources apart: a10 comes from the embedded program, Alpha from a Symbol
  // font, also behind a subset prefix, and A from StandardEncoding. An Encoding that is a number
  // or an unknown name leaves the default in place. An empty glyph marks the font whose encoding
  // has no mappings at all.
  for (const auto& [font, name, glyph] : cases) {
    const CEncoding* encoding = Font(font)->GetEncoding();
    EXPECT_EQ(encoding->GetName(), name) << font;
    EXPECT_EQ(encoding->GetGlyphName(65), glyph) << font;
    EXPECT_EQ(encoding->HasMappings(), !glyph.empty()) << font;
  }
}

// poppler and MuPDF read the codes of an embedded nonsymbolic TrueType program that its font gives no encoding as
// WinAnsiEncoding, also those that Differences leave to it. Without a program they differ, and the font keeps
// StandardEncoding.
TEST_F(FontEncoding, TakesWinAnsiForAnEmbeddedNonsymbolicTrueTypeProgram) {
  const std::string program = Support::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  const auto add = [&](const std::string& descriptor, const std::string& encoding) {
    return pdf.Add("<</Subtype/TrueType/BaseFont/X/FontDescriptor " + descriptor + encoding + ">>");
  };
  const auto embedded = [&] { return AddDescriptor(32, "FontFile2", program); };
  const struct {
    std::string font;
    std::string_view glyph;
  } cases[] = {
      {add(embedded(), ""), "eacute"},
      {add(embedded(), "/Encoding/SymbolEncoding"), "eacute"},
      {add(embedded(), "/Encoding<</Differences[66/B]>>"), "eacute"},
      {add(embedded(), "/Encoding/MacRomanEncoding"), "Egrave"},
      {add("<</Flags 32>>", ""), "Oslash"},
  };
  for (const auto& [font, glyph] : cases) {
    const CEncoding* encoding = Font(font)->GetEncoding();
    // 0xE9 is eacute in WinAnsiEncoding, Egrave in MacRomanEncoding and Oslash in
    // StandardEncoding, so this one code tells which was used.
    EXPECT_EQ(encoding->GetGlyphName(0xE9), glyph) << font;
    EXPECT_EQ(encoding->GetGlyphName(0x42), "B") << font;
  }
}

// PDF names no Symbol, ZapfDingbats or PDFDoc encoding for a font, and a base encoding is a name: readers take such an
// entry, or a base of another kind, as missing, so that Helvetica shows "a" at 0x61, not alpha, and Symbol keeps its
// own glyphs.
TEST_F(FontEncoding, TakesANameOfNoFontEncodingAsMissing) {
  const struct {
    std::string font;
    std::string_view encoding;
    std::string_view glyph;
  } cases[] = {
      {pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding/SymbolEncoding>>"), "StandardEncoding", "a"},
      {pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding/ZapfDingbatsEncoding>>"), "StandardEncoding", "a"},
      {pdf.Add("<</Subtype/Type1/BaseFont/Symbol/Encoding/PDFDocEncoding>>"), "SymbolEncoding", "alpha"},
      {pdf.Add("<</Subtype/Type1/BaseFont/Symbol/Encoding/SymbolEncoding>>"), "SymbolEncoding", "alpha"},
      {pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding/MacRomanEncoding>>"), "MacRomanEncoding", "a"},
  };
  const std::string bases[] = {
      pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding/SymbolEncoding/Differences[66/B]>>>>"),
      pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding/PDFDocEncoding/Differences[66/B]>>>>"),
      pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding<</BaseEncoding/WinAnsiEncoding>>"
              "/Differences[66/B]>>>>"),
      pdf.Add(
          "<</Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding<</Differences[97/b]>>/Differences[66/B]>>>>"),
      pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding 5/Differences[66/B]>>>>"),
  };
  for (const auto& [font, name, glyph] : cases) {
    const CEncoding* encoding = Font(font)->GetEncoding();
    EXPECT_EQ(encoding->GetName(), name) << font;
    EXPECT_EQ(encoding->GetGlyphName(0x61), glyph) << font;
  }
  for (const std::string& font : bases) {
    const CEncoding* encoding = Font(font)->GetEncoding();
    // 0x61 would be alpha from a Symbol base and b from the base dictionary with Differences. 0x8E
    // is empty in StandardEncoding but has a glyph in WinAnsiEncoding and PDFDocEncoding, so it
    // rules out those bases.
    EXPECT_EQ(encoding->GetGlyphName(0x61), "a") << font;
    EXPECT_EQ(encoding->GetGlyphName(0x8E), "") << font;
    EXPECT_EQ(encoding->GetGlyphName(0x42), "B") << font;
  }
}

}  // namespace
}  // namespace PDF
