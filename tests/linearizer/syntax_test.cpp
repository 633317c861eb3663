// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <cstdlib>

#include "base/trace_capture.h"
#include "linearizer/cross_reference.h"
#include "linearizer/font_data.h"
#include "linearizer/hint_stream.h"
#include "linearizer/stream_data.h"
#include "support/files.h"
#include "support/pdf_builder.h"

namespace PDL {
namespace {

PDValue Parse(std::string_view text) { return PDParser(*PDInput::FromBytes(text)).ReadValue().value(); }

TEST(LinearizerSyntax, DecodesStrings) {
  const std::pair<const char*, const char*> cases[] = {
      {"(a\\(b(c))", "a(b(c)"}, {"(\\101\\1x\\12)", "A\1x\n"}, {"(\\5x\\67)", "\5x7"},
      {"(a\\\r\nb\\q)", "abq"}, {"<41 42 5>", "ABP"},          {"/A#20", "A "},
  };
  for (const auto& [token, bytes] : cases) EXPECT_EQ(PDDecodeString(token), bytes) << token;
  EXPECT_EQ(PDDecodeString("<FEFF0041>").size(), 4u);
  EXPECT_EQ(PDDecodeString("<FEFF0041>", TStringBytes::Narrowed), "A");
  EXPECT_EQ(PDEncodeString(std::string("(\0\r\\1", 5), TStringForm::Literal), "(\\(\\000\\r\\\\1)");
  EXPECT_EQ(PDFormatReal(-0.5) + ' ' + PDFormatReal(19.9999), "-0.5 20");
}

// The type of each element of an array, with its text or number.
std::vector<std::pair<PDValue::TType, std::string>> ElementsOf(std::string_view text) {
  std::vector<std::pair<PDValue::TType, std::string>> elements;
  for (const PDValue& element : Parse(text).elements) {
    elements.emplace_back(element.type,
                          element.Is(PDValue::TType::Token) ? element.text : std::to_string(element.number));
  }
  return elements;
}

TEST(LinearizerSyntax, TakesAReferenceWhereAnRWithoutALetterAfterItFollowsTwoIntegers) {
  using enum PDValue::TType;
  EXPECT_THAT(ElementsOf("[12 0 RG 12 15 3 0 R4 0 R/A 5 0 R]"),
              testing::ElementsAre(std::pair(Integer, "12"), std::pair(Integer, "0"), std::pair(Token, "RG"),
                                   std::pair(Integer, "12"), std::pair(Integer, "15"), std::pair(Reference, "3"),
                                   std::pair(Reference, "4"), std::pair(Token, "/A"), std::pair(Reference, "5")));
  // Tabs and comments are white space between the parts of a reference too (ISO 32000-1, 7.2.2 and 7.2.3).
  EXPECT_THAT(ElementsOf("[12\t0\tR 13 % a comment\n0 R 14%\n0 R]"),
              testing::ElementsAre(std::pair(Reference, "12"), std::pair(Reference, "13"), std::pair(Reference, "14")));
}

// A minus or a point starts a number only with a digit or a point after it. A plus sign starts one too, as
// ISO 32000-1 (7.3.3) allows, and is kept as it was written.
TEST(LinearizerSyntax, ReadsSignsAndPointsOfNumbers) {
  using enum PDValue::TType;
  EXPECT_THAT(ElementsOf("[-5 -5.5 3.25 -.5 -abc .x +5]"),
              testing::ElementsAre(std::pair(Integer, "-5"), std::pair(Token, "-5.5"), std::pair(Token, "3.25"),
                                   std::pair(Token, "-.5"), std::pair(Token, "-"), std::pair(Token, "abc"),
                                   std::pair(Token, "."), std::pair(Token, "x"), std::pair(Token, "+5")));
}

// Names, numbers and keywords end at every delimiter and white-space character of ISO 32000-1 (7.2.2), a comment's
// "%" and a closing parenthesis among them, and a minus sign followed by digits is an integer only when nothing else
// follows them, as "5x" is no integer either.
TEST(LinearizerSyntax, EndsTokensAtEveryDelimiter) {
  using namespace std::literals;
  const auto input = PDInput::FromBytes("/A%c\n/B)12\t/C\f/D\0 7\f-5x 5x -5] true%\n"sv);
  PDScan scan(*input, PDScan::TLookAhead::On);
  std::vector<std::pair<TToken, std::string>> tokens;
  while (scan.GetToken() != TToken::End || scan.GetText() == ")") tokens.emplace_back(scan.GetCode(), scan.GetText());
  using enum TToken;
  EXPECT_THAT(tokens,
              testing::ElementsAre(std::pair(Name, "/A"), std::pair(Name, "/B"), std::pair(End, ")"),
                                   std::pair(Integer, "12"), std::pair(Name, "/C"), std::pair(Name, "/D"),
                                   std::pair(Integer, "7"), std::pair(Keyword, "-5x"), std::pair(Keyword, "5x"),
                                   std::pair(Integer, "-5"), std::pair(ArrayEnd, "]"), std::pair(Keyword, "true")));
}

// A dictionary whose `added` keys are others than the twenty that every table knows from the start.
std::string DictionaryOfKeys(size_t added) {
  std::string text = "<</Type/Page/Length 1";
  for (size_t key = 0; key < added; ++key) text += "/K" + std::to_string(key) + " 1";
  return text + "/K0 2/Type/Pages>>";
}

// A table holds 262,144 keys. A dictionary with more is no value, rather than one whose last entries are lost.
TEST(LinearizerSyntax, RefusesADictionaryOfMoreKeysThanATableHolds) {
  const Support::CTraceCapture trace;
  const std::optional<PDValue> full = PDParser(*PDInput::FromBytes(DictionaryOfKeys(262'124))).ReadValue();
  ASSERT_TRUE(full);
  EXPECT_EQ(std::distance(full->table.begin(), full->table.end()), 262'126);
  EXPECT_EQ((*full)["/K0"].number, 2);
  EXPECT_TRUE((*full)["/Type"].IsToken("/Pages"));
  EXPECT_EQ(trace.Read().find("too many entries"), std::string::npos);

  EXPECT_EQ(PDParser(*PDInput::FromBytes(DictionaryOfKeys(262'125))).ReadValue(), std::nullopt);
  EXPECT_THAT(trace.Read(), testing::HasSubstr("SaveAttrVal: too many entries"));
}

// PDF_TEST, of any value, traces each token with its code.
TEST(LinearizerSyntax, TracesTokensWhenAskedTo) {
  for (const bool isAsked : {true, false}) {
    if (isAsked) setenv("PDF_TEST", "", 1);
    const Support::CTraceCapture trace;
    Parse("[12 /A]");
    unsetenv("PDF_TEST");
    const std::string lines = trace.Read();
    for (const char* token : {"GetToken: 5 [", "GetToken: 0 12", "GetToken: 4 /A", "GetToken: 6 ]"}) {
      EXPECT_EQ(lines.find(token) != std::string::npos, isAsked) << token;
    }
  }
}

TEST(LinearizerSyntax, KeepsIntegersBeyondTheirRangeAsText) {
  const PDValue array = Parse("[-2147483647 2147483646 -2147483648 2147483647 4294967296]");
  std::vector<PDValue::TType> types;
  for (const PDValue& element : array.elements) types.push_back(element.type);
  using enum PDValue::TType;
  EXPECT_THAT(types, testing::ElementsAre(Integer, Integer, Token, Token, Token));
  EXPECT_EQ(array.elements[3].text, "2147483647");
}

// A dictionary or an array that the input or the next object cuts short is no value: nothing of it is guessed.
TEST(LinearizerSyntax, RefusesValuesCutShort) {
  // A string with a parenthesis nested in it ends at the "endobj" of its object, which cuts the value short too.
  for (const char* text : {"<</A 1", "<</A 1 5 0 obj<</B 2>>", "[1 2", "[1 } 2]", "[(a(b endobj 2 0 obj (c))]"}) {
    EXPECT_EQ(PDParser(*PDInput::FromBytes(text)).ReadValue(), std::nullopt) << text;
  }
  // A /Length that is neither a number nor a reference makes the dictionary no value either.
  EXPECT_EQ(PDParser(*PDInput::FromBytes("<</Length 1.5>>")).ReadValue(), std::nullopt);
  EXPECT_EQ(PDParser(*PDInput::FromBytes("<</Length 9 0 R>>")).ReadValue().value()["/Length"].number, 9);
}

TEST(LinearizerSyntax, SettlesTheLengthOfAStream) {
  const std::string data(20, 'x');
  for (const char* length : {"", "/Length 10", "/Length 20", "/Length 40", "/Length 9 0 R"}) {
    const auto input = PDInput::FromBytes("1 0 obj<<" + std::string(length) + ">>stream\r\n" + data +
                                          "\r\nendstream endobj" + std::string(50, ' '));
    EXPECT_EQ(PDParser(*input).ReadObject(TStreamData::Read).value().value.stream, data) << length;
  }
  // A length a little too long keeps the line end, but never takes in the keyword after it.
  const auto tooLong = PDInput::FromBytes("1 0 obj<</Length 25>>stream\r\n" + data + "\r\nendstream endobj");
  EXPECT_EQ(PDParser(*tooLong).ReadObject(TStreamData::Read).value().value.stream, data + "\r\n");
  // Blank lines before the keyword leave a right length as it is.
  const auto blankLines = PDInput::FromBytes("1 0 obj<</Length 20>>stream\r\n" + data + "\n\n\nendstream endobj");
  EXPECT_EQ(PDParser(*blankLines).ReadObject(TStreamData::Read).value().value.stream, data);
  const auto unended = PDInput::FromBytes("1 0 obj<</Length 20>>stream\n" + data + "...");
  EXPECT_EQ(PDParser(*unended).ReadObject(TStreamData::Read).value().value.stream, data);
  EXPECT_EQ(Parse("<</A 1 ] /B 2>>")["/B"].number, 2);
  EXPECT_EQ(Parse("<</A 1 <</B 2>> >>")["/B"].number, 2);
  EXPECT_EQ(Parse("(a\\\r\nb\\\rc\\\nd)").text, "(abc\\\nd)");
  EXPECT_EQ(Parse("(endobj(b))").text, "(endobj(b))");
}

// An object that a newer section frees is gone, though an older section lists it (ISO 32000-1, 7.5.6).
TEST(LinearizerSyntax, TakesAnObjectThatANewerSectionFreesAsFree) {
  const std::string older =
      "xref\n0 3\n0000000000 65535 f \n0000000100 00000 n \n0000000200 00000 n \ntrailer<</Size 3>>\n";
  const std::string header = "%PDF-1.4\n";
  const std::string newer = "xref\n1 1\n0000000000 00001 f \ntrailer<</Size 3/Prev 9>>\n";
  const auto input = PDInput::FromBytes(header + older + newer);
  CCrossReference sections;
  ASSERT_TRUE(sections.ReadXRef(*input, 0, static_cast<int64_t>(header.size() + older.size()), "1.4"));
  EXPECT_EQ(sections.Find(1).kind, CLocation::TKind::Free);
  EXPECT_EQ(sections.Find(2).place, 200);
}

TEST(LinearizerSyntax, DecodesChainsOfFilters) {
  const std::string hex = PDEncodeString(PDStream::Compress("text"), TStringForm::Hexadecimal).substr(1);
  EXPECT_EQ(PDStream::Decode(hex, Parse("[/ASCIIHexDecode/Fl]")), "text");
  EXPECT_EQ(PDStream::Decode("87cURDZ{ignored", Parse("/A85")), "Hello");
  EXPECT_EQ(PDStream::Decode("damaged", Parse("/FlateDecode")), "");
  EXPECT_EQ(PDStream::Decode("", Parse("/DCTDecode")), std::nullopt);
  EXPECT_EQ(PDStream::Decode("4 8\n6", Parse("/ASCIIHexDecode")), "H`");
  EXPECT_EQ(PDStream::Decode(std::string("48\0006\v7", 6), Parse("/ASCIIHexDecode")), "H`");
}

// Each predictor is undone by its own rule: the TIFF one adds the byte before in the row, PNG Paeth the nearest of
// the bytes left, above and above left.
TEST(LinearizerSyntax, UndoesPredictorsOfEachKind) {
  EXPECT_EQ(PDStream::UndoPredictor(std::string("\1\1\1\2\2\2", 6), Parse("<</Predictor 2/Columns 3>>")),
            std::string("\1\2\3\2\4\6", 6));
  // Rows of none and Paeth: the second row's bytes come from above, above and left.
  EXPECT_EQ(PDStream::UndoPredictor(std::string("\0\x0a\x14\x14\4\1\5\3", 8), Parse("<</Predictor 15/Columns 3>>")),
            "\x0a\x14\x14\x0b\x19\x1c");
}

TEST(LinearizerSyntax, CompressesOnlyWithinRoom) {
  EXPECT_THAT(PDStream::Compress(std::string(1000, 'a')), testing::EndsWith("\n"));
  // Stored blocks of noise outgrow the thousand bytes of room.
  std::string noise(4 << 20, '\0');
  uint32_t state = 1;
  for (char& c : noise) c = static_cast<char>((state = state * 1'103'515'245 + 12'345) >> 24);
  EXPECT_EQ(PDStream::Compress(noise), "");
}

TEST(LinearizerSyntax, PacksBits) {
  const PDBitStream run(std::vector<uint32_t>{5, 7, 6}, PDBitStream::TBase::Least);
  EXPECT_EQ(run.least, 5u);
  EXPECT_THAT(run.bytes, testing::ElementsAre(0b00'10'01'00));

  const PDBitStream nibbles(std::vector<uint32_t>{1, 2, 3}, PDBitStream::TBase::Zero, 4);
  EXPECT_EQ(nibbles.bits, 4u);
  EXPECT_THAT(nibbles.bytes, testing::ElementsAre(0x12, 0x30));

  const PDBitStream none(std::vector<uint32_t>{}, PDBitStream::TBase::Zero, 4);
  const PDBitStream same(std::vector<uint32_t>{9, 9}, PDBitStream::TBase::Least);
  for (const PDBitStream* empty : {&none, &same}) {
    EXPECT_EQ(empty->bits, 0u);
    EXPECT_THAT(empty->bytes, testing::IsEmpty());
  }
}

// The glyph tables begin at their first code; WinAnsi takes "minus" for the hyphen that stands in for it.
TEST(LinearizerFonts, LooksUpTheGlyphTables) {
  EXPECT_EQ(PDPDFEncodingGlyphs.GetCode("bullet"), 128u);
  EXPECT_EQ(PDPDFEncodingGlyphs.GetCode("/breve"), 24u);
  EXPECT_EQ(PDPDFEncodingGlyphs.GetName(24), "breve");
  EXPECT_EQ(PDPDFEncodingGlyphs.GetName(23), "");
  EXPECT_EQ(PDPDFEncodingGlyphs.GetName(256), "");
  EXPECT_EQ(PDWinAnsiGlyphs.GetCode("minus"), 45u);
  EXPECT_EQ(PDWinAnsiGlyphs.GetCode("nosuchglyph"), std::nullopt);
  EXPECT_EQ(PDUnicodeGlyphs::GetCode("zeta"), 0x03B6u);
  EXPECT_EQ(PDUnicodeGlyphs::GetName(0x41), "A");
}

TEST(LinearizerFonts, MeasuresTextThroughEncodings) {
  Support::CPdfBuilder pdf;
  pdf.AddStream({}, "1 beginbfchar <01> <00660069> endbfchar 1 beginbfrange <02> <03> <0058> endbfrange");
  PDFileReader file;
  ASSERT_TRUE(file.OpenMemory(Support::Bytes(pdf.Build()), {}));
  PDFontData font;
  font.Read(file, Parse("<</BaseFont/X-BoldOblique/ToUnicode 3 0 R/Encoding<</Differences[39/quotesingle/a65]>>>>"));
  EXPECT_TRUE(font.IsBold() && font.IsItalic());
  EXPECT_EQ(font.MeasureText("\1\3'(z").text, u"fiY'Az");

  const CMeasuredText measured = PDStandardFont::InitTables()[0]->MeasureText("A ", {.fontSize = 10, .wordSpacing = 2});
  EXPECT_THAT(measured.widths, testing::ElementsAre(testing::DoubleEq(6.67), testing::DoubleEq(2.78)));
  EXPECT_THAT(measured.spacings, testing::ElementsAre(0, 2));

  PDString text = "\xE4";
  PDFontData("Mac", PDEncoding::MacRoman()).Reencode(text);
  EXPECT_EQ(text, "\x8A");
  // MacRoman names its codes but, unlike WinAnsi, gives no code for a name.
  EXPECT_EQ(PDEncoding::MacRoman()->GetCode("Adieresis"), std::nullopt);
  EXPECT_EQ(PDEncoding::WinAnsi()->GetCode("Adieresis"), 0xC4u);
}

// A standard font measures each glyph by its own name: the bullet of Symbol is its own width, not that of the glyph
// that its WinAnsi code would name. A code that the ToUnicode map lacks is measured through the font's encoding.
TEST(LinearizerFonts, MeasuresStandardFontsByGlyphName) {
  const auto fonts = PDStandardFont::InitTables();
  EXPECT_EQ(fonts[13]->GetName(), "Symbol");
  EXPECT_EQ(fonts[13]->GetWidth(0xB7), 460u);
  EXPECT_EQ(fonts[12]->GetWidth(' '), 278u);

  Support::CPdfBuilder pdf;
  pdf.AddStream({}, "1 beginbfchar <01> <0066> endbfchar");
  PDFileReader file;
  ASSERT_TRUE(file.OpenMemory(Support::Bytes(pdf.Build()), {}));
  PDAsciiFont::TWidths widths{};
  widths['A'] = 667;
  PDStandardFont font(std::make_shared<PDAsciiFont>("Base", PDEncoding::WinAnsi(), widths));
  font.Read(file, Parse("<</ToUnicode 3 0 R>>"));
  const CMeasuredText measured = font.MeasureText("\1A");
  EXPECT_EQ(measured.text, u"fA");
  EXPECT_THAT(measured.widths, testing::ElementsAre(0, testing::DoubleEq(0.667)));
}

// A BaseEncoding beneath Differences is the base of the codes that the array leaves alone.
TEST(LinearizerFonts, ReadsTheBaseEncodingBeneathDifferences) {
  Support::CPdfBuilder pdf;
  PDFileReader file;
  ASSERT_TRUE(file.OpenMemory(Support::Bytes(pdf.Build()), {}));
  for (const auto& [base, unicode] : {std::pair("/WinAnsiEncoding", u'a'), {"/MacRomanEncoding", u'a'}}) {
    PDFontData font("Symbolic", PDEncoding::Symbol());
    font.Read(file, Parse(std::string("<</Encoding<</BaseEncoding") + base + "/Differences[66/A]>>>>"));
    EXPECT_EQ(font.GetEncoding()->ToUnicode('a'), std::u16string(1, unicode)) << base;
    EXPECT_EQ(font.GetEncoding()->ToUnicode('B'), u"A") << base;
  }
}

}  // namespace
}  // namespace PDL
