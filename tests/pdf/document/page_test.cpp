// SPDX-License-Identifier: Apache-2.0
#include <unordered_map>
#include <vector>

#include "annotations/annotation.h"
#include "document_fixture.h"
#include "pdf/document/resources.h"

namespace PDF {
namespace {

std::vector<int> PageObjectNumbers(CDocument& document) {
  std::vector<int> numbers;
  for (int number = 1; number <= document.GetPageCount(); ++number) {
    numbers.push_back(document.GetPage(number).GetObjNumber());
  }
  return numbers;
}

// The root of the page tree, and the objects from number 3 on.
CPdfBuilder TreeOf(const std::string& root, const std::vector<std::string>& objects) {
  CPdfBuilder pdf;
  pdf.Set("2 0 R", root);
  for (const std::string& object : objects) pdf.Add(object);
  return pdf;
}

TEST(PageTree, FindsThePagesWhateverTheNodesClaim) {
  const std::string page = "<</Type/Page>>";
  std::string node64Times;
  for (int place = 0; place < 64; ++place) node64Times += "3 0 R ";
  const struct {
    const char* what;
    std::string root;
    std::vector<std::string> objects;
    std::vector<int> pages;
    size_t reports;
  } cases[] = {
      {"huge count", "<</Kids[3 0 R]/Count 2147483647>>", {page}, {3}, 0},
      {"small count", "<</Kids[3 0 R 4 0 R]/Count 1>>", {page, page}, {3, 4}, 0},
      {"unreadable kid", "<</Kids[4 0 R null 3 0 R]/Count 3>>", {page, "null"}, {4, 3}, 0},
      {"no kids", "<</Type/Pages/Count 0>>", {}, {}, 0},
      {"empty node", "<</Kids[3 0 R 4 0 R]/Count 2>>", {"<</Type/Pages>>", page}, {4}, 0},
      {"page twice", "<</Kids[3 0 R 3 0 R]/Count 2>>", {page}, {3, 3}, 0},
      {"wrong parent, no count", "<</Kids[3 0 R]>>", {"<</Kids[4 0 R]/Parent 4 0 R>>", page}, {4}, 0},
      {"cycle", "<</Kids[3 0 R]/Count 1/Parent 3 0 R>>", {"<</Kids[4 0 R 5 0 R]>>", "<</Kids[2 0 R]>>", page}, {5}, 1},
      {"cycle, no count", "<</Kids[3 0 R]>>", {"<</Kids[4 0 R 5 0 R]>>", "<</Kids[2 0 R]>>", page}, {5}, 0},
      // Readers show the pages of a node at each place that lists it.
      {"shared node", "<</Kids[3 0 R 3 0 R]/Count 2>>", {"<</Kids[4 0 R]>>", page}, {4, 4}, 0},
      {"shared node, no count", "<</Kids[3 0 R 5 0 R 3 0 R]>>", {"<</Kids[4 0 R]>>", page, page}, {4, 5, 4}, 0},
      {"node listed 64 times", "<</Kids[" + node64Times + "]>>", {"<</Kids[4 0 R]>>", page}, std::vector(64, 4), 0},
      {"shared kids", "<</Kids[<</Kids 3 0 R>><</Kids 3 0 R>>]/Count 2>>", {"[4 0 R]", page}, {4, 4}, 0},
      {"shared kids, no count", "<</Kids[<</Kids 3 0 R>><</Kids 3 0 R>>]>>", {"[4 0 R]", page}, {4, 4}, 0},
      {"kids below themselves",
       "<</Kids[3 0 R]/Count 1>>",
       {"<</Kids 4 0 R>>", "[5 0 R 6 0 R]", page, "<</Kids 4 0 R>>"},
       {5},
       1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    COpenDocument document(TreeOf(test.root, test.objects));
    EXPECT_EQ(PageObjectNumbers(document), test.pages);
    EXPECT_EQ(std::ranges::count(document.Codes(), PDF_E_PAGEKIDS), test.reports);
    EXPECT_FALSE(document.GetPage(0) || document.GetPage(document.GetPageCount() + 1));
  }
}

// A tree whose every level lists the next node twice would hold 2^100 pages; the walk ends its repeats within a bound,
// however deep the tree.
TEST(PageTree, EndsInDoublingAndEndlessTrees) {
  for (const int levels : {100, 20000}) {
    std::vector<std::string> objects;
    for (int number = 4; number < 4 + levels; ++number) {
      objects.push_back("<</Kids[" + Reference(number) + ' ' + Reference(number) + "]>>");
    }
    objects.push_back("<</Kids[" + Reference(levels + 4) + "]>>");
    objects.push_back("<</Type/Page>>");
    COpenDocument document(TreeOf("<</Kids[3 0 R]/Count 1>>", objects));
    EXPECT_GT(document.GetPageCount(), 1000);
    EXPECT_LE(document.GetPageCount(), 1 << 16);
    EXPECT_THAT(document.Codes(), Contains(PDF_E_PAGEKIDS));
  }
}

// Every place of a page is converted and checked, so a tree of a few hundred bytes that doubles at each of 16 levels
// must not make its 65,536 places; a tree that lists its nodes twice at a few levels keeps them all.
TEST(PageTree, KeepsRepeatsWithinAMultipleOfTheObjectsMet) {
  const struct {
    int levels;
    int most;
  } cases[] = {{3, 8}, {16, 1000}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.levels);
    std::vector<std::string> objects = {"<</Type/Page>>"};
    for (int number = 4; number < 3 + test.levels; ++number) {
      objects.push_back("<</Kids[" + Reference(number - 1) + ' ' + Reference(number - 1) + "]>>");
    }
    const std::string top = Reference(2 + test.levels);
    COpenDocument document(TreeOf("<</Kids[" + top + ' ' + top + "]>>", objects));
    const int pages = document.GetPageCount();
    EXPECT_GT(pages, test.levels == 3 ? 7 : 100);
    EXPECT_LE(pages, test.most);
  }
}

// A node listed hundreds of times over in one Kids keeps every place, but Kids that list a node listing a page hundreds
// of times over, 90,000 places in a few kilobytes, keep only a few places for each kid that they list.
TEST(PageTree, KeepsRepeatsWithinAFewPlacesForEachKidListed) {
  const auto kids = [](const std::string& kid, int times) {
    std::string listed = "<</Kids[";
    for (int place = 0; place < times; ++place) listed += kid + ' ';
    return listed + "]>>";
  };
  COpenDocument once(TreeOf(kids("3 0 R", 500), {"<</Kids[4 0 R]>>", "<</Type/Page>>"}));
  EXPECT_EQ(once.GetPageCount(), 500);
  COpenDocument twice(TreeOf(kids("3 0 R", 300), {kids("4 0 R", 300), "<</Type/Page>>"}));
  EXPECT_GT(twice.GetPageCount(), 600);
  EXPECT_LE(twice.GetPageCount(), 1500);
}

// Some producers chain the pages, each node holding a page and the node of the rest, so that the tree is as deep as the
// document is long. Every page is found in its order and inherits from the root.
TEST(PageTree, FindsThePagesOfATreeOfAnyDepth) {
  constexpr int kPages = 5000;
  std::vector<std::string> objects;
  std::vector<int> pages;
  for (int level = 0; level < kPages; ++level) {
    const int node = 2 * level + 3;
    const int parent = level == 0 ? 2 : node - 2;
    const std::string rest = level + 1 < kPages ? ' ' + Reference(node + 2) : "";
    objects.push_back("<</Type/Pages/Parent " + Reference(parent) + "/Kids[" + Reference(node + 1) + rest + "]>>");
    objects.push_back("<</Type/Page/Parent " + Reference(node) + ">>");
    pages.push_back(node + 1);
  }
  COpenDocument document(TreeOf("<</Type/Pages/Kids[3 0 R]/Rotate 90>>", objects));
  EXPECT_EQ(PageObjectNumbers(document), pages);
  EXPECT_EQ(document.GetPage(kPages).GetRotate(), 90);
  EXPECT_EQ(document.GetCatalog()["Pages"]["Count"].GetIntegerValue(), kPages);
  EXPECT_THAT(document.Codes(), Not(Contains(PDF_E_PAGEKIDS)));
}

// A Parent chain that comes back to a node that it has passed ends, and what its nodes give is still inherited.
TEST(Page, InheritsAlongAParentChainThatLoops) {
  const struct {
    const char* what;
    std::string loopNode;
    int rotate;
  } cases[] = {{"given in the loop", "<</Type/Pages/Parent 4 0 R/Rotate 180>>", 180},
               {"given nowhere", "<</Type/Pages/Parent 4 0 R>>", 0}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    COpenDocument document(TreeOf("<</Type/Pages/Kids[5 0 R]/Count 1>>",
                                  {test.loopNode, "<</Type/Pages/Parent 3 0 R>>", "<</Type/Page/Parent 4 0 R>>"}));
    ASSERT_EQ(document.GetPageCount(), 1);
    EXPECT_EQ(document.GetPage(1).GetRotate(), test.rotate);
  }
}

// Climbs that are kept give each dictionary the very object that a climb of its own gives it, whatever the order of
// the questions: along a chain far deeper than real trees, from a node that a second chain joins, and round a loop
// deep below the pages that lead into it.
TEST(Page, InheritsTheSameWhereDeepClimbsAreKept) {
  constexpr int kDepth = 60;
  constexpr int kLoop = 30;
  const std::string_view kKeys[] = {"Rotate", "Resources", "CropBox", "MediaBox", "Group"};
  // Nodes 3 to 62 form a chain below the root, with a page below each; 123 to 152 a loop, with a page below each.
  std::vector<std::string> objects;
  for (int level = 0; level < kDepth; ++level) {
    std::string node = "<</Type/Pages/Parent " + Reference(level == 0 ? 2 : 2 + level);
    if (level == 10) node += "/Resources<</ProcSet[/PDF]>>";
    if (level == 40) node += "/CropBox[0 0 300 300]";
    objects.push_back(node + ">>");
  }
  for (int level = 0; level < kDepth; ++level) objects.push_back("<</Type/Page/Parent " + Reference(3 + level) + ">>");
  for (int index = 0; index < kLoop; ++index) {
    std::string node = "<</Type/Pages/Parent " + Reference(index == 0 ? 122 + kLoop : 122 + index);
    if (index == 7) node += "/Group<</S/Transparency>>";
    objects.push_back(node + ">>");
  }
  for (int index = 0; index < kLoop; ++index) objects.push_back("<</Type/Page/Parent " + Reference(123 + index) + ">>");
  // A second chain of 20 nodes that joins the first one at its level 50.
  for (int level = 0; level < 20; ++level) {
    objects.push_back("<</Type/Pages/Parent " + Reference(level == 0 ? 53 : 182 + level) + ">>");
  }
  objects.push_back("<</Type/Page/Parent 202 0 R>>");
  COpenDocument document(TreeOf("<</Type/Pages/Kids[3 0 R]/Count 1/Rotate 90/MediaBox[0 0 500 500]>>", objects));
  CFile& file = *document.GetFile();
  std::vector<CObjectPtr> asked;
  for (int number = 3; number <= 203; ++number) asked.push_back(file.GetObject(number));

  std::unordered_map<CObjectPtr, std::vector<CObjectPtr>> unkept;
  for (const CObjectPtr& dictionary : asked) {
    for (const std::string_view key : kKeys) unkept[dictionary].push_back(GetInheritedAttribute(dictionary, key));
  }
  EXPECT_EQ(unkept[asked[kDepth + kDepth - 1]][0].GetIntegerValue(), 90);
  EXPECT_TRUE(unkept[asked[kDepth + 45]][2].IsArray());
  EXPECT_FALSE(unkept[asked[kDepth + 35]][2]);
  EXPECT_TRUE(unkept[asked[2 * kDepth + kLoop + 3]][4].IsDictionary());
  EXPECT_FALSE(unkept[asked[2 * kDepth + kLoop + 3]][0]);
  EXPECT_TRUE(unkept[asked.back()][1].IsDictionary());

  std::vector<CObjectPtr> bottomUp(asked.rbegin(), asked.rend());
  std::vector<CObjectPtr> mixed = asked;
  for (size_t i = 0; i < mixed.size(); ++i) std::swap(mixed[i], mixed[i * 7919 % mixed.size()]);
  for (const std::vector<CObjectPtr>* order : {&asked, &bottomUp, &mixed}) {
    const CInheritedPageAttributes kept(&file);
    for (const CObjectPtr& dictionary : *order) {
      for (size_t key = 0; key < std::size(kKeys); ++key) {
        ASSERT_EQ(GetInheritedAttribute(dictionary, kKeys[key]), unkept[dictionary][key])
            << kKeys[key] << " of " << dictionary.GetObjNumber();
      }
    }
  }
}

TEST(PageTree, RepairsParentsButCountsOnlyWhereTheRootHasNone) {
  const std::vector<std::string> objects = {"<</Kids[5 0 R]/Count 7>>", "<</Kids[]>>", "<</Parent 3 0 R>>"};
  COpenDocument counted(TreeOf("<</Kids[3 0 R 4 0 R]/Count 9/Rotate 90>>", objects));
  EXPECT_EQ(counted.GetPage(1).GetRotate(), 90);
  EXPECT_EQ(counted.GetCatalog()["Pages"]["Count"].GetIntegerValue(), 9);
  EXPECT_EQ(counted.GetCatalog()["Pages"]["Kids"].GetSize(), 2);
  EXPECT_EQ(counted.GetPageTree()->GetPageNumber(counted.GetCatalog()), 0);

  COpenDocument uncounted(TreeOf("<</Kids[3 0 R 4 0 R]>>", objects));
  const CObjectPtr root = uncounted.GetCatalog()["Pages"];
  EXPECT_EQ(root["Count"].GetIntegerValue(), 1);
  EXPECT_EQ(root["Kids"].GetSize(), 1);
  EXPECT_EQ(root["Kids"][0]["Count"].GetIntegerValue(), 1);
}

TEST(Page, InheritsAndClipsItsBoxes) {
  COpenDocument document(TreeOf(
      "<</Kids[3 0 R 4 0 R 5 0 R 7 0 R]/Count 4/MediaBox[300 400 0 0]/Rotate -90>>",
      {"<</Parent 2 0 R/CropBox[-10 10 200 900]>>", "<</Parent 2 0 R/MediaBox[0 0 1]/CropBox[1 2 3 4 5]/Rotate 450.5>>",
       "<</Parent 6 0 R>>", "<</Parent 5 0 R>>", "<</Parent 2 0 R/MediaBox null/Rotate null/CropBox[0 0 9 null]>>"}));
  EXPECT_EQ(document.GetPage(1).GetCropBox(), CRect(0, 10, 200, 400));
  EXPECT_EQ(document.GetPage(1).GetRotate(), -90);
  EXPECT_EQ(document.GetPage(2).GetCropBox(), CRect(0, 0, 612, 792));
  EXPECT_EQ(document.GetPage(2).GetRotate(), 450);
  EXPECT_FALSE(document.GetPage(3).GetResources());
  // ISO 32000-1, 7.3.7: an entry whose value is null is no entry, so the value of the parent is inherited.
  EXPECT_EQ(document.GetPage(4).GetMediaBox(), CRect(0, 0, 300, 400));
  EXPECT_EQ(document.GetPage(4).GetCropBox(), CRect(0, 0, 300, 400));
  EXPECT_EQ(document.GetPage(4).GetRotate(), -90);
}

// A blank between two streams, as readers join them: the comment at the end of one runs on into the next.
TEST(Page, JoinsItsContentStreamsByBlanks) {
  CPdfBuilder pdf = TreeOf("<</Kids[3 0 R 4 0 R]/Count 2>>",
                           {"<</Contents 5 0 R>>", "<</Contents 7>>", "[6 0 R null [7 0 R 5 0 R] 6 0 R]"});
  pdf.AddStream("", "q % note");
  pdf.AddStream("/Filter/ASCIIHexDecode", "51>");
  COpenDocument document(pdf);
  const CPage page = document.GetPage(1);
  EXPECT_EQ(TextOf(page.GetContents()), "q % note Q q % note");
  EXPECT_EQ(page.GetContents(), page.GetContents());
  EXPECT_FALSE(document.GetPage(2).GetContents());
}

TEST(Page, HasOneObjectUntilItIsReleasedOrTheDocumentCloses) {
  COpenDocument document(OnePage());
  const CPage page = document.GetPage(1);
  EXPECT_EQ(document.GetPageOf(page), document.FindCachedObject(page.GetObjNumber()));
  EXPECT_EQ(document.GetPageOf(document.GetCatalog()), nullptr);
  document.ReleasePage(page);
  EXPECT_EQ(document.FindCachedObject(page.GetObjNumber()), nullptr);

  const ZEB::CObjectPtr<CPage_new> kept = document.GetPageOf(page);
  EXPECT_EQ(kept->GetPageNumber(), 1);
  EXPECT_EQ(page.GetUserData<CDocument>(), &document);
  document.Close();
  EXPECT_EQ(kept->GetDocument(), nullptr);
  EXPECT_FALSE(page.HasUserData());
}

// One dictionary that a file uses as an annotation and as a page: the page takes its place in the cache, and the
// annotation, which would not hear of the closing, loses its document at once.
TEST(Page, TakesThePlaceOfAnAnnotationOfTheSameDictionary) {
  CPdfBuilder pdf;
  pdf.AddPage({}, {}, "/Annots[6 0 R]");
  ASSERT_EQ(pdf.AddPage({}, {}, "/Subtype/Text/Rect[0 0 10 10]"), "6 0 R");
  COpenDocument document(pdf);
  const CPage first = document.GetPage(1);
  ASSERT_EQ(CDocument::GetPageAnnotationCount(first), 1);
  const ZEB::CObjectPtr<CAnnotation> annotation = CDocument::GetPageAnnotation(first, 0);
  EXPECT_EQ(annotation->GetDocument(), &document);
  EXPECT_EQ(document.FindCachedObject(6), annotation.Get());

  const CPage second = document.GetPage(2);
  EXPECT_EQ(document.FindCachedObject(6), document.GetPageOf(second));
  EXPECT_EQ(annotation->GetDocument(), nullptr);
  document.Close();
  EXPECT_EQ(document.FindCachedObject(6), nullptr);
}

TEST(Page, KeepsOnlyTheAnnotationsOfItsAnnotsArray) {
  CPdfBuilder pdf;
  const std::string text = pdf.Add("<</Subtype/Text/Rect[0 0 10 10]>>");
  const std::string link = pdf.Add("<</Subtype/Link/Rect[0 0 10 10]>>");
  pdf.AddPage({}, {}, "/Annots[" + text + " 5 <</Rect[0 0 1 1]>> " + link + "]");
  pdf.AddPage({}, {}, "/Annots[7]");
  COpenDocument document(pdf);
  EXPECT_EQ(CDocument::GetPageAnnotationCount(CPage(document.GetPageTree()->GetPage(1))), 0);

  const CPage page = document.GetPage(1);
  ASSERT_EQ(CDocument::GetPageAnnotationCount(page), 2);
  CPage_new& object = *document.GetPageOf(page);
  for (int index = 0; index < 2; ++index) {
    CAnnotation* annotation = CDocument::GetPageAnnotation(page, index);
    ASSERT_NE(annotation, nullptr);
    EXPECT_EQ(annotation, object.GetAnnotation(index));
    EXPECT_EQ(annotation->GetPage(), &object);
    EXPECT_EQ(annotation->GetObject(), page["Annots"][index]);
  }
  EXPECT_EQ(page["Annots"].GetSize(), 2);
  EXPECT_EQ(page["Annots"][1].GetObjNumber(), 4);
  EXPECT_EQ(CDocument::GetPageAnnotation(page, 2), nullptr);
  EXPECT_EQ(CDocument::GetPageAnnotation(page, -1), nullptr);

  const CPage withoutAnnotations = document.GetPage(2);
  CPage_new& second = *document.GetPageOf(withoutAnnotations);
  EXPECT_EQ(second.GetAnnotationCount(), 0);
  second.SetModified();
  EXPECT_FALSE(second.Save().Has("Annots"));
}

TEST(Page, ForgetsADocumentThatReleasedIt) {
  CPdfBuilder pdf = OnePage();
  CFile file;
  ASSERT_TRUE(file.Parse(StreamOf(pdf.Build())));
  const CPage page(file.GetRoot()["Pages"]["Kids"][0]);
  {
    CDocument document(file);
    EXPECT_EQ(document.GetPage(1), page);
    document.ReleasePage(page);
  }
  EXPECT_FALSE(page.HasUserData());
  EXPECT_EQ(CDocument::GetPageAnnotationCount(page), 0);
}

// What each layer keeps with the dictionary is marked with its kind, so neither takes the other's for its own.
TEST(Page, SharesItsDictionaryWithAFontOfTheSameObject) {
  COpenDocument document(TreeOf("<</Kids[3 0 R]/Count 1>>", {"<</Type/Page/Parent 2 0 R/Resources<</Font<</F 3 0 R>>>>"
                                                             "/Annots[<</Subtype/Text/Rect[0 0 1 1]>>]>>"}));
  const CPage page = document.GetPage(1);
  CPage_new* object = document.GetPageOf(page);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetAnnotationCount(), 1);
  CResources resources(page.GetResources());
  CFont* font = resources.GetFont(&document, "F");
  EXPECT_EQ(CResources(page.GetResources()).GetFont(&document, "F"), font);
  EXPECT_EQ(document.GetPageOf(page), object);
  EXPECT_EQ(object->GetAnnotation(0)->GetPage(), object);
}

TEST(Page, TransformsRectanglesToTheDisplayAndBack) {
  const CRect rect(15, 25, 115, 65);
  const std::pair<int, CRect> cases[] = {
      {0, {10, 20, 110, 60}}, {90, {20, 490, 60, 590}}, {-180, {490, 740, 590, 780}}, {630, {740, 10, 780, 110}}};
  for (const auto& [rotation, displayed] : cases) {
    const double box[] = {5, 5, 605, 805};
    const CPage page(MakeDictionary({{"MediaBox", MakeRealArray(box)}, {"Rotate", MakeInteger(rotation)}}));
    EXPECT_EQ(TransformRect(page, rect, TPageSpace::Displayed), displayed);
    EXPECT_EQ(TransformRect(page, displayed, TPageSpace::Default), rect);
    EXPECT_FALSE(TransformRect(page, rect, TPageSpace::Displayed, {}, 45));
  }
}

}  // namespace
}  // namespace PDF
