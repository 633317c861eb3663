// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/content_fixture.h"
#include "pdf/content/traversal/action_text.h"
#include "pdf/content/traversal/doc_traverser.h"
#include "pdf/content/traversal/transparency.h"
#include "pdf/objects/error.h"
#include "pdf/objects/open_file.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Notes the Id entry of what it visits.
struct CRecordingTraverser : CDocTraverser {
  using CDocTraverser::CDocTraverser;

  // The result tells the walk whether to go on. An object with a Stop entry ends it, but only
  // after its name is in the record.
  bool Note(const CObjectPtr& object) {
    seen.append(object["Id"].GetName()) += ' ';
    return !object["Stop"];
  }
  bool OnOutputIntent(const CObjectPtr& intent) override { return Note(intent); }
  bool OnExtGState(const CObjectPtr& state) override { return Note(state); }
  bool OnGroup(const CObjectPtr& group) override { return Note(group); }
  bool OnFunction(const CObjectPtr& function) override { return Note(function); }
  bool OnFontFile2(const CObjectPtr& file) override { return Note(file); }
  bool OnMarkInfo(const CObjectPtr& info) override { return Note(info); }
  bool OnSpiderInfo(const CObjectPtr& info) override { return Note(info); }
  // Images and actions go on to the base method only if Note lets them, so nothing behind an
  // object with Stop is followed. The first test expects mask right behind image, which takes this
  // second step.
  bool OnImage(const CObjectPtr& image) override { return Note(image) && CDocTraverser::OnImage(image); }
  bool OnAction(const CObjectPtr& action) override { return Note(action) && CDocTraverser::OnAction(action); }

  std::string seen;
};

// Members are built in the order of their declaration: the document is open before the traverser
// takes it, and the walk runs in the constructor's body, when both exist.
struct CWalk {
  explicit CWalk(const CPdfBuilder& pdf) : document(pdf) { finished = traverser.OnCatalog(document.GetCatalog()); }

  COpenDocument document;
  CRecordingTraverser traverser{document};
  bool finished;
};

TEST(DocTraverser, ReachesWhatIsUsedInReadingOrder) {
  CPdfBuilder pdf;
  // The inner form sets G but is given no Resources. Drawn through the outer form, whose Resources
  // hold just an XObject, it ends at the page's G, hence the second "page" behind "group".
  const std::string inner = AddForm(pdf, "/G gs");
  const std::string outer = AddForm(pdf, "/X Do", "/Group<</Id/group>>/Resources<</XObject<</X " + inner + ">>>>");
  const std::string image = AddImage(pdf, "/Id/image/SMask " + AddImage(pdf, "/Id/mask"));
  const std::string tile = pdf.AddStream("/PatternType 1/Resources<</ExtGState<</G<</Id/tile>>>>>>", "/G gs");
  // Contents mixes a stream, a number and a nested array. The walk has to pass over the 7 and
  // descend into the inner array, or everything from "group" on would be lost.
  const std::string parts = '[' + pdf.AddStream("", "/G gs % comment\n") + " 7[" +
                            pdf.AddStream("", "/X Do/I Do/Pattern cs/P scn/S sh/F 1 Tf/OC/off BDC/I Do/G gs EMC") +
                            "]]";
  const std::string page = pdf.Add("<</Type/Page/Parent 2 0 R/Contents" + parts +
                                   "/Annots[<</Subtype/Widget/A<</Id/action>>/AP<</N " + inner + ">>>>]>>");
  // The resources hang on the Pages node, so the page gets them by inheritance. No operator names
  // the state Unused, and it leaves no trace in the record: the page's states are visited on use,
  // not by listing the dictionary.
  pdf.Set("2 0 R", "<</Type/Pages/Count 1/Kids[" + page + "]/Resources<<" + AddOptionalContent(pdf) +
                       "/ExtGState<</G<</Id/page>>/Unused<</Id/unused>>>>/XObject<</X " + outer + "/I " + image +
                       ">>/Pattern<</P " + tile +
                       ">>/Shading<</S<</Function<</Id/function>>>>>>"
                       "/Font<</F<</FontDescriptor<</FontFile2<</Id/font>>>>>>>>>>>>");
  // The catalog is walked in an order of its own, not in that of its entries: SpiderInfo stands
  // first here, yet the output intent is seen first. MarkInfo comes last and stops the walk, so
  // "never" does not appear and finished is false.
  pdf.AddToCatalog(
      "/SpiderInfo<</Id/never>>/MarkInfo<</Id/last/Stop true>>/OutputIntents[<</Id/intent>>]"
      "/AcroForm<</Fields[]/DR<</ExtGState<</G<</Id/form>>>>>>>>");
  const CWalk walk(pdf);
  EXPECT_EQ(walk.traverser.seen, "intent page group page image mask tile function font page action form last ");
  EXPECT_FALSE(walk.finished);

  // A default-constructed argument is refused while an empty string is accepted, so the two must
  // not be treated alike.
  COpenDocument document(OnePage());
  CRecordingTraverser traverser{document};
  EXPECT_FALSE(traverser.OnRenderingIntent({}));
  EXPECT_TRUE(traverser.OnRenderingIntent(""));
}

TEST(DocTraverser, ReportsFaultsWithThePageNumber) {
  const std::pair<std::string, TCodes> cases[] = {
      {"/Dest[3 0 R/XYZ 100 700.5 null]", {}},
      {"/Dest/Named", {}},
      {"/Dest[3 0 R/XYZ 100 700]", {PDF_E_DESTOPNDS}},
      {"/Dest[3 0 R/FitH(x)]", {PDF_E_DESTOPNDS}},
      {"/Dest[0/Zoom]/A<</S/GoToR/D[0/Fit]>>", {PDF_W_INCONSISTENCY, PDF_E_DESTPAGE, PDF_E_DESTTYPE, PDF_E_DESTPAGE}},
      {"/AP<</N<<>>/D<<>>>>", {PDF_E_KEYREQ}},
  };
  for (const auto& [entries, codes] : cases) {
    CPdfBuilder pdf;
    // This becomes object 3, the target of the destinations. It does not count as a page of the
    // document, or the annotated page below would be the third and not the second.
    pdf.Add("<</Type/Page>>");
    pdf.AddPage();
    pdf.AddPage({}, {}, "/Annots[<<" + entries + ">>]");
    const CWalk walk(pdf);
    EXPECT_EQ(walk.document.Codes(), codes) << entries;
    // For the two cases without codes the loop does nothing. In the others each error has to carry
    // the page number, not just the first.
    for (const auto& error : walk.document.Errors())
      EXPECT_EQ(error->FindProperty(kPageNumberProperty)->GetText(), u"2");
  }
}

TEST(DocTraverser, ChecksTheLinksOfOutlines) {
  CPdfBuilder pdf;
  // The root becomes object 3, its item object 4 and that item's child object 5. The child names 3
  // as its Parent instead of 4, and a Prev although it comes first, where 0 0 R stands for no
  // object. The root has no Last, and that draws no message.
  pdf.AddToCatalog("/Outlines " + pdf.Add("<</First 4 0 R>>"));
  pdf.Add("<</Parent 3 0 R/First 5 0 R/Last 4 0 R>>");
  pdf.Add("<</Parent 3 0 R/Prev 4 0 R>>");
  const CWalk walk(pdf);
  std::vector<std::u16string> messages;
  for (const auto& error : walk.document.Errors()) messages.push_back(error->GetMessage());
  EXPECT_THAT(messages, ElementsAre(u"The value of the key Parent is 3 0 R but must be 4 0 R.",
                                    u"The value of the key Prev is 4 0 R but must be 0 0 R.",
                                    u"The value of the key Last is 4 0 R but must be 5 0 R."));
}

TEST(DocTraverser, EndsOnStructuresThatLoop) {
  // Object 3 refers to itself; the second text brings it into the page.
  const std::pair<std::string, std::string> cases[] = {
      {"[3 0 R 3 0 R]", "/Contents 3 0 R"},
      {"<</Next[3 0 R 3 0 R]>>", "/AA<</O 3 0 R>>"},
      {"[<</Next 3 0 R>><</Next 3 0 R>>]", "/AA<</O<</Next 3 0 R>>>>"},
      {CPdfBuilder::Stream("/Mask 3 0 R/SMask 3 0 R", ""), "/Thumb 3 0 R"},
      {"<</Image<</Alternates[3 0 R 3 0 R]>>>>", "/Thumb<</Alternates[3 0 R]>>"},
      {"<</Kids[3 0 R 3 0 R]>>", "/Kids[3 0 R]"},
      {"<</First 3 0 R/Next 3 0 R>>", ""},
      {CPdfBuilder::Stream("/Subtype/Form/Resources<</XObject<</X 3 0 R>>>>", "/X Do/X Do"),
       "/Annots[<</AP<</N 3 0 R>>>>]"},
      {CPdfBuilder::Stream("/Subtype/Form/PatternType 1/Resources<</Pattern<</P 3 0 R>>>>", "/Pattern cs/P scn/P scn"),
       "/Annots[<</AP<</N 3 0 R>>>>]"},
  };
  for (const auto& [object, entries] : cases) {
    CPdfBuilder pdf;
    pdf.Add(object);
    // The object also serves as the first outline item, which is the only way to it for the case
    // whose page entries are empty.
    pdf.AddToCatalog("/Outlines<</First 3 0 R>>");
    // The page becomes object 4, so Parent 4 0 R makes it its own parent: a search for inherited
    // entries has to end as well. Most cases name object 3 twice, so that a mere limit on depth
    // would still leave a doubling at each level.
    pdf.Set("2 0 R", "<</Type/Pages/Count 1/Kids[" + pdf.Add("<</Type/Page/Parent 4 0 R" + entries + ">>") + "]>>");
    EXPECT_TRUE(CWalk(pdf).finished) << object;
  }
}

TEST(ContentNesting, EndsAFanOutThatDoublesAtEveryLevel) {
  CContentNesting nesting;
  int entered = 0;
  // Each call enters a new dictionary, so recognizing a repeated object cannot end the recursion;
  // only the budget can. The guard lives until both inner calls have returned, which keeps its
  // level entered meanwhile.
  const std::function<void(int)> draw = [&](int level) {
    const CNestingGuard guard(nesting, MakeDictionary());
    if (!guard) return;
    ++entered;
    draw(level + 1);
    draw(level + 1);
  };
  draw(0);
  EXPECT_EQ(entered, CContentNesting::kBudget + 1);
}

TEST(Transparency, IsFoundWhereverItCanBeReached) {
  // In the first case ca 1, Normal and the soft mask None are all opaque, and B settles on Normal
  // before it gets to Multiply. Object 3, a form with a transparency group, counts as an XObject
  // or a glyph procedure, but not as an entry of Pattern.
  const std::pair<std::string, bool> cases[] = {
      {"/ExtGState<</A<</ca 1/BM/Normal/SMask/None>>/B<</BM[/Foo/Normal/Multiply]>>>>", false},
      {"/ExtGState<</A<</ca 0.5>>>>", true},
      {"/ExtGState<</A<</BM[/Multiply]>>>>", true},
      // Readers blend with the first mode that they know (ISO 19005-2, 6.2.10, veraPDF 6.2.10-2).
      {"/ExtGState<</A<</BM[/Foo/Screen/Normal]>>>>", true},
      {"/ExtGState<</A<</SMask<<>>>>>>", true},
      {"/XObject<</A 3 0 R>>", true},
      {"/Pattern<</A 3 0 R>>", false},
      // A shading pattern blends under its own graphics state.
      {"/Pattern<</A<</PatternType 2/ExtGState<</ca 1/BM/Normal>>>>/B<</PatternType 2>>>>", false},
      {"/Pattern<</A<</PatternType 2/ExtGState<</CA 0.5>>>>>>", true},
      {"/Pattern<</A<</PatternType 2/ExtGState<</BM/Multiply>>>>>>", true},
      {"/XObject<</A<</Subtype/Image/SMaskInData 0>>/B<</Subtype/PS>>>>", false},
      {"/XObject<</A<</Subtype/Image/SMaskInData 1>>>>", true},
      {"/Font<</A<</CharProcs<</a 3 0 R>>>>>>", true},
      {"/Font<</A 4 0 R>>/XObject 5 0 R", false},
  };
  for (const auto& [resources, expected] : cases) {
    CPdfBuilder pdf;
    AddForm(pdf, "", "/Group<</S/Transparency>>");
    // Object 4 is a font whose own resources name it again, so the search has to notice where it
    // has been.
    pdf.Add("<</CharProcs<<>>/Resources<</Font<</A 4 0 R>>>>>>");
    const std::string shared = pdf.Reserve();
    std::string forms;
    for (int i = 0; i < 30; ++i) {
      // Each of the 30 forms leads back to the dictionary that holds all 30. Without a memory of
      // visited objects the search would try 30 ways at the first level, 900 at the second and
      // 27000 at the third.
      forms += "/X" + std::to_string(i) + ' ' + AddForm(pdf, "", "/Resources<</XObject " + shared + ">>");
    }
    pdf.Set(shared, "<<" + forms + ">>");
    pdf.AddPage({}, resources);
    // The second page has no transparency of its own; it is found through the appearance state On
    // of an annotation, in every round.
    pdf.AddPage({}, {}, "/Annots[<</AP<</N<</On 3 0 R>>>>>>]");
    COpenDocument document(pdf);
    EXPECT_EQ(PageUsesTransparency(document.GetPage(1)), expected) << resources;
    EXPECT_TRUE(PageUsesTransparency(document.GetPage(2)));
  }
}

// One code point a byte; tab and line ends stay what they are, so that a script keeps its lines.
TEST(ActionText, DecodesPdfDocEncoding) {
  const auto reader = ZEB::MakeObject<CPdfDocDecodeReader>(
      ZEB::MakeObject<ZEB::CMemoryStream>(std::string_view("\x41\xA0\x93\x7F\t\n\r", 7)));
  char32_t first[2]{};
  ASSERT_EQ(reader->ReadSome(first), 2u);
  EXPECT_EQ(std::u32string_view(first, 2), U"A\u20AC");
  // After a partial read Reset goes back to the first byte, so the next read delivers all seven
  // code points, not the remaining five.
  ASSERT_TRUE(reader->Reset());
  char32_t all[16]{};
  ASSERT_EQ(reader->ReadSome(all), 7u);
  // The byte 7F has no character and comes out as zero. The explicit length 7 is needed, since the
  // text would otherwise end at that zero.
  EXPECT_EQ(std::u32string_view(all, 7), std::u32string_view(U"A\u20AC\uFB01\0\t\n\r", 7));
  EXPECT_EQ(reader->ReadSome(all), 0u);
  char32_t none[4]{};
  EXPECT_EQ(ZEB::MakeObject<CPdfDocDecodeReader>(ZEB::MakeObject<ZEB::CMemoryStream>())->ReadSome(none), 0u);
}

TEST(ActionText, FindsTheAddress) {
  // A URI string counts whatever S says, and a URI that is a name gives nothing. In the script the
  // PDF escapes \240 and \223 are the bytes A0 and 93, decoded to the euro sign and the fi
  // ligature. An unclosed quote, a call without argument and a call on the second line of a script
  // all give an empty address.
  const std::pair<std::string, std::u16string> cases[] = {
      {"/S/JavaScript/URI(a)", u"a"},
      {"/S/URI/URI/a", u""},
      {"/S/JavaScript/JS(x; app.launchURL(\"\\240\\223\", true))", u"\u20AC\uFB01"},
      {"/S/JavaScript/JS(app.launchURL\\('a)", u""},
      {"/S/JavaScript/JS(app.launchURL\\()", u""},
      {"/S/JavaScript/JS(x;\\napp.launchURL('a'))", u""},
  };
  for (const auto& [entries, address] : cases) {
    EXPECT_EQ(GetActionURI(Support::ParseValue("<<" + entries + ">>")).GetUnicode(), address) << entries;
  }
  // The byte order mark FEFF selects UTF-16: 0061 is a, 0416 a Cyrillic letter. A JS entry that is
  // a number gives no reader at all.
  EXPECT_EQ(GetActionJavaScript(Support::ParseValue("<</JS<FEFF00610416>>>"))->ReadText(), u"a\u0416");
  EXPECT_FALSE(GetActionJavaScript(Support::ParseValue("<</JS 1>>")));
}

}  // namespace
}  // namespace PDF
