// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <algorithm>
#include <map>

#include "color/cms/lcms.h"
#include "converter/graphics_fixture.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

using Support::CPdfBuilder;
using enum TConversionResult;

// With a drawn appearance, or else with none, which the conversion makes.
CPdfBuilder PageWithAnnotation(std::string_view entries, bool drawn = false) {
  CPdfBuilder pdf;
  const std::string appearance =
      drawn ? "/AP<</N " + pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f") + ">>" : "";
  pdf.AddPage(
      "", "",
      "/Annots[" + pdf.Add("<</Type/Annot/Rect[20 20 120 60]" + std::string(entries) + appearance + ">>") + "]");
  return pdf;
}

bool IsDeepBlue(const Support::Rgb& pixel) { return pixel.blue > 200 && pixel.red < 100 && pixel.green < 100; }

// A dark mark, such as the check of a box, inside the box of 40 units square on the page's bottom whose left side is
// at left; the deep blue of a drawn state is no mark.
bool IsMarked(const Support::PageImage& image, int left) {
  for (int x = left + 6; x < left + 34; ++x) {
    for (int y = 146; y < 174; ++y) {
      const Support::Rgb pixel = image.At(x, y);
      if (pixel.red + pixel.green + pixel.blue < 300 && !IsDeepBlue(pixel)) return true;
    }
  }
  return false;
}

bool IsBlank(const Support::PageImage& image) { return image.samples.find_first_not_of('\xFF') == std::string::npos; }

TEST(AnnotationRules, KeepOnlyTheTypesOfTheTargetPart) {
  struct CCase {
    std::string entries;
    TPDFCompliance target;
    std::string_view subtype;
    std::string_view event;
  };
  const CCase cases[] = {
      {"/Subtype/Caret/F 4", ePDFA1b, "Stamp", "Convert prohibited annotation type Caret to stamp."},
      {"/Subtype/Caret/F 4", ePDFA2b, "Caret", ""},
      {"/Subtype/3D/F 4/3DD 0/3DV/F", ePDFA2b, "Stamp", "Convert prohibited annotation type 3D to stamp."},
      {"/Subtype/Movie/F 4/Movie<<>>", ePDFA2b, "Stamp", "Convert prohibited annotation type Movie to stamp."},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.entries);
    const CConvertedPage page(PageWithAnnotation(test.entries, true), test.target);
    EXPECT_TRUE(page.Succeeded());  // What is removed here is no loss the mask counts.
    EXPECT_EQ(page.Log().find("to stamp.") != std::string::npos, !test.event.empty());
    if (!test.event.empty()) {
      EXPECT_TRUE(page.Logged(test.event));
    }
    const CObjectPtr annotation = page.Annotation();
    EXPECT_TRUE(annotation["Subtype"].EqualsName(test.subtype));
    for (const char* key : {"3DD", "3DV", "Movie"}) EXPECT_FALSE(annotation.Has(key)) << key;
  }
}

// The analysis makes an appearance for an annotation that shows where ToggleNoView turns its NoView round; the
// conversion empties it all the same, so the appearance that could not be made for it is no loss.
TEST(AnnotationRules, AStampThatViewersHideLosesNoAppearance) {
  const std::pair<std::string_view, TPDFCompliance> cases[] = {
      {"/Subtype/Sound/F 292", ePDFA2b},
      {"/Subtype/Movie/F 288", ePDFA2b},
      {"/Subtype/Caret/F 292", ePDFA1b},
  };
  for (const auto& [entries, target] : cases) {
    SCOPED_TRACE(entries);
    const CConvertedPage page(PageWithAnnotation(entries), target);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_FALSE(page.Logged("Unable to generate the appearance."));
    EXPECT_TRUE(page.Annotation()["Subtype"].EqualsName("Stamp"));
    EXPECT_EQ(Support::Text(page.Annotation()["AP"]["N"].GetDecodedData().value()), "% Empty appearance\n");
  }
  // Where it shows, the loss stands.
  const CConvertedPage shown(PageWithAnnotation("/Subtype/Sound/F 260"));
  EXPECT_TRUE(shown.Gave(ConversionErrors));
  EXPECT_TRUE(shown.Logged("Unable to generate the appearance."));
}

// An annotation that is no object of its own has no mark of its own: an appearance that could not be made for it is
// told for the document, unless NoView hides it, as the conversion empties it in whatever part.
TEST(AnnotationRules, ADirectAnnotationThatViewersHideLosesNoAppearance) {
  const std::tuple<std::string_view, TPDFCompliance, bool> cases[] = {
      {"/Subtype/Sound/F 292", ePDFA2b, false}, {"/Subtype/Caret/F 292", ePDFA2b, false},
      {"/Subtype/Movie/F 288", ePDFA1b, false}, {"/Subtype/Sound/F 260", ePDFA2b, true},
      {"/Subtype/Caret/F 4", ePDFA2b, true},
  };
  for (const auto& [entries, target, isLost] : cases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    pdf.AddPage("", "", "/Annots[<</Type/Annot/Rect[20 20 120 60]" + std::string(entries) + ">>]");
    const CConvertedPage page(pdf, target);
    EXPECT_EQ(page.Logged("Unable to generate the appearance of some annotations."), isLost) << page.Log();
    EXPECT_EQ(page.Succeeded(), !isLost);
    if (!isLost) {
      EXPECT_TRUE(IsBlank(page.Render()));
    }
  }
}

TEST(AnnotationRules, KeepAFileAttachmentOnlyWithItsFileSpecification) {
  const std::tuple<std::string_view, std::string_view, TConversionResult> cases[] = {
      {"/FS<</Type/Filespec/F(a.txt)>>", "FileAttachment", Success},
      {"/FS(a.txt)", "FileAttachment", Success},
      {"", "Stamp", ConversionErrors},
      {"/FS 7", "Stamp", ConversionErrors},
  };
  for (const auto& [fileSpec, subtype, result] : cases) {
    SCOPED_TRACE(fileSpec);
    const CConvertedPage page(PageWithAnnotation("/Subtype/FileAttachment/F 4" + std::string(fileSpec), true));
    EXPECT_TRUE(page.Gave(result));
    EXPECT_TRUE(page.Annotation()["Subtype"].EqualsName(subtype));
    EXPECT_EQ(page.Logged("Convert file attachment annotation"), subtype == "Stamp");
  }
}

TEST(AnnotationRules, ForceTheFlagsAndEmptyTheHidden) {
  const std::tuple<std::string_view, int64_t, std::string_view> cases[] = {
      {"/Subtype/Square", 4, "[20 20 120 60]"},
      {"/Subtype/Text", 28, "[20 20 120 60]"},
      {"/Subtype/Text/F 2", 28, "[20 20 120 60]"},
      {"/Subtype/Square/F 290", 4, "[20 20 120 60]"},  // Hidden, NoView and ToggleNoView
      {"/Subtype/Widget/FT/Tx/T(a)/F 34", 4, "[20 20 20 20]"},
  };
  for (const auto& [entries, flags, rect] : cases) {
    SCOPED_TRACE(entries);
    const CConvertedPage page(PageWithAnnotation(entries, true));
    EXPECT_TRUE(page.Succeeded());
    const CObjectPtr annotation = page.Annotation();
    EXPECT_EQ(annotation["F"].GetIntegerValue(), flags);
    const bool hidden = entries.find("/F ") != std::string_view::npos;
    const CObjectPtr appearance = annotation["AP"]["N"];
    ASSERT_TRUE(appearance.IsStream());
    EXPECT_EQ(Support::Text(appearance.GetDecodedData().value()) == "% Empty appearance\n", hidden);
    if (hidden) {
      EXPECT_EQ(WithoutBlanks(SyntaxOf(annotation["Rect"])), WithoutBlanks(std::string(rect)));
      EXPECT_EQ(WithoutBlanks(SyntaxOf(appearance["BBox"])), WithoutBlanks(std::string(rect)));
    }
  }
}

// Viewers hide an annotation of a type they do not know that is marked invisible and draw the border of a link as well
// as its appearance; some draw a highlight over its quadrilaterals in place of its appearance.
TEST(AnnotationRules, WhatViewersHideStaysHiddenInEveryPart) {
  const std::pair<std::string_view, bool> cases[] = {
      {"/Subtype/Square/F 2/C[1 0 0]/IC[1 0 0]", false},
      {"/Subtype/Line/F 32/L[20 20 120 60]/C[1 0 0]/BS<</W 9>>", false},
      {"/Subtype/Link/F 2/Border[0 0 4]/C[1 0 0]", false},
      {"/Subtype/Highlight/F 2/C[1 1 0]/QuadPoints[20 60 120 60 20 20 120 20]", true},
      {"/Subtype/Foo/F 1", true},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [entries, drawn] : cases) {
      SCOPED_TRACE(entries);
      const CConvertedPage page(PageWithAnnotation(entries, drawn), target);
      EXPECT_TRUE(page.Succeeded());
      EXPECT_EQ(Support::Text(page.Annotation()["AP"]["N"].GetDecodedData().value()), "% Empty appearance\n");
      EXPECT_TRUE(IsBlank(page.Render()));
      EXPECT_TRUE(IsBlank(Support::RenderWithMuPdf(page.Bytes())));
    }
  }
  // A type that viewers know shows whatever its Invisible flag says, also one that is drawn by its appearance alone.
  for (const char* subtype : {"Square", "Redact", "Projection", "RichMedia"}) {
    SCOPED_TRACE(subtype);
    const CConvertedPage known(PageWithAnnotation("/Subtype/" + std::string(subtype) + "/F 5", true));
    EXPECT_NE(Support::Text(known.Annotation()["AP"]["N"].GetDecodedData().value()), "% Empty appearance\n");
    EXPECT_FALSE(IsBlank(known.Render()));
  }
}

// PDF/A-1 has no transparency, so the opacity of an annotation goes. A free text that readers draw at an opacity that
// lets nothing through still shows nothing; where it lets some through, the loss is reported. PDF/A-2 keeps the
// opacity, which readers pass over once the annotation has an appearance, so that one made for it shows nothing
// either.
TEST(AnnotationRules, ShowNothingWhereTheOpacityLetNothingThrough) {
  constexpr std::string_view kFreeText = "/Subtype/FreeText/F 4/Contents(Note)/DA(/Helv 12 Tf 0 g)/C[1 1 0]";
  const struct {
    std::string entries;
    TPDFCompliance target;
    bool isBlank;
    TConversionResult result;
  } cases[] = {
      {std::string(kFreeText) + "/CA 0", ePDFA1b, true, Success},
      {std::string(kFreeText) + "/CA 0.001", ePDFA1b, true, Success},
      {std::string(kFreeText) + "/CA 0/RC(<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Rich</p></body>)", ePDFA1b,
       true, Success},
      {std::string(kFreeText) + "/CA 0.01", ePDFA1b, false, ConversionErrors},
      {std::string(kFreeText) + "/CA 0", ePDFA2b, true, Success},
      {std::string(kFreeText) + "/CA 0.001/RC(<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Rich</p></body>)",
       ePDFA2b, true, Success},
      {std::string(kFreeText) + "/CA 0.01", ePDFA2b, false, Success},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.entries + " " + std::to_string(test.target));
    const CPdfBuilder pdf = PageWithAnnotation(test.entries);
    const CConvertedPage page(pdf, test.target);
    EXPECT_TRUE(page.Gave(test.result)) << page.Log();
    EXPECT_EQ(IsBlank(Support::RenderWithPoppler(pdf.Build())), test.isBlank);
    EXPECT_EQ(page.Annotation().Has("CA"), test.target != ePDFA1b);
    ASSERT_TRUE(page.Annotation()["AP"]["N"].IsStream());
    EXPECT_EQ(IsBlank(page.Render()), test.isBlank);
    EXPECT_EQ(IsBlank(Support::RenderWithMuPdf(page.Bytes())), test.isBlank);
  }
}

// ISO 32000-1, tables 174 and 180: RD holds four distances from the sides of Rect inwards. Readers pass over one that
// holds fewer numbers, or others, a negative one or leaves no room, and the appearance made is drawn as they draw the
// input, as it is without RD.
TEST(AnnotationRules, DrawTheShapeAsReadersDoWhereItsRectDifferencesLeaveNoRoom) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/Subtype/Square/IC[0 1 0]", "/RD[60 10 60 10]"},
      {"/Subtype/Circle/IC[0 1 0]", "/RD[-10 -10 -10 -10]"},
      {"/Subtype/Square/IC[0 1 0]", "/RD[10 10 10]"},
      {"/Subtype/Square/IC[0 1 0]", "/RD[10 10 10 /x]"},
      {"/Subtype/FreeText/Contents(Note)/DA(/Helv 12 Tf 0 0 1 rg)", "/RD[60 30 60 30]"},
  };
  for (const auto& [entries, differences] : cases) {
    SCOPED_TRACE(std::string(entries) + std::string(differences));
    const std::string common = "/F 4/C[1 0 0]" + std::string(entries);
    const CPdfBuilder pdf = PageWithAnnotation(common + std::string(differences));
    const CConvertedPage page(pdf), withoutDifferences(PageWithAnnotation(common));
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(withoutDifferences.Bytes()),
                                   Support::RenderWithMuPdf(page.Bytes())));
  }
}

// PDF/A-1 has no layers. A layer that a reader can switch on is shown, and that is reported; an annotation in one that
// stays hidden, being locked, keeps showing nothing, as the content of that layer is left out.
TEST(AnnotationRules, ShowAtPart1OnlyTheLayersThatAReaderCanSwitchOn) {
  const struct {
    std::string configuration;
    bool isShown, isShownAtPart1;
  } cases[] = {
      {"", true, true},
      {"/OFF[@]", false, true},
      {"/OFF[@]/Locked[@]", false, false},
  };
  for (const auto& [configuration, isShown, isShownAtPart1] : cases) {
    CPdfBuilder pdf;
    const std::string layer = pdf.Add("<</Type/OCG/Name(Notes)>>");
    std::string entries = configuration;
    for (size_t at; (at = entries.find('@')) != std::string::npos;) entries.replace(at, 1, layer);
    pdf.AddToCatalog("/OCProperties<</OCGs[" + layer + "]/D<<" + entries + ">>>>");
    const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f");
    pdf.AddPage("", "",
                "/Annots[" +
                    pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[20 20 120 60]/OC " + layer + "/AP<</N " +
                            appearance + ">>>>") +
                    "]");
    const Support::Rgb kShown{0, 0, 0}, kHidden{255, 255, 255};
    const Support::PageImage input = Support::RenderWithPoppler(pdf.Build());
    EXPECT_EQ(input.At(70, 160), isShown ? kShown : kHidden) << configuration;
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(configuration + " " + std::to_string(target));
      const CConvertedPage page(pdf, target);
      const bool isShownInOutput = target == ePDFA1b ? isShownAtPart1 : isShown;
      EXPECT_EQ(page.Render().At(70, 160), isShownInOutput ? kShown : kHidden);
      EXPECT_EQ(page.Categories(), isShownInOutput == isShown ? 0 : ePDFConversionErrorOCGRemoved) << page.Log();
    }
  }
}

// A dictionary of states needs the name of the one shown (ISO 32000-1, table 168); hyperref writes radio buttons
// without it.
TEST(AnnotationRules, NameTheStateThatAButtonShows) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"/V/b", "b"}, {"/V/c", "Off"}, {"", "Off"}, {"/V/b/AS/a", "a"}};
  for (const auto& [entries, shown] : cases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    const std::string on = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "0 0 10 10 re f");
    const std::string off = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 10 10]", "0 0 10 10 re S");
    const std::string widget = pdf.Add("<</Type/Annot/Subtype/Widget/FT/Btn/Ff 49152/T(r)/F 4/Rect[20 20 30 30]" +
                                       entries + "/AP<</N<</b " + on + "/a " + off + ">>>>>>");
    pdf.AddPage("", "", "/Annots[" + widget + "]");
    pdf.AddToCatalog("/AcroForm<</Fields[" + widget + "]>>");
    const CConvertedPage page(pdf);
    EXPECT_TRUE(page.Succeeded());
    EXPECT_EQ(page.Annotation()["AS"].GetName(), shown);
  }
}

// An appearance without resources of its own draws with those of the form, whose fonts are then embedded, be it that of
// a widget or of another annotation.
TEST(AnnotationRules, EmbedTheFormFontsThatAnAppearanceDrawsWith) {
  for (const std::string_view entries : {"/Subtype/Widget/FT/Tx/T(t)/V(Typed)", "/Subtype/FreeText/Contents(Typed)"}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(testing::Message() << entries << " " << target);
      CPdfBuilder pdf;
      const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 20]",
                                                   "/Tx BMC BT /Helv 12 Tf 2 5 Td (Typed) Tj ET EMC");
      const std::string annotation =
          pdf.Add("<</Type/Annot" + std::string(entries) + "/F 4/Rect[20 20 120 40]/DA(/Helv 12 Tf 0 g)/AP<</N " +
                  appearance + ">>>>");
      pdf.AddPage("", "", "/Annots[" + annotation + "]");
      const std::string fields = entries.find("Widget") != std::string_view::npos ? annotation : "";
      pdf.AddToCatalog("/AcroForm<</Fields[" + fields + "]/DR<</Font<</Helv " +
                       pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>") + ">>>>>>");
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      const CObjectPtr font = page.Annotation()["AP"]["N"]["Resources"]["Font"]["Helv"];
      EXPECT_TRUE(font["FontDescriptor"].Has(KeyOfSubstituteFor(u"Helvetica"))) << WithoutBlanks(SyntaxOf(font));
    }
  }
}

// Readers draw the appearance of an annotation other than a field that has no resources of its own with those of its
// page, so a name that both the page and the form give takes the page's; one of the form's alone is still found.
TEST(AnnotationRules, AnAppearanceWithoutResourcesDrawsWithThoseOfItsPageBeforeTheForms) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 20]",
                                                 "BT /F1 12 Tf 2 5 Td (Page) Tj /Helv 12 Tf (Form) Tj ET");
    const std::string annotation =
        pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[20 20 120 40]/AP<</N " + appearance + ">>>>");
    pdf.AddPage(
        "BT /F1 12 Tf 10 100 Td (Text) Tj ET",
        "/Font<</F1 " + pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding>>") + ">>",
        "/Annots[" + annotation + "]");
    const std::string times = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>");
    pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</Font<</F1 " + times + "/Helv " + times + ">>>>>>");
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    const CObjectPtr fonts = page.Annotation()["AP"]["N"]["Resources"]["Font"];
    EXPECT_EQ(fonts["F1"].GetObjNumber(), page.Resource("Font", "F1").GetObjNumber()) << WithoutBlanks(SyntaxOf(fonts));
    EXPECT_NE(fonts["Helv"]["BaseFont"].GetName().find("Serif"), std::string_view::npos)
        << WithoutBlanks(SyntaxOf(fonts));
  }
}

// Two pages with resources of their own share one appearance without resources: on each it draws with that page's.
TEST(AnnotationRules, AnAppearanceThatPagesShareDrawsOnEachWithThoseOfThatPage) {
  CPdfBuilder pdf;
  const std::string appearance =
      pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 20]", "BT /F1 12 Tf 2 5 Td (Shared) Tj ET");
  for (const char* font : {"Courier", "Helvetica-Bold"}) {
    pdf.AddPage(
        "BT /F1 12 Tf 10 100 Td (Text) Tj ET",
        "/Font<</F1 " +
            pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/" + std::string(font) + "/Encoding/WinAnsiEncoding>>") + ">>",
        "/Annots[" + pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[20 20 120 40]/AP<</N " + appearance + ">>>>") +
            "]");
  }
  pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</Font<</F1 " +
                   pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>") + ">>>>>>");
  const CConvertedPage converted(pdf);
  ASSERT_TRUE(converted.Succeeded()) << converted.Log();
  for (const int index : {0, 1}) {
    const CObjectPtr page = converted.Catalog()["Pages"]["Kids"][index];
    const CObjectPtr fonts = page["Annots"][0]["AP"]["N"]["Resources"]["Font"];
    EXPECT_EQ(fonts["F1"].GetObjNumber(), page["Resources"]["Font"]["F1"].GetObjNumber())
        << index << WithoutBlanks(SyntaxOf(fonts));
  }
}

// A pop-up keeps the appearance that it has, as viewers that draw appearances draw it, and the fonts that it draws
// with are embedded. So are those of a pop-up that only its parent's Popup names, which Annots ought to list as well.
TEST(AnnotationRules, EmbedTheFontsOfAPopUpAppearanceThatIsKept) {
  enum class TListed { Both, ParentOnly };
  for (const auto& [target, listed] :
       {std::pair{ePDFA1b, TListed::Both}, std::pair{ePDFA2b, TListed::Both}, std::pair{ePDFA3b, TListed::Both},
        std::pair{ePDFA1b, TListed::ParentOnly}, std::pair{ePDFA2b, TListed::ParentOnly}}) {
    SCOPED_TRACE(testing::Message() << target << (listed == TListed::Both ? " listed" : " through its parent"));
    CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
    const std::string appearance =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 20]/Resources<</Font<</F1 " + font + ">>>>",
                      "BT /F1 12 Tf 2 5 Td (Popup) Tj ET");
    const std::string note = pdf.Reserve(), popup = pdf.Reserve();
    pdf.Set(note, "<</Type/Annot/Subtype/Text/F 4/Rect[10 10 30 30]/Contents(note)/Popup " + popup + ">>");
    pdf.Set(popup, "<</Type/Annot/Subtype/Popup/F 4/Rect[50 50 150 70]/Open true/Parent " + note + "/AP<</N " +
                       appearance + ">>>>");
    pdf.AddPage("", "", "/Annots[" + note + (listed == TListed::Both ? " " + popup : "") + "]");
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    const CObjectPtr copied = listed == TListed::Both ? page.Annotation(1) : page.Annotation(0)["Popup"];
    const CObjectPtr copy = copied["AP"]["N"]["Resources"]["Font"]["F1"];
    EXPECT_TRUE(copy["FontDescriptor"].Has(KeyOfSubstituteFor(u"Helvetica"))) << WithoutBlanks(SyntaxOf(copied));
    if (listed == TListed::Both) {
      EXPECT_FALSE(IsBlank(page.Render()));
    }
  }
}

// A pop-up without an appearance of its own gets none, where the later parts ask none of it.
TEST(AnnotationRules, GiveAPopUpNoAppearanceOfItsOwn) {
  CPdfBuilder pdf;
  const std::string note = pdf.Reserve(), popup = pdf.Reserve();
  pdf.Set(note, "<</Type/Annot/Subtype/Text/F 4/Rect[10 10 30 30]/Contents(note)/Popup " + popup + ">>");
  pdf.Set(popup, "<</Type/Annot/Subtype/Popup/F 4/Rect[50 50 150 70]/Open true/Parent " + note + ">>");
  pdf.AddPage("", "", "/Annots[" + note + " " + popup + "]");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(target);
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_FALSE(page.Annotation(1).Has("AP")) << WithoutBlanks(SyntaxOf(page.Annotation(1)));
  }
}

// A note or pop-up that was hidden loses the flags that hid it, so that an Open entry would show its window: it is
// kept closed, and so is the pop-up of a hidden note. One that was shown stays open.
TEST(AnnotationRules, KeepTheWindowOfAHiddenNoteClosed) {
  const std::tuple<std::string_view, std::string_view, bool, bool> cases[] = {
      // The note's flags, the pop-up's, whether each stays open.
      {"/F 4", "/F 4", true, true}, {"/F 2", "/F 4", false, false}, {"/F 4", "/F 2", true, false},
      {"/F 32", "", false, false},  {"/F 4", "/F 34", true, false},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [noteFlags, popupFlags, noteOpen, popupOpen] : cases) {
      SCOPED_TRACE(std::string(noteFlags) + " " + std::string(popupFlags));
      CPdfBuilder pdf;
      const std::string note = pdf.Reserve(), popup = pdf.Reserve();
      pdf.Set(note, "<</Type/Annot/Subtype/Text" + std::string(noteFlags) +
                        "/Rect[10 10 30 30]/Open true/Contents(note)/Popup " + popup + ">>");
      pdf.Set(popup, "<</Type/Annot/Subtype/Popup" + std::string(popupFlags) + "/Rect[50 50 150 70]/Open true/Parent " +
                         note + ">>");
      pdf.AddPage("", "", "/Annots[" + note + " " + popup + "]");
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      EXPECT_EQ(page.Annotation(0)["Open"].GetBooleanValue(), noteOpen);
      EXPECT_EQ(page.Annotation(1)["Open"].GetBooleanValue(), popupOpen);
    }
  }
}

int CountPixels(const Support::PageImage& image, bool (*holds)(const Support::Rgb&)) {
  int count = 0;
  for (int x = 0; x < image.width; ++x) {
    for (int y = 0; y < image.height; ++y) count += holds(image.At(x, y));
  }
  return count;
}

bool IsYellow(const Support::Rgb& pixel) { return pixel.red > 200 && pixel.green > 200 && pixel.blue < 100; }
bool IsDark(const Support::Rgb& pixel) { return std::max({pixel.red, pixel.green, pixel.blue}) < 160; }

// ISO 32000-1, table 164, gives an annotation without a colour C none of its own, and none to a colour of two numbers:
// readers mark text in black then, show a note without colour, whatever its icon, and draw a shape of two numbers
// dark. None is yellow, and no mark is lost.
TEST(AnnotationRules, MarkAsReadersDoWhereTheColourIsMissingOrHasNoSpace) {
  const std::pair<std::string_view, bool> cases[] = {
      {"/Subtype/Highlight/QuadPoints[20 60 120 60 20 20 120 20]", true},
      {"/Subtype/Underline/QuadPoints[20 60 120 60 20 20 120 20]", true},
      {"/Subtype/StrikeOut/QuadPoints[20 60 120 60 20 20 120 20]", true},
      {"/Subtype/Text/Name/Comment", false},
      {"/Subtype/Text/Name/Comment/C[]", false},
      {"/Subtype/Square/C[.2 .8]/BS<</W 4>>", true},
      {"/Subtype/Ink/C[.2 .8]/BS<</W 4>>/InkList[[20 20 120 60]]", true},
      {"/Subtype/Square/C[0 0 0]/BS<</W 0>>/IC[.2 .8]", true},
  };
  for (const auto& [entries, marks] : cases) {
    SCOPED_TRACE(entries);
    const CPdfBuilder pdf = PageWithAnnotation("/F 4" + std::string(entries));
    const CConvertedPage page(pdf);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    for (const Support::PageImage& image :
         {Support::RenderWithPoppler(pdf.Build()), Support::RenderWithMuPdf(pdf.Build()), page.Render(),
          Support::RenderWithMuPdf(page.Bytes())}) {
      EXPECT_EQ(CountPixels(image, IsYellow), 0);
      if (marks) {
        EXPECT_GT(CountPixels(image, IsDark), 20);
      }
    }
  }
}

// A link keeps what it shows, and gets nothing where it showed nothing of its own.
TEST(AnnotationRules, GiveAStampItsDrawingOrABlankAppearanceAndLinksOnlyTheirOwn) {
  // A stamp of a name that nothing draws.
  const CConvertedPage stamp(PageWithAnnotation("/Subtype/Stamp/Name/Unheard/F 4/AP<</N 5>>"));
  EXPECT_EQ(Support::Text(stamp.Annotation()["AP"]["N"].GetDecodedData().value()), " ");
  // One without a name is a Draft stamp, which is drawn as readers draw it.
  const CConvertedPage draft(PageWithAnnotation("/Subtype/Stamp/F 4"));
  EXPECT_TRUE(draft.Succeeded());
  EXPECT_NE(Support::Text(draft.Annotation()["AP"]["N"].GetDecodedData().value()).find("(DRAFT) Tj"),
            std::string::npos);

  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(target);
    const CConvertedPage drawn(PageWithAnnotation("/Subtype/Link/F 4/Border[0 0 0]", true), target);
    EXPECT_TRUE(drawn.Succeeded());
    EXPECT_TRUE(drawn.Annotation()["AP"]["N"].IsStream());
    EXPECT_EQ(drawn.Render().At(70, 160), (Support::Rgb{0, 0, 0}));
    EXPECT_FALSE(CConvertedPage(PageWithAnnotation("/Subtype/Link/F 4"), target).Annotation().Has("AP"));
  }
}

// A stream that is the catalog as well is drawn as the form that it also is, where an annotation shows it and where
// content draws it.
TEST(AnnotationRules, DrawTheFormThatIsTheCatalogAsWell) {
  const char* const tests[] = {
      "/Subtype/Widget/FT/Tx/T(a)/F 4/AP<</N 1 0 R>>",
      "/Subtype/Widget/FT/Btn/T(b)/F 4/AS/On/AP<</N<</On 1 0 R>>>>",
      "/Subtype/Square/F 4/AP<</N 1 0 R>>",
      "/Subtype/Square/F 4/AP<</N 1 0 R>>/Contents(drawn by the page as well)",
  };
  for (const std::string_view entries : tests) {
    CPdfBuilder pdf;
    const bool isDrawnByPage = entries.ends_with("as well)");
    const std::string annotation = pdf.Add("<</Type/Annot/Rect[20 20 120 60]" + std::string(entries) + ">>");
    pdf.AddPage(isDrawnByPage ? "q 1 0 0 1 20 100 cm /X Do Q" : "", "/XObject<</X 1 0 R>>",
                "/Annots[" + annotation + "]");
    pdf.Set("1 0 R", CPdfBuilder::Stream("/Type/Catalog/Pages 2 0 R/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f"));
    const CConvertedPage page(pdf);
    EXPECT_TRUE(page.Succeeded()) << entries;
    const Support::PageImage image = page.Render();
    EXPECT_EQ(image.At(70, 160), (Support::Rgb{0, 0, 0})) << entries;
    if (isDrawnByPage) {
      EXPECT_EQ(image.At(70, 80), (Support::Rgb{0, 0, 0})) << entries;
    }
  }
}

std::string BuiltInRGBProfile() {
  const auto stream = ZEB::MakeObject<ZEB::CMemoryStream>();
  DOC::Clcms::CreateBuiltInRGBProfile()->WriteTo(*stream.Get());
  return Support::Text(stream->GetBytes());
}

// Without an appearance, a link shows the border that viewers draw in its colour. Where PDF/A-1 takes the colour away,
// the border is drawn into an appearance in its colour, and the viewers' own black one goes.
TEST(AnnotationRules, KeepTheColourOfTheBorderOfALink) {
  const struct {
    TPDFCompliance target;
    std::string color;
    bool hasRGBIntent;
    bool isDrawn;
  } cases[] = {
      {ePDFA1b, "[1 0 0]", false, true},
      {ePDFA1b, "[0 1 1 0]", false, true},
      {ePDFA1b, "[1 0 0]", true, false},
      {ePDFA2b, "[1 0 0]", false, false},
      // No components: no border, in the input and in the output.
      {ePDFA1b, "[]", false, false},
      {ePDFA2b, "[]", false, false},
  };
  const auto isRed = [](Support::Rgb pixel) { return pixel.red > 200 && pixel.green < 80 && pixel.blue < 80; };
  for (const auto& [target, color, hasRGBIntent, isDrawn] : cases) {
    SCOPED_TRACE(color + (hasRGBIntent ? " with an RGB intent" : "") + (target == ePDFA1b ? " 1b" : " 2b"));
    CPdfBuilder pdf = PageWithAnnotation("/Subtype/Link/F 4/Border[0 0 2]/C" + color);
    if (hasRGBIntent) {
      pdf.AddToCatalog("/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1/OutputConditionIdentifier(sRGB)" +
                       std::string("/DestOutputProfile ") + pdf.AddStream("/N 3", BuiltInRGBProfile()) + ">>]");
    }
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Succeeded());
    const CObjectPtr link = page.Annotation();
    EXPECT_EQ(link["AP"]["N"].IsStream(), isDrawn);
    if (color == "[]") {
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
      EXPECT_EQ(page.Render().At(20, 160), (Support::Rgb{255, 255, 255}));
      continue;
    }
    EXPECT_EQ(link.Has("C"), !isDrawn);
    EXPECT_EQ(WithoutBlanks(SyntaxOf(link["Border"])), isDrawn ? "[000]" : "[002]");
    EXPECT_TRUE(isRed(page.Render().At(20, 160)));
  }
  // Nor does an appearance that is no stream show anything beside the border.
  for (const std::string_view appearance : {"/AP<</N 5>>", "/AP<<>>", "/AS/On/AP<</N<</Off 5>>>>"}) {
    SCOPED_TRACE(appearance);
    const CConvertedPage page(PageWithAnnotation("/Subtype/Link/F 4/Border[0 0 2]/C[1 0 0]" + std::string(appearance)),
                              ePDFA1b);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_EQ(WithoutBlanks(SyntaxOf(page.Annotation()["Border"])), "[000]");
    EXPECT_TRUE(isRed(page.Render().At(20, 160)));
  }
}

// A link that keeps its own appearance shows the border that viewers draw beside it. Where PDF/A-1 takes the colour
// away, the border is drawn over that appearance in its colour, and the viewers' own black one goes; the appearance
// stays where it was, also where its box and Matrix place it otherwise than at the origin.
TEST(AnnotationRules, KeepTheColourOfTheBorderBesideTheAppearanceOfALink) {
  const auto isRed = [](Support::Rgb pixel) { return pixel.red > 200 && pixel.green < 80 && pixel.blue < 80; };
  // The blue that the appearance draws lies about the point given. On a page that is not rotated, not rotating with
  // it changes nothing.
  const struct {
    std::string placement, flags;
    int blueX;
  } cases[] = {
      {"/BBox[0 0 100 40]", "4", 60},
      {"/BBox[10 10 60 30]/Matrix[2 0 0 2 -20 -20]", "4", 80},
      {"/BBox[0 0 100 40]", "20", 60},
  };
  for (const auto& [placement, flags, blueX] : cases) {
    SCOPED_TRACE(placement + " " + flags);
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form" + placement, "0 0 1 rg 30 15 20 10 re f");
    pdf.AddPage("", "",
                "/Annots[" +
                    pdf.Add("<</Type/Annot/Subtype/Link/F " + flags +
                            "/Rect[20 20 120 60]/C[1 0 0]/Border[0 0 4]/AP<</N " + appearance + ">>>>") +
                    "]");
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_FALSE(page.Annotation().Has("C"));
    EXPECT_EQ(WithoutBlanks(SyntaxOf(page.Annotation()["Border"])), "[000]");
    const Support::PageImage image = page.Render();
    for (const auto& [x, y] : {std::pair{21, 160}, std::pair{70, 141}, std::pair{119, 160}}) {
      EXPECT_TRUE(isRed(image.At(x, y))) << x << " " << y;
    }
    EXPECT_TRUE(IsDeepBlue(image.At(blueX, 160)));
  }
}

// A link that does not rotate with its rotated page stays upright about the upper left corner of its rectangle, and
// viewers turn the border that they draw beside its appearance with it.
TEST(AnnotationRules, KeepTheColourOfTheBorderOfALinkThatDoesNotRotateWithItsPage) {
  const auto isRed = [](Support::Rgb pixel) { return pixel.red > 200 && pixel.green < 80 && pixel.blue < 80; };
  CPdfBuilder pdf;
  const std::string appearance =
      pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 1 rg 30 15 20 10 re f");
  pdf.AddPage("", "",
              "/Rotate 90/Annots[" +
                  pdf.Add("<</Type/Annot/Subtype/Link/F 20/Rect[20 20 120 60]/C[1 0 0]/Border[0 0 4]/AP<</N " +
                          appearance + ">>>>") +
                  "]");
  const CConvertedPage page(pdf, ePDFA1b);
  EXPECT_TRUE(page.Succeeded()) << page.Log();
  EXPECT_FALSE(page.Annotation().Has("C"));
  EXPECT_EQ(WithoutBlanks(SyntaxOf(page.Annotation()["Border"])), "[000]");
  const Support::PageImage input = Support::RenderWithPoppler(pdf.Build());
  const Support::PageImage output = page.Render();
  for (const auto& [x, y] : {std::pair{61, 40}, std::pair{110, 21}, std::pair{159, 40}}) {
    EXPECT_TRUE(isRed(input.At(x, y))) << x << " " << y;
    EXPECT_TRUE(isRed(output.At(x, y))) << x << " " << y;
  }
  EXPECT_TRUE(IsDeepBlue(input.At(100, 40)));
  EXPECT_TRUE(IsDeepBlue(output.At(100, 40)));
}

// Viewers draw a border thinner than one unit too, in its colour, which PDF/A-1 takes away: the border is drawn
// into an appearance, where it was left to viewers and came out black.
TEST(AnnotationRules, KeepTheColourOfTheThinBorderOfALink) {
  const auto isDark = [](Support::Rgb pixel) { return pixel.red < 100 && pixel.green < 100 && pixel.blue < 100; };
  const auto isReddish = [](Support::Rgb pixel) { return pixel.red > 200 && pixel.green < 200 && pixel.blue < 200; };
  const CConvertedPage page(PageWithAnnotation("/Subtype/Link/F 4/Border[0 0 0.5]/C[1 0 0]"), ePDFA1b);
  EXPECT_TRUE(page.Succeeded()) << page.Log();
  EXPECT_TRUE(page.Annotation()["AP"]["N"].IsStream());
  EXPECT_EQ(WithoutBlanks(SyntaxOf(page.Annotation()["Border"])), "[000]");
  const Support::PageImage image = page.Render(144);
  // Across the left edge of the rectangle, at half its height.
  bool anyReddish = false;
  for (int x = 38; x <= 42; ++x) {
    EXPECT_FALSE(isDark(image.At(x, 320))) << x;
    anyReddish = anyReddish || isReddish(image.At(x, 320));
  }
  EXPECT_TRUE(anyReddish);
}

// A link whose colour has no components shows no border beside its own appearance either, also once PDF/A-1 takes
// the colour away.
TEST(AnnotationRules, ShowNoBorderBesideTheAppearanceOfALinkWithoutColour) {
  for (const char* border : {"/Border[0 0 2]", "/BS<</W 2>>"}) {
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "40 10 20 20 re f");
    pdf.AddPage("", "",
                "/Annots[" +
                    pdf.Add("<</Type/Annot/Subtype/Link/F 4/Rect[20 20 120 60]/C[]" + std::string(border) + "/AP<</N " +
                            appearance + ">>>>") +
                    "]");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::string(border) + (target == ePDFA1b ? " 1b" : " 2b"));
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded());
      const Support::PageImage image = page.Render();
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), image));
      EXPECT_EQ(image.At(20, 160), (Support::Rgb{255, 255, 255}));
      EXPECT_EQ(image.At(70, 160), (Support::Rgb{0, 0, 0}));
    }
  }
}

// A border as wide as the link is high, or wider, covers all of the link where PDF/A-1 draws it into an appearance, as
// it does inside the link, and not only a strip in its middle; where the link keeps its border, it looks as in the
// input.
TEST(AnnotationRules, DrawAThickBorderOfALinkOverAllOfIt) {
  const auto isRed = [](Support::Rgb pixel) { return pixel.red > 200 && pixel.green < 80 && pixel.blue < 80; };
  // The link covers 20 to 120 across and 140 to 180 down the image.
  const std::pair<int, int> inside[] = {{22, 142}, {22, 178}, {70, 160}, {118, 142}, {118, 178}, {30, 160}};
  for (const char* width : {"20", "40", "45", "112"}) {
    const CPdfBuilder pdf = PageWithAnnotation(std::string("/Subtype/Link/F 4/C[1 0 0]/Border[0 0 ") + width + "]");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::string(width) + (target == ePDFA1b ? " 1b" : " 2b"));
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded());
      const Support::PageImage image = page.Render();
      if (target == ePDFA2b) {
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), image));
        continue;
      }
      EXPECT_TRUE(page.Annotation()["AP"]["N"].IsStream());
      for (const auto& [x, y] : inside) EXPECT_TRUE(isRed(image.At(x, y))) << x << " " << y;
    }
  }
}

// A button's normal appearance is a dictionary of states, one of which AS names.
TEST(AnnotationRules, GiveAButtonItsStates) {
  const auto namesOf = [](const CObjectPtr& states) {
    std::string names;
    for (const auto& [name, appearance] : states.Entries())
      names += std::string(name) + (appearance.IsStream() ? " " : "? ");
    return names;
  };
  const std::string button = "/Subtype/Widget/FT/Btn/T(a)/F 4";
  const struct {
    std::string entries;
    bool drawn;
    std::string state, states;
  } cases[] = {
      {button + "/V/On", true, "On", "On "},
      {button + "/AS/Off", true, "Off", "Off "},
      // A check box or radio button without value, state or a drawn state is off, and stays off.
      {button, false, "Off", "Off "},
      {button + "/AP<</N<<>>>>", false, "Off", "Off "},
      {button + "/Ff 32768", false, "Off", "Off "},
      {button + "/Ff 32768/AP<</N<<>>>>", false, "Off", "Off "},
      // An AS that is no name names no state; the state that the blank appearance gets takes its place.
      {button + "/V/On/AS(Off)", false, "On", "On "},
  };
  for (const auto& [entries, drawn, state, states] : cases) {
    const CConvertedPage converted(PageWithAnnotation(entries, drawn));
    const CObjectPtr widget = converted.Annotation();
    EXPECT_TRUE(widget["AS"].EqualsName(state)) << entries;
    EXPECT_EQ(namesOf(widget["AP"]["N"]), states) << entries;
  }
}

// An appearance that the conversion draws replaces what a reader drew for the input, so the report names the
// appearances wherever one is drawn, also for an annotation that PDF/A-1 lets go without one, and only there.
TEST(AnnotationRules, ReportTheAppearancesThatTheConversionDraws) {
  constexpr char kSentence[] =
      "The document contains annotations or form fields with ambigous or without appropriate "
      "appearances.";
  const std::string text = "/Subtype/Widget/FT/Tx/T(t)/V(new)/DA(/Helv 10 Tf 0 g)/F 4";
  const struct {
    std::string entries;
    bool drawn, needAppearances, reported;
  } cases[] = {
      {"/Subtype/Text/Contents(note)", false, false, true},
      {"/Subtype/FreeText/Contents(note)/DA(/Helv 10 Tf 0 g)", false, false, true},
      {"/Subtype/Stamp", false, false, true},
      {"/Subtype/Square/C[1 0 0]", false, false, true},
      {"/Subtype/Square/C[1 0 0]", true, false, false},
      {text, false, false, true},
      {text, true, false, false},
      {text, true, true, true},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [entries, drawn, needAppearances, reported] : cases) {
      SCOPED_TRACE(entries + (drawn ? " drawn" : "") + (needAppearances ? " NeedAppearances" : "") +
                   (target == ePDFA1b ? " 1b" : " 2b"));
      CPdfBuilder pdf = PageWithAnnotation(entries, drawn);
      const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
      pdf.AddToCatalog(std::string("/AcroForm<</Fields[]/DR<</Font<</Helv ") + font + ">>>>" +
                       (needAppearances ? "/NeedAppearances true" : "") + ">>");
      const CConversion converted(pdf, target,
                                  [](CConverter& converter) { converter.GetSettings().reportSummary = true; });
      ASSERT_TRUE(converted.Succeeded());
      EXPECT_EQ(converted.Log().find(kSentence) != std::string::npos, reported) << converted.Log();
      const CObjectPtr annotation = converted.Page()["Annots"][0];
      EXPECT_FALSE(annotation["AP"]["N"].IsNull());
    }
  }
}

// Three check boxes of one field, each with an on state of its own and none with an off appearance: the value names the
// middle one's state, and readers show only that box on. The others stay off rather than showing the value's state.
TEST(AnnotationRules, ShowOnlyTheCheckBoxThatTheValueNames) {
  for (const bool drawn : {true, false}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(drawn ? "with appearances" : "without appearances");
      CPdfBuilder pdf;
      const std::string on = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 40 40]", "0 0 1 rg 0 0 40 40 re f");
      const std::string field = pdf.Reserve();
      std::string kids;
      for (int box = 0; box < 3; ++box) {
        const int x = 20 + 50 * box;
        const std::string state = "/v" + std::to_string(box);
        kids += pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Parent " + field + "/Rect[" + std::to_string(x) + " 20 " +
                        std::to_string(x + 40) + " 60]/AS" + (box == 1 ? state : "/Off") +
                        (drawn ? "/AP<</N<<" + state + " " + on + ">>>>" : "/MK<<>>") + ">>") +
                " ";
      }
      pdf.AddPage("", "", "/Annots[" + kids + "]");
      pdf.Set(field, "<</FT/Btn/T(group)/V/v1/DA(/ZaDb 0 Tf 0 0 1 rg)/Kids[" + kids + "]>>");
      pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");
      const CConvertedPage converted(pdf, target);
      EXPECT_TRUE(converted.Succeeded()) << converted.Log();
      for (const int box : {0, 2}) EXPECT_TRUE(converted.Annotation(box)["AS"].EqualsName("Off")) << box;
      EXPECT_TRUE(converted.Annotation(1)["AS"].EqualsName("v1"));
      if (!drawn) continue;
      for (const Support::PageImage& input :
           {Support::RenderWithPoppler(pdf.Build()), Support::RenderWithMuPdf(pdf.Build())}) {
        ASSERT_FALSE(IsDeepBlue(input.At(30, 160)));
        ASSERT_TRUE(IsDeepBlue(input.At(80, 160)));
      }
      for (const Support::PageImage& output : {converted.Render(), Support::RenderWithMuPdf(converted.Bytes())}) {
        EXPECT_FALSE(IsDeepBlue(output.At(30, 160)));
        EXPECT_TRUE(IsDeepBlue(output.At(80, 160)));
        EXPECT_FALSE(IsDeepBlue(output.At(130, 160)));
      }
    }
  }
}

// A check box whose AS names a state that its appearances lack, beside an on state of its own and no off appearance:
// readers draw the box on with a mark of their own, and so does the conversion, where taking the box for off lost the
// mark.
TEST(AnnotationRules, ShowACheckBoxOnWhoseASNamesAStateItLacks) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string on = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 40 40]", "0 0 40 40 re f");
    pdf.AddPage("", "",
                "/Annots[" +
                    pdf.Add("<</Type/Annot/Subtype/Widget/F 4/FT/Btn/T(box)/V/Yes/AS/Yes/DA(/ZaDb 0 Tf 0 g)/MK<<>>"
                            "/Rect[20 20 60 60]/AP<</N<</B " +
                            on + ">>>>>>") +
                    "]");
    const std::string input = pdf.Build();
    ASSERT_TRUE(IsMarked(Support::RenderWithPoppler(input), 20));
    ASSERT_TRUE(IsMarked(Support::RenderWithMuPdf(input), 20));
    const CConvertedPage converted(pdf, target);
    EXPECT_TRUE(converted.Succeeded()) << converted.Log();
    EXPECT_TRUE(converted.Annotation(0)["AS"].EqualsName("Yes"));
    EXPECT_TRUE(IsMarked(converted.Render(), 20));
    EXPECT_TRUE(IsMarked(Support::RenderWithMuPdf(converted.Bytes()), 20));
  }
}

// Two check boxes of one field without AS, whose value names a state that neither draws. Readers show the box that
// draws several states in none of them, and so does the conversion; the box that draws one state some readers show in
// it and others in none, and it takes the value, with a mark of its own.
TEST(AnnotationRules, ShowACheckBoxWithoutASOffOnlyWhereReadersDo) {
  CPdfBuilder pdf;
  const std::string on = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 40 40]", "0 0 1 rg 0 0 40 40 re f");
  const std::string off = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 40 40]", "");
  const std::string field = pdf.Reserve();
  const std::string kids =
      pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Parent " + field + "/Rect[20 20 60 60]/AP<</N<</a " + on + ">>>>>>") +
      " " +
      pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Parent " + field + "/Rect[70 20 110 60]/AP<</N<</b " + on + "/Off " +
              off + ">>>>>>");
  pdf.AddPage("", "", "/Annots[" + kids + "]");
  pdf.Set(field, "<</FT/Btn/T(group)/V/v/DA(/ZaDb 0 Tf 0 g)/Kids[" + kids + "]>>");
  pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");
  const Support::PageImage poppler = Support::RenderWithPoppler(pdf.Build());
  const Support::PageImage mupdf = Support::RenderWithMuPdf(pdf.Build());
  ASSERT_TRUE(IsDeepBlue(poppler.At(30, 160)));
  ASSERT_FALSE(IsDeepBlue(mupdf.At(30, 160)) || IsMarked(mupdf, 20));
  for (const Support::PageImage& input : {poppler, mupdf}) {
    ASSERT_FALSE(IsDeepBlue(input.At(80, 160)) || IsMarked(input, 70));
  }
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage converted(pdf, target);
    EXPECT_TRUE(converted.Succeeded()) << converted.Log();
    EXPECT_TRUE(converted.Annotation(0)["AS"].EqualsName("v"));
    EXPECT_TRUE(converted.Annotation(1)["AS"].EqualsName("Off"));
    for (const Support::PageImage& output : {converted.Render(), Support::RenderWithMuPdf(converted.Bytes())}) {
      EXPECT_TRUE(IsMarked(output, 20));
      EXPECT_FALSE(IsDeepBlue(output.At(80, 160)) || IsMarked(output, 70));
    }
  }
}

// Appearances by state without an AS that names one: the conversion shows a single state, as viewers do, and a button
// keeps them all, rather than a drawing of its own.
TEST(AnnotationRules, KeepTheStatesOfAnAppearanceWithoutAS) {
  const struct {
    std::string_view entries;
    std::string_view states;  // those of a button, each the drawing; otherwise N is the drawing
  } cases[] = {
      {"/Subtype/Square", ""},
      {"/Subtype/Circle/C[0 0 1]/IC[0 1 0]", ""},
      {"/Subtype/Text", ""},
      {"/Subtype/Widget/FT/Tx/T(a)/V(b)/DA(/Helv 12 Tf 0 g)", ""},
      {"/Subtype/Widget/FT/Btn/T(a)", "Off On"},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [entries, states] : cases) {
      SCOPED_TRACE(entries);
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f");
      const std::string names = states.empty() ? "/Only " + form : "/Off " + form + "/On " + form;
      pdf.AddPage(
          "", "",
          "/Annots[" +
              pdf.Add("<</Type/Annot/F 4/Rect[20 20 120 60]" + std::string(entries) + "/AP<</N<<" + names + ">>>>>>") +
              "]");
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      const CObjectPtr normal = page.Annotation()["AP"]["N"];
      std::vector<CObjectPtr> shown;
      std::string kept;
      if (states.empty()) {
        shown.push_back(normal);
      } else {
        for (const auto& [name, appearance] : normal.Entries()) {
          kept += (kept.empty() ? "" : " ") + std::string(name);
          shown.push_back(appearance);
        }
        EXPECT_EQ(kept, states);
      }
      for (const CObjectPtr& appearance : shown) {
        ASSERT_TRUE(appearance.IsStream());
        // The drawing as the copy writes it, with no text or stroke of a drawing made anew.
        EXPECT_THAT(Support::Text(appearance.GetDecodedData().value()),
                    testing::MatchesRegex("/DevGrayCS cs\n0 0 100 40 re\nf\n"));
      }
    }
  }
}

// Without AS, a dictionary of several states, or one whose only stream is not its first entry, does not say which
// drawing the file means: viewers draw the square themselves, and so does the conversion, where the file's first
// state or a blank appearance would show something else.
TEST(AnnotationRules, DrawAnAnnotationWhoseStatesWithoutASLeaveItsDrawingOpen) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const bool firstIsStream : {true, false}) {
      SCOPED_TRACE(firstIsStream);
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "1 0 0 rg 0 0 100 40 re f");
      pdf.AddPage("", "",
                  "/Annots[" +
                      pdf.Add("<</Type/Annot/Subtype/Square/F 4/C[0 0 1]/Rect[20 20 120 60]/AP<</N<</A " +
                              (firstIsStream ? form : "[]") + "/B " + form + ">>>>>>") +
                      "]");
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      EXPECT_TRUE(IsDeepBlue(page.Render().At(20, 160)));
      EXPECT_TRUE(IsDeepBlue(Support::RenderWithMuPdf(page.Bytes()).At(20, 160)));
    }
  }
}

// AS names a state that the normal appearance lacks and only the down appearance draws: viewers show no state of the
// down appearance, and draw the square themselves, as the conversion does, where it showed a blank one.
TEST(AnnotationRules, DrawAnAnnotationWhoseStateOnlyAnotherKindOfAppearanceHas) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string off = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "");
    const std::string on = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "1 0 0 rg 0 0 100 40 re f");
    pdf.AddPage("", "",
                "/Annots[" +
                    pdf.Add("<</Type/Annot/Subtype/Square/F 4/C[0 0 1]/Rect[20 20 120 60]/AS/On/AP<</N<</Off " + off +
                            ">>/D<</On " + on + ">>>>>>") +
                    "]");
    ASSERT_TRUE(IsDeepBlue(Support::RenderWithPoppler(pdf.Build()).At(20, 160)));
    ASSERT_TRUE(IsDeepBlue(Support::RenderWithMuPdf(pdf.Build()).At(20, 160)));
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_TRUE(IsDeepBlue(page.Render().At(20, 160)));
    EXPECT_TRUE(IsDeepBlue(Support::RenderWithMuPdf(page.Bytes()).At(20, 160)));
  }
}

// A form that lost its stream keyword leaves a dictionary that is no appearance: readers disagree on it (poppler draws
// nothing, MuPDF draws the square itself), and the conversion gives it an appearance drawn anew, as for any annotation
// without one.
TEST(AnnotationRules, DrawAnewAnAnnotationWhoseAppearanceIsADictionaryOfNoDrawing) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string form = pdf.Add("<</Type/XObject/Subtype/Form/BBox[0 0 100 40]>>");
    pdf.AddPage("", "",
                "/Annots[" +
                    pdf.Add("<</Type/Annot/Subtype/Square/F 4/C[0 0 1]/Rect[20 20 120 60]/AP<</N " + form + ">>>>") +
                    "]");
    ASSERT_TRUE(IsDeepBlue(Support::RenderWithMuPdf(pdf.Build()).At(20, 160)));
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Succeeded()) << page.Log();
    EXPECT_TRUE(IsDeepBlue(page.Render().At(20, 160)));
    EXPECT_TRUE(IsDeepBlue(Support::RenderWithMuPdf(page.Bytes()).At(20, 160)));
  }
}

// An appearance is a form by its place: one that does not say so still has its fonts embedded. Readers draw an
// appearance that paints and has no box not at all; its copy gets a box without area, which shows nothing either.
TEST(AnnotationRules, CompleteAnAppearanceWithoutABox) {
  const struct {
    const char* form;
    const char* annotation;
  } kCases[] = {
      {"", "/Subtype/Square"},
      {"/Type/XObject/Subtype/Form", "/Subtype/Square"},
      {"/Subtype/Form", "/Subtype/FreeText/DA(/F 12 Tf)"},
  };
  for (const auto& [form, annotation] : kCases) {
    CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    const std::string appearance =
        pdf.AddStream(std::string(form) + "/Resources<</Font<</F " + font + ">>>>", "BT /F 12 Tf 2 2 Td (a) Tj ET");
    pdf.AddPage(
        "", "",
        "/Annots[<</Type/Annot" + std::string(annotation) + "/F 4/Rect[20 20 120 60]/AP<</N " + appearance + ">>>>]");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << form << annotation << page.Log();
      const CObjectPtr copy = page.Annotation()["AP"]["N"];
      EXPECT_EQ(WithoutBlanks(SyntaxOf(copy["BBox"])), "[0000]") << form << annotation;
      EXPECT_TRUE(copy["Resources"]["Font"]["F"]["FontDescriptor"].Has("FontFile2")) << form << annotation;
    }
  }
}

// Mapped onto a point, an appearance shows nothing; without one, viewers draw the shape, the ink or the icon of the
// annotation there themselves.
TEST(AnnotationRules, KeepTheAppearanceOfAnAnnotationWithoutArea) {
  for (const std::string_view entries : {"/Subtype/Polygon/C[1 0 0]/IC[1 0 0]/Vertices[20 20 120 20 70 60]",
                                         "/Subtype/Ink/C[1 0 0]/InkList[[20 20 120 60]]", "/Subtype/Text/C[1 0 0]"}) {
    for (const TPDFCompliance target : {ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(testing::Message() << entries << " " << target);
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f");
      pdf.AddPage("", "",
                  "/Annots[<</Type/Annot/F 4/Rect[70 40 70 40]" + std::string(entries) + "/AP<</N " + form + ">>>>]");
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      EXPECT_TRUE(page.Annotation()["AP"]["N"].IsStream());
      EXPECT_TRUE(IsBlank(page.Render()));
    }
  }
  // One that the analysis drew, as it draws every square, is not the input's own.
  CPdfBuilder bare;
  bare.AddPage("", "",
               "/Annots[" + bare.Add("<</Type/Annot/F 4/Rect[70 40 70 40]/Subtype/Square/C[1 0 0]/IC[1 0 0]>>") + "]");
  EXPECT_FALSE(CConvertedPage(bare).Annotation().Has("AP"));
  // A pop-up keeps the one it has, as it does where it has area.
  CPdfBuilder popup;
  const std::string form = popup.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f");
  popup.AddPage("", "", "/Annots[<</Type/Annot/F 4/Rect[70 40 70 40]/Subtype/Popup/AP<</N " + form + ">>>>]");
  EXPECT_TRUE(CConvertedPage(popup).Annotation()["AP"]["N"].IsStream());
}

TEST(AnnotationRules, GiveAnAnnotationWithoutPlaceAPoint) {
  CPdfBuilder pdf;
  pdf.AddPage("", "", "/Annots[<</Type/Annot/Subtype/Popup/F 4/Open false>>]");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Succeeded());
    EXPECT_EQ(WithoutBlanks(SyntaxOf(page.Annotation()["Rect"])), "[0000]");
  }
}

// A rectangle without four numbers is written as the four that its appearance is placed by, what is missing or no
// number counting 0, as the boxes of a page are read: nothing is lost. One with more than four keeps them. A signed
// signature that is flattened keeps its place the same way, and goes where that is no place.
TEST(AnnotationRules, RepairARectangleThatIsNotFourNumbers) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[20 60 120]", "[20 0 120 60]"},
      {"[20/a 120 60]", "[20 0 120 60]"},
      {"[]", "[0 0 0 0]"},
      {"[20 20 120 60 7]", "[20 20 120 60 7]"},
  };
  for (const auto& [rect, repaired] : cases) {
    SCOPED_TRACE(rect);
    for (const bool isSignature : {false, true}) {
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f");
      const std::string entries = isSignature
                                      ? "/Subtype/Widget/FT/Sig/T(s)/V<</Type/Sig/Filter/Adobe.PPKLite/Contents<00>>>"
                                      : "/Subtype/Square";
      const std::string annotation =
          pdf.Add("<</Type/Annot" + entries + "/F 4/Rect" + std::string(rect) + "/AP<</N " + form + ">>>>");
      pdf.AddPage("", "", "/Annots[" + annotation + "]");
      if (isSignature) pdf.AddToCatalog("/AcroForm<</Fields[" + annotation + "]/SigFlags 3>>");
      for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
        const CConvertedPage page(
            pdf, target, [&](CConverter& converter) { converter.GetSettings().flattenSignatures = isSignature; });
        EXPECT_TRUE(page.Succeeded()) << page.Log();
        if (isSignature && repaired == "[0 0 0 0]") {
          EXPECT_EQ(page.Page()["Annots"].GetSize(), 0);
        } else {
          EXPECT_EQ(WithoutBlanks(SyntaxOf(page.Annotation()["Rect"])), WithoutBlanks(std::string(repaired)));
        }
      }
    }
  }
}

// Readers fit the appearance to the Rect, which the copy holds to the integers at PDF/A-1: a Rect past them whose area
// the page can show draws the appearance at another size, and that is reported. One wholly beyond them shows nowhere,
// and a hidden annotation nowhere either. Later parts keep such a Rect as reals (ISO 19005-2, 6.1.13).
TEST(AnnotationRules, ReportARectCutAtTheIntegersWhereItIsShown) {
  const std::tuple<std::string_view, int, bool> cases[] = {
      {"[100 100 3000000100 200]", 4, true},         {"[-2999999700 100 300 200]", 4, true},
      {"[100 100 2147483647 200]", 4, false},        {"[100 100 3000000100 200]", 6, false},
      {"[3000000000 100 4000000000 200]", 4, false},
  };
  for (const auto& [rect, flags, isCut] : cases) {
    SCOPED_TRACE(rect);
    CPdfBuilder pdf;
    const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]", "0 0 0.0000001 1 re f");
    pdf.AddPage("", "",
                "/Annots[" +
                    pdf.Add("<</Type/Annot/Subtype/Square/F " + std::to_string(flags) + "/Rect" + std::string(rect) +
                            "/AP<</N " + form + ">>>>") +
                    "]");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const bool cut = isCut && target == ePDFA1b;
      const CConvertedPage page(pdf, target);
      EXPECT_EQ(page.Succeeded(), !cut) << page.Log();
      EXPECT_EQ(page.Logged("Clip number value that exceeds the allowed maximum."), cut) << page.Log();
      if (target == ePDFA2b && isCut) {
        const std::string written = SyntaxOf(page.Annotation(0)["Rect"]);
        EXPECT_EQ(written.find("2147483647"), std::string::npos) << written;
        const bool isKept =
            written.find("3000000100.") != std::string::npos || written.find("-2999999700.") != std::string::npos;
        EXPECT_TRUE(isKept) << written;
      }
    }
  }
}

// Readers pass over an entry of another type than its key takes, or a direct page, and the output, which could not
// hold it, leaves it out. Entries of their own types stay.
TEST(AnnotationRules, LeaveOutEntriesOfAnotherTypeThanTheirKeyTakes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/Border 2", "Border"}, {"/Border<<>>", "Border"}, {"/C 1", "C"},
      {"/C[(1) 0 0]", "C"},    {"/BS[1]", "BS"},          {"/P[1 2]", "P"},
      {"/M/Yesterday", "M"},   {"/NM 5", "NM"},           {"/Contents/Note", "Contents"},
      {"/Popup[0]", "Popup"},  {"/P<</Type/Page>>", "P"},
  };
  for (const auto& [entry, key] : cases) {
    SCOPED_TRACE(entry);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage page(PageWithAnnotation("/Subtype/Square/F 4" + std::string(entry), true), target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      EXPECT_FALSE(page.Annotation().Has(key));
    }
  }
  const CConvertedPage page(PageWithAnnotation("/Subtype/Square/F 4/Border[0 0 2]/C[1 0 0]/M(D:2020)/NM(a)", true));
  EXPECT_TRUE(page.Succeeded()) << page.Log();
  for (const char* key : {"Border", "C", "M", "NM"}) EXPECT_TRUE(page.Annotation().Has(key)) << key;
}

// A stream listed among the annotations is none, and its copy as one would be a stream with an F entry. It is left
// out, and one that names its type, which some readers draw, is reported as damage of the input.
TEST(AnnotationRules, LeaveOutAStreamListedAmongTheAnnotations) {
  for (const bool hasSubtype : {true, false}) {
    SCOPED_TRACE(hasSubtype ? "with a Subtype" : "without a Subtype");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]", "0 0 9 9 re f");
      const std::string square = pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[0 0 9 9]/AP<</N " + form + ">>>>");
      const std::string stream = pdf.AddStream(std::string("/Type/Annot") + (hasSubtype ? "/Subtype/Square" : "") +
                                                   "/F 4/Rect[20 20 40 40]/AP<</N " + form + ">>",
                                               "0 0 9 9 re f");
      pdf.AddPage("", "", "/Annots[" + stream + " " + square + "]");
      const CConvertedPage page(pdf, target);
      EXPECT_FALSE(page.Succeeded()) << page.Log();
      EXPECT_EQ(page.Logged("* Corrupt: The value of the key Annots must not be of type stream."), hasSubtype)
          << page.Log();
      EXPECT_EQ(page.Logged("* Corrupt: The key Subtype is required but missing."), !hasSubtype) << page.Log();
      ASSERT_EQ(page.Page()["Annots"].GetSize(), 1);
      EXPECT_FALSE(page.Annotation().IsStream());
      EXPECT_TRUE(page.Annotation()["Subtype"].EqualsName("Square"));
    }
  }
}

// A Parent names the annotation that a pop-up belongs to. One of another annotation that names a field, among whose
// kids it may stand, leaves the field a field: its copy as an annotation would take an F and a Rect, and its widget
// would lose its Parent.
TEST(AnnotationRules, LeaveAFieldThatAnotherAnnotationNamesAsItsParentAField) {
  for (const bool isKid : {false, true}) {
    SCOPED_TRACE(isKid ? "listed among the kids" : "not listed");
    CPdfBuilder pdf;
    const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]", "0 0 9 9 re f");
    const std::string field = pdf.Reserve();
    const std::string widget =
        pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/Parent " + field + "/AP<</N " + form + ">>>>");
    const std::string square =
        pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[20 20 29 29]/Parent " + field + "/AP<</N " + form + ">>>>");
    pdf.Set(field, "<</T(f)/FT/Tx/V(v)/Kids[" + widget + (isKid ? " " + square : "") + "]>>");
    pdf.AddPage("", "", "/Annots[" + widget + " " + square + "]");
    pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      const CObjectPtr copy = page.Catalog()["AcroForm"]["Fields"][0];
      EXPECT_FALSE(copy.Has("Rect"));
      EXPECT_FALSE(copy.Has("F"));
      EXPECT_EQ(page.Annotation(0)["Parent"], copy);
      EXPECT_EQ(page.Annotation(1).Has("Parent"), isKid);
    }
  }
}

// The pop-up, the annotation that one replies to and the parent of a pop-up are annotations; one that names a field,
// the page or a stream names nothing that readers show, and is left out, so that the field stays a field, the page no
// annotation and the stream no stream with the entries of an annotation.
TEST(AnnotationRules, LeaveOutAPopUpParentOrReplyThatIsNoAnnotation) {
  for (const std::string_view key : {"Popup", "IRT", "Parent"}) {
    for (const std::string_view target : {"field", "page", "stream", "annotation"}) {
      SCOPED_TRACE(std::string(key) + " names the " + std::string(target));
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]", "0 0 9 9 re f");
      const std::string field = pdf.Reserve(), page = pdf.Reserve();
      const std::string widget = pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/P " + page + "/Parent " +
                                         field + "/AP<</N " + form + ">>>>");
      const std::string stream = pdf.AddStream("/Type/Annot/Subtype/Text/Rect[40 40 49 49]", "0 0 9 9 re f");
      const std::map<std::string_view, std::string> named = {
          {"field", field}, {"page", page}, {"stream", stream}, {"annotation", widget}};
      const std::string note = pdf.Add("<</Type/Annot/Subtype/Text/F 28/Rect[20 20 29 29]/Contents(x)/" +
                                       std::string(key) + " " + named.at(target) + "/AP<</N " + form + ">>>>");
      pdf.Set(field, "<</T(f)/FT/Tx/V(v)/Kids[" + widget + "]>>");
      pdf.Set(page,
              "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[" + widget + " " + note + "]>>");
      pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
      pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");
      for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
        const CConvertedPage converted(pdf, compliance);
        EXPECT_TRUE(converted.Succeeded()) << converted.Log();
        EXPECT_EQ(converted.Annotation(1).Has(key), target == "annotation");
        EXPECT_FALSE(converted.Catalog()["AcroForm"]["Fields"][0].Has("Rect"));
      }
    }
  }
}

// The text of a free-text annotation reads upright on a turned page: turned against the page, unless the annotation
// does not rotate with the page, which viewers show as it stands.
TEST(AnnotationRules, DrawTheTextOfAFreeTextAnnotationUpright) {
  const std::pair<int, std::string_view> cases[] = {{4, "[0 1 -1 0 100 0]"}, {20, "[1 0 0 1 0 0]"}};
  for (const auto& [flags, matrix] : cases) {
    SCOPED_TRACE(flags);
    CPdfBuilder pdf;
    pdf.AddPage("", "",
                "/Rotate 90/Annots[<</Type/Annot/Subtype/FreeText/F " + std::to_string(flags) +
                    "/Rect[20 20 120 50]/DA(/Helv 10 Tf 0 g)/Contents(Upright text)>>]");
    const CConvertedPage page(pdf);
    EXPECT_TRUE(page.Succeeded());
    const CObjectPtr form = page.Annotation()["AP"]["N"];
    ASSERT_TRUE(form.IsStream());
    EXPECT_EQ(WithoutBlanks(SyntaxOf(form["Matrix"])), WithoutBlanks(std::string(matrix)));
    // Laid out across the width that the reader sees, the text takes one line.
    EXPECT_EQ(Support::Text(form.GetDecodedData().value()).find("Tj") ==
                  Support::Text(form.GetDecodedData().value()).rfind("Tj"),
              flags == 20);
  }
}

TEST(AnnotationRules, TurnGoToIntoADestinationAndDropActionsOfWidgets) {
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  pdf.Set(page,
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]"
          "/A<</S/GoTo/D[" +
              page +
              "/Fit]>>>><</Type/Annot/Subtype/Widget/FT/Tx/T(a)/F 4/Rect[0 0 9 9]"
              "/A<</S/URI/URI(http://a.example)>>>>]>>");
  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  EXPECT_TRUE(converted.Logged("Remove URI action."));
  EXPECT_FALSE(converted.Annotation(0).Has("A"));
  EXPECT_TRUE(converted.Annotation(0)["Dest"].IsArray());
  EXPECT_FALSE(converted.Annotation(1).Has("A"));
}

// A widget has no Dest entry that readers follow (ISO 32000-1, table 188), so a button or field that went to a page
// loses that with a word, as it loses any other action, whatever kind of field it is and whatever follows the GoTo.
TEST(AnnotationRules, ReportTheGoToOfAWidgetAsRemoved) {
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"/FT/Btn/Ff 65536", ""},          {"/FT/Btn/V/Off/AS/Off", ""},
      {"/FT/Btn/Ff 32768/AS/Off", ""},   {"/FT/Sig", ""},
      {"/FT/Tx/DA(/Helv 0 Tf 0 g)", ""}, {"/FT/Btn/Ff 65536", "/Next<</S/URI/URI(http://a.example)>>"},
  };
  for (const auto& [field, next] : fields) {
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage();
    const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]", "0 0 9 9 re f");
    pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[<</Type/Annot/Subtype/Widget" +
                      std::string(field) + "/T(b)/F 4/Rect[0 0 9 9]/AP<</N " + appearance + ">>/A<</S/GoTo/D[" + page +
                      "/Fit]" + std::string(next) + ">>>>]>>");
    const CConvertedPage converted(pdf);
    EXPECT_TRUE(converted.Succeeded()) << field;
    EXPECT_TRUE(converted.Logged("Remove GoTo action.")) << field;
    if (!next.empty()) {
      EXPECT_TRUE(converted.Logged("Remove URI action."));
    }
    EXPECT_FALSE(converted.Annotation().Has("A")) << field;
    EXPECT_FALSE(converted.Annotation().Has("Dest")) << field;
  }
}

// Only a dictionary is an action; an array in its place is a destination, and anything else is dropped.
TEST(AnnotationRules, TakeAnArrayUnderAForADestinationAndDropAnyOtherValueThatIsNoAction) {
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  pdf.Set(page,
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]"
          "/A[" +
              page +
              "/Fit]>><</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]/A(named)>>"
              "<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]/Dest(named)>>"
              "<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]/A<</S/GoTo/D/old>>>>]>>");
  pdf.AddToCatalog("/Names<</Dests<</Names[(named)[" + page + "/Fit]]>>>>/Dests<</old[" + page + "/Fit]>>");
  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  EXPECT_FALSE(converted.Annotation(0).Has("A"));
  EXPECT_EQ(converted.Annotation(0)["Dest"][0], converted.Page());
  EXPECT_FALSE(converted.Annotation(1).Has("A") || converted.Annotation(1).Has("Dest"));
  EXPECT_EQ(converted.Annotation(2)["Dest"].GetStringValue(), "named");
  // A destination named by a name, as PDF 1.1 names them, is no action either.
  EXPECT_FALSE(converted.Annotation(3).Has("A"));
  EXPECT_TRUE(converted.Annotation(3)["Dest"].EqualsName("old"));
}

void FlattenSignatures(CConverter& converter) { converter.GetSettings().flattenSignatures = true; }

// A page with one signed signature widget of these entries, converted with its signatures flattened.
CConvertedPage ConvertSignedWidget(CPdfBuilder& pdf, const std::string& entries, const std::string& pageEntries = "") {
  const std::string widget = pdf.Add("<</Type/Annot/Subtype/Widget/FT/Sig/T(s)" + entries +
                                     "/V<</Type/Sig/Filter/Adobe.PPKLite/Contents<00>>>>>");
  pdf.AddPage("", "", pageEntries + "/Annots[" + widget + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + widget + "]/SigFlags 3>>");
  return CConvertedPage(pdf, ePDFA2b, FlattenSignatures);
}

// A signed signature that is flattened leaves its picture as a stamp, unless viewers hide it: hidden, also where it
// would print, or not to be viewed. The field goes, also where Fields is the very array that Annots is.
TEST(AnnotationRules, FlattenASignedSignatureToAStamp) {
  for (const bool isShared : {false, true}) {
    SCOPED_TRACE(isShared);
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 60 20]", "0 0 60 20 re f");
    const std::string signature = pdf.Add("<</Type/Sig/Filter/Adobe.PPKLite/Name(Jane Doe)/Contents<00>>>");
    std::string widgets;
    for (const char* flags : {"6", "4", "2", "32", "36"}) {
      widgets += pdf.Add("<</Type/Annot/Subtype/Widget/FT/Sig/T(s" + std::string(flags) + ")/F " + flags +
                         "/Rect[10 10 70 30]/V " + signature + "/AP<</N " + appearance + ">>>>") +
                 ' ';
    }
    const std::string array = isShared ? pdf.Add("[" + widgets + "]") : "[" + widgets + "]";
    pdf.AddPage("", "", "/Annots " + array);
    pdf.AddToCatalog("/AcroForm<</Fields " + array + "/SigFlags 3>>");

    const CConvertedPage page(pdf, ePDFA2b, FlattenSignatures);
    ASSERT_EQ(page.Page()["Annots"].GetSize(), 1) << page.Log();
    EXPECT_EQ(page.Page()["Annots"].IsIndirect(), isShared);
    const CObjectPtr stamp = page.Annotation();
    EXPECT_TRUE(stamp["Subtype"].EqualsName("Stamp"));
    EXPECT_EQ(stamp["F"].GetIntegerValue(), 132);
    EXPECT_EQ(stamp["Subj"].GetText(), u"Jane Doe");
    EXPECT_TRUE(stamp["NM"].IsString());
    EXPECT_TRUE(stamp["AP"]["N"].IsStream());
    EXPECT_FALSE(stamp.Has("FT") || stamp.Has("V"));
    EXPECT_EQ(page.Catalog()["AcroForm"]["Fields"].GetSize(), 0);
  }
}

// A signature that stays upright on a turned page stays upright as a stamp.
TEST(AnnotationRules, FlattenASignatureThatDoesNotTurnWithItsPage) {
  CPdfBuilder pdf;
  const std::string appearance =
      pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 10 re f 0 0 10 40 re f");
  const CConvertedPage page =
      ConvertSignedWidget(pdf, "/F 20/Rect[60 60 160 100]/AP<</N " + appearance + ">>", "/Rotate 90");
  ASSERT_TRUE(page.Annotation()["Subtype"].EqualsName("Stamp")) << page.Log();
  EXPECT_EQ(page.Annotation()["F"].GetIntegerValue(), 148);
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
}

// A signature whose appearance has states leaves the one that AS names, which viewers show; one of a single stream
// leaves that, whatever AS says. A state that AS names and the appearance lacks shows nothing, and leaves nothing.
TEST(AnnotationRules, FlattenTheStateOfASignatureThatItShows) {
  const struct {
    bool hasStates;
    std::string_view state;
    bool isShown;
  } cases[] = {{true, "Signed", true}, {false, "Signed", true}, {true, "Gone", false}};
  for (const auto& [hasStates, state, isShown] : cases) {
    SCOPED_TRACE(std::string(state) + (hasStates ? " of states" : " beside one stream"));
    CPdfBuilder pdf;
    const std::string shown = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f");
    const std::string other = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "");
    const std::string normal = hasStates ? "<</Blank " + other + "/Signed " + shown + ">>" : shown;
    const CConvertedPage page =
        ConvertSignedWidget(pdf, "/F 4/Rect[20 20 120 60]/AS/" + std::string(state) + "/AP<</N " + normal + ">>");
    const Support::Rgb look = isShown ? Support::Rgb{0, 0, 0} : Support::Rgb{255, 255, 255};
    EXPECT_EQ(Support::RenderWithPoppler(pdf.Build()).At(70, 160), look);
    EXPECT_EQ(page.Render().At(70, 160), look);
    if (!isShown) {
      EXPECT_EQ(page.Page()["Annots"].GetSize(), 0) << page.Log();
      continue;
    }
    ASSERT_TRUE(page.Annotation()["Subtype"].EqualsName("Stamp")) << page.Log();
    EXPECT_TRUE(page.Annotation()["AP"]["N"].IsStream());
  }
}

// A flattened signature stays in its layer, so that one that is off goes on showing nothing.
TEST(AnnotationRules, FlattenASignatureIntoItsLayer) {
  for (const char* configuration : {"", "/OFF[@]"}) {
    SCOPED_TRACE(configuration);
    CPdfBuilder pdf;
    const std::string layer = pdf.Add("<</Type/OCG/Name(Signatures)>>");
    std::string entries = configuration;
    if (const size_t at = entries.find('@'); at != std::string::npos) entries.replace(at, 1, layer);
    pdf.AddToCatalog("/OCProperties<</OCGs[" + layer + "]/D<<" + entries + ">>>>");
    const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "0 0 100 40 re f");
    const CConvertedPage page =
        ConvertSignedWidget(pdf, "/F 4/Rect[20 20 120 60]/OC " + layer + "/AP<</N " + appearance + ">>");
    ASSERT_TRUE(page.Annotation()["Subtype"].EqualsName("Stamp")) << page.Log();
    EXPECT_TRUE(page.Annotation()["OC"]["Type"].EqualsName("OCG"));
    EXPECT_EQ(page.Render().At(70, 160), Support::RenderWithPoppler(pdf.Build()).At(70, 160));
  }
}

// Viewers draw a mark of points where its points are, whatever its rectangle, and without its colour, which PDF/A-1
// takes, in black; a polygon there becomes a stamp that shows only its appearance. A rectangle without area becomes
// the one around the points, where an appearance shows the mark.
TEST(AnnotationRules, GiveAMarkOfPointsWithoutAreaTheRectangleAroundThem) {
  const auto isYellowish = [](const Support::Rgb& pixel) { return pixel.red > 200 && pixel.green > 200; };
  const auto isRed = [](const Support::Rgb& pixel) { return pixel.red > 200 && pixel.green < 100; };
  const auto isBlue = [](const Support::Rgb& pixel) { return pixel.blue > 200 && pixel.red < 100; };
  const struct {
    std::string entries;
    std::string_view rect;
    bool (*shows)(const Support::Rgb&);
    int y;
  } cases[] = {
      {"/Subtype/Highlight/C[1 1 0]/Rect[0 0 0 0]/QuadPoints[20 60 120 60 20 20 120 20]", "[202012060]", isYellowish,
       160},
      {"/Subtype/Highlight/C[1 1 0]/Rect[20 20 20 20]/QuadPoints[20 60 120 60 20 20 120 20]", "[202012060]",
       isYellowish, 160},
      {"/Subtype/Ink/C[1 0 0]/BS<</W 4>>/Rect[0 0 0 0]/InkList[[20 20 120 60]]", "[161612464]", isRed, 160},
      {"/Subtype/Polygon/C[0 0 1]/IC[0 0 1]/Rect[0 0 0 0]/Vertices[20 20 120 20 70 60]", "[191912161]", isBlue, 170},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& test : cases) {
      SCOPED_TRACE(test.entries);
      CPdfBuilder pdf;
      pdf.AddPage("", "", "/Annots[<</Type/Annot/F 4" + test.entries + ">>]");
      const CConvertedPage page(pdf, target);
      EXPECT_EQ(WithoutBlanks(SyntaxOf(page.Annotation()["Rect"])), test.rect);
      EXPECT_TRUE(page.Annotation()["AP"]["N"].IsStream());
      EXPECT_TRUE(test.shows(page.Render().At(70, test.y)));
      EXPECT_TRUE(test.shows(Support::RenderWithMuPdf(page.Bytes()).At(70, test.y)));
    }
  }
}

TEST(AnnotationRules, RemoveTransparencyFromPart1) {
  const std::pair<std::string_view, TConversionResult> cases[] = {
      {"/CA 0.5", ConversionErrors},
      {"/CA 1.0", Success},
      {"/CA 0.999", Success},
      {"/BM/Normal", Success},
      {"/BM/Multiply", ConversionErrors},
      // Readers pass over values of another type.
      {"/CA(0.5)/BM(Multiply)", Success},
      {"/BM[/Multiply]", Success},
  };
  for (const auto& [entry, result] : cases) {
    SCOPED_TRACE(entry);
    const CConvertedPage page(PageWithAnnotation("/Subtype/Square/F 4" + std::string(entry), true), ePDFA1b);
    EXPECT_TRUE(page.Gave(result));
    EXPECT_FALSE(page.Annotation().Has("CA"));
    EXPECT_FALSE(page.Annotation().Has("BM"));
  }
  // An annotation that viewers hide shows nothing, in the input as in the output, so no transparency is lost with it.
  for (const std::string_view flags : {"/F 2", "/F 32", "/F 38"}) {
    for (const std::string_view entry : {"/CA 0.5", "/BM/Multiply", "/ca 0.5"}) {
      SCOPED_TRACE(std::string(flags) + std::string(entry));
      const CConvertedPage page(
          PageWithAnnotation("/Subtype/Square/C[1 0 0]" + std::string(flags) + std::string(entry), true), ePDFA1b);
      EXPECT_TRUE(page.Succeeded()) << page.Log();
      EXPECT_FALSE(page.Annotation().Has("CA") || page.Annotation().Has("ca") || page.Annotation().Has("BM"));
      EXPECT_TRUE(IsBlank(page.Render()));
    }
  }
  EXPECT_EQ(CConvertedPage(PageWithAnnotation("/Subtype/Square/F 4/CA 0.5")).Annotation()["CA"].GetRealValue(), 0.5);
  const CConvertedPage other(PageWithAnnotation("/Subtype/Square/F 4/CA(0.5)/ca[1]", true));
  EXPECT_TRUE(other.Succeeded()) << other.Log();
  EXPECT_FALSE(other.Annotation().Has("CA") || other.Annotation().Has("ca"));
  // The analysis of PDF/A-2 takes a blend mode of any type, and it is kept.
  const CConvertedPage modes(PageWithAnnotation("/Subtype/Square/F 4/BM[/Multiply]", true));
  EXPECT_TRUE(modes.Succeeded()) << modes.Log();
  EXPECT_EQ(WithoutBlanks(SyntaxOf(modes.Annotation()["BM"])), "[/Multiply]");
}

// An appearance that paints nothing draws nothing, so its opacity is no loss at PDF/A-1: such is the one that a hidden
// annotation has in a PDF/A-2 output, which shows it with its opacity kept, and one of only q and Q, of a BX and EX, of
// colours that nothing paints, of a path that is never painted or of a form that paints nothing, where the loss of
// its opacity was reported and the conversion failed.
TEST(AnnotationRules, DropTheTransparencyOfAnAppearanceThatShowsNothing) {
  struct CCase {
    std::string_view content;
    TConversionResult result;
    std::string_view form = {};
  };
  const CCase cases[] = {
      {"% Empty appearance\n", Success},
      {" \r\n", Success},
      {"", Success},
      {"q Q", Success},
      {"q q % saved\n Q Q", Success},
      {"BX EX", Success},
      {"q 1 0 0 rg 2 w [3] 0 d Q", Success},
      {"0 0 m 100 40 l", Success},
      {"BT ET", Success},
      {"/Fm Do", Success, "q Q"},
      {"/Fm Do", ConversionErrors, "0 0 100 40 re f"},
      {"%c\n0 0 100 40 re f", ConversionErrors},
      {"%c\r0 0 100 40 re f", ConversionErrors},
      {"0 0 100 40 re f %c", ConversionErrors},
      {"q 1 0 0 RG 0 0 m 100 40 l S Q", ConversionErrors},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(std::string(test.content) + " " + std::string(test.form));
    CPdfBuilder pdf;
    const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", std::string(test.form));
    const std::string appearance =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]/Resources<</XObject<</Fm " + form + ">>>>",
                      std::string(test.content));
    pdf.AddPage(
        "", "",
        "/Annots[" +
            pdf.Add("<</Type/Annot/Subtype/Square/F 4/CA 0.5/Rect[20 20 120 60]/AP<</N " + appearance + ">>>>") + "]");
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Gave(test.result)) << page.Log();
    EXPECT_EQ(page.Logged("Remove transparency"), test.result != Success) << page.Log();
    EXPECT_FALSE(page.Annotation().Has("CA"));
  }
  // The judgement reports nothing of its own: what is wrong with the appearance is said once, by its copy.
  CPdfBuilder damaged;
  const std::string appearance = damaged.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]", "q foo Q");
  damaged.AddPage("", "",
                  "/Annots[<</Type/Annot/Subtype/Square/F 4/CA 0.5/Rect[20 20 120 60]/AP<</N " + appearance + ">>>>]");
  const CConvertedPage page(damaged, ePDFA1b);
  const auto count = [&](std::string_view text) {
    size_t found = 0;
    for (size_t at = page.Log().find(text); at != std::string::npos; at = page.Log().find(text, at + 1)) ++found;
    return found;
  };
  EXPECT_FALSE(page.Logged("Remove transparency")) << page.Log();
  EXPECT_EQ(count("Corrupt: The content stream contains an invalid operator. (form on page 1)"), 1U) << page.Log();
  EXPECT_EQ(count("Corrupt: The content stream contains an invalid operator."), 1U) << page.Log();
  const CConvertedPage hidden(PageWithAnnotation("/Subtype/Square/C[1 0 0]/F 6/CA 0.5", true));
  ASSERT_TRUE(hidden.Succeeded()) << hidden.Log();
  ASSERT_EQ(hidden.Annotation()["CA"].GetRealValue(), 0.5);
  const CConversion again(hidden.Bytes(), ePDFA1b);
  EXPECT_TRUE(again.Succeeded()) << again.Log();
}

// Drawn opaque, a highlight hides the text it marks; an ink stroke only loses its shade.
TEST(AnnotationRules, ReportTheTransparencyOfAHighlightButNotOfInk) {
  for (const auto& [subtype, result] : {std::pair{"Highlight", ConversionErrors}, std::pair{"Ink", Success}}) {
    SCOPED_TRACE(subtype);
    CPdfBuilder pdf;
    const std::string form = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 100 40]/Resources<</ExtGState<</G<</BM/Multiply/CA 0.5>>>>>>",
        subtype == std::string_view("Ink") ? "/G gs 1 0 0 RG 0 0 m 100 40 l S" : "/G gs 1 1 0 rg 0 0 100 40 re f");
    pdf.AddPage(
        "BT ET", "",
        "/Annots[<</Type/Annot/Subtype/" + std::string(subtype) + "/F 4/Rect[20 20 120 60]/AP<</N " + form + ">>>>]");
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Gave(result));
    EXPECT_EQ(page.Log().find("Remove transparency blend mode from graphics state.") != std::string::npos,
              result != Success);
  }
}

// A soft mask that lets the page show through is lost in every appearance, also in those whose strokes lose their
// shade without a word: drawn without it, an ink, polygon or polyline covers what lay beneath it.
TEST(AnnotationRules, ReportTheSoftMaskOfEveryAppearance) {
  for (const char* subtype : {"Ink", "Polygon", "PolyLine", "Square"}) {
    SCOPED_TRACE(subtype);
    CPdfBuilder pdf;
    const std::string mask = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 100 40]/Group<</S/Transparency/CS/DeviceGray>>", "0.5 g 0 0 100 40 re f");
    const std::string form = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 100 40]/Resources<</ExtGState<</G<</SMask<</S/Luminosity/G " + mask +
            ">>>>>>>>",
        "/G gs 1 1 0 rg 0 0 100 40 re f");
    pdf.AddPage("BT ET", "",
                "/Annots[<</Type/Annot/Subtype/" + std::string(subtype) +
                    "/F 4/Rect[20 20 120 60]/Vertices[20 20 120 20 70 60]/InkList[[20 20 120 60]]/AP<</N " + form +
                    ">>>>]");
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
    EXPECT_NE(page.Log().find("Remove transparency soft mask from graphics state."), std::string::npos) << page.Log();
  }
}

// The copy of what an ink annotation shares with a highlight serves both: the highlight reports the loss of its
// transparency also where the ink comes first.
TEST(AnnotationRules, ReportTheTransparencyThatAHighlightSharesWithInk) {
  for (const bool sharesForm : {false, true}) {
    SCOPED_TRACE(sharesForm);
    CPdfBuilder pdf;
    const std::string state = pdf.Add("<</Type/ExtGState/BM/Multiply/CA 0.5>>");
    const auto form = [&] {
      return pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]/Resources<</ExtGState<</G " + state + ">>>>",
                           "/G gs 1 0 0 RG 0 0 m 100 40 l S");
    };
    const std::string inkForm = form();
    const auto annotation = [&](std::string_view subtype, const std::string& appearance) {
      return "<</Type/Annot/Subtype/" + std::string(subtype) + "/F 4/Rect[20 20 120 60]/AP<</N " + appearance + ">>>>";
    };
    pdf.AddPage("BT ET", "",
                "/Annots[" + annotation("Ink", inkForm) + annotation("Highlight", sharesForm ? inkForm : form()) + "]");
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
    EXPECT_NE(page.Log().find("Remove transparency blend mode from graphics state."), std::string::npos);
  }
}

// What the copy of an ink appearance shares with the content of a later page serves it too: the page reports the loss
// of the transparency that it paints with, however it reaches the shared state.
TEST(AnnotationRules, ReportTheTransparencyThatAPageSharesWithAnEarlierInk) {
  const std::string stroke = "/G gs 1 0 0 RG 0 0 m 100 40 l S";
  const struct {
    std::string_view shared;
    std::string content;
  } cases[] = {
      {"state", stroke},
      {"form", "/X Do"},
      {"pattern", "/Pattern CS /P SCN 0 0 m 100 40 l S"},
      {"Type 3 font", "BT /F 1 Tf (a) Tj ET"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.shared);
    CPdfBuilder pdf;
    const std::string states = "/ExtGState<</G " + pdf.Add("<</Type/ExtGState/BM/Multiply/CA 0.5>>") + ">>";
    const std::string state = "<<" + states + ">>";
    const std::string resources =
        states + "/XObject<</X " +
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]/Resources" + state, stroke) + ">>/Pattern<</P " +
        pdf.AddStream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 100 40]/XStep 100/YStep 40/Resources" + state,
                      stroke) +
        ">>/Font<</F " +
        pdf.Add(
            "<</Type/Font/Subtype/Type3/FontBBox[0 0 500 500]/FontMatrix[.01 0 0 .01 0 0]/FirstChar 97/LastChar 97"
            "/Widths[500]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
            pdf.AddStream("", "500 0 d0 " + stroke) + ">>/Resources" + state + ">>") +
        ">>";
    const std::string ink =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]/Resources<<" + resources + ">>", test.content);
    pdf.AddPage("BT ET", "", "/Annots[<</Type/Annot/Subtype/Ink/F 4/Rect[20 20 120 60]/AP<</N " + ink + ">>>>]");
    pdf.AddPage(test.content, resources);
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
    EXPECT_NE(page.Log().find("Remove transparency constant alpha value from graphics state. (content of page 2)"),
              std::string::npos)
        << page.Log();
  }
}

// The output draws nothing with the form's default resources, and loses nothing with the transparency that their copy
// removes for PDF/A-1. The loss is said where an appearance without resources of its own draws with them.
TEST(AnnotationRules, ReportTheTransparencyOfTheFormsDefaultResourcesOnlyWhereAnAppearanceDrawsIt) {
  for (const bool isIndirect : {false, true}) {
    for (const bool isDrawn : {false, true}) {
      SCOPED_TRACE(std::to_string(isIndirect) + std::to_string(isDrawn));
      CPdfBuilder pdf;
      const std::string state = "<</Type/ExtGState/ca 0.5/BM/Multiply>>";
      const std::string form =
          pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]" + std::string(isDrawn ? "" : "/Resources<<>>"),
                        std::string(isDrawn ? "/G gs " : "") + "1 0 0 rg 0 0 100 40 re f");
      pdf.AddToCatalog("/AcroForm<</Fields[]/DR<</ExtGState<</G " + (isIndirect ? pdf.Add(state) : state) + ">>>>>>");
      pdf.AddPage("BT ET", "", "/Annots[<</Type/Annot/Subtype/Square/F 4/Rect[20 20 120 60]/AP<</N " + form + ">>>>]");
      const CConvertedPage page(pdf, ePDFA1b);
      EXPECT_TRUE(page.Gave(isDrawn ? ConversionErrors : Success)) << page.Log();
      for (const char* loss :
           {"Remove transparency constant alpha value from graphics state. (graphics state of form on page 1)",
            "Remove transparency blend mode from graphics state. (graphics state of form on page 1)"}) {
        EXPECT_EQ(page.Log().find(loss) != std::string::npos, isDrawn) << page.Log();
      }
    }
  }
}

// The named appearances of the document are drawn by no reader, and their copy for PDF/A-1 loses nothing with the
// transparency that it removes; the loss is said where an annotation shows the same appearance. A hidden note shows
// none.
TEST(AnnotationRules, ReportTheTransparencyOfNamedAppearancesOnlyWhereAnAnnotationShowsThem) {
  for (const int flags : {2, 4}) {
    SCOPED_TRACE(flags);
    CPdfBuilder pdf;
    const std::string icon = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 18 18]/Resources<</ExtGState<</G<</ca 0.6/CA 0.6/BM/Multiply>>>>>>",
        "q /G gs 1 0 0 rg 0 0 18 18 re f Q");
    pdf.AddToCatalog("/Names<</AP<</Names[(~icon+Comment) " + icon + "]>>>>");
    pdf.AddPage("BT ET", "",
                "/Annots[<</Type/Annot/Subtype/Text/F " + std::to_string(flags) + "/Rect[20 20 38 38]/AP<</N " + icon +
                    ">>>>]");
    const bool isShown = flags == 4;
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Gave(isShown ? ConversionErrors : Success)) << page.Log();
    EXPECT_EQ(bool(page.Logged("Transparency: Remove transparency")), isShown) << page.Log();
    EXPECT_TRUE(page.Catalog()["Names"]["AP"]["Names"][1].IsStream());
  }
}

// An image as the icon of a button is drawn by its appearance as well. It stays an image, where its copy as a form, the
// kind that ISO 32000-1 names for the icon, stood for it in the appearance, which lost the image to a Corrupt loss.
TEST(AnnotationRules, AnImageAsTheIconOfAButtonStaysAnImage) {
  const std::string black(1, '\0');
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const std::string subtype : {"/Subtype/Image", ""}) {
      CPdfBuilder pdf;
      const std::string image = pdf.AddStream(
          "/Type/XObject" + subtype + "/Width 1/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", black);
      const std::string appearance =
          pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 100 40]/Resources<</XObject<</Im " + image + ">>>>",
                        "100 0 0 40 0 0 cm /Im Do");
      const std::string button = pdf.Add(
          "<</Type/Annot/Subtype/Widget/FT/Btn/Ff 65536/T(push)/F 4/Rect[20 20 120 60]"
          "/MK<</I " +
          image + ">>/AP<</N " + appearance + ">>>>");
      pdf.AddPage({}, {}, "/Annots[" + button + "]");
      pdf.AddToCatalog("/AcroForm<</Fields[" + button + "]>>");
      const CConvertedPage page(pdf, target);
      ASSERT_EQ(page.Result(), TConversionResult::Success) << subtype << page.Log();
      const CObjectPtr icon = page.Annotation()["MK"]["I"];
      EXPECT_FALSE(icon.Has("BBox")) << subtype;
      EXPECT_EQ(Support::Text(icon.GetDecodedData().value()), black) << subtype;
      EXPECT_EQ(page.Render().At(70, 160), (Support::Rgb{0, 0, 0})) << subtype;
    }
  }
}

}  // namespace
}  // namespace PDF
