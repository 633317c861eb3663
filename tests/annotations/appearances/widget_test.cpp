// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/da_parser.h"
#include "annotations/appearances/drawing_fixture.h"
#include "annotations/widget_annotation.h"
#include "fonts/installed/standard_fonts.h"

namespace PDF {
namespace {

const std::string kWidget = "/Subtype/Widget/FT/";

TEST(DefaultAppearance, NamesAStandardFont) {
  const struct {
    std::string_view text;
    TStandardFont font;
  } cases[] = {{"/TiBo 9 Tf", eTimesBold},
               {"/Arial,BoldItalic 10 Tf", eHelveticaBoldOblique},
               {"/MyFont 10 Tf", eHelvetica},
               {"/F1 10 Tf", eCourier}};
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/AcroForm<</DR<</Font<</F1 " + pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier>>") + ">>>>>>");
  COpenDocument document(pdf);
  for (const auto& [text, font] : cases) {
    CDAParser parser(document, text);
    EXPECT_TRUE(parser.ParseDefaultAppearance());
    EXPECT_EQ(parser.GetFontEntry().index, font) << text;
  }
}

// Readers leave out a colour operator with more numbers than its space has components, and keep the colour before it.
TEST(DefaultAppearance, LeavesOutAColourOfTooManyNumbers) {
  const struct {
    std::string_view text;
    DOC::CColor fill, stroke;
  } cases[] = {
      {"/Helv 12 Tf 0 0 1 sc", {0.0}, {0.0}},
      {"0.5 g 0 0 1 sc 1 0 0 SC", {0.5}, {0.0}},
      {"0.5 sc 0.25 SC", {0.5}, {0.25}},
      {"/DeviceRGB cs 0 0 1 sc", {0.0, 0.0, 1.0}, {0.0}},
      {"/DeviceRGB cs 0 0 0 1 scn", {0.0, 0.0, 0.0}, {0.0}},
      {"0 0 1 rg", {0.0, 0.0, 1.0}, {0.0}},
  };
  COpenDocument document(OnePage());
  for (const auto& [text, fill, stroke] : cases) {
    CDAParser parser(document, text);
    EXPECT_TRUE(parser.ParseDefaultAppearance()) << text;
    EXPECT_EQ(parser.GetState().fill.color, fill) << text;
    EXPECT_EQ(parser.GetState().stroke.color, stroke) << text;
  }
}

TEST(WidgetAppearance, ShowsTheValue) {
  const struct {
    std::string entries, operators;
  } cases[] = {
      {"Tx/Rect[0 0 100 20]/V(123)/Ff 16777216/MaxLen 5/DA(/Cour 0 Tf)",
       "14 Tf BT 5.8 4.75 Td (1) Tj 20 0 Td (2) Tj 20 0 Td (3) Tj"},
      {"Tx/Rect[0 0 100 20]/V(abc)/Ff 16777216/MaxLen 0/DA(/Cour 10 Tf)", "1.95 6.4 Td (abc) Tj"},
      // A value stored as Unicode reaches the symbolic font through its Unicode mapping, one stored as PDFDocEncoding
      // as its own codes.
      {"Tx/Rect[0 0 100 20]/V<FEFF2713>/Ff 16777216/MaxLen 5/DA(/ZaDb 10 Tf)", "(3) Tj"},
      {"Tx/Rect[0 0 100 20]/V(4)/Ff 16777216/MaxLen 5/DA(/ZaDb 10 Tf)", "(4) Tj"},
      {"Tx/Rect[0 0 100 20]/V<FEFF2714>/DA(/ZaDb 10 Tf)", "(4) Tj"},
      {"Tx/Rect[0 0 100 20]/V(4)/DA(/ZaDb 10 Tf)", "(4) Tj"},
      // Bytes whose PDFDocEncoding character lies beyond Latin-1 are the font's codes as well.
      {"Tx/Rect[0 0 100 20]/V(4\\200\\215)/DA(/ZaDb 10 Tf)", "<34808D> Tj"},
      {"Tx/Rect[0 0 100 20]/V(\\200)/Ff 16777216/MaxLen 5/DA(/ZaDb 10 Tf)", "<80> Tj"},
      {"Btn/Rect[0 0 100 20]/Ff 65536/MK<</CA(\\210)>>/DA(/ZaDb 10 Tf)", "<88> Tj"},
      {"Btn/Rect[0 0 100 20]/Ff 65536/MK<</CA<FEFF2714>>>/DA(/ZaDb 10 Tf)", "(4) Tj"},
      {"Ch/Rect[0 0 100 20]/Ff 131072/V(y)/Opt[[(y)<FEFF2714>]]/DA(/ZaDb 10 Tf)", "(4) Tj"},
      {"Ch/Rect[0 0 100 20]/Ff 131072/V<FEFF2714>/DA(/ZaDb 10 Tf)", "(4) Tj"},
      {"Tx/Rect[0 0 100 20]/V(abc)/Ff 8192", "(***) Tj"},
      // A fill colour of three numbers in the initial DeviceGray is left out, as readers do, rather than painting
      // white.
      {"Tx/Rect[0 0 100 20]/V(abc)/DA(/Cour 10 Tf 0 0 1 sc)", "0 G 0 g /F0 10 Tf BT 1.95 6.4 Td (abc) Tj"},
      // A password stored as Unicode hides each byte of its string behind an asterisk, its byte order mark too.
      {"Tx/Rect[0 0 100 20]/V<FEFF00E40062D835DD38>/Ff 8192", "(**********) Tj"},
      // The asterisks are no text of the value, and a symbolic font takes them as its codes, as for any password.
      {"Tx/Rect[0 0 100 20]/V<FEFF00610062>/Ff 8192/DA(/ZaDb 10 Tf)", "(******) Tj"},
      {"Tx/Rect[0 0 100 20]/V<FEFF0061>/Ff 16785408/MaxLen 3/DA(/ZaDb 10 Tf)", "(*) Tj"},
      {"Tx/Rect[0 0 10 20]/V(much too long for the field)", " 4 Tf"},
      {"Tx/Rect[0 0 40 50]/V(aaa bbb cccccccc)/Ff 4096/Q 2/DA(/Cour 10 Tf)",
       "20.05 36.5 Td (aaa) Tj 0 -11.5 TD (bbb) Tj -18 -11.5 Td (cccccc) Tj 24 -11.5 Td (cc) Tj"},
      // A space that does not fit ends the line before the last space that did.
      {"Tx/Rect[0 0 50 50]/V(aaa bbb ccc)/Ff 4096/DA(/Cour 10 Tf)", "(aaa) Tj 0 -11.5 TD (bbb ccc) Tj"},
      {"Tx/Rect[0 0 100 20]/V(-3)/DA(/Cour 10 Tf)/AA<</F<</S/JavaScript/JS(AFNumber_Format(0,1,1,0,\"\",true))>>>>",
       "1 0 0 rg /F0 10 Tf BT 1.95 6.4 Td (3) Tj"},
      {"Ch/Rect[0 0 100 20]/Ff 131072/V(b)/Opt[[(a)(Apple)][(b)(Banana)]]", "(Banana) Tj"},
      // A tab or another control character, of C0 or C1, shows as a blank, not as a missing glyph, while a line end
      // still ends the line.
      {"Tx/Rect[0 0 100 40]/V(a\\tb\\001c\\rd)/Ff 4096/DA(/Cour 10 Tf)", "(a b c) Tj 0 -11.5 TD (d) Tj"},
      {"Tx/Rect[0 0 100 20]/V<FEFF006100850062007F0063>/DA(/Cour 10 Tf)", "(a b c) Tj"},
      {"Ch/Rect[0 0 100 20]/Ff 131072/V(x\\ty)/DA(/Cour 10 Tf)", "(x y) Tj"},
      // A row of a list box is one line, in which a line end is a blank too.
      {"Ch/Rect[0 0 100 40]/Opt[(a\\tb)[(x)(c\\rd)]]/DA(/Cour 10 Tf)", "(a b) Tj 0 -11.56 TD (c d) Tj"},
      {"Btn/Rect[0 0 100 20]/Ff 65536/MK<</CA(G\\to)>>/DA(/Cour 10 Tf)", "(G o) Tj"},
      {"Ch/Rect[0 0 100 40]/Opt[(a)(b)(c)(d)(e)]/TI 2/I[3]/DA(/Helv 10 Tf)",
       "1 15.88 98 11.56 re f 0 G 0 g /F0 10 Tf BT 2 29.51 Td (c) Tj 0 -11.56 TD (d) Tj T* (e) Tj ET"},
      // An index out of view leaves the selection to V.
      {"Ch/Rect[0 0 100 40]/Opt[(a)(b)(c)]/TI 2/I[1]/V(c)/DA(/Helv 10 Tf)", "1 27.44 98 11.56 re f"},
      {"Ch/Rect[0 0 100 40]/Ff 2097152/Opt[(a)(b)(c)]/V[(a)(c)]/DA(/Helv 10 Tf)",
       "1 27.44 98 11.56 re 1 4.32 98 11.56 re f"},
      {"Ch/Rect[0 0 100 2000000000]/Opt[(a)]/TI -2000000000/DA(/Helv 0.001 Tf)", "(a) Tj ET"},
      // A size that is not above 0 spaces the rows as 12 points do; only a size of 0 is replaced.
      {"Ch/Rect[0 0 100 40]/Opt[(a)(b)]/DA(/Helv 0 Tf)", "/F0 12 Tf BT 2 27.612 Td (a) Tj 0 -13.872 TD (b) Tj"},
      {"Ch/Rect[0 0 100 40]/Opt[(a)(b)]/DA(/Helv -10 Tf)", "/F0 -10 Tf BT 2 27.612 Td (a) Tj 0 -13.872 TD (b) Tj"},
      {"Btn/Rect[0 0 12 12]/AS/On", "10.8 Tf BT 1.518 2.49 Td (4) Tj"},
      {"Btn/Rect[0 0 12 12]/AS/Yes/MK<</CA(8)>>/DA(/ZaDb 0 Tf 1 0 0 rg)", "1 0 0 rg /F0 10.8 Tf BT 1.518 2.49 Td (8)"},
      // A caption stored as Unicode gives its character, not the first byte of its byte-order mark.
      {"Btn/Rect[0 0 12 12]/AS/Yes/MK<</CA<FEFF0038>>>", "Td (8)"},
      // One that is the dingbat itself gives its code.
      {"Btn/Rect[0 0 12 12]/AS/Yes/MK<</CA<FEFF2714>>>", "Td (4)"},
      {"Btn/Rect[0 0 12 12]/AS/Yes/MK<</CA<FEFF2605>>>", "Td (H)"},
      {"Btn/Rect[0 0 20 20]/AS/On/Ff 32768", "1 0 0 1 10 10 cm 0 g 4 0 m"},
      // The dot of a turned button stands at the centre of the turned box.
      {"Btn/Rect[0 0 30 10]/AS/On/Ff 32768/MK<</R 90>>", "1 0 0 1 5 15 cm 0 g 1.5 0 m"},
      {"Btn/Rect[0 0 100 20]/Ff 65536/MK<</CA(Go)>>/DA(/Cour 10 Tf)", "44 6.4 Td (Go) Tj"},
  };
  for (const auto& [entries, operators] : cases) {
    const CDrawn drawn(kWidget + entries);
    EXPECT_TRUE(drawn.result) << entries;
    EXPECT_THAT(drawn.operators, HasSubstr(operators)) << entries;
  }
  EXPECT_THAT(CDrawn(kWidget + "Btn/Rect[0 0 12 12]/AS/Off").operators, Not(HasSubstr("Tj")));
}

TEST(WidgetAppearance, TellsWhatItCannotDraw) {
  const struct {
    std::string entries;
    bool result, isStored;
  } cases[] = {
      {"Sig", true, false},
      {"Tx/V(a)/F 2", true, false},
      {"Btn/Ff 32768/AS/Off", true, true},
      {"Tx/V(a)/Ff 16781312", false, false},
      // A check box or radio button without value, state or appearance is off, and shows its frame; a radio button
      // with a value but no state needs one.
      {"Btn", true, true},
      {"Btn/Ff 32768", true, true},
      {"Btn/Ff 32768/V/On", false, false},
      {"Btn/Ff 65536/MK<</I 3 0 R>>", false, false},
      {"Btn/Ff 65536", false, true},
      // A list box draws each row that a selection of many holds; a combo box shows only one of them.
      {"Ch/Ff 2097152/Opt[(a)(b)]/V[(a)(b)]", true, true},
      {"Ch/Ff 2228224/Opt[(a)(b)]/V[(a)(b)]", false, true},
      // A row whose letters the font lacks is drawn, but the appearance is not what it should be.
      {"Ch/Opt[(a)<FEFF16A0>]", false, true},
      {"Tx/V(a)/AA<</F<</S/JavaScript/JS(other())>>>>", false, true},
  };
  for (const auto& [entries, result, isStored] : cases) {
    const CDrawn drawn("/Rect[0 0 50 20]" + kWidget + entries);
    EXPECT_EQ(drawn.result, result) << entries;
    EXPECT_EQ(static_cast<bool>(drawn.form), isStored) << entries;
  }
}

// A surrogate pair is one character and takes one cell. A letter that the font lacks makes the appearance faulty, in a
// comb as in any other field.
TEST(WidgetAppearance, ShowsEachCharacterOfACombInACellOfItsOwn) {
  const struct {
    std::string value;
    bool result;
    std::string operators;
  } cases[] = {
      {"(abc)", true, "BT 5.8 4.75 Td \\(a\\) Tj 20 0 Td \\(b\\) Tj 20 0 Td \\(c\\) Tj ET"},
      {"<FEFF0041D835DD380042>", false, "BT 5.8 4.75 Td (<[0-9A-F]{4}> Tj 20 0 Td ){2}<[0-9A-F]{4}> Tj ET"},
      {"<FEFF16A0>", false, "BT 5.8 4.75 Td <[0-9A-F]{4}> Tj ET"},
  };
  for (const auto& [value, result, operators] : cases) {
    const CDrawn drawn(kWidget + "Tx/Rect[0 0 100 20]/Ff 16777216/MaxLen 5/DA(/Cour 0 Tf)/V" + value);
    EXPECT_EQ(drawn.result, result) << value;
    ASSERT_TRUE(drawn.form) << value;
    EXPECT_THAT(drawn.operators, testing::ContainsRegex(operators)) << value;
  }
}

// Of wide cells, the automatic size is that of a single line of the field's height, so that the letters stay inside
// the box; narrow cells keep the size that they give.
TEST(WidgetAppearance, SizesACombByItsCellsButNoLargerThanItsHeightTakes) {
  const struct {
    std::string entries, operators;
  } cases[] = {
      {"/Rect[0 0 100 20]/MaxLen 2", "/F0 14.0838 Tf BT 20.7749 4.71857 Td (1) Tj 50 "},
      {"/Rect[0 0 100 40]/MaxLen 5", "/F0 14 Tf BT 5.8 14.75 Td (1) Tj 20 0 Td (2) Tj ET"},
      {"/Rect[0 0 100 4]/MaxLen 2", "/F0 4 Tf BT 23.8 0.5 Td (1) Tj 50 0 Td (2) Tj ET"},
  };
  for (const auto& [entries, operators] : cases) {
    const CDrawn drawn(kWidget + "Tx/V(12)/Ff 16777216/DA(/Cour 0 Tf)" + entries);
    EXPECT_TRUE(drawn.result) << entries;
    EXPECT_THAT(drawn.operators, HasSubstr(operators)) << entries;
  }
}

// A pattern is not carried into the appearance, and a pattern space without one paints nothing: the text is black.
TEST(WidgetAppearance, DrawsTextThatADefaultAppearanceWouldPaintWithAPatternInBlack) {
  for (const std::string da :
       {"/Helv 10 Tf /Pattern cs /P1 scn", "/Pattern cs /Helv 10 Tf", "/Helv 10 Tf /Pattern CS"}) {
    const CDrawn drawn(kWidget + "Tx/Rect[0 0 100 20]/V(a)/DA(" + da + ")");
    EXPECT_TRUE(drawn.result) << da;
    EXPECT_THAT(drawn.operators, HasSubstr("0 G 0 g /F0 10 Tf BT")) << da;
    EXPECT_THAT(drawn.operators, Not(HasSubstr("Pattern"))) << da;
  }
  EXPECT_THAT(CDrawn(kWidget + "Tx/Rect[0 0 100 20]/V(a)/DA(/Helv 10 Tf 0 0 1 rg)").operators,
              HasSubstr("0 G 0 0 1 rg /F0 10 Tf BT"));
}

// A radio button that is off keeps the appearance it has; without one it shows its frame, not nothing.
TEST(WidgetAppearance, ARadioButtonThatIsOffShowsItsFrameUnlessItHasAnAppearance) {
  const CDrawn bare(kWidget + "Btn/Ff 32768/Rect[0 0 20 20]/AS/Off/MK<</BG[0.5]/BC[0 0 1]>>");
  EXPECT_TRUE(bare.result);
  EXPECT_EQ(bare.operators, "0 0 20 20 re W n 0 0 1 RG 0.5 g 0 0 20 20 re B ");

  CPdfBuilder pdf;
  const std::string off = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 20 20]", "0 g 5 5 m 15 15 l S");
  CAnnotatedPage page(pdf, pdf.Add("<<" + kWidget + "Btn/Ff 32768/Rect[0 0 20 20]/AS/Off/AP<</N<</Off " + off +
                                   ">>>>/MK<</BG[0.5]>>>>"));
  EXPECT_TRUE(page.At().CreateAppearance(TAppearanceKind::Normal, kOffState, TAppearanceFonts::Standard));
  EXPECT_EQ(OperatorsOf(page.At().GetAppearance(TAppearanceKind::Normal, kOffState)), "0 g 5 5 m 15 15 l S");
}

TEST(WidgetAppearance, TurnsItsFrame) {
  const CDrawn drawn(kWidget + "Tx/Rect[0 0 100 20]/MK<</R 90/BC[0]/BG[1]>>");
  EXPECT_EQ(Show(drawn.form["Matrix"]), "[0 1 -1 0 0 0]");
  EXPECT_EQ(drawn.operators, "0 0 20 100 re W n 0 G 1 g 0 0 20 100 re B ");
}

// Readers paint a background or border of more than four numbers in CMYK by its first four; two numbers paint none.
TEST(WidgetAppearance, PaintsAFrameColourOfMoreThanFourNumbersByItsFirstFour) {
  EXPECT_EQ(CDrawn(kWidget + "Tx/Rect[0 0 100 20]/MK<</BC[0 0 1 0 1]/BG[1 0 0 0 0]>>").operators,
            "0 0 100 20 re W n 0 0 1 0 K 1 0 0 0 k 0 0 100 20 re B ");
  EXPECT_EQ(CDrawn(kWidget + "Tx/Rect[0 0 100 20]/MK<</BC[0 0]/BG[1]>>").operators,
            "0 0 100 20 re W n 1 g 0 0 100 20 re f ");
}

// Readers draw a border of another width, dashed or underlined so, inside the box; the default one stays on its edge.
TEST(WidgetAppearance, DrawsItsBorderInItsWidthAndStyle) {
  const std::pair<std::string, std::string> cases[] = {
      {"/Border[0 0 1]/MK<</BC[0]>>", "0 0 100 20 re W n 0 G 0 0 100 20 re S "},
      {"/Border[0 0 4]/MK<</BC[0]/BG[1]>>", "0 0 100 20 re W n 0 G 1 g 0 0 100 20 re f q 4 w 2 2 96 16 re S Q "},
      {"/BS<</W 3/S/D/D[3 2]>>/MK<</BC[0]>>", "0 0 100 20 re W n 0 G q 3 w [3 2 ] 0 d 1.5 1.5 97 17 re S Q "},
      {"/BS<</W 2/S/U>>/MK<</BC[0]>>", "0 0 100 20 re W n 0 G q 2 w 0 1 m 100 1 l S Q "},
      {"/BS<</W 0>>/MK<</BC[0]/BG[1]>>", "0 0 100 20 re W n 0 G 1 g 0 0 100 20 re f "},
      // A negative width, in BS or in Border, draws no border, as readers draw none, underlined or dashed too.
      {"/BS<</W -3>>/MK<</BC[0]>>", "0 0 100 20 re W n "},
      {"/BS<</W -1/S/U>>/MK<</BC[0]>>", "0 0 100 20 re W n "},
      {"/BS<</W -0.5/S/D/D[3 2]>>/MK<</BC[0]/BG[1]>>", "0 0 100 20 re W n 0 G 1 g 0 0 100 20 re f "},
      {"/Border[0 0 -2]/MK<</BC[0]/BG[1]>>", "0 0 100 20 re W n 0 G 1 g 0 0 100 20 re f "},
      // A width that is no number is the default one.
      {"/BS<</W(3)>>/MK<</BC[0]>>", "0 0 100 20 re W n 0 G 0 0 100 20 re S "},
      // Dashes that paint nothing or are negative, or a dash array given with its phase, give a solid border; an odd
      // count paints its zero lengths as gaps the second time round.
      {"/BS<</W 2/S/D/D[0 0]>>/MK<</BC[0]>>", "0 0 100 20 re W n 0 G q 2 w 1 1 98 18 re S Q "},
      {"/BS<</W 2/S/D/D[-3 2]>>/MK<</BC[0]>>", "0 0 100 20 re W n 0 G q 2 w 1 1 98 18 re S Q "},
      {"/BS<</W 2/S/D/D[[3 2]1]>>/MK<</BC[0]>>", "0 0 100 20 re W n 0 G q 2 w 1 1 98 18 re S Q "},
      {"/BS<</W 2/S/D/D[0 2 3]>>/MK<</BC[0]>>", "0 0 100 20 re W n 0 G q 2 w [0 2 3 ] 0 d 1 1 98 18 re S Q "},
  };
  for (const auto& [entries, operators] : cases)
    EXPECT_EQ(CDrawn(kWidget + "Tx/Rect[0 0 100 20]" + entries).operators, operators) << entries;
}

// Readers lay the text out inside a border that is drawn, so that a wide one does not cover its start.
TEST(WidgetAppearance, LaysItsTextOutInsideItsBorder) {
  const std::string text = "Tx/Rect[0 0 100 20]/V(abc)/DA(/Cour 10 Tf)";
  const std::string list = "Ch/Rect[0 0 100 40]/Opt[(a)(b)]/V(b)/DA(/Helv 10 Tf)/MK<</BC[0]>>";
  const std::string box = "Btn/Rect[0 0 60 60]/V/Yes/AS/Yes/DA(/ZaDb 0 Tf)/MK<</BC[0]>>";
  const std::pair<std::string, std::string> cases[] = {
      {text + "/MK<</BC[0]>>", "1.95 6.4 Td (abc) Tj"},
      {text + "/BS<</W 4>>/MK<</BC[0]>>", "5.95 6.25 Td (abc) Tj"},
      {text + "/Border[0 0 6]/MK<</BC[0]>>", "7.95 6.25 Td (abc) Tj"},
      {text + "/BS<</W 4/S/D>>/MK<</BC[0]>>", "5.95 6.25 Td (abc) Tj"},
      {text + "/BS<</W 4/S/U>>/MK<</BC[0]>>", "5.95 6.25 Td (abc) Tj"},
      // The border runs round the turned box of a turned widget.
      {"Tx/Rect[0 0 20 100]/V(abc)/DA(/Cour 10 Tf)/BS<</W 4>>/MK<</BC[0]/R 90>>", "5.95 6.25 Td (abc) Tj"},
      {"Ch/Rect[0 0 100 20]/Ff 131072/V(abc)/DA(/Cour 10 Tf)/BS<</W 4>>/MK<</BC[0]>>", "5.95 6.25 Td (abc) Tj"},
      // A border without a colour is not drawn, and takes no room.
      {text + "/BS<</W 4>>/MK<</BG[1]>>", "1.95 6.4 Td (abc) Tj"},
      // A border too wide for the box leaves the text where it was.
      {text + "/BS<</W 12>>/MK<</BC[0]>>", "1.95 6.4 Td (abc) Tj"},
      // The cells of a comb share the room inside the border.
      {"Tx/Rect[0 0 100 20]/V(12)/Ff 16777216/MaxLen 2/DA(/Cour 10 Tf)/BS<</W 5>>/MK<</BC[0]>>",
       "BT 24.5 6.25 Td (1) Tj 45 0 Td (2) Tj"},
      // The rows of a list box, and the mark of the chosen one, begin inside the border and below it.
      {list, "1 15.88 98 11.56 re f"},
      {list, "2 29.51 Td (a) Tj 0 -11.56 TD (b) Tj"},
      {list + "/BS<</W 4>>", "5 11.88 90 11.56 re f"},
      {list + "/BS<</W 4>>", "6 25.51 Td (a) Tj 0 -11.56 TD (b) Tj"},
      // So does the mark of a check box.
      {box, "/F0 54 Tf BT 7.59 12.45 Td (4) Tj"},
      {box + "/BS<</W 8>>", "/F0 39.6 Tf BT 13.566 17.13 Td (4) Tj"},
  };
  for (const auto& [entries, operators] : cases) {
    const CDrawn drawn(kWidget + entries);
    EXPECT_NE(drawn.operators.find(operators), std::string::npos) << entries << ": " << drawn.operators;
  }
}

TEST(WidgetAppearance, ReadsAValueThatIsAStream) {
  CPdfBuilder pdf;
  const std::string value = pdf.AddStream("", "streamed");
  const std::string widget = pdf.Add("<<" + kWidget + "Tx/Rect[0 0 100 20]/V " + value + ">>");
  CAnnotatedPage page(pdf, widget);
  ASSERT_TRUE(page.At().CreateAppearance(TAppearanceKind::Normal, {}, TAppearanceFonts::Standard));
  EXPECT_THAT(OperatorsOf(page.At().GetAppearance(TAppearanceKind::Normal)), HasSubstr("(streamed) Tj"));
}

TEST(WidgetAppearance, ChoosesAFontForTheRowsOfAList) {
  const CDrawn drawn(kWidget + "Ch/Rect[0 0 100 40]/Opt[(a)<FEFF03A9>]");
  EXPECT_EQ(Show(drawn.form["Resources"]["Font"]["F0"]["Subtype"]), "/Type0");
}

TEST(WidgetAppearance, ASingleStateHasABackground) {
  CAnnotatedPage page(kWidget + "Btn/Rect[0 0 12 12]");
  ASSERT_TRUE(page.At<CWidgetAnnotation>().CreateStateAppearance(TAppearanceKind::Normal, kOffState));
  EXPECT_THAT(OperatorsOf(page.At().GetAppearance(TAppearanceKind::Normal, kOffState)),
              HasSubstr("1 g 0 0 12 12 re f 0.5 0.5 11 11 re S"));
}

}  // namespace
}  // namespace PDF
