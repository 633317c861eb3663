// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/glyph_comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fonts/formats/charstring_fixtures.h"
#include "fonts/programs/font_program.h"
#include "fonts/programs/glyph_outline.h"
#include "fonts/programs/type1_program.h"
#include "streams/memory_stream.h"
#include "support/files.h"

namespace PDF {
namespace {

// Checks GlyphsEqual on real TrueType fonts and on tiny Type 1 programs built in memory. The font
// tests load programs from disk and compare glyphs by index, both simple and compound, within one
// program and across two. The last test narrows this to a single coordinate whose sign bit
// differs.
constexpr char kMono[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
constexpr char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// The glyphs of A and B in both programs.
constexpr int kGlyphA = 36;
constexpr int kGlyphB = 37;

// A failed load is recorded but does not end the test, and null is returned, so callers assert on
// the result before they dereference it.
std::unique_ptr<CFontProgram> Load(const char* path) {
  const std::string bytes = Support::ReadFile(path);
  std::unique_ptr<CFontProgram> program = CFontProgram::Create(*ZEB::MakeObject<ZEB::CMemoryStream>(bytes), {});
  EXPECT_TRUE(program) << path;
  return program;
}

TEST(GlyphComparison, EveryGlyphEqualsItselfInAnotherCopyOfItsProgram) {
  const std::unique_ptr<CFontProgram> program = Load(kMono);
  const std::unique_ptr<CFontProgram> copy = Load(kMono);
  ASSERT_TRUE(program && copy);
  int compounds = 0;
  for (int glyph = 0; glyph < program->GetNumGlyphs(); ++glyph) {
    const CFontProgram::COutline* outline = program->GetOutline(glyph);
    if (outline && outline->AsCompound()) ++compounds;
    EXPECT_TRUE(GlyphsEqual(*program, glyph, *copy, glyph)) << glyph;
  }
  // Without a compound glyph in the font, the loop would pass having compared none of that kind.
  EXPECT_GT(compounds, 0);
}

TEST(GlyphComparison, OtherOutlinesDiffer) {
  const std::unique_ptr<CFontProgram> mono = Load(kMono);
  const std::unique_ptr<CFontProgram> sans = Load(kSans);
  ASSERT_TRUE(mono && sans);
  EXPECT_FALSE(GlyphsEqual(*mono, kGlyphA, *mono, kGlyphB));
  EXPECT_FALSE(GlyphsEqual(*mono, kGlyphA, *sans, kGlyphA));
  std::vector<int> compounds;
  for (int glyph = 0; glyph < mono->GetNumGlyphs() && compounds.size() < 2; ++glyph) {
    if (mono->GetOutline(glyph) && mono->GetOutline(glyph)->AsCompound()) compounds.push_back(glyph);
  }
  ASSERT_EQ(compounds.size(), 2U);
  EXPECT_FALSE(GlyphsEqual(*mono, compounds[0], *mono, compounds[1]));
  EXPECT_FALSE(GlyphsEqual(*mono, compounds[0], *mono, kGlyphA));
}

// Glyph 1 is a line from the origin, whose x is `zero`: "0", or "0 -1 div" for -0.
std::unique_ptr<CFontProgram> MakeLineFrom(const std::string& zero) {
  auto program = std::make_unique<CFontProgramType1>();
  // The sign has to be in both operands: hsbw sets the starting x and rmoveto adds to it, and -0 +
  // -0 stays -0, whereas -0 + 0 gives 0.
  program->GetType1() =
      Support::MakeType1({{"A", zero + " 250 hsbw " + zero + " 0 rmoveto 100 0 rlineto closepath endchar"}});
  return program;
}

TEST(GlyphComparison, CoordinatesMustHaveTheSameBits) {
  const std::unique_ptr<CFontProgram> zero = MakeLineFrom("0");
  const std::unique_ptr<CFontProgram> negativeZero = MakeLineFrom("0 -1 div");
  // Since -0 == 0 holds for floating-point numbers, only the sign bit shows that the negative zero
  // survived interpretation.
  ASSERT_TRUE(std::signbit(negativeZero->GetOutline(1)->AsPath()->GetPoints().front().x));
  EXPECT_TRUE(GlyphsEqual(*zero, 1, *MakeLineFrom("0"), 1));
  EXPECT_FALSE(GlyphsEqual(*zero, 1, *negativeZero, 1));
}

}  // namespace
}  // namespace PDF
