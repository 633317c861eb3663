// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/content_fixture.h"
#include "pdf/content/parser/caching_reader.h"
#include "pdf/content/parser/char_proc_parser.h"
#include "pdf/content/save_restore_checker.h"
#include "streams/filters/flate.h"

namespace PDF {
namespace {

using namespace std::string_literals;

std::string Repeat(std::string_view text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// Notes the callbacks that it receives, each with a semicolon behind it.
struct CRecordingParser : CContentParser {
  using CContentParser::CContentParser;

  template <class... Args>
  void Note(std::string_view format, const Args&... args) {
    calls += ZEB::FormatA(format, args...) + ';';
  }

  void MoveTo(double x, double y) override { Note("m %f %f", x, y); }
  void LineTo(double x, double y) override { Note("l %f %f", x, y); }
  void CurveTo(double a, double b, double c, double d, double e, double f) override {
    Note("c %f %f %f %f %f %f", a, b, c, d, e, f);
  }
  void Rectangle(double x, double y, double w, double h) override { Note("re %f %f %f %f", x, y, w, h); }
  void ClosePath() override { Note("h"); }
  void Clip() override { Note("W"); }
  void SetFillRule(TFillRule rule) override { calls += rule == TFillRule::EvenOdd ? "*" : ""; }
  void StrokePath() override { Note("S"); }
  void FillPath() override { Note("f"); }
  void FillStrokePath() override { Note("B"); }
  void EndPath() override { Note("n"); }
  void SetLineWidth(double width) override { Note("w %f", width); }
  void SetLineCap(int cap) override { Note("J %d", cap); }
  void SetFlatness(double flatness) override { Note("i %f", flatness); }
  void SetDash(std::span<const double> lengths, double phase) override { Note("d %d %f", lengths.size(), phase); }
  void PaintShading(std::string_view name) override { Note("sh %s", name); }
  void SetFillColor(const DOC::CColor& color, TPatternName pattern) override {
    Note("sc %d%s", color.GetCount(), pattern.value_or(""));
    CContentParser::SetFillColor(color, pattern);
  }
  void ShowString(std::string_view bytes) override {
    Note("%s@%f,%f", bytes, GetState().textMatrix.e, GetState().textMatrix.f);
    CContentParser::ShowString(bytes);
  }
  void MarkPoint(std::string_view tag, TOperands properties) override {
    Note("DP %s %d", tag, OperandsToObject(this, properties).GetSize());
  }
  void InlineImage(const CObjectPtr& image) override {
    calls += "BI " + TextOf(image.GetStream()) + ';';
    lastImage = image;
  }

  std::string calls;
  CObjectPtr lastImage;
};

std::string MakeDocument() {
  CPdfBuilder pdf;
  const std::string self = pdf.Reserve();
  pdf.Set(self, CPdfBuilder::Stream("/Subtype/Form/BBox[0 0 1 1]", "/Self Do 0 0 1 1 re f"));
  const std::string font = pdf.Add(EvenFont());
  std::string deep = AddForm(pdf, "0 0 1 1 re f");
  for (int i = 0; i < 100; ++i) deep = AddForm(pdf, "/X Do", "/Resources<</XObject<</X " + deep + ">>>>");
  // A CMap of codes of one and three bytes: <20> selects CID 3, <E38081> CID 1.
  const std::string utf8 = pdf.AddStream("/Type/CMap",
                                         "2 begincodespacerange <00> <7F> <E08080> <EFBFBF> endcodespacerange "
                                         "2 begincidchar <20> 3 <E38081> 1 endcidchar");
  pdf.AddPage({}, AddOptionalContent(pdf) + "/Font<</F " + font + "/H" + CompositeFont("/Identity-H") + "/V" +
                      CompositeFont("/Identity-V") + "/J" + CompositeFont("/90ms-RKSJ-H") + "/U" + CompositeFont(utf8) +
                      ">>/ColorSpace<</RGB2/DeviceRGB/PCS[/Pattern/DeviceRGB]/Lab[/Lab<</WhitePoint[1 1 1]"
                      "/Range[10 20 -5 5]>>]>>/Pattern<</C<</PaintType 1>>/U<</PaintType 2>>>>"
                      "/ExtGState<</Both<</TR/Identity/TR2/Default>>/TR<</TR/Identity>>"
                      "/G<</LW 3/D[[1 2]4]/BM[/Foo/Multiply]/ca 0.5/TR/Identity/SMask<</S/Alpha>>/Font[" +
                      font + " 9]>>/NoMask<</SMask/None/BM/Compatible>>>>/XObject<</Self " + self + "/Empty " +
                      AddForm(pdf, "") + "/Blank " + AddForm(pdf, "q Q") + "/Faulty " + AddForm(pdf, "1 sc") +
                      "/Deep " + deep + "/Doubling " + AddDoublingForms(pdf, 40, "0 0 1 1 re f") + "/Untyped " +
                      pdf.AddStream("/Width 1", "a") + ">>");
  return pdf.Build();
}

class ContentParser : public testing::Test {
 protected:
  CRecordingParser& Parse(const ZEB::CStreamPtr& content, bool checkNumbers = false) {
    document.Clear();
    parser = std::make_unique<CRecordingParser>(document, content);
    parser->SetNumberChecks(checkNumbers);
    CParserContext context(&document, document.GetPage(1).GetResources());
    EXPECT_TRUE(parser->Parse(&context));
    return *parser;
  }
  CRecordingParser& Parse(std::string_view content, bool checkNumbers = false) {
    return Parse(StreamOf(content), checkNumbers);
  }

  struct CCase {
    std::string content;
    std::string calls;
    TCodes codes = {};
  };

  void Check(std::initializer_list<CCase> cases) {
    for (const CCase& row : cases) {
      SCOPED_TRACE(row.content.substr(0, 120));
      EXPECT_EQ(Parse(row.content).calls, row.calls);
      EXPECT_EQ(document.Codes(), row.codes);
    }
  }

  COpenDocument document{MakeDocument()};
  std::unique_ptr<CRecordingParser> parser;
};

TEST_F(ContentParser, ChecksOperandsAndGoesOn) {
  Check({
      {"", ""},
      {"1 2 3 m n", "m 2 3;n;", {PDF_E_OPERANDS}},
      {"1 2 } 3 w", "w 3;", {PDF_E_OPERATOR}},
      {"1 BD 3 w", "w 3;", {PDF_E_TOKEN}},
      {"1 0 R m n", "m 1 0;n;", {PDF_E_OPERATOR}},
      {"obj endobj stream endstream xref trailer startxref 2 w", "w 2;", TCodes(7, PDF_E_OPERATOR)},
      {"1 2 I 3 w", "w 3;", {PDF_E_OPERATOR}},
      {"EI ID", "", {PDF_E_OPERATOR, PDF_E_OPERATOR}},
      {Repeat("1 ", 20481) + "3 w", "w 3;", {PDF_E_OPNDSTACK}},
      {"1 2 m 7 l c re S", "m 1 2;l 1 2;c 1 2 1 2 1 2;re 1 2 0 0;S;", {PDF_E_OPERANDS, PDF_E_OPERANDS, PDF_E_OPERANDS}},
      // Readers leave out an operator that has something else where a number belongs.
      {"(x) 2 3 4 re /N 3 l 1 2 3 4 5 true c 0 0 m f", "m 0 0;f;", {PDF_E_OPERANDS, PDF_E_OPERANDS, PDF_E_OPERANDS}},
      {"/N 0 1 rg 1 2(a)0 0 0 cm null w /Y J 5 w",
       "w 5;",
       {PDF_E_OPERANDS, PDF_E_OPERANDS, PDF_E_OPERANDS, PDF_E_OPERANDS}},
      {"BT/F(x)Tf/F/G Tf/F 10 Tf(a)1 Td 1(b)(c)\" 0 0(d)\" ET",
       "d@0,0;",
       {PDF_E_OPERANDS, PDF_E_OPERANDS, PDF_E_OPERANDS, PDF_E_OPERANDS}},
      {"/RGB2 cs (x) 0 1 sc /N 0 1 sc 0 0 1 sc /PCS cs 1 (x) 1/U scn 1 2 3/U scn [3](x)d [3]2 d",
       "sc 3;sc 3U;d 1 2;",
       {PDF_E_OPERANDS, PDF_E_OPERANDS, PDF_E_OPERANDS, PDF_E_OPERANDS}},
      {"2 J 3 J -1 J 1.9 J", "J 2;J 1;", {PDF_E_OPNDVALUE, PDF_E_OPNDVALUE}},
      {"-1 w 150 i", "w 0;i 100;", {PDF_E_OPNDVALUE, PDF_E_OPNDVALUE}},
      {"3 d [" + Repeat("1 ", 16) + "]2 d[" + Repeat("1 ", 17) + "]2 d 1 2 d",
       "d 0 3;d 16 2;",
       {PDF_E_OPNDVALUE, PDF_E_OPNDARRAY}},
      // An array within is one element, whatever it holds; a bracket that closes nothing is one of its own.
      {"[" + Repeat("1 ", 15) + "[1 1 1 1]]2 d[" + Repeat("1 ", 16) + ">>]2 d", "d 16 2;", {PDF_E_OPNDVALUE}},
      {"(a) gs 1 Do BT 1 Tj (a) TJ ET", "", {PDF_E_OPNDNAME, PDF_E_OPNDNAME, PDF_E_OPNDSTRING, PDF_E_OPNDARRAY}},
      {"/T 5 BDC", "", {PDF_E_OPNDDICT, PDF_E_OPNDNAME}},
      {"<</A 1>> DP", "", {PDF_E_OPNDSTACK}},
      {"/T<</A[1<</B null>>]/C(x)>>DP /U MP", "DP T 2;DP U 0;"},
      {"/T<</A 1 2>>DP", "DP T 0;", {PDF_E_OPERATOR}},
      {"/T<</A" + Repeat("[", 5000) + Repeat("]", 5000) + ">>DP", "DP T 0;", {PDF_E_OPERATOR}},
      {"BT/F 10 Tf[(a)[1000 1000](b)]TJ ET", "a@0,0;b@5,0;", {PDF_E_OPNDSTRING}},
      {"BT/F 10 Tf(a)(b)]TJ ET", "a@0,0;b@5,0;", {PDF_E_OPNDSTACK}},
      {"q q Q Q Q", "", {PDF_E_GSUF}},
      {"/No gs/No cs 1 sc", "", {PDF_E_UNKGS, PDF_E_UNKCOLORSPACE, PDF_E_OPERANDS}},
      {"/PCS cs/C scn 1 2 3/U scn/No scn 1/U scn", "sc 0C;sc 3U;sc 0No;", {PDF_E_UNKPAT, PDF_E_OPERANDS}},
  });
}

// An operand that must be a small integer is reported with the value that it reads as: a real truncated, and one
// beyond the integers, which has no truncated value, by the digits of the real it is, up to the largest real.
TEST_F(ContentParser, ReportsAnOperandOutOfRangeAsItReads) {
  const struct {
    std::string content;
    std::u16string message;
  } cases[] = {
      {"8 Tr", u"The value 8 of an operand is out of range."},
      {"9.5 Tr", u"The value 9 of an operand is out of range."},
      {"-9223372036854775808 J", u"The value -9223372036854775808 of an operand is out of range."},
      {"1" + std::string(40, '0') + " Tr",
       u"The value 1" + std::u16string(40, u'0') + u" of an operand is out of range."},
      {"-1" + std::string(40, '0') + " j",
       u"The value -1" + std::u16string(40, u'0') + u" of an operand is out of range."},
      {"9300000000000000000 Tr", u"The value 9300000000000000000 of an operand is out of range."},
      {"1" + std::string(400, '0') + " Tr",
       u"The value 17976931348623157" + std::u16string(292, u'0') + u" of an operand is out of range."},
  };
  for (const auto& [content, message] : cases) {
    SCOPED_TRACE(content);
    EXPECT_EQ(Parse(content).calls, "");
    ASSERT_EQ(document.Codes(), TCodes{PDF_E_OPNDVALUE});
    EXPECT_EQ(document.Errors()[0]->GetMessage(), message);
  }
}

// Content can open far more levels of q than memory holds: those beyond the limit are reported once, save nothing,
// and their Q restores nothing, while the levels kept still restore what they saved.
TEST_F(ContentParser, KeepsNoMoreLevelsOfSavedStateThanItsLimit) {
  struct CDepthParser : CContentParser {
    using CContentParser::CContentParser;
    void SaveGraphicsState() override {
      CContentParser::SaveGraphicsState();
      deepest = std::max(deepest, GetSavedStates().size());
    }
    void StrokePath() override { widths += ZEB::FormatA("%f;", GetState().lineWidth); }
    size_t deepest = 0;
    std::string widths;
  };
  const int kept = static_cast<int>(CContentParser::kMaxSaveLevels);
  const std::string stroke = " 0 0 m 1 1 l S ";
  const std::string content = Repeat("q ", kept - 1) + "2 w q 3 w q 4 w q 5 w" + stroke + "Q" + stroke + "Q" + stroke +
                              "Q" + stroke + Repeat("Q ", kept - 1) + stroke + "q 6 w Q" + stroke;
  document.Clear();
  CDepthParser depth(document, StreamOf(content));
  CParserContext context(&document, document.GetPage(1).GetResources());
  ASSERT_TRUE(depth.Parse(&context));
  EXPECT_EQ(depth.deepest, CContentParser::kMaxSaveLevels);
  // The two levels past the limit restore nothing; the one kept restores 2, and the outermost 1.
  EXPECT_EQ(depth.widths, "5;5;5;2;1;1;");
  EXPECT_EQ(document.Codes(), TCodes{PDF_E_GSSTACK});
}

// The limit holds for the content of a page and the forms that it draws together: a form drawn from deep inside the
// page keeps only the levels left, and once it ends, the page's levels pair with their own Q again.
TEST(NestedParser, SharesTheLimitOfSavedStatesWithTheContentThatDrawsIt) {
  struct CParser : CContentParser {
    CParser(CDocument& owner, const ZEB::CStreamPtr& content, std::string& strokes)
        : CContentParser(owner, content), widths(strokes) {}
    std::unique_ptr<CContentParser> CreateParser(CDocument& owner, const ZEB::CStreamPtr& content, const CRect&,
                                                 int) override {
      return std::make_unique<CParser>(owner, content, widths);
    }
    void StrokePath() override { widths += ZEB::FormatA("%f;", GetState().lineWidth); }
    std::string& widths;
  };
  const int kept = static_cast<int>(CContentParser::kMaxSaveLevels);
  const std::string stroke = " 0 0 m 1 1 l S ";
  CPdfBuilder pdf;
  const std::string form = AddForm(pdf, "q 3 w q 4 w" + stroke + "Q" + stroke + "Q" + stroke);
  pdf.AddPage(Repeat("q ", kept - 1) + "2 w /X Do" + stroke + "q 5 w Q" + stroke + Repeat("Q ", kept - 1) + stroke,
              "/XObject<</X " + form + ">>");
  COpenDocument document(pdf);
  const CPage page = document.GetPage(1);
  CParserContext context(&document, page.GetResources());
  std::string widths;
  CParser parser(document, page.GetContents(), widths);
  ASSERT_TRUE(parser.Parse(&context));
  // The form's inner level lies past the limit and restores nothing; its outer one restores the 2 of the page.
  EXPECT_EQ(widths, "4;4;2;2;2;1;");
  EXPECT_EQ(document.Codes(), TCodes{PDF_E_GSSTACK});
}

// Levels that a parse has left open when it ended leave the limit to the content parsed after it.
TEST_F(ContentParser, KeepsNoLevelsOfTheLimitOnceItsParseHasEnded) {
  CRecordingParser unbalanced(document, StreamOf(Repeat("q ", static_cast<int>(CContentParser::kMaxSaveLevels))));
  CParserContext context(&document, document.GetPage(1).GetResources());
  ASSERT_TRUE(unbalanced.Parse(&context));
  EXPECT_EQ(Parse("q 3 w q 4 w Q Q").calls, "w 3;w 4;");
  EXPECT_EQ(document.Codes(), TCodes{});
}

// A name ends at a NUL, as a key of the resources does, so that the resource is found.
TEST_F(ContentParser, EndsANameAtANul) {
  Check({
      {"/G#00x gs /RGB2#00 cs 0 1 0 sc", "w 3;d 2 4;sc 3;"},
      {"BT/F#001 10 Tf(a)Tj ET /Tag#00 MP", "a@0,0;DP Tag 0;"},
  });
}

// PDF/A takes signs without a digit for an invalid token, readers for 0; the rest of the stream stays.
TEST_F(ContentParser, ReadsABareSignAsZeroAndGoesOn) {
  document.GetFile()->SetCompliance(ePDFA2b, StructureChecks::On);
  Check({
      {"BT/F 10 Tf[(a)-(b)]TJ ET", "a@0,0;b@5,0;", {PDF_E_TOKEN}},
      {"- 2 m + -- l n", "m 0 2;l 0 0;n;", {PDF_E_TOKEN, PDF_E_TOKEN, PDF_E_TOKEN}},
      // Inside an array or a dictionary, too, it keeps its place.
      {"[3 - 2] 0 d /T<</MCID - /A 1>>DP", "d 3 0;DP T 2;", {PDF_E_TOKEN, PDF_E_TOKEN}},
  });
}

// A number has no exponent (ISO 32000-1, 7.3.3): one that runs on into letters is a word that no operator takes, as
// readers and validators read it, and the operands before it go with it. A second point or a sign is passed over as
// before, and reported, since readers draw the content otherwise.
TEST_F(ContentParser, TakesANumberThatRunsOnIntoLettersForAWord) {
  Check({
      {"0 0 m 4e2 0 l 5 5 l n", "m 0 0;l 0 0;l 5 5;n;", {PDF_E_OPERATOR, PDF_E_OPERANDS}},
      {"1E5 w 2 w 12abc 3 w", "w 2;w 3;", {PDF_E_OPERATOR, PDF_E_OPERANDS, PDF_E_OPERATOR}},
      {"BT/F 10 Tf[(a)1e3(b)]TJ ET", "a@0,0;b@5,0;", {PDF_E_OPERATOR, PDF_E_OPNDSTRING}},
      {"1.5.5 w 2-3 w", "w 1.5;w 2;", {PDF_E_TOKEN, PDF_E_TOKEN}},
      // A delimiter ends a number as before; a number run into an operator draws nothing, reported.
      {"[3 1]0 d/T<</MCID 1>>DP 0 0 5 5re 2 w", "d 2 0;DP T 1;w 2;", {PDF_E_OPERATOR}},
  });
}

// Inside an array or dictionary operand only the word or broken token is lost, as readers read the rest of it.
TEST_F(ContentParser, PassesOverABrokenTokenInsideAnOperand) {
  Check({
      {"/T<</Lang(en)<4G>/ActualText(Hello)>>DP", "DP T 2;", {PDF_E_TOKEN}},
      {"/T<</MCID 0 > /ActualText(Hello)>>DP 2 w", "DP T 2;w 2;", {PDF_E_TOKEN}},
      {"/T<</A[1<zz>2]/B 3 zork>>DP", "DP T 2;", {PDF_E_TOKEN, PDF_E_TOKEN}},
      // Where a value belongs, the entries after it are kept.
      {"/T<</Lang<4G>/ActualText(Hello)/MCID 0>>DP", "DP T 2;", {PDF_E_TOKEN}},
      {"/T<</A[1]/B zork/E 1>>DP", "DP T 2;", {PDF_E_TOKEN}},
      {"/T<</C<</D<zz> >>/E 1>>DP", "DP T 2;", {PDF_E_TOKEN}},
      {"BT/F 10 Tf[(a)<4G>(b)]TJ ET", "a@0,0;b@5,0;", {PDF_E_TOKEN, PDF_E_OPNDSTRING}},
      // Outside them the operands before it are lost, as before.
      {"/T<</A 1>> <4G> DP 2 w", "w 2;", {PDF_E_TOKEN, PDF_E_OPERANDS}},
      {"[1 2] zork 3 w", "w 3;", {PDF_E_TOKEN}},
  });
}

TEST_F(ContentParser, RepairsGraphicsObjects) {
  Check({
      {"0 0 m 1 1 2 2 v h 3 3 4 4 v 5 5 6 6 y W* b*", "m 0 0;c 0 0 1 1 2 2;h;c 0 0 3 3 4 4;c 5 5 6 6 6 6;*W;h;*B;"},
      {"1 2 l s", "m 0 0;l 1 2;h;S;", {PDF_E_BEGINPATH}},
      {"h f", "", {PDF_W_BEGINPATH, PDF_I_EMPTYPATH}},
      {"0 0 m 2 w 1 g", "m 0 0;w 2;sc 1;n;", {PDF_I_UNUSEDPATH, PDF_I_UNUSEDPATH}},
      {"ET", "", {PDF_W_GOBJSTATE}},
      {"/F 10 Tf (a) Tj", "a@0,0;", {PDF_E_BEGINTEXT, PDF_E_ENDTEXT}},
      {"BT/F 10 Tf 5 5 Td BT(a)Tj ET", "a@0,0;", {PDF_W_GOBJSTATE}},
      {"BT q Q ET q BT Q ET", "", {PDF_W_GOBJSTATE, PDF_W_GOBJSTATE, PDF_E_GOBJSTATE}},
      // The text matrices are not part of the graphics state: a Q inside the text object leaves the pen where it is.
      {"BT/F 10 Tf 5 5 Td q 1 0 0 rg(a)Tj Q(b)Tj ET", "sc 3;a@5,5;b@10,5;", {PDF_W_GOBJSTATE, PDF_W_GOBJSTATE}},
      {"/F 10 Tf q BT 5 5 Td(a)Tj Q(b)Tj ET", "a@5,5;b@10,5;", {PDF_E_GOBJSTATE}},
      {"BT/F 10 Tf 7 8 Td 0 0 m S(a)Tj ET", "m 0 0;S;a@7,8;", {PDF_E_GOBJSTATE, PDF_E_ENDTEXT, PDF_E_BEGINTEXT}},
      {"BT f/S sh", "sh S;", {PDF_E_GOBJSTATE, PDF_E_ENDTEXT}},
  });
  EXPECT_EQ(document.Errors()[0]->GetMessage(), u"Graphics operator f is not allowed in text object.");

  document.GetFile()->SetCompliance(ePDFA2b, StructureChecks::On);
  Check({{"W 0 0 m W 1 1 l n", "W;m 0 0;W;l 1 1;n;", {SVAL_W_GOBJSTATE, SVAL_W_GOBJSTATE}}});
}

TEST_F(ContentParser, MovesThePen) {
  Check({
      {"BT/F 10 Tf 1 Tc 2 Tw 50 Tz(a b)Tj(c)Tj ET", "a b@0,0;c@10,0;"},
      {"BT/F 10 Tf 2 0 0 2 0 100 Tm 1 -5 TD(a)' 0 0(b)\" T*(c)Tj ET", "a@2,80;b@2,70;c@2,60;"},
      {"BT/H 10 Tf 9 Tw<00010020>Tj(x)Tj(y)Tj ET", "\0\1\0 @0,0;x@12.5,0;y@22.5,0;"s},
      {"BT/V 10 Tf[(ab)500(cd)]TJ ET", "ab@0,0;cd@0,-15;"},
      {"BT/J 10 Tf 9 Tw( \\210\\237)Tj(x)Tj ET", " \x88\x9f@0,0;x@29,0;"},
      {"BT/U 10 Tf 9 Tw<20E38081>Tj(x)Tj ET", " \xE3\x80\x81@0,0;x@21.5,0;"},
      {"BT/Unknown 10 Tf(i)Tj(x)Tj ET", "i@0,0;x@2.22,0;"},
      // Only strings and numbers are elements: an array or a dictionary among them is passed over with all it holds.
      {"BT/F 10 Tf[(a)[(b)1000]/n<</K(c)>>true 100(d)]TJ ET", "a@0,0;d@4,0;", {PDF_E_OPNDSTRING}},
      {"BT/F 10 Tf[[(b)]]TJ(e)Tj ET", "e@0,0;", {PDF_E_OPNDSTRING}},
      {"BT/F 10 Tf[(a)>>(b)]TJ ET", "a@0,0;b@5,0;", {PDF_E_OPNDSTRING}},
      {"BT/F 10 Tf[(a)[(b)>>(c)]>>(d)]TJ ET", "a@0,0;d@5,0;", {PDF_E_OPNDSTRING}},
  });
  for (const char* content : {"BT(a)Tj ET", "BT/F 0 Tf(a)Tj ET", "BT/F 1 Tf()Tj[]TJ ET"}) {
    EXPECT_TRUE(Parse(content).IsNothingPainted()) << content;
  }
}

TEST_F(ContentParser, SkipsHiddenContent) {
  Check({
      {"/OC/off BDC/OC/on BDC 0 0 m f EMC/S sh/No Do BI/W 1/H 1/BPC 8 ID a EI EMC/S sh", "m 0 0;n;sh S;"},
      {"/OC/off BDC" + Repeat("/A BMC ", 60) + Repeat("EMC ", 60) + "/S sh EMC EMC/T sh", "sh T;"},
  });
}

TEST_F(ContentParser, ClampsNumbersWhenAskedTo) {
  EXPECT_EQ(Parse("3000000000 40000 m n", true).calls, "m 2147483647 40000;n;");
  EXPECT_THAT(document.Codes(), ElementsAre(PDF_W_NUMBERVAL2));
  // Reals may lie beyond the integers (ISO 19005-2, 6.1.13); the operators take them clamped all the same.
  EXPECT_EQ(Parse("3000000000.5 -3000000000.5 m n", true).calls, "m 2147483647 -2147483648;n;");
  EXPECT_THAT(document.Codes(), IsEmpty());
  document.GetFile()->SetCompliance(ePDFA1b);
  // PDF/A-1 holds reals to 32767, and integers only to 32 bits (ISO 19005-1, 6.1.12).
  EXPECT_EQ(Parse("-40000.5 32767 m 40000 -40000 l n", true).calls, "m -32767 32767;l 40000 -40000;n;");
  EXPECT_THAT(document.Codes(), ElementsAre(PDF_W_NUMBERVAL));
  EXPECT_EQ(Parse("-3000000000 0 m n", true).calls, "m -2147483648 0;n;");
  EXPECT_THAT(document.Codes(), ElementsAre(PDF_W_NUMBERVAL2));
  EXPECT_EQ(Parse("-40000.5 0 m n").calls, "m -40000.5 0;n;");
  // A negative width is read as 0, and its operand is held to the limits as well.
  EXPECT_EQ(Parse("-40000.5 w 40000.5 w", true).calls, "w 0;w 32767;");
  EXPECT_THAT(document.Codes(), ElementsAre(PDF_E_OPNDVALUE, PDF_W_NUMBERVAL, PDF_W_NUMBERVAL));
}

TEST_F(ContentParser, KeepsTheGraphicsState) {
  const CGraphicsState state = Parse("2 0 0 2 0 0 cm 1 0 0 1 3 4 cm/G gs q/NoMask gs 1 0 0 RG Q").GetState();
  EXPECT_EQ(parser->calls, "w 3;d 2 4;");
  EXPECT_EQ(state.ctm, CTransformMatrix(2, 0, 0, 2, 6, 8));
  EXPECT_EQ(state.blendMode, TBlendMode::Multiply);
  EXPECT_TRUE(state.softMask && state.font && state.fontSize == 9 && state.fill.alpha == 0.5);
  EXPECT_TRUE(Parse("/G gs 2 0 0 2 6 8.000001 cm 0 G").GetState() == state);
  EXPECT_FALSE(Parse("/G gs 2 0 0 2 6 8 cm 1 G").GetState() == state);
  EXPECT_FALSE(Parse("/G gs/NoMask gs").GetState().softMask);
  // TR and TR2 of one dictionary are both kept; a later TR replaces an earlier TR2, and a later state without either
  // keeps them.
  constexpr size_t kTR = 4, kTR2 = 5;
  for (const auto& [content, hasTR, hasTR2] : {std::tuple{"/Both gs", true, true},
                                               {"/Both gs/TR gs", true, false},
                                               {"/Both gs/NoMask gs", true, true},
                                               {"/TR gs/Both gs", true, true}}) {
    const CGraphicsState& functions = Parse(content).GetState();
    EXPECT_EQ(bool(functions.deviceFunctions[kTR]), hasTR) << content;
    EXPECT_EQ(bool(functions.deviceFunctions[kTR2]), hasTR2) << content;
  }

  EXPECT_EQ(Parse("1 0 0 rg/DeviceCMYK cs").GetState().fill.color, (DOC::CColor{0, 0, 0, 1}));
  EXPECT_EQ(Parse("/Lab CS").GetState().stroke.color, (DOC::CColor{0, 10, 0}));
  EXPECT_FALSE(Parse("/PCS cs/C scn/PCS cs").GetState().fill.pattern);
}

TEST_F(ContentParser, FollowsForms) {
  Check({
      {"/No Do/Empty Do/Empty Do", "", {PDF_E_UNKXOBJ, PDF_E_EMPTYXOBJ, PDF_E_EMPTYXOBJ}},
      {"/Self Do/Self Do", "", {PDF_E_RECURXOBJ, PDF_E_RECURXOBJ}},
      {"/Faulty Do 0 0 0 rg/Faulty Do/Faulty Do", "sc 3;", {PDF_E_OPERANDS, PDF_E_OPERANDS}},
      {"/Deep Do", "", {PDF_E_RECURXOBJ}},
      {"/Doubling Do", ""},
  });
  EXPECT_FALSE(parser->IsNothingPainted());
  EXPECT_FALSE(Parse("/Untyped Do").IsNothingPainted());
  EXPECT_TRUE(Parse("/Blank Do").IsNothingPainted());
}

TEST(NestedParser, StartsFromTheStateAtDo) {
  struct CParser : CContentParser {
    using CContentParser::CContentParser;
    std::unique_ptr<CContentParser> CreateParser(CDocument& owner, const ZEB::CStreamPtr& content, const CRect& box,
                                                 int rotation) override {
      return std::make_unique<CParser>(owner, content, box, rotation);
    }
    void SetStructParents(int newKey) override { key = newKey; }
    void FillPath() override {
      const CTransformMatrix& m = GetState().ctm;
      ReportError(PDF_E_FATAL, {{"seen", ZEB::FormatA("%f %f %f %d", m.a, m.e, GetBox().x2, key)}});
    }
    int key = 0;
  };

  CPdfBuilder pdf;
  AddOptionalContent(pdf);
  pdf.AddPage("1 0 0 1 5 0 cm/X Do/X Do/Off Do", "/XObject<</X " +
                                                     AddForm(pdf, "0 0 m f", "/Matrix[2 0 0 2 1 0]/StructParents 7") +
                                                     "/Off " + AddForm(pdf, "0 0 m f", "/OC 4 0 R") + ">>");
  COpenDocument document(pdf);
  const CPage page = document.GetPage(1);
  CParserContext context(&document, page.GetResources());
  CParser parser(document, page.GetContents());
  EXPECT_FALSE(parser.Parse(nullptr));
  EXPECT_TRUE(parser.Parse(&context));
  ASSERT_EQ(document.Errors().size(), 2u);
  EXPECT_EQ(document.Errors()[1]->FindProperty("seen")->GetText(), u"2 6 100 7");

  parser.SetShowAllOptionalContent(true);
  parser.Parse(&context);
  EXPECT_EQ(document.Errors().size(), 5u);
}

std::string Deflate(std::string_view data) {
  const ZEB::CStreamPtr target = StreamOf({});
  ZEB::MakeObject<ZEB::CFlateEncodeFilter>(target)->WriteAll(Support::Bytes(data));
  return TextOf(target);
}

TEST_F(ContentParser, FindsTheEndOfInlineImages) {
  const std::string gray = "BI/W 8/H 1/BPC 8/CS/G";
  const std::string flate = Deflate("abcdefgh");
  Check({
      {gray + " ID a EI 1 w EI 2 w", "BI a EI 1 w;w 2;"},
      {gray + " ID 12345678EI 2 w", "BI 12345678;w 2;"},
      {gray + " ID 12345678xy\nEI 2 w", "BI 12345678;w 2;"},
      {gray + " ID 12345678x y\nEI 2 w", "BI 12345678;w 2;", {PDF_E_OPERANDS}},
      {gray + " ID 123\nEI 2 w 3 w", "BI 123;w 2;w 3;", {PDF_E_IMAGEDATA}},
      {gray + " ID 1234567", "BI 1234567;", {PDF_E_IMAGEDATA, PDF_E_OPERANDS}},
      {gray + " 2 w", "", {PDF_E_OPERANDS, PDF_E_OPERANDS}},
      {gray + "/F/Fl ID " + flate + "\nEI 2 w", "BI " + flate + ";w 2;"},
      {gray + "/F/AHx ID 0011223344556677 > EI 2 w", "BI 0011223344556677 >;w 2;"},
      {gray + "/F[/A85/RL] ID pT\\:Z~>EI 2 w", "BI pT\\:Z~>;w 2;"},
      {gray + "/F/RL ID \7 EI EI  \x80 EI 2 w", "BI \7 EI EI  \x80;w 2;"},
      {gray + "/F/Odd ID abc EI 2 w", "w 2;", {PDF_E_FILTER, PDF_E_OPERANDS}},
      {"BI/W 8 <4G>/H 1/BPC 8/CS/G > ID 12345678 EI 2 w", "BI 12345678;w 2;", {PDF_E_TOKEN, PDF_E_TOKEN}},
      {gray + "/D <4G> ID 12345678 EI 2 w", "BI 12345678;w 2;", {PDF_E_TOKEN}},
      // The one white-space character after ID may be any of them, and what follows it is data.
      {gray + " ID" + std::string(1, '\0') + "\t2345678 EI 2 w", "BI \t2345678;w 2;"},
      {gray + " ID\t\f2345678 EI 2 w", "BI \f2345678;w 2;"},
      {gray + " ID\f 2345678 EI 2 w", "BI  2345678;w 2;"},
      {gray + " ID\r\n2345678 EI 2 w", "BI \n2345678;w 2;"},
      // A later null removes the earlier entry of its key, here the filter.
      {gray + "/F/AHx/F null ID 12345678 EI 2 w", "BI 12345678;w 2;"},
      {"BI/W 1/H 1/BPC 8/ColorSpace/RGB2 ID abc EI", "BI abc;"},
  });
  EXPECT_EQ(parser->lastImage["CS"].GetName(), "RGB2");
  EXPECT_EQ(parser->lastImage.GetGenNumber(), -2);
}

TEST_F(ContentParser, ReadsInlineImagesAcrossTheBlocksOfCompressedContent) {
  std::string content;
  std::string expected;
  uint32_t random = 1;
  for (int size = 1; size < 40000; size = size * 5 / 4 + 1) {
    std::string samples;
    for (int i = 0; i < size; ++i) samples += static_cast<char>((random = random * 1664525 + 1013904223) >> 24);
    for (const std::string& data : {samples, Deflate(samples)}) {
      content += "BI/H 1/BPC 8/W " + std::to_string(size) + (data == samples ? "" : "/F/Fl") + " ID " + data + " EI\n";
      expected += "BI " + data + ';';
    }
  }
  EXPECT_TRUE(Parse(ZEB::MakeObject<ZEB::CFlateDecodeFilter>(StreamOf(Deflate(content)))).calls == expected);
  EXPECT_THAT(document.Codes(), IsEmpty());
}

TEST_F(ContentParser, ReadsGlyphMetrics) {
  enum class Scan { Start, Whole };
  const auto read = [&](std::string_view content, Scan scan = Scan::Start) {
    CCharProcParser glyph(document, StreamOf(content));
    scan == Scan::Start ? glyph.ReadMetrics() : glyph.FindMetrics();
    const CGlyphProcedureMetrics& m = glyph.GetMetrics();
    return ZEB::FormatA("%d %d %d %f %f", m.found, m.colored, m.first, m.wx, m.ury);
  };
  EXPECT_EQ(read("q 10 0 1 2 3 4 d1 20 0 d0"), "1 0 0 10 4");
  EXPECT_EQ(read("20 0 d0"), "1 1 1 20 0");
  EXPECT_EQ(read("0 0 m 20 0 d0"), "0 1 0 0 0");
  EXPECT_EQ(read(""), "0 1 0 0 0");
  // Looking on past the start finds the first metrics after drawing has begun, and only those.
  EXPECT_EQ(read("20 0 d0 0 0 m 30 0 d0", Scan::Whole), "1 1 1 20 0");
  EXPECT_EQ(read("0 0 m 10 0 1 2 3 4 d1 20 0 d0", Scan::Whole), "1 0 0 10 4");
  EXPECT_EQ(read("BT (a) Tj ET /X Do 20 0 d0", Scan::Whole), "1 1 0 20 0");
  EXPECT_EQ(read("0 0 m 10 10 l S", Scan::Whole), "0 1 0 0 0");
}

TEST(CachingReader, RecordsWhatIsRead) {
  const ZEB::CStreamPtr copy = StreamOf({});
  CCachingReader reader(StreamOf("abcdef"), copy);
  std::array<uint8_t, 100> buffer;
  EXPECT_EQ(reader.ReadBlock(buffer), 6u);
  EXPECT_EQ(TextOf(copy), "abcdef");
}

TEST(SaveRestoreChecker, FindsChangesAndBalancesThePage) {
  // Levels past the limit of saved states are closed too.
  const int kBeyondLimit = static_cast<int>(CContentParser::kMaxSaveLevels) + 2;
  const struct {
    std::string content;
    bool changed;
    std::string balanced;
  } cases[] = {
      {"0 g 0 0 10 10 re f BT 5 TL 1 1 Td ET/X Do", false, ""},
      {"1 0 0 1 50 50 cm q Q", true, ""},
      {"0 0 0 rg", true, ""},
      {"0 0 m W n", true, ""},
      // A graphics state, a colour space by a resource name, a gray other than the initial one and a text state all
      // stay in force after the content.
      {"/GS0 gs", true, ""},
      {"/CS0 cs", true, ""},
      {"0.5 g", true, ""},
      {"BT /F0 12 Tf ET", true, ""},
      {"q /GS0 gs 0.5 g 1 Tr Q", false, ""},
      {"q 2 w", false, "q 2 w \nQ\n"},
      {"q 2 w % note", false, "q 2 w % note \nQ\n"},
      {"Q Q q", false, "q\nq\n Q Q q \nQ\n"},
      {Repeat("q ", kBeyondLimit), false, Repeat("q ", kBeyondLimit) + " \n" + Repeat("Q\n", kBeyondLimit)},
  };
  for (const auto& row : cases) {
    CPdfBuilder pdf;
    pdf.AddPage(row.content, "/XObject<</X " + AddForm(pdf, "2 w") + ">>");
    const ZEB::CStreamPtr file = StreamOf(pdf.Build());
    CDocument document;
    ASSERT_TRUE(document.LoadParts(file, {}, FileAccess::Writable));
    const CPage page = document.GetPage(1);
    SCOPED_TRACE(row.content.substr(0, 40));
    EXPECT_EQ(CContentqQChecker::CheckPage(document, page), row.changed);
    EXPECT_EQ(TextOf(GetPageContentStream(page["Contents"])), row.balanced.empty() ? row.content : row.balanced);
  }
}

}  // namespace
}  // namespace PDF
