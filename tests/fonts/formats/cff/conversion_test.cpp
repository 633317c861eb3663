// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "fonts/formats/cff/charstring_converters.h"
#include "fonts/formats/cff/multiple_master.h"
#include "fonts/formats/charstring_fixtures.h"
#include "fonts/formats/freetype_glyphs.h"
#include "fonts/formats/type1/pfm.h"
#include "support/command.h"

namespace CFF {
namespace {

using namespace Support;
using PFB::CPFB;
using PFB::Segments;

// The order matters because a charstring calls these by index: 1 starts a flex, 2 follows each of
// its seven moves, 0 ends it and takes three operands, and 3 only returns.
const std::vector<std::string> kStandardSubrs = {"3 0 callothersubr pop pop setcurrentpoint return",
                                                 "0 1 callothersubr return", "0 2 callothersubr return", "return"};

// The first number of a shape is the advance width, so this checks the font against metrics that
// neither converter has touched.
void ExpectWidthsOfAFM(const CFreeTypeGlyphs& font, const std::string& fontName) {
  std::istringstream lines(ReadFile("/usr/share/fonts/type1/urw-base35/" + fontName + ".afm"));
  for (std::string line; std::getline(lines, line);) {
    long width = 0;
    char name[64];
    // The code after "C" is matched but not stored, so a full match counts two fields, and header
    // or kerning lines are passed over. The limit of 63 leaves room in name for the terminating
    // zero.
    if (std::sscanf(line.c_str(), "C %*d ; WX %ld ; N %63s", &width, name) != 2) continue;
    EXPECT_EQ(font.GetShape(name).front(), width) << name;
  }
}

TEST(Type1AndCFF, KeepTheGlyphsOfRealFontsBothWays) {
  int fontCount = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/fonts/opentype/urw-base35")) {
    const std::string name = entry.path().stem();
    SCOPED_TRACE(name);
    ++fontCount;
    const std::string file = ReadFile("/usr/share/fonts/X11/Type1/" + name + ".pfb");
    const CFreeTypeGlyphs original(file);
    CPFB font;
    ASSERT_TRUE(font.Read(*StreamOf(file), CharStringCheck::Run));
    EXPECT_TRUE(original.AreAllIn(CFreeTypeGlyphs(BytesOf(font, Segments::Without))));
    EXPECT_EQ(RunCommand("t1disasm", BytesOf(font, Segments::With)).errors, "");

    CCFF converted;
    ASSERT_TRUE(converted.CreateFromType1(font));
    EXPECT_EQ(converted.GetName(converted.GetFont()), name);
    const std::string cff = BytesOf(converted);
    const CFreeTypeGlyphs asCFF(cff);
    EXPECT_TRUE(original.AreAllIn(asCFF));
    EXPECT_EQ(asCFF.GetNameOfCode('a'), original.GetNameOfCode('a'));

    CPFB back;
    PFM::CPFM metrics;
    // Reading the written bytes again brings the CFF reader into the round trip, so the way back
    // to Type 1 does not rest on CreateFromType1 alone.
    ASSERT_TRUE(converted.Read(*StreamOf(cff), CharStringCheck::Run));
    ASSERT_TRUE(converted.GetFont().ConvertToType1(back, metrics));
    EXPECT_EQ(back.m_fontName, name);
    const CFreeTypeGlyphs asType1(BytesOf(back, Segments::With));
    EXPECT_TRUE(original.AreAllIn(asType1));
    EXPECT_EQ(metrics.m_widths['a'], original.GetShape(original.GetNameOfCode('a')).front());
    ExpectWidthsOfAFM(asType1, name);
  }
  // Without this count, an empty directory would let the test pass with nothing compared.
  EXPECT_EQ(fontCount, 35);
}

// Type 2 code has no hsbw. The side bearing moves into the first move and the stems, and the width
// becomes a leading number only where it differs from 600, as in 550 - 600 = -50. Stems come out
// sorted, hstem first, each as the distance from the end of the one before: 90 9 and 0 9 become 0
// 9 81 9, since 90 - 9 = 81. The stem declared after the first move is dropped.
TEST(Type1ToCFF, WritesWellFormedCharStrings) {
  // A path that starts without a move gets one, 10 hmoveto from the side bearing or 0 hmoveto
  // after a closepath, and a missing endchar is added. For seac the accent offset becomes 10 + 30
  // - 4 = 36, from side bearing, adx and asb. In the flex, the move to the reference point is
  // merged with the one after it: 30 - 20 = 10.
  const std::pair<std::string, std::string> cases[] = {
      {"50 600 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar", "50 hmoveto 100 hlineto endchar"},
      {"50 550 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar", "-50 50 hmoveto 100 hlineto endchar"},
      {"10 600 hsbw 0 5 100 5 200 5 vstem3 90 9 hstem 0 9 hstem 1 hmoveto 40 9 hstem endchar",
       "0 9 81 9 hstem 10 5 95 5 95 5 vstem 11 hmoveto endchar"},
      {"10 600 hsbw 5 vlineto closepath 5 hlineto", "10 hmoveto 5 vlineto 0 hmoveto 5 hlineto endchar"},
      {"10 600 hsbw 4 30 200 65 194 seac endchar", "36 200 65 194 endchar"},
      {"0 600 hsbw 1 hmoveto 1 callsubr 30 0 rmoveto 2 callsubr -20 0 rmoveto 2 callsubr 10 4 rmoveto 2 callsubr "
       "10 0 rmoveto 2 callsubr 10 0 rmoveto 2 callsubr 10 -4 rmoveto 2 callsubr 10 0 rmoveto 2 callsubr "
       "50 61 0 0 callsubr 7 vlineto endchar",
       "1 hmoveto 10 0 10 4 10 0 10 0 10 -4 10 0 4 flex 7 vlineto endchar"},
  };
  for (const auto& [type1, type2] : cases) {
    CCFF set;
    ASSERT_TRUE(set.CreateFromType1(MakeType1({{"A", type1}}, kStandardSubrs)));
    // Glyph 0 is .notdef, so "A" is charstring 1.
    EXPECT_EQ(set.GetFont().m_charStrings[1], Type2Code(type2)) << type1;
  }
}

TEST(Type1ToCFF, FailsOnlyForGlyphsThatDoNotFit) {
  const auto converts = [](int calls) {
    // The subroutine is expanded at each call. 200 takes two bytes and rlineto one, so a call adds
    // 200 * 5 = 1000 bytes: 60 calls stay below the 65,535 bytes a Type 2 charstring may have, and
    // 70 exceed them.
    const std::string glyph = "0 600 hsbw 0 hmoveto " + Repeated("0 callsubr ", calls) + "endchar";
    return CCFF().CreateFromType1(MakeType1({{"A", glyph}}, {Repeated("200 200 rlineto ", 200)}));
  };
  EXPECT_TRUE(converts(60));
  EXPECT_FALSE(converts(70));
  // Type 1 can encode 100000, but a Type 2 number has only 16 bits for its integer part, up to
  // 32767.
  EXPECT_FALSE(CCFF().CreateFromType1(MakeType1({{"A", "0 600 hsbw 100000 hmoveto endchar"}})));
}

TEST(CFFToType1, KeepsFlexAccentsWidthsAndName) {
  CCFF set;
  // The extra first operand, 33, carries the width; "acute" has none and takes the default. The
  // two flex1 calls cover both meanings of the last operand: the first moves 25 across and 30 up,
  // so 11 is vertical, while the second moves 30 across and 25 up, so 11 is horizontal. "Aacute"
  // needs the other two glyphs, which 65 and 194 name in the standard encoding.
  CDictionary& font = AddCFFFont(set, {{"A",
                                        "33 5 hmoveto 10 10 4 10 10 10 10 hflex 1 2 3 4 5 6 7 8 9 hflex1 "
                                        "1 2 3 4 5 6 7 8 9 10 11 flex1 2 1 4 3 6 5 8 7 10 9 11 flex1 endchar"},
                                       {"acute", "9 9 rmoveto 20 hlineto 20 vlineto endchar"},
                                       {"Aacute", "33 30 200 65 194 endchar"}});
  font.m_fullName = set.GetSID("Full Name");
  CPFB converted;
  PFM::CPFM metrics;
  ASSERT_TRUE(font.ConvertToType1(converted, metrics));
  EXPECT_EQ(converted.m_fontName, "Test");
  EXPECT_EQ(converted.m_fullName, "Full Name");
  EXPECT_EQ(metrics.m_faceName, "Test");
  EXPECT_EQ(metrics.m_driverInfo, "Test");
  EXPECT_TRUE(CFreeTypeGlyphs(BytesOf(set)).AreAllIn(CFreeTypeGlyphs(BytesOf(converted, Segments::With))));

  // A font that is not the first of its set is named by its own entry.
  CCFF pair;
  pair.AddFont("Other");
  CPFB second;
  PFM::CPFM secondMetrics;
  ASSERT_TRUE(AddCFFFont(pair, {{"A", "9 9 rmoveto 20 hlineto endchar"}}).ConvertToType1(second, secondMetrics));
  EXPECT_EQ(second.m_fontName, "Test");
  EXPECT_EQ(secondMetrics.m_faceName, "Test");
  EXPECT_EQ(secondMetrics.m_driverInfo, "Test");
}

// Four masters on the axes weight 200 to 600 and width 400 to 800. "A" is 500 to 900 wide, with a stem of 40 to 120.
std::string MakeMultipleMasterFont() {
  // Othersubr 14 blends one value from its amount in the first master and three differences: 500 0
  // 400 400 stands for widths of 500, 500, 900 and 900. Othersubr 15 does the same for two values,
  // with both base amounts first, then the differences of each. Under the weights 0.5 0 0.5 0 the
  // width is 700.
  const std::string blend = " 4 14 callothersubr pop ";
  return MakeType1Program({{".notdef", "0 250 hsbw endchar"},
                           {"A", "10 500 0 400 400" + blend +
                                     "hsbw 0 hmoveto 40 700 80 0 80 0 0 -40 8 15 callothersubr pop pop rlineto "
                                     "100 hlineto closepath endchar"},
                           {"acute", "20 300 hsbw 0 5 hstem 720 vmoveto 30 hlineto 30 vlineto closepath endchar"},
                           {"Aacute", "10 500 0 400 400" + blend + "hsbw 20 150 8 65 194 seac"}},
                          "/FontInfo 9 dict dup begin /BlendAxisTypes [/Weight /Width] def\n"
                          "/BlendDesignPositions [[0 0][1 0][0 1][1 1]] def /BlendDesignMap [[[200 0][600 1]][[400 "
                          "0][800 1]]] def end def\n"
                          "/DesignVector [200 600] def /WeightVector [0.5 0 0.5 0] def\n"
                          "/Blend 3 dict dup begin /Private 3 dict def end def",
                          "/ForceBoldThreshold 500 def /StdVW [40] def 3 index /Blend get /Private get begin /StdVW "
                          "[[40 120 40 120]] def end");
}

class MultipleMaster : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(font.Read(*StreamOf(MakeMultipleMasterFont()), CharStringCheck::Run)); }

  CPFB_MM font;
  CCFF instance;
};

TEST_F(MultipleMaster, InstancesAreThoseOfFreeType) {
  const CFreeTypeGlyphs judge(MakeMultipleMasterFont());
  // The last pair lies beyond both axes, so it checks that values out of range end up where
  // FreeType puts them.
  for (auto [weight, width] : {std::pair{200L, 400L}, {400L, 600L}, {600L, 500L}, {900L, 900L}}) {
    FT_Long design[] = {weight, width};
    ASSERT_EQ(FT_Set_MM_Design_Coordinates(judge.GetFace(), 2, design), 0);
    // The fixture's set is reused in each round, so the previous instance has to go first.
    instance.Clear();
    ASSERT_TRUE(font.CreateInstance(instance, {1.0 * weight, 1.0 * width, 0}));
    EXPECT_TRUE(judge.AreAllIn(CFreeTypeGlyphs(BytesOf(instance)))) << weight << " " << width;
  }
}

TEST_F(MultipleMaster, BlendsValuesAndNamesTheInstance) {
  ASSERT_TRUE(font.CreateInstance(instance, {550.7, 600, -12}));
  const CDictionary& values = instance.GetFont();
  EXPECT_EQ(instance.GetName(values), "Test_550wt_600wd");
  // Weight 550.7 lies (550.7 - 200) / 400 = 0.87675 along its axis, and 40 + 80 * 0.87675 =
  // 110.14. The name above cuts the fraction off instead of rounding to 551.
  EXPECT_NEAR(values.m_stdVW, 110.14, 1e-9);
  EXPECT_NEAR(values.m_fontMatrix[2], 0.000208, 1e-6);
  EXPECT_TRUE(values.m_forceBold);
  EXPECT_FALSE(CCFF().CreateFromType1(font));
  EXPECT_FALSE(CPFB_MM().CreateInstance(instance, {400, 600, 0}));
}

// The italic angle slants the instance and is no coordinate of an axis; an axis whose map has no extent weighs every
// master by its end points instead of dividing by zero.
TEST_F(MultipleMaster, TakesOnlyWeightAndWidthFromTheDesign) {
  PFB::MultipleMasterData& blend = font.m_blend;
  blend.axes.push_back(
      {.type = "OpticalSize", .designFrom = 0, .normalizedFrom = 0, .designTo = 10, .normalizedTo = 1});
  // 5 is halfway along the added axis, and the four masters all lie at its start, so each weight
  // is halved. Had -12 been taken as the coordinate, the stem width would not come out at exactly
  // half.
  blend.designVector[2] = 5;
  ASSERT_TRUE(font.CreateInstance(instance, {550.7, 600, -12}));
  EXPECT_NEAR(instance.GetFont().m_stdVW, 110.14 / 2, 1e-9);

  // The added axis has to go before the calls below, which pass just two coordinates.
  blend.axes.pop_back();
  blend.axes[1].designTo = blend.axes[1].designFrom;
  font.ComputeWeightVector(std::array{400.0, 600.0});
  EXPECT_THAT(blend.weightVector, testing::ElementsAre(0.5, 0.5, 0, 0));
  // With both end points at 0, the width axis gives every master the factor 1, so only the weight
  // axis, at (400 - 200) / 400 = 0.5, still counts and the sum is 2.
  blend.axes[1].normalizedTo = blend.axes[1].normalizedFrom;
  font.ComputeWeightVector(std::array{400.0, 600.0});
  EXPECT_THAT(blend.weightVector, testing::ElementsAre(0.5, 0.5, 0.5, 0.5));
}

TEST_F(MultipleMaster, FitsGlyphsToRequestedWidths) {
  // The widths follow glyph order, starting with .notdef.
  ASSERT_TRUE(font.CreateInstance(instance, {200, 400, 0}, std::array{0.0, 640.0, 320.0, 1000.0}));
  const CFreeTypeGlyphs glyphs(BytesOf(instance));
  const auto advanceAndX = [&](const std::string& name, size_t point) {
    // After the advance, a shape holds three numbers for each point, the first being x.
    return std::pair(glyphs.GetShape(name)[0], glyphs.GetShape(name)[1 + 3 * point]);
  };
  // 640 lies within the 500 to 900 that "A" can reach along the width axis, so its outline keeps
  // its left edge at 10.
  EXPECT_EQ(advanceAndX("A", 0), std::pair(640L, 10L));
  // "acute" is 300 wide in every master, so half of the missing 20 goes to its left: 20 + 10 = 30.
  EXPECT_EQ(advanceAndX("acute", 0), std::pair(320L, 30L));
  // "Aacute" reaches 900 at most, and half of the remaining 100 shifts it from 10 to 60. Point 3
  // is the first of the accent, after the three of "A": 10 - 20 + 150 + 20 = 160, plus 50 gives
  // 210.
  EXPECT_EQ(advanceAndX("Aacute", 0), std::pair(1000L, 60L));
  EXPECT_EQ(advanceAndX("Aacute", 3), std::pair(1000L, 210L));
}

TEST_F(MultipleMaster, FlattensToItsOwnInstance) {
  // The font is changed in place and no design is passed, so the result must match what FreeType
  // shows for the font's own WeightVector when no coordinates are set.
  ASSERT_TRUE(FlattenBlends(font));
  EXPECT_TRUE(CFreeTypeGlyphs(MakeMultipleMasterFont()).AreAllIn(CFreeTypeGlyphs(BytesOf(font, Segments::Without))));
}

}  // namespace
}  // namespace CFF
