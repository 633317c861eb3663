// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include "fonts/formats/charstring_fixtures.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/formats/freetype_glyphs.h"
#include FT_OUTLINE_H
#include "fonts/formats/truetype/sfnt_judges.h"
#include "fonts/pdf/font_fixture.h"
#include "fonts/programs/quadratic_curves.h"
#include "fonts/programs/truetype_program.h"
#include "fonts/programs/type1_program.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

using namespace Support;
using testing::ElementsAre;
using TTF::kWindowsSymbol;
using TTF::kWindowsUnicode;

// Converts embedded font programs to TrueType and OpenType and measures the results against the
// originals, then checks how codes and CIDs are assigned Unicode values and how cubic curves
// become quadratic ones. The helpers add font dictionaries to the builder and return references,
// which Font turns into fonts; Convert writes a font's program into a string. Tests with two fonts
// add both before they open either. The assigned values link the parts: they key the cmap that is
// written and also go back into the font's ToUnicode map.
class FontConversion : public CFontFixture {
 protected:
  // An entry is a pair of hex strings, so half the number of opening brackets is the count that
  // beginbfchar needs: three entries hold six, and 6 / 2 = 3.
  std::string AddToUnicode(const std::string& entries) {
    return pdf.AddStream("", "begincmap " + std::to_string(std::ranges::count(entries, '<') / 2) + " beginbfchar " +
                                 entries + " endbfchar endcmap");
  }

  std::string AddSimpleTrueType(int flags, const std::string& entries) {
    return pdf.Add("<</Subtype/TrueType/BaseFont/X/FontDescriptor " +
                   AddDescriptor(flags, "FontFile2", LiberationSans()) + entries + ">>");
  }
  CFont& SimpleTrueType(int flags, const std::string& entries) { return *Font(AddSimpleTrueType(flags, entries)); }

  // Identity-H reads two-byte codes as CIDs, so the ToUnicode entries for these fonts have
  // four-digit codes. Without a CIDToGIDMap, a CID is also the glyph index in the embedded
  // program.
  std::string AddType0(const std::string& descendantEntries, const std::string& entries) {
    return pdf.Add("<</Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType2" +
                   descendantEntries + ">>]" + entries + ">>");
  }

  // The font needs an embedded program. A write that fails is reported but does not end the test,
  // which goes on with whatever bytes were written.
  static std::string Convert(CFont& font, const FontWriteOptions& options) {
    ZEB::CMemoryStream output;
    EXPECT_TRUE(font.GetFontProgramFromDescriptor()->WriteAs(output, font, options));
    return Text(output.GetBytes());
  }
};

TEST_F(FontConversion, Type1BecomesTrueTypeAndOpenType) {
  const std::string type1 = ReadFile("/usr/share/fonts/X11/Type1/NimbusRoman-Italic.pfb");
  // 98 is 64 + 32 + 2: Italic, Nonsymbolic and Serif.
  CFont& font = *Font(pdf.Add("<</Subtype/Type1/BaseFont/X/Encoding/WinAnsiEncoding/FontDescriptor " +
                              AddDescriptor(98, "FontFile", type1) + ">>"));
  const CSfntJudge original(type1);
  const auto before = original.GetCMap(kWindowsUnicode);
  for (const char* target : {"font.ttf", "font.otf"}) {
    SCOPED_TRACE(target);
    const std::string bytes = Convert(font, {target});
    EXPECT_TRUE(PassesSanitizer(bytes));
    const CSfntJudge converted(bytes);
    const auto after = converted.GetCMap(kWindowsUnicode);
    // Glyph numbers may differ between the two fonts, so each one looks the character up in its
    // own cmap. The tolerance of 4 units leaves room for rounding and for quadratic curves that
    // merely approximate the cubic ones. An advance may grow but not shrink.
    for (const char16_t c : std::u16string_view(u"ASgs8@Äç€")) {
      EXPECT_THAT(converted.Measure(after.at(c)),
                  testing::Pointwise(testing::DoubleNear(4), original.Measure(before.at(c))));
      EXPECT_GE(converted.GetShape(after.at(c)).advance, original.GetShape(before.at(c)).advance);
    }
    EXPECT_EQ(ReadTTF(bytes)->name.GetFontNames()->main, u"NimbusRoman-Italic");
  }
  // The descriptor's Italic and Serif flags; OpenType asks that macStyle and fsSelection agree.
  const auto built = ReadTTF(Convert(font, {"font.ttf"}));
  EXPECT_TRUE(built->head.macStyle & TTF::CHead::kStyleItalic);
  EXPECT_TRUE(built->os2.fsSelection & TTF::COS_2::kSelectionItalic);
  EXPECT_EQ(built->os2.sFamilyClass, 0x0105);
}

// A CFF font is named by a PostScript name: a Type 1 font without one is not named after its full name, whose blanks
// such a name cannot hold.
TEST_F(FontConversion, AType1FontWithoutNameGivesANamelessOpenTypeFont) {
  CFont& font = *Font(pdf.Add("<</Subtype/Type1/BaseFont/X/Encoding/WinAnsiEncoding/FontDescriptor " +
                              AddDescriptor(32, "FontFile", MakeType1Program({{"A", "0 500 hsbw endchar"}})) + ">>"));
  PFB::CPFB& type1 = dynamic_cast<CFontProgramType1&>(*font.GetFontProgramFromDescriptor()).GetType1();
  // Convert asks the font for its program again, so these changes take effect because the font
  // hands out the same object.
  type1.m_fontName = {};
  type1.m_fullName = type1.InternString("Test Font");
  const std::string bytes = Convert(font, {"font.otf"});
  EXPECT_NE(bytes.find("NONAME"), std::string::npos);
}

TEST_F(FontConversion, OutlinesKeepTheirCornersAndComponents) {
  // Glyphs are numbered in this order, so A is 1, Aspace 3 and Ahyphen 5. A's curve leaves the
  // corner (200, 100) with its first control point at (199, 101), just one unit away in each
  // direction, and ends at (153, 51). The last two numbers before seac are the StandardEncoding
  // codes of the base and the accent: 65 is A, 32 the space, 45 the hyphen.
  const std::string program = MakeType1Program(
      {{".notdef", "0 250 hsbw endchar"},
       {"A", "0 500 hsbw 100 100 rmoveto 100 0 rlineto -1 1 -72 -85 26 35 rrcurveto closepath endchar"},
       {"space", "0 250 hsbw endchar"},
       {"Aspace", "0 500 hsbw 0 0 0 65 32 seac"},
       {"hyphen", "30 300 hsbw 0 0 rmoveto 100 0 rlineto 0 50 rlineto closepath endchar"},
       {"Ahyphen", "10 600 hsbw 30 200 300 65 45 seac"}});
  CFont& font = *Font(pdf.Add("<</Subtype/Type1/BaseFont/X/Encoding/WinAnsiEncoding/FontDescriptor " +
                              AddDescriptor(32, "FontFile", program) + ">>"));
  const std::string bytes = Convert(font, {"font.ttf"});
  EXPECT_TRUE(PassesSanitizer(bytes));
  const auto converted = ReadTTF(bytes);

  // A control point that rounds onto the corner before it leaves the corner on the curve.
  const TTF::CGlyph glyph = converted->ReadGlyph(1);
  const auto corner = std::ranges::find_if(glyph.points, [](const TTF::CPoint& p) { return p.x == 200 && p.y == 100; });
  ASSERT_NE(corner, glyph.points.end());
  EXPECT_TRUE(corner->IsOnCurve());

  // A component that draws nothing stays.
  const TTF::CGlyph accented = converted->ReadGlyph(3);
  ASSERT_TRUE(accented.IsComposite());
  EXPECT_EQ(accented.components.size(), 2u);
  // A starts at x = 100; an empty component counted as a box at the origin would pull xMin down to
  // 0.
  EXPECT_EQ(accented.box.xMin, glyph.box.xMin);

  // The accent sits where its side bearing point is moved by the offset of the accent.
  const CFreeTypeGlyphs original(program);
  // FT_Load_Glyph returns 0 on success. FT_LOAD_NO_SCALE keeps the outline in font units, so that
  // its box compares with the converted one.
  ASSERT_FALSE(FT_Load_Glyph(original.GetFace(), FT_Get_Name_Index(original.GetFace(), "Ahyphen"), FT_LOAD_NO_SCALE));
  FT_BBox box;
  FT_Outline_Get_CBox(&original.GetFace()->glyph->outline, &box);
  // The hyphen moves right by 10 + 200 - 30 = 180, from 30..130 to 210..310. That is beyond A's
  // right edge at 200, so xMax tells where the accent sits.
  EXPECT_EQ(converted->ReadGlyph(5).box.xMax, box.xMax);
}

TEST_F(FontConversion, SymbolicFontsAreKeyedByCode) {
  const std::string type1 = ReadFile("/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb");
  const std::string symbol =
      pdf.Add("<</Subtype/Type1/BaseFont/X/FontDescriptor " + AddDescriptor(4, "FontFile", type1) + ">>");
  CFont& trueType = SimpleTrueType(4, "");
  // A Windows symbol cmap holds codes offset by 0xF000, so code 0x41 is found at 0xF041.
  EXPECT_EQ(CSfntJudge(Convert(trueType, {.targetName = "", .adjustCMap = true})).GetCMap(kWindowsSymbol).at(0xF041),
            36);

  // The dictionary has no Encoding, so code 0x61 goes through the program's own encoding, which
  // leads to alpha.
  const CSfntJudge original(type1), converted(Convert(*Font(symbol), {"font.ttf"}));
  EXPECT_EQ(converted.GetShape(converted.GetCMap(kWindowsSymbol).at(0xF061)).advance,
            original.GetShape(original.FindGlyph("alpha")).advance);
}

// A program without cmap gets one that its post table's names lead to; without it no code would reach a glyph.
TEST_F(FontConversion, AProgramWithoutCMapFindsItsGlyphsByTheirNames) {
  const auto font = ReadTTF(LiberationSans());
  font->RemoveTable(TTF::MakeTag("cmap"));
  const std::string descriptor = AddDescriptor(32, "FontFile2", WriteTTF(*font));
  CFont& simple =
      *Font(pdf.Add("<</Subtype/TrueType/BaseFont/X/Encoding/WinAnsiEncoding/FontDescriptor " + descriptor + ">>"));
  const CSfntJudge converted(Convert(simple, {.targetName = "", .adjustCMap = true}));
  const CSfntJudge original(LiberationSans());
  // The expected glyph numbers come from the same font with its cmap still in place, so the names
  // have to lead to the very same glyphs.
  for (const char16_t c : std::u16string_view(u"AZaz\u00C4")) {
    EXPECT_EQ(converted.GetCMap(kWindowsUnicode).at(c), original.GetCMap(kWindowsUnicode).at(c)) << int{c};
  }
}

// A program written for a PDF font takes its hhea from its fields, as it takes head and OS/2, whether its own cmap is
// kept or a copy gets a rebuilt one.
TEST_F(FontConversion, ATrueTypeProgramIsWrittenWithTheHheaOfItsFields) {
  // Returns a reference into the font's own program, so what a test assigns here is what Convert
  // writes.
  const auto hheaOf = [](CFont& font) -> TTF::Chhea& {
    return dynamic_cast<CFontProgramTrueType&>(*font.GetFontProgramFromDescriptor()).GetTTF().hhea;
  };
  const std::string first = AddSimpleTrueType(32, "/Encoding/WinAnsiEncoding");
  const std::string second = AddSimpleTrueType(32, "/Encoding/WinAnsiEncoding");
  CFont& kept = *Font(first);
  // A table already marked would be rewritten in any case, and the new lineGap would then prove
  // nothing.
  ASSERT_FALSE(hheaOf(kept).IsMarkedForRewrite());
  hheaOf(kept).lineGap = 1234;
  EXPECT_EQ(ReadTTF(Convert(kept, {""}))->hhea.lineGap, 1234);

  CFont& rebuilt = *Font(second);
  TTF::Chhea& stored = hheaOf(rebuilt);
  const uint32_t length = stored.GetLength();
  // Four extra bytes are claimed for the stored table without marking it. If the copy took over
  // the stored length, the output would show length + 4.
  stored.SetLength(length + 4);
  ASSERT_FALSE(stored.IsMarkedForRewrite());
  EXPECT_EQ(ReadTTF(Convert(rebuilt, {"", true, true}))->hhea.GetLength(), length);
}

TEST_F(FontConversion, EachCodeOfASimpleFontGetsItsOwnValue) {
  // Every code of the glyph that yields moves, not only the one next to the winner.
  const std::string shared = AddSimpleTrueType(
      32, "/Encoding<</Differences[1/space/space/B]>>/ToUnicode " + AddToUnicode("<01><0416> <02><0416> <03><0416>"));
  // Codes 1 and 2 both claim U+0416: B keeps it and the space yields. Code 3 claims a tab, which
  // gives way to the private-use value 0xE000 + 3.
  CFont& font = SimpleTrueType(
      32, "/Encoding<</Differences[1/space/B/C]>>/ToUnicode " + AddToUnicode("<01><0416> <02><0416> <03><0009>"));
  const std::vector<char16_t> unicodes = font.AssignUnicodesSimple(256);
  EXPECT_EQ(unicodes[2], 0x416);
  EXPECT_GE(unicodes[1], 0xE000);
  EXPECT_EQ(unicodes[3], 0xE003);
  // The assignment also updates the font's ToUnicode map, so text read through it matches the new
  // value.
  EXPECT_EQ(TextOf(*font.GetToUnicode(), 1), std::u16string(1, unicodes[1]));

  const auto cmap = CSfntJudge(Convert(font, {"", true, true})).GetCMap(kWindowsUnicode);
  // Glyph 37 is B and glyph 3 the space, so the written cmap follows the values assigned above.
  EXPECT_EQ(cmap.at(0x416), 37);
  EXPECT_EQ(cmap.at(unicodes[1]), 3);

  const std::vector<char16_t> moved = Font(shared)->AssignUnicodesSimple(256);
  EXPECT_EQ(moved[3], 0x416);
  EXPECT_NE(moved[1], 0x416);
  EXPECT_NE(moved[2], 0x416);
}

// Where the values are assigned anew, a code that keeps the ligature character that its letters gave it keeps those
// letters for a map written anew, in a simple font and in a composite one.
TEST_F(FontConversion, ACodeThatKeepsItsLigatureKeepsItsLettersWhenValuesAreAssigned) {
  // Reads the letters entered for a code rather than the single character assigned to it. The
  // array starts uninitialized; just the returned number of characters is read from it.
  const auto lettersOf = [](CFont& font, uint16_t code) {
    const auto* map = dynamic_cast<const CToUnicode*>(font.GetToUnicode());
    if (!map) return std::u16string();
    std::array<char16_t, IToUnicode::kMaxTextLength> text;
    return std::u16string(text.data(), map->GetEnteredUnicode(code, text));
  };
  const std::string descriptor = "/FontDescriptor " + AddDescriptor(4, "FontFile2", LiberationSans());
  const std::string type0 =
      AddType0(descriptor, "/ToUnicode " + AddToUnicode("<0003><0051> <0025><0051> <0004><00660066006C>"));
  // The tab of code 2 cannot stay, which sets off a new assignment. Code 1 holds U+FB04 in it, the
  // one character that stands for ffl.
  CFont& simple =
      SimpleTrueType(32, "/Encoding<</Differences[1/f/B]>>/ToUnicode " + AddToUnicode("<01><00660066006C> <02><0009>"));
  const std::vector<char16_t> unicodes = simple.AssignUnicodesSimple(256);
  EXPECT_NE(unicodes[2], 0x0009);
  EXPECT_EQ(unicodes[1], 0xFB04);
  EXPECT_EQ(lettersOf(simple, 1), u"ffl");

  CFont& composite = *Font(type0);
  const std::vector<char16_t> cids = composite.AssignUnicodesComposite(*composite.GetEncoding(), 40);
  EXPECT_EQ(cids[3], u'q');
  EXPECT_EQ(cids[4], 0xFB04);
  EXPECT_EQ(lettersOf(composite, 4), u"ffl");
}

TEST_F(FontConversion, EachCIDGetsItsOwnValue) {
  const std::string descriptor = "/FontDescriptor " + AddDescriptor(4, "FontFile2", LiberationSans());
  const std::string mapped = AddType0(descriptor, "/ToUnicode " + AddToUnicode("<0003><0051> <0025><0051>"));
  const std::string unmapped = AddType0("", "");

  CFont& font = *Font(mapped);
  const std::vector<char16_t> unicodes = font.AssignUnicodesComposite(*font.GetEncoding(), 40);
  EXPECT_EQ(unicodes[0x25], u'Q');
  // Both CIDs claim Q. CID 0x25 keeps it, and CID 3, which draws a space, takes the other case of
  // the letter.
  EXPECT_EQ(unicodes[3], u'q');
  // CIDs 3 to 39 are 40 - 3 = 37 values, so a set of 37 means that no two are alike.
  EXPECT_EQ(std::set(unicodes.begin() + 3, unicodes.end()).size(), 37u);

  // The private-use area U+E000 to U+F8FF has 6400 values, too few for 7000 CIDs, so this also
  // covers running out of them. CID 65 takes its WinAnsiEncoding character. CIDs 1 to 31 have none
  // and take 0xE000 to 0xE01E, which leaves 0xE01F for CID 127.
  const std::vector<char16_t> many = Font(unmapped)->AssignUnicodesComposite(*Font(unmapped)->GetEncoding(), 7000);
  EXPECT_THAT((std::vector{many[5], many[65], many[127]}), ElementsAre(0xE004, u'A', 0xE01F));
}

// Only a CID that is also a byte has a WinAnsiEncoding value to fall back on.
TEST_F(FontConversion, ACIDBeyondTheBytesYieldsToPrivateUse) {
  // 0x1AA has the low byte 0xAA, so a fallback that looked at this byte alone would find a
  // WinAnsiEncoding character for it.
  CFont& font = *Font(AddType0("", "/ToUnicode " + AddToUnicode("<00AA><0033> <01AA><0033> <01AB><0033>")));
  const std::vector<char16_t> unicodes = font.AssignUnicodesComposite(*font.GetEncoding(), 0x1B0);
  EXPECT_EQ(unicodes[0xAA], u'3');
  // The other CIDs hold the private-use values of their own numbers; these two take the ones left free.
  EXPECT_EQ(unicodes[0x1AA], 0xE0AA);
  // 0xE0AA is free since CID 0xAA holds the 3. Once 0x1AA has taken it, its own 0xE1AA is left for
  // 0x1AB.
  EXPECT_EQ(unicodes[0x1AB], 0xE1AA);
}

TEST_F(FontConversion, AMapOfCIDsCountsUnlessItOnlyNumbersThemThroughPrivateUse) {
  CFont& font = *Font(AddType0("/FontDescriptor " + AddDescriptor(4, "FontFile2", LiberationSans()),
                               "/ToUnicode " + AddToUnicode("<0001><0051> <0002><0009>")));
  std::vector<char16_t> values(8);
  for (size_t cid = 0; cid < values.size(); ++cid) values[cid] = static_cast<char16_t>(0xE000 + cid);
  // One real character among the numbering values makes the map count. The font's own ToUnicode
  // says nothing about CID 3, so the A can come from this map alone.
  values[3] = u'A';
  CToUnicode map;
  map.SetFromArray(values);
  EXPECT_EQ(font.AssignUnicodesComposite(map, 8)[3], u'A');
}

TEST(QuadraticCurves, SplitAtInflections) {
  // Keeps the on-curve points, one for the end of each quadratic piece; the start of the cubic is
  // not among the points returned.
  const auto ends = [](const std::array<GlyphPoint, 4>& cubic) {
    std::vector<GlyphPoint> points;
    for (const QuadraticPoint& point : ConvertCubicToQuadratic(cubic)) {
      if (!point.isControl) points.push_back(point);
    }
    return points;
  };
  EXPECT_EQ(ConvertCubicToQuadratic({{{0, 0}, {1, 1}, {2, 2}, {3, 3}}}).size(), 1u);
  // This cubic is an exact quadratic, whose control point is (3 * (P1 + P2) - P0 - P3) / 4: x =
  // (18 - 6) / 4 = 3 and y = 24 / 4 = 6. The extra parentheses keep the macro from splitting at
  // the comma in the braces.
  EXPECT_EQ(GlyphPoint(ConvertCubicToQuadratic({{{0, 0}, {2, 4}, {4, 4}, {6, 0}}}).front()), (GlyphPoint{3, 6}));
  // An S-shaped curve has its inflection at t = 0.5, where x = (3 * 40 + 3 * 60 + 100) / 8 = 50.
  EXPECT_THAT(ends({{{0, 0}, {40, 40}, {60, -40}, {100, 0}}}), ElementsAre(GlyphPoint{50, 0}, GlyphPoint{100, 0}));
  // Two inflections, near t = 0.38 and t = 0.62, cut the curve into three pieces.
  EXPECT_EQ(ends({{{0, 0}, {90, 100}, {10, 100}, {100, 0}}}).size(), 3u);
}

}  // namespace
}  // namespace PDF
