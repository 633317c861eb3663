#include "converter/fonts/glyph_comparison.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/programs/font_program.h"
#include "fonts/programs/glyph_outline.h"
#include "streams/memory_stream.h"
#include "support/files.h"

namespace PDF {
namespace {

constexpr char kMono[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
constexpr char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// The glyphs of A and B in both programs.
constexpr int kGlyphA = 36;
constexpr int kGlyphB = 37;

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

}  // namespace
}  // namespace PDF
