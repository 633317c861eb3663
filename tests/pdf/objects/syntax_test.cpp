// SPDX-License-Identifier: Apache-2.0
#include "base/unicode.h"
#include "open_file.h"
#include "pdf/objects/signature_placeholders.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

using namespace std::literals;
using namespace Support;

// The token codes, with the values of strings, names and numbers.
std::string Scan(std::string_view text, TPDFCompliance compliance = ePDFUnk, CErrorCollector* errors = nullptr) {
  CScanner scanner(ZEB::MakeObject<ZEB::CBufferedInputStream>(Memory(text)), errors, compliance);
  std::string result;
  while (scanner.NextToken()) {
    const Token type = scanner.GetType();
    result += (result.empty() ? "" : " ") + std::to_string(static_cast<int>(type));
    if (type == Token::String || type == Token::Name) result += ":" + std::string(scanner.GetText());
    if (type == Token::Integer) result += ":" + std::to_string(scanner.GetInteger());
    if (type == Token::Real) result += ":" + CGenerator::RealToText(scanner.GetReal());
  }
  return result;
}

TEST(Scanner, ReadsTokens) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {R"((a(b)c)(a\)b)(\1011\q\n))", "6:a(b)c 6:a)b 6:A1q\n"},
      {"(a\\\r\nb\r\nc\rd)(open", "6:ab\nc\nd 6:open"},
      {"<41 42 5><4G>/a<><<>>>", "6:ABP 22 7:a 6: 10 11 22"},
      {"/A#42/A#zB/A#4 /", "7:AB 7:AzB 7:A 7:"},
      {"-.5 . + --3 -+5 12abc 1.2.3", "5:-0.5 5:0 4:0 4:-3 4:5 4:12 5:1.2"},
      {"922337203685477580 9223372036854775807", "4:922337203685477580 5:9223372036854780000"},
      {"BT T* ' \" BD abc qQ SCN1 y )q {", "30 52 23 24 22 20 20 20 97 20 20"},
      // Words that run on past an operator are none; the file's keywords are read leniently.
      {"fill TjET BxDC Tj* f* nullx truex", "20 20 20 20 76 1 3"},
      {"null%c\rtrue[R]endobj startxref %", "1 3 8 14 9 16 19"},
  };
  for (const auto& [text, tokens] : kCases) EXPECT_EQ(Scan(text), tokens) << text;
  EXPECT_EQ(Scan("+ 1", ePDFA1b), "22 4:1");
  for (size_t code = 0; code < kTokenCount; ++code) {
    EXPECT_EQ(Scan(kKeywords[code]), kKeywords[code].empty() ? "" : std::to_string(code));
  }
}

TEST(Scanner, SearchesAcrossBlocks) {
  for (size_t position = 8180; position < 8200; ++position) {
    const std::string text = std::string(position - 3, 'e') + "endendstream" + std::string(4085, ' ');
    CScanner scanner(ZEB::MakeObject<ZEB::CBufferedInputStream>(Memory(text + std::string(position % 20, ' '))),
                     nullptr);
    EXPECT_EQ(scanner.FindEndstream(), position);
    EXPECT_EQ(scanner.FindForward("absent"), CScanner::kNotFound);
    EXPECT_EQ(scanner.FindBackward("endstream"), position);
    EXPECT_TRUE(scanner.NextToken() && scanner.GetType() == Token::EndStream);
  }
}

TEST(Parser, ReportsTheLimitsOfTheTarget) {
  std::string numbers, entries;
  for (int i = 0; i < 8192; ++i) numbers += "1 ";
  for (int i = 0; i < 4096; ++i) entries += "/K" + std::to_string(i) + " 1";
  const std::string longName = "/" + std::string(128, 'n');
  const std::tuple<std::string, TPDFCompliance, TPDFCompliance, uint32_t> kCases[] = {
      {longName, ePDF17, ePDF20, PDF_W_NAMELENGTH},
      {"(" + std::string(65536, 's') + ")", ePDF14, ePDF16, PDF_W_STRINGLENGTH},
      {"(" + std::string(40000, 's') + ")", ePDFA2b, ePDFA1b, PDF_W_STRINGLENGTH},
      {"[1 %\n<123>]", ePDFA1b, ePDF14, PDF_W_HEXODD},
      {"[" + numbers + "]", ePDFA1b, ePDFA2b, PDF_W_ARRAYSIZE},
      {"<<" + entries + ">>", ePDF15, ePDFUnk, PDF_W_DICTCAPACITY},
  };
  for (const auto& [text, strict, lenient, code] : kCases) {
    CMemoryFile context;
    for (const TPDFCompliance compliance : {strict, lenient}) {
      context.file.SetCompliance(compliance);
      ParseValue(text, &context.file);
      EXPECT_EQ(context.errors.Codes(), Codes{code}) << text.substr(0, 20);
    }
  }
  EXPECT_EQ(Scan(longName, ePDFA1b).size(), Scan(longName, ePDF14).size() - 1);
}

// PDF/A cuts a longer name to its limit as it is read. Names that begin alike keep apart, each cut the same in every
// value of the file, and the first keeps its plain cut; the file knows what each cut stood for.
TEST(Parser, CutsNamesThatBeginAlikeApart) {
  const std::string stem = std::string(118, 'n') + "\xC3\xA9" + std::string(20, 'n'), x = stem + 'x', y = stem + 'y';
  const std::string cut = stem.substr(0, 127);
  CMemoryFile context;
  context.file.SetCompliance(ePDFA1b);
  const CObjectPtr dictionary = ParseValue("<</" + x + " 1/" + y + " 2>>", &context.file);
  ASSERT_EQ(dictionary.GetSize(), 2);
  const std::string yCut(ParseValue("/" + y, &context.file).GetName());
  EXPECT_EQ(ParseValue("/" + x, &context.file).GetName(), cut);
  EXPECT_EQ(dictionary[cut].GetIntegerValue(), 1);
  EXPECT_EQ(dictionary[yCut].GetIntegerValue(), 2);
  EXPECT_LE(yCut.size(), 127);
  EXPECT_TRUE(ZEB::IsWellFormedUtf8(yCut)) << yCut;
  const CCutNames& cuts = context.file.GetCutNames();
  EXPECT_EQ(*cuts.FindUncut(cut), x);
  EXPECT_EQ(*cuts.FindUncut(yCut), y);
  EXPECT_EQ(cuts.FindUncut(stem.substr(0, 126)), nullptr);
}

// A name as long as the limit that a cut of a longer name would give keeps apart from it, whichever comes first; the
// one that comes first keeps its text.
TEST(Parser, KeepsNamesAsLongAsTheLimitApartFromCuts) {
  const std::string genuine(127, 'n'), longer = genuine + 'x';
  for (const bool genuineFirst : {true, false}) {
    SCOPED_TRACE(genuineFirst);
    CMemoryFile context;
    context.file.SetCompliance(ePDFA2b);
    const std::string first = genuineFirst ? genuine : longer, second = genuineFirst ? longer : genuine;
    const CObjectPtr dictionary = ParseValue("<</" + first + " 1/" + second + " 2>>", &context.file);
    EXPECT_EQ(dictionary.GetSize(), 2);
    const std::string firstName(ParseValue("/" + first, &context.file).GetName());
    const std::string secondName(ParseValue("/" + second, &context.file).GetName());
    EXPECT_EQ(firstName, genuine);
    EXPECT_NE(secondName, genuine);
    EXPECT_LE(secondName.size(), 127);
    EXPECT_EQ(dictionary[secondName].GetIntegerValue(), 2);
    EXPECT_EQ(*context.file.GetCutNames().FindUncut(secondName), second);
  }
}

// PDF/A-2 reads names as UTF-8: a name in UTF-8 is cut before a character that the limit would split, and the next
// that begins alike keeps apart from it. PDF/A-1 cuts at the limit, and a name in another encoding is cut there too.
TEST(Parser, CutsNamesInUtf8BetweenCharactersForPart2) {
  const std::string stem(126, 'n'), e = stem + "\xC3\xA9x", l = stem + "\xC5\x82y", latin1 = stem + "\xE9\xE9";
  const std::tuple<TPDFCompliance, std::string, std::string, std::string> kCases[] = {
      {ePDFA2b, e, l, stem},
      {ePDFA3b, e, l, stem},
      {ePDFA1b, e, l, e.substr(0, 127)},
      {ePDFA2b, latin1, l, latin1.substr(0, 127)},
  };
  for (const auto& [compliance, first, second, cut] : kCases) {
    SCOPED_TRACE(first);
    CMemoryFile context;
    context.file.SetCompliance(compliance);
    const CObjectPtr dictionary = ParseValue("<</" + first + " 1/" + second + " 2>>", &context.file);
    ASSERT_EQ(dictionary.GetSize(), 2);
    EXPECT_EQ(dictionary[cut].GetIntegerValue(), 1);
    const std::string secondCut(ParseValue("/" + second, &context.file).GetName());
    EXPECT_EQ(dictionary[secondCut].GetIntegerValue(), 2);
    EXPECT_LE(secondCut.size(), 127);
    if (compliance != ePDFA1b) {
      EXPECT_TRUE(ZEB::IsWellFormedUtf8(secondCut)) << secondCut;
    }
  }
}

// Every number of an object that the file holds, used or not, keeps within the limits of PDF/A, while an analysis
// reads it; what is copied is kept within them without a word.
TEST(Parser, ReportsNumbersBeyondTheLimitsOfPdfA) {
  const std::tuple<std::string, TPDFCompliance, uint32_t> kCases[] = {
      {"2147483648", ePDFA2b, PDF_W_INTEGERVAL},
      {"-2147483649", ePDFA1b, PDF_W_INTEGERVAL},
      {"99999999999999999999", ePDFA2b, PDF_W_INTEGERVAL},
      {"-2147483648 2147483647 40000", ePDFA1b, 0},
      {"40000.5", ePDFA1b, PDF_W_REALVAL2},
      {"40000.5 3000000000.5", ePDFA2b, 0},
      {"-" + std::string(39, '9') + ".0", ePDFA2b, PDF_W_REALVAL2},
      {"2147483648 40000.5", ePDF17, 0},
  };
  for (const auto& [numbers, compliance, code] : kCases) {
    SCOPED_TRACE(numbers);
    CPdfBuilder pdf;
    const std::string privateData = pdf.Add("<</N[" + numbers + "]>>");
    pdf.AddPage({}, {}, "/PieceInfo " + privateData);
    for (const bool analysed : {true, false}) {
      CInput input(pdf.Build(), compliance);
      ASSERT_TRUE(input.isParsed);
      input.file.SetReportsNumberLimits(analysed);
      input.errors.Clear();
      const CObjectPtr object = input.file.GetObject(std::stoi(privateData));
      object.Load();
      EXPECT_EQ(object["N"].GetSize(), std::ranges::count(numbers, ' ') + 1);
      EXPECT_EQ(input.errors.Codes(), analysed && code ? Codes{code} : Codes{});
    }
  }
}

TEST(Parser, KeepsWhatPrecedesBadSyntax) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"<</A 1/B null/A 2>>", "<<\n/A 2\n>>"},
      {"<</A 1 2 /B 3>>", "<<\n/A 1\n>>"},
      {"[1 2 >> 3]", "[1 2]"},
      {"[1 2 3 0 R 0 0 R 4 %\n0 %\nR 5 0.5]", "[1 2 3 0 R null 4 0 R 5 0.5]"},
  };
  CFile file;
  for (const auto& [text, expected] : kCases) EXPECT_EQ(Syntax(ParseValue(text, &file)), expected);
  for (size_t padding = 8180; padding < 8195; ++padding) {
    EXPECT_EQ(Syntax(ParseValue("[" + std::string(padding, ' ') + "12 0 R 12 0 1]", &file)), "[12 0 R 12 0 1]");
  }
}

// Of a key given twice the last entry counts, as for other readers; a null one stands for no entry.
TEST(Parser, TakesTheLastEntryOfAKeyGivenTwice) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"<</A 1/A 2>>", "<<\n/A 2\n>>"},
      {"<</A 1/B 2/A null>>", "<<\n/B 2\n>>"},
      {"<</A null/A 1>>", "<<\n/A 1\n>>"},
      {"<</A<</B 1>>/A null/A 3 0 R>>", "<<\n/A 3 0 R\n>>"},
      {"<</A 3 0 R/A 0 0 R/B 1>>", "<<\n/B 1\n>>"},
  };
  CFile file;
  for (const auto& [text, expected] : kCases) EXPECT_EQ(Syntax(ParseValue(text, &file)), expected) << text;
}

// Readers take the letters that a number runs on into for a word of its own, which holds its place in an array.
TEST(Parser, KeepsThePlaceOfTheWordThatANumberRunsOnInto) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"[1e-3 0 0 1e-3 0 0]", "[1 null 0 0 1 null 0 0]"},
      {"[2.5E2]", "[2.5 null]"},
      {"[12abc 3]", "[12 null 3]"},
      {"[1.2.3 1-2]", "[1.2 1]"},
      {"<</A 1e3>>", "<<\n/A 1\n>>"},
  };
  CFile file;
  for (const auto& [text, expected] : kCases) EXPECT_EQ(Syntax(ParseValue(text, &file)), expected) << text;
}

TEST(Parser, SkipsWhatIsNestedTooDeeply) {
  CMemoryFile context;
  const CObjectPtr value = ParseValue("[" + std::string(100000, '[') + std::string(100000, ']') + "7]", &context.file);
  EXPECT_EQ(value[1].GetIntegerValue(), 7);
  EXPECT_EQ(context.errors.Codes(), Codes{PDF_W_CORRUPT});
}

TEST(Generator, WritesValues) {
  const std::pair<CObjectPtr, std::string_view> kCases[] = {
      {MakeString("a(b\\\n..."), R"((a\(b\\\n...))"},
      {MakeString("\x80.........."), R"((\200..........))"},
      {MakeString("\1a"), "<0161>"},
      {MakeString(""), "<>"},
      {MakeInteger(INT64_MIN), "-9223372036854775808"},
      {MakeRealArray(std::array{1e20, 1e-39, -0.0, 1 / 3.0}), "[100000000000000000000. 0 0 0.333333333333]"},
      // A real read back as an integer must fit 32 bits; beyond them it keeps its point.
      {MakeRealArray(std::array{3e9, -2147483648.0, -2147483649.0, 2147483647.0, 2e9, 123456789012.5}),
       "[3000000000. -2147483648 -2147483649. 2147483647 2000000000 123456789013.]"},
      {MakeDictionary({{"S", MakeStreamObject(Memory())}, {"A B", MakeArray()}}), "<<\n/S null\n/A#20B []\n>>"},
      {ZEB::MakeObject<CContentsObject>(4), "<00000000>"},
      {MakeName("A B#(\xE9\x7F~"), "/A#20B#23#28#E9\x7F~"},
  };
  for (const auto& [value, text] : kCases) EXPECT_EQ(Syntax(value), text);
  EXPECT_EQ(WriteName("\x7F"), "/#7F");

  const auto output = Memory();
  CGenerator(output).WriteObjectCompact(ParseValue("<</Type/Page/D<</N 3>>>>"));
  EXPECT_EQ(Text(output->GetBytes()), "<</Type /Page/D <<\n/N 3\n>>>>");
}

TEST(Generator, FormatsText) {
  EXPECT_EQ(CGenerator::Printf("%05d %5d %S %s %f", 7, 123456, u"€中", static_cast<const char*>(nullptr), 1.5),
            "00007 23456 \x80\x95 (null) 1.5");
  EXPECT_TRUE(CGenerator::PrintfW(u"%S %.1f%%", "\x80", 1.25) == u"€ 1.25%");
  EXPECT_EQ(CGenerator::IntegerToText(-5, 5, ZEB::TPadding::Zeros), "00005");
}

}  // namespace
}  // namespace PDF
