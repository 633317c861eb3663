// SPDX-License-Identifier: Apache-2.0
#include "validator/structure_types.h"
#include "validator_fixture.h"

namespace PDF::Test {
namespace {

using enum TIssue;

// The root is object 6, its one element 7.
CSample Tagged(const std::string& element, TPDFCompliance compliance = ePDFA2a, const std::string& root = {}) {
  // The element gets no P of its own, so callers have to pass it in `element`, mostly as /P 6 0 R.
  // `root` adds entries to the tree root, such as a RoleMap or a ParentTree. As the catalog
  // already names a StructTreeRoot, Build does not add its empty one.
  return {.compliance = compliance,
          .catalog = "/StructTreeRoot 6 0 R",
          .objects = {"<</Type/StructTreeRoot/K 7 0 R" + root + ">>", "<</Type/StructElem" + element + ">>"}};
}

TEST(StructureRules, Elements) {
  const std::string child = "/P 6 0 R";
  // A type is followed through the RoleMap step by step: A to B to H1 ends at a standard type and
  // passes, A to B to A never does. From part 2 on, a standard type that is mapped must also
  // arrive at another one: P to Foo to H1 passes, P to Foo and P to Foo to P do not. Foo to P
  // passes even if P is mapped back to Foo. In part 1 the mapping of P is not held against it.
  ExpectCases({
      {"type of PDF 1.5", Tagged(child + "/S/THead")},
      {"type of PDF 1.5 in part 1", Tagged(child + "/S/THead", ePDFA1a), {{PDF_W_VALREQ, "S is THead"}}, Structure},
      {"mapped", Tagged(child + "/S/A", ePDFA2a, "/RoleMap<</B/H1/A/B>>")},
      {"mapped in a circle",
       Tagged(child + "/S/A", ePDFA1a, "/RoleMap<</A/B/B/A>>"),
       {{PDF_W_VALREQ, "a standard type"}},
       Structure},
      {"standard type mapped nowhere standard",
       Tagged(child + "/S/P", ePDFA2a, "/RoleMap<</P/Foo>>"),
       {{PDF_W_VALREQ, "S is P"}},
       Structure},
      {"standard type mapped nowhere standard in part 1", Tagged(child + "/S/P", ePDFA1a, "/RoleMap<</P/Foo>>")},
      {"standard type mapped to another", Tagged(child + "/S/P", ePDFA2a, "/RoleMap<</P/Foo/Foo/H1>>")},
      {"standard type mapped back to itself",
       Tagged(child + "/S/P", ePDFA2a, "/RoleMap<</Foo/P/P/Foo>>"),
       {{PDF_W_VALREQ, "S is P"}},
       Structure},
      {"own type mapped to a standard type that is mapped back",
       Tagged(child + "/S/Foo", ePDFA2a, "/RoleMap<</Foo/P/P/Foo>>")},
      {"no Type",
       {.compliance = ePDFA1a,
        .catalog = "/StructTreeRoot 6 0 R",
        .objects = {"<</Type/StructTreeRoot/K<</S/P/P 6 0 R>>>>"}}},
      {"own type at level b", Tagged(child + "/S/A", ePDFA2b)},
      {"wrong parent", Tagged("/S/P/P 5 0 R"), {{PDF_E_VALREQ, "P is 5 0 R but must be 6 0 R"}}, Structure},
      {"no parent", Tagged("/S/P"), {{PDF_E_KEYREQ, "key P "}}, Structure},
      {"no page", Tagged(child + "/S/P/Pg 2 0 R"), {{PDF_E_VALTYPE, "type page"}}, Structure},
      {"children",
       Tagged(child + "/S/P/K[0(x)<</Type/Other>><</Type/MCR/MCID 0>>]"),
       {{PDF_E_VALTYPE, "dictionary of integer"}, {PDF_E_VALREQ, "is Other"}, {PDF_E_KEYREQ, "Pg"}},
       Structure},
  });
  // The lookup minds the case of letters and answers null for a name it does not know.
  EXPECT_EQ(FindStandardStructureType("TFoot")->replacement, "TR");
  EXPECT_EQ(FindStandardStructureType("Tfoot"), nullptr);
}

TEST(StructureRules, Languages) {
  const std::vector<CExpectedFinding> invalid = {{PDF_W_VALREQ, "a language identifier"}};
  // Digits may stand in the later parts of a tag from part 2 on, but not in its first part, and
  // nowhere in part 1. A part of nine letters is too long and an empty one, as in en-, is refused,
  // while a wholly empty string passes. Level b does not look at the tag, so en_US goes through.
  ExpectCases({
      {"unknown", {.compliance = ePDFA1a, .catalog = "/Lang()"}},
      {"digits", {.compliance = ePDFA2a, .catalog = "/Lang(de-CH-1901)"}},
      {"digits in part 1", {.compliance = ePDFA1a, .catalog = "/Lang(de-1901)"}, invalid, Structure},
      {"digits first", {.compliance = ePDFA2a, .catalog = "/Lang(12-BE)"}, invalid, Structure},
      {"ending in a zero", {.compliance = ePDFA2a, .catalog = "/Lang<454E2D555300>"}, invalid, Structure},
      {"a zero in UTF-16", {.compliance = ePDFA2a, .catalog = "/Lang<FEFF0045004E0000>"}, invalid, Structure},
      {"level b", {.catalog = "/Lang(en_US)"}},
      {"element", Tagged("/S/P/P 6 0 R/Lang(en-)"), invalid, Structure},
      {"content", {.compliance = ePDFA2a, .content = "/Span<</Lang(ninechars)>>BDC EMC"}, invalid, Structure},
      {"point", {.compliance = ePDFA2a, .content = "/Span<</Lang(ninechars)>>DP"}, invalid, Structure},
  });
}

TEST(StructureRules, NumberTrees) {
  const auto withTree = [](const std::string& tree) { return Tagged("/S/P/P 6 0 R", ePDFA2b, "/ParentTree" + tree); };
  // Limits must repeat the least and the greatest key of the node: Nums[0[]1[]] calls for [0 1],
  // so [0 2] is wrong in its second number. A kid needs Limits even if its Nums is empty, the root
  // does not. These findings count as PdfReference, not as Structure.
  ExpectCases({
      {"sound", withTree("<</Kids[<</Limits[0 1]/Nums[0[]1[]]>>]>>")},
      {"limits",
       withTree("<</Kids[<</Limits[0 2]/Nums[0[]1[]]>>]>>"),
       {{PDF_E_VALREQ, "Limits[1] is 2 but must be 1"}},
       PdfReference},
      {"no limits", withTree("<</Kids[<</Nums[]>>]>>"), {{PDF_E_KEYREQ, "Limits"}}, PdfReference},
      {"key", withTree("<</Nums[(x)[]]>>"), {{PDF_E_VALTYPE, "Nums[0] must be of type integer"}}, PdfReference},
      {"kids and leaves", withTree("<</Kids[]/Nums[]>>"), {{PDF_W_KEYPROHIB, "Nums"}}, PdfReference},
  });
}

TEST(StructureRules, NameTrees) {
  CValidation validation;
  // Open without Complete, so that the tree is checked by the direct call below and not by a full
  // run.
  ASSERT_TRUE(validation.Open(Build({.objects = {"<</Kids[<</Names[(a)1 2 3]>>6 0 R]>>"}}), ePDFA2b));
  const CObjectPtr root = validation.document.GetFile()->GetObject(6);
  EXPECT_FALSE(validation.validator.OnNameTree(root, root));
  // Names holds pairs, so index 2 is the second key, and it is an integer. The same kid has no
  // Limits. The other kid, 6 0 R, is the root itself, and must be reported instead of being
  // descended into again.
  ExpectFindings(
      validation,
      {{PDF_E_VALTYPE, "Names[2] must be of type string"}, {PDF_E_KEYREQ, "Limits"}, {PDF_E_VALPROHIB, "value 6 0 R"}});
}

// Builds the circle that the checks walk: StructParents 0 of the page selects entry 0 of the
// ParentTree, the MCID is the index into that array, and the element found there must list the
// MCID in its K. `children` replaces the K and `entry` the value in the ParentTree, so that a test
// can break one link at a time.
CSample WithContent(std::string content, const std::string& children = "0", const std::string& entry = "[7 0 R]") {
  CSample sample = Tagged("/S/P/P 6 0 R/Pg 5 0 R/K " + children, ePDFA2b, "/ParentTree<</Nums[0 " + entry + "]>>");
  sample.page = "/StructParents 0";
  sample.content = std::move(content);
  return sample;
}

TEST(StructureRules, ContentLeadsBackToItsElement) {
  const std::string marked = "/P<</MCID 0>>BDC EMC";
  // Raised along with the others where none of the page's marked content can be traced to an
  // element, which leaves its StructParents without use.
  const CExpectedFinding unused = {SVAL_W_VALREQ, "StructParents is present"};
  const auto converting = [](std::string name, CSample sample, const std::vector<CExpectedFinding>& findings = {},
                             TIssues issues = Structure) {
    // ExpectCases compares the categories exactly, so a case without findings must not expect any
    // category, whatever the default says.
    return CRuleCase{std::move(name), std::move(sample), findings, findings.empty() ? TIssues() : issues,
                     TMode::Conversion};
  };
  // In "in another stream" the reference names stream 3, so it does not claim the MCID 0 of the
  // page. "beyond the array" asks for index 5 of an array of one; MCID 0 still finds its element
  // there, hence no second finding. "no element" leads to the page object. The last case repeats
  // "not listed" in validation mode, where it raises nothing.
  ExpectCases({
      converting("integer", WithContent(marked)),
      converting("reference", WithContent(marked, "<</Type/MCR/MCID 0>>")),
      converting("among many", WithContent(marked, "[9 8 7 6 5 4 3 2 1 0]")),
      converting("in another stream", WithContent(marked, "<</Type/MCR/MCID 0/Stm 3 0 R>>"), {{SVAL_W_NOMCR}, unused}),
      converting("not listed", WithContent(marked, "1"), {{SVAL_W_NOMCR, "MCID 0"}, unused}),
      converting("beyond the array", WithContent(marked + "/P<</MCID 5>>BDC EMC"), {{SVAL_W_INVMCID, "5"}}),
      converting("no element", WithContent(marked, "0", "[5 0 R]"), {{SVAL_W_NOTINSTRUCTTREE}, unused}),
      converting("no array", WithContent(marked, "0", "7 0 R"), {{SVAL_E_VALTYPE, "0 in ParentTree"}}),
      converting("left open", {.content = "/P BMC"}, {{SVAL_E_OPERATOR}}, PdfReference),
      converting("not opened", {.content = "EMC"}, {{SVAL_E_MCSTACK}}, PdfReference),
      converting("untagged", {.compliance = ePDFA2a}, {{SVAL_W_NOTMARKED}}),
      {"only for the converter", WithContent(marked, "1")},
  });
}

// Content without StructParents has no ParentTree entry: its marked content is tagged when an element of the tree lists
// it with the page, and with the stream for that of a form. Object 8 is a second page, 9 a form that the page draws,
// 10 an annotation of the page and 11 its appearance.
TEST(StructureRules, ContentWithoutStructParentsIsClaimedByItsElement) {
  const std::string form = Stream("/Subtype/Form/BBox[0 0 9 9]", "/P<</MCID 0>>BDC EMC");
  // The MCID alone does not decide, as page, form and appearance each use 0. The Pg of a reference
  // goes before that of its element: with Pg 5 on the element and Pg 8 on the reference, page 5 is
  // not claimed. Stm must name the very stream, and StmOwn, if given, the annotation that owns the
  // appearance.
  const struct {
    std::string name;
    std::string element;
    std::string content;
    // Empty also means that the one finding SVAL_W_NOTMARKED is expected.
    TDocumentFlags flags;
  } cases[] = {
      {"integer", "/Pg 5 0 R/K 0", "/P<</MCID 0>>BDC EMC", TDocumentFlag::MarkedContentSeen},
      {"among others", "/Pg 5 0 R/K[3 0 1]", "/P<</MCID 0>>BDC EMC", TDocumentFlag::MarkedContentSeen},
      {"reference", "/Pg 5 0 R/K<</Type/MCR/MCID 0>>", "/P<</MCID 0>>BDC EMC", TDocumentFlag::MarkedContentSeen},
      {"reference with its page", "/K<</Type/MCR/Pg 5 0 R/MCID 0>>", "/P<</MCID 0>>BDC EMC",
       TDocumentFlag::MarkedContentSeen},
      {"another identifier", "/Pg 5 0 R/K 1", "/P<</MCID 0>>BDC EMC", {}},
      {"another page", "/Pg 8 0 R/K 0", "/P<</MCID 0>>BDC EMC", {}},
      {"reference to another page", "/Pg 5 0 R/K<</Type/MCR/Pg 8 0 R/MCID 0>>", "/P<</MCID 0>>BDC EMC", {}},
      {"form", "/Pg 5 0 R/K<</Type/MCR/MCID 0/Stm 9 0 R>>", "/F Do", TDocumentFlag::MarkedContentSeen},
      {"form claimed as page content", "/Pg 5 0 R/K 0", "/F Do", {}},
      {"page content claimed in the form", "/Pg 5 0 R/K<</Type/MCR/MCID 0/Stm 9 0 R>>", "/P<</MCID 0>>BDC EMC", {}},
      {"form claimed by a reference to the page", "/Pg 5 0 R/K<</Type/MCR/MCID 0>>", "/F Do", {}},
      {"no page", "/K 0", "/P<</MCID 0>>BDC EMC", {}},
      {"appearance of its owner", "/Pg 5 0 R/K<</Type/MCR/MCID 0/Stm 11 0 R/StmOwn 10 0 R>>", "",
       TDocumentFlag::MarkedContentSeen},
      {"appearance of any owner", "/Pg 5 0 R/K<</Type/MCR/MCID 0/Stm 11 0 R>>", "", TDocumentFlag::MarkedContentSeen},
      {"appearance of another owner", "/Pg 5 0 R/K<</Type/MCR/MCID 0/Stm 11 0 R/StmOwn 8 0 R>>", "", {}},
  };
  for (const auto& [name, element, content, flags] : cases) {
    SCOPED_TRACE(name);
    CSample sample = Tagged("/S/P/P 6 0 R" + element, ePDFA2a, "/ParentTree<</Nums[]>>/ParentTreeNextKey 0");
    sample.content = content;
    sample.resources = "/XObject<</F 9 0 R>>";
    // The cases refer to these objects by number, so the order of the calls must stay: Tagged has
    // filled 6 and 7, and the four that follow become 8 to 11.
    sample.objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<<>>>>");
    sample.objects.push_back(form);
    sample.objects.push_back("<</Type/Annot/Subtype/Square/F 4/Rect[0 0 9 9]/P 5 0 R/AP<</N 11 0 R>>>>");
    sample.objects.push_back(form);
    sample.page = "/Annots[10 0 R]";
    // Takes the place of object 2, as the usual page tree knows nothing of object 8.
    sample.pageTree = "<</Type/Pages/Kids[5 0 R 8 0 R]/Count 2>>";
    CValidation validation;
    validation.validator.SetConverterMode(true);
    validation.Run(sample);
    ExpectFindings(validation, flags.IsEmpty() ? std::vector<CExpectedFinding>{{SVAL_W_NOTMARKED}}
                                               : std::vector<CExpectedFinding>{});
    EXPECT_EQ(validation.validator.GetResults().documentFlags, flags);
  }
}

TEST(StructureRules, AnnotationLeadsBackToItsElement) {
  for (const bool isListed : {true, false}) {
    // An annotation is a single thing, so its ParentTree entry is the element itself and not an
    // array as for a page.
    CSample sample = WithContent("", isListed ? "<</Type/OBJR/Obj 8 0 R>>" : "0", "7 0 R");
    // Also drops the StructParents 0 that WithContent has set, so that key 0 belongs to the
    // annotation alone.
    sample.page = "/Annots[8 0 R]";
    sample.objects.push_back("<</Subtype/Link/F 4/Rect[0 0 1 1]/StructParent 0>>");
    CValidation validation;
    validation.validator.SetConverterMode(true);
    // Holds for the unlisted annotation too: its finding is recorded, but does not cost the file
    // its conformance.
    EXPECT_TRUE(validation.Run(sample));
    EXPECT_EQ(validation.validator.HasFindings(), !isListed);
    EXPECT_EQ(validation.validator.GetResults().documentFlags,
              isListed ? TDocumentFlag::MarkedContentSeen : TDocumentFlag::StructureProblem);
  }
}

TEST(ContentRules, Frame) {
  const auto nested = [](int depth) {
    CSample sample;
    // Wraps from the inside outward: a depth of 2 gives two BMC followed by two EMC.
    for (int i = 0; i < depth; ++i) sample.content = "/P BMC " + sample.content + "EMC ";
    return sample;
  };
  const auto withContents = [](const std::string& contents) {
    // The page is object 6 here, and the page tree is replaced to lead to it instead of object 5.
    // The q in stream 7 is closed by the Q in stream 8, so the two balance only if read as one
    // content.
    return CSample{.objects = {"<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9]/Resources<<>>/Contents" + contents + ">>",
                               Stream("", "q % comment\n"), Stream("", "Q")},
                   .pageTree = "<</Type/Pages/Count 1/Kids[6 0 R]>>"};
  };
  // The limit lies between 49 and 50 open sequences. An array within Contents is accepted as long
  // as it leads to streams; a plain dictionary is not.
  ExpectCases({
      {"49 levels", nested(49)},
      {"50 levels", nested(50), {{PDF_E_MCSTACK}}, PdfReference, TMode::Conversion},
      {"parts", withContents("[7 0 R[8 0 R]]"), {}, {}, TMode::Conversion},
      {"no stream", withContents("[<<>>]"), {{PDF_E_VALTYPE, "Contents must be of type stream"}}, PdfReference},
      {"files at a point",
       {.compliance = ePDFA3b, .resources = "/Properties<</F[<</Type/Filespec>>]>>", .content = "/AF /F DP"},
       {{PDF_W_VALPROHIB, "AF"}},
       PdfReference},
  });
}

}  // namespace
}  // namespace PDF::Test
