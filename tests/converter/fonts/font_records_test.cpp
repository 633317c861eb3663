// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/font_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "converter/fonts/code_text.h"
#include "converter/fonts/font_entries.h"
#include "fonts/formats/encodings/cmap_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font_builder.h"
#include "fonts/pdf/font_fixture.h"
#include "fonts/programs/font_program.h"
#include "support/files.h"

namespace PDF {
namespace {

TEST(CodeText, UsableAndMissingValues) {
  const struct {
    std::u16string_view text;
    size_t code;
    bool usable, missing;
  } cases[] = {
      {u"", 1, false, true},          {u" ", 0x41, true, false},      {u"\x1F", 1, false, false},
      {u"\uE041", 0x41, false, true}, {u"\uE041", 0x42, true, false}, {u"\uF141", 0x41, false, false},
      {u"\uFEFF", 1, false, true},    {u"\uFFFD", 1, false, false},   {u"\xD800", 1, false, true},
      {u"\1\2", 1, true, false},
  };
  for (const auto& [text, code, usable, missing] : cases) {
    SCOPED_TRACE(text.empty() ? 0 : static_cast<int>(text[0]));
    EXPECT_EQ(IsUsableUnicode(text, code), usable);
    EXPECT_EQ(IsMissingUnicode(text, code), missing);
  }
}

using FontRecord = Support::CFontFixture;

TEST_F(FontRecord, CodesKeepTheirTextWhenTheyMoveOrTheEncodingChanges) {
  CFont& font = *Font(pdf.Add("<</Subtype/Type1/BaseFont/Helvetica/Encoding<</Differences[0/alpha 200/beta]>>>>"));
  font.GetUsedFlags()[0] = font.GetUsedFlags()[200] = font.GetUsedFlags()['A'] = 1;
  CFontRef record(font);
  font.SetFontRef(&record);

  record.RemapCode('A', 'A');
  EXPECT_FALSE(record.IsRemapEnabled());
  record.RemapCode(0, 1);
  record.RemoveCode('A');
  EXPECT_TRUE(!record.IsUsed(0) && record.IsUsed(1) && !record.IsUsed('A'));
  EXPECT_EQ(record.GetRemap('A'), CFontRef::kRemoved);

  record.SetEncoding(CEncoding::CreateByName("WinAnsiEncoding"));
  EXPECT_EQ(GetCodeText(GetOutputUnicodeMap(font), 1), u"α");
  EXPECT_EQ(GetCodeText(GetOutputUnicodeMap(font), 200), u"β");
  EXPECT_TRUE(font.HasFontFlag(FontFlagToUnicodeDefect));

  record.TakeCodesFromFont();
  EXPECT_TRUE(record.IsUsed('A'));
}

// An entry that gives a code an empty text goes along into a map written anew, but does not by itself have the map
// written anew: the input's map keeps it as it stands.
TEST_F(FontRecord, AnEmptyTextGoesAlongWhenTheEncodingChanges) {
  const auto add = [&](const std::string& entries) {
    const std::string map = pdf.AddStream("", "1 begincodespacerange <0000> <FFFF> endcodespacerange " + entries);
    return pdf.Add("<</Subtype/Type0/BaseFont/Sample/Encoding/Identity-H/ToUnicode " + map +
                   "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/Sample"
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>>>]>>");
  };
  const std::string withText = add("2 beginbfchar <0041> <0058> <0042> <> endbfchar");
  const std::string emptyOnly = add("1 beginbfchar <0042> <> endbfchar");
  for (const std::string& reference : {withText, emptyOnly}) {
    SCOPED_TRACE(reference);
    CFont& font = *Font(reference);
    font.GetUsedFlags()['A'] = font.GetUsedFlags()['B'] = 1;
    CFontRef record(font);
    font.SetFontRef(&record);

    record.SetEncoding(std::make_unique<CStandardCMapEncoding>("Identity-H"));
    EXPECT_EQ(font.HasFontFlag(FontFlagToUnicodeDefect), reference == withText);
    EXPECT_TRUE(GetOutputToUnicode(font)->GivesNoText('B'));
    font.SetFontRef(nullptr);
  }
}

// FirstChar and LastChar span the codes that have a glyph. A used code without one shows .notdef: inside the span it
// takes the width of glyph 0, beyond it the descriptor's MissingWidth, which is that width too.
TEST_F(FontRecord, SimpleWidthsSpanTheCodesThatHaveAGlyph) {
  CFont& font = *Font(pdf.Add("<</Subtype/TrueType/BaseFont/Sample>>"));
  ZEB::CMemoryStream data(Support::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"));
  CFontDescRef shared;
  shared.SetNewProgram(CFontProgram::Create(data));
  ASSERT_TRUE(shared.program);
  CFontRef record(font);
  record.descRef = &shared;
  record.codeCount = 256;
  record.usedCodes.assign(256, 0);
  record.usedCodes[1] = record.usedCodes['a'] = record.usedCodes['b'] = record.usedCodes['c'] = 1;
  record.codeToGlyph.assign(256, kNoGlyph);
  record.codeToGlyph['a'] = 68;
  record.codeToGlyph['c'] = 70;

  const CObjectPtr target = MakeDictionary();
  SetSimpleWidths(target, record);
  EXPECT_EQ(target["FirstChar"].GetIntegerValue(), 'a');
  EXPECT_EQ(target["LastChar"].GetIntegerValue(), 'c');
  const int notdef = GetRoundedWidth(*shared.program, 0);
  ASSERT_EQ(target["Widths"].GetSize(), 3);
  EXPECT_EQ(target["Widths"][1].GetIntegerValue(), notdef);
}

// A run of widths that differ from the default stops at the first CID that has it again, and at the array size that
// PDF/A-1 allows (ISO 19005-1, 6.1.12); a new run then goes on.
TEST(CIDWidths, RunsStopAtTheDefaultAndAtTheLargestArray) {
  const auto widths = [](size_t count, const std::function<std::optional<int>(size_t)>& width) {
    return MakeCIDWidths(count, 500, width);
  };
  const int kRun[] = {500, 500, 600, 600, 500};
  const CObjectPtr run = widths(5, [&](size_t cid) { return kRun[cid]; });
  ASSERT_EQ(run.GetSize(), 2);
  EXPECT_EQ(run[0].GetIntegerValue(), 2);
  EXPECT_EQ(run[1].GetSize(), 2);
  EXPECT_TRUE(widths(3, [](size_t) { return std::nullopt; }).GetSize() == 0);

  const CObjectPtr wide = widths(10000, [](size_t) { return 600; });
  ASSERT_EQ(wide.GetSize(), 4);
  EXPECT_EQ(wide[0].GetIntegerValue(), 0);
  EXPECT_EQ(wide[1].GetSize(), 8191);
  EXPECT_EQ(wide[2].GetIntegerValue(), 8191);
  EXPECT_EQ(wide[3].GetSize(), 10000 - 8191);
}

}  // namespace
}  // namespace PDF
