// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <map>

#include "converter/graphics_fixture.h"
#include "support/command.h"
#include "support/files.h"

namespace PDF {
namespace {

using Support::CPdfBuilder;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using enum TConversionResult;

std::string Names(const CObjectPtr& dictionary) {
  std::string names;
  for (const auto& [key, value] : dictionary.Entries()) {
    names += std::string(key) + (value.IsName() ? "->" + std::string(value.GetName()) : "") + " ";
  }
  return names;
}

TEST(ThreadRules, KeepTheRingOfBeads) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed);
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage();
    const std::string thread = pdf.Reserve(), a = pdf.Reserve(), b = pdf.Reserve(), c = pdf.Reserve();
    const auto bead = [&](const std::string& next, const std::string& previous) {
      return "<</T " + thread + "/P " + page + "/R[0 0 9 9]" + (next.empty() ? "" : "/N " + next) + "/V " + previous +
             ">>";
    };
    pdf.Set(a, bead(b, c));
    pdf.Set(b, bead(c, a));
    pdf.Set(c, bead(closed ? a : "", b));
    pdf.Set(thread, "<</F " + a + "/I<</Title(Story)>>>>");
    pdf.AddToCatalog("/Threads[" + thread + "]");

    const CConvertedPage converted(pdf);
    EXPECT_TRUE(converted.Succeeded());
    const CObjectPtr copy = converted.Catalog()["Threads"][0];
    const CObjectPtr first = copy["F"], second = first["N"], third = second["N"];
    for (const CObjectPtr& each : {first, second, third}) EXPECT_EQ(each["T"].GetObjNumber(), copy.GetObjNumber());
    EXPECT_EQ(second["V"].GetObjNumber(), first.GetObjNumber());
    EXPECT_EQ(third["V"].GetObjNumber(), second.GetObjNumber());
    EXPECT_EQ(third["N"].GetObjNumber(), closed ? first.GetObjNumber() : 0);
    EXPECT_EQ(first["V"].GetObjNumber(), closed ? third.GetObjNumber() : 0);
  }

  // A page that had beads keeps its B, also when none of them could be copied.
  CPdfBuilder pdf;
  pdf.AddPage("", "", "/B[5]");
  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Page()["B"].IsArray());
  EXPECT_EQ(converted.Page()["B"].GetSize(), 0);
}

// A Thread action may name its thread by its place in Threads (ISO 32000-1, table 205). A thread that cannot be
// copied leaves a null there, so that each later one keeps its place and the action still leads to it.
TEST(ThreadRules, EachThreadKeepsItsPlace) {
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  const std::string first = pdf.Add("<</I<</Title(First)>>>>"), last = pdf.Add("<</I<</Title(Last)>>>>");
  pdf.Set(page,
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Annots[<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]"
          "/A<</S/Thread/D 3>>>>]>>");
  pdf.AddToCatalog("/Threads[" + first + " null (x) " + last + " 7]");

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded()) << converted.Log();
  const CObjectPtr threads = converted.Catalog()["Threads"];
  ASSERT_EQ(threads.GetSize(), 4);
  EXPECT_EQ(threads[0]["I"]["Title"].GetStringValue(), "First");
  EXPECT_TRUE(threads[1].IsNull() && threads[2].IsNull());
  const int32_t index = converted.Annotation()["A"]["D"].GetIntegerValue(-1);
  EXPECT_EQ(threads[index]["I"]["Title"].GetStringValue(), "Last");
}

// A name or a description given as a name is taken as the string it spells, and one of another kind is left out, as
// readers pass it over; either was copied as it stood, which the analysis of the output refused (ISO 32000-1,
// table 44), and at PDF/A-3 veraPDF too, for want of F and UF strings (6.8-2).
TEST(FileSpecRules, NameTheFileUnderFAndUF) {
  const std::tuple<std::string_view, std::u16string_view, std::u16string_view, std::u16string_view> cases[] = {
      {"/UF(only.txt)", u"only.txt", u"only.txt", u"-"},
      {"/DOS(OLD.TXT)", u"OLD.TXT", u"OLD.TXT", u"-"},
      {"/Unix/old.txt", u"old.txt", u"old.txt", u"-"},
      {"/F(a.txt)/UF(b.txt)", u"a.txt", u"b.txt", u"-"},
      {"/F/a.txt", u"a.txt", u"a.txt", u"-"},
      {"/F 5/UF(b.txt)", u"b.txt", u"b.txt", u"-"},
      {"/F(a.txt)/UF 7", u"a.txt", u"a.txt", u"-"},
      {"/F(a.txt)/Desc/Invoice", u"a.txt", u"a.txt", u"Invoice"},
      {"/F(a.txt)/Desc 5", u"a.txt", u"a.txt", u"-"},
  };
  for (const auto& [entries, f, uf, description] : cases) {
    SCOPED_TRACE(entries);
    CPdfBuilder pdf;
    pdf.AddPage();
    const std::string data = pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fplain", "kept bytes");
    pdf.AddToCatalog(
        "/Names<</EmbeddedFiles<</Names[(a)" +
        pdf.Add("<</Type/Filespec" + std::string(entries) + "/AFRelationship/Foo/EF<</F " + data + ">>>>") + "]>>>>");
    const CConvertedPage converted(pdf, ePDFA3b);
    EXPECT_TRUE(converted.Succeeded());
    const CObjectPtr spec = converted.Catalog()["Names"]["EmbeddedFiles"]["Names"][1];
    EXPECT_EQ(spec["F"].GetText(), f);
    EXPECT_EQ(spec["UF"].GetText(), uf);
    EXPECT_EQ(spec.Has("Desc") ? spec["Desc"].GetText() : u"-", description);
    EXPECT_TRUE(spec["AFRelationship"].EqualsName("Unspecified"));
    EXPECT_EQ(Support::Text(spec["EF"]["F"].GetDecodedData().value()), "kept bytes");
    // The log names it so; a name under another key, or one behind a value of another kind, was ''.
    EXPECT_TRUE(converted.Logged("Copy embedded file '" + ZEB::WideToAnsi(uf) + "'.")) << converted.Log();
  }
}

// The log names a file whose name is given as a name by the text that the output writes; it named it ''.
TEST(FileSpecRules, NameAFileGivenAsANameInTheLog) {
  const std::tuple<TPDFCompliance, std::string_view> cases[] = {
      {ePDFA3b, "Copy embedded file 'data.csv'."},
      {ePDFA2b, "Remove embedded file 'data.csv' because it cannot be converted to PDF/A"},
      {ePDFA1b, "Remove embedded file 'data.csv'."},
  };
  for (const auto& [target, event] : cases) {
    SCOPED_TRACE(event);
    CPdfBuilder pdf;
    pdf.AddPage();
    const std::string data = pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fcsv", "a,b");
    pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a)" +
                     pdf.Add("<</Type/Filespec/F/data.csv/AFRelationship/Data/EF<</F " + data + ">>>>") + "]>>>>");
    const CConvertedPage converted(pdf, target, [](CConverter& converter) {
      converter.GetSettings().conversionErrorMask &= ~uint32_t{ePDFConversionErrorEFRemoved};
    });
    EXPECT_TRUE(converted.Succeeded());
    EXPECT_TRUE(converted.Logged(event)) << converted.Log();
    EXPECT_EQ(converted.Log().find("''"), std::string::npos) << converted.Log();
  }
}

TEST(FileSpecRules, EndWhereTheTreeOfFilesComesBackToItself) {
  CPdfBuilder pdf;
  pdf.AddPage();
  const std::string node = pdf.Reserve();
  const std::string data = pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fplain", "kept bytes");
  const std::string leaf =
      pdf.Add("<</Limits[(a)(a)]/Names[(a)<</Type/Filespec/F(a.txt)/UF(a.txt)/EF<</F " + data + ">>>>]>>");
  pdf.Set(node, "<</Kids[" + leaf + " " + node + "]>>");
  pdf.AddToCatalog("/Names<</EmbeddedFiles " + node + ">>");
  const CConvertedPage converted(pdf, ePDFA3b);
  EXPECT_TRUE(converted.Catalog());
  EXPECT_THAT(Support::DumpObjects(converted.Bytes()), HasSubstr("kept bytes"));
}

// A chain of mappings that ends at a type that is not standard is completed at its end (ISO 19005-1, 6.8.3.4).
TEST(StructureRules, MapEveryTypeToAStandardOne) {
  CPdfBuilder pdf;
  const std::string root = pdf.Reserve();
  const std::string page = pdf.AddPage(
      "/Footnote <</MCID 0>> BDC 0 0 9 9 re f EMC /Foo <</MCID 1>> BDC EMC "
      "/A <</MCID 2>> BDC EMC /Own <</MCID 3>> BDC EMC /Mine <</MCID 4>> BDC EMC",
      "", "/StructParents 0");
  std::string kids;
  int id = 0;
  for (const char* type : {"Footnote", "Foo", "A", "Own", "Mine"}) {
    kids += pdf.Add("<</Type/StructElem/S/" + std::string(type) + "/P " + root + "/Pg " + page + "/K " +
                    std::to_string(id++) + ">>") +
            " ";
  }
  pdf.Set(root, "<</Type/StructTreeRoot/K[" + kids + "]/RoleMap<</A/B/B/A/Own/P/Mine/Bar>>/ParentTree<</Nums[0[" +
                    kids + "]]>>>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true/Suspects false>>");

  const CConvertedPage converted(pdf, ePDFA1a);
  const CObjectPtr roleMap = converted.Catalog()["StructTreeRoot"]["RoleMap"];
  EXPECT_EQ(Names(roleMap), "A->Span B->A Own->P Mine->Bar Bar->Span Foo->Span Footnote->Note ") << converted.Log();
  EXPECT_EQ(Names(converted.Catalog()["MarkInfo"]), "Marked ");
}

// A flag of the mark information that is no boolean is left out, as readers take it for none; the other flags stay.
TEST(StructureRules, LeaveOutMarkInformationFlagsOfAnotherKind) {
  CPdfBuilder pdf;
  const std::string root = pdf.Reserve();
  const std::string page = pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "", "/StructParents 0");
  const std::string paragraph = pdf.Add("<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K 0>>");
  pdf.Set(root, "<</Type/StructTreeRoot/K " + paragraph + "/ParentTree<</Nums[0[" + paragraph + "]]>>>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked(true)/Suspects 0/UserProperties false>>");

  const CConvertedPage converted(pdf, ePDFA2u);
  EXPECT_TRUE(converted.Succeeded()) << converted.Log();
  EXPECT_EQ(Names(converted.Catalog()["MarkInfo"]), "UserProperties ");
  EXPECT_TRUE(converted.Catalog().Has("StructTreeRoot"));
}

// A tree root written within the catalog becomes an object of its own, so that the elements at its top can name it.
TEST(StructureRules, GiveARootWithinTheCatalogAnObjectOfItsOwn) {
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "", "/StructParents 0");
  const std::string paragraph = pdf.Add("<</Type/StructElem/S/P/Pg " + page + "/K 0>>");
  pdf.AddToCatalog("/StructTreeRoot<</Type/StructTreeRoot/K " + paragraph + "/ParentTree<</Nums[0[" + paragraph +
                   "]]>>>>/MarkInfo<</Marked true>>/Lang(en)");

  const CConvertedPage converted(pdf, ePDFA2a);
  ASSERT_TRUE(converted.Succeeded()) << converted.Log();
  const CObjectPtr root = converted.Catalog()["StructTreeRoot"];
  EXPECT_TRUE(root.IsIndirect());
  EXPECT_EQ(root["K"]["P"].GetObjNumber(), root.GetObjNumber());
}

// From part 2 on, a standard type that the role map maps means what the mapping means (ISO 19005-2, 6.7.3.4): a
// mapping that comes to no other standard type is left out, so that the type keeps its own meaning.
TEST(StructureRules, LeaveOutAMappingThatSendsAStandardTypeNowhereStandard) {
  const struct {
    TPDFCompliance compliance;
    std::string_view roleMap;
  } cases[] = {
      {ePDFA2a, "Bar->Span H1->Own Own->H2 Q->P "},
      {ePDFA3a, "Bar->Span H1->Own Own->H2 Q->P "},
      {ePDFA1a, "P->Foo Span->Bar Bar->Span H1->Own Own->H2 Q->P "},
  };
  for (const auto& test : cases) {
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve();
    const std::string page = pdf.AddPage(
        "/P <</MCID 0>> BDC 0 0 9 9 re f EMC /Span <</MCID 1>> BDC EMC /H1 <</MCID 2>> BDC EMC /Q <</MCID 3>> BDC EMC",
        "", "/StructParents 0");
    std::string kids;
    int id = 0;
    for (const char* type : {"P", "Span", "H1", "Q"}) {
      kids += pdf.Add("<</Type/StructElem/S/" + std::string(type) + "/P " + root + "/Pg " + page + "/K " +
                      std::to_string(id++) + ">>") +
              " ";
    }
    pdf.Set(root, "<</Type/StructTreeRoot/K[" + kids +
                      "]/RoleMap<</P/Foo/Span/Bar/Bar/Span/H1/Own/Own/H2/Q/P>>/ParentTree<</Nums[0[" + kids + "]]>>>>");
    pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Lang(en)");

    const CConvertedPage converted(pdf, test.compliance);
    EXPECT_EQ(Names(converted.Catalog()["StructTreeRoot"]["RoleMap"]), test.roleMap) << converted.Log();
  }
}

// A link from an annotation into the tree stays only where the tree holds what the key promises.
TEST(StructureRules, KeepAStructParentThatTheParentTreeAnswers) {
  const struct {
    std::string_view entry;
    bool isKept;
  } cases[] = {
      {"/StructParent 7", true},  {"/StructParent 8", false}, {"/StructParents 8", true},
      {"/StructParents 7", true}, {"/StructParent 9", false}, {"/StructParent 7.0", false},
  };
  for (const auto& test : cases) {
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve(), paragraph = pdf.Reserve(), link = pdf.Reserve();
    const std::string page =
        pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "", "/StructParents 0/Annots[" + link + "]");
    pdf.Set(link, "<</Type/Annot/Subtype/Link/F 4/Rect[20 20 90 40]/Border[0 0 0]" + std::string(test.entry) + ">>");
    pdf.Set(paragraph, "<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K[0<</Type/OBJR/Obj " + link + ">>]>>");
    pdf.Set(root, "<</Type/StructTreeRoot/K " + paragraph + "/ParentTree<</Nums[0[" + paragraph + "]7 " + paragraph +
                      " 8[" + paragraph + "]]>>>>");
    pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>");

    const CConvertedPage converted(pdf);
    const std::string_view key = test.entry.substr(1, test.entry.find(' ') - 1);
    EXPECT_EQ(converted.Annotation().Has(key), test.isKept) << test.entry << converted.Log();
  }
}

// A page keeps its link into the tree where a leaf of the ParentTree holds its key, also behind a leaf whose Limits
// are missing or wider than its keys, or whose keys stand out of order, and under Limits that leave its key out, as
// readers that read every leaf find it and the copy of the tree makes the Limits right.
TEST(StructureRules, KeepStructParentsThatALaterLeafAnswers) {
  constexpr std::string_view kParentTrees[] = {
      "<</Kids[<</Nums[0 %O]>><</Nums[1 %E]>>]>>",
      "<</Kids[<</Limits[0 5]/Nums[0 %O]>><</Limits[1 1]/Nums[1 %E]>>]>>",
      "<</Nums[1 %E 0 %O]>>",
      "<</Kids[<</Limits[0 0]/Nums[0 %O]>><</Limits[5 9]/Nums[1 %E]>>]>>",
      "<</Kids[<</Limits[3 4]/Kids[<</Limits[0 1]/Nums[0 %O 1 %E]>>]>>]>>",
  };
  for (const std::string_view parentTree : kParentTrees) {
    SCOPED_TRACE(parentTree);
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve(), paragraph = pdf.Reserve(), other = pdf.Reserve();
    const std::string page = pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "", "/StructParents 1");
    pdf.Set(paragraph, "<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K 0>>");
    pdf.Set(other, "<</Type/StructElem/S/P/P " + root + ">>");
    std::string tree(parentTree);
    for (const auto& [mark, reference] : {std::pair{"%E", paragraph}, std::pair{"%O", other}}) {
      tree.replace(tree.find(mark), 2, "[" + reference + "]");
    }
    pdf.Set(root, "<</Type/StructTreeRoot/K[" + paragraph + " " + other + "]/ParentTree " + tree + ">>");
    pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Lang(en)");

    const CConvertedPage converted(pdf, ePDFA2a);
    EXPECT_TRUE(converted.Succeeded()) << converted.Log();
    EXPECT_EQ(converted.Page()["StructParents"].GetIntegerValue(-1), 1);
    EXPECT_TRUE(converted.Shows("/P <</MCID 0 >>BDC")) << converted.Content();
  }
}

// ISO 32000-1, 7.9.7: a key of the ParentTree that is no integer answers no lookup. Its entry is left out of the copy,
// and the page whose StructParents only that entry would answer loses the link, so that the output conforms.
TEST(StructureRules, LeaveOutAParentTreeEntryWhoseKeyIsNoNumber) {
  for (const std::string_view key : {"(0)", "0.0"}) {
    SCOPED_TRACE(key);
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve(), paragraph = pdf.Reserve();
    const std::string page = pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "", "/StructParents 0");
    pdf.Set(paragraph, "<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K 0>>");
    pdf.Set(root, "<</Type/StructTreeRoot/K " + paragraph + "/ParentTree<</Nums[" + std::string(key) + "[" + paragraph +
                      "]1[" + paragraph + "]]>>>>");
    pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>");

    const CConvertedPage converted(pdf);
    EXPECT_TRUE(converted.Succeeded()) << converted.Log();
    const CObjectPtr entries = converted.Catalog()["StructTreeRoot"]["ParentTree"]["Nums"];
    ASSERT_EQ(entries.GetSize(), 2);
    EXPECT_EQ(entries[0].GetIntegerValue(), 1);
    EXPECT_FALSE(converted.Page().Has("StructParents"));
  }
}

// Private data of a page that names an element or the root, copied before the tree, leads to the copy that the tree
// makes, so the tree keeps its rules (here the role map of a type that maps nowhere) and the element its one copy.
TEST(StructureRules, AnElementThatPrivateDataNamesIsCopiedWithTheTree) {
  for (const bool namesRoot : {false, true}) {
    SCOPED_TRACE(namesRoot);
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve(), element = pdf.Reserve();
    const std::string page = pdf.AddPage(
        "/Foo <</MCID 0>> BDC 0 0 9 9 re f EMC", "",
        "/StructParents 0/PieceInfo<</App<</LastModified(D:20200101)/Private " + (namesRoot ? root : element) + ">>>>");
    pdf.Set(element, "<</Type/StructElem/S/Foo/P " + root + "/Pg " + page + "/K 0>>");
    pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
    pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Lang(en)");

    const CConvertedPage converted(pdf, ePDFA2a);
    EXPECT_TRUE(converted.Succeeded()) << converted.Log();
    const CObjectPtr tree = converted.Catalog()["StructTreeRoot"];
    EXPECT_EQ(Names(tree["RoleMap"]), "Foo->Span ");
    const CObjectPtr named = converted.Page()["PieceInfo"]["App"]["Private"];
    EXPECT_EQ(named.GetObjNumber(), (namesRoot ? tree : tree["K"]).GetObjNumber());
    EXPECT_EQ(tree["K"]["P"].GetObjNumber(), tree.GetObjNumber());
  }
}

// An element that only private data names is copied as that data, once the tree is done.
TEST(StructureRules, AnElementThatOnlyPrivateDataNamesIsKept) {
  CPdfBuilder pdf;
  const std::string root = pdf.Reserve(), element = pdf.Reserve(), orphan = pdf.Reserve();
  const std::string page =
      pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "",
                  "/StructParents 0/PieceInfo<</App<</LastModified(D:20200101)/Private " + orphan + ">>>>");
  pdf.Set(element, "<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K 0>>");
  pdf.Set(orphan, "<</Type/StructElem/S/Note/P " + root + ">>");
  pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Lang(en)");

  const CConvertedPage converted(pdf, ePDFA2a);
  EXPECT_TRUE(converted.Succeeded()) << converted.Log();
  const CObjectPtr named = converted.Page()["PieceInfo"]["App"]["Private"];
  EXPECT_TRUE(named["S"].EqualsName("Note"));
  EXPECT_EQ(named["P"].GetObjNumber(), converted.Catalog()["StructTreeRoot"].GetObjNumber());
}

// What a copy of the tree leaves out is what the output does not hold; a single kid stays single.
TEST(StructureRules, CopyWhatTheOutputHolds) {
  CPdfBuilder pdf;
  const std::string root = pdf.Reserve(), section = pdf.Reserve(), paragraph = pdf.Reserve();
  const std::string page = pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "", "/StructParents 0");
  const std::string unused = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "/P <</MCID 0>> BDC EMC");
  pdf.Set(paragraph, "<</Type/StructElem/S/P/P " + section + "/Pg " + page + "/K 0>>");
  pdf.Set(section,
          "<</S/Sect/P " + root + "/K[" + paragraph + "<</Type/MCR/Pg " + page + "/MCID 0/Stm " + unused + ">>]>>");
  pdf.Set(root, "<</Type/StructTreeRoot/K " + section + "/ParentTree<</Nums[0[" + paragraph + "]]>>>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>");

  const CConvertedPage converted(pdf);
  const CObjectPtr top = converted.Catalog()["StructTreeRoot"]["K"];
  ASSERT_TRUE(top.IsDictionary()) << converted.Log();
  EXPECT_TRUE(top["Type"].EqualsName("StructElem"));
  ASSERT_TRUE(top["K"].IsArray());
  ASSERT_EQ(top["K"].GetSize(), 1);
  EXPECT_TRUE(top["K"][0]["S"].EqualsName("P"));
  EXPECT_EQ(top["K"][0]["P"], top);
}

// Marked content of a form without StructParents, or whose StructParents lead to no entry, is claimed through the Stm
// of a marked-content reference alone: the copy keeps the identifier that a reference claims, so the reference still
// leads to the text, rather than dropping it with its structure kept. An identifier that nothing claims there, and one
// in a glyph, which no page or stream of the tree holds, go.
TEST(StructureRules, KeepIdentifiersOfContentWithoutStructParents) {
  for (const std::string formKeys : {"", "/StructParents 7"}) {
    SCOPED_TRACE(formKeys);
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve(), paragraph = pdf.Reserve(), span = pdf.Reserve();
    const std::string form =
        pdf.AddStream("/Subtype/Form/BBox[0 0 99 99]" + formKeys,
                      "/Span <</MCID 0>> BDC 0 0 5 5 re f EMC /Span <</MCID 1>> BDC 5 5 9 9 re f EMC");
    const std::string glyph = pdf.AddStream({}, "500 0 d0 /Span <</MCID 0>> BDC 0 0 400 600 re f EMC");
    const std::string font =
        pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 500 700]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</A " +
                glyph + ">>/Encoding<</Type/Encoding/Differences[65/A]>>/FirstChar 65/LastChar 65/Widths[500]>>");
    const std::string page = pdf.AddPage("/P <</MCID 0>> BDC BT /F 9 Tf 0 0 Td (A) Tj ET EMC /X Do",
                                         "/XObject<</X " + form + ">>/Font<</F " + font + ">>", "/StructParents 0");
    pdf.Set(paragraph, "<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K 0>>");
    pdf.Set(span, "<</Type/StructElem/S/Span/P " + root + "/Pg " + page + "/K<</Type/MCR/MCID 0/Stm " + form + ">>>>");
    pdf.Set(root, "<</Type/StructTreeRoot/K[" + paragraph + " " + span + "]/ParentTree<</Nums[0[" + paragraph +
                      "]]>>/ParentTreeNextKey 1>>");
    pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Lang(en)");

    const CConvertedPage converted(pdf, ePDFA2a);
    EXPECT_TRUE(converted.Succeeded()) << converted.Log();
    const std::string formContent = ContentOf(converted.Resource("XObject", "X"));
    EXPECT_THAT(formContent, AllOf(HasSubstr("/MCID 0"), Not(HasSubstr("/MCID 1"))));
    const std::string glyphContent = ContentOf(converted.Resource("Font", "F")["CharProcs"]["A"]);
    EXPECT_THAT(glyphContent, AllOf(HasSubstr("re f"), Not(HasSubstr("MCID")))) << glyphContent;
    const CObjectPtr reference = converted.Catalog()["StructTreeRoot"]["K"][1]["K"];
    EXPECT_EQ(reference["Stm"].GetObjNumber(), converted.Resource("XObject", "X").GetObjNumber());
  }
}

// A page without StructParents, in a document whose other pages have them, is claimed through the Pg of its elements:
// an identifier that an element lists there stays, and one that no element lists goes.
TEST(StructureRules, KeepIdentifiersThatElementsClaimOnPagesWithoutStructParents) {
  CPdfBuilder pdf;
  const std::string root = pdf.Reserve(), first = pdf.Reserve(), second = pdf.Reserve();
  const std::string page = "/P <</MCID 0>> BDC 0 0 5 5 re f EMC /P <</MCID 1>> BDC 5 5 9 9 re f EMC";
  const std::string one = pdf.AddPage(page, {}, "/StructParents 0"), two = pdf.AddPage(page);
  pdf.Set(first, "<</Type/StructElem/S/P/P " + root + "/Pg " + one + "/K[0 1]>>");
  pdf.Set(second, "<</Type/StructElem/S/P/P " + root + "/K<</Type/MCR/MCID 0/Pg " + two + ">>>>");
  pdf.Set(root, "<</Type/StructTreeRoot/K[" + first + " " + second + "]/ParentTree<</Nums[0[" + first + " " + first +
                    "]]>>/ParentTreeNextKey 1>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Lang(en)");

  const CConvertedPage converted(pdf, ePDFA2a);
  EXPECT_TRUE(converted.Succeeded()) << converted.Log();
  EXPECT_THAT(ContentOf(converted.Page(1)["Contents"]), AllOf(HasSubstr("/MCID 0"), HasSubstr("/MCID 1")));
  const std::string without = ContentOf(converted.Page(2)["Contents"]);
  EXPECT_THAT(without, AllOf(HasSubstr("/MCID 0"), Not(HasSubstr("/MCID 1")), HasSubstr("5 5 9 9 re"))) << without;
}

// A page without StructParents, or whose StructParents lead to no entry, whose marked content an element claims
// through its page is tagged: every level keeps the tree and the identifier that leads to the content. Content that
// no element claims leaves the document untagged.
TEST(StructureRules, KeepTreeThatClaimsContentWithoutStructParents) {
  const auto build = [](std::string_view children, std::string_view pageKeys = {}) {
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve(), paragraph = pdf.Reserve();
    const std::string page = pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", {}, pageKeys);
    pdf.Set(paragraph, "<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K " + std::string(children) + ">>");
    pdf.Set(root, "<</Type/StructTreeRoot/K[" + paragraph + "]/ParentTree<</Nums[]>>/ParentTreeNextKey 0>>");
    pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Lang(en)");
    return pdf;
  };
  for (const auto& [target, pageKeys] : std::vector<std::pair<TPDFCompliance, std::string>>{
           {ePDFA1a, ""}, {ePDFA2a, ""}, {ePDFA3a, ""}, {ePDFA2b, ""}, {ePDFA2a, "/StructParents 3"}}) {
    SCOPED_TRACE(std::to_string(target) + pageKeys);
    const CConvertedPage converted(build("0", pageKeys), target);
    ASSERT_TRUE(converted.Succeeded());
    EXPECT_EQ(converted.Compliance(), target);
    EXPECT_FALSE(converted.Logged("Remove logical structure information."));
    const CObjectPtr paragraph = converted.Catalog()["StructTreeRoot"]["K"][0];
    EXPECT_EQ(paragraph["K"].GetIntegerValue(-1), 0) << converted.Log();
    EXPECT_EQ(paragraph["Pg"], converted.Page());
    EXPECT_TRUE(converted.Shows("/P <</MCID 0 >>BDC"));
  }
  const CConversion unclaimed(build("1"), ePDFA2a);
  EXPECT_FALSE(unclaimed.Succeeded());
  EXPECT_TRUE(unclaimed.Logged("Input file contains no tagging information."));
}

// A form without resources of its own is copied with those of the content that draws it: a marked-content or object
// reference leads to that copy, rather than making another that no content draws and whose names mean nothing.
TEST(StructureRules, LeadReferencesToTheCopiesThatContentDraws) {
  CPdfBuilder pdf;
  const std::string root = pdf.Reserve(), marked = pdf.Reserve(), figure = pdf.Reserve();
  const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  const std::string text =
      pdf.AddStream("/Subtype/Form/BBox[0 0 99 99]/StructParents 1", "/P <</MCID 0>> BDC BT /F 9 Tf (a) Tj ET EMC");
  const std::string picture = pdf.AddStream("/Subtype/Form/BBox[0 0 99 99]/StructParent 2", "BT /F 9 Tf (b) Tj ET");
  const std::string page =
      pdf.AddPage("/X Do /Y Do", "/Font<</F " + font + ">>/XObject<</X " + text + "/Y " + picture + ">>");
  pdf.Set(marked, "<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K<</Type/MCR/MCID 0/Stm " + text + ">>>>");
  pdf.Set(figure,
          "<</Type/StructElem/S/Figure/Alt(b)/P " + root + "/Pg " + page + "/K<</Type/OBJR/Obj " + picture + ">>>>");
  pdf.Set(root, "<</Type/StructTreeRoot/K[" + marked + " " + figure + "]/ParentTree<</Nums[1[" + marked + "]2 " +
                    figure + "]>>/ParentTreeNextKey 3>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Lang(en)");

  const CConvertedPage converted(pdf, ePDFA2a);
  EXPECT_EQ(converted.Result(), TConversionResult::Success) << converted.Log();
  const CObjectPtr kids = converted.Catalog()["StructTreeRoot"]["K"];
  EXPECT_EQ(kids[0]["K"]["Stm"].GetObjNumber(), converted.Resource("XObject", "X").GetObjNumber());
  EXPECT_EQ(kids[1]["K"]["Obj"].GetObjNumber(), converted.Resource("XObject", "Y").GetObjNumber());
}

TEST(OutlineRules, CountWhatIsShownAndStopAtLoops) {
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  const std::string root = pdf.Reserve(), closed = pdf.Reserve(), a = pdf.Reserve(), b = pdf.Reserve(),
                    c = pdf.Reserve(), b1 = pdf.Reserve(), b2 = pdf.Reserve();
  const auto item = [&](std::string_view title, std::string_view links) {
    return "<</Title(" + std::string(title) + ")/Dest[" + page + "/Fit]" + std::string(links) + ">>";
  };
  pdf.Set(root, "<</Type/Outlines/First " + closed + "/Count 99>>");
  pdf.Set(closed, item("closed", "/Parent " + root + "/First " + a + "/Count -3"));
  pdf.Set(a, item("a", "/Next " + b));
  pdf.Set(b, item("b", "/Next " + c + "/First " + b1 + "/Count 2"));
  pdf.Set(c, item("c", "/Next " + a));  // Back to the first.
  pdf.Set(b1, item("b1", "/Next " + b2));
  pdf.Set(b2, item("b2", ""));
  pdf.AddToCatalog("/Outlines " + root);

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  const CObjectPtr outlines = converted.Catalog()["Outlines"];
  EXPECT_EQ(outlines["Count"].GetIntegerValue(), 1);
  const CObjectPtr first = outlines["First"];
  EXPECT_EQ(first["Count"].GetIntegerValue(), -5);
  EXPECT_EQ(first["Last"]["Title"].GetText(), u"c");
  EXPECT_FALSE(first["Last"].Has("Next"));
  EXPECT_EQ(first["First"]["Next"]["Count"].GetIntegerValue(), 2);
}

// The object stream that holds each compressed object of a file, as qpdf finds it.
std::map<int, int> ObjectStreamsOf(const std::string& pdf) {
  const Support::CTempDir folder;
  const std::string xref = Support::OutputOf("qpdf --show-xref " + folder.Write("out.pdf", pdf));
  std::map<int, int> streams;
  constexpr std::string_view kCompressed = "/0: compressed; stream = ";
  for (size_t at = xref.find(kCompressed); at != xref.npos; at = xref.find(kCompressed, at + 1)) {
    const size_t line = xref.rfind('\n', at) + 1;
    streams[std::stoi(xref.substr(line, at - line))] = std::stoi(xref.substr(at + kCompressed.size()));
  }
  return streams;
}

// A collection keeps what readers take of it: entries of another type go, a field of the schema without its kind or
// its name goes, and what is left passes the analysis of the output, where it was copied as it stood and failed it.
TEST(DocumentRules, KeepOfACollectionWhatReadersTake) {
  for (const TPDFCompliance target : {ePDFA2b, ePDFA3b}) {
    const CConversion conversion(
        OnePage({},
                "/Collection<</Type/Portfolio/View/D/D 5/Schema<</Type/Schema/Size<</Subtype/Z/N(Size)/O(1)>>"
                "/Bad<</Subtype/S>>/Odd 3/T<</Subtype/S/N(Title)/V true>>>>/Sort<</S(Size)/A true>>>>"),
        target);
    EXPECT_EQ(conversion.Result(), Success) << target << conversion.Log();
    const CObjectPtr collection = conversion.Catalog()["Collection"];
    EXPECT_EQ(Names(collection), "View->D Schema Sort ");
    const CObjectPtr schema = collection["Schema"];
    EXPECT_EQ(Names(schema), "Size T ");
    EXPECT_EQ(Names(schema["Size"]), "Subtype->Z N ");
    EXPECT_EQ(Names(schema["T"]), "Subtype->S N V ");
    EXPECT_EQ(Names(collection["Sort"]), "A ");

    // A custom view and the parts of a navigator need its program.
    const CConversion navigated(
        OnePage({}, "/Collection<</Type/Collection/View/C/Navigator<<>>/Colors<<>>/Split<</Direction/H>>/D(x)>>"),
        target);
    EXPECT_EQ(navigated.Result(), Success) << target << navigated.Log();
    EXPECT_EQ(Names(navigated.Catalog()["Collection"]), "Type->Collection D ") << target;
  }
}

// Outline items, threads and beads go where the rest of the copy goes; structure elements of an input without object
// streams go into a stream of their own.
TEST(DocumentRules, ShareTheObjectStreamOfTheCopyButForStructureElements) {
  CPdfBuilder pdf;
  const std::string root = pdf.Reserve(), element = pdf.Reserve(), outlines = pdf.Reserve(), item = pdf.Reserve(),
                    thread = pdf.Reserve(), bead = pdf.Reserve();
  const std::string page = pdf.AddPage("/P <</MCID 0>> BDC 0 0 9 9 re f EMC", "", "/StructParents 0");
  pdf.Set(element, "<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/K 0>>");
  pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
  pdf.Set(outlines, "<</Type/Outlines/First " + item + "/Last " + item + "/Count 1>>");
  pdf.Set(item, "<</Title(One)/Parent " + outlines + "/Dest[" + page + "/Fit]>>");
  pdf.Set(bead, "<</T " + thread + "/N " + bead + "/V " + bead + "/P " + page + "/R[0 0 9 9]>>");
  pdf.Set(thread, "<</F " + bead + ">>");
  pdf.AddToCatalog("/StructTreeRoot " + root + "/MarkInfo<</Marked true>>/Outlines " + outlines + "/Threads[" + thread +
                   "]");

  for (const TPDFCompliance target : {ePDFA2b, ePDFA3a}) {
    const CConvertedPage converted(pdf, target);
    ASSERT_TRUE(converted.Succeeded()) << converted.Log();
    const CObjectPtr catalog = converted.Catalog();
    const std::map<int, int> streams = ObjectStreamsOf(converted.Bytes());
    const auto streamOf = [&](const CObjectPtr& object) {
      const auto found = streams.find(object.GetObjNumber());
      return found == streams.end() ? 0 : found->second;
    };
    const int shared = streamOf(catalog);
    ASSERT_NE(shared, 0);
    EXPECT_EQ(streamOf(catalog["Outlines"]), shared);
    EXPECT_EQ(streamOf(catalog["Outlines"]["First"]), shared);
    EXPECT_EQ(streamOf(catalog["Threads"][0]), shared);
    EXPECT_EQ(streamOf(catalog["Threads"][0]["F"]), shared);
    const CObjectPtr copied = catalog["StructTreeRoot"]["K"];
    ASSERT_TRUE(copied["S"].EqualsName("P")) << converted.Log();
    EXPECT_NE(streamOf(copied), 0);
    EXPECT_NE(streamOf(copied), shared);
  }
}

TEST(DocumentRules, RepairTreesAndTheInfoDictionary) {
  CPdfBuilder pdf;
  pdf.AddPage();
  pdf.AddToCatalog(
      "/Names<</JavaScript<</Names[(s)<</S/JavaScript/JS(app.alert(1))>>]>>/Dests<</Kids[<</Limits[(a)(z)]"
      "/Names[(b)[3 0 R/Fit](y)[3 0 R/Fit]]>>]>>/AlternatePresentations<</Names[(p)<</Type/SlideShow>>]>>"
      "/Renditions<</Names[(r)<</S/MR>>]>>>>");
  pdf.AddToTrailer("/Info<</Title(T)/Pages 7/Trapped(True)>>");

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  const CObjectPtr names = converted.Catalog()["Names"];
  EXPECT_EQ(Names(names), "Dests ");
  EXPECT_EQ(WithoutBlanks(SyntaxOf(names["Dests"]["Kids"][0]["Limits"])), "[(b)(y)]");
  EXPECT_THAT(Support::DumpObjects(converted.Bytes()), AllOf(Not(HasSubstr("app.alert")), Not(HasSubstr("/Trapped"))));
}

// A node's Limits are its first and its last key, of its own entries or of its kids; a root has none.
TEST(DocumentRules, GiveEveryNodeBelowTheRootTheLimitsOfItsKeys) {
  CPdfBuilder pdf;
  for (int page = 0; page < 6; ++page) pdf.AddPage();
  pdf.AddToCatalog(
      "/PageLabels<</Limits[0 5]/Kids[<</Limits[3 4]/Kids[<</Limits[9 9]/Nums[0<</S/D>>]>>"
      "<</Nums[1<</S/r>>5<</S/a>>]>>]>>]>>"
      "/Names<</Dests<</Limits[(a)(z)]/Kids[<</Limits[(a)(z)]/Kids[<</Names[(b)[3 0 R/Fit](y)[3 0 R/Fit]]>>]>>]>>>>");

  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage converted(pdf, target);
    EXPECT_TRUE(converted.Succeeded()) << target << converted.Log();
    const CObjectPtr labels = converted.Catalog()["PageLabels"];
    const CObjectPtr dests = converted.Catalog()["Names"]["Dests"];
    EXPECT_FALSE(labels.Has("Limits")) << target;
    EXPECT_FALSE(dests.Has("Limits")) << target;
    const CObjectPtr middle = labels["Kids"][0];
    EXPECT_EQ(WithoutBlanks(SyntaxOf(middle["Limits"])), "[05]") << target;
    EXPECT_EQ(WithoutBlanks(SyntaxOf(middle["Kids"][0]["Limits"])), "[00]") << target;
    EXPECT_EQ(WithoutBlanks(SyntaxOf(middle["Kids"][1]["Limits"])), "[15]") << target;
    EXPECT_EQ(WithoutBlanks(SyntaxOf(dests["Kids"][0]["Limits"])), "[(b)(y)]") << target;
    EXPECT_EQ(WithoutBlanks(SyntaxOf(dests["Kids"][0]["Kids"][0]["Limits"])), "[(b)(y)]") << target;
  }
}

// An Info entry that is neither a text string nor, for Trapped, a name is left out without a word, and the rest
// stays.
TEST(DocumentRules, InfoEntriesOfAnotherKindAreLeftOut) {
  const struct {
    const char* entry;
    const char* written;  // in the output's Info, or null when the entry is gone
  } tests[] = {
      {"/Custom(kept)", "/Custom (kept)"},
      {"/Trapped/True", "/Trapped /True"},
      {"/Copies 0", nullptr},
      {"/AAPL:Keywords[(a)]", nullptr},
      {"/MyName/Nm", nullptr},
      {"/Trapped(True)", nullptr},
  };
  for (const auto& test : tests) {
    CPdfBuilder pdf;
    pdf.AddPage();
    pdf.AddToTrailer(std::string("/Info<</Title(T)") + test.entry + ">>");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
      const CConversion converted(pdf, target);
      const std::string objects = Support::DumpObjects(converted.Bytes());
      const std::string key = std::string(test.entry).substr(0, std::string(test.entry).find_first_of("([/ ", 1));
      if (test.written) {
        EXPECT_THAT(objects, HasSubstr(test.written)) << test.entry << " " << target;
      } else {
        EXPECT_THAT(objects, Not(HasSubstr(key + " "))) << test.entry << " " << target;
      }
      EXPECT_THAT(objects, HasSubstr("/Title (T)")) << test.entry << " " << target;
      EXPECT_TRUE(converted.Succeeded()) << test.entry << " " << target;
      EXPECT_EQ(converted.Categories(), 0u) << test.entry << " " << target;
    }
  }
}

// Keys in UTF-8, which came with PDF 2.0, are written anew as the names that look them up are; readers search the keys
// by their bytes, so the leaf is sorted again, and each key keeps its destination.
TEST(DocumentRules, SortAgainTheKeysOfANameTreeWrittenAnew) {
  CPdfBuilder pdf;
  pdf.AddPage();
  pdf.AddToCatalog(
      "/Names<</Dests<</Names[(b-plain)[3 0 R/FitH 1]<EFBBBF5A69656C20C3A4>[3 0 R/FitH 2]"
      "<EFBBBF612D75746638>[3 0 R/FitH 3]]>>>>/OpenAction<</S/GoTo/D<EFBBBF612D75746638>>>");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    const CConversion conversion(pdf, target);
    ASSERT_EQ(conversion.Result(), Success) << conversion.Log();
    const CObjectPtr entries = conversion.Catalog()["Names"]["Dests"]["Names"];
    std::string pairs;
    for (int i = 0; i + 1 < entries.GetSize(); i += 2) {
      pairs += SyntaxOf(entries[i]) + "=" + SyntaxOf(entries[i + 1][2]) + " ";
    }
    EXPECT_EQ(pairs, "(Ziel \\344)=2 (a-utf8)=3 (b-plain)=1 ") << target;
    EXPECT_EQ(SyntaxOf(conversion.Catalog()["OpenAction"]["D"]), "(a-utf8)") << target;
  }
}

// A leaf sorted again below the root spans other keys than before: its Limits, by which readers go down the tree,
// follow them, in a tree of destinations as in one of structure identifiers, whose root has none.
TEST(DocumentRules, LimitsFollowTheKeysOfALeafSortedAgain) {
  const std::string keys[] = {"(b-plain)", "<EFBBBF5A69656C20C3A4>", "<EFBBBF612D75746638>"};
  for (const bool isIDTree : {false, true}) {
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage("/P<</MCID 0>>BDC 0 0 9 9 re f EMC", {}, "/StructParents 0");
    const std::string structure = pdf.Reserve();
    std::string entries, elements;
    for (const std::string& key : keys) {
      const std::string value =
          isIDTree ? pdf.Add("<</Type/StructElem/S/P/P " + structure + "/ID" + key + "/Pg " + page + "/K 0>>")
                   : "[" + page + "/Fit]";
      entries += key + value;
      elements += value + " ";
    }
    const std::string root =
        pdf.Add("<</Kids[" + pdf.Add("<</Limits[" + keys[0] + keys[2] + "]/Names[" + entries + "]>>") + "]>>");
    if (isIDTree) {
      pdf.Set(structure, "<</Type/StructTreeRoot/K[" + elements + "]/ParentTree<</Nums[0[" + elements + "]]>>/IDTree " +
                             root + ">>");
      pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + structure);
    } else {
      pdf.AddToCatalog("/Names<</Dests " + root + ">>");
    }
    for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
      SCOPED_TRACE(std::to_string(isIDTree) + " " + std::to_string(target));
      const CConversion conversion(pdf, target);
      ASSERT_EQ(conversion.Result(), Success) << conversion.Log();
      const CObjectPtr tree =
          isIDTree ? conversion.Catalog()["StructTreeRoot"]["IDTree"] : conversion.Catalog()["Names"]["Dests"];
      const CObjectPtr leaf = tree["Kids"][0];
      EXPECT_EQ(SyntaxOf(leaf["Names"][0]) + SyntaxOf(leaf["Names"][4]), "(Ziel \\344)(b-plain)") << conversion.Log();
      EXPECT_EQ(WithoutBlanks(SyntaxOf(leaf["Limits"])), "[(Ziel\\344)(b-plain)]");
      EXPECT_FALSE(tree.Has("Limits"));
      if (isIDTree) {
        EXPECT_EQ(SyntaxOf(leaf["Names"][1]["ID"]), "(Ziel \\344)");
      }
    }
  }
}

// The keys of a name or number tree as a reader finds them, walking down from the root; "loop" where a node is its
// own ancestor.
std::string KeysOfTree(const CObjectPtr& node, std::vector<CObjectPtr>& path) {
  if (std::ranges::count(path, node) > 0) return "loop";
  path.push_back(node);
  std::string keys;
  for (int i = 0; i < node["Names"].GetSize(); i += 2) keys += node["Names"][i].GetStringValue();
  for (int i = 0; i < node["Nums"].GetSize(); i += 2) keys += std::to_string(node["Nums"][i].GetIntegerValue());
  for (const CObjectPtr& kid : node["Kids"].Elements()) keys += KeysOfTree(kid, path);
  path.pop_back();
  return keys;
}

// Keys written anew may belong before those of an earlier leaf, where a reader going down by the Limits would not find
// them: the tree's entries are then gathered in one leaf, sorted, each with its destination. Leaves that stay in order
// stay as they were.
TEST(DocumentRules, KeysWrittenAnewThatLeaveTheirLeafGatherInOne) {
  const struct {
    std::vector<std::vector<std::string>> leaves;
    std::string keys;
    int kids;
  } kTrees[] = {
      {{{"(a)", "(f)"}, {"(g)", "(p)"}, {"(q)", "<EFBBBF41>", "<EFBBBF68>"}}, "Aafghpq", 0},
      {{{"(a)", "(f)"}, {"(q)", "<EFBBBF72>", "<EFBBBF73>"}}, "afqrs", 2},
  };
  for (const auto& tree : kTrees) {
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage();
    std::string kids;
    int destination = 0;
    for (const std::vector<std::string>& leaf : tree.leaves) {
      std::string entries;
      for (const std::string& key : leaf) entries += key + "[" + page + "/FitH " + std::to_string(++destination) + "]";
      kids += pdf.Add("<</Limits[" + leaf.front() + leaf.back() + "]/Names[" + entries + "]>>") + " ";
    }
    pdf.AddToCatalog("/Names<</Dests<</Kids[" + kids + "]>>>>/OpenAction<</S/GoTo/D<EFBBBF41>>>");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
      SCOPED_TRACE(tree.keys + " " + std::to_string(target));
      const CConversion conversion(pdf, target);
      ASSERT_EQ(conversion.Result(), Success) << conversion.Log();
      const CObjectPtr dests = conversion.Catalog()["Names"]["Dests"];
      std::vector<CObjectPtr> path;
      EXPECT_EQ(KeysOfTree(dests, path), tree.keys);
      EXPECT_EQ(dests["Kids"].GetSize(), tree.kids);
      if (tree.kids == 0) {
        EXPECT_EQ(SyntaxOf(dests["Names"][1][2]) + SyntaxOf(dests["Names"][9][2]), "67");
        EXPECT_EQ(SyntaxOf(conversion.Catalog()["OpenAction"]["D"]), "(A)");
      }
    }
  }
}

// The trees of a document, each with what a leaf holds and where the tree stands. %E is a structure element.
struct CTreeUse {
  std::string_view name;
  bool isNumberTree;
  std::string_view value;
};

constexpr CTreeUse kTreeUses[] = {
    {"Dests", false, "[%P/Fit]"},
    {"IDTree", false, "%E"},
    {"PageLabels", true, "<</S/D>>"},
    {"ParentTree", true, "[%E]"},
};

// A tree whose Kids lead back up it would keep a reader walking it for ever; such an entry is left out, and every
// node stays where the walk from the root meets it first. A leaf whose only kid was such a way back is a leaf again.
// Only the trees outside the logical structure are reported corrupt for it.
TEST(DocumentRules, LeaveTheWaysBackOutOfATreeThatLoops) {
  for (const CTreeUse& use : kTreeUses) {
    for (const std::string wayBack : {"", "root", "middle", "leaf"}) {
      SCOPED_TRACE(std::string(use.name) + " " + wayBack);
      CPdfBuilder pdf;
      const std::string page = pdf.AddPage("/P<</MCID 0>>BDC EMC", "", "/StructParents 0");
      const std::string structRoot = pdf.Reserve(), element = pdf.Reserve();
      pdf.Set(element, "<</Type/StructElem/S/P/P " + structRoot + "/Pg " + page + "/K 0>>");
      std::string value(use.value);
      for (const auto& [mark, reference] : {std::pair{"%P", page}, std::pair{"%E", element}}) {
        if (const size_t at = value.find(mark); at != std::string::npos) value.replace(at, 2, reference);
      }
      const auto key = [&](int index) {
        return use.isNumberTree ? std::to_string(index) : "(" + std::string(1, char('a' + index)) + ")";
      };
      const auto leaf = [&](int first, const std::string& kids) {
        return "<</Limits[" + key(first) + key(first + 1) + "]/" + (use.isNumberTree ? "Nums[" : "Names[") +
               key(first) + value + key(first + 1) + value + "]" + (kids.empty() ? "" : "/Kids[" + kids + "]") + ">>";
      };
      const std::string root = pdf.Reserve(), middle = pdf.Reserve();
      const std::string first = pdf.Add(leaf(0, ""));
      const std::string second = pdf.Add(leaf(2, wayBack == "leaf" ? root : ""));
      const std::string back = wayBack == "root" ? root : wayBack == "middle" ? middle : "";
      pdf.Set(middle, "<</Limits[" + key(0) + key(3) + "]/Kids[" + first + " " + back + " " + second + "]>>");
      pdf.Set(root, "<</Kids[" + middle + "]>>");
      const std::string parentTree = use.name == "ParentTree" ? root : "<</Nums[0[" + element + "]]>>";
      const std::string idTree = use.name == "IDTree" ? "/IDTree " + root : "";
      pdf.Set(structRoot, "<</Type/StructTreeRoot/K " + element + "/ParentTree " + parentTree + idTree + ">>");
      pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + structRoot);
      if (use.name == "Dests") pdf.AddToCatalog("/Names<</Dests " + root + ">>");
      if (use.name == "PageLabels") pdf.AddToCatalog("/PageLabels " + root);

      const CConversion conversion(pdf);
      const CObjectPtr tree = use.name == "Dests"        ? conversion.Catalog()["Names"]["Dests"]
                              : use.name == "PageLabels" ? conversion.Catalog()["PageLabels"]
                                                         : conversion.Catalog()["StructTreeRoot"][use.name];
      std::vector<CObjectPtr> path;
      EXPECT_EQ(KeysOfTree(tree, path), use.isNumberTree ? "0123" : "abcd");
      const CObjectPtr middleCopy = tree["Kids"][0];
      EXPECT_EQ(middleCopy["Kids"].GetSize(), 2);
      EXPECT_EQ(WithoutBlanks(SyntaxOf(middleCopy["Limits"])), "[" + key(0) + key(3) + "]");
      EXPECT_TRUE(middleCopy["Kids"][1]["Kids"].IsNull());
      // A reader finds every entry of a structure tree that loops, and the converter finds the structure whole.
      const bool isStructureTree = use.name == "IDTree" || use.name == "ParentTree";
      if ((back.empty() && wayBack != "leaf") || isStructureTree) {
        EXPECT_TRUE(conversion.Succeeded());
        continue;
      }
      EXPECT_TRUE(conversion.Gave(ConversionErrors));
      EXPECT_EQ(conversion.Categories(), ePDFConversionErrorCorrupt);
      EXPECT_TRUE(conversion.Logged("* Corrupt: The key Kids has a value <cyclic reference> which is prohibited."));
    }
  }
}

// A number tree's node with Kids and Nums both is read through its Kids; its own entries become a leaf among them, in
// the order of the keys, so that every key is found and the output's analysis takes the tree.
TEST(DocumentRules, GiveTheEntriesOfANodeWithKidsALeafOfTheirOwn) {
  struct CTree {
    std::string_view name;
    bool isPageLabels;  // else the ParentTree
    int entryKey;       // the key that the node with Kids lists itself
    bool isInMiddle;    // whether that node is below the root
    std::string_view keys;
    std::string_view kids = "[%L]";  // %L is the leaf
  };
  constexpr CTree kTrees[] = {{"entries before the kid's", false, 0, false, "01"},
                              {"entries after the kid's", false, 2, false, "12"},
                              {"in the middle", false, 0, true, "01"},
                              {"page labels", true, 0, false, "01"},
                              {"page labels in the middle", true, 2, true, "12"},
                              {"empty Kids", false, 0, true, "0", "[]"},
                              {"Kids that are no array", false, 0, false, "0", " 5"}};
  for (const CTree& tree : kTrees) {
    SCOPED_TRACE(tree.name);
    CPdfBuilder pdf;
    const std::string entry = std::to_string(tree.entryKey);
    const std::string page = pdf.AddPage("/P<</MCID 0>>BDC EMC", "", "/StructParents " + entry);
    pdf.AddPage();
    const std::string structRoot = pdf.Reserve();
    const std::string element = pdf.Add("<</Type/StructElem/S/P/P " + structRoot + "/Pg " + page + "/K 0>>");
    const std::string value = tree.isPageLabels ? "<</S/D>>" : "[" + element + "]";
    const std::string leaf = pdf.Add("<</Limits[1 1]/Nums[1" + value + "]>>");
    std::string kids(tree.kids);
    if (const size_t at = kids.find("%L"); at != kids.npos) kids.replace(at, 2, leaf);
    const std::string node =
        "<</Nums[" + entry + value + "]/Kids" + kids + (tree.isInMiddle ? "/Limits[" + entry + " 1]" : "") + ">>";
    const std::string root = tree.isInMiddle ? "<</Kids[" + pdf.Add(node) + "]>>" : node;
    const std::string parentTree = tree.isPageLabels ? "<</Nums[0[" + element + "]]>>" : root;
    pdf.Set(structRoot, "<</Type/StructTreeRoot/K " + element + "/ParentTree " + parentTree + ">>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + structRoot);
    if (tree.isPageLabels) pdf.AddToCatalog("/PageLabels " + root);

    const CConversion conversion(pdf);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    std::string keys;
    std::vector<CObjectPtr> pending = {tree.isPageLabels ? conversion.Catalog()["PageLabels"]
                                                         : conversion.Catalog()["StructTreeRoot"]["ParentTree"]};
    while (!pending.empty()) {
      const CObjectPtr next = pending.back();
      pending.pop_back();
      EXPECT_FALSE(next.Has("Kids") && next.Has("Nums"));
      for (int i = 0; i < next["Nums"].GetSize(); i += 2) keys += std::to_string(next["Nums"][i].GetIntegerValue());
      for (int i = next["Kids"].GetSize(); i-- > 0;) pending.push_back(next["Kids"][i]);
    }
    EXPECT_EQ(keys, tree.keys);
  }
}

// ISO 19005-1, 6.1.12: no array of PDF/A-1 holds more than 8,191 elements, so a leaf with more entries is shared out
// among kids, wherever it stands: as the root, below it, as the entries that a node beside its kids had, or in the ID
// tree of the structure; an array of its own leaves no object behind that holds them all, and another tree that holds
// the same array finds every entry too, beside its kids as well as in a leaf. PDF/A-2 sets no such limit, and the leaf
// stays as it was.
TEST(DocumentRules, ShareOutALeafLongerThanAnArrayOfPDFA1MayBe) {
  constexpr int kPairs = 4100;
  const auto key = [](int i, bool isNumberTree) {
    char name[8];
    std::snprintf(name, sizeof name, "(d%04d)", i);
    return isNumberTree ? std::to_string(i) : std::string(name);
  };
  enum class TForm { Root, OwnArray, SharedArray, BelowRoot, BesideKids, SharedBesideKids, BesideSharedKids, IDTree };
  const struct {
    std::string_view name;
    bool isNumberTree;
    TForm form;
  } kTrees[] = {{"destinations", false, TForm::Root},
                {"destinations in an array of their own", false, TForm::OwnArray},
                {"destinations in an array that another tree shares", false, TForm::SharedArray},
                {"destinations below the root", false, TForm::BelowRoot},
                {"page labels", true, TForm::Root},
                {"page labels beside kids", true, TForm::BesideKids},
                {"destinations beside kids", false, TForm::BesideKids},
                {"destinations beside kids in an array that another tree shares", false, TForm::SharedBesideKids},
                {"destinations beside kids that another tree shares", false, TForm::BesideSharedKids},
                {"structure identifiers", false, TForm::IDTree}};
  for (const auto& tree : kTrees) {
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage("/P<</MCID 0>>BDC 0 0 9 9 re f EMC", {}, "/StructParents 0");
    const std::string structure = pdf.Reserve();
    std::string entries, elements, first;
    for (int i = 0; i < kPairs; ++i) {
      std::string value = tree.isNumberTree ? "<</S/D>>" : "[" + page + "/Fit]";
      if (tree.form == TForm::IDTree) {
        value = pdf.Add("<</Type/StructElem/S/P/P " + structure + "/ID" + key(i, false) +
                        (i == 0 ? "/Pg " + page + "/K 0>>" : ">>"));
        elements += value + " ";
        if (i == 0) first = value;
      }
      entries += key(i, tree.isNumberTree) + value;
    }
    const std::string leafKey = tree.isNumberTree ? "Nums" : "Names";
    std::string root = "<</" + leafKey + "[" + entries + "]>>", expected, otherTree, otherExpected;
    for (int i = 0; i < kPairs; ++i) expected += key(i, tree.isNumberTree);
    if (tree.form == TForm::OwnArray) {
      root = "<</" + leafKey + " " + pdf.Add("[" + entries + "]") + ">>";
    } else if (tree.form == TForm::SharedArray) {
      const std::string array = pdf.Add("[" + entries + "]");
      root = "<</Names " + array + ">>";
      otherTree = "/IDS " + pdf.Add(root);
    } else if (tree.form == TForm::BelowRoot) {
      root = "<</Kids[" +
             pdf.Add("<</Limits[" + key(0, false) + key(kPairs - 1, false) + "]/" + leafKey + "[" + entries + "]>>") +
             "]>>";
    } else if (tree.form == TForm::BesideKids && tree.isNumberTree) {
      root = "<</Nums[" + entries + "]/Kids[" + pdf.Add("<</Limits[99999 99999]/Nums[99999<</S/r>>]>>") + "]>>";
      expected += "99999";
    } else if (tree.form == TForm::BesideKids) {
      root = "<</Names[" + entries + "]/Kids[" + pdf.Add("<</Limits[(e)(e)]/Names[(e)[" + page + "/Fit]]>>") + "]>>";
      expected += "(e)";
    } else if (tree.form == TForm::SharedBesideKids) {
      root = "<</Names " + pdf.Add("[" + entries + "]") + "/Kids[" +
             pdf.Add("<</Limits[(e)(e)]/Names[(e)[" + page + "/Fit]]>>") + "]>>";
      otherTree = "/IDS " + pdf.Add(root);
      expected += "(e)";
    } else if (tree.form == TForm::BesideSharedKids) {
      const std::string kids = pdf.Add("[" + pdf.Add("<</Limits[(e)(e)]/Names[(e)[" + page + "/Fit]]>>") + "]");
      root = "<</Names[" + entries + "]/Kids " + kids + ">>";
      otherTree = "/IDS " + pdf.Add("<</Kids " + kids + ">>");
      expected += "(e)";
      otherExpected = "(e)";
    }
    if (tree.form == TForm::IDTree) {
      pdf.Set(structure, "<</Type/StructTreeRoot/K[" + elements + "]/ParentTree<</Nums[0[" + first + "]]>>/IDTree " +
                             pdf.Add(root) + ">>");
      pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + structure);
    } else {
      pdf.AddToCatalog(tree.isNumberTree ? "/PageLabels " + pdf.Add(root)
                                         : "/Names<</Dests " + pdf.Add(root) + otherTree + ">>");
    }
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::string(tree.name) + " " + std::to_string(target));
      const CConversion conversion(pdf, target);
      const bool hasTree = tree.form != TForm::IDTree || conversion.Catalog().Has("StructTreeRoot");
      if (!conversion.Succeeded() || !hasTree) {
        ADD_FAILURE() << conversion.Log();
        continue;
      }
      std::vector<CObjectPtr> tops = {tree.form == TForm::IDTree ? conversion.Catalog()["StructTreeRoot"]["IDTree"]
                                      : tree.isNumberTree        ? conversion.Catalog()["PageLabels"]
                                                                 : conversion.Catalog()["Names"]["Dests"]};
      if (!otherTree.empty()) tops.push_back(conversion.Catalog()["Names"]["IDS"]);
      for (const CObjectPtr& top : tops) {
        std::string keys;
        int leaves = 0;
        std::vector<CObjectPtr> pending = {top};
        while (!pending.empty()) {
          const CObjectPtr node = pending.back();
          pending.pop_back();
          const CObjectPtr pairs = node[leafKey];
          EXPECT_LE(pairs.GetSize(), target == ePDFA1b ? 8191 : 2 * kPairs);
          if (pairs.GetSize() > 0) ++leaves;
          if (pairs.GetSize() > 0 && node != top) {
            EXPECT_EQ(WithoutBlanks(SyntaxOf(node["Limits"])),
                      WithoutBlanks("[" + SyntaxOf(pairs[0]) + SyntaxOf(pairs[pairs.GetSize() - 2]) + "]"));
          }
          if (const CObjectPtr kids = node["Kids"]; kids.GetSize() > 0 && node != top) {
            EXPECT_EQ(WithoutBlanks(SyntaxOf(node["Limits"])),
                      WithoutBlanks("[" + SyntaxOf(kids[0]["Limits"][0]) +
                                    SyntaxOf(kids[kids.GetSize() - 1]["Limits"][1]) + "]"));
          }
          for (int i = 0; i < pairs.GetSize(); i += 2) {
            keys += tree.isNumberTree ? std::to_string(pairs[i].GetIntegerValue())
                                      : "(" + std::string(pairs[i].GetStringValue().View()) + ")";
            EXPECT_TRUE(pairs[i + 1].IsDictionary() || pairs[i + 1][0].IsDictionary());
          }
          for (int i = node["Kids"].GetSize(); i-- > 0;) pending.push_back(node["Kids"][i]);
        }
        if (top != tops[0] && !otherExpected.empty()) {
          EXPECT_EQ(keys, otherExpected);
          continue;
        }
        EXPECT_TRUE(keys == expected) << keys.substr(0, 80);
        const bool hasKids = tree.form == TForm::BesideKids || tree.form == TForm::SharedBesideKids ||
                             tree.form == TForm::BesideSharedKids;
        EXPECT_EQ(leaves, (target == ePDFA1b ? 2 : 1) + (hasKids ? 1 : 0));
      }
    }
  }
}

// ISO 19005-1, 6.1.12: a node with more kids than an array of PDF/A-1 may hold has them shared out among nodes of
// their own, in their order, whether its Kids stand in the node or in an array object of their own.
TEST(DocumentRules, GroupTheKidsOfANodeWithMoreThanAnArrayOfPDFA1MayHold) {
  constexpr int kKids = 8200;
  for (const bool isOwnArray : {false, true}) {
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage();
    std::string kids, expected;
    for (int i = 0; i < kKids; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "(d%04d)", i);
      kids += pdf.Add(std::string("<</Limits[") + key + key + "]/Names[" + key + "[" + page + "/Fit]]>>") + " ";
      expected += key;
    }
    const std::string array = "[" + kids + "]";
    pdf.AddToCatalog("/Names<</Dests " + pdf.Add("<</Kids " + (isOwnArray ? pdf.Add(array) : array) + ">>") + ">>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(std::to_string(isOwnArray) + " " + std::to_string(target));
      const CConversion conversion(pdf, target);
      ASSERT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr top = conversion.Catalog()["Names"]["Dests"];
      EXPECT_EQ(top["Kids"].GetSize(), target == ePDFA1b ? 2 : kKids);
      std::string keys;
      for (const CObjectPtr& kid : top["Kids"].Elements()) {
        EXPECT_LE(kid["Kids"].GetSize(), 8191);
        if (kid.Has("Names")) {
          keys += SyntaxOf(kid["Names"][0]);
          continue;
        }
        EXPECT_EQ(WithoutBlanks(SyntaxOf(kid["Limits"])),
                  WithoutBlanks("[" + SyntaxOf(kid["Kids"][0]["Limits"][0]) +
                                SyntaxOf(kid["Kids"][kid["Kids"].GetSize() - 1]["Limits"][1]) + "]"));
        for (const CObjectPtr& leaf : kid["Kids"].Elements()) keys += SyntaxOf(leaf["Names"][0]);
      }
      EXPECT_TRUE(WithoutBlanks(keys) == expected) << keys.substr(0, 80);
    }
  }
}

// ISO 19005-1, 6.1.12: a node whose entries and kids both pass the limit of an array, its kids in an array object of
// their own, has both shared out, in the order of their keys.
TEST(DocumentRules, ShareOutTheEntriesAndTheKidsOfANodeThatHasBoth) {
  constexpr int kCount = 8200;
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  std::string entries, kids, expected;
  const auto key = [](char letter, int i) {
    char name[9];
    std::snprintf(name, sizeof name, "(%c%04d)", letter, i);
    return std::string(name);
  };
  for (int i = 0; i < kCount; ++i) {
    entries += key('a', i) + "[" + page + "/Fit]";
    kids +=
        pdf.Add("<</Limits[" + key('b', i) + key('b', i) + "]/Names[" + key('b', i) + "[" + page + "/Fit]]>>") + " ";
  }
  for (int i = 0; i < kCount; ++i) expected += key('a', i);
  for (int i = 0; i < kCount; ++i) expected += key('b', i);
  pdf.AddToCatalog("/Names<</Dests " + pdf.Add("<</Names[" + entries + "]/Kids " + pdf.Add("[" + kids + "]") + ">>") +
                   ">>");

  const CConversion conversion(pdf, ePDFA1b);
  ASSERT_TRUE(conversion.Succeeded()) << conversion.Log();
  std::string keys;
  std::vector<CObjectPtr> pending = {conversion.Catalog()["Names"]["Dests"]};
  while (!pending.empty()) {
    const CObjectPtr node = pending.back();
    pending.pop_back();
    EXPECT_LE(node["Kids"].GetSize(), 8191);
    EXPECT_LE(node["Names"].GetSize(), 8191);
    for (int i = 0; i < node["Names"].GetSize(); i += 2) keys += SyntaxOf(node["Names"][i]);
    for (int i = node["Kids"].GetSize(); i-- > 0;) pending.push_back(node["Kids"][i]);
  }
  EXPECT_TRUE(WithoutBlanks(keys) == expected) << keys.substr(0, 80);
}

TEST(OptionalContentRules, CompleteTheDefaultConfiguration) {
  CPdfBuilder pdf;
  const std::string one = pdf.Add("<</Type/OCG/Name(One)>>"), two = pdf.Add("<</Type/OCG/Name(Two)>>");
  pdf.AddPage("/OC /A BDC 0 0 9 9 re f EMC /OC /B BDC 0 0 9 9 re f EMC", "/Properties<</A " + one + "/B " + two + ">>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + one + " " + two + "]/D<</Order[" + one +
                   "]>>/Configs[<</Name(Default)/Order[]>>]>>");

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  const CObjectPtr properties = converted.Catalog()["OCProperties"];
  EXPECT_EQ(properties["D"]["Name"].GetText(), u"Default");
  EXPECT_EQ(properties["D"]["Order"].GetSize(), 2);
  EXPECT_EQ(properties["Configs"].GetSize(), 0);

  // A Name that is empty or no text string is replaced: ISO 19005-2, 6.9 wants a name that tells it from the others.
  for (const auto& [name, expected] : {std::pair("<</Name()>>", u"Default"), std::pair("<</Name 5>>", u"Default"),
                                       std::pair("<</Name(Screen)>>", u"Screen")}) {
    CPdfBuilder named;
    const std::string group = named.Add("<</Type/OCG/Name(One)>>");
    named.AddPage("/OC /A BDC 0 0 9 9 re f EMC", "/Properties<</A " + group + ">>");
    named.AddToCatalog("/OCProperties<</OCGs[" + group + "]/D " + name + ">>");
    const CObjectPtr configuration = CConvertedPage(named).Catalog()["OCProperties"]["D"];
    EXPECT_TRUE(configuration["Name"].IsString()) << name;
    EXPECT_EQ(configuration["Name"].GetText(), expected) << name;
  }
}

// ISO 32000-1, table 98 requires the Name of a group, wherever the content reaches it from.
TEST(OptionalContentRules, NameEveryGroup) {
  CPdfBuilder pdf;
  const std::string unnamed = pdf.Add("<</Type/OCG>>"), taken = pdf.Add("<</Type/OCG/Name(Unnamed layer 1)>>");
  const std::string spelled = pdf.Add("<</Type/OCG/Name/Unnamed#20layer#202>>"),
                    numbered = pdf.Add("<</Type/OCG/Name 5>>");
  const std::string form =
      pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/OC<</Type/OCMD/OCGs[" + numbered + "]>>", "0 0 1 rg 0 0 9 9 re f");
  pdf.AddPage("/OC /A BDC 0 0 9 9 re f EMC /OC /B BDC 0 0 9 9 re f EMC /OC /C BDC 0 0 9 9 re f EMC /X Do",
              "/Properties<</A " + unnamed + "/B " + taken + "/C " + spelled + ">>/XObject<</X " + form + ">>");
  const std::string groups = unnamed + " " + taken + " " + spelled + " " + numbered;
  pdf.AddToCatalog("/OCProperties<</OCGs[" + groups + "]/D<</Name(Screen)/Order[" + groups + "]>>>>");

  for (const TPDFCompliance target : {ePDFA2b, ePDFA3b}) {
    const CConvertedPage converted(pdf, target);
    EXPECT_TRUE(converted.Succeeded());
    const CObjectPtr output = converted.Catalog()["OCProperties"]["OCGs"];
    std::vector<std::u16string> names;
    for (const CObjectPtr& group : output.Elements()) {
      EXPECT_TRUE(group["Name"].IsString()) << SyntaxOf(group);
      names.push_back(group["Name"].GetText());
    }
    // A name object keeps its text; the others take a name that no group has.
    EXPECT_THAT(names,
                testing::ElementsAre(u"Unnamed layer 3", u"Unnamed layer 1", u"Unnamed layer 2", u"Unnamed layer 4"));
  }

  // PDF/A-1 has no layers to name.
  const CConvertedPage flattened(pdf, ePDFA1b);
  EXPECT_FALSE(flattened.Catalog().Has("OCProperties"));
  EXPECT_THAT(flattened.Bytes(), Not(HasSubstr("Unnamed layer 3")));
}

// ISO 32000-1, table 98 requires the Type of a group too. A dictionary that the document does not list among its
// groups is not taken for one.
TEST(OptionalContentRules, GiveEveryListedGroupItsType) {
  CPdfBuilder pdf;
  const std::string marked = pdf.Add("<</Name(Marked)>>"), member = pdf.Add("<</Name(Member)>>");
  const std::string annotated = pdf.Add("<</Name(Annotated)>>"), other = pdf.Add("<</MCID 0>>");
  const std::string form =
      pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]/OC<</Type/OCMD/OCGs[" + member + "]>>", "0 0 1 rg 0 0 9 9 re f");
  const std::string annotation = pdf.Add("<</Type/Annot/Subtype/Square/Rect[0 0 9 9]/F 4/OC " + annotated + ">>");
  pdf.AddPage("/OC /A BDC 0 0 9 9 re f EMC /Span /B BDC EMC /X Do",
              "/Properties<</A " + marked + "/B " + other + ">>/XObject<</X " + form + ">>",
              "/Annots[" + annotation + "]");
  const std::string groups = marked + " " + member + " " + annotated;
  pdf.AddToCatalog("/OCProperties<</OCGs[" + groups + "]/D<</Name(Screen)/Order[" + groups + "]/OFF[" + member +
                   "]>>>>");

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  const CObjectPtr output = converted.Catalog()["OCProperties"]["OCGs"];
  ASSERT_EQ(output.GetSize(), 3);
  for (const CObjectPtr& group : output.Elements()) EXPECT_EQ(group["Type"].GetName(), "OCG") << SyntaxOf(group);
  EXPECT_FALSE(converted.Resource("Properties", "B").Has("Type"));
}

TEST(OptionalContentRules, KeepConfigurationsOfTheirOwnNameListingEveryGroup) {
  CPdfBuilder pdf;
  const std::string one = pdf.Add("<</Type/OCG/Name(One)>>"), two = pdf.Add("<</Type/OCG/Name(Two)>>");
  const std::string three = pdf.Add("<</Type/OCG/Name(Three)>>");
  pdf.AddPage("/OC /A BDC 0 0 9 9 re f EMC /OC /B BDC 0 0 9 9 re f EMC /OC /C BDC 0 0 9 9 re f EMC",
              "/Properties<</A " + one + "/B " + two + "/C " + three + ">>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + one + " " + two + " " + three + "]/D<</Name(Screen)/AS[]/Order[[(Set) " +
                   one + "]]>>/Configs[<</Name(Print)/Order[" + two + "]/Locked[" + three +
                   "]>><</Name(Screen)>><</Name(Print)/BaseState/OFF>><</Name(Other)/Order[]>>]>>");

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  EXPECT_FALSE(converted.Logged("usage application")) << converted.Log();
  const CObjectPtr properties = converted.Catalog()["OCProperties"];
  // The group in a sub-array of Order is there; the two others follow at the top level, and are locked.
  const CObjectPtr order = properties["D"]["Order"];
  ASSERT_EQ(order.GetSize(), 3);
  EXPECT_TRUE(order[0].IsArray());
  EXPECT_EQ(order[1].GetObjNumber(), properties["OCGs"][1].GetObjNumber());
  EXPECT_EQ(properties["D"]["Locked"].GetSize(), 2);
  // Of the configurations named as the default or as one before them, none is kept.
  const CObjectPtr configurations = properties["Configs"];
  ASSERT_EQ(configurations.GetSize(), 2);
  EXPECT_EQ(configurations[0]["Name"].GetText(), u"Print");
  EXPECT_FALSE(configurations[0].Has("BaseState"));
  EXPECT_EQ(configurations[0]["Order"].GetSize(), 3);
  EXPECT_EQ(configurations[0]["Locked"].GetSize(), 2);
  // An Order whose copy is empty is left out, and no Order is made for the groups.
  EXPECT_EQ(configurations[1]["Name"].GetText(), u"Other");
  EXPECT_FALSE(configurations[1].Has("Order"));
  EXPECT_FALSE(configurations[1].Has("Locked"));
}

// ISO 32000-1, 8.11.4.2: OCGs lists every group of the document. Locked and RBGroups name groups as ON and OFF do, and
// keep only those that the output has: a group left out of OCGs must not come back through them.
TEST(OptionalContentRules, LockedAndRadioButtonGroupsKeepOnlyTheGroupsOfTheOutput) {
  CPdfBuilder pdf;
  const std::string one = pdf.Add("<</Type/OCG/Name(One)>>"), unused = pdf.Add("<</Type/OCG/Name(Unused)>>");
  const std::string missing = "999 0 R";
  pdf.AddPage("/OC /A BDC 0 0 9 9 re f EMC", "/Properties<</A " + one + ">>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + one + " " + unused + "]/D<</Name(Screen)/Order[" + one + " " + unused +
                   "]/Locked[" + unused + " " + missing + "]/RBGroups[[" + one + " " + unused + " " + missing + "][" +
                   unused + "] 5]>>/Configs[<</Name(Print)/Locked[" + one + " " + unused + "]>>]>>");

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded()) << converted.Log();
  const CObjectPtr properties = converted.Catalog()["OCProperties"];
  ASSERT_EQ(properties["OCGs"].GetSize(), 1);
  const int group = properties["OCGs"][0].GetObjNumber();
  const CObjectPtr configuration = properties["D"];
  EXPECT_EQ(configuration["Locked"].GetSize(), 0) << SyntaxOf(configuration["Locked"]);
  ASSERT_EQ(configuration["RBGroups"].GetSize(), 1) << SyntaxOf(configuration["RBGroups"]);
  ASSERT_EQ(configuration["RBGroups"][0].GetSize(), 1);
  EXPECT_EQ(configuration["RBGroups"][0][0].GetObjNumber(), group);
  const CObjectPtr print = properties["Configs"][0];
  ASSERT_EQ(print["Locked"].GetSize(), 1) << SyntaxOf(print["Locked"]);
  EXPECT_EQ(print["Locked"][0].GetObjNumber(), group);
  EXPECT_THAT(converted.Bytes(), Not(HasSubstr("(Unused)")));
}

// A font or a form listed among the groups is drawn as what it is, and the lists of groups leave it out.
TEST(OptionalContentRules, AFontOrAFormListedAmongTheGroupsIsNoGroup) {
  CPdfBuilder pdf;
  const std::string group = pdf.Add("<</Type/OCG/Name(One)>>");
  const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  const std::string form = pdf.AddStream("/Subtype/Form/BBox[0 0 9 9]", "0 0 1 rg 0 0 9 9 re f");
  pdf.AddPage("/OC /A BDC 0 0 9 9 re f EMC /X Do BT /F 12 Tf 10 20 Td (Kept) Tj ET",
              "/Properties<</A " + group + ">>/XObject<</X " + form + ">>/Font<</F " + font + ">>");
  const std::string listed = group + " " + font + " " + form;
  pdf.AddToCatalog("/OCProperties<</OCGs[" + listed + "]/D<</Name(Screen)/Order[" + listed + "]/OFF[" + font + " " +
                   form + "]/Locked[" + font + "]>>>>");

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded()) << converted.Log();
  const CObjectPtr properties = converted.Catalog()["OCProperties"];
  ASSERT_EQ(properties["OCGs"].GetSize(), 1) << SyntaxOf(properties["OCGs"]);
  EXPECT_EQ(properties["OCGs"][0]["Type"].GetName(), "OCG");
  EXPECT_EQ(properties["D"]["Order"].GetSize(), 1) << SyntaxOf(properties["D"]["Order"]);
  EXPECT_FALSE(properties["D"].Has("OFF") && properties["D"]["OFF"].GetSize() > 0) << SyntaxOf(properties["D"]);
  EXPECT_EQ(properties["D"]["Locked"].GetSize(), 0);
  EXPECT_EQ(converted.Resource("Font", "F")["Type"].GetName(), "Font");
  EXPECT_EQ(converted.Resource("XObject", "X")["Subtype"].GetName(), "Form");
}

// An Order that holds itself, directly or through a sub-array, is listed once: readers stop at the way back.
TEST(OptionalContentRules, ListAnOrderThatHoldsItselfOnce) {
  CPdfBuilder pdf;
  const std::string one = pdf.Add("<</Type/OCG/Name(One)>>"), two = pdf.Add("<</Type/OCG/Name(Two)>>");
  pdf.AddPage("/OC /A BDC 0 0 9 9 re f EMC /OC /B BDC 0 0 9 9 re f EMC", "/Properties<</A " + one + "/B " + two + ">>");
  const std::string order = pdf.Reserve(), sub = pdf.Reserve();
  pdf.Set(order, "[" + one + " " + order + " " + sub + "]");
  pdf.Set(sub, "[(Set) " + two + " " + order + " [" + sub + "]]");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + one + " " + two + "]/D<</Name(Screen)/Order " + order +
                   ">>/Configs[<</Name(Print)/Order " + sub + ">>]>>");

  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded()) << converted.Log();
  const CObjectPtr properties = converted.Catalog()["OCProperties"];
  const auto syntax = [](const CObjectPtr& array) {
    std::string text;
    for (std::vector<CObjectPtr> pending = {array}; !pending.empty();) {
      const CObjectPtr current = pending.back();
      pending.pop_back();
      if (text.size() > 1000) return text;
      for (const CObjectPtr& element : current.Elements()) {
        if (element.IsArray()) pending.push_back(element);
        text += element.IsArray() ? "[ " : element.IsString() ? "label " : "group ";
      }
    }
    return text;
  };
  EXPECT_EQ(syntax(properties["D"]["Order"]), "group [ label group [ ");
  EXPECT_EQ(syntax(properties["Configs"][0]["Order"]), "label group [ group ");
}

}  // namespace
}  // namespace PDF
