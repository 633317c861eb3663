// SPDX-License-Identifier: Apache-2.0
#define QUARNEL_NO_ERROR_CODES

#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <tuple>

#include "../../api/c/callers_stream.h"
#include "../../converter/graphics_fixture.h"
#include "base/dynamic_library.h"
#include "base/format.h"
#include "base/library.h"
#include "base/tls_error.h"
#include "base/unicode.h"
#include "imaging/ocr/image_preparation.h"
#include "imaging/ocr/plugin.h"
#include "imaging/ocr/result_tree.h"
#include "platform/system_error.h"
#include "quarnel/ocr_plugin.h"
#include "quarnel/quarnel.h"
#include "support/command.h"
#include "support/judges.h"

namespace PDF {
namespace {

using Support::ExtractText;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr std::string_view kDraw = "q 160 0 0 160 20 20 cm /I Do Q ";
constexpr std::string_view kGray = "/ColorSpace/DeviceGray/BitsPerComponent 8";
constexpr std::string_view kMask = "/ImageMask true";

// An image of 32 by 16 pixels whose top left quarter is zero; with a form /T of the given content, which may draw it.
Support::CPdfBuilder Scan(std::string_view content = kDraw, std::string_view format = kGray, int bitsPerPixel = 8,
                          std::string_view pageEntries = {}, std::string_view formContent = {}) {
  std::string samples;
  const size_t half = 2 * bitsPerPixel;
  for (int y = 0; y < 16; ++y) samples += std::string(half, y < 8 ? '\0' : '\xFF') + std::string(half, '\xFF');
  Support::CPdfBuilder pdf;
  const std::string image = pdf.AddStream("/Subtype/Image/Width 32/Height 16" + std::string(format), samples);
  const std::string font = pdf.Add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
  std::string xObjects = "/I " + image;
  if (!formContent.empty()) {
    xObjects += "/T " + pdf.AddStream("/Subtype/Form/BBox[0 0 200 200]/Resources<</Font<</F " + font +
                                          ">>/XObject<</I " + image + ">>>>",
                                      formContent);
  }
  pdf.AddPage(content, "/XObject<<" + xObjects + ">>/Font<</F " + font + ">>", pageEntries);
  return pdf;
}

CConversion::TConfigure Script(const std::u16string& script, const COCRSettings& settings = {}) {
  return [=](CConverter& converter) {
    converter.GetOCRSettings() = settings;
    converter.GetOCRPlugins().SetFolder(OCR_PLUGIN_DIR);
    if (!script.empty()) {
      ASSERT_TRUE(converter.SetEngine(u"scripted@" + script));
    }
  };
}

// Measured from the top left corner of the page as it is shown.
CRect FindWord(const std::string& pdf, const std::string& word) {
  const std::string words = Support::OutputOf("pdftotext -bbox - -", pdf);
  const size_t end = words.find('>' + word + "</word>");
  CRect box;
  EXPECT_NE(end, words.npos) << words;
  if (end == words.npos) return box;
  std::sscanf(&words[words.rfind("<word", end)], R"(<word xMin="%lf" yMin="%lf" xMax="%lf" yMax="%lf")", &box.x1,
              &box.y1, &box.x2, &box.y2);
  return box;
}

testing::AssertionResult LooksLike(const CConversion& output, const Support::CPdfBuilder& input) {
  return Support::LookAlike(Support::RenderWithPoppler(output.Bytes()), Support::RenderWithPoppler(input.Build()));
}

TEST(OcrPlugins, AreCheckedAndSelectedByName) {
  ASSERT_EQ(ZEB::CLibrary::GetVersion(), QUARNEL_OCR_VERSION);
  COCRProcessor layer(nullptr);
  layer.GetOCRPlugins().SetFolder(OCR_PLUGIN_DIR);
  EXPECT_EQ(layer.GetOCRPlugins().GetPluginName(0), nullptr);
  EXPECT_EQ(layer.GetOCRPlugins().GetPluginCount(), 2);
  EXPECT_STREQ(layer.GetOCRPlugins().GetPluginName(1), "scripted");

  const std::pair<std::u16string, std::string> refusals[] = {
      {u"none", "Plugin 'none' not found"},
      {u"incomplete", "Error loading plugin 'incomplete': Entry points not found in plugin '/"},
      {u"outdated", "Error loading plugin 'outdated': Version mismatch for plugin '/"},
      {u"Uninstalled", "Error loading plugin 'Uninstalled': OCR engine not installed for plugin '/"},
      {std::u16string(80, u'o'), "Plugin '" + std::string(80, 'o') + "' not found"},
      {u"plain@x", "Construction parameters are not supported by the OCR plugin"},
      {u"scripted@invalid", "as scripted"}};
  for (const auto& [text, message] : refusals) {
    EXPECT_TRUE(layer.SetEngine(u"PLAIN"));
    EXPECT_FALSE(layer.SetEngine(text));
    EXPECT_FALSE(layer.HasEngine());
    EXPECT_THAT(ZEB::WideToAnsi(layer.GetOCRErrorText()), StartsWith(message));
  }
}

// Only a failed job sets the thread's error; a job not done yet leaves it empty, but is no result either.
TEST(OcrJobs, SetTheErrorOnlyWhenTheJobFailed) {
  struct CEngine final : TIFF::IOCREngine {
    bool IsValid() override { return true; }
    const char16_t* GetErrorMessage() override { return u"out of ink"; }
    bool SetLanguages(const char*) override { return true; }
    bool SetParams(const char*) override { return true; }
    uint32_t Recognize(TIFF::COCRImage*, uint8_t) override { return 7; }
    int32_t GetStatus(uint32_t, uint8_t) override { return status; }
    TIFF::IOcrElement* GetText(uint32_t) override { return nullptr; }
    TIFF::COCRImage* GetImage(uint32_t) override { return nullptr; }
    void ReleaseResult(uint32_t job) override { released = job; }
    int32_t status = 0;
    uint32_t released = 0;
  } engine;
  const struct {
    int32_t status;
    bool done;
    uint32_t error;
  } cases[] = {{TIFF::eOcrDone, true, 0}, {1, false, 0}, {TIFF::eOcrFailed, false, PDF_E_OCR}};
  for (const auto& [status, done, error] : cases) {
    engine.status = status;
    {
      TIFF::COCRImage image;
      TIFF::COCREngine job(engine);
      ZEB::CTLSError::Set(ZEB::CError(PDF_E_OCR, {{"msg", u"earlier"}}));
      ASSERT_TRUE(job.Recognize(image));
      EXPECT_EQ(ZEB::CTLSError::Get().GetCode(), 0u);
      EXPECT_EQ(job.GetResult(), done) << status;
      EXPECT_EQ(ZEB::CTLSError::Get().GetCode(), error) << status;
    }
    EXPECT_EQ(engine.released, 7u);
    engine.released = 0;
  }
}

// A null child ends the walk of its container, not of those above it.
TEST(OcrResults, AreWalkedUpToANullChild) {
  struct CCounter : TIFF::COcrTraverser {
    void VisitTextFragment(TIFF::COcrTextFragment&) override { ++fragments; }
    void VisitBarcode(TIFF::COcrBarcode&) override { ++barcodes; }
    int fragments = 0;
    int barcodes = 0;
  } counter;
  auto line = std::make_unique<TIFF::COcrContainer>(&TIFF::IOcrVisitor::VisitLine);
  line->Add(std::make_unique<TIFF::COcrTextFragment>());
  line->Add(nullptr);
  line->Add(std::make_unique<TIFF::COcrTextFragment>());
  TIFF::COcrContainer page;
  page.Add(std::move(line));
  page.Add(std::make_unique<TIFF::COcrBarcode>());
  page.Accept(counter);
  EXPECT_EQ(counter.fragments, 1);
  EXPECT_EQ(counter.barcodes, 1);

  EXPECT_TRUE(TIFF::GetBarcodeTypeName(TIFF::TBarcodeType{0}).empty());
  EXPECT_TRUE(TIFF::GetBarcodeTypeName(TIFF::TBarcodeType{35}).empty());
  EXPECT_EQ(TIFF::GetBarcodeTypeName(TIFF::TBarcodeType::Code32), u"Code32");
}

// The spacing and rise that the page has set do not reach the text layer, which would leave its words. A letter that
// no code page holds, such as a precomposed Vietnamese one, is shown by the family font keyed by Unicode.
TEST(OcrText, CoversItsBoxInAnyScript) {
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2u}) {
    for (const std::string word : {"Hello", "Привет", "中文", "Việt"}) {
      const auto input = Scan("3 Tc 40 Ts " + std::string(kDraw));
      const CConversion output(input, target, Script(u"text=" + ZEB::AnsiToWide(word)));
      ASSERT_TRUE(output.Succeeded()) << word;
      EXPECT_TRUE(LooksLike(output, input));
      const CRect box = FindWord(output.Bytes(), word);
      EXPECT_NEAR(box.x1, 60, 0.5);
      EXPECT_NEAR(box.x2, 140, 0.5);
      EXPECT_TRUE(box.y1 < 100 && box.y2 > 100);
    }
  }
}

// Signs that only Symbol and ZapfDingbats hold are shown in those standard fonts, whose built-in codes carry no text
// that level u accepts, nor one that every reader knows: each gets a map.
TEST(OcrText, GivesTheStandardSymbolFontsTheirText) {
  const std::string word = "\xE2\x88\xB4\xE2\x9C\x93\xE2\x91\xA0";  // ∴✓①
  const CConversion output(Scan(), ePDFA2u, Script(u"text=" + ZEB::AnsiToWide(word)));
  ASSERT_TRUE(output.Succeeded());
  std::vector<std::string> mapped;
  for (const auto& [name, font] : output.Page()["Resources"]["Font"].Entries()) {
    if (font["ToUnicode"].IsStream()) mapped.emplace_back(font["BaseFont"].GetName());
  }
  EXPECT_THAT(mapped, testing::UnorderedElementsAre("Symbol", "ZapfDingbats"));
  const Support::CTempDir folder;
  EXPECT_THAT(Support::OutputOf("mutool draw -q -F txt -o - " + folder.Write("ocr.pdf", output.Bytes())),
              StartsWith(word));
}

TEST(OcrText, RunsAlongATurnedBaseline) {
  const CConversion output(Scan("160 0 0 80 20 60 cm /I Do"), ePDFA2b, Script(u"turned=Upwards"));
  const CRect box = FindWord(output.Bytes(), "Upwards");
  EXPECT_NEAR(box.y1, 80, 0.5);
  EXPECT_NEAR(box.y2, 120, 0.5);
  EXPECT_TRUE(box.x1 < 95 && box.x2 > 100);
}

// A character that no font shows is left out, and the next run goes on along the same text line.
TEST(OcrText, PlacesEachRunOnTheFragmentsLine) {
  const CConversion output(Scan(), ePDFA2b, Script(u"text=Ab\uF020cd"));
  ASSERT_TRUE(output.Succeeded());
  const std::string content = ContentOf(output.Page()["Contents"]);
  EXPECT_THAT(content, HasSubstr(" 0.00625 0 0 0.00625 0.25 0.5 Tm (Ab) Tj ")) << content;
  EXPECT_THAT(content, testing::EndsWith(" 32 0 Td (cd) Tj ET Q Q")) << content;
  const CRect word = FindWord(output.Bytes(), "Abcd");
  EXPECT_NEAR(word.x1, 60, 0.5);
  EXPECT_NEAR(word.x2, 124, 0.5);
}

// A full stop read over a box a hundred and twenty times as wide as it would need a horizontal scaling beyond the
// reals that PDF/A-1 allows. A whole number is an integer that PDF/A-1 allows, so it is kept at both levels; a
// fraction is written in whole percents there, which moves nothing that shows. Neither is reported as clipped.
TEST(OcrText, IsScaledWithinTheNumbersOfTheLevel) {
  for (const auto& [draw, part1, part2] : {std::tuple{"2400 0 0 160 0 20 cm /I Do", " 40000 Tz ", " 40000 Tz "},
                                           {"2401 0 0 160 0 20 cm /I Do", " 40017 Tz ", " 40016.6666667 Tz "}}) {
    const auto input = Scan(draw);
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(testing::Message() << draw << " at " << target);
      const CConversion output(input, target, Script(u"text=."));
      ASSERT_TRUE(output.Gave(TConversionResult::Success)) << output.Log();
      EXPECT_FALSE(output.Logged("Clip number value that exceeds the allowed maximum."));
      const std::string content = ContentOf(output.Page()["Contents"]);
      EXPECT_THAT(content, HasSubstr(target == ePDFA1b ? part1 : part2)) << content;
    }
  }
}

// Text in Windows-1252 is set in a subset of the installed font, as text in other scripts is: the font program holds
// the glyphs of the text layer, not the whole font.
TEST(OcrText, EmbedsOnlyTheGlyphsItShows) {
  const CConversion output(Scan(), ePDFA2b, Script(u"text=Hello"));
  ASSERT_TRUE(output.Succeeded()) << output.Log();
  std::vector<std::string> fonts;
  for (const auto& [name, font] : output.Page()["Resources"]["Font"].Entries()) {
    fonts.emplace_back(font["BaseFont"].GetName());
    EXPECT_EQ(font["Encoding"].GetName(), "WinAnsiEncoding");
    const CObjectPtr program = font["FontDescriptor"]["FontFile2"];
    ASSERT_TRUE(program.IsStream()) << fonts.back();
    constexpr size_t kFewGlyphs = 20000;
    EXPECT_LT(program.GetDecodedData().value().size(), kFewGlyphs) << fonts.back();
  }
  EXPECT_THAT(fonts, testing::ElementsAre(testing::MatchesRegex("[A-Z]{6}\\+.+")));
  EXPECT_NEAR(FindWord(output.Bytes(), "Hello").x1, 60, 0.5);
}

// The font that the page has set when it draws the image is not offered to the text layer, though it has a code
// for the character: it shows only what the page shows, and need be neither embedded nor hold more glyphs.
TEST(OcrText, TakesNoFontFromThePage) {
  Support::CPdfBuilder input;
  const std::string image =
      input.AddStream("/Subtype/Image/Width 32/Height 16" + std::string(kGray), std::string(32 * 16, '\x80'));
  const std::string toUnicode = input.AddStream(
      {},
      "/CIDInit/ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000><FFFF> "
      "endcodespacerange 1 beginbfchar <0001><4E2D> endbfchar endcmap CMapName currentdict /CMap defineresource "
      "pop end end");
  const std::string font = input.Add(
      "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/ToUnicode " + toUnicode +
      "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/X/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
      "/Supplement 0>>/DW 1000/FontDescriptor<</Type/FontDescriptor/FontName/X/Flags 32/FontBBox[0 0 1000 1000]"
      "/ItalicAngle 0/Ascent 800/Descent -200/CapHeight 700/StemV 80>>>>]>>");
  input.AddPage("BT /F 12 Tf ET " + std::string(kDraw), "/XObject<</I " + image + ">>/Font<</F " + font + ">>");
  const CConversion output(input, ePDFA2b, Script(u"text=\u4E2D"));
  ASSERT_TRUE(output.Succeeded()) << output.Log();
  const std::string content = ContentOf(output.Page()["Contents"]);
  EXPECT_THAT(content, testing::ContainsRegex("/I Do 3 Tr BT /[A-Za-z0-9]+ 12 Tf ")) << content;
  EXPECT_THAT(content, testing::Not(HasSubstr("<0001> Tj"))) << content;
  EXPECT_NE(FindWord(output.Bytes(), "\xE4\xB8\xAD").x2, 0);
}

// The export takes the place of an earlier file once the output is delivered. An empty path names no file: opened,
// it would be the standard output, which may be carrying the converted document.
TEST(OcrText, IsExportedOncePerImage) {
  const Support::CTempDir folder;
  folder.Write("text", "earlier");
  const CConversion output(Scan(std::string(kDraw) + std::string(kDraw)), ePDFA2b, [&](CConverter& converter) {
    Script(u"text=Hi")(converter);
    ASSERT_TRUE(converter.ExportText(ZEB::AnsiToWide(folder.Path("text"))));
    EXPECT_FALSE(converter.ExportText(ZEB::AnsiToWide(folder.Path("no/such"))));
    EXPECT_FALSE(converter.ExportText(u""));
    EXPECT_EQ(folder.Read("text"), "earlier");
  });
  EXPECT_EQ(folder.Read("text"),
            "\xEF\xBB\xBFPage\tImage\tFontSize\tFontName\tFontFamily\tFontStyles\tBaseline\tLeft\tTop\tRight\tBottom\t"
            "String\r\n1\t3\t12\tSome Font\t0\t2\t100\t60\t140\t140\t60\tHi\r\n");
}

// A tab or a line end in the text would start a new cell or row of the table.
TEST(OcrText, ExportsOneRowOfTwelveCells) {
  const Support::CTempDir folder;
  const CConversion output(Scan(), ePDFA2b, [&](CConverter& converter) {
    Script(u"text=A\tB\r\nC")(converter);
    ASSERT_TRUE(converter.ExportText(ZEB::AnsiToWide(folder.Path("text"))));
  });
  EXPECT_THAT(folder.Read("text"), testing::EndsWith("\t60\tA B  C\r\n"));
}

// A turned page shows its scan turned, so text that is upright on the page reaches the engine turned; its baseline is
// still where it lies on the page.
TEST(OcrText, ExportsTheBaselineWhereItLiesOnThePage) {
  const std::pair<std::string_view, std::u16string_view> readings[] = {{"", u"text=Hi"}, {"/Rotate 270", u"turned=Hi"}};
  for (const auto& [page, script] : readings) {
    const Support::CTempDir folder;
    const CConversion output(Scan(kDraw, kGray, 8, page), ePDFA2b, [&](CConverter& converter) {
      Script(std::u16string(script))(converter);
      ASSERT_TRUE(converter.ExportText(ZEB::AnsiToWide(folder.Path("text"))));
    });
    EXPECT_THAT(folder.Read("text"), testing::EndsWith("\t100\t60\t140\t140\t60\tHi\r\n")) << page;
  }
}

// The code pages of a run are those of all its characters, however long it is: a Cyrillic letter at the end of a
// long Latin word takes the whole word out of Windows-1252.
TEST(OcrText, TakesItsCodePagesFromTheWholeRun) {
  const std::u16string word = std::u16string(300, u'a') + u"\u0416";
  const CConversion output(Scan(), ePDFA2b, Script(u"text=" + word));
  ASSERT_TRUE(output.Succeeded());
  const std::string objects = Support::DumpObjects(output.Bytes());
  EXPECT_NE(objects.find("/Encoding /Identity-H"), std::string::npos);
  EXPECT_EQ(objects.find("WinAnsiEncoding"), std::string::npos);
}

TEST(OcrText, AnExportThatCannotBeWrittenEndsTheConversion) {
  const CConversion output(Scan(), ePDFA2b, [&](CConverter& converter) {
    Script(u"text=Hi")(converter);
    ASSERT_TRUE(converter.ExportText(u"/dev/full"));
  });
  EXPECT_FALSE(output.Succeeded());
  EXPECT_TRUE(output.Logged("* OCR error: 'Unable to write the text export file.'."));
}

TEST(OcrModes, DecideWhatIsRecognisedAndWhatIsKept) {
  using enum TOCRMode;
  const std::string visible = "BT /F 9 Tf 30 30 Td (Old) Tj ET ", invisible = "3 Tr " + visible, draw(kDraw);
  // Text at size 0 paints nothing, but it is the text of the page as much as text in mode 3 is.
  const std::string sizeZero = "BT /F 0 Tf 30 30 Td (Old) Tj ET ";
  const struct {
    TOCRMode mode;
    std::string content;
    std::u16string script;
    bool keeps, recognises;
    std::string_view format = kGray;
  } cases[] = {
      {ImagesWithoutText, draw + invisible, u"text=New", true, false},
      {ImagesWithoutText, visible + draw, u"text=New", true, false},
      {ImagesWithoutText, draw + visible, u"text=New", true, true},
      {ImagesWithoutText, sizeZero + draw, u"text=New", true, false},
      {ReplaceText, draw + invisible, u"text=New", false, true},
      {ReplaceText, visible + draw, u"text=New", false, true},
      {ReplaceText, visible + draw, u"text=New", true, true, kMask},
      {ReplaceText, draw + invisible, u"", true, false},
      {RemoveText, draw + invisible, u"", false, false},
      {RemoveText, draw + "7 Tr " + visible, u"", true, false},
      {DocumentsWithoutText, draw + visible, u"text=New", true, false},
      {DocumentsWithoutText, draw + sizeZero, u"text=New", true, false},
      {DocumentsWithoutText, draw, u"text=New", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    COCRSettings settings;
    settings.mode = c.mode;
    const CConversion output(Scan(c.content, c.format, c.format == kMask ? 1 : 8), ePDFA2b, Script(c.script, settings));
    const std::string text = ExtractText(output.Bytes());
    EXPECT_EQ(text.find("Old") != text.npos, c.keeps);
    EXPECT_EQ(text.find("New") != text.npos, c.recognises);
  }
}

// A form's text counts as the text of the stream that draws it: a text layer in a form keeps the image under it from
// being recognised a second time, as one in the page would. So does the page's text for an image that a form draws.
TEST(OcrModes, CountTheTextOfAFormAsTheStreamsOwn) {
  using enum TOCRMode;
  const std::string visible = "BT /F 9 Tf 30 30 Td (Old) Tj ET ", invisible = "3 Tr " + visible, draw(kDraw);
  const struct {
    TOCRMode mode;
    std::string content, form;
    bool keeps, recognises;
  } cases[] = {
      {ImagesWithoutText, draw + "/T Do", invisible, true, false},
      {ImagesWithoutText, "/T Do " + draw, invisible, true, false},
      {ImagesWithoutText, "/T Do " + draw, visible, true, false},
      {ImagesWithoutText, draw + "/T Do", visible, true, true},
      {ImagesWithoutText, draw + "/T Do", "7 Tr " + visible, true, true},
      {ImagesWithoutText, draw + "q 1 0 0 1 0 160 cm /T Do Q", invisible, true, true},
      {ImagesWithoutText, draw + "q 1 0 0 1 0 160 cm /T Do Q /T Do", invisible, true, false},
      {ReplaceText, draw + "/T Do", invisible, false, true},
      {ImagesWithoutText, "/T Do " + invisible, draw, true, false},
      {ImagesWithoutText, visible + "/T Do", draw, true, false},
      {ImagesWithoutText, "/T Do " + visible, draw, true, true},
      {ImagesWithoutText, "7 Tr " + visible + "/T Do", draw, true, true},
      {ImagesWithoutText, "/T Do q 1 0 0 1 0 160 cm " + invisible + "Q", draw, true, true},
      {ReplaceText, "/T Do " + invisible, draw, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    COCRSettings settings;
    settings.mode = c.mode;
    const CConversion output(Scan(c.content, kGray, 8, {}, c.form), ePDFA2b, Script(u"text=New", settings));
    ASSERT_TRUE(output.Succeeded());
    const std::string text = ExtractText(output.Bytes());
    EXPECT_EQ(text.find("Old") != text.npos, c.keeps) << text;
    EXPECT_EQ(text.find("New") != text.npos, c.recognises) << text;
  }
}

// Invisible text that OCR removes moves the position as readers move it, also by a horizontal scaling that the output
// holds back until its next shown text, so the text that follows keeps its place.
TEST(OcrModes, KeepTheTextAfterRemovedTextInItsPlace) {
  const std::string content = "BT /F 20 Tf 20 150 Td 50 Tz 3 Tr (invisible words ) Tj 0 Tr (Visible) Tj ET";
  COCRSettings settings;
  settings.mode = TOCRMode::RemoveText;
  const CConversion removed(Scan(content), ePDFA2b, Script(u"", settings));
  const CConversion kept(Scan(content), ePDFA2b);
  ASSERT_TRUE(removed.Succeeded() && kept.Succeeded());
  EXPECT_THAT(ExtractText(removed.Bytes()), Not(HasSubstr("invisible")));
  EXPECT_NEAR(FindWord(removed.Bytes(), "Visible").x1, FindWord(kept.Bytes(), "Visible").x1, 0.1);
}

// A document that conforms already is copied as it stands unless its mode lets OCR add or remove a text layer.
TEST(OcrModes, DecideWhetherAConformingDocumentIsRewritten) {
  const std::string scan = CConversion(Scan(), ePDFA2b).Bytes();
  const std::string withText =
      CConversion(Scan("BT /F 9 Tf 30 30 Td (Old) Tj ET " + std::string(kDraw)), ePDFA2b).Bytes();
  const struct {
    int mode;
    const std::string& input;
    std::u16string script;
    bool rewrites;
  } cases[] = {
      {1, scan, u"text=New", true}, {1, scan, u"", false},         {2, withText, u"text=New", true},
      {3, withText, u"", true},     {4, scan, u"text=New", true},  {4, withText, u"text=New", false},
      {4, scan, u"", false},        {7, scan, u"text=New", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    COCRSettings settings;
    settings.mode = static_cast<TOCRMode>(c.mode);
    const CConversion output(c.input, ePDFA2b, Script(c.script, settings));
    ASSERT_TRUE(output.Succeeded());
    EXPECT_EQ(output.Logged("copied only"), !c.rewrites);
  }
}

TEST(OcrImages, AreCandidatesWhenIndirectOpaqueAndTenPixelsEachWay) {
  const struct {
    int width, height;
    bool hasSoftMask, isInline, recognises;
  } cases[] = {
      {10, 10, false, false, true}, {9, 2000, false, false, false}, {2000, 9, false, false, false},
      {16, 16, true, false, false}, {16, 16, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const std::string size = ZEB::FormatA("/Width %d/Height %d", c.width, c.height);
    const std::string samples(size_t(c.width) * c.height, '\x80');
    Support::CPdfBuilder pdf;
    const std::string mask =
        c.hasSoftMask ? "/SMask " + pdf.AddStream("/Subtype/Image" + size + std::string(kGray), samples) : "";
    const std::string image = pdf.AddStream("/Subtype/Image" + size + std::string(kGray) + mask, samples);
    pdf.AddPage("160 0 0 160 20 20 cm " + (c.isInline ? "BI /W 16 /H 16 /CS /G /BPC 8 ID " + samples + " EI" : "/I Do"),
                "/XObject<</I " + image + ">>");
    const CConversion output(pdf, ePDFA2b, Script(u"text=New"));
    ASSERT_TRUE(output.Succeeded());
    EXPECT_EQ(ExtractText(output.Bytes()).find("New") != std::string::npos, c.recognises);
  }
}

// The objects, in a dump of qpdf, that the first object holding `marker` refers to.
std::vector<std::string> ObjectsReferredByTheOneWith(const std::string& dump, std::string_view marker) {
  std::map<std::string, std::string> objects;
  const std::regex object(R"((\d+) 0 obj\n([\s\S]*?)\nendobj)");
  for (std::sregex_iterator it(dump.begin(), dump.end(), object), end; it != end; ++it) objects[(*it)[1]] = (*it)[2];
  const auto holder =
      std::ranges::find_if(objects, [&](const auto& entry) { return entry.second.find(marker) != std::string::npos; });
  if (holder == objects.end()) return {};
  std::vector<std::string> referred;
  const std::regex reference(R"((\d+) 0 R)");
  const std::string& body = holder->second;
  for (std::sregex_iterator it(body.begin(), body.end(), reference), end; it != end; ++it)
    referred.push_back(objects[(*it)[1]]);
  return referred;
}

// A glyph procedure runs inside the text object that shows its glyph, and text objects do not nest: neither the images
// that it draws nor those of the forms that it draws get a text layer, also where the page draws the same form, before
// or after the glyph, and has its images recognised there.
TEST(OcrImages, ThatAGlyphDrawsGetNoTextLayer) {
  constexpr std::string_view kText = "BT /T 100 Tf 20 20 Td (a) Tj ET ";
  constexpr std::string_view kForm = "q 200 0 0 100 300 300 cm /F Do Q ";
  const std::tuple<std::string_view, std::string, bool> cases[] = {
      {"/I Do", std::string(kText), false},
      {"/F Do", std::string(kText), false},
      {"/F Do", std::string(kForm) + std::string(kText), true},
      {"/F Do", std::string(kText) + std::string(kForm), true},
  };
  for (const auto& [glyphContent, pageContent, isRecognised] : cases) {
    SCOPED_TRACE(std::string(glyphContent) + " in " + pageContent);
    Support::CPdfBuilder pdf;
    const std::string image = pdf.AddStream("/Subtype/Image/Width 32/Height 16" + std::string(kGray),
                                            std::string(256, '\0') + std::string(256, '\xFF'));
    const std::string form =
        pdf.AddStream("/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<</I " + image + ">>>>", "/I Do");
    const std::string glyph = pdf.AddStream("", "1000 0 d0 q 1000 0 0 500 0 0 cm " + std::string(glyphContent) + " Q");
    const std::string font = pdf.Add(
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 500]/FontMatrix[.001 0 0 .001 0 0]/CharProcs<</g " + glyph +
        ">>/Encoding<</Type/Encoding/Differences[97/g]>>/FirstChar 97/LastChar "
        "97/Widths[1000]/Resources<</XObject<</I " +
        image + "/F " + form + ">>>>>>");
    pdf.AddPage(pageContent, "/Font<</T " + font + ">>/XObject<</F " + form + ">>");
    const CConversion output(pdf, ePDFA2b, Script(u"text=New"));
    ASSERT_TRUE(output.Succeeded());
    const std::string objects = Support::DumpObjects(output.Bytes());
    EXPECT_EQ(objects.find("(New)") != std::string::npos, isRecognised);
    const std::vector<std::string> ofTheFont = ObjectsReferredByTheOneWith(objects, "/CharProcs");
    ASSERT_FALSE(ofTheFont.empty());
    for (const std::string& drawn : ofTheFont) EXPECT_THAT(drawn, Not(HasSubstr("BT"))) << drawn;
    EXPECT_TRUE(LooksLike(output, pdf));
  }
}

TEST(OcrImages, AreReembeddedAsTheyLooked) {
  // Palette indices reach the engine as the colours they stand for; what it returns of them is not compressed with
  // loss, which would blur the edges between their colours.
  std::string colorIndices = "/ColorSpace[/Indexed/DeviceRGB 15<FF0000";
  for (int i = 1; i < 15; ++i) colorIndices += " 4080C0";
  colorIndices += " 0000FF>]/BitsPerComponent 4";
  const std::tuple<std::string_view, int, std::string_view> formats[] = {
      {colorIndices, 4, "FlateDecode"},
      {kMask, 1, "CCITTFaxDecode"},
      {"/ColorSpace[/Indexed/DeviceGray 1<FF00>]/BitsPerComponent 1", 1, "CCITTFaxDecode"},
      // Where a sample of 1 is ink.
      {"/ColorSpace[/Separation/Black/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]/BitsPerComponent 1", 1,
       "CCITTFaxDecode"},
      {kGray, 8, "DCTDecode"},
      {"/ColorSpace/DeviceRGB/BitsPerComponent 16", 48, "DCTDecode"}};
  COCRSettings settings;
  settings.reembedImages = true;
  for (const auto& [format, bits, filter] : formats) {
    for (const std::string matrix :
         {"128 0 0 128 0 0", "0 128 128 0 0 0", "0 128 -128 0 128 0", "0 -128 128 0 0 128", "128 0 0 -128 0 128"}) {
      SCOPED_TRACE(std::string(format) + matrix);
      const auto input = Scan(matrix + " cm /I Do .5 0 0 .5 1 1 cm /I Do", format, bits);
      const CConversion output(input, ePDFA2b, Script(u"text=x", settings));
      ASSERT_TRUE(output.Succeeded());
      EXPECT_THAT(output.Bytes(), HasSubstr(filter));
      if (filter == "FlateDecode") {
        // Any stream may have that filter: the image is found by its depth, and nothing is compressed with loss.
        const std::string objects = Support::DumpObjects(output.Bytes());
        EXPECT_THAT(objects, HasSubstr("/BitsPerComponent 8"));
        EXPECT_THAT(objects, Not(HasSubstr("DCTDecode")));
      }
      EXPECT_TRUE(LooksLike(output, input));
    }
  }
}

// Samples of a space of gamma 1 are lighter than the same samples of the device space in which the image that the
// engine returns is embedded: they reach the engine converted, and so come back. An image that is not re-embedded
// keeps its space and its samples.
TEST(OcrImages, AreReembeddedInTheColoursOfTheirCalibratedSpace) {
  const std::tuple<std::string_view, std::string_view, size_t> formats[] = {
      {"CalGray", "/ColorSpace[/CalGray<</WhitePoint[0.9505 1 1.089]>>]/BitsPerComponent 8", 1},
      {"CalRGB", "/ColorSpace[/CalRGB<</WhitePoint[0.9505 1 1.089]>>]/BitsPerComponent 8", 3}};
  COCRSettings settings;
  settings.reembedImages = true;
  for (const auto& [space, format, components] : formats) {
    SCOPED_TRACE(format);
    Support::CPdfBuilder input;
    const std::string samples(32 * 16 * components, '\x40');
    const std::string image = input.AddStream("/Subtype/Image/Width 32/Height 16" + std::string(format), samples);
    input.AddPage(kDraw, "/XObject<</I " + image + ">>");
    const CConversion output(input, ePDFA2b, Script(u"text=x", settings));
    ASSERT_TRUE(output.Succeeded());
    EXPECT_THAT(output.Bytes(), HasSubstr("DCTDecode"));
    EXPECT_TRUE(LooksLike(output, input));

    const CConversion kept(input, ePDFA2b, Script(u"text=x"));
    ASSERT_TRUE(kept.Succeeded());
    const std::string objects = Support::DumpObjects(kept.Bytes());
    EXPECT_THAT(objects, HasSubstr("/" + std::string(space)));
    EXPECT_THAT(objects, HasSubstr(samples));
  }
}

// The image that the engine returns, and the text of an image, stay in the layer of the image, which is hidden here.
TEST(OcrImages, AreReembeddedInTheirLayer) {
  Support::CPdfBuilder input;
  const std::string group = input.Add("<</Type/OCG/Name(Scan)>>");
  input.AddToCatalog("/OCProperties<</OCGs[" + group + "]/D<</OFF[" + group + "]/Order[" + group + "]>>>>");
  const std::string image = input.AddStream("/Subtype/Image/Width 32/Height 16" + std::string(kGray) + "/OC " + group,
                                            std::string(32 * 16, '\0'));
  input.AddPage(kDraw, "/XObject<</I " + image + ">>");
  for (const bool reembeds : {true, false}) {
    SCOPED_TRACE(reembeds);
    COCRSettings settings;
    settings.reembedImages = reembeds;
    const CConversion output(input, ePDFA2b, Script(u"text=Hidden", settings));
    ASSERT_TRUE(output.Succeeded());
    EXPECT_TRUE(LooksLike(output, input));
    EXPECT_THAT(ExtractText(output.Bytes()), Not(HasSubstr("Hidden")));
    EXPECT_TRUE(Support::PassesQpdfCheck(output.Bytes()));
  }
}

// A returned image that states no resolution cannot size the text layer: the image that the engine read does.
TEST(OcrImages, WithoutAResolutionLeaveTheTextWhereTheEngineReadIt) {
  COCRSettings settings;
  settings.reembedImages = true;
  const auto input = Scan();
  const CConversion output(input, ePDFA2b, Script(u"text=Hello;nodpi", settings));
  ASSERT_TRUE(output.Succeeded());
  EXPECT_TRUE(LooksLike(output, input));
  const CRect box = FindWord(output.Bytes(), "Hello");
  EXPECT_NEAR(box.x1, 60, 0.5);
  EXPECT_NEAR(box.x2, 140, 0.5);
}

// The engine turned the image as the page shows it, after any mirroring of the page's matrix: that is undone last.
TEST(OcrImages, AreTurnedBackFromWhereTheEngineReadThem) {
  COCRSettings settings;
  settings.reembedImages = true;
  for (const std::string matrix : {"160 0 0 160 20 20", "-160 0 0 160 180 20", "160 0 0 -160 20 180",
                                   "0 160 160 0 20 20", "0 -160 160 0 20 180"}) {
    SCOPED_TRACE(matrix);
    const auto input = Scan(matrix + " cm /I Do");
    const CConversion output(input, ePDFA2b, Script(u"rotate=90;turn;text=x", settings));
    ASSERT_TRUE(output.Succeeded());
    EXPECT_THAT(output.Bytes(), HasSubstr("DCTDecode"));
    EXPECT_TRUE(LooksLike(output, input));
  }
}

// Text drawn after the image keeps its own rendering mode, font and scaling, whatever the text layer set.
TEST(OcrText, LeavesNoStateToWhatFollows) {
  for (const bool reembeds : {false, true}) {
    COCRSettings settings;
    settings.reembedImages = reembeds;
    const auto input = Scan("160 0 0 160 20 20 cm /I Do BT /F 0.15 Tf 0.05 0.05 Td (After) Tj ET");
    const CConversion output(input, ePDFA2b, Script(u"text=Hi", settings));
    ASSERT_TRUE(output.Succeeded());
    EXPECT_THAT(ExtractText(output.Bytes()), HasSubstr("Hi"));
    EXPECT_TRUE(LooksLike(output, input)) << reembeds;
  }
}

// DeviceRGB is allowed only under an RGB output intent: without one, coloured text takes the space that stands in
// for DeviceRGB in the output, and the output passes its own analysis.
TEST(OcrText, IsDrawnInItsColourInASpaceThatTheOutputAllows) {
  const std::u16string srgb = u"/usr/share/color/icc/colord/sRGB.icc";
  const struct {
    TPDFCompliance target;
    std::u16string outputIntent;
    std::string_view space;  // Empty for DeviceRGB.
  } tests[] = {
      {ePDFA1b, {}, "CalRGB"},
      {ePDFA2b, {}, "CalRGB"},
      {ePDFA2u, {}, "CalRGB"},
      {ePDFA2b, srgb, {}},
  };
  for (const auto& test : tests) {
    const CConversion output(Scan(), test.target, [&](CConverter& converter) {
      Script(u"text=Hello", COCRSettings{.textColor = {1, 0, 0}})(converter);
      if (!test.outputIntent.empty()) {
        ASSERT_TRUE(converter.SetOutputIntentProfile(test.outputIntent));
      }
    });
    ASSERT_TRUE(output.Succeeded()) << test.target;
    EXPECT_TRUE(output.Logged("Performing post analysis for output file."));
    const std::string content = ContentOf(output.Page()["Contents"]);
    if (test.space.empty()) {
      EXPECT_THAT(content, HasSubstr(" 1 0 0 rg BT ")) << content;
    } else {
      std::smatch selected;
      ASSERT_TRUE(std::regex_search(content, selected, std::regex(R"(/(\w+) cs 1 0 0 scn BT )"))) << content;
      EXPECT_TRUE(output.Page()["Resources"]["ColorSpace"][selected.str(1)][0].EqualsName(test.space));
    }
    EXPECT_THAT(ExtractText(output.Bytes()), HasSubstr("Hello"));
    const Support::PageImage page = Support::RenderWithPoppler(output.Bytes());
    int red = 0;
    for (int y = 0; y < page.height; ++y) {
      for (int x = 0; x < page.width; ++x) {
        const Support::Rgb pixel = page.At(x, y);
        red += pixel.red > 200 && pixel.green < 80 && pixel.blue < 80;
      }
    }
    EXPECT_GT(red, 20) << test.target;
  }
}

TEST(OcrImages, ReachTheEngineUprightAndReduced) {
  const Support::CTempDir folder;
  const auto given = [&](const Support::CPdfBuilder& input, const COCRSettings& settings = {}) {
    const CConversion output(input, ePDFA2b, Script(u"dump=" + ZEB::AnsiToWide(folder.Path("dump")), settings));
    return folder.Read("dump");
  };
  EXPECT_THAT(given(Scan("32 0 0 8 0 0 cm /I Do", kMask, 1, "/Rotate 90")),
              StartsWith(std::string("16 32 1 144 72\n\xFF\0", 17)));
  EXPECT_THAT(given(Scan("3.84 0 0 16 0 0 cm /I Do", kMask, 1)), StartsWith("16 16 1 300 72\n"));
  COCRSettings settings;
  settings.thresholdDPI = -1;
  settings.bitonalRecognition = true;
  EXPECT_THAT(given(Scan("3.84 0 0 16 0 0 cm /I Do"), settings), StartsWith("32 16 1 600 72\n"));

  // A tint of 1 is ink: the engine is given black where the separation paints.
  const std::string separation =
      "/ColorSpace[/Separation/Black/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 1>>]/BitsPerComponent 1";
  EXPECT_THAT(given(Scan("32 0 0 16 0 0 cm /I Do", separation, 1)),
              StartsWith(std::string("32 16 1 72 72\n\xFF\xFF\0\0", 18)));
  // Two colours of one bit stay apart however light both are: the darker is black, as pale cyan on white and a pale
  // tint are, and a dark palette entry under a black one is white, also where a Decode array swaps the entries.
  // Reduced, they are still apart.
  const struct {
    std::string twoColours;
    bool isDarkFirst;
  } pairs[] = {
      {"/ColorSpace[/Indexed/DeviceRGB 1<FFFFFF B0FFFF>]/BitsPerComponent 1", false},
      {"/ColorSpace[/Indexed/DeviceRGB 1<FFFFFF B0FFFF>]/BitsPerComponent 1/Decode[1 0]", true},
      {"/ColorSpace[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0.2 0 0 0]/N 1>>]"
       "/BitsPerComponent 1",
       false},
      {"/ColorSpace[/Indexed/DeviceGray 1<0040>]/BitsPerComponent 1", true},
  };
  for (const auto& [twoColours, isDarkFirst] : pairs) {
    const std::string top = isDarkFirst ? std::string("\0\0\xFF\xFF", 4) : std::string("\xFF\xFF\0\0", 4);
    EXPECT_THAT(given(Scan("32 0 0 16 0 0 cm /I Do", twoColours, 1)), StartsWith("32 16 1 72 72\n" + top))
        << twoColours;
    EXPECT_THAT(given(Scan("3.84 0 0 16 0 0 cm /I Do", twoColours, 1)),
                StartsWith("16 16 1 300 72\n" + top.substr(1, 1) + top.substr(3, 1)))
        << twoColours;
  }

  // Palette indices are not averaged: columns of 0 and 2, both white, stay white at half the resolution.
  Support::CPdfBuilder palette;
  std::string indices;
  for (int i = 0; i < 32 * 16; ++i) indices += i % 2 ? '\2' : '\0';
  const std::string image = palette.AddStream(
      "/Subtype/Image/Width 32/Height 16/ColorSpace[/Indexed/DeviceGray 2<FF00FF>]/BitsPerComponent 8", indices);
  palette.AddPage("3.84 0 0 16 0 0 cm /I Do", "/XObject<</I " + image + ">>");
  EXPECT_EQ(given(palette), "16 16 8 300 72\n" + std::string(256, '\xFF'));
}

// JPEG 2000 data have their own depth, whatever the dictionary says, and a channel that the colour space has no use
// for is left out.
TEST(OcrImages, ReachTheEngineAsTheirJPEG2000DataHoldThem) {
  const Support::CTempDir folder;
  std::string gray, rgb;
  for (int i = 0; i < 16 * 16; ++i) {
    gray += static_cast<char>(i % 16 * 16 + i / 16);
    rgb += std::string(3, gray.back());
  }
  folder.Write("g.pgm", "P5\n16 16\n255\n" + gray);
  folder.Write("a.pgm", "P5\n16 16\n255\n" + std::string(256, '\xC8'));
  Support::OutputOf("sh", "set -e; cd " + folder.Path() +
                              "; opj_compress -n 1 -i g.pgm -o g.jp2; pnmtopng -alpha=a.pgm g.pgm >ga.png;"
                              " opj_compress -n 1 -i ga.png -o ga.jp2");
  const std::tuple<std::string, std::string_view, std::string> cases[] = {
      {"g.jp2", "/ColorSpace/DeviceGray/BitsPerComponent 16", "16 16 8 72 72\n" + gray},
      {"ga.jp2", "/ColorSpace/DeviceRGB/BitsPerComponent 8", "16 16 24 72 72\n" + rgb},
  };
  for (const auto& [file, format, given] : cases) {
    SCOPED_TRACE(file);
    Support::CPdfBuilder pdf;
    const std::string image =
        pdf.AddStream("/Subtype/Image/Width 16/Height 16/Filter/JPXDecode" + std::string(format), folder.Read(file));
    pdf.AddPage("16 0 0 16 0 0 cm /I Do", "/XObject<</I " + image + ">>");
    const std::string dump = folder.Path(file + ".given");
    const CConversion output(pdf, ePDFA2b, Script(u"dump=" + ZEB::AnsiToWide(dump)));
    EXPECT_TRUE(output.Succeeded());
    ASSERT_TRUE(std::filesystem::exists(dump)) << output.Log();
    EXPECT_EQ(folder.Read(file + ".given"), given);
  }
}

// A reader that asks for less than a row still gets every byte, and the padding of each row is left out.
TEST(OcrImages, ComeBackAsPackedRowsInAnyRequestSize) {
  std::array<uint8_t, 2 * 13> pixels{};
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  TIFF::COCRImage image;
  image.width = 10;
  image.height = 2;
  image.bitsPerPixel = 8;
  image.bytesPerRow = 13;
  image.pixels = pixels.data();
  COCRImgDecodeFilter rows(image);
  std::string read;
  std::array<uint8_t, 4> chunk;
  while (const size_t length = rows.ReadSome(chunk)) read.append(chunk.begin(), chunk.begin() + length);
  image.pixels = nullptr;
  std::string expected;
  for (uint8_t i = 0; i < 10; ++i) expected += static_cast<char>(i);
  for (uint8_t i = 13; i < 23; ++i) expected += static_cast<char>(i);
  EXPECT_EQ(read, expected);
}

// Eleven pixels across and two down, the first row black but for its last pixel, turned a quarter clockwise.
TEST(OcrImages, StayOneBitWhenTurnedUpright) {
  TIFF::COCRImage image;
  image.width = 11;
  image.height = 2;
  image.bitsPerPixel = 1;
  image.bytesPerRow = 2;
  image.pixels = static_cast<uint8_t*>(std::malloc(4));
  const uint8_t bits[] = {0x00, 0x3F, 0xFF, 0xFF};
  std::copy(std::begin(bits), std::end(bits), image.pixels);
  ASSERT_TRUE(OrientUpright(image, 6));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 11u);
  EXPECT_EQ(image.bitsPerPixel, 1u);
  EXPECT_EQ(image.bytesPerRow, 1u);
  for (size_t y = 0; y < 11; ++y) EXPECT_EQ(image.pixels[y], y < 10 ? 0x80 : 0xC0) << y;
}

TEST(OcrImages, TurnThePageAndAreDeskewedOnRequest) {
  COCRSettings settings;
  settings.rotatePage = true;
  EXPECT_EQ(CConversion(Scan(), ePDFA2b, Script(u"rotate=90", settings)).Page()["Rotate"].GetIntegerValue(), 90);
  EXPECT_FALSE(
      CConversion(Scan(kDraw, kGray, 8, "/Rotate 270"), ePDFA2b, Script(u"rotate=90", settings)).Page().Has("Rotate"));
  // Two images read sideways turn their page once.
  Support::CPdfBuilder twoScans;
  const std::string format = "/Subtype/Image/Width 16/Height 16" + std::string(kGray);
  const std::string left = twoScans.AddStream(format, std::string(256, '\x80'));
  const std::string right = twoScans.AddStream(format, std::string(256, '\x40'));
  twoScans.AddPage("q 80 0 0 80 10 10 cm /L Do Q q 80 0 0 80 100 10 cm /R Do Q",
                   "/XObject<</L " + left + "/R " + right + ">>");
  EXPECT_EQ(CConversion(twoScans, ePDFA2b, Script(u"rotate=90", settings)).Page()["Rotate"].GetIntegerValue(), 90);
  // A page turns by quarters only.
  EXPECT_EQ(CConversion(Scan(kDraw, kGray, 8, "/Rotate 90"), ePDFA2b, Script(u"rotate=45", settings))
                .Page()["Rotate"]
                .GetIntegerValue(),
            90);

  EXPECT_TRUE(LooksLike(CConversion(Scan(), ePDFA2b, Script(u"skew=0.4;text=Hi", settings)), Scan()));
  settings.deskewImage = true;
  const CConversion straightened(Scan(), ePDFA2b, Script(u"skew=0.4;text=Hi", settings));
  EXPECT_FALSE(LooksLike(straightened, Scan()));
  EXPECT_NEAR(FindWord(straightened.Bytes(), "Hi").x1, 60, 0.5);
}

TEST(OcrImages, AFailureEndsTheConversion) {
  const CConversion output(Scan(), ePDFA2b, Script(u"fail"));
  EXPECT_FALSE(output.Succeeded());
  EXPECT_TRUE(output.Logged("* OCR error: 'as scripted'."));
  EXPECT_TRUE(CConversion(Scan("0 0 0 0 0 0 cm /I Do"), ePDFA2b, Script(u"fail")).Succeeded());
}

// Samples that run short are damage that the copy of the image reports; they neither end the conversion nor keep
// the other images from being read.
TEST(OcrImages, ThatRunShortAreCopiedAndReportedAsCorrupt) {
  const std::string intact(32 * 16, '\x80');
  const std::pair<std::string_view, std::string> damaged[] = {
      {"", intact.substr(0, intact.size() / 2)},
      {"/Filter/DCTDecode", "not a JPEG stream"},
  };
  for (const auto& [filter, samples] : damaged) {
    SCOPED_TRACE(filter);
    Support::CPdfBuilder pdf;
    const std::string size = "/Subtype/Image/Width 32/Height 16" + std::string(kGray);
    const std::string broken = pdf.AddStream(size + std::string(filter), samples);
    const std::string whole = pdf.AddStream(size, intact);
    pdf.AddPage("q 80 0 0 80 10 10 cm /D Do Q q 80 0 0 80 110 110 cm /I Do Q",
                "/XObject<</D " + broken + "/I " + whole + ">>");
    const CConversion output(pdf, ePDFA2b, Script(u"text=Read"));
    EXPECT_TRUE(output.Gave(TConversionResult::ConversionErrors));
    EXPECT_EQ(output.Categories() & ePDFConversionErrorCorrupt, ePDFConversionErrorCorrupt);
    EXPECT_FALSE(output.Logged("OCR error"));
    EXPECT_EQ(output.Page()["Resources"]["XObject"].GetSize(), 2);
    const std::string text = ExtractText(output.Bytes());
    EXPECT_EQ(text.find("Read"), text.rfind("Read")) << text;
    EXPECT_THAT(text, HasSubstr("Read"));
  }
}

TEST(OcrBarcodes, AreListedInTheMetadata) {
  COCRSettings settings;
  settings.embedBarcodes = true;
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConversion output(Scan(), target, Script(u"barcode=C0FFEE", settings));
    ASSERT_TRUE(output.Succeeded());
    EXPECT_THAT(ExtractText(output.Bytes()), HasSubstr("C0FFEE"));
    // What exempi parses out of the packet, so the properties are valid XMP and not just text in it.
    const Support::CTempDir folder;
    folder.Write("packet", Support::OutputOf("pdfinfo -meta -", output.Bytes()));
    const std::string xmp = Support::OutputOf("exempi -X -x " + folder.Path("packet"), "");
    for (const char* part :
         {"ocr:Barcode", "QRCode", "C0FFEE", "bc:encoding", "stPos:y", "140", "Recognized Barcode"}) {
      EXPECT_THAT(xmp, HasSubstr(part));
    }
  }

  // Converted again, the output gets its barcode listed a second time, in the same bag, and no second description of
  // the schema.
  settings.mode = TOCRMode::ReplaceText;
  const CConversion first(Scan(), ePDFA2b, Script(u"barcode=C0FFEE", settings));
  const CConversion second(first.Bytes(), ePDFA2b, Script(u"barcode=C0FFEE", settings));
  ASSERT_TRUE(second.Succeeded());
  const std::string xmp = Support::OutputOf("pdfinfo -meta -", second.Bytes());
  const auto count = [&xmp](std::string_view part) {
    size_t found = 0;
    for (size_t at = xmp.find(part); at != xmp.npos; at = xmp.find(part, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("<ocr:Barcode>"), 1u);
  EXPECT_EQ(count("C0FFEE"), 2u);
  EXPECT_EQ(count("<pdfaSchema:namespaceURI>http://ns.norvane.example/xmp/ns/ocr/1#"), 1u);
}

TEST(OcrLayer, CopiesPagesAndFormsByItself) {
  Support::CPdfBuilder input;
  const std::string image =
      input.AddStream("/Subtype/Image/Width 16/Height 16" + std::string(kGray), std::string(256, 'x'));
  const std::string form =
      input.AddStream("/Subtype/Form/BBox[0 0 200 200]/Resources<</XObject<</I " + image + ">>>>", kDraw);
  input.AddPage("/X Do", "/XObject<</X " + form + ">>", "/Annots[<</Subtype/Link/Rect[0 0 1 1]>>]");

  COCRProcessor layer(nullptr);
  layer.GetOCRPlugins().SetFolder(OCR_PLUGIN_DIR);
  const auto bytes = ZEB::MakeObject<ZEB::CMemoryStream>();
  ASSERT_TRUE(layer.SetEngine(u"scripted@text=Nested") && layer.OpenInput(StreamOf(input.Build())));
  ASSERT_TRUE(layer.CopyDocument(bytes));
  layer.Reset();
  EXPECT_THAT(ExtractText(Support::Text(bytes->GetBytes())), HasSubstr("Nested"));
}

// On a turned page the scan shows its lines running down the page, which Tesseract reads as vertical text: each word
// is laid along its line, in reading order, and not squeezed across it.
TEST(OcrExample, ReadsAScanUprightAndOnATurnedPage) {
  Support::CPdfBuilder original;
  original.AddPage("BT /F 18 Tf 20 150 Td (Archives endure) Tj 0 -30 Td (for decades) Tj ET",
                   "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>");
  const Support::PageImage pixels = Support::RenderWithPoppler(original.Build(), 1, 216);

  for (const std::string turn : {"", "/Rotate 90"}) {
    SCOPED_TRACE(turn);
    Support::CPdfBuilder shown;
    shown.AddPage("BT /F 18 Tf 20 150 Td (Archives endure) Tj 0 -30 Td (for decades) Tj ET",
                  "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>", turn);
    Support::CPdfBuilder scan;
    const std::string image =
        scan.AddStream("/Subtype/Image/Width 600/Height 600/ColorSpace/DeviceRGB/BitsPerComponent 8", pixels.samples);
    scan.AddPage("200 0 0 200 0 0 cm /I Do", "/XObject<</I " + image + ">>", turn);

    const CConversion output(scan, ePDFA2u, [](CConverter& converter) {
      const std::string plugin = OCR_EXAMPLE_PLUGIN;
      converter.GetOCRPlugins().SetFolder(plugin.substr(0, plugin.rfind('/')));
      ASSERT_TRUE(converter.SetEngine(u"tesseract"));
    });
    ASSERT_TRUE(output.Succeeded());
    EXPECT_TRUE(LooksLike(output, scan));
    EXPECT_THAT(Support::OutputOf("pdftotext - -", output.Bytes()), HasSubstr("Archives endure"));
    for (const char* word : {"Archives", "endure", "decades"}) {
      const CRect read = FindWord(output.Bytes(), word);
      const CRect written = FindWord(shown.Build(), word);
      EXPECT_NEAR(read.x1, written.x1, 3) << word;
      EXPECT_NEAR(read.x2, written.x2, 3) << word;
      EXPECT_NEAR(read.y1, written.y1, 3) << word;
      EXPECT_NEAR(read.y2, written.y2, 3) << word;
    }
  }
}

#define CALL(name, ...) library.GetFunction<decltype(name)>(#name)(__VA_ARGS__)

// The library in a folder of its own, with the scripted plug-in beside it.
class OcrExports : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.IsValid());
    handle = CALL(QuarnelCreateObject);
  }
  void TearDown() override {
    if (handle) CALL(QuarnelDestroyObject, handle);
  }

  // A conversion by the memory and the stream entry points, whose output goes nowhere.
  bool ConvertInMemory(const std::string& input) const {
    void* output = nullptr;
    size_t size = 0;
    const bool isDone =
        CALL(QuarnelConvertMemA, handle, input.data(), input.size(), nullptr, &output, &size, nullptr, nullptr) != 0;
    CALL(QuarnelFreeMem, output);
    return isDone;
  }
  bool ConvertInStreams(const std::string& input) const {
    API::CCallersStream source{.bytes = input};
    API::CCallersStream target;
    const TQuarnelStreamDescriptor sourceDescriptor = source.Describe();
    const TQuarnelStreamDescriptor targetDescriptor = target.Describe();
    return CALL(QuarnelConvertStreamA, handle, &sourceDescriptor, nullptr, &targetDescriptor, nullptr) != 0;
  }

  // The library takes its companions from its own folder, as where it is installed.
  static std::string WithPlugin(const Support::CTempDir& folder) {
    folder.Write("scripted.ocr", Support::ReadFile(OCR_PLUGIN_DIR "/ocr_scripted.ocr"));
    const std::filesystem::path built = QUARNEL_LIBRARY;
    if (const std::filesystem::path companion = built.parent_path() / "libquarnel_com.so.1";
        std::filesystem::exists(companion)) {
      folder.Write(companion.filename().string(), Support::ReadFile(companion.string()));
    }
    return folder.Write("libquarnel.so", Support::ReadFile(QUARNEL_LIBRARY));
  }

  const Support::CTempDir folder;
  const ZEB::CDynamicLibrary library{WithPlugin(folder)};
  TQuarnelConverter* handle = nullptr;
};

TEST_F(OcrExports, FindPluginsBesideTheLibrary) {
  EXPECT_EQ(CALL(QuarnelGetOCRPluginCount, handle), 1);
  EXPECT_STREQ(CALL(QuarnelGetOCRPluginNameA, handle, 0), "scripted");
  EXPECT_EQ(CALL(QuarnelGetOCRPluginNameW, handle, -1), nullptr);
  EXPECT_FALSE(CALL(QuarnelSetOCRLanguagesA, handle, "English"));
  EXPECT_EQ(CALL(QuarnelGetErrorCode, handle), 0u);
  EXPECT_FALSE(CALL(QuarnelSetOCREngineA, handle, "none"));
  EXPECT_EQ(CALL(QuarnelGetErrorCode, handle), PDF_E_OCR);
  EXPECT_TRUE(CALL(QuarnelSetOCREngineW, handle, u"Scripted@text=x"));
  EXPECT_TRUE(CALL(QuarnelSetOCRLanguagesW, handle, u"English"));
  EXPECT_FALSE(CALL(QuarnelSetOCRLanguagesA, handle, "Elvish"));
  EXPECT_STREQ(CALL(QuarnelGetErrorMessageA, handle), "OCR error: 'as scripted'.");
  // A null text leaves the engine and the last error as they were.
  EXPECT_FALSE(CALL(QuarnelSetOCREngineW, handle, nullptr));
  EXPECT_FALSE(CALL(QuarnelSetOCREngineA, handle, nullptr));
  EXPECT_STREQ(CALL(QuarnelGetErrorMessageA, handle), "OCR error: 'as scripted'.");
  EXPECT_TRUE(CALL(QuarnelSetOCRLanguagesW, handle, u"English"));
  EXPECT_FALSE(CALL(QuarnelSetOCREngineA, handle, "none"));
  EXPECT_FALSE(CALL(QuarnelSetOCRLanguagesW, handle, u"English"));
}

// A plug-in whose name is not UTF-8 is selected by the bytes of that name, which the narrow getter gives; its
// parameters are text.
TEST_F(OcrExports, SelectAPluginByTheBytesOfItsName) {
  std::string plugin = Support::ReadFile(OCR_PLUGIN_DIR "/ocr_scripted.ocr");
  const std::string name("\0scripted\0", 10);
  ASSERT_EQ(plugin.find(name, plugin.find(name) + 1), std::string::npos);
  plugin.replace(plugin.find(name), name.size(), std::string("\0scripte\xE9\0", 10));
  folder.Write("latin.ocr", plugin);

  ASSERT_EQ(CALL(QuarnelGetOCRPluginCount, handle), 2);
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) names.emplace_back(CALL(QuarnelGetOCRPluginNameA, handle, i));
  EXPECT_THAT(names, testing::UnorderedElementsAre("scripted", "scripte\xE9"));
  EXPECT_TRUE(CALL(QuarnelSetOCREngineA, handle, "Scripte\xE9@text=x")) << CALL(QuarnelGetErrorMessageA, handle);
  EXPECT_FALSE(CALL(QuarnelSetOCREngineA, handle, "scripte\u00E9"));
  EXPECT_STREQ(CALL(QuarnelGetErrorMessageA, handle), "OCR error: 'Plugin 'scripte\u00E9' not found'.");

  const std::string scan = folder.Write("scan.pdf", Scan().Build());
  const std::string output = folder.Path("out.pdf");
  ASSERT_TRUE(CALL(QuarnelSetOCREngineA, handle, "scripte\xE9@text=Caf\xE9"));
  ASSERT_TRUE(CALL(QuarnelConvertA, handle, scan.c_str(), nullptr, output.c_str(), nullptr));
  EXPECT_THAT(ExtractText(Support::ReadFile(output)), HasSubstr("Caf\u00E9"));
}

// The table describes the text of the output, so it replaces an earlier one only with the output, and a table that
// cannot take its place fails the run.
TEST_F(OcrExports, TakeTheirFilesPlaceOnlyWithTheOutput) {
  ASSERT_TRUE(CALL(QuarnelSetOCREngineA, handle, "scripted@text=Hi"));
  const std::string scan = folder.Write("scan.pdf", Scan().Build());
  const std::string junk = folder.Write("junk.pdf", "no PDF");
  const std::string text = folder.Write("text", "earlier");
  const auto convert = [&](const std::string& input, const std::string& output) {
    return CALL(QuarnelConvertA, handle, input.c_str(), nullptr, output.c_str(), nullptr);
  };

  const struct {
    const char* why;
    std::string input, output;
  } failures[] = {{"unreadable input", junk, folder.Path("out.pdf")},
                  {"output in no folder", scan, folder.Path("missing/out.pdf")}};
  for (const auto& [why, input, output] : failures) {
    ASSERT_TRUE(CALL(QuarnelExportTextA, handle, text.c_str())) << why;
    EXPECT_FALSE(convert(input, output)) << why;
    EXPECT_EQ(folder.Read("text"), "earlier") << why;
  }
  // Nor does a later conversion deliver the table of a failed one.
  EXPECT_TRUE(convert(scan, folder.Path("out.pdf")));
  EXPECT_EQ(folder.Read("text"), "earlier");

  ASSERT_TRUE(CALL(QuarnelExportTextA, handle, text.c_str()));
  EXPECT_TRUE(convert(scan, folder.Path("out.pdf")));
  EXPECT_THAT(folder.Read("text"), testing::EndsWith("\tHi\r\n"));

  std::filesystem::create_directory(folder.Path("gone"));
  ASSERT_TRUE(CALL(QuarnelExportTextA, handle, folder.Path("gone/text").c_str()));
  std::filesystem::remove_all(folder.Path("gone"));
  EXPECT_FALSE(convert(scan, folder.Path("out.pdf")));
  EXPECT_EQ(CALL(QuarnelGetErrorCode, handle), PDF_E_FILECREATE);
  EXPECT_THAT(CALL(QuarnelGetErrorMessageA, handle), HasSubstr(folder.Path("gone/text")));
  EXPECT_FALSE(std::filesystem::exists(folder.Path("gone")));
}

// A table that could not be written whole fails the run before the output takes its place, so that a failed run
// leaves the earlier output as it was, also where the table holds no more than its header, which is written at the end.
TEST_F(OcrExports, ATableThatCannotBeWrittenLeavesTheOutputAsItWas) {
  ASSERT_TRUE(CALL(QuarnelSetOCREngineA, handle, "scripted@text=Hi"));
  for (const std::string_view content : {std::string_view("q Q"), kDraw}) {
    const std::string input = folder.Write("page.pdf", Scan(content).Build());
    const std::string output = folder.Write("out.pdf", "earlier");
    ASSERT_TRUE(CALL(QuarnelExportTextA, handle, "/dev/full"));
    EXPECT_FALSE(CALL(QuarnelConvertA, handle, input.c_str(), nullptr, output.c_str(), nullptr)) << content;
    EXPECT_EQ(folder.Read("out.pdf"), "earlier") << content;
    if (content == "q Q") {
      EXPECT_EQ(CALL(QuarnelGetErrorCode, handle), Platform::kErrorDiskFull);
      EXPECT_STREQ(CALL(QuarnelGetErrorMessageA, handle), "/dev/full: There is no space left on the device.");
    }

    API::CCallersStream source{.bytes = folder.Read("page.pdf")};
    API::CCallersStream target;
    const TQuarnelStreamDescriptor sourceDescriptor = source.Describe();
    TQuarnelStreamDescriptor targetDescriptor = target.Describe();
    targetDescriptor.pfSeek = nullptr;
    ASSERT_TRUE(CALL(QuarnelExportTextA, handle, "/dev/full"));
    EXPECT_FALSE(CALL(QuarnelConvertStreamA, handle, &sourceDescriptor, nullptr, &targetDescriptor, nullptr))
        << content;
    EXPECT_EQ(target.bytes, "") << content;
  }
}

// The process runs the library and a plug-in from their files, which a log opened on them would cut beneath the code:
// no file of a run may be one of those.
TEST_F(OcrExports, NoFileOfARunIsTheLibraryOrAPlugin) {
  ASSERT_TRUE(CALL(QuarnelSetOCREngineA, handle, "scripted@text=Hi"));
  const std::string input = folder.Write("scan.pdf", Scan().Build());
  const std::string plugin = folder.Path("scripted.ocr");
  const std::string module = folder.Path("libquarnel.so");
  std::filesystem::create_symlink("scripted.ocr", folder.Path("link.ocr"));
  const std::string output = folder.Path("out.pdf");
  const struct {
    const char* role;
    std::string file;
    const char* writer;
    std::string output, log, text;
  } cases[] = {{"OCR plug-in", plugin, "output", plugin, "", ""},
               {"OCR plug-in", plugin, "output", folder.Path("link.ocr"), "", ""},
               {"OCR plug-in", plugin, "log", output, plugin, ""},
               {"OCR plug-in", plugin, "text export", output, "", plugin},
               {"library", module, "output", module, "", ""},
               {"library", module, "log", output, module, ""},
               {"library", module, "text export", output, "", module}};
  for (const auto& [role, file, writer, outputName, logName, text] : cases) {
    const std::string bytes = Support::ReadFile(file);
    if (!text.empty()) {
      ASSERT_TRUE(CALL(QuarnelExportTextA, handle, text.c_str())) << writer;
    }
    EXPECT_FALSE(CALL(QuarnelConvertA, handle, input.c_str(), nullptr, outputName.c_str(),
                      logName.empty() ? nullptr : logName.c_str()))
        << role << " as the " << writer;
    EXPECT_EQ(CALL(QuarnelGetErrorCode, handle), PDF_E_FILECREATE) << role << " as the " << writer;
    if (std::string_view(writer) != "log") {
      EXPECT_THAT(CALL(QuarnelGetErrorMessageA, handle),
                  HasSubstr(std::string("The ") + writer + " file is the " + role + " file: "))
          << role << " as the " << writer;
    }
    EXPECT_TRUE(Support::ReadFile(file) == bytes) << role << " as the " << writer;
    EXPECT_FALSE(std::filesystem::exists(output)) << role << " as the " << writer;
  }
  // The engine still reads.
  ASSERT_TRUE(CALL(QuarnelExportTextA, handle, folder.Path("text").c_str()));
  EXPECT_TRUE(CALL(QuarnelConvertA, handle, input.c_str(), nullptr, output.c_str(), nullptr));
  EXPECT_THAT(folder.Read("text"), testing::EndsWith("\tHi\r\n"));
}

// The table takes its path's place after the output, so a name that leads to the input, the output or the log, also one
// not there yet, refuses the run before it begins, and every file stays as it was.
TEST_F(OcrExports, AreNeverTheFilesOfTheConversion) {
  ASSERT_TRUE(CALL(QuarnelSetOCREngineA, handle, "scripted@text=Hi"));
  const std::string scan = Scan().Build();
  const std::string input = folder.Write("scan.pdf", scan);
  std::filesystem::create_symlink("scan.pdf", folder.Path("link.pdf"));
  std::filesystem::create_directory(folder.Path("sub"));
  const std::string output = folder.Path("out.pdf");
  const std::string log = folder.Path("log.txt");
  const struct {
    const char* role;
    std::string text;
    bool isOutputThere;
    const char* log;
  } cases[] = {{"input", input, true, nullptr},    {"input", folder.Path("link.pdf"), true, nullptr},
               {"output", output, false, nullptr}, {"output", folder.Path("sub/../out.pdf"), false, nullptr},
               {"output", output, true, nullptr},  {"log", log, true, log.c_str()}};
  for (const auto& [role, text, isOutputThere, logName] : cases) {
    std::filesystem::remove(output);
    if (isOutputThere) folder.Write("out.pdf", "earlier");
    folder.Write("log.txt", "earlier log");
    ASSERT_TRUE(CALL(QuarnelExportTextA, handle, text.c_str())) << text;
    EXPECT_FALSE(CALL(QuarnelConvertA, handle, input.c_str(), nullptr, output.c_str(), logName)) << text;
    EXPECT_EQ(CALL(QuarnelGetErrorCode, handle), PDF_E_FILECREATE) << text;
    EXPECT_THAT(CALL(QuarnelGetErrorMessageA, handle),
                HasSubstr(std::string("The text export file is the ") + role + " file: "))
        << text;
    EXPECT_EQ(folder.Read("scan.pdf"), scan) << text;
    EXPECT_EQ(std::filesystem::exists(output), isOutputThere) << text;
    if (isOutputThere) {
      EXPECT_EQ(folder.Read("out.pdf"), "earlier") << text;
    }
    EXPECT_EQ(folder.Read("log.txt"), "earlier log") << text;
  }
  // Nor the file, not there yet, that a link given as the output or the log leads to.
  std::filesystem::create_symlink("target.pdf", folder.Path("to-target.pdf"));
  std::filesystem::create_symlink("target.txt", folder.Path("to-target.txt"));
  const struct {
    const char* role;
    std::string output, log, text;
  } links[] = {{"output", folder.Path("to-target.pdf"), "", folder.Path("target.pdf")},
               {"log", output, folder.Path("to-target.txt"), folder.Path("target.txt")}};
  for (const auto& [role, outputName, logName, text] : links) {
    ASSERT_TRUE(CALL(QuarnelExportTextA, handle, text.c_str())) << text;
    EXPECT_FALSE(CALL(QuarnelConvertA, handle, input.c_str(), nullptr, outputName.c_str(),
                      logName.empty() ? nullptr : logName.c_str()))
        << text;
    EXPECT_THAT(CALL(QuarnelGetErrorMessageA, handle),
                HasSubstr(std::string("The text export file is the ") + role + " file: "))
        << text;
    EXPECT_FALSE(std::filesystem::exists(text)) << text;
  }
  // Nor the file or the pipe that standard output is, which an empty output name gives.
  const auto isRefusedOnStandardOutput = [&](int target, const std::string& text) {
    std::fflush(stdout);
    const int standardOutput = dup(STDOUT_FILENO);
    dup2(target, STDOUT_FILENO);
    close(target);
    const bool isExported = CALL(QuarnelExportTextA, handle, text.c_str());
    const bool isDone = CALL(QuarnelConvertA, handle, input.c_str(), nullptr, "", nullptr);
    dup2(standardOutput, STDOUT_FILENO);
    close(standardOutput);
    return isExported && !isDone &&
           std::string(CALL(QuarnelGetErrorMessageA, handle)).starts_with("The text export file is the output file: ");
  };
  const std::string redirected = folder.Write("standard.pdf", "earlier");
  EXPECT_TRUE(isRefusedOnStandardOutput(open(redirected.c_str(), O_WRONLY | O_CLOEXEC), redirected));
  EXPECT_EQ(folder.Read("standard.pdf"), "earlier");
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  EXPECT_TRUE(isRefusedOnStandardOutput(ends[1], "/dev/stdout"));
  std::string piped(4096, 0);
  piped.resize(std::max<ssize_t>(read(ends[0], piped.data(), piped.size()), 0));
  close(ends[0]);
  EXPECT_THAT(piped, testing::Not(HasSubstr("%PDF")));

  // Beside them it is written as always, also where the standard streams are devices.
  ASSERT_TRUE(CALL(QuarnelExportTextA, handle, "/dev/null"));
  EXPECT_TRUE(CALL(QuarnelConvertA, handle, input.c_str(), nullptr, output.c_str(), "/dev/null"));
  ASSERT_TRUE(CALL(QuarnelExportTextA, handle, folder.Path("text").c_str()));
  EXPECT_TRUE(CALL(QuarnelConvertA, handle, input.c_str(), nullptr, output.c_str(), log.c_str()));
  EXPECT_THAT(folder.Read("text"), testing::EndsWith("\tHi\r\n"));
  EXPECT_EQ(folder.Read("scan.pdf"), scan);

  // Nor, at any entry point, a file that the conversion embeds or reads as its ToUnicode mapping or a colour profile.
  const struct {
    const char* name;
    std::function<bool()> convert;
  } entryPoints[] = {
      {"file", [&] { return CALL(QuarnelConvertA, handle, input.c_str(), nullptr, output.c_str(), nullptr) != 0; }},
      {"memory", [&] { return ConvertInMemory(scan); }},
      {"streams", [&] { return ConvertInStreams(scan); }}};
  const std::string profile = Support::ReadFile("/usr/share/color/icc/colord/sRGB.icc");
  const struct {
    const char* role;
    const char* file;
    std::string content;
    std::function<void(const char*)> add;
  } filesRead[] = {
      {"embedded", "data.csv", "a,b\r\n",
       [&](const char* path) { CALL(QuarnelAddEmbeddedFileA, handle, path, "data.csv"); }},
      {"invoice", "invoice.xml", "<invoice/>",
       [&](const char* path) { CALL(QuarnelAddInvoiceXmlA, handle, ePDFInvoiceFacturX, path, nullptr); }},
      {"ToUnicode", "unicode.txt", "Helvetica 41 0041\n",
       [&](const char* path) { CALL(QuarnelSetToUnicodeFileA, handle, path); }},
      {"ICC profile", "rgb.icc", profile, [&](const char* path) { CALL(QuarnelSetColorSpaceProfileA, handle, path); }}};
  CALL(QuarnelSetCompliance, handle, ePDFA3b);
  for (const auto& [name, convert] : entryPoints) {
    for (const auto& [role, file, content, add] : filesRead) {
      const std::string path = folder.Write(file, content);
      add(path.c_str());
      ASSERT_TRUE(CALL(QuarnelExportTextA, handle, folder.Path(std::string("sub/../") + file).c_str())) << role;
      EXPECT_FALSE(convert()) << name << ", " << role;
      EXPECT_EQ(CALL(QuarnelGetErrorCode, handle), PDF_E_FILECREATE) << name << ", " << role;
      EXPECT_THAT(CALL(QuarnelGetErrorMessageA, handle),
                  HasSubstr(std::string("The text export file is the ") + role + " file: "))
          << name << ", " << role;
      EXPECT_EQ(folder.Read(file), content) << name << ", " << role;
    }
  }
}

// Each entry point delivers the table with the output, once, also with an output that lost content of a kind that is
// not accepted; and leaves the earlier file where it delivers none, as an analysis does.
TEST_F(OcrExports, ComeWithTheOutputOfEveryEntryPoint) {
  ASSERT_TRUE(CALL(QuarnelSetOCREngineA, handle, "scripted@text=Hi"));
  const std::string scan = Scan().Build();
  const std::string lossy =
      Scan(kDraw, kGray, 8, "/Annots[<</Subtype/Link/Rect[0 0 9 9]/A<</S/JavaScript/JS(1)>>>>]").Build();
  const auto inFile = [&](const std::string& input) {
    const std::string path = folder.Write("in.pdf", input);
    const std::string output = folder.Path("out.pdf");
    return CALL(QuarnelConvertA, handle, path.c_str(), nullptr, output.c_str(), nullptr) != 0;
  };
  const auto inMemory = [&](const std::string& input) { return ConvertInMemory(input); };
  const auto inStreams = [&](const std::string& input) { return ConvertInStreams(input); };
  // An input that conforms, which an analysis passes.
  void* conforming = nullptr;
  size_t conformingSize = 0;
  ASSERT_TRUE(CALL(QuarnelConvertMemA, handle, scan.data(), scan.size(), nullptr, &conforming, &conformingSize, nullptr,
                   nullptr));
  const std::string converted(static_cast<const char*>(conforming), conformingSize);
  CALL(QuarnelFreeMem, conforming);

  const struct {
    const char* why;
    std::string input;
    bool isAnalysis, isDone;
    uint32_t code;  // The last error where it matters.
    bool isDelivered;
  } runs[] = {{"success", scan, false, true, 0, true},
              {"lost an action", lossy, false, false, PDF_E_CONVERSION, true},
              {"unreadable input", "no PDF", false, false, 0, false},
              {"analysis", converted, true, true, 0, false}};
  const struct {
    const char* name;
    std::function<bool(const std::string&)> convert;
  } entryPoints[] = {{"file", inFile}, {"memory", inMemory}, {"streams", inStreams}};
  CALL(QuarnelSetConversionErrorMask, handle, ePDFConversionErrorActionRemoved);
  for (const auto& [name, convert] : entryPoints) {
    for (const auto& [why, input, isAnalysis, isDone, code, isDelivered] : runs) {
      const std::string text = folder.Write("text", "earlier");
      ASSERT_TRUE(CALL(QuarnelExportTextA, handle, text.c_str()));
      CALL(QuarnelSetAnalyzeOnly, handle, isAnalysis);
      EXPECT_EQ(convert(input), isDone) << name << ", " << why;
      if (code != 0) {
        EXPECT_EQ(CALL(QuarnelGetErrorCode, handle), code) << name << ", " << why;
      }
      const std::string table = folder.Read("text");
      if (isDelivered) {
        EXPECT_THAT(table, testing::EndsWith("\tHi\r\n")) << name << ", " << why;
      } else {
        EXPECT_EQ(table, "earlier") << name << ", " << why;
      }
      // Delivered once: a later run has no table to deliver.
      folder.Write("text", "later");
      CALL(QuarnelSetAnalyzeOnly, handle, false);
      EXPECT_TRUE(convert(scan)) << name << ", " << why;
      EXPECT_EQ(folder.Read("text"), "later") << name << ", " << why;
    }
  }
}

}  // namespace
}  // namespace PDF
