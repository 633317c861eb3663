// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

#include "base/bytes.h"
#include "base/trace_capture.h"
#include "fonts/formats/cff/dict_parser.h"
#include "fonts/formats/cff/type2_parser.h"
#include "fonts/formats/charstring_fixtures.h"
#include "fonts/formats/freetype_glyphs.h"
#include "streams/file_stream.h"
#include "streams/lazy_file_bytes.h"
#include "support/command.h"
#include "support/cut_row.h"
#include "support/noting_stream.h"

namespace CFF {
namespace {

using namespace Support;
using testing::ElementsAre;
using namespace std::string_literals;
using Mode = CCharStringGenerator::Mode;

constexpr char kTriangle[] = "5 hmoveto 100 hlineto 100 vlineto endchar";

CData DictCode(const std::string& text) { return CData(Assemble(text, Mode::Dict)); }

bool Reread(CCFF& target, const std::string& file) { return target.Read(*StreamOf(file), CharStringCheck::Run); }

TEST(CFFTables, AgreeWithFontTools) {
  CCFF set;
  std::string strings = ".notdef";
  for (SID sid = 1; sid < kStandardStringCount; ++sid) {
    strings += " " + std::string(set.GetString(sid));
    EXPECT_EQ(set.GetSID(set.GetString(sid)), sid);
  }
  EXPECT_EQ(strings + "\n",
            OutputOf("/usr/bin/python3 -c 'from fontTools.cffLib import *; print(*cffStandardStrings)'"));
  EXPECT_EQ(set.GetString(391), "");
  EXPECT_EQ(set.GetSID("new"), 391);
  EXPECT_EQ(set.GetSID("new"), 391);
}

TEST(CFFGenerator, EncodesNumbers) {
  const struct {
    Mode mode;
    double value;
    std::string hex;
  } cases[] = {
      {Mode::Type2, 0, "8B"},        {Mode::Type2, 108, "F700"},        {Mode::Type2, -1131, "FEFF"},
      {Mode::Type2, 1132, "1C046C"}, {Mode::Type1, 1132, "FF0000046C"}, {Mode::Dict, 100000, "1D000186A0"},
      {Mode::Type2, 100000, ""},     {Mode::Type2, 40000.5, ""},        {Mode::Type2, 2.5, "FF00028000"},
      {Mode::Dict, 0.5, "1EA5FF"},   {Mode::Dict, -2.25, "1EE2A25F"},   {Mode::Type1, 0.001, "ABFF00007D000C0C"},
  };
  for (const auto& [mode, value, hex] : cases) {
    CCharStringGenerator generator(mode);
    generator.PutOpnd(value);
    EXPECT_EQ(ZEB::ToHex(generator.GetBytes()), hex) << value;
    EXPECT_EQ(generator.HasFailed(), hex.empty()) << value;
  }
}

TEST(CFFDicts, AreReadWithTheirLimits) {
  CCFF set;
  CDictionary& font = set.AddFont("Test");
  CDictParser parser(font);
  ASSERT_TRUE(parser.Parse(DictCode("-15 15 485 15 #06  #1E #E2 #A5 #FF #0A  #1E #1C #3F #0B  2 #00")));
  EXPECT_THAT(font.m_blueValues, ElementsAre(-15, 0, 485, 500));
  EXPECT_EQ(font.m_stdHW, -2.5);
  EXPECT_EQ(font.m_stdVW, 0.001);
  EXPECT_EQ(font.m_version, 2);
  EXPECT_FALSE(parser.FoundFlaws());

  // An operator takes its operands from the top; one that it leaves below is a flaw, and goes to the next operator.
  CDictParser stacked(font);
  ASSERT_TRUE(stacked.Parse(DictCode("1 3 #00 #01")));
  EXPECT_EQ(font.m_version, 3);
  EXPECT_EQ(font.m_notice, 1);
  EXPECT_TRUE(stacked.FoundFlaws());

  // A 16.16 number is a charstring's; readers refuse a DICT that holds one. It is read as it stands, as a flaw.
  CDictParser fixed(font);
  ASSERT_TRUE(fixed.Parse(DictCode("#FF #00 #02 #80 #00 #0A")));
  EXPECT_EQ(font.m_stdHW, 2.5);
  EXPECT_TRUE(fixed.FoundFlaws());

  for (const std::string& flawed :
       {Repeated("1 ", 16) + "#06", std::string("1 2 3 #08"), std::string("#0C #0C"), std::string("5 #19 #1F 7 #00")}) {
    CDictParser lenient(font);
    EXPECT_TRUE(lenient.Parse(DictCode(flawed)) && lenient.FoundFlaws()) << flawed;
  }
  EXPECT_EQ(font.m_blueValues.size(), 14u);
  EXPECT_THAT(font.m_familyBlues, ElementsAre(1, 3));
  EXPECT_EQ(font.m_version, 7) << "what follows a reserved operator is read";

  const std::pair<std::string, ParseError> errors[] = {
      {"1 2 3 #05", ParseError::StackUnderflow},
      {"#1C #00", ParseError::EndOfData},
      {Repeated("1 ", 49), ParseError::StackOverflow},
  };
  for (const auto& [text, error] : errors) {
    const CData code = DictCode(text);
    EXPECT_FALSE(parser.Parse(code));
    EXPECT_EQ(parser.GetError(), error) << text;
    EXPECT_EQ(code, DictCode(text)) << "the data stay as they were";
  }
}

TEST(CFFDicts, DropTheLastOfAnOddNumberOfZones) {
  const struct {
    std::string code;
    std::vector<double> CDictionary::*values;
    std::string trace;
  } cases[] = {
      {"1 2 3 #06", &CDictionary::m_blueValues, "Odd number of BlueValues."},
      {"1 2 3 #07", &CDictionary::m_otherBlues, "Odd number of OtherBlues."},
      {"1 2 3 #08", &CDictionary::m_familyBlues, ""},
      {"1 2 3 #09", &CDictionary::m_familyOtherBlues, ""},
  };
  for (const auto& [code, values, trace] : cases) {
    CCFF set;
    CDictionary& font = set.AddFont("Test");
    CDictParser parser(font);
    const Support::CTraceCapture capture;
    EXPECT_TRUE(parser.Parse(DictCode(code)) && parser.FoundFlaws()) << code;
    EXPECT_THAT(font.*values, ElementsAre(1, 3)) << code;
    const std::string traced = capture.Read();
    if (trace.empty()) {
      EXPECT_EQ(traced.find("Odd number"), std::string::npos) << code;
    } else {
      EXPECT_NE(traced.find(trace), std::string::npos) << code;
    }
  }
}

TEST(CFFDicts, LeaveOutDefaultsAndCopyBetweenSets) {
  CCFF source;
  CDictionary& font = source.AddFont("Test");
  EXPECT_EQ(font.WriteTopDict(), DictCode("0 0 #12 0 #0C #26"));
  EXPECT_TRUE(font.WritePrivateDict().IsEmpty());

  font.m_fontName = source.GetSID("Theirs");
  font.m_stemSnapV = {80, 92.5};
  CCFF target;
  target.GetSID("Ours");
  CDictionary& copy = target.AddFont("Copy");
  copy.CopyFrom(font);
  EXPECT_EQ(target.GetString(copy.m_fontName), "Theirs");
  EXPECT_EQ(copy.m_stemSnapV, font.m_stemSnapV);
}

TEST(Type2CharStrings, GiveWidthOrError) {
  std::vector<std::string> subrs = {"-107 callsubr", "return #FF", "endchar"};
  for (int next = 4; next < 16; ++next) subrs.push_back(Repeated(std::to_string(next - 107) + " callsubr ", 10));
  subrs.push_back("return");

  const struct {
    std::string text;
    ParseError error;
    double width;
  } cases[] = {
      {"endchar", ParseError::None, 500},
      {"100 endchar #FF", ParseError::None, 700},
      {"5 10 20 hstem 0 0 rmoveto endchar", ParseError::None, 605},
      {"7 10 20 65 97 endchar", ParseError::None, 607},
      // Only the first stack-clearing operator may carry the width: an operand too many at a later one is none, also
      // where the first had no operands at all.
      {"hstem 5 10 20 hstem 0 0 rmoveto endchar", ParseError::None, 500},
      {"0 0 rmoveto 5 0 0 rmoveto endchar", ParseError::None, 500},
      {"5 0 0 rmoveto 9 endchar", ParseError::None, 605},
      {Repeated("1 1 ", 9) + "hintmask #FF #FF endchar", ParseError::None, 500},
      {"-106 callsubr 3 -105 callsubr #FF", ParseError::None, 603},
      {Repeated("1 1 ", 9) + "hintmask #FF", ParseError::EndOfData, 500},
      {"1 rmoveto", ParseError::StackUnderflow, 500},
      {"callsubr", ParseError::StackUnderflow, 500},
      {"0 callsubr", ParseError::InvalidSubr, 500},
      {"-107 callsubr", ParseError::LimitExceeded, 500},
      {"-104 callsubr", ParseError::LimitExceeded, 500},
      {Repeated(Repeated("1 1 ", 20) + "hstem ", 13) + "hintmask " + Repeated("#00 ", 33), ParseError::LimitExceeded,
       500},
      {Repeated("1 ", 49), ParseError::StackOverflow, 500},
      // Numbers of two bytes, which take a shorter way than the others.
      {"#F7 #00 endchar", ParseError::None, 708},
      {"#FA #FF endchar", ParseError::None, 1731},
      {"#FE #FF endchar", ParseError::None, -531},
      {"#FB #00 endchar", ParseError::None, 492},
      {"#F7", ParseError::EndOfData, 500},
      {Repeated("1 ", 48) + "#F7 #00", ParseError::StackOverflow, 500},
      {Repeated("1 ", 48) + "#1C #00 #01", ParseError::StackOverflow, 500},
  };
  for (const auto& [text, error, width] : cases) {
    CCFF set;
    CDictionary& font = AddCFFFont(set, {{"A", text}}, subrs);
    font.m_defaultWidthX = 500;
    font.m_nominalWidthX = 600;
    CType2Parser parser(font);
    EXPECT_EQ(parser.ParseGlyph(1), error == ParseError::None) << text;
    EXPECT_EQ(parser.GetError(), error) << text;
    if (error == ParseError::None) {
      EXPECT_EQ(parser.GetWidth(), width) << text;
    }
    EXPECT_EQ(CType2WidthParser(font).MeasureAdvance(1), width) << text;
    EXPECT_EQ(font.m_charStrings[1], Type2Code(text));
  }
}

// Whether a subroutine overflows the stack depends on what its caller left there: one glyph that overflows in it leaves
// it as it was for the glyphs that call it soundly.
TEST(Type2CharStrings, LeaveASubroutineThatOverflowedForOtherCallers) {
  const std::string subroutine = "0 0 rmoveto return";
  CCFF set;
  CDictionary& font =
      AddCFFFont(set, {{"A", Repeated("1 ", 47) + "-107 callsubr"}, {"B", "-107 callsubr endchar"}}, {subroutine});
  CType2Parser parser(font);
  EXPECT_FALSE(parser.ParseGlyph(1));
  EXPECT_EQ(parser.GetError(), ParseError::StackOverflow);
  EXPECT_EQ(font.m_localSubrs[0], Type2Code(subroutine));
  EXPECT_TRUE(parser.ParseGlyph(2));
}

TEST(CFFWriter, KeepsEveryCode) {
  GlyphTexts glyphs;
  for (int i = 1; i <= 300; ++i) glyphs.emplace_back("g" + std::to_string(i), kTriangle);
  std::map<int, int> allCodesButNoFirstGlyph;
  for (int code = 0; code < 256; ++code) allCodesButNoFirstGlyph[code] = code + 5;

  const std::map<int, int> cases[] = {{{0, 1}, {9, 1}, {65, 3}, {66, 300}}, {{0, 2}}, allCodesButNoFirstGlyph};
  for (const std::map<int, int>& glyphsByCode : cases) {
    CCFF set;
    CDictionary& font = AddCFFFont(set, glyphs, {"return"});
    for (const auto& [code, glyph] : glyphsByCode) font.m_encoding[code] = font.m_charset[glyph];
    const std::string file = BytesOf(set);

    CCFF reread;
    ASSERT_TRUE(Reread(reread, file));
    EXPECT_EQ(reread.GetFont().m_encoding, font.m_encoding);
    EXPECT_EQ(reread.GetFont().m_localSubrs, font.m_localSubrs);
    const CFreeTypeGlyphs judge(file);
    for (const auto& [code, glyph] : glyphsByCode) EXPECT_EQ(judge.GetNameOfCode(code), "g" + std::to_string(glyph));
  }
}

// A font larger than the writer's blocks arrives whole and in order; a write that fails makes the whole write fail.
TEST(CFFWriter, PassesALargeFontOnInBlocks) {
  CCFF set;
  AddCFFFont(set, {});
  set.ConvertToCIDKeyed();
  CDictionary& font = set.GetFont();
  constexpr int kGlyphCount = 20000;
  for (int glyph = 1; glyph < kGlyphCount; ++glyph) {
    font.m_charStrings.Add(Type2Code(std::to_string(glyph % 500) + " hmoveto 100 hlineto 100 vlineto endchar"));
    font.m_charset.push_back(static_cast<SID>(glyph));
  }
  font.m_fdSelect.resize(kGlyphCount);
  const std::string file = BytesOf(set);
  ASSERT_GT(file.size(), size_t{3} << 16);
  CCFF reread;
  ASSERT_TRUE(Reread(reread, file));
  EXPECT_EQ(reread.GetFont().m_charStrings, font.m_charStrings);
  EXPECT_EQ(CFreeTypeGlyphs(file).GetCount(), kGlyphCount);

  ZEB::CFileStream full(std::string_view("/dev/full"), ZEB::OpenMode::Append);
  EXPECT_FALSE(set.Write(full));
}

// A font dictionary whose glyphs call none of its subroutines loses the whole INDEX: one of empty entries at the end of
// the file is more than some readers take.
TEST(CFFWriter, DropsTheSubroutinesOfAFontDictThatNoGlyphCalls) {
  CCFF set;
  AddCFFFont(set, {{"A", "-107 callsubr 100 hlineto 100 vlineto endchar"}, {"B", kTriangle}},
             {"5 hmoveto return", "7 hmoveto return"});
  set.ConvertToCIDKeyed();
  CDictionary& font = set.GetFont();
  font.m_fdArray.push_back(font.m_fdArray[0]);
  font.m_fdSelect = {0, 0, 1};
  set.DropUnusedSubrs();
  const std::string file = BytesOf(set);

  CCFF reread;
  ASSERT_TRUE(Reread(reread, file));
  const std::vector<CDictionary>& fontDicts = reread.GetFont().m_fdArray;
  ASSERT_EQ(fontDicts.size(), 2u);
  ASSERT_EQ(fontDicts[0].m_localSubrs.GetCount(), 2u);
  EXPECT_EQ(fontDicts[0].m_localSubrs[0], Type2Code("5 hmoveto return"));
  EXPECT_TRUE(fontDicts[0].m_localSubrs[1].IsEmpty());
  EXPECT_TRUE(fontDicts[1].m_localSubrs.IsEmpty());
  EXPECT_EQ(CFreeTypeGlyphs(file).GetCount(), 3);
}

// A CFF font by fontTools whose glyph A calls global subroutine 0, which calls 1, and whose glyph B calls global
// subroutine `callOfB` (none when negative); nothing calls subroutines 2 and 4.
std::string FontWithGlobalSubrs(int callOfB) {
  return OutputOf("/usr/bin/python3 - " + std::to_string(callOfB), R"(
import io, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
call = int(sys.argv[1])
builder = FontBuilder(1000, isTTF=False)
builder.setupGlyphOrder(['.notdef', 'A', 'B'])
glyphs = {'.notdef': T2CharString(program=['endchar']),
          'A': T2CharString(program=[500, -107, 'callgsubr', 'endchar']),
          'B': T2CharString(program=[500] + ([call - 107, 'callgsubr'] if call >= 0 else []) + ['endchar'])}
builder.setupCFF('Test', {}, glyphs, {})
builder.font.recalcBBoxes = False
cff = builder.font['CFF '].cff
for program in ([10, 10, 'rmoveto', -106, 'callgsubr', 'return'], [100, 'hlineto', 100, 'vlineto', 'return'],
                [1, 1, 'rmoveto', 'return'], [20, 20, 'rmoveto', 200, 'hlineto', 'return'], [2, 2, 'rmoveto', 'return']):
    cff.GlobalSubrs.append(T2CharString(program=program))
out = io.BytesIO(); cff.compile(out, builder.font); sys.stdout.buffer.write(out.getvalue())
)");
}

// The global subroutines that a glyph calls, also through another subroutine, keep their numbers and bytes; the others
// are emptied, and the INDEX goes whole when no glyph calls any. A call past the INDEX may have hidden others, and then
// nothing is dropped.
TEST(CFFWriter, DropsTheGlobalSubroutinesThatNoGlyphCalls) {
  const struct {
    int callOfB;
    std::vector<bool> kept;
  } cases[] = {
      {3, {true, true, false, true, false}},
      {-1, {true, true, false, false, false}},
      {9, {true, true, true, true, true}},
  };
  for (const auto& [callOfB, kept] : cases) {
    SCOPED_TRACE(callOfB);
    const std::string original = FontWithGlobalSubrs(callOfB);
    CCFF set;
    ASSERT_TRUE(set.Read(*StreamOf(original), CharStringCheck::Skip));
    ASSERT_EQ(set.GetGlobalSubrs().GetCount(), kept.size());
    const CIndex before = set.GetGlobalSubrs();
    set.DropUnusedSubrs();
    const std::string file = BytesOf(set);

    CCFF reread;
    ASSERT_TRUE(reread.Read(*StreamOf(file), CharStringCheck::Skip));
    const CIndex& after = reread.GetGlobalSubrs();
    ASSERT_EQ(after.GetCount(), kept.size());
    for (size_t index = 0; index < kept.size(); ++index) {
      EXPECT_EQ(after[index], kept[index] ? before[index] : CData()) << index;
    }
    const CFreeTypeGlyphs judge(file);
    EXPECT_EQ(judge.GetShape(1), CFreeTypeGlyphs(original).GetShape(1));
    if (callOfB != 9) {
      EXPECT_EQ(judge.GetShape(2), CFreeTypeGlyphs(original).GetShape(2));
    }
  }

  CCFF set;
  ASSERT_TRUE(set.Read(*StreamOf(FontWithGlobalSubrs(-1)), CharStringCheck::Skip));
  set.GetFont().m_charStrings[1] = Type2Code("endchar");
  set.DropUnusedSubrs();
  CCFF reread;
  ASSERT_TRUE(Reread(reread, BytesOf(set)));
  EXPECT_TRUE(reread.GetGlobalSubrs().IsEmpty());
}

TEST(CFFWriter, NamesThePredefinedEncodings) {
  for (const int id : {kStandardEncodingID, kExpertEncodingID}) {
    CCFF set;
    CDictionary& font = AddCFFFont(set, {{"A", kTriangle}, {"Asmall", kTriangle}});
    font.m_encoding = id == kStandardEncodingID ? GetStandardEncoding() : GetExpertEncoding();
    CCFF reread;
    ASSERT_TRUE(Reread(reread, BytesOf(set)));
    EXPECT_EQ(reread.GetFont().m_offsets.encoding, id);
    EXPECT_EQ(reread.GetFont().m_encoding, font.m_encoding);
  }
}

// Readers draw nothing for a glyph whose charstring fails, and the other glyphs as they are.
TEST(CFFReader, EmptiesTheGlyphsThatCannotBeDrawn) {
  CCFF set;
  CDictionary& font = AddCFFFont(set, {{"A", kTriangle}, {"B", "300 10 hmoveto 0 callsubr"}, {"C", "0 callsubr"}});
  font.m_defaultWidthX = 500;
  font.m_nominalWidthX = 100;
  CCFF reread;
  ASSERT_TRUE(Reread(reread, BytesOf(set)));
  EXPECT_TRUE(reread.HasBrokenGlyphs());
  const CDictionary& repaired = reread.GetFont();
  EXPECT_EQ(repaired.m_charStrings[1], font.m_charStrings[1]);
  for (const auto& [glyph, width] : {std::pair{2, 400}, std::pair{3, 500}}) {
    EXPECT_EQ(CType2WidthParser(repaired).MeasureAdvance(glyph), width);
    EXPECT_TRUE(CType2Parser(repaired).ParseGlyph(glyph));
  }
  CCFF again;
  ASSERT_TRUE(Reread(again, BytesOf(reread)));
  EXPECT_FALSE(again.HasBrokenGlyphs());
  const CFreeTypeGlyphs judge(BytesOf(reread));
  EXPECT_EQ(judge.GetShape(1), CFreeTypeGlyphs(BytesOf(set)).GetShape(1));
  EXPECT_EQ(judge.GetShape(2), CFreeTypeGlyphs::Shape{400});

  for (size_t glyph = 0; glyph < font.GetGlyphCount(); ++glyph) font.m_charStrings[glyph] = Type2Code("0 callsubr");
  EXPECT_FALSE(Reread(reread, BytesOf(set))) << "a font of which no glyph can be drawn";
}

// Readers part on whether a reserved or idle operator, or a line or curve, settles the width when it comes before it.
// The idle operators are left out, and a glyph that draws first is given a move that carries the width, so that the
// width and the outline mean the same to all of them.
TEST(CFFReader, GivesEachGlyphItsWidthAtTheFirstOperatorThatClearsTheStack) {
  const struct {
    const char* code;
    const char* kept;
    double width;
  } cases[] = {
      {"#02 5 10 20 hstem 5 hmoveto 100 hlineto 100 vlineto endchar",
       "5 10 20 hstem 5 hmoveto 100 hlineto 100 vlineto endchar", 105},
      {"7 #00 8 #11 5 10 20 hstem 5 hmoveto 100 hlineto endchar", "5 10 20 hstem 5 hmoveto 100 hlineto endchar", 105},
      {"#02 endchar", "endchar", 500},
      {"#1F 5 10 20 hstem 5 hmoveto 100 hlineto endchar", "5 10 20 hstem 5 hmoveto 100 hlineto endchar", 105},
      {"#05 #02 #08 5 hmoveto 100 hlineto endchar", "5 hmoveto 100 hlineto endchar", 500},
      {"5 #05 5 10 20 hstem 5 hmoveto endchar", "5 0 hmoveto 5 #05 5 10 20 hstem 5 hmoveto endchar", 105},
      {"100 0 0 100 rlineto 5 10 20 hstem 5 hmoveto 100 hlineto endchar",
       "5 0 hmoveto 100 0 0 100 rlineto 5 10 20 hstem 5 hmoveto 100 hlineto endchar", 105},
      {"100 hlineto 10 20 hstem 5 hmoveto 100 vlineto endchar", "100 hlineto 10 20 hstem 5 hmoveto 100 vlineto endchar",
       500},
      {"#0C #26 5 10 20 hstem 5 hmoveto 100 hlineto endchar", "5 10 20 hstem 5 hmoveto 100 hlineto endchar", 105},
      {"7 8 #0C #0A #0C #00 5 10 20 hstem 5 hmoveto 100 hlineto endchar", "5 10 20 hstem 5 hmoveto 100 hlineto endchar",
       105},
      {"flex 5 10 20 hstem 5 hmoveto 100 hlineto endchar",
       "5 0 hmoveto flex 5 10 20 hstem 5 hmoveto 100 hlineto endchar", 105},
      {"5 hmoveto #0C #26 100 hlineto endchar", "5 hmoveto #0C #26 100 hlineto endchar", 500},
      {"5 hmoveto #02 100 hlineto 100 vlineto endchar", "5 hmoveto #02 100 hlineto 100 vlineto endchar", 500},
  };
  for (const auto& [code, kept, width] : cases) {
    SCOPED_TRACE(code);
    CCFF set;
    CDictionary& font = AddCFFFont(set, {{"A", kTriangle}, {"B", code}});
    font.m_defaultWidthX = 500;
    font.m_nominalWidthX = 100;
    CCFF reread;
    ASSERT_TRUE(Reread(reread, BytesOf(set)));
    EXPECT_EQ(reread.HasBrokenGlyphs(), std::string(code) != kept);
    const CDictionary& repaired = reread.GetFont();
    EXPECT_EQ(repaired.m_charStrings[2], Type2Code(kept));
    EXPECT_EQ(CType2WidthParser(repaired).MeasureAdvance(2), width);
    const CFreeTypeGlyphs judge(BytesOf(reread));
    const CFreeTypeGlyphs input(BytesOf(set));
    const auto shapeOf = [](const CFreeTypeGlyphs& font) -> std::optional<CFreeTypeGlyphs::Shape> {
      try {
        return font.GetShape(2);
      } catch (const std::runtime_error&) {
        return std::nullopt;
      }
    };
    // FreeType refuses a line or flex that lacks operands, before as after.
    const auto shape = shapeOf(judge), before = shapeOf(input);
    ASSERT_EQ(shape.has_value(), before.has_value());
    if (!shape) continue;
    EXPECT_EQ(shape->front(), width);
    EXPECT_TRUE(std::equal(shape->begin() + 1, shape->end(), before->begin() + 1, before->end()));
    EXPECT_EQ(judge.GetShape(1), input.GetShape(1));
  }
}

// A subroutine that a glyph calls before its width and that begins with idle operators lets readers part on the width
// as such a glyph does. The idle operators are left out where every call of the subroutine comes with an empty stack;
// where a caller leaves operands that they clear, or no call comes before a width, the subroutine stays as it is.
TEST(CFFReader, LeavesOutTheIdleBeginningOfASubroutineCalledBeforeTheWidth) {
  constexpr char kStemsAndTriangle[] = "5 10 20 hstem 5 hmoveto 100 hlineto 100 vlineto endchar";
  const std::string early = "-107 callsubr "s + kStemsAndTriangle;
  const struct {
    std::vector<std::string> glyphs;
    const char* subr;
    const char* kept;
  } cases[] = {
      {{early}, "#02 return", "return"},
      {{early}, "7 #02 return", "return"},
      {{early}, "#0C #26 return", "return"},
      {{early}, "#02 #0C #26 7 #11 return", "return"},
      {{early}, "#02", "return"},
      {{early}, "#02 10 20 hstem return", "10 20 hstem return"},
      {{"#0C #26 " + early}, "#02 return", "return"},
      {{early, "-107 callsubr 5 10 20 hstem 5 hmoveto endchar"}, "#02 return", "return"},
      {{early, "5 -107 callsubr 5 10 20 vstem 5 hmoveto endchar"}, "#02 return", "#02 return"},
      {{"5 10 20 hstem -107 callsubr 5 hmoveto 100 hlineto 100 vlineto endchar"}, "#02 return", "#02 return"},
  };
  for (const auto& [glyphs, subr, kept] : cases) {
    SCOPED_TRACE(glyphs.front() + " / " + subr);
    GlyphTexts texts = {{"A", kTriangle}};
    for (size_t glyph = 0; glyph < glyphs.size(); ++glyph)
      texts.push_back({std::string(1, 'B' + glyph), glyphs[glyph]});
    CCFF set;
    CDictionary& font = AddCFFFont(set, texts, {subr});
    font.m_defaultWidthX = 500;
    font.m_nominalWidthX = 100;
    CCFF reread;
    ASSERT_TRUE(Reread(reread, BytesOf(set)));
    const CDictionary& repaired = reread.GetFont();
    EXPECT_EQ(repaired.m_localSubrs[0], Type2Code(kept));
    const CFreeTypeGlyphs judge(BytesOf(reread));
    const CFreeTypeGlyphs input(BytesOf(set));
    for (size_t glyph = 1; glyph < font.GetGlyphCount(); ++glyph) {
      EXPECT_EQ(CType2WidthParser(repaired).MeasureAdvance(glyph), CType2WidthParser(font).MeasureAdvance(glyph));
      EXPECT_EQ(judge.GetShape(glyph), input.GetShape(glyph)) << glyph;
    }
  }

  // The same through a global subroutine, by fontTools.
  const std::string original = OutputOf("/usr/bin/python3 -", R"(
import io, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
builder = FontBuilder(1000, isTTF=False)
builder.setupGlyphOrder(['.notdef', 'A'])
glyphs = {'.notdef': T2CharString(program=['endchar']),
          'A': T2CharString(program=[-107, 'callgsubr', 5, 10, 20, 'hstem', 5, 'hmoveto', 100, 'hlineto', 'endchar'])}
builder.setupCFF('Test', {}, glyphs, {})
builder.font.recalcBBoxes = False
cff = builder.font['CFF '].cff
cff.GlobalSubrs.append(T2CharString(bytecode=bytes([2, 11])))
out = io.BytesIO(); cff.compile(out, builder.font); sys.stdout.buffer.write(out.getvalue())
)");
  CCFF set;
  ASSERT_TRUE(set.Read(*StreamOf(original), CharStringCheck::Run));
  EXPECT_TRUE(set.HasBrokenGlyphs());
  EXPECT_EQ(set.GetGlobalSubrs()[0], Type2Code("return"));
  EXPECT_EQ(CType2WidthParser(set.GetFont()).MeasureAdvance(1), 5);
  EXPECT_EQ(CFreeTypeGlyphs(BytesOf(set)).GetShape(1), CFreeTypeGlyphs(original).GetShape(1));
}

// A glyph that cannot be drawn is emptied before the calls of the subroutines are weighed: the operands that it left
// for one that begins with idle operators, before it failed, do not keep that subroutine as it is for the other
// callers.
TEST(CFFReader, WeighsTheSubroutineCallsOfTheGlyphsAsEmptied) {
  CCFF set;
  CDictionary& font = AddCFFFont(set,
                                 {{"A", kTriangle},
                                  {"B", "-107 callsubr 5 10 20 hstem 5 hmoveto 100 hlineto endchar"},
                                  {"C", "5 -107 callsubr 0 callsubr"}},
                                 {"#02 return"});
  font.m_defaultWidthX = 500;
  font.m_nominalWidthX = 100;
  CCFF reread;
  ASSERT_TRUE(Reread(reread, BytesOf(set)));
  EXPECT_TRUE(reread.HasBrokenGlyphs());
  const CDictionary& repaired = reread.GetFont();
  EXPECT_EQ(repaired.m_localSubrs[0], Type2Code("return"));
  EXPECT_EQ(repaired.m_charStrings[3], Type2Code("endchar"));
  EXPECT_EQ(CFreeTypeGlyphs(BytesOf(reread)).GetShape(2), CFreeTypeGlyphs(BytesOf(set)).GetShape(2));
}

// Where a glyph leaves operands on the stack for a subroutine that begins with idle operators while its width is due,
// those operators clear the operands, and readers part on whether they settle the width; the subroutine cannot lose
// them for that caller. The glyph is written anew as it is read here, with its width first and without subroutines.
TEST(CFFReader, WritesAnewAGlyphThatASubroutineClearsBeforeItsWidth) {
  constexpr char kStemsAndTriangle[] = " 5 10 20 hstem 5 hmoveto 100 hlineto 100 vlineto endchar";
  constexpr char kRewritten[] = "5 10 20 hstem 5 hmoveto 100 hlineto 100 vlineto endchar";
  const struct {
    bool isCIDKeyed;
    std::string glyph;
    std::vector<std::string> subrs;
    std::string written;
  } cases[] = {
      {false, "5 -107 callsubr"s + kStemsAndTriangle, {"#02 return"}, kRewritten},
      {false, "5 -107 callsubr"s + kStemsAndTriangle, {"#0C #26 return"}, kRewritten},
      {false, "-107 callsubr"s + kStemsAndTriangle, {"5 -106 callsubr return", "#02 return"}, kRewritten},
      {true, "5 -107 callsubr"s + kStemsAndTriangle, {"#02 return"}, kRewritten},
      // After the width the operators settle nothing, and the glyph stays as it is.
      {false,
       "5 10 20 hstem 5 -107 callsubr 5 hmoveto endchar",
       {"#02 return"},
       "5 10 20 hstem 5 -107 callsubr 5 hmoveto endchar"},
  };
  for (const auto& [isCIDKeyed, glyph, subrs, written] : cases) {
    SCOPED_TRACE(glyph + " / " + subrs.back());
    CCFF set;
    CDictionary& font = AddCFFFont(set, {{"A", kTriangle}, {"B", glyph}}, subrs);
    font.m_defaultWidthX = 500;
    font.m_nominalWidthX = 100;
    if (isCIDKeyed) set.ConvertToCIDKeyed();
    CCFF reread;
    ASSERT_TRUE(Reread(reread, BytesOf(set)));
    const CDictionary& repaired = reread.GetFont();
    EXPECT_EQ(repaired.m_charStrings[2], Type2Code(written));
    EXPECT_EQ(CType2WidthParser(repaired).MeasureAdvance(2), CType2WidthParser(set.GetFont()).MeasureAdvance(2));
    EXPECT_EQ(CFreeTypeGlyphs(BytesOf(reread)).GetShape(2), CFreeTypeGlyphs(BytesOf(set)).GetShape(2));
  }
}

TEST(CFFReader, HandlesOddSets) {
  const auto rereadWith = [](CCFF& reread, const auto& change) {
    CCFF set;
    AddCFFFont(set, {{"A", kTriangle}});
    change(set);
    return Reread(reread, BytesOf(set));
  };
  const auto addFonts = [](int count) {
    return [count](CCFF& set) {
      for (int i = 0; i < count; ++i) AddCFFFont(set, {});
    };
  };
  const auto setFontDicts = [](size_t count) {
    return [count](CCFF& set) {
      set.ConvertToCIDKeyed();
      set.GetFont().m_fdArray.resize(count, CDictionary(set));
      set.GetFont().m_fdSelect[1] = 5;
    };
  };

  CCFF reread;
  EXPECT_TRUE(rereadWith(reread, addFonts(15)));
  EXPECT_FALSE(rereadWith(reread, addFonts(16)));
  EXPECT_FALSE(rereadWith(reread, setFontDicts(0)));
  ASSERT_TRUE(rereadWith(reread, setFontDicts(257)));
  EXPECT_EQ(reread.GetFont().m_fdArray.size(), 257u);
  EXPECT_FALSE(reread.HasDictErrors());
  ASSERT_TRUE(rereadWith(reread, setFontDicts(2)));
  EXPECT_THAT(reread.GetFont().m_fdSelect, ElementsAre(0, 0));
  EXPECT_TRUE(reread.HasDictErrors());
  EXPECT_FALSE(rereadWith(reread, [](CCFF& set) { set.GetFont().m_charStrings[1].SetSize(65537); }));

  ASSERT_TRUE(rereadWith(reread, [&](CCFF& set) {
    addFonts(1)(set);
    set.SetName(0, "");
  }));
  EXPECT_EQ(reread.GetFontCount(), 1u);
  EXPECT_EQ(CFreeTypeGlyphs(BytesOf(reread)).GetCount(), 1);
}

// The font with the DICT entry of the operator `op` that holds the offset `at` made to hold the end of the font, where
// a table added to it can be cut. The offset keeps its length of two bytes, so nothing else moves. Empty when the
// entry is not found.
std::string PointedAtItsEnd(const std::string& file, size_t at, const std::string& op) {
  const auto entry = [&op](size_t offset) {
    EXPECT_TRUE(offset >= 108 && offset <= 1131) << offset;
    return std::string{static_cast<char>(247 + ((offset - 108) >> 8)), static_cast<char>(offset - 108)} + op;
  };
  const size_t entryAt = file.find(entry(at));
  if (entryAt == std::string::npos) return {};
  return std::string(file).replace(entryAt, 2 + op.size(), entry(file.size()));
}

// Readers that take the ranges of a format 3 FDSelect as they come and readers that take each range alone give the
// glyphs other font dictionaries when the ranges do not ascend, and no reader reads an FDSelect of a format it does not
// know or one that the font ends within; so the program counts as flawed and is written anew.
TEST(CFFReader, TakesADamagedFDSelectAsAFlaw) {
  CCFF set;
  AddCFFFont(set, {{"A", kTriangle}});
  set.ConvertToCIDKeyed();
  // A long name puts the FDSelect where its offset, like that of the end of the font, takes two bytes in a DICT.
  set.SetName(0, std::string(100, 'N'));
  const std::string file = BytesOf(set);
  const std::string oneRange("\3\0\1\0\0\0\0\2", 8);
  const size_t at = file.find(oneRange);
  ASSERT_NE(at, std::string::npos);

  CCFF reread;
  ASSERT_TRUE(Reread(reread, file));
  EXPECT_FALSE(reread.HasDictErrors());
  const std::string kDamaged[] = {
      std::string("\3\0\1\0\2\0\0\1", 8),  // a range that ends before it begins
      std::string("\5\0\1\0\0\0\0\2", 8),  // an unknown format
  };
  for (const std::string& damaged : kDamaged) {
    SCOPED_TRACE(&damaged - kDamaged);
    ASSERT_TRUE(Reread(reread, std::string(file).replace(at, oneRange.size(), damaged)));
    EXPECT_TRUE(reread.HasDictErrors());
    EXPECT_THAT(reread.GetFont().m_fdSelect, ElementsAre(0, 0));
  }

  // A glyph that only loses the idle operators it begins with can still be drawn.
  set.GetFont().m_charStrings[1] = Type2Code(std::string("#02 ") + kTriangle);
  const std::string idle = BytesOf(set);
  const size_t idleAt = idle.find(oneRange);
  ASSERT_NE(idleAt, std::string::npos);
  ASSERT_TRUE(Reread(reread, std::string(idle).replace(idleAt, oneRange.size(), kDamaged[1])));
  EXPECT_TRUE(reread.HasDictErrors());
  EXPECT_EQ(reread.GetFont().m_charStrings[1], Type2Code(kTriangle));

  // The same table moved to the end of the font, where it can be cut.
  const std::string moved = PointedAtItsEnd(file, at, "\x0C\x25");
  ASSERT_FALSE(moved.empty());
  const struct {
    std::string table;
    bool isFlawed;
  } kMoved[] = {
      {oneRange, false},
      {std::string("\0\0\0", 3), false},  // a list of both entries
      {std::string("\0\0", 2), true},     // a list that the font ends within
      {oneRange.substr(0, 6), true},      // a range whose end the font cuts off
  };
  for (size_t row = 0; const auto& [table, isFlawed] : kMoved) {
    SCOPED_TRACE(row++);
    ASSERT_TRUE(Reread(reread, moved + table));
    EXPECT_EQ(reread.HasDictErrors(), isFlawed);
    EXPECT_THAT(reread.GetFont().m_fdSelect, ElementsAre(0, 0));
  }
}

// A glyph that calls the subroutines of a font dictionary that a damaged FDSelect loses cannot be drawn with the one it
// is read as; readers do not read such a font, and neither does the reader, where it once wrote the glyph empty.
TEST(CFFReader, RefusesAFontWhoseDamagedFDSelectLeavesGlyphsThatCannotBeDrawn) {
  CCFF set;
  AddCFFFont(set, {{"A", kTriangle}, {"B", "-107 callsubr 100 hlineto 100 vlineto endchar"}});
  set.ConvertToCIDKeyed();
  // A long name puts the FDSelect where its offset, like that of the end of the font, takes two bytes in a DICT.
  set.SetName(0, std::string(100, 'N'));
  CDictionary& font = set.GetFont();
  font.m_fdArray.push_back(font.m_fdArray[0]);
  font.m_fdArray[1].m_localSubrs.Add(Type2Code("5 hmoveto return"));
  font.m_fdSelect = {0, 0, 1};
  const std::string file = BytesOf(set);
  const std::string list("\0\0\0\1", 4);
  // The list is followed by the count of the CharStrings INDEX.
  const size_t at = file.find(list + std::string("\0\3", 2));
  ASSERT_NE(at, std::string::npos);
  // The table moved to the end of the font, where it can take any length.
  const std::string moved = PointedAtItsEnd(file, at, "\x0C\x25");
  ASSERT_FALSE(moved.empty());

  const struct {
    std::string table;
    bool isRead;
  } kCases[] = {
      {list, true},
      {std::string("\3\0\2\0\0\0\0\2\1\0\3", 11), true},   // B's range names font dictionary 1
      {std::string("\0\0\0\7", 4), false},                 // an entry beyond the font dictionaries
      {std::string("\0\0\0", 3), false},                   // a list that the font ends within
      {std::string("\3\0\2\0\0\0\0\2\7\0\3", 11), false},  // a range beyond the font dictionaries
      {std::string("\3\0\2\0\0\0\0\2\1\0\1", 11), false},  // a range that ends before it begins
      {std::string("\5\0\0\0\1", 5), false},               // an unknown format
  };
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(&testCase - kCases);
    const auto& [table, isRead] = testCase;
    CCFF reread;
    const bool read = Reread(reread, moved + table);
    EXPECT_EQ(read, isRead);
    if (!read) continue;
    EXPECT_FALSE(reread.HasBrokenGlyphs());
    EXPECT_THAT(reread.GetFont().m_fdSelect, ElementsAre(0, 0, 1));
  }

  // A sound FDSelect whose glyph fails still has that glyph emptied.
  font.m_fdSelect = {0, 0, 0};
  CCFF reread;
  ASSERT_TRUE(Reread(reread, BytesOf(set)));
  EXPECT_TRUE(reread.HasBrokenGlyphs());
}

// An empty Private DICT whose offset lies outside the font, that of the font or of one of its font dictionaries, is
// read as empty, as readers read it; but an offset names a place within the font, so the program counts as flawed and
// is written anew, with the Private DICT within the font.
TEST(CFFReader, TakesAnEmptyPrivateDictOutsideTheFontAsAFlaw) {
  const auto privateEntry = [](int offset) {
    const int magnitude = std::abs(offset) - 108;
    EXPECT_TRUE(magnitude >= 0 && magnitude <= 1023) << offset;
    const int first = (offset < 0 ? 251 : 247) + (magnitude >> 8);
    return std::string{'\x8B', static_cast<char>(first), static_cast<char>(magnitude & 0xFF), '\x12'};
  };
  for (const bool isCIDKeyed : {false, true}) {
    SCOPED_TRACE(isCIDKeyed ? "CID-keyed" : "name-keyed");
    CCFF set;
    AddCFFFont(set, {{"A", kTriangle}});
    if (isCIDKeyed) set.ConvertToCIDKeyed();
    // A long name puts the end of the font where an offset takes two bytes in a DICT.
    set.SetName(0, std::string(100, 'N'));
    const std::string file = BytesOf(set);
    const int end = static_cast<int>(file.size());
    const size_t at = file.find(privateEntry(end));
    ASSERT_NE(at, std::string::npos) << "an empty Private DICT at the end of the font";

    const struct {
      int offset;
      bool isFlawed;
    } kCases[] = {{end, false}, {end + 1, true}, {end + 300, true}, {-200, true}};
    for (const auto& [offset, isFlawed] : kCases) {
      SCOPED_TRACE(offset);
      CCFF reread;
      ASSERT_TRUE(Reread(reread, std::string(file).replace(at, 4, privateEntry(offset))));
      EXPECT_EQ(reread.HasDictErrors(), isFlawed);
      const std::string written = BytesOf(reread);
      EXPECT_NO_THROW(CFreeTypeGlyphs{written});
      CCFF again;
      ASSERT_TRUE(Reread(again, written));
      EXPECT_FALSE(again.HasDictErrors());
      EXPECT_EQ(again.GetFont().m_charStrings, set.GetFont().m_charStrings);
    }
  }
}

// A table that the font's DICT points at, put at the end of the font, where the file can end within it.
struct TableAtTheEnd {
  std::string table;
  bool isRead;
};

// Puts each of `tables` in turn where the DICT entry of `op` that holds `at` points. The reader reads the font where
// FreeType reads it, and those that it reads pass `check`.
void ExpectReadAsFreeTypeReads(const std::string& file, size_t at, const std::string& op,
                               std::initializer_list<TableAtTheEnd> tables,
                               const std::function<void(const CCFF&)>& check) {
  const std::string moved = PointedAtItsEnd(file, at, op);
  ASSERT_FALSE(moved.empty());
  for (size_t row = 0; const auto& [table, isRead] : tables) {
    SCOPED_TRACE(row++);
    const std::string font = moved + table;
    CCFF reread;
    ASSERT_EQ(Reread(reread, font), isRead);
    if (isRead) {
      check(reread);
      EXPECT_NO_THROW(CFreeTypeGlyphs{font});
    } else {
      EXPECT_THROW(CFreeTypeGlyphs{font}, std::runtime_error);
    }
  }
}

// Readers do not read a font whose charset the file ends within: the glyphs beyond would have no names, and a simple
// font that shows them by name nothing to show.
TEST(CFFReader, RefusesACharsetThatTheFontEndsWithin) {
  CCFF set;
  AddCFFFont(set, {{"A", kTriangle}, {"B", kTriangle}});
  // A long name puts the charset where its offset, like that of the end of the font, takes two bytes in a DICT.
  set.SetName(0, std::string(100, 'N'));
  const std::string file = BytesOf(set);
  const std::string names("\0\0\x22\0\x23", 5);
  ExpectReadAsFreeTypeReads(
      file, file.find(names), "\x0F",
      {
          {names, true},
          {std::string("\1\0\x22\1", 4), true},    // one range of both glyphs
          {std::string("\2\0\x22\0\1", 5), true},  // the same with a count of two bytes
          {names.substr(0, 3), false},             // only the first glyph named
          {names.substr(0, 4), false},             // the second name cut
          {std::string("\1\0\x22", 3), false},     // a range without its count
          {std::string("\0", 1), false},           // the format alone
      },
      [](const CCFF& reread) { EXPECT_THAT(reread.GetFont().m_charset, ElementsAre(0, 0x22, 0x23)); });
}

// A SID or CID has two bytes, so a charset range that would run past 65535 names no glyph beyond it, and readers refuse
// the font; one that ends at 65535 is sound.
TEST(CFFReader, RefusesACharsetRangeThatRunsPastTheLastIdentifier) {
  CCFF set;
  AddCFFFont(set, {{"A", kTriangle}, {"B", kTriangle}});
  set.SetName(0, std::string(100, 'N'));
  const std::string file = BytesOf(set);
  ExpectReadAsFreeTypeReads(
      file, file.find(std::string("\0\0\x22\0\x23", 5)), "\x0F",
      {
          {std::string("\1\xFF\xFE\1", 4), true},            // 65534 and 65535
          {std::string("\2\xFF\xFE\0\1", 5), true},          // the same with a count of two bytes
          {std::string("\1\xFF\xFE\0\xFF\xFF\0", 7), true},  // two ranges, the second of 65535 alone
          {std::string("\2\xFF\xFE\xFF\xFF", 5), true},      // a count that runs past, though no glyph is there
          {std::string("\1\xFF\xFF\1", 4), false},           // 65535 and one past it
          {std::string("\2\xFF\xFF\0\1", 5), false},         // the same with a count of two bytes
      },
      [](const CCFF& reread) { EXPECT_THAT(reread.GetFont().m_charset, ElementsAre(0, 0xFFFE, 0xFFFF)); });
}

// Nor a font whose encoding the file ends within, though the glyphs' names are all there: the codes beyond would show
// nothing.
TEST(CFFReader, RefusesAnEncodingThatTheFontEndsWithin) {
  CCFF set;
  CDictionary& font = AddCFFFont(set, {{"A", kTriangle}, {"B", kTriangle}});
  font.m_encoding['A'] = font.m_charset[1];
  font.m_encoding['B'] = font.m_charset[2];
  set.SetName(0, std::string(100, 'N'));
  const std::string file = BytesOf(set);
  const std::string codes("\0\2AB", 4);
  ExpectReadAsFreeTypeReads(file, file.find(codes), "\x10",
                            {
                                {codes, true},
                                {"\1\1A\1"s, true},            // one range of both codes
                                {"\x80\2AB\1a\0\x22"s, true},  // and code a for A besides
                                {codes.substr(0, 3), false},   // the second code cut
                                {"\0"s, false},                // the format alone
                                {"\1\1A"s, false},             // a range without its count
                                {"\x80\2AB"s, false},          // no count of the codes besides
                                {"\x80\2AB\1a\0"s, false},     // the SID of the code besides cut
                            },
                            [](const CCFF& reread) { EXPECT_EQ(reread.GetFont().m_encoding['B'], 0x23); });
}

// How a font's CharStrings offset is written in its Top DICT.
enum class OffsetForm { Integer, Fixed };

// A font of one empty glyph whose header takes `headerSize` bytes and whose Top DICT holds `operands` below its
// CharStrings offset.
std::string OneGlyphFont(uint8_t major, uint8_t headerSize, const std::string& operands = "",
                         OffsetForm form = OffsetForm::Integer) {
  const std::string offsetHead = form == OffsetForm::Integer ? "\x1c\0"s : "\xff\0"s;
  const std::string offsetTail = form == OffsetForm::Integer ? ""s : "\0\0"s;
  const size_t topDictSize = operands.size() + offsetHead.size() + 1 + offsetTail.size() + 1;
  const size_t charStrings = headerSize + 6 + 5 + topDictSize + 4;
  std::string file = {static_cast<char>(major), 0, static_cast<char>(headerSize), 1};
  file += std::string(std::max<int>(headerSize - 4, 0), '\0');
  file += "\0\1\1\1\2A"s;                                                            // Name INDEX
  file += "\0\1\1\1"s + static_cast<char>(topDictSize + 1) + operands + offsetHead;  // Top DICT INDEX
  file += static_cast<char>(charStrings) + offsetTail + '\x11';
  file += "\0\0\0\0"s;        // Strings, Global Subrs
  file += "\0\1\1\1\2\x0e"s;  // CharStrings: endchar
  return file;
}

// Technical Note 5176 gives the header's size in the header so that later versions can make it longer. A font set of
// another major version is one that readers refuse to draw, whatever its header's size.
TEST(CFFReader, TakesALongerHeaderOfTheFirstMajorVersionOnly) {
  const struct {
    uint8_t major;
    uint8_t headerSize;
    bool isRead;
  } cases[] = {{1, 4, true}, {1, 12, true}, {1, 3, false}, {0, 4, false}, {2, 4, false}, {2, 8, false}, {2, 9, false}};
  for (const auto& [major, headerSize, isRead] : cases) {
    SCOPED_TRACE(testing::Message() << int(major) << " " << int(headerSize));
    const std::string file = OneGlyphFont(major, headerSize);
    CCFF set;
    EXPECT_EQ(Reread(set, file), isRead);
    if (isRead) {
      EXPECT_EQ(set.GetFont().GetGlyphCount(), 1u);
      EXPECT_NO_THROW(CFreeTypeGlyphs{file});
    } else {
      EXPECT_THROW(CFreeTypeGlyphs{file}, std::runtime_error);
    }
  }
}

// A Top DICT that leaves an operand to no operator, or holds a 16.16 number, which Technical Note 5176 reserves for
// charstrings, is one that readers refuse or take other values from. The set is read as its operators take their
// operands, and counts as flawed, so that it is written anew in a form that they read.
TEST(CFFReader, TakesAStrayOrFixedOperandInADictAsAFlaw) {
  const struct {
    const char* name;
    std::string operands;
    OffsetForm form;
    bool isFlawed;
  } cases[] = {
      {"plain", "", OffsetForm::Integer, false},
      {"stray operand", "\x8b", OffsetForm::Integer, true},
      {"16.16 number", "", OffsetForm::Fixed, true},
  };
  for (const auto& [name, operands, form, isFlawed] : cases) {
    SCOPED_TRACE(name);
    const std::string file = OneGlyphFont(1, 4, operands, form);
    CCFF set;
    ASSERT_TRUE(Reread(set, file));
    EXPECT_EQ(set.GetFont().GetGlyphCount(), 1u);
    EXPECT_EQ(set.HasDictErrors(), isFlawed);
    if (isFlawed) {
      EXPECT_THROW(CFreeTypeGlyphs{file}, std::runtime_error);
    } else {
      EXPECT_NO_THROW(CFreeTypeGlyphs{file});
    }

    const std::string written = BytesOf(set);
    CCFF rewritten;
    ASSERT_TRUE(Reread(rewritten, written));
    EXPECT_FALSE(rewritten.HasDictErrors());
    EXPECT_NO_THROW(CFreeTypeGlyphs{written});
  }
}

TEST(CFFReader, SurvivesEveryTruncation) {
  CCFF set;
  AddCFFFont(set, {{"A", kTriangle}}, {"return"});
  const std::string file = BytesOf(set);
  for (size_t size = 0; size < file.size(); ++size) EXPECT_FALSE(Reread(set, file.substr(0, size))) << size;
}

// Standard strings have fixed SIDs; others are added once, in order of first use.
// A stream is read as far as the INDEXes, the DICTs and the tables that they point to reach, also when they lie well
// past the first bytes: a cut predictor row that claims 2 GB costs only a margin past the font.
TEST(CFFReader, ReadsAStreamAsFarAsItsTablesReach) {
  for (const bool isCIDKeyed : {false, true}) {
    SCOPED_TRACE(isCIDKeyed);
    CCFF set;
    GlyphTexts glyphs;
    for (int glyph = 0; glyph < 3000; ++glyph) glyphs.emplace_back("g" + std::to_string(glyph), kTriangle);
    AddCFFFont(set, glyphs, std::vector<std::string>(6000, Repeated("5 hmoveto ", 8) + "return"));
    if (isCIDKeyed) set.ConvertToCIDKeyed();
    const std::string file = BytesOf(set);
    ASSERT_GT(file.size(), 2 * ZEB::kKeptPastDeclaredSize);

    const auto cutRow = CutRowAfter(file);
    CCFF read;
    ASSERT_TRUE(read.Read(*cutRow, CharStringCheck::Run));
    EXPECT_LE(cutRow->Tell(), std::ssize(file) + static_cast<int64_t>(ZEB::kKeptPastDeclaredSize));
    const CDictionary& font = read.GetFont();
    EXPECT_EQ(font.GetGlyphCount(), glyphs.size() + 1);
    const CDictionary& privateOwner = isCIDKeyed ? font.m_fdArray.at(0) : font;
    EXPECT_EQ(privateOwner.m_localSubrs.GetCount(), 6000u);
    EXPECT_EQ(BytesOf(read), file);
  }
}

TEST(CFFFontSet, GivesOutStringIdentifiers) {
  CCFF set;
  EXPECT_EQ(set.GetString(0), "");
  EXPECT_EQ(set.GetString(390), "Semibold");
  EXPECT_EQ(set.GetString(391), "");
  EXPECT_EQ(set.GetSID("space"), 1);
  EXPECT_EQ(set.GetSID(""), 0);
  EXPECT_EQ(set.GetString(391), "");
  const SID added = set.GetSID("Glyph.alt");
  EXPECT_EQ(added, 391);
  EXPECT_EQ(set.GetSID("Glyph.alt"), added);
  EXPECT_EQ(set.GetSID("Other.alt"), 392);
  EXPECT_EQ(set.GetString(added), "Glyph.alt");
}

TEST(CFFIndex, IsReadWithItsLimits) {
  const auto read = [](const std::string& bytes, int64_t& position) {
    CIndex index;
    return index.Read(CData(std::vector<uint8_t>(bytes.begin(), bytes.end())), position) ? index.GetCount() : -1;
  };
  int64_t position = 0;
  EXPECT_EQ(read("\0\0\7"s, position), 0);
  EXPECT_EQ(position, 2);
  position = 0;
  EXPECT_EQ(read("\0\2\1\1\2\3ab"s, position), 2);
  EXPECT_EQ(position, 8);
  position = 0;
  EXPECT_EQ(read("\0\2\1\1\3\2ab"s, position), -1);
  position = 0;
  EXPECT_EQ(read("\0\1\5\1"s, position), -1);
  const std::string large = "\0\1\3\0\0\1\1\0\2"s + std::string(65537, 'x');
  position = 0;
  EXPECT_EQ(read(large, position), -1);
  const std::string largest = "\0\1\3\0\0\1\1\0\1"s + std::string(65536, 'x');
  position = 0;
  EXPECT_EQ(read(largest, position), 1);

  CIndex index;
  EXPECT_EQ(index.GetSize(), 2u);
  index.Add(CData(std::string(255, 'x')));
  EXPECT_EQ(index.GetSize(), 3u + 2 * 2 + 255);
}

// The entries of an INDEX whose file is read as it is used are read at once, whatever their order, as the runs of
// chunks that they lie in: no chunk that no entry touches, and none twice.
TEST(CFFIndex, FillsItsEntriesFromTheirFileARunOfChunksAtATime) {
  constexpr size_t kChunk = ZEB::CLazyFileBytes::kChunkSize;
  std::string content(8 * kChunk, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
  const auto open = [&] {
    const auto stream = ZEB::MakeObject<CNotingStream>(std::vector<uint8_t>(content.begin(), content.end()));
    const auto lazy = std::make_shared<ZEB::CLazyFileBytes>(stream, 0, content.size());
    return std::pair(stream, CData(ZEB::ShareBytes(lazy), content.size(), lazy.get()));
  };
  // The entries of a font rebuilt from others may lie in two files.
  const std::pair<ZEB::CObjectPtr<CNotingStream>, CData> files[] = {open(), open()};

  // Out of order as in a rebuilt font, two separated by less than a chunk, one across the end of a chunk, an empty one
  // in a chunk that nothing else touches, and one of the other file amid them.
  struct CEntry {
    size_t file;
    int64_t offset;
    int64_t size;
  };
  const CEntry entries[] = {{0, 5 * kChunk + 10, 20}, {0, 2 * kChunk - 5, 10}, {1, 4 * kChunk + 1, 5}, {0, 100, 30},
                            {0, kChunk + 50, 40},     {0, 3 * kChunk + 9, 0},  {0, 6 * kChunk - 1, 2}};
  CIndex index;
  for (const auto& [file, offset, size] : entries) {
    CData entry;
    ASSERT_TRUE(entry.Read(files[file].second, offset, size));
    index.Add(entry);
  }
  for (const auto& [stream, file] : files) stream->reads.clear();
  index.FillEntries();
  using Reads = std::vector<std::pair<int64_t, size_t>>;
  const Reads expected[] = {{{0, 3 * kChunk}, {5 * kChunk, 2 * kChunk}}, {{4 * kChunk, kChunk}}};
  for (size_t file = 0; file < std::size(files); ++file) EXPECT_EQ(files[file].first->reads, expected[file]) << file;
  for (size_t i = 0; i < std::size(entries); ++i) {
    const auto [file, offset, size] = entries[i];
    EXPECT_EQ(ZEB::AsText(index[i].GetBytes()), content.substr(offset, size)) << i;
  }
  index.FillEntries();
  for (size_t file = 0; file < std::size(files); ++file) {
    EXPECT_EQ(files[file].first->reads, expected[file]) << file;
    EXPECT_FALSE(files[file].second.ShareLazyBytes()->WasCut());
  }
}

TEST(CFFFontSet, MakesANameKeyedFontCIDKeyedWithOneFontDict) {
  CCFF set;
  CDictionary& font = AddCFFFont(set, {{"A", kTriangle}, {"B", kTriangle}, {"C", kTriangle}});
  font.m_baseFontName = set.GetSID("Base");
  font.m_hasFontMatrix = true;
  font.m_stdVW = 80;
  set.ConvertToCIDKeyed();
  EXPECT_TRUE(font.IsCIDKeyed());
  EXPECT_EQ(set.GetString(font.m_registry), "Adobe");
  EXPECT_EQ(set.GetString(font.m_ordering), "Identity");
  EXPECT_EQ(set.GetString(font.m_fontName), "Base");
  EXPECT_EQ(font.m_cid.count, 4);
  EXPECT_EQ(font.m_cid.supplement, 1);
  EXPECT_EQ(font.m_cid.fontVersion, 1);
  EXPECT_THAT(font.m_charset, ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(font.m_fdSelect, ElementsAre(0, 0, 0, 0));
  ASSERT_EQ(font.m_fdArray.size(), 1u);
  EXPECT_FALSE(font.m_hasFontMatrix);
  EXPECT_TRUE(font.m_fdArray[0].m_hasFontMatrix);
  EXPECT_EQ(font.m_fdArray[0].m_stdVW, 80);
  EXPECT_EQ(font.m_fdArray[0].m_fontName, 0);
}

TEST(CFFFontSet, KeepsAccentedGlyphsWhenMadeCIDKeyed) {
  CCFF set;
  AddCFFFont(set, {{"A", kTriangle}, {"Aacute", "7 30 200 65 194 endchar"}, {"acute", "-107 callsubr"}},
             {"9 9 rmoveto 20 hlineto 20 vlineto endchar"});
  const CFreeTypeGlyphs named(BytesOf(set));
  set.ConvertToCIDKeyed();
  const CFreeTypeGlyphs keyed(BytesOf(set));

  EXPECT_TRUE(FT_IS_CID_KEYED(keyed.GetFace()));
  for (int glyph = 0; glyph < named.GetCount(); ++glyph) EXPECT_EQ(keyed.GetShape(glyph), named.GetShape(glyph));
  EXPECT_EQ(set.GetFont().m_cid.count, 4);
  EXPECT_EQ(set.GetFont().m_cid.supplement, 1);
}

}  // namespace
}  // namespace CFF
