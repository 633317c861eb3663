// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/trace_capture.h"
#include "fonts/formats/charstring_fixtures.h"
#include "fonts/formats/freetype_glyphs.h"
#include "fonts/programs/fingerprint.h"
#include "fonts/programs/glyph_outline.h"
#include "fonts/programs/opentype_program.h"
#include "fonts/programs/type1_program.h"
#include "support/command.h"

namespace PDF {
namespace {

using namespace Support;
using testing::ElementsAre;
using CPath = CFontProgram::CPath;
using Names = std::vector<std::string_view>;

// The tests read installed fonts from these paths. The Type 1 and the OpenType file hold the same
// face, so the tests run over AllFormats can expect one font name and the same glyph names from
// both.
constexpr char kType1Path[] = "/usr/share/fonts/X11/Type1/NimbusRoman-Italic.pfb";
constexpr char kOpenTypePath[] = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf";
constexpr char kCJKPath[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// Both Type 1 and Type 2 charstrings know these operators, so one text serves both kinds of
// program. It sets no width: a Type 2 text puts the width in front of the first operands, as in "2
// 5 hmoveto", and a Type 1 text needs an hsbw first.
constexpr char kTriangle[] = "5 hmoveto 100 hlineto 100 vlineto endchar";

// Gives nullptr for a file that is not recognised or cannot be read, which RecognisesFormats
// relies on. Other callers dereference the result at once, so they must pass a font that loads.
std::unique_ptr<CFontProgram> Load(const std::string& file) {
  return CFontProgram::Create(*StreamOf(file), {}, FontLoad::Checked);
}

// The OpenType program is a temporary that dies with this statement, so the result must not depend
// on it. The cast to a reference throws if the file is of another format.
std::unique_ptr<CFontProgram> StandaloneOf(const std::string& file) {
  return dynamic_cast<CFontProgramOpenType&>(*Load(file)).CreateStandaloneProgram();
}

// AddCFFFont puts .notdef at index 0, so the first glyph listed is glyph 1. The tests below count
// on this wherever they use a bare index.
std::unique_ptr<CFontProgram> MakeCFFProgram(const GlyphTexts& glyphs) {
  auto program = std::make_unique<CFontProgramType1C>();
  AddCFFFont(program->GetCFF(), glyphs);
  return program;
}

// As with MakeCFFProgram, the listed glyphs start at index 1. The result has the type of the base
// class, so that both makers have one signature and a loop can run over the two; a test that needs
// the PFB data casts back.
std::unique_ptr<CFontProgram> MakeType1Program(const GlyphTexts& glyphs) {
  auto program = std::make_unique<CFontProgramType1>();
  program->GetType1() = MakeType1(glyphs);
  return program;
}

// Asks for a map of a single code whose name is the wanted one, so entry 0 is the answer. A name
// that the font lacks gives kNoGlyph, which must not be used as an index.
int GlyphOf(CFontProgram& program, std::string_view name) {
  return program.GetCodeToGIDMapByNames(1, CodeLookup::ByName, Names{name}).at(0);
}

// Marks the named glyphs and then follows the order that subsetting needs: CompleteGlyphUsage adds
// what the marked glyphs depend on, and only then does Subset drop the rest. Every name must exist
// in the font, as its index is written to unchecked.
std::unique_ptr<CFontProgram> SubsetOf(const std::string& file, const Names& names) {
  std::unique_ptr<CFontProgram> program = Load(file);
  for (const std::string_view name : names) program->GetGlyphUsage()[GlyphOf(*program, name)] = 1;
  EXPECT_TRUE(program->CompleteGlyphUsage() && program->Subset(FontUse::kNonSymbolic));
  return program;
}

// One font as Type 1, as OpenType and as bare CFF.
std::vector<std::string> AllFormats() {
  // The order matters: RecognisesFormats takes index 0 as Type 1, 1 as OpenType and 2 as bare CFF.
  // The last is cut out of the second, so these two share their outlines.
  const std::string openType = ReadFile(kOpenTypePath);
  return {ReadFile(kType1Path), openType, BytesOf(*StandaloneOf(openType))};
}

TEST(FontProgramFactory, SkipsALongCFFHeader) {
  using namespace std::string_literals;
  // The header says that it is 12 bytes long: four fields and eight zero bytes. A reader that
  // assumed four bytes would look for the name inside the padding. The offset 29 counts from the
  // start of the file: 12 for the header, 6 for the name, 7 for the Top DICT and 4 for the two
  // empty INDEXes. The s suffix keeps the zero bytes that would end a C string.
  const std::string header = "\1\0\x0C\1"s + std::string(8, '\0');
  // The name A, a Top DICT with CharStrings at 29, no strings, no subroutines, and one empty glyph.
  const std::string font =
      "\0\1\1\1\2A"
      "\0\1\1\1\3\xA8\x11"
      "\0\0\0\0"
      "\0\1\1\1\2\x0E"s;
  const auto program = Load(header + font);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->GetNumGlyphs(), 1);
}

TEST(FontProgramFactory, RecognisesFormats) {
  const std::vector<std::string> files = AllFormats();
  EXPECT_EQ(Load(files[0])->GetFileNamePattern(), "fnt%d.pfb");
  EXPECT_EQ(Load(files[1])->GetFileNamePattern(), "fnt%d.otf");
  EXPECT_EQ(Load(files[2])->GetFileNamePattern(), "fnt%d.cff");
  EXPECT_EQ(Load(ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))->GetFormat(), FontFormat::TrueType);
  // A collection holds several faces, and the name passed to Create selects one of them. The
  // result is checked by its PostScript name, which is spelled differently from the name asked
  // for.
  EXPECT_EQ(CFontProgram::Create(*StreamOf(ReadFile(kCJKPath)), u"Noto Sans CJK KR")->GetFontName(),
            u"NotoSansCJKkr-Regular");
  // A start of "%!" makes a Type 1 program, however short, whose reading then fails.
  const std::string unknown = "Font program is of unknown type.";
  const std::string invalid = "Font program is invalid and could not be read.";
  // The last entry has a plausible CFF header, so it is taken for CFF and fails while being read.
  // The three before it each break that header in one way: a header size of 3, an offset size of
  // 5, or an end after three bytes. They are not recognised at all, hence the other message.
  const std::pair<const char*, const std::string&> junks[] = {{"", unknown},
                                                              {"%!", invalid},
                                                              {"%!PS showpage", invalid},
                                                              {"\1\1\3\1....", unknown},
                                                              {"\1\1\4\5....", unknown},
                                                              {"\1\1\4", unknown},
                                                              {"\1\1\4\1....", invalid}};
  for (const auto& [junk, message] : junks) {
    // A new capture for each junk, so that a message from an earlier round cannot satisfy the
    // check of this one.
    const CTraceCapture trace;
    EXPECT_EQ(Load(junk), nullptr) << junk;
    EXPECT_THAT(trace.Read(), testing::HasSubstr(message)) << junk;
  }
}

TEST(PostScriptPrograms, DescribeTheFontAsFreeTypeDoes) {
  for (const std::string& file : AllFormats()) {
    const std::unique_ptr<CFontProgram> program = Load(file);
    // FreeType reads the same bytes independently and serves as the reference for glyph count,
    // widths and points.
    const CFreeTypeGlyphs judge(file);
    ASSERT_EQ(program->GetNumGlyphs(), judge.GetCount());
    EXPECT_EQ(program->GetFontName(), u"NimbusRoman-Italic");
    EXPECT_TRUE(program->GetFlags() & FontFlag::kItalic);
    EXPECT_EQ(program->GetEncoding()['a'], "a");
    EXPECT_EQ(program->GetUnicodes()[GlyphOf(*program, "Euro")], u'€');
    EXPECT_EQ(GlyphOf(*program, "no-such-glyph"), kNoGlyph);

    for (int glyph = 0; glyph < program->GetNumGlyphs(); ++glyph) {
      // The shape is asked for by glyph name. It holds the advance first and then groups of three
      // numbers, of which the first two are x and y; hence the loop from 1 in steps of 3.
      const CFreeTypeGlyphs::Shape shape = judge.GetShape(std::string(program->GetGlyphNames()[glyph]));
      EXPECT_NEAR(program->GetWidths()[glyph], shape[0], 1e-6);
      for (size_t i = 1; i < shape.size(); i += 3) {
        // Points match when their distances in x and y add up to less than 2 units, which leaves
        // room for rounding. The check runs one way: every point of FreeType must be on our path,
        // while extra points of ours go unnoticed.
        const auto isThere = [&](GlyphPoint p) { return std::abs(p.x - shape[i]) + std::abs(p.y - shape[i + 1]) < 2; };
        ASSERT_TRUE(std::ranges::any_of(program->GetOutline(glyph)->AsPath()->GetPoints(), isThere)) << glyph;
      }
    }
  }
}

// Readers draw the first of two glyphs that a damaged charset gives one CID.
TEST(PostScriptPrograms, ACIDOfTwoGlyphsMeansTheFirst) {
  auto program = std::make_unique<CFontProgramType1C>();
  AddCFFFont(program->GetCFF(), {{"a", kTriangle}, {"b", kTriangle}, {"c", kTriangle}});
  // The conversion comes first, because only in a CID-keyed font are the charset entries CIDs;
  // before it they are string IDs.
  program->ConvertToCIDKeyed();
  program->GetCFF().GetFont().m_charset = {0, 5, 7, 5};
  // Glyphs 1 and 3 both claim CID 5. Code 5 must map to 1, so a later glyph must not overwrite an
  // earlier one; code 7 maps to glyph 2, and the CIDs that no glyph has give kNoGlyph.
  EXPECT_THAT(program->GetCodeToGIDMap(8), ElementsAre(0, kNoGlyph, kNoGlyph, kNoGlyph, kNoGlyph, 1, kNoGlyph, 2));
}

// A glyph of a CID-keyed font is drawn with the hints of its font dictionary, where FDSelect names one that exists.
TEST(PostScriptPrograms, AGlyphFingerprintHoldsTheFontDictionaryThatFDSelectNames) {
  auto program = std::make_unique<CFontProgramType1C>();
  AddCFFFont(program->GetCFF(), {{"a", kTriangle}});
  const auto fingerprintOf = [&](int glyph) {
    CFingerprint fingerprint;
    program->WriteGlyphFingerprint(fingerprint, glyph, GlyphMetrics::With);
    return fingerprint;
  };
  // Taken before the conversion, when there is no font dictionary yet. This is the value to which
  // the last check expects the fingerprint to fall back.
  const CFingerprint bare = fingerprintOf(1);
  program->ConvertToCIDKeyed();
  CFF::CDictionary& font = program->GetCFF().GetFont();
  font.m_fdArray.push_back(font.m_fdArray[0]);
  // The second dictionary is a copy that differs in StdHW alone, so a changed fingerprint can only
  // come from the dictionary that FDSelect picks.
  font.m_fdArray[1].m_stdHW = font.m_fdArray[0].m_stdHW + 40;
  const CFingerprint first = fingerprintOf(1);
  EXPECT_NE(first, bare);
  font.m_fdSelect[1] = 1;
  EXPECT_NE(fingerprintOf(1), first);
  // There are two dictionaries, 0 and 1, so 2 names none. The fingerprint must then equal the one
  // without any dictionary, rather than use a neighbour or read past the array.
  font.m_fdSelect[1] = 2;
  EXPECT_EQ(fingerprintOf(1), bare);
}

TEST(PostScriptPrograms, SubsetAndMerge) {
  for (const std::string& file : AllFormats()) {
    const CFreeTypeGlyphs original(file);
    const std::unique_ptr<CFontProgram> first = SubsetOf(file, {"a", "Aring"});
    // The two subsets overlap in "a". Together with .notdef they have the glyphs .notdef, a,
    // Aring, z and Euro, which is where the count of 5 after the merge comes from.
    const std::unique_ptr<CFontProgram> second = SubsetOf(file, {"a", "z", "Euro"});
    SCOPED_TRACE(first->GetFileNamePattern());
    EXPECT_THAT(first->GetGlyphNames(), testing::UnorderedElementsAre(".notdef", "a", "Aring"));
    EXPECT_TRUE(CFreeTypeGlyphs(BytesOf(*first)).AreAllIn(original));

    CFingerprint ours;
    CFingerprint theirs;
    // The fingerprint of the font leaves out which glyphs are present: two different subsets of
    // one font must agree, since that is what marks them as candidates for a merge.
    first->WriteFingerprint(ours);
    second->WriteFingerprint(theirs);
    EXPECT_EQ(ours, theirs);
    // Both fingerprints are equal at this point, so the difference found below stems from the
    // glyphs "a" and "z".
    first->WriteGlyphFingerprint(ours, GlyphOf(*first, "a"), GlyphMetrics::With);
    second->WriteGlyphFingerprint(theirs, GlyphOf(*second, "z"), GlyphMetrics::With);
    EXPECT_NE(ours, theirs);

    ASSERT_EQ(first->Merge(*second, FontUse::kBuiltInEncoding), MergeResult::Merged);
    // The same merge again finds every glyph in place. It must report this instead of adding
    // duplicates.
    EXPECT_EQ(first->Merge(*second, 0), MergeResult::NothingToAdd);
    EXPECT_THAT(first->GetGlyphUsage(), ElementsAre(1, 1, 1, 1, 1));
    EXPECT_NEAR(first->GetWidths()[GlyphOf(*first, "z")], original.GetShape("z")[0], 1e-6);
    const CFreeTypeGlyphs merged(BytesOf(*first));
    EXPECT_EQ(merged.GetCount(), 5);
    EXPECT_TRUE(merged.AreAllIn(original));
  }
}

TEST(PostScriptPrograms, KeepComponentsAndForgetStaleTables) {
  // The same font in both formats, with the glyphs .notdef, B, A, Aacute, acute at 0 to 4. Aacute
  // is built from the standard codes 65 (A) and 194 (acute). Type 1 gives the accent's offset
  // relative to side bearings: 10 + 30 - 4 = 36. CFF gives the 36 directly, after the width 3.
  const std::unique_ptr<CFontProgram> programs[] = {
      MakeType1Program({{"B", "0 1 hsbw endchar"},
                        {"A", std::string("0 2 hsbw ") + kTriangle},
                        {"Aacute", "10 3 hsbw 4 30 200 65 194 seac"},
                        {"acute", "4 4 hsbw endchar"}}),
      MakeCFFProgram({{"B", "1 endchar"},
                      {"A", std::string("2 ") + kTriangle},
                      {"Aacute", "3 36 200 65 194 endchar"},
                      {"acute", "4 endchar"}}),
  };
  for (const auto& program : programs) {
    EXPECT_FALSE(program->Subset(0));
    // The widths, outlines and maximum are asked for before the subset on purpose: anything the
    // program keeps from these calls is out of date afterwards. Glyph 2 is the plain path of A
    // here and must be the compound Aacute later. The 250 can only come from the .notdef of the
    // Type 1 font, as the widths written above reach no further than 4.
    EXPECT_EQ(program->GetMaxWidth(), program->GetFormat() == FontFormat::Type1 ? 250 : 4);
    EXPECT_TRUE(program->GetOutline(2)->AsPath());
    EXPECT_TRUE(program->HasGlyphOutline(3));
    // Only Aacute is marked. CompleteGlyphUsage must add A and acute, without which it could not
    // be drawn, and B alone is dropped. A second Subset then finds nothing to remove and returns
    // false.
    program->GetGlyphUsage()[3] = 1;
    ASSERT_TRUE(program->CompleteGlyphUsage() && program->Subset(0));
    EXPECT_FALSE(program->Subset(0));

    const auto components = program->GetOutline(2)->AsCompound()->GetComponents();
    // Components are named by the new indices: with B gone, A has moved from 2 to 1 and acute from
    // 4 to 3. Old indices here would draw other glyphs.
    EXPECT_EQ(components[0].glyph, 1u);
    EXPECT_EQ(components[1].glyph, 3u);
    EXPECT_THAT(components[1].matrix, ElementsAre(1, 0, 0, 1, 36, 200));

    // A simple font has the codes 0 to 255, so 256 is refused. The result 0 means that no glyph
    // was added, which is unambiguous because index 0 is .notdef itself.
    EXPECT_EQ(program->AddNotdefGlyph(256, "x"), 0);
    EXPECT_EQ(program->AddNotdefGlyph('x', "x"), 4);
    EXPECT_THAT(program->GetGlyphNames(), ElementsAre(".notdef", "A", "Aacute", "acute", "x"));
    // The new glyph takes the width of .notdef. It starts out unused, as the last 0 of the usage
    // below shows, so a caller that shows it has to mark it.
    EXPECT_THAT(program->GetWidths(), ElementsAre(testing::_, 2, 3, 4, program->GetWidths()[0]));
    EXPECT_THAT(program->GetGlyphUsage(), ElementsAre(1, 1, 1, 1, 0));
    EXPECT_EQ(program->GetEncoding()['x'], "x");
    // Code 0 of a simple font is a code like any other.
    EXPECT_EQ(program->AddNotdefGlyph(0, "y"), 5);
    EXPECT_EQ(program->GetEncoding()[0], "y");
    // A code that names a glyph keeps it: other fonts over the program may show it.
    EXPECT_EQ(program->AddNotdefGlyph('x', "z"), 6);
    EXPECT_EQ(program->GetEncoding()['x'], "x");
  }
}

// An unused .notdef is marked, but its own components are not: no used glyph names them.
TEST(PostScriptPrograms, MarkAnUnusedNotdefWithoutItsAccents) {
  auto type1 = std::make_unique<CFontProgramType1>();
  PFB::CPFB& font = type1->GetType1();
  // The fonts are built by hand because here .notdef itself must be the accented glyph, whereas
  // the makers above supply one of their own.
  font.AddGlyph(".notdef", Type1Code("10 3 hsbw 4 30 200 65 194 seac"));
  font.AddGlyph("A", Type1Code(std::string("0 2 hsbw ") + kTriangle));
  font.AddGlyph("acute", Type1Code("4 4 hsbw endchar"));
  auto cff = std::make_unique<CFontProgramType1C>();
  CFF::CDictionary& dictionary = cff->GetCFF().AddFont("Test");
  for (const auto& [name, text] : {std::pair{".notdef", "3 36 200 65 194 endchar"},
                                   {"A", "2 5 hmoveto 100 hlineto endchar"},
                                   {"acute", "4 endchar"}}) {
    dictionary.m_charStrings.Add(Type2Code(text));
    // Charstrings and charset are parallel lists indexed by glyph, so each glyph has to be added
    // to both.
    dictionary.m_charset.push_back(cff->GetCFF().GetSID(name));
  }
  for (CFontProgram* program : {static_cast<CFontProgram*>(type1.get()), static_cast<CFontProgram*>(cff.get())}) {
    std::ranges::fill(program->GetGlyphUsage(), 0);
    ASSERT_TRUE(program->CompleteGlyphUsage());
    const std::span<uint8_t> usage = program->GetGlyphUsage();
    // Copied into ints, as a failure would otherwise print the bytes as characters. Only glyph 0
    // may be marked: A and acute stay 0 although .notdef refers to them.
    EXPECT_THAT(std::vector<int>(usage.begin(), usage.end()), ElementsAre(1, 0, 0))
        << static_cast<int>(program->GetFormat());
  }
}

TEST(PostScriptPrograms, MergeOnlyWhatAgrees) {
  const std::string other = "6 hmoveto 9 hlineto 9 vlineto endchar";
  for (const auto make : {MakeCFFProgram, MakeType1Program}) {
    const auto merge = [&](const GlyphTexts& ours, const GlyphTexts& theirs) {
      return make(ours)->Merge(*make(theirs), 0);
    };
    // One name with two different drawings cannot be kept in one font, so the whole merge is
    // refused.
    EXPECT_EQ(merge({{"A", kTriangle}}, {{"A", other}}), MergeResult::Impossible);
    EXPECT_EQ(merge({{"A", kTriangle}, {"B", other}}, {{"A", kTriangle}}), MergeResult::NothingToAdd);

    // An empty B counts as a placeholder and not as a conflict: it takes the drawing of the other
    // font at its own index 2, and the count stays 3. The other font lists B before A, so the
    // match has to go by name and not by index.
    const auto placeholder = make({{"A", kTriangle}, {"B", "endchar"}});
    EXPECT_EQ(placeholder->Merge(*make({{"B", other}, {"A", kTriangle}}), 0), MergeResult::Merged);
    EXPECT_EQ(placeholder->GetNumGlyphs(), 3);
    EXPECT_TRUE(placeholder->GetOutline(2));
  }
  // These two CFF fonts have no glyph but .notdef in common, and the merge is refused. The next
  // line refuses fonts of two different formats, even when neither has glyphs to add.
  EXPECT_EQ(MakeCFFProgram({{"A", kTriangle}})->Merge(*MakeCFFProgram({{"B", other}}), 0), MergeResult::Impossible);
  EXPECT_EQ(MakeCFFProgram({})->Merge(*MakeType1Program({}), 0), MergeResult::Impossible);

  const auto byIndex = MakeCFFProgram({{"A", kTriangle}, {"B", "endchar"}});
  // With glyph indices in use, every index must keep its meaning. A is the same at 1, the empty B
  // at 2 is filled, and C goes to 3, the index it has in the other font.
  EXPECT_EQ(byIndex->Merge(*MakeCFFProgram({{"A", kTriangle}, {"B", other}, {"C", other}}), FontUse::kByGlyphIndex),
            MergeResult::Merged);
  EXPECT_THAT(byIndex->GetGlyphNames(), ElementsAre(".notdef", "A", "B", "C"));
}

// With the built-in encoding in use, every code keeps the glyph that either font shows for it: a code on .notdef in
// the other font must not come to show a glyph of this one, and a code on a glyph that this font lacks must not keep
// another glyph of this one.
TEST(Type1Program, MergesBuiltInEncodingsOnlyWhereEveryCodeKeepsItsGlyph) {
  const std::string other = "6 hmoveto 9 hlineto 9 vlineto endchar";
  const auto make = [&](std::initializer_list<std::pair<int, std::string_view>> codes) {
    auto program = std::make_unique<CFontProgramType1>();
    program->GetType1() = MakeType1({{"A", kTriangle}, {"B", other}});
    PFB::CPFB& font = program->GetType1();
    // The encoding is emptied so that just the listed codes show anything. Its entries are views,
    // so the names are interned in the font, which keeps their characters alive.
    std::ranges::fill(font.m_encoding, std::string_view());
    for (const auto& [code, name] : codes) font.m_encoding[code] = font.InternGlyphName(name);
    return program;
  };
  const auto merge = [&](const auto& ours, const auto& theirs) {
    return ours->Merge(*theirs, FontUse::kBuiltInEncoding);
  };
  EXPECT_EQ(merge(make({{65, "A"}}), make({{65, "A"}})), MergeResult::NothingToAdd);
  // Code 65 shows .notdef in the other font but A in this one, so text of the other font would
  // gain a letter. In the next case code 66 shows A here and B there, and one code cannot show
  // both.
  EXPECT_EQ(merge(make({{65, "A"}}), make({{65, ".notdef"}, {66, "B"}})), MergeResult::Impossible);
  EXPECT_EQ(merge(make({{65, "A"}, {66, "A"}}), make({{66, "B"}})), MergeResult::Impossible);
  // No glyph is new here, but code 66 is empty in this font and .notdef in the other. Taking over
  // that entry is change enough for Merged instead of NothingToAdd.
  EXPECT_EQ(merge(make({{65, "A"}}), make({{65, "A"}, {66, ".notdef"}})), MergeResult::Merged);

  const auto ours = make({{65, "A"}});
  ASSERT_EQ(merge(ours, make({{66, "B"}})), MergeResult::Merged);
  EXPECT_EQ(ours->GetEncoding()[65], "A");
  EXPECT_EQ(ours->GetEncoding()[66], "B");

  // A glyph that this font lacks takes its code only where this font shows nothing.
  auto lacking = std::make_unique<CFontProgramType1>();
  lacking->GetType1() = MakeType1({{"A", kTriangle}});
  lacking->GetType1().m_encoding[66] = lacking->GetType1().InternGlyphName("A");
  EXPECT_EQ(merge(lacking, make({{66, "B"}})), MergeResult::Impossible);
}

// Glyph indices have 16 bits: neither a merge nor a new .notdef takes a font beyond 65,535 glyphs.
TEST(Type1Program, KeepsAtMostTheGlyphsThatIndicesReach) {
  const auto full = MakeType1Program({{"A", kTriangle}});
  PFB::CPFB& font = dynamic_cast<CFontProgramType1&>(*full).GetType1();
  // A copy and not a reference, as the loop below keeps growing the list that it comes from.
  const PFB::CharString drawing = font.GetGlyphs()[1].charString;
  while (full->GetNumGlyphs() < CFontProgram::kMaxGlyphCount) {
    // The current glyph count goes into the name, so every name is new.
    font.AddGlyph("g" + std::to_string(full->GetNumGlyphs()), drawing);
  }
  EXPECT_EQ(full->AddNotdefGlyph('x', "x"), 0);
  // B would be one glyph too many, so the merge is refused as a whole. The next merge brings only
  // the A that is already there and still succeeds in a full font: the limit concerns new glyphs
  // alone.
  EXPECT_EQ(full->Merge(*MakeType1Program({{"A", kTriangle}, {"B", kTriangle}}), 0), MergeResult::Impossible);
  EXPECT_EQ(full->Merge(*MakeType1Program({{"A", kTriangle}}), 0), MergeResult::NothingToAdd);
  EXPECT_EQ(full->GetNumGlyphs(), CFontProgram::kMaxGlyphCount);
}

// Readers of PDF files advance by the widths of the font: a glyph that gave no metrics may take the declared advance,
// in the units of its font matrix, and keeps its outline; a glyph that gave its own keeps them.
TEST(Type1Program, GivesTheDeclaredAdvanceOnlyToAGlyphThatGaveNone) {
  PFB::CPFB written = MakeType1({{"A", kTriangle}, {"B", std::string("0 500 hsbw ") + kTriangle}});
  // One unit is 0.0005 of the text size, half of the usual 0.001. The 500 units of B are therefore
  // a width of 500 * 0.0005 * 1000 = 250, as checked below.
  written.m_fontMatrix = {0.0005, 0, 0, 0.0005, 0, 0};
  CFontProgramType1 program;
  // The font is written and read back, so that the program works on charstrings as they come from
  // a file. A has no hsbw there and thus no metrics.
  ASSERT_TRUE(program.Load(*StreamOf(BytesOf(written, PFB::Segments::Without)), {}, FontLoad::Checked));
  const int a = GlyphOf(program, "A");
  // Must be read before GiveAdvance changes the font, as it is the reference for the unchanged
  // outline.
  const CFreeTypeGlyphs before(BytesOf(program.GetType1(), PFB::Segments::Without));

  EXPECT_FALSE(program.GiveAdvance(GlyphOf(program, "B"), 600));
  EXPECT_DOUBLE_EQ(program.GetGlyphWidth(GlyphOf(program, "B")), 250);
  EXPECT_DOUBLE_EQ(program.GetGlyphWidth(a), 0);
  ASSERT_TRUE(program.GiveAdvance(a, 612.5));
  EXPECT_DOUBLE_EQ(program.GetGlyphWidth(a), 612.5);
  // The first call gave A metrics, so A is now like B and a second advance is refused.
  EXPECT_FALSE(program.GiveAdvance(a, 300));
  EXPECT_DOUBLE_EQ(program.GetGlyphWidth(a), 612.5);

  const CFreeTypeGlyphs after(BytesOf(program.GetType1(), PFB::Segments::Without));
  const auto outline = [](const CFreeTypeGlyphs& glyphs) {
    const CFreeTypeGlyphs::Shape shape = glyphs.GetShape("A");
    // The first number of a shape is the advance, which is meant to change; the rest is the
    // outline, which is not.
    return CFreeTypeGlyphs::Shape(shape.begin() + 1, shape.end());
  };
  EXPECT_EQ(outline(after), outline(before));
  // FreeType reports the advance in font units: 612.5 / 1000 / 0.0005 = 1225. Had the advance been
  // written without regard to the font matrix, this would be off by a factor of 2.
  EXPECT_EQ(after.GetShape("A").front(), 1225);
}

// A new name is the font's name and full name; the family keeps its own.
TEST(Type1Program, RenamesTheFontButNotItsFamily) {
  const auto program = MakeType1Program({{"A", kTriangle}});
  PFB::CPFB& font = dynamic_cast<CFontProgramType1&>(*program).GetType1();
  font.SetNames("Family", "Test");
  EXPECT_TRUE(program->SetFontName(u"ABCDEF+Test"));
  EXPECT_EQ(font.m_fontName, "ABCDEF+Test");
  EXPECT_EQ(font.m_fullName, "ABCDEF+Test");
  EXPECT_EQ(font.m_familyName, "Family");
  EXPECT_EQ(program->GetFontName(), u"ABCDEF+Test");
  // Without a new name the font keeps its own rather than becoming nameless.
  EXPECT_TRUE(program->SetFontName(u""));
  EXPECT_EQ(font.m_fontName, "ABCDEF+Test");
}

// Each request is answered from its own names, not from the map that an earlier one made.
TEST(PostScriptPrograms, MapTheNamesOfEachRequest) {
  for (const auto make : {MakeCFFProgram, MakeType1Program}) {
    const auto program = make({{"B", kTriangle}, {"A", kTriangle}});
    // Four codes but three names: "C" is not in the font and the fourth code has no name at all,
    // and both give kNoGlyph. The name ".notdef" is a proper answer and gives 0.
    EXPECT_THAT(program->GetCodeToGIDMapByNames(4, CodeLookup::ByName, Names{"A", ".notdef", "C"}),
                ElementsAre(2, 0, kNoGlyph, kNoGlyph));
    EXPECT_THAT(program->GetCodeToGIDMapByNames(2, CodeLookup::ByName, Names{"B", "A"}), ElementsAre(1, 2));
  }
}

// A font whose String INDEX holds a standard name once more: its glyph "period" has SID 391, where the standard string
// is SID 15. Glyphs are matched by their names, so that the other font's "period" is this one's: the merge neither adds
// a second glyph of that name, which no name lookup would reach, nor shows this glyph where the other font's differs.
TEST(CFFProgram, MatchesAGlyphOfAStandardNameThatTheFontSpellsAgain) {
  const std::string other = "6 hmoveto 9 hlineto 9 vlineto endchar";
  const auto repeating = [](const std::string& text) {
    std::string bytes = BytesOf(*MakeCFFProgram({{"A", kTriangle}, {"qqqqqq", text}}));
    // Adding a glyph as "period" would give it the standard SID, so the glyph is written under a
    // placeholder and renamed in the bytes. Both names have six letters, which keeps all offsets
    // in the file valid, and the placeholder must occur just once for the right place to be
    // changed.
    const size_t at = bytes.find("qqqqqq");
    EXPECT_EQ(bytes.find("qqqqqq", at + 1), std::string::npos);
    bytes.replace(at, 6, "period");
    std::unique_ptr<CFontProgram> program = Load(bytes);
    // The renamed string is the first of the font's own strings, so its SID is the first after the
    // standard ones.
    EXPECT_EQ(dynamic_cast<CFontProgramType1C&>(*program).GetCFF().GetFont().m_charset.at(2),
              CFF::kStandardStringCount);
    return program;
  };
  const auto standard = MakeCFFProgram({{"A", kTriangle}, {"period", kTriangle}});
  ASSERT_EQ(dynamic_cast<CFontProgramType1C&>(*standard).GetCFF().GetFont().m_charset.at(2), 15);

  const auto same = repeating(kTriangle);
  EXPECT_EQ(same->Merge(*standard, 0), MergeResult::NothingToAdd);
  EXPECT_EQ(same->GetNumGlyphs(), 3);

  const CTraceCapture trace;
  EXPECT_EQ(repeating(other)->Merge(*standard, 0), MergeResult::Impossible);
  EXPECT_THAT(trace.Read(), testing::HasSubstr("Aborting CFF merge because of different char string (SID 15)."));
}

// Glyphs that agree do not make a merge when what all glyphs share differs. New glyphs would take their widths from
// the other font's default and nominal widths, so those differ too.
TEST(PostScriptPrograms, SayWhyACFFMergeIsRefused) {
  using Change = std::function<void(CFF::CDictionary&)>;
  const std::pair<Change, std::string_view> kCases[] = {
      {[](CFF::CDictionary& font) { font.m_stdVW = 80; }, "Aborting CFF merge because of different StdVW."},
      {[](CFF::CDictionary& font) {
         font.m_blueValues = {-10, 0};
       },
       "Aborting CFF merge because of different BlueValues."},
      {[](CFF::CDictionary& font) { font.m_charstringType = 1; },
       "Aborting CFF merge because of different CharstringType."},
      {[](CFF::CDictionary& font) { font.m_nominalWidthX = 100; },
       "Aborting CFF merge because of different default widths."},
  };
  for (const auto& [change, message] : kCases) {
    // The other font has a B to add and an equal A, so without the change below nothing would
    // stand in the way. Each refusal can therefore be put down to the one changed value.
    const auto other = MakeCFFProgram({{"A", kTriangle}, {"B", kTriangle}});
    change(dynamic_cast<CFontProgramType1C&>(*other).GetCFF().GetFont());
    const CTraceCapture trace;
    EXPECT_EQ(MakeCFFProgram({{"A", kTriangle}})->Merge(*other, 0), MergeResult::Impossible) << message;
    EXPECT_THAT(trace.Read(), testing::HasSubstr(message));
  }
}

// The table directory entry of that tag, with its length set to 0.
std::string WithoutTable(std::string font, std::string_view tag) {
  // An OpenType file starts with 12 bytes, of which bytes 4 and 5 hold the number of tables with
  // the high byte first. Records of 16 bytes follow, each with the tag at 0 and the length at 12.
  // The casts to uint8_t keep bytes above 127 from becoming negative. This fits a file with one
  // font; a collection starts differently.
  constexpr size_t kDirectory = 12, kRecord = 16, kLength = 12;
  const int tables = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
  for (int i = 0; i < tables; ++i) {
    const size_t record = kDirectory + i * kRecord;
    // Only the length is cleared. The table's data stays where it is, so the offsets of the other
    // tables remain right.
    if (font.compare(record, 4, tag) == 0) font.replace(record + kLength, 4, 4, '\0');
  }
  return font;
}

TEST(OpenTypeProgram, MergesOnlyOutlinesOfOneKindWithoutVerticalOrigins) {
  const std::string file = ReadFile(kOpenTypePath);
  // The tag has four characters, so the trailing space belongs to it; without it no record would
  // match.
  const std::string bare = WithoutTable(file, "CFF ");
  EXPECT_EQ(Load(file)->Merge(*Load(bare), 0), MergeResult::Impossible);
  EXPECT_EQ(Load(bare)->Merge(*Load(file), 0), MergeResult::Impossible);

  // Noto's CJK fonts have vertical origins.
  const auto cjk = [] { return CFontProgram::Create(*StreamOf(ReadFile(kCJKPath)), u"Noto Sans CJK KR"); };
  const std::unique_ptr<CFontProgram> vertical = cjk();
  EXPECT_EQ(vertical->Merge(*cjk(), FontUse::kByGlyphIndex), MergeResult::Impossible);
  // The same steps follow for the Latin font, where they succeed. This shows that the refusal
  // comes from the CJK font and not from how the glyph was marked.
  vertical->GetGlyphUsage()[1] = 1;
  EXPECT_FALSE(vertical->CompleteGlyphUsage());
  const std::unique_ptr<CFontProgram> latin = Load(file);
  latin->GetGlyphUsage()[1] = 1;
  EXPECT_TRUE(latin->CompleteGlyphUsage());
}

// Each request is answered for its own codes, not with the map of an earlier one.
TEST(OpenTypeProgram, MapsTheCodesOfEachRequest) {
  const std::unique_ptr<CFontProgram> program = Load(ReadFile(kOpenTypePath));
  const std::vector<uint16_t> first = program->GetCodeToGIDMap(2, u"AB");
  // If both letters had the same glyph, the swapped map below would look right even when it was
  // the old one.
  ASSERT_NE(first[0], first[1]);
  EXPECT_THAT(program->GetCodeToGIDMap(2, u"BA"), ElementsAre(first[1], first[0]));
}

// A contour that a line opens starts at the current point, as a rasterizer draws it.
TEST(PostScriptPrograms, StartAContourWhereALineBegins) {
  // In Type 1, closepath leaves the current point where it was. The first line ends at (10 + 100,
  // 20), so the line after closepath opens a new contour at (110, 20). The CFF glyph has no moveto
  // at all and starts at the origin, with both lines in one contour.
  const std::unique_ptr<CFontProgram> programs[] = {
      MakeType1Program({{"A", "0 500 hsbw 10 20 rmoveto 100 0 rlineto closepath 0 100 rlineto endchar"}}),
      MakeCFFProgram({{"A", "100 0 rlineto 0 100 rlineto endchar"}}),
  };
  using Kind = CFontProgram::CPath::PointKind;
  const auto kinds = [](const CFontProgram::COutline& outline) {
    std::vector<Kind> kinds;
    for (const auto& point : outline.AsPath()->GetPoints()) kinds.push_back(point.kind);
    return kinds;
  };
  EXPECT_THAT(kinds(*programs[0]->GetOutline(1)), ElementsAre(Kind::Move, Kind::Line, Kind::Move, Kind::Line));
  EXPECT_THAT(kinds(*programs[1]->GetOutline(1)), ElementsAre(Kind::Move, Kind::Line, Kind::Line));
  EXPECT_EQ(GlyphPoint(programs[0]->GetOutline(1)->AsPath()->GetPoints()[2]), (GlyphPoint{110, 20}));
}

// A CFF font keeps a name: without a new one it keeps the old.
TEST(CFFProgram, RenamesOnlyToAName) {
  const auto program = MakeCFFProgram({{"A", kTriangle}});
  EXPECT_FALSE(program->SetFontName(u""));
  EXPECT_EQ(program->GetFontName(), u"Test");
  // The accented letter is kept, while the Chinese character has no place in the name and becomes
  // a question mark.
  EXPECT_TRUE(program->SetFontName(u"Neu\u00E9\u4E00"));
  EXPECT_EQ(program->GetFontName(), u"Neu\u00E9?");
}

TEST(CFFProgram, ReadsUnicodesFromUniNames) {
  const auto program = MakeCFFProgram({{"uni0041", kTriangle},
                                       {"uni42", kTriangle},
                                       {"uni20ACx", kTriangle},
                                       {"unix", kTriangle},
                                       {"Uni0041", kTriangle}});
  // The hexadecimal digits after "uni" are read as far as they go: two are enough for B, and the x
  // after 20AC is ignored. "unix" has no digits and "Uni0041" has a capital letter, so both give
  // 0.
  EXPECT_THAT(program->GetUnicodes(), ElementsAre(0, u'A', u'B', u'€', 0, 0));
}

TEST(CFFProgram, KeepsGlyphIndicesAsCIDs) {
  const auto program = MakeCFFProgram({{"A", kTriangle}, {"uni20AC", kTriangle}, {"C", "1 hmoveto 0 hlineto endchar"}});
  EXPECT_THAT(program->GetUnicodes(), ElementsAre(0, u'A', u'€', u'C'));
  // C is made of a line of length 0, which does not count as an outline.
  EXPECT_FALSE(program->HasGlyphOutline(3));
  program->GetGlyphUsage()[2] = 1;
  program->CompleteGlyphUsage();
  // A symbolic font that is used by glyph index cannot be subset this way. The failed call must
  // leave the font as it was, hence the check that it is not CID-keyed.
  EXPECT_FALSE(program->Subset(FontUse::kByGlyphIndex | FontUse::kSymbolic));
  EXPECT_FALSE(program->IsCIDKeyed());

  ASSERT_TRUE(program->Subset(FontUse::kByGlyphIndex));
  EXPECT_EQ(program->AddNotdefGlyph(8000, {}), 2);
  // Glyph 2 has moved to index 1 but still answers to code 2, so text that was written with the
  // old indices stays right. The new .notdef is at index 2 under code 8000, and the code count is
  // the highest code plus one.
  EXPECT_THAT(program->GetGlyphCodes(), ElementsAre(0, 2, 8000));
  EXPECT_THAT(program->GetCodeToGIDMap(3), ElementsAre(0, kNoGlyph, 1));
  EXPECT_EQ(program->GetCodeCount(CodeSpace::Glyphs), 8001);
}

TEST(CFFProgram, RewritesTheTablesOfOpenTypeFonts) {
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/fonts/opentype/urw-base35")) {
    const std::string file = ReadFile(entry.path());
    // Loads each font, writes it again and has FreeType compare: all glyphs of the file must be in
    // the result.
    EXPECT_TRUE(CFreeTypeGlyphs(file).AreAllIn(CFreeTypeGlyphs(BytesOf(*Load(file))))) << entry.path();
  }
}

TEST(CFFProgram, RewritesSubsetsAndMergesALargeCIDFont) {
  const std::string file = ReadFile(kCJKPath);
  const CFreeTypeGlyphs original(file);
  const std::unique_ptr<CFontProgram> whole = StandaloneOf(file);
  EXPECT_EQ(whole->AddNotdefGlyph(1, {}), 0);
  const std::string bare = BytesOf(*whole);
  const CFreeTypeGlyphs rewritten(bare);
  // Every 97th glyph is compared, which samples the whole range of a font with very many glyphs in
  // reasonable time.
  for (int cid = 0; cid < original.GetCount(); cid += 97) ASSERT_EQ(rewritten.GetShape(cid), original.GetShape(cid));

  const auto subset = [&](std::initializer_list<int> cids) {
    std::unique_ptr<CFontProgram> program = CFontProgram::Create(*StreamOf(bare));
    // Usage is indexed by glyph, yet the CIDs are used as they are: in this font both numbers are
    // the same. After the subset they part, so that glyph 1 is CID 34 in the width check below.
    for (const int cid : cids) program->GetGlyphUsage()[cid] = 1;
    EXPECT_TRUE(program->CompleteGlyphUsage() && program->Subset(FontUse::kByGlyphIndex));
    return program;
  };
  const std::unique_ptr<CFontProgram> program = subset({34, 1500});
  // Both subsets hold CID 34, which must match itself and be kept once. The other CIDs come from
  // one side each.
  ASSERT_EQ(program->Merge(*subset({34, 20000, 50000}), 0), MergeResult::Merged);
  const std::string merged = BytesOf(*program);
  const CFreeTypeGlyphs judge(merged);
  for (const int cid : {34, 1500, 20000, 50000}) EXPECT_EQ(judge.GetShape(cid), original.GetShape(cid));
  EXPECT_NEAR(program->GetGlyphWidth(1), original.GetShape(34)[0], 1e-6);
  // A further independent reader lists the charset of the merged font: each CID must occur once,
  // and .notdef must come first.
  EXPECT_EQ(OutputOf("/usr/bin/python3 -c 'import io, sys; from fontTools.cffLib import CFFFontSet; s = CFFFontSet(); "
                     "s.decompile(io.BytesIO(sys.stdin.buffer.read()), None); print(*s[0].charset)'",
                     merged),
            ".notdef cid00034 cid01500 cid20000 cid50000\n");
}

TEST(GlyphOutlines, TiePointsToTheZonesThatAreOn) {
  // Three stems in order: 0 to 10 across, a ghost stem with a negative width, and 5 to 100
  // upright, whose vstem the hintmask implies. The mask 60 is 0110 0000 in binary, so zone 0 is
  // off and zones 1 and 2 are on.
  const auto program =
      MakeCFFProgram({{"A", "0 10 110 -20.5 hstem 5 95 hintmask #60 5 hmoveto 100 vlineto 7 hlineto endchar"}});
  const CPath& path = *program->GetOutline(1, GlyphHints::With)->AsPath();
  EXPECT_EQ(path.GetZones()[0].flags, CPath::Zone::kHorizontal | CPath::Zone::kOff);
  EXPECT_EQ(path.GetZones()[1].flags, CPath::Zone::kHorizontal | CPath::Zone::kTopGhost);
  EXPECT_EQ(path.GetZones()[1].width, 0);
  // The first point is (5, 0). Its x lies on the edge of the upright zone 2. Its y lies on the
  // edge of zone 0, but that one is off, so the point gets no horizontal zone. The last point is
  // at x = 5 + 7 = 12, on no upright edge.
  EXPECT_EQ(path.GetPoints()[0].verticalZone, 2u);
  EXPECT_EQ(path.GetPoints()[0].horizontalZone, CPath::kNoZone);
  EXPECT_EQ(path.GetPoints()[2].verticalZone, CPath::kNoZone);
  EXPECT_TRUE(path.GetPoints()[2].closesContour);
  EXPECT_EQ(program->GetOutline(0), nullptr);
}

// Type 1 stems are given from the left side bearing point, as the glyph's points are. Every point is compared with
// every zone, so a glyph keeps at most 256 of them.
TEST(GlyphOutlines, PlaceType1StemsFromTheSideBearingAndKeepAtMost256) {
  std::string stems;
  // The stems are 1 wide and 2 apart, so all 300 are distinct and none overlap: the 256 found
  // below come from the limit and not from stems that were joined.
  for (int stem = 0; stem < 300; ++stem) stems += std::to_string(2 * stem) + " 1 hstem ";
  const auto program = MakeType1Program({{"A", "10 500 hsbw 5 20 vstem 0 30 hstem 5 0 rmoveto 30 30 rlineto endchar"},
                                         {"B", "0 500 hsbw " + stems + "0 0 rmoveto 10 0 rlineto endchar"}});
  const CPath& path = *program->GetOutline(1, GlyphHints::With)->AsPath();
  ASSERT_EQ(path.GetZones().size(), 2u);
  // The upright stem is at 5 from the side bearing 10, hence at 15. The rmoveto of 5 also starts
  // there, so the first point is at x = 15 on that edge. The second point is at y = 30, the upper
  // edge of the other stem.
  EXPECT_EQ(path.GetZones()[0].position, 15);
  EXPECT_EQ(path.GetZones()[1].position, 0);
  EXPECT_EQ(path.GetPoints()[0].verticalZone, 0u);
  EXPECT_EQ(path.GetPoints()[1].horizontalZone, 1u);
  EXPECT_EQ(program->GetOutline(2, GlyphHints::With)->AsPath()->GetZones().size(), 256u);
}

TEST(FontProgram, DerivesTheSubsetTagFromTheUsage) {
  const auto tagOf = [](size_t count, size_t firstUsed, size_t endUsed) {
    // The .notdef that is added makes up for the one subtracted. The names may repeat, as only the
    // number of glyphs and their usage matter here; before any usage is marked, the tag is empty.
    const auto program = MakeCFFProgram(GlyphTexts(count - 1, {"A", "endchar"}));
    EXPECT_EQ(program->GetSubsetTag(), u"");
    std::ranges::fill(program->GetGlyphUsage().subspan(firstUsed, endUsed - firstUsed), 1);
    return program->GetSubsetTag();
  };
  // These tags read the usage marks as a binary number with the first glyph highest, written in
  // base 26 with A as 0. The first of 24 glyphs gives 2^23 = 8388608, which is ASJHEU, and all 24
  // give 2^24 - 1, which is BKSOJN. Two used glyphs out of two give binary 11 = 3, the final D.
  EXPECT_EQ(tagOf(24, 0, 1), u"ASJHEU");
  EXPECT_EQ(tagOf(24, 0, 24), u"BKSOJN");
  EXPECT_EQ(tagOf(25, 24, 25), u"AAAAAB");
  EXPECT_EQ(tagOf(2, 0, 2), u"AAAAAD");
}

// Readers take a font set's charstrings as the type that its Top DICT declares, and fail on Type 2 charstrings
// declared as Type 1. The font is refused, as the glyphs are read as Type 2 charstrings; a Font DICT's charstring type
// is one that readers do not look at.
TEST(CFFProgram, RefusesAFontWhoseTopDictDeclaresAnotherCharstringType) {
  constexpr int32_t kType1 = 1;
  const struct {
    const char* name;
    bool isCIDKeyed;
    bool inFontDict;
    int32_t type;
  } cases[] = {
      {"Type 2", false, false, CFF::CDictionary::kDefaultCharstringType},
      {"Type 1", false, false, kType1},
      {"CID-keyed, Type 1", true, false, kType1},
      {"CID-keyed, Type 1 in the Font DICT", true, true, kType1},
  };
  for (const auto& [name, isCIDKeyed, inFontDict, type] : cases) {
    SCOPED_TRACE(name);
    auto made = std::make_unique<CFontProgramType1C>();
    CFF::CCFF& set = made->GetCFF();
    // A subroutine call that Type 2 charstrings bias and Type 1 charstrings do not.
    AddCFFFont(set, {{"A", "-107 callsubr 5 hmoveto 100 hlineto 100 vlineto endchar"}}, {"return"});
    // Has to come before the type is set, because the Font DICT that the last case changes is
    // there only after the conversion.
    if (isCIDKeyed) set.ConvertToCIDKeyed();
    (inFontDict ? set.GetFont().m_fdArray.front() : set.GetFont()).m_charstringType = type;
    const std::string file = BytesOf(*made);

    // The font loads if its Top DICT declares Type 2, which it still does when just the Font DICT
    // says otherwise. FreeType is asked the same question below, so that our refusal matches what
    // a reader can draw.
    const bool isDrawn = type == CFF::CDictionary::kDefaultCharstringType || inFontDict;
    EXPECT_EQ(Load(file) != nullptr, isDrawn);
    const CFreeTypeGlyphs judge(file);
    if (isDrawn) {
      EXPECT_NO_THROW(judge.GetShape(1));
    } else {
      EXPECT_THROW(judge.GetShape(1), std::runtime_error);
    }
  }
}

}  // namespace
}  // namespace PDF
