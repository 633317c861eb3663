// SPDX-License-Identifier: Apache-2.0
#include "validator_fixture.h"

namespace PDF::Test {
namespace {

using enum TIssue;

// The value is joined to the key with no space, so it must open with a delimiter such as << or [.
// A reference would merge with the name, as in /OpenAction6, which is why the looping chain below
// writes its catalog itself.
CSample OpenWith(const std::string& value, TPDFCompliance compliance = ePDFA2b) {
  return {.compliance = compliance, .catalog = "/OpenAction" + value};
}

// The same action is repeated under several compliance levels, so a case differs from its
// neighbour in the level alone. Foo, for instance, is a finding in parts 1 and 2 and none in plain
// PDF 1.7, while GoToE is judged by its type in part 1 but by its missing D in part 2.
TEST(NavigationRules, Actions) {
  // Two cases depend on how the walk goes. In "successors that loop", object 6 names object 7
  // twice and 7 leads back to 6, yet Hide is expected once. In "triggers", PO lacks D and WC has a
  // page index for a page, which makes two findings; the GoTo under Z lacks D as well but adds
  // none, since Z is no trigger of the catalog.
  ExpectCases({
      {"JavaScript", OpenWith("<</S/JavaScript>>"), {{PDF_W_VALPROHIB, "value JavaScript"}}, Actions},
      {"layers", OpenWith("<</S/SetOCGState>>"), {{PDF_W_VALPROHIB, "SetOCGState"}}, Actions},
      // PDF 1.4, on which part 1 rests, knows none of these, nor any type of our own.
      {"layers in part 1", OpenWith("<</S/SetOCGState>>", ePDFA1b), {{PDF_W_VALPROHIB, "SetOCGState"}}, Actions},
      {"media in part 1",
       OpenWith("<</S/Rendition/Next<</S/Trans>>>>", ePDFA1b),
       {{PDF_W_VALPROHIB, "Rendition"}, {PDF_W_VALPROHIB, "Trans"}},
       Actions},
      {"forbidden in every part",
       OpenWith("<</S/URI/Next[<</S/Launch>><</S/Sound>><</S/Movie>><</S/ResetForm>><</S/ImportData>>"
                "<</S/JavaScript>><</S/Hide>><</S/SetState>><</S/NOP>>]>>",
                ePDFA1b),
       {{PDF_W_VALPROHIB, "Launch"},
        {PDF_W_VALPROHIB, "Sound"},
        {PDF_W_VALPROHIB, "Movie"},
        {PDF_W_VALPROHIB, "ResetForm"},
        {PDF_W_VALPROHIB, "ImportData"},
        {PDF_W_VALPROHIB, "JavaScript"},
        {PDF_W_VALPROHIB, "Hide"},
        {PDF_W_VALPROHIB, "SetState"},
        {PDF_W_VALPROHIB, "NOP"}},
       Actions},
      {"forbidden from part 2",
       OpenWith("<</S/URI/Next[<</S/SetOCGState>><</S/Rendition>><</S/Trans>><</S/GoTo3DView>>]>>", ePDFA3b),
       {{PDF_W_VALPROHIB, "SetOCGState"},
        {PDF_W_VALPROHIB, "Rendition"},
        {PDF_W_VALPROHIB, "Trans"},
        {PDF_W_VALPROHIB, "GoTo3DView"}},
       Actions},
      {"unknown type", OpenWith("<</S/Foo>>"), {{PDF_W_VALPROHIB, "value Foo"}}, Actions},
      {"unknown type in part 1", OpenWith("<</S/Foo>>", ePDFA1b), {{PDF_W_VALPROHIB, "value Foo"}}, Actions},
      {"unknown type in plain PDF", OpenWith("<</S/Foo>>", ePDF17)},
      {"no type", OpenWith("<<>>"), {{PDF_E_KEYREQ, "key S "}}, PdfReference},
      {"permitted types", OpenWith("<</S/Thread/D 0/Next[<</S/SubmitForm/F(a)>><</S/URI/URI(a)>>]>>", ePDFA1b)},
      {"embedded target", OpenWith("<</S/GoToE>>"), {{PDF_E_KEYREQ, "key D "}}, PdfReference},
      {"embedded target in part 3", OpenWith("<</S/GoToE/D[0/Fit]/T<</R/C/N(a)>>>>", ePDFA3b)},
      {"embedded target in part 1", OpenWith("<</S/GoToE>>", ePDFA1b), {{PDF_W_VALPROHIB, "GoToE"}}, Actions},
      {"embedded target before PDF 1.6", OpenWith("<</S/GoToE>>", ePDF15)},
      {"triggers",
       {.compliance = ePDF17, .catalog = "/AA<</PO<</S/GoTo>>/WC<</S/GoTo/D[0/Fit]>>/Z<</S/GoTo>>>>"},
       {{PDF_E_KEYREQ, "key D "}, {PDF_E_DESTPAGE}},
       PdfReference},
      {"plain PDF", OpenWith("<</S/Launch>>", ePDF17)},
      {"named", OpenWith("<</S/Named/N/NextPage>>")},
      {"print", OpenWith("<</S/Named/N/Print>>"), {{PDF_W_VALREQ, "N is Print"}}, Actions},
      {"print in part 1", OpenWith("<</S/Named/N/Print>>", ePDFA1b), {{PDF_W_VALREQ, "N is Print"}}, Actions},
      {"print in plain PDF", OpenWith("<</S/Named/N/Print>>", ePDF17)},
      {"no D", OpenWith("<</S/GoTo>>", ePDF17), {{PDF_E_KEYREQ, "key D "}}, PdfReference},
      {"remote", OpenWith("<</S/GoToR/F(a.pdf)/D[0/Fit]>>")},
      {"remote file", OpenWith("<</S/GoToR/F 1/D(n)>>"), {{PDF_E_VALTYPE, "file specification"}}, PdfReference},
      {"successors in order",
       OpenWith("<</S/URI/Next[<</S/Hide/Next<</S/Movie>>>><</S/Sound>>]>>"),
       {{PDF_W_VALPROHIB, "Hide"}, {PDF_W_VALPROHIB, "Movie"}, {PDF_W_VALPROHIB, "Sound"}},
       Actions},
      {"successors that loop",
       {.catalog = "/OpenAction 6 0 R", .objects = {"<</S/URI/Next[7 0 R 7 0 R]>>", "<</S/Hide/Next 6 0 R>>"}},
       {{PDF_W_VALPROHIB, "Hide"}},
       Actions},
      {"SD", OpenWith("<</S/GoTo/D(n)/SD 5 0 R>>")},
      {"SD for the converter",
       OpenWith("<</S/GoTo/D(n)/SD 5 0 R>>"),
       {{SVAL_W_VALPROHIB, "SD"}},
       Structure,
       TMode::Conversion},
  });
}

// The type decides how many operands must follow: XYZ takes three, any of which may be null, so "0
// 792" is one short. An unknown name such as FitZ gives a finding for the type and another for the
// operands, whereas a number in place of the type gives the first alone.
TEST(NavigationRules, Destinations) {
  // The target must be a page of this document's page tree. Object 6 in "stray page" calls itself
  // a page but hangs in no tree, so its type does not help it. An index such as 0 is refused here
  // too, though the remote action above may use one, as its page lies in another file.
  ExpectCases({
      {"null operands", OpenWith("[5 0 R/XYZ null null 1.5]")},
      {"too few operands", OpenWith("[5 0 R/XYZ 0 792]"), {{PDF_E_DESTOPNDS}}, PdfReference},
      {"string operand", OpenWith("[5 0 R/FitH(x)]"), {{PDF_E_DESTOPNDS}}, PdfReference},
      {"unknown type", OpenWith("[5 0 R/FitZ]"), {{PDF_E_DESTTYPE}, {PDF_E_DESTOPNDS}}, PdfReference},
      {"no type", OpenWith("[5 0 R 3]"), {{PDF_E_DESTTYPE}}, PdfReference},
      {"page index", OpenWith("[0/Fit]"), {{PDF_E_DESTPAGE}}, PdfReference},
      {"stray page",
       {.catalog = "/OpenAction[6 0 R/Fit]", .objects = {"<</Type/Page>>"}},
       {{PDF_E_DESTPAGE}},
       PdfReference},
      // The reader finds the real beyond the limits too, as it would under any key.
      {"large operand", OpenWith("[5 0 R/FitH 40000.5]", ePDFA1b), {{PDF_W_REALVAL2}, {PDF_W_NUMBERVAL}}, PdfReference},
  });
}

// The root is object 6; item 7 has the children 8 and 9.
CSample Outline(const std::string& root, const std::string& item,
                const std::string& second = "/Parent 7 0 R/Prev 8 0 R") {
  // The defaults link objects 6 to 9 correctly except for the counts, which each caller adds
  // through `root` and `item`. `second` replaces all the links of object 9, so a caller who passes
  // only a Parent also drops Prev.
  return {.catalog = "/Outlines 6 0 R",
          .objects = {"<</First 7 0 R/Last 7 0 R" + root + ">>",
                      "<</Title(a)/Parent 6 0 R/First 8 0 R/Last 9 0 R" + item + ">>",
                      "<</Title(b)/Parent 7 0 R/Next 9 0 R>>", "<</Title(c)" + second + ">>"}};
}

// Sets the level for builders such as Outline that have no parameter for it. The sample is taken
// by value, so the caller's own stays as it was.
CSample WithCompliance(CSample sample, TPDFCompliance compliance) {
  sample.compliance = compliance;
  return sample;
}

// Count covers the visible descendants and is negative on a closed item. Open, item 7 shows its 2
// children and the root counts 1 + 2 = 3; closed, the item has -2 and the root sees just 1. A
// missing Count is reported twice, as absent and as 0 where 3 is due.
TEST(NavigationRules, Outlines) {
  // An absent link is reported as 0 0 R, as Prev is in "links". An item with both Dest and A gets
  // a finding for the pair, and then each target is still checked by itself: the index 0 and the
  // Hide action both turn up.
  ExpectCases({
      {"open", Outline("/Count 3", "/Count 2")},
      {"closed", Outline("/Count 1", "/Count -2")},
      {"wrong count", Outline("/Count 1", "/Count -3"), {{PDF_E_VALREQ, "is -3 but must be -2"}}, PdfReference},
      {"no count",
       Outline("", "/Count 2"),
       {{PDF_E_KEYREQ, "Count"}, {PDF_E_VALREQ, "is 0 but must be 3"}},
       PdfReference},
      {"links",
       Outline("/Count 3", "/Count 2", "/Parent 6 0 R"),
       {{PDF_E_VALREQ, "Parent is 6 0 R but must be 7 0 R"}, {PDF_E_VALREQ, "Prev is 0 0 R but must be 8 0 R"}},
       PdfReference},
      {"two targets",
       Outline("/Count 3", "/Count 2/Dest[0/Fit]/A<</S/Hide>>"),
       {{PDF_W_INCONSISTENCY}, {PDF_E_DESTPAGE}, {PDF_W_VALPROHIB, "Hide"}},
       {PdfReference, Actions}},
      // Warnings count for PDF/A only.
      {"two targets in plain PDF", WithCompliance(Outline("/Count 3", "/Count 2/Dest[5 0 R/Fit]/A<</S/URI>>"), ePDF17)},
  });
}

// The outline and the form are walked after the pages, and their findings lie on no page.
TEST(NavigationRules, FindingsAfterThePagesLieOnNoPage) {
  CSample sample = Outline("/Count 1", "/Count -3");
  // Appended, so that the outline stays in the catalog. The field is a top one and should have no
  // Parent; this one names the page, object 5, which gives the form a finding of its own beside
  // the wrong count of the outline.
  sample.catalog += "/AcroForm<</Fields[<</Parent 5 0 R>>]>>";
  CValidation validation;
  EXPECT_FALSE(validation.Run(sample));
  ExpectFindings(validation, {{PDF_W_KEYPROHIB, "Parent"}, {PDF_E_VALREQ, "is -3 but must be -2"}});
  // Zero stands for no page. A page number left over from the walk of the pages would show here as
  // 1, the number that a finding in a widget's appearance carries further below.
  for (const CErrorRecord* finding : validation.Findings()) EXPECT_EQ(finding->pageNumber, 0);
}

// Object 7 is an empty appearance.
CSample Annotation(const std::string& entries, TPDFCompliance compliance = ePDFA2b) {
  // The entries go into object 6 after a Rect with a real area, since an annotation whose Rect is
  // a mere point needs no appearance. Object 7 counts only where the entries refer to it.
  return {.compliance = compliance,
          .page = "/Annots[6 0 R]",
          .objects = {"<</Type/Annot/Rect[0 0 10 10]" + entries + ">>", Stream("/Subtype/Form/BBox[0 0 1 1]")}};
}

TEST(AnnotationRules, Dictionary) {
  // The Print flag and a normal appearance, which together satisfy the rules on visibility and
  // appearances, so that a case using them shows just the finding it is about.
  const std::string shown = "/F 4/AP<</N 7 0 R>>";
  // The flags are sums of bits. 291 is 256 + 32 + 2 + 1, so ToggleNoView, NoView, Hidden and
  // Invisible are set and Print, 4, is not: five findings. 260 is 256 + 4, which part 1 accepts
  // because it has no rule on ToggleNoView. The three numbers of IC make it an RGB colour, hence
  // the finding on device colour next to the one on opacity.
  ExpectCases({
      {"square", Annotation("/Subtype/Square" + shown)},
      {"sound", Annotation("/Subtype/Sound" + shown), {{PDF_W_VALPROHIB, "Sound"}}, Multimedia},
      {"3D", Annotation("/Subtype/3D" + shown), {{PDF_W_VALPROHIB, "3D"}}, UnknownAnnotations},
      {"attachment in part 1",
       Annotation("/Subtype/FileAttachment/F 4", ePDFA1b),
       {{PDF_W_VALPROHIB, "FileAttachment"}},
       ExternalContent},
      {"attachment without file", Annotation("/Subtype/FileAttachment" + shown), {{PDF_E_KEYREQ, "FS"}}, PdfReference},
      {"flags",
       Annotation("/Subtype/Link/F 291"),
       {{PDF_W_VALREQ, "is 'Invisible' but must be 'Not Invisible'"},
        {PDF_W_VALREQ, "'Hidden'"},
        {PDF_W_VALREQ, "is 'Not Print' but must be 'Print'"},
        {PDF_W_VALREQ, "'NoView'"},
        {PDF_W_VALREQ, "'ToggleNoView'"}},
       HiddenAnnotations},
      {"ToggleNoView in part 1", Annotation("/Subtype/Link/F 260", ePDFA1b)},
      {"popup", Annotation("/Subtype/Popup")},
      {"popup in part 1", Annotation("/Subtype/Popup", ePDFA1b), {{PDF_W_KEYREQ, "key F "}}, HiddenAnnotations},
      {"opacity and colour",
       Annotation("/Subtype/Square/F 4/CA 0.5/IC[1 0 0]", ePDFA1b),
       {{PDF_W_VALREQ, "CA is 0.5"}, {PDF_W_DEVCOLOR}},
       {Transparency, DeviceColor}},
      {"actions shown with an annotation",
       Annotation("/Subtype/Square/AA<</PV<</S/JavaScript>>/E<</S/Foo>>>>" + shown),
       {{PDF_W_VALPROHIB, "value Foo"}, {PDF_W_VALPROHIB, "value JavaScript"}},
       Actions},
      {"widget actions",
       Annotation("/Subtype/Widget/A<</S/URI>>/AA<</Fo<</S/JavaScript>>>>" + shown),
       {{PDF_W_KEYPROHIB, "'A'"}, {PDF_W_KEYPROHIB, "'AA'"}, {PDF_W_VALPROHIB, "JavaScript"}},
       Actions},
  });
}

TEST(AnnotationRules, Appearances) {
  // The field type comes from the parent, so these cases also need the lookup of inherited entries
  // to see a button.
  const std::string button = "/Subtype/Widget/F 4/Parent<</FT/Btn>>";
  CSample point = Annotation("");
  // The whole dictionary is replaced because Annotation fixes the Rect, and a second Rect among
  // the entries would be a duplicate key.
  point.objects[0] = "<</Subtype/Text/F 4/Rect[9 9 9 9]>>";
  // A button needs a dictionary of states under N and any other annotation a stream, so each form
  // is tried on the wrong kind as well. Part 1 accepts an annotation with no AP at all, but once
  // AP is there it must hold N and nothing else: "down only" fails on both counts.
  ExpectCases({
      {"none", Annotation("/Subtype/Text/F 4"), {{PDF_W_APPNOENTRY}}, Appearances},
      {"none in part 1", Annotation("/Subtype/Text/F 4", ePDFA1b)},
      {"none for a point", point},
      {"down only",
       Annotation("/Subtype/Text/F 4/AP<</D 7 0 R>>", ePDFA1b),
       {{PDF_W_KEYPROHIB, "'D'"}, {PDF_W_APPNOENTRY}},
       Appearances},
      {"button", Annotation(button + "/AS/On/AP<</N<</On 7 0 R>>>>")},
      {"button without states", Annotation(button + "/AP<</N 7 0 R>>"), {{PDF_W_APPNOSTATE}}, Appearances},
      {"states without button",
       Annotation("/Subtype/Text/F 4/AP<</N<</On 7 0 R>>>>"),
       {{PDF_W_APPSTATE}, {PDF_E_KEYREQ, "AS"}},
       Appearances},
  });

  // Readers draw an appearance as a form, whatever it says it is, and read the samples of an image as its content.
  CSample image = Annotation("/Subtype/Square/F 4/AP<</N 8 0 R>>");
  // Becomes object 8, the third from 6 on, to which N refers. Its data is a balanced pair of
  // operators, so reading it as content adds no finding to the two on the dictionary.
  image.objects.push_back(Stream("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", "q Q"));
  CValidation validation;
  EXPECT_FALSE(validation.Run(image));
  ExpectFindings(validation, {{PDF_E_VALREQ, "Subtype is Image but must be Form"}, {PDF_E_KEYREQ, "BBox"}});
}

// The converter's analysis looks at the appearance that the conversion makes for a state that the input does not
// draw, here in the unembedded ZapfDingbats; what it finds there is the conversion's to mend, and the input, whose own
// appearances are checked as always, conforms (ISO 19005-2, 6.3.3).
TEST(AnnotationRules, AnAppearanceThatTheAnalysisMakesLeavesTheVerdictToTheInput) {
  // AS asks for Yes while N offers only Off, so the input draws nothing for the current state.
  // That gap is what makes the analysis build an appearance from the caption in MK.
  const std::string button = "/Subtype/Widget/F 4/Parent<</FT/Btn>>/MK<</CA(8)>>/AS/Yes/AP<</N<</Off 7 0 R>>>>";
  for (const TMode mode : {TMode::Validation, TMode::Conversion}) {
    for (const bool isOwnSound : {true, false}) {
      SCOPED_TRACE(ZEB::FormatA("mode %d, own appearance sound %d", static_cast<int>(mode), isOwnSound));
      CSample sample = Annotation(button);
      // Object 7 now paints in device RGB with no output intent. It is the Off state, which AS
      // does not select, and must be checked all the same.
      if (!isOwnSound) sample.objects[1] = Stream("/Subtype/Form/BBox[0 0 1 1]", "1 0 0 rg 0 0 1 1 re f");
      CValidation validation;
      validation.validator.SetConverterMode(mode == TMode::Conversion);
      validation.validator.SetStreamErrorTracking(mode == TMode::Conversion);
      // The verdict follows the input's own appearance alone and is the same in both modes, even
      // though conversion adds a finding on the font.
      EXPECT_EQ(validation.Run(sample), isOwnSound);
      const std::vector<const CErrorRecord*> findings = validation.Findings();
      // Splits the findings by whether they lie on object 7, the input's own appearance, or
      // elsewhere, as those on the made one do.
      const auto count = [&](uint32_t code, bool isOwn) {
        return std::ranges::count_if(findings, [&](const CErrorRecord* finding) {
          return finding->code == code && (finding->objectNumber == 7) == isOwn;
        });
      };
      EXPECT_EQ(count(PDF_W_DEVCOLOR, true), isOwnSound ? 0 : 1);
      EXPECT_EQ(count(PDF_W_EMBED, false), mode == TMode::Conversion ? 1 : 0);
    }
  }
}

// The appearance that the analysis makes hides nothing of the input's own: a font that the input draws with and does
// not embed keeps it from conforming, be it the font of the made appearance or drawn after it by another widget.
TEST(AnnotationRules, AnAppearanceThatTheAnalysisMakesHidesNoFontOfTheInput) {
  const std::string button = "/Subtype/Widget/F 4/Parent<</FT/Btn>>/MK<</CA(8)>>/AS/Yes/AP<</N<</Off 7 0 R>>>>";
  // The font has neither a descriptor nor a font file, so text drawn with it always calls for a
  // finding on embedding.
  const auto drawing = [](const std::string& font) {
    return Stream(
        "/Subtype/Form/BBox[0 0 1 1]/Resources<</Font<</F<</Type/Font/Subtype/Type1/BaseFont/" + font + ">>>>>>",
        "BT /F 1 Tf (4) Tj ET");
  };
  // ZapfDingbats is also the font of the made appearance, so a check that remembers fonts by name
  // could skip the input's use of it. Helvetica is the control that cannot be confused with it.
  const struct {
    const char* name;
    std::string font;
    bool isOtherWidget;
  } kCases[] = {
      {"own state in Helvetica", "Helvetica", false},
      {"own state in ZapfDingbats", "ZapfDingbats", false},
      {"later widget in ZapfDingbats", "ZapfDingbats", true},
      {"later widget in Helvetica", "Helvetica", true},
  };
  for (const TMode mode : {TMode::Validation, TMode::Conversion}) {
    for (const auto& [name, font, isOtherWidget] : kCases) {
      SCOPED_TRACE(ZEB::FormatA("mode %d, %s", static_cast<int>(mode), name));
      CSample sample = Annotation(button);
      if (isOtherWidget) {
        // The order matters: the widget that gets a made appearance comes first, so the input's
        // font is met only after the made one. The two objects pushed below become 8, the widget,
        // and 9, its appearance.
        sample.page = "/Annots[6 0 R 8 0 R]";
        sample.objects.push_back(
            "<</Type/Annot/Rect[0 0 10 10]/Subtype/Widget/F 4/Parent<</FT/Btn>>/AS/Off"
            "/AP<</N<</Off 9 0 R>>>>>>");
        sample.objects.push_back(drawing(font));
      } else {
        sample.objects[1] = drawing(font);
      }
      CValidation validation;
      validation.validator.SetConverterMode(mode == TMode::Conversion);
      validation.validator.SetStreamErrorTracking(mode == TMode::Conversion);
      EXPECT_FALSE(validation.Run(sample));
      const std::vector<const CErrorRecord*> findings = validation.Findings();
      // In conversion mode the finding on the made appearance may name ZapfDingbats too, so for
      // that font it is the failed verdict above that shows the input's own use was counted.
      EXPECT_TRUE(std::ranges::any_of(findings, [&](const CErrorRecord* finding) {
        return finding->code == PDF_W_EMBED && ZEB::WideToAnsi(finding->message).find(font) != std::string::npos;
      }));
    }
  }
}

TEST(AnnotationRules, FindingsInAnAppearanceSayWhoseItIs) {
  // Ff 32768 is bit 16, the radio flag. Both it and the type sit on the parent, so the description
  // expected below depends on inherited values.
  CSample sample = Annotation("/Subtype/Widget/F 4/Parent<</FT/Btn/Ff 32768>>/AS/On/AP<</N<</On 7 0 R>>>>");
  sample.objects[1] = Stream("/Subtype/Form/BBox[0 0 1 1]", "1 0 0 rg 0 0 1 1 re f");
  CValidation validation;
  validation.Run(sample);
  ExpectFindings(validation, {{PDF_W_DEVCOLOR}});
  EXPECT_EQ(validation.Findings().at(0)->pageNumber, 1);

  // A BBox of three numbers puts the fault in the form's dictionary instead of its content. A
  // fresh validation keeps the colour finding of the first run out of the list.
  sample.objects[1] = Stream("/Subtype/Form/BBox[0 0 1]");
  CValidation second;
  second.Run(sample);
  EXPECT_EQ(second.Findings().at(0)->contextDescription, u"appearance of widget of radio button field");
  EXPECT_EQ(second.Findings().at(0)->objectNumber, 7);
}

TEST(AnnotationRules, ResultsForTheConverter) {
  for (const std::string subtype : {"Square", "Highlight"}) {
    CValidation validation;
    validation.Run(Annotation("/F 4/CA 0.5/Subtype/" + subtype, ePDFA1b));
    // Both subtypes have the same opacity under part 1, so the hint must depend on the subtype and
    // not on the transparency alone.
    EXPECT_EQ(validation.validator.GetResults().upgradeHint, subtype == "Square");
  }

  CValidation validation;
  // An empty V is enough to count as a signature. Object 5 is the page and no group, which shows
  // that the mark goes to whatever OCGs refers to, without a look at its type.
  validation.Run(Annotation("/Subtype/Widget/Parent<</FT/Sig>>/V<<>>/OC<</Type/OCMD/OCGs[4 0 R 5 0 R]>>"));
  EXPECT_TRUE(validation.validator.GetResults().hasSignature);
  // Taking the marks empties the validator, as the last check on object 6 confirms, so whoever
  // needs them afterwards must keep the returned value.
  const CObjectMarks marks = validation.validator.TakeObjectFlags();
  EXPECT_TRUE(marks.Has(6, TObjectMark::Examined));
  EXPECT_TRUE(marks.Has(4, TObjectMark::OptionalContentUsed) && marks.Has(5, TObjectMark::OptionalContentUsed));
  EXPECT_FALSE(validation.validator.TestObjectFlags(6, TObjectMark::Examined));

  // The groups of a visibility expression are used too, however deep it nests them.
  CValidation expression;
  // Object 4 is an operand of the outer And, while object 5 lies two arrays further down, inside
  // Not and Or, so the walk has to descend through each operator to mark it.
  expression.Run(Annotation("/Subtype/Square/OC<</Type/OCMD/VE[/And 4 0 R[/Not[/Or 5 0 R]]]>>"));
  const CObjectMarks used = expression.validator.TakeObjectFlags();
  EXPECT_TRUE(used.Has(4, TObjectMark::OptionalContentUsed) && used.Has(5, TObjectMark::OptionalContentUsed));
}

}  // namespace
}  // namespace PDF::Test
