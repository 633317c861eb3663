// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/truetype_program.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <map>
#include <new>

#include "base/error.h"
#include "base/trace_capture.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/formats/truetype/sfnt_judges.h"
#include "fonts/programs/fingerprint.h"
#include "fonts/programs/glyph_outline.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

using namespace Support;
using testing::ElementsAre;
using testing::Pair;
using TTF::CCMapSubtable;
using TTF::kWindowsSymbol;
using TTF::kWindowsUnicode;
using Program = std::unique_ptr<CFontProgramTrueType>;

// Glyphs of Liberation Sans; no composite uses "five".
constexpr uint16_t kSpace = 3, kFive = 24, kA = 36, kB = 37;

Program Load(const std::string& bytes = LiberationSans()) {
  auto program = std::make_unique<CFontProgramTrueType>();
  ZEB::CMemoryStream input(bytes);
  if (!program->Load(input, {}, FontLoad::Checked)) throw std::runtime_error("The font was refused.");
  return program;
}

std::string BytesOf(const Program& program) { return WriteTTF(program->GetTTF()); }

GlyphNames WinAnsiNames() { return CWinAnsiEncoding::Shared().GetGlyphNames(); }

// A subset that keeps the glyph indices.
Program SubsetFor(std::u16string_view text) {
  Program program = Load();
  for (const uint16_t glyph : program->GetCodeToGIDMap(text.size(), text)) program->GetGlyphUsage()[glyph] = 1;
  EXPECT_TRUE(program->PrepareForEmbedding(FontUse::kNonSymbolic) && program->CompleteGlyphUsage() &&
              program->Subset(FontUse::kNonSymbolic));
  return program;
}

// A subset by fontTools, which renumbers the glyphs.
Program CompactSubsetFor(const std::string& text) {
  const CTempDir folder;
  OutputOf("/usr/bin/python3 -m fontTools.subset " + folder.Write("in.ttf", LiberationSans()) +
           " --text-file=" + folder.Write("text", text) +
           " --glyph-names --notdef-outline --layout-features= --output-file=" + folder.Path("out.ttf"));
  return Load(folder.Read("out.ttf"));
}

void ExpectShows(const Program& program, std::u16string_view text) {
  const CSfntJudge original(LiberationSans()), result(BytesOf(program));
  const auto before = original.GetCMap(kWindowsUnicode), after = result.GetCMap(kWindowsUnicode);
  for (const char16_t c : text) {
    ASSERT_TRUE(after.contains(c)) << int{c};
    EXPECT_EQ(result.GetShape(after.at(c)), original.GetShape(before.at(c))) << int{c};
  }
}

CCodeRangeMap RangesOf(std::initializer_list<CCodeRange> list) {
  CCodeRangeMap ranges;
  for (const CCodeRange& range : list) ranges.Append(range.first, range.last, range.value);
  return ranges;
}

Program WithCMap(TTF::CEncodingID id, uint16_t format, CCodeRangeMap ranges) {
  Program program = Load();
  CCMapSubtable subtable(id);
  EXPECT_TRUE(CFontProgramTrueType::ConvertCMapFormat(ranges, subtable, format));
  program->GetTTF().cmap.ReplaceAllBy(subtable);
  return program;
}

// Replaces the descriptions of some glyphs: a composite of the given components, with these flags, or nothing.
void SetGlyphs(const Program& program, const std::map<uint16_t, std::vector<uint16_t>>& composites,
               uint16_t flags = TTF::CComponent::kArgsAreXYValues) {
  TTF::CTTF& font = program->GetTTF();
  TTF::CGlyfBuilder builder;
  for (uint16_t glyph = 0; glyph < font.maxp.numGlyphs; ++glyph) {
    const auto found = composites.find(glyph);
    if (found == composites.end()) {
      builder.Append(font.GetGlyphData(glyph));
    } else if (!found->second.empty()) {
      TTF::CGlyph composite;
      composite.numberOfContours = TTF::CGlyph::kComposite;
      for (const uint16_t component : found->second) {
        composite.components.push_back({.flags = flags, .glyphIndex = component});
      }
      builder.Append(composite.Encode());
    } else {
      builder.Append({});
    }
  }
  ASSERT_TRUE(builder.MoveInto(font, font.head.indexToLocFormat));
}

// A program whose reading runs out of memory is not unreadable: the failure reaches the caller also where a damaged
// program would only give none.
TEST(TrueTypeProgram, PassesOnMemoryThatRunsOutWhileItIsRead) {
  class CStarvedStream : public ZEB::CMemoryStream {
   public:
    CStarvedStream(const std::string& bytes, std::function<void()> fail) : CMemoryStream(bytes), m_fail(fail) {}
    size_t ReadSome(std::span<uint8_t> buffer) override {
      if (Tell() > 0) m_fail();
      return CMemoryStream::ReadSome(buffer.first(std::min<size_t>(buffer.size(), 16)));
    }

   private:
    std::function<void()> m_fail;
  };
  const std::string font = LiberationSans();
  for (const FontLoad mode : {FontLoad::Plain, FontLoad::Checked}) {
    CStarvedStream library(font, [] { ZEB::GetOutOfMemoryError().Throw(); });
    EXPECT_THAT([&] { (void)CFontProgram::Create(library, {}, mode); },
                testing::Throws<ZEB::IError>(testing::Property(&ZEB::IError::GetCode, ZEB_ERROR_MEMORY_ALLOCATE)));
    CStarvedStream standard(font, [] { throw std::bad_alloc(); });
    EXPECT_THROW(CFontProgram::Create(standard, {}, mode), std::bad_alloc);
  }
  CStarvedStream damaged(font, [] { ZEB::CError(PDF_E_CORRUPT).Throw(); });
  EXPECT_EQ(CFontProgram::Create(damaged, {}, FontLoad::Checked), nullptr);
}

TEST(TrueTypeProgram, DescribesTheFont) {
  const Program program = Load(ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf"));
  EXPECT_EQ(program->GetFontName(), u"LiberationMono-BoldItalic");
  EXPECT_EQ(program->GetWeight(), 700);
  EXPECT_EQ(program->GetFlags() & ~FontFlag::kSerif,
            FontFlag::kFixedPitch | FontFlag::kItalic | FontFlag::kNonsymbolic);
  EXPECT_EQ(program->GetItalicAngle(), -12);
  EXPECT_EQ(program->GetAscent(), 832);
  EXPECT_EQ(program->GetDescent(), -300);
  EXPECT_NEAR(program->GetWidths()[kA], 600.1, 0.01);

  program->SetFontName(u"Other Name");
  program->UnionFontBBox({-2000, -1000, 0, 2000});
  const Program copy = Load(BytesOf(program));
  FontBBox box;
  ASSERT_TRUE(copy->GetFontBBox(box));
  EXPECT_EQ(box[0], -2000);
  EXPECT_EQ(copy->GetAscent(), 2000);
  EXPECT_EQ(copy->GetFontName(), u"OtherName");
}

TEST(TrueTypeProgram, MapsAsFreeTypeDoes) {
  const Program program = Load();
  const CSfntJudge judge(LiberationSans());
  const auto cmap = judge.GetCMap(kWindowsUnicode);
  CCodeRangeMap unicodeToGlyph, glyphToUnicode;
  ASSERT_TRUE(program->GetUnicodeRanges(unicodeToGlyph, glyphToUnicode));
  for (const auto& [unicode, glyph] : cmap) {
    EXPECT_EQ(unicodeToGlyph.Lookup(static_cast<uint16_t>(unicode)), static_cast<uint32_t>(glyph));
    EXPECT_EQ(cmap.at(glyphToUnicode.Lookup(static_cast<uint16_t>(glyph))), glyph);
    EXPECT_EQ(cmap.at(program->GetUnicodes()[glyph]), glyph);
    EXPECT_EQ(judge.FindGlyph(std::string(program->GetGlyphNames()[glyph]).c_str()), glyph);
  }
  const std::string_view names[] = {"Euro", ".notdef", "", "nonesuch", "uni0410"};
  EXPECT_THAT(program->GetCodeToGIDMapByNames(5, CodeLookup::ByName, names),
              ElementsAre(cmap.at(u'€'), 0, kNoGlyph, kNoGlyph, cmap.at(0x410)));
  EXPECT_EQ(program->GetEncoding()[0xC4], "Adieresis");
}

// A name of "uni" and four hexadecimal digits finds the glyph of its character even when neither the glyph list nor
// the post table knows it.
TEST(TrueTypeProgram, FindsUniNamesThroughTheUnicodeSubtable) {
  const Program program = WithCMap(kWindowsUnicode, 4, RangesOf({{0x41, 0x42, kA}}));
  const std::string_view names[] = {"uni0042", "uni0041", "uni0043", "uni004", "uni00410", "Uni0041", "uni004G"};
  EXPECT_THAT(program->GetCodeToGIDMapByNames(7, CodeLookup::ByName, names),
              ElementsAre(kB, kA, kNoGlyph, kNoGlyph, kNoGlyph, kNoGlyph, kNoGlyph));
}

// A font such as Noto CJK gives a radical the glyph of the ideograph that it stands for, which is the text of that
// glyph though the radical comes first, in the Unicode values of the glyphs and in their ranges alike; a radical with a
// glyph of its own keeps it.
TEST(TrueTypeProgram, GivesTheGlyphOfARadicalAndItsIdeographTheIdeograph) {
  const Program program =
      WithCMap(kWindowsUnicode, 4, RangesOf({{0x2F00, 0x2F00, kB}, {0x2F47, 0x2F47, kA}, {0x65E5, 0x65E5, kA}}));
  EXPECT_EQ(program->GetUnicodes()[kA], u'日');
  EXPECT_EQ(program->GetUnicodes()[kB], u'⼀');
  CCodeRangeMap unicodeToGlyph, glyphToUnicode;
  ASSERT_TRUE(program->GetUnicodeRanges(unicodeToGlyph, glyphToUnicode));
  EXPECT_EQ(glyphToUnicode.Lookup(kA), u'日');
  EXPECT_EQ(glyphToUnicode.Lookup(kB), u'⼀');
  EXPECT_EQ(unicodeToGlyph.Lookup(0x2F47), kA);
}

// WinAnsiEncoding shows a bullet for its unused codes as well; the glyph of the name is that of its own code.
TEST(TrueTypeProgram, FindsTheBulletAtItsOwnCode) {
  const Program program = WithCMap(kWindowsUnicode, 0, RangesOf({{0x7F, 0x7F, kA}, {0x95, 0x95, kB}}));
  const std::string_view names[] = {"bullet"};
  EXPECT_THAT(program->GetCodeToGIDMapByNames(1, CodeLookup::ByName, names), ElementsAre(kB));
}

TEST(TrueTypeProgram, ReadsMacintoshAndSymbolSubtables) {
  Program program = WithCMap(TTF::kMacRoman, 0, RangesOf({{0x80, 0x80, kB}}));
  EXPECT_EQ(program->GetUnicodes()[kB], u'Ä');
  EXPECT_EQ(program->GetUnicodes()[0], 0) << ".notdef, which every other code reaches, stands for no character";
  EXPECT_EQ(program->GetCodeToGIDMapByNames(256, CodeLookup::ByName, WinAnsiNames())[0xC4], kB);
  EXPECT_TRUE(program->GetFlags() & FontFlag::kNonsymbolic);
  program->SetFontName(u"Mac");
  EXPECT_THAT(program->GetTTF().name.records, testing::Each(testing::Field(&TTF::CNameRecord::encodingID, 0)));

  program = WithCMap(kWindowsSymbol, 4, RangesOf({{0xF020, 0xF021, kA}}));
  EXPECT_EQ(program->GetGlyphCodes()[kB], 0x21);
  EXPECT_EQ(program->GetCodeToGIDMapByNames(256, CodeLookup::ByCode, {})[0x21], kB);
  EXPECT_EQ(program->GetUnicodes()[kB], u'B');
  EXPECT_TRUE(program->GetFlags() & FontFlag::kSymbolic);

  // Asked by names, a trimmed symbol subtable is read by code, as a segmented one is: its codes in the symbol range
  // stand for their low bytes.
  CCMapSubtable trimmed(kWindowsSymbol);
  trimmed.format = CCMapSubtable::kFormatTrimmed;
  trimmed.firstCode = 0xF020;
  trimmed.glyphIdArray = {kA, kB};
  program->GetTTF().cmap.ReplaceAllBy(trimmed);
  EXPECT_EQ(program->GetCodeToGIDMapByNames(256, CodeLookup::ByName, WinAnsiNames())[0x21], kB);
}

// A subset leads its unused codes to the space: the space is the first of them, in a symbol subtable of bytes (as the
// conversion writes one) and in the Macintosh one, each also as a trimmed table, and a control code before a letter
// leaves the glyph to the letter.
TEST(TrueTypeProgram, GivesAGlyphOfManyCodesTheFirstLetter) {
  for (const TTF::CEncodingID id : {kWindowsSymbol, TTF::kMacRoman}) {
    for (const uint16_t format : {CCMapSubtable::kFormatBytes, CCMapSubtable::kFormatTrimmed}) {
      CCodeRangeMap ranges;
      ranges.Append(0x01, 0x01, kA);
      for (uint16_t code = 0x20; code <= 0xFF; ++code) {
        if (code == 0x41) {
          ranges.Append(code, code, kA);
        } else if (code != 0x42) {
          ranges.Append(code, code, kSpace);
        }
      }
      ranges.Append(0x42, 0x42, kB);
      ranges.Sort();
      const Program program = WithCMap(id, CCMapSubtable::kFormatBytes, ranges);
      // From code 0, a trimmed table holds the same glyphs as one of bytes.
      program->GetTTF().cmap.subtables.front().format = format;
      SCOPED_TRACE(testing::Message() << id.platformID << " format " << format);
      EXPECT_EQ(program->GetUnicodes()[kSpace], u' ');
      EXPECT_EQ(program->GetUnicodes()[kA], u'A');
      EXPECT_EQ(program->GetUnicodes()[kB], u'B');
    }
  }
}

// A symbol subtable gives private-use values; the post table's names tell the characters, also where Adobe's glyph
// naming gives the one character ("uni0416", "a.sc"). A name of several characters leaves the private-use value, which
// one glyph cannot replace by them, and the names of a font with a Unicode subtable are read as before.
TEST(TrueTypeProgram, TakesTheCharacterOfASymbolGlyphFromItsName) {
  constexpr uint16_t kC = 38, kD = 39;
  Program program = WithCMap(kWindowsSymbol, 4, RangesOf({{0xF021, 0xF024, kA}}));
  TTF::CTTF& font = program->GetTTF();
  font.post.SetGlyphName(font, kA, "uni0416");
  font.post.SetGlyphName(font, kB, "a.sc");
  font.post.SetGlyphName(font, kC, "f_f_i");
  font.post.SetGlyphName(font, kD, "Aring");
  EXPECT_THAT(program->GetUnicodes().subspan(kA, 4), ElementsAre(u'Ж', u'a', u'\uF023', u'Å'));

  program = WithCMap(kWindowsUnicode, 4, RangesOf({{0x41, 0x41, kA}}));
  program->GetTTF().post.SetGlyphName(program->GetTTF(), kB, "a.sc");
  EXPECT_THAT(program->GetUnicodes().subspan(kA, 2), ElementsAre(u'A', 0));
}

// The answers that a damaged or unusual cmap would otherwise spoil: an unusable subtable names nothing on any call, a
// symbol code without glyph leaves the glyph of its plain code, the ranges of a Macintosh subtable can be searched
// although its codes do not follow the order of their characters, and an empty post name names no glyph.
TEST(TrueTypeProgram, AnswersSoundlyWhereTheCMapIsOdd) {
  CCMapSubtable groups(kWindowsUnicode);
  groups.format = CCMapSubtable::kFormatGroups;
  Program program = Load();
  program->GetTTF().cmap.ReplaceAllBy(groups);
  for (int call = 0; call < 2; ++call) {
    EXPECT_TRUE(program->GetGlyphNames().empty()) << call;
    EXPECT_TRUE(program->GetEncoding().empty()) << call;
  }

  program = WithCMap(kWindowsSymbol, 4, RangesOf({{0x41, 0x41, kA}, {0xF041, 0xF041, 0}}));
  EXPECT_EQ(program->GetCodeToGIDMapByNames(256, CodeLookup::ByCode, {})[0x41], kA);

  program = WithCMap(TTF::kMacRoman, 0, RangesOf({{0xA5, 0xA5, kA}, {0xA7, 0xA7, kB}}));
  CCodeRangeMap unicodeToGlyph, glyphToUnicode;
  ASSERT_TRUE(program->GetUnicodeRanges(unicodeToGlyph, glyphToUnicode));
  EXPECT_EQ(unicodeToGlyph.Lookup(0x2022), kA);
  EXPECT_EQ(unicodeToGlyph.Lookup(0xDF), kB);
  EXPECT_EQ(glyphToUnicode.Lookup(kA), 0x2022u);

  program = Load();
  TTF::CPost& post = program->GetTTF().post;
  ASSERT_TRUE(post.HasNameIndex());
  post.glyphNameIndex[kA] = static_cast<uint16_t>(TTF::kStandardGlyphCount + post.names.size());
  post.names.emplace_back();
  EXPECT_EQ(program->GetGlyphNames()[kA], "A");
}

// Metrics grow to whatever 16 bits hold, and no further; only the head box stops at -32767. A box inside the head box
// leaves the head table as it was stored, and still extends the line metrics.
TEST(TrueTypeProgram, ExtendsItsMetrics) {
  const Program program = Load();
  TTF::CTTF& font = program->GetTTF();
  ASSERT_EQ(font.head.unitsPerEm, 2048);
  ASSERT_FALSE(font.head.IsMarkedForRewrite());
  font.hhea.ascender = 0;
  ASSERT_TRUE(program->UnionFontBBox({0, 0, 100, 100}));
  EXPECT_FALSE(font.head.IsMarkedForRewrite());
  EXPECT_EQ(font.hhea.ascender, 204);

  ASSERT_TRUE(program->UnionFontBBox({-16000, -16000, 0, 0}));
  EXPECT_TRUE(font.head.IsMarkedForRewrite());
  EXPECT_EQ(font.head.box.xMin, -32767);
  EXPECT_EQ(font.head.box.yMin, -32767);
  EXPECT_EQ(font.hhea.descender, -32768);
  // Beyond 16 bits a metric stops at the largest value rather than wrapping round.
  ASSERT_TRUE(program->ExtendAscent(20000));
  EXPECT_EQ(font.hhea.ascender, 32767);
}

// Edits of the program reach the font that it writes; a post table of an unknown version is said to be one and names
// nothing.
TEST(TrueTypeProgram, WritesWhatItIsTold) {
  Program program = Load();
  program->SetItalicAngle(-12.5);
  program->SetFlags(FontFlag::kFixedPitch | FontFlag::kSerif);
  program->SetWeight(700);
  const Program copy = Load(BytesOf(program));
  EXPECT_EQ(copy->GetItalicAngle(), -12.5);
  EXPECT_TRUE(copy->GetFlags() & FontFlag::kFixedPitch);
  EXPECT_TRUE(copy->GetTTF().head.macStyle & TTF::CHead::kStyleBold);

  program = Load();
  program->GetTTF().post.version = 0x00040000;
  const CTraceCapture trace;
  EXPECT_EQ(program->GetGlyphNames()[kA], "A");
  EXPECT_THAT(trace.Read(), testing::HasSubstr("Unimplemented post table version"));
}

TEST(TrueTypeProgram, ConvertsAFormat2Subtable) {
  const Program program =
      Load(OutputOf("/usr/bin/python3 -c \"import sys, io\n"
                    "from fontTools.ttLib import TTFont\n"
                    "from fontTools.ttLib.tables._c_m_a_p import cmap_format_2\n"
                    "f = TTFont(io.BytesIO(sys.stdin.buffer.read())); t = cmap_format_2(2)\n"
                    "t.platformID, t.platEncID, t.language = 3, 1, 0\n"
                    "t.cmap = {0x41: 'A', 0x8140: 'B', 0x8142: 'space', 0x8240: 'A'}\n"
                    "f['cmap'].tables = [t]; o = io.BytesIO(); f.save(o)\n"
                    "sys.stdout.buffer.write(o.getvalue())\"",
                    LiberationSans()));
  const std::u16string_view codes = u"\u0041\u8140\u8141\u8142\u8240";
  EXPECT_THAT(program->GetCodeToGIDMap(codes.size(), codes), ElementsAre(kA, kB, kNoGlyph, kSpace, kA));
  // The font is written with the subtable it converted, also where nothing else changes the cmap.
  ASSERT_TRUE(program->PrepareForEmbedding(FontUse::kNonSymbolic));
  EXPECT_EQ(ReadTTF(BytesOf(program))->cmap.subtables.at(0).format, CCMapSubtable::kFormatSegments);
}

TEST(TrueTypeProgram, BuildsCompactSegments) {
  CCMapSubtable subtable;
  CCodeRangeMap ranges = RangesOf({{0x7F, 0x7F, 200}, {0x20, 0x7E, 3}, {0x141, 0x141, 5}, {0x142, 0x142, 9}});
  ASSERT_TRUE(CFontProgramTrueType::BuildCMapFormat4(ranges, subtable));
  using Segment = TTF::CCMapSegment;
  EXPECT_THAT(subtable.segments, ElementsAre(Segment{0x20, 0x7E, 0x10003 - 0x20, 0}, Segment{0x7F, 0x7F, 200 - 0x7F, 0},
                                             Segment{0x141, 0x142, 0, 4}, TTF::kFinalSegment));
  EXPECT_THAT(subtable.glyphIdArray, ElementsAre(5, 9));

  EXPECT_FALSE(CFontProgramTrueType::BuildCMapFormat0(ranges, subtable));
  for (uint16_t code = 0x200; code < 0xF000; code += 2) ranges.Append(code, code, 1);
  EXPECT_FALSE(CFontProgramTrueType::BuildCMapFormat4(ranges, subtable));
  EXPECT_EQ(subtable.segments.size(), 4u);
}

TEST(TrueTypeProgram, RepairsSymbolicCMaps) {
  const auto symbolCMap = [](const Program& program) { return CSfntJudge(BytesOf(program)).GetCMap(kWindowsSymbol); };
  for (const CCodeRangeMap& ranges :
       {RangesOf({{0x41, 0x42, kA}}), RangesOf({{0x41, 0x42, kB}, {0xF041, 0xF042, kA}})}) {
    const Program program = WithCMap(kWindowsSymbol, 4, ranges);
    program->PrepareForEmbedding(FontUse::kSymbolic);
    EXPECT_THAT(symbolCMap(program), ElementsAre(Pair(0xF041, kA), Pair(0xF042, kB)));
  }
  // A segment that ends in another block than it starts is rebuilt from its codes in the blocks that count.
  Program program = WithCMap(kWindowsSymbol, 4, RangesOf({{0x41, 0x141, kA}}));
  program->PrepareForEmbedding(FontUse::kSymbolic);
  const auto moved = symbolCMap(program);
  EXPECT_EQ(moved.at(0xF041), kA);
  EXPECT_EQ(moved.at(0xF0FF), kA + 0xBE);
  EXPECT_FALSE(moved.contains(0xF040));

  // An unchanged cmap keeps its stored bytes, and the name table is always written anew.
  program = Load(BytesOf(WithCMap(kWindowsUnicode, 4, RangesOf({{0x41, 0x42, kA}}))));
  ASSERT_FALSE(program->GetTTF().cmap.IsMarkedForRewrite());
  program->PrepareForEmbedding(FontUse::kNonSymbolic);
  EXPECT_FALSE(program->GetTTF().cmap.IsMarkedForRewrite());
  EXPECT_TRUE(program->GetTTF().name.IsMarkedForRewrite());
  program->PrepareForEmbedding(FontUse::kNonSymbolic | FontUse::kSymbolic);
  EXPECT_FALSE(program->GetTTF().cmap.IsMarkedForRewrite());
  program = Load(BytesOf(program));
  program->PrepareForEmbedding(FontUse::kNonSymbolic);
  EXPECT_TRUE(program->GetTTF().name.IsMarkedForRewrite());

  // A symbol code without glyph does not undo the glyph of its plain code.
  program = WithCMap(kWindowsSymbol, 4, RangesOf({{0x41, 0x41, kA}, {0xF041, 0xF041, 0}}));
  program->PrepareForEmbedding(FontUse::kSymbolic);
  EXPECT_THAT(symbolCMap(program), ElementsAre(Pair(0xF041, kA)));

  program = WithCMap(kWindowsUnicode, 4, RangesOf({{0x41, 0x41, kA}, {0x141, 0x141, kB}}));
  program->SetSymbolic(true);
  EXPECT_THAT(symbolCMap(program), ElementsAre(Pair(0xF041, kA)));

  program = WithCMap(TTF::kUnicodeBMP, 4, RangesOf({{0x41, 0x41, kA}}));
  program->GetTTF().AddCMapSubtable(TTF::kMacRoman);
  program->RepairCMap();
  EXPECT_EQ(Load(BytesOf(program))->FindCMap(3, 1), 1);
}

// Where a font has a usable Unicode subtable, one of format 12 beside it gives no second (3,1) subtable.
TEST(TrueTypeProgram, RepairLeavesACMapWithAUsableUnicodeSubtable) {
  const Program program = Load(Support::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_NE(program->FindCMap(3, 1), CFontProgramTrueType::kNoCMap);
  program->RepairCMap();
  EXPECT_FALSE(program->GetTTF().cmap.IsMarkedForRewrite());
  EXPECT_EQ(std::ranges::count(program->GetTTF().cmap.subtables, true,
                               [](const CCMapSubtable& subtable) { return subtable.Is(kWindowsUnicode); }),
            1);
}

TEST(TrueTypeProgram, BuildsOutlines) {
  const Program program = Load();
  const CSfntJudge judge(LiberationSans());
  EXPECT_FALSE(program->HasGlyphOutline(kSpace));
  EXPECT_EQ(program->GetOutline(kSpace), nullptr);
  EXPECT_EQ(program->GetOutline(program->GetNumGlyphs()), nullptr);

  const int o = judge.FindGlyph("o");
  const auto points = program->GetOutline(o)->AsPath()->GetPoints();
  EXPECT_EQ(std::ranges::count(points, true, &CFontProgram::CPath::Point::closesContour), 2);
  EXPECT_EQ(std::ranges::max(points, {}, &GlyphPoint::x).x, judge.Measure(o)[2]);
  EXPECT_EQ(GlyphPoint(*std::ranges::find(points, true, &CFontProgram::CPath::Point::closesContour)), points.front());

  const auto components = program->GetOutline(judge.FindGlyph("Adieresis"))->AsCompound()->GetComponents();
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0].glyph, kA);
  EXPECT_THAT(components[0].matrix, ElementsAre(1, 0, 0, 1, 0, 0));

  // Components nest no deeper than maxp allows.
  const Program flat = Load();
  flat->GetTTF().maxp.maxComponentDepth = 0;
  const CTraceCapture trace;
  EXPECT_NE(flat->GetOutline(judge.FindGlyph("Adieresis")), nullptr);
  EXPECT_THAT(trace.Read(), testing::HasSubstr("TTF: Recursion depth > maxComponentDepth"));
}

TEST(TrueTypeProgram, KeepsTheTransformsOfComponents) {
  const Program program = Load();
  TTF::CTTF& font = program->GetTTF();
  TTF::CGlyph composite;
  composite.numberOfContours = TTF::CGlyph::kComposite;
  composite.components = {{.glyphIndex = kA, .xscale = 0x2000, .yscale = 0x2000, .dx = 10, .dy = 20},
                          {.glyphIndex = kA, .scale01 = 0x1000}};
  TTF::CGlyfBuilder builder;
  for (uint16_t glyph = 0; glyph < font.maxp.numGlyphs; ++glyph) {
    glyph == kB ? builder.Append(composite.Encode()) : builder.Append(font.GetGlyphData(glyph));
  }
  ASSERT_TRUE(builder.MoveInto(font, font.head.indexToLocFormat));

  const auto components = program->GetOutline(kB)->AsCompound()->GetComponents();
  ASSERT_EQ(components.size(), 2u);
  EXPECT_THAT(components[0].matrix, ElementsAre(0.5, 0, 0, 0.5, 10, 20));
  EXPECT_THAT(components[1].matrix, ElementsAre(1, 0.25, 0, 1, 0, 0));
}

TEST(TrueTypeProgram, SubsetsKeepComponentsAndIndices) {
  const Program program = SubsetFor(u"Äé ž");
  ExpectShows(program, u"Äé ž");
  const std::string bytes = BytesOf(program);
  EXPECT_LT(bytes.size(), LiberationSans().size() / 10);
  EXPECT_TRUE(PassesSanitizer(bytes));
  const CSfntJudge judge(bytes);
  EXPECT_EQ(judge.FindGlyph("zcaron"), CSfntJudge(LiberationSans()).FindGlyph("zcaron"));
  EXPECT_TRUE(judge.GetShape(kB).points.empty());
  EXPECT_FALSE(Load()->Subset(0));

  program->PrepareForEmbedding(FontUse::kByGlyphIndex);
  EXPECT_EQ(ReadTTF(BytesOf(program))->FindTable(TTF::MakeTag("cmap")), nullptr);
  EXPECT_EQ(ReadTTF(BytesOf(program))->FindTable(TTF::MakeTag("name")), nullptr);
}

// Renumbering splits one segment into a segment per kept code, more than a format 4 subtable holds.
// With the long loca a glyph may end at an odd offset; a subset moves its data down as it is, without padding.
TEST(TrueTypeProgram, ASubsetMovesGlyphDataAsItIs) {
  Program program = Load();
  TTF::CTTF& font = program->GetTTF();
  TTF::CGlyfBuilder builder(1);
  for (size_t glyph = 0; glyph < font.maxp.numGlyphs; ++glyph) {
    const std::span<const uint8_t> data = font.GetGlyphData(glyph);
    std::vector<uint8_t> odd(data.begin(), data.end());
    if (!odd.empty() && odd.size() % 2 == 0) odd.push_back(0);
    builder.Append(odd);
  }
  ASSERT_TRUE(builder.MoveInto(font, TTF::CHead::kLongLoca));
  const auto lengthOf = [&](size_t glyph) {
    return font.loca.GetEntry(font.head, glyph + 1) - font.loca.GetEntry(font.head, glyph);
  };
  const uint32_t notdef = lengthOf(0), a = lengthOf(kA);
  ASSERT_EQ(a % 2, 1u);
  for (const size_t glyph : {size_t{0}, size_t{kA}, size_t{kB}}) program->GetGlyphUsage()[glyph] = 1;
  ASSERT_TRUE(program->Subset(0));
  EXPECT_EQ(font.head.indexToLocFormat, TTF::CHead::kLongLoca);
  EXPECT_EQ(lengthOf(0), notdef);
  EXPECT_EQ(lengthOf(kA), a);
  EXPECT_EQ(font.loca.GetEntry(font.head, kA), notdef);
  EXPECT_EQ(font.glyf.GetLength(), notdef + a + lengthOf(kB));
}

TEST(TrueTypeProgram, ARenumberedSubsetNeverKeepsOldGlyphIndices) {
  constexpr uint16_t kGlyphCount = 40000, kFirstCode = 0x1000;
  const Program program = WithCMap(kWindowsUnicode, 4, RangesOf({{kFirstCode, kFirstCode + kGlyphCount - 2, 1}}));
  TTF::CTTF& font = program->GetTTF();
  font.maxp.numGlyphs = kGlyphCount;
  font.sfntVersion = TTF::kSfntOpenType;
  font.RemoveTable(TTF::MakeTag("loca"));
  const std::span<uint8_t> usage = program->GetGlyphUsage();
  usage[0] = 1;
  for (size_t glyph = 1; glyph < usage.size(); glyph += 2) usage[glyph] = 1;
  ASSERT_TRUE(program->Subset(0));
  ASSERT_EQ(program->GetNumGlyphs(), kGlyphCount / 2 + 1);

  size_t mapped = 0;
  font.cmap.subtables.at(0).ForEachCode([&](uint16_t code, uint16_t glyph) {
    const int oldGlyph = code - kFirstCode + 1;
    EXPECT_EQ(glyph, (oldGlyph + 1) / 2) << code;
    ++mapped;
  });
  EXPECT_GT(mapped, 1000u);
}

// The names of the kept glyphs that the post table holds itself are renumbered in the order of their first use; an
// empty one stays a name of its own, also as the last one written, and an index beyond the names, which names nothing,
// becomes .notdef.
TEST(TrueTypeProgram, ASubsetRenumbersTheNamesItKeeps) {
  const Program program = Load();
  TTF::CPost& post = program->GetTTF().post;
  ASSERT_TRUE(post.HasNameIndex());
  const auto ownName = [&post](uint16_t glyph, std::string name) {
    post.glyphNameIndex[glyph] = static_cast<uint16_t>(TTF::kStandardGlyphCount + post.names.size());
    post.names.push_back(std::move(name));
  };
  ownName(kA, "");
  ownName(kSpace, "dropped");
  ownName(kFive, "fiver");
  post.glyphNameIndex[kB] = static_cast<uint16_t>(TTF::kStandardGlyphCount + post.names.size());
  for (const uint16_t glyph : {uint16_t{0}, kFive, kA, kB}) program->GetGlyphUsage()[glyph] = 1;
  ASSERT_TRUE(program->PrepareForEmbedding(FontUse::kNonSymbolic) && program->Subset(0));

  EXPECT_THAT(post.names, ElementsAre("fiver", ""));
  EXPECT_EQ(post.glyphNameIndex[kFive], TTF::kStandardGlyphCount);
  EXPECT_EQ(post.glyphNameIndex[kA], TTF::kStandardGlyphCount + 1);
  EXPECT_EQ(post.glyphNameIndex[kB], 0);
  EXPECT_EQ(post.glyphNameIndex[kSpace], 0);
  EXPECT_EQ(post.glyphNameIndex.size(), kB + 1u);
  EXPECT_TRUE(PassesSanitizer(BytesOf(program)));
}

TEST(TrueTypeProgram, MergesSubsetsWithTheirIndices) {
  const Program first = SubsetFor(u"AB");
  EXPECT_EQ(first->Merge(*SubsetFor(u"A"), FontUse::kByGlyphIndex), MergeResult::NothingToAdd);
  EXPECT_EQ(first->Merge(*SubsetFor(u"1Aé"), FontUse::kByGlyphIndex), MergeResult::Merged);
  ASSERT_TRUE(first->Subset(0));
  ExpectShows(first, u"1ABé");
  EXPECT_EQ(CSfntJudge(BytesOf(first)).FindGlyph("eacute"), CSfntJudge(LiberationSans()).FindGlyph("eacute"));
}

TEST(TrueTypeProgram, MergesRenumberedSubsets) {
  const Program first = CompactSubsetFor("Axy"), second = CompactSubsetFor("Äéy");
  const std::string before = BytesOf(first);
  EXPECT_EQ(first->Merge(*second, FontUse::kByGlyphIndex), MergeResult::Impossible);
  EXPECT_EQ(first->Merge(*CompactSubsetFor("1"), FontUse::kNonSymbolic), MergeResult::Impossible);
  EXPECT_EQ(BytesOf(first), before);

  CFingerprint own, other;
  first->WriteFingerprint(own);
  second->WriteFingerprint(other);
  first->WriteGlyphFingerprint(own, first->GetCodeToGIDMap(1, u"y")[0], GlyphMetrics::With);
  second->WriteGlyphFingerprint(other, second->GetCodeToGIDMap(1, u"y")[0], GlyphMetrics::With);
  EXPECT_EQ(own, other);

  EXPECT_EQ(first->Merge(*second, FontUse::kNonSymbolic), MergeResult::Merged);
  ExpectShows(first, u"AxyÄé");
  EXPECT_EQ(first->Merge(*CompactSubsetFor("xy"), FontUse::kNonSymbolic), MergeResult::NothingToAdd);
}

// A merged font takes the long loca once its glyph data may pass what the short one reaches: each glyph rounded to
// an even length, and 16 bytes more for each component of a glyph whose components are renumbered.
TEST(TrueTypeProgram, ChoosesTheLocaOfAMergeByTheBoundOfItsGlyphs) {
  const auto merge = [](size_t padding) {
    Program first = CompactSubsetFor("Axy");
    TTF::CTTF& font = first->GetTTF();
    const uint16_t x = first->GetCodeToGIDMap(1, u"x")[0];
    TTF::CGlyfBuilder builder;
    for (size_t glyph = 0; glyph < font.maxp.numGlyphs; ++glyph) {
      const std::span<const uint8_t> data = font.GetGlyphData(glyph);
      std::vector<uint8_t> padded(data.begin(), data.end());
      if (glyph == x) padded.resize(padded.size() + padding);
      builder.Append(padded);
    }
    EXPECT_TRUE(builder.MoveInto(font, TTF::CHead::kShortLoca));
    EXPECT_EQ(first->Merge(*CompactSubsetFor("Äéy"), FontUse::kNonSymbolic), MergeResult::Merged);
    return first;
  };
  const size_t size = merge(0)->GetTTF().glyf.GetLength();
  const Program nearTheLimit = merge(TTF::kShortLocaLimit - 2 - size);
  EXPECT_LT(nearTheLimit->GetTTF().glyf.GetLength(), TTF::kShortLocaLimit);
  EXPECT_EQ(nearTheLimit->GetTTF().head.indexToLocFormat, TTF::CHead::kLongLoca);
  ExpectShows(nearTheLimit, u"AxyÄé");
  EXPECT_EQ(merge(TTF::kShortLocaLimit - 1024 - size)->GetTTF().head.indexToLocFormat, TTF::CHead::kShortLoca);
}

TEST(TrueTypeProgram, SaysWhyAMergeIsRefused) {
  using Change = std::function<void(TTF::CTTF&)>;
  const std::pair<Change, std::string_view> kCases[] = {
      {[](TTF::CTTF& font) { font.cmap.subtables.push_back(font.cmap.subtables.front()); },
       "Aborting TTF merge because of CMAP table number difference: 1 vs 2"},
      {[](TTF::CTTF& font) { font.fpgm.SetLength(font.fpgm.GetLength() + 2); },
       "Aborting TTF merge because of FPGM table length difference"},
      {[](TTF::CTTF& font) { font.prep.EditData()[0] ^= 1; }, "Aborting TTF merge because of PREP table difference"},
      {[](TTF::CTTF& font) { font.cmap.subtables.front().Relabel(kWindowsSymbol); },
       "Aborting TTF merge because of CMAP platform/encoding/format difference"},
  };
  for (const auto& [change, message] : kCases) {
    const Program first = SubsetFor(u"AB"), second = SubsetFor(u"AB");
    change(second->GetTTF());
    const CTraceCapture trace;
    EXPECT_EQ(first->Merge(*second, 0), MergeResult::Impossible);
    EXPECT_THAT(trace.Read(), testing::HasSubstr(message));
  }

  const CTraceCapture trace;
  const Program own = SubsetFor(u"A"), compact = CompactSubsetFor("A");
  compact->PrepareForEmbedding(FontUse::kNonSymbolic);
  EXPECT_EQ(own->Merge(*compact, FontUse::kByGlyphIndex), MergeResult::Impossible);
  const Program bytes = WithCMap(TTF::kMacRoman, CCMapSubtable::kFormatBytes, RangesOf({{'A', 'A', kA}}));
  EXPECT_EQ(bytes->Merge(*WithCMap(TTF::kMacRoman, CCMapSubtable::kFormatBytes, RangesOf({{'A', 'B', kA}})), 0),
            MergeResult::Impossible);
  EXPECT_THAT(
      trace.Read(),
      testing::AllOf(testing::HasSubstr("Aborting TTF merge because of cmap(3,1) format 4 GID difference (CID 65) "
                                        "36 vs 1"),
                     testing::HasSubstr("Need TTF merge because of cmap(1,0) format 0 GID difference (CID 66)"),
                     testing::HasSubstr("Aborting TTF merge because of cmap(1,0) format 0 byte overflow.")));
}

// A merge writes its post table anew, also when the glyphs that it adds bring no names.
TEST(TrueTypeProgram, AMergeWritesItsPostTable) {
  const auto nameless = [](CCodeRangeMap ranges) {
    const Program program = WithCMap(kWindowsUnicode, 4, std::move(ranges));
    TTF::CPost& post = program->GetTTF().post;
    post.version = TTF::CPost::kVersion3;
    post.glyphNameIndex.clear();
    post.names.clear();
    post.MarkForRewrite();
    return Load(BytesOf(program));
  };
  const Program own = nameless(RangesOf({{0x41, 0x41, kA}})), other = nameless(RangesOf({{0x41, 0x42, kA}}));
  ASSERT_FALSE(own->GetTTF().post.IsMarkedForRewrite());
  ASSERT_EQ(own->Merge(*other, 0), MergeResult::Merged);
  EXPECT_TRUE(own->GetTTF().post.IsMarkedForRewrite());
}

// A merged segmented subtable that its 16-bit length cannot state refuses the merge, and leaves both programs as they
// were: each font alone maps half the characters, each to a glyph of its own.
TEST(TrueTypeProgram, RefusesAMergeWhoseSegmentedSubtableOutgrowsItsLength) {
  const auto alternating = [](uint16_t first, uint16_t last) {
    CCodeRangeMap ranges;
    for (uint32_t code = first; code <= last; ++code) {
      ranges.Append(static_cast<uint16_t>(code), static_cast<uint16_t>(code), code % 2 ? kA : kB);
    }
    return ranges;
  };
  const Program own = WithCMap(kWindowsUnicode, 4, alternating(0x20, 0x6FFF));
  CCodeRangeMap otherRanges = alternating(0x7000, 0xDFFF);
  otherRanges.Append(0x41, 0x41, kA);
  const Program other = WithCMap(kWindowsUnicode, 4, std::move(otherRanges));
  const int count = own->GetNumGlyphs();
  const std::string before = BytesOf(own);
  EXPECT_EQ(own->Merge(*other, 0), MergeResult::Impossible);
  EXPECT_EQ(own->GetNumGlyphs(), count);
  EXPECT_TRUE(BytesOf(own) == before);
}

// Composites agree when their components stand for the same glyphs: a component that the font lacks stands for
// .notdef, and one that names its own glyph makes the glyphs differ.
TEST(TrueTypeProgram, ComparesCompositesByWhatTheirComponentsStandFor) {
  constexpr uint16_t kMissing = 60000;
  for (const uint16_t component : {kMissing, kB}) {
    const Program own = WithCMap(kWindowsUnicode, 4, RangesOf({{0x42, 0x42, kB}}));
    const Program other = WithCMap(kWindowsUnicode, 4, RangesOf({{0x41, 0x41, kB}, {0x42, 0x42, kB}}));
    SetGlyphs(own, {{kB, {component}}});
    SetGlyphs(other, {{kB, {component}}});
    const CTraceCapture trace;
    const MergeResult result = own->Merge(*other, FontUse::kByGlyphIndex);
    if (component == kMissing) {
      EXPECT_EQ(result, MergeResult::Merged);
    } else {
      EXPECT_EQ(result, MergeResult::Impossible);
      EXPECT_THAT(trace.Read(), testing::HasSubstr("format 4 GLYF difference (CID 66, GIDs 37 and 37)"));
    }
  }
}

// A glyph of the other font that two codes reach is added once; a component whose metrics the composite uses is one
// of this font only where the metrics agree as well.
TEST(TrueTypeProgram, AddsEachGlyphOfTheOtherFontOnce) {
  Program own = WithCMap(kWindowsUnicode, 4, RangesOf({{'A', 'A', kA}}));
  Program other = WithCMap(kWindowsUnicode, 4, RangesOf({{'A', 'A', kA}, {'B', 'B', kB}, {'C', 'C', kB}}));
  const int count = own->GetNumGlyphs();
  ASSERT_EQ(own->Merge(*other, 0), MergeResult::Merged);
  EXPECT_EQ(own->GetNumGlyphs(), count + 1);
  EXPECT_EQ(own->GetTTF().cmap.subtables.front().Lookup('C'), count);

  own = WithCMap(kWindowsUnicode, 4, RangesOf({{'A', 'A', kA}}));
  other = WithCMap(kWindowsUnicode, 4, RangesOf({{'A', 'A', kA}, {'B', 'B', kB}}));
  SetGlyphs(other, {{kB, {kFive}}}, TTF::CComponent::kArgsAreXYValues | TTF::CComponent::kUseMyMetrics);
  ++other->GetTTF().hmtx.metrics[kFive].advance;
  ASSERT_EQ(own->Merge(*other, 0), MergeResult::Merged);
  EXPECT_EQ(own->GetNumGlyphs(), count + 2);
  EXPECT_THAT(own->GetTTF().ReadGlyph(count).components,
              ElementsAre(testing::Field(&TTF::CComponent::glyphIndex, count + 1)));
}

// Keeping indices, a glyph that the other font leaves empty is not taken for this font's glyph of that index: a
// composite of the other font that uses it gets an empty glyph of its own, as it had.
TEST(TrueTypeProgram, AStrictMergeKeepsTheEmptyComponentsOfTheOtherFont) {
  const Program own = WithCMap(kWindowsUnicode, 4, RangesOf({{0x41, 0x41, kA}}));
  const Program other = WithCMap(kWindowsUnicode, 4, RangesOf({{0x42, 0x42, kB}}));
  SetGlyphs(own, {{kB, {}}});
  SetGlyphs(other, {{kFive, {}}, {kB, {kFive}}});
  const int count = own->GetNumGlyphs();
  const CTraceCapture trace;
  ASSERT_EQ(own->Merge(*other, FontUse::kByGlyphIndex), MergeResult::Merged) << trace.Read();
  ASSERT_EQ(own->GetNumGlyphs(), count + 1);
  EXPECT_TRUE(own->GetTTF().GetGlyphData(count).empty());
  EXPECT_THAT(own->GetTTF().ReadGlyph(kB).components, ElementsAre(testing::Field(&TTF::CComponent::glyphIndex, count)));
  EXPECT_FALSE(own->GetTTF().GetGlyphData(kFive).empty());
  EXPECT_TRUE(own->GetTTF().post.IsMarkedForRewrite());
}

TEST(TrueTypeProgram, SurvivesCyclicAndExplodingComposites) {
  const auto make = [] {
    Program program = Load();
    TTF::CTTF& font = program->GetTTF();
    TTF::CGlyfBuilder builder;
    for (uint16_t glyph = 0; glyph < font.maxp.numGlyphs; ++glyph) {
      const TTF::CComponent next{.glyphIndex = static_cast<uint16_t>((glyph + 1) % font.maxp.numGlyphs)};
      TTF::CGlyph composite;
      composite.numberOfContours = TTF::CGlyph::kComposite;
      composite.components = {next, next};
      builder.Append(composite.Encode());
    }
    builder.MoveInto(font, TTF::CHead::kLongLoca);
    font.maxp.maxComponentDepth = UINT16_MAX;
    return program;
  };
  const Program program = make();
  CFingerprint fingerprint;
  program->WriteGlyphFingerprint(fingerprint, kA, GlyphMetrics::With);
  EXPECT_NE(program->GetOutline(kA), nullptr);
  program->GetGlyphUsage();
  EXPECT_TRUE(program->CompleteGlyphUsage());
  EXPECT_THAT(program->GetGlyphUsage(), testing::Each(1));
  EXPECT_EQ(program->Merge(*make(), 0), MergeResult::Impossible);
}

// Readers take the loca table at the length that the glyphs of maxp need, where the directory gives it a shorter one
// and those bytes lie within the program.
TEST(TrueTypeProgram, ReadsALocaThatTheDirectoryCutsShortAtTheLengthOfItsGlyphs) {
  const std::string whole = LiberationSans();
  std::string cut = whole;
  const size_t tables = static_cast<uint8_t>(whole[4]) << 8 | static_cast<uint8_t>(whole[5]);
  size_t record = 12;
  while (record < 12 + 16 * tables && whole.compare(record, 4, "loca") != 0) record += 16;
  ASSERT_LT(record, 12 + 16 * tables);
  const auto byte = [&](size_t at) { return uint32_t{static_cast<uint8_t>(whole[record + 12 + at])}; };
  const uint32_t half = (byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)) / 2 & ~3u;
  for (size_t at = 0; at < 4; ++at) cut[record + 12 + at] = static_cast<char>(half >> (24 - 8 * at));

  const CSfntJudge original(whole);
  const Program program = Load(cut);
  std::vector<int> shown;
  for (int glyph = Load()->GetTTF().maxp.numGlyphs - 1; glyph > 0 && shown.size() < 3; --glyph) {
    if (original.GetShape(glyph) != original.GetShape(kSpace)) shown.push_back(glyph);
  }
  ASSERT_EQ(shown.size(), 3u);
  for (const int glyph : shown) program->GetGlyphUsage()[glyph] = 1;
  ASSERT_TRUE(program->PrepareForEmbedding(FontUse::kNonSymbolic) && program->CompleteGlyphUsage() &&
              program->Subset(FontUse::kNonSymbolic));
  const CSfntJudge subset(BytesOf(program));
  for (const int glyph : shown) EXPECT_EQ(subset.GetShape(glyph), original.GetShape(glyph)) << glyph;
}

// The tables are parsed once: a maxp of an unknown version is traced once and read as TrueType's.
TEST(TrueTypeProgram, TracesAMaxpOfAnUnknownVersionOnce) {
  std::string bytes = LiberationSans();
  const size_t tables = static_cast<uint8_t>(bytes[4]) << 8 | static_cast<uint8_t>(bytes[5]);
  size_t record = 12;
  while (record < 12 + 16 * tables && bytes.compare(record, 4, "maxp") != 0) record += 16;
  ASSERT_LT(record, 12 + 16 * tables);
  const auto byte = [&](size_t at) { return uint32_t{static_cast<uint8_t>(bytes[record + 8 + at])}; };
  const uint32_t maxp = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  bytes[maxp + 1] = 7;

  const Support::CTraceCapture trace;
  const Program program = Load(bytes);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->GetTTF().maxp.numGlyphs, Load()->GetTTF().maxp.numGlyphs);
  const std::string lines = trace.Read();
  const size_t first = lines.find("Invalid maxp version 0x00070000.");
  ASSERT_NE(first, std::string::npos) << lines;
  EXPECT_EQ(lines.find("Invalid maxp version", first + 1), std::string::npos) << lines;
}

TEST(TrueTypeProgram, AddsCopiesOfNotdefBeyondTheShortLoca) {
  const Program program = CompactSubsetFor("A");
  ASSERT_EQ(program->GetTTF().head.indexToLocFormat, TTF::CHead::kShortLoca);
  EXPECT_EQ(program->AddNotdefGlyph(0, ""), 0);
  const int named = program->AddNotdefGlyph(0x80, "Euro");
  int last = 0;
  for (int code = 0x100; code < 0x1100; ++code) last = program->AddNotdefGlyph(code, "");
  EXPECT_EQ(program->GetTTF().head.indexToLocFormat, TTF::CHead::kLongLoca);

  const CSfntJudge judge(BytesOf(program));
  EXPECT_EQ(judge.GetCMap(kWindowsUnicode).at(u'€'), named);
  EXPECT_EQ(judge.GetShape(last), judge.GetShape(0));
  ExpectShows(program, u"A");

  program->GetTTF().maxp.numGlyphs = CFontProgram::kMaxGlyphCount;
  EXPECT_EQ(program->AddNotdefGlyph('B', "B"), 0);
}

// A byte subtable cannot hold a glyph beyond 255, so it becomes a segmented one; post names the new glyph too.
TEST(TrueTypeProgram, AddsACopyOfNotdefThatAByteSubtableCannotHold) {
  const Program program = WithCMap(TTF::kMacRoman, 0, RangesOf({{'A', 'A', kA}}));
  const int added = program->AddNotdefGlyph(0x80, "Adieresis");
  ASSERT_GT(added, UINT8_MAX);
  const CCMapSubtable& subtable = program->GetTTF().cmap.subtables.front();
  EXPECT_EQ(subtable.format, CCMapSubtable::kFormatSegments);
  EXPECT_EQ(subtable.Lookup(0x80), added);
  EXPECT_EQ(subtable.Lookup('A'), kA);
  EXPECT_EQ(program->GetTTF().post.glyphNameIndex.size(), program->GetNumGlyphs());
}

// A symbolic subtable is looked up by code in its own block, whatever the glyph's name.
TEST(TrueTypeProgram, AddsANamedCopyOfNotdefAtItsCodeInASymbolicSubtable) {
  const Program program = WithCMap(kWindowsSymbol, 4, RangesOf({{0xF020, 0xF021, kA}}));
  const int added = program->AddNotdefGlyph('A', "A");
  const CCMapSubtable& subtable = program->GetTTF().cmap.subtables.front();
  EXPECT_EQ(subtable.Lookup(0xF041), added);
  EXPECT_EQ(subtable.Lookup(0x41), std::nullopt);
  EXPECT_EQ(subtable.Lookup(0xF020), kA);
}

TEST(TrueTypeProgram, ScalesGlyphsToWidths) {
  for (const char* path : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"}) {
    const Program program = Load(ReadFile(path));
    std::vector<double> widths(256);
    for (size_t code = 'A'; code < 0x7F; ++code) widths[code] = 300.0 + code;
    for (size_t code = 0xC0; code <= 0xFF; ++code) widths[code] = 500.0 + code;
    EXPECT_FALSE(program->ApplyWidths(u"", WinAnsiNames(), widths, {}));
    ASSERT_TRUE(program->ApplyWidths(u"Scaled", WinAnsiNames(), widths, {}));

    const CSfntJudge original(ReadFile(path)), scaled(BytesOf(program));
    for (const auto& [unicode, glyph] : original.GetCMap(kWindowsUnicode)) {
      if (unicode < widths.size() && widths[unicode] != 0) {
        EXPECT_NEAR(scaled.GetShape(glyph).advance * 1000.0 / 2048, widths[unicode], 1) << unicode;
      } else {
        EXPECT_EQ(scaled.GetShape(glyph).advance, original.GetShape(glyph).advance) << unicode;
      }
    }
    const double factor = 1.0 * scaled.GetShape(kB).advance / original.GetShape(kB).advance;
    EXPECT_NEAR(scaled.Measure(kB)[2], original.Measure(kB)[2] * factor, 2);
  }
}

// An accented letter is a composite of the letter and the accent, which have widths of their own: it is scaled as a
// whole all the same, by the factor of its own width. A factor that a component's placement cannot hold (2 and more)
// turns the composite into an outline of its own.
TEST(TrueTypeProgram, ScalesACompositeGlyphAsAWhole) {
  const std::string original = LiberationSans();
  const CSfntJudge before(original);
  for (const char* name : {"eacute", "edieresis"}) {
    ASSERT_TRUE(Load(original)->GetTTF().ReadGlyph(before.FindGlyph(name)).IsComposite()) << name;
  }
  const std::map<char32_t, double> factors = {
      {U'e', 1.3}, {U'\u00B4', 2.0}, {U'\u00E9', 1.5}, {U'\u00E8', 1.0}, {U'\u00EB', 3.0}};
  std::vector<double> widths(256);
  for (const auto& [code, factor] : factors) {
    widths[code] = factor * before.GetShape(before.GetCMap(kWindowsUnicode).at(code)).advance * 1000 / 2048;
  }
  const Program program = Load(original);
  ASSERT_TRUE(program->ApplyWidths(u"Scaled", WinAnsiNames(), widths, {}));

  const CSfntJudge after(BytesOf(program));
  for (const auto& [code, factor] : factors) {
    const int glyph = before.GetCMap(kWindowsUnicode).at(code);
    const std::vector<double> was = before.Measure(glyph), is = after.Measure(glyph);
    EXPECT_NEAR(is[0], was[0] * factor, 2) << static_cast<uint32_t>(code);
    EXPECT_NEAR(is[2], was[2] * factor, 2) << static_cast<uint32_t>(code);
    EXPECT_NEAR(is[1], was[1], 1) << static_cast<uint32_t>(code);
    EXPECT_NEAR(is[3], was[3], 1) << static_cast<uint32_t>(code);
  }
}

TEST(TrueTypeProgram, PrefersFlaggedCodesElseTheNarrowest) {
  const std::string_view names[] = {"A", "A", "B", "B", "B"};
  const Program program = Load();
  ASSERT_TRUE(program->ApplyWidths(u"Scaled", names, std::vector{400.0, 500.0, 700.0, 600.0, 650.0},
                                   std::vector<uint8_t>{0, 1}));
  EXPECT_NEAR(program->GetGlyphWidth(kA), 500, 1);
  EXPECT_NEAR(program->GetGlyphWidth(kB), 600, 1);
}

}  // namespace
}  // namespace PDF
