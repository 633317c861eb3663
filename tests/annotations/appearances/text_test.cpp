// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include "annotations/appearances/number_format.h"
#include "annotations/appearances/rich_text_parser.h"
#include "base/unicode.h"
#include "support/error_collector.h"

namespace PDF {
namespace {

// Halves round towards positive infinity: with no decimals 2.5 gives 3 and -2.50 gives -2, while
// -2.501 gives -3. Rounding comes before grouping and the sign, so 999.996 becomes 1,000.00 and
// -0.001 loses its minus. A value that is no number formats as 0, and an omitted decimal count
// means no decimals.
TEST(NumberFormat, FormatsAsTheScriptWould) {
  const struct {
    std::u16string_view value, arguments;
    // The word "refused" stands for an empty result, as for 21 decimals or separator style 4.
    std::string_view expected;
  } cases[] = {
      {u"1234.5", u"2, 0, 0, 0, \"$\", true", "$1,234.50"},
      {u"-0.5", u"2,2,2,0,\"\",true", "(0,50)"},
      {u"1.234,5", u"1,3,0,0,\" \\u20AC\",false", "1234,5"},
      {u"1.234,5", u"1,3,0,0,\" \\u20AC\",true", " €1234,5"},
      {u"1234.5", u"1,2,0,0,\"\",true", "1.234,5"},
      {u"999.996", u"2,0,0,0,\"\",true", "1,000.00"},
      {u"-98765432109", u"0,1,0,0,\"\\044\",true", "-$98765432109"},
      {u"-0.001", u"2,0,0,0,\"\",true", "0.00"},
      {u"2.5", u"0,0,0,0,\"\",true", "3"},
      {u"-2.50", u"0,0,0,0,\"\",true", "-2"},
      {u"-2.501", u"0,0,0,0,\"\",true", "-3"},
      {u"none", u"2,0,0,0,\"\",true", "0.00"},
      {u"1", u"21,0,0,0,\"\",true", "refused"},
      {u"1.5", u" 00002 , 0 , 0 , 0 , \"\" , t", "1.50"},
      {u"1.5", u",0,0,0,\"\",f", "2"},
      {u"1", u"2,4,0,0,\"\",true", "refused"},
      {u"1", u"2,0,0,0,\"\\x\",true", "refused"},
      {u"1", u"2,0,0,0,\"open", "refused"},
  };
  for (const auto& [value, arguments, expected] : cases) {
    // The arguments are spliced in unchecked, so for the row with the open quote the closing
    // parenthesis and semicolon fall inside a string that never ends.
    const auto result = ApplyNumberFormatAction(value, u"AFNumber_Format(" + std::u16string(arguments) + u");");
    EXPECT_EQ(result ? ZEB::WideToAnsi(result->text) : "refused", expected) << ZEB::WideToAnsi(arguments);
  }
  // Negative style 1 shows in the colour, which the table above does not compare.
  EXPECT_EQ(ApplyNumberFormatAction(u"-3", u"AFNumber_Format(0,1,1,0,\"\",true)")->color,
            CFormattedNumber::TColor::Red);
}

TEST(RichText, StylesNestAndEnd) {
  Support::CErrorCollector errors;
  // The second argument is the style that the markup starts from: all three runs begin as bold 9
  // point Times.
  const auto text = ParseRichText(
      u"<body style='text-align:center'><i><b>a</b></i><span style='color:rgb(255, 0, "
      u"1);vertical-align:-3pt;text-decoration:double word'>b</span>c</body>",
      u"font: bold 9pt Times", &errors);
  ASSERT_TRUE(text && text->elements.size() == 3);
  EXPECT_THAT(errors.Codes(), testing::IsEmpty());
  EXPECT_EQ(text->alignment, CRichText::TAlignment::Center);
  const CRichTextStyle &a = text->elements[0].style, &b = text->elements[1].style, &c = text->elements[2].style;
  EXPECT_TRUE(a.bold && a.italic && a.family == CRichTextStyle::TFamily::Times);
  // Red is the low byte, so rgb(255, 0, 1) is 0x0100FF. A vertical-align offset sets the text at
  // two thirds of its size, 9 to 6, whatever the length of the offset.
  EXPECT_TRUE(b.color == 0x0100FF && b.size == 6 && b.underlineDouble && b.underlineWordsOnly);
  // The end of the span restores the black colour and the 9 points.
  EXPECT_TRUE(c.color == 0 && c.size == 9 && !c.italic);
}

// Paragraphs break no line, and the text between them is text too.
TEST(RichText, KeepsTheTextBetweenElements) {
  // Only the first entry spells out its type; the list's element type is deduced from it, and the
  // other entries convert to it.
  for (const auto& [xhtml, texts] :
       {std::pair<std::u16string, std::vector<std::u16string>>{u"<body><p>One</p><p>Two</p></body>", {u"One", u"Two"}},
        {u"<body><p>One</p>\n<p>Two</p></body>", {u"One", u"\n", u"Two"}},
        {u"<body>a<br/>b</body>", {u"a", u"\n", u"b"}}}) {
    const auto text = ParseRichText(xhtml, {}, nullptr);
    ASSERT_TRUE(text);
    std::vector<std::u16string> found;
    for (const CRichTextElement& element : text->elements) found.push_back(element.text);
    EXPECT_EQ(found, texts) << ZEB::WideToAnsi(xhtml);
  }
}

TEST(RichText, ReadsColorsAndScriptsAsWritten) {
  const struct {
    std::u16string style;
    // Red is in the low byte. A component out of range counts as 0 and warns, so rgb(255,300,0)
    // stays 0xFF.
    uint32_t color;
    double size;
    // A warning does not mean that the declaration was dropped: 9px warns but still sets 9, while
    // +3pt warns and leaves the 12.
    size_t warnings;
  } cases[] = {
      {u"color:#FF0000", 0xFF, 12, 0},
      {u"color:rgb(255 0 0)", 0xFF, 12, 0},
      // Any character stands before and after the components; separators stand only between them.
      {u"color:rgb[0,255,0]", 0xFF00, 12, 0},
      {u"color:rgb( 255,0,0)", 0, 12, 1},
      {u"color:rgb(255,0,0 )", 0xFF, 12, 1},
      {u"color:rgb(255,300,0)", 0xFF, 12, 1},
      {u"vertical-align:-3pt", 0, 8, 0},
      {u"vertical-align:+3pt", 0, 12, 1},
      {u"vertical-align: 3 pt", 0, 8, 0},
      {u"vertical-align:3px", 0, 8, 1},
      {u"font-size:10.5pt", 0, 10.5, 0},
      {u"font-size:10 pt", 0, 10, 0},
      {u"font-size:.5pt", 0, 0.5, 0},
      {u"font-size:9px", 0, 9, 1},
      // The number ends before a second point.
      {u"font-size:1.5.5pt", 0, 1.5, 1},
  };
  for (const auto& [style, color, size, warnings] : cases) {
    Support::CErrorCollector errors;
    // The style goes in as the default one, not as an attribute of the paragraph.
    const auto text = ParseRichText(u"<p>a</p>", style, &errors);
    ASSERT_TRUE(text && text->elements.size() == 1);
    EXPECT_EQ(text->elements[0].style.color, color) << ZEB::WideToAnsi(style);
    // Exact comparison works because each expected size, such as 10.5, has an exact binary form.
    EXPECT_EQ(text->elements[0].style.size, size) << ZEB::WideToAnsi(style);
    EXPECT_EQ(errors.Errors().size(), warnings) << ZEB::WideToAnsi(style);
  }
}

TEST(RichText, WarnsOfWhatItSkips) {
  Support::CErrorCollector errors;
  const auto text = ParseRichText(u"<p style='vertical-align:baseline; margin:0; color:rgb'><u>a</u></p>", {}, &errors);
  ASSERT_TRUE(text && text->hasStyleWarnings);
  EXPECT_EQ(text->elements.at(0).style.size, 12);
  // The three declarations and the u element make four; the text inside the u is kept all the
  // same.
  ASSERT_EQ(errors.Errors().size(), 4u);
  EXPECT_EQ(errors.Errors()[0]->GetMessage(),
            u"Rich text string: Ignoring unknown or malformed vertical-align style: 'baseline'");

  // The unclosed paragraph yields no text at all. The collector still holds the earlier warnings,
  // so the new error is the last one.
  EXPECT_FALSE(ParseRichText(u"<p>", {}, &errors));
  EXPECT_EQ(errors.Codes().back(), PDF_E_RICHTEXT);
}

}  // namespace
}  // namespace PDF
