// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <unordered_set>
#include <vector>

#include "converter/conversion_fixture.h"
#include "converter/graphics_fixture.h"
#include "pdf/objects/inherited_value.h"

namespace PDF {
namespace {

using enum TConversionResult;
using Support::CPdfBuilder;

std::string Compact(const CObjectPtr& object) { return WithoutBlanks(SyntaxOf(object)); }

// Returns the first of `length` objects; `link` makes each from the reference to the next.
std::string AddChain(CPdfBuilder& pdf, int length, const std::function<std::string(const std::string&)>& link) {
  std::string next = "null";
  for (int i = 0; i < length; ++i) next = pdf.Add(link(next));
  return next;
}

int CountChain(CObjectPtr object, std::string_view key) {
  int length = 0;
  for (; object.IsDictionary(); object = object[key]) ++length;
  return length;
}

std::string Xmp(const std::string& properties, const std::string& headerAttributes = {}) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'" + headerAttributes +
         "?><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
         " xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:x='urn:x/'>" +
         properties + "</rdf:Description></rdf:RDF><?xpacket end='w'?>";
}

TEST(DocumentCopy, LongChainsAreCopiedWhole) {
  constexpr int kLength = 20000;
  CPdfBuilder pdf;
  const std::string replies = AddChain(
      pdf, kLength, [](const std::string& next) { return "<</Subtype/Link/F 4/Rect[0 0 0 0]/IRT " + next + ">>"; });
  pdf.AddPage({}, {}, "/Annots[" + replies + "]");
  pdf.AddToCatalog("/Private " + AddChain(pdf, kLength, [](const std::string& next) { return "<</N " + next + ">>"; }));

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_EQ(CountChain(conversion.Catalog()["Private"], "N"), kLength);
  EXPECT_EQ(CountChain(conversion.Page()["Annots"][0], "IRT"), kLength);
}

TEST(DocumentCopy, EndlessNestingIsCutAndReported) {
  CPdfBuilder pdf;
  const std::string pattern = AddChain(pdf, 3000, [](const std::string& next) {
    return CPdfBuilder::Stream(
        "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 9 9]/XStep 9/YStep 9/Resources<</Pattern<</P " + next +
            ">>>>",
        "/Pattern cs/P scn 0 0 9 9 re f");
  });
  pdf.AddPage("/Pattern cs/P scn 0 0 9 9 re f", "/Pattern<</P " + pattern + ">>");
  // Where the analysis stops following the cells, so that the output conforms.
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Gave(TConversionResult::ConversionErrors));
  EXPECT_TRUE(conversion.Logged("* Corrupt: The analysis has been stopped."));
}

// The dictionary at the bound keeps its own entries, so that the last action of the chain is one that names its type
// rather than an empty dictionary that the output's analysis and other validators take for an action of none.
TEST(DocumentCopy, NestingIsCutBelowTheDictionaryAtTheBound) {
  std::string action = "<</S/Named/N/NextPage>>";
  for (int i = 0; i < 3000; ++i) action = "<</S/Named/N/NextPage/Next " + action + ">>";
  const CConversion conversion(OnePage("/Annots[<</Subtype/Link/F 4/Rect[0 0 9 9]/A " + action + ">>]"));
  EXPECT_TRUE(conversion.Gave(TConversionResult::ConversionErrors));
  EXPECT_TRUE(conversion.Logged("* Corrupt: Remove objects that are nested too deeply."));
  CObjectPtr last = conversion.Page()["Annots"][0]["A"];
  const int length = CountChain(last, "Next");
  ASSERT_GT(length, 100);
  while (last["Next"].IsDictionary()) last = last["Next"];
  EXPECT_EQ(last["S"].GetName(), "Named");
  EXPECT_EQ(last["N"].GetName(), "NextPage");
}

TEST(DocumentCopy, ReferencesLeadToOneCopyOrToNothing) {
  CPdfBuilder pdf = OnePage();
  const std::string stream = pdf.AddStream("/F(x)/FFilter/LZWDecode", "data"), loop = pdf.Reserve();
  pdf.Set(loop, pdf.Add(loop));
  const std::string script = pdf.Add("<</S/JavaScript/JS(1)>>");
  pdf.AddToCatalog("/Alias " + pdf.Add(stream) + "/Stream " + stream + "/Loop " + loop + "/Self 1 0 R/OpenAction " +
                   script + "/Script " + script);

  const CConversion conversion(pdf);
  const CObjectPtr& catalog = conversion.Catalog();
  EXPECT_TRUE(conversion.Logged("Remove external stream data reference."));
  EXPECT_EQ(catalog["Alias"], catalog["Stream"]);
  EXPECT_EQ(Support::Text(catalog["Stream"].GetDecodedData().value()), "data");
  EXPECT_FALSE(catalog["Stream"].Has("F") || catalog["Stream"].Has("FFilter"));
  EXPECT_EQ(catalog["Self"], catalog);
  EXPECT_FALSE(catalog.Has("Loop") || catalog.Has("OpenAction") || catalog.Has("Script"));
}

// Readers that follow F draw the file's data, not the bytes that the output keeps; content written anew says so too.
TEST(DocumentCopy, ContentWithDataInAnotherFileIsReportedAsDifferent) {
  const std::string type3 =
      "/Font<</T<</Type/Font/Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[.1 0 0 .1 0 0]/FirstChar 97/LastChar 98"
      "/Widths[9 9]/Encoding<</Differences[97/a/b]>>/CharProcs<</a ";
  const std::string glyph = "9 0 0 0 9 9 d1 0 0 9 9 re f";
  const std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF"
      " xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
      " xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>In the stream"
      "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  const struct {
    std::string_view what;
    std::function<void(CPdfBuilder&)> build;
    bool isReported;
    TPDFCompliance target = ePDFA2b;
  } cases[] = {
      {"page content",
       [](CPdfBuilder& pdf) {
         pdf.Set(pdf.AddPage(), "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<<>>/Contents " +
                                    pdf.AddStream("/F(/x/y.dat)", "0 0 9 9 re f") + ">>");
       },
       true},
      {"one of the page's contents",
       [](CPdfBuilder& pdf) {
         pdf.Set(pdf.AddPage(), "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<<>>/Contents[" +
                                    pdf.AddStream({}, "0 g") + " " +
                                    pdf.AddStream("/F<</F(y.dat)>>/FFilter/FlateDecode", "0 0 9 9 re f") + "]>>");
       },
       true},
      {"content of an array in the page's contents",
       [](CPdfBuilder& pdf) {
         pdf.Set(pdf.AddPage(), "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<<>>/Contents[" +
                                    pdf.AddStream({}, "0 g") + "[" + pdf.AddStream("/F(y.dat)", "0 0 9 9 re f") +
                                    "]]>>");
       },
       true},
      {"soft mask made a mask at PDF/A-1",
       [](CPdfBuilder& pdf) {
         const std::string mask =
             pdf.AddStream("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/F(y.dat)", "\x80");
         const std::string image = pdf.AddStream(
             "/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/SMask " + mask, "\x40");
         pdf.AddPage("9 0 0 9 0 0 cm /I Do", "/XObject<</I " + image + ">>");
       },
       true, ePDFA1b},
      {"shown glyph",
       [&](CPdfBuilder& pdf) {
         pdf.AddPage("BT /T 1 Tf (a) Tj ET", type3 + pdf.AddStream("/F(y.dat)", glyph) + ">>>>>>");
       },
       true},
      {"glyph not shown",
       [&](CPdfBuilder& pdf) {
         pdf.AddPage("BT /T 1 Tf (b) Tj ET",
                     type3 + pdf.AddStream("/F(y.dat)", glyph) + "/b " + pdf.AddStream({}, glyph) + ">>>>>>");
       },
       false},
      {"page content without F", [](CPdfBuilder& pdf) { pdf.AddPage("0 0 9 9 re f"); }, false},
      // The output's metadata are read from the bytes of the stream.
      {"document metadata",
       [&](CPdfBuilder& pdf) {
         pdf.AddPage("0 0 9 9 re f");
         pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML/F(y.xmp)", packet));
       },
       true},
      {"document metadata with no bytes of its own",
       [&](CPdfBuilder& pdf) {
         pdf.AddPage("0 0 9 9 re f");
         pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML/F(y.xmp)", ""));
       },
       true},
      {"page metadata",
       [&](CPdfBuilder& pdf) {
         pdf.AddPage("0 0 9 9 re f", {}, "/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML/F(y.xmp)", packet));
       },
       true},
      // The usual form of data in another file: the metadata that a reader finds there would be lost silently.
      {"page metadata with no bytes of its own",
       [&](CPdfBuilder& pdf) {
         pdf.AddPage("0 0 9 9 re f", {}, "/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML/F(y.xmp)", ""));
       },
       true},
      {"page metadata without F",
       [&](CPdfBuilder& pdf) {
         pdf.AddPage("0 0 9 9 re f", {}, "/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", packet));
       },
       false},
      {"document metadata without F",
       [&](CPdfBuilder& pdf) {
         pdf.AddPage("0 0 9 9 re f");
         pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", packet));
       },
       false},
  };
  for (const auto& [what, build, isReported, target] : cases) {
    CPdfBuilder pdf;
    build(pdf);
    const CConversion conversion(pdf, target);
    EXPECT_EQ(conversion.Logged("* VisualDiff: Remove external stream data reference."), isReported)
        << what << "\n"
        << conversion.Log();
    EXPECT_EQ(conversion.Gave(TConversionResult::ConversionErrors), isReported) << what;
    EXPECT_FALSE(conversion.Page()["Contents"].Has("F")) << what;
    EXPECT_FALSE(conversion.Catalog()["Metadata"].Has("F")) << what;
    EXPECT_FALSE(conversion.Page()["Metadata"].Has("F")) << what;
  }
}

// Validators cannot read a stream whose filters have parameters of another shape than one dictionary or null each.
TEST(DocumentCopy, AStreamHasParametersForEachOfItsFilters) {
  const std::string hexOfFlate = "/Filter[/ASCIIHexDecode/FlateDecode]/DecodeParms";
  const struct {
    std::string dictionary, written;
  } cases[] = {
      {hexOfFlate + "[null]", "[nullnull]"},
      {hexOfFlate + "[]", "[nullnull]"},
      {hexOfFlate + "[null null<</Predictor 1>>]", "[nullnull]"},
      {hexOfFlate + "[null<</Predictor 1>>]", "[null<</Predictor1>>]"},
      {hexOfFlate + "<</Predictor 1>>", "[nullnull]"},
      {hexOfFlate + "/Predictor", "[nullnull]"},
      {hexOfFlate + "[5<</Predictor 1>>]", "[null<</Predictor1>>]"},
      {hexOfFlate + "[/Name[]]", "[nullnull]"},
      // A lone filter may have its dictionary alone.
      {"/Filter[/ASCIIHexDecode]/DecodeParms<</Predictor 1>>", "<</Predictor1>>"},
  };
  for (const auto& [dictionary, written] : cases) {
    CPdfBuilder pdf = OnePage();
    const bool isFlate = dictionary.starts_with(hexOfFlate);
    pdf.AddToCatalog("/Stream " + pdf.AddStream(dictionary, isFlate ? "789c4b492c4904000400019b>" : "64617461>"));
    const CConversion conversion(pdf);
    const CObjectPtr stream = conversion.Catalog()["Stream"];
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_EQ(Compact(stream["DecodeParms"]), written) << dictionary;
    EXPECT_EQ(Support::Text(stream.GetDecodedData().value()), "data") << dictionary;
  }
}

TEST(DocumentCopy, XObjectsAreCompletedOrReplaced) {
  CPdfBuilder pdf;
  pdf.AddPage("/PS Do /Empty Do /Inheriting Do", "/ExtGState<</G<</LW 7>>/Unused<<>>>>/XObject<</PS " +
                                                     pdf.AddStream("/Subtype/PS", "showpage") + "/Empty " +
                                                     pdf.AddStream("/Subtype/Form", "q Q") + "/Inheriting " +
                                                     pdf.AddStream("/BBox[0 0 9 9]", "/G gs 0 0 9 9 re S") + ">>");
  const CConversion conversion(pdf);
  const CObjectPtr resources = conversion.Page()["Resources"];
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_EQ(resources["XObject"]["PS"]["Subtype"].GetName(), "Form");
  EXPECT_EQ(Support::Text(resources["XObject"]["PS"].GetDecodedData().value()), " ");
  EXPECT_EQ(Compact(resources["XObject"]["Empty"]["BBox"]), "[00100100]");
  EXPECT_EQ(Compact(resources["XObject"]["Inheriting"]["Resources"]["ExtGState"]), "<</G<</LW7>>>>");
  EXPECT_FALSE(resources.Has("ExtGState"));
}

// Readers draw nothing for an XObject of no kind they know, nor does the output, which says that the input was
// damaged.
TEST(DocumentCopy, XObjectsOfNoKnownKindBecomeEmptyForms) {
  const std::string image = "/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";
  for (const std::string& entries : {"/Subtype/ImageeType" + image, "/Subtype/ " + image,
                                     std::string("/Subtype 5/BBox[0 0 9 9]"), std::string("/Type/XObject")}) {
    CPdfBuilder pdf;
    pdf.AddPage("/X Do 0 0 9 9 re f", "/XObject<</X " + pdf.AddStream(entries, "0 0 9 9 re f") + ">>");
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Gave(TConversionResult::ConversionErrors)) << entries;
    EXPECT_TRUE(conversion.Categories() & ePDFConversionErrorCorrupt) << entries;
    const CObjectPtr xobject = conversion.Page()["Resources"]["XObject"]["X"];
    EXPECT_EQ(xobject["Subtype"].GetName(), "Form") << entries;
    EXPECT_EQ(Support::Text(xobject.GetDecodedData().value()), " ") << entries;
  }
}

// Nor do they draw a resource that is no XObject at all.
TEST(DocumentCopy, XObjectResourcesOfAnotherTypeAreLeftOut) {
  for (const std::string value : {"5", "(X)", "/X", "[]"}) {
    CPdfBuilder pdf;
    pdf.AddPage("/X Do /Y Do",
                "/XObject<</X " + value + "/Y " + pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "") + ">>");
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Gave(TConversionResult::ConversionErrors)) << value;
    EXPECT_TRUE(conversion.Logged("The name X of a xobject resource is unknown.")) << value;
    const CObjectPtr xobjects = conversion.Page()["Resources"]["XObject"];
    EXPECT_FALSE(xobjects.Has("X")) << value;
    EXPECT_TRUE(xobjects.Has("Y")) << value;
  }
}

// Nor an image that is a dictionary without samples.
TEST(DocumentCopy, ImagesWithoutAStreamAreLeftOut) {
  CPdfBuilder pdf;
  const std::string image = pdf.Add("<</Subtype/Image/Width 2/Height 3/ColorSpace/DeviceGray/BitsPerComponent 8>>");
  pdf.AddPage("/X Do", "/XObject<</X " + image + ">>");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Gave(TConversionResult::ConversionErrors));
  EXPECT_TRUE(conversion.Logged("computed length 6 is different to the actual length 0"));
  EXPECT_FALSE(conversion.Page()["Resources"]["XObject"].Has("X"));
}

// An appearance stream is drawn as a form whatever its Subtype says, and so is it in the output, which says it.
TEST(DocumentCopy, AppearancesOfAnotherSubtypeBecomeForms) {
  for (const std::string subtype : {"/Subtype/Foo", "/Subtype/Image", "/Subtype 5"}) {
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream(subtype + "/BBox[0 0 9 9]", "0 0 9 9 re f");
    pdf.AddPage("", "", "/Annots[<</Type/Annot/Subtype/Square/F 4/Rect[0 0 9 9]/AP<</N " + appearance + ">>>>]");
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << subtype;
    const CObjectPtr drawn = conversion.Page()["Annots"][0]["AP"]["N"];
    EXPECT_EQ(drawn["Subtype"].GetName(), "Form") << subtype;
    EXPECT_THAT(Support::Text(drawn.GetDecodedData().value()), testing::HasSubstr("0 0 9 9 re")) << subtype;
  }
}

// A form without resources of its own names what the content that draws it holds, which need not mean the same
// everywhere.
TEST(DocumentCopy, FormsThatInheritResourcesAreCopiedForEachMeaningOfTheirNames) {
  CPdfBuilder pdf;
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "/G gs 0 0 9 9 re S");
  const std::string wide = "/ExtGState<</G<</LW 7>>>>/XObject<</Fm " + form + ">>";
  pdf.AddPage("/Fm Do", wide);
  pdf.AddPage("/Fm Do", "/ExtGState<</G<</LW 2>>>>/XObject<</Fm " + form + ">>");
  pdf.AddPage("/Fm Do", wide);
  const std::string outer = pdf.AddStream(
      "/Subtype/Form/BBox[0 0 9 9]/Resources<</ExtGState<</G<</LW 3>>>>/XObject<</Fm " + form + ">>>>", "/Fm Do");
  pdf.AddPage("/Fm Do /Outer Do", "/ExtGState<</G<</LW 7>>>>/XObject<</Fm " + form + "/Outer " + outer + ">>");
  const CConversion conversion(pdf);
  ASSERT_TRUE(conversion.Succeeded());
  const auto formOf = [](const CObjectPtr& resources) { return resources["XObject"]["Fm"]; };
  const auto widthOf = [](const CObjectPtr& form) { return Compact(form["Resources"]["ExtGState"]); };
  const CObjectPtr first = formOf(conversion.Page(1)["Resources"]);
  EXPECT_EQ(widthOf(first), "<</G<</LW7>>>>");
  EXPECT_EQ(widthOf(formOf(conversion.Page(2)["Resources"])), "<</G<</LW2>>>>");
  EXPECT_EQ(formOf(conversion.Page(3)["Resources"]).GetObjNumber(), first.GetObjNumber());
  const CObjectPtr outerCopy = conversion.Page(4)["Resources"]["XObject"]["Outer"];
  EXPECT_EQ(widthOf(formOf(outerCopy["Resources"])), "<</G<</LW3>>>>");
}

// The glyphs of a Type 3 font without resources of its own take theirs from the content that shows the text; a font
// that is no object of its own is reached through a Font dictionary that the pages share.
TEST(DocumentCopy, Type3FontsThatInheritResourcesAreCopiedForEachMeaningOfTheirNames) {
  for (const bool isDirect : {false, true}) {
    SCOPED_TRACE(isDirect);
    CPdfBuilder pdf;
    const std::string type3 =
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97"
        "/Widths[600]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
        pdf.AddStream("", "600 0 d0 /G gs 0 0 500 500 re S") + ">>>>";
    const std::string fonts = "/Font " + (isDirect ? pdf.Add("<</F " + type3 + ">>") : "<</F " + pdf.Add(type3) + ">>");
    const std::string text = "BT /F 24 Tf (a) Tj ET";
    pdf.AddPage(text, "/ExtGState<</G<</LW 7>>>>" + fonts);
    pdf.AddPage(text, "/ExtGState<</G<</LW 2>>>>" + fonts);
    pdf.AddPage(text, "/ExtGState<</G<</LW 7>>>>" + fonts);
    const CConversion conversion(pdf);
    ASSERT_TRUE(conversion.Succeeded());
    const auto fontOf = [&](int page) { return conversion.Page(page)["Resources"]["Font"]["F"]; };
    const auto widthOf = [](const CObjectPtr& font) { return Compact(font["Resources"]["ExtGState"]); };
    EXPECT_EQ(widthOf(fontOf(1)), "<</G<</LW7>>>>");
    EXPECT_EQ(widthOf(fontOf(2)), "<</G<</LW2>>>>");
    EXPECT_EQ(widthOf(fontOf(3)), "<</G<</LW7>>>>");
    if (!isDirect) {
      EXPECT_EQ(fontOf(3).GetObjNumber(), fontOf(1).GetObjNumber());
    }
  }
}

// A form without resources of its own, drawn from a form that has some, finds a name that those lack further out, up
// to the page's, as readers do; the drawer's own meaning of a name comes first. Its copy holds what it uses.
TEST(DocumentCopy, FormsWithoutResourcesFindNamesFurtherOutThanTheirDrawer) {
  struct CCase {
    const char* name;
    int depth;                // Forms between the page and the one without resources, that one included.
    bool pageHolds;           // The graphics state is the page's, or else the outermost form's.
    const char* drawerHolds;  // What the form that draws the inner one gives the name besides, if anything.
    const char* expected;
  };
  const CCase cases[] = {
      {"page, two deep", 2, true, "", "<</G<</LW7>>>>"},
      {"page, three deep", 3, true, "", "<</G<</LW7>>>>"},
      {"middle form, three deep", 3, false, "", "<</G<</LW7>>>>"},
      {"drawer's own first", 3, true, "/ExtGState<</G<</LW 3>>>>", "<</G<</LW3>>>>"},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.name);
    CPdfBuilder pdf;
    std::string drawn = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "/G gs 0 0 9 9 re S");
    for (int level = 1; level < test.depth; ++level) {
      const bool isOutermost = level == test.depth - 1;
      const std::string extra = level == 1 ? test.drawerHolds : "";
      const std::string held = isOutermost && !test.pageHolds ? "/ExtGState<</G<</LW 7>>>>" : extra;
      drawn =
          pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Resources<<" + held + "/XObject<</X " + drawn + ">>>>", "/X Do");
    }
    pdf.AddPage("/X Do",
                std::string(test.pageHolds ? "/ExtGState<</G<</LW 7>>>>" : "") + "/XObject<</X " + drawn + ">>");
    const CConversion conversion(pdf);
    ASSERT_TRUE(conversion.Gave(TConversionResult::Success));
    CObjectPtr form = conversion.Page()["Resources"]["XObject"]["X"];
    for (int level = 1; level < test.depth; ++level) form = form["Resources"]["XObject"]["X"];
    EXPECT_EQ(Compact(form["Resources"]["ExtGState"]), test.expected);
  }
}

// So do the glyphs of a Type 3 font without resources, shown in a form whose resources lack what they draw.
TEST(DocumentCopy, Type3GlyphsWithoutResourcesFindNamesFurtherOutThanTheForm) {
  CPdfBuilder pdf;
  const std::string type3 = pdf.Add(
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 9 9]/FontMatrix[.001 0 0 .001 0 0]/FirstChar 97/LastChar 97"
      "/Widths[600]/Encoding<</Differences[97/a]>>/CharProcs<</a " +
      pdf.AddStream("", "600 0 d0 /G gs 0 0 500 500 re S") + ">>>>");
  const std::string form =
      pdf.AddStream("/Subtype/Form/BBox[0 0 99 99]/Resources<</Font<</F " + type3 + ">>>>", "BT /F 24 Tf (a) Tj ET");
  pdf.AddPage("/X Do", "/ExtGState<</G<</LW 7>>>>/XObject<</X " + form + ">>");
  const CConversion conversion(pdf);
  ASSERT_TRUE(conversion.Gave(TConversionResult::Success));
  const CObjectPtr font = conversion.Page()["Resources"]["XObject"]["X"]["Resources"]["Font"]["F"];
  EXPECT_EQ(Compact(font["Resources"]["ExtGState"]), "<</G<</LW7>>>>");
}

// A tiling pattern without resources, selected in a form whose resources lack its font, shows the page's font; the
// analysis reads the cell with the same resources as its copy, so the embedded font holds the glyphs that it shows.
TEST(DocumentCopy, PatternsWithoutResourcesInFormsCountGlyphsOfFontsFurtherOut) {
  CPdfBuilder pdf;
  const std::string pattern = pdf.AddStream("/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 40 20]/XStep 40/YStep 20",
                                            "BT /F 10 Tf 2 5 Td (Wxyk) Tj ET");
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 200 200]/Resources<</Pattern<</P " + pattern + ">>>>",
                                         "/Pattern cs /P scn 10 10 180 100 re f");
  pdf.AddPage(
      "/X Do BT /F 20 Tf 10 150 Td (ZZ) Tj ET",
      "/Font<</F " + pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>") + ">>/XObject<</X " + form + ">>");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
}

// The group of a soft mask without resources of its own takes them from the content that sets the mask, so a graphics
// state or a mask dictionary that pages share needs a copy for each meaning of the group's names, at every level that
// keeps soft masks.
TEST(DocumentCopy, SoftMasksWhoseGroupInheritsResourcesAreCopiedForEachMeaningOfItsNames) {
  for (const bool isMaskIndirect : {false, true}) {
    SCOPED_TRACE(isMaskIndirect);
    CPdfBuilder pdf;
    const std::string group =
        pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Group<</S/Transparency/CS/DeviceGray>>", "/H gs 1 G 0 0 9 9 re S");
    const std::string mask = "<</S/Luminosity/G " + group + ">>";
    const std::string state = pdf.Add("<</SMask " + (isMaskIndirect ? pdf.Add(mask) : mask) + ">>");
    const std::string content = "/M gs 0 0 9 9 re f";
    pdf.AddPage(content, "/ExtGState<</M " + state + "/H<</LW 7>>>>");
    pdf.AddPage(content, "/ExtGState<</M " + state + "/H<</LW 2>>>>");
    pdf.AddPage(content, "/ExtGState<</M " + state + "/H<</LW 7>>>>");
    const CConversion conversion(pdf);
    ASSERT_TRUE(conversion.Succeeded());
    const auto stateOf = [&](int page) { return conversion.Page(page)["Resources"]["ExtGState"]["M"]; };
    const auto widthOf = [](const CObjectPtr& state) { return Compact(state["SMask"]["G"]["Resources"]["ExtGState"]); };
    EXPECT_EQ(widthOf(stateOf(1)), "<</H<</LW7>>>>");
    EXPECT_EQ(widthOf(stateOf(2)), "<</H<</LW2>>>>");
    EXPECT_EQ(stateOf(3).GetObjNumber(), stateOf(1).GetObjNumber());
  }
}

// Resources that are distinct objects share a copy where they give the names that the form uses the same things, also
// through a form that it draws, and the Default spaces that device colours take. A number that differs at all is
// another meaning.
TEST(DocumentCopy, FormsThatInheritResourcesShareCopiesWhereTheirNamesMeanTheSame) {
  struct CCase {
    std::string_view content;
    std::string_view first;
    std::string_view second;
    bool shared;
  };
  constexpr std::string_view kStroke = "/G gs 0 0 9 9 re S";
  // Names that the pieces in which the content is read cut in two, also inside an escape.
  const std::string cutName = std::string(8191, ' ') + "/G gs 0 0 9 9 re S";
  const std::string cutEscape = std::string(8189, ' ') + "/G#31 gs 0 0 9 9 re S";
  const CCase cases[] = {
      {cutName, "/ExtGState<</G<</LW 1000>>>>", "/ExtGState<</G<</LW 1000.05>>>>", false},
      {cutEscape, "/ExtGState<</G1<</LW 1>>>>", "/ExtGState<</G1<</LW 2>>>>", false},
      {kStroke, "/ExtGState<</G<</LW 1000>>>>", "/ExtGState<</G<</LW 1000>>>>", true},
      {kStroke, "/ExtGState<</G<</LW 1000/LC 1>>>>", "/ExtGState<</G<</LC 1/LW 1000>>>>", true},
      {kStroke, "/ExtGState<</G<</LW 1000>>>>", "/ExtGState<</G<</LW 1000.0>>>>", true},
      {kStroke, "/ExtGState<</G<</LW 1000>>>>", "/ExtGState<</G<</LW 1000.05>>>>", false},
      {kStroke, "/ExtGState<</G<</LW 1000>>>>", "/ExtGState<</G<</LW 1000/LC 1>>>>", false},
      {kStroke, "/ExtGState<</G<</LW 1>>/K<</LW 5>>>>", "/ExtGState<</G<</LW 1>>/K<</LW 6>>>>", true},
      {"/G#31 gs 0 0 9 9 re S", "/ExtGState<</G1<</LW 1>>>>", "/ExtGState<</G1<</LW 2>>>>", false},
      {"/In Do", "/ExtGState<</H<</LW 1>>>>", "/ExtGState<</H<</LW 2>>>>", false},
      {"0.5 g 0 0 9 9 re f", "/ColorSpace<</DefaultGray[/CalGray<</WhitePoint[0.9505 1 1.089]>>]>>",
       "/ColorSpace<</DefaultGray[/CalGray<</WhitePoint[0.9505 1 1.089]/Gamma 2.2>>]>>", false},
  };
  // Resources with many more entries than the form names are searched name by name; the answers must not change.
  const auto padded = [](std::string entries, const std::string& form) {
    const std::pair<std::string, std::string> kinds[] = {
        {"/ExtGState<<", "<</LW 9>>"}, {"/ColorSpace<<", "/DeviceRGB"}, {"/XObject<<", form}};
    for (const auto& [category, value] : kinds) {
      const size_t at = entries.find(category);
      if (at == std::string::npos) continue;
      std::string padding;
      for (int index = 0; index < 40; ++index) padding += "/Unused" + std::to_string(index) + " " + value;
      entries.insert(at + category.size(), padding);
    }
    return entries;
  };
  for (const bool isPadded : {false, true}) {
    for (const CCase& test : cases) {
      SCOPED_TRACE(std::string(test.content) + ": " + std::string(test.first) + " | " + std::string(test.second) +
                   (isPadded ? " (padded)" : ""));
      CPdfBuilder pdf;
      const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", test.content);
      const std::string inner = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "/H gs 0 0 9 9 re S");
      const auto resources = [&](std::string_view entries) {
        const std::string all = "<<" + std::string(entries) + "/XObject<</Fm " + form + "/In " + inner + ">>>>";
        return pdf.Add(isPadded ? padded(all, inner) : all);
      };
      pdf.AddPage("/Fm Do", {}, "/Resources " + resources(test.first));
      pdf.AddPage("/Fm Do", {}, "/Resources " + resources(test.second));
      const CConversion conversion(pdf);
      ASSERT_TRUE(conversion.Succeeded());
      const CObjectPtr first = conversion.Page(1)["Resources"]["XObject"]["Fm"];
      const CObjectPtr second = conversion.Page(2)["Resources"]["XObject"]["Fm"];
      ASSERT_TRUE(first.IsStream() && second.IsStream());
      EXPECT_EQ(first.GetObjNumber() == second.GetObjNumber(), test.shared);
    }
  }
}

// A soft mask's group and a form that an appearance draws take their names from where they are drawn as any form does.
TEST(DocumentCopy, SoftMasksAndAppearancesDrawFormsThatInheritResourcesWithTheNamesOfTheirPlace) {
  CPdfBuilder pdf;
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "/G gs 0 0 9 9 re S");
  const std::string mask =
      pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Group<</S/Transparency/CS/DeviceGray>>", "/G gs 1 g 0 0 9 9 re f");
  const auto state = [&](int width) {
    return "/ExtGState<</G<</LW " + std::to_string(width) + ">>/M<</SMask<</S/Luminosity/G " + mask + ">>>>>>";
  };
  const auto appearance = [&](int width) {
    return pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/Resources<<" + state(width) + "/XObject<</Fm " + form + ">>>>",
                         "/Fm Do");
  };
  const auto annotation = [&](int width) {
    return "/Annots[<</Type/Annot/Subtype/Square/F 4/Rect[0 0 9 9]/AP<</N " + appearance(width) + ">>>>]";
  };
  pdf.AddPage("/M gs 0 0 9 9 re f", state(7), annotation(7));
  pdf.AddPage("/M gs 0 0 9 9 re f", state(2), annotation(2));
  const CConversion conversion(pdf);
  ASSERT_TRUE(conversion.Succeeded());
  const auto widthOf = [](const CObjectPtr& drawn) { return Compact(drawn["Resources"]["ExtGState"]["G"]); };
  for (const auto& [page, width] : {std::pair(1, "<</LW7>>"), std::pair(2, "<</LW2>>")}) {
    SCOPED_TRACE(page);
    const CObjectPtr masked = conversion.Page(page)["Resources"]["ExtGState"]["M"]["SMask"]["G"];
    EXPECT_EQ(widthOf(masked), width);
    const CObjectPtr drawn = conversion.Page(page)["Annots"][0]["AP"]["N"]["Resources"]["XObject"]["Fm"];
    EXPECT_EQ(widthOf(drawn), width);
  }
}

TEST(DocumentCopy, UnusableProfilesAreReplaced) {
  CPdfBuilder pdf;
  pdf.AddPage("/A cs 1 0 0 sc 0 0 9 9 re f /B cs 0 1 0 sc 9 9 9 9 re f",
              "/ColorSpace<</A[/ICCBased " + pdf.AddStream("/N 3", "no profile") + "]/B[/ICCBased " +
                  pdf.AddProfile("colord/sRGB.icc", 3) + "]>>");
  const CConversion conversion(pdf, ePDFA1b);
  const CObjectPtr spaces = conversion.Page()["Resources"]["ColorSpace"];
  EXPECT_TRUE(conversion.Logged("has been successful"));
  EXPECT_TRUE(spaces["A"][1].IsStream());
  EXPECT_EQ(spaces["A"][1], spaces["B"][1]);
}

// Only a profile of the components of a device space has one to take its place; one of 9, 11 or 12 components is not
// given that of gray, RGB or CMYK.
TEST(DocumentCopy, UnusableProfilesOfOtherComponentCountsGetNoneOfADeviceSpace) {
  // A profile that says that it has five components and holds the tables of three cannot be read.
  std::string profile = Support::ReadFile("/usr/share/color/icc/colord/sRGB.icc");
  profile.replace(16, 4, "5CLR");
  for (const int count : {5, 9, 11, 12}) {
    CPdfBuilder pdf;
    pdf.AddPage("/A cs 0 0 9 9 re f",
                "/ColorSpace<</A[/ICCBased " + pdf.AddStream("/N " + std::to_string(count), profile) + "]>>");
    const CConversion conversion(pdf);
    EXPECT_FALSE(conversion.Page()["Resources"]["ColorSpace"]["A"][1].IsStream()) << count;
  }
}

TEST(Pages, InheritAndLoseEntries) {
  CPdfBuilder pdf;
  const std::string page = pdf.Add("<</Type/Page/Parent 2 0 R/PresSteps<<>>/StructParents 0/UserUnit 2/Annots[5]>>");
  pdf.Set("2 0 R", "<</Type/Pages/Count 1/Kids[" + page + "]/MediaBox[0 0 30 40]/Rotate 90>>");
  const CConversion conversion(pdf);
  std::vector<std::string_view> keys;
  for (const auto& [key, value] : conversion.Page().Entries()) keys.push_back(key);
  EXPECT_THAT(
      keys, testing::UnorderedElementsAre("Type", "Parent", "MediaBox", "Rotate", "Resources", "Contents", "UserUnit"));
  EXPECT_EQ(Compact(conversion.Page()["MediaBox"]), "[003040]");
}

// A document put together from two others often keeps the pages of each under a node of its own, and both nodes give
// the same names to different resources. Each page draws what its own node names, in its own box and rotation.
TEST(Pages, DrawWhatTheirOwnNodeNamesWhereTwoNodesGiveOneNameToDifferentResources) {
  struct Branch {
    std::string samples, path, entries;
  };
  const Branch branches[] = {{std::string("\xff\x00\x00", 3), "1 1 re", "/MediaBox[0 0 30 40]"},
                             {std::string("\x00\x00\xff", 3), "2 2 re", "/MediaBox[0 0 40 30]/Rotate 90"}};
  CPdfBuilder pdf;
  const std::string content = pdf.AddStream({}, "/Im1 Do /Fm1 Do");
  std::string nodes;
  for (const Branch& branch : branches) {
    const std::string node = pdf.Reserve();
    const std::string page = "<</Type/Page/Parent " + node + "/Contents " + content + ">>";
    const std::string image =
        pdf.AddStream("/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8", branch.samples);
    const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "0 0 " + branch.path + " f");
    pdf.Set(node, "<</Type/Pages/Parent 2 0 R/Count 2/Kids[" + pdf.Add(page) + " " + pdf.Add(page) + "]" +
                      branch.entries + "/Resources<</XObject<</Im1 " + image + "/Fm1 " + form + ">>>>>>");
    nodes += node + " ";
  }
  pdf.Set("2 0 R", "<</Type/Pages/Count 4/Kids[" + nodes + "]>>");

  const CConversion conversion(pdf);
  ASSERT_TRUE(conversion.Succeeded());
  for (int number = 1; number <= 4; ++number) {
    const Branch& branch = branches[(number - 1) / 2];
    const CObjectPtr page = conversion.Page(number);
    const CObjectPtr xobjects = page["Resources"]["XObject"];
    EXPECT_EQ(Support::Text(xobjects["Im1"].GetDecodedData().value()), branch.samples) << number;
    EXPECT_THAT(Support::Text(xobjects["Fm1"].GetDecodedData().value()), testing::HasSubstr(branch.path)) << number;
    EXPECT_EQ("/MediaBox" + SyntaxOf(page["MediaBox"]) + (page["Rotate"] ? "/Rotate " + SyntaxOf(page["Rotate"]) : ""),
              branch.entries)
        << number;
  }
}

// A page box is the array that it holds: one array that is a form's BBox on one page and a box of another is cut or
// widened for the page alone, whichever comes first, and the form keeps its BBox as it is.
TEST(Pages, MakeABoxThatTheyShareWithAFormFitForThePageAlone) {
  const std::tuple<std::string, std::string, std::string> boxes[] = {
      {"MediaBox", "[0 0 2 2]", "[0033]"},
      {"MediaBox", "[0 0 20000 20000]", "[0014399.914399.9]"},
      {"CropBox", "[0 0 2 2]", "[0033]"},
      {"TrimBox", "[0 0 2 2]", "[0033]"},
  };
  for (const auto& [key, array, cut] : boxes) {
    for (const bool isFormFirst : {true, false}) {
      CPdfBuilder pdf;
      const std::string box = pdf.Add(array);
      const std::string form = pdf.AddStream("/Subtype/Form/BBox " + box, "0 0 1 1 re f");
      const auto addFormPage = [&] { pdf.AddPage("/X Do", "/XObject<</X " + form + ">>", "/MediaBox[0 0 612 792]"); };
      if (isFormFirst) addFormPage();
      pdf.AddPage("0 0 1 1 re f", {}, (key == "MediaBox" ? "/" : "/MediaBox[0 0 612 792]/") + key + " " + box);
      if (!isFormFirst) addFormPage();
      const CConversion conversion(pdf);
      const CObjectPtr formPage = conversion.Page(isFormFirst ? 1 : 2);
      EXPECT_EQ(Compact(conversion.Page(isFormFirst ? 2 : 1)[key]), cut) << key << array << isFormFirst;
      EXPECT_EQ(Compact(formPage["Resources"]["XObject"]["X"]["BBox"]), WithoutBlanks(array)) << key << isFormFirst;
    }
  }
}

// Readers pass over a box or rotation of another kind; copied, it made the output fail its analysis. A box of more or
// fewer than four numbers, or with another value among them, is no box to them either, not a strip of the page with a
// 0 for a missing number. A number that runs on into letters, such as 7.92E2, leaves a fifth element.
TEST(Pages, LeaveOutABoxOrRotationOfAnotherKind) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"/MediaBox STREAM", "MediaBox", "[00612792]"},
      {"/MediaBox<</A 1>>", "MediaBox", "[00612792]"},
      {"/MediaBox 612", "MediaBox", "[00612792]"},
      {"/MediaBox[0 0 30 40]/CropBox<<>>", "CropBox", ""},
      {"/MediaBox[0 0 30 40]/TrimBox 5", "TrimBox", ""},
      {"/MediaBox[0 0 30 40]/BleedBox STREAM", "BleedBox", ""},
      {"/MediaBox[0 0 30 40]/ArtBox(x)", "ArtBox", ""},
      {"/MediaBox[0 0 30 40]/Rotate(90)", "Rotate", ""},
      {"/MediaBox[0 0 30 40]/Rotate 90/TrimBox[1 1 20 20]", "TrimBox", "[112020]"},
      {"/MediaBox[0 0 612 792]/CropBox[50 50 400]", "CropBox", ""},
      {"/MediaBox[0 0 612 792]/CropBox[50 50 400 500 1]", "CropBox", ""},
      {"/MediaBox[0 0 500 7.92E2]", "MediaBox", "[00612792]"},
      {"/MediaBox[0 0 500]", "MediaBox", "[00612792]"},
      {"/MediaBox[0 0 30 40]/TrimBox[10 10 20]", "TrimBox", ""},
      {"/MediaBox[0 0 612 792]/CropBox[50 50 400 null]", "CropBox", ""},
      {"/MediaBox[10(x)300 400]", "MediaBox", "[00612792]"},
      {"/MediaBox[0 0 30 40]/ArtBox[1 1 20/W]", "ArtBox", ""},
      {"/MediaBox[0 0 30 NUMBER]", "MediaBox", "[003040]"},
  };
  for (auto [entries, key, expected] : cases) {
    CPdfBuilder pdf;
    if (const size_t at = entries.find("STREAM"); at != std::string::npos) {
      entries.replace(at, 6, pdf.Add(CPdfBuilder::Stream({}, "0 0 30 40")));
    }
    if (const size_t at = entries.find("NUMBER"); at != std::string::npos) entries.replace(at, 6, pdf.Add("40"));
    pdf.AddPage("0 0 50 50 re f", {}, entries);
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << entries;
    EXPECT_EQ(conversion.Page().Has(key), !expected.empty()) << entries;
    if (!expected.empty()) {
      EXPECT_EQ(Compact(conversion.Page()[key]), expected) << entries;
    }
  }
}

// ISO 19005-2, 6.1.13, limits a page box to 14,400 units. Readers show the page where its CropBox meets its MediaBox,
// so a MediaBox past the limit is cut around a CropBox within it, and nothing that the page shows is lost; where the
// CropBox is missing or past the limit itself, the cut is a visible difference. A box past the limit that readers
// take as its intersection with the MediaBox is written as that intersection.
TEST(Pages, CutAMediaBoxPastTheLimitAroundTheirCropBox) {
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"/MediaBox[-10000 -10000 10000 10000]/CropBox[0 0 612 792]", "[-4399.9-4399.91000010000]", true},
      {"/MediaBox[0 0 20000 20000]/CropBox[100 100 700 900]", "[10010014499.914499.9]", true},
      {"/MediaBox[0 0 20000 842]/CropBox[19000 0 30000 842]", "[5600.1020000842]", true},
      {"/MediaBox[-100 0 14500 842]/CropBox[0 0 14400 842]", "[0014399.9842]", true},
      {"/MediaBox[0 0 612 30000]/CropBox[0 100 612 14500]", "[010061214499.9]", true},
      {"/MediaBox[0 0 20000 842]/CropBox[0 0 14400.5 842]", "[0014399.9842]", false},
      {"/MediaBox[0 0 20000 842]/CropBox[0 0 15000 842]", "[0014399.9842]", false},
      {"/MediaBox[0 0 20000 842]/CropBox[30000 0 30600 842]", "[0014399.9842]", false},
      {"/MediaBox[0 0 20000 842]", "[0014399.9842]", false},
  };
  for (const auto& [entries, media, isWhole] : cases) {
    CPdfBuilder pdf;
    pdf.AddPage("0 0 50 50 re f", {}, entries);
    const CConversion conversion(pdf);
    EXPECT_EQ(conversion.Succeeded(), isWhole) << entries;
    EXPECT_EQ(conversion.Logged("Reduce oversized page boundary."), !isWhole) << entries;
    EXPECT_EQ(Compact(conversion.Page()["MediaBox"]), media) << entries;
  }
  const std::tuple<std::string, std::string, std::string> boxes[] = {
      {"/MediaBox[0 0 612 792]/CropBox[-10000 -10000 10000 10000]", "CropBox", "[00612792]"},
      {"/MediaBox[0 0 20000 20000]/CropBox[0 0 612 792]/TrimBox[0 0 20000 20000]", "TrimBox", "[0014399.914399.9]"},
      {"/MediaBox[0 0 612 792]/BleedBox[-9000 -9000 9000 9000]/ArtBox[-20000 0 20000 792]", "ArtBox", "[00612792]"},
  };
  for (const auto& [entries, key, box] : boxes) {
    CPdfBuilder pdf;
    pdf.AddPage("0 0 50 50 re f", {}, entries);
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << entries << conversion.Log();
    EXPECT_EQ(Compact(conversion.Page()[key]), box) << entries;
  }
  // At PDF/A-1 a box is cut at the limit of the integers, which makes the page show less where the area it shows
  // passes them; a side wholly beyond them cannot be kept, and the page takes the default box instead. One past the
  // size limit only before that cut, which leaves 647 units of it, is the oversized box that it was. From PDF/A-2 on
  // a corner beyond the integers keeps its value as a real, and a box past the size limit is cut as any other is; a
  // CropBox past the size limit is cut to the MediaBox, and the page shows all that it showed.
  constexpr std::string_view kClip = "Clip number value that exceeds the allowed maximum.";
  constexpr std::string_view kReduce = "Reduce oversized page boundary.";
  struct CStraddling {
    std::string entries;
    std::string_view atPart1;
    std::string_view atPart2;
    std::string media;
  };
  const CStraddling straddling[] = {
      {"/MediaBox[2147483000 0 2147484000.5 400]", kClip, {}, "[214748300002147484000.5400]"},
      {"/MediaBox[0 0 400 400]/CropBox[0 -2147484000.5 400 400]", {}, {}, "[00400400]"},
      {"/MediaBox[2147483000 0 2147484000.5 400]/CropBox[2147483000 0 2147483500 400]",
       {},
       {},
       "[214748300002147484000.5400]"},
      {"/MediaBox[0 -2147484000.5 400 -2147483000]/CropBox[0 -2147483800 400 -2147483500]",
       kClip,
       {},
       "[0-2147484000.5400-2147483000]"},
      {"/MediaBox[2147483000 0 3000000000 400]", kReduce, kReduce, "[214748300002147497399.9400]"},
      {"/MediaBox[3000000000 0 4000000000 842]", kReduce, kReduce, "[3000000000.03000014399.9842]"},
      {"/MediaBox[0 -4000000000 612 -3000000000]", kReduce, kReduce, "[0-4000000000.612-3999985600.1]"},
      {"/MediaBox[2147483000 0 2147484000.5 400]/CropBox[2147460000 -9000 2147500000 9000]",
       kClip,
       {},
       "[214748300002147484000.5400]"},
      {"/MediaBox[0 0 400 400]/CropBox[-3000000000 0 400 400]", {}, {}, "[00400400]"},
  };
  for (const CStraddling& c : straddling) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      CPdfBuilder pdf;
      pdf.AddPage("0 0 50 50 re f", {}, c.entries);
      const CConversion conversion(pdf, level);
      const std::string_view event = level == ePDFA1b ? c.atPart1 : c.atPart2;
      EXPECT_EQ(conversion.Succeeded(), event.empty()) << c.entries << conversion.Log();
      for (const std::string_view message : {kClip, kReduce}) {
        EXPECT_EQ(conversion.Logged(message), message == event) << c.entries << conversion.Log();
      }
      if (level == ePDFA2b) {
        EXPECT_EQ(Compact(conversion.Page()["MediaBox"]), c.media) << c.entries;
      }
    }
  }
  // At PDF/A-1 a box of another kind wholly beyond the integers lies wholly outside the MediaBox, so readers show the
  // page as the copy without it does. Later it is cut as a box past the size limit within the integers is.
  for (const std::string_view key : {"CropBox", "TrimBox", "ArtBox"}) {
    for (const std::string_view box : {"[3000000000 0 4000000000 842]", "[0 -4000000000 612 -3000000000]"}) {
      for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
        CPdfBuilder pdf;
        const std::string entries = "/MediaBox[0 0 612 792]/" + std::string(key) + std::string(box);
        pdf.AddPage("0 0 50 50 re f", {}, entries);
        const CConversion conversion(pdf, level);
        EXPECT_EQ(conversion.Succeeded(), level == ePDFA1b) << entries << conversion.Log();
        EXPECT_EQ(conversion.Logged(kReduce), level == ePDFA2b) << entries << conversion.Log();
        EXPECT_EQ(conversion.Page().Has(key), level == ePDFA2b) << entries;
        EXPECT_EQ(Compact(conversion.Page()["MediaBox"]), "[00612792]") << entries;
      }
    }
  }
}

// Readers pass over an entry of the page or the catalog of another type than its key takes, and so does the copy.
TEST(Pages, AndTheCatalogLeaveOutEntriesOfAnotherType) {
  const std::string_view pageEntries[] = {
      "/Dur(3)",     "/PZ(1)",          "/ID 5",        "/TemplateInstantiated(x)", "/PieceInfo(x)",     "/Trans[]",
      "/VP<</A 1>>", "/AA[]",           "/UserUnit(1)", "/LastModified/D",          "/SeparationInfo[]", "/Thumb<<>>",
      "/Group[]",    "/BoxColorInfo[]",
  };
  for (const std::string_view entry : pageEntries) {
    const CConversion conversion(OnePage(entry));
    EXPECT_TRUE(conversion.Succeeded()) << entry;
    EXPECT_FALSE(conversion.Page().Has(entry.substr(1, entry.find_first_of("([<0123456789/ ", 1) - 1))) << entry;
  }
  const std::string_view catalogEntries[] = {
      "/PageMode(UseOutlines)", "/PageLayout(OneColumn)", "/ViewerPreferences[]", "/Names[]", "/Dests[]",
      "/PageLabels[0<</S/D>>]", "/Outlines[1 2]",
  };
  for (const std::string_view entry : catalogEntries) {
    const CConversion conversion(OnePage({}, entry));
    EXPECT_TRUE(conversion.Succeeded()) << entry;
    EXPECT_FALSE(conversion.Catalog().Has(entry.substr(1, entry.find_first_of("([<", 1) - 1))) << entry;
  }
  // Additional actions are reported removed whatever their type, on a page as in the catalog.
  for (const CConversion& conversion : {CConversion(OnePage("/AA[]")), CConversion(OnePage({}, "/AA[]"))}) {
    EXPECT_TRUE(conversion.Logged("Remove additional actions."));
  }
  const CConversion kept(OnePage("/Dur 3/PZ 1.5", "/PageMode/UseOutlines"));
  EXPECT_EQ(kept.Page()["Dur"].GetIntegerValue(), 3);
  EXPECT_TRUE(kept.Page().Has("PZ"));
  EXPECT_TRUE(kept.Catalog()["PageMode"].EqualsName("UseOutlines"));
}

TEST(Pages, KeepAnIndirectArrayOfAnnotationsIndirect) {
  CPdfBuilder pdf;
  const std::string link = "<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]>>";
  const std::string shared = pdf.Add("[" + link + "]");
  pdf.AddPage({}, {}, "/Annots " + shared);
  pdf.AddPage({}, {}, "/Annots " + pdf.Add("[" + link + "]"));
  pdf.AddPage({}, {}, "/Annots " + pdf.Add(link));
  pdf.AddPage({}, {}, "/Annots " + pdf.Add("[5]"));
  pdf.AddPage({}, {}, "/Annots[" + link + "]");

  const CConversion conversion(pdf);
  for (int page : {1, 2}) {
    const CObjectPtr annots = conversion.Page(page)["Annots"];
    EXPECT_TRUE(annots.IsIndirect()) << page;
    EXPECT_TRUE(annots.IsArray()) << page;
    EXPECT_EQ(annots.GetSize(), 1) << page;
  }
  EXPECT_FALSE(conversion.Page(3).Has("Annots"));
  EXPECT_FALSE(conversion.Page(4).Has("Annots"));
  EXPECT_FALSE(conversion.Page(5)["Annots"].IsIndirect());
  EXPECT_EQ(conversion.Page(5)["Annots"].GetSize(), 1);
}

// LibreOffice writes the tab order as the string (S); the key table of a page asks for a name.
TEST(Pages, TakeATabOrderGivenAsAStringForTheNameItSpells) {
  const std::pair<std::string, std::string> cases[] = {
      {"/Tabs(S)", "S"}, {"/Tabs/R", "R"}, {"/Tabs(X)", ""}, {"/Tabs 1", ""}};
  for (const auto& [entry, name] : cases) {
    const CConversion conversion(OnePage(entry));
    EXPECT_TRUE(conversion.Succeeded()) << entry;
    EXPECT_EQ(conversion.Page().Has("Tabs"), !name.empty()) << entry;
    EXPECT_EQ(conversion.Page()["Tabs"].GetName(), name) << entry;
  }
}

TEST(Pages, ShareTheStreamOfContentThatComesOutTheSame) {
  CPdfBuilder pdf;
  pdf.AddPage("/G gs 0 0 9 9 re f", "/ExtGState<</G<</ca 0.5>>>>");
  pdf.AddPage("/G gs 0 0 9 9 re f", "/ExtGState<</G<</CA 0.5>>>>");
  pdf.AddPage("/G gs 0 0 9 9 re S", "/ExtGState<</G<</ca 0.5>>>>");
  pdf.AddPage();
  pdf.AddPage();
  const CConversion conversion(pdf);
  ASSERT_TRUE(conversion.Succeeded());
  EXPECT_TRUE(Support::PassesQpdfCheck(conversion.Bytes()));

  const CObjectPtr first = conversion.Page(1)["Contents"];
  EXPECT_EQ(conversion.Page(2)["Contents"], first);
  EXPECT_NE(conversion.Page(3)["Contents"], first);
  EXPECT_EQ(conversion.Page(5)["Contents"], conversion.Page(4)["Contents"]);
  EXPECT_NE(conversion.Page(4)["Contents"], first);
  EXPECT_EQ(first["Filter"].GetName(), "FlateDecode");
  EXPECT_THAT(Support::Text(first.GetDecodedData().value()), testing::HasSubstr("re\nf"));
  EXPECT_THAT(Support::Text(conversion.Page(3)["Contents"].GetDecodedData().value()), testing::HasSubstr("re\nS"));
  // Each page still names its own resources.
  EXPECT_EQ(Compact(conversion.Page(1)["Resources"]["ExtGState"]["G"]), "<</ca0.5>>");
  EXPECT_EQ(Compact(conversion.Page(2)["Resources"]["ExtGState"]["G"]), "<</CA0.5>>");
}

TEST(Pages, HaveABlendingSpaceOnlyWhereItIsNeeded) {
  const std::tuple<TPDFCompliance, std::string, std::string, std::string> cases[] = {
      {ePDFA2b, "/G gs", "", "CalRGB"},
      {ePDFA2b, "/G gs", "/Group<</S/Transparency/CS/DeviceGray>>", "CalGray"},
      {ePDFA2b, "", "/Group<</S/Transparency/K true>>", "CalRGB"},
      {ePDFA2b, "", "/Group<</S/Transparency>>", ""},
      {ePDFA1b, "", "/Group<</S/Transparency/CS/DeviceGray>>", ""},
  };
  for (const auto& [target, content, group, space] : cases) {
    CPdfBuilder pdf;
    pdf.AddPage(content + " 0 0 9 9 re f", "/ExtGState<</G<</ca 0.5>>>>", group);
    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded());
    EXPECT_EQ(conversion.Page().Has("Group"), !space.empty()) << group;
    EXPECT_EQ(conversion.Page()["Group"]["CS"][0].GetName(), space) << group;
  }
}

// The pop-up of an annotation is the page's, also where only its parent's Popup names it, and so is the transparency
// of its appearance.
TEST(Pages, BlendInTheAppearanceOfAPopUp) {
  for (const bool listed : {true, false}) {
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream(
        "/Type/XObject/Subtype/Form/BBox[0 0 100 20]/Resources<</ExtGState<</G<</ca 0.5>>>>>>", "/G gs 0 0 9 9 re f");
    const std::string note = pdf.Reserve();
    const std::string popup = pdf.Reserve();
    pdf.Set(note, "<</Type/Annot/Subtype/Text/F 4/Rect[10 10 30 30]/Popup " + popup + ">>");
    pdf.Set(popup, "<</Type/Annot/Subtype/Popup/F 4/Rect[50 50 150 70]/Open true/Parent " + note + "/AP<</N " +
                       appearance + ">>>>");
    pdf.AddPage("", "", "/Annots[" + note + (listed ? " " + popup : "") + "]");
    const CConversion conversion(pdf, ePDFA2b);
    EXPECT_TRUE(conversion.Succeeded()) << listed;
    EXPECT_EQ(conversion.Page()["Group"]["CS"][0].GetName(), "CalRGB") << listed;
  }
}

// Readers blend with the first mode of an array that they know, so the page needs its blending space (ISO 19005-2,
// 6.2.10).
TEST(Pages, BlendWithTheFirstModeOfAnArray) {
  CPdfBuilder pdf;
  pdf.AddPage("/G gs 0 0 9 9 re f", "/ExtGState<</G<</BM[/Screen/Normal]>>>>");
  const CConversion conversion(pdf, ePDFA2b);
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_EQ(conversion.Page()["Group"]["CS"][0].GetName(), "CalRGB");
}

// A shading pattern's own graphics state blends what the pattern paints, directly or through an indirect pattern.
TEST(Pages, BlendUnderTheGraphicsStateOfAShadingPattern) {
  const std::string shading =
      "/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 9 0]"
      "/Function<</FunctionType 2/Domain[0 1]/N 1/C0[1 0 0]/C1[0 0 1]>>>>";
  for (const bool indirect : {false, true}) {
    for (const std::string state : {"/ca 0.5", "/BM/Multiply", "/ca 1"}) {
      CPdfBuilder pdf;
      const std::string pattern = "<</PatternType 2/ExtGState<<" + state + ">>" + shading + ">>";
      pdf.AddPage("/Pattern cs /P scn 0 0 9 9 re f", "/Pattern<</P " + (indirect ? pdf.Add(pattern) : pattern) + ">>");
      const CConversion conversion(pdf, ePDFA2b);
      EXPECT_TRUE(conversion.Succeeded()) << state;
      EXPECT_EQ(conversion.Page()["Group"]["CS"][0].GetName(), std::string_view(state == "/ca 1" ? "" : "CalRGB"))
          << state;
    }
  }
}

TEST(Pages, HaveTheirMetadataRepaired) {
  const auto withMetadata = [](const std::string& packet) {
    CPdfBuilder pdf;
    pdf.AddPage({}, {}, "/Metadata " + pdf.AddStream("", packet));
    return pdf;
  };
  const CPdfBuilder pdf = withMetadata(Xmp("<dc:title>Title</dc:title><x:own>Own</x:own>", " bytes='1'"));
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConversion conversion(pdf, target);
    const CObjectPtr metadata = conversion.Page()["Metadata"];
    const std::string packet = Support::Text(metadata.GetDecodedData().value());
    EXPECT_TRUE(conversion.Gave(target == ePDFA1b ? Success : ConversionErrors));
    EXPECT_EQ(metadata.Has("Filter"), target == ePDFA2b);
    EXPECT_THAT(packet, testing::AllOf(testing::HasSubstr("rdf:Alt"), testing::Not(testing::HasSubstr("bytes="))));
    EXPECT_EQ(packet.find("Own") != std::string::npos, target == ePDFA1b);
  }

  const CConversion unreadable(withMetadata("no XML"));
  EXPECT_FALSE(unreadable.Page().Has("Metadata"));
  EXPECT_EQ(unreadable.Categories(), ePDFConversionErrorXMPRemoved);

  // An empty stream had nothing to lose, as that of the document has not.
  const CConversion empty(withMetadata(""));
  EXPECT_FALSE(empty.Page().Has("Metadata"));
  EXPECT_TRUE(empty.Succeeded());
  EXPECT_EQ(empty.Categories(), 0);
}

// An Info entry of a key of the writer's own is a text string that nothing else keeps, and one beyond the limit of the
// part would fail the output (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13): it keeps the beginning that fits, between
// whole characters, and the loss of metadata is reported. The entries that XMP mirrors keep their text there.
TEST(DocumentMetadata, TextsOfOwnKeysBeyondTheLimitAreCut) {
  const std::string own(70000, 'a'), title(40000, 't');
  std::string wide = "<FEFF";
  for (int i = 0; i < 20000; ++i) wide += "0416";
  CPdfBuilder pdf;
  pdf.AddPage();
  pdf.AddToTrailer("/Info " +
                   pdf.Add("<</Own(" + own + ")/Wide " + pdf.Add(wide + ">") + "/Short(kept)/Title(" + title + ")>>"));
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const size_t limit = target == ePDFA1b ? 65535 : 32767;
    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_EQ(conversion.Categories(), ePDFConversionErrorXMPRemoved);
    EXPECT_TRUE(conversion.Logged("Metadata: A string length exceeds the limit defined by the standard."));
    const CObjectPtr info = conversion.Catalog().GetFile()->GetTrailer()["Info"];
    EXPECT_EQ(info["Own"].GetStringValue().View(), std::string_view(own).substr(0, limit));
    // Of UTF-16, the whole characters that fit after the byte-order mark.
    EXPECT_EQ(info["Wide"].GetStringValue().size(), target == ePDFA1b ? 40002 : 32766);
    EXPECT_EQ(info["Short"].GetStringValue().View(), "kept");
    EXPECT_EQ(info["Title"].GetStringValue().size(), target == ePDFA1b ? 40000 : 32767);
    const std::string packet = Support::Text(conversion.Catalog()["Metadata"].GetDecodedData().value());
    EXPECT_THAT(packet, testing::HasSubstr(title));
  }
}

// The texts that readers show of an annotation or a field, and those that a structure element gives for its content,
// keep their beginning where the whole is beyond the limit: a change of what readers show, a loss to the structure.
// What stands there and is no string is copied as before.
TEST(DocumentCopy, TextsForPeopleBeyondTheLimitKeepTheirBeginning) {
  const std::string text = "(" + std::string(40000, 'a') + ")";
  for (const bool isStructure : {false, true}) {
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve(), field = pdf.Reserve();
    const std::string page = pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "",
                                         isStructure ? "/StructParents 0" : "/Annots[" + root + " " + field + "]");
    if (isStructure) {
      const std::string element = pdf.Add("<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K 0/Alt " + text +
                                          "/ActualText " + pdf.Add(text) + "/E " + text + "/T " + text + ">>");
      pdf.Set(root, "<</Type/StructTreeRoot/K[" + element + "]/ParentTree<</Nums[0[" + element + "]]>>>>");
      pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>");
    } else {
      pdf.Set(root,
              "<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/F 4/Contents " + text + "/Subj " + text + "/P " + page + ">>");
      pdf.Set(field, "<</Type/Annot/Subtype/Widget/FT/Tx/T(f)/Rect[0 0 9 9]/F 4/TU " + text + "/TM " + text +
                         "/DA(/Helv 0 Tf 0 g)/P " + page + ">>");
      pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");
    }
    const CConversion conversion(pdf, ePDFA2b);
    EXPECT_TRUE(conversion.Gave(isStructure ? Success : ConversionErrors));
    EXPECT_EQ(conversion.Categories(),
              isStructure ? ePDFConversionErrorStructureRemoved : ePDFConversionErrorVisualDiff);
    EXPECT_TRUE(conversion.Logged(": A string length exceeds the limit defined by the standard."));
    if (isStructure) {
      const CObjectPtr element = conversion.Catalog()["StructTreeRoot"]["K"][0];
      for (const char* key : {"Alt", "ActualText", "E", "T"}) EXPECT_EQ(element[key].GetStringValue().size(), 32767);
    } else {
      const CObjectPtr annots = conversion.Page()["Annots"];
      for (const char* key : {"Contents", "Subj"}) EXPECT_EQ(annots[0][key].GetStringValue().size(), 32767);
      for (const char* key : {"TU", "TM"}) EXPECT_EQ(annots[1][key].GetStringValue().size(), 32767);
    }
  }
}

// The metadata of the outline and of its items is repaired as that of a page is.
TEST(Outlines, HaveTheirMetadataRepaired) {
  CPdfBuilder pdf;
  pdf.AddPage();
  const std::string metadata = pdf.AddStream("", Xmp("<dc:title>Title</dc:title><x:own>Own</x:own>"));
  const std::string root = pdf.Reserve(), item = pdf.Reserve();
  pdf.Set(item, "<</Parent " + root + "/Title(a)/Metadata " + metadata + ">>");
  pdf.Set(root, "<</Type/Outlines/First " + item + "/Last " + item + "/Metadata " + metadata + ">>");
  pdf.AddToCatalog("/Outlines " + root);
  const CConversion conversion(pdf, ePDFA2b);
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_EQ(conversion.Categories(), ePDFConversionErrorXMPRemoved);
  for (const CObjectPtr& outline : {conversion.Catalog()["Outlines"], conversion.Catalog()["Outlines"]["First"]}) {
    const std::string packet = Support::Text(outline["Metadata"].GetDecodedData().value());
    EXPECT_THAT(packet, testing::AllOf(testing::HasSubstr("rdf:Alt"), testing::Not(testing::HasSubstr("Own"))));
  }
}

// The XMP of a PDF/A output states no trapping; the Info dictionary keeps what the input's XMP said of it.
TEST(Metadata, TrappedOfTheXmpMovesIntoTheInfoDictionary) {
  for (const char* trapped : {"True", "False"}) {
    CPdfBuilder pdf;
    pdf.AddPage();
    pdf.AddToCatalog("/Metadata " +
                     pdf.AddStream("/Type/Metadata/Subtype/XML",
                                   Xmp(std::string("<pdf:Trapped xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>") + trapped +
                                       "</pdf:Trapped>")));
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConversion conversion(pdf, target);
      ASSERT_TRUE(conversion.Succeeded()) << target;
      const std::string objects = Support::DumpObjects(conversion.Bytes());
      EXPECT_THAT(objects, testing::HasSubstr(std::string("/Trapped /") + trapped)) << target;
      const std::string packet = Support::Text(conversion.Catalog()["Metadata"].GetDecodedData().value());
      EXPECT_THAT(packet, testing::Not(testing::HasSubstr("Trapped"))) << target;
    }
  }
}

// Objects that share a metadata stream, such as a page, an image it draws and an outline item, share its one copy.
TEST(Metadata, SharedByObjectsIsCopiedOnce) {
  CPdfBuilder pdf;
  const std::string metadata = pdf.AddStream("", Xmp("<dc:title>Title</dc:title>"));
  const std::string image = pdf.AddStream(
      "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/Metadata " + metadata,
      "\x80");
  pdf.AddPage("q 9 0 0 9 0 0 cm /I Do Q", "/XObject<</I " + image + ">>", "/Metadata " + metadata);
  const std::string root = pdf.Reserve(), item = pdf.Reserve();
  pdf.Set(item, "<</Parent " + root + "/Title(a)/Metadata " + metadata + ">>");
  pdf.Set(root, "<</Type/Outlines/First " + item + "/Last " + item + ">>");
  pdf.AddToCatalog("/Outlines " + root);
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded()) << target;
    const CObjectPtr copy = conversion.Page()["Metadata"];
    ASSERT_TRUE(copy.IsStream()) << target;
    EXPECT_EQ(conversion.Page()["Resources"]["XObject"]["I"]["Metadata"].GetObjNumber(), copy.GetObjNumber()) << target;
    EXPECT_EQ(conversion.Catalog()["Outlines"]["First"]["Metadata"].GetObjNumber(), copy.GetObjNumber()) << target;
  }
}

// Resources, content streams, the page tree and the glyph procedures of a Type 3 font are built anew, and the new ones
// keep the repaired metadata of those that they stand for. Resources that two pages inherit give both the one copy of
// their metadata, and pages that share a content stream with metadata share its copy.
TEST(RebuiltObjects, KeepTheirMetadata) {
  const std::string packet = Xmp("<dc:title>Title</dc:title><x:own>Own</x:own>");
  const auto metadataOf = [](const CConversion& conversion, std::string_view place) {
    const CObjectPtr page = conversion.Page();
    if (place == "page tree") return conversion.Catalog()["Pages"]["Metadata"];
    if (place == "content") return page["Contents"]["Metadata"];
    if (place == "form resources") return page["Resources"]["XObject"]["X"]["Resources"]["Metadata"];
    if (place == "Type 3 resources") return page["Resources"]["Font"]["T"]["Resources"]["Metadata"];
    if (place == "glyph procedure") return page["Resources"]["Font"]["T"]["CharProcs"]["a"]["Metadata"];
    return page["Resources"]["Metadata"];
  };
  for (const std::string_view place : {"resources", "inherited resources", "content", "page tree", "form resources",
                                       "Type 3 resources", "glyph procedure"}) {
    SCOPED_TRACE(place);
    CPdfBuilder pdf;
    const std::string metadata = pdf.AddStream("", packet);
    const std::string font = "/Font<</F " + pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>") + ">>";
    const std::string text = "BT /F 12 Tf 20 100 Td (Hello) Tj ET";
    std::vector<std::string> pages;
    if (place == "form resources") {
      const std::string form = pdf.Add(CPdfBuilder::Stream(
          "/Type/XObject/Subtype/Form/BBox[0 0 200 200]/Resources<<" + font + "/Metadata " + metadata + ">>", text));
      pages.push_back(pdf.AddPage("/X Do", "/XObject<</X " + form + ">>"));
    } else if (place == "Type 3 resources" || place == "glyph procedure") {
      const auto metadataIn = [&](std::string_view where) { return place == where ? "/Metadata " + metadata : ""; };
      const std::string procedure =
          pdf.Add(CPdfBuilder::Stream(metadataIn("glyph procedure"), "1000 0 0 0 750 750 d1 0 0 750 750 re f"));
      const std::string type3 = pdf.Add(
          "<</Type/Font/Subtype/Type3/FontBBox[0 0 750 750]/FontMatrix[.001 0 0 .001 0 "
          "0]/Encoding<</Differences[97/a]>>"
          "/FirstChar 97/LastChar 97/Widths[1000]/CharProcs<</a " +
          procedure + ">>/Resources<<" + metadataIn("Type 3 resources") + ">>>>");
      pages.push_back(pdf.AddPage("BT /T 20 Tf 20 100 Td (a) Tj ET", "/Font<</T " + type3 + ">>"));
    } else if (place == "inherited resources") {
      const std::string resources = pdf.Add("<<" + font + "/Metadata " + metadata + ">>");
      for (int i = 0; i < 2; ++i)
        pages.push_back(
            pdf.Add("<</Type/Page/Parent 2 0 R/Contents " + pdf.AddStream("", text) + "/MediaBox[0 0 200 200]>>"));
      pdf.Set("2 0 R", "<</Type/Pages/Count 2/Kids[" + pages[0] + " " + pages[1] + "]/Resources " + resources + ">>");
    } else {
      pages.push_back(pdf.AddPage(text, font + (place == "resources" ? "/Metadata " + metadata : "")));
      // Two pages of the same content share one stream, which the metadata of one of them must not reach.
      pages.push_back(pdf.AddPage(text, font));
      if (place == "content") {
        const std::string stream = std::to_string(std::stoi(pages[0]) - 1) + " 0 R";
        pdf.Set(stream, CPdfBuilder::Stream("/Metadata " + metadata, text));
        // A third page draws the stream of the first, and shares its copy.
        pdf.Set(pages.emplace_back(pdf.AddPage()),
                "<</Type/Page/Parent 2 0 R/Contents " + stream + "/Resources<<" + font + ">>/MediaBox[0 0 200 200]>>");
      }
      if (place == "page tree") {
        pdf.Set("2 0 R", "<</Type/Pages/Count 2/Kids[" + pages[0] + " " + pages[1] + "]/Metadata " + metadata + ">>");
      }
    }
    const CConversion conversion(pdf, ePDFA2b);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_EQ(conversion.Categories(), ePDFConversionErrorXMPRemoved);
    const CObjectPtr copy = metadataOf(conversion, place);
    if (!copy.IsStream()) {
      ADD_FAILURE() << "no metadata";
      continue;
    }
    EXPECT_THAT(Support::Text(copy.GetDecodedData().value()),
                testing::AllOf(testing::HasSubstr("rdf:Alt"), testing::Not(testing::HasSubstr("Own"))));
    if (place == "inherited resources") {
      EXPECT_EQ(conversion.Page(2)["Resources"]["Metadata"].GetObjNumber(), copy.GetObjNumber());
    }
    if (place == "content") {
      EXPECT_FALSE(conversion.Page(2)["Contents"].Has("Metadata"));
      EXPECT_EQ(conversion.Page(3)["Contents"].GetObjNumber(), conversion.Page()["Contents"].GetObjNumber());
    }
  }
}

// Beside the losses of other categories that are given.
void ExpectTitleReportedRemovedOnce(const CConversion& conversion, uint32_t otherCategories = 0) {
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_EQ(conversion.Categories(), ePDFConversionErrorXMPRemoved | otherCategories);
  const std::string_view log = conversion.Log();
  const size_t removed = log.find("dc:title :: Value removed");
  EXPECT_NE(removed, std::string::npos) << log;
  EXPECT_EQ(log.find("dc:title :: Value removed", removed + 1), std::string::npos) << log;
}

// The page tree is built anew without the nodes between its root and the pages, the streams of a page become one, and
// the mark information goes with the structure: the metadata that they had is lost, and the loss is reported, once
// for a stream that several of them share. The one stream keeps the metadata of the first that has some, and a second
// stream with the same metadata loses nothing.
TEST(RebuiltObjects, ReportTheMetadataThatHasNoCopy) {
  for (const std::string_view place : {"page tree node", "second content", "mark information", "shared by contents"}) {
    SCOPED_TRACE(place);
    CPdfBuilder pdf;
    const std::string metadata = pdf.AddStream("", Xmp("<dc:title>Title</dc:title>"));
    const std::string first = pdf.AddStream("", "0 0 9 9 re f"), second = pdf.AddStream("", "20 20 9 9 re f");
    const std::string node = pdf.Reserve();
    const std::string pages[] = {
        pdf.Add("<</Type/Page/Parent " + node + "/MediaBox[0 0 200 200]/Contents[" + first + " " + second + "]>>"),
        pdf.Add("<</Type/Page/Parent " + node + "/MediaBox[0 0 200 200]>>")};
    pdf.Set(node, "<</Type/Pages/Parent 2 0 R/Count 2/Kids[" + pages[0] + " " + pages[1] + "]" +
                      (place == "page tree node" ? "/Metadata " + metadata : "") + ">>");
    pdf.Set("2 0 R", "<</Type/Pages/Count 2/Kids[" + node + "]>>");
    if (place == "second content" || place == "shared by contents") {
      pdf.Set(second, CPdfBuilder::Stream("/Metadata " + metadata, "20 20 9 9 re f"));
    }
    if (place == "second content" || place == "shared by contents") {
      const std::string own =
          place == "shared by contents" ? metadata : pdf.AddStream("", Xmp("<dc:source>First</dc:source>"));
      pdf.Set(first, CPdfBuilder::Stream("/Metadata " + own, "0 0 9 9 re f"));
    }
    if (place == "mark information") pdf.AddToCatalog("/MarkInfo<</Marked false/Metadata " + metadata + ">>");
    const CConversion conversion(pdf, ePDFA2b);
    if (place == "shared by contents") {
      EXPECT_TRUE(conversion.Succeeded());
      EXPECT_EQ(conversion.Categories(), 0);
      continue;
    }
    ExpectTitleReportedRemovedOnce(conversion);
  }
}

// The metadata of a node far up a deep tree is lost once, also where the climbs from later pages end below it at nodes
// that an earlier page passed.
TEST(RebuiltObjects, ReportTheMetadataOfANodeFarUpADeepTreeOnce) {
  constexpr int kLevels = 30;
  CPdfBuilder pdf;
  const std::string metadata = pdf.AddStream("", Xmp("<dc:title>Title</dc:title>"));
  std::vector<std::string> nodes;
  for (int level = 0; level < kLevels; ++level) nodes.push_back(pdf.Reserve());
  std::vector<std::string> kids(kLevels);
  const auto addPage = [&](int level) {
    kids[level] += pdf.Add("<</Type/Page/Parent " + nodes[level] + "/MediaBox[0 0 200 200]>>") + " ";
  };
  for (const int level : {15, kLevels - 1, 2}) addPage(level);
  for (int level = 0; level < kLevels; ++level) {
    const std::string below = level + 1 < kLevels ? nodes[level + 1] : "";
    pdf.Set(nodes[level], "<</Type/Pages/Parent " + (level == 0 ? std::string("2 0 R") : nodes[level - 1]) + "/Kids[" +
                              kids[level] + below + "]" + (level == 5 ? "/Metadata " + metadata : "") + ">>");
  }
  pdf.Set("2 0 R", "<</Type/Pages/Count 3/Kids[" + nodes[0] + "]>>");
  const CConversion conversion(pdf, ePDFA2b);
  EXPECT_TRUE(conversion.Page(3) && !conversion.Page(4));
  ExpectTitleReportedRemovedOnce(conversion);
}

const std::string kGrayImage = "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";

// A PostScript XObject becomes an empty form, a profile that readers cannot use gives way to one of the conversion's
// own, the OPI dictionary of a form or an image, or each version in it, and the alternates of an image are left out,
// and a font that gets an installed program is made anew without the dictionaries of the font and its descriptor:
// the metadata of each has no copy, and its loss is reported once, however many pages use the object.
TEST(ReplacedObjects, ReportTheirMetadataLost) {
  for (const std::string_view kind :
       {"PostScript", "profile", "OPI", "OPI version", "alternate", "font", "descriptor"}) {
    for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(testing::Message() << kind << ' ' << compliance);
      CPdfBuilder pdf;
      const std::string metadata = "/Metadata " + pdf.AddStream("", Xmp("<dc:title>Title</dc:title>"));
      std::string content = "/P Do", resources;
      if (kind == "PostScript") {
        resources = "/XObject<</P " + pdf.AddStream("/Type/XObject/Subtype/PS" + metadata, "showpage") + ">>";
      } else if (kind.starts_with("OPI")) {
        const std::string version =
            "/Type/OPI/Version 1.3/F(a.tif)/Size[1 1]/CropRect[0 0 1 1]/Position[0 0 1 0 1 1 0 1]";
        const std::string opi =
            kind == "OPI" ? "<</1.3<<" + version + ">>" + metadata + ">>" : "<</1.3<<" + version + metadata + ">>>>";
        resources = "/XObject<</P " + pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/OPI" + opi, "0 0 9 9 re f") + ">>";
      } else if (kind == "alternate") {
        const std::string alternate = pdf.AddStream(kGrayImage + metadata, std::string(1, '\0'));
        resources = "/XObject<</P " +
                    pdf.AddStream(kGrayImage + "/Alternates[<</Image " + alternate + ">>]", std::string(1, '\xFF')) +
                    ">>";
      } else if (kind == "font" || kind == "descriptor") {
        const std::string descriptor = pdf.Add(
            "<</Type/FontDescriptor/FontName/Helvetica/Flags 32/FontBBox[-166 -225 1000 931]/ItalicAngle 0/Ascent 718"
            "/Descent -207/CapHeight 718/StemV 88" +
            (kind == "descriptor" ? metadata : "") + ">>");
        content = "BT /F 12 Tf 9 9 Td (H) Tj ET";
        resources = "/Font<</F " +
                    pdf.Add(
                        "<</Type/Font/Subtype/TrueType/BaseFont/Helvetica/FirstChar 72/LastChar 72/Widths[722]"
                        "/Encoding/WinAnsiEncoding/FontDescriptor " +
                        descriptor + (kind == "font" ? metadata : "") + ">>") +
                    ">>";
      } else {
        content = "/A cs 1 0 0 sc 0 0 9 9 re f";
        resources = "/ColorSpace<</A[/ICCBased " + pdf.AddStream("/N 3" + metadata, "no profile") + "]>>";
      }
      pdf.AddPage(content, resources);
      pdf.AddPage(content, resources);
      ExpectTitleReportedRemovedOnce(CConversion(pdf, compliance));
    }
  }
}

// At PDF/A-1 a soft mask becomes a stencil mask, which is an image of its own: the soft mask's metadata has no copy,
// and its loss is reported once. From PDF/A-2 on the soft mask keeps it.
TEST(ReplacedObjects, ReportTheMetadataOfASoftMaskThatBecomesAStencilMask) {
  for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(compliance);
    CPdfBuilder pdf;
    const std::string metadata = "/Metadata " + pdf.AddStream("", Xmp("<dc:title>Title</dc:title>"));
    const std::string softMask = pdf.AddStream(kGrayImage + metadata, std::string(1, '\0'));
    const std::string resources =
        "/XObject<</P " + pdf.AddStream(kGrayImage + "/SMask " + softMask, std::string(1, '\xFF')) + ">>";
    pdf.AddPage("/P Do", resources);
    pdf.AddPage("/P Do", resources);
    const CConversion conversion(pdf, compliance);
    const CObjectPtr image = conversion.Page()["Resources"]["XObject"]["P"];
    if (compliance == ePDFA1b) {
      ExpectTitleReportedRemovedOnce(conversion);
      EXPECT_TRUE(image["Mask"].IsStream());
    } else {
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      EXPECT_TRUE(image["SMask"]["Metadata"].IsStream());
    }
  }
}

// A broken program of a font that shows no text is left out rather than repaired, and the loss of its metadata is
// reported beside that of the program.
TEST(ReplacedObjects, ReportTheMetadataOfAProgramLeftOut) {
  for (const TPDFCompliance compliance : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(compliance);
    CPdfBuilder pdf;
    const std::string metadata = "/Metadata " + pdf.AddStream("", Xmp("<dc:title>Title</dc:title>"));
    const std::string descriptor = pdf.Add(
        "<</Type/FontDescriptor/FontName/Sample/Flags 32/FontBBox[0 0 1000 1000]/ItalicAngle 0/Ascent 900"
        "/Descent -200/CapHeight 700/StemV 80/FontFile2 " +
        pdf.AddStream("/Length1 8" + metadata, "no glyph") + ">>");
    const std::string toUnicode = pdf.AddStream(
        "",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def 1 begincodespacerange <00> "
        "<FF> endcodespacerange 1 beginbfchar <48> <0048> endbfchar endcmap CMapName currentdict /CMap "
        "defineresource pop end end");
    pdf.AddPage("BT 3 Tr /F 12 Tf 9 9 Td (H) Tj ET",
                "/Font<</F " +
                    pdf.Add("<</Type/Font/Subtype/TrueType/BaseFont/Sample/FirstChar 72/LastChar 72/Widths[722]"
                            "/Encoding/WinAnsiEncoding/FontDescriptor " +
                            descriptor + "/ToUnicode " + toUnicode + ">>") +
                    ">>");
    const CConversion conversion(pdf, compliance);
    EXPECT_FALSE(conversion.Page()["Resources"]["Font"]["F"]["FontDescriptor"].Has("FontFile2"));
    ExpectTitleReportedRemovedOnce(conversion, ePDFConversionErrorCorrupt);
  }
}

// What an object that the output leaves out shares with one that it keeps is not lost, whichever comes first: an
// alternate image that a page also draws, and a metadata stream of an OPI dictionary that an image has as well.
TEST(ReplacedObjects, KeepTheMetadataThatAKeptObjectShares) {
  for (const std::string_view kind : {"alternate drawn", "OPI shared"}) {
    for (const bool keptFirst : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind << ' ' << keptFirst);
      CPdfBuilder pdf;
      const std::string metadata = "/Metadata " + pdf.AddStream("", Xmp("<dc:title>Title</dc:title>"));
      const std::string kept = pdf.AddStream(kGrayImage + metadata, std::string(1, '\0'));
      const std::string dropper =
          kind == "alternate drawn"
              ? pdf.AddStream(kGrayImage + "/Alternates[<</Image " + kept + ">>]", std::string(1, '\xFF'))
              : pdf.AddStream(kGrayImage + "/OPI<</1.3<</Type/OPI/Version 1.3/F(a.tif)>>" + metadata + ">>",
                              std::string(1, '\xFF'));
      const std::string content = keptFirst ? "/K Do /D Do" : "/D Do /K Do";
      pdf.AddPage(content, "/XObject<</K " + kept + "/D " + dropper + ">>");
      const CConversion conversion(pdf, ePDFA2b);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      EXPECT_EQ(conversion.Log().find("Value removed"), std::string::npos) << conversion.Log();
      const CObjectPtr images = conversion.Page()["Resources"]["XObject"];
      int withMetadata = 0;
      for (const auto& [name, image] : images.Entries()) withMetadata += image["Metadata"].IsStream();
      EXPECT_EQ(withMetadata, 1);
    }
  }
}

// A property of the metadata of a page may be described by an extension schema of the document.
TEST(Pages, KeepMetadataThatTheDocumentDescribes) {
  const std::string schema =
      "<pdfaExtension:schemas xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/' "
      "xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#' "
      "xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'>"
      "<rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>Own</pdfaSchema:schema>"
      "<pdfaSchema:namespaceURI>urn:x/</pdfaSchema:namespaceURI><pdfaSchema:prefix>x</pdfaSchema:prefix>"
      "<pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType='Resource'><pdfaProperty:name>own</pdfaProperty:name>"
      "<pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</pdfaProperty:category>"
      "<pdfaProperty:description>Own</pdfaProperty:description></rdf:li></rdf:Seq></pdfaSchema:property></rdf:li>"
      "</rdf:Bag></pdfaExtension:schemas>";
  CPdfBuilder pdf;
  pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", Xmp(schema)));
  pdf.AddPage("0 0 50 50 re f", {},
              "/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", Xmp("<x:own>Own</x:own>")));
  for (const TPDFCompliance target : {ePDFA2b, ePDFA2u, ePDFA3b}) {
    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded()) << target;
    EXPECT_THAT(Support::Text(conversion.Page()["Metadata"].GetDecodedData().value()), testing::HasSubstr(">Own<"))
        << target;
  }
}

// RDF that XMP does not allow is read without it, and the conversion says what it left out.
TEST(Metadata, TellsWhatReadingLeftOut) {
  const std::string kept = "<dc:source>kept</dc:source>";
  const std::pair<std::string, std::string> cases[] = {
      {kept + "<dc:description rdf:parseType='Literal'><b>bold</b></dc:description>",
       "The RDF feature 'parseType='Literal'' is not implemented."},
      {kept + "<dc:creator rdf:nodeID='n'/>", "The RDF feature 'rdf:nodeID' is not implemented."},
      {kept + "<dc:type>a</dc:type><dc:type>b</dc:type>", "Multiple occurrences of property 'dc:type'."},
      {kept + "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt><rdf:Alt/></dc:title>",
       "The RDF feature 'second node element in a property element' is not allowed."},
      // A name that cannot be composed, too long or spelt by another namespace and name too.
      {kept + "<l:name xmlns:l='urn:" + std::string(250, 'l') + "/'>long</l:name>",
       "The RDF feature 'property name of more than 255 characters with its namespace' is not allowed."},
      {kept + "<a:bc xmlns:a='urn:a/'>1</a:bc><b:c xmlns:b='urn:a/b'>2</b:c>",
       "The RDF feature 'property name that another namespace and name also spell' is not allowed."},
      // The type of a typed node, which a name that cannot be composed takes with it.
      {kept +
           "<t:MaxPageSize xmlns:t='http://ns.adobe.com/xap/1.0/t/pg/'>"
           "<l:Page xmlns:l='urn:" +
           std::string(250, 'l') +
           "/' xmlns:d='http://ns.adobe.com/xap/1.0/sType/Dimensions#'>"
           "<d:w>1</d:w><d:h>2</d:h><d:unit>inch</d:unit></l:Page></t:MaxPageSize>",
       "The RDF feature 'type name of more than 255 characters with its namespace' is not allowed."},
  };
  for (const auto& [properties, message] : cases) {
    for (const bool ofPage : {false, true}) {
      CPdfBuilder pdf;
      const std::string stream = "/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", Xmp(properties));
      pdf.AddPage("0 0 50 50 re f", {}, ofPage ? stream : "");
      if (!ofPage) pdf.AddToCatalog(stream);
      const CConversion conversion(pdf, ePDFA1b);
      EXPECT_TRUE(conversion.Gave(ConversionErrors)) << properties;
      EXPECT_EQ(conversion.Categories(), ePDFConversionErrorXMPRemoved) << properties;
      EXPECT_TRUE(conversion.Logged(message));
      const CObjectPtr metadata = ofPage ? conversion.Page()["Metadata"] : conversion.Catalog()["Metadata"];
      EXPECT_THAT(Support::Text(metadata.GetDecodedData().value()), testing::HasSubstr(">kept<")) << properties;
    }
  }
}

// An empty stream holds no packet, so nothing of it is lost.
TEST(Metadata, LosesNothingOfAnEmptyStream) {
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/Metadata " + pdf.AddStream("/Type/Metadata/Subtype/XML", ""));
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_THAT(Support::Text(conversion.Catalog()["Metadata"].GetDecodedData().value()),
              testing::HasSubstr("<pdfaid:part>2</pdfaid:part>"));
}

TEST(Catalog, PointsDestinationsAtCopiedPages) {
  CPdfBuilder pdf = OnePage();
  pdf.AddPage();
  const std::string stray = pdf.Add("<</Type/Page>>");
  for (const std::string& destination : {std::string("[1/FitH]"), std::string("<</S/GoTo/D[2147483647/FitH]>>")}) {
    CPdfBuilder variant = pdf;
    variant.AddToCatalog("/OpenAction" + destination);
    const CConversion conversion(variant);
    EXPECT_EQ(conversion.Catalog()["OpenAction"][0], conversion.Page(2));
    EXPECT_EQ(conversion.Catalog()["OpenAction"].GetSize(), 3);
  }
  // What is neither a page nor its index leads to no page: a string, a name, a dictionary written in place, and a
  // real, which readers take for no index either.
  for (const char* nowhere : {"[(1)/Fit]", "[/First/Fit]", "[<</Type/Page>>/Fit]", "<</S/GoTo/D[(1)/Fit]>>",
                              "[1.0/Fit]", "<</S/GoTo/D[-2.5/Fit]>>"}) {
    const CConversion conversion(OnePage({}, "/OpenAction" + std::string(nowhere)));
    EXPECT_TRUE(conversion.Succeeded()) << nowhere;
    EXPECT_FALSE(conversion.Catalog().Has("OpenAction")) << nowhere;
  }
  pdf.AddToCatalog("/OpenAction[" + stray + "/Fit]");
  EXPECT_FALSE(CConversion(pdf).Catalog().Has("OpenAction"));
  EXPECT_EQ(Compact(CConversion(OnePage({}, "/OpenAction<</S/GoTo/D(name)>>")).Catalog()["OpenAction"]),
            "<</S/GoTo/D(name)>>");
  // A named destination cannot stand there on its own, also when the action that held it is one object.
  CPdfBuilder indirect = OnePage();
  indirect.AddToCatalog("/OpenAction " + indirect.Add("<</S/GoTo/D(name)>>"));
  const CConversion conversion(indirect);
  const CObjectPtr open = conversion.Catalog()["OpenAction"];
  EXPECT_TRUE(open["S"].EqualsName("GoTo"));
  EXPECT_EQ(open["D"].GetStringValue(), "name");
  for (const char* neither : {"/OpenAction/name", "/OpenAction(name)", "/OpenAction 1"}) {
    EXPECT_FALSE(CConversion(OnePage({}, neither)).Catalog().Has("OpenAction")) << neither;
  }
}

// The Dests dictionary and the pages' links are copied before the open action, which takes an object that one of them
// holds as it was copied there: a GoTo action stays one, and a dictionary of no type is none.
TEST(Catalog, TakesAnOpenActionCopiedFirstAsWhatItBecame) {
  for (const bool byLink : {false, true}) {
    CPdfBuilder pdf;
    const std::string link = pdf.Reserve();
    const std::string page = pdf.AddPage("0 0 50 50 re f", {}, byLink ? "/Annots[" + link + "]" : "");
    const std::string destination = pdf.Add("<</D[" + page + "/Fit]>>");
    pdf.Set(link, "<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest " + destination + ">>");
    pdf.AddToCatalog("/Dests<</a " + destination + ">>/OpenAction " + destination);
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << byLink;
    EXPECT_FALSE(conversion.Catalog().Has("OpenAction")) << byLink;
  }
  CPdfBuilder pdf;
  const std::string action = pdf.Add("<</S/GoTo/D[" + pdf.AddPage("0 0 50 50 re f") + "/Fit]>>");
  pdf.AddToCatalog("/Dests<</a " + action + ">>/OpenAction " + action);
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_TRUE(conversion.Catalog()["OpenAction"]["S"].EqualsName("GoTo"));
  EXPECT_EQ(conversion.Catalog()["OpenAction"]["D"][0], conversion.Page());
}

// A page dictionary that the page tree does not hold is no page of the output, whatever names it: the named
// destinations that lead to it lead nowhere, and its scripts and content stay out of the file.
TEST(Pages, APageOutsideTheTreeIsNotCopiedWhereverItIsNamed) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage("0 0 50 50 re f");
    const std::string orphan = pdf.Add("<</Type/Page/MediaBox[0 0 99 99]/Contents " +
                                       pdf.AddStream("", "1 0 0 rg 0 0 9 9 re f (lostContent) pop") +
                                       "/AA<</O<</S/JavaScript/JS(lostScript)>>>>>>");
    pdf.AddToCatalog("/Dests<</gone[" + orphan + "/Fit]/here[" + page + "/Fit]>>/Names<</Dests<</Names[(gone)[" +
                     orphan + "/Fit](here)[" + page + "/Fit]]>>>>/PieceInfo<</App<</LastModified(D:2020)/Private " +
                     orphan + ">>>>");

    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    const std::string objects = Support::DumpObjects(conversion.Bytes());
    EXPECT_THAT(objects, testing::Not(testing::HasSubstr("lostScript")));
    EXPECT_THAT(objects, testing::Not(testing::HasSubstr("lostContent")));
    const CObjectPtr dests = conversion.Catalog()["Dests"];
    EXPECT_EQ(dests["here"][0], conversion.Page());
    EXPECT_FALSE(dests["gone"][0].IsDictionary());
    const CObjectPtr names = conversion.Catalog()["Names"]["Dests"]["Names"];
    EXPECT_EQ(names[3][0], conversion.Page());
    EXPECT_FALSE(names[1][0].IsDictionary());
  }
}

// Pages, their annotations and the catalog are copied in their own places, wherever else they are named. Named as a
// file, a layer or a field, they are none, and are left out there, where their copy stood and failed the analysis.
TEST(Pages, AnnotationsAndTheCatalogAreNoFilesLayersOrFields) {
  struct Case {
    std::string_view entries;
    std::function<void(const CObjectPtr& catalog)> check;
  };
  // PAGE is the second page, LINK its annotation and GROUP a layer that the first page uses.
  const Case cases[] = {
      {"/AcroForm<</Fields[PAGE]>>",
       [](const CObjectPtr& catalog) { EXPECT_EQ(catalog["AcroForm"]["Fields"].GetSize(), 0); }},
      {"/AcroForm<</Fields[<</FT/Tx/T(f)/Kids[PAGE 1 0 R]>>]>>",
       [](const CObjectPtr& catalog) { EXPECT_EQ(catalog["AcroForm"]["Fields"][0]["Kids"].GetSize(), 0); }},
      {"/OCProperties<</OCGs[LINK GROUP PAGE]/D<</Order[PAGE GROUP]/ON[LINK]>>>>",
       [](const CObjectPtr& catalog) {
         const CObjectPtr properties = catalog["OCProperties"];
         ASSERT_EQ(properties["OCGs"].GetSize(), 1);
         EXPECT_EQ(properties["OCGs"][0]["Name"].GetText(), u"L");
         EXPECT_EQ(properties["D"]["Order"].GetSize(), 1);
         EXPECT_EQ(properties["D"]["ON"].GetSize(), 0);
       }},
      {"/Names<</EmbeddedFiles<</Names[(a)PAGE]>>>>",
       [](const CObjectPtr& catalog) { EXPECT_EQ(catalog["Names"]["EmbeddedFiles"]["Names"].GetSize(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CPdfBuilder pdf;
    const std::string group = pdf.Add("<</Type/OCG/Name(L)>>");
    pdf.AddPage("/OC/L BDC 0 0 9 9 re f EMC", "/Properties<</L " + group + ">>");
    const std::string link = pdf.Reserve(), page = pdf.AddPage({}, {}, "/Annots[" + link + "]");
    pdf.Set(link, "<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]/Dest[" + page + "/Fit]>>");
    std::string entries(c.entries);
    for (const auto& [name, reference] : {std::pair{"PAGE", page}, {"LINK", link}, {"GROUP", group}}) {
      entries = std::regex_replace(entries, std::regex(name), reference);
    }
    pdf.AddToCatalog(entries);
    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    c.check(conversion.Catalog());
  }

  // A link that an action on an earlier page names as its file stays on its own page.
  CPdfBuilder pdf;
  const std::string link = pdf.Reserve();
  const std::string first =
      pdf.AddPage({}, {}, "/Annots[<</Subtype/Link/F 4/Rect[0 0 9 9]/A<</S/GoToR/D[0/Fit]/F " + link + ">>>>]");
  pdf.AddPage({}, {}, "/Annots[" + link + "]");
  pdf.Set(link, "<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]/Dest[" + first + "/Fit]>>");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_FALSE(conversion.Page(1)["Annots"][0].Has("A"));
  ASSERT_EQ(conversion.Page(2)["Annots"].GetSize(), 1);
  EXPECT_EQ(conversion.Page(2)["Annots"][0]["Dest"][0], conversion.Page(1));
}

// A template that the names dictionary lists, of Type Page or of Type Template, stays outside the page tree and is kept
// with its content, but without the actions that would run when it is shown. It has one copy, however often it is
// named, and the annotation of the template of Type Page names that copy as its page.
TEST(Pages, ATemplateIsKeptWithoutItsActions) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage("0 0 50 50 re f");
    const auto addTemplate = [&pdf](const std::string& reference, std::string_view type, std::string_view mark,
                                    std::string_view entries) {
      pdf.Set(reference, "<</Type/" + std::string(type) + "/MediaBox[0 0 99 99]/Resources<<>>/Contents " +
                             pdf.AddStream("", "0 0 9 9 re f (" + std::string(mark) + ") pop") +
                             "/AA<</O<</S/JavaScript/JS(lostScript)>>>>" + std::string(entries) + ">>");
    };
    const std::string asPage = pdf.Reserve();
    addTemplate(asPage, "Page", "pageTemplate",
                "/Annots[" + pdf.Add("<</Type/Annot/Subtype/Text/Rect[0 0 9 9]/F 4/P " + asPage + ">>") + "]");
    const std::string asTemplate = pdf.Reserve();
    addTemplate(asTemplate, "Template", "templateTemplate", "");
    pdf.AddToCatalog("/Names<</Templates<</Names[(a)" + asPage + "(b)" + asTemplate + "(d)" + asTemplate +
                     "]>>/Pages<</Names[(c)" + page + "]>>>>");

    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_TRUE(conversion.Logged("Remove additional actions."));
    const std::string objects = Support::DumpObjects(conversion.Bytes());
    EXPECT_THAT(objects, testing::Not(testing::HasSubstr("lostScript")));
    EXPECT_THAT(objects, testing::HasSubstr("pageTemplate"));
    EXPECT_THAT(objects, testing::HasSubstr("templateTemplate"));
    const CObjectPtr names = conversion.Catalog()["Names"];
    EXPECT_TRUE(names["Templates"]["Names"][1]["Type"].EqualsName("Page"));
    EXPECT_TRUE(names["Templates"]["Names"][3]["Type"].EqualsName("Template"));
    EXPECT_FALSE(names["Templates"]["Names"][1].Has("AA"));
    EXPECT_EQ(names["Templates"]["Names"][1]["Annots"][0]["P"], names["Templates"]["Names"][1]);
    EXPECT_EQ(names["Templates"]["Names"][3], names["Templates"]["Names"][5]);
    EXPECT_EQ(names["Pages"]["Names"][1], conversion.Page());
  }
}

// The destination of a link of the output: one written in place, or the one that the key of the name tree gives for a
// name that is still the tree's key.
CObjectPtr DestinationOf(const CConversion& conversion, const CObjectPtr& annot) {
  const CObjectPtr dest = annot["Dest"];
  if (!dest.IsName()) return dest;
  const CObjectPtr names = conversion.Catalog()["Names"]["Dests"]["Names"];
  for (int i = 0; i + 1 < names.GetSize(); i += 2) {
    if (names[i].GetStringValue().View() == dest.GetName()) return names[i + 1];
  }
  return CObjectPtr();
}

// A name longer than PDF/A allows is cut as the input is read, and no longer names its destination in the name tree,
// whose keys are kept whole: the link leads to the place that the key it was cut from gives, also where another key
// begins alike, and where another name is the plain cut and the tree holds it as a key.
TEST(Pages, LinksWhoseNamedDestinationIsCutLeadWhereTheNameLed) {
  const std::string first(200, 'a'), second(150, 'b'), cut(127, 'a');
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const std::string& alike : {cut + 'z', cut}) {
      SCOPED_TRACE(std::to_string(target) + ' ' + std::to_string(alike.size()));
      CPdfBuilder pdf;
      const std::string link = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + first + ">>");
      const std::string action = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/A<</S/GoTo/D/" + second + ">>>>");
      const std::string other = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + alike + ">>");
      const std::string firstPage = pdf.AddPage({}, {}, "/Annots[" + link + ' ' + action + ' ' + other + "]");
      const std::string secondPage = pdf.AddPage({}, {});
      pdf.AddToCatalog("/Names<</Dests<</Names[(" + alike + ")[" + firstPage + "/XYZ 0 0 0](" + first + ")[" +
                       secondPage + "/Fit](" + second + ")<</D[" + secondPage + "/FitH 100]>>]>>>>");

      const CConversion conversion(pdf, target);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr annots = conversion.Page()["Annots"];
      const CObjectPtr page2 = conversion.Page(2);
      const auto destinationOf = [&conversion](const CObjectPtr& annot) { return DestinationOf(conversion, annot); };
      EXPECT_EQ(destinationOf(annots[0])[0], page2);
      EXPECT_TRUE(destinationOf(annots[0])[1].EqualsName("Fit"));
      EXPECT_EQ(destinationOf(annots[2])[0], conversion.Page());
      EXPECT_TRUE(destinationOf(annots[2])[1].EqualsName("XYZ"));
      EXPECT_EQ(annots[1]["Dest"][0], page2);
      EXPECT_TRUE(annots[1]["Dest"][1].EqualsName("FitH"));
    }
  }
}

// 100 bytes n and then `count` letters é, in UTF-8 or in Windows-1252. The cut of 20 in Windows-1252, written in UTF-8,
// is 13 in UTF-8.
std::string AccentedName(int count, bool isUtf8) {
  std::string name(100, 'n');
  for (int i = 0; i < count; ++i) name += isUtf8 ? "\xC3\xA9" : "\xE9";
  return name;
}

// PDF/A-2 writes a name of Windows-1252 bytes in UTF-8, and a valid name that the cut of such a name took as another
// of its own: either no longer names its key of the name tree, which stays as the input has it, so the link leads to
// the place that the key gives, whichever name comes first.
TEST(Pages, LinksWhoseNamedDestinationIsWrittenAnewLeadWhereTheNameLed) {
  const std::string utf8 = AccentedName(13, true), latin1 = AccentedName(20, false);
  const std::pair<std::string, std::string> kNames[] = {{"caf\xE9", "plain"}, {utf8, latin1}, {latin1, utf8}};
  for (const auto& [x, y] : kNames) {
    SCOPED_TRACE(x);
    CPdfBuilder pdf;
    const std::string xLink = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + x + ">>");
    const std::string yLink = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + y + ">>");
    pdf.AddPage({}, {}, "/Annots[" + xLink + ' ' + yLink + "]");
    const std::string xPage = pdf.AddPage({}, {}), yPage = pdf.AddPage({}, {});
    const auto key = [](const std::string& name, const std::string& page) {
      return '(' + name + ")[" + page + "/Fit]";
    };
    pdf.AddToCatalog("/Names<</Dests<</Names[" +
                     (x < y ? key(x, xPage) + key(y, yPage) : key(y, yPage) + key(x, xPage)) + "]>>>>");

    const CConversion conversion(pdf, ePDFA2b);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    const CObjectPtr annots = conversion.Page()["Annots"];
    EXPECT_EQ(DestinationOf(conversion, annots[0])[0], conversion.Page(2));
    EXPECT_EQ(DestinationOf(conversion, annots[1])[0], conversion.Page(3));
  }
}

// Readers look a name up in the catalog's Dests dictionary before the name tree: where both hold it, a link and a
// GoTo action lead where the dictionary does, also when the name is cut or written anew.
TEST(Pages, NamedDestinationsOfTheDestsDictionaryAndTheNameTreeLeadWhereTheDictionaryDoes) {
  for (const std::string& name : {std::string("caf\xE9"), std::string(200, 'n')}) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::to_string(target) + ' ' + name);
      CPdfBuilder pdf;
      const std::string link = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + name + ">>");
      const std::string action = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/A<</S/GoTo/D/" + name + ">>>>");
      pdf.AddPage({}, {}, "/Annots[" + link + ' ' + action + "]");
      const std::string dictionaryPage = pdf.AddPage({}, {}), treePage = pdf.AddPage({}, {});
      pdf.AddToCatalog("/Dests<</" + name + '[' + dictionaryPage + "/Fit]>>/Names<</Dests<</Names[(" + name + ")[" +
                       treePage + "/Fit]]>>>>");

      const CConversion conversion(pdf, target);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr annots = conversion.Page()["Annots"];
      for (const CObjectPtr& dest : {annots[0]["Dest"], annots[1]["Dest"]}) {
        EXPECT_EQ((dest.IsName() ? conversion.Catalog()["Dests"][dest.GetName()] : dest)[0], conversion.Page(2));
      }
    }
  }
}

// So does a named destination held directly by a page, the catalog or an outline item, and a link to another file's
// named destination that was cut goes, whatever holds it.
TEST(Pages, NamedDestinationsCutWhereAPageTheCatalogOrAnOutlineHoldsThemLeadWhereTheNameLed) {
  const std::string name(200, 'n');
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    SCOPED_TRACE(target);
    CPdfBuilder pdf;
    const std::string item = pdf.Reserve(), outlines = pdf.Add("<</First " + item + "/Last " + item + "/Count 1>>");
    pdf.Set(item, "<</Title(t)/Parent " + outlines + "/Dest/" + name + ">>");
    pdf.AddPage({}, {},
                "/Annots[<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + name +
                    ">><</Type/Annot/Subtype/Link/Rect[0 0 9 9]/A<</S/GoToR/F(other.pdf)/D/" + name + ">>>>]");
    const std::string secondPage = pdf.AddPage({}, {});
    pdf.AddToCatalog("/Outlines " + outlines + "/OpenAction<</S/GoTo/D/" + name + ">>/Names<</Dests<</Names[(" + name +
                     ")[" + secondPage + "/Fit]]>>>>");

    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_TRUE(conversion.Logged("Remove GoToR action."));
    const CObjectPtr page2 = conversion.Page(2);
    const CObjectPtr annots = conversion.Page()["Annots"];
    EXPECT_EQ(annots[0]["Dest"][0], page2);
    EXPECT_FALSE(annots[1].Has("A"));
    EXPECT_EQ(conversion.Catalog()["Outlines"]["First"]["Dest"][0], page2);
    const CObjectPtr open = conversion.Catalog()["OpenAction"];
    EXPECT_EQ((open.IsArray() ? open : open["D"])[0], page2);
  }
}

// The name of a place in another file names none of this file's: where the cut of a name of this file, as the input
// is read or as PDF/A-2 writes it in UTF-8, takes the text of a valid one, the link to the other file keeps it as it
// is, and the link of this file still leads to its page, whichever comes first.
TEST(Pages, LinksToAnotherFileKeepAValidNameThatACutOfThisFileTakes) {
  const std::string cut(127, 'n');
  const std::pair<std::string, std::string> kNames[] = {{cut + 'x', cut},
                                                        {AccentedName(20, false), AccentedName(13, true)}};
  for (const auto& [local, remote] : kNames) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      for (const bool isRemoteFirst : {false, true}) {
        SCOPED_TRACE(std::to_string(target) + ' ' + remote + (isRemoteFirst ? " first" : ""));
        CPdfBuilder pdf;
        const std::string localLink = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + local + ">>");
        const std::string remoteLink =
            pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/A<</S/GoToR/F(other.pdf)/D/" + remote + ">>>>");
        pdf.AddPage({}, {},
                    "/Annots[" + (isRemoteFirst ? remoteLink + ' ' + localLink : localLink + ' ' + remoteLink) + "]");
        pdf.AddToCatalog("/Dests<</" + local + '[' + pdf.AddPage({}, {}) + "/Fit]>>");

        const CConversion conversion(pdf, target);
        EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
        EXPECT_FALSE(conversion.Logged("Remove GoToR action."));
        const CObjectPtr annots = conversion.Page()["Annots"];
        const CObjectPtr localDest = annots[isRemoteFirst ? 1 : 0]["Dest"];
        EXPECT_EQ(conversion.Catalog()["Dests"][localDest.GetName()][0], conversion.Page(2));
        EXPECT_EQ(annots[isRemoteFirst ? 0 : 1]["A"]["D"].GetName(), remote);
      }
    }
  }
}

// A page with a link to each of two named destinations of a Dests dictionary, the next two pages, and text in
// Helvetica and in Courier by fonts of the same two names.
void AddLinksAndFontsOfNames(CPdfBuilder& pdf, const std::string& x, const std::string& y) {
  const std::string xLink = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + x + ">>");
  const std::string yLink = pdf.Add("<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest/" + y + ">>");
  const std::string helvetica = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  const std::string courier = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Courier>>");
  const std::string resources = "/Font<</" + x + ' ' + helvetica + '/' + y + ' ' + courier + ">>";
  pdf.AddPage("BT /" + x + " 9 Tf (a) Tj /" + y + " 9 Tf (b) Tj ET", resources, "/Annots[" + xLink + ' ' + yLink + "]");
  const std::string xPage = pdf.AddPage({}, {}), yPage = pdf.AddPage({}, {});
  pdf.AddToCatalog("/Dests<</" + x + '[' + xPage + "/Fit]/" + y + '[' + yPage + "/Fit]>>");
}

// A converter that converts one document after another keeps no name of the one before: a valid name of the next
// stays as it is, although the cut of a Windows-1252 name of the first took its text.
TEST(Pages, NamesOfTheDocumentBeforeTakeNoNameOfTheNext) {
  const std::string latin1 = AccentedName(20, false), utf8 = AccentedName(13, true);
  CPdfBuilder first, next;
  AddLinksAndFontsOfNames(first, latin1, "plain");
  AddLinksAndFontsOfNames(next, utf8, "plain");
  const auto convertFirst = [&first](CConverter& converter) {
    ZEB::CStreamPtr output = ZEB::MakeObject<ZEB::CMemoryStream>();
    EXPECT_EQ(ConvertDocumentSafely(converter, StreamOf(first.Build()), CTextString(), output), Success);
  };

  const CConversion conversion(next, ePDFA2b, convertFirst);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_EQ(conversion.Page()["Annots"][0]["Dest"].GetName(), utf8);
  EXPECT_EQ(conversion.Catalog()["Dests"][utf8][0], conversion.Page(2));
}

// The bytes of a name that content writes with #xx escapes.
std::string UnescapeName(std::string_view text) {
  std::string name;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '#' && i + 2 < text.size()) {
      name += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      name += text[i];
    }
  }
  return name;
}

// Names that begin alike and are longer than PDF/A allows are cut to names that keep apart, the same wherever they
// stand: the keys of a Dests dictionary and the links that name them, the fonts of a page and the text that uses them.
// So do names in UTF-8 that the limit would cut within a character, also where PDF/A-2 wants names in UTF-8, and names
// of Windows-1252 bytes, which PDF/A-2 writes in UTF-8 at twice their length, whether or not the input was cut.
TEST(Pages, NamesCutAsTheInputIsReadKeepApart) {
  const std::string stem(127, 'n'), utf8(126, 'n');
  const std::string cutLatin1 = std::string(100, 'n') + std::string(30, '\xE9');
  const std::string longLatin1 = std::string(60, 'n') + std::string(40, '\xE9');
  const std::string validUtf8 = AccentedName(13, true), shortLatin1 = AccentedName(20, false);
  const std::pair<std::string, std::string> kNames[] = {
      {stem + 'x', stem + 'y'},           {utf8 + "\xC3\xA9x", utf8 + "\xC5\x82y"},
      {cutLatin1 + 'x', cutLatin1 + 'y'}, {longLatin1 + 'x', longLatin1 + 'y'},
      {validUtf8, shortLatin1},           {shortLatin1, validUtf8}};
  for (const auto& [x, y] : kNames) {
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(target);
      SCOPED_TRACE(x);
      CPdfBuilder pdf;
      AddLinksAndFontsOfNames(pdf, x, y);
      const CConversion conversion(pdf, target);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr annots = conversion.Page()["Annots"];
      const CObjectPtr dests = conversion.Catalog()["Dests"];
      const std::string xName(annots[0]["Dest"].GetName()), yName(annots[1]["Dest"].GetName());
      EXPECT_NE(xName, yName);
      EXPECT_EQ(dests[xName][0], conversion.Page(2));
      EXPECT_EQ(dests[yName][0], conversion.Page(3));
      // The output may name the fonts anew: the text tells which it uses.
      const CObjectPtr fonts = conversion.Page()["Resources"]["Font"];
      EXPECT_EQ(fonts.GetSize(), 2);
      const std::string content = ContentOf(conversion.Page()["Contents"]);
      const std::regex fontOperator("/(\\S+) 9 Tf");
      std::vector<std::string> used;
      for (auto font = std::sregex_iterator(content.begin(), content.end(), fontOperator);
           font != std::sregex_iterator(); ++font) {
        used.emplace_back(fonts[UnescapeName((*font)[1].str())]["BaseFont"].GetName());
      }
      EXPECT_THAT(used, testing::ElementsAre(testing::Not(testing::HasSubstr("Mono")), testing::HasSubstr("Mono")));
    }
  }
}

TEST(Pages, LinksShareTheDestinationThatAnIndirectActionBecomes) {
  CPdfBuilder pdf;
  const std::string action = pdf.Add("<</S/GoTo/D(name)>>");
  const std::string link = "<</Subtype/Link/Rect[0 0 9 9]/A " + action + ">>";
  pdf.AddPage({}, {}, "/Annots[" + link + link + "]");
  const CConversion conversion(pdf);
  const CObjectPtr annots = conversion.Page()["Annots"];
  const CObjectPtr destination = annots[0]["Dest"];
  EXPECT_TRUE(destination.IsIndirect());
  EXPECT_EQ(destination.GetStringValue(), "name");
  EXPECT_EQ(annots[1]["Dest"], destination);
  EXPECT_FALSE(annots[0].Has("A"));
}

// PDF/A-1 has no layers: what a reader could switch on is shown, and the loss of the layers is reported.
TEST(Catalog, KeepsOnlyUsedLayersAndFlattensThemForPart1) {
  CPdfBuilder pdf;
  const std::string used = pdf.Add("<</Type/OCG/Name(used)>>"), unused = pdf.Add("<</Type/OCG/Name(unused)>>");
  pdf.AddPage("/OC/L BDC 0 0 200 200 re f EMC", "/Properties<</L " + used + ">>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + used + ' ' + unused + "]/D<</OFF[" + used + ' ' + unused + "]/Order[(A)" +
                   unused + "(B)[(C)" + used + "]]>>>>");

  const CConversion layered(pdf);
  const CObjectPtr configuration = layered.Catalog()["OCProperties"]["D"];
  EXPECT_TRUE(layered.Succeeded());
  EXPECT_EQ(configuration["OFF"].GetSize(), 1);
  EXPECT_EQ(configuration["Order"].GetSize(), 2);
  EXPECT_EQ(configuration["Order"][1][1], configuration["OFF"][0]);

  const CConversion flattened(pdf, ePDFA1b);
  EXPECT_EQ(flattened.Categories(), ePDFConversionErrorOCGRemoved);
  EXPECT_FALSE(flattened.Catalog().Has("OCProperties"));
  EXPECT_EQ(Support::RenderWithPoppler(flattened.Bytes()).At(50, 50), (Support::Rgb{0, 0, 0}));
  EXPECT_EQ(Support::RenderWithPoppler(pdf.Build()).At(50, 50), (Support::Rgb{255, 255, 255}));
}

// Readers know no limit to the nesting of marked content, so a layer below the levels the analysis counts is one the
// reader could switch on as well: it is shown, and the loss of the layers reported, as for a shallower one.
TEST(Catalog, ShowsALayerBeyondTheCountedMarkedContentAndReportsItsLossForPart1) {
  for (const int enclosing : {48, 49, 60}) {
    SCOPED_TRACE(enclosing);
    CPdfBuilder pdf;
    const std::string off = pdf.Add("<</Type/OCG/Name(off)>>");
    std::string content;
    for (int level = 0; level < enclosing; ++level) content += "/A BMC ";
    content += "/OC/L BDC 0 0 200 200 re f EMC ";
    for (int level = 0; level < enclosing; ++level) content += "EMC ";
    pdf.AddPage(content, "/Properties<</L " + off + ">>");
    pdf.AddToCatalog("/OCProperties<</OCGs[" + off + "]/D<</OFF[" + off + "]>>>>");

    const CConversion flattened(pdf, ePDFA1b);
    EXPECT_EQ(flattened.Categories(), ePDFConversionErrorOCGRemoved) << flattened.Log();
    EXPECT_EQ(Support::RenderWithPoppler(flattened.Bytes()).At(50, 50), (Support::Rgb{0, 0, 0}));
  }
}

// What a viewer's usage rules would switch does not count: a locked layer stays as the default configuration has it.
TEST(Catalog, LeavesLockedLayersAsTheDefaultConfigurationHasThemForPart1) {
  CPdfBuilder pdf;
  const std::string on = pdf.Add("<</Type/OCG/Name(on)/Usage<</View<</ViewState/OFF>>>>>>");
  const std::string off = pdf.Add("<</Type/OCG/Name(off)/Usage<</View<</ViewState/ON>>>>>>");
  pdf.AddPage("/OC/On BDC 0 0 100 200 re f EMC /OC/Off BDC 100 0 100 200 re f EMC",
              "/Properties<</On " + on + "/Off " + off + ">>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + on + ' ' + off + "]/D<</OFF[" + off + "]/Locked[" + on + ' ' + off +
                   "]/AS[<</Event/View/Category[/View]/OCGs[" + on + ' ' + off + "]>>]>>>>");

  const CConversion flattened(pdf, ePDFA1b);
  const Support::PageImage page = Support::RenderWithPoppler(flattened.Bytes());
  EXPECT_EQ(page.At(50, 100), (Support::Rgb{0, 0, 0})) << flattened.Log();
  EXPECT_EQ(page.At(150, 100), (Support::Rgb{255, 255, 255}));
  EXPECT_EQ(flattened.Categories(), ePDFConversionErrorOCGRemoved);
}

// A usage application that gives its groups the states they are shown in, or whose groups have no usage for its
// categories, changes nothing a viewer shows: the layers go without a loss where no reader lists them. A zoom, user or
// language usage, or a state other than the shown one, could hide them somewhere. A locked layer that is off stays
// off.
TEST(Catalog, ReportsUsageApplicationsOnlyWhereTheyCouldChangeWhatIsShownForPart1) {
  const struct {
    std::string usage, categories;
    bool isOff, changes;
  } cases[] = {
      {"/View<</ViewState/ON>>/Print<</PrintState/ON>>/Export<</ExportState/ON>>/PageElement<</Subtype/BG>>", "/View",
       false, false},
      {"/View<</ViewState/ON>>/Print<</PrintState/ON>>/Export<</ExportState/ON>>", "/Print/Export", false, false},
      {"", "/View", false, false},
      {"/Print<</PrintState/OFF>>", "/View", false, false},
      {"/View<</ViewState/OFF>>", "/View", true, false},
      {"/View<</ViewState/ON>>", "/View", true, true},
      {"/View<</ViewState/OFF>>", "/View", false, true},
      {"/Print<</PrintState/OFF>>", "/Print", false, true},
      {"/View<</ViewState/ON>>/Zoom<</min 2>>", "/View/Zoom", false, true},
      {"/Language<</Lang(de)/Preferred/ON>>", "/Language", false, true},
      {"/User<</Type/Ind/Name(a)>>", "/User", false, true},
      {"/View<</ViewState(ON)>>", "/View", false, true},
  };
  for (const auto& [usage, categories, isOff, changes] : cases) {
    CPdfBuilder pdf;
    const std::string group = pdf.Add("<</Type/OCG/Name(layer)/Usage<<" + usage + ">>>>");
    pdf.AddPage("/OC/L BDC 0 0 200 200 re f EMC", "/Properties<</L " + group + ">>");
    const std::string off = isOff ? "/OFF[" + group + "]/Locked[" + group + "]" : "";
    pdf.AddToCatalog("/OCProperties<</OCGs[" + group + "]/D<<" + off + "/Order[]/AS[<</Event/View/Category[" +
                     categories + "]/OCGs[" + group + "]>>]>>>>");

    const CConversion flattened(pdf, ePDFA1b);
    EXPECT_EQ(flattened.Categories(), changes ? ePDFConversionErrorOCGRemoved : 0) << usage << flattened.Log();
    const Support::Rgb shown = isOff ? Support::Rgb{255, 255, 255} : Support::Rgb{0, 0, 0};
    EXPECT_EQ(Support::RenderWithPoppler(flattened.Bytes()).At(50, 50), shown) << usage;
  }
}

// Content that a visibility expression hides stays unseen, and where the reader could have shown it by switching a
// layer, the loss of the layers is reported (ISO 32000-1, 8.11.2.2).
TEST(Catalog, KeepsWhatAVisibilityExpressionHidesUnseenForPart1) {
  for (const bool isListed : {false, true}) {
    CPdfBuilder pdf;
    const std::string group = pdf.Add("<</Type/OCG/Name(shown)>>");
    const std::string membership = pdf.Add("<</Type/OCMD/VE[/Not " + group + "]>>");
    pdf.AddPage("/OC/M BDC 0 0 200 200 re f EMC", "/Properties<</M " + membership + ">>");
    pdf.AddToCatalog("/OCProperties<</OCGs[" + group + "]/D<<" + (isListed ? "/Order[" + group + "]" : "") + ">>>>");

    const CConversion flattened(pdf, ePDFA1b);
    EXPECT_EQ(flattened.Categories(), isListed ? ePDFConversionErrorOCGRemoved : 0) << flattened.Log();
    EXPECT_EQ(Support::RenderWithPoppler(flattened.Bytes()).At(50, 50), (Support::Rgb{255, 255, 255}));
    EXPECT_EQ(Support::RenderWithPoppler(pdf.Build()).At(50, 50), (Support::Rgb{255, 255, 255}));
  }
}

std::string OutputIntent(CPdfBuilder& pdf, std::string_view standard, const std::string& profile,
                         std::string_view entries = {}) {
  return "<</Type/OutputIntent/S/" + std::string(standard) + std::string(entries) + "/DestOutputProfile " +
         pdf.AddProfile(profile, 3) + ">>";
}

TEST(Catalog, GivesOtherOutputIntentsTheSameProfile) {
  CPdfBuilder pdf = OnePage();
  constexpr std::string_view kNamed = "/OutputConditionIdentifier(id)";
  // An element that is no dictionary is no output intent, and would leave one without S (ISO 32000-1, table 365).
  pdf.AddToCatalog("/OutputIntents[" + OutputIntent(pdf, "GTS_PDFX", "LStar-RGB.icc", kNamed) +
                   OutputIntent(pdf, "GTS_PDFA1", "sRGB.icc", kNamed) + " 5]");
  const CConversion conversion(pdf);
  const CObjectPtr intents = conversion.Catalog()["OutputIntents"];
  EXPECT_TRUE(conversion.Succeeded());
  ASSERT_EQ(intents.GetSize(), 2);
  EXPECT_EQ(intents[1]["S"].GetName(), "GTS_PDFX");
  EXPECT_EQ(intents[1]["DestOutputProfile"], intents[0]["DestOutputProfile"]);
  EXPECT_EQ(CConversion(pdf, ePDFA1b).Catalog()["OutputIntents"].GetSize(), 1);
}

// The input's output intent is kept with its own profile, which the other intents then share, at every level.
TEST(Catalog, KeepsTheProfileOfTheOutputIntentItTakes) {
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/OutputIntents[" + OutputIntent(pdf, "GTS_PDFA1", "LStar-RGB.icc") +
                   OutputIntent(pdf, "GTS_PDFX", "sRGB.icc") + "]");
  const std::string profile = Support::ReadFile("/usr/share/color/icc/LStar-RGB.icc");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b, ePDFA2u}) {
    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded()) << target;
    EXPECT_THAT(conversion.Log(), testing::Not(testing::HasSubstr("Generate generic RGB"))) << target;
    // PDF/A-1 keeps only the intent that it takes; later parts keep the PDF/X one too.
    const CObjectPtr intents = conversion.Catalog()["OutputIntents"];
    ASSERT_EQ(intents.GetSize(), target == ePDFA1b ? 1 : 2) << target;
    const CObjectPtr kept = intents[0]["DestOutputProfile"];
    EXPECT_EQ(Support::Text(kept.GetDecodedData().value_or(std::vector<uint8_t>())), profile) << target;
    EXPECT_EQ(intents[intents.GetSize() - 1]["DestOutputProfile"], kept) << target;
  }
}

// A profile of the intent's family that cannot be used gives way to the intent's own, which the output holds already,
// rather than to a second, generic one.
TEST(Catalog, GivesAnUnusableProfileOfTheOutputIntentsFamilyTheIntentsOwn) {
  CPdfBuilder pdf;
  pdf.AddPage("/A cs 1 0 0 sc 0 0 9 9 re f",
              "/ColorSpace<</A[/ICCBased " + pdf.AddStream("/N 3", "no profile") + "]>>");
  pdf.AddToCatalog("/OutputIntents[" + OutputIntent(pdf, "GTS_PDFA1", "LStar-RGB.icc") + "]");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded()) << target;
    EXPECT_THAT(conversion.Log(), testing::Not(testing::HasSubstr("Generate generic RGB"))) << target;
    EXPECT_EQ(conversion.Page()["Resources"]["ColorSpace"]["A"][1],
              conversion.Catalog()["OutputIntents"][0]["DestOutputProfile"])
        << target;
  }
}

// Readers pass over an entry of an output intent of another type, and an intent whose subtype is no name is of no
// standard.
TEST(Catalog, LeavesOutEntriesOfOutputIntentsOfAnotherType) {
  CPdfBuilder pdf = OnePage();
  std::string intent = OutputIntent(pdf, "GTS_PDFA1", "sRGB.icc",
                                    "/OutputConditionIdentifier(id)/Info/x/RegistryName 5/OutputCondition/y");
  intent.replace(intent.find("/Type/OutputIntent"), 18, "/Type/Foo");
  pdf.AddToCatalog("/OutputIntents[" + intent + "<</Type/OutputIntent/S(GTS_PDFX)/OutputConditionIdentifier(x)>>" +
                   "<</Type/OutputIntent/S 5>>]");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Succeeded()) << target;
    const CObjectPtr intents = conversion.Catalog()["OutputIntents"];
    ASSERT_EQ(intents.GetSize(), 1) << target;
    EXPECT_TRUE(intents[0]["Type"].EqualsName("OutputIntent")) << target;
    EXPECT_EQ(intents[0]["OutputConditionIdentifier"].GetStringValue(), "id") << target;
    for (const char* key : {"Info", "RegistryName", "OutputCondition"}) EXPECT_FALSE(intents[0].Has(key)) << key;
  }
}

// ISO 19005-1, 6.2.2, and ISO 19005-2, 6.2.3: the profile of a PDF/A output intent is one of a gray, RGB or CMYK
// device.
TEST(Catalog, LeavesOutAnOutputIntentWhoseProfileIsOfNoDevice) {
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/OutputIntents[" + OutputIntent(pdf, "GTS_PDFA1", "ITULab.icc") + "]");
  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded());
  const std::string lab = Support::ReadFile("/usr/share/color/icc/ITULab.icc");
  for (const CObjectPtr& intent : conversion.Catalog()["OutputIntents"].Elements()) {
    EXPECT_NE(Support::Text(intent["DestOutputProfile"].GetDecodedData().value_or(std::vector<uint8_t>())), lab);
  }
}

TEST(Catalog, NamesAnOutputConditionAfterItsProfile) {
  CPdfBuilder pdf = OnePage();
  pdf.AddToCatalog("/OutputIntents[" + OutputIntent(pdf, "GTS_PDFA1", "sRGB.icc") +
                   OutputIntent(pdf, "GTS_PDFX", "LStar-RGB.icc") + "]");
  const CConversion conversion(pdf);
  const CObjectPtr intents = conversion.Catalog()["OutputIntents"];
  ASSERT_EQ(intents.GetSize(), 2);
  const std::u16string identifier = intents[0]["OutputConditionIdentifier"].GetText();
  EXPECT_THAT(ZEB::Utf16ToUtf8(identifier).value_or(""), testing::HasSubstr("sRGB"));
  EXPECT_EQ(intents[1]["OutputConditionIdentifier"].GetText(), identifier);
  EXPECT_FALSE(intents[0].Has("Info"));
}

// An intent without an identifier is named after its profile, unless it says what its condition is in Info; one
// that ends up a custom condition without Info gets the text that says that nothing more is known.
TEST(Catalog, NamesAnOutputConditionThatHasNoIdentifier) {
  constexpr std::string_view kUnknown =
      "No further information on intended target device or production condition known.";
  const struct {
    const char* entries;
    bool hasDescription;  // whether the sRGB profile keeps the tag of its description, "sRGB"
    const char* identifier;
    std::string_view info;
  } tests[] = {
      {"", false, "Custom", kUnknown},
      {"/OutputConditionIdentifier()", false, "Custom", kUnknown},
      {"/OutputConditionIdentifier(Custom)", true, "Custom", kUnknown},
      {"/OutputConditionIdentifier()/Info(Press)", false, "Custom", "Press"},
      {"/Info(Press)", true, "Custom", "Press"},
      {"/Info()", true, "sRGB", ""},
      {"/OutputConditionIdentifier(FOGRA39)", false, "FOGRA39", ""},
  };
  const std::string described = Support::ReadFile("/usr/share/color/icc/sRGB.icc");
  std::string undescribed = described;
  undescribed.replace(undescribed.find("desc"), 4, "zzzz");
  for (const auto& test : tests) {
    CPdfBuilder pdf = OnePage();
    const std::string profile = pdf.AddStream("/N 3", test.hasDescription ? described : undescribed);
    pdf.AddToCatalog("/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1" + std::string(test.entries) +
                     "/DestOutputProfile " + profile + ">>]");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      const CConversion conversion(pdf, target);
      EXPECT_TRUE(conversion.Succeeded()) << test.entries << " " << target;
      const CObjectPtr intent = conversion.Catalog()["OutputIntents"][0];
      EXPECT_EQ(ZEB::Utf16ToUtf8(intent["OutputConditionIdentifier"].GetText()).value_or(""), test.identifier)
          << test.entries << " " << target;
      EXPECT_EQ(ZEB::Utf16ToUtf8(intent["Info"].GetText()).value_or(""), test.info) << test.entries << " " << target;
    }
  }
}

// ISO 19005-2, 6.11: no Requirements from part 2 on; part 1 knows no such key.
TEST(Catalog, DropsRequirementsFromPart2On) {
  const CPdfBuilder pdf = OnePage({}, "/Requirements[<</Type/Requirement/S/EnableJavaScripts>>]");
  for (const auto& [compliance, kept] : {std::pair{ePDFA1b, true}, {ePDFA2b, false}, {ePDFA3b, false}}) {
    const CConversion conversion(pdf, compliance);
    EXPECT_TRUE(conversion.Succeeded()) << compliance;
    EXPECT_EQ(conversion.Catalog().Has("Requirements"), kept) << compliance;
  }
}

TEST(Catalog, EntersEveryWidgetIntoTheForm) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  std::string widgets;
  const auto addWidget = [&](const std::string& entries) {
    const std::string widget =
        pdf.Add("<</Subtype/Widget/F 4/Rect[0 0 9 9]/AP<</N " + appearance + ">>" + entries + ">>");
    widgets += widget + ' ';
    return widget + ' ';
  };
  const std::string listed = pdf.Reserve(), unlisted = pdf.Reserve(), loop = pdf.Reserve();
  pdf.Set(listed, "<</FT/Tx/T(listed)/Kids[" + addWidget("/Parent " + listed) + "]>>");
  const std::string firstKid = addWidget("/Parent " + unlisted);
  pdf.Set(unlisted, "<</FT/Tx/T(unlisted)/Kids[" + firstKid + addWidget("/Parent " + unlisted) + "]>>");
  addWidget("/FT/Tx/T(alone)");
  pdf.Set(loop, "<</FT/Tx/V(value)/T(a)/Parent " + pdf.Add("<</Parent " + loop + ">>") + ">>");
  addWidget("/T(b)/Parent " + loop);
  pdf.AddPage({}, {}, "/Annots[" + widgets + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + listed + "]>>");

  const CConversion conversion(pdf);
  const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"], annotations = conversion.Page()["Annots"];
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_TRUE(Support::PassesQpdfCheck(conversion.Bytes()));
  std::u16string names;
  for (const CObjectPtr& field : fields.Elements()) names += field["T"].GetText() + u' ';
  EXPECT_EQ(names, u"listed unlisted alone a_b ");
  EXPECT_EQ(annotations[0]["Parent"], fields[0]);
  EXPECT_EQ(annotations[2]["Parent"], fields[1]);
  EXPECT_EQ(annotations[4]["V"].GetText(), u"value");
}

// ISO 32000-1, 12.7.3.1: a root field has no Parent, and a kid's Parent is the field that lists it. A Parent that
// lists no such kid is no field: a root field stands alone with what a reader takes from that Parent, and a kid is
// the kid of the field that lists it, with its own name and what it inherits from that field.
TEST(Catalog, AFieldWhoseParentIsNoFieldStandsAloneOrUnderTheFieldThatListsIt) {
  for (const std::string_view parentKind : {"dictionary", "page", "annotation"}) {
    for (const std::string_view listing : {"a root field", "a kid", "a kid that the form lists beside its root"}) {
      SCOPED_TRACE(std::string(parentKind) + " as the Parent of " + std::string(listing));
      const bool isKid = listing != "a root field";
      CPdfBuilder pdf;
      const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
      const std::string widget = pdf.Reserve(), field = pdf.Reserve(), root = pdf.Reserve();
      const std::string page = pdf.AddPage({}, {}, "/Annots[" + widget + "]");
      pdf.Set(widget, "<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/P " + page + "/Parent " + field + "/AP<</N " +
                          appearance + ">>>>");
      const std::string parent = parentKind == "page" ? page
                                 : parentKind == "annotation"
                                     ? pdf.Add("<</Type/Annot/Subtype/Text/Rect[0 0 9 9]>>")
                                     : pdf.Add("<</T(other)/FT/Ch/V(inherited)/DA(/Helv 9 Tf 0 g)>>");
      const std::string fieldType = parentKind == "dictionary" ? "" : "/FT/Tx/V(own)";
      pdf.Set(field, "<</T(f)" + fieldType + "/Parent " + parent + "/Kids[" + widget + "]>>");
      pdf.Set(root, "<</FT/Tx/T(root)/Kids[" + field + "]>>");
      const std::string listed = !isKid ? field : listing == "a kid" ? root : root + ' ' + field;
      pdf.AddToCatalog("/AcroForm<</Fields[" + listed + "]>>");

      const CConversion conversion(pdf);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
      ASSERT_EQ(fields.GetSize(), 1);
      const CObjectPtr copy = isKid ? fields[0]["Kids"][0] : fields[0];
      EXPECT_EQ(copy["Parent"], isKid ? fields[0] : CObjectPtr());
      const bool takesOver = !isKid && parentKind == "dictionary";
      EXPECT_EQ(copy["T"].GetText(), takesOver ? u"other_f" : u"f");
      EXPECT_EQ(GetInheritedFieldValue(copy, "FT").GetName(), takesOver ? "Ch" : "Tx");
      const std::u16string value = parentKind != "dictionary" ? u"own" : takesOver ? u"inherited" : u"";
      EXPECT_EQ(GetInheritedFieldValue(copy, "V").GetText(), value);
      EXPECT_EQ(copy["Kids"][0], conversion.Page()["Annots"][0]);
      EXPECT_EQ(conversion.Page()["Annots"][0]["Parent"], copy);
    }
  }
}

// ISO 32000-1, 12.7.3.1: a widget or field has one parent. One that two fields list stays with the field that its
// Parent names, which readers show it as, whichever of the two the form lists first, and also where the form lists
// only the other one: its own field is then entered in the form. The other keeps its value without it, also where
// both hold one array object as their Kids.
TEST(Catalog, AKidThatTwoFieldsListStaysWithTheFieldThatItsParentNames) {
  for (const auto& [isField, isOneArray] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    for (const std::vector<std::string>& listed :
         {std::vector<std::string>{"own", "other"}, {"other", "own"}, {"other"}}) {
      SCOPED_TRACE(std::string(isField ? "a field" : "a widget") + (isOneArray ? " in one Kids array" : "") +
                   ", the form listing " + listed[0] + (listed.size() > 1 ? " first" : " only"));
      CPdfBuilder pdf;
      const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
      const std::string widget = pdf.Reserve(), kid = isField ? pdf.Reserve() : widget;
      std::map<std::string, std::string> fields = {{"own", pdf.Reserve()}};
      const std::string page = pdf.AddPage({}, {}, "/Annots[" + widget + "]");
      pdf.Set(widget, "<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/P " + page + "/Parent " +
                          (isField ? kid : fields["own"]) + "/AP<</N " + appearance + ">>>>");
      if (isField) pdf.Set(kid, "<</T(kid)/Parent " + fields["own"] + "/Kids[" + widget + "]>>");
      const std::string ownKids = isOneArray ? pdf.Add("[" + kid + "]") : "[" + kid + "]";
      pdf.Set(fields["own"], "<</FT/Tx/T(own)/V(shown)/Kids " + ownKids + ">>");
      fields["other"] = pdf.Add("<</FT/Tx/T(other)/V(hidden)/Kids " + (isOneArray ? ownKids : "[" + kid + "]") + ">>");
      std::string form;
      for (const std::string& name : listed) form += fields[name] + ' ';
      pdf.AddToCatalog("/AcroForm<</Fields[" + form + "]>>");

      const CConversion conversion(pdf);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr written = conversion.Page()["Annots"][0];
      const CObjectPtr field = isField ? written["Parent"]["Parent"] : written["Parent"];
      EXPECT_EQ(field["T"].GetText(), u"own");
      EXPECT_EQ(written["Parent"]["T"].GetText(), isField ? u"kid" : u"own");
      const CObjectPtr roots = conversion.Catalog()["AcroForm"]["Fields"];
      ASSERT_EQ(roots.GetSize(), 2);
      for (const CObjectPtr& root : roots.Elements()) {
        const bool isOwn = root["T"].GetText() == u"own";
        EXPECT_EQ(root["Kids"].GetSize(), isOwn ? 1 : 0);
        EXPECT_EQ(root["V"].GetText(), isOwn ? u"shown" : u"hidden");
      }
    }
  }
}

// Two fields that hold one Kids array object, each with a widget of its own in it: each keeps its widget, and one of
// them keeps the object, which would otherwise be written with no one to refer to it.
TEST(Catalog, FieldsThatShareTheirKidsEachKeepTheirWidgetAndOneTheArray) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  const std::string first = pdf.Reserve(), second = pdf.Reserve(), kids = pdf.Reserve();
  const auto widget = [&](const std::string& field) {
    return pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/Parent " + field + "/AP<</N " + appearance + ">>>>");
  };
  const std::string firstWidget = widget(first), secondWidget = widget(second);
  pdf.Set(kids, "[" + firstWidget + " " + secondWidget + "]");
  pdf.Set(first, "<</FT/Tx/T(first)/V(one)/Kids " + kids + ">>");
  pdf.Set(second, "<</FT/Tx/T(second)/V(two)/Kids " + kids + ">>");
  pdf.AddPage({}, {}, "/Annots[" + firstWidget + " " + secondWidget + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + first + " " + second + "]>>");

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  const CObjectPtr roots = conversion.Catalog()["AcroForm"]["Fields"];
  ASSERT_EQ(roots.GetSize(), 2);
  int arrayObjects = 0;
  for (int index = 0; index < roots.GetSize(); ++index) {
    SCOPED_TRACE(index);
    const CObjectPtr root = roots[index];
    ASSERT_EQ(root["Kids"].GetSize(), 1);
    EXPECT_EQ(root["Kids"][0]["Parent"], root);
    arrayObjects += root["Kids"].IsIndirect() ? 1 : 0;
  }
  EXPECT_EQ(arrayObjects, 1);
  EXPECT_EQ(conversion.Page()["Annots"].GetSize(), 2);
}

// A widget in the shared Kids array that names a third field, which does not list it, is adopted by one of the two
// fields: each widget is listed once, by the field that its Parent names.
TEST(Catalog, AStrayKidOfKidsThatTwoFieldsShareIsAdoptedByOneOfThem) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  const std::string first = pdf.Reserve(), second = pdf.Reserve(), third = pdf.Reserve(), kids = pdf.Reserve();
  const auto widget = [&](const std::string& field, int size) {
    return pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 " + std::to_string(size) + " 9]/Parent " + field +
                   "/AP<</N " + appearance + ">>>>");
  };
  const std::string firstWidget = widget(first, 9), strayWidget = widget(third, 7), secondWidget = widget(second, 9),
                    thirdWidget = widget(third, 9);
  pdf.Set(kids, "[" + firstWidget + " " + strayWidget + " " + secondWidget + "]");
  pdf.Set(first, "<</FT/Tx/T(first)/V(one)/Kids " + kids + ">>");
  pdf.Set(second, "<</FT/Tx/T(second)/V(two)/Kids " + kids + ">>");
  pdf.Set(third, "<</FT/Tx/T(third)/V(three)/Kids[" + thirdWidget + "]>>");
  pdf.AddPage({}, {}, "/Annots[" + firstWidget + " " + strayWidget + " " + secondWidget + " " + thirdWidget + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + first + " " + second + " " + third + "]>>");

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  const CObjectPtr roots = conversion.Catalog()["AcroForm"]["Fields"];
  ASSERT_EQ(roots.GetSize(), 3);
  int listed = 0, strays = 0;
  for (const CObjectPtr& root : roots.Elements()) {
    for (const CObjectPtr& kid : root["Kids"].Elements()) {
      EXPECT_EQ(kid["Parent"], root);
      ++listed;
      strays += kid["Rect"][2].GetIntegerValue() == 7 ? 1 : 0;
    }
  }
  EXPECT_EQ(listed, 4);
  EXPECT_EQ(strays, 1);
}

// Two parents that share one Kids array object of terminal fields, each naming one of them as its Parent: the copy of
// the second parent is made from within that of the array, and each parent still lists each of its own fields.
TEST(Catalog, ParentsThatShareTheKidsOfTheirFieldsEachKeepTheirOwn) {
  for (const std::vector<int>& parents : {std::vector{0, 1}, std::vector{1, 1, 0}, std::vector{1, 0, 1}}) {
    SCOPED_TRACE(testing::PrintToString(parents));
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
    const std::string first = pdf.Reserve(), second = pdf.Reserve(), kids = pdf.Reserve();
    std::string fields, widgets;
    for (const int parent : parents) {
      const std::string field = pdf.Reserve();
      const std::string widget =
          pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/Parent " + field + "/AP<</N " + appearance + ">>>>");
      pdf.Set(field, "<</FT/Tx/T(f" + std::to_string(parent) + ")/Parent " + (parent == 0 ? first : second) + "/Kids[" +
                         widget + "]>>");
      fields += field + " ";
      widgets += widget + " ";
    }
    pdf.Set(kids, "[" + fields + "]");
    pdf.Set(first, "<</T(first)/Kids " + kids + ">>");
    pdf.Set(second, "<</T(second)/Kids " + kids + ">>");
    pdf.AddPage({}, {}, "/Annots[" + widgets + "]");
    pdf.AddToCatalog("/AcroForm<</Fields[" + first + " " + second + "]>>");

    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    const CObjectPtr roots = conversion.Catalog()["AcroForm"]["Fields"];
    ASSERT_EQ(roots.GetSize(), 2);
    for (int index = 0; index < roots.GetSize(); ++index) {
      const CObjectPtr root = roots[index];
      EXPECT_EQ(root["Kids"].GetSize(), std::ranges::count(parents, index)) << index;
      for (const CObjectPtr& field : root["Kids"].Elements()) {
        EXPECT_EQ(field["Parent"], root);
        EXPECT_EQ(field["T"].GetText(), u"f" + std::u16string(1, u'0' + index));
      }
    }
  }
}

// Fields that share one Kids array object of widgets and fields, of which the form lists first one that is named by no
// kid: the copy of that one copies the array, and from within it the fields that the kids name. Each field still lists
// exactly its own kids, and each widget names its field.
TEST(Catalog, FieldsCopiedFromWithinTheKidsThatTheyShareAdoptTheirOwn) {
  // A kid is its field's letter, and a "w" where it is a widget; the form lists the fields in the order given.
  struct CLayout {
    std::vector<std::string> kids;
    std::string form;
  };
  for (const CLayout& layout : {CLayout{{"Aw", "Af"}, "BA"}, CLayout{{"Af", "Aw", "Aw"}, "BA"},
                                CLayout{{"Af", "Bf"}, "CAB"}, CLayout{{"Bf", "Cf"}, "ABC"}}) {
    SCOPED_TRACE(testing::PrintToString(layout.kids) + " " + layout.form);
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
    std::map<char, std::string> fields;
    for (const char name : layout.form) fields[name] = pdf.Reserve();
    const std::string kids = pdf.Reserve();
    std::string kidList, widgets;
    for (const std::string& kid : layout.kids) {
      const std::string field = fields[kid[0]];
      const bool isWidget = kid[1] == 'w';
      const std::string object = pdf.Reserve();
      const std::string widget = isWidget ? object
                                          : pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/Parent " + object +
                                                    "/AP<</N " + appearance + ">>>>");
      if (isWidget) {
        pdf.Set(object,
                "<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/Parent " + field + "/AP<</N " + appearance + ">>>>");
      } else {
        pdf.Set(object, "<</T(" + kid + ")/Parent " + field + "/Kids[" + widget + "]>>");
      }
      kidList += object + " ";
      widgets += widget + " ";
    }
    pdf.Set(kids, "[" + kidList + "]");
    std::string form;
    for (const char name : layout.form) {
      pdf.Set(fields[name], "<</FT/Tx/T(" + std::string(1, name) + ")/Kids " + kids + ">>");
      form += fields[name] + " ";
    }
    pdf.AddPage({}, {}, "/Annots[" + widgets + "]");
    pdf.AddToCatalog("/AcroForm<</Fields[" + form + "]>>");

    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    const CObjectPtr roots = conversion.Catalog()["AcroForm"]["Fields"];
    ASSERT_EQ(roots.GetSize(), static_cast<int>(layout.form.size()));
    for (const CObjectPtr& root : roots.Elements()) {
      const char name = static_cast<char>(root["T"].GetText().at(0));
      EXPECT_EQ(root["Kids"].GetSize(),
                std::ranges::count_if(layout.kids, [&](const std::string& kid) { return kid[0] == name; }))
          << name;
      for (const CObjectPtr& kid : root["Kids"].Elements()) EXPECT_EQ(kid["Parent"], root) << name;
    }
    for (const CObjectPtr& widget : conversion.Page()["Annots"].Elements()) {
      EXPECT_TRUE(widget["Parent"]["Kids"].IsArray());
      EXPECT_EQ(std::ranges::count(widget["Parent"]["Kids"].Elements(), widget), 1);
    }
  }
}

// Some producers list the kids of a field in the form beside it, or make a radio button's field a widget of the page
// whose kids name no parent. The form lists its root fields only, and each kid names its parent (ISO
// 32000-1, 12.7.3.1).
TEST(Catalog, ListsTheRootFieldsAndGivesTheirKidsTheirParent) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  const auto widget = [&](const std::string& entries) {
    return pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]" + entries + ">>");
  };
  const std::string states = "/AS/Off/AP<</N<</a " + appearance + "/Off " + appearance + ">>>>";
  const std::string text = pdf.Reserve(), radio = pdf.Reserve(), unlisted = pdf.Reserve();
  const std::string plain = "/AP<</N " + appearance + ">>";
  const std::string textKid = widget(plain + "/Parent " + text), unlistedKid = widget(plain + "/Parent " + unlisted);
  const std::string firstButton = widget(states + "/FT/Btn/Ff 49152"),
                    secondButton = widget(states + "/FT/Btn/Ff 49152");
  pdf.Set(text, "<</FT/Tx/T(text)/Kids[" + textKid + "]>>");
  pdf.Set(radio, "<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 0 0]/FT/Btn/Ff 49152/T(radio)/V/a/Kids[" + firstButton +
                     ' ' + secondButton + "]>>");
  pdf.Set(unlisted, "<</FT/Tx/T(unlisted)/Kids[" + unlistedKid + "]>>");
  pdf.AddPage({}, {},
              "/Annots[" + textKid + ' ' + radio + ' ' + firstButton + ' ' + secondButton + ' ' + unlistedKid + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + text + ' ' + textKid + ' ' + radio + ' ' + unlistedKid + "]>>");

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
  std::u16string names;
  for (const CObjectPtr& field : fields.Elements()) names += field["T"].GetText() + u' ';
  EXPECT_EQ(names, u"text radio unlisted ");
  for (const CObjectPtr& kid : fields[1]["Kids"].Elements()) EXPECT_EQ(kid["Parent"], fields[1]);
}

// The names of the fields that the form reaches through their kids, sorted.
std::u16string NamesReachedFromTheForm(const CObjectPtr& catalog) {
  std::u16string names;
  std::unordered_set<CObjectPtr> reached;
  std::vector<CObjectPtr> pending;
  for (const CObjectPtr& field : catalog["AcroForm"]["Fields"].Elements()) pending.push_back(field);
  while (!pending.empty()) {
    const CObjectPtr field = pending.back();
    pending.pop_back();
    if (!field.IsDictionary() || !reached.insert(field).second) continue;
    names += field["T"].GetText();
    for (const CObjectPtr& kid : field["Kids"].Elements()) pending.push_back(kid);
  }
  std::ranges::sort(names);
  return names;
}

// Whether a field of the form is its own ancestor through Kids, or through Parent.
bool FormLoops(const CObjectPtr& catalog) {
  std::unordered_set<CObjectPtr> path;
  std::function<bool(const CObjectPtr&)> loopsBelow = [&](const CObjectPtr& field) {
    if (!path.insert(field).second) return true;
    for (const CObjectPtr& kid : field["Kids"].Elements()) {
      if (kid.IsDictionary() && loopsBelow(kid)) return true;
    }
    path.erase(field);
    return false;
  };
  for (const CObjectPtr& field : catalog["AcroForm"]["Fields"].Elements()) {
    if (loopsBelow(field)) return true;
    std::unordered_set<CObjectPtr> ancestors;
    for (CObjectPtr parent = field; parent.IsDictionary(); parent = parent["Parent"]) {
      if (!ancestors.insert(parent).second) return true;
    }
  }
  return false;
}

// However a producer lists the fields of a tree in the form, none of them is lost from it. Where Kids loop, the field
// met again below itself is left out of those Kids there, as the input's form is corrupt, and the output holds no loop.
TEST(Catalog, LosesNoFieldOfATreeThatItListsOddly) {
  struct TField {
    char name;
    char parent;
    std::string kids;
  };
  struct TShape {
    const char* name;
    std::vector<TField> tree;
    std::string listed;
    bool loops = false;
  };
  for (const auto& [name, tree, listed, loops] : {
           TShape{"a grandchild", {{'a', 0, "b"}, {'b', 'a', "c"}, {'c', 'b', ""}}, "ac"},
           TShape{"a field and its parent beside their root", {{'a', 0, "b"}, {'b', 'a', "c"}, {'c', 'b', ""}}, "abc"},
           TShape{"a field before its parent", {{'a', 0, "b"}, {'b', 'a', ""}}, "ba"},
           TShape{"a grandchild before its root", {{'a', 0, "b"}, {'b', 'a', "c"}, {'c', 'b', ""}}, "ca"},
           TShape{"a kid without its root", {{'a', 0, "b"}, {'b', 'a', ""}}, "b"},
           TShape{"a grandchild without its root", {{'a', 0, "b"}, {'b', 'a', "c"}, {'c', 'b', ""}}, "cb"},
           TShape{"both of a loop", {{'a', 'b', "b"}, {'b', 'a', "a"}}, "ab", true},
           TShape{"one of a loop", {{'a', 'b', "b"}, {'b', 'a', "a"}}, "a", true},
           TShape{"a loop above", {{'a', 'b', "b"}, {'b', 'c', "c"}, {'c', 'b', "b"}}, "ab", true},
           TShape{"a field among its own kids", {{'a', 0, "ab"}, {'b', 'a', ""}}, "a", true},
           TShape{"a loop below", {{'a', 0, "b"}, {'b', 'a', "c"}, {'c', 'b', "b"}}, "a", true},
       }) {
    SCOPED_TRACE(name);
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
    std::map<char, std::string> fields;
    for (const TField& field : tree) fields[field.name] = pdf.Reserve();
    std::string widgets, expected;
    for (const auto& [field, parent, kids] : tree) {
      // Each field has a widget, named by the field's name in capitals.
      const char widgetName = static_cast<char>(field - 'a' + 'A');
      const std::string widget = pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/AP<</N " + appearance +
                                         ">>/T(" + widgetName + ")/Parent " + fields[field] + ">>");
      widgets += widget + ' ';
      std::string kidList = widget;
      for (const char kid : kids) kidList += ' ' + fields[kid];
      pdf.Set(fields[field], "<</FT/Tx/T(" + std::string(1, field) + ")/Kids[" + kidList + "]" +
                                 (parent ? "/Parent " + fields[parent] : "") + ">>");
      expected += {field, widgetName};
    }
    std::string listedFields;
    for (const char field : listed) listedFields += fields[field] + ' ';
    pdf.AddPage({}, {}, "/Annots[" + widgets + "]");
    pdf.AddToCatalog("/AcroForm<</Fields[" + listedFields + "]>>");

    const CConversion conversion(pdf);
    std::ranges::sort(expected);
    if (loops) {
      EXPECT_TRUE(conversion.Gave(TConversionResult::ConversionErrors)) << conversion.Log();
      EXPECT_EQ(conversion.Categories(), ePDFConversionErrorCorrupt);
      EXPECT_TRUE(conversion.Logged("* Corrupt: The key Kids has a value <cyclic reference> which is prohibited."))
          << conversion.Log();
      EXPECT_FALSE(conversion.Logged("Post analysis errors")) << conversion.Log();
    } else {
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    }
    EXPECT_EQ(ZEB::Utf16ToUtf8(NamesReachedFromTheForm(conversion.Catalog())).value_or("?"), expected);
    EXPECT_FALSE(FormLoops(conversion.Catalog()));
  }
}

// A kid whose Parent names another field that lists it, where the chain of Parents above loops, leads to no root of
// its own: it stands alone in the form with its value, its widget and the names of the chain, and as a root of the
// form it has no Parent.
TEST(Catalog, AFieldWhoseParentsLoopAboveItStandsAloneWithoutAParent) {
  for (const bool isSelfLoop : {false, true}) {
    SCOPED_TRACE(isSelfLoop ? "a parent that is its own" : "a parent whose parent is the field");
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
    const std::string widget = pdf.Reserve(), field = pdf.Reserve(), parent = pdf.Reserve();
    const std::string page = pdf.AddPage({}, {}, "/Annots[" + widget + "]");
    pdf.Set(widget, "<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/P " + page + "/Parent " + field + "/AP<</N " +
                        appearance + ">>>>");
    pdf.Set(field, "<</FT/Tx/T(f)/V(value)/Parent " + parent + "/Kids[" + widget + "]>>");
    pdf.Set(parent, "<</T(p)/Parent " + (isSelfLoop ? parent : field) + "/Kids[" + field + "]>>");
    pdf.AddToCatalog("/AcroForm<</Fields[" + pdf.Add("<</T(root)/Kids[" + field + "]>>") + "]>>");

    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_FALSE(FormLoops(conversion.Catalog()));
    const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
    ASSERT_EQ(fields.GetSize(), 2);
    const CObjectPtr copy = fields[1];
    EXPECT_FALSE(copy.Has("Parent"));
    EXPECT_EQ(copy["T"].GetText(), u"p_f");
    EXPECT_EQ(copy["V"].GetText(), u"value");
    EXPECT_EQ(copy["Kids"][0], conversion.Page()["Annots"][0]);
    EXPECT_EQ(conversion.Page()["Annots"][0]["Parent"], copy);
  }
}

// A field merged with its widget that lists itself among its Kids is a widget again, with no Kids, on its page.
TEST(Catalog, LeavesAWidgetOutOfItsOwnKids) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  const std::string widget = pdf.Reserve();
  pdf.Set(widget, "<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/AP<</N " + appearance +
                      ">>/FT/Tx/T(w)/V(value)/Kids[" + widget + "]>>");
  pdf.AddPage({}, {}, "/Annots[" + widget + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + widget + "]>>");

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Gave(TConversionResult::ConversionErrors)) << conversion.Log();
  EXPECT_EQ(conversion.Categories(), ePDFConversionErrorCorrupt);
  const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
  ASSERT_EQ(fields.GetSize(), 1);
  EXPECT_FALSE(fields[0].Has("Kids"));
  EXPECT_EQ(fields[0]["V"].GetText(), u"value");
  EXPECT_EQ(conversion.Page()["Annots"][0], fields[0]);
}

// A widget merged with its field that lists its own parent among its Kids: the loop is cut where the form's walk meets
// it, and the widget stays the kid of the field that the form lists, where it is not entered a second time as a root.
TEST(Catalog, AWidgetThatListsItsParentAmongItsKidsStaysItsKid) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  const std::string field = pdf.Reserve(), widget = pdf.Reserve();
  const std::string page = pdf.AddPage({}, {}, "/Annots[" + widget + "]");
  pdf.Set(field, "<</FT/Tx/T(f)/Parent " + widget + "/Kids[" + widget + "]>>");
  pdf.Set(widget, "<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/P " + page + "/Parent " + field + "/Kids[" + field +
                      "]/V(value)/AP<</N " + appearance + ">>>>");
  pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Gave(TConversionResult::ConversionErrors)) << conversion.Log();
  EXPECT_EQ(conversion.Categories(), ePDFConversionErrorCorrupt);
  EXPECT_FALSE(conversion.Logged("Post analysis errors")) << conversion.Log();
  EXPECT_FALSE(FormLoops(conversion.Catalog()));
  const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
  ASSERT_EQ(fields.GetSize(), 1);
  EXPECT_FALSE(fields[0].Has("Parent"));
  const CObjectPtr copy = conversion.Page()["Annots"][0];
  EXPECT_EQ(fields[0]["Kids"].GetSize(), 1);
  EXPECT_EQ(fields[0]["Kids"][0], copy);
  EXPECT_EQ(copy["Parent"], fields[0]);
  EXPECT_EQ(copy["V"].GetText(), u"value");
}

// A field that the copy first reaches as the parent of its kid keeps the rules of a field: it loses its actions.
TEST(Catalog, DropsTheActionsOfAFieldReachedThroughItsKid) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  const std::string root = pdf.Reserve(), kid = pdf.Reserve();
  const std::string widget =
      pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/AP<</N " + appearance + ">>/Parent " + kid + ">>");
  pdf.Set(root, "<</FT/Tx/T(root)/Kids[" + kid + "]/AA<</K<</S/JavaScript/JS(1)>>>>>>");
  pdf.Set(kid, "<</T(kid)/Parent " + root + "/Kids[" + widget + "]>>");
  pdf.AddPage({}, {}, "/Annots[" + widget + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + kid + ' ' + root + "]>>");

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  const CObjectPtr fields = conversion.Catalog()["AcroForm"]["Fields"];
  ASSERT_EQ(fields.GetSize(), 1);
  EXPECT_FALSE(fields[0].Has("AA"));
  EXPECT_EQ(fields[0]["Kids"][0]["Kids"][0]["Parent"], fields[0]["Kids"][0]);
}

// A field merged with its widget may list fields without a widget of their own among its kids: they lose their actions
// as fields do, and their widgets name them as their parent.
TEST(Catalog, KeepsTheRulesOfAFieldForTheKidsOfAFieldMergedWithItsWidget) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  const std::string root = pdf.Reserve(), kid = pdf.Reserve();
  const std::string widget =
      pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/AP<</N " + appearance + ">>/Parent " + kid + ">>");
  pdf.Set(root, "<</Type/Annot/Subtype/Widget/F 4/Rect[0 20 9 29]/AP<</N " + appearance +
                    ">>/FT/Tx/T(root)/V(r)/Kids[" + kid + "]>>");
  pdf.Set(kid, "<</T(kid)/V(k)/Parent " + root + "/Kids[" + widget +
                   "]/A<</S/ResetForm>>/AA<</K<</S/JavaScript/JS(1)>>>>>>");
  pdf.AddPage({}, {}, "/Annots[" + root + ' ' + widget + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + root + "]>>");

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_THAT(conversion.Log(), testing::AllOf(testing::HasSubstr("Remove ResetForm action."),
                                               testing::HasSubstr("Remove additional actions.")));
  const CObjectPtr field = conversion.Catalog()["AcroForm"]["Fields"][0]["Kids"][0];
  EXPECT_FALSE(field.Has("A"));
  EXPECT_FALSE(field.Has("AA"));
  EXPECT_EQ(field["V"].GetText(), u"k");
  EXPECT_EQ(field["Kids"][0]["Parent"], field);
}

// What a field names as its parent without being listed among its kids is no field of the form: a page, or the root
// of the page tree, stays where the page tree of the output has it.
TEST(Catalog, TakesNoPageThatAFieldNamesAsItsParentForAField) {
  for (const bool namesThePage : {false, true}) {
    SCOPED_TRACE(namesThePage);
    CPdfBuilder pdf;
    const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
    const std::string field = pdf.Reserve();
    const std::string widget =
        pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/AP<</N " + appearance + ">>/Parent " + field + ">>");
    const std::string page = pdf.AddPage({}, {}, "/Annots[" + widget + "]");
    pdf.Set(field, "<</FT/Tx/T(f)/Kids[" + widget + "]/Parent " + (namesThePage ? page : "2 0 R") + ">>");
    pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");

    const CConversion conversion(pdf);
    const CObjectPtr pages = conversion.Catalog()["Pages"];
    ASSERT_EQ(pages["Kids"].GetSize(), 1) << conversion.Log();
    EXPECT_EQ(pages["Kids"][0]["Parent"], pages) << conversion.Log();
    EXPECT_EQ(conversion.Catalog()["AcroForm"]["Fields"][0]["Kids"][0]["Parent"],
              conversion.Catalog()["AcroForm"]["Fields"][0]);
  }
}

// Only a field merged with its widget is the parent of the kids that it lists: another annotation that lists a widget
// leaves it to be entered into the form.
TEST(Catalog, EntersAWidgetThatAnAnnotationListsAsItsKid) {
  CPdfBuilder pdf;
  const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "");
  const std::string widget =
      pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[0 0 9 9]/FT/Tx/T(alone)/AP<</N " + appearance + ">>>>");
  const std::string note = pdf.Add("<</Type/Annot/Subtype/Square/F 4/Rect[0 0 9 9]/Kids[" + widget + "]>>");
  pdf.AddPage({}, {}, "/Annots[" + note + ' ' + widget + "]");

  const CConversion conversion(pdf);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_EQ(ZEB::Utf16ToUtf8(NamesReachedFromTheForm(conversion.Catalog())).value_or("?"), "aelno");
}

// A widget that only an MCR of the structure tree names as the owner of its stream is copied after the first repair:
// it is entered into the form too, rather than left out of the output with the reference to it.
TEST(Catalog, EntersAWidgetThatOnlyTheStructureTreeReaches) {
  CPdfBuilder pdf;
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/StructParents 0", "/P <</MCID 0>> BDC EMC");
  const std::string widget =
      pdf.Add("<</Type/Annot/Subtype/Widget/FT/Tx/T(owner)/F 4/Rect[0 0 9 9]/AP<</N " + form + ">>>>");
  const std::string page = pdf.AddPage("/Fm Do", "/XObject<</Fm " + form + ">>");
  const std::string root = pdf.Reserve();
  const std::string item = "/Type/MCR/MCID 0/Pg " + page + "/Stm " + form;
  const std::string element =
      pdf.Add("<</Type/StructElem/S/P/P " + root + "/K[<<" + item + ">><<" + item + "/StmOwn " + widget + ">>]>>");
  pdf.Set(root, "<</Type/StructTreeRoot/K[" + element + "]/ParentTree<</Nums[0[" + element + "]]>>>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>");

  const CConversion conversion(pdf);
  ASSERT_TRUE(conversion.Succeeded());
  EXPECT_TRUE(Support::PassesQpdfCheck(conversion.Bytes()));
  const CObjectPtr owner = conversion.Catalog()["StructTreeRoot"]["K"][0]["K"][1]["StmOwn"];
  ASSERT_TRUE(owner.IsDictionary());
  EXPECT_EQ(owner["T"].GetText(), u"owner");
  EXPECT_EQ(conversion.Catalog()["AcroForm"]["Fields"][0], owner);
}

}  // namespace
}  // namespace PDF
