// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "pdf/content/content_fixture.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

// Checks that copying a page's content through CContentCopier writes the expected operators,
// gathers the resources in use and keeps the look of the page. MakePage builds a one-page document
// with a fixed set of resources for the test contents to name. CCopy runs one copy of such a page
// into a new document and keeps the operators and the resource context for comparison. Tests that
// override a hook or share a context between pages repeat those steps by hand. The last tests send
// whole documents through CPageRewriter and compare how original and copy render or read.
std::string MakePage(std::string_view content) {
  CPdfBuilder pdf;
  const std::string serif = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Times-Roman>>");
  const std::string function = "<</FunctionType 2/N 1/Domain[0 1]/C0[1 0 0]/C1[0 0 1]>>";
  const std::string tile = pdf.AddStream(
      "/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 8 8]/XStep 8/YStep 8/Resources<<>>", "0 1 0 rg 0 0 4 4 re f");
  // F is an indirect object while Direct is the same font written inline, so both ways of holding
  // a font can be tested. The Serif state sets a font, Times-Roman at 30, without any Tf operator,
  // and Wide sets a line width of 9 without any w.
  pdf.AddPage(content, AddOptionalContent(pdf) + "/Font<</F " + pdf.Add(EvenFont()) + "/Direct" + EvenFont() +
                           "/Unused " + serif + ">>/ExtGState<</Wide<</LW 9>>/Serif<</Font[" + serif +
                           " 30]>>>>/ColorSpace<</DefaultGray/DeviceGray/Ink[/Separation/Ink/DeviceRGB" + function +
                           "]>>/Pattern<</Tile " + tile +
                           ">>/Shading<</Axis<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 200 0]/Function" +
                           function + ">>>>");
  return pdf.Build();
}

struct CCopy {
  // Runs the whole copy, so a test only reads the fields afterwards. A test passes its own output
  // only to make writing fail.
  explicit CCopy(std::string_view content, TPDFCompliance compliance = ePDF17, bool inheritsState = false,
                 const ZEB::CStreamPtr& output = StreamOf({}))
      : source(MakePage(content)) {
    target.SetCompliance(compliance);
    target.Create(StreamOf({}));
    const CPage page = source.GetPage(1);
    CObjectCopier objects(source.GetFile(), target.GetFile());
    CContentCopier copier(source, page.GetContents(), {}, 0, target, objects);
    CParserContext sourceContext(&source, page.GetResources());
    // Has to come before Copy, which then may not take the graphics state to start at its
    // defaults.
    if (inheritsState) copier.SetFlag();
    succeeded = copier.Copy(&sourceContext, context, output);
    // After a failed copy the lines stay empty.
    if (succeeded) lines = TextOf(output);
    std::ranges::replace(lines, '\n', '|');
  }

  // Lists entry names without their categories, so "Pattern" in an expected list is an entry of
  // that name. Each name is followed by a space, the last one too.
  std::string ResourceNames() const {
    std::string names;
    for (const auto& [category, entries] : context.resources.Entries()) {
      for (const auto& [name, value] : entries.Entries()) names.append(name) += ' ';
    }
    return names;
  }

  COpenDocument source;
  CDocument target;
  CGeneratorContext context{MakeDictionary()};
  bool succeeded;
  std::string lines;
};

TEST(ContentCopier, NormalisesTheOperators) {
  // An unmatched Q is dropped and each open q is closed at the end. A colour space replaced before
  // use vanishes, and /DeviceCMYK cs alone becomes its initial black, 0 0 0 1 k. At size 20 a
  // glyph of F is 10 wide, so (a) shown at 1 1 ends at 11 1, where text resumes after the path.
  // The next 0 5 Td counts from the line's start at 1 1 and leads to 1 6, which is -10 5 from the
  // resumed position.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Q q q 0 0 1 1 re f*", "q|q|0 0 1 1 re|f*|Q|Q|"},
      {"/DeviceRGB cs 1 0 0 sc 0 0 m 1 1 l W n", "1 0 0 rg|0 0 m|1 1 l|W|n|"},
      {"1 0 0 rg/DeviceCMYK cs q/DeviceRGB CS Q/X Do", "1 0 0 rg|0 0 0 1 k|q|Q|/X Do|"},
      {"/DeviceRGB cs/Ink cs/X Do", "/Ink cs|/X Do|"},
      {"1 0 d0 BX 1 w 3000000000 0 m EX b", "2147483647 0 m|b|"},
      {"/OC/off BDC/T<</A(x)>>DP/Axis sh EMC", "/OC /off BDC|/T <</A (x)>>DP|/Axis sh|EMC|"},
      {"BT/F 9 Tf 12 TL(a)' 1 2(b)\" ET", "BT|/F 9 Tf|0 -12 TD|(a) Tj|2 Tc|1 Tw|T*|(b) Tj|ET|"},
      {"BT/F 20 Tf 1 1 Td(a)Tj 0 0 m S(b)Tj 0 5 Td(c)Tj ET",
       "BT|/F 20 Tf|1 1 Td|(a) Tj|ET|0 0 m|S|BT|11 1 Td|(b) Tj|-10 5 Td|(c) Tj|ET|"},
      {"BT/Direct 9 Tf(a)Tj/F 9 Tf/Direct 9 Tf(b)Tj ET", "BT|/Direct 9 Tf|(a) Tj|(b) Tj|ET|"},
      {"BI/W 1/H 1/BPC 8/I true ID x EI", "BI|/W 1|/H 1|/BPC 8|/I true|ID|x|EI|"},
  };
  for (const auto& [content, expected] : cases) EXPECT_EQ(CCopy(content).lines, expected);

  // PDF/A forbids interpolated images, so /I true is left out here, though the last case above
  // keeps it.
  EXPECT_EQ(CCopy("BI/W 1/H 1/I true ID x EI", ePDFA2b).lines, "BI|/W 1|/H 1|ID|x|EI|");
  // Width 1 and render mode 0 are the defaults, but with an inherited state they may differ from
  // what is in force and must be written.
  EXPECT_EQ(CCopy("1 w 0 Tr/X Do", ePDF17, true).lines, "1 w|0 Tr|/X Do|");
}

TEST(ContentCopier, CopiesTheResourcesInUse) {
  // DefaultGray is copied though the content never names it, since it redefines DeviceGray. Ink is
  // named only by the inline image's /CS. Serif, Direct, Unused and off are not used and stay
  // behind.
  EXPECT_EQ(
      CCopy("/Wide gs/Pattern CS/Tile SCN/Axis sh/F 1 Tf/OC/on BDC BI/W 1/H 1/CS/Ink ID x EI EMC").ResourceNames(),
      "DefaultGray Pattern Ink Wide Tile Axis F on ");
  // A resource the source lacks is still named; its category is made, and stays empty.
  const CCopy missing("/None sh");
  EXPECT_EQ(missing.lines, "/None sh|");
  EXPECT_EQ(missing.context.resources.GetObject()["Shading"].GetSize(), 0);
  EXPECT_TRUE(missing.context.resources.GetObject()["Shading"].IsDictionary());
}

// A hook that gives nothing still leaves its category in the target, as every resource-naming operator does.
TEST(ContentCopier, MakesTheCategoryOfAResourceThatAHookLeavesOut) {
  // CCopy makes a plain CContentCopier, so the overriding one needs its own setup.
  struct CDroppingCopier : CContentCopier {
    using CContentCopier::CContentCopier;
    CObjectPtr CopyColorSpace(const CObjectPtr&) override { return {}; }
    CObjectPtr CopyFont(const CObjectPtr&) override { return {}; }
  };
  COpenDocument source(MakePage("/Ink cs BT/F 9 Tf ET"));
  CDocument target;
  target.Create(StreamOf({}));
  const CPage page = source.GetPage(1);
  CObjectCopier objects(source.GetFile(), target.GetFile());
  CDroppingCopier copier(source, page.GetContents(), {}, 0, target, objects);
  CParserContext sourceContext(&source, page.GetResources());
  CGeneratorContext context{MakeDictionary()};
  const auto output = StreamOf({});
  ASSERT_TRUE(copier.Copy(&sourceContext, context, output));
  // The cs operator survives without its resource, while the Tf is gone.
  EXPECT_EQ(TextOf(output), "/Ink cs\nBT\nET\n");
  for (const std::string_view category : {"ColorSpace", "Font"}) {
    const CObjectPtr entries = context.resources.GetObject()[category];
    EXPECT_TRUE(entries.IsDictionary()) << category;
    EXPECT_EQ(entries.GetSize(), 0) << category;
  }
}

// Contents that share their resources: the first object copied under a name keeps it.
TEST(ContentCopier, KeepsTheFirstResourceUnderAName) {
  CPdfBuilder pdf;
  pdf.AddPage("/G gs BT/F 9 Tf(a)Tj ET", "/ExtGState<</G<</LW 1>>>>/Font<</F " + pdf.Add(EvenFont()) + ">>");
  pdf.AddPage("/G gs BT/F 9 Tf(b)Tj ET", "/ExtGState<</G<</LW 2>>>>/Font<</F " +
                                             pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>") + ">>");
  COpenDocument source(pdf.Build());
  CDocument target;
  target.Create(StreamOf({}));
  CObjectCopier objects(source.GetFile(), target.GetFile());
  // The context and the object copier outlive the loop, so the second page meets the names that
  // the first has taken.
  CGeneratorContext context{MakeDictionary()};
  std::string second;
  for (const int number : {1, 2}) {
    const CPage page = source.GetPage(number);
    CContentCopier copier(source, page.GetContents(), {}, 0, target, objects);
    CParserContext sourceContext(&source, page.GetResources());
    const auto output = StreamOf({});
    ASSERT_TRUE(copier.Copy(&sourceContext, context, output));
    second = TextOf(output);
  }
  const CObjectPtr fonts = context.resources.GetObject()["Font"];
  EXPECT_EQ(context.resources.GetObject()["ExtGState"]["G"]["LW"].GetIntegerValue(), 1);
  EXPECT_EQ(fonts["F"]["BaseFont"].GetName(), "Courier");
  ASSERT_EQ(fonts.GetSize(), 2);
  for (const auto& [name, font] : fonts.Entries()) {
    // The second F gets a new name that the test doesn't fix. What matters is that the second
    // page's content selects Helvetica by that name.
    if (name != "F") {
      EXPECT_EQ(font["BaseFont"].GetName(), "Helvetica");
      EXPECT_NE(second.find("/" + std::string(name) + " 9 Tf"), std::string::npos) << second;
    }
  }
}

TEST(ContentCopier, FailsIfTheOutputIsLost) {
  // On Linux /dev/full opens normally but refuses every write for lack of space, so the failure
  // comes from writing and not from opening.
  const auto full = ZEB::MakeObject<ZEB::CFileStream>(u"/dev/full", ZEB::OpenMode::CreateWrite);
  ASSERT_TRUE(full->IsValid());
  EXPECT_FALSE(CCopy("0 0 1 1 re f", ePDF17, false, full).succeeded);
}

TEST(ContentCopier, KeepsTheLookOfAwkwardContent) {
  // These contents tempt a copier to drop too much. After /Wide gs the width is 9, so 1 w is no
  // longer redundant, nor is a second /Wide gs after 2 w. Likewise /Serif gs replaces the font, so
  // a repeated /F 20 Tf has to be written again. Words such as fill, Stroke and Qx only begin like
  // operators and must not act as them.
  for (const std::string_view content : {
           "xyz 10 10 50 50 re f",
           "0 0 1 rg 10 10 50 50 re fill 5 w 10 10 m 90 90 l Stroke q 0 1 0 rg 60 60 30 30 re f Qx 0 0 9 9 re f",
           "/Wide gs 1 w 10 10 m 90 90 l S 2 w/Wide gs 10 90 m 90 10 l S",
           "1 0 0 rg/DeviceRGB cs 10 10 50 50 re f 0.2 g/Ink cs 70 10 50 50 re f",
           "/Pattern cs/Tile scn 10 10 m 90 10 l 90 90 l h 10 90 l 50 150 l f 100 0 50 50 re W n/Axis sh",
           "BT/F 20 Tf 20 100 Td(ab)Tj/Serif gs/F 20 Tf(cd)Tj/Serif gs(ef)Tj ET",
           "BT/F 20 Tf 20 100 Td q(ab)Tj Q 0 -30 Td(cd)Tj q Q(ef)Tj 0 -30 Td(gh)Tj ET",
           "q 40 0 0 40 10 10 cm BI/W 2/H 1/BPC 8/CS/Ink/F/AHx ID 00ff> EI Q/OC/off BDC 0 0 99 99 re f EMC",
       }) {
    const std::string original = MakePage(content);
    const std::string copy = CPageRewriter::Rewrite(original);
    // EXPECT_TRUE around the comparison keeps a failure from printing both renderings.
    EXPECT_TRUE(Support::RenderWithPoppler(copy) == Support::RenderWithPoppler(original)) << content;
  }
}

TEST(ContentCopier, KeepsRealDocumentsAsTheyAre) {
  for (const std::string& original : {Support::LibtasnManual(), Support::MimeInfoManual()}) {
    const std::string copy = CPageRewriter::Rewrite(original);
    EXPECT_TRUE(Support::PassesQpdfCheck(copy));
    EXPECT_TRUE(Support::ExtractText(copy) == Support::ExtractText(original));
    // Only these pages are rendered, so each manual needs at least twelve.
    for (const int page : {1, 5, 12}) {
      EXPECT_TRUE(
          Support::LookAlike(Support::RenderWithPoppler(copy, page), Support::RenderWithPoppler(original, page)));
    }
  }
}

}  // namespace
}  // namespace PDF
