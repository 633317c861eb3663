// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include "converter/graphics_fixture.h"

namespace PDF {
namespace {

using Support::CPdfBuilder;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using enum TConversionResult;

CPdfBuilder PageWithAnnotation(std::string_view entries, std::string_view rect = "[20 20 120 60]") {
  CPdfBuilder pdf;
  pdf.AddPage("", "",
              "/Annots[" + pdf.Add("<</Type/Annot/F 4/Rect" + std::string(rect) + std::string(entries) + ">>") + "]");
  return pdf;
}

bool HasInk(const Support::PageImage& page) { return page.samples.find_first_not_of('\xFF') != std::string::npos; }

// A GoTo action in a chain stays an action: a destination in its place would be no action at all.
TEST(ActionRules, ChainedScriptsGoAndNavigationStays) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage page(PageWithAnnotation("/Subtype/Link/A<</S/URI/URI(http://a.example)/Next[<</S/JavaScript/"
                                                 "JS(evil)>><</S/Launch/F(sh)>><</S/Named/N/NextPage>>"
                                                 "<</S/GoTo/D[0/Fit]>>]>>"),
                              target);
    EXPECT_EQ(page.Result(), Success);
    EXPECT_THAT(Support::DumpObjects(page.Bytes()), AllOf(HasSubstr("a.example"), HasSubstr("/NextPage"),
                                                          Not(HasSubstr("evil")), Not(HasSubstr("/Launch"))));
    const CObjectPtr next = page.Annotation()["A"]["Next"];
    ASSERT_EQ(next.GetSize(), 3) << target;
    EXPECT_TRUE(next[2]["S"].EqualsName("GoTo"));
    EXPECT_TRUE(next[2]["D"].IsArray());
  }
}

TEST(ActionRules, ALaunchActionThatBecomesALinkToAFileIsReported) {
  const CConvertedPage page(PageWithAnnotation("/Subtype/Link/A<</S/Launch/F(/usr/bin/id)>>"));
  EXPECT_EQ(page.Result(), Success);
  EXPECT_TRUE(page.Annotation()["A"]["S"].EqualsName("URI"));
  EXPECT_EQ(page.Annotation()["A"]["URI"].GetStringValue(), "file:///usr/bin/id");
  EXPECT_TRUE(page.Logged("Remove Launch action."));
  EXPECT_EQ(page.Categories() & ePDFConversionErrorActionRemoved, ePDFConversionErrorActionRemoved);
}

// What each kind of action becomes under the annotation's A: its type and URI, or nothing ("-"), and the event.
TEST(ActionRules, EachActionIsKeptTurnedIntoALinkOrRemoved) {
  struct Case {
    std::string_view action;
    std::string_view type;
    std::string_view uri;
    std::string_view event;
  } const cases[] = {
      {"/S/Launch/F(report.pdf)", "URI", "report.pdf", "Remove Launch action."},
      {"/S/Launch/F(/docs/a.pdf)", "URI", "file:///docs/a.pdf", "Remove Launch action."},
      {"/S/Launch/F(SETUP.EXE)", "-", "", "Remove Launch action."},
      {"/S/Launch/F(a.bat)", "-", "", "Remove Launch action."},
      {"/S/Launch/F(.exe)", "URI", ".exe", "Remove Launch action."},
      // A percent sign in a file name is the character, also where an escape could begin, as are "?" and "#".
      {"/S/Launch/F(a%41%4g.pdf)", "URI", "a%2541%254g.pdf", "Remove Launch action."},
      {"/S/Launch/F(/d/100%41.pdf)", "URI", "file:///d/100%2541.pdf", "Remove Launch action."},
      {"/S/Launch/F(/d/a?b#2.pdf)", "URI", "file:///d/a%3fb%232.pdf", "Remove Launch action."},
      {"/S/Launch/F(C:/d/a%41#2.pdf)", "URI", "C:/d/a%2541%232.pdf", "Remove Launch action."},
      // A web address that a program was to open stays one.
      {"/S/Launch/F(http://a.example/a%20b?q=1#f)", "URI", "http://a.example/a%20b?q=1#f", "Remove Launch action."},
      {"/S/JavaScript/JS(app.launchURL\\('http://a.example/x', true\\);)", "URI", "http://a.example/x", ""},
      {"/S/JavaScript/JS( app.launchURL\\(\"http://a.example/x\"\\)\n)", "URI", "http://a.example/x", ""},
      // The link opens the address, but what else the script did is lost.
      {"/S/JavaScript/JS(app.launchURL\\('http://a.example/x'\\); this.print\\(\\);)", "URI", "http://a.example/x",
       "Remove JavaScript action."},
      {"/S/JavaScript/JS(app.launchURL\\('http://a.example/x'\\);\\rapp.alert\\(1\\);)", "URI", "http://a.example/x",
       "Remove JavaScript action."},
      // An address in UTF-8 is what the script opens, though the script reads it as other characters.
      {"/S/JavaScript/JS(app.launchURL\\('http://a.example/\\303\\251'\\);)", "URI", "http://a.example/%c3%a9", ""},
      {"/S/JavaScript/JS(app.alert\\(1\\);)", "-", "", "Remove JavaScript action."},
      {"/S/URI/URI(http://a.example/a b%20c)", "URI", "http://a.example/a b%20c", ""},
      {"/S/URI/URI(http://a.example/%zz)", "URI", "http://a.example/%25zz", ""},
      // An escape keeps its meaning beside a stray percent sign, which alone is escaped.
      {"/S/URI/URI(http://a.example/%41%4g?q=5%)", "URI", "http://a.example/%41%254g?q=5%25", ""},
      {"/S/URI/URI(http://a.example/%e9%2)", "URI", "http://a.example/%e9%252", ""},
      {"/S/URI/URI<FEFF006100E9>", "URI", "a%c3%a9", ""},
      {"/S/URI/URI()", "-", "", "Remove URI action."},
      // A zero byte does not end the address; trailing ones are no part of it.
      {"/S/URI/URI(http://a.example/a\\000b?q=1)", "URI", "http://a.example/a%00b?q=1", ""},
      {"/S/URI/URI<FEFF0061000000620000>", "URI", "a%00b", ""},
      {"/S/Named/N/NextPage", "Named", "", ""},
      // ISO 19005-1, 6.6.1, forbids a script in a chain as anywhere else.
      {"/S/Named/N/NextPage/Next<</S/JavaScript/JS(app.alert\\(1\\);)>>", "Named", "", "Remove JavaScript action."},
      {"/S/Named/N/Print", "-", "", "Remove named action Print."},
      {"/S/SetOCGState/State[]", "-", "", "Remove SetOCGState action."},
      {"/S/GoToR/D[0/Fit]/F(other.pdf)", "GoToR", "", ""},
      {"/S/GoToR/D[0/Fit]", "-", "", ""},
      {"/S/GoToR/D[-1/Fit]/F(other.pdf)", "-", "", "Remove GoToR action."},
      {"/S/GoToR/D[-1/Fit]/F 5", "-", "", ""},
      {"/S/GoToE/D[-1/Fit]/T<</R/C/N(a.pdf)>>", "-", "", "Remove GoToE action."},
      {"/S/GoToE/D[0/Fit]", "-", "", ""},
      {"/D[0/Fit]", "-", "", ""},
  };
  for (const Case& test : cases) {
    const CConvertedPage page(PageWithAnnotation("/Subtype/Link/A<<" + std::string(test.action) + ">>"));
    const CObjectPtr action = page.Annotation()["A"];
    if (test.type == "-") {
      EXPECT_FALSE(page.Annotation().Has("A")) << test.action;
    } else {
      EXPECT_TRUE(action["S"].EqualsName(test.type)) << test.action;
      EXPECT_EQ(action["URI"].GetStringValue(), test.uri) << test.action;
    }
    if (test.event.empty()) {
      EXPECT_FALSE(page.Logged("action")) << test.action << page.Log();
    } else {
      EXPECT_TRUE(page.Logged(test.event)) << test.action << page.Log();
    }
  }
}

// The page of another file is a number; one beyond the integers is held to the last of them, not wrapped round to
// another page.
TEST(ActionRules, APageOfAnotherFileKeepsItsNumberWithinTheIntegers) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"5000000000", 2147483647}, {"4294967297", 2147483647}, {"2.7", 2}, {"3", 3}};
  for (const auto& [number, page] : cases) {
    const CConvertedPage converted(
        PageWithAnnotation("/Subtype/Link/A<</S/GoToR/F(other.pdf)/D[" + std::string(number) + "/Fit]>>"));
    EXPECT_TRUE(converted.Succeeded()) << number;
    EXPECT_EQ(converted.Annotation()["A"]["D"][0].GetIntegerValue(-1), page) << number;
  }
}

// A page of this file given by its index is held to the pages there are, also where the index lies beyond the 32-bit
// integers, rather than wrapped round to another page.
TEST(ActionRules, APageIndexBeyondTheIntegersGoesToTheFirstOrLastPage) {
  const std::pair<std::string_view, int> cases[] = {{"4294967297", 3}, {"2147483648", 3}, {"-4294967295", 1},
                                                    {"-1", 1},         {"1", 2},          {"7", 3}};
  for (const auto& [index, number] : cases) {
    CPdfBuilder pdf;
    pdf.AddPage("", "", "/Annots[<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]/Dest[" + std::string(index) + "/Fit]>>]");
    pdf.AddPage();
    pdf.AddPage();
    const CConvertedPage converted(pdf);
    EXPECT_TRUE(converted.Succeeded()) << index;
    EXPECT_EQ(converted.Annotation()["Dest"][0], converted.Page(number)) << index;
  }
}

// PDF/A-1 allows a string 65,535 bytes and the later parts 32,767 (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13). An
// address that takes more once it is escaped cannot be written, and no shorter one leads to the same place: the action
// goes, and that is reported, rather than the output failing its analysis.
TEST(ActionRules, AnAddressLongerThanAStringMayHoldIsRemovedAndReported) {
  const std::string start = "http://a.example/";
  const auto address = [&](size_t length) { return start + std::string(length - start.size(), 'a'); };
  std::string accented;
  for (int i = 0; i < 11000; ++i) accented += "\xC3\xA9";
  const struct {
    std::string uri;
    TPDFCompliance target;
    bool isKept;
  } cases[] = {
      {address(32767), ePDFA2b, true},
      {address(32768), ePDFA2b, false},
      {address(65535), ePDFA1b, true},
      {address(65536), ePDFA1b, false},
      // Each letter is written as the six bytes %c3%a9.
      {start + accented, ePDFA2b, false},
  };
  for (const auto& [uri, target, isKept] : cases) {
    SCOPED_TRACE(std::to_string(uri.size()) + " " + std::to_string(target));
    const CConvertedPage page(PageWithAnnotation("/Subtype/Link/A<</S/URI/URI(" + uri + ")>>"), target);
    EXPECT_EQ(page.Result(), Success) << page.Log();
    EXPECT_EQ(page.Annotation().Has("A"), isKept);
    EXPECT_EQ(page.Logged("Remove URI action."), !isKept);
    EXPECT_EQ((page.Categories() & ePDFConversionErrorActionRemoved) != 0, !isKept);
  }
}

// A file named by a string longer than the output allows cannot be named by a shorter one: the action goes, and that
// is reported, whether the name stands alone or in a file specification.
TEST(ActionRules, AFileNameLongerThanAStringMayHoldRemovesTheActionAndIsReported) {
  const auto name = [](size_t length) { return "(" + std::string(length - 4, 'a') + ".pdf)"; };
  const struct {
    std::string action;
    TPDFCompliance target;
    bool isKept;
  } cases[] = {
      {"/S/GoToR/D[0/Fit]/F" + name(32767), ePDFA2b, true},
      {"/S/GoToR/D[0/Fit]/F" + name(32768), ePDFA2b, false},
      {"/S/GoToR/D[0/Fit]/F" + name(40000), ePDFA1b, true},
      {"/S/GoToR/D[0/Fit]/F" + name(65536), ePDFA1b, false},
      {"/S/GoToR/D[0/Fit]/F<</Type/Filespec/F(a.pdf)/UF" + name(32768) + ">>", ePDFA2b, false},
      {"/S/Thread/D 0/F<</Type/Filespec/F" + name(32768) + ">>", ePDFA2b, false},
  };
  for (const auto& [action, target, isKept] : cases) {
    SCOPED_TRACE(action.substr(0, 40) + " " + std::to_string(action.size()) + " " + std::to_string(target));
    const CConvertedPage page(PageWithAnnotation("/Subtype/Link/A<<" + action + ">>"), target);
    EXPECT_EQ(page.Result(), Success) << page.Log();
    EXPECT_EQ(page.Annotation().Has("A"), isKept);
    const std::string type = action.starts_with("/S/GoToR") ? "GoToR" : "Thread";
    EXPECT_EQ(page.Logged("Remove " + type + " action."), !isKept);
    EXPECT_EQ((page.Categories() & ePDFConversionErrorActionRemoved) != 0, !isKept);
  }
}

// The other file looks its named destination up by its bytes: a name or string that the output cannot hold as it
// stands would be written as another, which leads nowhere there, so the action goes and that is reported; so does a
// name longer than the target allows, which is cut as the input is read. The names of an embedded file are converted
// with it.
TEST(ActionRules, ANamedDestinationOfAnotherFileThatCannotBeWrittenRemovesTheActionAndIsReported) {
  const std::string longString = "(" + std::string(32768, 's') + ")";
  const struct {
    std::string action;
    TPDFCompliance target;
    size_t keptBytes;  // 0 where the action goes
  } cases[] = {
      {"/S/GoToR/F(other.pdf)/D/" + std::string(127, 'n'), ePDFA2b, 127},
      {"/S/GoToR/F(other.pdf)/D/" + std::string(128, 'n'), ePDFA1b, 0},
      {"/S/GoToR/F(other.pdf)/D/" + std::string(200, 'n'), ePDFA2b, 0},
      {"/S/GoToR/F(other.pdf)/D/Caf#E9", ePDFA1b, 4},
      {"/S/GoToR/F(other.pdf)/D/Caf#E9", ePDFA2b, 0},
      {"/S/GoToR/F(other.pdf)/D/Caf#C3#A9", ePDFA2b, 5},
      {"/S/GoToE/T<</R/P>>/D/Caf#E9", ePDFA2b, 5},
      {"/S/GoToR/F(other.pdf)/D" + longString, ePDFA1b, 32768},
      {"/S/GoToR/F(other.pdf)/D" + longString, ePDFA2b, 0},
      {"/S/GoToE/T<</R/P>>/D" + longString, ePDFA2b, 0},
  };
  for (const auto& [action, target, keptBytes] : cases) {
    SCOPED_TRACE(action.substr(0, 40) + " " + std::to_string(target));
    const CConvertedPage page(PageWithAnnotation("/Subtype/Link/A<<" + action + ">>"), target);
    EXPECT_EQ(page.Result(), Success) << page.Log();
    const CObjectPtr kept = page.Annotation()["A"]["D"];
    EXPECT_EQ(kept.IsName() ? kept.GetName().size() : kept.GetStringValue().size(), keptBytes);
    EXPECT_EQ(page.Logged("action."), keptBytes == 0) << page.Log();
  }
}

// A GoTo action gives its destination to the annotation; without one it leaves nothing.
TEST(ActionRules, AGoToActionBecomesItsDestination) {
  const CConvertedPage withDestination(PageWithAnnotation("/Subtype/Link/A<</S/GoTo/D[0/Fit]>>"));
  EXPECT_FALSE(withDestination.Annotation().Has("A"));
  EXPECT_TRUE(withDestination.Annotation()["Dest"].IsArray());
  const CConvertedPage without(PageWithAnnotation("/Subtype/Link/A<</S/GoTo>>"));
  EXPECT_FALSE(without.Annotation().Has("A"));
  EXPECT_FALSE(without.Annotation().Has("Dest"));
  EXPECT_FALSE(without.Logged("action"));
}

// The PA of a link is an action (ISO 32000-1, table 173), and a destination has no place there.
TEST(ActionRules, AGoToActionUnderPAStaysAnAction) {
  const CConvertedPage page(
      PageWithAnnotation("/Subtype/Link/A<</S/URI/URI(http://a.example)>>/PA<</S/GoTo/D[0/FitH 5]>>"));
  EXPECT_TRUE(page.Succeeded());
  const CObjectPtr previous = page.Annotation()["PA"];
  EXPECT_TRUE(previous["S"].EqualsName("GoTo"));
  EXPECT_EQ(previous["D"][0], page.Page());
  EXPECT_TRUE(page.Annotation()["A"]["S"].EqualsName("URI"));
  const CConvertedPage script(
      PageWithAnnotation("/Subtype/Link/A<</S/URI/URI(http://a.example)>>/PA<</S/JavaScript/JS(x)>>"));
  EXPECT_FALSE(script.Annotation().Has("PA"));
  EXPECT_TRUE(script.Logged("Remove JavaScript action."));
  const CConvertedPage array(PageWithAnnotation("/Subtype/Link/A<</S/URI/URI(http://a.example)>>/PA[0/Fit]"));
  EXPECT_EQ(array.Annotation()["PA"][0], array.Page());
}

// A destination that is no array, name or string, and a file that is no file specification, lead nowhere.
TEST(ActionRules, AnActionLeadsNowhereThroughADestinationOrFileOfAnotherType) {
  for (const char* action : {"<</S/GoTo/D 5>>", "<</S/GoTo/D<</D[0/Fit]>>>>", "<</S/GoToR/F 5/D[0/Fit]>>"}) {
    const CConversion open(OnePage({}, "/OpenAction" + std::string(action)));
    EXPECT_TRUE(open.Succeeded()) << action;
    EXPECT_FALSE(open.Catalog().Has("OpenAction")) << action;
    const CConvertedPage link(PageWithAnnotation("/Subtype/Link/A" + std::string(action)));
    EXPECT_TRUE(link.Succeeded()) << action;
    EXPECT_FALSE(link.Annotation().Has("A") || link.Annotation().Has("Dest")) << action;
  }
  const CConvertedPage chained(
      PageWithAnnotation("/Subtype/Link/A<</S/URI/URI(http://a.example)/Next<</S/GoTo/D 5>>>>"));
  EXPECT_TRUE(chained.Succeeded());
  EXPECT_FALSE(chained.Annotation()["A"].Has("Next"));
  const CConversion kept(OnePage({}, "/OpenAction<</S/GoToR/F(a.pdf)/D[0/Fit]>>"));
  EXPECT_TRUE(kept.Catalog()["OpenAction"]["S"].EqualsName("GoToR"));
}

// A page is copied before its links. Named as an action that follows another, or as a link's former action, it is no
// action and stays out of the chain, where its copy as a page stood in it and failed the analysis of the output.
TEST(ActionRules, APageInThePlaceOfAnActionIsLeftOut) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    CPdfBuilder pdf;
    const std::string link = pdf.Reserve(), other = pdf.Reserve(), former = pdf.Reserve();
    const std::string page = pdf.AddPage({}, {}, "/Annots[" + link + " " + other + " " + former + "]");
    pdf.Set(link,
            "<</Type/Annot/Subtype/Link/F 4/Rect[20 20 120 60]/A<</S/URI/URI(http://a.example)/Next " + page + ">>>>");
    pdf.Set(other, "<</Type/Annot/Subtype/Link/F 4/Rect[20 70 120 90]/A<</S/URI/URI(http://b.example)/Next[" + page +
                       "<</S/URI/URI(http://c.example)>>]>>>>");
    pdf.Set(former, "<</Type/Annot/Subtype/Link/F 4/Rect[20 100 120 120]/Dest[" + page + "/Fit]/PA " + page + ">>");
    const CConvertedPage converted(pdf, target);
    EXPECT_EQ(converted.Result(), Success) << target << converted.Log();
    const CObjectPtr annots = converted.Page()["Annots"];
    ASSERT_EQ(annots.GetSize(), 3);
    EXPECT_EQ(annots[0]["A"]["URI"].GetStringValue(), "http://a.example");
    EXPECT_FALSE(annots[0]["A"].Has("Next"));
    const CObjectPtr next = annots[1]["A"]["Next"];
    ASSERT_EQ(next.GetSize(), 1);
    EXPECT_EQ(next[0]["URI"].GetStringValue(), "http://c.example");
    EXPECT_FALSE(annots[2].Has("PA"));
    EXPECT_EQ(annots[2]["Dest"][0], converted.Page());
  }
  // Nor is it the file of a link to another document, which without it opens none.
  CPdfBuilder pdf;
  const std::string link = pdf.Reserve();
  const std::string page = pdf.AddPage({}, {}, "/Annots[" + link + "]");
  pdf.Set(link, "<</Type/Annot/Subtype/Link/F 4/Rect[20 20 120 60]/A<</S/GoToR/D[0/Fit]/F " + page + ">>>>");
  const CConvertedPage remote(pdf);
  EXPECT_EQ(remote.Result(), Success) << remote.Log();
  EXPECT_FALSE(remote.Annotation().Has("A"));
}

// A page that is a GoTo action as well is copied as the page, and where it stands for an action its destination does;
// also a page that names no type, which the page tree makes one.
TEST(ActionRules, APageThatIsAGoToActionAsWellBecomesItsDestination) {
  for (const bool namesItsType : {true, false}) {
    CPdfBuilder pdf;
    const std::string link = pdf.Reserve(), root = pdf.Reserve(), item = pdf.Reserve();
    const std::string first = pdf.AddPage({}, {}, "/Annots[" + link + "]");
    const std::string action = "/S/GoTo/D[" + first + "/Fit]";
    const std::string second = pdf.AddPage({}, {}, action);
    if (!namesItsType) pdf.Set(second, "<</MediaBox[0 0 200 200]" + action + ">>");
    pdf.Set(link, "<</Type/Annot/Subtype/Link/F 4/Rect[20 20 120 60]/A " + second + ">>");
    pdf.Set(item, "<</Title(Item)/Parent " + root + "/A " + second + ">>");
    pdf.Set(root, "<</Type/Outlines/First " + item + "/Last " + item + "/Count 1>>");
    pdf.AddToCatalog("/Outlines " + root);
    const CConvertedPage converted(pdf);
    ASSERT_EQ(converted.Result(), Success) << namesItsType << converted.Log();
    const CObjectPtr outlineItem = converted.Catalog()["Outlines"]["First"];
    for (const CObjectPtr& holder : {outlineItem, converted.Annotation()}) {
      EXPECT_FALSE(holder.Has("A")) << namesItsType;
      EXPECT_EQ(holder["Dest"][0], converted.Page(1)) << namesItsType;
    }
  }
}

// A page that is an action of another type as well is copied as the page, and where it stands for an action, a
// dictionary of its own is converted as that action, of the entries that an action reads; where the copy of the page
// stood there, validators reported an action whose Type is Page, or kept one that PDF/A forbids.
TEST(ActionRules, APageThatIsAnotherActionAsWellIsConvertedAsAnActionOfItsOwn) {
  struct Case {
    const char* entries;
    const char* type;  // Of the converted action; empty if it is removed.
    const char* event;
  };
  const Case cases[] = {
      {"/S/URI/URI(http://a.example)", "URI", ""},
      {"/S/Named/N/NextPage", "Named", ""},
      {"/S/Named/N/Print", "", "Remove named action Print."},
      {"/S/JavaScript/JS(app.launchURL\\('http://b.example'\\);)", "URI", ""},
      {"/S/JavaScript/JS(app.alert\\(1\\);)", "", "Remove JavaScript action."},
      {"/S/Hide/T(x)", "", "Remove Hide action."},
      {"/S/GoToR/F(other.pdf)/D[0/Fit]", "GoToR", ""},
  };
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    for (const Case& test : cases) {
      CPdfBuilder pdf;
      const std::string link = pdf.Reserve(), chained = pdf.Reserve(), root = pdf.Reserve(), item = pdf.Reserve();
      const std::string first = pdf.AddPage({}, {}, "/Annots[" + link + " " + chained + "]");
      const std::string second = pdf.AddPage({}, {}, test.entries);
      pdf.Set(link, "<</Type/Annot/Subtype/Link/F 4/Rect[20 20 120 60]/A " + second + ">>");
      pdf.Set(chained, "<</Type/Annot/Subtype/Link/F 4/Rect[20 70 120 90]/A<</S/URI/URI(http://c.example)/Next " +
                           second + ">>>>");
      pdf.Set(item, "<</Title(Item)/Parent " + root + "/A " + second + ">>");
      pdf.Set(root, "<</Type/Outlines/First " + item + "/Last " + item + "/Count 1>>");
      pdf.AddToCatalog("/Outlines " + root + "/OpenAction " + second);
      const CConvertedPage converted(pdf, target);
      ASSERT_EQ(converted.Result(), Success) << test.entries << converted.Log();
      EXPECT_TRUE(converted.Page(2)["Type"].EqualsName("Page")) << test.entries;
      const CObjectPtr actions[] = {converted.Page()["Annots"][0]["A"], converted.Catalog()["Outlines"]["First"]["A"],
                                    converted.Catalog()["OpenAction"], converted.Page()["Annots"][1]["A"]["Next"]};
      for (const CObjectPtr& action : actions) {
        if (!*test.type) {
          EXPECT_FALSE(action) << test.entries;
          continue;
        }
        ASSERT_TRUE(action.IsDictionary()) << test.entries;
        EXPECT_NE(action, converted.Page(2)) << test.entries;
        EXPECT_TRUE(action["S"].EqualsName(test.type)) << test.entries;
        EXPECT_FALSE(action.Has("Type") || action.Has("Parent") || action.Has("MediaBox")) << test.entries;
      }
      if (*test.event) {
        EXPECT_TRUE(converted.Logged(test.event)) << test.entries;
      }
    }
  }
}

// Pages that are actions whose Next leads back to the first: the chain ends before it comes round again.
TEST(ActionRules, AChainOfPagesThatAreActionsEndsWhereItComesRound) {
  CPdfBuilder pdf;
  const std::string link = pdf.Reserve();
  pdf.AddPage({}, {}, "/Annots[" + link + "]");
  const std::string second = pdf.AddPage();
  const std::string third = pdf.AddPage({}, {}, "/S/URI/URI(http://b.example)/Next " + second);
  pdf.Set(second, "<</Type/Page/MediaBox[0 0 200 200]/S/URI/URI(http://a.example)/Next " + third + ">>");
  pdf.Set(link, "<</Type/Annot/Subtype/Link/F 4/Rect[20 20 120 60]/A " + second + ">>");
  const CConvertedPage converted(pdf);
  ASSERT_EQ(converted.Result(), Success) << converted.Log();
  const CObjectPtr action = converted.Annotation()["A"];
  EXPECT_EQ(action["URI"].GetStringValue(), "http://a.example");
  EXPECT_EQ(action["Next"]["URI"].GetStringValue(), "http://b.example");
  EXPECT_FALSE(action["Next"].Has("Next"));
}

// An outline item and a link of no Type whose A is the object itself: the action is converted as one of its own.
TEST(ActionRules, AnObjectThatIsItsOwnActionIsConvertedAsAnActionOfItsOwn) {
  struct Case {
    const char* entries;
    const char* uri;  // Of the converted action; empty if it is removed.
    const char* event;
  };
  const Case cases[] = {
      {"/S/URI/URI(http://a.example)", "http://a.example", ""},
      {"/S/JavaScript/JS(app.alert\\(1\\);)", "", "Remove JavaScript action."},
  };
  for (const Case& test : cases) {
    CPdfBuilder pdf;
    const std::string link = pdf.Reserve(), root = pdf.Reserve(), item = pdf.Reserve();
    pdf.AddPage({}, {}, "/Annots[" + link + "]");
    pdf.Set(link, "<</Subtype/Link/F 4/Rect[20 20 120 60]" + std::string(test.entries) + "/A " + link + ">>");
    pdf.Set(item, "<</Title(Item)/Parent " + root + std::string(test.entries) + "/A " + item + ">>");
    pdf.Set(root, "<</Type/Outlines/First " + item + "/Last " + item + "/Count 1>>");
    pdf.AddToCatalog("/Outlines " + root);
    const CConvertedPage converted(pdf);
    ASSERT_EQ(converted.Result(), Success) << test.entries << converted.Log();
    const CObjectPtr holders[] = {converted.Annotation(), converted.Catalog()["Outlines"]["First"]};
    for (const CObjectPtr& holder : holders) {
      const CObjectPtr action = holder["A"];
      if (!*test.uri) {
        EXPECT_FALSE(action) << test.entries;
        continue;
      }
      ASSERT_TRUE(action.IsDictionary()) << test.entries;
      EXPECT_NE(action, holder) << test.entries;
      EXPECT_EQ(action["URI"].GetStringValue(), test.uri);
      EXPECT_FALSE(action.Has("Title") || action.Has("Rect")) << test.entries;
    }
    if (*test.event) {
      EXPECT_TRUE(converted.Logged(test.event)) << test.entries;
    }
  }
}

// The actions after one that is removed, or made a destination, go with it, and are named as removed.
TEST(ActionRules, TheActionsThatGoWithAnotherAreNamed) {
  struct Case {
    std::string_view action;
    std::string_view event;
  } const cases[] = {
      {"/S/GoTo/D[0/Fit]/Next<</S/URI/URI(http://a.example)>>", "Remove URI action."},
      {"/S/Hide/T(x)/Next[<</S/Named/N/NextPage>><</S/URI/URI(http://a.example)>>]", "Remove Named action."},
      {"/S/Hide/T(x)/Next[<</S/Named/N/NextPage>><</S/URI/URI(http://a.example)>>]", "Remove URI action."},
      {"/S/URI/URI(http://a.example)/Next<</S/GoTo/D[0/Fit]/Next<</S/Thread/D 0>>>>", "Remove Thread action."},
  };
  for (const Case& test : cases) {
    const CConvertedPage page(PageWithAnnotation("/Subtype/Link/A<<" + std::string(test.action) + ">>"));
    EXPECT_EQ(page.Result(), Success) << test.action;
    EXPECT_TRUE(page.Logged(test.event)) << test.action << page.Log();
    EXPECT_EQ(page.Categories() & ePDFConversionErrorActionRemoved, ePDFConversionErrorActionRemoved);
  }
  // A widget may hold no action, and what its action leads to goes with it.
  const CConvertedPage widget(
      PageWithAnnotation("/Subtype/Widget/FT/Btn/Ff 65536/T(b)/A<</S/Named/N/NextPage/Next<</S/URI/URI(http://a)>>>>"));
  EXPECT_FALSE(widget.Annotation().Has("A"));
  EXPECT_TRUE(widget.Logged("Remove Named action.")) << widget.Log();
  EXPECT_TRUE(widget.Logged("Remove URI action.")) << widget.Log();
  // A chain that leads back to itself is named once and ends.
  CPdfBuilder pdf;
  const std::string first = pdf.Reserve();
  const std::string second = pdf.Add("<</S/URI/URI(http://a.example)/Next " + first + ">>");
  pdf.Set(first, "<</S/Sound/Next " + second + ">>");
  pdf.AddPage("", "",
              "/Annots[<</Type/Annot/Subtype/Link/F 4/Rect[20 20 120 60]/A<</S/GoTo/D[0/Fit]/Next " + first + ">>>>]");
  const CConvertedPage loop(pdf);
  EXPECT_EQ(loop.Result(), Success);
  EXPECT_TRUE(loop.Annotation()["Dest"].IsArray());
  EXPECT_TRUE(loop.Logged("Remove Sound action.")) << loop.Log();
  EXPECT_TRUE(loop.Logged("Remove URI action.")) << loop.Log();
}

// ISO 19005-1, 6.6.1, and ISO 19005-2, 6.5.1, allow the types of ISO 32000 that they do not name, and no others;
// PDF 1.4, on which PDF/A-1 stands, has no GoToE.
TEST(ActionRules, ATypeThatISO32000DoesNotDefineIsRemoved) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConvertedPage foreign(PageWithAnnotation("/Subtype/Link/A<</S/Foo/D[0/Fit]>>"), target);
    EXPECT_TRUE(foreign.Logged("Remove Foo action.")) << target;
    EXPECT_FALSE(foreign.Annotation().Has("A"));
    const CConvertedPage thread(PageWithAnnotation("/Subtype/Link/A<</S/Thread/D 0>>"), target);
    EXPECT_TRUE(thread.Annotation()["A"]["S"].EqualsName("Thread")) << target;
    const CConvertedPage embedded(PageWithAnnotation("/Subtype/Link/A<</S/GoToE/D[0/Fit]/T<</R/C/N(a.pdf)>>>>"),
                                  target);
    EXPECT_EQ(embedded.Logged("Remove GoToE action."), target == ePDFA1b);
    EXPECT_EQ(embedded.Annotation()["A"]["S"].EqualsName("GoToE"), target != ePDFA1b);
  }
}

TEST(OutlineRules, AnItemTakesADestinationFromAnArrayUnderAButNothingElseThatIsNoAction) {
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  const std::string root = pdf.Reserve(), first = pdf.Reserve(), second = pdf.Reserve(), third = pdf.Reserve();
  pdf.Set(first, "<</Title(1)/Parent " + root + "/Next " + second + "/A[" + page + "/Fit]>>");
  pdf.Set(second, "<</Title(2)/Parent " + root + "/Prev " + first + "/Next " + third + "/A(named)>>");
  pdf.Set(third, "<</Title(3)/Parent " + root + "/Prev " + second + "/Dest(named)>>");
  pdf.Set(root, "<</Type/Outlines/First " + first + "/Last " + third + ">>");
  pdf.AddToCatalog("/Outlines " + root + "/Names<</Dests<</Names[(named)[" + page + "/Fit]]>>>>");

  const CConvertedPage converted(pdf);
  EXPECT_EQ(converted.Result(), Success);
  const CObjectPtr item = converted.Catalog()["Outlines"]["First"];
  EXPECT_FALSE(item.Has("A"));
  EXPECT_EQ(item["Dest"][0], converted.Page());
  EXPECT_FALSE(item["Next"].Has("A") || item["Next"].Has("Dest"));
  EXPECT_EQ(item["Next"]["Next"]["Dest"].GetStringValue(), "named");
}

// A Dests dictionary is copied before the outline, and a page's links before both: an item's action or destination
// that one of them holds comes as it was copied there. It must still make an action or a destination of the item.
TEST(OutlineRules, AnActionCopiedFirstAsANamedDestinationStaysAnAction) {
  CPdfBuilder pdf;
  const std::string link = pdf.Reserve();
  const std::string page = pdf.AddPage({}, {}, "/Annots[" + link + "]");
  const std::string root = pdf.Reserve(), first = pdf.Reserve(), second = pdf.Reserve();
  const std::string action = pdf.Add("<</S/GoTo/D[" + page + "/Fit]>>");
  const std::string destination = pdf.Add("<</D[" + page + "/FitH 5]>>");
  pdf.Set(first, "<</Title(1)/Parent " + root + "/Next " + second + "/A " + action + ">>");
  pdf.Set(second, "<</Title(2)/Parent " + root + "/Prev " + first + "/Dest " + destination + ">>");
  pdf.Set(root, "<</Type/Outlines/First " + first + "/Last " + second + ">>");
  pdf.AddToCatalog("/Outlines " + root + "/Dests<</a " + action + ">>");
  pdf.Set(link, "<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/Dest " + destination + ">>");

  const CConvertedPage converted(pdf);
  EXPECT_EQ(converted.Result(), Success);
  const CObjectPtr item = converted.Catalog()["Outlines"]["First"];
  EXPECT_FALSE(item.Has("Dest"));
  EXPECT_TRUE(item["A"]["S"].EqualsName("GoTo"));
  EXPECT_EQ(item["A"]["D"][0], converted.Page());
  // The destination dictionary that the Dests dictionary and the link share leads the item where its D does.
  EXPECT_FALSE(item["Next"].Has("A"));
  EXPECT_EQ(item["Next"]["Dest"][0], converted.Page());
  EXPECT_TRUE(item["Next"]["Dest"][1].EqualsName("FitH"));
}

// The other order: a page's links, and an open action written before the Dests dictionary, are copied before it. A
// dictionary of no type in the place of an action is none, and the named destination that it is keeps it.
TEST(ActionRules, ADictionaryOfNoTypeMetFirstAsAnActionStaysANamedDestination) {
  CPdfBuilder pdf;
  const std::string link = pdf.Reserve();
  const std::string page = pdf.AddPage({}, {}, "/Annots[" + link + "]");
  const std::string destination = pdf.Add("<</D[" + page + "/FitH 5]>>");
  pdf.Set(link, "<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/A " + destination + ">>");
  pdf.AddToCatalog("/OpenAction " + destination + "/Dests<</a " + destination + ">>");

  const CConvertedPage converted(pdf);
  EXPECT_EQ(converted.Result(), Success);
  EXPECT_FALSE(converted.Annotation().Has("A") || converted.Annotation().Has("Dest"));
  EXPECT_FALSE(converted.Catalog().Has("OpenAction"));
  EXPECT_EQ(converted.Catalog()["Dests"]["a"]["D"][0], converted.Page());
}

CPdfBuilder OutlineOfOneItem(const std::string& entries, const std::string& rootType = "/Outlines") {
  CPdfBuilder pdf;
  pdf.AddPage();
  const std::string root = pdf.Reserve(), item = pdf.Reserve();
  pdf.Set(item, "<</Parent " + root + entries + ">>");
  pdf.Set(root, "<</Type" + rootType + "/First " + item + "/Last " + item + ">>");
  pdf.AddToCatalog("/Outlines " + root);
  return pdf;
}

// Readers pass over an entry of another type, and show no title that is no string.
TEST(OutlineRules, AnItemLosesEntriesOfAnotherTypeAndKeepsATitle) {
  struct {
    const char* entries;
    const char* key;
  } const tests[] = {
      {"/Title(a)/F(3)", "F"},      {"/Title(a)/C[1 0(x)]", "C"},        {"/Title(a)/C/Red", "C"},
      {"/Title(a)/Dest 5", "Dest"}, {"/Title(a)/Dest[(1)/Fit]", "Dest"},
  };
  for (const auto& test : tests) {
    const CConversion conversion(OutlineOfOneItem(test.entries));
    EXPECT_TRUE(conversion.Succeeded()) << test.entries;
    EXPECT_FALSE(conversion.Catalog()["Outlines"]["First"].Has(test.key)) << test.entries;
  }
  for (const char* entries : {"", "/Title/Name", "/Title 5"}) {
    const CConversion conversion(OutlineOfOneItem(entries));
    EXPECT_TRUE(conversion.Succeeded()) << entries;
    EXPECT_EQ(conversion.Catalog()["Outlines"]["First"]["Title"].GetStringValue(), "") << entries;
  }
  // The root's Type says what it is.
  for (const char* type : {"(Outlines)", "/Bookmarks"}) {
    const CConversion conversion(OutlineOfOneItem("/Title(a)", type));
    EXPECT_TRUE(conversion.Succeeded()) << type;
    EXPECT_TRUE(conversion.Catalog()["Outlines"]["Type"].EqualsName("Outlines")) << type;
  }
  const CConversion kept(OutlineOfOneItem("/Title(a)/F 2/C[1 0 0]"));
  EXPECT_EQ(kept.Catalog()["Outlines"]["First"]["F"].GetIntegerValue(), 2);
  EXPECT_EQ(kept.Catalog()["Outlines"]["First"]["C"].GetSize(), 3);
}

// A dictionary of no action type under an item's Dest is followed to its D, as a named destination's is: the item keeps
// that destination. One whose D is no destination, or that is an action, is converted as an action.
TEST(OutlineRules, AnItemGoesWhereTheDestinationDictionaryUnderItsDestLeads) {
  struct {
    const char* dest;
    const char* kind;  // Of the destination that the item keeps, null for none.
  } const tests[] = {
      {"<</D[0/FitH 5]>>", "FitH"}, {"<</Type/Action/D[0/Fit]>>", "Fit"}, {"<</S/GoTo/D[0/FitV 3]>>", "FitV"},
      {"<</D[99/Fit]>>", "Fit"},  // The page number is taken to the last page, as in any destination.
      {"<</D 5>>", nullptr},        {"<</D[(1)/Fit]>>", nullptr},         {"<</S/Launch/D[0/Fit]>>", nullptr},
  };
  for (const auto& test : tests) {
    const CConversion conversion(OutlineOfOneItem(std::string("/Title(a)/Dest") + test.dest));
    EXPECT_TRUE(conversion.Succeeded()) << test.dest << conversion.Log();
    const CObjectPtr item = conversion.Catalog()["Outlines"]["First"];
    EXPECT_FALSE(item["Dest"].IsDictionary()) << test.dest;
    if (!test.kind) {
      EXPECT_FALSE(item.Has("Dest")) << test.dest;
      continue;
    }
    ASSERT_TRUE(item["Dest"].IsArray()) << test.dest;
    EXPECT_TRUE(item["Dest"][0]["Type"].EqualsName("Page")) << test.dest;
    EXPECT_TRUE(item["Dest"][1].EqualsName(test.kind)) << test.dest;
  }
  // A name under D still names the destination.
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  const std::string root = pdf.Reserve(), item = pdf.Reserve();
  pdf.Set(item, "<</Title(a)/Parent " + root + "/Dest<</D(named)>>>>");
  pdf.Set(root, "<</Type/Outlines/First " + item + "/Last " + item + ">>");
  pdf.AddToCatalog("/Outlines " + root + "/Names<</Dests<</Names[(named)[" + page + "/Fit]]>>>>");
  const CConvertedPage named(pdf);
  EXPECT_EQ(named.Result(), Success);
  EXPECT_EQ(named.Catalog()["Outlines"]["First"]["Dest"].GetStringValue(), "named");
}

// Dest is not permitted beside A: the destination stays, and the action only where the destination leads nowhere.
TEST(OutlineRules, ADestinationBesideAnActionTakesItsPlace) {
  const std::string uri = "/A<</S/URI/URI(http://a.example)>>";
  const CConversion item(OutlineOfOneItem("/Title(a)/Dest[0/FitH 5]" + uri));
  const CConvertedPage link(PageWithAnnotation("/Subtype/Link/Dest[0/FitH 5]" + uri));
  for (const auto& [converted, holder] : {std::pair{&item, item.Catalog()["Outlines"]["First"]},
                                          std::pair{static_cast<const CConversion*>(&link), link.Annotation()}}) {
    EXPECT_TRUE(converted->Succeeded());
    EXPECT_FALSE(holder.Has("A"));
    EXPECT_EQ(holder["Dest"].GetSize(), 3);
    EXPECT_TRUE(converted->Logged("Remove URI action."));
  }
  const CConversion nowhere(OutlineOfOneItem("/Title(a)/Dest[(1)/Fit]" + uri));
  const CConvertedPage link2(PageWithAnnotation("/Subtype/Link/Dest[(1)/Fit]" + uri));
  for (const CObjectPtr& holder : {nowhere.Catalog()["Outlines"]["First"], link2.Annotation()}) {
    EXPECT_FALSE(holder.Has("Dest"));
    EXPECT_TRUE(holder["A"]["S"].EqualsName("URI"));
  }
}

// The pages, their links and the catalog are copied before the other entries of the catalog. Named as the outline,
// the form, the collection or the associated files they hold none of them, and the output catalog names none of them
// there, where it did and failed the analysis of the output.
TEST(CatalogRules, APageTheCatalogOrALinkInThePlaceOfADocumentPartIsLeftOut) {
  for (const std::string_view key : {"Outlines", "AcroForm", "Collection", "AF"}) {
    for (const std::string_view holder : {"page", "catalog", "link"}) {
      CPdfBuilder pdf;
      const std::string link = pdf.Reserve();
      const std::string page = pdf.AddPage({}, {}, "/Annots[" + link + "]");
      pdf.Set(link, "<</Type/Annot/Subtype/Link/F 4/Rect[20 20 120 60]/Dest[" + page + "/Fit]>>");
      const std::string value = holder == "page" ? page : holder == "link" ? link : std::string("1 0 R");
      pdf.AddToCatalog("/" + std::string(key) + " " + value);
      const CConvertedPage converted(pdf, ePDFA3b);
      EXPECT_EQ(converted.Result(), Success) << key << " " << holder << converted.Log();
      EXPECT_FALSE(converted.Catalog().Has(key)) << key << " " << holder;
      EXPECT_TRUE(converted.Page()["Type"].EqualsName("Page"));
      EXPECT_EQ(converted.Annotation()["Dest"][0], converted.Page());
    }
  }
  // An outline dictionary that something else named first is still the outline.
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  const std::string root = pdf.Reserve(), item = pdf.Reserve();
  pdf.Set(item, "<</Title(a)/Parent " + root + "/Dest[" + page + "/Fit]>>");
  pdf.Set(root, "<</Type/Outlines/First " + item + "/Last " + item + "/Count 1>>");
  pdf.AddToCatalog("/Outlines " + root + "/PieceInfo<</X<</LastModified(D:2020)/Private " + root + ">>>>");
  const CConvertedPage named(pdf);
  EXPECT_EQ(named.Result(), Success) << named.Log();
  EXPECT_EQ(named.Catalog()["Outlines"]["First"]["Dest"][0], named.Page());
}

TEST(OutlineRules, ALongOutlineSurvivesWhole) {
  constexpr int kCount = 5000;
  CPdfBuilder pdf;
  const std::string page = pdf.AddPage();
  const std::string root = pdf.Reserve();
  std::vector<std::string> items(kCount);
  for (std::string& item : items) item = pdf.Reserve();
  for (int i = 0; i < kCount; ++i) {
    pdf.Set(items[i], "<</Title(" + std::to_string(i) + ")/Parent " + root + "/Dest[" + page + "/Fit]" +
                          (i > 0 ? "/Prev " + items[i - 1] : "") + (i + 1 < kCount ? "/Next " + items[i + 1] : "") +
                          ">>");
  }
  pdf.Set(root, "<</Type/Outlines/First " + items.front() + "/Last " + items.back() + ">>");
  pdf.AddToCatalog("/Outlines " + root);

  const CConvertedPage converted(pdf);
  EXPECT_EQ(converted.Result(), Success);
  int count = 0;
  for (CObjectPtr item = converted.Catalog()["Outlines"]["First"]; item; item = item["Next"]) ++count;
  EXPECT_EQ(count, kCount);
}

// However deep an outline goes, each item keeps its place, its title and its destination, and its counts are made
// anew from what is kept.
TEST(OutlineRules, AnOutlineOfAnyDepthKeepsItsShape) {
  for (const int depth : {257, 10'000}) {
    SCOPED_TRACE(depth);
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage();
    const std::string root = pdf.Reserve(), last = pdf.Reserve();
    std::vector<std::string> items(depth);
    for (std::string& item : items) item = pdf.Reserve();
    for (int i = 0; i < depth; ++i) {
      pdf.Set(items[i], "<</Title(" + std::to_string(i) + ")/Parent " + (i > 0 ? items[i - 1] : root) + "/Dest[" +
                            page + "/Fit]" + (i + 1 < depth ? "/First " + items[i + 1] + "/Last " + items[i + 1] : "") +
                            (i == 0 ? "/Next " + last : "") + ">>");
    }
    pdf.Set(last, "<</Title(last)/Parent " + root + "/Prev " + items[0] + ">>");
    pdf.Set(root, "<</Type/Outlines/First " + items[0] + "/Last " + last + ">>");
    pdf.AddToCatalog("/Outlines " + root);

    const CConvertedPage converted(pdf);
    EXPECT_EQ(converted.Result(), Success) << converted.Log();
    const CObjectPtr outlines = converted.Catalog()["Outlines"];
    EXPECT_EQ(outlines["Count"].GetIntegerValue(), depth + 1);
    const CObjectPtr top = outlines["First"];
    EXPECT_EQ(top["Next"]["Title"].GetStringValue(), "last");
    CObjectPtr item = top;
    for (int i = 0; i < depth; ++i) {
      ASSERT_TRUE(item.IsDictionary()) << i;
      ASSERT_EQ(item["Title"].GetStringValue(), std::to_string(i));
      ASSERT_TRUE(item["Dest"].IsArray()) << i;
      ASSERT_EQ(item["Count"].GetIntegerValue(), depth - 1 - i);
      if (i > 0) {
        ASSERT_FALSE(item.Has("Next")) << i;
      }
      ASSERT_EQ(item["Last"], item["First"]) << i;
      const CObjectPtr child = item["First"];
      if (child) {
        ASSERT_EQ(child["Parent"], item) << i;
      }
      item = child;
    }
    EXPECT_FALSE(item);
  }
}

// The counts are made anew: a closed item keeps its sign and adds only itself to its parent's count, and the outline
// dictionary counts the visible items, which is never negative, also where the input's count of it was.
TEST(OutlineRules, CountsAreMadeAnewAndOnlyItemsAreClosed) {
  for (const std::string_view rootCount : {"-99", "1", ""}) {
    CPdfBuilder pdf;
    const std::string page = pdf.AddPage();
    const std::string root = pdf.Reserve(), open = pdf.Reserve(), closed = pdf.Reserve();
    const std::string a = pdf.Reserve(), b = pdf.Reserve(), c = pdf.Reserve();
    pdf.Set(open, "<</Title(open)/Parent " + root + "/Next " + closed + "/First " + a + "/Last " + a + "/Count 7>>");
    pdf.Set(a, "<</Title(a)/Parent " + open + ">>");
    pdf.Set(closed, "<</Title(closed)/Parent " + root + "/Prev " + open + "/First " + b + "/Last " + c + "/Count -1>>");
    pdf.Set(b, "<</Title(b)/Parent " + closed + "/Next " + c + ">>");
    pdf.Set(c, "<</Title(c)/Parent " + closed + "/Prev " + b + ">>");
    const std::string count = rootCount.empty() ? "" : "/Count " + std::string(rootCount);
    pdf.Set(root, "<</Type/Outlines/First " + open + "/Last " + closed + count + ">>");
    pdf.AddToCatalog("/Outlines " + root);

    const CConvertedPage converted(pdf);
    EXPECT_EQ(converted.Result(), Success) << converted.Log();
    const CObjectPtr outlines = converted.Catalog()["Outlines"];
    EXPECT_EQ(outlines["Count"].GetIntegerValue(), 3) << rootCount;
    EXPECT_EQ(outlines["First"]["Count"].GetIntegerValue(), 1);
    EXPECT_EQ(outlines["Last"]["Count"].GetIntegerValue(), -2);
  }
}

// A loop deep in the outline ends only the items that lead round it: every item keeps its place, and those that
// follow them stay.
TEST(OutlineRules, ALoopAtDepthLosesNoOtherItem) {
  constexpr int kDepth = 300, kWithLater = 280;
  CPdfBuilder pdf;
  pdf.AddPage();
  const std::string root = pdf.Reserve(), later = pdf.Reserve();
  std::vector<std::string> items(kDepth);
  for (std::string& item : items) item = pdf.Reserve();
  for (int i = 0; i < kDepth; ++i) {
    // The last item leads back to the first, and one deep item has a later sibling.
    const std::string first = i + 1 < kDepth ? items[i + 1] : items[0];
    pdf.Set(items[i], "<</Title(" + std::to_string(i) + ")/Parent " + (i > 0 ? items[i - 1] : root) + "/First " +
                          first + "/Last " + first + (i == kWithLater ? "/Next " + later : "") + ">>");
  }
  pdf.Set(later, "<</Title(later)/Parent " + items[kWithLater - 1] + "/Prev " + items[kWithLater] + ">>");
  pdf.Set(root, "<</Type/Outlines/First " + items[0] + "/Last " + items[0] + ">>");
  pdf.AddToCatalog("/Outlines " + root);

  const CConvertedPage converted(pdf);
  EXPECT_EQ(converted.Result(), Success) << converted.Log();
  CObjectPtr item = converted.Catalog()["Outlines"]["First"];
  for (int i = 0; i < kDepth; ++i, item = item["First"]) {
    ASSERT_EQ(item["Title"].GetStringValue(), std::to_string(i));
    if (i == kWithLater) {
      EXPECT_EQ(item["Next"]["Title"].GetStringValue(), "later");
    }
  }
  EXPECT_FALSE(item);
}

TEST(LayerRules, LayersStayInPart2AndAreReportedInPart1) {
  CPdfBuilder pdf;
  const std::string layer = pdf.Add("<</Type/OCG/Name(Notes)>>");
  pdf.AddPage("/OC /L BDC 0 0 50 50 re f EMC", "/Properties<</L " + layer + ">>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + layer + "]/D<</OFF[" + layer + "]/AS[<</Event/View/Category[/View]/OCGs[" +
                   layer + "]>>]>>>>");

  const CConvertedPage kept(pdf, ePDFA2b);
  EXPECT_EQ(kept.Result(), Success);
  EXPECT_EQ(kept.Catalog()["OCProperties"]["OCGs"].GetSize(), 1);
  const CConvertedPage flattened(pdf, ePDFA1b);
  EXPECT_EQ(flattened.Result(), ConversionErrors);
  EXPECT_FALSE(flattened.Catalog().Has("OCProperties"));

  const CConvertedPage upgraded(pdf, ePDFA1b,
                                [](CConverter& converter) { converter.GetSettings().allowUpgrade = true; });
  EXPECT_EQ(upgraded.Result(), Success);
  EXPECT_TRUE(upgraded.Catalog().Has("OCProperties"));
}

// Readers pass over an entry of another type, and take no groups from a group where the array of them belongs.
TEST(LayerRules, EntriesOfAnotherTypeAreLeftOut) {
  struct {
    const char* entries;  // "@" stands for the layer.
    const char* key;
  } const tests[] = {
      {"/OFF @", "OFF"},           {"/ON @/BaseState/OFF", "ON"},  {"/Locked @", "Locked"},
      {"/RBGroups @", "RBGroups"}, {"/ListMode(All)", "ListMode"}, {"/BaseState(OFF)", "BaseState"},
      {"/Creator/Me", "Creator"},
  };
  for (const auto& test : tests) {
    CPdfBuilder pdf;
    const std::string layer = pdf.Add("<</Type/OCG/Name(Notes)>>");
    std::string entries = test.entries;
    if (const size_t at = entries.find('@'); at != std::string::npos) entries.replace(at, 1, layer);
    pdf.AddPage("/OC /L BDC 0 0 50 50 re f EMC", "/Properties<</L " + layer + ">>");
    pdf.AddToCatalog("/OCProperties<</OCGs[" + layer + "]/D<<" + entries + "/Order[" + layer + "]>>>>");
    const CConvertedPage converted(pdf);
    EXPECT_TRUE(converted.Succeeded()) << test.entries;
    EXPECT_FALSE(converted.Catalog()["OCProperties"]["D"].Has(test.key)) << test.entries;
  }
  CPdfBuilder pdf;
  const std::string layer = pdf.Add("<</Type/OCG/Name(Notes)>>");
  pdf.AddPage("/OC /L BDC 0 0 50 50 re f EMC", "/Properties<</L " + layer + ">>");
  pdf.AddToCatalog("/OCProperties<</OCGs " + layer + "/D<</OFF[" + layer + "]>>>>");
  for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
    const CConvertedPage converted(pdf, target);
    EXPECT_TRUE(converted.Succeeded()) << target;
    EXPECT_FALSE(converted.Catalog().Has("OCProperties")) << target;
    EXPECT_TRUE(HasInk(converted.Render())) << target;
  }
}

// Nor do readers take groups from properties whose default configuration is missing or no dictionary: what a
// membership dictionary would hide with its group on stays shown, and the output has no properties that would hide it.
TEST(LayerRules, PropertiesWithoutADefaultConfigurationAreLeftOut) {
  for (const char* configuration : {"", "/D[]", "/D(Default)", "/D 5"}) {
    CPdfBuilder pdf;
    const std::string layer = pdf.Add("<</Type/OCG/Name(Notes)>>");
    const std::string allOff = pdf.Add("<</Type/OCMD/OCGs[" + layer + "]/P/AllOff>>");
    pdf.AddPage("/OC /M BDC 0 0 50 50 re f EMC", "/Properties<</M " + allOff + ">>");
    pdf.AddToCatalog("/OCProperties<</OCGs[" + layer + "]" + configuration + ">>");
    for (const TPDFCompliance target : {ePDFA2b, ePDFA1b}) {
      const CConvertedPage converted(pdf, target);
      EXPECT_TRUE(converted.Succeeded()) << configuration << ' ' << target;
      EXPECT_FALSE(converted.Catalog().Has("OCProperties")) << configuration << ' ' << target;
      EXPECT_TRUE(HasInk(converted.Render())) << configuration << ' ' << target;
    }
  }
}

// So does a group, whose name becomes a text string where it is a name.
TEST(LayerRules, AGroupLosesEntriesOfAnotherType) {
  CPdfBuilder pdf;
  const std::string layer = pdf.Add("<</Type/OCG/Name/Notes/Intent(View)/Usage[]>>");
  pdf.AddPage("/OC /L BDC 0 0 50 50 re f EMC", "/Properties<</L " + layer + ">>");
  pdf.AddToCatalog("/OCProperties<</OCGs[" + layer + "]/D<</Order[" + layer + "]>>>>");
  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  const CObjectPtr group = converted.Catalog()["OCProperties"]["OCGs"][0];
  EXPECT_FALSE(group.Has("Intent") || group.Has("Usage"));
  EXPECT_EQ(group["Name"].GetStringValue(), "Notes");
  // A group that the document lists says what it is, whatever its Type called it.
  for (const char* type : {"(OCG)", "/Layer"}) {
    CPdfBuilder listed;
    const std::string named = listed.Add("<</Type" + std::string(type) + "/Name(Notes)>>");
    listed.AddPage("/OC /L BDC 0 0 50 50 re f EMC", "/Properties<</L " + named + ">>");
    listed.AddToCatalog("/OCProperties<</OCGs[" + named + "]/D<</Order[" + named + "]>>>>");
    const CConvertedPage typed(listed);
    EXPECT_TRUE(typed.Succeeded()) << type;
    EXPECT_TRUE(typed.Catalog()["OCProperties"]["OCGs"][0]["Type"].EqualsName("OCG")) << type;
  }
}

// A membership dictionary listed among the groups is no group: the lists leave it out, and what it marks stays.
TEST(LayerRules, AMembershipListedAmongTheGroupsStaysOnlyWithItsContent) {
  CPdfBuilder pdf;
  const std::string layer = pdf.Add("<</Type/OCG/Name(Notes)>>");
  const std::string membership = pdf.Add("<</Type/OCMD/OCGs[" + layer + "]>>");
  pdf.AddPage("/OC /L BDC 0 0 50 50 re f EMC /OC /M BDC 60 60 30 30 re f EMC",
              "/Properties<</L " + layer + "/M " + membership + ">>");
  const std::string both = layer + " " + membership;
  pdf.AddToCatalog("/OCProperties<</OCGs[" + both + "]/D<</Order[" + both + "]/ON[" + membership + "]>>>>");
  const CConvertedPage converted(pdf);
  EXPECT_TRUE(converted.Succeeded());
  const CObjectPtr properties = converted.Catalog()["OCProperties"];
  for (const CObjectPtr& list : {properties["OCGs"], properties["D"]["Order"]}) {
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_TRUE(list[0]["Type"].EqualsName("OCG"));
  }
  EXPECT_FALSE(properties["D"].Has("ON") && properties["D"]["ON"].GetSize() > 0);
  EXPECT_TRUE(converted.Resource("Properties", "M")["Type"].EqualsName("OCMD"));
  EXPECT_TRUE(converted.Shows("/OC /M BDC"));
}

// The default configuration of a converted layer, whose AS entry said how the viewer showed the layer.
struct CViewStateCase {
  std::string configuration;  // "G" stands for the layer.
  std::string_view event;
  std::string_view usage;
  std::string_view on, off;  // The arrays in the output, or "-" when there is none.
};

std::string DescribeGroups(const CObjectPtr& groups, const CObjectPtr& layer) {
  if (!groups) return "-";
  std::string text = "[";
  for (const CObjectPtr& group : groups.Elements()) {
    text += text.size() > 1 ? " " : "";
    text += group.GetObjNumber() == layer.GetObjNumber() ? "G" : "?";
  }
  return text + "]";
}

TEST(LayerRules, TheViewStateOfARemovedASEntryBecomesTheConfigurationsOwn) {
  const CViewStateCase cases[] = {
      {"/BaseState/OFF", "View", "/View<</ViewState/ON>>", "[G]", "-"},
      {"", "View", "/View<</ViewState/OFF>>", "-", "[G]"},
      {"/OFF[G]", "View", "/View<</ViewState/ON>>", "-", "[]"},
      {"/BaseState/Unchanged/ON[G]", "View", "/View<</ViewState/ON>>", "[G]", "-"},
      {"/BaseState/Unchanged/ON[G]", "View", "/View<</ViewState/OFF>>", "[]", "[G]"},
      // A group that stayed in the other array, once or more, would be both shown and hidden.
      {"/BaseState/OFF/OFF[G G]", "View", "/View<</ViewState/ON>>", "[G]", "[]"},
      {"/BaseState/ON/ON[G]/OFF[G]", "View", "/View<</ViewState/OFF>>", "[]", "[G]"},
      // Only the View event says how the layer was seen.
      {"/BaseState/OFF", "Print", "/View<</ViewState/ON>>/Print<</PrintState/ON>>", "-", "-"},
      {"/BaseState/OFF", "View", "/Print<</PrintState/ON>>", "-", "-"},
  };
  for (const CViewStateCase& test : cases) {
    CPdfBuilder pdf;
    const std::string layer = pdf.Add("<</Type/OCG/Name(Notes)/Usage<<" + std::string(test.usage) + ">>>>");
    std::string configuration = test.configuration;
    for (size_t at = 0; (at = configuration.find('G', at)) != std::string::npos; at += layer.size()) {
      configuration.replace(at, 1, layer);
    }
    pdf.AddPage("/OC /L BDC 0 0 50 50 re f EMC", "/Properties<</L " + layer + ">>");
    pdf.AddToCatalog("/OCProperties<</OCGs[" + layer + "]/D<<" + configuration + "/AS[<</Event/" +
                     std::string(test.event) + "/Category[/View]/OCGs[" + layer + "]>>]>>>>");

    const CConvertedPage converted(pdf, ePDFA2b);
    SCOPED_TRACE(test.configuration + " " + std::string(test.usage));
    const CObjectPtr properties = converted.Catalog()["OCProperties"];
    const CObjectPtr output = properties["D"];
    EXPECT_FALSE(output.Has("AS"));
    EXPECT_EQ(DescribeGroups(output["ON"], properties["OCGs"][0]), test.on);
    EXPECT_EQ(DescribeGroups(output["OFF"], properties["OCGs"][0]), test.off);
    const std::string& log = converted.Log();
    const std::string_view removal = "Remove usage application dictionaries.";
    EXPECT_EQ(log.find(removal), log.rfind(removal)) << log;
    EXPECT_NE(log.find(removal), std::string::npos) << log;
  }
}

TEST(AttachmentRules, OnlyPart3KeepsAFileThatIsNoPDF) {
  CPdfBuilder pdf;
  pdf.AddPage();
  const std::string data = pdf.AddStream("/Type/EmbeddedFile", "precious data");
  pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a)" +
                   pdf.Add("<</Type/Filespec/UF(a.txt)/EF<</F " + data + ">>>>") + "]>>>>");

  const CConvertedPage kept(pdf, ePDFA3b);
  EXPECT_EQ(kept.Result(), Success);
  EXPECT_THAT(Support::DumpObjects(kept.Bytes()), HasSubstr("precious data"));
  EXPECT_EQ(CConvertedPage(pdf, ePDFA2b).Result(), ConversionErrors);
}

TEST(MissingAppearances, AreDrawnAndConform) {
  const std::string quad = "/C[1 0 0]/QuadPoints[20 60 120 60 20 20 120 20]";
  const std::string annotations[] = {
      "/Subtype/Square/C[1 0 0]/IC[0 0 1]/CA 0.5",
      "/Subtype/Circle/C[0]/BS<</S/D/D[3]/W 2>>",
      "/Subtype/Polygon/C[0 1 0 0]/Vertices[20 20 120 20 70 60]",
      "/Subtype/PolyLine/C[0]/IC[1 0 0]/Vertices[20 20 120 20 70 60]/LE[/Circle/ClosedArrow]",
      "/Subtype/Line/C[0]/L[20 20 120 60]/LL 10/LE[/Slash/Diamond]",
      "/Subtype/Ink/C[0]/InkList[[20 20 20 20 50 50 80 30 120 60]]",
      "/Subtype/Highlight" + quad,
      "/Subtype/Underline" + quad,
      "/Subtype/Squiggly" + quad,
      "/Subtype/StrikeOut" + quad,
      "/Subtype/Text/Name/Comment",
      "/Subtype/Stamp/Name/Approved",
      "/Subtype/FreeText/DA(/Helv 12 Tf)/Contents(Plain)/BS<</W 0>>",
      "/Subtype/Widget/FT/Btn/T(a)/V/On/AS/On",
      "/Subtype/Widget/FT/Btn/Ff 32768/T(a)/V/On/AS/On",
  };
  for (const std::string& entries : annotations) {
    SCOPED_TRACE(entries);
    const CConvertedPage page(PageWithAnnotation(entries));
    EXPECT_EQ(page.Result(), Success) << page.Log();
    EXPECT_TRUE(page.Annotation()["AP"].Has("N"));
    EXPECT_TRUE(HasInk(page.Render()));
  }
}

TEST(MissingAppearances, ShowTheirText) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"/Subtype/Widget/FT/Tx/T(a)/V<FEFF04160443043A>", "Жук"},
      // Chinese, Japanese and Korean, which the faces of the standard fonts lack, with letters of theirs among them.
      {"/Subtype/Widget/FT/Tx/T(a)/V<FEFF65E5672C8A9E306E30C630AD30B930C8>", "日本語のテキスト"},
      {"/Subtype/Widget/FT/Tx/T(a)/DA(/TiRo 10 Tf)/V<FEFFD55CAD6DC5B4002000410042>", "한국어 AB"},
      {"/Subtype/Widget/FT/Ch/T(a)/Opt[<FEFF4E2D6587> (Latin)]", "中文\nLatin"},
      {"/Subtype/Widget/FT/Tx/T(a)/Ff 4096/DA(/TiRo 12 Tf)/V(a text that needs two lines)",
       "a text that needs\ntwo lines"},
      {"/Subtype/Widget/FT/Tx/T(a)/V(1234.5)/AA<</F<</S/JavaScript/JS(AFNumber_Format(2, 2, 0, 0, \"\", true);)>>>>",
       "1.234,50"},
      {"/Subtype/Widget/FT/Ch/T(a)/Ff 131072/V(b)/Opt[[(a)(Apple)][(b)(Banana)]]", "Banana"},
      {"/Subtype/Widget/FT/Ch/T(a)/TI -2000000000/V(b)/Opt[(One)(Two)]", "One\nTwo"},
      {"/Subtype/Widget/FT/Btn/T(a)/Ff 65536/MK<</CA(Push)>>", "Push"},
      {"/Subtype/FreeText/DA(0 g)/DS(font: 9pt Times)/RC(<body><p>Rich <b>bold</b><br/>next</p></body>)",
       "Rich bold\nnext"},
  };
  for (const auto& [entries, text] : cases) {
    SCOPED_TRACE(entries);
    const CConvertedPage page(PageWithAnnotation(entries));
    EXPECT_EQ(page.Result(), Success) << page.Log();
    EXPECT_THAT(Support::ExtractText(page.Bytes()), HasSubstr(text));
  }
}

// The installed face of Chinese, Japanese or Korean that draws a field's value holds tens of thousands of glyphs; kept
// whole, as the fonts that a form names are, it made outputs of megabytes for a few characters.
TEST(MissingAppearances, TakeOnlyTheGlyphsOfTheirScriptFaceThatTheyShow) {
  const std::string_view fields[] = {
      "/Subtype/Widget/FT/Tx/T(a)/V<FEFF65E5672C8A9E306E30C630AD30B930C8>",
      "/Subtype/Widget/FT/Ch/T(a)/Opt[<FEFF4E2D6587> (Latin)]",
  };
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    for (const std::string_view entries : fields) {
      SCOPED_TRACE(entries);
      const CConvertedPage page(PageWithAnnotation(entries), level);
      ASSERT_EQ(page.Result(), Success) << page.Log();
      for (const auto& [name, font] : page.Annotation()["AP"]["N"]["Resources"]["Font"].Entries()) {
        const CObjectPtr descriptor = font["DescendantFonts"][0]["FontDescriptor"];
        if (descriptor.IsNull()) continue;
        EXPECT_THAT(descriptor["FontName"].GetName(), testing::MatchesRegex("[A-Z]{6}\\+.*")) << name;
      }
      EXPECT_LT(page.Bytes().size(), 1'000'000U);
    }
  }
}

TEST(MissingAppearances, HaveTheirGeometry) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"/Subtype/Square/C[0]/BS<</W 2>>", "1 1 98 38 re S"},
      {"/Subtype/Underline/C[0]/QuadPoints[30 32 110 32 30 20 110 20]", "10 1.75 m 90 1.75 l S"},
      {"/Subtype/Underline/C[0]/QuadPoints[110 20 30 20 110 32 30 32]", "90 10.25 m 10 10.25 l S"},
  };
  for (const auto& [entries, operators] : cases) {
    EXPECT_THAT(ContentOf(CConvertedPage(PageWithAnnotation(entries)).Annotation()["AP"]["N"]), HasSubstr(operators));
  }
}

}  // namespace
}  // namespace PDF
