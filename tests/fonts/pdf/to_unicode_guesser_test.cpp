// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/unicode.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"
#include "fonts/pdf/font_fixture.h"
#include "fonts/programs/font_program.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

using Support::TextOf;

using UnicodeMap = Support::CFontFixture;

TEST_F(UnicodeMap, GuessesFromGlyphNames) {
  const auto add = [&](const std::string& differences, const std::string& subtype = "Type1") {
    return pdf.Add("<</Subtype/" + subtype + "/Encoding<</Differences[" + differences + "]>>>>");
  };
  const std::tuple<std::string, uint16_t, std::u16string> cases[] = {
      {add("1/g65/g66"), 2, u"B"},           {add("1/G41/G4A"), 1, u"A"},
      {add("1/c128/c65._"), 1, u"€"},        {add("1/c128/c65._"), 2, u"A"},
      {add("97/g99999999999"), 97, u"a"},    {add("1/UNI20ac"), 1, u"€"},
      {add("1/uniform"), 1, u"\uF001"},      {add("65/xyz1"), 65, u"A"},
      {add("1/Euro/odd", "Type3"), 1, u"€"}, {add("65/a1/a2/zz", "Type3"), 65, u"A"},
      {add("1/one.oldstyle"), 1, u"1"},      {add("1/uni20AC.alt"), 1, u"€"},
      {add("1/nosuch.sc"), 1, u"\uF001"},
  };
  for (const auto& [font, code, text] : cases) EXPECT_EQ(TextOf(*Font(font)->GetUnicodeMap(), code), text) << font;
}

// Names numbered past the codes number glyphs, and so do the others of the font. Codes from the printable ones on may
// still be the characters; codes that start below them are the producer's numbering and tell nothing either, even
// where the font's own map gives the text of those below.
TEST_F(UnicodeMap, ReadsNoCodeFromNamesThatNumberGlyphs) {
  const std::string characters = pdf.Add("<</Subtype/Type1/Encoding<</Differences[66/g18/g152/g483]>>>>");
  const std::string numbering = pdf.Add("<</Subtype/Type1/Encoding<</Differences[2/g18/g152/g483 66/g36]>>>>");
  const std::string codes = pdf.Add("<</Subtype/Type1/Encoding<</Differences[66/g18/g152/g255]>>>>");
  const std::string mapped = pdf.Add("<</Subtype/Type1/Encoding<</Differences[2/g18 66/g483]>>/ToUnicode " +
                                     pdf.AddStream("", "beginbfchar <02> <0041> endbfchar") + ">>");
  const std::tuple<std::string, uint16_t, std::u16string> cases[] = {
      {characters, 66, u"B"},    {characters, 67, u"C"},     {characters, 68, u"D"}, {numbering, 2, u"\uF002"},
      {numbering, 3, u"\uF003"}, {numbering, 66, u"\uF042"}, {codes, 67, u"˜"},      {mapped, 66, u"\uF042"},
  };
  for (const auto& [font, code, text] : cases) EXPECT_EQ(TextOf(*Font(font)->GetUnicodeMap(), code), text) << code;
}

TEST_F(UnicodeMap, TheFontsOwnMapAnswersFirst) {
  const IToUnicode& map = *Font(pdf.Add("<</Subtype/Type1/Encoding<</Differences[1/g66]>>/ToUnicode " +
                                        pdf.AddStream("", "beginbfchar <41> <0391> endbfchar") + ">>"))
                               ->GetUnicodeMap();
  std::u16string all(256, 0);
  EXPECT_TRUE(map.GetUnicodes(all));
  EXPECT_EQ(all.substr(0, 3) + all.substr(0x41, 2), u"\uF000B\uF002ΑB");
  EXPECT_EQ(map.GetCode(u'Α'), 0x41u);
  EXPECT_EQ(map.GetCode(0xF002), 2u);
}

// The program maps the codes by its cmap and names its glyphs in its post table; no installed font bears its name.
TEST_F(UnicodeMap, GuessesASymbolicTrueTypeFontFromItsOwnProgram) {
  const std::string program = Support::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  const IToUnicode& map = *Font(pdf.Add("<</Subtype/TrueType/BaseFont/ABCDEF+Nonesuch/FontDescriptor " +
                                        AddDescriptor(4, "FontFile2", program) + ">>"))
                               ->GetUnicodeMap();
  EXPECT_EQ(TextOf(map, 'A'), u"A");
  EXPECT_EQ(TextOf(map, 0x8E), u"é");  // by the Macintosh cmap
  EXPECT_EQ(TextOf(map, 1), u"\uF001");
  EXPECT_TRUE(map.HasMappings());
}

// How a subset names its glyphs in its post table.
enum class TGlyphNames { eNone, eListed, eUni };

// A subset whose Macintosh cmap leads the codes of Adieresis and Aring to its glyphs Ecaron and ecaron, as a writer of
// Czech text does; with post names of its own, listed or "uni" and the hexadecimal value, or without.
std::string MacintoshSubsetOfLiberationSans(TGlyphNames names) {
  const char* const naming = names == TGlyphNames::eNone ? "none" : names == TGlyphNames::eListed ? "listed" : "uni";
  return Support::OutputOf(std::string("/usr/bin/python3 - ") + naming, R"(
import io, sys
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_0
from fontTools import subset
naming = sys.argv[1]
font = TTFont('/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf')
subsetter = subset.Subsetter(subset.Options(glyph_names=naming != 'none', notdef_outline=True))
subsetter.populate(unicodes=[0x41, 0x11A, 0x11B])
subsetter.subset(font)
best = font.getBestCmap()
table = cmap_format_0(0)
table.platformID, table.platEncID, table.language = 1, 0, 0
table.cmap = {0x41: best[0x41], 0x80: best[0x11A], 0x81: best[0x11B]}
font['cmap'] = newTable('cmap')
font['cmap'].tableVersion, font['cmap'].tables = 0, [table]
out = io.BytesIO(); font.save(out)
if naming == 'uni':
    # Only the post table is compiled anew; the other tables keep their bytes and so their glyphs.
    font = TTFont(io.BytesIO(out.getvalue()))
    order = font.getGlyphOrder()
    for unicode in (0x11A, 0x11B): order[order.index(best[unicode])] = 'uni%04X' % unicode
    font['post']
    out = io.BytesIO(); font.save(out)
sys.stdout.buffer.write(out.getvalue())
)");
}

// Readers that take the glyph names read "Ě" where the code of Mac OS Roman is that of "Ä"; the names decide, in a
// simple font and in a CIDFont, whose CIDs 4 and 5 are the glyphs Ecaron and ecaron.
TEST_F(UnicodeMap, AProgramOverAMacintoshCMapTakesTheLettersOfItsOwnGlyphNames) {
  const auto add = [&](TGlyphNames names) {
    return pdf.Add("<</Subtype/TrueType/BaseFont/ABCDEF+Nonesuch/FontDescriptor " +
                   AddDescriptor(4, "FontFile2", MacintoshSubsetOfLiberationSans(names)) + ">>");
  };
  const auto addComposite = [&](TGlyphNames names) {
    return pdf.Add(
        "<</Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType2/CIDToGIDMap/Identity"
        "/BaseFont/ABCDEF+Nonesuch/FontDescriptor " +
        AddDescriptor(4, "FontFile2", MacintoshSubsetOfLiberationSans(names)) + ">>]>>");
  };
  const std::string listed = add(TGlyphNames::eListed), uni = add(TGlyphNames::eUni), unnamed = add(TGlyphNames::eNone),
                    composite = addComposite(TGlyphNames::eListed), unnamedComposite = addComposite(TGlyphNames::eNone);
  const std::tuple<std::string, uint16_t, std::u16string> cases[] = {
      {listed, 'A', u"A"},   {listed, 0x80, u"Ě"},        {listed, 0x81, u"ě"}, {listed, 0x82, u"\uF082"},
      {uni, 'A', u"A"},      {uni, 0x80, u"Ě"},           {uni, 0x81, u"ě"},    {unnamed, 'A', u"A"},
      {unnamed, 0x80, u"Ä"}, {unnamed, 0x81, u"Å"},       {composite, 1, u"A"}, {composite, 4, u"Ě"},
      {composite, 5, u"ě"},  {unnamedComposite, 4, u"Ä"},
  };
  for (const auto& [font, code, text] : cases) EXPECT_EQ(TextOf(*Font(font)->GetUnicodeMap(), code), text) << code;
}

// The font's own cmap leads code E9 to eacute, where the Macintosh cmap of the installed font of its name has Egrave.
std::string SymbolSubsetOfLiberationSans(bool glyphNames) {
  return Support::OutputOf("/usr/bin/python3 -", std::string(R"(
import io, sys
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
from fontTools import subset
font = TTFont('/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf')
subsetter = subset.Subsetter(subset.Options(glyph_names=)") +
                                                     (glyphNames ? "True" : "False") + R"(, notdef_outline=True))
subsetter.populate(unicodes=[0x41, 0xE9, 0x10D])
subsetter.subset(font)
table = cmap_format_4(4)
table.platformID, table.platEncID, table.language = 3, 0, 0
table.cmap = {0xF041: 'A', 0xF0E8: 'ccaron', 0xF0E9: 'eacute'}
font['cmap'] = newTable('cmap')
font['cmap'].tableVersion, font['cmap'].tables = 0, [table]
out = io.BytesIO(); font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
}

TEST_F(UnicodeMap, GuessesASymbolicTrueTypeFontFromItsOwnProgramBeforeTheInstalledOne) {
  const std::string program = SymbolSubsetOfLiberationSans(true);
  ASSERT_FALSE(program.empty());
  const IToUnicode& map = *Font(pdf.Add("<</Subtype/TrueType/BaseFont/ABCDEF+LiberationSans/FontDescriptor " +
                                        AddDescriptor(4, "FontFile2", program) + ">>"))
                               ->GetUnicodeMap();
  EXPECT_EQ(TextOf(map, 'A'), u"A");
  EXPECT_EQ(TextOf(map, 0xE8), u"č");
  EXPECT_EQ(TextOf(map, 0xE9), u"é");
}

// Without names of its glyphs the program tells no letter, and the installed font of its name, which has no symbol
// cmap, would find its glyphs for the codes through its Macintosh cmap: Egrave for the eacute that the font shows.
TEST_F(UnicodeMap, TakesNoLettersFromAnInstalledFontThatLooksTheCodesUpInAnotherCMap) {
  const std::string program = SymbolSubsetOfLiberationSans(false);
  ASSERT_FALSE(program.empty());
  const auto add = [&](int flags) {
    return pdf.Add("<</Subtype/TrueType/BaseFont/ABCDEF+LiberationSans/FontDescriptor " +
                   AddDescriptor(flags, "FontFile2", program) + ">>");
  };
  for (const std::string& font : {add(4), add(32)}) {
    const IToUnicode& map = *Font(font)->GetUnicodeMap();
    EXPECT_EQ(TextOf(map, 0xE9), u"\uF0E9") << font;
    EXPECT_EQ(TextOf(map, 'A'), u"\uF041") << font;
  }
}

// An installed font of the name that takes the codes through a symbol cmap too finds the glyphs that the font shows
// for them, and the names of its glyphs tell their letters.
TEST_F(UnicodeMap, TakesLettersFromAnInstalledFontThatLooksTheCodesUpInASymbolCMapToo) {
  // The folder stays for the process, whose installed fonts now have this name.
  static const Support::CTempDir folder;
  const std::string twin = Support::OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
font = TTFont('/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf')
table = cmap_format_4(4)
table.platformID, table.platEncID, table.language = 3, 0, 0
table.cmap = {0xF041: 'A', 0xF0E8: 'ccaron', 0xF0E9: 'eacute'}
font['cmap'] = newTable('cmap')
font['cmap'].tableVersion, font['cmap'].tables = 0, [table]
for record in font['name'].names:
    if record.nameID in (1, 3, 4, 6): record.string = 'SymbolTwinSans'
out = io.BytesIO(); font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
  const std::string program = SymbolSubsetOfLiberationSans(false);
  ASSERT_FALSE(twin.empty() || program.empty());
  folder.Write("twin.ttf", twin);
  CLibrary::GetInstance().GetInstalledFontCollection().AddFontDirectory(ZEB::AnsiToWide(folder.Path()));
  const IToUnicode& map = *Font(pdf.Add("<</Subtype/TrueType/BaseFont/ABCDEF+SymbolTwinSans/FontDescriptor " +
                                        AddDescriptor(4, "FontFile2", program) + ">>"))
                               ->GetUnicodeMap();
  EXPECT_EQ(TextOf(map, 0xE9), u"é");
  EXPECT_EQ(TextOf(map, 0xE8), u"č");
  EXPECT_EQ(TextOf(map, 'A'), u"A");
}

TEST_F(UnicodeMap, GuessesCIDsFromTheInstalledFont) {
  const auto add = [&](const std::string& name, const std::string& encoding) {
    return pdf.Add("<</Subtype/Type0/Encoding/" + encoding + "/DescendantFonts[<</Subtype/CIDFontType2/BaseFont/" +
                   name + ">>]>>");
  };
  const std::string installed = add("ABCDEF+DejaVuSans", "Identity-H");
  const std::string unknown = add("Nonesuch", "Identity-H");
  const std::string japanese = add("Nonesuch", "90ms-RKSJ-H");

  EXPECT_EQ(TextOf(*Font(installed)->GetUnicodeMap(), 36), u"A");
  EXPECT_TRUE(Font(installed)->GetUnicodeMap()->HasMappings());
  EXPECT_EQ(TextOf(*Font(unknown)->GetUnicodeMap(), 6399), u"\uF8FF");
  EXPECT_EQ(TextOf(*Font(unknown)->GetUnicodeMap(), 6400), u"");
  EXPECT_FALSE(Font(unknown)->GetUnicodeMap()->HasMappings());
  EXPECT_EQ(Font(japanese)->GetUnicodeMap(), Font(japanese)->GetEncoding());
}

// A subset numbers its glyphs anew: the installed font of its name has other glyphs at the indexes of A and č, in a
// TrueType program as in the CFF program of an OpenType one.
TEST_F(UnicodeMap, GuessesCIDsFromTheEmbeddedProgramBeforeTheInstalledFont) {
  struct Row {
    const char* file;
    const char* descendant;
    const char* name;
    const char* key;
    const char* subtype;
    const char* data;      // what of the subset is embedded
    uint16_t cidOfCcaron;  // the TrueType program has c, a component of it, before it
  };
  const Row rows[] = {Row{"truetype/liberation2/LiberationSans-Regular.ttf", "CIDFontType2/CIDToGIDMap/Identity",
                          "LiberationSans", "FontFile2", "", "out.getvalue()", 3},
                      Row{"opentype/urw-base35/NimbusSans-Regular.otf", "CIDFontType0", "NimbusSans-Regular",
                          "FontFile3", "/Subtype/OpenType", "out.getvalue()", 2},
                      Row{"opentype/urw-base35/NimbusSans-Regular.otf", "CIDFontType0", "NimbusSans-Regular",
                          "FontFile3", "/Subtype/CIDFontType0C", "TTFont(out).reader['CFF ']", 2}};
  // The file is read when the first font is asked for, so that every font is added before.
  std::vector<std::string> fonts;
  for (const Row& row : rows) {
    const std::string program = Support::OutputOf("/usr/bin/python3 -", std::string(R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools import subset
font = TTFont('/usr/share/fonts/)") + row.file + R"(')
subsetter = subset.Subsetter(subset.Options(notdef_outline=True))
subsetter.populate(unicodes=[0x41, 0x10D])
subsetter.subset(font)
out = io.BytesIO(); font.save(out); out.seek(0); sys.stdout.buffer.write()" +
                                                                            row.data + R"()
)");
    ASSERT_FALSE(program.empty()) << row.file;
    const std::string descriptor =
        pdf.Add("<</Flags 4/" + std::string(row.key) + " " + pdf.AddStream(row.subtype, program) + ">>");
    fonts.push_back(pdf.Add("<</Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Subtype/" +
                            std::string(row.descendant) + "/BaseFont/ABCDEF+" + row.name + "/FontDescriptor " +
                            descriptor + ">>]>>"));
  }
  for (size_t at = 0; at < std::size(rows); ++at) {
    SCOPED_TRACE(rows[at].file);
    CFont* font = Font(fonts[at]);
    ASSERT_TRUE(font);
    const IToUnicode& map = *font->GetUnicodeMap();
    EXPECT_EQ(TextOf(map, 1), u"A");
    EXPECT_EQ(TextOf(map, rows[at].cidOfCcaron), u"č");
    EXPECT_EQ(TextOf(map, 5), u"\uE005");
  }
}

// The program names no character for C, its fourth glyph, and the installed font of its name has a space there: as it
// has no A where the program has one, the indexes of the subset are not its, and C keeps its stand-in. With the glyphs
// at the installed font's indexes, as a subset that keeps them has them, the installed font gives C.
TEST_F(UnicodeMap, TakesTheInstalledFontOnlyWhereItsGlyphIndexesAgreeWithTheProgram) {
  const auto add = [&](const char* retainGlyphs) {
    const std::string program = Support::OutputOf("/usr/bin/python3 -", std::string(R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools import subset
font = TTFont('/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf')
subsetter = subset.Subsetter(subset.Options(notdef_outline=True, retain_gids=)") +
                                                                            retainGlyphs + R"())
subsetter.populate(unicodes=[0x41, 0x42, 0x43])
subsetter.subset(font)
for table in font['cmap'].tables:
    table.cmap = {code: glyph for code, glyph in table.cmap.items() if code != 0x43}
font['post'].formatType = 3.0
out = io.BytesIO(); font.save(out); sys.stdout.buffer.write(out.getvalue())
)");
    return pdf.Add(
        "<</Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType2/BaseFont/"
        "ABCDEF+LiberationSans/CIDToGIDMap/Identity/FontDescriptor " +
        AddDescriptor(4, "FontFile2", program) + ">>]>>");
  };
  const std::string renumbered = add("False");
  const std::string kept = add("True");
  const IToUnicode& renumberedMap = *Font(renumbered)->GetUnicodeMap();
  EXPECT_EQ(TextOf(renumberedMap, 1), u"A");
  EXPECT_EQ(TextOf(renumberedMap, 3), u"\uE003");
  const IToUnicode& keptMap = *Font(kept)->GetUnicodeMap();
  EXPECT_EQ(TextOf(keptMap, 36), u"A");
  EXPECT_EQ(TextOf(keptMap, 38), u"C");
}

// A face of a collection is TrueType data as much as a font file of its own.
TEST_F(UnicodeMap, GuessesAnEmbeddedTrueTypeFontFromAFaceOfACollection) {
  const std::string collection = Support::ReadFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  ZEB::CMemoryStream data(collection);
  const std::unique_ptr<CFontProgram> face = CFontProgram::Create(data, u"WenQuanYi Micro Hei");
  ASSERT_TRUE(face);
  constexpr uint16_t kCID = 36;
  ASSERT_NE(face->GetUnicodes()[kCID], 0);

  const std::string program = Support::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  const IToUnicode& map = *Font(pdf.Add("<</Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType2"
                                        "/BaseFont/ABCDEF+WenQuanYiMicroHei/FontDescriptor " +
                                        AddDescriptor(4, "FontFile2", program) + ">>]>>"))
                               ->GetUnicodeMap();
  EXPECT_EQ(TextOf(map, kCID), std::u16string(1, face->GetUnicodes()[kCID]));
  EXPECT_TRUE(map.HasMappings());
}

}  // namespace
}  // namespace PDF
