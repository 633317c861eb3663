// SPDX-License-Identifier: Apache-2.0
#include "annotations/annotation_fixture.h"
#include "annotations/free_text_annotation.h"
#include "annotations/line_annotation.h"
#include "annotations/popup_annotation.h"
#include "annotations/stamp_annotation.h"
#include "annotations/widget_annotation.h"
#include "fonts/installed/standard_fonts.h"

namespace PDF {
namespace {

using enum TAppearanceKind;

TEST(AnnotationLoading, GivesEachSubtypeItsNumber) {
  // The order is that of the enumeration, as the index is compared with its number. Names are case
  // sensitive, so the lower case text is an unknown subtype and gets 0.
  const std::string names[] = {"text",      "Text",    "Link",     "FreeText",  "Line",        "Square",
                               "Circle",    "Polygon", "PolyLine", "Highlight", "Underline",   "Squiggly",
                               "StrikeOut", "Stamp",   "Caret",    "Ink",       "Popup",       "FileAttachment",
                               "Sound",     "Movie",   "Widget",   "Screen",    "PrinterMark", "TrapNet",
                               "Watermark", "3D"};
  for (uint32_t number = 0; number < std::size(names); ++number) {
    CAnnotatedPage page("/Subtype/" + names[number]);
    EXPECT_EQ(page.At().GetSubtype(), static_cast<TAnnotationSubtype>(number)) << names[number];
    // Markup runs from Text to Sound, numbers 1 to 18, without Link (2) and Popup (16).
    EXPECT_EQ(page.At().IsMarkup(), number >= 1 && number <= 18 && number != 2 && number != 16) << names[number];
    EXPECT_FALSE(page.At().IsModified()) << names[number];
    // The name from the file is written back, even where the subtype is unknown.
    EXPECT_EQ(page.Resave()["Subtype"].GetName(), names[number]);
  }
}

TEST(AnnotationLoading, RemovesFromThePageWhatIsNoAnnotation) {
  CPdfBuilder pdf;
  // The corners are given in the wrong order on purpose; GetRect returns them sorted.
  const std::string link = pdf.Add("<</Subtype/Link/Rect[100 200 50 20]>>");
  // Of the five entries a number, a null and a dictionary without Subtype are no annotations. The
  // link and the direct dictionary remain.
  CAnnotatedPage page(pdf, "5 " + link + " null <</Rect[0 0 1 1]>> <</Subtype/Square>>");

  // Counting loads the annotations, and loading is what cleans the array that the next line reads.
  ASSERT_EQ(CDocument::GetPageAnnotationCount(page.GetPage(1)), 2);
  EXPECT_EQ(Show(page.GetPage(1)["Annots"]), "[3 0 R <</Subtype /Square>>]");
  EXPECT_EQ(page.At(0).GetRect(), CRect(50, 20, 100, 200));
  // An object that is already loaded gives the same annotation again and not a second one for the
  // same dictionary.
  EXPECT_EQ(CAnnotation::FromObject(page.At(0).GetObject(), page.At(0).GetPage()), &page.At(0));
  // An index just past the end gives null.
  EXPECT_EQ(CDocument::GetPageAnnotation(page.GetPage(1), 2), nullptr);
}

TEST(AnnotationLoading, VisibilityFollowsTheFlags) {
  // The flags are sums. 5 is 1 + 4: the 1 hides subtypes that are unknown, such as Odd, and the 4
  // allows printing. In 6 the 2 hides everywhere. In 36 the 32 keeps the annotation off the
  // screen, and 256 in 288 reverses that. Without the 4 nothing is printed.
  const struct {
    std::string entries;
    bool onScreen, inPrint;
  } cases[] = {
      {"/Subtype/Square", true, false},      {"/Subtype/Square/F 5", true, true},
      {"/Subtype/Odd/F 5", false, false},    {"/Subtype/Square/F 6", false, false},
      {"/Subtype/Square/F 36", false, true}, {"/Subtype/Square/F 288", true, false},
  };
  for (const auto& [entries, onScreen, inPrint] : cases) {
    CAnnotatedPage page(entries);
    EXPECT_EQ(page.At().IsVisible(), onScreen) << entries;
    EXPECT_EQ(page.At().IsVisible(TOutputMedium::Print), inPrint) << entries;
  }
}

TEST(AnnotationLoading, ColorFallsBackOnThatOfTheClass) {
  std::string forty;
  // Far more numbers than a colour can have, to show that the length of the array does not matter.
  for (int i = 0; i < 40; ++i) forty += "1 ";
  // An empty array is a colour too, namely none, and does not fall back. A single real number is
  // taken as gray, while the integer 1 gives the colour of the class: black for the square and
  // none for the popup. The link keeps both of its two numbers.
  const std::pair<std::string, DOC::CColor> cases[] = {
      {"/Subtype/Square/C[1 0 0]", {1, 0, 0}},
      {"/Subtype/Square/C 0.5", {0.5}},
      {"/Subtype/Square/C 1", {0, 0, 0}},
      {"/Subtype/Square/C[]", {}},
      // Text markup without a colour is black, as readers mark it.
      {"/Subtype/Highlight", {0, 0, 0}},
      {"/Subtype/Underline", {0, 0, 0}},
      {"/Subtype/Popup/C 1", {}},
      // Readers take a longer array by its first four numbers, as CMYK.
      {"/Subtype/Square/C[.1 .2 .3 .4 .5]", {.1, .2, .3, .4}},
      {"/Subtype/Square/C[" + forty + "]", {1, 1, 1, 1}},
      // Readers draw a colour of two numbers, which has no colour space, by the first one as gray.
      {"/Subtype/Square/C[.2 .8]", {.2}},
      {"/Subtype/Highlight/C[1 0]", {1}},
      {"/Subtype/Link/C[.2 .8]", {.2, .8}},
  };
  for (const auto& [entries, color] : cases) EXPECT_EQ(CAnnotatedPage(entries).At().GetColor(), color) << entries;
}

TEST(AnnotationLoading, KeepsStreamsAndStatesSideBySide) {
  // Junk is no stream and Down is no key of an appearance dictionary, so neither comes back when
  // the annotation is saved.
  CAnnotatedPage page("/Subtype/Widget/AP<</N<</On 3 0 R/Off 4 0 R/Junk 1>>/D 4 0 R/Down 3 0 R>>");
  CAnnotation& widget = page.At();
  EXPECT_EQ(widget.GetAppearance(Normal, "On"), page.Form(0));
  // The down appearance is one stream without states, so it serves for any state that is asked
  // for.
  EXPECT_EQ(widget.GetAppearance(Down, "On"), page.Form(1));
  // The normal appearance has nothing but states, so there is no form to give without the name of
  // one.
  EXPECT_FALSE(widget.GetAppearance(Normal));
  EXPECT_EQ(Show(page.Resave()["AP"]), "<</N <</On 3 0 R /Off 4 0 R>> /D 4 0 R>>");

  // Streams and states may stand side by side in a file, but a change settles on one way. Setting
  // a state drops the plain stream of D, and setting a plain stream below drops the states of N
  // and R.
  widget.SetAppearance(Rollover, "On", page.Form(0));
  EXPECT_EQ(Show(widget.Save()["AP"]), "<</N <</On 3 0 R /Off 4 0 R>> /R <</On 3 0 R>>>>");
  widget.SetAppearance(Normal, {}, page.Form(1));
  EXPECT_EQ(Show(widget.Save()["AP"]), "<</N 4 0 R>>");
  // An empty form takes away the last appearance, and the AP entry goes with it.
  widget.SetAppearance(Normal, {}, {});
  EXPECT_FALSE(widget.Save().Has("AP"));
}

TEST(AnnotationLoading, AButtonWithoutAUsableStateTakesItsValue) {
  const std::string states = "/Subtype/Widget/AP<</N<</Off 3 0 R/B 4 0 R>>>>";
  // A state that cannot be used gives way to V if V is drawn, and otherwise to Off. C is not
  // drawn, so a radio button with C as value and state is Off, whereas a check box with the same
  // entries keeps C. Push buttons and text fields get no state at all.
  const std::pair<std::string, TAppearanceState> cases[] = {
      {"/Parent<</FT/Btn/Ff 32768/V/B>>", "B"},
      {"/Parent<</FT/Btn/Ff 32768/V/C>>/AS/C", "Off"},
      {"/Parent<</FT/Btn/Ff 32768>>", "Off"},
      {"/FT/Btn/Ff 32768/V/B", "B"},
      {"/FT/Btn/V/B", "B"},
      {"/FT/Btn/V/B/AS/Off", "Off"},
      {"/FT/Btn/V/C", "Off"},
      {"/FT/Btn/V/C/AS/C", "C"},
      {"/FT/Btn/Ff 65536/V/B", std::nullopt},
      {"/FT/Tx/V/B", std::nullopt},
  };
  for (const auto& [entries, state] : cases) {
    EXPECT_EQ(CAnnotatedPage(states + entries).At().GetAppearanceState(), state) << entries;
  }
}

// A radio button without value, state or appearance is off, as a check box is; one with a value or a state keeps them.
TEST(AnnotationLoading, ARadioButtonWithoutValueStateOrAppearanceIsOff) {
  const std::pair<std::string, TAppearanceState> cases[] = {
      {"", "Off"},
      {"/AP<<>>", "Off"},
      {"/Parent<</FT/Btn/Ff 32768/V/B>>", std::nullopt},
      {"/AS/B", "B"},
      {"/AP<</N 3 0 R>>", std::nullopt},
  };
  for (const auto& [entries, state] : cases) {
    // Cases with a Parent inherit type and flags from it, so the widget gets none of its own.
    const std::string field = entries.starts_with("/Parent") ? "" : "/FT/Btn/Ff 32768";
    EXPECT_EQ(CAnnotatedPage("/Subtype/Widget" + field + entries).At().GetAppearanceState(), state) << entries;
  }
}

// A box that its AS turns off stays off; of boxes without AS that draw several states, the value names the state of
// the one that is on. A box without AS that draws one state takes the value.
TEST(AnnotationLoading, ACheckBoxTakesItsValueOnlyAsAStateItDraws) {
  // An entry that is null does not count as a state. With B and a real Off there are two states
  // and the value C gives Off; with B and a null Off there is one, and C is taken. A state that is
  // not drawn, such as A, does not keep the value from being used.
  const std::pair<std::string, TAppearanceState> cases[] = {
      {"/AP<</N<</B 3 0 R>>>>/AS/Off/V/B", "Off"},
      {"/AP<</N<</B 3 0 R>>>>/AS/A/V/B", "B"},
      {"/AP<</N<</B 3 0 R>>>>/AS/A/V/C", "C"},
      {"/AP<</N<</B 3 0 R>>>>/AS/Off/V/C", "Off"},
      {"/AP<</N<</B 3 0 R/Off 4 0 R>>>>/V/C", "Off"},
      {"/AP<</N<</B 3 0 R/D 4 0 R>>>>/V/C", "Off"},
      {"/AP<</N<</B 3 0 R/Off 4 0 R>>>>/V/B", "B"},
      {"/AP<</N<</B 3 0 R>>>>/V/C", "C"},
      {"/AS/Off/V/C", "Off"},
      {"/AS/On/V/C", "C"},
      {"/AP<</N<</Off 3 0 R>>>>/V/C", "C"},
      {"/AP<</N<</B 3 0 R/Off null>>>>/V/C", "C"},
      {"/AP<</N<</B null>>>>/V/C", "C"},
      {"/V/C", "C"},
      // A box without value or state that draws none is off; one that draws a state is left to its appearance.
      {"", "Off"},
      {"/AP<<>>", "Off"},
      {"/AP<</N<<>>>>", "Off"},
      {"/AP<</N<</Yes null>>/D<</Yes 3 0 R>>>>", "Off"},
      {"/AP<</N<</B 3 0 R>>>>", std::nullopt},
  };
  for (const auto& [entries, state] : cases) {
    EXPECT_EQ(CAnnotatedPage("/Subtype/Widget/FT/Btn" + entries).At().GetAppearanceState(), state) << entries;
  }
}

TEST(AnnotationLoading, AWidgetFindsTheEntriesOfItsField) {
  CPdfBuilder pdf;
  pdf.AddToCatalog("/AcroForm<</FT/Ch>>");
  // Objects 3 and 4 are the parents of each other, so the lookups below that reach no match on the
  // way must end by themselves. The widget is object 5 and starts at 4.
  pdf.Add("<</Parent 4 0 R/Ff 4096/TI 2>>");
  pdf.Add("<</Parent 3 0 R/Kids[5 0 R]/DS(style)>>");
  pdf.Add("<</Subtype/Widget/Parent 4 0 R/V(v)/MK<</R -90/BG[1 0 0]/BC[.5 .5]/CA(c)>>>>");
  CAnnotatedPage page(pdf, "5 0 R");
  auto& widget = page.At<CWidgetAnnotation>();

  // None of the three dictionaries has an FT; it is taken from the form dictionary once the chain
  // of parents is through.
  EXPECT_EQ(widget.GetFieldType(), TFieldType::Choice);
  EXPECT_TRUE(widget.IsTextOrChoiceWidget());
  EXPECT_EQ(widget.GetFieldFlags(), TFieldFlag::Multiline);
  EXPECT_EQ(Show(widget.GetFieldEntry("DS")), "(style)");
  // Object 3 has a TI, yet it is not found: unlike Ff in the same dictionary, it is not inherited.
  EXPECT_FALSE(widget.GetFieldEntry("TI"));
  // Holds the field entries of the widget itself, without those that belong to the annotation and
  // without inherited ones.
  EXPECT_EQ(Show(widget.GetFieldDictionary()), "<</V (v)>>");
  // States are for buttons, and this is a choice field.
  EXPECT_FALSE(widget.CreateStateAppearance(Normal, "On"));

  const CAppearanceCharacts& characteristics = *widget.GetAppearanceCharacteristics();
  // The angle is brought into the range from 0 up to 360, so -90 becomes 270.
  EXPECT_EQ(characteristics.GetRotation(), 270);
  EXPECT_EQ(*characteristics.GetBackgroundColor(), DOC::CColor({1, 0, 0}));
  // Two numbers make no colour, so the border has none.
  EXPECT_EQ(characteristics.GetBorderColor(), nullptr);
}

TEST(AnnotationLoading, AGroupedReplyTakesItsTextsFromItsTarget) {
  CPdfBuilder pdf;
  const std::string richText = pdf.AddStream("", "<p>rich</p>");
  const std::string target = pdf.Add("<</Subtype/Text/T(Ann)/Subj(Topic)/CA .2/RC " + richText + ">>");
  CAnnotatedPage page(pdf, pdf.Add("<</Subtype/Caret/T(Bob)/CA .5/RT/Group/IRT " + target + ">>"));
  const auto& reply = page.At<CMarkupAnnotation>();

  // The target wins over the reply's own title, Bob, because RT is Group.
  EXPECT_EQ(reply.GetTitle(), u"Ann");
  EXPECT_EQ(reply.GetRichContents(), u"<p>rich</p>");
  // Opacity is not among the shared entries, so the reply keeps its own 0.5.
  EXPECT_EQ(reply.GetOpacity(), 0.5);
  const CObjectPtr saved = page.Resave();
  // Title and subject belong to the target and are not written into the reply; both show as empty.
  EXPECT_EQ(Show(saved["IRT"]) + Show(saved["RT"]) + Show(saved["T"]) + Show(saved["Subj"]), target + "/Group");
}

TEST(AnnotationLoading, CyclesOfLinksEnd) {
  CPdfBuilder pdf;
  // Three links that never leave the group: object 3 replies to itself, while 4 replies to the
  // popup 5, whose parent is 4.
  pdf.Add("<</Subtype/Text/IRT 3 0 R>>");
  pdf.Add("<</Subtype/Text/IRT 5 0 R>>");
  pdf.Add("<</Subtype/Popup/Parent 4 0 R>>");
  CAnnotatedPage page(pdf, "3 0 R 4 0 R 5 0 R");

  // Loaded without a page, the annotation that replies to itself has no target. Loaded through its
  // page, it finds itself. The entry in the file is the same either way.
  const auto alone = CAnnotation::FromObject(page.GetFile()->GetObject(3, 0), nullptr);
  EXPECT_EQ(ZEB::DynamicCast<CMarkupAnnotation>(alone)->GetInReplyTo(), nullptr);
  EXPECT_EQ(page.At<CMarkupAnnotation>(0).GetInReplyTo(), &page.At(0));
  EXPECT_EQ(Show(page.Resave(0)["IRT"]), "3 0 R");
  EXPECT_EQ(Show(page.Resave(2)["Parent"]), "4 0 R");

  // Takes one reference to each annotation before the page lets go of them. If the links counted
  // references in a circle, more than this one would remain after Close.
  const ZEB::CObjectPtr<CAnnotation> held[] = {&page.At(0), &page.At(1), &page.At(2)};
  page.Close();
  for (const auto& annotation : held) EXPECT_EQ(annotation->GetRefCount(), 1);
}

TEST(AnnotationLoading, LongChainsOfRepliesAreCutButKeepTheirEntries) {
  constexpr int kCount = 100000;
  // The chain is tried in both directions, with targets that follow in the page's array and with
  // targets that come before. Loading each target from within the last would go 100000 calls deep.
  for (const int step : {1, -1}) {
    CPdfBuilder pdf;
    std::string annotations;
    for (int number = 3; number < 3 + kCount; ++number) {
      annotations += pdf.Add("<</Subtype/Caret/IRT " + Reference(number + step) + ">>") + ' ';
    }
    CAnnotatedPage page(pdf, annotations);
    ASSERT_EQ(CDocument::GetPageAnnotationCount(page.GetPage(1)), kCount);
    // Marked as modified, so that Save has to write the entry anew even where the link was cut.
    for (int index = 0; index < kCount; ++index) page.At(index).SetModified();
    // Leaves out the last annotation, whose target in the forward run would lie past the end.
    // Index 5, for example, is object 8 and must name object 9 going forward.
    for (int index = kCount - 2; index >= 0; --index) {
      ASSERT_EQ(page.At(index).Save()["IRT"].GetObjNumber(), 3 + index + step);
    }
  }
}

TEST(AnnotationLoading, ATargetOnAnotherPageOutlivesThePageThatLoadedIt) {
  CPdfBuilder pdf;
  const std::string target = pdf.Add("<</Subtype/Text>>");
  pdf.AddPage("", "", "/Annots[" + pdf.Add("<</Subtype/Text/IRT " + target + ">>") + "]");
  const std::string second = pdf.AddPage("", "", "/Annots[" + target + "]");
  COpenDocument document(pdf);

  // Loads the reply on the first page and, through its IRT, the target that belongs to the second.
  ASSERT_EQ(CDocument::GetPageAnnotationCount(document.GetPage(1)), 1);
  CAnnotation* annotation = CDocument::GetPageAnnotation(document.GetPage(2), 0);
  // The annotation must stay usable after the page whose loading brought it in is gone.
  document.ReleasePage(document.GetPage(1));
  EXPECT_FALSE(annotation->IsModified());
  annotation->SetStructParent(1);
  // The P that is written names the page whose array lists the annotation, not the one from which
  // it was first reached.
  EXPECT_EQ(Show(annotation->Save()["P"]), second);
}

TEST(AnnotationLoading, ALineWithoutAreaComputesItsRectangle) {
  // The rectangle is 0 wide and cannot be used. The computed one goes 1 beyond the line on each
  // side.
  EXPECT_EQ(CAnnotatedPage("/Subtype/Line/L[10 10 10 50]/Rect[10 10 10 50]").At().GetRect(), CRect(9, 9, 11, 51));

  CAnnotatedPage page("/Subtype/Line/L[100 100 200 100]/BS<</W 2>>/LE[/OpenArrow/Butt]/LL -10/LLE 3/LLO 1");
  const CLineGeometry geometry = page.At<CLineAnnotation>().ComputeGeometry();
  EXPECT_EQ(page.At().GetRect(), CRect(80, 66, 220, 120));
  // The heights follow from 100: LLO takes off 1 to give 99, where the leaders begin, LL takes off
  // 10 more for the line at 89, and LLE lets the leaders go on by 3 to 86.
  EXPECT_EQ(geometry.mainLine, (CLineSegment{{102, 89}, {200, 89}}));
  EXPECT_EQ(geometry.leaders[0], (CLineSegment{{100, 99}, {102, 86}}));
  EXPECT_EQ(geometry.leaders[1], (CLineSegment{{200, 86}, {200, 99}}));
}

TEST(AnnotationLoading, QuadPointsFallBackOnTheRectangle) {
  // The corners go round counterclockwise from the lower left. Without a rectangle there is
  // nothing to fall back on, and the result is empty.
  EXPECT_THAT(VectorOf(CAnnotatedPage("/Subtype/Link/Rect[0 0 10 5]").At().GetQuadPoints()),
              ElementsAre(0, 0, 10, 0, 10, 5, 0, 5));
  EXPECT_TRUE(CAnnotatedPage("/Subtype/Link").At().GetQuadPoints().empty());
}

TEST(AnnotationLoading, StampNamesMatchByTheirEnd) {
  using enum TStandardStamp;
  // Several names can fit one end: SBNotApproved also ends in Approved, and NotForPublicRelease in
  // ForPublicRelease. The longer one has to win. The case of the letters counts, so approved is
  // custom.
  const std::pair<std::string_view, TStandardStamp> cases[] = {{"SBApproved", Approved},
                                                               {"SBNotApproved", NotApproved},
                                                               {"SBForPublicRelease", ForPublicRelease},
                                                               {"NotForPublicRelease", NotForPublicRelease},
                                                               {"approved", Custom},
                                                               {"", Custom}};
  for (const auto& [name, stamp] : cases) EXPECT_EQ(StandardStampFromName(name), stamp) << name;
}

// ISO 32000-1, 12.5.6.12: Draft is the name of a stamp that gives none.
TEST(AnnotationLoading, AStampWithoutANameIsADraft) {
  // A string is no name, so (Approved) counts as missing. A name that is not known is custom and
  // not a draft.
  const std::pair<std::string, TStandardStamp> cases[] = {{"", TStandardStamp::Draft},
                                                          {"/Name(Approved)", TStandardStamp::Draft},
                                                          {"/Name/Approved", TStandardStamp::Approved},
                                                          {"/Name/Unheard", TStandardStamp::Custom}};
  for (const auto& [entries, stamp] : cases)
    EXPECT_EQ(CAnnotatedPage("/Subtype/Stamp" + entries).At<CStampAnnotation>().GetStandardStamp(), stamp) << entries;
}

TEST(AnnotationLoading, TheDefaultAppearanceResolvesToAStandardFont) {
  // F1 is looked up in the resources of the form, and other names are matched to a standard font
  // by themselves, with Helvetica for those that match none. Without Tf the font is Helvetica at
  // 12, and without a colour operator the text is black. A size of 0 is kept as it is.
  const struct {
    std::string appearance;
    TStandardFont font;
    double size;
    DOC::CColor color;
  } cases[] = {
      {"/F1 9 Tf 1 0 0 rg", eCourierBold, 9, {1, 0, 0}},
      {"/TiIt 0 Tf", eTimesItalic, 0, {0.0}},
      {"/Arial,Bold 7 Tf .5 g", eHelveticaBold, 7, {0.5}},
      {"/Unknown 7 Tf", eHelvetica, 7, {0.0}},
      {"0 0 1 rg", eHelvetica, 12, {0, 0, 1}},
  };
  for (const auto& [appearance, font, size, color] : cases) {
    CPdfBuilder pdf;
    pdf.AddToCatalog("/AcroForm<</DR<</Font<</F1 " + pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier-Bold>>") +
                     ">>>>>>");
    CAnnotatedPage page(pdf, "<</Subtype/FreeText/DA(" + appearance + ")>>");
    auto& text = page.At<CFreeTextAnnotation>();
    // Font, size and colour are read from the string by this call, so it comes before the getters.
    text.SplitDefaultAppearance();
    EXPECT_EQ(text.GetDAFont().index, font) << appearance;
    EXPECT_EQ(text.GetFontSize(), size) << appearance;
    EXPECT_EQ(text.GetTextColor(), color) << appearance;
    // Splitting the string must not change it: it is saved as it was read, even where the font was
    // replaced.
    EXPECT_EQ(Show(page.Resave()["DA"]), '(' + appearance + ')');
  }
}

}  // namespace
}  // namespace PDF
