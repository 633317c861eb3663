// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <limits>
#include <string>

#include "base/bytes.h"
#include "fonts/formats/charstring_fixtures.h"
#include "fonts/formats/freetype_glyphs.h"
#include "fonts/formats/type1/charstring_parser.h"
#include "fonts/formats/type1/pfm.h"
#include "support/command.h"
#include "support/cut_row.h"

namespace PFB {
namespace {

using namespace Support;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

const GlyphTexts kGlyphs = {{"A", "10 600 hsbw 5 hmoveto 100 hlineto 100 vlineto closepath endchar"}};

TEST(Type1Reader, ReadsAllThreeForms) {
  const std::string pfb = ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb");
  const std::string hex = OutputOf("t1ascii", pfb);
  const std::string binary = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  const std::string manySegments = OutputOf("t1binary --block-length=2000", pfb);

  for (const std::string* file : {&pfb, &hex, &binary, &manySegments}) {
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(*file), CharStringCheck::Run));
    EXPECT_EQ(font.m_fontName, "NimbusSans-Regular");
    EXPECT_EQ(font.m_encoding['A'], "A");
    EXPECT_EQ(std::ssize(font.GetGlyphs()), CFreeTypeGlyphs(pfb).GetCount());
    EXPECT_EQ(font.m_isPFB, file == &pfb || file == &manySegments);
    EXPECT_EQ(font.m_isHexEncrypted, file == &hex);
    if (font.m_isPFB) continue;
    EXPECT_THAT(file->substr(0, font.m_length1), testing::ContainsRegex("eexec\\s+$"));
    EXPECT_THAT(file->substr(font.m_length1 + font.m_length2), testing::ContainsRegex("^\\s*0{64}"));
    EXPECT_EQ(font.m_length1 + font.m_length2 + font.m_length3, std::ssize(*file));
  }
}

// A stream is read in pieces until the decrypted text reaches closefile, and a margin beyond for the trailer: a cut
// predictor row that claims 2 GB costs only that, with the trailer or without it.
TEST(Type1Reader, ReadsAStreamUntilItsProgramIsWhole) {
  const std::string pfb = ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb");
  const std::string hex = OutputOf("t1ascii", pfb);
  const std::string binary = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  CPFB whole;
  ASSERT_TRUE(whole.Read(*StreamOf(binary), CharStringCheck::Run));
  const std::string withoutTrailer = binary.substr(0, whole.m_length1 + whole.m_length2);

  for (const std::string* file : {&pfb, &hex, &binary, &withoutTrailer}) {
    CPFB plain;
    ASSERT_TRUE(plain.Read(*StreamOf(*file), CharStringCheck::Run));
    const auto cutRow = CutRowAfter(*file);
    CPFB font;
    ASSERT_TRUE(font.Read(*cutRow, CharStringCheck::Run));
    EXPECT_LE(cutRow->Tell(), 2 * std::ssize(*file) + 2 * static_cast<int64_t>(ZEB::kKeptPastDeclaredSize));
    EXPECT_EQ(font.m_fontName, "NimbusSans-Regular");
    EXPECT_EQ(std::ssize(font.GetGlyphs()), std::ssize(whole.GetGlyphs()));
    EXPECT_EQ(font.m_length1, plain.m_length1);
    // Without a trailer, the completion that was read belongs to the encrypted section, as all of it did when it was
    // read whole.
    if (file != &withoutTrailer) {
      EXPECT_EQ(font.m_length2, plain.m_length2);
    }
  }
}

// The first segment may end right after "eexec": the decrypted text is still a token of its own.
TEST(Type1Reader, ReadsASegmentThatEndsAtEexec) {
  CPFB written = MakeType1(kGlyphs);
  std::string pfb = BytesOf(written, Segments::With);
  const size_t length1 = written.m_length1;
  ASSERT_EQ(pfb.substr(6 + length1 - 6, 6), "eexec\n");
  pfb.erase(6 + length1 - 1, 1);
  pfb[2] = static_cast<char>(length1 - 1);
  pfb[3] = static_cast<char>((length1 - 1) >> 8);

  CPFB font;
  ASSERT_TRUE(font.Read(*StreamOf(pfb), CharStringCheck::Run));
  EXPECT_EQ(font.m_length1, std::ssize(pfb.substr(6, length1 - 1)));
  EXPECT_TRUE(font.FindGlyph("A"));
}

TEST(Type1Reader, AppliesDefaultsAndLimits) {
  const std::string program =
      MakeType1Program(kGlyphs, "/FontInfo 1 dict def /UniqueID 1 def /Encoding /None def",
                       "/UniqueID 2 def /OtherBlues [" + Repeated("1 ", 20) + "] def /StdVW [80 90] def");
  CPFB font;
  ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Run));
  ASSERT_EQ(font.GetGlyphs().size(), 2u);
  EXPECT_EQ(font.GetGlyphs()[0].name, ".notdef");
  EXPECT_THAT(font.GetGlyphs()[0].charString, ElementsAre(14));
  EXPECT_EQ(font.m_underlinePosition, 0);
  EXPECT_EQ(font.m_uniqueID, 2);
  EXPECT_EQ(font.m_encoding['A'], "");
  EXPECT_EQ(font.m_otherBlues.size(), 10u);
  EXPECT_EQ(font.m_stdVW, 80);

  // A value of the wrong kind counts as missing.
  const std::string wrongKinds = MakeType1Program(
      kGlyphs, "/FontType /One def", "/lenIV /Four def /BlueScale (small) def /BlueShift [] def /BlueFuzz true def");
  CPFB defaults;
  ASSERT_TRUE(defaults.Read(*StreamOf(wrongKinds), CharStringCheck::Skip));
  EXPECT_EQ(defaults.m_fontType, 1);
  EXPECT_EQ(defaults.m_lenIV, 4);
  EXPECT_EQ(defaults.m_blueScale, CFontValues::kDefaultBlueScale);
  EXPECT_EQ(defaults.m_blueShift, CFontValues::kDefaultBlueShift);
  EXPECT_EQ(defaults.m_blueFuzz, CFontValues::kDefaultBlueFuzz);

  CPFB withoutInfo;
  ASSERT_TRUE(withoutInfo.Read(*StreamOf(MakeType1Program(kGlyphs)), CharStringCheck::Run));
  EXPECT_EQ(withoutInfo.m_underlinePosition, -100);
  EXPECT_EQ(withoutInfo.m_uniqueID, 0);
}

// Numbers beyond 32 bits keep their size: a lenIV of 2^32 + 4 is no lenIV of 4, and 2^32 + 65 is no code 65.
TEST(Type1Reader, TakesNumbersBeyond32BitsForWhatTheyAre) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    std::string fontEntries;
    std::string privateEntries;
    int32_t lenIV;
    int32_t paintType;
    double matrix;
    std::string_view codeA;
  } cases[] = {
      {"", "/lenIV 4294967300 def", kMax, 0, 0.001, "A"},
      {"", "/lenIV -4294967295 def", kMin, 0, 0.001, "A"},
      {"/PaintType 4294967298 def", "", -1, kMax, 0.001, "A"},
      {"/FontMatrix [4294967296 0 0 0.001 0 0] def", "", -1, 0, 4294967296.0, "A"},
      {"/FontMatrix [4294967296.001 0 0 0.001 0 0] def", "", -1, 0, 4294967296.001, "A"},
      {"/Encoding 256 array dup 4294967361 /B put def", "", -1, 0, 0.001, ""},
  };
  for (const auto& [fontEntries, privateEntries, lenIV, paintType, matrix, codeA] : cases) {
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(MakeType1Program(kGlyphs, fontEntries, privateEntries)), CharStringCheck::Skip))
        << fontEntries << privateEntries;
    EXPECT_EQ(font.m_lenIV, lenIV) << privateEntries;
    EXPECT_EQ(font.m_paintType, paintType) << fontEntries;
    EXPECT_DOUBLE_EQ(font.m_fontMatrix[0], matrix) << fontEntries;
    EXPECT_EQ(font.m_encoding['A'], codeA) << fontEntries;
    const std::optional<size_t> glyph = font.FindGlyph("A");
    ASSERT_TRUE(glyph);
    EXPECT_EQ(font.GetGlyphs()[*glyph].charString == Type1Code(kGlyphs[0].second), lenIV < 0) << privateEntries;
  }
}

// PostScript stops a program that puts an element outside the bounds of an array with a range check, one that puts
// into a name with a type check, and one whose loop calls a name that nothing defines as undefined; FreeType and
// validators refuse such an encoding, or validators alone. The reading passes over it and says so; the font written
// anew reads.
TEST(Type1Reader, NotesWhatPostScriptStopsAProgramFor) {
  const struct {
    std::string encoding;
    bool failed;
    bool refusedByFreeType;
  } cases[] = {
      {"/Encoding 256 array dup 65 /A put dup 255 /A put def", false, false},
      {"/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 65 /A put def", false, false},
      {"/Encoding 256 array dup 65 /A put dup 300 /A put def", true, true},
      {"/Encoding 256 array dup 65 /A put dup 256 /A put def", true, true},
      {"/Encoding 256 array dup -1 /A put dup 65 /A put def", true, false},
      {"/Encoding StandardEncoding dup 400 /A put def", true, false},
      {"/Encoding 256 array 0 1 255 {1 index exxch /.notdef put} for dup 65 /A put def", true, false},
      {"/Encoding 256 array dup 64 /at\xedput dup 65 /A put def", true, false},
      {"/Encoding 256 array dup/64 /at put dup 65 /A put def", true, false},
  };
  for (const auto& [encoding, failed, refusedByFreeType] : cases) {
    SCOPED_TRACE(encoding);
    const std::string program = MakeType1Program(kGlyphs, encoding);
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Run));
    EXPECT_EQ(font.m_hasFailedOperation, failed);
    EXPECT_EQ(font.m_encoding['A'], "A");
    if (!failed) continue;
    if (refusedByFreeType) {
      EXPECT_THROW(CFreeTypeGlyphs{program}, std::runtime_error);
    }
    const std::string written = BytesOf(font, Segments::Without);
    EXPECT_EQ(CFreeTypeGlyphs(written).GetCount(), 2);
  }
}

// Fonts made for several resolutions test the device before they set up their subroutines, and keep the answer and a
// save object in userdict. Such a program is read as readers of font programs read it; arithmetic that PostScript
// refuses still stops it.
TEST(Type1Reader, ReadsAProgramThatTestsTheResolution) {
  CPFB written = MakeType1(kGlyphs);
  const std::string clean = BytesOf(written, Segments::Without);
  const std::string anchor = "/CharStrings ";
  const struct {
    std::string code;
    bool read;
  } cases[] = {
      {"72 0 matrix defaultmatrix dtransform dup mul exch dup mul add sqrt 635 gt userdict exch /hires exch put "
       "hires not {userdict /fsmkr save put} if",
       true},
      {"userdict /fsmkr save put fsmkr restore", true},
      {"72 0 dtransform 0 eq exch 72 eq and pop", false},
      {"matrix pop 2 sqrt pop 3 4 mul 12 gt not pop", true},
      {"-1 sqrt pop", false},
      {"(1) 2 add pop", false},
      {"1 restore", false},
  };
  for (const auto& [code, read] : cases) {
    SCOPED_TRACE(code);
    const std::string program =
        WithEexecTextReplaced(clean, written.m_length1, written.m_length2, anchor, code + "\n" + anchor);
    ASSERT_FALSE(program.empty());
    CPFB font;
    EXPECT_EQ(font.Read(*StreamOf(program), CharStringCheck::Run), read);
    if (!read) continue;
    EXPECT_FALSE(font.m_hasFailedOperation);
    EXPECT_EQ(std::ssize(font.GetGlyphs()), CFreeTypeGlyphs(program).GetCount());
  }
}

// A program may lose its font dictionary from the stack, or define its CharStrings after it has closed that
// dictionary, so that PostScript never defines a font with glyphs; here both come of the layout that sets up two sets
// of subroutines, one for each resolution, and keeps one by branches on its resolution test. Readers of font programs
// find the font by its keys, with the first set of subroutines, also where PostScript defines the font, and so does
// ours; the program counts as damaged. A program cut short before its `definefont`, or one that fills two CharStrings
// dictionaries, is refused by them, and by ours.
TEST(Type1Reader, FindsTheFontByItsKeysWhereItsPostScriptDefinesNone) {
  const std::string square = "100 hlineto 100 vlineto -100 hlineto closepath return";
  const std::string glyphs = "/.notdef " + CharStringEntry("0 250 hsbw endchar", "-|") + " |-\n/A " +
                             CharStringEntry("0 500 hsbw 50 50 rmoveto 0 callsubr endchar", "-|") + " |-\n";
  const std::string start =
      "\x80\x80\x80\x80"
      "dup /Private 8 dict dup begin\n/-|{string currentfile exch readstring pop}executeonly def\n"
      "/|-{noaccess def}executeonly def\n/|{noaccess put}executeonly def\n/lenIV -1 def\n";
  const std::string test =
      "72 0 matrix defaultmatrix dtransform dup mul exch dup mul add sqrt 635 gt userdict exch /hires exch put\n";
  const std::string subrs = "/Subrs 1 array dup 0 " + CharStringEntry(square, "-|") + " | ";
  const std::string blankSubrs = "/Subrs 1 array dup 0 " + CharStringEntry("return", "-|") + " | ";
  const std::string inFont = "dup /CharStrings 2 dict dup begin\n" + glyphs + "end readonly put\n";
  // Each resolution has its own outline of A, and the branches on the test keep one of them. Readers pass over a
  // dictionary made with room for no glyphs.
  const auto twoCharStrings = [&](const std::string& secondSize) {
    return test + "hires {userdict /fsmkr save put} if\n2 index /CharStrings 2 dict dup begin\n" + glyphs +
           "end put\nhires {fsmkr restore}{userdict /fsmkr save put} ifelse\n2 index /CharStrings " + secondSize +
           " dict dup begin\n" + glyphs + "end put\nhires not {fsmkr restore} if\n";
  };
  const std::string finish = "dup /FontName get exch definefont pop mark currentfile closefile\n";
  enum class Read { AsDefined, ByKeys, Refused };
  const struct {
    std::string name, secret;
    Read read;
  } cases[] = {
      {"two sets of subroutines, CharStrings after the font is closed",
       start + test + "dup hires {userdict /fsmkr save put} if\n" + subrs +
           "noaccess put\nhires {pop pop fsmkr restore}{userdict /fsmkr save put} ifelse\n" + blankSubrs +
           "noaccess put\nhires not {pop pop fsmkr restore} if\nend readonly put\n/CharStrings 2 dict dup begin\n" +
           glyphs + "end def\n" + finish,
       Read::ByKeys},
      {"CharStrings after the font is closed",
       start + subrs + "noaccess def\nend readonly put\n/CharStrings 2 dict dup begin\n" + glyphs + "end def\n" +
           finish,
       Read::ByKeys},
      {"two sets of subroutines in a font that PostScript defines",
       start + test + "hires {userdict /fsmkr save put} if\n" + subrs +
           "noaccess def\nhires {fsmkr restore}{userdict /fsmkr save put} ifelse\n" + blankSubrs +
           "noaccess def\nhires not {fsmkr restore} if\nend readonly put\n" + inFont + finish,
       Read::ByKeys},
      {"two CharStrings dictionaries, the font lost from the stack",
       start + subrs + "noaccess def\n" + twoCharStrings("2") + "end readonly put noaccess put\n" + finish,
       Read::Refused},
      {"a second CharStrings dictionary with room for none, the font lost from the stack",
       start + subrs + "noaccess def\n" + twoCharStrings("0") + "end readonly put noaccess put\n" + finish,
       Read::ByKeys},
      {"cut short before definefont", start + subrs + "noaccess def\nend readonly put\n" + inFont, Read::Refused},
      {"CharStrings in the font", start + test + subrs + "noaccess def\nend readonly put\n" + inFont + finish,
       Read::AsDefined},
  };
  for (const auto& [name, secret, read] : cases) {
    SCOPED_TRACE(name);
    const std::string program = Type1ProgramOf("", secret);
    CPFB font;
    if (read == Read::Refused) {
      EXPECT_FALSE(font.Read(*StreamOf(program), CharStringCheck::Run));
      EXPECT_THROW(CFreeTypeGlyphs{program}, std::runtime_error);
      continue;
    }
    ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Run));
    EXPECT_EQ(font.m_hasFailedOperation, read == Read::ByKeys);
    const CFreeTypeGlyphs input(program);
    const CFreeTypeGlyphs output(BytesOf(font, Segments::Without));
    EXPECT_EQ(output.GetCount(), input.GetCount());
    EXPECT_THAT(input.GetShape("A"), Not(testing::IsEmpty()));
    EXPECT_EQ(output.GetShape("A"), input.GetShape("A"));
  }
}

// PostScript would replace a glyph that the CharStrings define twice, but readers of font programs draw the first
// definition, and so does ours. The program counts as damaged, so that it is written anew with one definition.
TEST(Type1Reader, DrawsTheFirstDefinitionOfAGlyphDefinedTwice) {
  const auto square = [](int width, int side) {
    const std::string s = std::to_string(side);
    return "0 " + std::to_string(width) + " hsbw 50 0 rmoveto " + s + " hlineto " + s + " vlineto -" + s +
           " hlineto closepath endchar";
  };
  const std::pair<std::string, std::string> notdef = {".notdef", "0 250 hsbw endchar"};
  const std::pair<std::string, std::string> a = {"A", square(600, 200)};
  const std::pair<std::string, std::string> b = {"B", square(600, 400)};
  const std::pair<std::string, std::string> again = {"A", square(800, 600)};
  const std::pair<GlyphTexts, bool> cases[] = {
      {{notdef, a, b, again}, true},
      {{a, b, notdef, again}, true},
      {{notdef, a, again, again, b}, true},
      {{notdef, a, b}, false},
  };
  for (const auto& [glyphs, damaged] : cases) {
    SCOPED_TRACE(testing::PrintToString(glyphs));
    const std::string program = MakeType1Program(glyphs);
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Run));
    EXPECT_EQ(font.m_hasFailedOperation, damaged);
    EXPECT_EQ(std::ssize(font.GetGlyphs()), 3);
    const CFreeTypeGlyphs input(program);
    const CFreeTypeGlyphs output(BytesOf(font, Segments::Without));
    EXPECT_EQ(output.GetShape("A"), input.GetShape("A"));
    EXPECT_EQ(output.GetShape("B"), input.GetShape("B"));
  }
}

// Interpreters of PostScript level 1 stop at a definition beyond the size of a dictionary, and validators read only as
// many charstrings as their dictionary says it holds. Every glyph is read, and the program written anew makes room for
// all of them.
TEST(Type1Reader, NotesMoreCharStringsThanTheirDictionaryHasRoomFor) {
  CPFB written = MakeType1({{"A", "0 600 hsbw 5 hmoveto 100 hlineto 100 vlineto closepath endchar"},
                            {"B", "0 500 hsbw 5 hmoveto 200 hlineto 100 vlineto closepath endchar"}});
  const std::string clean = BytesOf(written, Segments::Without);
  const std::string declared = "/CharStrings 3 dict";
  for (const auto& [size, failed] : {std::pair{"3", false}, {"7", false}, {"2", true}, {"0", true}}) {
    SCOPED_TRACE(size);
    const std::string program = WithEexecTextReplaced(clean, written.m_length1, written.m_length2, declared,
                                                      "/CharStrings " + std::string(size) + " dict");
    ASSERT_FALSE(program.empty());
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Run));
    EXPECT_EQ(font.m_hasFailedOperation, failed);
    EXPECT_EQ(std::ssize(font.GetGlyphs()), 3);
    EXPECT_THAT(OutputOf("t1disasm", BytesOf(font, Segments::Without)), HasSubstr(declared));
  }
}

// A CIDFont that holds a Type 1 program names its glyphs by number, so the numbers are those that readers give.
TEST(Type1Reader, NumbersTheGlyphsAsReadersDo) {
  const std::string glyph = "0 600 hsbw 5 hmoveto 100 hlineto closepath endchar";
  for (const std::vector<std::string>& order : std::vector<std::vector<std::string>>{
           {".notdef", "A", "B", "C"}, {"A", "B", ".notdef", "C"}, {"A", "B", "C", ".notdef"}, {"A", "B", "C"}}) {
    SCOPED_TRACE(testing::PrintToString(order));
    GlyphTexts glyphs;
    for (const std::string& name : order) glyphs.push_back({name, glyph});
    const std::string program = MakeType1Program(glyphs);
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Run));
    const CFreeTypeGlyphs reader(program);
    ASSERT_EQ(std::ssize(font.GetGlyphs()), reader.GetCount());
    for (int index = 0; index < reader.GetCount(); ++index)
      EXPECT_EQ(font.GetGlyphs()[index].name, reader.GetName(index));
  }
}

// A built-in encoding whose set-up goes astray: a name that swallowed its `put` leaves the stack out of step, so that
// the array is never defined, whether PostScript then stops at a put into a name or, for the last entry, only defines
// a key that is no name. Readers of font programs still read every entry around the damage, the swallowed one among
// them, and so does ours; the program counts as damaged.
TEST(Type1Reader, KeepsTheEntriesAroundTheDamageOfItsBuiltInEncoding) {
  const GlyphTexts glyphs = {{"A", "10 600 hsbw 5 hmoveto 100 hlineto 100 vlineto closepath endchar"},
                             {"B", "10 600 hsbw 5 hmoveto 200 hlineto 100 vlineto closepath endchar"}};
  const struct {
    std::string encoding;
    std::string_view at64, at66, at67;
    bool damaged;
  } cases[] = {
      {"/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 64 /at\xedput dup 66 /A put dup 67 /B put "
       "readonly def",
       "at\xedput", "A", "B", true},
      {"/Encoding 256 array dup 66 /A put dup 67 /Bput dup 64 /at put readonly def", "at", "A", "Bput", true},
      {"/Encoding 256 array dup 66 /A put dup 67 /Bput readonly def", "", "A", "Bput", true},
      {"/Encoding 256 array dup 66 /A put dup 300 /B put dup 67 /B put readonly def", "", "A", "B", true},
      {"/Encoding 256 array dup 66 /A put dup 64 /Zed\xedput dup 67 /B put def /PaintType 0 def", "Zed\xedput", "A",
       "B", true},
      // Undamaged, the array is the program's own, with every entry as it stands.
      {"/Encoding 256 array dup 66 /A put dup 67 /Zed put readonly def", "", "A", "Zed", false},
  };
  for (const auto& [encoding, at64, at66, at67, damaged] : cases) {
    SCOPED_TRACE(encoding);
    std::string program = MakeType1Program(glyphs);
    const std::string standard = "/Encoding StandardEncoding def";
    program.replace(program.find(standard), standard.size(), encoding);
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Run));
    EXPECT_EQ(font.m_encoding[64], at64);
    EXPECT_EQ(font.m_encoding[65], "");
    EXPECT_EQ(font.m_encoding[66], at66);
    EXPECT_EQ(font.m_encoding[67], at67);
    EXPECT_EQ(font.m_hasFailedOperation, damaged);
  }
}

// The format has every charstring begin with its side bearing and width; validators find no glyph in one that gives
// none, where readers draw its outline from the origin with no advance. Such a charstring is given "0 0 hsbw", which
// draws the same, and the program counts as damaged; metrics that a subroutine gives are enough.
TEST(Type1Reader, GivesACharStringWithoutMetricsTheOnesReadersAssume) {
  const struct {
    std::string charString;
    bool added;
  } cases[] = {
      {"0 600 hsbw 5 hmoveto 100 hlineto 100 vlineto closepath endchar", false},
      {"0 callsubr 5 hmoveto 100 hlineto 100 vlineto closepath endchar", false},
      {"5 hmoveto 100 hlineto 100 vlineto closepath endchar", true},
      {"endchar", true},
  };
  for (const auto& [charString, added] : cases) {
    SCOPED_TRACE(charString);
    CPFB written = MakeType1({{"A", charString}, {"B", "0 500 hsbw 5 hmoveto 200 hlineto closepath endchar"}},
                             {"0 600 hsbw return"});
    const std::string program = BytesOf(written, Segments::Without);
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Run));
    EXPECT_EQ(font.m_glyphsGivenMetrics.contains("A"), added);
    const CharString& read = font.GetGlyphs()[*font.FindGlyph("A")].charString;
    EXPECT_EQ(std::vector(read.begin(), read.begin() + 3) == Type1Code("0 0 hsbw"), added);
    const CFreeTypeGlyphs original(program);
    const CFreeTypeGlyphs rewritten(BytesOf(font, Segments::Without));
    EXPECT_TRUE(original.AreAllIn(rewritten));
    EXPECT_TRUE(rewritten.AreAllIn(original));
  }
}

// An encrypted charstring holds its leading bytes and at least an operator. FreeType refuses a font with one that holds
// nothing more, and so does the check of the charstrings; unencrypted, an empty charstring is merely empty.
TEST(Type1Reader, RefusesAnEncryptedCharStringThatIsEmpty) {
  for (const int32_t lenIV : {CFontValues::kDefaultLenIV, 0, -1}) {
    SCOPED_TRACE(lenIV);
    CPFB written = MakeType1({{"A", "0 600 hsbw 5 hmoveto 100 hlineto 100 vlineto closepath endchar"}, {"B", ""}});
    written.m_lenIV = lenIV;
    const std::string program = BytesOf(written, Segments::Without);
    const bool encrypted = lenIV >= 0;
    if (encrypted) {
      EXPECT_THROW(CFreeTypeGlyphs{program}, std::runtime_error);
    } else {
      EXPECT_EQ(CFreeTypeGlyphs(program).GetCount(), 3);
    }
    CPFB font;
    EXPECT_EQ(font.Read(*StreamOf(program), CharStringCheck::Run), !encrypted);
    ASSERT_TRUE(font.Read(*StreamOf(program), CharStringCheck::Skip));
    EXPECT_TRUE(font.FindGlyph("B"));
  }
}

TEST(Type1Reader, RefusesWhatIsNoFont) {
  const std::string cases[] = {
      "%!PS no encrypted section",
      "%!PS 1 dict currentfile eexec 0000",
      MakeType1Program(kGlyphs, "", "/x 2000000000 RD "),
      MakeType1Program(kGlyphs, "", "/x 60000 RD "),
      MakeType1Program(kGlyphs, "", "/x -1 RD "),
      MakeType1Program(kGlyphs, "", "/x 4294967297 RD "),
      // A glyph name broken in two leaves a name on the stack, and the CharStrings go astray: no glyph at all.
      MakeType1Program({{"afii 0103", "0 500 hsbw endchar"}}),
  };
  for (const std::string& program : cases) EXPECT_FALSE(CPFB().Read(*StreamOf(program), CharStringCheck::Skip));

  const std::string badGlyph = MakeType1Program({{"A", "0 500 hsbw #02 endchar"}});
  EXPECT_TRUE(CPFB().Read(*StreamOf(badGlyph), CharStringCheck::Skip));
  EXPECT_FALSE(CPFB().Read(*StreamOf(badGlyph), CharStringCheck::Run));
}

TEST(Type1CharStrings, FailAtErrorsAndLimits) {
  std::vector<std::string> subrs = {"0 callsubr", "#02 5 5 rlineto"};
  for (int next = 3; next < 16; ++next) subrs.push_back(Repeated(std::to_string(next) + " callsubr ", 10));
  subrs.push_back("return");
  const CPFB font = MakeType1({{"A", "0 500 hsbw 0 0 0 65 65 seac"}}, subrs);

  const std::pair<std::string, bool> cases[] = {
      {Repeated("1 ", 120), true},
      {Repeated("1 ", 121), false},
      {"1 rlineto", false},
      {"1 0 div hlineto endchar #02", true},
      {"1 callsubr endchar", true},
      {"16 callsubr", false},
      {"0 callsubr", false},
      {"2 callsubr", false},
      {"0 0 0 65 65 seac", false},
      {"1 5 0 callothersubr", false},
      {"1 1 14 callothersubr", false},
  };
  for (const auto& [text, succeeds] : cases) {
    EXPECT_EQ(CType1CharStringParser(font).Parse(Type1Code(text)), succeeds) << text;
  }
  EXPECT_EQ(CType1CharWidthParser(font).MeasureAdvance(Type1Code("0 7 2 div hsbw 0 9 hsbw")), 3.5);
}

TEST(Type1Writer, NormalisesTheEncoding) {
  CPFB font = MakeType1({kGlyphs[0], {"A_1", "0 1 hsbw endchar"}});
  font.m_encoding[1] = "missing";
  std::fill_n(&font.m_encoding[65], 12, "A");
  const CFreeTypeGlyphs written(BytesOf(font, Segments::Without));

  EXPECT_EQ(font.m_encoding[1], ".notdef");
  EXPECT_EQ(written.GetNameOfCode(69), "A");
  EXPECT_EQ(written.GetNameOfCode(70), "A_2");
  EXPECT_EQ(written.GetNameOfCode(76), "A_3");
  EXPECT_EQ(written.GetShape("A_3"), written.GetShape("A"));
  EXPECT_THAT(written.GetShape("A_1"), ElementsAre(1));
}

TEST(Type1Writer, WritesSectionsAndLeavesOutDefaults) {
  CPFB font = MakeType1(kGlyphs);
  font.m_otherBlues = {-210.5, -199.6};
  const std::string bare = BytesOf(font, Segments::Without);
  EXPECT_EQ(font.m_length3, 532);
  EXPECT_EQ(font.m_length1 + font.m_length2 + font.m_length3, std::ssize(bare));

  const std::string text = OutputOf("t1disasm", BytesOf(font, Segments::With));
  EXPECT_THAT(text, HasSubstr("for\ndup 0 /.notdef put\nreadonly def\n"));
  EXPECT_THAT(text, HasSubstr("/BlueValues [] def\n/OtherBlues [-210 -200 ] def\n/ForceBold false def\n/MinFeature"));
  EXPECT_THAT(text, Not(HasSubstr("OtherSubrs")));

  font.m_subrs = {{}, Type1Code("return")};
  EXPECT_THAT(OutputOf("t1disasm", BytesOf(font, Segments::With)), HasSubstr("/Subrs 2 array\ndup 1 "));
  font.m_lenIV = -1;
  EXPECT_THAT(OutputOf("t1disasm", BytesOf(font, Segments::With)), HasSubstr("/Subrs 2 array\ndup 0 "));
}

TEST(Type1Writer, EscapesNamesAndStrings) {
  CPFB font = MakeType1({{"a b/c#41", kGlyphs[0].second}});
  font.SetNames(") def quit \\", "two\nlines(");
  font.m_encoding[7] = font.GetGlyphs()[1].name;
  const std::string file = BytesOf(font, Segments::Without);

  CPFB reread;
  ASSERT_TRUE(reread.Read(*StreamOf(file), CharStringCheck::Run));
  EXPECT_EQ(reread.m_familyName, font.m_familyName);
  EXPECT_EQ(reread.m_fontName, font.m_fontName);
  EXPECT_EQ(reread.FindGlyph("a b/c#41"), 1u);
  EXPECT_EQ(CFreeTypeGlyphs(file).GetNameOfCode(7), "a#20b#2Fc#2341");
}

TEST(Type1Writer, ReportsLostWrites) {
  class CFullDisk final : public ZEB::CMemoryStream {
    size_t Write(std::span<const uint8_t>) override { return 0; }
  } disk;
  EXPECT_FALSE(MakeType1(kGlyphs).Write(disk, Segments::With));
  EXPECT_FALSE(PFM::CPFM().Write(disk));
}

TEST(EexecFilters, RoundTripAcrossBuffers) {
  const std::string text = Repeated("0123456789", 5000);
  const auto cipher = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::MakeObject<CPFBEncryptFilter>(cipher, CCipher::kEexecKey, 4)->WriteString(text);

  const auto plain = ZEB::MakeObject<CPFBDecryptFilter>(cipher, CCipher::kEexecKey, 4);
  EXPECT_EQ(plain->GetLength(), std::ssize(text));
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(Text(ZEB::ReadAll(plain).value()), text);
}

TEST(PrinterFontMetrics, HaveTheLayoutOfTheFormat) {
  PFM::CPFM metrics;
  metrics.m_faceName = "Face";
  metrics.m_driverInfo = "PS-Name8";
  const std::string file = BytesOf(metrics);
  const auto hexAt = [&](size_t offset, size_t size) { return ZEB::ToHex(Bytes(file).subspan(offset, size)); };

  ASSERT_EQ(file.size(), 672u);
  EXPECT_EQ(hexAt(0, 6), "0001A0020000");
  EXPECT_EQ(hexAt(74, 2), "FFFF");
  EXPECT_EQ(hexAt(95, 2), "20FF");
  EXPECT_EQ(hexAt(101, 8), "C7000000D2000000");
  EXPECT_EQ(hexAt(123, 4), "E0000000");
  EXPECT_EQ(hexAt(139, 4), "D7000000");
  EXPECT_EQ(hexAt(171, 2), "0CFE");
  EXPECT_EQ(file.substr(199, 27), std::string("PostScript\0Face\0PS-Name8\0\xF4\x01", 27));
}

}  // namespace
}  // namespace PFB
