// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/error_codes.h"
#include "base/format.h"
#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "pdf/content/content_fixture.h"
#include "render/pdfdoc/char_proc_type_parser.h"
#include "render/pdfdoc/content_stream_parser.h"

namespace PDFDOC {
namespace {

using PDF::COpenDocument;
using PDF::CPdfBuilder;
using PDF::StreamOf;
using testing::ElementsAre;
using testing::HasSubstr;

// Notes the callbacks, each with a semicolon behind it. A form's content is run by a nested interpreter, as the
// renderer does.
struct CRecorder : IGraphicsOperators {
  // Formats one callback and adds the semicolon that the expected strings rely on. Everything goes
  // into one string in call order, so a comparison of that string checks both which callbacks came
  // and their sequence.
  template <class... Args>
  void Note(std::string_view format, const Args&... args) {
    calls += ZEB::FormatA(format, args...) + ';';
  }
  // An empty paint gives "-". Otherwise the number of components comes first and then each value,
  // so "1 0" is one component of value 0, while a bare "0" is a paint with no components, as a
  // coloured pattern has.
  static std::string Describe(const CPaint& paint) {
    if (paint.IsEmpty()) return "-";
    std::string text = ZEB::FormatA("%d", paint.color.GetCount());
    for (const double c : paint.color.GetComponents()) text += ZEB::FormatA(" %g", c);
    return text;
  }

  void SaveGraphicsState() override { Note("q"); }
  void RestoreGraphicsState() override { Note("Q"); }
  // Only a and e are noted, enough to tell matrices apart here. An identity matrix is not passed
  // on by the interpreter, so "1 0 0 1 0 0 cm 2 0 0 2 5 5 cm" leaves just "cm 2 5".
  void ConcatMatrix(const CTransformMatrix& m) override { Note("cm %g %g", m.a, m.e); }
  // Tells three kinds of mask apart: a dictionary, a name such as /None, and anything else, which
  // is what arrives when the /SMask entry holds a name that is not understood.
  void SetSoftMask(PDF::CResources&, const PDF::CObjectPtr& mask, const CGraphicsState&) override {
    Note("smask %s", mask.IsDictionary() ? "dict" : mask.IsName() ? "name" : "none");
  }
  // Notes the number of points, the first point, both paints, the line width and whether the path
  // also clips. An asterisk behind the fill marks the even-odd rule. The path is copied as well,
  // so that a test can look at its control points after the run.
  void PaintPath(PDF::CResources&, const ZEB::CPath& path, const CPaint& fill, TFillRule rule, const CPaint& stroke,
                 const CLineStyle& style, bool clip, TFillRule, double, const CCompositingState&, double) override {
    const ZEB::TPathPoint first = path.GetPoint(0);
    Note("path %d@%g,%g fill %s%s stroke %s w %g clip %d", path.GetCount(), first.x, first.y, Describe(fill),
         rule == TFillRule::EvenOdd ? "*" : "", Describe(stroke), style.width, clip);
    lastPath = path;
  }
  // The samples are read during the callback and replace those of the image before, so lastSamples
  // describes only the latest image. Image masks do not touch it.
  void PaintImage(PDF::CResources&, PDF::CImage& image, bool, const CCompositingState&, double,
                  bool isInline) override {
    Note("image %dx%d%s", image.GetWidth(), image.GetHeight(), isInline ? " inline" : "");
    lastSamples = PDF::TextOf(image.GetSampleStream());
  }
  void PaintImageMask(PDF::CResources&, PDF::CImage&, const CPaint& paint, const CCompositingState&, double,
                      bool) override {
    Note("mask %s", Describe(paint));
  }
  // The nested parser reports to this same recorder, so the calls of the form land between those
  // of the page, and it starts from the state at the Do. The document pointer is dereferenced
  // here: a test whose content paints a form must set it first. A nested failure is noted as
  // "stopped" and does not end the outer content.
  void PaintForm(PDF::CResources& resources, const PDF::CObjectPtr& form, const CGraphicsState& state) override {
    Note("form");
    CContentStreamParser nested(*document, form.GetDecodedStream(), PDF::CResources(form["Resources"]), &state,
                                TColored::Yes, {});
    if (!nested.Parse(*this, 0)) Note("stopped");
    (void)resources;
  }
  void PaintGroup(PDF::CResources&, const PDF::CObjectPtr&, const CGraphicsState&, bool, const CCompositingState&,
                  double) override {
    Note("group");
  }
  // Notes 1 when the shading was found and 0 when the resources lack it, since the interpreter
  // makes the call in both cases.
  void PaintShading(PDF::CResources&, const PDF::CObjectPtr& shading, bool, const CCompositingState&, double,
                    double) override {
    Note("sh %d", static_cast<bool>(shading));
  }
  void BeginText(bool) override { Note("BT"); }
  void EndText() override { Note("ET"); }
  void PaintText(PDF::CResources&, const CGraphicsState&, PDF::TOperands elements, const CTransformMatrix& tm,
                 const CTextState& text, const CPaint& fill, const CPaint& stroke, const CLineStyle&, bool clip, double,
                 const CCompositingState&, double) override {
    Note("text %d@%g,%g size %g fill %s stroke %s clip %d", elements.size(), tm.e, tm.f, text.fontSize, Describe(fill),
         Describe(stroke), clip);
  }
  // Comes once the content has been run to its end, so a call string without "end;" means that an
  // error stopped the interpreter. The state is copied to the heap because a CGraphicsState is
  // built from a document, which the recorder does not have when it is made.
  void EndContent(const CGraphicsState& state) override {
    Note("end");
    finalState = std::make_unique<CGraphicsState>(state);
  }

  PDF::CDocument* document = nullptr;
  std::string calls;
  ZEB::CPath lastPath;
  std::string lastSamples;
  std::unique_ptr<CGraphicsState> finalState;
};

// A page with the content and these resources, run through the interpreter.
struct CRun {
  // Builds the document, opens it and parses page 1 at once, so a test only has to look at the
  // results. The content starts from a fresh state, as no initial one is passed, and result tells
  // whether the end was reached.
  CRun(std::string_view content, std::string_view resources = {}, TColored colored = TColored::Yes, uint32_t flags = 0,
       std::string_view version = "1.7") {
    CPdfBuilder pdf(version);
    pdf.AddPage(content, resources);
    document = std::make_unique<COpenDocument>(pdf);
    const PDF::CPage page = document->GetPage(1);
    recorder.document = document.get();
    CContentStreamParser parser(*document, page.GetContents(), PDF::CResources(page.GetResources()), nullptr, colored,
                                {});
    result = parser.Parse(recorder, flags);
  }

  const std::string& Calls() const { return recorder.calls; }
  std::vector<uint32_t> Codes() const { return document->Codes(); }
  // The final state exists only after EndContent. Use this for content that runs to its end; after
  // an early stop the pointer is still null.
  const CGraphicsState& State() const { return *recorder.finalState; }

  // Declared before the recorder so that it is destroyed after it: the recorder's final state
  // holds PDF objects, such as the soft mask and the transfer functions, that come from this
  // document.
  std::unique_ptr<COpenDocument> document;
  CRecorder recorder;
  bool result = false;
};

std::string Repeat(std::string_view text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// Each row gives content, the exact calls it must cause and the codes it must report. Some errors
// are only reported and the content goes on, as with PDF_E_BEGINPATH; others stop it, which shows
// as calls without "end;".
TEST(Interpreter, ReportsEventsInContentOrder) {
  struct TCase {
    std::string_view content;
    std::string_view calls;
    std::vector<uint32_t> codes;
  };
  // Every glyph of /F is 500 wide, so at size 10 it advances by 5. With 50 Tz, (ab) moves 2 * 5 *
  // 0.5 = 5, and the next text starts at 5. In the TJ row, a and b move 5 each and -1000 adds 1000
  // / 1000 * 10 = 10, so (c) starts at 20. A path painted within a text object splits it into two
  // BT and ET pairs, and text of size 0 is not reported.
  const TCase cases[] = {
      {"1 0 0 1 0 0 cm 2 0 0 2 5 5 cm", "cm 2 5;end;", {}},
      {"q q 0 0 1 1 re f", "q;q;path 4@0,0 fill 1 0 stroke - w 1 clip 0;Q;Q;end;", {}},
      {"5 5 l S", "path 2@0,0 fill - stroke 1 0 w 1 clip 0;end;", {PDF_E_BEGINPATH}},
      {"h 1 1 m 2 2 l h S", "path 2@1,1 fill - stroke 1 0 w 1 clip 0;end;", {}},
      {"/F 10 Tf (ab) Tj", "BT;text 1@0,0 size 10 fill 1 0 stroke - clip 0;ET;end;", {PDF_E_ENDTEXT}},
      {"BT /F 10 Tf 50 Tz (ab) Tj (c) Tj ET",
       "BT;text 1@0,0 size 10 fill 1 0 stroke - clip 0;"
       "text 1@5,0 size 10 fill 1 0 stroke - clip 0;ET;end;",
       {}},
      {"BT /F 10 Tf [] TJ [(a) -1000 (b)] TJ (c) Tj ET",
       "BT;text 3@0,0 size 10 fill 1 0 stroke - clip 0;"
       "text 1@20,0 size 10 fill 1 0 stroke - clip 0;ET;end;",
       {}},
      {"BT /F 0 Tf (ab) Tj /F 10 Tf (c) Tj ET", "BT;text 1@0,0 size 10 fill 1 0 stroke - clip 0;ET;end;", {}},
      {"BT /F 10 Tf 2 Tr (a) Tj 7 Tr (b) Tj ET",
       "BT;text 1@0,0 size 10 fill 1 0 stroke 1 0 clip 0;"
       "text 1@5,0 size 10 fill - stroke - clip 1;ET;end;",
       {}},
      {"BT 1 1 Td 0 0 1 1 re f (a) Tj ET", "BT;ET;path 4@0,0 fill 1 0 stroke - w 1 clip 0;BT;ET;end;", {}},
      {"BT 8 Tr", "BT;", {PDF_E_OPNDVALUE}},
      {"Q", "end;", {PDF_E_GSUF}},
      {"ID", "", {PDF_E_OPERATOR}},
      {"/OC /off BDC 0 0 1 1 re W f EMC 1 g 0 0 1 1 re f",
       "path 4@0,0 fill - stroke - w 1 clip 1;path 4@0,0 fill 1 1 stroke - w 1 clip 0;end;",
       {}},
      {"/OC /off BDC /OC /on BDC EMC EMC EMC 0 0 1 1 re f", "path 4@0,0 fill 1 0 stroke - w 1 clip 0;end;", {}},
      {"/Tag <</A 1>> BDC /Tag /Name DP EMC", "end;", {}},
      {"/Tag 1 DP", "", {PDF_E_OPNDDICT}},
      {"/Tag [/A] DP", "", {PDF_E_OPNDDICT}},
      // A dictionary counts as one operand: without its tag there are too few.
      {"<</A 1>> BDC 0 0 1 1 re f EMC", "", {PDF_E_OPERANDS}},
      {"<</A 1>> DP", "", {PDF_E_OPERANDS}},
      {"[1 2] d", "", {PDF_E_OPERANDS}},
      {"I", "", {PDF_E_OPERATOR}},
      {"rl", "", {PDF_E_OPERATOR}},
      // Between BX and EX, as any word that is not understood, also within a nested section.
      {"BX 1 2 I EX 0 0 1 1 re f", "path 4@0,0 fill 1 0 stroke - w 1 clip 0;end;", {}},
      {"BX BX EX 3 rl EX 0 0 1 1 re f", "path 4@0,0 fill 1 0 stroke - w 1 clip 0;end;", {}},
      {"BX EX rl", "", {PDF_E_OPERATOR}},
      {"/Self Do", "form;stopped;end;", {PDF_E_RECURXOBJ}},
      {"/Missing Do", "", {PDF_E_UNKXOBJ}},
      {"/Img Do /Mask Do", "image 2x1;mask 1 0;end;", {}},
      {"/Sh sh /Nothing sh", "sh 1;sh 0;end;", {}},
      // A font that the resources lack is Helvetica.
      {"BT /Missing 12 Tf (a) Tj ET", "BT;text 1@0,0 size 12 fill 1 0 stroke - clip 0;ET;end;", {}},
      {"BI /W 1 /H 1 EI 0 0 1 1 re f", "", {PDF_E_OPERANDS}},
      // An image without samples paints nothing, and what follows it is drawn.
      {"BI /W 0 /H 0 /BPC 8 /CS /G ID EI 0 0 1 1 re f", "path 4@0,0 fill 1 0 stroke - w 1 clip 0;end;", {}},
  };
  for (const TCase& row : cases) {
    CPdfBuilder pdf;
    // The number is reserved before the form is written, because the form's own resources must
    // refer to it. That loop lets /Self Do run into itself and bring out PDF_E_RECURXOBJ.
    const std::string self = pdf.Reserve();
    pdf.Set(self,
            CPdfBuilder::Stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</Self " + self + ">>>>",
                                "/Self Do"));
    const std::string properties = PDF::AddOptionalContent(pdf);
    // One page has all the resources that the rows name, so that each row differs in its content
    // only. The 256 equal widths cover codes 0 to 255 and keep the expected text positions easy to
    // work out.
    pdf.AddPage(row.content, "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Courier/FirstChar 0/LastChar 255/Widths[" +
                                 Repeat("500 ", 256) + "]>>>>" + properties + "/XObject<</Self " + self + "/Img " +
                                 PDF::AddImage(pdf) + "/Mask " +
                                 pdf.AddStream("/Subtype/Image/Width 8/Height 1/ImageMask true", "a") +
                                 ">>/Shading<</Sh<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]"
                                 "/Function<</FunctionType 2/Domain[0 1]/N 1>>>>>>");
    COpenDocument document(pdf);
    const PDF::CPage page = document.GetPage(1);
    CRecorder recorder;
    recorder.document = &document;
    CContentStreamParser parser(document, page.GetContents(), PDF::CResources(page.GetResources()), nullptr,
                                TColored::Yes, {});
    const bool parsed = parser.Parse(recorder, 0);
    EXPECT_EQ(recorder.calls, row.calls) << row.content;
    EXPECT_EQ(document.Codes(), row.codes) << row.content;
    // Parse must return true exactly when EndContent was reached, so the expected result is taken
    // from the call string rather than kept as another column.
    EXPECT_EQ(parsed, row.calls.ends_with("end;")) << row.content;
  }
}

// The save that goes beyond the limit is reported but not passed on, and neither is the Q left
// without a partner. The renderer therefore sees 99 saves and 99 restores, still in balance, and
// the path between them is painted.
TEST(Interpreter, LimitsTheStateStack) {
  const CRun run(Repeat("q ", 100) + "0 0 1 1 re f" + Repeat(" Q", 100));
  EXPECT_THAT(run.Codes(), ElementsAre(PDF_E_GSSTACK, PDF_E_GSUF));
  // 99 saves, each restored; the 100th Q found only the initial state.
  EXPECT_EQ(run.Calls(), Repeat("q;", 99) + "path 4@0,0 fill 1 0 stroke - w 1 clip 0;" + Repeat("Q;", 99) + "end;");
}

TEST(Interpreter, StartsVAtTheLastPointOfAClosedSubpath) {
  const CRun run("0 0 m 10 0 l 10 10 l h 20 20 30 30 v S");
  const std::span<const ZEB::TPathPoint> points = run.recorder.lastPath.GetPoints();
  // Three points of the closed subpath and three of the curve. This must be an assertion that ends
  // the test, since the indices below count back from the size and would wrap around if there were
  // fewer than three points.
  ASSERT_GE(points.size(), 6u);
  // The curve starts where the closed subpath began; its first control point is the current point, (10, 10).
  EXPECT_EQ(points[points.size() - 3].x, 10);
  EXPECT_EQ(points[points.size() - 3].y, 10);
}

TEST(Interpreter, ResetStateHasItsDefaults) {
  COpenDocument document(PDF::OnePage());
  const CGraphicsState state(document);
  EXPECT_TRUE(state.textKnockout);
  EXPECT_EQ(state.compositing.renderingIntent, 1);
  EXPECT_EQ(state.lineStyle.miterLimit, 10.0);
  EXPECT_EQ(state.smoothness, -1.0);
  // A state built from a document counts every field as set, not just those changed later. The
  // merge below depends on this.
  EXPECT_EQ(state.GetSetMask(), kAllStateFields);
  EXPECT_EQ(state.fill.colorSpace, document.GetDeviceColorSpace(DOC::TColorSpaceFamily::eDeviceGray));

  // Merge lays what a state has set over another; a state set in full replaces every field.
  CGraphicsState target(document);
  // The source changes only its line width, yet it is set in full. Its default miter limit of 10
  // therefore replaces the 3 given here, along with the width of 7.
  target.SetMiterLimit(3);
  CGraphicsState source(document);
  source.SetLineWidth(7);
  target.Merge(source);
  EXPECT_EQ(target.lineStyle.width, 7);
  EXPECT_EQ(target.lineStyle.miterLimit, 10);
}

TEST(Interpreter, AppliesExtGStateEntries) {
  // The four gs operators apply in turn to one state, so what /Bad gets wrong must leave the
  // values of /G in place: LW stays 3, LC stays 9 and OPM stays 1. A missing dictionary is passed
  // over too, and the content still runs to its end.
  const CRun run("/G gs /Bad gs /NoMask gs /Missing gs",
                 "/ExtGState<</G<</LW 3/LC 9/D[[1 2]4]/RI/Foo/BM[/Foo/Multiply]/ca 0.5/CA 0.25/OP true/op false"
                 "/TR<</FunctionType 2/Domain[0 1]/N 1>>/HT/Default/BG/Default/UCR<<>>/SMask<</S/Alpha>>"
                 "/OPM 1/SA true/TK false/AIS true/FL 5/SM 0.5>>"
                 "/Bad<</LW/Thick/LC 1.7/LJ 1.6/OPM 7/BM/Nonsense/TR 7/SMask/Bogus>>"
                 "/NoMask<</SMask/None/BM/Compatible/OP true>>>>");
  EXPECT_TRUE(run.result);
  // One call for each dictionary that has an SMask entry: the mask of /G, the unknown name in
  // /Bad, which arrives as no mask, and the name None in /NoMask.
  EXPECT_EQ(run.Calls(), "smask dict;smask none;smask name;end;");
  EXPECT_THAT(run.Codes(), ElementsAre(ZEB_E_NOTIMPL));
  const CGraphicsState& state = run.State();
  EXPECT_EQ(state.lineStyle.width, 3);
  EXPECT_EQ(state.lineStyle.cap, 9);  // Not the integer part of a real.
  EXPECT_EQ(state.lineStyle.join, 0);
  EXPECT_THAT(state.lineStyle.dash, ElementsAre(1, 2));
  EXPECT_EQ(state.lineStyle.dashPhase, 4);
  EXPECT_EQ(state.compositing.renderingIntent, 1);
  EXPECT_EQ(state.compositing.blendMode, 0);  // Compatible, after Multiply.
  EXPECT_EQ(state.compositing.overprintMode, 1);
  EXPECT_EQ(state.fill.alpha, 0.5);
  EXPECT_EQ(state.stroke.alpha, 0.25);
  EXPECT_TRUE(state.stroke.overprint);
  EXPECT_TRUE(state.fill.overprint);  // The last gs has OP without op.
  EXPECT_TRUE(state.lineStyle.strokeAdjustment);
  EXPECT_FALSE(state.textKnockout);
  EXPECT_TRUE(state.compositing.alphaIsShape);
  EXPECT_EQ(state.flatness, 5);
  EXPECT_EQ(state.smoothness, 0.5);
  EXPECT_TRUE(state.compositing.softMask.EqualsName("None"));
  // A bad TR clears the functions.
  for (const PDF::CObjectPtr& function : state.compositing.transferFunctions) EXPECT_FALSE(function);
}

TEST(Interpreter, ReadsOneTransferFunctionAndTheOverprints) {
  // A single function stands for all the components, so every slot must hold the same object. In
  // the BM array the first name that is known counts: /Foo is skipped and Multiply gives 1. OP and
  // op together set stroke and fill apart.
  const CRun run("/G gs",
                 "/ExtGState<</G<</TR<</FunctionType 2/Domain[0 1]/N 1>>/OP true/op false/BM[/Foo/Multiply]>>>>");
  const CGraphicsState& state = run.State();
  EXPECT_TRUE(state.stroke.overprint);
  EXPECT_FALSE(state.fill.overprint);
  EXPECT_EQ(state.compositing.blendMode, 1);
  for (const PDF::CObjectPtr& function : state.compositing.transferFunctions) {
    EXPECT_EQ(function, state.compositing.transferFunctions[0]);
    EXPECT_TRUE(function.IsDictionary());
  }
}

// The font entry is an array of an indirect reference and a size. /G therefore sets both without a
// Tf, and the text comes out at size 12. In /Bad the first element is the number 7, which is no
// font, so the content stops before its path.
TEST(Interpreter, TakesTheFontOfAnExtGStateFromItsReference) {
  CPdfBuilder pdf;
  const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  pdf.AddPage("/G gs BT (a) Tj ET /Bad gs 0 0 1 1 re f",
              "/ExtGState<</G<</Font[" + font + " 12]>>/Bad<</Font[7 12]>>>>");
  COpenDocument document(pdf);
  const PDF::CPage page = document.GetPage(1);
  CRecorder recorder;
  // The recorder has no document here, which is fine because this content paints no form.
  CContentStreamParser parser(document, page.GetContents(), PDF::CResources(page.GetResources()), nullptr,
                              TColored::Yes, {});
  EXPECT_FALSE(parser.Parse(recorder, 0));
  EXPECT_EQ(recorder.calls, "BT;text 1@0,0 size 12 fill 1 0 stroke - clip 0;ET;");
  EXPECT_THAT(document.Codes(), ElementsAre(PDF_E_UNKFONT));
}

TEST(Interpreter, SetsColours) {
  // /N has two components, /L three, and /P is a Pattern space with RGB beneath it for uncoloured
  // patterns. Pattern /C brings its own colour, while /U needs components in front of its name.
  const std::string resources =
      "/ColorSpace<</N[/DeviceN[/A/B]/DeviceRGB<</FunctionType 2/Domain[0 1]/N 1/C0[0 0 0 0 0 0]/C1[1 1 1 1 1 1]>>]"
      "/L[/Lab<</WhitePoint[1 1 1]>>]/P[/Pattern/DeviceRGB]>>"
      "/Pattern<</C<</PatternType 1/PaintType 1>>/U<</PatternType 1/PaintType 2>>>>";
  struct TCase {
    std::string_view content;
    std::string_view calls;
    std::vector<uint32_t> codes;
  };
  // Selecting a space sets its initial colour: full tints for DeviceN, giving "2 1 1", zeros for
  // Lab and black for DeviceCMYK, giving "4 0 0 0 1". An array counts as one operand, so "[1 2] 3
  // sc" offers two where RGB needs three. A pattern that is missing stops scn but not SCN.
  const TCase cases[] = {
      {"/N cs 0 0 1 1 re f", "path 4@0,0 fill 2 1 1 stroke - w 1 clip 0;end;", {}},
      {"/L cs 0 0 1 1 re f", "path 4@0,0 fill 3 0 0 0 stroke - w 1 clip 0;end;", {}},
      {"0.5 0.25 0 1 k 0 0 1 1 re f", "path 4@0,0 fill 4 0.5 0.25 0 1 stroke - w 1 clip 0;end;", {}},
      {"/DeviceCMYK cs 0 0 1 1 re f", "path 4@0,0 fill 4 0 0 0 1 stroke - w 1 clip 0;end;", {}},
      {"/Pattern cs /C scn 0 0 1 1 re f", "path 4@0,0 fill 0 stroke - w 1 clip 0;end;", {}},
      {"/P cs 1 0 0 /U scn 0 0 1 1 re f", "path 4@0,0 fill 3 1 0 0 stroke - w 1 clip 0;end;", {}},
      // SCN always takes the components of the stroke space before the name, and lets an unknown pattern pass.
      {"/Pattern CS /C SCN 0 0 m 1 1 l S", "path 2@0,0 fill - stroke 0 w 1 clip 0;end;", {}},
      {"/P CS 1 0 0 /C SCN 0 0 m 1 1 l S", "path 2@0,0 fill - stroke 3 1 0 0 w 1 clip 0;end;", {}},
      {"/P CS 0 1 0 /Missing SCN 0 0 m 1 1 l S", "path 2@0,0 fill - stroke 3 0 1 0 w 1 clip 0;end;", {}},
      {"/P CS /U SCN", "", {PDF_E_OPERANDS}},
      {"/P cs /Missing scn", "", {PDF_E_UNKPAT}},
      {"/Nothing cs", "", {PDF_E_UNKCOLORSPACE}},
      {"/DeviceRGB cs 1 sc", "", {PDF_E_OPERANDS}},
      {"/DeviceRGB cs [1 2] 3 sc", "", {PDF_E_OPERANDS}},
      {"/P cs [1 0] 0 /U scn", "", {PDF_E_OPERANDS}},
      {"0.5 g 0 0 1 1 re f", "path 4@0,0 fill 1 0.5 stroke - w 1 clip 0;end;", {}},
  };
  for (const TCase& row : cases) {
    const CRun run(row.content, resources);
    EXPECT_EQ(run.Calls(), row.calls) << row.content;
    EXPECT_EQ(run.Codes(), row.codes) << row.content;
  }
}

TEST(Interpreter, PaintsUncolouredContentWithTheUncolouredPaint) {
  // With TColored::No the rg has no effect, so the fill stays at the initial black "1 0", and the
  // image is left out because it would bring colours of its own. The content still reaches its
  // end.
  const CRun run("1 0 0 rg 0 0 1 1 re f /Img Do", "/XObject<</Img<</Subtype/Image/Width 1/Height 1>>>>", TColored::No);
  EXPECT_EQ(run.Calls(), "path 4@0,0 fill 1 0 stroke - w 1 clip 0;end;");
}

TEST(Interpreter, PadsAShortInlineImage) {
  // Four by three pixels of 8-bit gray need 12 bytes, but only 8 come before EI. The lack is
  // reported, the image is still painted with 4 zero bytes behind its data, and the path after it
  // shows that reading resumed behind EI.
  const CRun run("BI /W 4 /H 3 /BPC 8 /CS /G ID\nabcdefgh\nEI 0 0 1 1 re f");
  EXPECT_EQ(run.Calls(), "image 4x3 inline;path 4@0,0 fill 1 0 stroke - w 1 clip 0;end;");
  EXPECT_THAT(run.Codes(), ElementsAre(PDF_E_IMAGEDATA));
  EXPECT_EQ(run.recorder.lastSamples, std::string("abcdefgh") + std::string(4, '\0'));
}

TEST(Interpreter, PaintsInlineMasksAndResolvesTheirColourSpace) {
  // The mask is 8 pixels of one bit, thus one byte, and is painted with the current fill. /Rgb is
  // no built-in name but one from the resources; only when it resolves to DeviceRGB does the
  // single pixel take three bytes, "abc".
  const CRun run("BI /W 8 /H 1 /IM true ID\na\nEI BI /W 1 /H 1 /CS /Rgb /BPC 8 ID\nabc\nEI",
                 "/ColorSpace<</Rgb/DeviceRGB>>");
  EXPECT_EQ(run.Calls(), "mask 1 0;image 1x1 inline;end;");
  EXPECT_EQ(run.recorder.lastSamples, "abc");
  EXPECT_TRUE(run.Codes().empty());
}

TEST(Interpreter, DoesNotEvaluateOptionalContentWhenAskedNotTo) {
  CPdfBuilder pdf;
  const std::string properties = PDF::AddOptionalContent(pdf);
  pdf.AddPage("/OC /off BDC 0 0 1 1 re f EMC", properties);
  COpenDocument document(pdf);
  const PDF::CPage page = document.GetPage(1);
  CRecorder recorder;
  CContentStreamParser parser(document, page.GetContents(), PDF::CResources(page.GetResources()), nullptr,
                              TColored::Yes, {});
  // The flag has the interpreter treat /off like visible content, so the fill is black. Evaluated,
  // a hidden path is painted without a fill, as the /OC rows of the big table show.
  EXPECT_TRUE(parser.Parse(recorder, kIgnoreOptionalContent));
  EXPECT_EQ(recorder.calls, "path 4@0,0 fill 1 0 stroke - w 1 clip 0;end;");
}

TEST(Interpreter, GivesTextAFreshStateWhenAsked) {
  // Replaces only the text callback, to see the line width in the state that is handed over for
  // drawing glyphs, which the ordinary recorder does not note.
  struct CGlyphStates : CRecorder {
    void PaintText(PDF::CResources&, const CGraphicsState& glyphState, PDF::TOperands, const CTransformMatrix&,
                   const CTextState&, const CPaint&, const CPaint&, const CLineStyle&, bool, double,
                   const CCompositingState&, double) override {
      widths.push_back(glyphState.lineStyle.width);
    }
    std::vector<double> widths;
  };
  const std::string resources = "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>";
  // The cast gives both elements one type, without which the list could not be deduced. The
  // content sets width 7 before the text: without the flag the glyph state has that 7, with it the
  // default of 1.
  for (const uint32_t flags : {0u, static_cast<uint32_t>(kDefaultTextState)}) {
    CPdfBuilder pdf;
    pdf.AddPage("7 w BT /F 10 Tf (a) Tj ET", resources);
    COpenDocument document(pdf);
    const PDF::CPage page = document.GetPage(1);
    CGlyphStates recorder;
    CContentStreamParser parser(document, page.GetContents(), PDF::CResources(page.GetResources()), nullptr,
                                TColored::Yes, {});
    parser.Parse(recorder, flags);
    EXPECT_THAT(recorder.widths, ElementsAre(flags ? 1.0 : 7.0));
  }
}

TEST(Interpreter, MovesTheTextMatrixOverCompositeAndVerticalText) {
  // Both fonts share this dictionary and differ only in their encoding. CID 1 has its own width of
  // 250 and a vertical advance of -500; the other CIDs use the defaults, 1000 across and -1000
  // down.
  const std::string font =
      "/Type/Font/Subtype/Type0/BaseFont/A/DescendantFonts[<</Type/Font/Subtype/CIDFontType2"
      "/BaseFont/A/W[1[250]]/W2[1[-500 0 0]]/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
      "/Supplement 0>>>>]";
  const CRun run("BT /H 10 Tf <0001> Tj <00> Tj (x) Tj /V 10 Tf <0001> Tj (z) Tj ET",
                 "/Font<</H<<" + font + "/Encoding/Identity-H>>/V<<" + font + "/Encoding/Identity-V>>>>");
  // 2.5 for CID 1, then 10 for a lone first byte that shows CID 0, then 10 for "x"; vertically -5 and then -10.
  EXPECT_THAT(run.Calls(), HasSubstr("text 1@2.5,0 size 10"));
  // A call shows the text matrix before its own string is moved over, so each advance is checked
  // on the string that follows. Going over to /V keeps x at 22.5 and from then on changes only y.
  EXPECT_THAT(run.Calls(), HasSubstr("text 1@12.5,0 size 10"));
  EXPECT_THAT(run.Calls(), HasSubstr("text 1@22.5,-5 size 10"));
}

TEST(GlyphProcedure, TellsColourWidthAndBox) {
  struct TCase {
    std::string_view procedure;
    uint32_t flags;
    bool parsed;
    bool colored;
    double width;
    PDF::CRect box;
  };
  // The box the caller passes in. A procedure with d0 has no box of its own and must leave this
  // one as it is, so it differs from every box in the table.
  const PDF::CRect given(1, 2, 3, 4);
  // d1 makes a glyph uncoloured and gives its box, with the corners put in order: "10 10 0 0"
  // becomes 0 0 10 10. d0 makes it coloured, unless kColoredOnlyIfColorUsed is set and no colour
  // operator follows. When both occur the later one decides, and a procedure with neither, or with
  // too few operands, fails.
  const TCase cases[] = {
      {"100 0 0 0 10 10 d1 1 0 0 rg 0 0 5 5 re f", kColoredOnlyIfColorUsed, true, false, 100, {0, 0, 10, 10}},
      {"100 0 0 0 10 10 d1 1 0 0 rg 0 0 5 5 re f", 0, true, false, 100, {0, 0, 10, 10}},
      {"200 0 d0 0 0 5 5 re f", 0, true, true, 200, given},
      {"200 0 d0 0 0 5 5 re f", kColoredOnlyIfColorUsed, true, false, 200, given},
      {"200 0 d0 1 g 0 0 5 5 re f", kColoredOnlyIfColorUsed, true, true, 200, given},
      {"200 0 d0 BI /W 1 /H 1 /IM true ID\na\nEI", kColoredOnlyIfColorUsed, true, false, 200, given},
      // The samples of an image mask are passed over whole, though they read as operators.
      {"200 0 d0 BI /W 64 /H 1 /IM true ID 9 0 d0 g\nEI", kColoredOnlyIfColorUsed, true, false, 200, given},
      {"300 0 10 10 0 0 d1", 0, true, false, 300, {0, 0, 10, 10}},
      {"200 0 d0 300 0 10 10 0 0 d1", 0, true, false, 300, {0, 0, 10, 10}},
      {"300 0 10 10 0 0 d1 200 0 d0", kColoredOnlyIfColorUsed, true, false, 200, given},
      {"0 0 5 5 re f", 0, false, false, 0, given},
      {"300 0 10 10 0 d1", 0, false, false, 0, given},
      // Arrays and dictionaries count as one operand each when the operands of other operators are dropped.
      {"[1 2] 0 d 200 0 d0 BT [(a) 5 (b)] TJ ET /P <</MCID 0>> BDC EMC", 0, true, true, 200, given},
  };
  for (const TCase& row : cases) {
    COpenDocument document(PDF::OnePage());
    CCharProcTypeParser parser(document, StreamOf(row.procedure));
    bool colored = false;
    double width = 0;
    PDF::CRect box = given;
    EXPECT_EQ(parser.Parse(colored, width, box, row.flags), row.parsed) << row.procedure;
    // After a failure only the return value counts; the outputs are not looked at.
    if (!row.parsed) continue;
    EXPECT_TRUE(document.Codes().empty()) << row.procedure;
    EXPECT_EQ(colored, row.colored) << row.procedure;
    EXPECT_EQ(width, row.width) << row.procedure;
    EXPECT_EQ(box, row.box) << row.procedure;
  }
}

}  // namespace
}  // namespace PDFDOC
