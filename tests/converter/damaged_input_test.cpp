// SPDX-License-Identifier: Apache-2.0
// Inputs that break the rules of PDF itself, or those of a later version, and still have to come out conforming.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "converter/graphics_fixture.h"
#include "streams/filters/flate.h"
#include "support/command.h"
#include "support/judges.h"

namespace PDF {
namespace {

using enum TConversionResult;
using namespace std::literals;

// Values of another kind than the key takes, and one of its kind, which is kept (empty where none is tried).
struct CDamagedEntry {
  std::string key;
  std::vector<std::string> damaged;
  std::string sound;
};

TEST(DamagedInput, LoopInThePageTreeDoesNotEndTheAnalysis) {
  const CConversion conversion(
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
      "2 0 obj<</Type/Pages/Count 1/Kids[4 0 R 3 0 R]>>endobj\n"
      "3 0 obj<</Type/Pages/Count 0/Kids[3 0 R]>>endobj\n"
      "4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 5 0 R"
      "/Resources<</Font<</F<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>>>endobj\n"
      "5 0 obj<</Length 21>>stream\nBT /F 9 Tf (a) Tj ET \nendstream endobj\ntrailer<</Root 1 0 R>>");
  EXPECT_TRUE(conversion.Logged("Embed font"));
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_TRUE(conversion.Logged("\n* Corrupt: Recover missing or invalid xref table.\n"));
  EXPECT_TRUE(
      conversion.Logged("\n- Conversion events:\n  * The input document is corrupt.\n- Performing post analysis"));
}

// The one page is converted; that the file promised a second one is a damage the caller has to hear of.
TEST(DamagedInput, PageTreeThatPromisesOtherPagesIsReported) {
  const std::string page =
      "4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 5 0 R>>endobj\n"
      "5 0 obj<</Length 13>>stream\n0 0 9 9 re f \nendstream endobj\ntrailer<</Root 1 0 R>>";
  const struct {
    std::string root;
    std::string other;
    std::string message;
  } cases[] = {
      {"/Count 2/Kids[4 0 R 3 0 R]",
       "3 0 obj<</Type/Pages/Count 1/Kids[6 0 R]>>endobj\n"
       "6 0 obj<</Type/Pages/Count 1/Kids[3 0 R]>>endobj\n",
       "missing or invalid \"Kids\""},
      {"/Count 3/Kids[4 0 R]", "", "missing or invalid \"Count\""},
  };
  for (const auto& [root, other, message] : cases) {
    SCOPED_TRACE(root);
    const CConversion conversion("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages" + root +
                                 ">>endobj\n" + other + page);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_TRUE(conversion.Logged("* Corrupt: The page tree node has a " + message));
    EXPECT_TRUE(conversion.Page(1)["Contents"]);
    EXPECT_FALSE(conversion.Page(2));
  }
}

// A tree that is lost, or whose Kids, at its root or below, are lost or no array, leads to no page; readers show the
// objects of Type Page that the file defines, and so does the copy, in the order in which the file defines them,
// telling of the damage. The analysis checks them as it checks the pages of a tree, so that a font that they use is
// embedded.
TEST(DamagedInput, PagesThatTheTreeLostAreFoundByTheirType) {
  const std::string pages =
      "6 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 88 88]/Contents 5 0 R"
      "/Resources<</Font<</F<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>>>endobj\n"
      "4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 5 0 R>>endobj\n"
      "7 0 obj<</Type/Pages/Parent 2 0 R/MediaBox[0 0 77 77]>>endobj\n"
      "5 0 obj<</Length 21>>stream\nBT /F 9 Tf (a) Tj ET \nendstream endobj\ntrailer<</Root 1 0 R>>";
  for (const std::string root :
       {"2 0 R>>endobj\n2 0 obj<</Type/Pages/Count 2>>", "2 0 R>>endobj\n2 0 obj<</Type/Pages>>",
        "2 0 R>>endobj\n2 0 obj<</Type/Pages/Count 2/Kids 4 0 R>>",
        "2 0 R>>endobj\n2 0 obj<</Type/Pages/Count 2/Kids[3 0 R]>>endobj\n3 0 obj<</Type/Pages/Parent 2 0 R/Count 2>>",
        "9 0 R>>", "8 0 R>>endobj\n8 0 obj<</Producer(x)>>",
        "8 0 R>>endobj\n8 0 obj<</Count 1/MediaBox[0 0 55 55]/Resources<<>>>>",
        "8 0 R>>endobj\n8 0 obj<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/Contents(a note)>>",
        "8 0 R>>endobj\n8 0 obj<</Title(x)/Contents(a note)>>"}) {
    SCOPED_TRACE(root);
    const CConversion conversion("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages " + root + "endobj\n" + pages);
    EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
    EXPECT_TRUE(conversion.Logged("* Corrupt: The page tree node has a missing or invalid \"Kids\""));
    EXPECT_TRUE(conversion.Logged("Embed font"));
    EXPECT_EQ(conversion.Page(1)["MediaBox"][2].GetIntegerValue(), 88);
    EXPECT_EQ(conversion.Page(2)["MediaBox"][2].GetIntegerValue(), 99);
    EXPECT_TRUE(conversion.Page(2)["Contents"]);
    EXPECT_FALSE(conversion.Page(3));
  }
}

// A root that is neither a node nor a page, and a file without objects of Type Page, leave the document without pages,
// as readers show none: the root is not made a blank page.
TEST(DamagedInput, RootThatIsNoNodeIsNoPage) {
  const CConversion conversion(
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Producer(x)/MediaBox[0 0 99 99]>>endobj\n"
      "trailer<</Root 1 0 R/Info 2 0 R>>");
  EXPECT_TRUE(conversion.Gave(Aborted)) << conversion.Log();
  EXPECT_EQ(conversion.ErrorCode(), PDF_E_NOPAGES);
}

// Kids that are arrays hold the pages they list, however few: an empty one leaves the document without pages, whatever
// the file defines besides.
TEST(DamagedInput, TreeOfEmptyKidsTakesNoPageByItsType) {
  for (const std::string root : {"<</Type/Pages/Count 0/Kids[]>>",
                                 "<</Type/Pages/Count 0/Kids[3 0 R]>>endobj\n"
                                 "3 0 obj<</Type/Pages/Parent 2 0 R/Count 0/Kids[]>>"}) {
    SCOPED_TRACE(root);
    const CConversion conversion("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj" + root +
                                 "endobj\n4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]>>endobj\n"
                                 "trailer<</Root 1 0 R>>");
    EXPECT_TRUE(conversion.Gave(Aborted)) << conversion.Log();
    EXPECT_EQ(conversion.ErrorCode(), PDF_E_NOPAGES);
  }
}

// A kid that is no page dictionary stands for a page that is lost: it is copied blank, and the caller hears of it,
// however well the counts agree.
TEST(DamagedInput, PageThatCannotBeReadIsReported) {
  const std::string page =
      "4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 5 0 R>>endobj\n"
      "5 0 obj<</Length 13>>stream\n0 0 9 9 re f \nendstream endobj\n";
  for (const std::string kid : {"3 0 R", "7"}) {
    SCOPED_TRACE(kid);
    const CConversion conversion(
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Count 2/Kids[4 0 R " +
        kid + "]>>endobj\n3 0 obj null endobj\n" + page + "trailer<</Root 1 0 R>>");
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_TRUE(conversion.Logged("* Corrupt: The page is missing or invalid.")) << conversion.Log();
    EXPECT_TRUE(conversion.Page(1)["Contents"]);
    EXPECT_FALSE(conversion.Page(3));
  }
}

// A tree that promised pages and whose kids are all no pages, as the numbers that damage left of the reference to its
// only page, junk, or a reference to an object that is lost, holds none that can be read: the file's objects of Type
// Page take their place, as readers show them, and the analysis checks them as it checks the pages of a tree. A tree
// without a Count, which is counted anew, promises them by its kids.
TEST(DamagedInput, TreeWhoseKidsAreAllNoPagesTakesThePagesByTheirType) {
  const std::pair<std::string, std::string> trees[] = {
      {"/Count 1", "4 0"}, {"/Count 1", "4"}, {"/Count 1", "\x01\xfe"}, {"/Count 1", "3 0 R"}, {"/Count 1", ""},
      {"", "4 0"},         {"", "3 0 R"},
  };
  for (const auto& [count, kids] : trees) {
    SCOPED_TRACE(count + kids);
    const CConversion conversion(
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages" +
        count + "/Kids[" + kids +
        "]>>endobj\n3 0 obj null endobj\n"
        "4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 5 0 R"
        "/Resources<</Font<</F<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>>>endobj\n"
        "5 0 obj<</Length 21>>stream\nBT /F 9 Tf (a) Tj ET \nendstream endobj\ntrailer<</Root 1 0 R>>");
    EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
    EXPECT_TRUE(conversion.Logged("* Corrupt: The page tree node has a missing or invalid \"Kids\""));
    EXPECT_FALSE(conversion.Logged("* Corrupt: The page is missing or invalid."));
    // The analysis checks the pages taken, so that their font is embedded.
    EXPECT_TRUE(conversion.Logged("Embed font"));
    EXPECT_EQ(conversion.Page(1)["MediaBox"][2].GetIntegerValue(), 99);
    EXPECT_TRUE(conversion.Page(1)["Contents"]);
    EXPECT_FALSE(conversion.Page(2));
  }
}

// The page's font, its content stream, the catalog or an annotation (which has a text Contents, and a pop-up a
// Parent) listed as a kid stands for a page that is lost: an empty page keeps its place, and the font stays a font.
TEST(DamagedInput, KidThatIsAnObjectOfAnotherKindIsNoPage) {
  for (const std::string kid : {"6 0 R", "5 0 R", "1 0 R", "7 0 R", "8 0 R"}) {
    SCOPED_TRACE(kid);
    const CConversion conversion(
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Count 1/Kids[4 0 R " +
        kid +
        "]>>endobj\n"
        "4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 5 0 R/Resources<</Font<</F 6 0 R>>>>"
        "/Annots[7 0 R 8 0 R]>>endobj\n"
        "5 0 obj<</Length 21>>stream\nBT /F 9 Tf (a) Tj ET \nendstream endobj\n"
        "6 0 obj<</Type/Font/Subtype/Type1/BaseFont/Courier>>endobj\n"
        "7 0 obj<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/F 4/Contents(b)/Popup 8 0 R/P 4 0 R>>endobj\n"
        "8 0 obj<</Type/Annot/Subtype/Popup/Rect[9 9 50 50]/F 4/Parent 7 0 R/P 4 0 R>>endobj\n"
        "trailer<</Root 1 0 R>>");
    EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
    EXPECT_TRUE(conversion.Logged("* Corrupt: The page is missing or invalid."));
    const CObjectPtr page = conversion.Page(1);
    EXPECT_TRUE(page["Resources"]["Font"]["F"]["Type"].EqualsName("Font"));
    EXPECT_TRUE(page["Contents"]);
    for (const CObjectPtr& annotation : page["Annots"].Elements()) EXPECT_TRUE(annotation["Type"].EqualsName("Annot"));
    EXPECT_FALSE(conversion.Page(2)["Subtype"]);
    EXPECT_FALSE(conversion.Page(2)["Pages"]);
    for (const CObjectPtr& other : {page["Resources"]["Font"]["F"], page["Contents"], page["Annots"][0]}) {
      EXPECT_NE(conversion.Page(2).GetObjNumber(), other.GetObjNumber());
    }
    EXPECT_FALSE(conversion.Page(3));
  }
}

// A page that also has Kids keeps its place and its content, and comes out as a page without them.
TEST(DamagedInput, PageThatAlsoHasKidsIsKept) {
  for (const std::string kids : {"[]", "[4 0 R]", "3", "<<>>"}) {
    SCOPED_TRACE(kids);
    const CConversion conversion(
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Count 2/Kids[3 0 R 4 0 R]>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]>>endobj\n"
        "4 0 obj<</Type/Page/Parent 2 0 R/Kids " +
        kids +
        "/MediaBox[0 0 99 99]/Contents 5 0 R>>endobj\n"
        "5 0 obj<</Length 13>>stream\n0 0 9 9 re f \nendstream endobj\ntrailer<</Root 1 0 R>>");
    EXPECT_FALSE(conversion.Logged("The page tree node")) << conversion.Log();
    EXPECT_TRUE(conversion.Page(2)["Contents"]);
    EXPECT_FALSE(conversion.Page(2)["Kids"]);
    EXPECT_FALSE(conversion.Page(3));
  }
}

// A page with content of its own that also has Kids holding pages is shown where it stands, and those pages follow
// it, whether the tree lists them elsewhere as well or nowhere else.
TEST(DamagedInput, PageWhoseKidsHoldPagesKeepsItsContent) {
  const std::pair<std::string, std::vector<int>> kCases[] = {
      {"3 0 R 4 0 R", {99, 88, 77}},
      {"3 0 R 4 0 R 6 0 R", {99, 88, 77, 77}},
  };
  for (const auto& [rootKids, widths] : kCases) {
    SCOPED_TRACE(rootKids);
    const CConversion conversion(
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[" +
        rootKids +
        "]>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]>>endobj\n"
        "4 0 obj<</Type/Page/Parent 2 0 R/Kids[6 0 R]/Count 1/MediaBox[0 0 88 88]/Contents 5 0 R"
        "/Resources<</Font<</F 8 0 R>>>>>>endobj\n"
        "5 0 obj<</Length 21>>stream\nBT /F 9 Tf (a) Tj ET \nendstream endobj\n"
        "6 0 obj<</Type/Page/Parent 4 0 R/MediaBox[0 0 77 77]/Contents 7 0 R/Resources<</Font<</F 8 0 R>>>>>>endobj\n"
        "7 0 obj<</Length 21>>stream\nBT /F 9 Tf (b) Tj ET \nendstream endobj\n"
        "8 0 obj<</Type/Font/Subtype/Type1/BaseFont/Courier>>endobj\ntrailer<</Root 1 0 R>>");
    // Every walk of the input meets the page and those below it, the one that picks the glyphs of the fonts too.
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_TRUE(conversion.Logged("\n* Corrupt: Recover missing or invalid xref table.\n"));
    EXPECT_TRUE(
        conversion.Logged("\n- Conversion events:\n  * The input document is corrupt.\n- Performing post analysis"));
    for (int number = 1; number <= std::ssize(widths); ++number) {
      EXPECT_EQ(conversion.Page(number)["MediaBox"][2].GetIntegerValue(), widths[number - 1]) << number;
      EXPECT_FALSE(conversion.Page(number)["Kids"]);
    }
    EXPECT_TRUE(conversion.Page(2)["Contents"]) << conversion.Log();
    EXPECT_FALSE(conversion.Page(std::ssize(widths) + 1));
  }
}

// A file whose page resources are the one member of an object stream, indexed by a cross-reference stream.
std::string WithCompressedResources(std::string_view resources) {
  const std::string content = "BT /F 9 Tf 9 9 Td (a) Tj ET";
  const std::string members = "6 0 " + std::string(resources);
  const std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Count 1/Kids[3 0 R]>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents 4 0 R/Resources 6 0 R>>",
      "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream",
      "<</Type/ObjStm/N 1/First 4/Length " + std::to_string(members.size()) + ">>stream\n" + members + "\nendstream",
  };
  std::string pdf = "%PDF-1.5\n";
  std::string rows("\0\0\0\0"s);
  for (size_t i = 0; i < objects.size(); ++i) {
    rows += {'\1', static_cast<char>(pdf.size() >> 8), static_cast<char>(pdf.size() & 0xFF), '\0'};
    pdf += std::to_string(i + 1) + " 0 obj" + objects[i] + "endobj\n";
  }
  rows += "\2\0\5\0"s;
  const size_t table = pdf.size();
  return pdf + "7 0 obj<</Type/XRef/Size 7/W[1 2 1]/Root 1 0 R/Length " + std::to_string(rows.size()) + ">>stream\n" +
         rows + "\nendstream endobj\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
}

// Whatever part of a conversion reads it first, a compressed object that is lost, or that the data ends inside, is a
// damage of the input that the caller hears of.
TEST(DamagedInput, CompressedObjectThatIsLostIsReported) {
  const std::string font = "<</Font<</F<</Type/Font/Subtype/Type1/BaseFont/Courier>>>>>>";
  EXPECT_EQ(CConversion(WithCompressedResources(font)).Result(), Success);
  const std::pair<std::string, std::string> kCases[] = {
      {font.substr(0, font.find("/BaseFont")), "* Corrupt: The \"endobj\" keyword is missing."},
      {"", "* Corrupt: The object number is missing."},
  };
  for (const auto& [resources, message] : kCases) {
    SCOPED_TRACE(resources);
    const CConversion conversion(WithCompressedResources(resources));
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_TRUE(conversion.Logged(message)) << conversion.Log();
  }
}

std::string Deflate(std::string_view data) {
  const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::MakeObject<ZEB::CFlateEncodeFilter>(target)->WriteAll(Support::Bytes(data));
  return Support::Text(target->GetBytes());
}

std::string Hex(std::string_view data) {
  std::string hex;
  for (const unsigned char byte : data) hex += ZEB::FormatA("%02X", byte);
  return hex + ">";
}

// What a content stream decodes to before its filter fails is all that readers draw of it: the rest is lost, and the
// caller hears of it, whether the data are damaged, lack their header or have their filters in the wrong order.
TEST(DamagedInput, ContentWhoseFilterFailsIsReported) {
  const std::string content = "0 0 1 rg 20 20 100 100 re f 1 0 0 rg 30 30 50 50 re f 0 1 0 rg 40 40 20 20 re f";
  const std::string flate = Deflate(content);
  const struct {
    std::string_view name;
    std::string entries;
    std::string data;
  } kCases[] = {
      // The last block, of the reserved type 3.
      {"damaged", "/Filter/FlateDecode", flate.substr(0, 2) + '\x07' + flate.substr(2)},
      {"without its header", "/Filter/FlateDecode", flate.substr(2)},
      {"in the wrong order", "/Filter[/FlateDecode/ASCIIHexDecode]", Hex(flate)},
  };
  for (const auto& [name, entries, data] : kCases) {
    SCOPED_TRACE(name);
    for (const std::string_view where : {"content of page 1", "form on page 1"}) {
      Support::CPdfBuilder pdf;
      const bool inForm = where.starts_with("form");
      const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 200 200]" + entries, data);
      pdf.AddPage(inForm ? "/Fm Do" : "", "/XObject<</Fm " + form + ">>");
      if (!inForm) pdf.Set("4 0 R", Support::CPdfBuilder::Stream(entries, data));
      const CConversion conversion(pdf);
      EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
      EXPECT_TRUE(conversion.Logged("* Corrupt: Error in Flate stream: data error. (" + std::string(where) + ")"))
          << conversion.Log();
    }
  }
}

// The glyph procedure of a Type 3 font is content that the copy reads whole as well.
TEST(DamagedInput, GlyphProcedureWhoseFilterFailsIsReported) {
  Support::CPdfBuilder pdf;
  const std::string glyph = Hex(Deflate("600 0 0 0 500 500 d1 0 0 500 500 re f"));
  const std::string font =
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[.001 0 0 .001 0 0]"
      "/FirstChar 97/LastChar 97/Widths[600]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
      pdf.AddStream("/Filter[/FlateDecode/ASCIIHexDecode]", glyph) + ">>>>";
  pdf.AddPage("BT /F 48 Tf 20 20 Td (a) Tj ET", "/Font<</F " + pdf.Add(font) + ">>");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
  EXPECT_TRUE(conversion.Logged("* Corrupt: Error in Flate stream: data error. (char proc of font"))
      << conversion.Log();
}

// A checksum that does not match comes after the last byte, which readers and the copy have drawn all the same.
TEST(DamagedInput, ContentWithAWrongChecksumIsWhole) {
  const std::string content = "0 0 1 rg 20 20 100 100 re f";
  std::string flate = Deflate(content);
  flate.replace(flate.size() - 4, 4, 4, '\0');
  Support::CPdfBuilder pdf;
  pdf.AddPage();
  pdf.Set("3 0 R", Support::CPdfBuilder::Stream("/Filter/FlateDecode", flate));
  const CConvertedPage conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_NE(conversion.Content().find("20 20 100 100 re"), std::string::npos) << conversion.Content();
}

TEST(DamagedInput, ActionIntoAnEmbeddedFileIsRemovedFromPart1) {
  const CConversion conversion(
      OnePage("/Annots[<</Subtype/Link/Rect[0 0 9 9]/A<</S/GoToE/D[0/Fit]/T<</R/C/N(a.pdf)>>>>>>]"), ePDFA1b);
  ASSERT_TRUE(conversion.Succeeded());
  EXPECT_TRUE(conversion.Logged("GoToE"));
  EXPECT_FALSE(conversion.Page()["Annots"][0].Has("A"));
}

TEST(DamagedInput, GraphicsStateLosesAForeignType) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("/G gs 0 0 50 50 re f", "/ExtGState<</G<</Type/Halftone/LW 2>>>>");
  EXPECT_TRUE(CConversion(pdf).Succeeded());
}

// Some readers apply the entries of a graphics state that is a stream, as where a stray "stream" keyword cut its
// dictionary short, and so does the output; others leave it out.
TEST(DamagedInput, GraphicsStateThatIsAStreamIsReported) {
  for (const char* state : {"<</Type/ExtGState/ca 0.5/Length 3>>stream\nabc\nendstream",
                            "<</Type/ExtGState/ca 0.5 stream\nabc\nendstream/LW 5>>"}) {
    SCOPED_TRACE(state);
    Support::CPdfBuilder pdf;
    pdf.AddPage("/G gs 0 0 50 50 re f BT /F 12 Tf 9 60 Td (Hello) Tj ET",
                "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>/ExtGState<</G " + pdf.Add(state) + ">>");
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_TRUE(conversion.Logged(
        "* Corrupt: The name G of a graphics state dictionary resource is unknown. (content of page 1)"))
        << conversion.Log();
    EXPECT_EQ(conversion.Page()["Resources"]["ExtGState"]["G"]["ca"].GetRealValue(), 0.5);
    EXPECT_NE(Support::ExtractText(conversion.Bytes()).find("Hello"), std::string::npos);
  }
}

TEST(DamagedInput, StrayWordsDoNotEndADictionary) {
  Support::CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/PageMode/UseNone Unicode MS/Lang(de)");
  EXPECT_EQ(CConversion(pdf).Catalog()["Lang"].GetText(), u"de");
}

// Readers go on past a value that has lost its key, a bracket too many, a broken token (a hexadecimal string with a
// byte that is no digit, a lone ">", a word that only begins a keyword) or a keyword of the file's structure that
// cannot end it; the entries after it are sound.
TEST(DamagedInput, StrayValuesDoNotEndADictionary) {
  for (const std::string stray : {"12", "]", "]]", "(x)", "[1 2]", "3 0 R", "<4G>", ">", "st", "/ID[<4G><41>]", "R",
                                  "obj", "0 obj", "xref", "trailer", "startxref", "/Names[1 0 obj]"}) {
    Support::CPdfBuilder pdf = OnePage();
    pdf.AddToCatalog("/PageMode/UseNone " + stray + "/Lang(de)");
    EXPECT_EQ(CConversion(pdf).Catalog()["Lang"].GetText(), u"de") << stray;
  }
}

// A sign without digits is 0 in the objects of the file and of an inline image as in operands, as readers read it, and
// not a broken token that an array of numbers loses, which made a box of three numbers and turned the page, and lost
// the image whose Decode held it. The analysis of the input still tells of it.
TEST(DamagedInput, ABareSignIsZeroInObjectsAsInOperands) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("0 0 9 9 re f", {}, "/MediaBox[0 - 300 200]");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_EQ(conversion.Page()["MediaBox"].GetRealValues(), (std::vector<double>{0, 0, 300, 200}));
  EXPECT_TRUE(conversion.Logged("An unexpected token was found."));

  Support::CPdfBuilder inlineImage;
  inlineImage.AddPage("q 100 0 0 100 50 50 cm BI/W 2/H 2/BPC 8/CS/G/D[1 -]/F/AHx ID 00FF00FF> EI Q");
  const CConversion drawn(inlineImage);
  EXPECT_TRUE(
      Support::LookAlike(Support::RenderWithPoppler(drawn.Bytes()), Support::RenderWithPoppler(inlineImage.Build())));
}

// A broken token inside an array or a dictionary of an inline image's dictionary is passed over, as readers pass over
// it, rather than ending the image's dictionary there and losing the image.
TEST(DamagedInput, ABrokenTokenInsideAnInlineImagesValueLosesOnlyItself) {
  const struct {
    std::string_view broken;
    std::string_view sound;
  } kValues[] = {
      {"/D[1 <4G> 0]", "/D[1 0]"},
      {"/DP<</K <4G> /Predictor 1>>", "/DP<</Predictor 1>>"},
  };
  for (const auto& [broken, sound] : kValues) {
    SCOPED_TRACE(broken);
    const auto image = [](std::string_view value) {
      Support::CPdfBuilder pdf;
      pdf.AddPage("q 100 0 0 100 50 50 cm BI/W 2/H 2/BPC 8/CS/G" + std::string(value) + "/F/AHx ID 00FF00FF> EI Q");
      return pdf;
    };
    const CConversion conversion(image(broken));
    EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(conversion.Bytes()),
                                   Support::RenderWithPoppler(image(sound).Build())));
  }
}

// One broken token in each place that holds values, of the file and of a content stream: it alone is lost, what stands
// after it is kept, and the analysis of the input tells of it. Where the place is an array of the file that is not
// closed, the array ends at the token and the entries after it are the page's. The copy says it too.
TEST(DamagedInput, ABrokenTokenLosesOnlyItselfWhereverItStands) {
  const std::string marked = "/Span<</Lang <4G> /ActualText(Hello World)>>BDC BT /F 20 Tf 9 99 Td (Hxllo) Tj ET EMC";
  const struct {
    std::string_view place;
    std::string content;
    std::string entries;  // Where {H} and {W} stand for streams that show "Hello" and "World".
    TConversionResult result;
  } kPlaces[] = {
      {"a closed array of the file", "", "/MediaBox[0 0 300 200]/Contents[{H} <4G> {W}]", ConversionErrors},
      {"an array of the file not closed", "", "/MediaBox[0 0 300 200 <4G> /Contents[{H} {W}]", ConversionErrors},
      {"a value of a dictionary of the file", "", "/MediaBox[0 0 300 200]/Rotate <4G> /Contents[{H} {W}]",
       ConversionErrors},
      {"an array operand", "BT /F 20 Tf 9 99 Td [(Hello) <4G> ( World)] TJ ET", "/MediaBox[0 0 300 200]",
       ConversionErrors},
      {"a dictionary operand", marked, "/MediaBox[0 0 300 200]", ConversionErrors},
  };
  for (const auto& [place, content, entries, result] : kPlaces) {
    SCOPED_TRACE(place);
    Support::CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    std::string withStreams = entries;
    for (const auto& [stand, shows] : {std::pair{"{H}"sv, "99 Td (Hello)"sv}, std::pair{"{W}"sv, "50 Td (World)"sv}}) {
      const size_t at = withStreams.find(stand);
      if (at == std::string::npos) continue;
      withStreams.replace(at, stand.size(), pdf.AddStream({}, "BT /F 20 Tf 9 " + std::string(shows) + " Tj ET"));
    }
    pdf.AddPage(content, "/Font<</F " + font + ">>", withStreams);
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Gave(result));
    EXPECT_TRUE(conversion.Logged("An unexpected token was found."));
    const std::string extracted = Support::ExtractText(conversion.Bytes());
    EXPECT_NE(extracted.find("Hello"), std::string::npos) << extracted;
    EXPECT_NE(extracted.find("World"), std::string::npos) << extracted;
    EXPECT_EQ(conversion.Page()["MediaBox"][2].GetRealValue(), 300);
  }
}

// A page's content that is neither a stream nor an array of them, as where a reference lost its R to the number before
// it ("4 0R" reads as two numbers), is content that no reader draws: the caller hears of it, and the streams of the
// page are kept. A reference to an object that the file lacks is no content, and says nothing; as an element of the
// array, or an array nested in it, readers differ on what the page shows, and the caller hears of it too.
TEST(DamagedInput, PageContentOfAnotherKindIsReported) {
  const struct {
    std::string_view contents;  // {H} and {W} stand for streams that show "Hello" and "World", {h} for {H} glued to R.
    TConversionResult result;
    std::string_view kept;
  } kContents[] = {
      {"{h}", ConversionErrors, ""},
      {"[{h}]", ConversionErrors, ""},
      {"[{h} {W}]", ConversionErrors, "World"},
      {"[{H} {W}]", Success, "HelloWorld"},
      {"99 0 R", Success, ""},
      {"[{H} 99 0 R {W}]", ConversionErrors, "HelloWorld"},
      {"[{H} null {W}]", ConversionErrors, "HelloWorld"},
      {"[[{H}] {W}]", ConversionErrors, "HelloWorld"},
  };
  for (const auto& [contents, result, kept] : kContents) {
    SCOPED_TRACE(contents);
    Support::CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    const std::string hello = pdf.AddStream({}, "BT /F 20 Tf 9 99 Td (Hello) Tj ET");
    const std::string world = pdf.AddStream({}, "BT /F 20 Tf 9 50 Td (World) Tj ET");
    std::string entries = "/Contents " + std::string(contents);
    for (const auto& [stand, reference] :
         {std::pair{"{H}"sv, hello}, std::pair{"{h}"sv, hello.substr(0, hello.size() - 2) + "R"},
          std::pair{"{W}"sv, world}}) {
      if (const size_t at = entries.find(stand); at != std::string::npos) entries.replace(at, stand.size(), reference);
    }
    pdf.AddPage({}, "/Font<</F " + font + ">>", entries);
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Gave(result));
    EXPECT_EQ(conversion.Logged("* Corrupt: The value of the key Contents must be of type stream. (content of page 1)"),
              result != Success);
    std::string extracted = Support::ExtractText(conversion.Bytes());
    std::erase_if(extracted, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    EXPECT_EQ(extracted, kept);
  }
}

// A dictionary of a page's Annots whose Subtype is missing or no name is no annotation: the output leaves it out, with
// the text and the appearance that it holds, and the caller hears of it. An element that is no dictionary held nothing,
// and an annotation of a type the output keeps is no damage.
TEST(DamagedInput, DictionaryOfAnnotsThatIsNoAnnotationIsReported) {
  const struct {
    std::string_view subtype;
    std::string_view report;  // empty where the conversion succeeds
  } kElements[] = {
      {"", "* Corrupt: The key Subtype is required but missing. (page 1)"},
      {"/Subtype null", "* Corrupt: The key Subtype is required but missing. (page 1)"},
      {"/Subtype(Text)", "* Corrupt: The value of the key Subtype must be of type name. (page 1)"},
      {"/Subtype<<>>", "* Corrupt: The value of the key Subtype must be of type name. (page 1)"},
      {"/Subtype/Text", ""},
  };
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const auto& [subtype, report] : kElements) {
      SCOPED_TRACE(std::string(subtype) + " " + std::to_string(level));
      Support::CPdfBuilder pdf;
      const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 20 20]", "0 0 20 20 re f");
      pdf.AddPage({}, {},
                  "/Annots[null 5 <</Type/Annot" + std::string(subtype) +
                      "/Rect[10 10 30 30]/F 4/Contents(Note)/AP<</N " + appearance + ">>>>]");
      const CConversion conversion(pdf, level);
      EXPECT_TRUE(conversion.Gave(report.empty() ? Success : ConversionErrors)) << conversion.Log();
      if (!report.empty()) {
        EXPECT_TRUE(conversion.Logged(report)) << conversion.Log();
      }
      EXPECT_EQ(conversion.Page()["Annots"].GetSize(), report.empty() ? 1 : 0);
    }
  }
}

// Pages that damage left without an object number of their own, direct dictionaries of the Kids, each report only the
// dictionaries of their own Annots that are no annotation, as indirect pages do.
TEST(DamagedInput, DictionaryOfAnnotsThatIsNoAnnotationIsReportedOnItsOwnPage) {
  Support::CPdfBuilder pdf;
  const std::string lost = "/Annots[<</Type/Annot/Rect[10 10 30 30]/F 4/Contents(Note)>>]";
  const auto page = [](std::string_view entries) {
    return "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]" + std::string(entries) + ">>";
  };
  const std::string first = pdf.Add(page(""));
  const std::string fourth = pdf.Add(page(lost));
  pdf.Set("2 0 R", "<</Type/Pages/Count 5/Kids[" + first + " " + page(lost) + " " + page("") + " " + fourth + " " +
                       page(lost) + "]>>");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
  for (const int number : {1, 2, 3, 4, 5}) {
    const bool isDamaged = number == 2 || number == 4 || number == 5;
    EXPECT_EQ(conversion.Logged("Subtype is required but missing. (page " + std::to_string(number) + ")"), isDamaged)
        << number << ":\n"
        << conversion.Log();
  }
}

// Converts a page whose content is `content` followed by "Hello" in Helvetica: the conversion gives `result`, reports
// the content as damaged unless it succeeds, keeps the text and writes the content as `written`, the first parts of
// the numbers.
void ExpectNumbersReadAsTheirFirstParts(const std::string& content, TConversionResult result,
                                        std::string_view written) {
  Support::CPdfBuilder pdf;
  const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  pdf.AddPage({}, "/Font<</F " + font + ">>", "/Contents " + pdf.AddStream({}, content + " (Hello) Tj ET"));
  const CConvertedPage conversion(pdf);
  EXPECT_TRUE(conversion.Gave(result)) << conversion.Log();
  EXPECT_EQ(conversion.Logged("* Corrupt: An unexpected token was found. (content of page 1)"), result != Success)
      << conversion.Log();
  EXPECT_EQ(Support::ExtractText(conversion.Bytes()), "Hello\n\n\f");
  EXPECT_NE(conversion.Content().find(written), std::string::npos) << conversion.Content();
}

// A number followed directly by a point or a sign, as "1.2.3" or "300-50", is read as its first part, while one reader
// takes the rest for a number of its own and another the whole for no number: each draws the text elsewhere, and the
// output fixes a third place. The caller hears that the content is damaged. "." alone and "-+9" read alike everywhere.
TEST(DamagedInput, ContentWithANumberThatRunsOnIntoAPointOrASignIsReported) {
  const struct {
    std::string_view move;
    TConversionResult result;
    std::string_view written;
  } kMoves[] = {
      {"9 99.5.5 Td", ConversionErrors, "9 99.5 Td"}, {"9 99..5 Td", ConversionErrors, "9 99 Td"},
      {"9 99-50 Td", ConversionErrors, "9 99 Td"},    {"9 99+50 Td", ConversionErrors, "9 99 Td"},
      {"9 99.5. Td", ConversionErrors, "9 99.5 Td"},  {"9 . Td 0 99 Td", Success, "Tf 9 99 Td"},
      {"-+9 99 Td", Success, "Tf 9 99 Td"},
  };
  for (const auto& [move, result, written] : kMoves) {
    SCOPED_TRACE(move);
    ExpectNumbersReadAsTheirFirstParts("BT /F 20 Tf " + std::string(move), result, written);
  }
}

// The same in the dictionary of an inline image: "/H 2.0.0" is a height of 2 to one reader and no height to another,
// which does not draw the page. An array in the dictionary is content as much.
TEST(DamagedInput, InlineImageWithANumberThatRunsOnIntoAPointIsReported) {
  const struct {
    std::string_view entries;
    TConversionResult result;
    std::string_view written;
  } kImages[] = {
      {"/W 2/H 2.0.0", ConversionErrors, "/W 2 /H 2 /BPC"},
      {"/W 2/H 2-0", ConversionErrors, "/W 2 /H 2 /BPC"},
      {"/W 2/H 2/D[1 0.0.0]", ConversionErrors, "/W 2 /H 2 /D [1 0] /BPC"},
      {"/W 2.0/H 2/D[1 0]", Success, "/W 2 /H 2 /D [1 0] /BPC"},
  };
  for (const auto& [entries, result, written] : kImages) {
    SCOPED_TRACE(entries);
    ExpectNumbersReadAsTheirFirstParts(
        "q 90 0 0 90 9 9 cm BI " + std::string(entries) + "/BPC 8/CS/G ID @~~@ EI Q BT /F 20 Tf 9 99 Td", result,
        written);
  }
}

// A broken token in the Info dictionary, such as a Title whose hexadecimal string holds a byte that is no digit or a
// comment, was an entry or a value that the output cannot keep: the caller hears of it. The entries after it are kept.
TEST(DamagedInput, InfoThatLostAnEntryToABrokenTokenIsReported) {
  const struct {
    std::string_view title;
    TConversionResult result;
  } kTitles[] = {
      {"<48zz>", ConversionErrors},
      {"<4865 %6c\n6c>", ConversionErrors},
      {"<48656c6c6f>", Success},
  };
  for (const auto& [title, result] : kTitles) {
    SCOPED_TRACE(title);
    Support::CPdfBuilder pdf = OnePage();
    pdf.AddToTrailer("/Info " + pdf.Add("<</Title " + std::string(title) + "/Author(Ann)>>"));
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Gave(result));
    EXPECT_EQ(conversion.Logged("* Corrupt: An unexpected token was found. (document metadata)"), result != Success);
    const std::string metadata = Support::Text(conversion.Catalog()["Metadata"].GetDecodedData().value());
    EXPECT_NE(metadata.find("Ann"), std::string::npos) << metadata;
  }
}

// Any object whose reading passed over a broken token has lost what the token held, and readers disagree on what it
// holds, as on a FreeText annotation whose DA lost its parentheses: the copy tells of it where it takes the object
// over, and keeps the entries after the token. Of one that it does not take over as it stands, such as the resources
// of a page, it tells without saying where; of one that nothing in the document leads to, or only what the copy
// removes unread, such as additional actions, nothing.
TEST(DamagedInput, ObjectThatLostATokenIsReportedWhereItIsCopied) {
  const struct {
    std::string_view place;
    std::string_view report;  // empty where the file is sound
  } kPlaces[] = {
      {"page", "* Corrupt: An unexpected token was found. (page 1)"},
      {"catalog", "* Corrupt: An unexpected token was found. (catalog)"},
      {"annotation", "* Corrupt: An unexpected token was found. (free text annotation on page 1)"},
      {"font", "* Corrupt: An unexpected token was found. (content of page 1)"},
      {"graphics state", "* Corrupt: An unexpected token was found. (content of page 1)"},
      {"outline item", "* Corrupt: An unexpected token was found. (outlines)"},
      {"resources", "* Corrupt: An unexpected token was found.\n"},
      {"object of no page or part", ""},
      {"additional actions", ""},
      {"none", ""},
  };
  for (const auto& [place, report] : kPlaces) {
    SCOPED_TRACE(place);
    const auto stray = [&place](std::string_view at, std::string_view token) {
      return place == at ? std::string(token) : std::string();
    };
    Support::CPdfBuilder pdf;
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1" + stray("font", "]") + "/BaseFont/Helvetica>>");
    pdf.Add("<</Type/Font/Subtype/Type1" + stray("object of no page or part", "]") + "/BaseFont/Courier>>");
    const std::string state = pdf.Add("<</Type/ExtGState" + stray("graphics state", "<4G>") + "/LW 2>>");
    const std::string da = place == "annotation" ? "/Helv 12 Tf 0 g" : "(/Helv 12 Tf 0 g)";
    const std::string annotation =
        pdf.Add("<</Type/Annot/Subtype/FreeText/Rect[10 10 90 40]/F 4/DA " + da + "/Contents(free text)>>");
    const std::string resources =
        pdf.Add("<</Font<</F " + font + ">>" + stray("resources", "/Qz obj") + "/ExtGState<</G " + state + ">>>>");
    const std::string action = pdf.Add("<</S/JavaScript" + stray("additional actions", "]") + "/JS(app.alert(1))>>");
    pdf.AddPage("/G gs BT /F 12 Tf 9 60 Td (Hello) Tj ET", {},
                "/Resources " + resources + "/Annots[" + annotation + "]" + stray("page", " endobj") + "/Rotate 90" +
                    "/AA<</O " + action + ">>");
    const std::string outlines = pdf.Reserve();
    const std::string item = pdf.Add("<</Title(One)" + stray("outline item", "(x)") + "/Parent " + outlines + ">>");
    pdf.Set(outlines, "<</Type/Outlines/First " + item + "/Last " + item + "/Count 1>>");
    pdf.AddToCatalog("/Outlines " + outlines + stray("catalog", " 12") + "/Lang(de)");
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Gave(report.empty() ? Success : ConversionErrors));
    if (!report.empty()) {
      EXPECT_TRUE(conversion.Logged(report));
    }
    EXPECT_EQ(conversion.Page()["Rotate"].GetIntegerValue(), 90);
    EXPECT_EQ(conversion.Page()["Annots"][0]["Contents"].GetText(), u"free text");
    EXPECT_EQ(conversion.Catalog()["Lang"].GetText(), u"de");
    EXPECT_EQ(conversion.Catalog()["Outlines"]["First"]["Title"].GetText(), u"One");
    EXPECT_NE(Support::ExtractText(conversion.Bytes()).find("Hello"), std::string::npos);
  }
}

// The bytes, where the "obj" keyword of the definition of the object that the reference names is damaged.
std::string WithoutObjKeyword(std::string bytes, std::string_view reference) {
  const std::string header = "\n" + std::string(reference.substr(0, reference.find(" R"))) + " obj";
  const size_t definition = bytes.find(header);
  EXPECT_NE(definition, std::string::npos) << reference;
  if (definition != std::string::npos) bytes.replace(bytes.find("obj", definition), 3, "xbj");
  return bytes;
}

// An object whose definition stands damaged is lost where the output would hold it, or where the copy reads it, as an
// open action, whose address it keeps; under additional actions of a page, an annotation or a field, or among the
// scripts of the names dictionary, which the copy removes unread, nothing of it is lost. A form or a writer's private
// data keep such entries, and an object that the output holds elsewhere too is lost there.
TEST(DamagedInput, ObjectWithADamagedDefinitionIsReportedWhereTheOutputLosesIt) {
  // "@" stands for the damaged object.
  const struct {
    std::string_view place;
    std::string_view catalog;
    std::string_view page;
    std::string_view form;
    bool isState;
    bool isLost;
  } kPlaces[] = {
      {"graphics state", "", "", "", true, true},
      {"open action", "/OpenAction @", "", "", false, true},
      {"additional actions", "", "/AA<</O @>>", "", false, false},
      {"additional actions of the catalog", "/AA<</WC @>>", "", "", false, false},
      {"scripts", "/Names<</JavaScript<</Names[(a) @]>>>>", "", "", false, false},
      {"additional actions of an annotation", "", "/Annots[<</Subtype/Text/Rect[0 0 9 9]/F 4/AA<</E @>>>>]", "", false,
       false},
      {"additional actions of a field", "/AcroForm<</Fields[<</FT/Tx/T(f)/AA<</K @>>>>]>>", "", "", false, false},
      {"additional actions of an annotation without a rectangle", "", "/Annots[<</Subtype/Text/F 4/AA<</E @>>>>]", "",
       false, false},
      {"additional actions of a pop-up", "",
       "/Annots[<</Subtype/Text/Rect[0 0 9 9]/F 4/Popup<</Subtype/Popup/Rect[0 0 9 9]/AA<</E @>>>>>>]", "", false,
       false},
      {"additional actions of private data shaped as an annotation",
       "/PieceInfo<</App<</LastModified(D:2020)/Private<</Subtype/Text/Rect[0 0 9 9]/AA<</O @>>>>>>>>", "", "", false,
       true},
      {"additional actions of private data shaped as a field",
       "/PieceInfo<</App<</LastModified(D:2020)/Private<</FT/Tx/T(f)/AA<</O @>>>>>>>>", "", "", false, true},
      {"additional actions of a form with a rectangle", "", "",
       "<</Type/XObject/Subtype/Form/BBox[0 0 9 9]/Rect[0 0 9 9]/AA<</O @>>/Length 0>>stream\nendstream", false, true},
      {"additional actions of private data", "/PieceInfo<</App<</LastModified(D:2020)/Private<</AA<</O @>>>>>>>>", "",
       "", false, true},
      {"scripts of private data", "/PieceInfo<</App<</LastModified(D:2020)/Private<</JavaScript @>>>>>>", "", "", false,
       true},
      {"additional actions of a form", "", "",
       "<</Type/XObject/Subtype/Form/BBox[0 0 9 9]/AA<</O @>>/Length 0>>stream\nendstream", false, true},
      {"graphics state under additional actions too", "", "/AA<</O @>>", "", true, true},
  };
  for (const auto& [place, catalog, page, formBody, isState, isLost] : kPlaces) {
    SCOPED_TRACE(place);
    Support::CPdfBuilder pdf;
    const std::string damaged = pdf.Add(isState ? "<</Type/ExtGState/LW 2>>" : "<</S/JavaScript/JS(app.alert(1))>>");
    const auto placed = [&damaged](std::string_view entries) {
      std::string text(entries);
      for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) text.replace(at, 1, damaged);
      return text;
    };
    const std::string form = formBody.empty() ? "" : pdf.Add(placed(formBody));
    const std::string state = isState ? damaged : pdf.Add("<</Type/ExtGState/LW 2>>");
    pdf.AddPage("/G gs BT /F 12 Tf 9 60 Td (Hello) Tj ET" + std::string(form.empty() ? "" : " /X Do"),
                "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>/ExtGState<</G " + state + ">>" +
                    (form.empty() ? "" : "/XObject<</X " + form + ">>"),
                placed(page));
    if (!catalog.empty()) pdf.AddToCatalog(placed(catalog));
    const CConversion conversion(WithoutObjKeyword(pdf.Build(), damaged));
    EXPECT_TRUE(conversion.Gave(isLost ? ConversionErrors : Success)) << conversion.Log();
    EXPECT_EQ(conversion.Logged("* Corrupt: The \"obj\" keyword is missing."), isLost);
    EXPECT_NE(Support::ExtractText(conversion.Bytes()).find("Hello"), std::string::npos);
  }
}

// The copy takes what the page tree leads to as a page, with or without its Type, and removes its additional actions
// unread: nothing of a damaged object that only they lead to is lost.
TEST(DamagedInput, AdditionalActionsOfAPageOfAnyTypeAreRemovedUnread) {
  for (const std::string_view type : {"/Type/Page", "/Type/Pagx", "          "}) {
    SCOPED_TRACE(type);
    Support::CPdfBuilder pdf;
    const std::string action = pdf.Add("<</S/JavaScript/JS(app.alert(1))>>");
    pdf.AddPage("BT /F 12 Tf 9 60 Td (Hello) Tj ET", "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>",
                "/AA<</O " + action + ">>");
    std::string bytes = pdf.Build();
    const size_t page = bytes.find("/Type/Page/Parent");
    ASSERT_NE(page, std::string::npos);
    bytes.replace(page, type.size(), type);
    const CConversion conversion(WithoutObjKeyword(bytes, action));
    EXPECT_TRUE(conversion.Gave(Success)) << conversion.Log();
    EXPECT_FALSE(conversion.Page().Has("AA"));
    EXPECT_NE(Support::ExtractText(conversion.Bytes()).find("Hello"), std::string::npos);
  }
}

// The output's page tree is a new one: the additional actions of the nodes above a page, at the root or below it, are
// removed unread as well.
TEST(DamagedInput, AdditionalActionsOfAPageTreeNodeAreRemovedUnread) {
  for (const bool isRoot : {true, false}) {
    SCOPED_TRACE(isRoot ? "root" : "intermediate node");
    Support::CPdfBuilder pdf;
    const std::string action = pdf.Add("<</S/JavaScript/JS(app.alert(1))>>");
    const std::string page = pdf.Reserve(), node = pdf.Reserve();
    const std::string actions = "/AA<</O " + action + ">>";
    pdf.Set(page, "<</Type/Page/Parent " + node + "/MediaBox[0 0 200 200]/Resources<</Font<</F<</Type/Font" +
                      "/Subtype/Type1/BaseFont/Helvetica>>>>>>/Contents " +
                      pdf.AddStream("", "BT /F 12 Tf 9 60 Td (Hello) Tj ET") + ">>");
    pdf.Set(node, "<</Type/Pages/Parent 2 0 R/Kids[" + page + "]/Count 1" + (isRoot ? "" : actions) + ">>");
    pdf.Set("2 0 R", "<</Type/Pages/Kids[" + node + "]/Count 1" + (isRoot ? actions : "") + ">>");
    const CConversion conversion(WithoutObjKeyword(pdf.Build(), action));
    EXPECT_TRUE(conversion.Gave(Success)) << conversion.Log();
    EXPECT_NE(Support::ExtractText(conversion.Bytes()).find("Hello"), std::string::npos);
  }
}

// From PDF/A-2 on, the output's font descriptors go without the input's CharSet and CIDSet, whose damage is not
// reported, whether the descriptor names its Type or not.
TEST(DamagedInput, AGlyphListThatTheOutputGoesWithoutIsNotReported) {
  for (const char* type : {"/Type/FontDescriptor", ""}) {
    for (const bool isCIDSet : {false, true}) {
      SCOPED_TRACE(std::string(type) + (isCIDSet ? " CIDSet" : " CharSet"));
      Support::CPdfBuilder pdf;
      const std::string list = isCIDSet ? pdf.AddStream("", "\xFF") : pdf.Add("(/H/e/l/o)");
      const std::string descriptor =
          pdf.Add("<<" + std::string(type) + "/FontName/Helvetica/Flags 32/FontBBox[-166 -225 1000 931]" +
                  "/ItalicAngle 0/Ascent 718/Descent -207/CapHeight 718/StemV 88" +
                  (isCIDSet ? "/CIDSet " : "/CharSet ") + list + ">>");
      pdf.AddPage("BT /F 12 Tf 9 60 Td (Hello) Tj ET",
                  "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FontDescriptor " + descriptor + ">>>>");
      const CConversion conversion(WithoutObjKeyword(pdf.Build(), list));
      EXPECT_TRUE(conversion.Gave(Success)) << conversion.Log();
      EXPECT_NE(Support::ExtractText(conversion.Bytes()).find("Hello"), std::string::npos);
    }
  }
}

// A page that the page tree does not lead to is copied all the same, and so is told of the damage of its resources.
TEST(DamagedInput, DamageOfAPageThatNoPageTreeLeadsToIsReported) {
  const CConversion conversion(
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[9 0 R]/Count 1>>endobj\n"
      "3 0 obj<</Type/Page/MediaBox[0 0 200 100]/Resources 4 0 R/Contents 5 0 R>>endobj\n"
      "4 0 obj<</Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>> ] /ProcSet[/PDF/Text]>>endobj\n"
      "5 0 obj<</Length 33>>stream\nBT /F 12 Tf 9 60 Td (Hello) Tj ET\nendstream endobj\ntrailer<</Root 1 0 R>>");
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_TRUE(conversion.Logged("* Corrupt: An unexpected token was found.\n")) << conversion.Log();
  EXPECT_NE(Support::ExtractText(conversion.Bytes()).find("Hello"), std::string::npos);
}

// A dictionary whose >> and endobj are lost ends where the next object begins, as the file's structure says: taken
// into it, that object would be lost, and a stream after it would make the page or the font a stream. The bytes lost
// are blanked, so that the table still finds every object.
TEST(DamagedInput, DictionaryCutShortEndsWhereTheNextObjectBegins) {
  for (const bool isFontFirst : {false, true}) {
    for (const std::string cut : {"/Type/Page/", "/Courier"}) {
      SCOPED_TRACE(cut + (isFontFirst ? " before the content" : " after the content"));
      Support::CPdfBuilder pdf;
      const std::string page = pdf.Reserve();
      const std::string font = isFontFirst ? pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier>>") : "";
      const std::string content = pdf.AddStream({}, "BT /F 9 Tf (a) Tj ET");
      const std::string fontAfter = isFontFirst ? font : pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier>>");
      pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Resources<</Font<</F " + fontAfter +
                        ">>>>/Contents " + content + ">>");
      pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
      std::string bytes = pdf.Build();
      const size_t at = bytes.find(">>\nendobj", bytes.find(cut));
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, 9, 9, ' ');
      const CConversion conversion(bytes);
      ASSERT_TRUE(conversion.Page()) << conversion.Log();
      EXPECT_TRUE(conversion.Page()["Contents"]) << conversion.Log();
      EXPECT_NE(Support::ExtractText(conversion.Bytes()).find('a'), std::string::npos) << conversion.Log();
    }
  }
}

// So does an array at the end of such a dictionary, also one in a dictionary in an array, with all that closes them.
TEST(DamagedInput, ArrayCutShortEndsWhereTheNextObjectBegins) {
  const struct {
    std::string last;
    std::string lost;
  } cases[] = {{"/MediaBox[0 0 99 99]", "]"},
               {"/Contents[CONTENT]", "]"},
               {"/Annots[<</Subtype/Link/Rect[0 0 9 9]/Border[0 0 0]>>]", "]>>]"}};
  for (const auto& [last, lost] : cases) {
    SCOPED_TRACE(last);
    Support::CPdfBuilder pdf;
    const std::string page = pdf.Reserve();
    const std::string content = pdf.AddStream({}, "BT /F 9 Tf (a) Tj ET");
    const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier>>");
    std::string tail = last;
    if (const size_t at = tail.find("CONTENT"); at != std::string::npos) tail.replace(at, 7, content);
    pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Resources<</Font<</F " + font + ">>>>/Contents " +
                      content + tail + ">>");
    pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
    std::string bytes = pdf.Build();
    const size_t at = bytes.find(lost + ">>\nendobj");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, lost.size() + 9, lost.size() + 9, ' ');
    const CConversion conversion(bytes);
    ASSERT_TRUE(conversion.Page()) << conversion.Log();
    EXPECT_TRUE(conversion.Page()["Contents"]) << conversion.Log();
    EXPECT_NE(Support::ExtractText(conversion.Bytes()).find('a'), std::string::npos) << conversion.Log();
  }
}

// The names of a field and the title of an annotation are text strings; readers pass over a value of another kind.
TEST(DamagedInput, FieldNamesOfAnotherKindAreLeftOut) {
  for (const std::string name : {"<</Kids[]>>", "7", "/Name", "[(a)]"}) {
    Support::CPdfBuilder pdf;
    const std::string page = pdf.Reserve(), parent = pdf.Reserve();
    const std::string look = "/AP<</N " + pdf.AddStream("/BBox[0 0 20 20]", "0 0 20 20 re f") + ">>";
    const std::string widget = pdf.Add("<</Type/Annot/Subtype/Widget/FT/Btn/Ff 65536/Rect[0 0 20 20]/F 4/T " + name +
                                       "/TU " + name + "/P " + page + look + ">>");
    const std::string note = pdf.Add("<</Type/Annot/Subtype/Text/Rect[30 0 50 20]/Contents(x)/F 4/T " + name + ">>");
    const std::string kid = pdf.Add("<</Type/Annot/Subtype/Widget/Rect[60 0 90 20]/F 4/Parent " + parent + look + ">>");
    pdf.Set(parent, "<</FT/Tx/T " + name + "/TM " + name + "/Kids[" + kid + "]>>");
    pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[" + widget + " " + note + " " +
                      kid + "]>>");
    pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
    pdf.AddToCatalog("/AcroForm<</Fields[" + widget + " " + parent + "]>>");
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << name;
    ASSERT_EQ(conversion.Page()["Annots"].GetSize(), 3) << name;
    for (const CObjectPtr& annotation : conversion.Page()["Annots"].Elements()) {
      EXPECT_FALSE(annotation.Has("T")) << name;
      EXPECT_FALSE(annotation.Has("TU")) << name;
      EXPECT_FALSE(annotation["Parent"].Has("T")) << name;
      EXPECT_FALSE(annotation["Parent"].Has("TM")) << name;
    }
  }
}

// The type of a field is a name and its kids an array; readers pass over a value of another kind, on a field of its own
// and on one merged with its widget, and so does the copy, which would otherwise fail its own analysis.
TEST(DamagedInput, FieldTypesAndKidsOfAnotherKindAreLeftOut) {
  const CDamagedEntry cases[] = {{"FT", {"(Tx)", "7", "[/Tx]"}, ""}, {"Kids", {"<<>>", "7", "/Kids"}, ""}};
  for (const auto& [key, damaged, _] : cases) {
    for (const std::string& value : damaged) {
      SCOPED_TRACE(key + ' ' + value);
      Support::CPdfBuilder pdf;
      const std::string page = pdf.Reserve(), parent = pdf.Reserve();
      const std::string look = "/AP<</N " + pdf.AddStream("/BBox[0 0 20 20]", "0 0 20 20 re f") + ">>";
      const std::string entry = '/' + key + ' ' + value;
      const std::string merged = pdf.Add("<</Type/Annot/Subtype/Widget/Rect[0 0 20 20]/F 4/T(m)/P " + page + look +
                                         (key == "FT" ? entry : "/FT/Tx" + entry) + ">>");
      const std::string kid =
          pdf.Add("<</Type/Annot/Subtype/Widget/Rect[30 0 50 20]/F 4/Parent " + parent + look + ">>");
      pdf.Set(parent, "<</T(p)" + (key == "FT" ? entry + "/Kids[" + kid + "]" : "/FT/Tx" + entry) + ">>");
      pdf.Set(page,
              "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[" + merged + " " + kid + "]>>");
      pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
      pdf.AddToCatalog("/AcroForm<</Fields[" + merged + " " + parent + "]>>");
      const CConversion conversion(pdf);
      EXPECT_TRUE(conversion.Succeeded());
      // A kid that no field lists is a field of its own.
      const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
      EXPECT_EQ(fields.GetSize(), key == "FT" ? 2 : 3);
      for (const CObjectPtr& field : fields.Elements()) EXPECT_FALSE(field.Has(key));
    }
  }
  // A field of its own type keeps it, and the kid that it lists.
  Support::CPdfBuilder pdf;
  const std::string page = pdf.Reserve(), parent = pdf.Reserve();
  const std::string kid = pdf.Add("<</Type/Annot/Subtype/Widget/Rect[30 0 50 20]/F 4/Parent " + parent + "/AP<</N " +
                                  pdf.AddStream("/BBox[0 0 20 20]", "0 0 20 20 re f") + ">>>>");
  pdf.Set(parent, "<</T(p)/FT/Tx/Kids[" + kid + "]>>");
  pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[" + kid + "]>>");
  pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
  pdf.AddToCatalog("/AcroForm<</Fields[" + parent + "]>>");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded());
  const CObjectPtr field = conversion.Catalog()["AcroForm"]["Fields"][0];
  EXPECT_TRUE(field["FT"].EqualsName("Tx"));
  EXPECT_EQ(field["Kids"].GetSize(), 1);
}

// A widget that its parent does not list stands alone and takes over what it inherits, passing over a type that is no
// name, which readers pass over too: whether the form lists the widget or only its page does.
TEST(DamagedInput, AWidgetThatStandsAloneTakesNoTypeOfAnotherKind) {
  Support::CPdfBuilder pdf;
  const std::string page = pdf.Reserve();
  const std::string look = "/AP<</N " + pdf.AddStream("/BBox[0 0 20 20]", "0 0 20 20 re f") + ">>";
  const std::string parent = pdf.Add("<</T(p)/FT(Tx)/Kids[]>>");
  const std::string listed =
      pdf.Add("<</Type/Annot/Subtype/Widget/Rect[0 0 20 20]/F 4/T(k)/Parent " + parent + look + "/P " + page + ">>");
  const std::string unlisted =
      pdf.Add("<</Type/Annot/Subtype/Widget/Rect[30 0 50 20]/F 4/T(u)/Parent " + parent + look + "/P " + page + ">>");
  pdf.Set(page,
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[" + listed + " " + unlisted + "]>>");
  pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
  pdf.AddToCatalog("/AcroForm<</Fields[" + listed + "]>>");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  const CObjectPtr annotations = conversion.Page()["Annots"];
  ASSERT_EQ(annotations.GetSize(), 2);
  for (const auto& [annotation, name] : {std::pair{annotations[0], u"p_k"}, std::pair{annotations[1], u"p_u"}}) {
    EXPECT_EQ(annotation["T"].GetText(), name);
    EXPECT_FALSE(annotation.Has("FT"));
  }
}

// A widget that stands alone keeps the alignment, the maximum length and the options that it had from its parent,
// which readers use when they lay its value out again or offer its choices, and a value too long for a string is cut
// as the field's own is; whether the widget is an object of its own or written into its page's Annots.
TEST(DamagedInput, AWidgetThatStandsAloneKeepsWhatItInherits) {
  const std::string longText(40000, 'x');
  const std::pair<std::string, std::vector<std::string_view>> cases[] = {
      {"/FT/Tx/Ff 16777216/V(abc)/Q 2/MaxLen 5", {"Q", "MaxLen"}},
      {"/FT/Ch/Ff 131072/V(b)/Opt[(a)(b)]", {"Opt"}},
      {"/FT/Btn/V/On/Opt[(Ja)]", {"Opt"}},
      {"/FT/Tx/V(" + longText + ")/DV(" + longText + ")", {"V", "DV"}},
  };
  for (const auto& [entries, keys] : cases) {
    for (const bool isDirect : {false, true}) {
      SCOPED_TRACE(entries.substr(0, 40) + (isDirect ? ", written into its page" : ""));
      Support::CPdfBuilder pdf;
      const std::string page = pdf.Reserve();
      const std::string look = "/AP<</N " + pdf.AddStream("/BBox[0 0 20 20]", "0 0 20 20 re f") + ">>";
      const std::string states = "/AS/On/AP<</N<</On " + pdf.AddStream("/BBox[0 0 20 20]", "0 0 20 20 re f") + ">>>>";
      const std::string parent = pdf.Add("<</T(p)" + entries + "/Kids[]>>");
      const std::string entriesOfWidget = "<</Type/Annot/Subtype/Widget/Rect[0 0 20 20]/F 4/T(u)/Parent " + parent +
                                          (entries.starts_with("/FT/Btn") ? states : look) + "/P " + page + ">>";
      const std::string widget = isDirect ? entriesOfWidget : pdf.Add(entriesOfWidget);
      pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[" + widget + "]>>");
      pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
      pdf.AddToCatalog("/AcroForm<</Fields[" + parent + "]>>");
      const CConversion conversion(pdf);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr copy = conversion.Page()["Annots"][0];
      EXPECT_EQ(copy["T"].GetText(), u"p_u");
      for (const std::string_view key : keys) {
        EXPECT_EQ(SyntaxOf(copy[key]), SyntaxOf(conversion.Catalog()["AcroForm"]["Fields"][0][key])) << key;
        EXPECT_TRUE(copy.Has(key)) << key;
      }
    }
  }
}

// A field that lists a widget whose Parent does not list it becomes the widget's Parent, a type of another kind is left
// out so that the one above holds, and a widget that stands alone takes its type from its parents: its appearance is a
// dictionary of states exactly where the output makes it a button, where either way the output failed its analysis
// and veraPDF's test of a button's appearance.
TEST(DamagedInput, AWidgetWhoseFieldTheOutputMendsHasTheAppearanceOfItsType) {
  // Objects 1 to 3 are fields, W the widget; the form lists 1 and, where it is no kid of 1, 3.
  const struct {
    std::string_view name;
    std::string first, third, parent;
    bool isButton;
  } cases[] = {
      {"a button lists a widget without Parent", "/FT/Btn/Kids[W]", "/FT/Tx/Kids[]", "", true},
      {"a button lists a widget whose Parent is a text field", "/FT/Btn/Kids[W]", "/FT/Tx/Kids[]", "3", true},
      {"a text field lists a widget whose Parent is a button", "/FT/Tx/Kids[W]", "/FT/Btn/Kids[]", "3", false},
      {"a button lies above a type that is a string", "/FT/Btn/Kids[2]", "/FT/Tx/Kids[]", "2", true},
      {"a widget stands alone below a type that is a string", "/FT/Btn/Kids[]", "/FT/Tx/Kids[]", "4", true},
  };
  for (const auto& test : cases) {
    for (const bool hasStates : {false, true}) {
      SCOPED_TRACE(std::string(test.name) + (hasStates ? ", states" : ", a stream"));
      Support::CPdfBuilder pdf;
      const std::string page = pdf.Reserve(), widget = pdf.Reserve();
      const std::string fields[] = {pdf.Reserve(), pdf.Reserve(), pdf.Reserve(), pdf.Reserve()};
      const auto objects = [&](std::string entries) {
        for (const auto& [name, object] :
             {std::pair{"W", widget}, {"1", fields[0]}, {"2", fields[1]}, {"3", fields[2]}, {"4", fields[3]}}) {
          for (size_t at; (at = entries.find(std::string("[") + name + "]")) != std::string::npos;) {
            entries.replace(at + 1, 1, object);
          }
        }
        return entries;
      };
      pdf.Set(fields[0], "<</T(f)" + objects(test.first) + ">>");
      pdf.Set(fields[1], "<</T(p)/FT(Btn)/Parent " + fields[0] + "/Kids[" + widget + "]>>");
      pdf.Set(fields[2], "<</T(o)" + objects(test.third) + ">>");
      pdf.Set(fields[3], "<</T(q)/FT(Btn)/Parent " + fields[0] + "/Kids[]>>");
      const std::string on = pdf.AddStream("/BBox[0 0 20 20]", "0 0 1 rg 2 2 16 16 re f");
      const std::string look = hasStates ? "<</On " + on + "/Off " + pdf.AddStream("/BBox[0 0 20 20]", "") + ">>" : on;
      const std::string parent = test.parent.empty() ? "" : "/Parent " + fields[test.parent[0] - '1'];
      pdf.Set(widget,
              "<</Type/Annot/Subtype/Widget/Rect[0 0 20 20]/F 4/AS/On/P " + page + parent + "/AP<</N " + look + ">>>>");
      pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[" + widget + "]>>");
      pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
      pdf.AddToCatalog("/AcroForm<</Fields[" + fields[0] + " " + fields[2] + "]>>");
      const CConversion conversion(pdf);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      EXPECT_EQ(conversion.Page()["Annots"][0]["AP"]["N"].IsStream(), !test.isButton);
    }
  }
}

// A widget written into its page's Annots is an object that no field can list among its Kids: it stands alone and takes
// from its Parent, which the output leaves out, the type, flags and value that readers inherit from there, so that a
// check box keeps its states and a text field its value.
TEST(DamagedInput, AWidgetWrittenIntoItsPageStandsAloneWithWhatItInherits) {
  const struct {
    std::string_view name;
    std::string field, appearance;
    bool isButton;
  } cases[] = {
      {"check box", "/FT/Btn/V/On", "<</On ON/Off OFF>>", true},
      {"text field", "/FT/Tx/V(typed)/DA(/Helv 8 Tf 0 g)", "ON", false},
  };
  for (const auto& test : cases) {
    for (const bool listsAnother : {false, true}) {
      SCOPED_TRACE(std::string(test.name) + (listsAnother ? ", its field lists another widget" : ""));
      Support::CPdfBuilder pdf;
      const std::string page = pdf.Reserve(), field = pdf.Reserve();
      std::string appearance = test.appearance;
      const auto place = [&](std::string_view name, const std::string& stream) {
        appearance.replace(appearance.find(name), name.size(), stream);
      };
      place("ON", pdf.AddStream("/BBox[0 0 20 20]", "0 0 1 rg 2 2 16 16 re f"));
      if (test.isButton) place("OFF", pdf.AddStream("/BBox[0 0 20 20]", ""));
      const std::string widgetEntries =
          "/Type/Annot/Subtype/Widget/F 4/P " + page + "/Parent " + field + "/AS/On/AP<</N " + appearance + ">>";
      const std::string other = listsAnother ? pdf.Add("<<" + widgetEntries + "/Rect[40 0 60 20]>>") : "";
      pdf.Set(field, "<</T(f)" + test.field + "/Kids[" + other + "]>>");
      pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[<<" + widgetEntries +
                        "/Rect[0 0 20 20]>>" + other + "]>>");
      pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
      pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");
      const CConversion conversion(pdf);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr copy = conversion.Page()["Annots"][0];
      EXPECT_FALSE(copy.Has("Parent"));
      EXPECT_EQ(copy["FT"].GetName(), std::string_view(test.isButton ? "Btn" : "Tx"));
      EXPECT_EQ(copy["AP"]["N"].IsStream(), !test.isButton);
      EXPECT_EQ(copy["T"].GetText(), u"f");
    }
  }
}

// A widget without Parent that two fields list goes to the first, and its appearance is that of a kid of it, where both
// listed it and the output failed its analysis: the Parent of a kid names the field that lists it.
TEST(DamagedInput, AWidgetThatTwoFieldsListWithoutItsParentGoesToTheFirst) {
  for (const bool isButtonFirst : {true, false}) {
    SCOPED_TRACE(isButtonFirst);
    Support::CPdfBuilder pdf;
    const std::string page = pdf.Reserve(), widget = pdf.Reserve();
    const std::string button = pdf.Add("<</T(b)/FT/Btn/Kids[" + widget + "]>>");
    const std::string text = pdf.Add("<</T(t)/FT/Tx/Kids[" + widget + "]>>");
    pdf.Set(widget, "<</Type/Annot/Subtype/Widget/Rect[0 0 20 20]/F 4/AS/On/P " + page + "/AP<</N " +
                        pdf.AddStream("/BBox[0 0 20 20]", "0 0 1 rg 2 2 16 16 re f") + ">>>>");
    pdf.Set(page, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<<>>/Annots[" + widget + "]>>");
    pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
    pdf.AddToCatalog("/AcroForm<</Fields[" + (isButtonFirst ? button + " " + text : text + " " + button) + "]>>");
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
    const CObjectPtr copy = conversion.Page()["Annots"][0];
    EXPECT_TRUE(copy["Parent"] == fields[0]);
    EXPECT_EQ(fields[0]["Kids"].GetSize(), 1);
    EXPECT_EQ(fields[1]["Kids"].GetSize(), 0);
    EXPECT_EQ(copy["AP"]["N"].IsStream(), !isButtonFirst);
  }
}

// The form's default resources, appearance and alignment are a dictionary, a string and an integer; readers pass over
// a value of another kind, and a sound one is kept.
TEST(DamagedInput, FormDefaultsOfAnotherKindAreLeftOut) {
  const CDamagedEntry cases[] = {{"DR", {"/Helv", "7", "[<<>>]", "(x)"}, "<</Font<<>>>>"},
                                 {"DA", {"/Helv", "7", "<<>>", "[(x)]"}, "(/Helv 0 Tf 0 g)"},
                                 {"Q", {"/Left", "(1)", "1.5", "<<>>"}, "2"}};
  for (const auto& [key, damaged, sound] : cases) {
    for (const std::string& value : damaged) {
      SCOPED_TRACE(key + ' ' + value);
      Support::CPdfBuilder pdf = OnePage();
      pdf.AddToCatalog("/AcroForm<</Fields[]/" + key + ' ' + value + ">>");
      const CConversion conversion(pdf);
      EXPECT_TRUE(conversion.Succeeded());
      EXPECT_FALSE(conversion.Catalog()["AcroForm"].Has(key));
    }
    Support::CPdfBuilder pdf = OnePage();
    pdf.AddToCatalog("/AcroForm<</Fields[]/" + key + ' ' + sound + ">>");
    EXPECT_TRUE(CConversion(pdf).Catalog()["AcroForm"].Has(key)) << key;
  }
}

// A stale number may make them a stream, such as an image that the page draws, which stays an image there.
TEST(DamagedInput, FormDefaultsThatAreAStreamAreLeftOut) {
  for (const bool isDrawn : {true, false}) {
    SCOPED_TRACE(isDrawn);
    Support::CPdfBuilder pdf;
    const std::string image = pdf.AddStream(
        "/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray", "\x10\xf0"s);
    pdf.AddPage(isDrawn ? "q 50 0 0 50 20 20 cm /I Do Q" : "0 0 9 9 re S", "/XObject<</I " + image + ">>");
    pdf.AddToCatalog("/AcroForm<</Fields[]/DR " + image + ">>");
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_FALSE(conversion.Catalog()["AcroForm"].Has("DR"));
    if (isDrawn) {
      EXPECT_TRUE(conversion.Page()["Resources"]["XObject"]["I"]["Subtype"].EqualsName("Image"));
    }
  }
}

// A writer that renumbers the objects of the files it merges may leave the form entry naming whatever object now has
// the old number: a graphics state, with or without its Type, an image, a font program, a content stream or the page
// tree. None is a form; each stays what it is where the page uses it, and the output has no form.
TEST(DamagedInput, FormEntryThatNamesAnObjectOfAnotherKindIsLeftOut) {
  for (const std::string kind : {"state", "untyped state", "image", "font program", "content", "page tree"}) {
    SCOPED_TRACE(kind);
    Support::CPdfBuilder pdf;
    const std::map<std::string, std::string> objects = {
        {"state", pdf.Add("<</Type/ExtGState/LW 3>>")},
        {"untyped state", pdf.Add("<</LW 2/ca 1>>")},
        {"image", pdf.AddStream("/Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8/ColorSpace/DeviceGray",
                                "\x10\xf0"s)},
        {"font program", pdf.AddStream("/Subtype/Type1C", "not a form")},
        {"content", pdf.AddStream("", "/G gs /H gs 0 0 9 9 re S q 50 0 0 50 20 20 cm /I Do Q")},
        {"page tree", "2 0 R"}};
    const std::string page = pdf.Add("<</Type/Page/Parent 2 0 R/MediaBox[0 0 99 99]/Contents " + objects.at("content") +
                                     "/Resources<</ExtGState<</G " + objects.at("state") + "/H " +
                                     objects.at("untyped state") + ">>/XObject<</I " + objects.at("image") + ">>>>>>");
    pdf.Set("2 0 R", "<</Type/Pages/Kids[" + page + "]/Count 1>>");
    pdf.AddToCatalog("/AcroForm " + objects.at(kind));
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_FALSE(conversion.Catalog().Has("AcroForm"));
    const CObjectPtr resources = conversion.Page()["Resources"];
    EXPECT_FALSE(resources["ExtGState"]["G"].Has("Fields"));
    EXPECT_FALSE(resources["ExtGState"]["H"].Has("Fields"));
    EXPECT_EQ(resources["ExtGState"]["G"]["LW"].GetIntegerValue(), 3);
    EXPECT_EQ(resources["ExtGState"]["H"]["LW"].GetIntegerValue(), 2);
    EXPECT_TRUE(resources["XObject"]["I"]["Subtype"].EqualsName("Image"));
  }
}

// The fields of its widgets are gathered into a form of their own, which the page's graphics state does not become.
TEST(DamagedInput, WidgetsGetAFormOfTheirOwnWhereTheFormEntryNamesAGraphicsState) {
  Support::CPdfBuilder pdf;
  const std::string state = pdf.Add("<</LW 2/ca 1>>");
  const std::string widget = pdf.Add("<</Type/Annot/Subtype/Widget/FT/Tx/T(a)/Rect[10 10 40 30]/F 4>>");
  pdf.AddPage("/G gs 0 0 9 9 re S", "/ExtGState<</G " + state + ">>", "/Annots[" + widget + "]");
  pdf.AddToCatalog("/AcroForm " + state);
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
  ASSERT_EQ(fields.GetSize(), 1);
  EXPECT_EQ(fields[0], conversion.Page()["Annots"][0]);
  EXPECT_FALSE(conversion.Catalog()["AcroForm"].Has("LW"));
  const CObjectPtr copied = conversion.Page()["Resources"]["ExtGState"]["G"];
  EXPECT_EQ(copied["LW"].GetIntegerValue(), 2);
  EXPECT_FALSE(copied.Has("Fields"));
}

// A form that lists its fields stays the form, with its own entries, also where a page names it before.
TEST(DamagedInput, FormThatAPageNamesStaysTheForm) {
  Support::CPdfBuilder pdf;
  const std::string widget = pdf.Add("<</Type/Annot/Subtype/Widget/FT/Tx/T(a)/Rect[10 10 40 30]/F 4>>");
  const std::string form = pdf.Add("<</Fields[" + widget + "]/DA(/Cour 9 Tf 0 g)>>");
  pdf.AddPage("/G gs 0 0 9 9 re S", "/ExtGState<</G " + form + ">>", "/Annots[" + widget + "]");
  pdf.AddToCatalog("/AcroForm " + form);
  const CConversion conversion(pdf);
  EXPECT_EQ(conversion.Catalog()["AcroForm"]["DA"].GetText(), u"/Cour 9 Tf 0 g") << conversion.Log();
  EXPECT_EQ(conversion.Catalog()["AcroForm"]["Fields"].GetSize(), 1);
}

TEST(DamagedInput, InlineImageLosesAnUnknownIntent) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("BI /W 1/H 1/BPC 8/CS/G/Intent/Custom ID x EI");
  EXPECT_TRUE(CConversion(pdf).Succeeded());
}

TEST(DamagedInput, DirectOutlineRootBecomesTheParentOfItsItems) {
  Support::CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/Outlines<</First " + pdf.Add("<</Title(One)>>") + ">>");
  const CConversion conversion(pdf);
  ASSERT_TRUE(conversion.Succeeded());
  const CObjectPtr root = conversion.Catalog()["Outlines"];
  EXPECT_EQ(root["First"]["Parent"], root);
  EXPECT_EQ(root["Last"]["Title"].GetText(), u"One");
}

TEST(DamagedInput, NoOutlineRootIsMadeForADocumentWithoutOne) {
  for (const char* catalogEntries : {"", "/Outlines null", "/Outlines 5"}) {
    const CConversion conversion(OnePage({}, catalogEntries));
    ASSERT_TRUE(conversion.Succeeded()) << catalogEntries;
    EXPECT_FALSE(conversion.Catalog().Has("Outlines")) << catalogEntries;
  }
}

// PDF/A-1 holds reals to 32767 and integers to 32 bits: a step beyond the reals is written as the nearest integer,
// one beyond the integers is clipped, and either move is reported; an integer stays.
TEST(DamagedInput, PatternStepsAreClippedForPart1) {
  for (const auto& [step, written, result] :
       {std::tuple("3000000000", 2147483647.0, ConversionErrors), std::tuple("99999.6", 100000.0, ConversionErrors),
        std::tuple("99999", 99999.0, Success)}) {
    Support::CPdfBuilder pdf;
    const std::string pattern = pdf.AddStream(
        "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 9 9]/XStep " + std::string(step) + "/YStep 20/Resources<<>>",
        "0 g 0 0 9 9 re f");
    pdf.AddPage("/Pattern cs /P scn 0 0 50 50 re f", "/Pattern<</P " + pattern + ">>");
    const CConvertedPage page(pdf, ePDFA1b);
    EXPECT_TRUE(page.Gave(result)) << page.Log();
    EXPECT_EQ(page.Resource("Pattern", "P")["XStep"].GetRealValue(), written);
    EXPECT_EQ(page.Resource("Pattern", "P")["YStep"].GetRealValue(), 20);
  }
}

// Readers draw a form whatever its optional entries say, and pass over one of another kind than its key takes, as a
// FormType other than 1: the entry goes, at every level and in an appearance as on a page, and what the form paints
// stays; a sound one is kept.
TEST(DamagedInput, FormEntriesOfAnotherKindAreLeftOut) {
  const CDamagedEntry cases[] = {{"FormType", {"2", "0", "/One", "(1)"}, "1"},
                                 {"LastModified", {"5", "/D20200101", "[(D:20200101)]"}, "(D:20200101000000Z)"},
                                 {"PieceInfo", {"5", "(x)"}, ""},
                                 {"OC", {"5", "(x)", "/Off"}, ""}};
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [key, damaged, sound] : cases) {
      for (const std::string& value : damaged) {
        SCOPED_TRACE(key + ' ' + value);
        Support::CPdfBuilder pdf;
        const std::string entry = '/' + key + ' ' + value;
        const std::string form =
            pdf.AddStream("/Type/XObject/Subtype/Form" + entry + "/BBox[0 0 50 50]", "0 0 1 rg 0 0 50 50 re f");
        const std::string look =
            pdf.AddStream("/Type/XObject/Subtype/Form" + entry + "/BBox[0 0 20 20]", "1 0 0 rg 0 0 20 20 re f");
        pdf.AddPage("/X Do", "/XObject<</X " + form + ">>",
                    "/Annots[<</Type/Annot/Subtype/Square/Rect[60 60 80 80]/F 4/AP<</N " + look + ">>>>]");
        const CConvertedPage page(pdf, target);
        EXPECT_TRUE(page.Succeeded());
        EXPECT_FALSE(page.Resource("XObject", "X").Has(key));
        EXPECT_FALSE(page.Annotation()["AP"]["N"].Has(key));
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
      }
      if (sound.empty()) continue;
      Support::CPdfBuilder pdf;
      const std::string form =
          pdf.AddStream("/Subtype/Form/" + key + ' ' + sound + "/BBox[0 0 50 50]", "0 0 50 50 re f");
      pdf.AddPage("/X Do", "/XObject<</X " + form + ">>");
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Succeeded());
      EXPECT_TRUE(page.Resource("XObject", "X").Has(key)) << key;
    }
  }
}

// Readers draw an image whatever its ID, OC or SMaskInData say, and pass over one of another kind than its key takes:
// the entry goes and the image stays as it was drawn; a sound one is kept.
TEST(DamagedInput, ImageEntriesOfAnotherKindAreLeftOut) {
  const CDamagedEntry cases[] = {
      {"ID", {"5", "/Id"}, "(abc)"}, {"OC", {"5", "(x)", "/Off"}, ""}, {"SMaskInData", {"(x)", "/One"}, ""}};
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [key, damaged, sound] : cases) {
      std::vector<std::string> values = damaged;
      if (!sound.empty()) values.push_back(sound);
      for (const std::string& value : values) {
        SCOPED_TRACE(key + ' ' + value);
        Support::CPdfBuilder pdf;
        const std::string image =
            pdf.AddStream("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/" +
                              key + ' ' + value,
                          "\x20\xE0");
        pdf.AddPage("q 50 0 0 50 0 0 cm /I Do Q", "/XObject<</I " + image + ">>");
        const CConvertedPage page(pdf, target);
        EXPECT_TRUE(page.Succeeded()) << page.Log();
        EXPECT_EQ(page.Resource("XObject", "I").Has(key), value == sound);
        EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
      }
    }
  }
}

// No reader draws an image, inline or not, without a size, nor takes notice of a name that leads to nothing; kept, they
// would leave the output malformed.
TEST(DamagedInput, WhatNoReaderDrawsIsLeftOut) {
  const std::string drawImage = "q 50 0 0 50 0 0 cm /I Do Q";
  const struct {
    std::string content, imageSize, absent, message;
  } cases[] = {
      {drawImage, "/Width/Height", "Do", "The value of the key Width must be of type integer."},
      {drawImage, "/Width 2", "Do", "The key Height is required but missing."},
      {drawImage, "/Width 2/Height 0", "Do", "The key Height has a value 0 which is prohibited."},
      {drawImage, "/Width 2/Height 0.0", "Do", "The key Height has a value 0 which is prohibited."},
      {"q 50 0 0 50 0 0 cm BI /W/Height/BPC 8/CS/G/F/AHx ID 6162>\nEI Q", "", "BI",
       "The value of the key Width must be of type integer."},
      {"q 50 0 0 50 0 0 cm BI /W 2/BPC 8/CS/G/F/AHx ID 6162>\nEI Q", "", "BI",
       "The key Height is required but missing."},
      {"q 50 0 0 50 0 0 cm BI /Width 2/H -1/BPC 8/CS/G/F/AHx ID 6162>\nEI Q", "", "BI",
       "The key Height has a value -1 which is prohibited."},
      {"/G0 gs", "", "/G0", "The name G0 of a graphics state dictionary resource is unknown."},
      {"/Sh0 sh", "", "/Sh0", ""},
      {"/Pattern cs /P0 scn 10 10 30 30 re f", "", "/P0", "The name P0 of a pattern dictionary resource is unknown."},
  };
  for (const auto& [content, imageSize, absent, message] : cases) {
    SCOPED_TRACE(content + imageSize);
    Support::CPdfBuilder pdf;
    const std::string image =
        imageSize.empty()
            ? ""
            : "/XObject<</I " +
                  pdf.AddStream("/Subtype/Image" + imageSize + "/ColorSpace/DeviceGray/BitsPerComponent 8", "ab") +
                  ">>";
    pdf.AddPage(content + " 0 0 1 rg 60 60 20 20 re f", image);
    const CConvertedPage page(pdf);
    EXPECT_TRUE(page.Gave(message.empty() ? Success : ConversionErrors));
    if (!message.empty()) {
      EXPECT_TRUE(page.Logged("* Corrupt: " + message));
    }
    EXPECT_FALSE(page.Shows(absent));
    EXPECT_TRUE(page.Shows("60 60 20 20 re f"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
  }
}

// A depth between 8 and 16 bits is allowed in no part and is not widened: the image is left out, also where it is a
// soft mask, or inline, with a report, and the output conforms.
TEST(DamagedInput, AnImageOfADepthBetweenEightAndSixteenIsLeftOut) {
  const std::string gray = "/Subtype/Image/ColorSpace/DeviceGray/Width 2/Height 1";
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const std::string depth : {"9", "12", "15"}) {
      const std::string message =
          "* Corrupt: The value of the key BitsPerComponent is " + depth + " but must be 1, 2, 4, 8 or 16.";
      SCOPED_TRACE(depth);
      for (const bool isSoftMask : {false, true}) {
        Support::CPdfBuilder pdf;
        const std::string mask = pdf.AddStream(gray + "/BitsPerComponent " + depth, "\xFF\x80\x00");
        const std::string image = isSoftMask ? pdf.AddStream(gray + "/BitsPerComponent 8/SMask " + mask, "ab") : mask;
        pdf.AddPage("q 50 0 0 50 0 0 cm /I Do Q 0 0 1 rg 60 60 20 20 re f", "/XObject<</I " + image + ">>");
        const CConvertedPage page(pdf, target);
        EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
        EXPECT_TRUE(page.Logged(message)) << page.Log();
        EXPECT_FALSE(page.Shows("Do"));
        EXPECT_TRUE(page.Shows("60 60 20 20 re f"));
      }
      Support::CPdfBuilder pdf;
      pdf.AddPage("q 50 0 0 50 0 0 cm BI /W 2/H 1/BPC " + depth + "/CS/G/F/AHx ID FF8000> EI Q");
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
      EXPECT_TRUE(page.Logged(message)) << page.Log();
      EXPECT_FALSE(page.Shows("BI"));
    }
  }
}

// Nor does any reader draw an image whose depth is that of no samples, where its data have none of their own, nor one
// whose soft mask or stencil mask has no usable size or depth: kept, they would leave the output invalid.
TEST(DamagedInput, AnImageOfNoDepthOrWithAnUnusableSoftMaskIsLeftOut) {
  const std::string drawImage = "q 50 0 0 50 0 0 cm /I Do Q";
  const std::string gray = "/Subtype/Image/ColorSpace/DeviceGray/Width 2/Height 1";
  const struct {
    std::string content, image, mask, absent, message, key = "SMask";
  } cases[] = {
      {drawImage, "/BitsPerComponent -1", "", "Do",
       "The value of the key BitsPerComponent is -1 but must be 1, 2, 4, 8 or 16."},
      {drawImage, "/BitsPerComponent 2147483647/Filter/AHx", "", "Do",
       "The value of the key BitsPerComponent is 2147483647 but must be 1, 2, 4, 8 or 16."},
      {drawImage, "/BitsPerComponent 32/Filter/Bogus", "", "Do",
       "The value of the key BitsPerComponent is 32 but must be 1, 2, 4, 8 or 16."},
      {"q 50 0 0 50 0 0 cm BI /W 2/H 1/BPC 0/CS/G/F/AHx ID 6162>\nEI Q", "", "", "BI",
       "The value of the key BitsPerComponent is 0 but must be 1, 2, 4, 8 or 16."},
      {drawImage, "/BitsPerComponent 8", "/Width/Bogus/Height 1/BitsPerComponent 8", "Do",
       "The value of the key Width must be of type integer."},
      {drawImage, "/BitsPerComponent 8", "/Width 2/BitsPerComponent 8", "Do",
       "The key Height is required but missing."},
      {drawImage, "/BitsPerComponent 8", "/Width 2/Height 1/BitsPerComponent 0", "Do",
       "The value of the key BitsPerComponent is 0 but must be 1, 2, 4, 8 or 16."},
      {drawImage, "/BitsPerComponent 8", "/ImageMask true/Width/Bogus/Height 1", "Do",
       "The value of the key Width must be of type integer.", "Mask"},
      {drawImage, "/BitsPerComponent 8", "/ImageMask true/Width 2", "Do", "The key Height is required but missing.",
       "Mask"},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const auto& [content, image, mask, absent, message, key] : cases) {
      SCOPED_TRACE(content + image + key + mask);
      Support::CPdfBuilder pdf;
      std::string resources;
      if (!image.empty()) {
        const std::string softMask =
            mask.empty() ? ""
                         : "/" + key + " " + pdf.AddStream("/Subtype/Image/ColorSpace/DeviceGray" + mask, "\xFF\x80");
        resources = "/XObject<</I " + pdf.AddStream(gray + image + softMask, "ab") + ">>";
      }
      pdf.AddPage(content + " 0 0 1 rg 60 60 20 20 re f", resources);
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
      EXPECT_TRUE(page.Logged("* Corrupt: " + message)) << page.Log();
      EXPECT_FALSE(page.Shows(absent));
      EXPECT_TRUE(page.Shows("60 60 20 20 re f"));
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
    }
  }
  // A sound soft mask is kept, and so is the image.
  Support::CPdfBuilder pdf;
  const std::string softMask =
      pdf.AddStream("/Subtype/Image/ColorSpace/DeviceGray/Width 2/Height 1/BitsPerComponent 8", "\xFF\x80");
  const std::string image = pdf.AddStream(gray + "/BitsPerComponent 8/SMask " + softMask, "ab");
  const std::string stencil = pdf.AddStream("/Subtype/Image/ImageMask true/Width 2/Height 1", "\x80");
  const std::string masked = pdf.AddStream(gray + "/BitsPerComponent 8/Mask " + stencil, "ab");
  pdf.AddPage(drawImage + " /J Do", "/XObject<</I " + image + "/J " + masked + ">>");
  const CConvertedPage page(pdf);
  EXPECT_TRUE(page.Gave(Success)) << page.Log();
  EXPECT_TRUE(page.Resource("XObject", "I")["SMask"].IsStream());
  EXPECT_TRUE(page.Resource("XObject", "J")["Mask"].IsStream());
}

// An image whose samples fall short of a size too large to pad them to is drawn by no reader either (some refuse the
// page, others draw nothing of it), and is left out and reported; one that can be padded is kept.
TEST(DamagedInput, AnImageTooLargeForItsShortSamplesIsLeftOut) {
  const struct {
    std::string size, message;
  } cases[] = {
      {"/Width 2147483647/Height 1",
       "The image's sample stream's computed length 2147483647 is different to the actual length 2."},
      {"/Width 1000/Height 1000000",
       "The image's sample stream's computed length 1000000000 is different to the actual length 2."},
      {"/Width 2/Height 2", ""},
  };
  for (const auto& [size, message] : cases) {
    SCOPED_TRACE(size);
    Support::CPdfBuilder pdf;
    const std::string image =
        pdf.AddStream("/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8" + size + "/Filter/AHx", "2040>");
    pdf.AddPage("q 50 0 0 50 0 0 cm /I Do Q 0 0 1 rg 60 60 20 20 re f", "/XObject<</I " + image + ">>");
    const CConvertedPage page(pdf);
    EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
    EXPECT_TRUE(page.Shows("60 60 20 20 re f"));
    if (message.empty()) {
      EXPECT_TRUE(page.Shows("Do"));
      continue;
    }
    EXPECT_TRUE(page.Logged("* Corrupt: " + message)) << page.Log();
    EXPECT_FALSE(page.Shows("Do"));
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
  }
  // So is an inline image.
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    Support::CPdfBuilder pdf;
    pdf.AddPage("q 50 0 0 50 0 0 cm BI /W 1000000/H 1000/BPC 8/CS/G/F/AHx ID 2040>\nEI Q 0 0 1 rg 60 60 20 20 re f");
    const CConvertedPage page(pdf, target);
    EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
    EXPECT_TRUE(
        page.Logged("* Corrupt: The image's sample stream's computed length 1000000000 is different to the "
                    "actual length 2."))
        << page.Log();
    EXPECT_FALSE(page.Shows("BI"));
    EXPECT_TRUE(page.Shows("60 60 20 20 re f"));
  }
}

// A soft mask or stencil mask whose samples fall short of a size too large to pad them to can neither be padded nor be
// kept short, which the analysis of the output refuses: the image goes without it, as poppler draws it (MuPDF refuses
// the page).
TEST(DamagedInput, AMaskTooLargeForItsShortSamplesIsLeftOut) {
  const std::string message =
      "* Corrupt: The image's sample stream's computed length 1000000000 is different to the actual length 2.";
  for (const std::string key : {"SMask", "Mask"}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(key);
      Support::CPdfBuilder pdf;
      const std::string entries = key == "Mask" ? "/ImageMask true/Width 8000000/Height 1000"
                                                : "/ColorSpace/DeviceGray/BitsPerComponent 8/Width 1000000/Height 1000";
      const std::string mask = pdf.AddStream("/Subtype/Image" + entries, "\xFF\x80");
      const std::string image = pdf.AddStream(
          "/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8/Width 2/Height 1/" + key + " " + mask, "ab");
      pdf.AddPage("q 50 0 0 50 0 0 cm /I Do Q", "/XObject<</I " + image + ">>");
      const CConvertedPage page(pdf, target);
      EXPECT_TRUE(page.Gave(ConversionErrors)) << page.Log();
      EXPECT_TRUE(page.Shows("Do"));
      EXPECT_FALSE(page.Resource("XObject", "I")[key]) << page.Log();
      if (target == ePDFA2b || key == "Mask") {
        EXPECT_TRUE(page.Logged(message)) << page.Log();
      }
    }
  }
}

// Readers take the size of an image given as a whole real number, and the copy writes that integer. They differ on one
// with a fraction (poppler cuts it off, MuPDF rounds it), so such an image is left out and reported.
TEST(DamagedInput, AnImageSizedByWholeRealNumbersIsDrawn) {
  for (const bool isWhole : {true, false}) {
    SCOPED_TRACE(isWhole);
    Support::CPdfBuilder pdf;
    const std::string size = isWhole ? "/Width 2.0/Height 1.0" : "/Width 2.4/Height 1";
    const std::string image =
        pdf.AddStream("/Subtype/Image" + size + "/ColorSpace/DeviceGray/BitsPerComponent 8", "\x20\xE0");
    pdf.AddPage("q 50 0 0 50 10 10 cm /I Do Q", "/XObject<</I " + image + ">>");
    const CConvertedPage page(pdf);
    if (!isWhole) {
      EXPECT_TRUE(page.Logged("* Corrupt: The value of the key Width must be of type integer."));
      EXPECT_FALSE(page.Shows("Do"));
      continue;
    }
    EXPECT_TRUE(page.Gave(Success)) << page.Log();
    const CObjectPtr drawn = page.Resource("XObject", "I");
    EXPECT_TRUE(drawn["Width"].IsInteger() && drawn["Width"].GetIntegerValue() == 2);
    EXPECT_TRUE(drawn["Height"].IsInteger() && drawn["Height"].GetIntegerValue() == 1);
    EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(pdf.Build()), page.Render()));
  }
}

// JPEG data that lack only their end-of-image marker are drawn whole, as the data with the marker are, and the image is
// written with every row; data cut short within their scan are reported, and only the rows that arrived are kept.
TEST(DamagedInput, AJpegImageThatLacksOnlyItsEndMarkerKeepsEveryRow) {
  std::string pixels;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) pixels += {static_cast<char>(x * 3), static_cast<char>(y * 4), '\x60'};
  }
  const std::string jpeg = Support::OutputOf("cjpeg", "P6 64 48 255\n" + pixels);
  const auto build = [](std::string_view data) {
    Support::CPdfBuilder pdf;
    const std::string image = pdf.AddStream(
        "/Subtype/Image/Width 64/Height 48/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/DCTDecode", data);
    pdf.AddPage("q 64 0 0 48 10 10 cm /I Do Q", "/XObject<</I " + image + ">>");
    return pdf;
  };
  const Support::PageImage whole = Support::RenderWithPoppler(build(jpeg).Build());
  for (const TPDFCompliance level : {ePDFA2b, ePDFA1b}) {
    SCOPED_TRACE(static_cast<int>(level));
    const CConvertedPage lacking(build(jpeg.substr(0, jpeg.size() - 2)), level);
    EXPECT_TRUE(lacking.Gave(Success)) << lacking.Log();
    EXPECT_TRUE(Support::LookAlike(whole, lacking.Render()));

    const CConvertedPage cut(build(jpeg.substr(0, jpeg.size() * 2 / 3)), level);
    EXPECT_TRUE(cut.Logged("* Corrupt: The image's sample stream's computed length 9216 is different")) << cut.Log();
    EXPECT_FALSE(Support::LookAlike(whole, cut.Render()));
  }
}

// A tiling pattern that lacks entries, or has them of another kind, is painted as readers assume them. A step is
// assumed by poppler only, as MuPDF paints nothing with the pattern, which is reported as damage. Some readers draw a
// form without a box whole, others not at all; the box that it gets cuts off nothing.
TEST(DamagedInput, ResourcesGetTheRequiredEntriesThatReadersAssume) {
  using TRender = Support::PageImage (*)(std::string_view, int, int);
  const struct {
    std::string category, entries, content;
    std::vector<std::pair<std::string, std::vector<double>>> completed;
    TRender judge;
    const char* logged = nullptr;
  } cases[] = {
      {"Pattern",
       "/PatternType 1/BBox[0 0 9 6]/YStep 20",
       "/Pattern cs /R scn 10 10 90 90 re f",
       {{"PaintType", {1}}, {"TilingType", {1}}, {"XStep", {9}}, {"YStep", {20}}},
       Support::RenderWithPoppler,
       "* Corrupt: The key XStep is required but missing."},
      // A tile without area, which paints nothing at any step.
      {"Pattern",
       "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 9 0]",
       "/Pattern cs /R scn 10 10 90 90 re f",
       {{"XStep", {9}}, {"YStep", {1}}},
       Support::RenderWithMuPdf,
       "* Corrupt: The key XStep is required but missing."},
      {"Pattern",
       "/PatternType 1/BBox[0 0 9 6]/XStep 9/YStep 20",
       "/Pattern cs /R scn 10 10 90 90 re f",
       {{"PaintType", {1}}, {"TilingType", {1}}},
       Support::RenderWithMuPdf},
      // Entries of another kind than a number, which readers take as missing.
      {"Pattern",
       "/PatternType 1/PaintType/Colored/TilingType 1/BBox[0 0 9 6]/XStep(9)/YStep 20",
       "/Pattern cs /R scn 10 10 90 90 re f",
       {{"PaintType", {1}}, {"XStep", {9}}, {"YStep", {20}}},
       Support::RenderWithPoppler,
       "* Corrupt: The value of the key XStep must be of type number."},
      {"XObject",
       "/Subtype/Form",
       "1 0 0 1 50 50 cm /R Do",
       {{"BBox", {-32767, -32767, 32767, 32767}}},
       Support::RenderWithMuPdf},
  };
  for (const auto& [category, entries, content, completed, judge, logged] : cases) {
    SCOPED_TRACE(entries);
    Support::CPdfBuilder pdf;
    const std::string resource = pdf.AddStream(entries, "1 0 0 rg 0 0 9 6 re f");
    pdf.AddPage(content, "/" + category + "<</R " + resource + ">>");
    const CConvertedPage page(pdf);
    if (logged) {
      ASSERT_TRUE(page.Gave(ConversionErrors)) << page.Log();
      EXPECT_TRUE(page.Logged(logged)) << page.Log();
    } else {
      ASSERT_TRUE(page.Succeeded()) << page.Log();
    }
    EXPECT_TRUE(Support::LookAlike(judge(pdf.Build(), 1, 72), page.Render()));
    for (const auto& [key, values] : completed) {
      const CObjectPtr value = page.Resource(category, "R")[key];
      EXPECT_EQ(value.IsArray() ? value.GetRealValues() : std::vector{value.GetRealValue()}, values) << key;
    }
  }
}

// A transparency group without a box is drawn by no reader, so the output leaves it out and reports the damage, where
// the box that a plain form gets would show what the input never showed. The group beside it, with a box, stays. A box
// that is no array is named as such, also where a form that the page draws draws the group.
TEST(DamagedInput, TransparencyGroupWithoutBoxIsNotDrawn) {
  const struct {
    const char* box;
    bool isNested;
    const char* logged;
  } cases[] = {
      {"", false, "* Corrupt: The key BBox is required but missing."},
      {"/BBox/Box", false, "* Corrupt: The value of the key BBox must be of type array."},
      {"", true, "* Corrupt: The key BBox is required but missing."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.box) + (test.isNested ? " nested" : ""));
    Support::CPdfBuilder pdf;
    std::string unboxed =
        pdf.AddStream(std::string("/Subtype/Form/Group<</S/Transparency>>") + test.box, "0 0 1 rg 10 10 40 40 re f");
    if (test.isNested) {
      unboxed = pdf.AddStream("/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</I " + unboxed + ">>>>", "/I Do");
    }
    const std::string boxed =
        pdf.AddStream("/Subtype/Form/BBox[0 0 100 100]/Group<</S/Transparency>>", "1 0 0 rg 60 60 30 30 re f");
    pdf.AddPage("/U Do /B Do", "/XObject<</U " + unboxed + "/B " + boxed + ">>");
    const CConvertedPage page(pdf);
    ASSERT_TRUE(page.Gave(TConversionResult::ConversionErrors));
    EXPECT_TRUE(page.Logged(test.logged));
    for (const auto render : {Support::RenderWithPoppler, Support::RenderWithMuPdf}) {
      EXPECT_TRUE(Support::LookAlike(render(pdf.Build(), 1, 72), page.Render()));
    }
  }
}

}  // namespace
}  // namespace PDF
