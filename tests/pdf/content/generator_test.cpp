// SPDX-License-Identifier: Apache-2.0
#include "pdf/objects/syntax/generator.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <sstream>
#include <tuple>

#include "color/spaces/color_space.h"
#include "fonts/installed/compound_font.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/font_program.h"
#include "pdf/content/content_fixture.h"
#include "pdf/objects/open_file.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

using DOC::TColorSpaceFamily;
using TOperand = CContentOperand;

// The lines of the content, joined by bars.
std::string Lines(const ZEB::CStreamPtr& stream) {
  std::string text = TextOf(stream);
  std::ranges::replace(text, '\n', '|');
  return text;
}

std::string Generate(const std::function<void(CContentGenerator&)>& write) {
  const ZEB::CStreamPtr output = StreamOf({});
  CContentGenerator generator(output);
  write(generator);
  EXPECT_TRUE(generator.Finish());
  generator.SetLineWidth(1);
  return Lines(output);
}

TEST(ContentGenerator, KeepsPathsAndTextWellFormed) {
  EXPECT_EQ(Generate([](auto& g) {
              EXPECT_FALSE(g.LineTo(1, 1) || g.ClosePath() || g.Clip() || g.FillPath());
              g.ShowText("lost");
              g.BeginText();
              g.MoveTo(1, 1);
              g.CurveTo(1, 1, 2, 2, 2, 2);
              g.CurveTo(3, 3, 4, 4, 4, 4);
              g.ClosePath();
              g.CurveTo(4, 4, 5, 5, 6, 6);
              g.ClosePath();
              g.Clip();
              g.StrokePath();
              g.Rectangle(0, 0, 1, 2);
              g.ConcatMatrix({});
              g.ClosePath();
              g.SetClipEvenOdd(true);
              g.SetFillEvenOdd(true);
              g.Clip();
              g.FillPath();
              g.MoveTo(0, 0);
              g.ConcatMatrix({1, 0, 0, 1, 0, 1e-9});
              g.BeginText();
            }),
            "BT|ET|1 1 m|2 2 2 2 v|3 3 4 4 y|h|4 4 5 5 6 6 c|W|s|0 0 1 2 re|h|W*|f*|0 0 m|n|"
            "1 0 0 1 0 0.000000001 cm|BT|ET|");
  // A rectangle leaves the current point at its corner (ISO 32000-1, 8.5.2.1), so a curve from there is written with v.
  EXPECT_EQ(Generate([](auto& g) {
              g.MoveTo(5, 5);
              g.Rectangle(1, 1, 2, 2);
              g.CurveTo(1, 1, 2, 2, 3, 3);
            }),
            "5 5 m|1 1 2 2 re|2 2 3 3 v|n|");
  // A null name writes nothing and ends nothing; an empty one is a name.
  EXPECT_EQ(Generate([](auto& g) {
              g.MoveTo(0, 0);
              g.SetRenderingIntent({});
              g.SetExtGState({});
              g.SetFillColorSpace({});
              g.DoXObject({});
              g.LineTo(1, 1);
              g.SetExtGState("");
            }),
            "0 0 m|1 1 l|/ gs|n|");
  // A shading ends the path and the text object before it looks at its name.
  EXPECT_EQ(Generate([](auto& g) {
              g.MoveTo(0, 0);
              EXPECT_FALSE(g.PaintShading({}));
              g.LineTo(1, 1);
              g.BeginText();
              EXPECT_FALSE(g.PaintShading({}));
            }),
            "0 0 m|n|BT|ET|");
  EXPECT_THAT(Generate([](auto& g) { g.AppendCircle(0, 0, 10); }),
              testing::StartsWith("10 0 m|10 5.52284749831 5.52284749831 10 0 10 c|"));
}

TEST(ContentGenerator, WritesOperands) {
  EXPECT_EQ(Generate([](CContentGenerator& g) {
              g.SetDash(std::array{1.0, 2.5}, 0);
              g.SetHorizontalScaling(0.9);
              g.SetDeviceColor(TColorSpaceFamily::eDeviceRGB, {1, 1.0 / 3, 1e-9}, TPaintSide::Stroke);
              g.SetDeviceColor(TColorSpaceFamily::eCalGray, {1}, TPaintSide::Stroke);
              g.SetPrecision(5);
              g.SetFillColorN({1.0 / 3}, "P 1");
              g.BeginText();
              g.ShowTextArray(std::array{TOperand::FromReal(50), TOperand::FromString("A"), TOperand::FromString("B")});
              g.BeginMarkedContent("Span", std::array{TOperand{Token::DictionaryBegin}, TOperand::FromName("MCID"),
                                                      TOperand{Token::Integer, 3}, TOperand{Token::DictionaryEnd}});
              g.BeginMarkedContent("T");
              g.MarkPoint("OC", std::array{TOperand::FromName("oc1")});
              g.WriteInlineImage(MakeDictionary({{"W", MakeInteger(1)}}), StreamOf("x"));
            }),
            "[1 2.5 ] 0 d|90 Tz|1 0.3333333 0 RG|0.333 /P#201 scn|BT|[<>50(A)0(B)] TJ|/Span <</MCID 3 >>BDC|/T BMC|"
            "/OC /oc1 DP|ET|BI|/W 1|ID|x|EI|");
}

// PDF/A-1 allows arrays of 8191 elements (ISO 19005-1, 6.1.12); the TJ operators that follow one another continue the
// text where the one before ends.
TEST(ContentGenerator, SplitsTextArraysAtTheLimit) {
  const auto show = [](size_t limit, std::initializer_list<TOperand> elements) {
    return Generate([&](CContentGenerator& g) {
      g.SetTextArrayLimit(limit);
      g.BeginText();
      g.ShowTextArray(std::vector(elements));
    });
  };
  const TOperand a = TOperand::FromString("a"), b = TOperand::FromString("b"), n = TOperand::FromReal(5);
  EXPECT_EQ(show(4, {a, n, b, n}), "BT|[(a)5(b)5] TJ|ET|");
  EXPECT_EQ(show(3, {a, n, b, n}), "BT|[(a)5(b)] TJ|[<>5] TJ|ET|");
  EXPECT_EQ(show(3, {a, b, b}), "BT|[(a)0(b)] TJ|[(b)] TJ|ET|");
  EXPECT_EQ(show(2, {n, n, a}), "BT|[<>5] TJ|[<>5] TJ|[(a)] TJ|ET|");
  EXPECT_EQ(show(0, {a, n, b}), "BT|[(a)5] TJ|[(b)] TJ|ET|");
}

TEST(ContentGenerator, WritesEveryNumberAsTheFormatterDoes) {
  std::mt19937_64 random(1);
  for (const int precision : {-1, 1, 5, 6}) {
    std::string expected;
    const std::string written = Generate([&](CContentGenerator& g) {
      g.SetPrecision(precision);
      for (int i = 0; i < 20000; ++i) {
        const auto digits = static_cast<double>(random() % static_cast<uint64_t>(std::pow(10, 1 + i % 13)));
        const double value = (i % 2 ? -digits : digits) / std::pow(10, random() % 9);
        g.SetLineWidth(value);
        // Beyond the 32-bit integers a real keeps its point, which the formatter drops.
        std::string text = ZEB::FormatDouble(value, std::max(precision, 0));
        CGenerator::KeepPointBeyondIntegers(text, value);
        expected += text + " w|";
      }
    });
    EXPECT_TRUE(written == expected) << precision;
  }
}

// ISO 32000-1, 7.3.3: without its point such a number would be read back as an integer beyond 32 bits.
TEST(ContentGenerator, KeepsThePointOfRealsBeyondTheIntegers) {
  const std::string written = Generate([](CContentGenerator& g) {
    for (const double value : {3e9, -2147483649.0, 1e15, 2147483647.0, -2147483648.0, 2e9}) g.SetLineWidth(value);
  });
  EXPECT_EQ(written, "3000000000. w|-2147483649. w|1000000000000000. w|2147483647 w|-2147483648 w|2000000000 w|");
}

TEST(ContentPath, ReplaysAndMeasures) {
  CPath path;
  path.AddRectangle(0, 0, 10, 5);
  path.LineTo(20, 20);
  path.Close();
  EXPECT_EQ(Generate([&](auto& g) { path.Replay(g); }), "0 0 10 5 re|0 0 m|20 20 l|h|n|");
  EXPECT_EQ(Generate([&](auto& g) { path.Write(g, TFinalClose::Defer); }), "0 0 10 5 re|0 0 m|20 20 l|");
  EXPECT_TRUE(path.IsClosedAtEnd());
  EXPECT_EQ(path.GetBoundingBox({2, 0, 0, 1, 100, 0}, 1), CRect(98, -1, 142, 21));
  EXPECT_EQ(path.GetBoundingBox({}, 0, {-5, 1, 2, 30}), CRect(-5, 0, 20, 30));
}

class TrackingGenerator : public testing::Test {
 protected:
  std::string Generate(const std::function<void(CContentGeneratorEx&)>& write, TPDFCompliance compliance = ePDF17) {
    document = std::make_unique<COpenDocument>();
    document->SetCompliance(compliance);
    EXPECT_TRUE(document->Create(StreamOf({})));
    resources = Support::ParseValue("<</ExtGState<</Wide<</LW 5>>/Mask<</SMask<<>>>>>>>>");
    const ZEB::CStreamPtr output = StreamOf({});
    {
      CContentGeneratorEx generator(document.get(), resources, output);
      write(generator);
    }
    return Lines(output);
  }

  void SelectFont(CContentGeneratorEx& generator, const std::string& dictionary = EvenFont()) {
    generator.SetFont(CFont::Create(*document, Support::ParseValue(dictionary)));
    generator.SetFontSize(10);
  }

  std::unique_ptr<COpenDocument> document;
  CObjectPtr resources;
};

TEST_F(TrackingGenerator, WritesOnlyWhatDiffers) {
  EXPECT_EQ(Generate([](auto& g) {
              g.SetLineWidth(1);
              g.SetMiterLimit(0.5);
              g.ConcatMatrix({2, 0, 0, 2, 0, 0});
              g.ConcatMatrix({1, 0, 0, 1, 3, 0});
              g.SaveGraphicsState();
              g.SetLineWidth(2);
              g.PaintShading("S");
              g.SetLineCap(1);
              g.RestoreGraphicsState();
              g.SetLineWidth(2);
              g.PaintShading("S");
              g.InvalidateState();
              g.SetLineWidth(1);
              g.PaintShading("S");
              EXPECT_EQ(g.GetCurrentMatrix(), CTransformMatrix(2, 0, 0, 2, 6, 0));
            }),
            "2 0 0 2 6 0 cm|1 M|q|2 w|/S sh|Q|2 w|/S sh|1 w|/S sh|");

  EXPECT_EQ(Generate([](auto& g) {
              g.SetLineWidth(2);
              g.SetExtGState("Wide");
              g.PaintShading("S");
              g.SetLineWidth(1);
              g.ConcatMatrix({2, 0, 0, 2, 0, 0});
              g.SetExtGState("Mask");
            }),
            "/Wide gs|/S sh|2 0 0 2 0 0 cm|1 w|/Mask gs|");

  Generate([](auto& g) {
    for (int level = 0; level < 150; ++level) {
      g.SetLineWidth(level);
      g.SaveGraphicsState();
    }
    g.RestoreGraphicsState();
    EXPECT_EQ(g.GetState().lineWidth, 149);
  });
}

// However deep the nesting, a Q gives the generator back the state that the output returns to.
TEST_F(TrackingGenerator, KnowsTheStateAfterEveryQ) {
  const std::string lines = Generate([](auto& g) {
    for (int level = 1; level <= 101; ++level) {
      g.SetLineWidth(level);
      g.SaveGraphicsState();
    }
    g.RestoreGraphicsState();
    g.SetLineWidth(100);
    g.PaintShading("S");
  });
  EXPECT_THAT(lines, testing::EndsWith("|101 w|q|Q|100 w|/S sh|"));
}

TEST_F(TrackingGenerator, EntersResources) {
  EXPECT_EQ(Generate([&](CContentGeneratorEx& g) {
              g.SetFillAlpha(0.5);
              g.ConcatMatrix({2, 0, 0, 2, 0, 0});
              g.SetFillColorSpace(document->GetDeviceColorSpace(TColorSpaceFamily::ePattern));
              g.SetFillColor({0}, MakeDictionary());
              g.SetStrokeColorSpace(CColorSpace::Create(*document, Support::ParseValue("[/Indexed/DeviceGray 0(a)]")));
              g.DrawXObject(MakeDictionary(), 0, 0, 1, 1);
              g.SetGraphicsStateParameter("SMask", MakeDictionary());
              g.SetGraphicsStateParameter("BM", Support::ParseValue("[/Foo/Multiply]"));
              g.ConcatMatrix({3, 0, 0, 3, 0, 0});
              g.DrawXObject(resources["XObject"]["X3"], 1, 2, 3, 4);
            }),
            "2 0 0 2 0 0 cm|/GS0 gs|/CS1 CS|0 SCN|/Pattern cs|/P2 scn|/X3 Do|/GS4 gs|3 0 0 3 0 0 cm|q|3 0 0 4 1 2 cm|"
            "/X3 Do|Q|");
  EXPECT_EQ(resources["ExtGState"]["GS4"]["BM"].GetName(), "Multiply");

  EXPECT_EQ(resources["ExtGState"]["GS4"]["ca"].GetRealValue(), 0.5);
  // A space chosen while the colour is unknown is written without an scn that would lack its operands.
  EXPECT_EQ(Generate([&](CContentGeneratorEx& g) {
              g.InvalidateState();
              g.SetFillColorSpace(CColorSpace::Create(*document, Support::ParseValue("[/Indexed/DeviceGray 0(a)]")));
              g.Rectangle(0, 0, 1, 1);
            }),
            "/CS0 cs|0 0 1 1 re|n|");
}

TEST_F(TrackingGenerator, TakesTheDashOfAnExtGStateEntry) {
  const std::string sixteen = "[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 ]";
  EXPECT_EQ(Generate([](auto& g) {
              g.SetGraphicsStateParameter(
                  "D", Support::ParseValue("[[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20] 1]"));
              g.PaintShading("S");
              g.SetGraphicsStateParameter("D", Support::ParseValue("[/None 2]"));
              g.PaintShading("S");
              g.SetGraphicsStateParameter("D", Support::ParseValue("7"));
              g.PaintShading("S");
              g.SetGraphicsStateParameter("D", Support::ParseValue("[[] 0]"));
              g.PaintShading("S");
            }),
            sixteen + " 1 d|/S sh|" + sixteen + " 2 d|/S sh|/S sh|[] 0 d|/S sh|");
}

TEST_F(TrackingGenerator, StatesTheLengthOfInlineImagesForPdf2Only) {
  const auto write = [](auto& g) { g.WriteInlineImage(MakeDictionary({{"L", MakeInteger(9)}}), StreamOf("abc")); };
  EXPECT_EQ(Generate(write), "BI|ID|abc|EI|");
  EXPECT_EQ(Generate(write, ePDF20), "BI|/L 3|ID|abc|EI|");
}

TEST_F(TrackingGenerator, PositionsTextWithTheShortestOperator) {
  EXPECT_EQ(Generate([&](CContentGeneratorEx& g) {
              SelectFont(g);
              for (const double y : {700, 686, 672, 672}) {
                g.SetTextPosition(100, y);
                g.ShowText("a");
              }
              g.ShowTextArray(std::array{TOperand::FromString("AB"), TOperand::FromReal(-250)});
              EXPECT_EQ(g.GetState().textMatrix.e, 117.5);
              g.ConcatMatrix({2, 0, 0, 2, 0, 0});
              g.ShowText("b");
              g.ShowText("c");
              g.SetTextMatrix({0, 2, -2, 0, 0, 0});
              g.ShowText("d");
              g.MoveTextPosition(4, 6);
              g.ShowText("e");
              g.MoveTextLine(1, 1);
              g.ShowText("f");
            }),
            "/F0 10 Tf|BT|100 700 Td|(a) Tj|0 -14 TD|(a) Tj|T*|(a) Tj|0 0 Td|(a) Tj|[(AB)-250] TJ|ET|2 0 0 2 0 0 cm|BT|"
            "1 0 0 1 117.5 672 Tm|(b) Tj|(c) Tj|0 2 -2 0 0 0 Tm|(d) Tj|3 -2 Td|(e) Tj|1 1 Td|(f) Tj|ET|");

  // Without a font the pen's advance is unknown, so going back to the start of the line takes a Td.
  EXPECT_EQ(Generate([](CContentGeneratorEx& g) {
              for (const std::string_view text : {"a", "b"}) {
                g.SetTextPosition(10, 10);
                g.ShowText(text);
              }
            }),
            "BT|10 10 Td|(a) Tj|0 0 Td|(b) Tj|ET|");
  // A line matrix without an inverse cannot take a move in user space into its own: the position is set whole.
  EXPECT_THAT(Generate([&](CContentGeneratorEx& g) {
                SelectFont(g);
                g.SetTextMatrix({1, 1, 1, 1, 0, 0});
                g.ShowText("a");
                g.SetTextMatrix({1, 1, 1, 1, 5, 0});
                g.ShowText("b");
              }),
              testing::EndsWith("|1 1 1 1 5 0 Tm|(b) Tj|ET|"));

  const auto farAway = [](auto& g) {
    g.SetTextPosition(40000, 0);
    g.ShowText("a");
  };
  EXPECT_EQ(Generate(farAway, ePDFA2b), "BT|40000 0 Td|(a) Tj|ET|");
  // PDF/A-1 holds reals to 32767: a number beyond is written as the nearest integer, reported where that moves it,
  // and clipped only beyond the integers.
  EXPECT_EQ(Generate(farAway, ePDFA1b), "BT|1 0 0 1 40000 0 Tm|(a) Tj|ET|");
  EXPECT_THAT(document->Codes(), testing::IsEmpty());
  const auto fraction = [](auto& g) {
    g.SetTextPosition(40000.25, 3e9);
    g.ShowText("a");
  };
  EXPECT_EQ(Generate(fraction, ePDFA1b), "BT|1 0 0 1 40000 2147483647 Tm|(a) Tj|ET|");
  EXPECT_THAT(document->Codes(), ElementsAre(PDF_W_NUMBERVAL, PDF_W_NUMBERVAL2));
}

// Beyond the reals of PDF/A-1 a horizontal scaling is written in whole percents, which moves nothing that shows: a
// whole percent, or one that text over a wide box asks for, is not reported as a clipped number. Beyond the integers
// it is clipped, and that is reported.
TEST_F(TrackingGenerator, WritesAWideScalingInWholePercents) {
  const auto showScaled = [](double scaling) {
    return [scaling](auto& g) {
      g.SetHorizontalScaling(scaling);
      g.SetTextPosition(0, 0);
      g.ShowText("a");
    };
  };
  for (const auto& [scaling, part1, part2] : {std::tuple{512.05, "51205 Tz", "51205 Tz"},
                                              {599.0000123, "59900 Tz", "59900.00123 Tz"},
                                              {-400.004, "-40000 Tz", "-40000.4 Tz"},
                                              {3.2767, "327.67 Tz", "327.67 Tz"}}) {
    EXPECT_THAT(Generate(showScaled(scaling), ePDFA1b), testing::StartsWith(std::string(part1) + "|BT|")) << scaling;
    EXPECT_THAT(document->Codes(), testing::IsEmpty()) << scaling;
    EXPECT_THAT(Generate(showScaled(scaling), ePDFA2b), testing::StartsWith(std::string(part2) + "|BT|")) << scaling;
  }
  EXPECT_THAT(Generate(showScaled(3e7), ePDFA1b), testing::StartsWith("2147483647 Tz|BT|"));
  EXPECT_THAT(document->Codes(), ElementsAre(PDF_W_NUMBERVAL2));
}

// A predefined CMap answers a one-byte code that it lacks with 0xFFFFFFFF, its own CMaps with 0xFFFF: either way the
// code takes two bytes, so copied Identity-H text is measured one CID per two bytes.
TEST_F(TrackingGenerator, MeasuresCopiedTextByItsCodes) {
  Generate([&](CContentGeneratorEx& g) {
    SelectFont(g, CompositeFont("/Identity-H"));
    g.SetTextPosition(0, 0);
    g.ShowText(std::string_view("\0\1\0\2", 4));
    EXPECT_EQ(g.GetState().textMatrix.e, 12.5);
  });
}

TEST_F(TrackingGenerator, EncodesNewText) {
  const auto show = [&](const std::string& font, std::u16string_view text, bool complete,
                        std::vector<double> advances = {}, TTextKind kind = TTextKind::Unicode) {
    const std::string content = Generate(
        [&](CContentGeneratorEx& g) {
          SelectFont(g, font);
          EXPECT_EQ(g.ShowTextUnicode(text, advances, kind), complete);
        },
        ePDFA2b);
    const size_t start = content.find("BT|") + 3;
    return content.substr(start, content.rfind("|ET") - start);
  };
  EXPECT_EQ(show(EvenFont(), u"AB\u20AC", true), "<414280> Tj");
  EXPECT_EQ(show(EvenFont(), u"AB\u4E2D", false), "<414295> Tj");
  EXPECT_EQ(show(EvenFont(), u"AB\u0080", true, {}, TTextKind::Codes), "<414280> Tj");
  EXPECT_EQ(show(EvenFont(), u"AB", true, {5, 5}), "[(AB)] TJ");
  EXPECT_EQ(show(EvenFont(), u"AB", true, {4, 5}), "[(A)100(B)] TJ");
  EXPECT_EQ(show(CompositeFont("/90ms-RKSJ-H"), u"\u4E9C", true), "<889F> Tj");
  EXPECT_EQ(show(CompositeFont("/Identity-H"), u"\u0102", true, {}, TTextKind::Codes), "<0102> Tj");

  const std::string onlyLetters = EvenFont("/Encoding<</Differences[32/A 63/B 183/C]>>");
  EXPECT_EQ(show(onlyLetters, u"x\u4E2Dy", false), "[(x)-499(y)] TJ");

  // A CID that the CMap cannot encode is not shown, so it does not move the pen: the next glyph keeps its place.
  const std::string shiftJis = CompositeFont("/90ms-RKSJ-H");
  EXPECT_EQ(show(shiftJis, u"\u00E7\u2328\u00E7", false, {10, 10, 10}, TTextKind::Codes), "[( )-999( )] TJ");
  // An adjustment too large for an integer is written as the largest one.
  EXPECT_EQ(show(EvenFont(), u"AB", true, {5, 1e12}), "[(AB)-2147483648] TJ");
}

// ISO 19005-2, 6.1.13 allows no string of more than 32767 bytes: a longer run goes on in a second string, which cuts
// no code in two, and the pen ends where one string would have left it.
TEST_F(TrackingGenerator, ShowsALongRunInStringsThatPdfAAllows) {
  const std::u16string text(20000, u'\u0102');
  std::vector<double> advances(text.size());
  const auto show = [&](bool spaced, double& end) {
    return Generate(
        [&](CContentGeneratorEx& g) {
          SelectFont(g, CompositeFont("/Identity-H"));
          g.MeasureTextRun(text, advances, TTextKind::Codes);
          g.SetTextPosition(0, 0);
          EXPECT_TRUE(g.ShowTextUnicode(text, spaced ? advances : std::vector<double>(), TTextKind::Codes));
          end = g.GetState().textMatrix.e;
        },
        ePDFA2b);
  };
  const auto codes = [](size_t count) {
    std::string hex;
    for (size_t i = 0; i < count; ++i) hex += "0102";
    return hex;
  };
  const std::pair<bool, std::string> cases[] = {{false, "|<" + codes(16383) + "> Tj|<" + codes(3617) + "> Tj|ET"},
                                                {true, "|[<" + codes(16383) + ">0<" + codes(3617) + ">] TJ|ET"}};
  for (const auto& [spaced, expected] : cases) {
    double end = 0;
    EXPECT_THAT(show(spaced, end), HasSubstr(expected)) << spaced;
    EXPECT_DOUBLE_EQ(end, std::accumulate(advances.begin(), advances.end(), 0.0)) << spaced;
  }
}

// Makes the members of a family that take two bytes from the installed face.
struct CInstalledMembers : CCompoundFont::IMaker {
  explicit CInstalledMembers(CDocument& document) : document(document) {}
  CFont* CreateCompositeMember(const ZEB::CStreamPtr&, std::u16string_view name, std::string_view cmapName) override {
    return document.CreateInstalledFont(name, cmapName);
  }
  bool CompleteSimpleFont(CFont&) override { return false; }
  CDocument& document;
};

TEST_F(TrackingGenerator, ShowsEachCodePageInAFontOfItsOwn) {
  constexpr std::string_view kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::unique_ptr<CInstalledMembers> maker;
  double width = 0;
  const std::string content = Generate(
      [&](CContentGeneratorEx& g) {
        maker = std::make_unique<CInstalledMembers>(*document);
        CFont* western = document->CreateInstalledFont(u"DejaVuSans", "WinAnsiEncoding");
        ASSERT_TRUE(western);
        const auto face = ZEB::MakeObject<ZEB::CFileStream>(kFace, ZEB::OpenMode::Read);
        CCompoundFont::Attach(*western, 1252, *document, *maker, face, u"DejaVuSans", CFontProgram::Create(*face));
        g.SetFont(western);
        g.SetFontSize(10);
        width = g.GetTextWidth(u"a \u0416");
        EXPECT_EQ(g.GetState().font->GetCodePage(), 1251);
        g.SetFont(western);
        EXPECT_TRUE(g.ShowTextUnicode(u"a \u0416b\u0531 c"));
      },
      ePDFA2b);
  // Zhe is 0xC6 in Windows-1251. Armenian is in no code page and takes the face's glyph index; a space after it is
  // Western again.
  EXPECT_THAT(content, testing::MatchesRegex("/F0 10 Tf\\|BT\\|\\(a \\) Tj\\|/F1 10 Tf\\|<C662> Tj\\|"
                                             "/F2 10 Tf\\|<[0-9A-F]{4}> Tj\\|/F0 10 Tf\\|\\( c\\) Tj\\|ET\\|"));
  EXPECT_GT(width, 0);
}

TEST(EmbeddedProgram, DecidesWhichCodesCanBeShown) {
  CPdfBuilder pdf;
  const std::string program = pdf.AddStream("", Support::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  pdf.AddPage({}, "/Font<</F " +
                      pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/F/FirstChar 32/LastChar 255/FontDescriptor<<"
                              "/Type/FontDescriptor/FontName/F/Flags 32/FontFile2 " +
                              program + ">>/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[66/uni4E2D]>>>>") +
                      ">>");
  COpenDocument document(pdf);
  const CObjectPtr resources = document.GetPageTree()->GetPage(1)["Resources"];
  CFont* font = CFont::Create(document, resources["Font"]["F"]);
  ASSERT_TRUE(font);
  const ZEB::CStreamPtr output = StreamOf({});
  {
    CContentGeneratorEx generator(&document, resources, output);
    generator.SetFont(font);
    generator.SetFontSize(10);
    // The encoding has a code for the character, but the face has no glyph: the bullet takes its place.
    EXPECT_FALSE(generator.ShowTextUnicode(u"A\u4E2D"));
  }
  EXPECT_EQ(Lines(output), "/F 10 Tf|BT|<4195> Tj|ET|");
  EXPECT_EQ(std::ranges::count(font->GetFontProgramFromDescriptor()->GetGlyphUsage(), 1), 2);
  // Codes are shown as they are, not as the Unicode value of the glyph of that number.
  const ZEB::CStreamPtr codes = StreamOf({});
  {
    CContentGeneratorEx generator(&document, resources, codes);
    generator.SetFont(font);
    generator.SetFontSize(10);
    EXPECT_TRUE(generator.ShowTextUnicode(u"AC", {}, TTextKind::Codes));
  }
  EXPECT_EQ(Lines(codes), "/F 10 Tf|BT|(AC) Tj|ET|");
}

TEST_F(TrackingGenerator, KeepsTheRoundingOfMovesFromAddingUp) {
  constexpr double kScale = 1000;
  constexpr int kMoves = 400;
  const std::string content = Generate([&](CContentGeneratorEx& g) {
    SelectFont(g);
    for (int i = 0; i <= kMoves; ++i) {
      g.SetTextMatrix({kScale, 0, 0, kScale, 50 + i * 1.23456789, 400 + (i % 2) * 0.33333333});
      g.ShowText("a");
    }
  });
  // Where a reader of the content puts the last glyph.
  double x = 0;
  double y = 0;
  std::istringstream lines(content);
  for (std::string line; std::getline(lines, line, '|');) {
    double a, b, c, d, e, f;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf Tm", &a, &b, &c, &d, &e, &f) == 6) {
      x = e;
      y = f;
    } else if (std::sscanf(line.c_str(), "%lf %lf Td", &a, &b) == 2) {
      x += a * kScale;
      y += b * kScale;
    }
  }
  EXPECT_NEAR(x, 50 + kMoves * 1.23456789, 1e-3);
  EXPECT_NEAR(y, 400, 1e-3);
}

TEST_F(TrackingGenerator, MeasuresNewText) {
  EXPECT_EQ(Generate([&](CContentGeneratorEx& g) {
              SelectFont(g);
              g.SetWordSpacing(2);
              g.SetHorizontalScaling(0.5);
              std::array<double, 3> advances;
              EXPECT_FALSE(g.MeasureText(u"a \u4E2D", advances));
              EXPECT_THAT(advances, ElementsAre(2.5, 3.5, 2.5));
              EXPECT_EQ(g.GetTextWidth(u"a b"), 8.5);
              EXPECT_EQ(g.GetTextWidth(u""), 0);
            }),
            "");
}

}  // namespace
}  // namespace PDF
