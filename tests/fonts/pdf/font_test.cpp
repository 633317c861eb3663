// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font.h"

#include <gmock/gmock.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "base/bytes.h"
#include "fonts/pdf/font_descriptor.h"
#include "fonts/pdf/font_file.h"
#include "fonts/pdf/font_fixture.h"
#include "fonts/pdf/type0_font.h"
#include "fonts/pdf/type3_font.h"
#include "fonts/programs/type1c_program.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

// Builds small PDF files in memory and checks what the font store makes of the dictionaries in
// them: which class of font, its names, widths, vertical metrics and glyph maps, and the streams
// that embed its program again. Each test first adds its objects as text, with programs read from
// installed fonts or reshaped by Python, and then asks for fonts by reference. The first such
// request builds and parses the file, so an object added after it would not be found. From then on
// the file and the font store are shared by the rest of that test.
constexpr char kTrueTypePath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr char kOpenTypePath[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

std::string TrueType() { return Support::ReadFile(kTrueTypePath); }
std::string Type1() { return Support::ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"); }

// Runs Python on `font`, a fontTools object, and returns what it writes to `out`.
std::string WithFontTools(const std::string& path, const std::string& statements) {
  // Python reads the script from its standard input because of the "-", which leaves `path` as
  // argv[1]. The statements are pasted in at the top level, so they have to start in the first
  // column. Statements that print instead of filling `out` work as well: `out` then adds nothing,
  // and the result is the printed text.
  return Support::OutputOf("/usr/bin/python3 - " + path,
                           "import io, sys\nfrom fontTools.ttLib import TTFont\nfont = TTFont(sys.argv[1])\n"
                           "out = io.BytesIO()\n" +
                               statements + "\nsys.stdout.buffer.write(out.getvalue())\n");
}

// The tag of the table is four characters long, hence the space. The reader hands out the bytes of
// the table as they are in the file, without the OpenType wrapper around them.
std::string CFF() { return WithFontTools(kOpenTypePath, "out.write(font.reader['CFF '])"); }

class Fonts : public Support::CFontFixture {
 protected:
  // The entries are put straight after the name CIDFontType2, so they have to start with a
  // delimiter such as "/" or they would lengthen that name. The descendant is a direct dictionary
  // inside the array, and `encoding` is passed without its slash.
  std::string AddType0(const std::string& descendantEntries, const std::string& encoding = "Identity-H") {
    return pdf.Add("<</Subtype/Type0/Encoding/" + encoding + "/DescendantFonts[<</Subtype/CIDFontType2" +
                   descendantEntries + ">>]>>");
  }
};

TEST_F(Fonts, TheProgramOverrulesTheSubtype) {
  const std::string trueType = "/FontDescriptor " + AddDescriptor(32, "FontFile2", TrueType());
  const std::string cff = "/FontDescriptor " + AddDescriptor(32, "FontFile3", CFF());
  // Data that is no font program leaves the Subtype to decide, as the TrueType row with it shows.
  const std::string junk = "/FontDescriptor " + AddDescriptor(32, "FontFile", "junk");
  const std::string type1 = "/FontDescriptor " + AddDescriptor(32, "FontFile", Type1());
  // The second member is a reference, which is fine here because type_info objects live until the
  // program ends.
  const std::pair<std::string, const std::type_info&> cases[] = {
      {pdf.Add("<</Subtype/MMType1>>"), typeid(CType1Font)},
      {pdf.Add("<</Subtype/Type1" + trueType + ">>"), typeid(CTrueTypeFont)},
      {pdf.Add("<</Subtype/Type1" + cff + ">>"), typeid(CType1CFont)},
      {pdf.Add("<</Subtype/TrueType" + junk + ">>"), typeid(CTrueTypeFont)},
      {pdf.Add("<</Subtype/Type3>>"), typeid(CType3Font)},
      // Glyph procedures draw a Type 3 font; without any, its program does.
      {pdf.Add("<</Subtype/Type3/CharProcs<<>>" + trueType + ">>"), typeid(CType3Font)},
      {pdf.Add("<</Subtype/Type3/CharProcs<<>>" + cff + ">>"), typeid(CType3Font)},
      {pdf.Add("<</Subtype/Type3/CharProcs<<>>" + type1 + ">>"), typeid(CType3Font)},
      {pdf.Add("<</Subtype/Type3" + trueType + ">>"), typeid(CTrueTypeFont)},
      {pdf.Add("<</Subtype/Type3" + cff + ">>"), typeid(CType1CFont)},
      {pdf.Add("<</Subtype/Type3" + type1 + ">>"), typeid(CType1Font)},
      {pdf.Add("<</Subtype/TrueType" + type1 + ">>"), typeid(CType1Font)},
      {pdf.Add("<</Subtype/TrueType/DescendantFonts[]>>"), typeid(CType0Font)},
      {pdf.Add("<</Subtype/CIDFontType0>>"), typeid(CCIDType0Font)},
      {pdf.Add("<</Subtype/CIDFontType0" + trueType + ">>"), typeid(CCIDType2Font)},
      {pdf.Add("<</Subtype/CIDFontType2" + cff + ">>"), typeid(CCIDType0CFont)},
      {pdf.Add("<</BaseFont/X>>"), typeid(CType1Font)},
  };
  // It has to be added before the loop, whose first call of Font() builds the file.
  const std::string nothing = pdf.Add("<</Subtype/Image>>");
  for (const auto& [reference, type] : cases) {
    // Applied to the object, typeid gives its dynamic class. For a null pointer it throws
    // std::bad_typeid, so a row without a font ends the test with an exception rather than a
    // failed comparison.
    const CFont* font = Font(reference);
    EXPECT_STREQ(typeid(*font).name(), type.name()) << reference;
  }
  // A Subtype that names something other than a font gives none, while the last row, which has no
  // Subtype at all, still gives a Type 1 font.
  EXPECT_FALSE(Font(nothing));
}

TEST_F(Fonts, AreMadeOnceAndShareTheirDescriptors) {
  const std::string descriptor = "/FontDescriptor " + AddDescriptor(32, "FontFile", "junk");
  const std::string first = pdf.Add("<</Subtype/Type1/Encoding/WinAnsiEncoding" + descriptor + ">>");
  // It has the same text as `first` but is an indirect object of its own, so the two are expected
  // to be two fonts. Direct dictionaries with equal content are expected to share one.
  const std::string same = pdf.Add("<</Subtype/Type1/Encoding/WinAnsiEncoding" + descriptor + ">>");
  const std::string other = pdf.Add("<</Subtype/Type1/Encoding/MacRomanEncoding" + descriptor + ">>");
  // Object() opens the file here, so the three fonts above have to be added already.
  const CObjectPtr direct =
      Object(pdf.Add("[<</BaseFont/A/FirstChar 1>><</BaseFont/A/FirstChar 1>><</BaseFont/A/LastChar 1>>]"));

  EXPECT_EQ(Font(first), Font(first));
  EXPECT_NE(Font(first), Font(same));
  EXPECT_EQ(Store().GetFont(direct[0]), Store().GetFont(direct[1]));
  EXPECT_NE(Store().GetFont(direct[0]), Store().GetFont(direct[2]));
  // The fonts name one descriptor object between them, and the wrapper around it is shared too.
  EXPECT_EQ(Font(first)->GetFontDescriptor(), Font(same)->GetFontDescriptor());
  // The descriptor is the same for both, but the encodings differ, and a font file is not shared
  // across that difference.
  EXPECT_NE(Font(first)->GetFontFileFromDescriptor(), Font(other)->GetFontFileFromDescriptor());
  EXPECT_FALSE(Font(first)->GetFontProgramFromDescriptor());

  Store().Clear();
  // The store leaves user data at the objects that it has looked up, and Clear() has to take it
  // away again.
  EXPECT_FALSE(Object(first).HasUserData());
}

// A direct dictionary is known by its content; once it has changed, the font has to be entered again. The dictionary
// whose content it now has, and one with the content it had, keep the fonts they were found as.
TEST_F(Fonts, ADirectDictionaryChangedInPlaceIsFoundAgainOnceReentered) {
  const CObjectPtr direct =
      Object(pdf.Add("[<</BaseFont/A/FirstChar 1>> <</BaseFont/A>> <</BaseFont/A/FirstChar 1>>]"));
  CFont* const font = Store().GetFont(direct[0]);
  CFont* const other = Store().GetFont(direct[1]);
  ASSERT_NE(other, font);
  direct[0].DeleteEntry("FirstChar");
  // The lookup goes by the content of the moment, which no longer is the one that `font` was
  // entered under.
  EXPECT_NE(Store().GetFont(direct[0]), font);
  Store().Reenter(*font);
  EXPECT_EQ(Store().GetFont(direct[0]), font);
  // direct[0] and direct[1] now have equal content and still give different fonts, so entering a
  // font again must not displace the one already found for that content.
  EXPECT_EQ(Store().GetFont(direct[1]), other);
  EXPECT_EQ(Store().GetFont(direct[2]), font);
}

TEST_F(Fonts, KnowWhetherTheyAreSymbolic) {
  const std::string unicode = "/FontDescriptor " + AddDescriptor(4, "FontFile2", TrueType());
  // Keeps the Windows Unicode subtable (3,1) alone and relabels it (3,0), the symbol encoding. Its
  // keys stay Unicode values; only the label differs from that of `unicode`.
  const std::string symbol = "/FontDescriptor " + AddDescriptor(4, "FontFile2", WithFontTools(kTrueTypePath, R"(
font['cmap'].tables = [font['cmap'].getcmap(3, 1)]
font['cmap'].tables[0].platEncID = 0
font.save(out))"));
  // A (3,1) subtable keyed by the codes in the private area, as a symbol subtable is, with and without glyph names.
  const auto privateArea = [&](const std::string& postFormat) {
    // Code 0x41 moves to the key 0xF041, and characters from 0x100 on are dropped. The post format
    // decides about the glyph names: 2.0 stores them, 3.0 stores none.
    return "/FontDescriptor " + AddDescriptor(4, "FontFile2", WithFontTools(kTrueTypePath, R"(
table = font['cmap'].getcmap(3, 1)
table.cmap = {0xF000 + code: glyph for code, glyph in table.cmap.items() if code < 0x100}
font['cmap'].tables = [table]
font['post'].formatType = )" + postFormat + R"(
font.save(out))"));
  };
  const std::string unnamed = privateArea("3.0"), named = privateArea("2.0");
  // In the Flags of a PDF descriptor 4 means symbolic and 32 nonsymbolic; 36 sets both, and the
  // nonsymbolic bit wins. The flag is only a claim, though: with the Unicode cmap a named encoding
  // overrules flag 4, and with the symbol cmap MacRomanEncoding does so but WinAnsiEncoding does
  // not. Without a descriptor the name of the font counts, with its subset tag ignored: Symbol
  // stays symbolic even with an encoding, and an unknown name is symbolic only without one.
  const std::pair<std::string, bool> cases[] = {
      {pdf.Add("<</Subtype/TrueType/Encoding/WinAnsiEncoding" + symbol + ">>"), true},
      {pdf.Add("<</Subtype/TrueType/Encoding/MacRomanEncoding" + symbol + ">>"), false},
      {pdf.Add("<</Subtype/TrueType/Encoding/WinAnsiEncoding" + unicode + ">>"), false},
      {pdf.Add("<</Subtype/TrueType" + unicode + ">>"), true},
      // Readers find the glyphs by the names of the Differences through the Unicode cmap.
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[128/rcaron]>>" + unicode + ">>"), false},
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[128/rcaron/.notdef/u016F]>>" + unicode + ">>"), false},
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[128/rcaron/f_f_i/a.sc/u0016F]>>" + unicode + ">>"), false},
      // A name that tells no character is found only by its code.
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[128/rcaron/g3]>>" + unicode + ">>"), true},
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[128/rcaron/f_g3]>>" + unicode + ">>"), true},
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[128/rcaron]>>" + symbol + ">>"), true},
      // By names that neither it nor the post table holds, a Unicode subtable keyed by codes would find no glyph.
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[65/Zcaron/f_i/a.sc]>>" + unnamed + ">>"), true},
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[65/Zcaron/u0010D]>>" + unnamed + ">>"), true},
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[65/Zcaron/f_i/a.sc]>>" + named + ">>"), false},
      {pdf.Add("<</Subtype/TrueType/Encoding<</Differences[128/rcaron]>>/FontDescriptor<</Flags 4>>>>"), true},
      {pdf.Add("<</Subtype/TrueType/FontDescriptor<</Flags 36>>>>"), false},
      {pdf.Add("<</Subtype/Type1/BaseFont/Symbol/FontDescriptor<</Flags 2>>>>"), false},
      {pdf.Add("<</Subtype/Type1/BaseFont/ABCDEF+Symbol/Encoding/WinAnsiEncoding>>"), true},
      {pdf.Add("<</Subtype/Type1/BaseFont/Arial>>"), false},
      {pdf.Add("<</Subtype/Type1/BaseFont/Other>>"), true},
      {pdf.Add("<</Subtype/Type1/BaseFont/Other/Encoding/WinAnsiEncoding>>"), false},
      {AddType0("/FontDescriptor<</Flags 4>>"), true},
  };
  for (const auto& [font, symbolic] : cases) EXPECT_EQ(Font(font)->IsSymbolicCached(), symbolic) << font;
}

TEST_F(Fonts, DecodeTheirNames) {
  const std::string tagged = pdf.Add("<</Subtype/Type1/BaseFont/ABCDEF+Caf#E9>>");
  // In a PDF name "#E9" stands for the byte E9. The bytes are read as UTF-8 where they are valid
  // as such, so C3 A9 gives one é. A following FF makes the whole name invalid, and each byte
  // becomes a character of its own. MacRomanEncoding makes 8E an é, and a composite font takes its
  // character set from the encoding or from the Ordering of its descendant.
  const std::pair<std::string, std::u16string> cases[] = {
      {tagged, u"ABCDEF+Café"},
      {pdf.Add("<</Subtype/Type3/Name/Caf#C3#A9>>"), u"Café"},
      {pdf.Add("<</Subtype/Type3>>"), u"Unknown"},
      {pdf.Add("<</Subtype/Type1/BaseFont/Caf#8E/Encoding/MacRomanEncoding>>"), u"Café"},
      {pdf.Add("<</Subtype/Type1/BaseFont/Caf#C3#A9#FF>>"), u"CafÃ©ÿ"},
      {pdf.Add("<</Subtype/Type1/BaseFont/#00>>"), u"Unknown"},
      {AddType0("/BaseFont/#96#BE#92#A9", "90ms-RKSJ-H"), u"明朝"},
      {AddType0("/BaseFont/#CB#CE#CC#E5/CIDSystemInfo<</Ordering(GB1)>>"), u"宋体"},
      {AddType0("/BaseFont/Caf#E9"), u"Café"},
  };
  for (const auto& [font, name] : cases) EXPECT_EQ(Font(font)->GetNameW(), name) << font;
  // The wide name keeps the subset tag, the UTF-8 one leaves it out.
  EXPECT_EQ(Font(tagged)->GetNameUTF8(), "Café");
}

TEST_F(Fonts, SimpleOnesTakeWidthsFromTheArrayOrFromAStandardFont) {
  const std::string helvetica = pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
  // The array starts at code 64, so 'A' has 500 and 'B', whose element is a string, has 0. 'D'
  // lies within LastChar but past the four elements, and the space lies before FirstChar; both
  // take the MissingWidth of 250.
  const std::string array = pdf.Add(
      "<</Subtype/Type1/BaseFont/Helvetica/FirstChar 64/LastChar 90/Widths[0 500 (x) 700]"
      "/FontDescriptor<</MissingWidth 250>>>>");
  // A negative FirstChar counts as 0, so code 1 has the second element, 2, and code 3 the fourth,
  // 4. The huge LastChar must neither overflow a count nor size a table.
  const std::string extreme = pdf.Add("<</Subtype/Type1/FirstChar -2/LastChar 2147483647/Widths[1 2 3 4]>>");
  // Flags 34 is nonsymbolic (32) plus serif (2). Together with the name this selects
  // Times-BoldItalic, where 'A' is 667 and 'W' is 889.
  const std::string serif = pdf.Add("<</Subtype/Type1/BaseFont/Own-BoldItalic/FontDescriptor<</Flags 34>>>>");
  // Names that the metrics lack take the width of the one character that they name by its value or as a variant,
  // under whichever of its listed names the metrics have it (U+0162 is "Tcedilla" and "Tcommaaccent", U+2126 "Ohm"
  // and "Omega"), else that of others: several characters, a character that the metrics lack, or none.
  const std::string named = pdf.Add(
      "<</Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[65/uni0042/u0043/g36/uniD800/u1F600/uni0041.sc"
      "/a.alt/W.sc/uni00410042/uni0416/A_W/uni0162/Tcedilla]>>>>");
  const std::string namedSymbol =
      pdf.Add("<</Subtype/Type1/BaseFont/Symbol/Encoding<</Differences[65/uni03B1/u03B2.alt/uni0041/uni2126]>>>>");
  // The fallback differs by font: cid36 gets 0 here, where g36 gets 278 in Helvetica.
  const std::string namedSerif = pdf.Add(
      "<</Subtype/Type1/BaseFont/Own-BoldItalic/FontDescriptor<</Flags "
      "34>>/Encoding<</Differences[65/uni0057/cid36]>>>>");
  // Without a descriptor, a font is placed at the widths of Times-Roman, whatever its name.
  const std::string bare = pdf.Add("<</Subtype/Type1/BaseFont/MyArial-Bold/Encoding/WinAnsiEncoding>>");
  const std::string bareTrueType = pdf.Add("<</Subtype/TrueType/BaseFont/Courier-X/Encoding/WinAnsiEncoding>>");
  const std::string taggedSymbol = pdf.Add("<</Subtype/Type1/BaseFont/ABCDEF+Symbol>>");
  // A code that the standard font gives no width has the descriptor's MissingWidth, unless the font is symbolic.
  const std::string missing = pdf.Add(
      "<</Subtype/TrueType/BaseFont/Own/Encoding/WinAnsiEncoding/FontDescriptor<</Flags 32/MissingWidth 300>>>>");
  const std::string missingSymbolic =
      pdf.Add("<</Subtype/TrueType/BaseFont/Own/FontDescriptor<</Flags 4/MissingWidth 300>>>>");
  const std::tuple<std::string, uint16_t, double> cases[] = {
      {taggedSymbol, 'a', 631}, {missing, 1, 300},        {missing, 'a', 556},     {missingSymbolic, 1, 0},
      {bare, 'a', 444},         {bareTrueType, 'a', 444}, {bareTrueType, 1, 0},    {helvetica, 'A', 667},
      {helvetica, 0x80, 556},   {helvetica, 1, 278},      {helvetica, 256, 0},     {array, 'A', 500},
      {array, 'B', 0},          {array, 'D', 250},        {array, ' ', 250},       {extreme, 1, 2},
      {extreme, 3, 4},          {serif, 'A', 667},        {serif, 'W', 889},       {serif, 1, 0},
      {named, 'A', 667},        {named, 'B', 722},        {named, 'C', 278},       {named, 'D', 278},
      {named, 'E', 278},        {named, 'F', 667},        {named, 'G', 556},       {named, 'H', 944},
      {named, 'I', 278},        {named, 'J', 278},        {named, 'K', 278},       {named, 'L', 611},
      {named, 'M', 611},        {namedSymbol, 'A', 631},  {namedSymbol, 'B', 549}, {namedSymbol, 'C', 250},
      {namedSymbol, 'D', 768},  {namedSerif, 'A', 889},   {namedSerif, 'B', 0},
  };
  for (const auto& [font, code, width] : cases) EXPECT_EQ(Font(font)->GetWidth(code), width) << font << ' ' << code;
}

TEST_F(Fonts, GuessTheWidthOfASpace) {
  // Each row gives the width of a space, then the average. Zero widths do not count: [0 500 0 700]
  // gives (500 + 700) / 2 = 600. Code 32 counts as the space even if it is named "a". The 278 of a
  // Type 3 font is scaled by its matrix, 278 * 0.001 / 0.01 = 27.8, unless the matrix has a zero
  // there. In composite fonts a range weighs by its CIDs: (100 + 300 + 2 * 400) / 4 = 300. With
  // UniJIS-UCS2-H the space is known to be CID 1, and its 333 serves as the average too.
  const std::tuple<std::string, double, double> cases[] = {
      {pdf.Add("<</Subtype/Type1/BaseFont/Times-Roman>>"), 250, 250},
      {pdf.Add("<</Subtype/Type1/Widths[0 500 0 700]/FontDescriptor<</Flags 1>>>>"), 600, 600},
      {pdf.Add("<</Subtype/Type1/FirstChar 32/Widths[100 300]/Encoding<</Differences[32/a]>>>>"), 100, 200},
      {pdf.Add("<</Subtype/Type3/Widths[]/FontMatrix[0.01 0 0 0.01 0 0]>>"), 27.8, 27.8},
      {pdf.Add("<</Subtype/Type3/Widths[]/FontMatrix[0 1 1 0 0 0]>>"), 278, 278},
      {AddType0(""), 1000, 1000},
      {AddType0("/W[5[100 300]10 11 400]"), 300, 300},
      // A range whose last CID is below its first covers no CID, so it has no weight in the mean.
      {AddType0("/W[20 10 500 1 2 300]"), 300, 300},
      {AddType0("/W[1[333]2 9 900]", "UniJIS-UCS2-H"), 333, 333},
  };
  for (const auto& [font, space, average] : cases) {
    EXPECT_DOUBLE_EQ(Font(font)->GetDefaultWidth(), space) << font;
    EXPECT_DOUBLE_EQ(Font(font)->GetAverageWidth(), average) << font;
  }
}

TEST_F(Fonts, LaterWidthRangesWinEverywhere) {
  // The range 15 to 35 lies across three earlier ones: CID 14 keeps 700, 23 and 35 become 100, and
  // 36 keeps 720. The list at 65535 runs past the last CID, so only its first element applies, and
  // the range from 50 to 70000 is cut off at 65535, where its 9 replaces that 1.
  CFont* font = Font(AddType0("/DW 800/W[1[500 600]10 20 700 22 24 710 30 40 720 15 35 100 65535[1 2 3]50 70000 9]"));
  const std::pair<uint16_t, double> cases[] = {{0, 800},  {1, 500},  {2, 600},  {3, 800},  {14, 700},
                                               {23, 100}, {35, 100}, {36, 720}, {65535, 9}};
  for (const auto& [cid, width] : cases) EXPECT_EQ(font->GetWidth(cid), width) << cid;

  ASSERT_EQ(font->GetWidths().size(), 65536u);
  // GetWidths() hands out the table itself, so a change made through it shows in GetWidth().
  font->GetWidths()[2] = 1;
  EXPECT_EQ(font->GetWidth(2), 1);
}

// The CIDs of a group are read whole: one beyond 32 bits is no CID, and gives none of the low CIDs its metrics.
TEST_F(Fonts, MetricsGroupsOfCIDsBeyond32BitsGiveNoCIDTheirMetrics) {
  // 4294967332 is 2^32 + 36, and -4294967254 is 42 - 2^32. Cut to 32 bits they would be the CIDs
  // 36 and 42, which must keep the default of 800. The range from 50 to 2^32 does start at a real
  // CID, so it holds up to 65535; with its end cut to 0 it would be empty.
  CFont* font =
      Font(AddType0("/DW 800/W[4294967332[500 600]4294967336 4294967338 700 -4294967254[710]50 4294967296 720]"
                    "/W2[4294967332 4294967333 -900 250 800]"));
  const std::pair<uint16_t, double> cases[] = {{36, 800}, {37, 800}, {40, 800}, {42, 800}, {50, 720}, {65535, 720}};
  for (const auto& [cid, width] : cases) EXPECT_EQ(font->GetWidth(cid), width) << cid;
  // The W2 range also starts at 2^32 + 36, so CID 36 keeps the default advance.
  EXPECT_EQ(font->GetVerticalAdvance(36), -1000);
}

TEST_F(Fonts, ReadVerticalMetrics) {
  const std::string plain = AddType0("/DW 600");
  // An element that is no number reads as one that is absent.
  const std::string noOrigin = AddType0("/DW 600/DW2[/x -900]");
  const std::string noAdvance = AddType0("/DW 600/DW2[900 (a)]");
  // A list takes three numbers for each CID: advance, then the x and y of the origin. CID 5 has
  // the first three and CID 6 the next. A range gives its three to all its CIDs, here 8 and 9.
  CFont* font = Font(AddType0("/DW2[900 -1100]/W2[5[-900 250 800 -950 260 810]8 9 -1 2 3]"));
  // Without DW2 the advance is -1000 and the origin lies at a height of 880. Its x is half the
  // horizontal width, 600 / 2 = 300.
  EXPECT_EQ(Font(plain)->GetVerticalMetrics(1), (CVerticalMetrics{-1000, 300, 880}));
  EXPECT_EQ(font->GetVerticalMetrics(6), (CVerticalMetrics{-950, 260, 810}));
  // CID 7 lies between the two groups of W2, so it takes DW2, with half of the default width of
  // 1000 as x.
  EXPECT_EQ(font->GetVerticalMetrics(7), (CVerticalMetrics{-1100, 500, 900}));
  EXPECT_EQ(font->GetVerticalAdvance(9), -1);
  EXPECT_EQ(Font(noOrigin)->GetVerticalMetrics(1), (CVerticalMetrics{-900, 300, 880}));
  EXPECT_EQ(Font(noAdvance)->GetVerticalMetrics(1), (CVerticalMetrics{-1000, 300, 900}));
}

TEST_F(Fonts, MapCodesToGlyphs) {
  const std::string descriptor = "/FontDescriptor " + AddDescriptor(32, "FontFile2", TrueType());
  const std::string simple = pdf.Add("<</Subtype/TrueType/Encoding/WinAnsiEncoding" + descriptor + ">>");
  const std::string identity = AddType0(descriptor + "/CIDToGIDMap/Identity");
  // 200000 bytes hold 100000 entries of two bytes, more than there are CIDs, so the count has to
  // stop at 65536.
  const std::string endless = AddType0("/CIDToGIDMap " + pdf.AddStream("", std::string(200000, '\1')));
  // The length is given because the data contains zero bytes, at which a plain literal would end.
  // The big-endian pairs are 5, 0xF000 and 0x0100; the seventh byte is half an entry and is
  // dropped. 0xF000 is beyond the glyphs of the program and becomes 0.
  CFont* mapped = Font(AddType0(descriptor + "/DW 7/CIDToGIDMap " + pdf.AddStream("", {"\0\5\xF0\0\1\0\7", 7})));

  EXPECT_EQ(std::to_string(Font(simple)->GetCodeToGIDMap()[0x80]),
            WithFontTools(kTrueTypePath, "print(font.getGlyphID('Euro'), end='')"));
  // An empty map stands for identity, so callers must not index it without looking. The number of
  // codes then comes from the program.
  EXPECT_TRUE(Font(identity)->GetCodeToGIDMap().empty());
  EXPECT_EQ(Font(identity)->GetCodeCount(), size_t(Font(identity)->GetFontProgramFromDescriptor()->GetNumGlyphs()));
  EXPECT_EQ(Font(endless)->GetCodeCount(), 65536u);

  // The widths and flags are asked for before the count changes, so that SetCodeCount() has to
  // carry them along: the flag set at 2 survives, and the new code gets flag 0 and the default
  // width 7.
  mapped->GetWidths();
  mapped->GetUsedFlags()[2] = 1;
  mapped->SetCodeCount(3, 4);
  // Beyond the stream, a CID selects the glyph of its own number, as readers draw it, or glyph 0 beyond the program.
  EXPECT_THAT(mapped->GetCodeToGIDMap(), ElementsAre(5, 0, 256, 3));
  EXPECT_THAT(mapped->GetUsedFlags(), ElementsAre(0, 0, 1, 0));
  EXPECT_THAT(mapped->GetWidths(), ElementsAre(7, 7, 7, 7));
  const size_t glyphCount = mapped->GetFontProgramFromDescriptor()->GetNumGlyphs();
  // One code more than the program has glyphs: the last glyph still maps to itself, and the code
  // after it falls to glyph 0.
  mapped->SetCodeCount(4, glyphCount + 1);
  EXPECT_EQ(mapped->GetCodeToGIDMap()[glyphCount - 1], glyphCount - 1);
  EXPECT_EQ(mapped->GetCodeToGIDMap()[glyphCount], 0);
}

// Codes of a symbolic TrueType font select their glyphs through the cmap, also where the program has CFF outlines,
// whose glyph names the codes then take, and where its only subtable has format 12, whose keys the codes then are.
TEST_F(Fonts, ASymbolicTrueTypeFontWithCFFOutlinesNamesItsCodesThroughTheCMap) {
  // Replaces all subtables by a single one of format 12 with the platform and encoding given in
  // `ids`. The characters and glyphs are those of the best Unicode cmap, so the key of 'H' is its
  // own code, 0x48.
  const auto onlyGroups = [](const std::string& ids) {
    return WithFontTools(kOpenTypePath,
                         "from fontTools.ttLib.tables._c_m_a_p import CmapSubtable\n"
                         "groups = CmapSubtable.newSubtable(12)\n"
                         "groups.platformID, groups.platEncID, groups.language = " +
                             ids +
                             ", 0\n"
                             "groups.cmap = dict(font.getBestCmap())\n"
                             "font['cmap'].tables = [groups]\n"
                             "font.save(out)");
  };
  const std::string glyph = WithFontTools(kOpenTypePath, "print(font.getGlyphID('H'), end='')");
  std::vector<std::string> fonts;
  // First the font with its own subtables, then with format 12 alone, once as Windows and once as
  // Unicode platform.
  for (const std::string& program : {Support::ReadFile(kOpenTypePath), onlyGroups("3, 10"), onlyGroups("0, 4")}) {
    const std::string descriptor = "/FontDescriptor " + AddDescriptor(4, "FontFile3", program);
    fonts.push_back(pdf.Add("<</Subtype/TrueType/BaseFont/NimbusSans-Regular" + descriptor + ">>"));
  }
  // A loop of its own, because Font() opens the file and all three fonts have to be in it by then.
  for (const std::string& reference : fonts) {
    SCOPED_TRACE(reference);
    CFont* font = Font(reference);
    ASSERT_TRUE(font->IsSymbolic());

    EXPECT_EQ(font->GetEncoding()->GetGlyphName('H'), "H");
    EXPECT_EQ(font->GetEncoding()->GetGlyphName(0), ".notdef");
    EXPECT_EQ(std::to_string(font->GetCodeToGIDMap()['H']), glyph);
  }
}

TEST_F(Fonts, AType0FontThatIsItsOwnDescendantHasNone) {
  // The number is reserved first, because the dictionary has to contain a reference to itself.
  const std::string reference = pdf.Reserve();
  pdf.Set(reference, "<</Subtype/Type0/BaseFont/Loop/DescendantFonts[" + reference + "]>>");
  // Resolving the descendant must end here instead of following the loop. The font still has its
  // own name, but with no descendant there is no width and no program.
  CFont* font = Font(reference);
  EXPECT_EQ(font->GetName(), "Loop");
  EXPECT_EQ(font->GetWidth(1), 0);
  EXPECT_EQ(font->GetFontProgramFormat(), FontFormat::None);
  EXPECT_EQ(font->GetEncoding()->GetName(), "Identity-H");
}

TEST_F(Fonts, TakeTheNameOfTheirSubset) {
  // The name carries two subset tags and the name of the CMap. All of these have to go before the
  // new tag is set, or each further subset would make the name longer.
  CFont* font =
      Font(pdf.Add("<</Subtype/Type0/Encoding/Identity-H/DescendantFonts[<</Subtype/CIDFontType0"
                   "/BaseFont/AAAAAA+BBBBBB+Own-Identity-H/FontDescriptor " +
                   AddDescriptor(4, "FontFile3", CFF()) + ">>]>>"));
  // Marks a glyph as used before the subset is named.
  font->GetFontProgramFromDescriptor()->GetGlyphUsage()[5] = 1;
  font->SetSubsetName();
  // A copy, against which the other two entries are compared. The descriptor has to repeat the
  // name exactly, while the Type 0 font adds the name of its CMap.
  const std::string name((*font)["DescendantFonts"][0]["BaseFont"].GetName());
  EXPECT_THAT(name, MatchesRegex("[A-Z]{6}\\+Own"));
  EXPECT_EQ((*font->GetFontDescriptor())["FontName"].GetName(), name);
  EXPECT_EQ((*font)["BaseFont"].GetName(), name + "-Identity-H");
}

TEST_F(Fonts, FontFilesDescribeTheProgramThatTheyWrite) {
  const std::string references[] = {pdf.AddStream("", Type1()), pdf.AddStream("", TrueType()), pdf.AddStream("", CFF()),
                                    pdf.AddStream("", Support::ReadFile(kOpenTypePath))};
  // The streams are written into a second file, so the programs read from the first keep their
  // source data.
  CFile output;
  ASSERT_TRUE(output.Open(ZEB::MakeObject<ZEB::CMemoryStream>()));
  // `index` selects from `references`: 0 is Type 1, 1 TrueType, 2 bare CFF and 3 OpenType. The
  // check of `program` comes first in the condition, since Create() takes a reference.
  const auto rewrite = [&](int index, TFontFileUse use) {
    CFontProgram* program = Store().GetFontFile(nullptr, Object(references[index]))->GetProgram();
    const CObjectPtr stream = output.CreateIndirectObject();
    EXPECT_TRUE(program && CFontFile::Create(stream, *program, use, "FlateDecode"));
    return stream;
  };
  // The Length entries count the bytes before compression, so they are compared with the decoded
  // size.
  const auto sizeOf = [](const CObjectPtr& stream) { return static_cast<int>(stream.GetDecodedData().value().size()); };

  const CObjectPtr type1 = rewrite(0, TFontFileUse::SimpleFont);
  EXPECT_EQ(
      type1["Length1"].GetIntegerValue() + type1["Length2"].GetIntegerValue() + type1["Length3"].GetIntegerValue(),
      sizeOf(type1));
  const CObjectPtr trueType = rewrite(1, TFontFileUse::SimpleFont);
  EXPECT_EQ(trueType["Length1"].GetIntegerValue(), sizeOf(trueType));
  EXPECT_EQ(rewrite(2, TFontFileUse::SimpleFont)["Subtype"].GetName(), "Type1C");
  // The same CFF data is labelled by its use: Type1C for a simple font, CIDFontType0C for a
  // CIDFont.
  EXPECT_EQ(rewrite(2, TFontFileUse::CIDFont)["Subtype"].GetName(), "CIDFontType0C");
  EXPECT_EQ(rewrite(3, TFontFileUse::SimpleFont)["Subtype"].GetName(), "OpenType");

  // Data that a stream holds gives way to the whole program.
  const CObjectPtr held = output.CreateIndirectObject();
  ASSERT_TRUE(held.Encode(ZEB::AsBytes("an earlier program")));
  CFontProgram* program = Store().GetFontFile(nullptr, Object(references[1]))->GetProgram();
  ASSERT_TRUE(CFontFile::Create(held, *program, TFontFileUse::SimpleFont, "FlateDecode"));
  // Equal to the stream written into an empty object, so nothing of the earlier data remains
  // before or after the program.
  EXPECT_EQ(held.GetDecodedData(), trueType.GetDecodedData());
  EXPECT_EQ(held["Length1"].GetIntegerValue(), sizeOf(trueType));

  // A program that cannot be written leaves what the stream held, and sets no entries.
  auto* cff = dynamic_cast<CFontProgramType1C*>(Store().GetFontFile(nullptr, Object(references[2]))->GetProgram());
  ASSERT_NE(cff, nullptr);
  // This empties the program that the font file holds, so the rewrites of the CFF program have to
  // come before it.
  cff->GetCFF().Clear();
  const CObjectPtr empty = output.CreateIndirectObject();
  EXPECT_FALSE(CFontFile::Create(empty, *cff, TFontFileUse::CIDFont, "FlateDecode"));
  EXPECT_FALSE(empty["Subtype"]);
  // Taken before the call that fails, to show that `held` still has the TrueType program
  // afterwards and has not been given the Subtype of a CFF one.
  const auto earlier = held.GetDecodedData();
  EXPECT_FALSE(CFontFile::Create(held, *cff, TFontFileUse::CIDFont, "FlateDecode"));
  EXPECT_EQ(held.GetDecodedData(), earlier);
  EXPECT_FALSE(held["Subtype"]);
}

}  // namespace
}  // namespace PDF
