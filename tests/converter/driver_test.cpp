// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "converter/conversion_fixture.h"
#include "converter/graphics_fixture.h"
#include "pdf/objects/inherited_value.h"
#include "signatures/signature_data.h"
#include "streams/file_stream.h"
#include "support/command.h"
#include "support/refused_new.h"
#include "validator/validator_fixture.h"

namespace PDF {
namespace {

using enum TConversionResult;
using Support::CPdfBuilder;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

constexpr char kHelvetica[] = "/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding";

std::string Conforming(TPDFCompliance level = ePDFA2b) { return CConversion(OnePage(), level).Bytes(); }

CConversion::TConfigure With(bool CConverterSettings::*setting, bool value = true) {
  return [=](CConverter& converter) { converter.GetSettings().*setting = value; };
}

CPdfBuilder Translucent() {
  CPdfBuilder pdf;
  pdf.AddPage("/G gs 0 0 50 50 re f", "/ExtGState<</G<</ca 0.5>>>>");
  return pdf;
}

// One paragraph in a logical structure.
CPdfBuilder Tagged(CPdfBuilder pdf = CPdfBuilder(), const std::string& font = kHelvetica,
                   const std::string& language = "/Lang(en)") {
  const std::string root = pdf.Reserve();
  const std::string page = pdf.AddPage("/P<</MCID 0" + language + ">>BDC BT/F 12 Tf 20 100 Td(A)Tj ET EMC",
                                       "/Font<</F " + pdf.Add("<</Type/Font" + font + ">>") + ">>", "/StructParents 0");
  const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + language + ">>");
  pdf.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
  pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root + language);
  return pdf;
}

class CPipe : public ZEB::CMemoryStream {
 public:
  using CMemoryStream::CMemoryStream;

  bool IsSeekable() const override { return false; }
  bool Seek(int64_t) override { return false; }
};

// A stream that has no memory to give for one region of its data once that region has been read so many times.
class CStarvedStream : public ZEB::CMemoryStream {
 public:
  CStarvedStream(std::string_view bytes, size_t starvedAt, int readsBefore)
      : CMemoryStream(bytes), m_starvedAt(starvedAt), m_readsLeft(readsBefore) {}

  size_t ReadSome(std::span<uint8_t> buffer) override {
    const auto position = static_cast<size_t>(Tell());
    if (position <= m_starvedAt && m_starvedAt < position + buffer.size() && m_readsLeft-- == 0) {
      throw std::bad_alloc();
    }
    return CMemoryStream::ReadSome(buffer);
  }

 private:
  size_t m_starvedAt;
  int m_readsLeft;
};

// Memory that runs out while an image is read is the machine's failure, not damage of the file: the conversion ends
// with the memory allocation error and writes nothing, in the analysis and in the copy alike. Memory runs out at each
// reading of the image in turn, until a conversion reads it no more and succeeds.
TEST(Driver, EndsWithTheMemoryErrorWhereMemoryRunsOut) {
  CPdfBuilder pdf;
  const std::string samples = std::string(100000, '6') + "7" + std::string(99999, '6') + '>';
  const std::string image = pdf.AddStream(
      "/Type/XObject/Subtype/Image/Width 1000/Height 100/ColorSpace/DeviceGray/BitsPerComponent 8"
      "/Filter/ASCIIHexDecode",
      samples);
  pdf.AddPage("q 50 0 0 50 0 0 cm /I Do Q", "/XObject<</I " + image + ">>");
  const std::string bytes = pdf.Build();
  const std::string cutInTheAnalysis =
      "- Opening file input file.\n- Analyzing input file.\n* Abort conversion: Memory allocation error.\n";
  for (const bool analyzeOnly : {true, false}) {
    int abortedLater = 0;
    for (int readsBefore = 0;; ++readsBefore) {
      SCOPED_TRACE(testing::Message() << "analyze only " << analyzeOnly << ", reads before " << readsBefore);
      ASSERT_LT(readsBefore, 20);
      const Support::CTempDir folder;
      const std::string kept = folder.Write("kept.pdf", "earlier");
      const auto log = ZEB::MakeObject<ZEB::CMemoryStream>();
      ZEB::CAPIErrorHandler handler;
      handler.SetLog(ZEB::MakeObject<ZEB::CTextOutputStream>(log, ZEB::TextEncoding::Utf8, ZEB::ByteOrderMark::Write));
      CFileConverter converter(&handler);
      converter.GetSettings().analyzeOnly = analyzeOnly;
      const TConversionResult result = [&] {
        ZEB::CStreamPtr target = ZEB::MakeObject<ZEB::CStagedFileStream>(ZEB::AnsiToWide(kept));
        const ZEB::CStreamPtr input = ZEB::MakeObject<CStarvedStream>(bytes, bytes.find("67"), readsBefore);
        return ConvertDocumentSafely(converter, input, {}, target);
      }();
      const std::string text = LogText(*log);
      EXPECT_THAT(text, Not(HasSubstr("orrupt"))) << text;
      EXPECT_EQ(converter.GetConversionErrors(), 0u) << text;
      if (result != Aborted) {
        EXPECT_GT(readsBefore, 0);
        EXPECT_EQ(result, analyzeOnly ? NotConforming : Success) << text;
        break;
      }
      EXPECT_EQ(handler.GetLastCode(), ZEB_ERROR_MEMORY_ALLOCATE) << text;
      EXPECT_THAT(text, EndsWith("* Abort conversion: Memory allocation error.\n"));
      EXPECT_EQ(folder.Read("kept.pdf"), "earlier");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
      if (text != cutInTheAnalysis) ++abortedLater;
    }
    // The conversion reads the image again after its analysis, and memory that runs out there ends it too.
    if (!analyzeOnly) {
      EXPECT_GT(abortedLater, 0);
    }
  }
}

// A conversion that memory runs out for at any allocation ends with the memory error, or, where it can do without that
// allocation, writes what it writes with all the memory it needs; the converter converts the next document as ever.
// Each allocation of a conversion of a page with a substituted font, a Type 3 font and a form is refused in turn.
TEST(Driver, EndsAtAnyAllocationThatMemoryRunsOutFor) {
  CPdfBuilder pdf;
  const std::string descriptor = pdf.Add(
      "<</Type/FontDescriptor/FontName/Helvetica/Flags 32/FontBBox[0 0 600 700]/ItalicAngle 0/Ascent 700"
      "/Descent -200/CapHeight 700/StemV 80>>");
  const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 50 50]", "0 0 1 rg 0 0 20 20 re f");
  const std::string glyph = pdf.AddStream({}, "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
  const std::string type3 =
      pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 1000 1000]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</a " +
              glyph + ">>/Encoding<</Type/Encoding/Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[1000]>>");
  pdf.AddPage("BT /F 12 Tf 10 10 Td (Ab) Tj /T 12 Tf (a) Tj ET /X Do",
              "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FontDescriptor " + descriptor + ">>/T " + type3 +
                  ">>/XObject<</X " + form + ">>");
  const std::string bytes = pdf.Build();
  ZEB::CAPIErrorHandler handler;
  CFileConverter converter(&handler);
  struct SRun {
    TConversionResult result = Aborted;
    // Where the run throws, as its clean-up may, the code of what it threw.
    uint32_t code = ZEB_ERROR_MEMORY_ALLOCATE;
    // The decoded streams of what the page draws: its content, its forms, its font programs and glyph procedures.
    std::vector<std::string> drawn;
  };
  const auto convert = [&](uint64_t refused) {
    const auto memory = ZEB::MakeObject<ZEB::CMemoryStream>();
    ZEB::CStreamPtr output = memory;
    Support::RefuseNewAllocation(refused);
    SRun run;
    try {
      run.result = ConvertDocumentSafely(converter, StreamOf(bytes), {}, output);
      run.code = handler.GetLastCode();
    } catch (const ZEB::IError& error) {
      run.code = error.GetCode();
    } catch (const std::bad_alloc&) {
    }
    Support::RefuseNewAllocation(0);
    if (memory->GetLength() == 0) return run;
    CDocument document;
    document.LoadParts(memory);
    const CObjectPtr page = document.GetPage(1);
    const auto add = [&](const CObjectPtr& stream) {
      const std::optional<std::vector<uint8_t>> data = ZEB::ReadAll(stream.GetDecodedStream());
      run.drawn.push_back(data ? std::string(ZEB::AsText(*data)) : "(unreadable)");
    };
    add(page["Contents"]);
    for (const auto& [name, form] : page["Resources"]["XObject"].Entries()) add(form);
    for (const auto& [name, font] : page["Resources"]["Font"].Entries()) {
      for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        if (font["FontDescriptor"][key].IsStream()) add(font["FontDescriptor"][key]);
      }
      for (const auto& [code, procedure] : font["CharProcs"].Entries()) add(procedure);
    }
    return run;
  };
  const SRun reference = convert(0);
  ASSERT_EQ(reference.result, Success);
  ASSERT_EQ(reference.code, 0U);
  const uint64_t before = Support::CountNewAllocations();
  ASSERT_EQ(convert(0).drawn, reference.drawn);
  const uint64_t allocations = Support::CountNewAllocations() - before;
  for (uint64_t refused = 1; refused <= allocations; ++refused) {
    SCOPED_TRACE(refused);
    const SRun run = convert(refused);
    if (run.result == Success) {
      EXPECT_EQ(run.drawn, reference.drawn);
    } else {
      EXPECT_EQ(run.code, ZEB_ERROR_MEMORY_ALLOCATE);
    }
    const SRun next = convert(0);
    ASSERT_EQ(next.result, Success);
    ASSERT_EQ(next.drawn, reference.drawn);
  }
}

TEST(Driver, ConvertsRealManuals) {
  const std::string input = Support::MimeInfoManual();
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA2u, ePDFA3b}) {
    const CConversion conversion(input, target, With(&CConverterSettings::reportDetails, false));
    ASSERT_TRUE(conversion.Succeeded());
    EXPECT_TRUE(Support::PassesQpdfCheck(conversion.Bytes()));
    EXPECT_EQ(Support::ExtractText(conversion.Bytes()), Support::ExtractText(input));
    EXPECT_TRUE(
        Support::LookAlike(Support::RenderWithPoppler(conversion.Bytes(), 3), Support::RenderWithPoppler(input, 3)));
  }
}

TEST(Driver, CopiesWhatConforms) {
  const std::string input = Conforming();
  const CConversion copy(input, ePDFA2b, With(&CConverterSettings::reportDetails, false));
  EXPECT_TRUE(copy.Succeeded());
  EXPECT_EQ(copy.ErrorCode(), 0u);
  EXPECT_EQ(copy.Bytes(), input);
  EXPECT_EQ(copy.Log(),
            "- Opening file input file.\n"
            "- Analyzing input file.\n"
            "- File input file will be copied only since it is already conformant.\n"
            "- Performing post analysis for output file.\n"
            "- Post analysis for output file has been successful.\n"
            "- File input file converted successfully.\n");

  ZEB::CErrorHandler handler;
  CFileConverter converter(&handler);
  const ZEB::CStreamPtr stream = StreamOf(input);
  ZEB::CStreamPtr output;
  EXPECT_EQ(ConvertDocumentSafely(converter, stream, {}, output), Success);
  EXPECT_EQ(output, stream);
}

TEST(Driver, ConvertsWhatConformsIfThereIsMoreToDo) {
  const CConversion::TConfigure reasons[] = {
      With(&CConverterSettings::convertAlways),
      [](CConverter& converter) { converter.SetLinearize(true); },
      [](CConverter& converter) { converter.GetOCRSettings().mode = TOCRMode::RemoveText; },
      [](CConverter& converter) { Attach(converter, u"a.txt", "text"); },
  };
  const std::string input = Conforming(ePDFA3b);
  for (const auto& reason : reasons) {
    const CConversion conversion(input, ePDFA3b, reason);
    EXPECT_TRUE(conversion.Succeeded());
    EXPECT_FALSE(conversion.Logged("copied only"));
  }
}

// Archives convert an output again, to another part or level: the second conversion reads what the first one
// wrote (object streams, an XMP packet of another part, an output intent, embedded subset fonts) and keeps its
// history.
TEST(Driver, ConvertsItsOwnOutputToOtherLevels) {
  CPdfBuilder pdf = Tagged();
  pdf.AddPage("BT/F 12 Tf 20 100 Td(Second page)Tj ET 0 0 1 rg 10 10 30 30 re f",
              std::string("/Font<</F ") + pdf.Add(std::string("<</Type/Font") + kHelvetica + ">>") + ">>");
  const CConversion first(pdf, ePDFA2b);
  ASSERT_TRUE(first.Succeeded());
  ASSERT_THAT(first.Bytes(), HasSubstr("/ObjStm"));

  const struct {
    TPDFCompliance target;
    const char* identification;
    const char* history;
  } cases[] = {
      {ePDFA1b, "<pdfaid:part>1</pdfaid:part>", "Converted to PDF/A-1b"},
      {ePDFA3b, "<pdfaid:part>3</pdfaid:part>", "Converted to PDF/A-3b"},
      {ePDFA2u, "<pdfaid:conformance>U</pdfaid:conformance>", "Converted to PDF/A-2u"},
  };
  for (const auto& [target, identification, history] : cases) {
    SCOPED_TRACE(history);
    const CConversion again(first.Bytes(), target);
    ASSERT_TRUE(again.Succeeded());
    EXPECT_FALSE(again.Logged("copied only"));
    EXPECT_TRUE(Support::PassesQpdfCheck(again.Bytes()));
    EXPECT_THAT(again.Bytes(), HasSubstr(identification));
    const size_t earlier = again.Bytes().find("Converted to PDF/A-2b");
    ASSERT_NE(earlier, std::string::npos);
    EXPECT_GT(again.Bytes().find(history), earlier);
    EXPECT_EQ(Support::ExtractText(again.Bytes()), Support::ExtractText(first.Bytes()));
    for (const int page : {1, 2}) {
      EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(again.Bytes(), page),
                                     Support::RenderWithPoppler(first.Bytes(), page)));
    }
    const CConversion analysis(again.Bytes(), target, With(&CConverterSettings::analyzeOnly));
    EXPECT_TRUE(analysis.Succeeded());
  }
  // PDF/A-1 has neither object streams nor cross-reference streams.
  const CConversion toPart1(first.Bytes(), ePDFA1b);
  EXPECT_THAT(toPart1.Bytes(), Not(HasSubstr("/ObjStm")));
  EXPECT_THAT(toPart1.Bytes(), Not(HasSubstr("/XRef")));
  EXPECT_TRUE(toPart1.Bytes().starts_with("%PDF-1.4"));
}

// A stamp of an earlier run takes the content of the new one of its name on every page that shows it, also where
// the conversion copies its form anew for the state in which a page draws it.
TEST(Driver, ReplacesAStampOfAnEarlierRunWhereverItIsShown) {
  const auto stamping = [](std::string_view stamp) {
    return [stamp](CConverter& converter) {
      converter.SetStampDescription(StreamOf("<stamps>" + std::string(stamp) + "</stamps>"));
    };
  };
  CPdfBuilder pdf;
  pdf.AddPage("0 0 50 50 re f");
  pdf.AddPage("0 0 50 50 re f");
  const CConversion first(pdf, ePDFA2b,
                          stamping("<stamp name='S' page='all' type='foreground'><text text='Old'/></stamp>"));
  ASSERT_TRUE(first.Succeeded());
  ASSERT_THAT(Support::ExtractText(first.Bytes()), HasSubstr("Old"));

  // Updated in place, and copied at other parts.
  for (const TPDFCompliance level : {ePDFA2b, ePDFA3b, ePDFA1b}) {
    const CConversion again(first.Bytes(), level,
                            stamping("<stamp name='S' type='foreground'><text text='New'/></stamp>"));
    ASSERT_TRUE(again.Succeeded());
    const std::string text = Support::ExtractText(again.Bytes());
    EXPECT_THAT(text, Not(HasSubstr("Old"))) << "level " << std::hex << level;
    EXPECT_EQ(std::ranges::count(WithoutBlanks(text), 'N'), 2) << text;
  }
}

TEST(Driver, OnlyAnalyzes) {
  const CConversion bad(OnePage(), ePDFA2b, With(&CConverterSettings::analyzeOnly));
  EXPECT_TRUE(bad.Gave(NotConforming));
  EXPECT_EQ(bad.ErrorCode(), PDF_E_CONFORMANCE);
  const CConversion good(Conforming(), ePDFA2b, With(&CConverterSettings::analyzeOnly));
  EXPECT_TRUE(good.Succeeded());
  EXPECT_EQ(bad.Bytes() + good.Bytes(), "");
}

// The analyses remember large images with a window on the data of the input and of the output: a converter that
// stays keeps neither once the conversion has ended.
TEST(Driver, LetsGoOfItsInputAndOutputOnceTheConversionEnds) {
  CPdfBuilder pdf;
  const std::string image = pdf.AddStream(
      "/Type/XObject/Subtype/Image/Width 70000/Height 1/ColorSpace/DeviceGray"
      "/BitsPerComponent 8/Filter/ASCIIHexDecode",
      std::string(140000, '6') + '>');
  pdf.AddPage("q 50 0 0 50 0 0 cm /I Do Q", "/XObject<</I " + image + ">>");
  for (const bool analyzeOnly : {true, false}) {
    ZEB::CAPIErrorHandler handler;
    CFileConverter converter(&handler);
    converter.GetSettings().analyzeOnly = analyzeOnly;
    const ZEB::CStreamPtr input = ZEB::MakeObject<ZEB::CMemoryStream>(pdf.Build());
    const auto bytes = ZEB::MakeObject<ZEB::CMemoryStream>();
    ZEB::CStreamPtr output = bytes;
    EXPECT_NE(ConvertDocumentSafely(converter, input, {}, output), Aborted) << analyzeOnly;
    EXPECT_EQ(input->GetRefCount(), 1) << analyzeOnly;
    EXPECT_EQ(bytes->GetRefCount(), 2) << analyzeOnly;
  }
}

// An integer beyond 32 bits under a key that no rule reads keeps a file that claims PDF/A from being copied, and the
// conversion keeps it within the limits without an event (ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13): at PDF/A-1 held
// to them, later as a real of its value.
TEST(Driver, ConvertsWhatClaimsToConformButHasANumberBeyondTheLimits) {
  CPdfBuilder pdf;
  pdf.AddPage({}, {}, "/PieceInfo<</App<</Private " + pdf.Add("<</Big 1111111111>>") + ">>>>");
  std::string input = CConversion(pdf, ePDFA1b).Bytes();
  const size_t number = input.find("/Big 1111111111");
  ASSERT_NE(number, std::string::npos);
  input.replace(number, 15, "/Big 4444444444");
  EXPECT_TRUE(CConversion(input, ePDFA1b, With(&CConverterSettings::analyzeOnly)).Gave(NotConforming));
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConversion conversion(input, target);
    EXPECT_TRUE(conversion.Succeeded());
    EXPECT_FALSE(conversion.Logged("copied only"));
    EXPECT_EQ(conversion.Categories() & ePDFConversionErrorVisualDiff, 0u) << conversion.Log();
    EXPECT_EQ(conversion.Page()["PieceInfo"]["App"]["Private"]["Big"].GetRealValue(),
              target == ePDFA1b ? 2147483647.0 : 4444444444.0);
  }
}

// Two descriptions of one namespace: the analysis keeps the first, which describes both properties, and veraPDF the
// last. Where the last leaves B undescribed, the input does not conform; where it repeats the first, it does. Either
// way a copy would keep the second description, so the file is converted, and the output describes the namespace
// once, with both properties.
TEST(Driver, ConvertsWhatConformsButDescribesASchemaTwice) {
  const auto schema = [](std::string_view properties) {
    std::string listed;
    for (const char property : properties) {
      listed += std::string("<rdf:li rdf:parseType='Resource'><pdfaProperty:name>") + property +
                "</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType>"
                "<pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>" +
                property + "</pdfaProperty:description></rdf:li>";
    }
    return "<rdf:li rdf:parseType='Resource'><pdfaSchema:schema>Own</pdfaSchema:schema>"
           "<pdfaSchema:namespaceURI>urn:x/</pdfaSchema:namespaceURI><pdfaSchema:prefix>x</pdfaSchema:prefix>"
           "<pdfaSchema:property><rdf:Seq>" +
           listed + "</rdf:Seq></pdfaSchema:property><pdfaSchema:valueType><rdf:Seq/></pdfaSchema:valueType></rdf:li>";
  };
  const std::string descriptions =
      "<rdf:Description rdf:about='' xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/' "
      "xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#' "
      "xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'><pdfaExtension:schemas><rdf:Bag>" +
      schema("AB");
  const struct {
    std::string_view second;
    bool conforms;
  } kCases[] = {{"A", false}, {"BA", true}};
  for (const auto& [second, conforms] : kCases) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(testing::Message() << second << ' ' << level);
      const std::string input = PDF::Test::Build(
          {.compliance = level,
           .metadata = PDF::Test::MetadataStream(
               level,
               descriptions + schema(second) +
                   "</rdf:Bag></pdfaExtension:schemas></rdf:Description>"
                   "<rdf:Description rdf:about='' xmlns:x='urn:x/'><x:A>a</x:A><x:B>b</x:B></rdf:Description>")});
      const CConversion analysis(input, level, With(&CConverterSettings::analyzeOnly));
      EXPECT_EQ(analysis.Succeeded(), conforms) << analysis.Log();
      EXPECT_EQ(analysis.Logged("Multiple schema descriptions for schema namespace 'urn:x/'."), !conforms);

      const CConversion conversion(input, level);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      EXPECT_FALSE(conversion.Logged("copied only"));
      const std::string metadata = Support::Text(conversion.Catalog()["Metadata"].GetDecodedData().value());
      EXPECT_EQ(metadata.find("urn:x/</pdfaSchema:namespaceURI>"), metadata.rfind("urn:x/</pdfaSchema:namespaceURI>"));
      EXPECT_THAT(metadata, AllOf(HasSubstr("<x:B>b</x:B>"), HasSubstr("<pdfaProperty:name>B</pdfaProperty:name>")));
    }
  }
}

// Widths and d0 agree in glyph space, not in an em: five units of it under this FontMatrix are half a thousandth of an
// em, which veraPDF does not let pass (ISO 19005-2, 6.2.11.5). Such a file is converted, the Widths of the output are
// those of the procedure, and the glyph after it stays where the input's Widths put it.
TEST(Driver, ConvertsWhatClaimsToConformButHasType3WidthsThatDisagreeInGlyphSpace) {
  CPdfBuilder pdf;
  const std::string square = pdf.AddStream("", "5000 0 0 0 4000 4000 d1 0 0 4000 4000 re f");
  pdf.AddPage("BT/F 100 Tf 10 10 Td(AA)Tj ET",
              "/Font<</F<</Type/Font/Subtype/Type3/FontBBox[0 0 4000 4000]/FontMatrix[.0001 0 0 .0001 0 0]"
              "/Encoding<</Differences[65/A]>>/CharProcs<</A " +
                  square + ">>/FirstChar 65/LastChar 65/Widths[5000]>>>>");
  // qpdf writes the objects out of their object streams, so that a width can be changed in place.
  const Support::CTempDir folder;
  const std::string converted = folder.Write("converted.pdf", CConversion(pdf, ePDFA2b).Bytes());
  std::string input = Support::OutputOf("qpdf --object-streams=disable --newline-before-endstream " + converted + " -");
  EXPECT_TRUE(CConversion(input, ePDFA2b, With(&CConverterSettings::analyzeOnly)).Succeeded());
  const size_t widths = input.find("/Widths [ 5000 ]");
  ASSERT_NE(widths, std::string::npos) << input;
  input.replace(widths, 16, "/Widths [ 5005 ]");
  EXPECT_TRUE(CConversion(input, ePDFA2b, With(&CConverterSettings::analyzeOnly)).Gave(NotConforming));
  const CConversion conversion(input, ePDFA2b);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_FALSE(conversion.Logged("copied only"));
  const std::string written = Support::DumpObjects(conversion.Bytes());
  const size_t writtenWidths = written.find("/Widths [");
  ASSERT_NE(writtenWidths, std::string::npos);
  EXPECT_EQ(std::stod(written.substr(writtenWidths + 9)), 5000);
  EXPECT_TRUE(Support::LookAlike(Support::RenderWithPoppler(conversion.Bytes()), Support::RenderWithPoppler(input)));
}

// A form with resources of its own names only those (ISO 32000-1, 7.8.3): a property list that only the page defines
// is, to validators, one that the form inherits (ISO 19005-2, 6.2.2). A file that claims to conform with such a form is
// converted, and the output keeps the tags without the names; one whose form holds the lists is copied.
TEST(Driver, ConvertsWhatClaimsToConformButNamesAPropertyListThatTheResourcesOfItsFormLack) {
  const auto claiming = [](const std::string& formResources) {
    return PDF::Test::Build(
        {.catalog = "/OCProperties<</OCGs[7 0 R]/D<</Name(D)/Order[7 0 R]>>>>",
         .resources = "/XObject<</X 6 0 R>>/Properties<</P<</A 1>>/L 7 0 R>>",
         .content = "/X Do",
         .objects = {PDF::Test::Stream("/Subtype/Form/BBox[0 0 9 9]/Resources<<" + formResources + ">>",
                                       "/Span/P BDC EMC /OC/L BDC EMC /Artifact/P DP"),
                     "<</Type/OCG/Name(L)>>"}});
  };
  const std::string lacking = claiming("/ProcSet[/PDF]");
  EXPECT_TRUE(CConversion(lacking, ePDFA2b, With(&CConverterSettings::analyzeOnly)).Gave(NotConforming));
  const CConversion conversion(lacking, ePDFA2b);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_FALSE(conversion.Logged("copied only"));
  const CObjectPtr form = conversion.Page()["Resources"]["XObject"]["X"];
  EXPECT_EQ(ContentOf(form), "/Span BMC EMC /Artifact MP");
  EXPECT_FALSE(form["Resources"]["Properties"]);

  const std::string holding = claiming("/Properties<</P<</A 2>>/L 7 0 R>>");
  const CConversion copy(holding, ePDFA2b);
  EXPECT_TRUE(copy.Succeeded()) << copy.Log();
  EXPECT_EQ(copy.Bytes(), holding);
}

// A check box whose state has no appearance does not keep a file from conforming. The analysis for the conversion sees
// the appearance that the conversion makes for that state, in ZapfDingbats, which makes the file one to convert, and
// the font is embedded.
TEST(Driver, ACheckBoxWhoseStateHasNoAppearanceConformsAndGetsOneWhenConverted) {
  CPdfBuilder pdf;
  const std::string widget = pdf.Add(
      "<</Type/Annot/Subtype/Widget/FT/Btn/T(c)/F 4/Rect[20 20 30 30]/MK<</CA(8)>>/AS/Off"
      "/AP<</N<</Off " +
      pdf.AddStream("/Subtype/Form/BBox[0 0 10 10]", "") + ">>>>>>");
  pdf.AddPage({}, {}, "/Annots[" + widget + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + widget + "]>>");
  std::string input = CConversion(pdf, ePDFA1b).Bytes();
  const size_t state = input.find("/AS /Off");
  ASSERT_NE(state, std::string::npos);
  input.replace(state, 8, "/AS /Yes");
  EXPECT_TRUE(CConversion(input, ePDFA1b, With(&CConverterSettings::analyzeOnly)).Succeeded());
  const CConversion conversion(input, ePDFA1b);
  ASSERT_TRUE(conversion.Succeeded());
  EXPECT_TRUE(conversion.Logged("Embed font"));
  EXPECT_TRUE(conversion.Page()["Annots"][0]["AP"]["N"]["Yes"].IsStream());
}

// PDF/A-1 holds only reals to 32767: a page duration of an integer beyond is kept, and no finding.
TEST(Driver, AnalysisTakesIntegersBeyondTheRealsOfPart1) {
  const CConversion conversion(OnePage("/Dur 99999"), ePDFA1b);
  EXPECT_EQ(conversion.Page()["Dur"].GetIntegerValue(), 99999);
  const CConversion analysis(conversion.Bytes(), ePDFA1b, With(&CConverterSettings::analyzeOnly));
  EXPECT_TRUE(analysis.Succeeded());
  EXPECT_EQ(analysis.ErrorCode(), 0u);
  EXPECT_FALSE(analysis.Logged("0x0342831F")) << analysis.Log();
}

TEST(Driver, AbortsWithAReason) {
  const std::tuple<CPdfBuilder, TPDFCompliance, uint32_t> cases[] = {
      {OnePage(), ePDF17, PDF_E_INVCOMPLIANCE},
      {CPdfBuilder(), ePDFA2b, PDF_E_NOPAGES},
      {OnePage({}, "/NeedsRendering true/AcroForm<</Fields[]/XFA[]>>"), ePDFA2b, PDF_E_XFANEEDSRENDERING},
      {OnePage({}, "/Collection<</View/D>>"), ePDFA1b, PDF_E_COLLECTION},
      {OnePage(), ePDFA2a, PDF_E_DOWNGRADE},
  };
  for (const auto& [pdf, target, code] : cases) {
    const CConversion conversion(pdf, target);
    EXPECT_TRUE(conversion.Gave(Aborted));
    EXPECT_EQ(conversion.ErrorCode(), code);
    EXPECT_TRUE(conversion.Logged("* Abort conversion: "));
  }
}

// Readers take a document whose Collection is no dictionary as a plain one, with nothing to leave out.
TEST(Driver, ConvertsADocumentWhoseCollectionIsNoDictionary) {
  const CConversion conversion(OnePage({}, "/Collection(x)"), ePDFA1b);
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_FALSE(conversion.Catalog().Has("Collection"));
}

TEST(Driver, JudgesLossesByTheMask) {
  const CPdfBuilder pdf = OnePage("/AA<<>>/MediaBox[0 0 20000 842]");
  const CConversion strict(pdf);
  EXPECT_TRUE(strict.Gave(ConversionErrors));
  EXPECT_EQ(strict.ErrorCode(), PDF_E_CONVERSION);
  EXPECT_EQ(strict.Categories(), ePDFConversionErrorVisualDiff | ePDFConversionErrorActionRemoved);
  EXPECT_TRUE(strict.Logged("* VisualDiff: Reduce oversized page boundary. (page 1)\n"));
  EXPECT_TRUE(strict.Logged("- Action: Remove additional actions. (page 1)\n"));
  EXPECT_TRUE(strict.Logged(
      "- Conversion events:\n  * Visual differences in output file.\n  - Removed interactive elements.\n"));
  EXPECT_THAT(Support::Text(strict.Catalog()["Metadata"].GetDecodedData().value()),
              HasSubstr("Converted to PDF/A-2b:\n  - Visual differences in output file.\n"));

  EXPECT_TRUE(CConversion(pdf, ePDFA2b, [](CConverter& converter) {
                converter.GetSettings().conversionErrorMask = 0;
              }).Succeeded());
}

// Pages kept in object streams are found where the way to the cross-reference stream is lost, as readers find them.
TEST(Driver, RecoversThePagesInObjectStreamsOfAnInputWhoseOffsetsAreWrong) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("0 0 50 50 re f");
  pdf.AddPage("0 0 20 20 re f");
  const Support::CTempDir folder;
  const std::string packed =
      Support::OutputOf("qpdf --object-streams=generate " + folder.Write("in.pdf", pdf.Build()) + " -");
  const size_t position = packed.rfind("startxref\n") + 10;
  const std::string header = packed.substr(0, packed.find('\n') + 1);
  for (const std::string& damaged :
       {packed.substr(0, position) + "3" + packed.substr(position), header + "\n\n" + packed.substr(header.size())}) {
    const CConversion recovered(damaged);
    EXPECT_TRUE(recovered.Gave(ConversionErrors));
    EXPECT_TRUE(recovered.Logged("* Corrupt: Recover missing or invalid xref table.\n"));
    EXPECT_TRUE(recovered.Page(2)["Contents"]) << recovered.Log();
    EXPECT_THAT(Support::DumpObjects(recovered.Bytes()), HasSubstr("0 0 20 20 re"));
  }
}

TEST(Driver, ReportsARecoveredTableAndOpensEncryptedInput) {
  std::string damaged = OnePage().Build();
  damaged.erase(damaged.find("xref\n"), 20);
  const CConversion recovered(damaged);
  EXPECT_TRUE(recovered.Gave(ConversionErrors));
  EXPECT_TRUE(recovered.Logged("* Corrupt: Recover missing or invalid xref table.\n"));

  const Support::CTempDir folder;
  const std::string encrypted = Support::OutputOf("qpdf --object-streams=generate --encrypt user owner 256 -- " +
                                                  folder.Write("in.pdf", OnePage().Build()) + " -");
  EXPECT_TRUE(CConversion(encrypted).Gave(InputUnreadable));
  const CConversion opened(encrypted, ePDFA2b, {}, "user");
  EXPECT_TRUE(opened.Succeeded());
  EXPECT_THAT(Support::DumpObjects(opened.Bytes()), HasSubstr("0 0 50 50 re"));
}

// What of the output stands outside object streams: the text of each such object, as qpdf finds it.
std::vector<std::string> UncompressedObjects(const std::string& pdf) {
  const Support::CTempDir folder;
  const std::string xref = Support::OutputOf("qpdf --show-xref " + folder.Write("out.pdf", pdf));
  EXPECT_THAT(xref, HasSubstr(": compressed;"));
  std::vector<std::string> objects;
  constexpr std::string_view kOffset = ": uncompressed; offset = ";
  for (size_t at = xref.find(kOffset); at != xref.npos; at = xref.find(kOffset, at + 1)) {
    const size_t start = std::stoul(xref.substr(at + kOffset.size()));
    objects.push_back(pdf.substr(start, pdf.find("endobj", start) - start));
  }
  return objects;
}

// qpdf is the judge of where each object of the output lies.
TEST(Driver, PutsAllButStreamsIntoObjectStreamsFromPDFA2On) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("/G gs 0 0 50 50 re f", "/ExtGState<</G " + pdf.Add("<</Type/ExtGState/LW 2>>") + ">>");
  pdf.AddToTrailer("/Info " + pdf.Add("<</Title(Kept)>>"));
  for (const TPDFCompliance target : {ePDFA2b, ePDFA3b}) {
    const CConversion conversion(pdf, target);
    ASSERT_TRUE(conversion.Succeeded());
    // The catalog, the page tree, the Info dictionary, the gray that stands for DeviceGray, the page and its
    // graphics state are all compressed.
    for (const std::string& object : UncompressedObjects(conversion.Bytes())) {
      EXPECT_THAT(object, HasSubstr("\nstream\n"));
    }
  }

  const CConversion part1(pdf, ePDFA1b);
  ASSERT_TRUE(part1.Succeeded());
  EXPECT_THAT(part1.Bytes(), Not(HasSubstr("/ObjStm")));
}

TEST(Driver, UpgradesWithTheCallersFiles) {
  EXPECT_TRUE(CConversion(Translucent(), ePDFA1b).Gave(ConversionErrors));

  const CConversion upgraded(Translucent(), ePDFA1b, [](CConverter& converter) {
    converter.GetSettings().allowUpgrade = true;
    Attach(converter, u"kept.pdf", Conforming());
  });
  EXPECT_TRUE(upgraded.Succeeded());
  EXPECT_TRUE(upgraded.Logged("Restarting conversion.\n- Opening file"));
  EXPECT_EQ(upgraded.Compliance(), ePDFA2u);
  EXPECT_EQ(upgraded.Catalog()["Names"]["EmbeddedFiles"]["Names"][0].GetText(), u"kept.pdf");
}

// The upgrade of a level b target gives level u where the document reaches it, and else the level b that was asked
// for, also without leave to downgrade; a level a target stays at a or fails as PDF/A-1a would.
TEST(Driver, UpgradesToTheLevelAskedForWhereLevelUIsOutOfReach) {
  CPdfBuilder pdf;
  const std::string glyph = pdf.AddStream("", "1 0 0 0 1 1 d1 0 0 1 1 re f");
  const std::string font = pdf.Add(
      "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/FirstChar 65/LastChar 65/Widths[1]"
      "/Encoding<</Differences[65/blob]>>/CharProcs<</blob " +
      glyph + ">>/Resources<<>>>>");
  pdf.AddPage("/G gs 0 0 50 50 re f BT/F 12 Tf 2 2 Td(A)Tj ET", "/ExtGState<</G<</ca 0.5>>>>/Font<</F " + font + ">>");

  const CConversion upgraded(pdf, ePDFA1b, With(&CConverterSettings::allowUpgrade));
  EXPECT_TRUE(upgraded.Succeeded()) << upgraded.Log();
  EXPECT_TRUE(upgraded.Logged("Conformance has been upgraded to PDF/A-2."));
  EXPECT_TRUE(upgraded.Logged("downgraded to level B.\n"));
  EXPECT_EQ(upgraded.Compliance(), ePDFA2b);

  const CConversion levelA(pdf, ePDFA1a, With(&CConverterSettings::allowUpgrade));
  EXPECT_TRUE(levelA.Gave(Aborted));
  EXPECT_TRUE(levelA.Logged("contains no tagging information."));

  const CConversion reachesU(Translucent(), ePDFA1b, With(&CConverterSettings::allowUpgrade));
  EXPECT_TRUE(reachesU.Succeeded());
  EXPECT_EQ(reachesU.Compliance(), ePDFA2u);
}

// PDF/A-1 limits an array to 8,191 elements and a dictionary to 4,095 entries (ISO 19005-1, 6.1.12), PDF/A-2 neither.
// The catalog is read while the file opens, and what it tells counts as what the pages tell.
TEST(Driver, UpgradesForALimitOfPDFA1MetInTheCatalogOrOnAPage) {
  std::string numbers;
  for (int i = 0; i < 8192; ++i) numbers += std::to_string(i % 10) + " ";
  std::string destinations;
  for (int i = 0; i < 4096; ++i) destinations += "/d" + std::to_string(i) + "[0/Fit]";
  CPdfBuilder inCatalog;
  inCatalog.AddPage("0 0 50 50 re f");
  inCatalog.AddToCatalog("/Private[" + numbers + "]");
  CPdfBuilder onPage;
  onPage.AddPage("0 0 50 50 re f", {}, "/Private " + onPage.Add("[" + numbers + "]"));
  CPdfBuilder namedDestinations;
  namedDestinations.AddPage("0 0 50 50 re f");
  namedDestinations.AddToCatalog("/Dests " + namedDestinations.Add("<<" + destinations + ">>"));
  for (const CPdfBuilder& pdf : {inCatalog, onPage, namedDestinations}) {
    EXPECT_FALSE(CConversion(pdf, ePDFA1b).Succeeded());
    const CConversion upgraded(pdf, ePDFA1b,
                               [](CConverter& converter) { converter.GetSettings().allowUpgrade = true; });
    EXPECT_TRUE(upgraded.Succeeded()) << upgraded.Log();
    EXPECT_TRUE(upgraded.Logged("Conformance has been upgraded to PDF/A-2."));
    EXPECT_EQ(upgraded.Compliance(), ePDFA2u);
  }
}

TEST(Driver, DowngradesAsFarAsNeeded) {
  CPdfBuilder blob;
  const std::string glyph = blob.AddStream("", "1 0 0 0 1 1 d1 0 0 1 1 re f");
  blob = Tagged(blob,
                "/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/FirstChar 65/LastChar 65/Widths[1]"
                "/Encoding<</Differences[65/blob]>>/CharProcs<</blob " +
                    glyph + ">>");

  const std::tuple<CPdfBuilder, TPDFCompliance, TPDFCompliance, std::string> cases[] = {
      {Tagged(), ePDFA2a, ePDFA2a, ""},
      {Tagged(), ePDFA1a, ePDFA1a, ""},
      {OnePage(), ePDFA3a, ePDFA3u, "contains no tagging information."},
      {OnePage(), ePDFA1a, ePDFA1b, "contains no tagging information."},
      {blob, ePDFA2a, ePDFA2b, "Incomplete ToUnicode information for font"},
      {blob, ePDFA2u, ePDFA2b, "Incomplete ToUnicode information for font"},
  };
  for (const auto& [pdf, wanted, reached, obstacle] : cases) {
    const CConversion lowered(pdf, wanted, With(&CConverterSettings::allowDowngrade));
    EXPECT_TRUE(lowered.Succeeded());
    EXPECT_EQ(lowered.Compliance(), reached) << lowered.Log();
    if (wanted == reached) continue;
    EXPECT_TRUE(lowered.Logged(reached == ePDFA3u ? "downgraded to level U.\n" : "downgraded to level B.\n"));
    const CConversion refused(pdf, wanted);
    EXPECT_TRUE(refused.Gave(Aborted));
    EXPECT_TRUE(refused.Logged(obstacle));
  }
}

// Beside the glyph list's names, a glyph whose name Adobe's glyph naming reads, as that of a character (uni0108), a
// ligature (f_i) or a variant (a.sc), takes nothing from the text of the others: the font reaches level u.
TEST(Driver, ReadsTheGlyphNamesBesideANameOfACharacter) {
  for (const std::string names : {"/uni0108", "/f_i/a.sc"}) {
    SCOPED_TRACE(names);
    CPdfBuilder pdf;
    const std::string glyph = pdf.AddStream("", "1 0 0 0 1 1 d1 0 0 1 1 re f");
    const std::string font = pdf.Add(
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/FirstChar 65/LastChar 67"
        "/Widths[1 1 1]/Encoding<</Differences[65/A" +
        names + "]>>/CharProcs<</A " + glyph + ">>/Resources<<>>>>");
    pdf.AddPage("BT/F 12 Tf 2 2 Td(A)Tj ET", "/Font<</F " + font + ">>");
    const CConversion conversion(pdf, ePDFA2u);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_EQ(conversion.Compliance(), ePDFA2u);
  }
}

// The text of an appearance that the conversion empties, that of a hidden or unviewed annotation, is not kept, and
// needs no Unicode value however much its font lacks.
TEST(Driver, AsksNoUnicodeOfTextThatTheConversionEmpties) {
  const auto stamped = [](int flags) {
    CPdfBuilder pdf;
    const std::string glyph = pdf.AddStream("", "1 0 0 0 1 1 d1 0 0 1 1 re f");
    const std::string blob = pdf.Add(
        "<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[1 0 0 1 0 0]/FirstChar 65/LastChar 65/Widths[1]"
        "/Encoding<</Differences[65/blob]>>/CharProcs<</blob " +
        glyph + ">>/Resources<<>>>>");
    const std::string appearance = pdf.AddStream("/Subtype/Form/BBox[0 0 60 20]/Resources<</Font<</B " + blob + ">>>>",
                                                 "BT/B 12 Tf 2 2 Td(AAA)Tj ET");
    pdf.AddPage("0 0 50 50 re f", {},
                "/Annots[<</Type/Annot/Subtype/Stamp/Rect[20 20 80 40]/F " + std::to_string(flags) + "/AP<</N " +
                    appearance + ">>>>]");
    return pdf;
  };
  constexpr int kHidden = 2;
  constexpr int kPrint = 4;
  constexpr int kNoView = 32;
  for (const int flags : {kHidden, kNoView | kPrint}) {
    const CConversion conversion(stamped(flags), ePDFA2u);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_EQ(conversion.Compliance(), ePDFA2u);
  }
  const CConversion shown(stamped(kPrint), ePDFA2u);
  EXPECT_TRUE(shown.Gave(Aborted));
  EXPECT_TRUE(shown.Logged("Incomplete ToUnicode information for font")) << shown.Log();
}

// A structure tree is analysed and copied whole however deep it goes, and a loop in it, deep down too, ends only the
// kid that leads round it.
TEST(Driver, KeepsAStructureTreeOfAnyDepth) {
  enum class TLoop { None, AtDepth };
  const auto nested = [](int depth, TLoop loop) {
    CPdfBuilder pdf;
    const std::string page =
        pdf.AddPage("/P<</MCID 0>>BDC BT/F 12 Tf 20 100 Td(Deep)Tj ET EMC",
                    "/Font<</F " + pdf.Add(std::string("<</Type/Font") + kHelvetica + ">>") + ">>", "/StructParents 0");
    std::vector<std::string> chain = {pdf.Reserve()};
    for (int level = 0; level < depth; ++level) chain.push_back(pdf.Reserve());
    pdf.Set(chain[0], "<</Type/StructTreeRoot/K " + chain[1] + "/ParentTree<</Nums[0[" + chain.back() + "]]>>>>");
    for (int level = 1; level < depth; ++level) {
      const bool loops = loop == TLoop::AtDepth && level + 1 == depth;
      pdf.Set(chain[level], "<</Type/StructElem/S/Div/P " + chain[level - 1] + "/K[" + chain[level + 1] +
                                (loops ? " " + chain[depth / 2] : "") + "]>>");
    }
    pdf.Set(chain.back(), "<</Type/StructElem/S/P/K 0/P " + chain[depth - 1] + "/Pg " + page + ">>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/Lang(en)/StructTreeRoot " + chain[0]);
    return pdf;
  };
  const auto depthOf = [](const CObjectPtr& root) {
    int depth = 0;
    for (CObjectPtr node = root["K"];; ++depth, node = node["K"]) {
      if (node.IsArray() && node.GetSize() == 1) node = node[0];
      if (!node.IsDictionary()) return depth;
    }
  };
  for (const auto& [depth, loop] : {std::pair{257, TLoop::None}, {10'000, TLoop::None}, {300, TLoop::AtDepth}}) {
    SCOPED_TRACE(depth);
    const CPdfBuilder pdf = nested(depth, loop);
    for (const TPDFCompliance level : {ePDFA2a, ePDFA2b}) {
      const CConversion kept(pdf, level);
      EXPECT_EQ(kept.Result(), Success) << kept.Log();
      EXPECT_FALSE(kept.Logged("Remove logical structure information."));
      EXPECT_EQ(depthOf(kept.Catalog()["StructTreeRoot"]), depth);
      EXPECT_THAT(Support::ExtractText(kept.Bytes()), HasSubstr("Deep"));
    }
  }
}

// A parent tree and a field tree are checked whole however deep they go, as the conversion copies them whole: the
// output conforms, and keeps the structure and the field.
TEST(Driver, KeepsAParentTreeAndAFieldTreeOfAnyDepth) {
  constexpr int kDepth = 1100;
  CPdfBuilder tagged;
  const std::string page = tagged.AddPage(
      "/P<</MCID 0>>BDC BT/F 12 Tf 20 100 Td(Deep)Tj ET EMC",
      "/Font<</F " + tagged.Add(std::string("<</Type/Font") + kHelvetica + ">>") + ">>", "/StructParents 0");
  const std::string root = tagged.Reserve();
  const std::string paragraph = tagged.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + ">>");
  std::string node = tagged.Add("<</Limits[0 0]/Nums[0[" + paragraph + "]]>>");
  for (int level = 1; level < kDepth; ++level) node = tagged.Add("<</Limits[0 0]/Kids[" + node + "]>>");
  tagged.Set(root, "<</Type/StructTreeRoot/K " + paragraph + "/ParentTree<</Kids[" + node + "]>>>>");
  tagged.AddToCatalog("/MarkInfo<</Marked true>>/Lang(en)/StructTreeRoot " + root);
  const CConversion structure(tagged, ePDFA2a);
  EXPECT_EQ(structure.Result(), Success) << structure.Log();
  EXPECT_TRUE(structure.Catalog()["StructTreeRoot"]["K"].IsDictionary());

  CPdfBuilder form;
  std::vector<std::string> fields(kDepth);
  for (std::string& field : fields) field = form.Reserve();
  const std::string widget =
      form.Add("<</Type/Annot/Subtype/Widget/FT/Tx/T(leaf)/V(deep)/F 4/Rect[20 20 90 40]/Parent " + fields.back() +
               "/AP<</N " + form.AddStream("/Subtype/Form/BBox[0 0 70 20]", "0 0 70 20 re S") + ">>>>");
  for (int level = 0; level < kDepth; ++level) {
    const std::string kid = level + 1 < kDepth ? fields[level + 1] : widget;
    form.Set(fields[level], "<</T(f)/Kids[" + kid + "]" + (level > 0 ? "/Parent " + fields[level - 1] : "") + ">>");
  }
  form.AddPage({}, {}, "/Annots[" + widget + "]");
  form.AddToCatalog("/AcroForm<</Fields[" + fields.front() + "]>>");
  const CConversion fieldTree(form, ePDFA2b);
  EXPECT_EQ(fieldTree.Result(), Success) << fieldTree.Log();
  EXPECT_EQ(fieldTree.Page()["Annots"][0]["V"].GetStringValue(), "deep");
}

// Fields merged with their widgets, each the only kid of the one above, keep the chain of Parents at every depth,
// also where the copy of the deeper levels is put off until the shallower ones are done.
TEST(Driver, KeepsTheParentOfEachFieldMergedWithItsWidgetAtAnyDepth) {
  constexpr int kDepth = 300;
  CPdfBuilder form;
  std::vector<std::string> fields(kDepth);
  for (std::string& field : fields) field = form.Reserve();
  const std::string look = form.AddStream("/Subtype/Form/BBox[0 0 8 8]", "0 0 8 8 re f");
  std::string annots;
  for (int level = 0; level < kDepth; ++level) {
    std::string body = "<</Type/Annot/Subtype/Widget/FT/Tx/F 4/Rect[0 0 8 8]/T(f" + std::to_string(level) + ")/V(v" +
                       std::to_string(level) + ")/AP<</N " + look + ">>";
    if (level > 0) body += "/Parent " + fields[level - 1];
    if (level + 1 < kDepth) body += "/Kids[" + fields[level + 1] + "]";
    form.Set(fields[level], body + ">>");
    annots += fields[level] + " ";
  }
  form.AddPage({}, {}, "/Annots[" + annots + "]");
  form.AddToCatalog("/AcroForm<</Fields[" + fields.front() + "]>>");
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
    const CConversion converted(form, level);
    ASSERT_EQ(converted.Result(), Success) << converted.Log();
    CObjectPtr field = converted.Catalog()["AcroForm"]["Fields"][0];
    for (int depth = 1; depth < kDepth; ++depth) {
      SCOPED_TRACE(depth);
      const CObjectPtr kid = field["Kids"][0];
      ASSERT_EQ(kid["T"].GetStringValue(), "f" + std::to_string(depth));
      ASSERT_TRUE(kid["Parent"].IsIndirect());
      ASSERT_EQ(kid["Parent"].GetObjNumber(), field.GetObjNumber());
      field = kid;
    }
    EXPECT_FALSE(field.Has("Kids"));
  }
}

// In a deep field tree whose levels each hold a widget and change some inheritable entries, every widget keeps what the
// nearest ancestor with each entry gives it, and its look shows that value.
TEST(Driver, KeepsWhatEachWidgetOfADeepFieldTreeInherits) {
  constexpr int kDepth = 2800;
  constexpr int kPerPage = 400;
  CPdfBuilder form;
  std::vector<std::string> fields(kDepth);
  std::vector<std::string> widgets(kDepth);
  for (std::string& field : fields) field = form.Reserve();
  std::string annots;
  for (int level = 0; level < kDepth; ++level) {
    const int cell = level % kPerPage;
    widgets[level] = form.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[" + std::to_string(20 + cell % 20 * 28) + " " +
                              std::to_string(20 + cell / 20 * 28) + " " + std::to_string(44 + cell % 20 * 28) + " " +
                              std::to_string(40 + cell / 20 * 28) + "]/Parent " + fields[level] + ">>");
    std::string body = "<</T(f)";
    if (level == 0) body += "/FT/Tx";
    if (level % 3 == 0) body += "/V(v" + std::to_string(level) + ")";
    if (level % 5 == 0) body += "/DA(/Helv " + std::to_string(6 + level % 7) + " Tf 0 g)";
    if (level % 7 == 0) body += "/Q " + std::to_string(level % 3);
    if (level > 0) body += "/Parent " + fields[level - 1];
    body += "/Kids[" + widgets[level] + (level + 1 < kDepth ? " " + fields[level + 1] : "") + "]>>";
    form.Set(fields[level], body);
    annots += widgets[level] + " ";
    if (cell + 1 == kPerPage) form.AddPage({}, {}, "/Annots[" + std::exchange(annots, {}) + "]");
  }
  const std::string font = form.Add(std::string("<</Type/Font") + kHelvetica + ">>");
  form.AddToCatalog("/AcroForm<</Fields[" + fields.front() + "]/NeedAppearances true/DR<</Font<</Helv " + font +
                    ">>>>>>");
  const CConversion converted(form, ePDFA2b);
  ASSERT_EQ(converted.Result(), Success) << converted.Log();
  for (int page = 1; page <= kDepth / kPerPage; ++page) {
    const CObjectPtr kept = converted.Page(page)["Annots"];
    ASSERT_EQ(kept.GetSize(), kPerPage);
    for (int index = 0; index < kPerPage; ++index) {
      const int level = (page - 1) * kPerPage + index;
      SCOPED_TRACE(level);
      const CObjectPtr widget = kept[index];
      EXPECT_EQ(GetInheritedFieldValue(widget, "FT").GetName(), "Tx");
      EXPECT_EQ(GetInheritedFieldValue(widget, "V").GetStringValue(), "v" + std::to_string(level / 3 * 3));
      EXPECT_EQ(GetInheritedFieldValue(widget, "DA").GetStringValue(),
                "/Helv " + std::to_string(6 + level / 5 * 5 % 7) + " Tf 0 g");
      EXPECT_EQ(GetInheritedFieldValue(widget, "Q").GetIntegerValue(), level / 7 * 7 % 3);
      EXPECT_THAT(Support::Text(widget["AP"]["N"].GetDecodedData().value_or(std::vector<uint8_t>())),
                  HasSubstr("(v" + std::to_string(level / 3 * 3) + ")"));
    }
  }
}

// A structure tree whose faults tie no content to it is tagging all the same: the refusal says it is against the
// conventions, not that there is none.
TEST(Driver, RefusesATreeThatTiesNoContentAsAgainstTheConventions) {
  // The page's paragraph is marked as MCID 0; the ParentTree names `parent` for it.
  const auto tagged = [](const std::string& element, const std::string& other, const std::string& parent) {
    CPdfBuilder pdf;
    const std::string root = pdf.Reserve(), elementRef = pdf.Reserve(), otherRef = pdf.Reserve();
    const std::string page =
        pdf.AddPage("/P<</MCID 0>>BDC BT/F 12 Tf 20 100 Td(A)Tj ET EMC",
                    "/Font<</F " + pdf.Add(std::string("<</Type/Font") + kHelvetica + ">>") + ">>", "/StructParents 0");
    const auto fill = [&](std::string body) {
      for (const auto& [mark, reference] :
           {std::pair("%R", root), {"%G", page}, {"%E", elementRef}, {"%O", otherRef}}) {
        for (size_t at; (at = body.find(mark)) != std::string::npos;) body.replace(at, 2, reference);
      }
      return body;
    };
    pdf.Set(elementRef, fill(element));
    pdf.Set(otherRef, fill(other));
    pdf.Set(root, fill("<</Type/StructTreeRoot/K %E/ParentTree<</Nums[0[" + parent + "]]>>>>"));
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/Lang(en)/StructTreeRoot " + root);
    return pdf;
  };
  const struct {
    std::string_view fault;
    std::string element, other, parent;
  } cases[] = {
      {"the element claims another MCID", "<</Type/StructElem/S/P/K 1/P %R/Pg %G>>", "null", "%E"},
      {"the ParentTree names an element outside the tree", "<</Type/StructElem/S/P/K 0/P %R/Pg %G>>",
       "<</Type/StructElem/S/P/K 0/Pg %G>>", "%O"},
      {"the tree loops", "<</Type/StructElem/S/P/K %O/P %R/Pg %G>>", "<</Type/StructElem/S/Div/K[0 %E]/P %E/Pg %G>>",
       "%E"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.fault);
    const CConversion refused(tagged(test.element, test.other, test.parent), ePDFA2a);
    EXPECT_TRUE(refused.Gave(Aborted));
    EXPECT_TRUE(refused.Logged("Input file does not conform to Tagged PDF conventions.")) << refused.Log();
  }
}

// Marked content is counted 49 levels deep. A structure link at the 50th level cannot be written, so the structure is
// reported as lost, and refused at level a as tagging against the conventions, not as no tagging at all.
TEST(Driver, ReportsTaggedContentBeyondTheCountedMarkedContentAsLost) {
  // A paragraph at the top level beside one below the given levels, or that one alone.
  const auto taggedBelow = [](int enclosingLevels, bool alone = false) {
    CPdfBuilder pdf;
    std::string content = alone ? "" : "/P<</MCID 1>>BDC BT/F 12 Tf 20 50 Td(Top)Tj ET EMC ";
    for (int level = 0; level < enclosingLevels; ++level) content += "/A BMC ";
    content += "/P<</MCID 0>>BDC BT/F 12 Tf 20 100 Td(Deep)Tj ET EMC ";
    for (int level = 0; level < enclosingLevels; ++level) content += "EMC ";
    const std::string root = pdf.Reserve();
    const std::string page = pdf.AddPage(
        content, "/Font<</F " + pdf.Add(std::string("<</Type/Font") + kHelvetica + ">>") + ">>", "/StructParents 0");
    const std::string deep = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + ">>");
    const std::string top = pdf.Add("<</Type/StructElem/S/P/K 1/P " + root + "/Pg " + page + ">>");
    pdf.Set(root,
            "<</Type/StructTreeRoot/K[" + deep + " " + top + "]/ParentTree<</Nums[0[" + deep + " " + top + "]]>>>>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/Lang(en)/StructTreeRoot " + root);
    return pdf;
  };
  const CConversion kept(taggedBelow(48), ePDFA2a);
  EXPECT_TRUE(kept.Succeeded()) << kept.Log();
  EXPECT_TRUE(kept.Catalog().Has("StructTreeRoot"));

  for (const bool alone : {false, true}) {
    for (const TPDFCompliance target : {ePDFA2a, ePDFA1a}) {
      const CConversion refused(taggedBelow(49, alone), target);
      EXPECT_TRUE(refused.Gave(Aborted));
      EXPECT_TRUE(refused.Logged("Input file does not conform to Tagged PDF conventions.")) << refused.Log();
    }
    const CConversion lost(taggedBelow(49, alone), ePDFA2b);
    EXPECT_TRUE(lost.Succeeded());
    EXPECT_TRUE(lost.Logged("Remove logical structure information."));
    EXPECT_NE(lost.Categories() & ePDFConversionErrorStructureRemoved, 0u);
    EXPECT_FALSE(lost.Catalog().Has("StructTreeRoot"));
    EXPECT_THAT(Support::ExtractText(lost.Bytes()), HasSubstr("Deep"));
  }
}

// A tree that no content leads to (no ParentTree, a page without StructParents) and whose elements claim none of the
// marked content is not carried over; its elements are lost all the same, so that is reported.
TEST(Driver, ReportsATreeWhoseContentLinksAreBrokenAsLost) {
  const auto tagged = [](const std::string& pageKeys, bool hasParentTree) {
    CPdfBuilder pdf;
    const std::string page =
        pdf.AddPage("/P<</MCID 0>>BDC BT/F 12 Tf 20 100 Td(Kept)Tj ET EMC",
                    "/Font<</F " + pdf.Add(std::string("<</Type/Font") + kHelvetica + ">>") + ">>", pageKeys);
    const std::string root = pdf.Reserve(), element = pdf.Reserve();
    pdf.Set(element, "<</Type/StructElem/S/P/K 1/P " + root + "/Pg " + page + ">>");
    const std::string parentTree = hasParentTree ? "/ParentTree<</Nums[0[" + element + "]]>>" : "";
    pdf.Set(root, "<</Type/StructTreeRoot/K " + element + parentTree + ">>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/Lang(en)/StructTreeRoot " + root);
    return pdf;
  };
  for (const CPdfBuilder& pdf : {tagged("/StructParents 0", false), tagged("", true)}) {
    const CConversion lost(pdf, ePDFA2u);
    EXPECT_TRUE(lost.Succeeded()) << lost.Log();
    EXPECT_FALSE(lost.Catalog().Has("StructTreeRoot"));
    EXPECT_TRUE(lost.Logged("Remove logical structure information.")) << lost.Log();
    EXPECT_NE(lost.Categories() & ePDFConversionErrorStructureRemoved, 0u);
    EXPECT_THAT(Support::ExtractText(lost.Bytes()), HasSubstr("Kept"));
  }
}

// ISO 19005-1, 6.1.12: the conversion shares out among kids a leaf of the parent tree that holds more entries than
// an array of PDF/A-1 may, and among nodes of their own the kids of a node that has more, so the structure is kept at
// level a. An array of elements or a node dictionary that is too large, which it does not share out, still costs the
// structure.
TEST(Driver, KeepsAStructureWhoseParentTreeHasALeafLongerThanAnArrayOfPDFA1MayBe) {
  enum class TParentTree { OneLeaf, LeafPerKey };
  // The elements and links are shared out between two sections and two pages, so that the parent tree holds the one
  // long array.
  const auto tagged = [](int links, int marks, TParentTree form, const std::string& treeKeys = {}) {
    CPdfBuilder pdf;
    std::string content, annots[2], sections[2], leaf = "0[", kids;
    for (int i = 0; i < marks; ++i) {
      content += "/P<</MCID " + std::to_string(i) + ">>BDC BT/F 12 Tf 20 100 Td(Mark)Tj ET EMC\n";
    }
    const std::string font = pdf.Add(std::string("<</Type/Font") + kHelvetica + ">>");
    const std::string root = pdf.Reserve(), document = pdf.Reserve();
    const std::string divs[] = {pdf.Reserve(), pdf.Reserve()}, annotArrays[] = {pdf.Reserve(), pdf.Reserve()};
    const std::string page =
        pdf.AddPage(content, "/Font<</F " + font + ">>", "/Annots " + annotArrays[0] + "/StructParents 0/Tabs/S");
    const std::string pages[] = {page, pdf.AddPage({}, {}, "/Annots " + annotArrays[1] + "/Tabs/S")};
    for (int i = 0; i < marks; ++i) {
      const std::string element =
          pdf.Add("<</Type/StructElem/S/P/P " + divs[i % 2] + "/Pg " + page + "/K " + std::to_string(i) + ">>");
      leaf += element + " ";
      sections[i % 2] += element + " ";
    }
    leaf += "]";
    if (form == TParentTree::LeafPerKey) kids = pdf.Add("<</Limits[0 0]/Nums[" + leaf + "]>>") + " ";
    for (int i = 0; i < links; ++i) {
      const std::string key = std::to_string(i + 1);
      const std::string corner = std::to_string(i % 50 * 4) + " " + std::to_string(i / 50 % 100 * 2);
      const std::string annot =
          pdf.Add("<</Type/Annot/Subtype/Link/F 4/Border[0 0 0]/Contents(Link)/Rect[" + corner + " " + corner +
                  "]/StructParent " + key + "/P " + pages[i % 2] + "/Dest[" + page + "/Fit]>>");
      annots[i % 2] += annot + " ";
      const std::string element = pdf.Add("<</Type/StructElem/S/Link/P " + divs[i % 2] + "/Pg " + pages[i % 2] +
                                          "/K<</Type/OBJR/Obj " + annot + ">>>>");
      sections[i % 2] += element + " ";
      if (form == TParentTree::LeafPerKey) {
        kids += pdf.Add("<</Limits[" + key + " " + key + "]/Nums[" + key + " " + element + "]>>") + " ";
      } else {
        leaf += key + " " + element + " ";
      }
    }
    for (int i = 0; i < 2; ++i) {
      pdf.Set(annotArrays[i], "[" + annots[i] + "]");
      pdf.Set(divs[i], "<</Type/StructElem/S/Div/P " + document + "/K[" + sections[i] + "]>>");
    }
    pdf.Set(document, "<</Type/StructElem/S/Document/P " + root + "/K[" + divs[0] + " " + divs[1] + "]>>");
    const std::string parentTree =
        form == TParentTree::LeafPerKey ? "<</Kids[" + kids + "]>>" : "<</Nums[" + leaf + "]" + treeKeys + ">>";
    pdf.Set(root, "<</Type/StructTreeRoot/K " + document + "/ParentTree " + pdf.Add(parentTree) +
                      "/ParentTreeNextKey " + std::to_string(links + 1) + ">>");
    pdf.AddToCatalog("/MarkInfo<</Marked true>>/Lang(en)/StructTreeRoot " + root);
    return pdf;
  };
  for (const auto& [links, form] : {std::pair(4200, TParentTree::OneLeaf), std::pair(8200, TParentTree::LeafPerKey)}) {
    const CConversion kept(tagged(links, 1, form), ePDFA1a);
    EXPECT_TRUE(kept.Succeeded()) << kept.Log();
    EXPECT_TRUE(kept.Catalog().Has("StructTreeRoot"));
    EXPECT_EQ(kept.Catalog()["StructTreeRoot"]["ParentTree"]["Kids"].GetSize(), 2);
  }

  std::string manyKeys;
  for (int i = 0; i < 4100; ++i) manyKeys += "/K" + std::to_string(i) + " 0";
  for (const CPdfBuilder& pdf : {tagged(0, 8200, TParentTree::OneLeaf), tagged(1, 1, TParentTree::OneLeaf, manyKeys)}) {
    const CConversion refused(pdf, ePDFA1a);
    EXPECT_TRUE(refused.Gave(Aborted));
    EXPECT_TRUE(refused.Logged("Input file does not conform to Tagged PDF conventions."));
  }
}

// A root whose kids are no elements (null, a number, a reference to nothing) holds nothing to lose.
TEST(Driver, DoesNotReportARootWithoutElementsAsLost) {
  CPdfBuilder pdf;
  pdf.AddPage("BT/F 12 Tf 20 100 Td(Plain)Tj ET",
              "/Font<</F " + pdf.Add(std::string("<</Type/Font") + kHelvetica + ">>") + ">>");
  pdf.AddToCatalog("/MarkInfo<</Marked true>>/Lang(en)/StructTreeRoot " +
                   pdf.Add("<</Type/StructTreeRoot/K[null 0 " + pdf.Reserve() + "]>>"));
  const CConversion converted(pdf, ePDFA2u);
  EXPECT_TRUE(converted.Succeeded()) << converted.Log();
  EXPECT_FALSE(converted.Logged("Remove logical structure information.")) << converted.Log();
  EXPECT_EQ(converted.Categories() & ePDFConversionErrorStructureRemoved, 0u);
}

TEST(Driver, DropsMalformedLanguagesAtLevelA) {
  const CPdfBuilder pdf = Tagged(CPdfBuilder(), kHelvetica, "/Lang(en_US!)");
  const CConversion accessible(pdf, ePDFA2a);
  EXPECT_TRUE(accessible.Succeeded());
  EXPECT_TRUE(accessible.Logged("- Structure: Remove invalid language identifier 'en_US!'."));
  EXPECT_EQ(accessible.Categories(), static_cast<uint32_t>(ePDFConversionErrorStructureRemoved));
  EXPECT_THAT(Support::DumpObjects(accessible.Bytes()), testing::AllOf(HasSubstr("/MCID 0"), Not(HasSubstr("en_US"))));
  EXPECT_EQ(CConversion(pdf).Catalog()["Lang"].GetText(), u"en_US!");

  // A text ends at a zero, a language identifier holds none.
  const CConversion zero(Tagged(CPdfBuilder(), kHelvetica, "/Lang<656E00>"), ePDFA2a);
  EXPECT_TRUE(zero.Succeeded());
  EXPECT_THAT(Support::DumpObjects(zero.Bytes()), Not(HasSubstr("/Lang")));

  // The property list of a point, inline or named, holds a language as that of a sequence does.
  CPdfBuilder points;
  const std::string root = points.Reserve();
  const std::string page =
      points.AddPage("/P<</MCID 0>>BDC BT/F 12 Tf 20 100 Td(A)Tj ET /Span<</Lang(en_GB!)>>DP /Span/Q DP EMC",
                     "/Font<</F " + points.Add(std::string("<</Type/Font") + kHelvetica + ">>") +
                         ">>/Properties<</Q<</Lang(de_DE!)>>>>",
                     "/StructParents 0");
  const std::string element = points.Add("<</Type/StructElem/S/P/K 0/Lang(fr_FR!)/P " + root + "/Pg " + page + ">>");
  points.Set(root, "<</Type/StructTreeRoot/K " + element + "/ParentTree<</Nums[0[" + element + "]]>>>>");
  points.AddToCatalog("/MarkInfo<</Marked true>>/Lang(en)/StructTreeRoot " + root);
  const CConversion pointed(points, ePDFA2a);
  EXPECT_TRUE(pointed.Succeeded()) << pointed.Log();
  // The element's own entry is said of the element, not of the root.
  EXPECT_TRUE(pointed.Logged("Remove invalid language identifier 'fr_FR!'. (structure element)")) << pointed.Log();
  EXPECT_TRUE(pointed.Logged("Remove invalid language identifier 'en_GB!'.")) << pointed.Log();
  EXPECT_TRUE(pointed.Logged("Remove invalid language identifier 'de_DE!'."));
  EXPECT_THAT(Support::DumpObjects(pointed.Bytes()),
              testing::AllOf(HasSubstr("DP"), Not(HasSubstr("en_GB")), Not(HasSubstr("de_DE"))));
}

TEST(Driver, ReportsNestedSignaturesThatItRemoves) {
  CPdfBuilder pdf;
  const std::string parent = pdf.Reserve();
  const std::string widget =
      pdf.Add("<</Subtype/Widget/FT/Sig/T(s)/F 4/Rect[0 0 9 9]/Parent " + parent + "/V " +
              pdf.Add("<</Type/Sig/Filter/Adobe.PPKLite/Name(Jane)/Contents<3001>/ByteRange[0 1 2 3]>>") + ">>");
  pdf.Set(parent, "<</T(p)/Kids[" + widget + "]>>");
  pdf.AddPage({}, {}, "/Annots[" + widget + "]");
  pdf.AddToCatalog("/AcroForm<</Fields[" + parent + "]>>");

  const CConversion conversion(pdf, ePDFA2b,
                               [](CConverter& converter) { converter.GetSettings().SetRemoveSignatures(false); });
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_TRUE(conversion.Logged("* Signature: Remove document signature of \"Jane\"."));
  EXPECT_THAT(Support::DumpObjects(conversion.Bytes()), Not(HasSubstr("/ByteRange")));
}

// The catalog's permissions, which no output keeps, hold the usage rights signatures, of UR3 and of the UR before it,
// under no field; a DocMDP signature stands there too, and is reported once where a signed widget holds it, whether the
// form lists that widget or not.
TEST(Driver, ReportsTheSignaturesOfThePermissionsThatItRemoves) {
  const auto signature = [](std::string_view name, std::string_view method) {
    return "<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached/Name(" + std::string(name) +
           ")/Contents<3001>/ByteRange[0 1 2 3]/Reference[<</TransformMethod/" + std::string(method) + ">>]>>";
  };
  enum class THolder { None, Field, UnlistedWidget };
  const struct {
    std::string permissions;
    THolder holder;
    std::vector<std::string> removed;
  } cases[] = {
      {"/UR3 " + signature("ARE Production", "UR3"), THolder::None, {"usage rights signature of \"ARE Production\""}},
      {"/UR " + signature("Old Rights", "UR"), THolder::None, {"usage rights signature of \"Old Rights\""}},
      {"/UR " + signature("Old Rights", "UR") + "/UR3 " + signature("New Rights", "UR3"),
       THolder::None,
       {"usage rights signature of \"Old Rights\"", "usage rights signature of \"New Rights\""}},
      {"/DocMDP " + signature("Certifier", "DocMDP"), THolder::None, {"DocMDP signature of \"Certifier\""}},
      {"/DocMDP SIGNATURE", THolder::Field, {"DocMDP signature of \"Certifier\""}},
      {"/DocMDP SIGNATURE", THolder::UnlistedWidget, {"DocMDP signature of \"Certifier\""}},
      // A key of no signature holds none, whatever its value looks like.
      {"/Foo " + signature("Other", "UR3"), THolder::None, {}},
  };
  for (const auto& [permissions, holder, removed] : cases) {
    CPdfBuilder pdf;
    std::string entries = permissions;
    if (holder != THolder::None) {
      const std::string value = pdf.Add(signature("Certifier", "DocMDP"));
      const std::string field =
          pdf.Add("<</Type/Annot/Subtype/Widget/FT/Sig/T(Cert)/F 4/Rect[0 0 0 0]/V " + value + ">>");
      pdf.AddPage("", "", "/Annots[" + field + "]");
      if (holder == THolder::Field) pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]/SigFlags 3>>");
      entries.replace(entries.find("SIGNATURE"), 9, value);
    } else {
      pdf.AddPage();
    }
    pdf.AddToCatalog("/Perms<<" + entries + ">>");

    const CConversion refused(pdf, ePDFA2b,
                              [](CConverter& converter) { converter.GetSettings().SetRemoveSignatures(false); });
    EXPECT_TRUE(removed.empty() ? refused.Succeeded() : refused.Gave(ConversionErrors)) << refused.Log();
    const CConversion accepted(pdf, ePDFA2b);
    EXPECT_TRUE(accepted.Succeeded()) << accepted.Log();
    std::string expected;
    for (const std::string& signature : removed) expected += "- Signature: Remove " + signature + ".\n";
    std::string found;
    for (size_t at = accepted.Log().find("- Signature: Remove "); at != std::string::npos;
         at = accepted.Log().find("- Signature: Remove ", at + 1))
      found += accepted.Log().substr(at, accepted.Log().find('\n', at) + 1 - at);
    EXPECT_EQ(found, expected) << permissions;
    EXPECT_THAT(Support::DumpObjects(accepted.Bytes()),
                testing::AllOf(Not(HasSubstr("/Perms")), Not(HasSubstr("/ByteRange"))));
  }
}

// The signature of a field whose widget is a kid of its own goes with the field; flattened, the widget leaves a stamp.
TEST(Driver, RemovesASignatureThatItsWidgetInherits) {
  for (const bool flattens : {false, true}) {
    CPdfBuilder pdf;
    const std::string field = pdf.Reserve();
    const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 60 20]", "0 0 60 20 re f");
    const std::string widget = pdf.Add("<</Type/Annot/Subtype/Widget/F 4/Rect[10 10 70 30]/Parent " + field +
                                       "/AP<</N " + appearance + ">>>>");
    pdf.Set(field, "<</FT/Sig/T(s)/Kids[" + widget + "]/V " +
                       pdf.Add("<</Type/Sig/Filter/Adobe.PPKLite/Name(Jane)/Contents<3001>/ByteRange[0 1 2 3]>>") +
                       ">>");
    pdf.AddPage({}, {}, "/Annots[" + widget + "]");
    pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]/SigFlags 3>>");

    const CConversion conversion(pdf, ePDFA2b,
                                 [&](CConverter& converter) { converter.GetSettings().flattenSignatures = flattens; });
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_TRUE(conversion.Logged("- Signature: Remove document signature of \"Jane\"."));
    const std::string objects = Support::DumpObjects(conversion.Bytes());
    EXPECT_THAT(objects, testing::AllOf(Not(HasSubstr("/ByteRange")), Not(HasSubstr("/Widget"))));
    EXPECT_EQ(objects.find("/Stamp") != std::string::npos, flattens);
  }
}

// A signed widget of a page that no field of the form leads to is a signature that goes all the same, flattened or not:
// one that is the field itself, a kid of its field, a direct dictionary of Annots, or one of two widgets of one field,
// which is reported once.
TEST(Driver, ReportsASignedWidgetThatNoFieldLeadsTo) {
  enum TForm { Merged, Kid, Direct, TwoKids };
  for (const TForm form : {Merged, Kid, Direct, TwoKids}) {
    for (const bool flattens : {false, true}) {
      SCOPED_TRACE(testing::Message() << form << flattens);
      CPdfBuilder pdf;
      const std::string signature =
          pdf.Add("<</Type/Sig/Filter/Adobe.PPKLite/Name(Jane)/Contents<3001>/ByteRange[0 1 2 3]>>");
      const std::string appearance = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 60 20]", "0 0 60 20 re f");
      const std::string widget = "/Type/Annot/Subtype/Widget/F 4/Rect[10 10 70 30]/AP<</N " + appearance + ">>";
      const std::string merged = "<<" + widget + "/FT/Sig/T(s)/V " + signature + ">>";
      const std::string field = pdf.Add("<</FT/Sig/T(s)/V " + signature + ">>");
      const std::string kid = "<<" + widget + "/Parent " + field + ">>";
      const std::string annotation = form == Merged ? pdf.Add(merged) : form == Direct ? merged : pdf.Add(kid);
      pdf.AddPage({}, {}, "/Annots[" + annotation + "]");
      if (form == TwoKids) pdf.AddPage({}, {}, "/Annots[" + pdf.Add(kid) + "]");

      const CConversion conversion(
          pdf, ePDFA2b, [&](CConverter& converter) { converter.GetSettings().flattenSignatures = flattens; });
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      EXPECT_TRUE(conversion.Logged("- Signature: Remove document signature of \"Jane\". (page 1)"))
          << conversion.Log();
      const std::string log = conversion.Log();
      EXPECT_EQ(log.find("Remove document signature"), log.rfind("Remove document signature")) << log;
      EXPECT_THAT(Support::DumpObjects(conversion.Bytes()), Not(HasSubstr("/ByteRange")));
    }
  }
}

// A signed field that the form lists but no page shows goes too, and is a removed signature like any other: one
// without a widget, one whose widget is in no Annots, and a kid that inherits its type or a field written in place in
// the Fields array, which no list of signature fields holds.
TEST(Driver, ReportsASignedFieldThatNoPageShows) {
  enum TField { WithoutWidget, Widget, InheritingKid, DirectField };
  for (const TField form : {WithoutWidget, Widget, InheritingKid, DirectField}) {
    SCOPED_TRACE(form);
    CPdfBuilder pdf;
    const std::string signature =
        pdf.Add("<</Type/Sig/Filter/Adobe.PPKLite/Name(Jane)/Contents<3001>/ByteRange[0 1 2 3]>>");
    const std::string widget = form == WithoutWidget ? "" : "/Type/Annot/Subtype/Widget/F 4/Rect[10 10 70 30]";
    std::string field;
    if (form == InheritingKid) {
      const std::string parent = pdf.Reserve();
      const std::string kid = pdf.Add("<<" + widget + "/T(k)/Parent " + parent + "/V " + signature + ">>");
      pdf.Set(parent, "<</FT/Sig/T(p)/Kids[" + kid + "]>>");
      field = parent;
    } else if (form == DirectField) {
      field = "<</FT/Sig/T(s)/V " + signature + ">>";
    } else {
      field = pdf.Add("<<" + widget + "/FT/Sig/T(s)/V " + signature + ">>");
    }
    pdf.AddPage();
    pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]/SigFlags 3>>");

    const CConversion refused(pdf, ePDFA2b,
                              [](CConverter& converter) { converter.GetSettings().SetRemoveSignatures(false); });
    EXPECT_TRUE(refused.Gave(ConversionErrors)) << refused.Log();
    const CConversion accepted(pdf, ePDFA2b);
    EXPECT_TRUE(accepted.Succeeded()) << accepted.Log();
    const std::string log = accepted.Log();
    EXPECT_TRUE(accepted.Logged("- Signature: Remove document signature of \"Jane\".\n")) << log;
    EXPECT_EQ(log.find("Remove document signature"), log.rfind("Remove document signature")) << log;
    EXPECT_THAT(Support::DumpObjects(accepted.Bytes()), Not(HasSubstr("/ByteRange")));
  }
}

TEST(Driver, FailsIfItCannotSign) {
  for (const std::string& input : {OnePage().Build(), Conforming()}) {
    TQuarnelSignatureData description;
    description.name = u"Nobody";
    description.provider = u"no such provider";
    const CConversion conversion(input, ePDFA2b, [&](CConverter& converter) { converter.SetSignature(&description); });
    EXPECT_TRUE(conversion.Gave(Aborted));
    EXPECT_TRUE(conversion.Logged("- Adding signature for Nobody.\n* Cannot create signature: "));
  }
}

class DriverStreams : public testing::Test {
 protected:
  ZEB::CStreamPtr CreateFile(std::string_view name) {
    return ZEB::MakeObject<ZEB::CFileStream>(folder.Path(name), ZEB::OpenMode::CreateReadWrite);
  }
  TConversionResult Convert(std::string_view input, ZEB::CStreamPtr output) {
    return ConvertDocumentSafely(converter, StreamOf(input), {}, output);
  }
  bool IsLinearized(const std::string& path) {
    return Support::OutputOf("qpdf --check-linearization " + path).find("no linearization errors") != std::string::npos;
  }

  Support::CTempDir folder;
  ZEB::CAPIErrorHandler handler;
  CFileConverter converter{&handler};
};

TEST_F(DriverStreams, FailuresLeaveTheConverterUsable) {
  // What was at the output's path stays; the caller delivers no output.
  const std::string kept = folder.Write("kept.pdf", "earlier");
  EXPECT_EQ(Convert("no PDF", ZEB::MakeObject<ZEB::CStagedFileStream>(ZEB::AnsiToWide(kept))), InputUnreadable);
  EXPECT_EQ(folder.Read("kept.pdf"), "earlier");

  for (const std::string& input : {OnePage().Build(), Conforming()}) {
    EXPECT_EQ(Convert(input, CreateFile("no/folder.pdf")), OutputUnwritable);
    EXPECT_EQ(handler.GetLastCode(), PDF_E_FILECREATE);
    EXPECT_EQ(Convert(input, ZEB::MakeObject<ZEB::CFileStream>("/dev/full", ZEB::OpenMode::OpenReadWrite)),
              OutputUnwritable);
    EXPECT_EQ(handler.GetLastCode(), PDF_E_FILECREATE);
  }

  converter.GetAttachments().SetInvoice(~0u, CEmbeddedFile::CreateFromStream(StreamOf("no XML")), {});
  EXPECT_EQ(Convert(OnePage("/AA<<>>").Build(), CreateFile("aborted.pdf")), Aborted);

  EXPECT_EQ(Convert(OnePage().Build(), CreateFile("good.pdf")), Success);
  EXPECT_EQ(converter.GetConversionErrors(), 0u);
  EXPECT_TRUE(Support::PassesQpdfCheck(folder.Read("good.pdf")));
}

TEST_F(DriverStreams, LinearizesWithoutTouchingOtherFiles) {
  converter.SetLinearize(true);
  folder.Write("out.pdf.tmp", "precious");
  EXPECT_EQ(Convert(Support::MimeInfoManual(), CreateFile("out.pdf")), Success);
  EXPECT_TRUE(IsLinearized(folder.Path("out.pdf")));
  EXPECT_EQ(folder.Read("out.pdf.tmp"), "precious");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);

  const auto memory = ZEB::MakeObject<ZEB::CMemoryStream>();
  EXPECT_EQ(Convert(OnePage().Build(), memory), Success);
  EXPECT_TRUE(IsLinearized(folder.Write("memory.pdf", Support::Text(memory->GetBytes()))));
}

TEST_F(DriverStreams, ConvertsFromPipeToPipe) {
  for (const std::string& input : {OnePage().Build(), Conforming()}) {
    const auto pipe = ZEB::MakeObject<CPipe>();
    ZEB::CStreamPtr output = pipe;
    EXPECT_EQ(ConvertDocumentSafely(converter, ZEB::MakeObject<CPipe>(input), {}, output), Success);
    EXPECT_TRUE(Support::PassesQpdfCheck(Support::Text(pipe->GetBytes())));
  }
}

}  // namespace
}  // namespace PDF
