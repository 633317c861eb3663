// SPDX-License-Identifier: Apache-2.0
#include "stamps/stamper.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numbers>
#include <regex>

#include "base/bytes.h"
#include "base/unicode.h"
#include "creator_fixture.h"
#include "pdf/document/metadata/metadata.h"
#include "stamps/description/parser.h"
#include "stamps/description/text_formatter.h"
#include "stamps/layout.h"
#include "streams/memory_stream.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/heap.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

ZEB::CObjectPtr<ZEB::CMemoryStream> StreamOf(std::string_view data) {
  return ZEB::MakeObject<ZEB::CMemoryStream>(data);
}

std::string Description(std::string_view stamps) { return "<stamps>" + std::string(stamps) + "</stamps>"; }

// A page of 200 by 100 points whose content leaves the matrix scaled.
std::string BlankPage(int rotation = 0, std::string_view entries = {}) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("3 0 0 3 0 0 cm", "",
              "/MediaBox[50 50 250 150]/Rotate " + std::to_string(rotation) + std::string(entries));
  return pdf.Build();
}

// Copies a document and stamps it, as the converter does.
class CStampingCopier : public CStamper {
 public:
  using CStamper::CStamper;

  std::optional<std::string> Stamp(std::string_view pdf, std::string_view stamps, TStampMode mode) {
    const auto output = StreamOf(mode == TStampMode::InPlace ? pdf : "");
    EXPECT_TRUE(OpenInput(StreamOf(pdf)));
    EXPECT_TRUE(mode == TStampMode::InPlace ? GetOutput().LoadParts(output, {}, FileAccess::Writable)
                                            : GetOutput().Create(output));
    if (compliance) GetOutput().SetCompliance(*compliance);
    ResetObjectMap();
    PrepareObjectMap();
    SetStampDescription(StreamOf(Description(stamps)));
    if (beforePreparing) beforePreparing();
    if (!PrepareStamps(mode)) return std::nullopt;

    EXPECT_TRUE(mode == TStampMode::InPlace || (CopyDocumentMetadata() && CopyPages(1, -1) && CopyDocumentCatalog()));
    StampAllPages();
    RecordStamps();
    CMetadata& metadata = GetOutput().GetMetadata();
    metadata.UpdateForSave();
    const auto packet = ZEB::ReadAll(metadata.GetXMPData());
    xmp = packet ? ZEB::AsText(*packet) : "";
    if (beforeClose) beforeClose();
    const bool closed = GetOutput().Close();
    ResetStamps();
    if (!closed) return std::nullopt;
    return std::string(ZEB::AsText(output->GetBytes()));
  }

  std::function<void()> beforePreparing;
  std::function<void()> beforeClose;
  std::optional<TPDFCompliance> compliance;  // Of the output.
  std::string xmp;                           // As the last run left it.
};

std::string Stamp(std::string_view pdf, std::string_view stamps, TStampMode mode = TStampMode::InPlace) {
  const std::string result = CStampingCopier(nullptr).Stamp(pdf, stamps, mode).value_or("");
  EXPECT_TRUE(Support::PassesQpdfCheck(result));
  return result;
}

TEST(Stamper, PlacesByTheDisplayedCornersOfAnyRotation) {
  constexpr Support::Rgb kRed{255, 0, 0}, kWhite{255, 255, 255};
  for (const int rotation : {0, 90, 180, 270}) {
    for (const std::string type : {"annotation", "foreground", "background"}) {
      SCOPED_TRACE(type + std::to_string(rotation));
      const Support::PageImage page = Support::RenderWithPoppler(Stamp(
          BlankPage(rotation), "<stamp page='all' type='" + type +
                                   "' relativepos='-10 -10' size='40 20'><fillrectangle color='1 0 0'/></stamp>"));
      EXPECT_EQ(page.At(page.width - 48, 12), kRed);
      EXPECT_EQ(page.At(page.width - 12, 28), kRed);
      EXPECT_EQ(page.At(page.width - 52, 20), kWhite);
      EXPECT_EQ(page.At(page.width - 30, 32), kWhite);
    }
  }
}

// Readers run a comment at the end of the page's content on into a stream that follows it, up to a line end: the
// restore and the stamps that follow the content are still read, and the stamp stays in its corner.
TEST(Stamper, PlacesAfterContentThatEndsInAComment) {
  constexpr Support::Rgb kRed{255, 0, 0};
  for (const std::string_view content : {"3 0 0 3 0 0 cm % note", "q 3 0 0 3 0 0 cm % note", "3 0 0 3 0 0 cm"}) {
    SCOPED_TRACE(content);
    Support::CPdfBuilder pdf;
    pdf.AddPage(content, "", "/MediaBox[50 50 250 150]");
    const std::string stamped = Stamp(pdf.Build(),
                                      "<stamp page='all' type='foreground' relativepos='-10 -10' size='40 "
                                      "20'><fillrectangle color='1 0 0'/></stamp>");
    for (const Support::PageImage& page : {Support::RenderWithPoppler(stamped), Support::RenderWithMuPdf(stamped)}) {
      EXPECT_EQ(page.At(page.width - 48, 12), kRed);
      EXPECT_EQ(page.At(page.width - 12, 28), kRed);
    }
  }
}

// A crop box of zeros stands for none.
TEST(Stamper, PlacesOnTheMediaBoxOfAPageWithoutCropBox) {
  constexpr Support::Rgb kRed{255, 0, 0};
  for (const std::string_view crop : {"", "/CropBox[0 0 0 0]"}) {
    const Support::PageImage page =
        Support::RenderWithPoppler(Stamp(BlankPage(0, crop),
                                         "<stamp page='all' type='foreground' relativepos='-10 -10' size='40 "
                                         "20'><fillrectangle color='1 0 0'/></stamp>"));
    EXPECT_EQ(page.At(page.width - 48, 12), kRed) << crop;
    EXPECT_EQ(page.At(page.width - 12, 28), kRed) << crop;
  }
}

TEST(Stamper, TurnedStampKeepsItsMargins) {
  for (const int rotation : {0, 90, 180, 270}) {
    const CXOStamp stamp{.position = {10, -10}, .width = 40, .height = 20, .rotation = rotation};
    const CRect rect = GetPlacementMatrix(stamp, {0, 0, 200, 100}, 0).TransformRect(stamp.GetBox());
    EXPECT_EQ(CPoint(rect.x1, rect.y2), CPoint(10, 90)) << rotation;
  }
}

// The extent keeps the origin; scale 2 shrinks on pages smaller than A4 only; automatic orientation takes a portrait
// page that is shown turned as unturned.
TEST(Stamper, LaysOutAndScalesRelativeToA4) {
  CCreatedDocument document(ePDFA2b);
  CXOStamp stamp{.scale = CXOStamp::TScale::ShrinkRelativeToA4};
  stamp.operators.push_back(CSOpRectangle{.rect = {10, 10, 110, 60}});
  EXPECT_EQ(LayOutStamp(stamp, document.creator), CRect(0, 0, 110, 60));

  const auto scaleOn = [&stamp](const CRect& page) { return GetPlacementMatrix(stamp, page, 0).a; };
  EXPECT_DOUBLE_EQ(scaleOn({0, 0, 420, 595}), 595.0 / 842);
  EXPECT_DOUBLE_EQ(scaleOn({0, 0, 842, 1191}), 1);

  CXOStamp turned{.width = 40, .height = 20, .autoOrientation = true};
  EXPECT_TRUE(GetPlacementMatrix(turned, {0, 0, 100, 200}, 90).IsIdentity());
  EXPECT_FALSE(GetPlacementMatrix(turned, {0, 0, 200, 100}, 90).IsIdentity());
}

// Automatic size is 12 point text scaled so that the block fits the part of the stamp it overlaps; a stamp without
// extent keeps 12 points.
TEST(Stamper, FitsTextOfAutomaticSizeIntoTheStamp) {
  const auto sizeOf = [](std::string_view size, std::string_view text) {
    const std::string dump =
        Support::DumpObjects(Stamp(BlankPage(), "<stamp page='1' type='foreground' size='" + std::string(size) +
                                                    "'><text size='auto'>" + std::string(text) + "</text></stamp>"));
    const size_t end = dump.find(" Tf\n");
    const size_t start = dump.rfind(' ', end - 1) + 1;
    return end == std::string::npos ? std::string() : dump.substr(start, end - start);
  };
  EXPECT_EQ(sizeOf("0 0", "Stamped on every page"), "12");
  const double fitted = std::stod(sizeOf("50 0", "Stamped on every page"));
  const double halved = std::stod(sizeOf("25 0", "Stamped on every page"));
  EXPECT_LT(fitted, 12);
  EXPECT_NEAR(halved, fitted / 2, 1e-4);
}

TEST(Stamper, ReplacesAStampByNameAndLeavesTheLinksOfOthers) {
  const std::string first = Stamp(BlankPage(),
                                  "<stamp name='A' page='1' type='foreground' size='100 20'><text "
                                  "fontencoding='WinAnsi'><link uri='old:'>Draft</link></text></stamp>"
                                  "<stamp name='AB' page='1' type='foreground' relativepos='0 50'><text><link "
                                  "uri='other:'>Жук</link></text></stamp>");
  EXPECT_THAT(Support::ExtractText(first), AllOf(HasSubstr("Draft"), HasSubstr("Жук")));

  for (const TStampMode mode : {TStampMode::InPlace, TStampMode::Copy}) {
    const std::string second = Stamp(first,
                                     "<stamp name='A' page='1'><text fontencoding='WinAnsi' format='true'><link "
                                     "uri='new:'>Final {PageCount:%03d}</link></text></stamp>",
                                     mode);
    EXPECT_THAT(Support::ExtractText(second), AllOf(HasSubstr("Final 001"), HasSubstr("Жук"), Not(HasSubstr("Draft"))));
    EXPECT_THAT(Support::DumpObjects(second),
                AllOf(HasSubstr("(new:)"), HasSubstr("(other:)"), Not(HasSubstr("(old:)")), HasSubstr("/AB <<")));
  }
}

// The records and the history say what a run placed: nothing for a description without stamps.
TEST(Stamper, RecordsWhatARunPlaced) {
  CStampingCopier copier(nullptr);
  copier.compliance = ePDFA2b;
  const auto run = [&copier](std::string_view pdf, std::string_view stamps) {
    const std::string result = copier.Stamp(pdf, stamps, TStampMode::Copy).value_or("");
    EXPECT_TRUE(Support::PassesQpdfCheck(result));
    return result;
  };
  EXPECT_THAT(Support::DumpObjects(run(BlankPage(), "")), Not(HasSubstr("PieceInfo")));
  EXPECT_THAT(copier.xmp, Not(HasSubstr("stamped")));

  const std::string square = " page='1' size='10 10'><fillrectangle/></stamp>";
  const std::string first = run(BlankPage(), "<stamp name='A'" + square + "<stamp" + square);
  EXPECT_THAT(Support::DumpObjects(first), testing::ContainsRegex("/NM \\(stamp-[0-9A-F]+\\)"));
  EXPECT_THAT(copier.xmp, AllOf(HasSubstr(">stamped<"), HasSubstr(">Created new stamps<")));

  const std::string second = run(first, "<stamp name='A'" + square + "<stamp name='B'" + square);
  EXPECT_THAT(copier.xmp, HasSubstr(">Created new stamps\nModified existing stamps<"));
  EXPECT_THAT(Support::DumpObjects(second), AllOf(HasSubstr("/A <<"), HasSubstr("/B <<")));
}

// Legacy stamp content goes: a whole stream of the page's, or else the same bytes within the content.
TEST(Stamper, CutsLegacyStampsOutOfThePageContent) {
  Support::CPdfBuilder pdf;
  const std::string page = "0 g 0 0 5 5 re f 1 0 0 rg 0 0 9 9 re f 0 0 1 rg";
  pdf.AddToCatalog("/Legacy " + pdf.AddStream("", "1 0 0 rg 0 0 9 9 re f"));
  pdf.AddPage(page);
  CStamper stamper(nullptr);
  ASSERT_TRUE(stamper.OpenInput(StreamOf(pdf.Build())));
  const CObjectPtr legacy = stamper.GetInput().GetCatalog()["Legacy"];
  const CObjectPtr content = stamper.GetInput().GetPage(1).GetContentsObject();
  const auto cut = [&stamper](const CObjectPtr& contents) {
    return std::string(ZEB::AsText(ZEB::ReadAll(stamper.GetPageContentWithoutLegacyStamps(contents)).value()));
  };

  EXPECT_EQ(cut(MakeArray({content, legacy})), page + " 1 0 0 rg 0 0 9 9 re f");
  stamper.RemoveLegacyStamps({legacy});
  EXPECT_EQ(cut(MakeArray({content, legacy})), page);
  EXPECT_EQ(cut(content), "0 g 0 0 5 5 re f  0 0 1 rg");
}

TEST(Stamper, SaysWhatIsWrongWithADescription) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<stamp page='5-2'/>", "Invalid XML stamp file: Unable to parse page attribute: \"5-2\"."},
      {"<stamp page='1' scale='RelToA4'/>", "Invalid stamp scale value 'RelToA4'."},
      {"<stamp page='1' flags='Print, Odd'/>", "Invalid flag: \"Odd\"."},
      {"<stamp page='5-2' scale='RelToA4'/>", "file: Invalid stamp scale value 'RelToA4'."},
      {"<stamp page='-3' type='background' flags='Print'/>", "file: Attribute flags allowed for stamps of type"},
      {"<stamp page='1'><circle/></stamp>", "Invalid stamp operator \"circle\"."},
      {"<stamp page='1'><span/></stamp>", "Element <span> not allowed outside <ps:text>."},
      {"<stamp page='1'><image src='/nonexistent'/></stamp>", "Unable to read image /nonexistent: "},
      {"<stamp name='A' page='xyz'/>", "no existing stamp named \"A\" found."},
      {"<stamp page='1'><text font='No Such'>a</text></stamp>", "Unable to find font \"No Such\"."},
      {"<stamp page='1'><text format='true'>{PageCount:%s}</text></stamp>", "Unable to format number \"%s\"."},
      {"<stamp page='1'><text format='true'>{UTC:%Y</text></stamp>", "Unexpected end while parsing format of"},
      {"<stamp page='1'><text format='true'>a}b</text></stamp>", "Unexpected '}' while parsing format string \"a}b\"."},
      {"<stamp", "Invalid XML stamp file: "},
  };
  for (const auto& [stamps, message] : cases) {
    Support::CErrorCollector errors;
    EXPECT_FALSE(CStampingCopier(&errors).Stamp(BlankPage(), stamps, TStampMode::Copy)) << stamps;
    ASSERT_FALSE(errors.Errors().empty()) << stamps;
    EXPECT_THAT(ZEB::WideToAnsi(errors.Errors().back()->GetMessage()), HasSubstr(message));
  }
}

// Another program may cut the file of a stamp's font before the output is closed. Where the glyphs that the stamp shows
// were read from it already, the output shows them as the whole file would; where they need more of it, the output is
// refused rather than written with broken glyphs.
TEST(Stamper, StampsOnlyAsTheWholeFileOfItsFontWouldWhereThatFileIsCut) {
  const auto stamp = [](std::string_view text, bool isCut, std::vector<uint32_t>& codes) {
    const Support::CTempDir folder;
    const std::string font =
        folder.Write("cjk.ttc", Support::ReadFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"));
    Support::CErrorCollector errors;
    CStampingCopier copier(&errors);
    if (isCut) copier.beforeClose = [&] { std::filesystem::resize_file(font, 100); };
    const auto pdf =
        copier.Stamp(BlankPage(), "<stamp page='1'><text font='" + font + "'>" + std::string(text) + "</text></stamp>",
                     TStampMode::Copy);
    codes = errors.Codes();
    return pdf;
  };
  std::vector<uint32_t> codes;
  const std::optional<std::string> cut = stamp("漢字", true, codes);
  EXPECT_THAT(codes, testing::IsEmpty());
  ASSERT_TRUE(cut);
  EXPECT_TRUE(Support::PassesQpdfCheck(*cut));
  EXPECT_THAT(Support::ExtractText(*cut), HasSubstr("漢字"));
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithMuPdf(*cut, 1, 150),
                                 Support::RenderWithMuPdf(stamp("漢字", false, codes).value_or(""), 1, 150)));

  EXPECT_EQ(stamp("鬱", true, codes), std::nullopt);
  EXPECT_THAT(codes, testing::Contains(PDF_CREATOR_E_FONTPROG));
}

// A rectangle without its own stands for the stamp, also in a turned space; invisible text sets no colour, while its
// underline is drawn in it, an eighth of the line height below the baseline.
TEST(StampContent, IsWrittenAsItsOperatorsSay) {
  const std::string dump = Support::DumpObjects(
      Stamp(BlankPage(),
            "<stamp page='1' type='foreground' size='40 20'><rotate angle='90'><fillrectangle alpha='0.5' "
            "color='1 0 0'/></rotate><text mode='invisible' decoration='underline' color='0 0 1'>Ab</text></stamp>"));
  EXPECT_THAT(dump, HasSubstr("q\n0 1 -1 0 0 0 cm\n1 0 0 rg\nq\n/GS0 gs\n0 -40 20 40 re\nf\nQ\nQ\n"));
  EXPECT_THAT(dump, HasSubstr("BT\n/F1 12 Tf\n3 Tr\n0 9.2 Td\n"));
  EXPECT_THAT(dump, HasSubstr("ET\n0.72 w\n0 0 1 RG\n0 7.4 m\n"));
  EXPECT_THAT(dump, AllOf(HasSubstr("/ca 0.5"), HasSubstr("/S /Transparency")));
}

// A negative line width is drawn as the w operator reads it, as the thinnest line, for rectangles and stroked text.
TEST(StampContent, DrawsANegativeLineWidthAsTheThinnestLine) {
  for (const std::string element :
       {"<strokerectangle linewidth='-2'/>", "<text mode='stroke' linewidth='-0.5'>Ab</text>"}) {
    const std::string dump =
        Support::DumpObjects(Stamp(BlankPage(), "<stamp page='1' size='40 20'>" + element + "</stamp>"));
    EXPECT_THAT(dump, AllOf(HasSubstr("\n0 w\n"), Not(testing::ContainsRegex("-[0-9.]+ w\n")))) << element;
  }
}

// The creator leaves out of the file a font from which no glyph is shown, so a span without characters selects none:
// selecting one would name a font that the output lacks. The span after such lines still shows, in its own font, below
// them.
TEST(StampContent, ASpanWithoutCharactersSelectsNoFont) {
  const std::tuple<std::string_view, size_t, std::string_view> cases[] = {
      {"<text text='&#10;'/>", 0, ""},
      {"<text>&#10;&#10;<span font='DejaVu Sans Mono'>Below</span></text>", 1, "Below"},
      {"<text>&#10;<span font='DejaVu Sans Mono'>&#10;</span>Below</text>", 1, "Below"}};
  const auto count = [](const std::string& text, const char* what) {
    const std::regex pattern(what);
    return static_cast<size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), {}));
  };
  for (const auto& [text, selections, shown] : cases) {
    SCOPED_TRACE(text);
    const std::string stamped =
        Stamp(BlankPage(), "<stamp page='1' type='foreground' size='150 80'>" + std::string(text) + "</stamp>");
    const std::string dump = Support::DumpObjects(stamped);
    EXPECT_EQ(count(dump, " Tf\n"), selections);
    EXPECT_EQ(count(dump, "/FontFile2"), selections);
    EXPECT_THAT(Support::ExtractText(stamped), HasSubstr(shown));
  }
}

// A TIFF of one red and one blue pixel in a row, whose Orientation 6 shows that row as the right-hand column.
std::string TurnedTiff() {
  using namespace std::string_view_literals;
  const CTiffEntry entries[] = {{256, 2}, {257, 1}, {258, 8}, {259, 1}, {262, 2},
                                {273, 8}, {274, 6}, {277, 3}, {278, 1}, {279, 6}};
  return MakeTiff("\xFF\0\0\0\0\xFF"sv, entries);
}

// The image fills its rectangle as viewers show its file: here red above blue.
TEST(StampContent, ShowsAnImageTurnedAsItsFileAsks) {
  const Support::CTempDir folder;
  const std::string file = folder.Write("turned.tif", TurnedTiff());
  const std::string stamped = Stamp(BlankPage(), "<stamp page='1' type='foreground' size='200 100'><image src='" +
                                                     file + "' rect='0 0 200 100'/></stamp>");
  const Support::PageImage page = Support::RenderWithPoppler(stamped);
  ASSERT_EQ(page.width, 200);
  for (const int x : {50, 150}) {
    EXPECT_EQ(page.At(x, 25), (Support::Rgb{255, 0, 0})) << x;
    EXPECT_EQ(page.At(x, 75), (Support::Rgb{0, 0, 255})) << x;
  }
}

// An image whose samples the system refuses the memory for, within the allocation cap, says nothing of its file: the
// stamping ends with the memory error rather than as a stamp whose image could not be created. The limit is set in a
// child process, with the description given.
TEST(StampContent, EndsWithTheMemoryErrorWhereTheSystemRefusesTheImagesMemory) {
  const Support::CTempDir folder;
  // A GIF of 16384 x 16384 pixels, whose coded data end at once (a clear code and the end code).
  using namespace std::string_literals;
  const std::string file =
      folder.Write("large.gif", "GIF89a\0\x40\0\x40\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\0\x40\0\x40\0\x02\x01\x2C\0;"s);
  const std::string stamps =
      "<stamp page='1' type='foreground' size='200 100'><image src='" + file + "' rect='0 0 200 100'/></stamp>";
  const auto stampUnderLimit = [&] {
    CStampingCopier copier(nullptr);
    copier.beforePreparing = [] {
      if (!Support::LeaveLittleAddressSpace(rlim_t{64} << 20)) _exit(3);
    };
    try {
      copier.Stamp(BlankPage(), stamps, TStampMode::Copy);
      _exit(2);
    } catch (const ZEB::IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
    }
    _exit(4);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(stampUnderLimit(), testing::ExitedWithCode(0), "");
}

TEST(StampDescription, ReadsTheAttributesOfStamps) {
  EXPECT_TRUE(ParseStampDescription(StreamOf("<stamps><other><stamp/></other></stamps>")).empty());

  const auto stamps = ParseStampDescription(StreamOf(
      Description("<stamp page='2, 4-6' align='top center' type='Foreground' flags='Print, NoView' rotate='-45.7'/>"
                  "<stamp page='xyz' type='content' alpha='0.5' autoorientation='true' scale='shrinkRelToA4' "
                  "relativepos='-20 -10' size='100 0'><filltext>ignored</filltext><rotate angle='45.5'/></stamp>")));
  ASSERT_EQ(stamps.size(), 2u);
  const CXOStamp& first = stamps[0];
  std::string pages;
  for (uint32_t page = 1; page <= 7; ++page) pages += first.pages.Contains(page, 7) ? std::to_string(page) : "";
  EXPECT_EQ(pages, "2456");
  EXPECT_TRUE(first.isCentered && !first.isInMiddle);
  EXPECT_EQ(first.type, CXOStamp::TType::Annotation);
  EXPECT_EQ(first.annotationFlags, 36);
  EXPECT_EQ(first.rotation, -45);
  // A flag named twice is set once: adding it again would set another flag.
  EXPECT_EQ(ParseStampDescription(StreamOf(Description("<stamp page='1' flags='Print,Print'/>")))[0].annotationFlags,
            4);

  const CXOStamp& second = stamps[1];
  EXPECT_FALSE(second.pages.Contains(1, 1));
  EXPECT_EQ(second.type, CXOStamp::TType::Foreground);
  EXPECT_TRUE(second.needsTransparency && second.autoOrientation);
  EXPECT_EQ(second.scale, CXOStamp::TScale::ShrinkRelativeToA4);
  EXPECT_EQ(second.position, CPoint(-20, -10));
  EXPECT_EQ(second.width, 100);
  ASSERT_EQ(second.operators.size(), 4u);
  EXPECT_TRUE(std::get<CSOpText>(second.operators[0]).lines.empty());
  EXPECT_NEAR(std::get<CSOpTransform>(second.operators[2]).matrix.b, std::sin(46 * std::numbers::pi / 180), 1e-12);
  EXPECT_TRUE(std::holds_alternative<CSOpRestore>(second.operators[3]));
}

TEST(StampDescription, SplitsTextIntoLinesAndSpans) {
  const auto stamps = ParseStampDescription(
      StreamOf(Description("<stamp><text text='A&#10;' size='9'>B\n<span color='1 0 0'>C</span></text></stamp>")));
  const std::vector<CSOpTextLine>& lines = std::get<CSOpText>(stamps.at(0).operators.at(0)).lines;
  std::u16string outline;
  for (const CSOpTextLine& line : lines) {
    for (const CSOpTextSpan& span : line.spans) outline += u'[' + span.text + u']';
    outline += u'/';
  }
  EXPECT_EQ(outline, u"[A]/[]/[B]/[][C]/");
  EXPECT_EQ(lines.back().spans.back().style.fontSize, 9);
  EXPECT_EQ(FormatStampText(u"{{PageCount}} {PageCount:%d%%}", 12), u"{PageCount} 12%");
  // Flags, precision and length are the formatter's to read; a second conversion is refused.
  EXPECT_EQ(FormatStampText(u"{PageCount:%ld}/{PageCount:%.1d}/{PageCount:%+X}", 12), u"12/12/C");
  EXPECT_THROW(FormatStampText(u"{PageCount:%d %d}", 12), CStampError);
}

}  // namespace
}  // namespace PDF
