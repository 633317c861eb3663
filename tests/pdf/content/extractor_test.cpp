// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font.h"
#include "pdf/content/content_fixture.h"
#include "pdf/content/extractor/content_extractor.h"
#include "pdf/objects/open_file.h"

namespace PDF {
namespace {

// Builds small PDFs in memory and checks what the content extractor reports for them: image
// matrices, annotation flags, optional content and field values. The image tests go through one
// struct that opens the document and drains the extractor into strings, so a second walk needs a
// Reset first. The last test leaves the extractor out and measures text runs directly.
struct CExtraction {
  explicit CExtraction(const CPdfBuilder& pdf) : document(pdf) {
    extractor.SetContext(&context);
    extractor.Reset(TPageTransform::Apply);
  }

  // The matrix of each image, and the flags of its annotation.
  std::vector<std::string> Placements() {
    std::vector<std::string> placements;
    while (extractor.GetNextImage()) {
      const CContentItem& item = extractor.GetCurrentItem();
      const CTransformMatrix& m = item.state.ctm;
      placements.push_back(ZEB::FormatA("%f %f %f %f %f %f, %d", m.a, m.b, m.c, m.d, m.e, m.f, item.annotationFlags));
    }
    return placements;
  }

  // Members are initialised in this order, and each one below uses those above it. The context and
  // the extractor are given addresses of their siblings, so an object must stay where it was
  // built.
  COpenDocument document;
  CPage page = document.GetPage(1);
  CExtractorContext context{&document, page.GetResources(), page};
  CContentExtractor extractor{document, page.GetContents(), page.GetCropBox(), page.GetRotate()};
};

TEST(ContentExtractor, FindsImagesInFormsAndPatterns) {
  CPdfBuilder pdf;
  // The stray Q, the open q, the 9-fold scale and the unclosed hidden content must all end with
  // this form: the page's next image is still visible at scale 2.
  const std::string unbalanced = AddForm(pdf, "Q q q/I Do/Outer Do 9 0 0 9 0 0 cm/OC/off BDC", "/Matrix[1 0 0 1 1 0]");
  const std::string tile = pdf.AddStream("/PatternType 1/PaintType 1/Matrix[3 0 0 3 0 0]", "/I Do/P scn");
  pdf.AddPage("2 0 0 2 0 0 cm/Outer Do/I Do/OC/off BDC/I Do EMC/Pattern cs/P scn BI/W 4/H 1/BPC 1 ID x EI",
              AddOptionalContent(pdf) + "/XObject<</I " + AddImage(pdf) + "/Inner " + unbalanced + "/Outer " +
                  AddForm(pdf, "/Inner Do", "/Matrix[5 0 0 5 0 0]") + ">>/Pattern<</P " + tile + ">>");
  CExtraction extraction(pdf);
  // The first image takes its form's shift of 1 through the scales 5 and 2, giving 10. The tile's
  // image keeps the pattern's own scale of 3, without the page's 2.
  EXPECT_THAT(extraction.Placements(),
              ElementsAre("10 0 0 10 10 0, -1", "2 0 0 2 0 0, -1", "3 0 0 3 0 0, -1", "2 0 0 2 0 0, -1"));
  EXPECT_THAT(extraction.document.Codes(), ElementsAre(PDF_E_RECURXOBJ));

  extraction.extractor.Reset(TPageTransform::Apply);
  // Two samples across 10 points give 2 / 10 * 72 = 14.4.
  EXPECT_DOUBLE_EQ(extraction.extractor.GetNextImage()->GetXResolution(), 14.4);
  extraction.extractor.Reset(TPageTransform::Apply);
  EXPECT_EQ(extraction.Placements().size(), 4u);
}

TEST(ContentExtractor, PlacesImagesOnThePageAsDisplayed) {
  CPdfBuilder pdf;
  pdf.AddPage("/I Do", "/XObject<</I " + AddImage(pdf) + ">>", "/MediaBox[10 20 110 220]/Rotate -270");
  // The quarter turn maps (x, y) to (y - 20, 110 - x), so the origin lands at (-20, 110).
  EXPECT_THAT(CExtraction(pdf).Placements(), ElementsAre("0 -1 1 0 -20 110, -1"));
}

TEST(ContentExtractor, FindsImagesInAppearances) {
  CPdfBuilder pdf;
  const std::string look = AddForm(pdf, "/I Do", "/Resources<</XObject<</I " + AddImage(pdf) + ">>>>");
  std::string annotations;
  // The bare subtype is wrapped in std::string because a braced list in a range-for needs elements
  // of one type.
  for (const std::string& entries : {"/Subtype/Stamp/F 4/AP<</N " + look + ">>", std::string("/Subtype/Stamp"),
                                     "/Subtype/Widget/FT/Tx/T(a)/AP<</N " + look + ">>",
                                     "/Subtype/Widget/FT/Btn/T(b)/F 2/AS/On/AP<</N<</On " + look + ">>>>"}) {
    annotations += pdf.Add("<</Rect[10 20 60 220]" + entries + ">>") + ' ';
  }
  pdf.AddPage({}, {}, "/Annots[" + annotations + ']');
  pdf.AddToCatalog("/AcroForm<</Fields[]/NeedAppearances true>>");
  // The Rect is 50 by 200 and the scales are 0.5 and 2, which fits a form box of 100 by 100. The
  // text field yields no image despite its /N.
  EXPECT_THAT(CExtraction(pdf).Placements(), ElementsAre("0.5 0 0 2 10 20, 4", "0.5 0 0 2 10 20, 2"));
}

TEST(ContentExtractor, AnnouncesOptionalContentAndFieldValues) {
  CPdfBuilder pdf;
  pdf.AddPage("/OC/off BDC/A BMC EMC EMC/OC/none BDC EMC", AddOptionalContent(pdf),
              "/Annots[" + pdf.Add("<</Subtype/Widget/FT/Tx/T(a)/V(value)/Rect[1 2 3 4]>>") + ']');
  CExtraction extraction(pdf);
  std::u16string items;
  std::u16string last;
  while (extraction.extractor.ParseOperators() != Token::EndOfInput) {
    const CContentItem& item = extraction.extractor.GetCurrentItem();
    std::u16string text = item.endsOptionalContent ? u"end" : item.expression.GetUnicode();
    if (item.text) text = item.text->GetText();
    // Successive stops with the same text count once; exchange stores the new text while returning
    // the previous one.
    if (std::exchange(last, text) != text) items += text + u';';
  }
  EXPECT_EQ(items, u"1;end;!0 && !1;end;value;");
}

TEST(TextRun, OutlinesARangeOfCharacters) {
  CText run(nullptr);
  run.SetLength(3);
  std::ranges::copy(std::array<CText::CGlyphPosition, 3>{{{9, 10}, {11, 12}, {7, 8}}}, run.GetPositions().begin());
  run.fontSize = 10;
  // The left edge is the first advance, 10; the right edge is 10 + 12 + 7 = 29.
  EXPECT_EQ(run.GetBBox(1, 2), CRect(10, -2.5, 29, 10));
  run.rise = 1;
  run.textMatrix = {2, 0, 0, 2, 100, 0};
  // The negative start counts as 0. The rise is added before the matrix: (-2.5 + 1) * 2 = -3 and
  // (10 + 1) * 2 = 22.
  EXPECT_EQ(run.GetBBox(-5), CRect(100, -3, 158, 22));

  COpenDocument document(OnePage());
  CText type3(CFont::Create(document, Support::ParseValue("<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]"
                                                          "/FontBBox[0 800 1000 -200]/CharProcs<<>>>>")));
  type3.fontSize = 20;
  // The box has its corners swapped, yet the result is ordered: -200 and 800 times 0.001 times 20
  // are -4 and 16. Without characters the width is 0.
  EXPECT_EQ(type3.GetBBox(), CRect(0, -4, 0, 16));

  // Without a font the text stays as it was, but a null text empties the run.
  run.SetText(u"ab");
  EXPECT_EQ(run.GetText().size(), 3);
  run.SetText({});
  EXPECT_TRUE(run.GetText().empty() && run.GetPositions().empty());
}

}  // namespace
}  // namespace PDF
