// SPDX-License-Identifier: Apache-2.0
#include <array>

#include "annotations/annotation_fixture.h"
#include "annotations/free_text_annotation.h"
#include "annotations/icon_annotations.h"
#include "annotations/link_annotation.h"
#include "annotations/popup_annotation.h"
#include "annotations/shape_annotations.h"
#include "annotations/stamp_annotation.h"
#include "fonts/installed/standard_fonts.h"

namespace PDF {
namespace {

// Each row loads one annotation from its entries, saves it again and compares a single key, so a
// row shows what the class's own reading and writing do to that entry. A value may pass unchanged,
// be normalised or be dropped.
TEST(AnnotationSaving, RewritesTheEntriesOfEachClass) {
  // Some rows show a rule with numbers: a Border of [5 5 2] keeps its width of 2 but loses its
  // corner radii; a rotation of 450 is taken modulo 360 and becomes 90; a Q of 7 is held to 2;
  // three numbers in L are padded with a 0; a fifth number in Vertices has no partner and goes; of
  // eleven dashes the first ten stay; 030405 PM becomes 150405, since 3 + 12 = 15.
  const std::array<std::string, 3> cases[] = {
      {"/Link/Border[0 0 1]", "Border", ""},
      {"/Link/Border[5 5 2]", "Border", "[0 0 2]"},
      {"/Link/Border[0 0 1[3 2]]", "Border", "[0 0 1 [3 2]]"},
      // A gap or a dash of no length among others is a pattern that readers draw; dashes that paint nothing, or a
      // negative length or a value that is no number, are no border.
      {"/Link/Border[0 0 1[3 0]]", "Border", "[0 0 1 [3 0]]"},
      {"/Link/Border[0 0 1[0 2 3]]", "Border", "[0 0 1 [0 2 3]]"},
      {"/Link/Border[0 0 1[0 0]]", "Border", "[0 0 0]"},
      {"/Link/Border[0 0 1[0 4]]", "Border", "[0 0 0]"},
      {"/Link/Border[0 0 1[3 -1]]", "Border", "[0 0 0]"},
      {"/Link/Border[0 0 1[3 2(x)]]", "Border", "[0 0 0]"},
      {"/Link/Border[0 0 1[1 2 3 4 5 6 7 8 9 10 11]]", "Border", "[0 0 1 [1 2 3 4 5 6 7 8 9 10]]"},
      {"/Link/Border[0 0 1[2]7]", "Border", ""},
      {"/Link/Border[0 0 2]/BS<</W 3>>", "Border", ""},
      {"/Link/BS<</S/D>>", "BS", "<</S /D>>"},
      {"/Link/BS<</S/D/D[]>>", "BS", "<</S /D /D []>>"},
      {"/Link/BS<</W 0/S/X>>", "BS", "<</W 0>>"},
      // Readers take a width that is no number for the default one.
      {"/Link/BS<</W(wide)>>", "BS", ""},
      {"/Link/BS<</S/D/D 4>>", "BS", "<</S /D /D []>>"},
      {"/Link/H/Q", "H", ""},
      {"/Link/H/P", "H", "/P"},
      {"/Link", "QuadPoints", ""},
      {"/Link/OC 3 0 R", "OC", "3 0 R"},
      {"/Link/AP<</N 3 0 R/D<</On 4 0 R>>>>", "AP", "<</N 3 0 R /D <</On 4 0 R>>>>"},
      {"/Link/StructParent 0", "StructParent", "0"},
      {"/Link/M(last Tuesday)", "M", "(last Tuesday)"},
      {"/Link/M(D:20200102030405+01'00')", "M", "(D:20200102030405+01'00')"},
      {"/Highlight", "QuadPoints", "[]"},
      {"/Text", "F", "24"},
      // Unlike M, a creation date is a date (ISO 32000-1, table 170): a text that does not read as one goes.
      {"/Text/CreationDate(D:20200102030405+01'00')", "CreationDate", "(D:20200102030405+01'00')"},
      {"/Text/CreationDate(D:20200102  030405 PM)", "CreationDate", "(D:20200102150405)"},
      {"/Text/CreationDate(yesterday)", "CreationDate", ""},
      {"/Text/CreationDate(D:20200230120000Z)", "CreationDate", ""},
      {"/Text/CreationDate 5", "CreationDate", ""},
      {"/Text/Name/Note", "Name", ""},
      {"/Text/Name/Key", "Name", "/Key"},
      {"/Text/IRT(by name)", "IRT", "(by name)"},
      {"/Text/IRT 5 0 R/RT/R", "RT", ""},
      {"/Popup/Parent 3 0 R", "Parent", "3 0 R"},
      {"/PolyLine/LE[/None/Odd]", "LE", ""},
      {"/PolyLine/LE[/Odd/Slash]", "LE", "[/None /Slash]"},
      {"/Polygon/Vertices[1 2 3 4 5]", "Vertices", "[1 2 3 4]"},
      {"/Ink/InkList[[1 2 3][4 5]]", "InkList", "[[1 2 3] [4 5]]"},
      {"/Line/L[1 2 3]", "L", "[1 2 3 0]"},
      {"/Stamp/Name/Approved", "Name", "/Approved"},
      {"/FileAttachment/FS(a.txt)", "FS", "(a.txt)"},
      {"/Widget/MK<</R 450/AC(down)>>", "MK", "<</R 90 /AC (down)>>"},
      {"/FreeText/Q 7", "Q", "2"},
      {"/FreeText", "DA", "(0 g /Helv 12 Tf)"},
      {"/FreeText/DA(/F9 8 Tf)", "DA", "(/F9 8 Tf)"},
      {"/FreeText/DA(/F9 8 Tf)/RC(<p/>)", "DA", "(/F9 8 Tf)"},
      {"/FreeText/Rect[0 0 10 10]/RD[1 2 3 4]/RC(<p/>)", "RD", "[1 2 3 4]"},
      {"/FreeText/Rect[0 0 10 10]/RD[1 2 3 4 5]/RC(<p/>)", "RD", "[1 2 3 4]"},
      {"/FreeText/Rect[0 0 10 10]/RD[1 2 3 4/Foo]/RC(<p/>)", "RD", "[1 2 3 4]"},
      {"/FreeText/Rect[0 0 10 10]/RD[1 2 3/Foo 4]/RC(<p/>)", "RD", ""},
      {"/FreeText/Rect[0 0 4 10]/RD[1 2 3 4]/RC(<p/>)", "RD", ""},  // It leaves no room, and readers pass over it.
      {"/FreeText/DS(font: 9pt)", "DS", "(font: 9pt)"},
  };
  // The entries are printed on a mismatch, because the rows share one assertion and several of
  // them differ by a single character.
  for (const auto& [entries, key, saved] : cases) {
    EXPECT_EQ(Show(CAnnotatedPage("/Subtype" + entries).Resave()[key]), saved) << entries;
  }
}

// Save writes anew only what was modified. The same entries lose /Name /Note when the annotation
// is resaved, as the table above has it, so finding the name still here proves that the loaded
// dictionary was not rebuilt.
TEST(AnnotationSaving, LeavesAnUnmodifiedDictionaryAlone) {
  CAnnotatedPage page("/Subtype/Text/Name/Note");
  EXPECT_EQ(Show(page.At().Save(&page).Resolve()), "<</Subtype /Text /Name /Note>>");
}

// Annotation 0 is the square and annotation 1 the line. Both carry C and IC, and the interior
// color of the line is the one entry that may stay.
TEST(AnnotationSaving, Part1GetsNoColorsButThatInsideLineEndings) {
  CPdfBuilder pdf;
  const std::string claim = XmpPacket("<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>");
  // AddStream returns the reference as text, which completes the catalog entry. The metadata has
  // to be in the builder before the page is made from it, since the claim is read from the
  // document.
  pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", claim));
  CAnnotatedPage page(pdf, "<</Subtype/Square/C[1]/IC[1]>> <</Subtype/Line/C[1]/IC[1]>>");
  EXPECT_FALSE(page.Resave(0).Has("C") || page.Resave(0).Has("IC") || page.Resave(1).Has("C"));
  EXPECT_TRUE(page.Resave(1).Has("IC"));
}

// The limit lies between 32767 and 32768 characters, and a stream also needs version 1.5. RC is
// loaded from a stream in each case, so the shorter text and the 1.4 document also show a stream
// being turned back into a string.
TEST(AnnotationSaving, LongRichTextBecomesAStreamWhereTheVersionAllows) {
  for (const auto& [subtype, version, length, isStream] :
       {std::tuple("FreeText", "1.5", 32767, false), std::tuple("FreeText", "1.5", 32768, true),
        std::tuple("FreeText", "1.4", 32768, false), std::tuple("Text", "1.5", 32768, true)}) {
    CPdfBuilder pdf(version);
    const std::string text(length, 'x');
    const std::string stream = pdf.AddStream("", text);
    CAnnotatedPage page(pdf, "<</Subtype/" + std::string(subtype) + "/RC " + stream + ">>");
    const CObjectPtr saved = page.Resave()["RC"];
    // This has to be an ASSERT: the next line picks its way of reading the text by isStream, which
    // only makes sense if the saved object is of that kind.
    ASSERT_EQ(saved.IsStream(), isStream);
    EXPECT_EQ(isStream ? TextOf(saved.GetDecodedStream()) : std::string(saved.GetStringValue()), text);
  }
}

TEST(AnnotationSaving, NewAnnotationsReachTheFile) {
  const std::string pdf = CopyAs(OnePage().Build(), ePDFUnk, [](CDocument& output) {
    const auto note = ZEB::MakeObject<CTextAnnotation>();
    const auto popup = ZEB::MakeObject<CPopupAnnotation>();
    const auto stamp = ZEB::MakeObject<CStampAnnotation>();
    // A new annotation belongs to no document yet, so a Save that is given none has nowhere to
    // write and returns an empty result.
    EXPECT_FALSE(note->Save());
    note->SetContents(CTextString(u"\u03a9"));
    popup->SetParent(note);
    stamp->SetStampName("Draft");
    // The order matters, and a braced list is evaluated from left to right. Saving the pop-up into
    // the output also brings its parent there, which is why the note can then be saved without
    // naming a document.
    output.GetCatalog().AddEntry("Made", MakeArray({popup->Save(&output), note->Save(), stamp->Save(&output)}));
  });
  // The links are compared by object number, in both directions. The note was given no name, yet
  // has one of 36 characters in NM, while the pop-up gets none. ascii() keeps the output
  // independent of the console's encoding.
  EXPECT_EQ(RunPikepdf("popup, note, stamp = pdf.Root.Made\n"
                       "print(note.Popup.objgen == popup.objgen, popup.Parent.objgen == note.objgen, note.F,"
                       " ascii(str(note.Contents)), len(str(note.NM)), '/NM' in popup, stamp.Name)",
                       pdf),
            "True True 28 '\\u03a9' 36 False /SBDraft\n");
}

// Loading must not count as a change, while AddVertex must: without the modified mark, Save would
// leave the loaded Vertices as they are. The new pair goes to the end.
TEST(AnnotationSetters, AVertexFollowsThoseOfThePolygon) {
  CAnnotatedPage page("/Subtype/Polygon/Vertices[1 2 3 4]");
  auto& polygon = page.At<CPolygonAnnotation>();
  EXPECT_FALSE(polygon.IsModified());
  polygon.AddVertex(5, 6.5);
  EXPECT_TRUE(polygon.IsModified());
  EXPECT_EQ(Show(polygon.Save(&page)["Vertices"]), "[1 2 3 4 5 6.5]");
}

// The objects are numbered from 3 in the order they are added, so indexes 0, 1 and 2 are the first
// parent, the second parent and the pop-up.
TEST(AnnotationSetters, APopupMovesToAnotherParent) {
  CPdfBuilder pdf;
  pdf.Add("<</Subtype/Text/Popup 5 0 R>>");
  pdf.Add("<</Subtype/Text>>");
  pdf.Add("<</Subtype/Popup/Parent 3 0 R>>");
  CAnnotatedPage page(pdf, "3 0 R 4 0 R 5 0 R");
  EXPECT_FALSE(page.At(0).IsModified());
  // Given the parent it has, a pop-up changes nothing: its parent would otherwise count as edited, and be dated.
  page.At<CPopupAnnotation>(2).SetParent(&page.At<CMarkupAnnotation>(0));
  EXPECT_FALSE(page.At(0).IsModified());

  // A move touches three dictionaries: the old parent loses Popup, the new one gains it, and the
  // pop-up names its new parent. If one were missed, the file would hold links that contradict
  // each other.
  page.At<CPopupAnnotation>(2).SetParent(&page.At<CMarkupAnnotation>(1));
  EXPECT_FALSE(page.At(0).Save().Has("Popup"));
  EXPECT_EQ(Show(page.At(1).Save()["Popup"]), "5 0 R");
  EXPECT_EQ(Show(page.At(2).GetObject()["Parent"]), "4 0 R");
}

// Of two pop-ups that name one parent, the parent shows the last; moving the other away leaves it that one.
TEST(AnnotationSetters, APopupThatMovesAwayLeavesThePopupOfItsParent) {
  // Objects 5 and 6 both name 3 as their parent, but 3 names only 6. Index 2 is therefore the
  // pop-up that the parent does not show.
  CPdfBuilder pdf;
  pdf.Add("<</Subtype/Text/Popup 6 0 R>>");
  pdf.Add("<</Subtype/Text>>");
  pdf.Add("<</Subtype/Popup/Parent 3 0 R>>");
  pdf.Add("<</Subtype/Popup/Parent 3 0 R>>");
  CAnnotatedPage page(pdf, "3 0 R 4 0 R 5 0 R 6 0 R");
  page.At<CPopupAnnotation>(2).SetParent(&page.At<CMarkupAnnotation>(1));
  // Resave makes the parent write its entries from its own state. A plain Save leaves an
  // unmodified dictionary as loaded, and would give 6 0 R even if the parent had lost its pop-up.
  EXPECT_EQ(Show(page.Resave(0)["Popup"]), "6 0 R");
  EXPECT_EQ(Show(page.At(1).Save()["Popup"]), "5 0 R");
}

TEST(AnnotationSetters, APopupThatGoesFirstSavesItself) {
  CAnnotatedPage page("/Subtype/Text");
  // The temporary pop-up is destroyed at the end of this statement. The parent does not keep it
  // alive, so GetPopup gives null afterwards, yet the pop-up has written itself and the parent
  // still saves a reference to it.
  ZEB::MakeObject<CPopupAnnotation>()->SetParent(&page.At<CMarkupAnnotation>());
  EXPECT_EQ(page.At<CMarkupAnnotation>().GetPopup(), nullptr);
  EXPECT_EQ(Show(page.Resave()["Popup"]["Parent"]), "5 0 R");
}

// A pop-up that saves itself as it goes, and whose save fails there, tells the document's error context, which the run
// that saves the document reports to; the memory error is reported as it stands.
TEST(AnnotationSetters, APopupThatGoesFirstReportsASaveThatFailed) {
  // A markup annotation whose save throws once it is asked to.
  class CFailingNote final : public CMarkupAnnotation {
   public:
    explicit CFailingNote(uint32_t code) : CMarkupAnnotation("Text", TAnnotationSubtype::Text), m_code(code) {}
    // Off at first, so that the note can be saved once without trouble and only the save made
    // during the pop-up's destruction fails.
    bool m_fails = false;

   private:
    void SaveEntries() override {
      CMarkupAnnotation::SaveEntries();
      if (!m_fails) return;
      // Running out of memory has an error object of its own, thrown as it is; other codes are
      // wrapped in a CError with a text. The loop below runs one code of each kind.
      if (m_code == ZEB_ERROR_MEMORY_ALLOCATE) ZEB::GetOutOfMemoryError().Throw();
      throw ZEB::CError(m_code, {{"key", "Popup"}});
    }
    uint32_t m_code;
  };
  for (const uint32_t code : {ZEB_ERROR_MEMORY_ALLOCATE, PDF_W_KEYREQ}) {
    COpenDocument document(OnePage().Build());
    const auto note = ZEB::MakeObject<CFailingNote>(code);
    // This first save ties the note to the document, which the pop-up can later reach through its
    // parent.
    note->Save(&document);
    auto popup = ZEB::MakeObject<CPopupAnnotation>();
    popup->SetParent(note);
    note->m_fails = true;
    // Without the modified mark the next save would leave the note's dictionary alone and never
    // call SaveEntries, so nothing would fail.
    note->SetModified();
    // Dropping the last reference runs the pop-up's destructor, which saves. The exception must
    // not leave the destructor, as that would end the process; it has to arrive as exactly one
    // code in the document.
    popup = nullptr;
    EXPECT_EQ(document.Codes(), std::vector<uint32_t>{code});
    EXPECT_EQ(note->GetPopup(), nullptr);
  }
}

// SetPage with the annotation's own page follows each setter, so the steps differ only in the
// setter before it. An equal rectangle is no change.
TEST(AnnotationSetters, OnlyAChangedAnnotationIsDated) {
  CAnnotatedPage page("/Subtype/Square/Rect[0 0 1 1]");
  CAnnotation& square = page.At();
  square.SetRect({0, 0, 1, 1});
  square.SetPage(square.GetPage());
  EXPECT_FALSE(square.GetModificationDate().IsSet());

  // Unlike an equal rectangle, flags set to the value they already have do count as a change, and
  // the annotation is dated.
  square.SetFlags(square.GetFlags());
  square.SetPage(square.GetPage());
  EXPECT_TRUE(square.GetModificationDate().IsSet());

  // A date that the caller has set outlasts a later change: the rectangle really differs here, and
  // the year stays 1999.
  square.SetModificationDate({.year = 1999, .fields = ZEB::TDateField::Year});
  square.SetRect({0, 0, 2, 2});
  square.SetPage(square.GetPage());
  EXPECT_EQ(square.GetModificationDate().year, 1999);
}

TEST(AnnotationSetters, ALinkHasAnActionOrADestination) {
  const CDestination destination(MakeName("There"));
  CAnnotatedPage goTo("/Subtype/Link/A<</S/GoTo/D/Here>>");
  // A GoTo action can carry a destination itself, so its D is replaced and no Dest entry is added
  // beside it.
  goTo.At<CLinkAnnotation>().SetDestination(destination);
  EXPECT_EQ(Show(goTo.At().Save()["A"]), "<</S /GoTo /D /There>>");
  EXPECT_FALSE(goTo.At().GetObject().Has("Dest"));

  CAnnotatedPage uri("/Subtype/Link/A<</S/URI>>");
  // A URI action has no place for a destination, so setting one removes the action. Setting an
  // action then removes the destination in turn, even when the action is an empty dictionary.
  uri.At<CLinkAnnotation>().SetDestination(destination);
  EXPECT_FALSE(uri.At().Save().Has("A"));
  uri.At().SetAction(MakeDictionary());
  EXPECT_FALSE(uri.At().Save().Has("Dest"));
}

TEST(AnnotationSetters, ARenamedStampDropsItsLoadedName) {
  CAnnotatedPage page("/Subtype/Stamp/Name/Approved");
  // The loaded name Approved would be saved without a prefix, but a name that is set is written
  // with SB before it, so Void becomes /SBVoid.
  page.At<CStampAnnotation>().SetStampName("Void");
  EXPECT_EQ(Show(page.At().Save()["Name"]), "/SBVoid");
}

TEST(AnnotationSetters, FreeTextTakesAnotherFontAndPlainText) {
  CAnnotatedPage page("/Subtype/FreeText/DA(/Helv 9 Tf 1 0 0 rg)/RC(<p/>)/DS(color:red)/AP<</N 3 0 R>>");
  // Only the font is exchanged: the size 9 and the red color are taken over from the loaded DA,
  // with the color now written first.
  page.At<CFreeTextAnnotation>().SetDAFont(GetStandardFont(eCourier));
  page.At().SetContents(CTextString(u"plain"));
  const CObjectPtr saved = page.At().Save();
  EXPECT_EQ(Show(saved["DA"]), "(1 0 0 rg /Cour 9 Tf)");
  // Rich text, its style and the appearance would still show the former text and font, so none of
  // them may outlive the two setters.
  EXPECT_FALSE(saved.Has("RC") || saved.Has("DS") || saved.Has("AP"));
}

TEST(AnnotationSetters, ANewColorReplacesWholeOperationsInTheAppearance) {
  const std::string far = std::string(255, ' ') + "0 0 0 rg";
  // Only the first matching operation changes, operands and operator together, so 0 G becomes 1 0
  // 0 RG. The fourth row must stay as it is: 10 0 0 rg ends in the characters of 0 0 0 rg, but its
  // first operand is 10. The last row puts the operation behind 255 spaces, where it is not
  // replaced.
  const std::pair<std::string, std::string> cases[] = {
      {"q 0 0 0 rg f 0 0 0 rg", "q 1 0 0 rg f 0 0 0 rg"},
      {"/GS0 gs 0 G", "/GS0 gs 1 0 0 RG"},
      {"/Cs1 cs 0 0 0 scn", "/Cs1 cs 1 0 0 scn"},
      {"0.50 g 10 0 0 rg 1 1 0 sc /A0 gs", "0.50 g 10 0 0 rg 1 1 0 sc /A0 gs"},
      {far, far},
  };
  for (const auto& [before, after] : cases) {
    CPdfBuilder pdf;
    const std::string square = pdf.Add("<</Subtype/Square/AP<</N " + AddForm(pdf, before) + ">>>>");
    CAnnotatedPage page(pdf, square);
    page.At().SetColor({1, 0, 0});

    const CObjectPtr form = page.At().Save()["AP"]["N"];
    EXPECT_EQ(TextOf(form.GetDecodedStream()), after);
    EXPECT_EQ(Show(form["BBox"]), "[0 0 100 50]");
    // The filter tells whether the stream was written anew: a replaced one is compressed, while a
    // form without a match keeps its unfiltered data.
    EXPECT_EQ(form["Filter"].EqualsName("FlateDecode"), before != after);
  }
}

}  // namespace
}  // namespace PDF
