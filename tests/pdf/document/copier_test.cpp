// SPDX-License-Identifier: Apache-2.0
#include "document_fixture.h"
#include "pdf/objects/crypt/standard_security_handler.h"

namespace PDF {
namespace {

// The result is whatever the target holds, also after a failure: the expectation marks the test as
// failed but does not end it. If the input does not open, nothing is copied.
std::string CopyWhole(std::string_view pdf, const CEncryptionParameters& encryption = {}, bool linearize = false) {
  CDocumentCopierT copier;
  copier.SetLinearize(linearize);
  const ZEB::CStreamPtr target = StreamOf({});
  EXPECT_TRUE(copier.OpenInput(StreamOf(pdf)) && copier.CopyDocument(target, encryption));
  return TextOf(target);
}

// Each key is followed by a space, the last one too, so expected texts end in a space. The order
// is that of the entries, which is what the callers compare.
std::string KeysOf(const CObjectPtr& dictionary) {
  std::string keys;
  for (const auto& [key, value] : dictionary.Entries()) keys += std::string(key) + ' ';
  return keys;
}

TEST(DocumentCopier, KeepsRealDocumentsInEveryForm) {
  const std::string original = Support::MimeInfoManual();
  // Text and image of the original are taken once, before the loop, as the measure for every form.
  const std::string text = Support::ExtractText(original);
  const Support::PageImage image = Support::RenderWithPoppler(original, 3);
  const Support::CTempDir folder;
  // Both encrypted forms have an empty user password, so the copier opens them without being given
  // one. The first uses RC4, which qpdf writes only with the weak-crypto option.
  for (const std::string options : {"--object-streams=generate", "--linearize", "--qdf",
                                    "--allow-weak-crypto --encrypt '' o 128 --use-aes=n --", "--encrypt '' o 256 --"}) {
    SCOPED_TRACE(options);
    const std::string copy =
        CopyWhole(Support::OutputOf("qpdf " + options + ' ' + folder.Write("a.pdf", original) + " -"));
    EXPECT_TRUE(Support::PassesQpdfCheck(copy));
    EXPECT_EQ(Support::ExtractText(copy), text);
    // The comparison is made inside EXPECT_TRUE, so a failure does not print the pixels of two
    // whole pages.
    EXPECT_TRUE(Support::RenderWithPoppler(copy, 3) == image);
  }
}

TEST(DocumentCopier, LinearizesAsAsked) {
  const std::string original = Support::MimeInfoManual();
  const Support::CTempDir folder;
  const std::string copy = CopyWhole(original, {}, true);
  EXPECT_TRUE(Support::PassesQpdfCheck(copy));
  EXPECT_THAT(Support::OutputOf("qpdf --check-linearization " + folder.Write("copy.pdf", copy)),
              HasSubstr("no linearization errors"));
  EXPECT_EQ(Support::ExtractText(copy), Support::ExtractText(original));
  EXPECT_TRUE(Support::RenderWithPoppler(copy, 3) == Support::RenderWithPoppler(original, 3));
}

TEST(DocumentCopier, LinearizesAnEncryptedCopy) {
  const Support::CTempDir folder;
  for (const auto& [method, bits] : {std::pair("AESV2", 128), {"AESV3", 256}}) {
    SCOPED_TRACE(method);
    // The permissions 0x14 are 0x04 for printing plus 0x10 for copying, so pdfinfo has to deny
    // changes and notes. The check of the linearization opens the file as user; the second call
    // shows that the owner password is known as such.
    const std::string path =
        folder.Write("copy.pdf", CopyWhole(OnePage().Build(), {"user", "owner", 0x14, bits, method, method}, true));
    EXPECT_THAT(Support::OutputOf("qpdf --password=user --check-linearization " + path),
                HasSubstr("no linearization errors"));
    EXPECT_THAT(Support::OutputOf("qpdf --password=owner --check " + path), HasSubstr("is owner password"));
    EXPECT_THAT(Support::OutputOf("pdfinfo -upw user " + path), HasSubstr("change:no addNotes:no"));
  }
}

TEST(DocumentCopier, EncryptsAsAskedOrAsTheInput) {
  // With no user password given, the encrypted copy opens without one, which the second copy and
  // the tools below depend on.
  const std::string encrypted =
      CopyWhole(OnePage().Build(),
                {.ownerPassword = "owner", .permissions = 0x14, .stringMethod = "AESV2", .streamMethod = "AESV2"});
  // The second file is a copy of the first that asks for the permissions of its input, so both
  // have to pass the same checks.
  for (const std::string& pdf : {encrypted, CopyWhole(encrypted, {.permissions = kPermissionsOfInput})}) {
    EXPECT_TRUE(Support::PassesQpdfCheck(pdf));
    EXPECT_THAT(RunOn("pdfinfo", pdf), HasSubstr("print:yes copy:yes change:no addNotes:no algorithm:AES"));
    // The pixel lies in the black square that OnePage fills in the lower left corner. It is black
    // only if the content stream was decrypted properly.
    EXPECT_EQ(Support::RenderWithPoppler(pdf).At(10, 190), (Support::Rgb{0, 0, 0}));
  }
}

// Each page links to the next one and has an outline item.
CPdfBuilder LinkedPages(int count) {
  // References are computed before their objects exist, so the order of the Add calls is fixed:
  // the outline root is object 3, then item and page take turns. Index 2, for example, has item 8
  // and page 9.
  CPdfBuilder pdf;
  const auto item = [](int index) { return Reference(4 + 2 * index); };
  const auto page = [](int index) { return Reference(5 + 2 * index); };
  pdf.AddToCatalog("/Outlines " + pdf.Add("<</First " + item(0) + ">>"));
  std::string kids;
  for (int index = 0; index < count; ++index) {
    pdf.Add("<</Title(t)/Dest[" + page(index) + "/Fit]" + (index + 1 < count ? "/Next " + item(index + 1) : "") + ">>");
    // The modulo leads the last page back to the first; a single page links to itself. All other
    // links point forward to pages that are not copied yet when the link is.
    kids += pdf.Add("<</Parent 2 0 R/Index " + std::to_string(index) + "/Annots[<</Subtype/Link/Dest[" +
                    page((index + 1) % count) + "/Fit]>>]>>") +
            ' ';
  }
  // All pages hang flat under one node, even 8001 of them, so any depth in the copy's tree comes
  // from the copier.
  pdf.Set("2 0 R", "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(count) + ">>");
  return pdf;
}

TEST(DocumentCopier, BuildsABalancedTreeWithForwardLinks) {
  // The walk unpacks the set of the heights below a node into a single value, which fails if two
  // branches differ in height. The outline has no Count in the input, so the one printed at the
  // end was worked out in copying.
  const std::string script = R"(
def walk(node):
    if node.Type == '/Page': return [node], 0
    assert 1 <= len(node.Kids) <= 20 and all(kid.Parent.objgen == node.objgen for kid in node.Kids)
    below = [walk(kid) for kid in node.Kids]
    pages = [page for kid, _ in below for page in kid]
    (height,) = {height for _, height in below}
    assert node.Count == len(pages)
    return pages, height + 1
pages, height = walk(pdf.Root.Pages)
item = pdf.Root.Outlines.First
for index, page in enumerate(pages):
    assert page.Index == index and item.Dest[0].objgen == page.objgen
    assert page.Annots[0].Dest[0].objgen == pages[(index + 1) % len(pages)].objgen
    item = item.get('/Next')
print(len(pages), height, pdf.Root.Outlines.Count)
)";
  // A node holds up to 20 kids, so one level carries 20 pages, two carry 400 and three 8000. One
  // page more, as in 21, 401 and 8001, takes another level.
  const std::pair<int, std::string> cases[] = {
      {1, "1 1 1\n"}, {20, "20 1 20\n"}, {21, "21 2 21\n"}, {401, "401 3 401\n"}, {8001, "8001 4 8001\n"}};
  for (const auto& [count, expected] : cases)
    EXPECT_EQ(RunPikepdf(script, CopyWhole(LinkedPages(count).Build())), expected);
}

TEST(DocumentCopier, GivesEachPageItsOwnAttributes) {
  CPdfBuilder pdf;
  // Object 3 is listed twice and has to become two pages. The third kid is a direct dictionary
  // without Parent.
  pdf.Set("2 0 R", "<</Kids[3 0 R 3 0 R <</Rotate 360>>]/Count 3/Rotate -90/Resources 4 0 R/MediaBox[0 0 9 9]>>");
  pdf.Add("<</Parent 2 0 R>>");
  pdf.Add("<</Font<</F 5 0 R>>>>");
  pdf.Add("<</Type/Font>>");
  COpenDocument copy(CopyAs(pdf.Build(), ePDFA2a));
  ASSERT_EQ(copy.GetPageCount(), 3);
  const CPage first = copy.GetPage(1), second = copy.GetPage(2), bare = copy.GetPage(3);
  EXPECT_NE(first, second);
  // The inherited -90 is brought into the range from 0 to 270.
  EXPECT_EQ(second["Rotate"].GetIntegerValue(), 270);
  EXPECT_EQ(second["Tabs"].GetName(), "S");
  // Each page gets a Resources dictionary of its own, written directly, while the font inside
  // stays one object for both.
  EXPECT_FALSE(first["Resources"].IsIndirect());
  EXPECT_EQ(first["Resources"]["Font"]["F"], second["Resources"]["Font"]["F"]);
  // Without a Parent the third page inherits nothing from the node that lists it: it gets the
  // default box of 612 by 792 instead of 9 by 9, and its Rotate of 360, a full turn, is dropped.
  EXPECT_THAT(bare["MediaBox"].GetRealValues(), ElementsAre(0, 0, 612, 792));
  EXPECT_TRUE(bare["Resources"].IsDictionary() && !bare.Has("Rotate"));
  // The entry Tabs is set for PDF/A-2a but not for PDF/A-1a.
  EXPECT_FALSE(COpenDocument(CopyAs(pdf.Build(), ePDFA1a)).GetPage(1).Has("Tabs"));
}

TEST(DocumentCopier, FailsOnBadRangesAndPagesThatCannotBeCopied) {
  struct CFailingCopier : CDocumentCopierT {
    using CDocumentCopierT::CDocumentCopierT;
    // Page 3 stands for a page that cannot be copied; the others take the normal way.
    bool CopyPage(int number) override { return number != 3 && CDocumentCopierT::CopyPage(number); }
  };
  Support::CErrorCollector errors;
  CFailingCopier copier(&errors);
  ASSERT_TRUE(copier.OpenInput(StreamOf(LinkedPages(3).Build())) && copier.GetOutput().Create(StreamOf({})));
  // The ranges start below 1, run backwards or start past the end. An end of 0 is no such fault:
  // CopyAs passes 1 and 0 to copy all pages.
  EXPECT_FALSE(copier.CopyPages(0, 2) || copier.CopyPages(2, 1) || copier.CopyPages(4, 4));
  EXPECT_EQ(copier.GetOutput().GetPageCount(), 0);
  EXPECT_TRUE(copier.CopyPages(1, 2));
  // Pages 1 and 2 went through just before; this range starts with the page that the subclass
  // refuses.
  EXPECT_FALSE(copier.CopyPages(3, 99));

  // Page 1 could be copied before, so the failure now comes from asking for linearization together
  // with PDF 2.0. Its code is the only one collected: the failures above reported none.
  copier.GetOutput().SetCompliance(ePDF20);
  copier.SetLinearize(true);
  EXPECT_FALSE(copier.CopyPages(1, 1));
  EXPECT_THAT(errors.Codes(), ElementsAre(PDF_E_INVCOMPLIANCE));
}

TEST(DocumentCopier, CopiesLongChainsInEveryTree) {
  constexpr int kLength = 30000;
  const std::pair<std::string, std::string> cases[] = {
      {"Chain", "Next"}, {"StructTreeRoot", "K"}, {"Outlines", "First"}};
  for (const auto& [root, link] : cases) {
    CPdfBuilder pdf = OnePage();
    // The chain is built from its end, so each new object refers to one that exists already, and
    // head finally names the outermost. At 30000 links, a copier that recursed once per link would
    // risk running out of stack.
    std::string head = pdf.Add("<</End true>>");
    for (int index = 1; index < kLength; ++index) head = pdf.Add("<</" + link + ' ' + head + ">>");
    pdf.AddToCatalog('/' + root + ' ' + head);
    COpenDocument copy(CopyWhole(pdf.Build()));
    CObjectPtr node = copy.GetCatalog()[root];
    // From the head it takes 29999 steps to the object with End.
    for (int index = 1; index < kLength; ++index) node = node[link];
    EXPECT_TRUE(node["End"].GetBooleanValue()) << root;
  }
}

TEST(TreeCopier, RebuildsLinksAndCountsAndCutsLoops) {
  CPdfBuilder pdf;
  // The counts given are wrong on purpose. The copy counts what is visible: open has a and b, so
  // 2; closed stays closed and gets -1 for c; the root gets its three items plus a and b, so 5.
  // The leaf has no children and loses its Count.
  pdf.Add("<</First 4 0 R/Count 99>>");
  pdf.Add("<</Title(open)/First 7 0 R/Next 5 0 R/Parent 8 0 R/Prev 8 0 R>>");
  pdf.Add("<</Title(closed)/First 8 0 R/Next 6 0 R/Count -9>>");
  // Next leads back to the first item and Last to the root, while b below names the root as its
  // child. Following any of these would never end, so the copy drops them.
  pdf.Add("<</Title(leaf)/Next 4 0 R/Count 3/Last 3 0 R/A 9 0 R>>");
  pdf.Add("<</Title(a)/Next<</Title(b)/First 3 0 R>>>>");
  pdf.Add("<</Title(c)>>");
  pdf.Add("<</S/Named/N/NextPage/Next<</S/Named/N/LastPage>>>>");
  pdf.AddPage();
  pdf.AddToCatalog("/Outlines 3 0 R");
  // Copied before the outline as a plain object, an item is copied again as an item.
  CPdfBuilder alsoElsewhere = pdf;
  // This second way to item 4 may not change the result: both inputs are held to the same expected
  // text.
  alsoElsewhere.AddToCatalog("/Other 4 0 R");
  for (const CPdfBuilder* input : {&pdf, &alsoElsewhere}) {
    EXPECT_EQ(RunPikepdf(R"(
def show(item):
    print(item.get('/Title', ''), item.get('/Count', ''), sep=':', end=' ')
    child, previous = item.get('/First'), None
    while child is not None:
        assert child.Parent.objgen == item.objgen
        assert child.Prev.objgen == previous.objgen if previous is not None else '/Prev' not in child
        show(child)
        child, previous = child.get('/Next'), child
    assert item.Last.objgen == previous.objgen if previous is not None else '/Last' not in item
show(pdf.Root.Outlines)
print(pdf.Root.Outlines.Last.A.Next.N)
)",
                         Copy(*input)),
              ":5 open:2 a: b: closed:-1 c: leaf: /LastPage\n");
  }
}

// An item's entries keep their order, the rebuilt First, Last and Count standing where First stood.
TEST(TreeCopier, WritesTheEntriesInTheOrderOfTheWalk) {
  CPdfBuilder pdf;
  pdf.Add("<</Type/Outlines/First 4 0 R/Count 7/Extra 1>>");
  // Next stands first and Count last in the input. In the copy the rebuilt entries take the place
  // of First, and Parent and Next move to the end.
  pdf.Add("<</Next 5 0 R/Title(a)/First 6 0 R/Parent 3 0 R/C[1 0 0]/Count 1>>");
  pdf.Add("<</Title(b)/Prev 4 0 R/Parent 3 0 R>>");
  // The item names itself as Last but has no First, so it has no children and comes out with Title
  // and Parent only.
  pdf.Add("<</Last 6 0 R/Title(c)/Parent 4 0 R>>");
  pdf.AddPage();
  pdf.AddToCatalog("/Outlines 3 0 R");
  COpenDocument copy(CopyWhole(pdf.Build()));
  const CObjectPtr root = copy.GetCatalog()["Outlines"];
  EXPECT_EQ(KeysOf(root), "Type First Last Count Extra ");
  EXPECT_EQ(KeysOf(root["First"]), "Title First Last Count C Parent Next ");
  EXPECT_EQ(KeysOf(root["Last"]), "Title Prev Parent ");
  EXPECT_EQ(KeysOf(root["First"]["First"]), "Title Parent ");
}

TEST(StructTreeCopier, CopiesChildrenFirstAndSharesThePages) {
  CPdfBuilder pdf;
  pdf.Add("<</ParentTree 4 0 R/K[5 0 R]>>");
  pdf.Add("<</Nums[0[5 0 R]]>>");
  // The number has to be reserved first: the root and the parent tree already refer to the element
  // as 5 0 R, and the page made inside the next statement takes a number too.
  const std::string element = pdf.Reserve();
  pdf.Set(element, "<</S/P/P 3 0 R/K 0/Pg " + pdf.AddPage() + ">>");
  pdf.AddToCatalog("/StructTreeRoot 3 0 R");
  COpenDocument copy(CopyWhole(pdf.Build()));
  const CObjectPtr root = copy.GetCatalog()["StructTreeRoot"];
  const CObjectPtr paragraph = root["K"][0];
  // ParentTree precedes K in the input, yet the paragraph has the lower number, so it was copied
  // first. The parent tree then refers to that same object instead of making a second one.
  EXPECT_LT(paragraph.GetObjNumber(), root["ParentTree"].GetObjNumber());
  EXPECT_EQ(root["ParentTree"]["Nums"][1][0], paragraph);
  EXPECT_EQ(paragraph["P"], root);
  // Pg has to lead to the page in the tree of the copy, not to a further copy of it.
  EXPECT_EQ(copy.GetPageTree()->GetPageNumber(paragraph["Pg"]), 1);
}

// Children come first in every dictionary reached through K, a single one included; other dictionaries keep their
// order, K and all.
TEST(StructTreeCopier, PutsChildrenFirstOnlyInsideTheTree) {
  CPdfBuilder pdf;
  // K stands last in both elements and behind Type in the root, so it has to move in all three.
  // The attribute dictionary under A has a K as well, but is not reached through one, and keeps O,
  // K, B.
  pdf.Add("<</Type/StructTreeRoot/K<</S/P/A<</O/Layout/K 1/B 2>>/K<</S/Span/A<</X 1>>/K 0>>>>>>");
  pdf.AddPage();
  pdf.AddToCatalog("/StructTreeRoot 3 0 R");
  COpenDocument copy(CopyWhole(pdf.Build()));
  const CObjectPtr root = copy.GetCatalog()["StructTreeRoot"];
  const std::pair<CObjectPtr, std::string_view> kOrders[] = {
      {root, "K Type "}, {root["K"], "K S A "}, {root["K"]["A"], "O K B "}, {root["K"]["K"], "K S A "}};
  for (const auto& [dictionary, keys] : kOrders) EXPECT_EQ(KeysOf(dictionary), keys);
}

}  // namespace
}  // namespace PDF
