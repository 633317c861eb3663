// SPDX-License-Identifier: Apache-2.0
#include "converter/content/text_recoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/fonts/font_records.h"
#include "fonts/pdf/font.h"
#include "pdf/content/graphics_state.h"
#include "pdf/document/document.h"
#include "streams/memory_stream.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

// Checks how a text operand list is rewritten when a font's codes are remapped, removed or marked,
// by comparing strings in TJ syntax. Each test first calls UseFont, which builds a one-page PDF
// and an identity code map, then alters that map and the graphics state, and last calls Recode.
// The recoder's advance, outlined glyphs and invalid-code flag describe the latest Recode, so they
// are read after it.
constexpr std::string_view kSimpleFont = "/Subtype/Type1/BaseFont/X/FirstChar 65/LastChar 67/Widths[600 700 800]";
// Codes are two bytes long; CID 0 is 300 wide and the others 500.
constexpr std::string_view kCompositeFont =
    "/Subtype/Type0/BaseFont/X/Encoding/Identity-H"
    "/DescendantFonts[<</Subtype/CIDFontType2/BaseFont/X/DW 500/W[0[300]]>>]";

class TextRecoder : public testing::Test {
 protected:
  // The returned reference points into m_record, so another call invalidates it. At size 10, a
  // width of 600 advances 6 units, and 1 unit of spacing equals 100 in TJ numbers.
  CFontRef& UseFont(std::string_view entries) {
    Support::CPdfBuilder pdf;
    pdf.AddPage({}, "/Font<</F<</Type/Font" + std::string(entries) + ">>>>");
    m_document.LoadParts(ZEB::MakeObject<ZEB::CMemoryStream>(pdf.Build()));
    CFont& font = *CFont::Create(m_document, m_document.GetPage(1)["Resources"]["Font"]["F"]);
    m_state.SetFont(font);
    m_state.fontSize = 10;
    m_record.emplace(font);
    m_record->codeCount = 256;
    for (int code = 0; code < 256; ++code) m_record->codeRemap.push_back(code);
    return *m_record;
  }

  // The operands in the syntax of TJ.
  std::string Recode(std::initializer_list<CContentOperand> elements) {
    m_recoder.Recode(std::vector(elements), m_state, *m_record, nullptr);
    std::string text;
    for (const CContentOperand& operand : m_recoder.GetOperands()) {
      text += operand.IsString() ? "(" + operand.text + ")" : ZEB::FormatDouble(operand.real);
    }
    return text;
  }

  static CContentOperand Text(std::string_view bytes) { return CContentOperand::FromString(bytes); }
  static CContentOperand Move(double amount) { return CContentOperand::FromReal(amount); }

  CDocument m_document;
  CGraphicsState m_state;
  std::optional<CFontRef> m_record;
  CTextRecoder m_recoder;
};

TEST_F(TextRecoder, ARemovedGlyphLeavesItsAdvance) {
  UseFont(kSimpleFont).codeRemap['B'] = CFontRef::kRemoved;
  m_state.charSpacing = 1;
  // B leaves 700 for its width and 100 for its spacing; with the existing -250 that makes -1050.
  EXPECT_EQ(Recode({Text("AB"), Move(-250), Text("C")}), "(A)-1050(C)");
  EXPECT_DOUBLE_EQ(m_recoder.GetAdvance(), 6 + 7 + 8 + 3 + 2.5);
  // A move this small is dropped and the strings around it join.
  EXPECT_EQ(Recode({Text("A"), Move(0.4), Text("C")}), "(AC)");
  EXPECT_EQ(Recode({Text("BB")}), "");
}

TEST_F(TextRecoder, ANewCodeMakesUpForWidthAndWordSpacing) {
  CFontRef& record = UseFont(kSimpleFont);
  record.codeRemap[' '] = 'A';
  record.codeRemap['B'] = ' ';
  record.widthCorrections.resize(256);
  record.widthCorrections['C'] = 30;
  m_state.wordSpacing = 2;
  // The space has width 0 plus 200 of word spacing, its A 600, so 400 moves back. B was 700, its
  // space gives 200, so -500 moves on.
  EXPECT_EQ(Recode({Text(" BC")}), "(A)400( )-500(C)30");
}

// At size 0 the numbers of TJ move nothing, so none makes up for the spacing of a glyph that goes, and every number
// written stays finite. The spacing moves the pen all the same, by each glyph and by the space.
TEST_F(TextRecoder, TextAtSizeZeroMakesUpOnlyForWidths) {
  CFontRef& record = UseFont(kSimpleFont);
  record.codeRemap['B'] = CFontRef::kRemoved;
  record.codeRemap[' '] = 'A';
  m_state.fontSize = 0;
  m_state.charSpacing = 1;
  m_state.wordSpacing = 2;
  EXPECT_EQ(Recode({Text("AB C")}), "(A)-700(A)600(C)");
  EXPECT_DOUBLE_EQ(m_recoder.GetAdvance(), 4 * 1 + 2);
  m_state.horizontalScaling = 0.5;
  Recode({Text("AB C")});
  EXPECT_DOUBLE_EQ(m_recoder.GetAdvance(), (4 * 1 + 2) * 0.5);
}

TEST_F(TextRecoder, AMarkedGlyphIsOutlinedInPlaceUnlessTheTextClips) {
  UseFont(kSimpleFont).codeRemap['B'] = CFontRef::Marked('B');
  EXPECT_EQ(Recode({Move(-100), Text("ABC")}), "-100(A)-700(C)");
  ASSERT_EQ(m_recoder.GetOutlinedGlyphs().size(), 1u);
  // The distance counts the leading move, 1, and A, 6.
  EXPECT_DOUBLE_EQ(m_recoder.GetOutlinedGlyphs()[0].distance, 7);

  // Mode 4 adds the glyphs to the clipping path, so B has to stay in the text.
  m_state.textRenderingMode = 4;
  EXPECT_EQ(Recode({Text("ABC")}), "(ABC)");
  EXPECT_TRUE(m_recoder.GetOutlinedGlyphs().empty());
}

// Readers show a code cut short as .notdef and advance by its width, whatever CID the zero byte that completes it
// would make: <01> is not <0100>.
TEST_F(TextRecoder, AnIncompleteCodeIsCompletedAsNotdefAndNoted) {
  UseFont(kCompositeFont).codeRemap[0] = 'A';
  for (const std::string& lastByte : {std::string(1, '\0'), std::string("\x01"), std::string("B")}) {
    SCOPED_TRACE(static_cast<int>(lastByte[0]));
    // The explicit length 9 keeps the zero bytes. The replacement is 500 wide against 300 for
    // .notdef, hence 200.
    EXPECT_EQ(Recode({Text(std::string("\0B", 2) + lastByte)}), std::string("(\0B\0A)200", 9));
    EXPECT_DOUBLE_EQ(m_recoder.GetAdvance(), 5 + 3);
    EXPECT_TRUE(m_recoder.HasInvalidCodes());
  }
}

}  // namespace
}  // namespace PDF
