// SPDX-License-Identifier: Apache-2.0
#include <optional>

#include "validator_fixture.h"

namespace PDF::Test {
namespace {

// Each structure starts at object 6. In `node`, @ stands for the next object.
struct CStructure {
  std::string name;
  CSample sample;
  std::string node;
  std::string doublingNode;
  // None where a loop is no fault.
  std::optional<CExpectedFinding> cycleFinding = CExpectedFinding{PDF_E_VALPROHIB, "<cyclic reference>"};
};

const std::vector<CStructure>& GetStructures() {
  static const std::vector<CStructure> structures = {
      // A reader runs an action of a chain once, however often the chain comes back to it.
      {"actions", {.catalog = "/OpenAction 6 0 R"}, "<</S/URI/Next @>>", "<</S/URI/Next[@ @]>>", std::nullopt},
      {"direct actions",
       {.catalog = "/OpenAction<</S/URI/Next 6 0 R>>"},
       "[<</S/URI/Next @>>]",
       "[<</S/URI/Next @>><</S/URI/Next @>>]",
       std::nullopt},
      {"contents",
       {.pageTree = "<</Type/Pages/Count 1/Kids[<</Type/Page/Parent 2 0 R/Contents 6 0 R>>]>>"},
       "[@]",
       "[@ @]"},
      {"fields", {.catalog = "/AcroForm<</Fields[6 0 R]>>"}, "<</Kids[@]>>", "<</Kids[@ @]>>"},
      {"direct fields", {.catalog = "/AcroForm<</Fields 6 0 R>>"}, "[<</Kids @>>]", "[<</Kids @>><</Kids @>>]"},
      {"outline children", {.catalog = "/Outlines<</First 6 0 R>>"}, "<</First @>>", "<</First @/Next @>>"},
      {"outline siblings", {.catalog = "/Outlines<</First 6 0 R>>"}, "<</Next @>>", "<</Next @>>"},
      {"embedded files", {.catalog = "/Names<</EmbeddedFiles 6 0 R>>"}, "<</Kids[@]>>", "<</Kids[@ @]>>"},
      {"layer order", {.catalog = "/OCProperties<</OCGs[]/D<</Name(d)/Order 6 0 R>>>>"}, "[@]", "[@ @]"},
      {"elements",
       {.catalog = "/StructTreeRoot<</K 6 0 R>>"},
       "<</K @>>",
       "<</K[@ @]>>",
       CExpectedFinding{PDF_E_KEYREQ, "key P "}},
      {"parent tree",
       {.catalog = "/StructTreeRoot<</ParentTree 6 0 R>>"},
       "<</Kids[@]>>",
       "<</Kids[@ @]>>",
       CExpectedFinding{PDF_E_VALPROHIB, "6 0 R"}},
      {"pages",
       {.pageTree = "<</Count 1/Kids[6 0 R]>>"},
       "<</Kids[@]>>",
       "<</Kids[@ @]>>",
       CExpectedFinding{PDF_E_PAGEKIDS}},
  };
  return structures;
}

// The last node leads to `end`.
CSample Chain(CSample sample, const std::string& node, int length, const std::string& end) {
  for (int i = 1; i <= length; ++i) {
    const std::string next = i < length ? std::to_string(6 + i) + " 0 R" : end;
    std::string& body = sample.objects.emplace_back();
    for (const char c : node) body += c == '@' ? next : std::string(1, c);
  }
  return sample;
}

TEST(HostileStructures, CyclesEnd) {
  for (const CStructure& structure : GetStructures()) {
    SCOPED_TRACE(structure.name);
    CValidation validation;
    const std::optional<CExpectedFinding>& finding = structure.cycleFinding;
    EXPECT_EQ(validation.Run(Chain(structure.sample, structure.node, 2, "6 0 R")), !finding);
    EXPECT_EQ(std::ranges::any_of(validation.Findings(),
                                  [&](const CErrorRecord* record) {
                                    return finding && record->code == finding->code &&
                                           ZEB::WideToAnsi(record->message).find(finding->text) != std::string::npos;
                                  }),
              finding.has_value());
    EXPECT_EQ(validation.handler.GetObserver(), nullptr);
  }
}

// Either would outlast the test or its stack.
TEST(HostileStructures, DoublingAndDepthEnd) {
  for (const CStructure& structure : GetStructures()) {
    SCOPED_TRACE(structure.name);
    CValidation doubling;
    ASSERT_TRUE(doubling.Open(Build(Chain(structure.sample, structure.doublingNode, 60, "null")), ePDFA2b));
    doubling.validator.Complete();

    // The chains of the others lack entries that their nodes require.
    CValidation deep;
    const bool conforms = deep.Run(Chain(structure.sample, structure.node, 20'000, "null"));
    EXPECT_EQ(conforms, structure.name.ends_with("actions") || structure.name == "embedded files");
  }
}

// Fields nest a level for each part of their names, and a tree deeper than other walks go is still checked: readers
// draw its widgets, and the conversion keeps it.
TEST(HostileStructures, AFieldTreeDeeperThanOtherWalksGoConforms) {
  for (const int depth : {600, 1100, 10'000}) {
    SCOPED_TRACE(depth);
    CSample sample = {.catalog = "/AcroForm<</Fields[6 0 R]>>"};
    for (int i = 0; i < depth; ++i) {
      const std::string parent = i == 0 ? "" : ZEB::FormatA("/Parent %d 0 R", 5 + i);
      const std::string kids = i + 1 == depth ? "" : ZEB::FormatA("/Kids[%d 0 R]", 7 + i);
      sample.objects.push_back("<</T(f)" + parent + kids + ">>");
    }
    CValidation validation;
    EXPECT_TRUE(validation.Run(sample));
    // The deepest field leads back to the top one.
    sample.objects.back() = ZEB::FormatA("<</T(f)/Parent %d 0 R/Kids[6 0 R]>>", 4 + depth);
    CValidation loop;
    EXPECT_FALSE(loop.Run(sample));
  }
}

// An outline, a structure tree, a number tree or a name tree as deep as its file has objects is checked whole, and a
// loop at its bottom is still found, as it is near the top.
TEST(HostileStructures, TreesDeeperThanOtherWalksGoAreCheckedWhole) {
  struct {
    const char* name;
    const char* catalog;
    // Of the node at `level`, counted from its root at 0, whose parent and child are `parent` and `child`.
    std::string (*node)(int level, int depth, const std::string& parent, const std::string& child);
    // A part of the finding of the loop; none where a loop is no fault.
    const char* loopFinding;
  } const trees[] = {
      {"outline", "/Outlines 6 0 R",
       [](int level, int depth, const std::string& parent, const std::string& child) {
         if (level == 0)
           return ZEB::FormatA("<</Type/Outlines/Count %d/First %s/Last %s>>", depth, child.c_str(), child.c_str());
         const std::string children =
             child.empty() ? ""
                           : ZEB::FormatA("/Count %d/First %s/Last %s", depth - level, child.c_str(), child.c_str());
         return "<</Title(t)/Parent " + parent + children + ">>";
       },
       "<cyclic reference>"},
      {"structure tree", "/MarkInfo<</Marked true>>/StructTreeRoot 6 0 R",
       [](int level, int, const std::string& parent, const std::string& child) {
         if (level == 0) return "<</Type/StructTreeRoot/K " + child + ">>";
         return "<</Type/StructElem/S/" + std::string(child.empty() ? "P" : "Div") + "/P " + parent +
                (child.empty() ? "" : "/K " + child) + ">>";
       },
       nullptr},
      {"number tree", "/MarkInfo<</Marked true>>/StructTreeRoot<</Type/StructTreeRoot/ParentTree 6 0 R>>",
       [](int level, int, const std::string&, const std::string& child) {
         const std::string limits = level == 0 ? "" : "/Limits[0 0]";
         return "<<" + limits + (child.empty() ? "/Nums[0<<>>]" : "/Kids[" + child + "]") + ">>";
       },
       "The key Kids has a value 7 0 R"},
      {"embedded files", "/Names<</EmbeddedFiles 6 0 R>>",
       [](int level, int, const std::string&, const std::string& child) {
         const std::string limits = level == 0 ? "" : "/Limits[(a)(a)]";
         return "<<" + limits + (child.empty() ? "/Names[]" : "/Kids[" + child + "]") + ">>";
       },
       "<cyclic reference>"},
  };
  for (const auto& tree : trees) {
    for (const int depth : {257, 10'000}) {
      SCOPED_TRACE(ZEB::FormatA("%s of %d levels", tree.name, depth));
      CSample sample = {.catalog = tree.catalog};
      const auto reference = [](int level) { return ZEB::FormatA("%d 0 R", 6 + level); };
      for (int level = 0; level <= depth; ++level) {
        sample.objects.push_back(
            tree.node(level, depth, level > 0 ? reference(level - 1) : "", level < depth ? reference(level + 1) : ""));
      }
      CValidation whole;
      EXPECT_TRUE(whole.Run(sample));
      EXPECT_TRUE(whole.Findings().empty());

      // The deepest node leads back to the one below the root.
      sample.objects.back() = tree.node(depth, depth, reference(depth - 1), reference(1));
      CValidation loop;
      EXPECT_EQ(loop.Run(sample), !tree.loopFinding);
      if (tree.loopFinding) {
        EXPECT_TRUE(std::ranges::any_of(loop.Findings(), [&](const CErrorRecord* record) {
          return ZEB::WideToAnsi(record->message).find(tree.loopFinding) != std::string::npos;
        }));
      }
    }
  }
}

// A tree that chains its pages, each node holding a page and the node of the rest, is as deep as the document is long;
// each page is checked with the whole depth of the walks of its content, as readers show it, and the conversion keeps
// it.
TEST(HostileStructures, APageTreeDeeperThanOtherWalksGoConforms) {
  constexpr int kDepth = 600;
  CSample sample = {.pageTree = ZEB::FormatA("<</Type/Pages/Count %d/Kids[5 0 R 6 0 R]>>", kDepth + 1)};
  for (int i = 0; i < kDepth; ++i) {
    const int node = 6 + 2 * i;
    const std::string parent = i == 0 ? "2 0 R" : ZEB::FormatA("%d 0 R", node - 2);
    const std::string rest = i + 1 == kDepth ? "" : ZEB::FormatA(" %d 0 R", node + 2);
    sample.objects.push_back(ZEB::FormatA("<</Type/Pages/Parent %s/Count %d/Kids[%d 0 R%s]>>", parent.c_str(),
                                          kDepth - i, node + 1, rest.c_str()));
    sample.objects.push_back(ZEB::FormatA("<</Type/Page/Parent %d 0 R/MediaBox[0 0 10 10]/Resources<<>>>>", node));
  }
  CValidation validation;
  EXPECT_TRUE(validation.Run(sample));
  // The last page is checked as the others are: it paints in a device colour without an output intent.
  const int lastNode = 4 + 2 * kDepth;
  sample.objects.back() = ZEB::FormatA("<</Type/Page/Parent %d 0 R/MediaBox[0 0 10 10]/Resources<<>>/Contents %d 0 R>>",
                                       lastNode, 6 + 2 * kDepth);
  sample.objects.push_back(Stream("", "0 0 1 rg 0 0 5 5 re f"));
  CValidation deviceColour;
  EXPECT_FALSE(deviceColour.Run(sample));
}

TEST(HostileStructures, MarksStayWithinTheFile) {
  CValidation validation;
  ASSERT_TRUE(validation.Open(Build({}), ePDFA2b));
  validation.validator.MarkObject(2'000'000'000, TObjectMark::Examined);
  EXPECT_FALSE(validation.validator.TestObjectFlags(2'000'000'000, TObjectMark::Examined));
}

// A thumbnail's colour spaces go without the rule on device colour, and so without the mark that a space has been
// checked. Each space below refers to the next one twice.
TEST(HostileStructures, ColorSpacesOfAThumbnailAreCheckedOnce) {
  constexpr int kDepth = 30;
  // 6 the thumbnail, 7 and 8 tint transforms, the colour spaces from 9 on.
  CSample sample = {.page = "/Thumb 6 0 R",
                    .objects = {Stream("/Width 1/Height 1/BitsPerComponent 8/ColorSpace 9 0 R", std::string(2, '\0')),
                                Stream("/FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1]", "{}"),
                                Stream("/FunctionType 4/Domain[0 1]/Range[0 1 0 1]", "{}")}};
  for (int i = 0; i < kDepth; ++i) {
    const std::string next = std::to_string(10 + i) + " 0 R";
    sample.objects.push_back("[/DeviceN[/a/b]" + next + " 7 0 R<</Colorants<</a[/Separation/a " + next +
                             " 8 0 R]>>>>]");
  }
  sample.objects.push_back("[/DeviceN[/a/b]/DeviceGray 7 0 R]");
  CValidation validation;
  EXPECT_FALSE(validation.Run(sample));
  const std::vector<const CErrorRecord*> findings = validation.Findings();
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings[0]->code, PDF_E_KEYREQ);
  EXPECT_EQ(findings[0]->count, kDepth + 1);
}

}  // namespace
}  // namespace PDF::Test
