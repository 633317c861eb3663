// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <sstream>

#include "converter/conversion_fixture.h"
#include "pdf/objects/conversions.h"
#include "quarnel/invoice_type.h"
#include "streams/filters/flate.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/heap.h"
#include "validator/validator_fixture.h"

namespace PDF {
namespace {

using enum TConversionResult;
using testing::AnyOf;
using testing::HasSubstr;
using testing::Not;
using TFiles = std::map<std::string, std::string>;

std::string WithFiles(const TFiles& files, const std::string& streamEntries = {}) {
  Support::CPdfBuilder pdf = OnePage();
  std::string names;
  for (const auto& [name, data] : files) {
    const std::string stream = pdf.AddStream(streamEntries + "/Params<</Size 1/CheckSum(x)>>", data);
    names += "(" + name + ")" + pdf.Add("<</Type/Filespec/F(" + name + ")/EF<</F " + stream + ">>>>");
  }
  pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[" + names + "]>>>>");
  return pdf.Build();
}

// According to poppler.
TFiles Detach(const std::string& pdf) {
  const Support::CTempDir input, output;
  Support::OutputOf("pdfdetach -saveall -o " + output.Path() + " " + input.Write("in.pdf", pdf));
  TFiles files;
  std::istringstream names(Support::OutputOf("ls " + output.Path()));
  for (std::string name; names >> name;) files[name] = output.Read(name);
  return files;
}

void TryToConvert(CConverter& converter) { converter.GetSettings().tryConvertEmbPDF = true; }

const TFiles kMixed = {{"Report.PDF", OnePage().Build()}, {"broken.pdf", "garbage"}, {"photo.jpg", "\xFF\xD8"}};

TEST(EmbeddedFiles, AreRemovedFromPart1) {
  const CConversion conversion(WithFiles(kMixed), ePDFA1b);
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_EQ(Detach(conversion.Bytes()), TFiles());
}

// A file specification that nothing refers to shows nothing; an input that claims no conformance is written anew
// without it, and loses nothing.
TEST(EmbeddedFiles, ThatNothingListsAreNoLoss) {
  Support::CPdfBuilder pdf = OnePage();
  pdf.Add("<</Type/Filespec/F(a.txt)/UF(a.txt)/EF<</F " + pdf.AddStream("/Type/EmbeddedFile", "x") + ">>>>");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b}) {
    const CConversion conversion(pdf.Build(), target);
    EXPECT_TRUE(conversion.Succeeded()) << target;
    EXPECT_EQ(conversion.Categories(), 0) << target;
    EXPECT_THAT(conversion.Bytes(), Not(HasSubstr("a.txt"))) << target;
  }
}

TEST(EmbeddedFiles, AreConvertedOrRemovedForPart2) {
  const CConversion conversion(WithFiles(kMixed));
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_EQ(conversion.Categories(), ePDFConversionErrorEFRemoved);
  EXPECT_TRUE(conversion.Logged("\n    - Processing embedded file Report.PDF.\n    - Opening file Report.PDF.\n"));
  EXPECT_TRUE(conversion.Logged("- Convert embedded file 'Report.PDF' to PDF/A-2b. (embedded file)\n"));
  EXPECT_TRUE(conversion.Logged("'broken.pdf' because it cannot be read: Invalid stream."));
  EXPECT_TRUE(conversion.Logged("'photo.jpg' because it cannot be converted to PDF/A: It is not a PDF file."));

  const TFiles files = Detach(conversion.Bytes());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(CConversion(files.at("Report.PDF")).Logged("already conformant"));
  const CObjectPtr stream = conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"][1]["EF"]["F"];
  EXPECT_EQ(stream["Subtype"].GetName(), "application/pdf");
  EXPECT_EQ(stream["Params"]["Size"].GetIntegerValue(), static_cast<int>(files.at("Report.PDF").size()));
  EXPECT_FALSE(stream["Params"].Has("CheckSum"));
  // Not even the specifications of the removed files are left in the file, where nothing would refer to them.
  const Support::CTempDir dir;
  const std::string objects =
      Support::OutputOf("qpdf --json=2 --json-stream-data=none " + dir.Write("out.pdf", conversion.Bytes()));
  EXPECT_THAT(objects, HasSubstr("Report.PDF"));
  EXPECT_THAT(objects, Not(AnyOf(HasSubstr("broken.pdf"), HasSubstr("photo.jpg"))));
}

// A file named only under a key of a platform goes by that name, which the output writes as F. A PDF file so named was
// taken for a file of no name, which is no PDF file, and removed.
TEST(EmbeddedFiles, GoByTheNameOfAnyKey) {
  Support::CPdfBuilder pdf = OnePage();
  const std::string stream = pdf.AddStream("/Params<</Size 1>>", OnePage().Build());
  pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a)" +
                   pdf.Add("<</Type/Filespec/Unix(Report.pdf)/EF<</F " + stream + ">>>>") + "]>>>>");
  const CConversion conversion(pdf.Build());
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_TRUE(conversion.Logged("- Convert embedded file 'Report.pdf' to PDF/A-2b. (embedded file)\n"));
  EXPECT_EQ(Detach(conversion.Bytes()).count("Report.pdf"), 1u);
}

// Readers that follow F take the file's data for the attachment, not the bytes that the output keeps.
TEST(EmbeddedFiles, WithDataInAnotherFileAreReportedAsDifferent) {
  const std::string pdfa = CConversion(OnePage(), ePDFA2b).Bytes();
  for (const auto& [target, files] :
       {std::pair{ePDFA3b, TFiles{{"notes.txt", "hello"}}}, std::pair{ePDFA2b, TFiles{{"report.pdf", pdfa}}}}) {
    const CConversion conversion(WithFiles(files, "/F(elsewhere.dat)"), target);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_TRUE(conversion.Logged("* VisualDiff: Remove external stream data reference."));
    EXPECT_EQ(Detach(conversion.Bytes()), files);
  }
}

TEST(EmbeddedFiles, KeepTheirOwnLevel) {
  const TFiles files = {{"old.bin", CConversion(OnePage(), ePDFA1b).Bytes()}};
  const CConversion conversion(WithFiles(files, "/Subtype/Application#2FPDF"));
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_EQ(Detach(conversion.Bytes()), files);
  EXPECT_EQ(CConversion(conversion.Bytes()).Bytes(), conversion.Bytes());
}

// PDF/A-2 allows an embedded PDF/A file whatever its name: one of no known type whose data begin and open as a PDF is
// converted as one, and any other is no PDF file.
TEST(EmbeddedFiles, OfNoKnownTypeThatOpenAsPDFAreConvertedForPart2) {
  const std::string pdfa = CConversion(OnePage(), ePDFA2b).Bytes();
  for (const std::string entries : {"", "/Subtype/application#2Foctet-stream"}) {
    // An archive or a message that holds a PDF file is not that file.
    const CConversion conversion(WithFiles(
        {{"notes.dat", "%PDF-1.4 garbage"}, {"bundle.dat", "archive\n" + pdfa}, {"report.dat", pdfa}}, entries));
    EXPECT_TRUE(conversion.Logged("- Copy embedded file 'report.dat'. (embedded file)\n")) << entries;
    for (const std::string name : {"notes.dat", "bundle.dat"}) {
      EXPECT_TRUE(conversion.Logged("'" + name + "' because it cannot be converted to PDF/A: It is not a PDF file."))
          << entries << name;
    }
    EXPECT_EQ(Detach(conversion.Bytes()), (TFiles{{"report.dat", pdfa}})) << entries;
    const CObjectPtr stream = conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"][1]["EF"]["F"];
    EXPECT_EQ(stream["Subtype"].GetName(), "application/pdf") << entries;
  }
  // A type that says what the file is holds.
  const CConversion typed(WithFiles({{"report.dat", pdfa}}, "/Subtype/text#2Fplain"));
  EXPECT_TRUE(typed.Logged("'report.dat' because it cannot be converted to PDF/A: It is not a PDF file."));
}

// A file specification whose EF names a value that is no stream embeds no file, which an input that conforms
// otherwise does not hide: its analysis finds that as the analysis of the output would, and the copy leaves it out.
TEST(EmbeddedFiles, ThatAreNoStreamsAreNotCopiedAsTheyStand) {
  const std::string input = PDF::Test::Build({.catalog = "/Names<</EmbeddedFiles<</Names[(x.txt)6 0 R]>>>>",
                                              .objects = {"<</Type/Filespec/F(x.txt)/UF(x.txt)/Desc(d)"
                                                          "/EF<</F<</Type/EmbeddedFile/Subtype/text#2Fplain>>>>>>"}});
  const CConversion conversion(input);
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_EQ(conversion.Categories(), ePDFConversionErrorEFRemoved);
  EXPECT_TRUE(conversion.Logged("* EmbeddedFile: Remove embedded file 'x.txt'. (file specification)\n"));
  EXPECT_FALSE(conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"][1].Has("EF"));
}

TEST(EmbeddedFiles, AreKeptForPart3) {
  const CConversion copied(WithFiles(kMixed), ePDFA3b);
  EXPECT_TRUE(copied.Succeeded());
  EXPECT_EQ(Detach(copied.Bytes()), kMixed);
  EXPECT_EQ(copied.Catalog()["AF"].GetSize(), 3);

  TFiles files = kMixed;
  files["lossy.pdf"] = OnePage("/MediaBox[0 0 20000 842]").Build();
  const CConversion converted(WithFiles(files), ePDFA3b, TryToConvert);
  EXPECT_TRUE(converted.Succeeded());
  TFiles detached = Detach(converted.Bytes());
  EXPECT_TRUE(CConversion(detached.at("Report.PDF"), ePDFA3b).Logged("already conformant"));
  detached["Report.PDF"] = files["Report.PDF"];
  EXPECT_EQ(detached, files);
}

// However deep the name tree that lists a file, the file is kept, and the output conforms.
TEST(EmbeddedFiles, DeepInTheirNameTreeAreKeptForPart3) {
  Support::CPdfBuilder pdf = OnePage();
  const std::string stream = pdf.AddStream("/Params<</Size 4/CheckSum(x)>>", "deep");
  std::string node = pdf.Add("<</Limits[(a.txt)(a.txt)]/Names[(a.txt)" +
                             pdf.Add("<</Type/Filespec/F(a.txt)/EF<</F " + stream + ">>>>") + "]>>");
  for (int level = 0; level < 300; ++level) node = pdf.Add("<</Limits[(a.txt)(a.txt)]/Kids[" + node + "]>>");
  pdf.AddToCatalog("/Names<</EmbeddedFiles<</Kids[" + node + "]>>>>");
  const CConversion converted(pdf.Build(), ePDFA3b);
  EXPECT_EQ(converted.Result(), Success) << converted.Log();
  EXPECT_EQ(Detach(converted.Bytes()), (TFiles{{"a.txt", "deep"}}));
}

// A description that readers show beside the file and that is longer than a string of PDF/A may be (ISO 19005-2,
// 6.1.13) keeps the beginning that fits, and what readers show changes; the file is kept.
TEST(EmbeddedFiles, WithADescriptionBeyondTheLimitKeepItsBeginningForPart3) {
  Support::CPdfBuilder pdf = OnePage();
  const std::string stream = pdf.AddStream("/Params<</Size 5/CheckSum(x)>>", "hello");
  const std::string description = "(" + std::string(40000, 'd') + ")";
  pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a.txt)" +
                   pdf.Add("<</Type/Filespec/F(a.txt)/Desc" + description + "/EF<</F " + stream + ">>>>") + "]>>>>");
  const CConversion converted(pdf.Build(), ePDFA3b);
  EXPECT_TRUE(converted.Gave(ConversionErrors)) << converted.Log();
  EXPECT_EQ(converted.Categories(), ePDFConversionErrorVisualDiff);
  EXPECT_TRUE(converted.Logged("* VisualDiff: A string length exceeds the limit defined by the standard."));
  EXPECT_EQ(converted.Catalog()["Names"]["EmbeddedFiles"]["Names"][1]["Desc"].GetStringValue().size(), 32767);
  EXPECT_EQ(Detach(converted.Bytes()), (TFiles{{"a.txt", "hello"}}));
}

// The output keeps what a file decodes to, so that a filter that fails on its data loses the rest of the file; a
// chain that decodes whole keeps it all.
TEST(EmbeddedFiles, WhoseFilterFailsAreReportedForPart3) {
  const std::string hex = "68656C6C6F>";
  const CConversion readable(WithFiles({{"a.txt", hex}}, "/Filter/ASCIIHexDecode"), ePDFA3b);
  EXPECT_TRUE(readable.Succeeded()) << readable.Log();
  EXPECT_EQ(Detach(readable.Bytes()), (TFiles{{"a.txt", "hello"}}));

  const CConversion damaged(WithFiles({{"a.txt", hex}}, "/Filter[/FlateDecode/ASCIIHexDecode]"), ePDFA3b);
  EXPECT_TRUE(damaged.Gave(ConversionErrors)) << damaged.Log();
  EXPECT_TRUE(damaged.Logged("* Corrupt: Error in Flate stream: data error.")) << damaged.Log();
}

// The analysis reads the data of an embedded file, though it leaves what the file holds to the conversion, so that an
// abbreviated filter name there (ISO 19005-2, 6.1.7.2) is found and written out.
TEST(EmbeddedFiles, WithAbbreviatedFilterNamesDoNotConform) {
  const std::string attachment = CConversion(OnePage()).Bytes();
  for (const TPDFCompliance level : {ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(level);
    std::string input = CConversion(OnePage(), level, [&](CConverter& c) { Attach(c, u"a.pdf", attachment); }).Bytes();
    // Of the same length, so that the cross-reference stays right.
    const size_t filter = input.find("/FlateDecode", input.find("/Type /EmbeddedFile"));
    ASSERT_NE(filter, std::string::npos);
    input.replace(filter, 12, "/Fl         ");
    EXPECT_TRUE(
        CConversion(input, level, [](CConverter& c) { c.GetSettings().analyzeOnly = true; }).Gave(NotConforming));
    const CConversion converted(input, level);
    EXPECT_TRUE(converted.Succeeded()) << converted.Log();
    EXPECT_THAT(converted.Bytes(), Not(HasSubstr("/Fl ")));
    EXPECT_EQ(Detach(converted.Bytes()), (TFiles{{"a.pdf", attachment}}));
  }
}

// Data that no filter can read are lost for PDF/A-3 too, and the output holds no empty file in their place.
TEST(EmbeddedFiles, ThatCannotBeReadAreRemovedForPart3) {
  Support::CPdfBuilder pdf = OnePage();
  const std::string kept = pdf.AddStream("/Type/EmbeddedFile", "kept");
  const std::string unreadable = pdf.AddStream("/Type/EmbeddedFile/Filter/BogusDecode", "unknown");
  pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a.txt)" +
                   pdf.Add("<</Type/Filespec/F(a.txt)/UF(a.txt)/EF<</F " + kept + ">>>>") + "(b.txt)" +
                   pdf.Add("<</Type/Filespec/F(b.txt)/UF(b.txt)/EF<</F " + unreadable + ">>>>") + "]>>>>");
  const CConversion conversion(pdf.Build(), ePDFA3b);
  EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
  EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, ePDFConversionErrorEFRemoved);
  EXPECT_TRUE(conversion.Logged("'b.txt' because it cannot be read: Invalid stream. (embedded file)"));
  EXPECT_FALSE(conversion.Logged("Copy embedded file 'b.txt'"));
  EXPECT_EQ(Detach(conversion.Bytes()), (TFiles{{"a.txt", "kept"}}));
}

std::string EncryptWithQpdf(const std::string& pdf, const std::string& user) {
  const Support::CTempDir folder;
  return Support::OutputOf("qpdf --encrypt '" + user + "' owner 256 -- " + folder.Write("in.pdf", pdf) + " -");
}

// An embedded PDF file opens with the password of the document that holds it or, if it needs none, without one.
TEST(EmbeddedFiles, OpenWithThePasswordOfTheDocumentOrWithout) {
  const std::string outer = EncryptWithQpdf(WithFiles({{"same.pdf", EncryptWithQpdf(OnePage().Build(), "user")},
                                                       {"none.pdf", EncryptWithQpdf(OnePage().Build(), "")},
                                                       {"other.pdf", EncryptWithQpdf(OnePage().Build(), "other")}}),
                                            "user");
  const CConversion conversion(outer, ePDFA2b, {}, "user");
  EXPECT_TRUE(conversion.Logged("- Convert embedded file 'same.pdf' to PDF/A-2b. (embedded file)\n"));
  EXPECT_TRUE(conversion.Logged("- Convert embedded file 'none.pdf' to PDF/A-2b. (embedded file)\n"));
  EXPECT_TRUE(conversion.Logged("'other.pdf' because it cannot be read: Invalid stream."));
  const TFiles files = Detach(conversion.Bytes());
  EXPECT_EQ(files.size(), 2u);
  for (const char* name : {"same.pdf", "none.pdf"}) {
    ASSERT_EQ(files.count(name), 1u) << name;
    EXPECT_TRUE(CConversion(files.at(name)).Logged("already conformant")) << name;
  }
}

std::string Deflate(std::string_view data) {
  const auto target = ZEB::MakeObject<ZEB::CMemoryStream>();
  ZEB::MakeObject<ZEB::CFlateEncodeFilter>(target)->WriteAll(Support::Bytes(data));
  return Support::Text(target->GetBytes());
}

// Flate data that end before their end mark decode to the start of the file alone, which the output would hold as if
// it were whole; data that lack only the checksum after that mark have given every byte.
TEST(EmbeddedFiles, WhoseFlateDataAreCutShortAreReportedForPart3) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += std::to_string(i * 7919 % 1009) + " ";
  const std::string whole = Deflate(text);
  // One stored block, whose bytes the decoder copies as they come.
  const size_t size = text.size();
  const std::string stored = std::string("\x78\x01\x01") + char(size) + char(size >> 8) + char(~size) +
                             char(~size >> 8) + text.substr(0, size - 5);
  struct CCase {
    const char* name;
    std::string data;
    bool isCut;
    // Bytes at the end of the file that the data cut short took from what followed them.
    size_t foreign = 0;
  };
  const CCase cases[] = {
      {"whole", whole, false},
      {"empty", "", false},
      {"without checksum", whole.substr(0, whole.size() - 4), false},
      {"with half a checksum", whole.substr(0, whole.size() - 2), false},
      {"without checksum, with line ends after", whole.substr(0, whole.size() - 4) + "\r\n", false},
      {"with a wrong checksum", whole.substr(0, whole.size() - 1) + "!", false},
      {"cut in the middle", whole.substr(0, whole.size() / 2), true},
      {"cut near the end", whole.substr(0, whole.size() - 12), true},
      {"without checksum, with white space after", whole.substr(0, whole.size() - 4) + " \n", false},
      {"cut short, with the start of endstream after", stored + "\nendstr", true, 5},
  };
  for (const CCase& test : cases) {
    SCOPED_TRACE(test.name);
    const CConversion conversion(WithFiles({{"a.txt", test.data}}, "/Filter/FlateDecode"), ePDFA3b);
    EXPECT_EQ(conversion.Gave(ConversionErrors), test.isCut) << conversion.Log();
    EXPECT_EQ(conversion.Logged("* Corrupt: Error in Flate stream: buffer error. (file specification)"), test.isCut);
    const std::string kept = Detach(conversion.Bytes()).at("a.txt");
    if (!test.data.empty()) {
      EXPECT_EQ(kept == text, !test.isCut);
    }
    EXPECT_EQ(text.substr(0, kept.size() - test.foreign), kept.substr(0, kept.size() - test.foreign));
  }
}

// ISO 19005-3, 6.8: the Subtype of an embedded file is its MIME type, or application/octet-stream.
TEST(EmbeddedFiles, AreTypedByTheirMimeTypeForPart3) {
  const std::pair<std::string, std::string> subtypes[] = {
      {"/Subtype/text#2Fplain", "text/plain"},
      {"/Subtype(image/png)", "image/png"},
      {"/Subtype/Text", "application/octet-stream"},
      {"/Subtype(text/plain; charset=utf-8)", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [entries, expected] : subtypes) {
    const CConversion conversion(WithFiles({{"a.txt", "text"}}, entries), ePDFA3b);
    EXPECT_TRUE(conversion.Succeeded()) << entries;
    const CObjectPtr stream = conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"][1]["EF"]["F"];
    EXPECT_EQ(stream["Subtype"].GetName(), expected) << entries;
  }
}

// ISO 19005-3, 6.8: the parameters of a file that is copied give the date of its last change, and one that does not
// read as a date is none.
TEST(EmbeddedFiles, HaveADateOfTheirLastChangeForPart3) {
  const std::pair<std::string, std::string> dates[] = {
      {"/ModDate(D:20240101120000Z)", "D:20240101120000Z"},
      {"/ModDate(yesterday)", ""},
      {"/ModDate 20240101", ""},
      {"/Size 4", ""},
  };
  for (const auto& [parameters, kept] : dates) {
    Support::CPdfBuilder pdf = OnePage();
    const std::string stream =
        pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fplain/Params<<" + parameters + ">>", "text");
    pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a.txt)" +
                     pdf.Add("<</Type/Filespec/F(a.txt)/UF(a.txt)/AFRelationship/Data/EF<</F " + stream + ">>>>") +
                     "]>>>>");
    const CConversion conversion(pdf.Build(), ePDFA3b);
    EXPECT_TRUE(conversion.Succeeded()) << parameters;
    const CObjectPtr date = conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"][1]["EF"]["F"]["Params"]["ModDate"];
    EXPECT_TRUE(ReadDate(date).IsSet()) << parameters;
    if (!kept.empty()) {
      EXPECT_EQ(date.GetStringValue(), kept) << parameters;
    }
  }
}

// The metadata of a file that is kept is converted as that of any other stream; what it cannot keep is reported.
TEST(EmbeddedFiles, KeepTheirMetadataForPart3) {
  const std::pair<std::string, bool> packets[] = {
      {"<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Of the file</rdf:li></rdf:Alt></dc:title>", true},
      {"<other:note xmlns:other='http://example.org/other/'>x</other:note>", false},
  };
  for (const auto& [properties, kept] : packets) {
    Support::CPdfBuilder pdf = OnePage();
    const std::string metadata =
        pdf.AddStream("/Type/Metadata/Subtype/XML",
                      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
                      " xmlns:dc='http://purl.org/dc/elements/1.1/'>" +
                          properties + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>");
    const std::string stream = pdf.AddStream(
        "/Type/EmbeddedFile/Subtype/text#2Fplain/Params<</ModDate(D:20240101120000Z)>>/Metadata " + metadata, "text");
    pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a.txt)" +
                     pdf.Add("<</Type/Filespec/F(a.txt)/UF(a.txt)/AFRelationship/Data/EF<</F " + stream + ">>>>") +
                     "]>>>>");
    const CConversion conversion(pdf.Build(), ePDFA3b);
    const CObjectPtr written = conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"][1]["EF"]["F"]["Metadata"];
    if (kept) {
      EXPECT_TRUE(conversion.Succeeded());
      ASSERT_TRUE(written.IsStream());
      EXPECT_THAT(Support::Text(written.GetDecodedData().value()), HasSubstr(">Of the file</rdf:li>"));
    } else {
      EXPECT_TRUE(conversion.Gave(ConversionErrors));
      EXPECT_TRUE(conversion.Logged("Metadata: other:note :: Value removed"));
      ASSERT_TRUE(written.IsStream());
      EXPECT_THAT(Support::Text(written.GetDecodedData().value()), Not(HasSubstr("other:note")));
    }
  }
}

TEST(EmbeddedFiles, DecideTheAnalysisOfPart2) {
  const std::string input =
      CConversion(OnePage(), ePDFA2b, [](CConverter& c) { Attach(c, u"plain.pdf", OnePage().Build()); }).Bytes();
  EXPECT_TRUE(
      CConversion(input, ePDFA2b, [](CConverter& c) { c.GetSettings().analyzeOnly = true; }).Gave(NotConforming));
}

TEST(EmbeddedFiles, NestOnlySoDeep) {
  std::string input = OnePage().Build();
  for (int depth = 0; depth < 18; ++depth) input = WithFiles({{"inner.pdf", input}});
  const CConversion conversion(input);
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_TRUE(conversion.Logged("nested too deeply"));
}

// Memory that runs out while an embedded file is converted says nothing of the file: it ends the conversion of the
// document with the memory error, where the file was removed as one that cannot be converted, and with its removal
// accepted the document was called converted. The file's page shows a form of 32 MB of content, which its conversion
// reads whole; the system's limit, 16 MB beyond what is mapped, is set in a child process.
TEST(EmbeddedFiles, WhoseConversionRunsOutOfMemoryEndTheConversion) {
  const auto convertUnderLimit = [] {
    std::string content;
    constexpr std::string_view kLine = "0 0 m 1 1 l S\n";
    content.reserve(size_t{32} << 20);
    while (content.size() + kLine.size() <= content.capacity()) content += kLine;
    Support::CPdfBuilder inner;
    const std::string form = inner.AddStream("/Subtype/Form/BBox[0 0 9 9]/Filter/FlateDecode", Deflate(content));
    inner.AddPage("/X Do", "/XObject<</X " + form + ">>");
    content = std::string();
    const std::string outer = WithFiles({{"inner.pdf", inner.Build()}});
    if (!Support::LeaveLittleAddressSpace(rlim_t{16} << 20)) _exit(3);
    const CConversion conversion(outer, ePDFA2b, [](CConverter& converter) {
      converter.GetSettings().conversionErrorMask &= ~uint32_t{ePDFConversionErrorEFRemoved};
    });
    if (conversion.Gave(Aborted) && conversion.ErrorCode() == ZEB_ERROR_MEMORY_ALLOCATE) _exit(0);
    std::fputs(conversion.Log().c_str(), stderr);
    _exit(1);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(convertUnderLimit(), testing::ExitedWithCode(0), "");
}

TEST(Attachments, GoToTheirPageOrElseToTheDocument) {
  Support::CPdfBuilder pdf = OnePage();
  pdf.AddPage();
  const CConversion conversion(pdf, ePDFA3b, [](CConverter& converter) {
    Attach(converter, u"beyond", "1", 7);
    Attach(converter, u"first", "2", 2);
    Attach(converter, u"none", "3", kAssociateNone);
    Attach(converter, u"second", "4", 2);
  });
  const auto namesOf = [](const CObjectPtr& holder) {
    std::u16string names;
    for (const CObjectPtr& file : holder["AF"].Elements()) names += file["UF"].GetText() + u' ';
    return names;
  };
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_EQ(namesOf(conversion.Page(1)), u"");
  EXPECT_EQ(namesOf(conversion.Page(2)), u"first second ");
  EXPECT_EQ(namesOf(conversion.Catalog()), u"beyond none ");
  EXPECT_EQ(Detach(conversion.Bytes()), (TFiles{{"beyond", "1"}, {"first", "2"}, {"none", "3"}, {"second", "4"}}));
}

TEST(Attachments, OfTheInputAreAllAssociated) {
  Support::CPdfBuilder pdf = OnePage();
  const auto add = [&](const std::string& name) {
    return pdf.Add("<</Type/Filespec/F(" + name + ")/EF<</F " + pdf.AddStream("", name) + ">>>>");
  };
  const std::string listed = add("a"), unlisted = add("b");
  pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a)" + listed + "(b)" + unlisted + "]>>>>/AF[" + listed + "]");
  const CConversion conversion(pdf, ePDFA3b);
  EXPECT_TRUE(conversion.Succeeded());
  EXPECT_EQ(conversion.Catalog()["AF"].GetSize(), 2);
}

// Below PDF/A-3 an AF entry, or marked content of the tag AF, is not kept, so a file that only it embeds is lost, and
// the conversion says so. A file that the name tree embeds as well is reported where the name tree loses it, once.
size_t CountOf(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The file specification as it is written in place.
std::string EmbeddedHtmlInPlace(Support::CPdfBuilder& pdf, const std::string& name) {
  return "<</Type/Filespec/F(" + name + ")/AFRelationship/Supplement/EF<</F " +
         pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fhtml", "<p>" + name) + ">>>>";
}

std::string EmbeddedHtml(Support::CPdfBuilder& pdf, const std::string& name) {
  return pdf.Add(EmbeddedHtmlInPlace(pdf, name));
}

// The entries with the reference to a file specification in the place of %F.
std::string WithFile(std::string_view entries, const std::string& file) {
  std::string text(entries);
  if (const size_t at = text.find("%F"); at != text.npos) text.replace(at, 2, file);
  return text;
}

// As the output writes the dictionary of each embedded file, which no object stream holds.
constexpr std::string_view kEmbeddedFileStream = "/Type /EmbeddedFile";

// The entries of the catalog with held.html named in the EmbeddedFiles name tree too, in the Names that they may have.
std::string WithNamedFile(std::string catalog, const std::string& file) {
  const std::string names = "/Names<<", named = "/EmbeddedFiles<</Names[(held.html)" + file + "]>>";
  const size_t at = catalog.find(names);
  return at == catalog.npos ? catalog + names + named + ">>" : catalog.insert(at + names.size(), named);
}

// The file held.html, which only what the output leaves out embeds, is removed and said to be once, at each level but
// PDF/A-3 where the EmbeddedFiles name it too.
void ExpectHeldFileRemovedUnlessNamed(const Support::CPdfBuilder& pdf, const std::string& trace, bool isNamed,
                                      std::initializer_list<TPDFCompliance> levels) {
  for (const TPDFCompliance level : levels) {
    SCOPED_TRACE(trace + std::to_string(level));
    const CConversion conversion(pdf, level);
    const bool isKept = isNamed && level == ePDFA3b;
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'held.html'"), isKept ? 0U : 1U) << conversion.Log();
    EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, isKept ? 0 : ePDFConversionErrorEFRemoved);
    EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), isKept ? 1U : 0U);
  }
}

// Each place that an AF entry can stand in, with a file that only AF entries name and one that the EmbeddedFiles name
// tree names too.
Support::CPdfBuilder WithAssociatedFiles(std::string_view place) {
  Support::CPdfBuilder pdf;
  const std::string file = EmbeddedHtml(pdf, "only.html"), both = EmbeddedHtml(pdf, "both.html");
  const std::string list = "/AF[" + file + " " + both + "]";
  std::string content, resources, pageEntries,
      catalogEntries = "/Names<</EmbeddedFiles<</Names[(both.html)" + both + "]>>>>";
  if (place == "catalog") catalogEntries += list;
  if (place == "page") pageEntries = list;
  if (place == "annotation") pageEntries = "/Annots[<</Type/Annot/Subtype/Square/Rect[0 0 9 9]/F 4" + list + ">>]";
  if (place == "content") content = "/AF /P BDC EMC", resources = "/Properties<</P[" + file + " " + both + "]>>";
  if (place == "deep content") {
    for (int level = 0; level < 49; ++level) content += "/A BMC ";
    content += "/AF /P BDC EMC ";
    for (int level = 0; level < 49; ++level) content += "EMC ";
    resources = "/Properties<</P[" + file + " " + both + "]>>";
  }
  if (place == "form" || place == "image") {
    const std::string object = place == "form"
                                   ? pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]" + list, "0 0 9 9 re f")
                                   : pdf.AddStream(
                                         "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray"
                                         "/BitsPerComponent 8" +
                                             list,
                                         "\x80");
    content = "q 9 0 0 9 0 0 cm /X Do Q", resources = "/XObject<</X " + object + ">>";
  }
  if (place == "appearance") {
    const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]" + list, "0 0 9 9 re f");
    pageEntries = "/Annots[<</Type/Annot/Subtype/Square/Rect[0 0 9 9]/F 4/AP<</N " + form + ">>>>]";
  }
  // One in the AF of the catalog and of the page, the other in the AF of the page and of a file attachment.
  if (place == "two arrays") catalogEntries += "/AF[" + file + "]", pageEntries = list;
  if (place == "attachment") {
    catalogEntries += list;
    pageEntries = "/Annots[<</Type/Annot/Subtype/FileAttachment/Rect[0 0 9 9]/F 4/Contents(a)/FS " + file + ">>]";
  }
  if (place == "element") {
    const std::string root = pdf.Reserve();
    const std::string page = pdf.AddPage("/P<</MCID 0>>BDC 0 0 9 9 re f EMC", "", "/StructParents 0");
    const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + list + ">>");
    const std::string empty = pdf.Add("<</Type/StructElem/S/Figure/P " + root + "/AF[" + file + "]>>");
    pdf.Set(root, "<</Type/StructTreeRoot/K[" + element + " " + empty + "]/ParentTree<</Nums[0[" + element + "]]>>>>");
    catalogEntries += "/MarkInfo<</Marked true>>/StructTreeRoot " + root;
  } else {
    pdf.AddPage(content, resources, pageEntries);
  }
  pdf.AddToCatalog(catalogEntries);
  return pdf;
}

// Where the target does not keep the AF entry, the files that only it holds are lost, which is said once for each.
TEST(Attachments, ThatOnlyAnAFEntryEmbedsAreReportedAsRemovedBelowPart3) {
  for (const std::string_view place : {"catalog", "page", "annotation", "appearance", "content", "form", "image",
                                       "element", "two arrays", "attachment"}) {
    SCOPED_TRACE(place);
    const Support::CPdfBuilder pdf = WithAssociatedFiles(place);
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b}) {
      SCOPED_TRACE(level);
      const CConversion conversion(pdf, level);
      EXPECT_TRUE(conversion.Gave(ConversionErrors));
      EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, ePDFConversionErrorEFRemoved);
      const std::string& log = conversion.Log();
      EXPECT_EQ(CountOf(log, "Remove embedded file 'only.html'"), 1U) << log;
      EXPECT_EQ(CountOf(log, "Remove embedded file 'both.html'"), 1U) << log;
      EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), 0U);
    }
    const CConversion kept(pdf, ePDFA3b);
    EXPECT_TRUE(kept.Succeeded());
    EXPECT_THAT(kept.Log(), Not(HasSubstr("Remove embedded file")));
    EXPECT_EQ(CountOf(kept.Bytes(), kEmbeddedFileStream), 2U);
  }
}

// Readers know no limit to the nesting of marked content, but the output cannot hold a level below those counted, so
// the files that only such a level associates are lost for every part, and said to be.
TEST(Attachments, ThatMarkedContentBeyondTheCountedLevelsAssociatesAreReportedAsRemoved) {
  const Support::CPdfBuilder pdf = WithAssociatedFiles("deep content");
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(level);
    const CConversion conversion(pdf, level);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, ePDFConversionErrorEFRemoved);
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'only.html'"), 1U) << conversion.Log();
  }
  // The file that the name tree holds as well stays there.
  EXPECT_EQ(CountOf(CConversion(pdf, ePDFA3b).Bytes(), kEmbeddedFileStream), 1U);
}

// An AF entry of a dictionary that no rule of the analysis looks at, such as an outline item, a field or an optional
// content group, is not copied as it stands: its files would break every part (EF for PDF/A-1, a file that is no
// PDF/A for PDF/A-2, a file specification without UF for PDF/A-3). The files are lost, and said to be.
TEST(Attachments, ThatAnAFEntryOfAnyOtherDictionaryEmbedsAreReportedAsRemoved) {
  for (const std::string_view place :
       {"outline item", "field", "optional content group", "font", "font descriptor", "descendant font"}) {
    SCOPED_TRACE(place);
    Support::CPdfBuilder pdf;
    const std::string list = "/AF[" + EmbeddedHtml(pdf, "other.html") + "]";
    if (place == "outline item") {
      const std::string outlines = pdf.Reserve();
      const std::string page = pdf.AddPage();
      const std::string item = pdf.Add("<</Title(One)/Parent " + outlines + "/Dest[" + page + "/Fit]" + list + ">>");
      pdf.Set(outlines, "<</Type/Outlines/First " + item + "/Last " + item + "/Count 1>>");
      pdf.AddToCatalog("/Outlines " + outlines);
    }
    if (place == "field") {
      const std::string field = pdf.Reserve();
      const std::string widget =
          pdf.Add("<</Type/Annot/Subtype/Widget/Rect[0 0 50 20]/F 4/T(w)/Parent " + field + ">>");
      pdf.Set(field, "<</FT/Tx/T(f)/Kids[" + widget + "]" + list + ">>");
      pdf.AddPage("", "", "/Annots[" + widget + "]");
      pdf.AddToCatalog("/AcroForm<</Fields[" + field + "]>>");
    }
    if (place == "font") {
      // Not embedded, so that the output has another font in its place.
      pdf.AddPage("BT /F 9 Tf (a) Tj ET", "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica" + list + ">>>>");
    }
    // The output makes these anew with the font.
    const std::string descriptor =
        "/Type/FontDescriptor/Flags 32/FontBBox[0 -200 1000 900]/ItalicAngle 0/Ascent 900"
        "/Descent -200/CapHeight 700/StemV 80";
    if (place == "font descriptor") {
      pdf.AddPage("BT /F 9 Tf (a) Tj ET", "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FontDescriptor<<" +
                                              descriptor + "/FontName/Helvetica" + list + ">>>>>>");
    }
    if (place == "descendant font") {
      const std::string descendant = "<</Type/Font/Subtype/CIDFontType2/BaseFont/Arial" + list +
                                     "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                                     "/FontDescriptor<<" +
                                     descriptor + "/FontName/Arial>>>>";
      pdf.AddPage("BT /F 9 Tf <0024> Tj ET",
                  "/Font<</F<</Type/Font/Subtype/Type0/BaseFont/Arial/Encoding/Identity-H"
                  "/DescendantFonts[" +
                      descendant + "]>>>>");
    }
    if (place == "optional content group") {
      const std::string group = pdf.Add("<</Type/OCG/Name(L)" + list + ">>");
      pdf.AddPage("/OC /L BDC 0 0 9 9 re f EMC", "/Properties<</L " + group + ">>");
      pdf.AddToCatalog("/OCProperties<</OCGs[" + group + "]/D<</ON[" + group + "]>>>>");
    }
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      // PDF/A-1 has no optional content, and the group goes with its AF entry.
      if (level == ePDFA1b && place == "optional content group") continue;
      SCOPED_TRACE(level);
      const CConversion conversion(pdf, level);
      EXPECT_TRUE(conversion.Gave(ConversionErrors));
      EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, ePDFConversionErrorEFRemoved);
      EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'other.html'."), 1U) << conversion.Log();
      EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), 0U);
    }
  }
}

// No file is examined for PDF/A-1, so the copy of an action that leads to one says that the file is lost.
TEST(Attachments, ThatOnlyAnActionLeadsToAreReportedAsRemovedFromPart1) {
  for (const std::string_view action : {"GoToR", "GoToE"}) {
    SCOPED_TRACE(action);
    Support::CPdfBuilder pdf;
    const std::string file = EmbeddedHtml(pdf, "target.html");
    pdf.AddPage("", "",
                "/Annots[<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/F 4/A<</S/" + std::string(action) + "/F " + file +
                    "/D[0/Fit]>>>>]");
    const CConversion conversion(pdf, ePDFA1b);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, ePDFConversionErrorEFRemoved);
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'target.html'."), 1U) << conversion.Log();
  }
}

// What the output leaves out with all that it holds: an action that goes (a Launch that becomes a web link, an
// ImportData, a rendition that plays a file), the actions that follow one that goes or becomes a destination,
// additional actions, the media of an annotation that becomes a stamp, and what a page's Annots hold that is no
// annotation, for want of a Subtype that is a name. A file that only it embeds is lost, and said
// to be; one that the document also names stays, from PDF/A-3 on. So it is where the input claims PDF/A-3, whose
// analysis examines each file and finds it one to keep.
TEST(Attachments, ThatOnlyAHolderThatIsLeftOutEmbedsAreReportedAsRemoved) {
  struct CHolder {
    std::string_view name;
    std::string_view page, catalog;  // %F is the file specification.
  };
  constexpr CHolder kHolders[] = {
      {"Launch", "/Annots[<</Type/Annot/Subtype/Link/Rect[0 0 9 9]/F 4/A<</S/Launch/F %F>>>>]"},
      {"ImportData", "", "/OpenAction<</S/ImportData/F %F>>"},
      {"Rendition",
       "/Annots[<</Type/Annot/Subtype/Screen/Rect[0 0 9 9]/F 4/A<</S/Rendition/OP 0/R<</S/SR/R[<</S/MR/C<</S/MCD"
       "/D %F/CT(text/html)>>>>]>>>>>>]"},
      {"page AA", "/AA<</O<</S/Launch/F %F>>>>"},
      {"document AA", "", "/AA<</WC<</S/ImportData/F %F>>>>"},
      {"Movie", "/Annots[<</Type/Annot/Subtype/Movie/Rect[0 0 9 9]/F 4/Movie<</F %F>>>>]"},
      {"RichMedia",
       "/Annots[<</Type/Annot/Subtype/RichMedia/Rect[0 0 9 9]/F 4/RichMediaContent<</Assets<</Names[(held.html)%F]>>"
       ">>>>]"},
      {"Renditions", "", "/Names<</Renditions<</Names[(r)<</S/MR/C<</S/MCD/D %F/CT(text/html)>>>>]>>>>"},
      {"Next of a removed action", "", "/OpenAction<</S/Named/N/Print/Next<</S/ImportData/F %F>>>>"},
      {"Next of a GoTo", "", "/OpenAction<</S/GoTo/D[0/Fit]/Next[<</S/Launch/F %F>>]>>"},
      {"Next in additional actions", "/AA<</O<</S/Named/N/NextPage/Next<</S/ImportData/F %F>>>>>>"},
      {"no Subtype", "/Annots[<</Type/Annot/Rect[0 0 9 9]/F 4/AF[%F]>>]"},
      {"Subtype as a string", "/Annots[<</Type/Annot/Subtype(FileAttachment)/Rect[0 0 9 9]/F 4/FS %F>>]"},
  };
  for (const CHolder& holder : kHolders) {
    for (const auto& [isNamed, claimsPart3] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
      Support::CPdfBuilder pdf;
      const std::string file = EmbeddedHtml(pdf, "held.html");
      const auto withFile = [&](std::string_view entries) { return WithFile(entries, file); };
      pdf.AddPage("", "", withFile(holder.page));
      std::string catalog = withFile(holder.catalog);
      if (claimsPart3) catalog += "/Metadata " + pdf.Add(PDF::Test::MetadataStream(ePDFA3b));
      if (isNamed) {
        const std::string names = "/Names<<", named = "/EmbeddedFiles<</Names[(held.html)" + file + "]>>";
        const size_t at = catalog.find(names);
        catalog = at == catalog.npos ? catalog + names + named + ">>" : catalog.insert(at + names.size(), named);
      }
      pdf.AddToCatalog(catalog);
      for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
        SCOPED_TRACE(std::string(holder.name) + (isNamed ? " named " : " ") + (claimsPart3 ? "claimed " : "") +
                     std::to_string(level));
        const CConversion conversion(pdf, level);
        const bool isKept = isNamed && level == ePDFA3b;
        EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'held.html'"), isKept ? 0U : 1U) << conversion.Log();
        EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, isKept ? 0 : ePDFConversionErrorEFRemoved);
        EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), isKept ? 1U : 0U);
      }
    }
  }
}

// Entries that the output leaves out without an event of their own take the files that they embed along: a file that
// nothing else names is reported as removed, also where the examination found it one to keep. They are the Ref of a
// form that stands for a page of another file, the OPI of a proxy and the Alternates of an image, the navigator and
// the folders of a collection, an optional content group that no content uses, the presentation steps of a page and
// the document's scripts, whose actions are followed by others, what a thumbnail does not keep and the catalog's
// permissions. So are resources that no content uses, which the copy leaves out of the resources that it writes anew,
// a PostScript XObject, and the appearances that the new AP of an annotation does not keep.
TEST(Attachments, ThatOnlyAnEntryLeftOutWithoutAWordEmbedsAreReportedAsRemoved) {
  struct CHolder {
    std::string_view name;
    // %F is the file specification, %G a group, %I an image and %A a form that list the file under AF, %N a form
    // that lists nothing; the X stream is /X.
    std::string_view content, x, page, catalog;
    bool opensAtPart1 = true;
  };
  constexpr std::string_view kImage =
      "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";
  const std::string alternates = std::string(kImage) + "/Alternates[<</Image %I>>]";
  const std::string unusedImage = std::string(kImage) + "/AF[%F]";
  const CHolder kHolders[] = {
      {"Ref", "/X Do", "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Ref<</F %F/Page 0>>"},
      {"OPI", "/X Do",
       "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/OPI<</2.0<</Type/OPI/Version 2.0/F %F/Inks/full_color>>>>"},
      {"Alternates", "q 9 0 0 9 0 0 cm /X Do Q", alternates},
      {"Navigator", "", "", "",
       "/Collection<</Type/Collection/View/D/Navigator<</Type/Navigator/Layout/D/Resources<</"
       "Names[(held.html)%F]>>>>>>",
       false},
      {"Folders", "", "", "", "/Collection<</Type/Collection/View/D/Folders<</Type/Folder/ID 0/Name(r)/AF[%F]>>>>",
       false},
      {"unused group", "", "", "", "/OCProperties<</OCGs[%G]/D<</Order[%G]>>>>"},
      {"groups without a default configuration", "", "", "", "/OCProperties<</OCGs[%G]>>"},
      {"PresSteps", "", "", "/PresSteps<</Type/NavNode/NA<</S/Launch/F %F>>>>"},
      {"JavaScript", "", "", "", "/Names<</JavaScript<</Names[(j)<</S/JavaScript/JS(x)/Next<</S/Launch/F %F>>>>]>>>>"},
      {"unused image", "", unusedImage},
      {"unused form", "", "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/AF[%F]"},
      {"image that a form does not use", "/X Do",
       "/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Resources<</XObject<</I %I>>>>"},
      {"thumbnail", "", "", "/Thumb %I"},
      {"permissions", "", "", "", "/Perms<</UR3<</Type/Sig/Filter/Adobe.PPKLite/AF[%F]>>>>"},
      {"down appearance", "", "", "/Annots[<</Type/Annot/Subtype/Square/Rect[0 0 9 9]/F 4/AP<</N %N/D %A>>>>]"},
      {"state not shown", "", "",
       "/Annots[<</Type/Annot/Subtype/Square/Rect[0 0 9 9]/F 4/AS/On/AP<</N<</On %N/Off %A>>>>>>]"},
  };
  for (const CHolder& holder : kHolders) {
    for (const auto& [isNamed, claimsPart3] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
      Support::CPdfBuilder pdf;
      const std::string file = EmbeddedHtml(pdf, "held.html");
      const std::string group = pdf.Add("<</Type/OCG/Name(L)/AF[" + file + "]>>");
      const std::string image = pdf.AddStream(std::string(kImage) + "/AF[" + file + "]", "\x80");
      const std::string formEntries = "/Type/XObject/Subtype/Form/BBox[0 0 9 9]";
      const std::string appearance = pdf.AddStream(formEntries + "/AF[" + file + "]", "0 0 9 9 re f");
      const std::string plain = pdf.AddStream(formEntries, "0 0 9 9 re f");
      const auto withAll = [&](std::string_view entries) {
        std::string text = WithFile(entries, file);
        for (const auto& [mark, reference] :
             {std::pair{"%G", group}, {"%I", image}, {"%A", appearance}, {"%N", plain}}) {
          for (size_t at; (at = text.find(mark)) != text.npos;) text.replace(at, 2, reference);
        }
        return text;
      };
      std::string resources;
      if (!holder.x.empty()) resources = "/XObject<</X " + pdf.AddStream(withAll(holder.x), "\x80") + ">>";
      pdf.AddPage(holder.content, resources, withAll(holder.page));
      std::string catalog = withAll(holder.catalog);
      if (claimsPart3) catalog += "/Metadata " + pdf.Add(PDF::Test::MetadataStream(ePDFA3b));
      pdf.AddToCatalog(isNamed ? WithNamedFile(catalog, file) : catalog);
      const std::string trace =
          std::string(holder.name) + (isNamed ? " named " : " ") + (claimsPart3 ? "claimed " : "");
      if (holder.opensAtPart1) {
        ExpectHeldFileRemovedUnlessNamed(pdf, trace, isNamed, {ePDFA1b, ePDFA2b, ePDFA3b});
      } else {
        ExpectHeldFileRemovedUnlessNamed(pdf, trace, isNamed, {ePDFA2b, ePDFA3b});
      }
    }
  }
}

// The resources of a Type 3 font are written anew with what its glyphs use, as those of a page are. A resource that
// one content leaves out and a later one uses keeps its files from PDF/A-3 on, without a report.
TEST(Attachments, OfAResourceAreReportedAsRemovedOnlyWhereNoContentUsesIt) {
  struct CCase {
    std::string_view name, content;
    bool isUsed;
  };
  constexpr CCase kCases[] = {
      {"Type 3 font", "BT /T3 9 Tf (a) Tj ET", false},
      {"drawn after a form that leaves it out", "/Fm Do q 9 0 0 9 0 0 cm /I Do Q", true},
  };
  for (const CCase& test : kCases) {
    Support::CPdfBuilder pdf;
    const std::string file = EmbeddedHtml(pdf, "held.html");
    const std::string image = pdf.AddStream(
        "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/AF[" + file + "]",
        "\x80");
    const std::string shared = pdf.Add("<</XObject<</I " + image + ">>>>");
    const std::string form =
        pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Resources " + shared, "0 0 9 9 re f");
    const std::string glyph = pdf.AddStream("", "0 0 d0 0 0 1 1 re f");
    const std::string font =
        pdf.Add("<</Type/Font/Subtype/Type3/FontBBox[0 0 1 1]/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</a " + glyph +
                ">>/Encoding<</Differences[97/a]>>/FirstChar 97/LastChar 97/Widths[1000]/Resources " + shared + ">>");
    pdf.AddPage(test.content,
                test.isUsed ? "/XObject<</Fm " + form + "/I " + image + ">>" : "/Font<</T3 " + font + ">>");
    for (const TPDFCompliance level : {ePDFA1b, ePDFA3b}) {
      SCOPED_TRACE(std::string(test.name) + " " + std::to_string(level));
      const CConversion conversion(pdf, level);
      const bool isKept = test.isUsed && level == ePDFA3b;
      EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'held.html'"), isKept ? 0U : 1U) << conversion.Log();
      EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), isKept ? 1U : 0U);
    }
  }
}

// A node of the EmbeddedFiles tree that has Kids is read through them alone, also where it has Names too, and where
// those Kids are no array: the files that those Names list are lost, and said to be.
TEST(Attachments, ThatANodeWithKidsAlsoNamesAreReportedAsRemoved) {
  for (const bool isArray : {true, false}) {
    Support::CPdfBuilder pdf = OnePage();
    const std::string leaf =
        pdf.Add("<</Limits[(b.html)(b.html)]/Names[(b.html)" + EmbeddedHtml(pdf, "b.html") + "]>>");
    pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a.html)" + EmbeddedHtml(pdf, "a.html") + "]/Kids" +
                     (isArray ? "[" + leaf + "]" : " 5") + ">>>>");
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(std::to_string(level) + (isArray ? " array" : " integer"));
      const CConversion conversion(pdf, level);
      EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, ePDFConversionErrorEFRemoved);
      EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'a.html'"), 1U) << conversion.Log();
      EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'b.html'"), level == ePDFA3b || !isArray ? 0U : 1U);
    }
  }
}

// A value of the EmbeddedFiles tree that is no file specification names no file: the output leaves it out rather than
// carry a value that no reader can take for a file, and the files beside it stay.
TEST(Attachments, ValuesOfTheTreeThatAreNoFileSpecificationsAreLeftOut) {
  for (const TPDFCompliance level : {ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(level);
    Support::CPdfBuilder pdf = OnePage();
    const std::string report = pdf.AddStream("/Type/EmbeddedFile/Subtype/application#2Fpdf", OnePage().Build());
    const std::string file = pdf.Add("<</Type/Filespec/F(r.pdf)/EF<</F " + report + ">>>>");
    pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(n)null(m)5(o)" + file + "(p)[1 2](r.pdf)(s.txt)]>>>>");
    const CConversion conversion(pdf, level);
    EXPECT_TRUE(conversion.Gave(Success)) << conversion.Log();
    const CObjectPtr names = conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"];
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(names[0].GetStringValue(), "o");
    EXPECT_TRUE(names[1]["EF"]["F"].IsStream());
    EXPECT_EQ(names[3].GetStringValue(), "s.txt");
  }
}

// A key of the EmbeddedFiles tree that is no string names its file nowhere that readers look, and the output's tree
// cannot hold it: the file is lost unless something else keeps it, and said to be.
TEST(Attachments, UnderAKeyOfTheTreeThatIsNoStringAreReportedAsRemoved) {
  for (const std::string key : {"/r.pdf", "5"}) {
    for (const bool isAssociated : {false, true}) {
      for (const TPDFCompliance level : {ePDFA2b, ePDFA3b}) {
        SCOPED_TRACE(key + (isAssociated ? " associated " : " ") + std::to_string(level));
        Support::CPdfBuilder pdf = OnePage();
        const std::string report = pdf.AddStream("/Type/EmbeddedFile/Subtype/application#2Fpdf", OnePage().Build());
        const std::string file = pdf.Add("<</Type/Filespec/F(r.pdf)/EF<</F " + report + ">>>>");
        pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[" + key + " " + file + "]>>>>" +
                         (isAssociated ? "/AF[" + file + "]" : ""));
        const CConversion conversion(pdf, level);
        const bool isKept = isAssociated && level == ePDFA3b;
        EXPECT_EQ(conversion.Gave(ConversionErrors), !isKept) << conversion.Log();
        EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'r.pdf'."), isKept ? 0U : 1U) << conversion.Log();
        EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, isKept ? 0 : ePDFConversionErrorEFRemoved);
      }
    }
  }
}

// An EF entry that is no stream holds no file: the output writes no file in its place, and says that there is none.
TEST(Attachments, ThatAreNoStreamsAreNotWrittenAsEmptyFiles) {
  for (const TPDFCompliance level : {ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(level);
    Support::CPdfBuilder pdf = OnePage();
    const std::string file = pdf.Add("<</Type/Filespec/F(ns.txt)/EF<</F(no stream)>>>>");
    pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(ns.txt)" + file + "]>>>>");
    const CConversion conversion(pdf, level);
    EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'ns.txt'"), 1U) << conversion.Log();
    EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), 0U);
  }
}

// An EF or RF entry that refers to an object that the file lacks refers to the null object (ISO 32000-1, 7.3.10), which
// embeds no file: nothing is lost, and nothing is said to be, where the conversion failed on the removal of a file.
// A file that stands beside it under another key is kept as ever.
TEST(Attachments, AReferenceToNoObjectAmongTheEmbeddedFilesIsNoLoss) {
  constexpr std::string_view kEntries[] = {"/EF<</F 999 0 R>>", "/EF<</F null>>", "/EF<</F %F/UF 999 0 R>>",
                                           "/EF<</F %F>>/RF<</F[(part)999 0 R]>>"};
  for (const std::string_view entries : kEntries) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(std::string(entries) + " " + std::to_string(level));
      Support::CPdfBuilder pdf = OnePage();
      const std::string stream = pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fplain", "x");
      const std::string file =
          pdf.Add("<</Type/Filespec/F(d.txt)/UF(d.txt)/AFRelationship/Data" + WithFile(entries, stream) + ">>");
      pdf.AddToCatalog("/AF[" + file + "]/Names<</EmbeddedFiles<</Names[(d.txt)" + file + "]>>>>");
      const CConversion conversion(pdf, level);
      const bool holdsFile = entries.find("%F") != entries.npos;
      EXPECT_EQ(conversion.Succeeded(), !holdsFile || level == ePDFA3b) << conversion.Log();
      EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file"), holdsFile && level != ePDFA3b ? 1U : 0U)
          << conversion.Log();
      EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), holdsFile && level == ePDFA3b ? 1U : 0U);
    }
  }
}

// A PostScript XObject gives way to an empty form, which keeps the files that it was associated with at PDF/A-3 (ISO
// 19005-3, 6.8; veraPDF 6.8-4): without them a file that the tree of embedded files holds was associated with nothing
// and the output failed its check, and one that only the XObject held was lost. Below PDF/A-3 the file is lost, and
// said to be.
TEST(Attachments, ThoseOfAPostScriptXObjectStayWithTheFormInItsPlace) {
  for (const bool isNamed : {true, false}) {
    Support::CPdfBuilder pdf;
    const std::string file = EmbeddedHtml(pdf, "held.html");
    const std::string xobject = pdf.AddStream("/Type/XObject/Subtype/PS/AF[" + file + "]", "0 0 moveto");
    pdf.AddPage("/X Do", "/XObject<</X " + xobject + ">>");
    if (isNamed) pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(held.html)" + file + "]>>>>");
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(std::to_string(isNamed) + " " + std::to_string(level));
      const CConversion conversion(pdf, level);
      const bool isKept = level == ePDFA3b;
      EXPECT_EQ(conversion.Succeeded(), isKept) << conversion.Log();
      EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'held.html'"), isKept ? 0U : 1U) << conversion.Log();
      const CObjectPtr form = conversion.Page()["Resources"]["XObject"]["X"];
      EXPECT_TRUE(form["Subtype"].EqualsName("Form"));
      EXPECT_EQ(form["AF"][0]["EF"]["F"].IsStream(), isKept) << SyntaxOf(form);
      EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), isKept ? 1U : 0U);
    }
  }
}

// A page with `pageEntries` and a structure tree of one element on it whose AF is `files`. No parent tree ties the
// element to the content, so the conversion leaves the structure out.
void AddStructureThatIsLeftOut(Support::CPdfBuilder& pdf, const std::string& pageEntries, const std::string& files,
                               const std::string& catalogEntries) {
  const std::string root = pdf.Reserve();
  const std::string page = pdf.AddPage("0 0 9 9 re f", "", pageEntries);
  const std::string element = pdf.Add("<</Type/StructElem/S/P/P " + root + "/Pg " + page + "/AF" + files + ">>");
  pdf.Set(root, "<</Type/StructTreeRoot/K[" + element + "]>>");
  pdf.AddToCatalog("/StructTreeRoot " + root + catalogEntries);
}

// A structure tree that no content is tied to is not copied; the files of its elements go with it, also from
// PDF/A-3, unless something else keeps them (here the page keeps one for PDF/A-3).
TEST(Attachments, OfAStructureThatIsRemovedAreReportedAsRemoved) {
  for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(level);
    Support::CPdfBuilder pdf;
    const std::string file = EmbeddedHtml(pdf, "element.html"), named = EmbeddedHtml(pdf, "named.html");
    AddStructureThatIsLeftOut(pdf, "/AF[" + named + "]", "[" + file + " " + named + "]",
                              "/Names<</EmbeddedFiles<</Names[(named.html)" + named + "]>>>>");
    const CConversion conversion(pdf, level);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, ePDFConversionErrorEFRemoved);
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'element.html'."), 1U) << conversion.Log();
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'named.html'"), level == ePDFA3b ? 0U : 1U);
  }
}

// A file that the tree of embedded files keeps and that only an element of a structure left out associated goes with
// the document, where it was kept associated with nothing and the output failed its check (ISO 19005-3, 6.8; veraPDF
// 6.8-4), as a document put together from tagged ones has it. One that the element's page lists stays with the page.
TEST(Attachments, ThatOnlyAStructureThatIsRemovedAssociatesGoWithTheDocument) {
  Support::CPdfBuilder pdf;
  const std::string file = EmbeddedHtml(pdf, "element.html"), paged = EmbeddedHtml(pdf, "paged.html");
  AddStructureThatIsLeftOut(pdf, "/StructParents 0/AF[" + paged + "]", "[" + file + " " + paged + "]",
                            "/MarkInfo<</Marked true>>/Names<</EmbeddedFiles<</Names[(element.html)" + file +
                                "(paged.html)" + paged + "]>>>>");
  const CConversion conversion(pdf, ePDFA3b);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_TRUE(conversion.Logged("Remove logical structure information.")) << conversion.Log();
  const CObjectPtr kept = conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"];
  ASSERT_EQ(kept.GetSize(), 4);
  const CObjectPtr documentFiles = conversion.Catalog()["AF"];
  EXPECT_EQ(std::ranges::count(documentFiles.Elements(), kept[1]), 1) << SyntaxOf(documentFiles);
  EXPECT_EQ(std::ranges::count(documentFiles.Elements(), kept[3]), 0) << SyntaxOf(documentFiles);
  EXPECT_EQ(std::ranges::count(conversion.Page()["AF"].Elements(), kept[3]), 1);
}

// The element may list its files in an array of its own or give a single file specification in the place of the list;
// either way the file goes with the document (ISO 19005-3, 6.8; veraPDF 6.8-4), where a single one was associated with
// nothing.
TEST(Attachments, ThatARemovedStructureAssociatesAloneOrThroughAnIndirectListGoWithTheDocument) {
  for (const bool isSingle : {true, false}) {
    Support::CPdfBuilder pdf;
    const std::string file = EmbeddedHtml(pdf, "element.html");
    AddStructureThatIsLeftOut(
        pdf, "/StructParents 0", " " + (isSingle ? file : pdf.Add("[" + file + "]")),
        "/MarkInfo<</Marked true>>/Names<</EmbeddedFiles<</Names[(element.html)" + file + "]>>>>");
    const CConversion conversion(pdf, ePDFA3b);
    EXPECT_TRUE(conversion.Succeeded()) << isSingle << conversion.Log();
    EXPECT_TRUE(conversion.Logged("Remove logical structure information.")) << isSingle;
    const CObjectPtr kept = conversion.Catalog()["Names"]["EmbeddedFiles"]["Names"][1];
    EXPECT_EQ(std::ranges::count(conversion.Catalog()["AF"].Elements(), kept), 1)
        << isSingle << SyntaxOf(conversion.Catalog()["AF"]);
  }
}

// A file specification that a removed element and a file attachment share goes with the document, also one of a file
// outside: the annotation keeps it, and the element's AF that would have associated it is gone, so it was associated
// with nothing and the output failed its check (ISO 19005-3, 6.8; veraPDF 6.8-4).
TEST(Attachments, ThatARemovedStructureSharesWithAnAnnotationGoWithTheDocument) {
  for (const bool embeds : {true, false}) {
    SCOPED_TRACE(embeds);
    Support::CPdfBuilder pdf;
    const std::string file = embeds ? EmbeddedHtml(pdf, "element.html")
                                    : pdf.Add("<</Type/Filespec/F(element.html)/AFRelationship/Supplement>>");
    AddStructureThatIsLeftOut(pdf, "/Annots[<</Type/Annot/Subtype/FileAttachment/Rect[0 0 9 9]/F 4/FS " + file + ">>]",
                              "[" + file + "]", "/MarkInfo<</Marked true>>");
    const CConversion conversion(pdf, ePDFA3b);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    const CObjectPtr kept = conversion.Page()["Annots"][0]["FS"];
    EXPECT_EQ(std::ranges::count(conversion.Catalog()["AF"].Elements(), kept), 1) << SyntaxOf(conversion.Catalog());
  }
}

// An indirect file specification of a file outside is associated with its page, and so is a direct one (ISO 19005-3,
// 6.8; veraPDF 6.8-4).
TEST(Attachments, FileSpecificationsWithoutEmbeddedFilesAreAssociatedToo) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("", "",
              "/Annots[<</Type/Annot/Subtype/FileAttachment/Rect[0 0 9 9]/F 4/FS<</Type/Filespec/F(a.txt)>>>>]");
  const CConversion conversion(pdf, ePDFA3b);
  EXPECT_TRUE(conversion.Succeeded());
  const CObjectPtr fileSpec = conversion.Page()["Annots"][0]["FS"];
  EXPECT_TRUE(fileSpec.IsIndirect());
  EXPECT_EQ(conversion.Page()["AF"][0], fileSpec);
}

// A file specification where no rule expects one, under a key of the writer's own or as the properties of marked
// content, is converted as one: copied as it stood, its file broke every part (veraPDF 6.1.11-1 at 1b, 6.8-5 at 2b,
// 6.8-3 and 6.8-4 at 3b). No analysis examined the file, so it is lost, and said to be.
TEST(Attachments, AFileSpecificationWhereNoRuleExpectsOneIsConvertedAsOne) {
  struct CPlace {
    std::string_view name, content, resources, page, catalog;
    bool isDirect = false;
  };
  constexpr CPlace kPlaces[] = {
      {"a key of the catalog", "", "", "", "/MyFiles %F"},
      {"a key of the page", "", "", "/MyFile %F", ""},
      {"written in place under a key of the page", "", "", "/MyFile %F", "", true},
      {"within a dictionary of its own", "", "", "/PieceInfo<</Mine<</Private<</Data %F>>>>>>", ""},
      {"properties of marked content", "/Mine /P BDC 0 0 9 9 re f EMC", "/Properties<</P %F>>", "", ""},
  };
  for (const CPlace& place : kPlaces) {
    Support::CPdfBuilder pdf;
    const std::string file = place.isDirect ? EmbeddedHtmlInPlace(pdf, "own.html") : EmbeddedHtml(pdf, "own.html");
    const auto withFile = [&](std::string_view entries) { return WithFile(entries, file); };
    pdf.AddPage(std::string(place.content), withFile(place.resources), withFile(place.page));
    pdf.AddToCatalog(withFile(place.catalog));
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(std::string(place.name) + " " + std::to_string(level));
      const CConversion conversion(pdf, level);
      EXPECT_TRUE(conversion.Gave(ConversionErrors));
      EXPECT_EQ(conversion.Categories() & ePDFConversionErrorEFRemoved, ePDFConversionErrorEFRemoved);
      EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file 'own.html'."), 1U) << conversion.Log();
      EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), 0U);
    }
  }
}

// What embeds no file under a key of the writer's own stays as it is: a dictionary whose EF is of another kind, or that
// has an F alone, is no file specification, and one that names a file outside keeps its name.
TEST(Attachments, WhatEmbedsNoFileUnderAKeyOfTheWritersOwnKeepsItsEntries) {
  struct CCase {
    std::string_view dictionary, key;
    std::u16string_view text;
  };
  constexpr CCase kCases[] = {
      {"<</EF 5/Val(kept)>>", "Val", u"kept"},
      {"<</F(kept)/Count 3>>", "F", u"kept"},
      {"<</Type/Filespec/F(other.pdf)>>", "F", u"other.pdf"},
  };
  for (const CCase& test : kCases) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA3b}) {
      SCOPED_TRACE(std::string(test.dictionary) + " " + std::to_string(level));
      Support::CPdfBuilder pdf = OnePage();
      pdf.AddToCatalog("/MyData " + std::string(test.dictionary));
      const CConversion conversion(pdf, level);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      EXPECT_EQ(conversion.Catalog()["MyData"][test.key].GetText(), test.text);
    }
  }
}

// Where a key of the writer's own meets a file specification before the tree of files does, the file is kept and is
// associated still (ISO 19005-3, 6.8), as where the tree met it first.
TEST(Attachments, AFileThatAKeyOfTheWritersOwnMeetsFirstIsAssociated) {
  for (const bool onPage : {false, true}) {
    SCOPED_TRACE(onPage ? "page" : "catalog");
    Support::CPdfBuilder pdf;
    const std::string file = EmbeddedHtml(pdf, "own.html");
    pdf.AddPage("", "", onPage ? "/AMine " + file : "");
    pdf.AddToCatalog((onPage ? "" : "/AMine " + file) + "/Names<</EmbeddedFiles<</Names[(own.html)" + file + "]>>>>");
    const CConversion conversion(pdf, ePDFA3b);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    const CObjectPtr files = (onPage ? conversion.Page() : conversion.Catalog())["AF"];
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(Support::Text(files[0]["EF"]["F"].GetDecodedData().value()), "<p>own.html");
  }
}

// A file specification that names no file is left out with its files, whose loss is reported where nothing else told
// of it: for PDF/A-1, which examines no file, and for PDF/A-3, which had kept them. A number is no name.
TEST(Attachments, TheFilesOfASpecificationThatNamesNoFileAreReportedAsRemoved) {
  for (const std::string_view name : {"", "/F 5", "/F[(a.html)]/UF 7"}) {
    for (const TPDFCompliance level : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(level));
      Support::CPdfBuilder pdf = OnePage();
      const std::string stream = pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fhtml", "<p>");
      const std::string file = pdf.Add("<</Type/Filespec" + std::string(name) + "/EF<</F " + stream + ">>>>");
      pdf.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a.html)" + file + "]>>>>");
      const CConversion conversion(pdf, level);
      EXPECT_TRUE(conversion.Gave(ConversionErrors));
      EXPECT_EQ(conversion.Categories(), ePDFConversionErrorEFRemoved);
      EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file ''"), 1U) << conversion.Log();
      EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), 0U);
    }
  }
}

// A file specification that names its file in UF alone still names it: the file is kept, and F gets the same name.
TEST(Attachments, ASpecificationThatNamesItsFileInUFAloneKeepsIt) {
  Support::CPdfBuilder pdf = OnePage();
  const std::string stream = pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fhtml", "<p>");
  const std::string file = pdf.Add("<</Type/Filespec/UF(a.html)/AFRelationship/Data/EF<</UF " + stream + ">>>>");
  pdf.AddToCatalog("/AF[" + file + "]/Names<</EmbeddedFiles<</Names[(a.html)" + file + "]>>>>");
  const CConversion conversion(pdf, ePDFA3b);
  EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
  EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file"), 0U) << conversion.Log();
  const CObjectPtr files = conversion.Catalog()["AF"];
  ASSERT_EQ(files.GetSize(), 1);
  EXPECT_EQ(files[0]["F"].GetText(), u"a.html");
  EXPECT_EQ(files[0]["UF"].GetText(), u"a.html");
  EXPECT_EQ(Support::Text(files[0]["EF"]["UF"].GetDecodedData().value()), "<p>");
}

// A file that a file specification naming no file shares with one that names it is kept through the latter, and its
// loss is not reported, whichever of the two the copy meets first.
TEST(Attachments, AFileThatANamelessSpecificationSharesIsKeptWithoutAReport) {
  for (const bool isNamelessFirst : {false, true}) {
    SCOPED_TRACE(isNamelessFirst ? "nameless first" : "named first");
    Support::CPdfBuilder pdf = OnePage();
    const std::string stream = pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fhtml", "<p>");
    const std::string named = pdf.Add("<</Type/Filespec/F(a.html)/AFRelationship/Data/EF<</F " + stream + ">>>>");
    const std::string nameless = pdf.Add("<</Type/Filespec/EF<</F " + stream + ">>>>");
    const std::string first = isNamelessFirst ? nameless : named, second = isNamelessFirst ? named : nameless;
    pdf.AddToCatalog("/AF[" + named + "]/Names<</EmbeddedFiles<</Names[(a.html)" + first + "(b.html)" + second +
                     "]>>>>");
    const CConversion conversion(pdf, ePDFA3b);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file"), 0U) << conversion.Log();
    const CObjectPtr files = conversion.Catalog()["AF"];
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(Support::Text(files[0]["EF"]["F"].GetDecodedData().value()), "<p>");
  }
}

// The page's own AF joins the files that its annotations associated with it, which would otherwise be associated with
// nothing (ISO 19005-3, 6.8).
TEST(Attachments, APagesOwnAssociatedFilesJoinThoseOfItsAnnotations) {
  Support::CPdfBuilder pdf;
  const std::string own = pdf.Add("<</Type/Filespec/F(own.txt)/AFRelationship/Data>>");
  pdf.AddPage("", "",
              "/Annots[<</Type/Annot/Subtype/FileAttachment/Rect[0 0 9 9]/F 4/FS<</Type/Filespec/F(a.txt)>>>>]/AF[" +
                  own + "]");
  const CConversion conversion(pdf, ePDFA3b);
  EXPECT_TRUE(conversion.Succeeded());
  std::u16string names;
  for (const CObjectPtr& file : conversion.Page()["AF"].Elements()) names += file["F"].GetText() + u' ';
  EXPECT_EQ(names, u"a.txt own.txt ");
}

// AF is an array (ISO 32000-2, 14.13): a file specification given alone is written as one, so that the file stays
// associated with the page.
TEST(Attachments, AFileGivenAloneAsAFIsWrittenInAnArray) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("", "", "/AF<</Type/Filespec/F(own.txt)/AFRelationship/Data>>");
  const CConversion conversion(pdf, ePDFA3b);
  EXPECT_TRUE(conversion.Succeeded());
  const CObjectPtr files = conversion.Page()["AF"];
  ASSERT_TRUE(files.IsArray());
  ASSERT_EQ(files.GetSize(), 1);
  EXPECT_EQ(files[0]["F"].GetText(), u"own.txt");
}

const std::string kInvoice =
    "<CrossIndustryInvoice xmlns='urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100'"
    " xmlns:r='urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100'>"
    "<ExchangedDocumentContext><r:GuidelineSpecifiedDocumentContextParameter><r:ID>urn:cen.eu:en16931:2017</r:ID>"
    "</r:GuidelineSpecifiedDocumentContextParameter></ExchangedDocumentContext></CrossIndustryInvoice>";

void AddInvoice(CConverter& converter) {
  converter.GetAttachments().SetInvoice(ePDFInvoiceFacturX, CEmbeddedFile::CreateFromStream(StreamOf(kInvoice)), {});
}

// A file that an AF entry gives alone, not in an array, is examined and kept as one of an array, rather than lost for
// want of an examination; an element of an AF array that is no file specification, such as a number, is left out, as
// copied it failed the analysis of the output.
TEST(Attachments, AnAFEntryKeepsAFileGivenAloneAndLeavesOutWhatIsNoFile) {
  struct CCase {
    std::string_view name, files;
  };
  constexpr CCase kCases[] = {{"alone", "%F"}, {"among others", "[5 %F null/Name]"}};
  for (const CCase& test : kCases) {
    for (const bool onPage : {false, true}) {
      SCOPED_TRACE(std::string(test.name) + (onPage ? " on the page" : " in the catalog"));
      Support::CPdfBuilder pdf;
      const std::string entry = "/AF " + WithFile(test.files, EmbeddedHtml(pdf, "alone.html"));
      pdf.AddPage("", "", onPage ? entry : "");
      pdf.AddToCatalog(onPage ? "" : entry);
      const CConversion conversion(pdf, ePDFA3b);
      EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
      const CObjectPtr files = (onPage ? conversion.Page() : conversion.Catalog())["AF"];
      ASSERT_TRUE(files.IsArray());
      ASSERT_EQ(files.GetSize(), 1);
      EXPECT_EQ(files[0]["F"].GetText(), u"alone.html");
      EXPECT_EQ(Support::Text(files[0]["EF"]["F"].GetDecodedData().value()), "<p>alone.html");
    }
  }
}

// So does an annotation, a form, a structure element or marked content; copied as it stood, the file specification was
// associated with nothing (veraPDF 6.8-4), or the file was lost for want of an examination.
TEST(Attachments, AFileThatAnyHolderGivesAloneUnderAFIsWrittenInAnArray) {
  for (const std::string_view place : {"annotation", "form", "element", "content"}) {
    SCOPED_TRACE(place);
    Support::CPdfBuilder pdf;
    const std::string entry = "/AF " + EmbeddedHtml(pdf, "alone.html");
    if (place == "annotation")
      pdf.AddPage("", "", "/Annots[<</Type/Annot/Subtype/Square/Rect[0 0 9 9]/F 4" + entry + ">>]");
    if (place == "form") {
      const std::string form = pdf.AddStream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]" + entry, "0 0 9 9 re f");
      pdf.AddPage("/X Do", "/XObject<</X " + form + ">>");
    }
    if (place == "content") pdf.AddPage("/AF /P BDC 0 0 9 9 re f EMC", "/Properties<</P " + entry.substr(4) + ">>");
    if (place == "element") {
      const std::string root = pdf.Reserve();
      const std::string page = pdf.AddPage("/P<</MCID 0>>BDC 0 0 9 9 re f EMC", "", "/StructParents 0");
      const std::string element = pdf.Add("<</Type/StructElem/S/P/K 0/P " + root + "/Pg " + page + entry + ">>");
      pdf.Set(root, "<</Type/StructTreeRoot/K[" + element + "]/ParentTree<</Nums[0[" + element + "]]>>>>");
      pdf.AddToCatalog("/MarkInfo<</Marked true>>/StructTreeRoot " + root);
    }
    const CConversion conversion(pdf, ePDFA3b);
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    const CObjectPtr resources = conversion.Page()["Resources"];
    const CObjectPtr files = place == "annotation" ? conversion.Page()["Annots"][0]["AF"]
                             : place == "form"     ? resources["XObject"]["X"]["AF"]
                             : place == "content"  ? resources["Properties"]["P"]
                                                   : conversion.Catalog()["StructTreeRoot"]["K"][0]["AF"];
    ASSERT_TRUE(files.IsArray());
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(Support::Text(files[0]["EF"]["F"].GetDecodedData().value()), "<p>alone.html");
  }
}

TEST(Attachments, ANewInvoiceReplacesTheOld) {
  const std::string& invoice = kInvoice;
  const auto addInvoice = AddInvoice;
  const std::string input = WithFiles({{"factur-x.xml", "old"}, {"zugferd-invoice.xml", "other"}});

  const CConversion conversion(input, ePDFA3b, addInvoice);
  EXPECT_TRUE(conversion.Gave(ConversionErrors));
  EXPECT_TRUE(conversion.Logged("'factur-x.xml' because it cannot be copied: Potential conflicts"));
  EXPECT_EQ(Detach(conversion.Bytes()), (TFiles{{"factur-x.xml", invoice}, {"zugferd-invoice.xml", "other"}}));

  const CConversion refused(input, ePDFA2b, addInvoice);
  EXPECT_TRUE(refused.Gave(Aborted));
  EXPECT_TRUE(refused.Logged("* Abort conversion: Failed to add invoice file: "));
}

// An invoice that a part without its file takes out of the document is announced no more by the metadata, which would
// otherwise claim a file that readers look for by its name and do not find; kept, it stays announced.
TEST(Attachments, TheMetadataAnnouncesNoInvoiceThatTheConversionRemoved) {
  const CConversion invoiced(WithFiles({}), ePDFA3b, AddInvoice);
  ASSERT_TRUE(invoiced.Succeeded()) << invoiced.Log();
  const auto announcement = [](const CConversion& conversion) {
    const std::optional<std::vector<uint8_t>> xmp = conversion.Catalog()["Metadata"].GetDecodedData();
    const std::string text = xmp ? Support::Text(*xmp) : "";
    std::string found;
    for (const std::string_view property : {"DocumentType", "DocumentFileName", "Version", "ConformanceLevel"}) {
      const size_t at = text.find("<fx:" + std::string(property) + ">");
      if (at != std::string::npos) found += text.substr(at, text.find('<', at + 1) - at) + ";";
    }
    return found;
  };
  EXPECT_EQ(
      announcement(invoiced),
      "<fx:DocumentType>INVOICE;<fx:DocumentFileName>factur-x.xml;<fx:Version>1.0;<fx:ConformanceLevel>EN 16931;");
  for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b}) {
    SCOPED_TRACE(static_cast<int>(target));
    const CConversion conversion(invoiced.Bytes(), target,
                                 [](CConverter& converter) { converter.GetSettings().convertAlways = true; });
    EXPECT_EQ(Detach(conversion.Bytes()).empty(), target != ePDFA3b) << conversion.Log();
    EXPECT_EQ(announcement(conversion), target == ePDFA3b ? announcement(invoiced) : "") << conversion.Log();
  }
}

// So is the invoice of every family that an input's metadata announces, from the release candidate of ZUGFeRD on,
// where the file goes: its announcement would claim a file that the output does not hold.
TEST(Attachments, TheMetadataAnnouncesNoInvoiceOfAnyFamilyThatTheConversionRemoved) {
  for (const std::string ns : {"urn:ferd:pdfa:invoice:rc#", "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#",
                               "urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#"}) {
    // The input describes the schema itself, as PDF/A asks, so that its properties are valid at every level.
    std::string properties;
    for (const std::string_view property : {"DocumentType", "DocumentFileName", "Version", "ConformanceLevel"}) {
      properties += "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>" + std::string(property) +
                    "</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>"
                    "external</pdfaProperty:category><pdfaProperty:description>x</pdfaProperty:description></rdf:li>";
    }
    Support::CPdfBuilder pdf = OnePage();
    pdf.AddToCatalog(
        "/Metadata " +
        pdf.AddStream(
            "/Type/Metadata/Subtype/XML",
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
            " xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
            " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
            " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'><pdfaExtension:schemas><rdf:Bag>"
            "<rdf:li rdf:parseType='Resource'><pdfaSchema:schema>Invoice</pdfaSchema:schema><pdfaSchema:namespaceURI>" +
                ns +
                "</pdfaSchema:namespaceURI><pdfaSchema:prefix>zf</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>" +
                properties +
                "</rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>"
                "<rdf:Description rdf:about='' xmlns:zf='" +
                ns +
                "'><zf:DocumentType>INVOICE</zf:DocumentType><zf:DocumentFileName>invoice.xml</zf:DocumentFileName>"
                "<zf:Version>1.0</zf:Version><zf:ConformanceLevel>BASIC</zf:ConformanceLevel></rdf:Description>"
                "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>") +
        "/Names<</EmbeddedFiles<</Names[(invoice.xml)" +
        pdf.Add("<</Type/Filespec/F(invoice.xml)/UF(invoice.xml)/AFRelationship/Alternative/EF<</F " +
                pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fxml", kInvoice) + ">>>>") +
        "]>>>>");
    for (const TPDFCompliance target : {ePDFA1b, ePDFA2b, ePDFA3b}) {
      SCOPED_TRACE(ns + (target == ePDFA1b ? " at 1b" : target == ePDFA2b ? " at 2b" : " at 3b"));
      const CConversion conversion(pdf.Build(), target);
      const std::optional<std::vector<uint8_t>> xmp = conversion.Catalog()["Metadata"].GetDecodedData();
      ASSERT_TRUE(xmp.has_value()) << conversion.Log();
      EXPECT_EQ(Detach(conversion.Bytes()).count("invoice.xml"), target == ePDFA3b ? 1u : 0u) << conversion.Log();
      EXPECT_EQ(Support::Text(*xmp).find(":DocumentFileName>invoice.xml<") != std::string::npos, target == ePDFA3b)
          << Support::Text(*xmp);
    }
  }
}

// The invoice is embedded as given, so a warning of the XML parser about it, such as a namespace that is no URI or a
// prefix that nothing declares, is no loss of metadata and no XMPRemoved. An invoice that cannot be read at all is
// refused with the parser's reason.
TEST(Attachments, WhatTheParserOnlyWarnsAboutInAnInvoiceIsNoLoss) {
  const std::string input = WithFiles({});
  for (const std::string_view warned : {" xmlns:q='http://a b/'>", "><q:x/>"}) {
    SCOPED_TRACE(warned);
    std::string invoice = kInvoice;
    invoice.replace(invoice.find('>'), 1, warned);
    const CConversion conversion(input, ePDFA3b, [&](CConverter& converter) {
      converter.GetAttachments().SetInvoice(ePDFInvoiceFacturX, CEmbeddedFile::CreateFromStream(StreamOf(invoice)), {});
    });
    EXPECT_TRUE(conversion.Succeeded()) << conversion.Log();
    EXPECT_EQ(conversion.Categories(), 0U);
    EXPECT_EQ(Detach(conversion.Bytes()), (TFiles{{"factur-x.xml", invoice}}));
  }

  const std::string damaged = kInvoice.substr(0, kInvoice.size() / 2);
  const CConversion refused(input, ePDFA3b, [&](CConverter& converter) {
    converter.GetAttachments().SetInvoice(ePDFInvoiceFacturX, CEmbeddedFile::CreateFromStream(StreamOf(damaged)), {});
  });
  EXPECT_TRUE(refused.Gave(Aborted));
  EXPECT_TRUE(refused.Logged("XML line 1:")) << refused.Log();
  EXPECT_TRUE(refused.Logged("Failed to add invoice file: The XML is not a valid invoice."));
}

// A file attachment whose file specification names no file attaches nothing once the copy has left that out, and
// ISO 32000-1, table 184 wants one: it becomes a stamp, as where the file is not kept, also for PDF/A-3.
TEST(Attachments, AFileAttachmentWhoseSpecificationNamesNoFileBecomesAStamp) {
  for (const bool isDirect : {false, true}) {
    SCOPED_TRACE(isDirect ? "direct" : "indirect");
    Support::CPdfBuilder pdf;
    const std::string fileSpec =
        "<</Type/Filespec/EF<</F " + pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fhtml", "<p>") + ">>>>";
    const std::string file = isDirect ? fileSpec : pdf.Add(fileSpec);
    pdf.AddPage("", "", "/Annots[<</Type/Annot/Subtype/FileAttachment/Rect[0 0 9 9]/F 4/FS " + file + ">>]");
    const CConversion conversion(pdf, ePDFA3b);
    EXPECT_TRUE(conversion.Gave(ConversionErrors)) << conversion.Log();
    EXPECT_EQ(conversion.Categories(), ePDFConversionErrorEFRemoved);
    EXPECT_TRUE(conversion.Logged("Convert file attachment annotation for '' to stamp."));
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file ''"), 1U) << conversion.Log();
    EXPECT_EQ(conversion.Page()["Annots"][0]["Subtype"].GetName(), "Stamp");
    EXPECT_EQ(CountOf(conversion.Bytes(), kEmbeddedFileStream), 0U);
  }
}

// A file attachment whose file the output does not keep becomes a stamp, and its file specification is not left
// in the output where nothing refers to it: ISO 19005-3, 6.8 wants every file specification associated (veraPDF 6.8-4).
TEST(Attachments, AStampMadeOfAFileAttachmentLeavesNoSpecificationOfItsFileBehind) {
  struct CCase {
    std::string_view name;
    TPDFCompliance level;
    void (*prepare)(CConverter&);
  };
  constexpr CCase kCases[] = {
      {"factur-x.xml", ePDFA3b, AddInvoice},  // The new invoice takes the place of the old.
      {"photo.txt", ePDFA2b, nullptr},        // Only a PDF can be embedded.
  };
  for (const CCase& test : kCases) {
    SCOPED_TRACE(test.name);
    Support::CPdfBuilder pdf;
    const std::string name(test.name);
    const std::string file =
        pdf.Add("<</Type/Filespec/F(" + name + ")/UF(" + name + ")/Desc(the old one)/AFRelationship/Data/EF<</F " +
                pdf.AddStream("/Type/EmbeddedFile/Subtype/text#2Fxml", "<old/>") + ">>>>");
    pdf.AddPage("", "",
                "/Annots[<</Type/Annot/Subtype/FileAttachment/Rect[0 0 9 9]/F 4/FS " + file + "/AF[" + file + "]>>]");
    const CConversion conversion(pdf, test.level, test.prepare);
    EXPECT_TRUE(conversion.Gave(ConversionErrors));
    EXPECT_EQ(conversion.Categories(), ePDFConversionErrorEFRemoved);
    EXPECT_TRUE(conversion.Logged("Convert file attachment annotation for '" + name + "' to stamp."));
    EXPECT_EQ(CountOf(conversion.Log(), "Remove embedded file '" + name + "'"), 1U) << conversion.Log();
    EXPECT_EQ(conversion.Page()["Annots"][0]["Subtype"].GetName(), "Stamp");
    const Support::CTempDir dir;
    const std::string objects =
        Support::OutputOf("qpdf --json=2 --json-stream-data=none " + dir.Write("out.pdf", conversion.Bytes()));
    EXPECT_THAT(objects, Not(HasSubstr("the old one")));
  }
}

}  // namespace
}  // namespace PDF
