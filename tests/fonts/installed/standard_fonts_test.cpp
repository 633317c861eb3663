// SPDX-License-Identifier: Apache-2.0
#include "fonts/installed/standard_fonts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/unicode.h"
#include "support/command.h"

namespace PDF {
namespace {

// Compares addresses, not contents: a lookup by either name has to return the very table entry
// that GetStandardFont gives for that index.
TEST(StandardFonts, AreFoundByTheirExactNamesAndAliases) {
  for (size_t index = 0; index < kStandardFontCount; ++index) {
    const CStandardFont& font = GetStandardFont(static_cast<TStandardFont>(index));
    EXPECT_EQ(font.index, index);
    EXPECT_EQ(FindStandardFont(font.postScriptName), &font);
    EXPECT_EQ(FindStandardFont(font.windowsSubstitute), &font);
    // The two symbolic fonts have their own glyph sets; every other index must have 315 metrics.
    EXPECT_EQ(font.GetMetrics().size(), index == eSymbol ? 190u : index == eZapfDingbats ? 202u : 315u);
  }
  EXPECT_EQ(FindStandardFont(u"Helvetica-BoldItalic")->index, eHelveticaBoldOblique);
  // Styled names of a symbolic font fall back to its single entry, so the requested bold or italic
  // is dropped.
  for (const auto* name :
       {u"Symbol,Bold", u"Symbol,BoldItalic", u"Symbol,Italic", u"SymbolMT,Bold", u"SymbolMT,Italic"}) {
    EXPECT_EQ(FindStandardFont(name), &GetStandardFont(eSymbol));
  }
  for (const auto* name : {u"ZapfDingbats,Bold", u"ZapfDingbats,BoldItalic", u"ZapfDingbats,Italic"}) {
    EXPECT_EQ(FindStandardFont(name), &GetStandardFont(eZapfDingbats));
  }
  // Matching is exact: lower case, a space before the style, a bare family name and an empty
  // string all yield null.
  for (const auto* name : {u"helvetica", u"Arial Bold", u"Times", u""}) EXPECT_FALSE(FindStandardFont(name));
}

TEST(StandardFonts, HaveTheWidthsThatReportLabKnows) {
  std::istringstream lines(Support::OutputOf("/usr/bin/python3 -", R"(
from reportlab.pdfbase._fontdata import widthsByFontGlyph
for font, widths in widthsByFontGlyph.items():
    for glyph, width in widths.items():
        print(font, glyph, width)
)"));
  std::string font, glyph;
  int count = 0;
  // Extraction splits on whitespace and ends the loop at the first incomplete triple, so count
  // holds only the widths compared.
  for (int width = 0; lines >> font >> glyph >> width; ++count) {
    ASSERT_EQ(FindStandardFont(ZEB::AnsiToWide(font))->FindWidth(glyph), width) << font << ' ' << glyph;
  }
  // Without this check, empty script output would skip the loop and the test would pass having
  // compared nothing.
  EXPECT_GT(count, 3000);
}

}  // namespace
}  // namespace PDF
