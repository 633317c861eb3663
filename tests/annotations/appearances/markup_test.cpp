// SPDX-License-Identifier: Apache-2.0
#include <array>
#include <regex>
#include <set>

#include "annotations/appearances/drawing_fixture.h"
#include "annotations/icon_annotations.h"
#include "annotations/stamp_annotation.h"
#include "support/text_cases.h"

namespace PDF {
namespace {

const std::string kQuad = "/C[0]/Rect[0 0 120 20]/QuadPoints[10 10 110 10 10 0 110 0]";

TEST(MarkupAppearance, FollowsTheGeometry) {
  const std::array<std::string, 3> cases[] = {
      {"Square/Rect[100 100 200 150]/BS<</W 2>>/C[1 0 0]", "[0 0 100 50]", "2 w 1 0 0 RG 1 1 m 1 1 98 48 re S"},
      {"Square/Rect[0 0 100 50]/BS<</W 2/S/D/D[3 2]>>/C[0]/IC[1]/RD[5 10 5 0]", "[0 0 100 50]",
       "[3 2 ] 0 d 0 G 1 g 6 11 m 6 11 88 38 re B"},
      // Dashes that would paint nothing are drawn solid.
      {"Square/Rect[0 0 100 50]/BS<</W 2/S/D/D[0 4]>>/C[0]", "[0 0 100 50]", "2 w 0 G 1 1 m 1 1 98 48 re S"},
      // Colours of more than four numbers are drawn in CMYK by their first four.
      {"Square/Rect[0 0 100 50]/BS<</W 2>>/C[0 0 1 0 1]/IC[1 0 0 0 0 0]", "[0 0 100 50]",
       "2 w 0 0 1 0 K 1 0 0 0 k 1 1 m 1 1 98 48 re B"},
      {"Circle/Rect[0 0 100 50]/BS<</W 0>>/IC[0.5]", "[0 0 100 50]", "0.5 g 0 25 m 0 11.1929 22.3858 0 50 0 c"},
      {"Polygon/C[0]/Vertices[10 10 20 10 10 30]", "[0 0 12 22]", "1 1 m 1 1 l 11 1 l 1 21 l s"},
      // Far from the origin the box still fits the vertices.
      {"Polygon/C[0]/Vertices[40010 40010 40020 40010 40010 40030]", "[0 0 12 22]", "1 1 m 1 1 l 11 1 l 1 21 l s"},
      {"PolyLine/C[0]/IC[1]/Vertices[0 0 100 0]/LE[/Square/ClosedArrow]", "[0 0 120 20]",
       "10 10 m 110 10 l S 7 10 m 7 7 6 6 re B 101.206 5.5 m 109 10 l 101.206 14.5 l b"},
      {"Line/C[0]/L[0 0 100 0]/LL 10/LLO 2/LLE 3", "[0 0 102 17]",
       "1 3 m 1 16 l S 101 16 m 101 3 l S 1 13 m 101 13 l S"},
      {"Line/C[]/IC[0.5]/L[0 0 100 0]/LE[/Diamond/OpenArrow]", "[0 0 120 20]",
       "0.5 g 11 7 m 14 10 l 11 13 l 8 10 l h f"},
      // Drawn backwards, the open arrow at the start still points away from the line.
      {"Line/C[0]/L[100 0 0 0]/BS<</W 2>>/LE[/OpenArrow/None]", "[0 0 140 40]",
       "2 w 0 G 118 20 m 20 20 l S 100.412 11 m 116 20 l 100.412 29 l S"},
      // Without colour (a missing one is black) and without interior colour, the form is stored with nothing in it.
      {"Line/C[]/L[0 0 100 0]", "[0 0 102 2]", ""},
      {"PolyLine/C[]/Vertices[0 0 100 0]/LE[/Circle/None]", "[0 0 120 20]", ""},
      {"Ink/C[0]/Rect[0 0 50 50]/InkList[[0 0 1 0 9 0][0 0 10 10 20 0]]", "[0 0 50 50]",
       "0 0 m 9 0 l S 0 0 m 5 10 10 10 v 15 10 20 0 v S"},
      // A rectangle that holds only part of the strokes grows to hold all of them, with their width on the sides that
      // grow.
      {"Ink/C[0]/Rect[0 0 50 10]/InkList[[0 0 20 40 40 0]]", "[0 0 50 40.5]", "0 0 m"},
      {"Ink/C[0]/Rect[10 0 50 10]/BS<</W 4>>/InkList[[0 0 20 40]]", "[0 0 52 42]", "4 w 0 G 2 0 m 22 40 l S"},
      // A negative border width is drawn as the thinnest line, as the w operator reads it.
      {"Ink/C[0]/Rect[0 0 50 50]/BS<</W -3>>/InkList[[0 0 20 40]]", "[0 0 50 50]", "0 w 0 G 0 0 m 20 40 l S"},
      {"Line/C[0]/L[0 0 100 0]/Border[0 0 -3]", "[0 0 102 2]", "0 w 0 G 1 1 m 101 1 l S"},
      {"PolyLine/C[0]/Vertices[0 0 100 0]/BS<</W -0.5>>", "[0 0 102 2]", "0 w 0 G 1 1 m 101 1 l S"},
      // All knots coincide.
      {"Ink/C[0]/Rect[0 0 50 50]/InkList[[10 10 12 10 10 10 10 10]]", "[0 0 50 50]",
       "10 10 m 10 10 10 10 v 10 10 10 10 v S"},
      {"Highlight" + kQuad, "[0 0 120 20]", "gs 0 g 10 10 m 110 10 l 110 0 l 10 0 l h f"},
      // A rectangle that holds only part of the text grows to hold all of it.
      {"Highlight/C[0]/Rect[0 0 20 5]/QuadPoints[10 10 110 10 10 0 110 0]", "[0 0 110 10]",
       "gs 0 g 10 10 m 110 10 l 110 0 l 10 0 l h f"},
      // Without a quadrilateral a highlight marks nothing: a black one filled over the rectangle would hide the text.
      {"Highlight/C[0]/Rect[0 0 120 20]", "[0 0 120 20]", ""},
      {"Highlight/C[0]/Rect[0 0 120 20]/QuadPoints[10 10 110 10]", "[0 0 120 20]", ""},
      {"Underline" + kQuad, "[0 0 120 20]", "0.833333 w 0 G 10 1.45833 m 110 1.45833 l S"},
      {"StrikeOut" + kQuad, "[0 0 120 20]", "10 4.44444 m 110 4.44444 l S"},
      {"Squiggly" + kQuad, "[0 0 120 20]", "q 0.336538 0 0 0.192308 10 0 cm 0 0 297.143 12 re f Q"},
      // Upside down.
      {"Underline/C[0]/Rect[0 0 120 20]/QuadPoints[110 0 10 0 110 12 10 12]", "[0 0 120 20]",
       "110 10.25 m 10 10.25 l S"},
      // The lower edge first, as some writers give it: the line and the zigzag stay inside the quadrilateral.
      {"Underline/C[0]/Rect[0 0 120 20]/QuadPoints[10 0 110 0 10 10 110 10]", "[0 0 120 20]",
       "10 8.54167 m 110 8.54167 l S"},
      {"Squiggly/C[0]/Rect[0 0 120 20]/QuadPoints[10 0 110 0 10 10 110 10]", "[0 0 120 20]",
       "q 0.336538 0 0 -0.192308 10 10 cm 0 0 297.143 12 re f Q"},
      // The corners around the quadrilateral from the lower left, as some writers give them: drawn as in the order of
      // the text, and not as two crossed triangles.
      {"Highlight/C[0]/Rect[0 0 120 20]/QuadPoints[10 0 110 0 110 10 10 10]", "[0 0 120 20]",
       "gs 0 g 10 10 m 110 10 l 110 0 l 10 0 l h f"},
      {"Underline/C[0]/Rect[0 0 120 20]/QuadPoints[10 0 110 0 110 10 10 10]", "[0 0 120 20]",
       "0.833333 w 0 G 10 1.45833 m 110 1.45833 l S"},
      {"StrikeOut/C[0]/Rect[0 0 120 20]/QuadPoints[10 0 110 0 110 10 10 10]", "[0 0 120 20]",
       "10 4.44444 m 110 4.44444 l S"},
      {"Squiggly/C[0]/Rect[0 0 120 20]/QuadPoints[10 0 110 0 110 10 10 10]", "[0 0 120 20]",
       "q 0.336538 0 0 0.192308 10 0 cm 0 0 297.143 12 re f Q"},
      // Clockwise from the upper left: the upper edge comes first, and the lines stay at the foot of the text.
      {"Highlight/C[0]/Rect[0 0 120 20]/QuadPoints[10 10 110 10 110 0 10 0]", "[0 0 120 20]",
       "gs 0 g 10 10 m 110 10 l 110 0 l 10 0 l h f"},
      {"Underline/C[0]/Rect[0 0 120 20]/QuadPoints[10 10 110 10 110 0 10 0]", "[0 0 120 20]",
       "0.833333 w 0 G 10 1.45833 m 110 1.45833 l S"},
      {"StrikeOut/C[0]/Rect[0 0 120 20]/QuadPoints[10 10 110 10 110 0 10 0]", "[0 0 120 20]",
       "10 4.44444 m 110 4.44444 l S"},
      {"Squiggly/C[0]/Rect[0 0 120 20]/QuadPoints[10 10 110 10 110 0 10 0]", "[0 0 120 20]",
       "q 0.336538 0 0 0.192308 10 0 cm 0 0 297.143 12 re f Q"},
      // Text that runs upwards, counterclockwise from the start of its baseline, and a second quadrilateral in the
      // order of the text: the line lies inside each, beside its baseline.
      {"Underline/C[0]/Rect[0 0 120 120]/QuadPoints[10 10 10 110 0 110 0 10 20 10 120 10 20 0 120 0]", "[0 0 120 120]",
       "8.54167 10 m 8.54167 110 l S 20 1.45833 m 120 1.45833 l S"},
      {"Link/C[0]/Rect[100 100 200 120]/Border[0 0 1]", "[0 0 100 20]", "0.5 0.5 99 19 re S"},
      {"Link/C[0]/Rect[100 100 200 120]/Border[0 0 1[3 0]]", "[0 0 100 20]", "[3 0 ] 0 d 0 G 0.5 0.5 99 19 re S"},
      {"Link/C[0]/Rect[100 100 200 120]/BS<</W 1/S/U>>", "[0 0 100 20]", "0.5 0.5 m 99.5 0.5 l S"},
      // A border as wide as the height, or wider, covers the rectangle: drawn half the height wide, not as a line of
      // no height. A narrower one is drawn as it is, and so is an underline, which covers the height as it is.
      {"Link/C[0]/Rect[100 100 200 120]/Border[0 0 112]", "[0 0 100 20]", "10 w 0 G 5 5 90 10 re S"},
      {"Link/C[0]/Rect[100 100 200 120]/Border[0 0 20]", "[0 0 100 20]", "10 w 0 G 5 5 90 10 re S"},
      {"Link/C[0]/Rect[100 100 200 120]/Border[0 0 19]", "[0 0 100 20]", "19 w 0 G 9.5 9.5 81 1 re S"},
      {"Link/C[0]/Rect[100 100 200 120]/BS<</W 30/S/U>>", "[0 0 100 20]", "30 w 0 G 15 15 m 85 15 l S"},
      {"Link/C[0]/Rect[100 100 130 200]/Border[0 0 31]", "[0 0 30 100]", "15 w 0 G 7.5 7.5 15 85 re S"},
      // Its corners in the order of the text, as in a text markup annotation.
      {"Link/C[0]/Rect[100 100 200 120]/Border[0 0 1]/QuadPoints[100 120 200 120 100 100 200 100]", "[0 0 100 20]",
       "0.5 0.5 99 19 re S"},
      // Free text is black unless DA says otherwise, and RD insets the drawing but not the form.
      {"FreeText/Rect[100 100 300 200]/RD[5 5 5 5]/DA(/Helv 10 Tf)/Contents(ab\\r\\n\\ncd)", "[0 0 200 100]",
       "5.5 5.5 189 89 re S 0 g /F0 10 Tf BT 9.95 79.5 Td (ab) Tj 0 -23 TD (cd) Tj ET EMC"},
      {"FreeText/Rect[0 0 64 50]/BS<</W 0>>/RC(<p style='text-align:justify;font:10pt Courier'>a well-known b</p>)",
       "[0 0 64 50]", "2 40.91 Td (a ) Tj 30 0 Td (well-) Tj -30 -10.66 Td (known ) Tj 54 0 Td (b) Tj"},
      {"FreeText/Rect[0 0 100 50]/BS<</W 0>>/DS(text-align:right;font:10pt Courier;text-decoration:underline)"
       "/RC(<p>ab <span style='color:#FF0000;font-size:20pt'>c</span></p>)",
       "[0 0 100 50]", "0.7 w 2 J 2 j 0 0 0 RG 68 31.92 m 86 31.92 l s 1 0 0 RG 86 31.92 m 98 31.92 l s"},
      {"FreeText/Rect[0 0 100 50]/BS<</W 0>>/DA(/ZaDb 10 Tf)/Contents<FEFF2714>", "[0 0 100 50]", "(4) Tj"},
      // A tab of plain text shows as a blank, as in a field.
      {"FreeText/Rect[0 0 100 50]/BS<</W 0>>/DA(/Cour 10 Tf)/Contents(a\\tb\\001c)", "[0 0 100 50]", "(a b c) Tj"},
      // A tab takes no room, and shows no glyph.
      {"FreeText/Rect[0 0 100 50]/BS<</W 0>>/RC(<p style='font:10pt Courier'>a\\tb</p>)", "[0 0 100 50]", "(ab) Tj"},
  };
  for (const auto& [entries, box, operators] : cases) {
    SCOPED_TRACE(entries);
    const CDrawn drawn("/Subtype/" + entries);
    EXPECT_TRUE(drawn.result);
    EXPECT_EQ(Show(drawn.form["BBox"]), box);
    if (operators.empty()) {
      EXPECT_THAT(drawn.operators, IsEmpty());
    }
    EXPECT_THAT(drawn.operators, HasSubstr(operators));
  }
}

// Nothing scrolls a free text: what does not fit its box at the size of DA is made smaller, not cut off.
TEST(MarkupAppearance, FreeTextShowsAllItsText) {
  const std::string entries = "/Subtype/FreeText/Border[0 0 0]/DA(/Helv 10 Tf 0 g)";
  const CDrawn fitting(entries + "/Rect[0 0 100 20]/Contents(Zalacznik)");
  EXPECT_TRUE(fitting.result);
  EXPECT_THAT(fitting.operators, HasSubstr("/F0 10 Tf BT 3.95 6.25 Td (Zalacznik) Tj ET"));

  const CDrawn narrow(entries + "/Rect[0 0 48.65 19.96]/Contents(Zalacznik)");
  EXPECT_TRUE(narrow.result);
  EXPECT_THAT(narrow.operators, AllOf(HasSubstr("(Zalacznik) Tj ET"), Not(HasSubstr(" 10 Tf"))));
  // As large as still fits: the word of 4.223 em on one line, with margins of 0.025 em + 1.7 in a width of 44.65,
  // takes a size up to 9.65.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(narrow.operators, size, std::regex("/F0 ([0-9.]+) Tf")));
  EXPECT_THAT(std::stod(size[1]), testing::AllOf(testing::Gt(9.6), testing::Le(9.66)));

  const CDrawn overfull(entries + "/Rect[0 0 30 12]/Contents(" + std::string(200, 'w') + ")");
  EXPECT_FALSE(overfull.result);
  EXPECT_THAT(overfull.operators, HasSubstr(" 4 Tf"));

  const CDrawn huge(entries + "/Rect[0 0 100 20]/DA(/Helv 100000000000000000000 Tf)/Contents(" +
                    std::string(20000, 'w') + ")");
  EXPECT_FALSE(huge.result);
  EXPECT_THAT(huge.operators, HasSubstr(" 4 Tf"));
}

TEST(MarkupAppearance, FreeTextReadsItsRichTextOnce) {
  CDrawn drawn("/Subtype/FreeText/Rect[0 0 100 50]/RC(<p style='margin:0'>a</p>)");
  EXPECT_FALSE(drawn.result);
  EXPECT_FALSE(drawn.At().CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
  EXPECT_THAT(drawn.Codes(), ElementsAre(PDF_W_RICHTEXT));
}

// A word whose glyphs its font lacks is shown as far as it can be, and the appearance is not called complete, so that
// the loss is reported, as for plain text.
TEST(MarkupAppearance, FreeTextRichTextWithoutGlyphsIsIncomplete) {
  // <p>ab \u16A0</p>, a Runic letter that the faces of the standard fonts lack
  CDrawn drawn("/Subtype/FreeText/Rect[0 0 100 50]/RC<FEFF003C0070003E00610062002016A0003C002F0070003E>");
  EXPECT_FALSE(drawn.result);
  EXPECT_THAT(drawn.operators, HasSubstr("(ab ) Tj"));
  EXPECT_THAT(drawn.Codes(), ElementsAre(PDF_W_RICHTEXT));

  CDrawn complete("/Subtype/FreeText/Rect[0 0 100 50]/RC<FEFF003C0070003E00610062003C002F0070003E>");
  EXPECT_TRUE(complete.result);
  EXPECT_THAT(complete.Codes(), IsEmpty());
}

// The line is drawn without its caption, which is reported as lost; a caption without text loses nothing.
TEST(MarkupAppearance, LineWithACaptionIsIncomplete) {
  const struct {
    std::string entries;
    bool complete;
  } cases[] = {
      {"/Cap true/Contents(12 mm)", false}, {"/Cap true/CP/Top/Contents(12 mm)", false},
      {"/Cap true/Contents()", true},       {"/Cap true", true},
      {"/Cap false/Contents(12 mm)", true}, {"/Contents(12 mm)", true},
  };
  for (const auto& [entries, complete] : cases) {
    SCOPED_TRACE(entries);
    const CDrawn drawn("/Subtype/Line/C[0]/L[0 0 100 0]" + entries);
    EXPECT_EQ(drawn.result, complete);
    EXPECT_THAT(drawn.operators, HasSubstr("1 1 m 101 1 l S"));
  }
}

// The form is turned against the page, so that the text stands upright where it is displayed.
TEST(MarkupAppearance, FreeTextTurnsAgainstItsPage) {
  const struct {
    int rotation;
    std::string box, matrix;
  } cases[] = {
      {90, "[0 0 50 200]", "[0 1 -1 0 200 0]"},
      {180, "[0 0 200 50]", "[-1 0 0 -1 200 50]"},
      {270, "[0 0 50 200]", "[0 -1 1 0 0 50]"},
      {-90, "[0 0 50 200]", "[0 -1 1 0 0 50]"},
  };
  for (const auto& [rotation, box, matrix] : cases) {
    SCOPED_TRACE(rotation);
    CPdfBuilder pdf;
    const std::string annotation = pdf.Add("<</Subtype/FreeText/Rect[0 0 200 50]/DA(/Helv 10 Tf)/Contents(a)>>");
    pdf.AddPage("", "", "/Rotate " + std::to_string(rotation) + "/Annots[" + annotation + "]");
    COpenDocument document(pdf);
    CAnnotation& text = *CDocument::GetPageAnnotation(document.GetPage(1), 0);
    ASSERT_TRUE(text.CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
    const CObjectPtr form = text.GetAppearance(TAppearanceKind::Normal);
    EXPECT_EQ(Show(form["BBox"]), box);
    EXPECT_EQ(Show(form["Matrix"]), matrix);
  }
}

TEST(MarkupAppearance, IsLeftOutWithNothingToDraw) {
  const Support::CFlaggedTextCase cases[] = {
      {"Square/C[0]/BS<</W 0>>/IC/None", true},
      {"Polygon/C[]/Vertices[10 10 20 10 10 30]", true},
      {"PolyLine/C[0]/Vertices[1 1]", true},
      {"Link/C[0]/Border[0 0 0.5]", true},
      {"Stamp/Name/Unheard", false},
      {"FreeText/RC(<p>)", false},
  };
  Support::ForEachFlaggedTextCase(cases, [](std::string_view entries, bool result) {
    CDrawn drawn("/Rect[0 0 50 50]/Subtype/" + std::string(entries));
    EXPECT_EQ(drawn.result, result);
    EXPECT_FALSE(drawn.form);
    EXPECT_EQ(drawn.At().GetRect(), CRect(0, 0, 50, 50));
  });
}

// The matrix follows the tile's content.
TEST(MarkupAppearance, WritesTheSquigglePatternInItsOrder) {
  const CDrawn drawn("/Subtype/Squiggly" + kQuad);
  std::string keys;
  for (const auto& [name, pattern] : drawn.form["Resources"]["Pattern"].Entries()) {
    for (const auto& [key, value] : pattern.Entries()) keys += std::string(key) + ' ';
  }
  EXPECT_THAT(keys, testing::StartsWith("BBox PaintType PatternType TilingType Resources Type XStep YStep "));
  EXPECT_THAT(keys, testing::EndsWith(" Matrix "));
}

// The order of the corners tells which way the text reads, also on a turned page (ISO 32000-1, table 179): here it
// runs upwards, as it does to be read upright on a page turned by 90 degrees, with its upper edge to the left.
TEST(MarkupAppearance, FollowsTheTextAndNotThePage) {
  const std::pair<std::string, std::string> cases[] = {
      {"Underline", "0 G 10.25 10 m 10.25 110 l S"},
      {"StrikeOut", "0 G 6.66667 10 m 6.66667 110 l S"},
      // Turned a quarter: the zigzag starts at the lower left corner and runs up the baseline.
      {"Squiggly", " 12 10 cm 0 0 247.619 12 re f Q"},
  };
  for (const int rotation : {0, 90, 180, 270}) {
    for (const auto& [subtype, operators] : cases) {
      SCOPED_TRACE(subtype + " " + std::to_string(rotation));
      CPdfBuilder pdf;
      const std::string annotation =
          pdf.Add("<</Subtype/" + subtype + "/C[0]/Rect[0 0 20 120]/QuadPoints[0 10 0 110 12 10 12 110]>>");
      pdf.AddPage("", "", "/Rotate " + std::to_string(rotation) + "/Annots[" + annotation + "]");
      COpenDocument document(pdf);
      CAnnotation& markup = *CDocument::GetPageAnnotation(document.GetPage(1), 0);
      ASSERT_TRUE(markup.CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
      EXPECT_THAT(OperatorsOf(markup.GetAppearance(TAppearanceKind::Normal)), HasSubstr(operators));
    }
  }
}

// A flat quadrilateral is underlined and struck out with the thinnest line, but has no room for a zigzag.
TEST(MarkupAppearance, DrawsAFlatQuadrilateralWithTheThinnestLine) {
  const std::string flat = "/C[0]/Rect[0 0 120 20]/QuadPoints[10 0 110 0 10 0 110 0]";
  const CDrawn squiggle("/Subtype/Squiggly" + flat);
  EXPECT_TRUE(squiggle.form);
  EXPECT_EQ(squiggle.operators, "");
  for (const char* subtype : {"Underline", "StrikeOut"}) {
    EXPECT_THAT(CDrawn("/Subtype/" + std::string(subtype) + flat).operators,
                testing::HasSubstr("0 w 0 G 10 0 m 110 0 l S"))
        << subtype;
  }
}

TEST(MarkupAppearance, IsWrappedForItsOpacity) {
  const CDrawn drawn("/Subtype/Square/Rect[0 0 9 9]/C[0]/CA 0.5");
  const CObjectPtr resources = drawn.form["Resources"];
  EXPECT_EQ(drawn.operators, "/R0 gs /MWFOForm Do ");
  EXPECT_EQ(Show(resources["ExtGState"]["R0"]["ca"]), "0.5");
  EXPECT_EQ(Show(resources["XObject"]["MWFOForm"]["Group"]), "<</S /Transparency>>");
}

TEST(MarkupAppearance, FollowsATransform) {
  CDrawn drawn("/Subtype/Square/Rect[0 0 10 10]/C[0]");
  ASSERT_TRUE(drawn.At().Transform({5, 5, 45, 25}));
  EXPECT_THAT(OperatorsOf(drawn.At().GetAppearance(TAppearanceKind::Normal)), HasSubstr("0.5 0.5 39 19 re S"));
}

TEST(MarkupAppearance, EqualIconsAndStampsShareTheirForm) {
  const std::string kinds[] = {"Text/Name/Comment",        "Text/Name/Note",   "Text/Name/Note/C[1 0 0]",
                               "FileAttachment/Name/Tag",  "Stamp/Name/Draft", "Stamp/Name/AsIs",
                               "Stamp/Name/AsIs/Rotate 90"};
  CPdfBuilder pdf;
  std::string annotations;
  for (const std::string& kind : kinds) {
    for (int copy = 0; copy < 2; ++copy)
      annotations += pdf.Add("<</Rect[100 100 300 300]/Subtype/" + kind + ">>") + ' ';
  }
  CAnnotatedPage page(pdf, annotations);
  const auto draw = [&](int index) {
    EXPECT_TRUE(page.At(index).CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
    return page.At(index).GetAppearance(TAppearanceKind::Normal).GetObjNumber();
  };
  std::set<int> forms;
  for (int i = 0; i < std::ssize(kinds); ++i) {
    const int form = draw(2 * i);
    EXPECT_EQ(draw(2 * i + 1), form) << kinds[i];
    EXPECT_TRUE(forms.insert(form).second) << kinds[i];
  }
  EXPECT_EQ(page.At(0).GetRect(), CRect(100, 282, 120, 300));
}

// A note without colour shows none: the bubble of a comment is as white as the page of every other icon.
TEST(MarkupAppearance, NoteWithoutColourIsWhite) {
  for (const std::string entries : {"/Name/Comment", "/Name/Comment/C[]", "/Name/Note", "/Name/Key/C[]"}) {
    SCOPED_TRACE(entries);
    const CDrawn drawn("/Subtype/Text/Rect[0 0 20 20]" + entries);
    EXPECT_TRUE(drawn.result);
    EXPECT_THAT(drawn.operators, HasSubstr("1 1 1 rg"));
    EXPECT_THAT(drawn.operators, Not(HasSubstr("1 1 0 rg")));
  }
  const CDrawn red("/Subtype/Text/Rect[0 0 20 20]/Name/Comment/C[1 0 0]");
  EXPECT_THAT(red.operators, HasSubstr("1 0 0 rg"));
}

// ISO 32000-1, table 164, gives a colour of two numbers no colour space, yet readers draw the annotation, by the first
// number as gray or in black: drawn by the first number, as gray, it keeps its mark.
TEST(MarkupAppearance, DrawsAColourOfTwoNumbersByTheFirstAsGray) {
  const Support::CTextCase cases[] = {
      {"Square/IC[.2 .8]", "0.2 g"},
      {"Circle/IC[.2 .8]", "0.2 g"},
      {"Ink/InkList[[5 5 40 40]]", "0.2 G"},
      {"Line/L[5 5 40 40]/LE[/Circle/None]/IC[.2 .8]", "0.2 g"},
      {"Polygon/Vertices[5 5 40 5 20 40]", "0.2 G"},
      {"Underline/QuadPoints[0 50 50 50 0 0 50 0]", "0.2 G"},
      {"Highlight/QuadPoints[0 50 50 50 0 0 50 0]", "0.2 g"},
  };
  Support::ForEachTextCase(cases, [](std::string_view entries, std::string_view operation) {
    const CDrawn drawn("/Rect[0 0 50 50]/C[.2 .8]/Subtype/" + std::string(entries));
    EXPECT_TRUE(drawn.result);
    EXPECT_THAT(drawn.operators, HasSubstr(operation)) << drawn.operators;
  });
}

// An icon is a form of a document; an annotation of none gets no appearance and says so.
TEST(MarkupAppearance, IconsNeedADocument) {
  const ZEB::CObjectPtr<CMarkupAnnotation> icons[] = {ZEB::MakeObject<CTextAnnotation>(),
                                                      ZEB::MakeObject<CFileAttachmentAnnotation>()};
  for (const auto& icon : icons) {
    EXPECT_FALSE(icon->CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
    EXPECT_FALSE(icon->GetAppearance(TAppearanceKind::Normal));
  }
}

TEST(StampAppearance, ShowsItsTextOrKeepsWhatItHas) {
  const CDrawn standard("/Subtype/Stamp/Name/SBApproved/Rect[0 0 100 50]/Rotate 90");
  EXPECT_THAT(standard.operators, HasSubstr("9 13 Td (APPROVED) Tj"));
  EXPECT_EQ(Show(standard.form["Matrix"]), "[0 1 -1 0 50 0]");

  EXPECT_THAT(CDrawn("/Subtype/Stamp/Rect[0 0 100 50]").operators, HasSubstr("(DRAFT) Tj"));

  EXPECT_EQ(Show(CDrawn("/Subtype/Stamp/AP<</N 3 0 R>>").form), "3 0 R");
  const CDrawn translucent("/Subtype/Stamp/AP<</N 3 0 R>>/CA 0.4");
  EXPECT_EQ(Show(translucent.form["Resources"]["XObject"]["MWFOForm"]), "3 0 R");

  // The wrapper's box is where the inner form draws; a box of the same size at the origin would shift it.
  CPdfBuilder pdf;
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[10 10 110 60]/Matrix[1 0 0 1 5 0]", "0 g 10 10 m f");
  CAnnotatedPage page(pdf, pdf.Add("<</Subtype/Stamp/Rect[0 0 100 50]/CA 0.4/AP<</N " + form + ">>>>"));
  ASSERT_TRUE(page.At().CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
  EXPECT_EQ(Show(page.At().GetAppearance(TAppearanceKind::Normal)["BBox"]), "[15 10 115 60]");
}

TEST(StampAppearance, ShowsAnImage) {
  CPdfBuilder pdf;
  pdf.AddStream("/Subtype/Image/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "x");
  const std::string annotation = pdf.Add("<</Subtype/Stamp/Rect[10 10 40 30]>>");
  CAnnotatedPage page(pdf, annotation);
  auto& stamp = page.At<CStampAnnotation>();
  stamp.SetImageObjectNumber(1);
  EXPECT_FALSE(stamp.CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
  stamp.SetImageObjectNumber(3);
  ASSERT_TRUE(stamp.CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
  EXPECT_THAT(OperatorsOf(stamp.GetAppearance(TAppearanceKind::Normal)), HasSubstr("30 0 0 20 0 0 cm"));
}

}  // namespace
}  // namespace PDF
