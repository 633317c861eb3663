// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <tuple>

#include "base/format.h"
#include "base/trace_capture.h"
#include "open_file.h"
#include "pdf/objects/file/xref_table.h"
#include "support/command.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace PDF {
namespace {

using namespace std::literals;
using namespace Support;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Conforms to the syntax rules of PDF/A, with offsets that follow the bodies whatever they are.
std::string Assemble(const std::vector<std::string>& objects, std::string_view trailer = "") {
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::string table = ZEB::FormatA("xref\n0 %d\n0000000000 65535 f \n", objects.size() + 1);
  for (const std::string& object : objects) {
    table += ZEB::FormatA("%010d 00000 n \n", pdf.size());
    pdf += object;
  }
  return pdf + table +
         ZEB::FormatA("trailer\n<</Size %d/Root 1 0 R%s>>\nstartxref\n%d\n%%%%EOF\n", objects.size() + 1, trailer,
                      pdf.size());
}

const std::string kCatalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R>>\nendobj\n";
const std::string kStream = "2 0 obj\n<</Length 5>>\nstream\nHello\nendstream\nendobj\n";

// A file with a cross-reference stream. Each entry is a type, a second and a third field of one byte each.
std::string WithXRefStream(const std::string& body, std::string_view entries, std::string_view data) {
  return body + "9 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Root 1 0 R"s.append(entries), data) +
         "\nendobj\nstartxref\n" + std::to_string(body.size()) + "\n%%EOF\n";
}

// The data given, then object 3: an object stream whose index gives where each of its members begins.
std::string WithObjectStream(const std::string& start, const std::string& index, const std::string& members,
                             int count) {
  return start + "3 0 obj\n" +
         CPdfBuilder::Stream(ZEB::FormatA("/Type/ObjStm/N %d/First %d", count, index.size()), index + members) +
         "\nendobj\n";
}

TEST(Reading, ASoundFileReportsNothing) {
  CInput input("junk\n" + Assemble({kCatalog, kStream}, "/ID[(a)(b)]"), ePDFA1b);
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_THAT(input.errors.Codes(), IsEmpty());
  EXPECT_EQ(input.file.GetHeader().offset, 5);
  EXPECT_TRUE(input.file.GetHeader().hasBinaryComment);
  EXPECT_EQ(input.file.GetRevisionEnd(0), input.stream->GetLength());
  EXPECT_EQ(input.file.GetStoredFileID()[1], "b");
  EXPECT_EQ(input.file.GetFileID()[1].size(), 16u);
}

TEST(Reading, ReportsEachFlawOfAnObjectAndReadsOn) {
  struct Flaw {
    std::string_view sound, flawed;
    Codes codes;
    std::string_view data = "Hello";
  };
  const Flaw kFlaws[] = {
      {"2 0", "2  0", {PDF_W_NUMSPACEGEN}},
      {"0 obj", "0  obj", {PDF_W_GENSPACEOBJ}},
      {"0 obj", "0\t\nobj", {PDF_W_GENSPACEOBJ}},
      {"obj\n<<", "obj<<", {PDF_W_OBJEOL}},
      {"2 0", " 2 0", {PDF_W_XREFOFF, PDF_W_EOLOBJNUM}},
      {"2 0", "\n2 0", {SVAL_W_XREFOFF}},
      {"2 0", "\r\n2 0", {SVAL_W_XREFOFF}},
      {"2 0", "\n\n2 0", {PDF_W_XREFOFF}},
      {"stream\nH", "stream\rH", {PDF_W_STREAMEOL}},
      {"stream\nH", "streamH", {PDF_W_STREAMEOL}},
      {"o\nend", "oend", {PDF_W_EOLENDSTREAM}},
      // The Length counts everything before the single end-of-line that endstream follows.
      {"o\nend", "o\n\nend", {PDF_W_EOLENDSTREAM}},
      {"o\nend", "o \nend", {PDF_W_EOLENDSTREAM}},
      {"o\nend", "o\n%c\nend", {PDF_W_EOLENDSTREAM}},
      {"\nendobj\n", " endobj ", {PDF_W_EOLENDOBJ, PDF_W_ENDOBJEOL}},
      // A comment counts as white space of its own and takes its end-of-line with it.
      {"2 0", "2%c\n0", {PDF_W_NUMSPACEGEN}},
      {"0 obj", "0 %c\nobj", {PDF_W_GENSPACEOBJ}},
      {"\nendobj", "%c\nendobj", {PDF_W_EOLENDOBJ}},
      {"\nendobj", "\n %c\nendobj", {PDF_W_EOLENDOBJ}},
      {"5>>", "5/F(file)>>", {PDF_W_EXTSTM}},
      {"endobj", "", {PDF_E_ENDOBJ}},
      {"Length 5", "Length 2", {PDF_E_LENGTH, PDF_W_EOLENDSTREAM}, "Hello\n"},
      {"Length 5", "Length -7", {PDF_E_LENGTH, PDF_W_EOLENDSTREAM}, "Hello\n"},
      {"Length 5", "Length 9223372036854775800", {PDF_E_LENGTH, PDF_W_EOLENDSTREAM}, "Hello\n"},
      {"Length 5", "Length 2 0 R", {PDF_E_LENGTH, PDF_W_EOLENDSTREAM}, "Hello\n"},
      {"endstream", "", {PDF_E_ENDSTREAM}},
      {"2 0", "7 0", {PDF_E_IDENTITY}, "<not readable>"},
      {"2 0", "2 1", {PDF_E_IDENTITY}},
  };
  for (const Flaw& flaw : kFlaws) {
    CInput input(Assemble({kCatalog, Replaced(kStream, flaw.sound, flaw.flawed)}), ePDFA1b);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), flaw.data) << flaw.flawed;
    EXPECT_EQ(input.errors.Codes(), flaw.codes) << flaw.flawed;
    EXPECT_EQ(input.errors.Errors().at(0)->FindProperty("Object No.")->GetValue(), 2);
  }
}

// ISO 19005-1, 6.1.8, asks for "a single white-space character" between the numbers and obj, which may be any of them.
// A comment takes its end-of-line with it, so the end-of-line before endobj may stand before the comment.
TEST(Reading, ASeparatorIsAnyOneWhiteSpaceAndAnEndOfLineMayPrecedeAComment) {
  const std::pair<std::string_view, std::string_view> kSound[] = {
      {"2 0", "2\t0"},
      {"0 obj", "0\nobj"},
      {"0 obj", "0\robj"},
      {"0 obj", "0\fobj"},
      {"\nendobj", "\n%c\nendobj"},
      {"\nendobj", "\n%c\r\nendobj"},
      {"\nendobj", "\n%c\n%d\rendobj"},
      {"\nendobj", "\n%c\n\nendobj"},
  };
  for (const auto& [sound, variant] : kSound) {
    const CInput input(Assemble({kCatalog, Replaced(kStream, sound, variant)}), ePDFA1b);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello") << variant;
    EXPECT_THAT(input.errors.Codes(), IsEmpty()) << variant;
  }
}

// Data that end in an end-of-line of their own, counted by the Length, leave the one end-of-line before endstream.
TEST(Reading, DataEndingInAnEndOfLineNeedOnlyTheOneBeforeEndstream) {
  const struct {
    std::string_view stream, data;
  } cases[] = {
      {"<</Length 6>>\nstream\nHello\n\nendstream", "Hello\n"},
      {"<</Length 6>>\nstream\nHello\r\nendstream", "Hello\r"},
      {"<</Length 5>>\nstream\nHello\r\nendstream", "Hello"},
      {"<</Length 7>>\nstream\nHello\r\n\rendstream", "Hello\r\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.stream);
    const CInput input(Assemble({kCatalog, "2 0 obj\n" + std::string(test.stream) + "\nendobj\n"}), ePDFA2b);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), test.data);
    EXPECT_THAT(input.errors.Codes(), IsEmpty());
  }
}

// Nothing between obj and endobj is no value, which PDF/A does not allow; the keyword null is one. Both read as an
// empty object, and the object after them as it stands.
TEST(Reading, AnObjectWithoutAValueIsCorruptForPdfA) {
  const std::string catalog = Replaced(kCatalog, "/Data 2 0 R", "/Data 2 0 R/Next 3 0 R");
  const std::string next = "3 0 obj\n<</A 1>>\nendobj\n";
  const struct {
    std::string_view body;
    TPDFCompliance compliance;
    Codes codes;
  } cases[] = {
      {"", ePDFA1b, {PDF_I_NULL, PDF_W_CORRUPT}},
      {"", ePDFA2b, {PDF_I_NULL, PDF_W_CORRUPT}},
      {" ", ePDFA2b, {PDF_I_NULL, PDF_W_CORRUPT}},
      {"", ePDFUnk, {PDF_I_NULL}},
      {"null", ePDFA2b, {PDF_I_NULL}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.body) + " " + std::to_string(test.compliance));
    const CInput input(Assemble({catalog, "2 0 obj\n" + std::string(test.body) + "\nendobj\n", next}), test.compliance);
    EXPECT_TRUE(input.file.GetRoot()["Data"].IsNull());
    EXPECT_EQ(input.file.GetRoot()["Next"]["A"].GetIntegerValue(), 1);
    EXPECT_EQ(input.errors.Codes(), test.codes);
  }
}

// Where only endstream is missing, the Length that reaches the endobj is the stream's, rather than the distance to the
// endstream of the next stream, which would take in the objects between.
TEST(Reading, AStreamWithoutEndstreamKeepsTheLengthThatReachesItsEndobj) {
  const std::string next = "3 0 obj\n<</Length 5>>\nstream\nWorld\nendstream\nendobj\n";
  for (const std::string_view lost : {"endstream\n", "endstream\nendobj\n"}) {
    SCOPED_TRACE(lost);
    const CInput input(Assemble({kCatalog, Replaced(kStream, lost, ""), next}));
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_EQ(input.errors.Codes(), Codes{PDF_E_ENDSTREAM});
  }
}

// Where the Length is wrong as well, the search for endstream stops at the endobj of the stream's own object, and so
// does the data where no endstream follows at all.
TEST(Reading, AStreamWithoutEndstreamOrItsLengthEndsAtItsEndobj) {
  const std::string stream = "3 0 obj\n<</Length 5>>\nstream\nWorld\nendstream\nendobj\n";
  const std::pair<std::string_view, std::string> cases[] = {
      {"Length 2", stream},     {"Length 7", stream}, {"Length 30", stream},
      {"Length 3 0 R", stream}, {"Length 2", ""},     {"Length 7", ""},
  };
  for (const auto& [length, next] : cases) {
    SCOPED_TRACE(std::string(length) + " " + next);
    const CInput input(Assemble({kCatalog, Replaced(Replaced(kStream, "endstream\n", ""), "Length 5", length), next}));
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello\n");
    EXPECT_EQ(input.file.GetRoot()["Data"]["Length"].GetIntegerValue(), 6);
    EXPECT_EQ(input.errors.Codes(), (Codes{PDF_E_LENGTH, PDF_E_ENDSTREAM}));
  }
}

// A Length too long by the endstream keyword, so that it reaches the endobj or the next object, is wrong: the endstream
// that ends the object stands in the data. The word elsewhere in the data, as in a string or an embedded file, ends
// nothing.
TEST(Reading, AStreamWhoseLengthTakesInItsEndstreamEndsThere) {
  const std::string next = "3 0 obj\n<</Length 5>>\nstream\nWorld\nendstream\nendobj\n";
  const std::string shown = Replaced(Replaced(kStream, "Hello", "(endstream) Tj"), "Length 5", "Length 15");
  const struct {
    std::string stream, data;
    Codes codes;
  } cases[] = {
      {Replaced(kStream, "Length 5", "Length 16"), "Hello\n", {PDF_E_LENGTH}},
      {Replaced(kStream, "Length 5", "Length 23"), "Hello\n", {PDF_E_LENGTH}},
      {Replaced(shown, "endstream\nendobj", "endobj"), "(endstream) Tj\n", {PDF_E_ENDSTREAM}},
      {Replaced(Replaced(kStream, "Hello\nendstream", "endstream\nendobj\n4 0 obj\n"), "Length 5", "Length 25"),
       "endstream\nendobj\n4 0 obj\n",
       {PDF_E_ENDSTREAM}},
  };
  for (const auto& [stream, data, codes] : cases) {
    SCOPED_TRACE(stream);
    const CInput input(Assemble({kCatalog, stream, next}));
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), data);
    EXPECT_EQ(input.errors.Codes(), codes);
  }
}

// Bytes at the end of the data that the keyword endstream follows directly, with no white space between, are data,
// though the lenient reading of keywords passes over them: the Length that ends before them is wrong. So are such
// bytes before the endobj of a stream that lost its endstream.
TEST(Reading, AStreamWhoseLengthStopsShortOfBytesJoinedToEndstreamKeepsThem) {
  const struct {
    std::string_view data, end, length;
    Codes codes;
  } cases[] = {
      {"Hello\xFF\xD9", "endstream\n", "Length 5", {PDF_E_LENGTH}},
      {"Hello\x80\xFF\xD9", "endstream\n", "Length 5", {PDF_E_LENGTH}},
      {"Hello\xFF\xD9", "endstream\n", "Length 7", {}},
      {"Hello\xFF\xD9", "endstream\n", "Length 8", {PDF_E_LENGTH}},
      {"Hello\xFF\xD9", "", "Length 5", {PDF_E_LENGTH, PDF_E_ENDSTREAM}},
      {"Hello\xFF\xD9", "", "Length 7", {PDF_E_ENDSTREAM}},
  };
  for (const auto& [data, end, length, codes] : cases) {
    SCOPED_TRACE(std::string(end) + std::string(length));
    const std::string stream =
        Replaced(Replaced(kStream, "Hello\nendstream\n", std::string(data) + std::string(end)), "Length 5", length);
    const CInput input(Assemble({kCatalog, stream}));
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), data);
    EXPECT_EQ(input.errors.Codes(), codes);
  }
}

// A Length that reaches an object header in data that its own endstream ends is wrong, as the object is in the data.
TEST(Reading, AStreamWhoseLengthReachesAnObjectInItsDataEndsAtItsEndstream) {
  const CInput input(Assemble({kCatalog, Replaced(Replaced(kStream, "Hello", "5 0 obj 1"), "Length 5", "Length 0")}));
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "5 0 obj 1\n");
  EXPECT_EQ(input.errors.Codes(), Codes{PDF_E_LENGTH});
}

// The word endobj in the data, where neither the next object nor the file's structure follows it, ends neither the
// data nor the object, as a string that shows the word would otherwise cut the content short.
TEST(Reading, AStreamWhoseDataHoldsTheWordEndobjKeepsItsData) {
  const std::string next = "3 0 obj\n<</Length 5>>\nstream\nWorld\nendstream\nendobj\n";
  const std::string data = "(endobj) Tj endobj\n1 Tj xendobj 1 0 obj";
  const std::string stream = Replaced(Replaced(kStream, "Hello", data), "Length 5", "Length 2");
  const struct {
    std::string stream;
    Codes codes;
  } cases[] = {
      {stream, {PDF_E_LENGTH}},
      {Replaced(stream, "endstream\n", ""), {PDF_E_LENGTH, PDF_E_ENDSTREAM}},
  };
  for (const auto& [flawed, codes] : cases) {
    SCOPED_TRACE(flawed);
    const CInput input(Assemble({kCatalog, flawed, next}));
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), data + "\n");
    EXPECT_EQ(input.errors.Codes(), codes);
  }
}

// A stream that says neither where it ends nor how long it is keeps all that follows it, rather than nothing.
TEST(Reading, AStreamWithoutLengthOrEndRunsToTheEndOfTheFile) {
  const CInput input(
      Assemble({kCatalog, Replaced(kStream, "/Length 5>>\nstream\nHello\nendstream", ">>\nstream\nHello")}));
  EXPECT_THAT(Decoded(input.file.GetRoot()["Data"]), testing::StartsWith("Hello\nendobj\n"));
  EXPECT_THAT(Decoded(input.file.GetRoot()["Data"]), testing::EndsWith("%%EOF\n"));
  EXPECT_EQ(input.errors.Codes(), (Codes{PDF_E_LENGTH, PDF_E_ENDSTREAM}));
}

TEST(Reading, ReportsEachFlawOfTheStructureAndRecovers) {
  const std::string sound = Assemble({kCatalog, kStream});
  const std::string table = std::to_string(sound.find("xref"));
  const std::tuple<std::string, std::string, Codes> kFlaws[] = {
      {"xref\n0", "xref 0", {PDF_W_XREFEOL, PDF_W_XREFEOL}},
      {"0 3\n", "0  3\n", {PDF_W_CORRUPT}},
      {"f \n", "f\n", {PDF_W_XREFSEP}},
      {"%%EOF\n", "%%EOF\nx", {PDF_W_EOFDATA}},
      // ISO 19005-1, 6.1.3: a single end of line at most.
      {"%%EOF\n", "%%EOF\r\n", {}},
      {"%%EOF\n", "%%EOF", {}},
      {"%%EOF\n", "%%EOF\n\n", {PDF_W_EOFDATA}},
      {"%%EOF\n", "%%EOF\r\n\r\n", {PDF_W_EOFDATA}},
      {"%%EOF\n", "%%EOF \n", {PDF_W_EOFDATA}},
      {"%%EOF", "", {PDF_E_EOF}},
      {"1.4", "1.7", {PDF_I_VERSION}},
      {"startxref", "", {PDF_E_STARTXREF, PDF_E_TRAILER}},
      {"startxref\n" + table, "startxref\n30", {PDF_E_XREF, PDF_E_TRAILER}},
      {"/Root", "/Prev " + table + "/Root", {PDF_E_XREF}},
      {"/Root 1 0 R>>", "/Root 1 0 R/Prev " + table + ">>x", {PDF_E_XREF}},
      {"0 3\n", "99999999999 3\n", {PDF_W_CORRUPT, PDF_E_XREF, PDF_E_XREF, PDF_E_TRAILER}},
      {"0000000059", "0000000015", {PDF_E_IDENTITY, PDF_W_XREFOFF}},
  };
  for (const auto& [old, flawed, codes] : kFlaws) {
    CInput input(Replaced(sound, old, flawed), ePDFA1b);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello") << flawed;
    EXPECT_EQ(input.errors.Codes(), codes) << flawed;
  }
}

// ISO 32000-1, Annex C and ISO 19005 limit the count of a file's objects, not the numbers that it gives them, and the
// output is numbered anew: a sound table of numbers up to those that the table holds is read as it stands, with the
// trailer's root among them, where the file was rebuilt as a damaged one from the count limit on.
TEST(Reading, ATableOfLargeObjectNumbersIsReadAsItStands) {
  for (const int first : {1, 8'388'607, 9'999'998}) {
    SCOPED_TRACE(first);
    const std::string catalog = Replaced(Replaced(kCatalog, "1 0 obj", std::to_string(first) + " 0 obj"), "2 0 R",
                                         std::to_string(first + 1) + " 0 R");
    const std::string stream = Replaced(kStream, "2 0 obj", std::to_string(first + 1) + " 0 obj");
    const std::string head = "%PDF-1.4\n";
    const std::string body = head + catalog + stream;
    const std::string table = ZEB::FormatA("xref\n0 1\n0000000000 65535 f \n%d 2\n%010d 00000 n \n%010d 00000 n \n",
                                           first, head.size(), head.size() + catalog.size());
    const CInput input(
        body + table +
        ZEB::FormatA("trailer\n<</Size %d/Root %d 0 R>>\nstartxref\n%d\n%%%%EOF\n", first + 2, first, body.size()));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_EQ(input.errors.Codes(), Codes{});
  }
}

TEST(Reading, FailsWithoutHeaderOrCatalog) {
  EXPECT_EQ(CInput("GIF89a\n").errors.Codes(), Codes{PDF_E_HEADER});
  // An FDF file holds objects and a catalog too; it is no PDF file that lost its header.
  const CInput fdf("%FDF-1.2\n" + kCatalog + "trailer<</Root 1 0 R>>\n%%EOF\n");
  EXPECT_FALSE(fdf.isParsed);
  EXPECT_EQ(fdf.errors.Codes(), Codes{PDF_E_HEADER});
  EXPECT_EQ(fdf.file.GetHeader().version.major, 0);
  // Without a trailer, only an object of Type Catalog can be the catalog.
  const std::string untyped = Replaced(kCatalog, "/Type/Catalog", "");
  const CInput noHeaderOrTrailer("%PDX-1.4\n" + untyped);
  EXPECT_FALSE(noHeaderOrTrailer.isParsed);
  EXPECT_EQ(noHeaderOrTrailer.errors.GetLastCode(), PDF_E_HEADER);
  const CInput noTrailer("%PDF-1.4\n" + untyped);
  EXPECT_FALSE(noTrailer.isParsed || noTrailer.file.IsOpen());
  const CInput noRoot("%PDF-1.4\n" + kStream + "trailer<</Root 7 0 R>>");
  EXPECT_FALSE(noRoot.isParsed);
  EXPECT_EQ(noRoot.errors.GetLastCode(), PDF_E_ROOT);
}

// Readers open a file whose header is lost or damaged, as a transfer that cut off its first bytes leaves it, through
// its objects: positions count from its first byte, and recovery finds what they miss.
TEST(Reading, AFileWithoutHeaderOpensThroughItsObjects) {
  const std::string sound = Assemble({kCatalog, kStream});
  for (const auto& [header, lost] : {std::pair{"%PDF-1.4\n", "%PDX-1.4\n"}, {"%PDF-1.4\n", ""}}) {
    SCOPED_TRACE(lost);
    const CInput input(Replaced(sound, header, lost));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(input.file.GetHeader().offset, 0);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_EQ(input.errors.Codes().front(), PDF_E_HEADER);
  }
}

// The marker is what makes a PDF file; a version that cannot be read is no reason to refuse one.
TEST(Reading, AHeaderWithADamagedVersionStillOpens) {
  const std::pair<std::string_view, CVersion> kHeaders[] = {
      {"%PDF-1.", {1, 0}}, {"%PDF-1", {1, 0}}, {"%PDF-x", {1, 0}}, {"%PDF-2.x", {2, 0}}};
  for (const auto& [header, version] : kHeaders) {
    const CInput input(Replaced(Assemble({kCatalog, kStream}), "%PDF-1.4", header));
    ASSERT_TRUE(input.isParsed) << header;
    EXPECT_EQ(input.file.GetHeader().version, version) << header;
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello") << header;
  }
}

// A hexadecimal string with a byte that is no digit, or a lone ">", is a broken token that readers pass over: the
// entries after it are read, those that make a cross-reference stream readable among them.
TEST(Reading, ABrokenTokenDoesNotEndADictionary) {
  const std::string body = "%PDF-1.5\n" + kCatalog + kStream;
  const std::string rows = "\0\0\0\1\11\0\1"s + static_cast<char>(9 + kCatalog.size()) + '\0';
  for (const std::string broken : {"/ID[<4G><41>]", "/ID<4G>", ">", "/ID[(a)> (b)]"}) {
    SCOPED_TRACE(broken);
    const CInput input(WithXRefStream(body, broken + "/Size 3/W[1 1 1]", rows));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TOKEN));
    EXPECT_THAT(input.errors.Codes(), testing::Not(Contains(PDF_E_XREF)));
  }
}

// An endobj or endstream that more entries or the >> of the dictionary follow stands among its entries, as readers
// read it, and only the keyword is lost; so does one that more elements or the ] of an array follow. One that
// follows where the >> is lost, or that the next object follows, ends the object, as the keyword says.
TEST(Reading, AnObjectEndInsideADictionaryOrArrayDoesNotEndIt) {
  const struct {
    std::string_view entries;
    int next;  // The value of /Next in the catalog.
    int strays;
  } kCases[] = {
      {" endobj/Next 7>>", 7, 1},
      {"/Data endstream /Next 7>>", 7, 1},
      {"/Data<</A 1 endobj>> /Next 7>>", 7, 1},
      {"/Next 7 endstream>>", 7, 1},
      {"/Next 7", 7, 0},
      {"/Data 1 endobj 7 0 obj<</Next 8>>", 0, 0},
      {"/Data[1 endobj 2 0 R]/Next 7>>", 7, 1},
      {"/Data[[1] endstream [2]]/Next 7>>", 7, 1},
      {"/Data[1 2 endobj]/Next 7>>", 7, 1},
      {"/Data[1 endobj 7 0 obj<</Next 8>>", 0, 0},
  };
  for (const auto& [entries, next, strays] : kCases) {
    SCOPED_TRACE(entries);
    const CInput input(Assemble({"1 0 obj\n<</Type/Catalog" + std::string(entries) + "\nendobj\n"}));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(input.file.GetRoot()["Next"].GetIntegerValue(), next);
    EXPECT_TRUE(input.file.GetRoot()["Type"].EqualsName("Catalog"));
    EXPECT_EQ(std::ranges::count(input.errors.Codes(), PDF_E_TOKEN), strays);
  }
}

// In an array, too, only the broken token or the stray word is lost.
TEST(Reading, ABrokenTokenDoesNotEndAnArray) {
  // The array, its size and its last element.
  const std::tuple<std::string_view, int, int> kCases[] = {
      {"[1 <4G> 2 foo 3]", 3, 3}, {"[1 > 2]", 2, 2}, {"[1 <4G> 5]", 2, 5}, {"[<zz>]", 0, 0}};
  for (const auto& [array, size, last] : kCases) {
    SCOPED_TRACE(array);
    const CInput input(Assemble({"1 0 obj\n<</Type/Catalog/Data " + std::string(array) + "/Next 7>>\nendobj\n"}));
    ASSERT_TRUE(input.isParsed);
    const CObjectPtr data = input.file.GetRoot()["Data"];
    EXPECT_EQ(data.GetSize(), size);
    EXPECT_EQ(data[size - 1].GetIntegerValue(), last);
    EXPECT_EQ(input.file.GetRoot()["Next"].GetIntegerValue(), 7);
    EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TOKEN));
  }
}

// Without its ], an array ends at the broken token after all, which may have been meant for it, and the entries after
// it are the dictionary's, as they were without the token. So does an array around it.
TEST(Reading, AnArrayThatIsNotClosedEndsAtItsBrokenToken) {
  const struct {
    std::string_view entries;
    int size;
  } kCases[] = {{"/Data[0 0 300 200 <4G> /Next 7>>", 4},
                {"/Data[0 0 300 200 > /Next 7>>", 4},
                {"/Data[0 [1 <4G> (a) /Next 7>>", 2},
                {"/Data[0 <4G> [1 2] /Next 7>>", 1},
                // A dictionary passes over the token that ended an array inside it, and the array around it goes on.
                {"/Data[<</A[1 <4G> >> 2 3] /Next 7>>", 3}};
  for (const auto& [entries, size] : kCases) {
    SCOPED_TRACE(entries);
    const CInput input(Assemble({"1 0 obj\n<</Type/Catalog" + std::string(entries) + "\nendobj\n"}));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(input.file.GetRoot()["Data"].GetSize(), size);
    EXPECT_EQ(input.file.GetRoot()["Next"].GetIntegerValue(), 7);
    EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TOKEN));
  }
}

// Each level of arrays not closed inside dictionaries would read all the levels within it again, twice as often as
// the level inside it: a few hundred bytes would hold the reading up for hours.
TEST(Reading, ReadsArraysNotClosedInsideDictionariesAFewTimesAtMost) {
  std::string nested;
  for (int level = 0; level < 20; ++level) nested += "<</K[<4G> ";
  const CInput input(Assemble({"1 0 obj\n<</Type/Catalog/Next 7/Data " + nested + "\nendobj\n"}));
  ASSERT_TRUE(input.isParsed);
  EXPECT_EQ(input.file.GetRoot()["Next"].GetIntegerValue(), 7);
  EXPECT_TRUE(input.file.GetRoot()["Data"].IsDictionary());
  EXPECT_LT(std::ranges::count(input.errors.Codes(), PDF_E_TOKEN), 1000);
}

// A container too deep to read is passed over whole, broken tokens inside it too, so that the entries after it, such
// as a page's MediaBox, stay the dictionary's.
TEST(Reading, PassesOverAContainerTooDeepWithTheBrokenTokensInside) {
  std::string nested;
  std::string closing;
  for (int level = 0; level <= CParser::kMaxNesting; ++level) {
    nested += "<</K <4G> /L[<4G> ";
    closing += "]>>";
  }
  nested += closing;
  const CInput input(Assemble({"1 0 obj\n<</Type/Catalog/Data " + nested + "/Next 7>>\nendobj\n"}));
  ASSERT_TRUE(input.isParsed);
  EXPECT_EQ(input.file.GetRoot()["Next"].GetIntegerValue(), 7);
}

// A >> that stands for a lost value is passed over where the object holds one >> too many after it, as readers read
// it; where the brackets after it balance, it ends its dictionary, as it does for them. Either way the value is lost.
// Brackets in strings and comments are not counted, and each of two lost values is judged on its own.
TEST(Reading, ADictionaryEndInPlaceOfAValueIsPassedOverOnlyWhereOneTooManyFollows) {
  const struct {
    std::string_view entries;
    int next;   // The value of /Next in the catalog; 0 where it belongs to an inner dictionary.
    int inner;  // The value of /Next in /Data.
    int strays;
  } kCases[] = {
      {"/X >> /Next 7>>", 7, 0, 1},
      {"/Data<</X >> /Next 8>> /Next 7>>", 7, 8, 1},
      {"/Data<</X >> /Next 8>> >>", 0, 8, 1},
      {"/Data[<</X >> /Next 8>>] /Next 7>>", 7, 8, 1},
      // The >> ends /Data, and /Next is the catalog's.
      {"/Data<</X >> /Next 7>>", 7, 0, 1},
      {"/Next 7 /X >>", 7, 0, 1},
      {"/Data[<</X >> ] /Next 7>>", 7, 0, 1},
      {"/Data<</A 1/X >> >> /Next 7>>", 7, 0, 1},
      {"/Data<</X >> /T (>> ]) /Next 7>>", 7, 0, 1},
      {"/Data<</X >> % >> ]\n/Next 7>>", 7, 0, 1},
      {"/X >> /Y >> /Next 7>>", 7, 0, 2},
      {"/Data<</X >> /Next 8 /Y >> >> /Next 7>>", 7, 8, 2},
  };
  for (const auto& [entries, next, inner, strays] : kCases) {
    SCOPED_TRACE(entries);
    const CInput input(Assemble({"1 0 obj\n<</Type/Catalog" + std::string(entries) + "\nendobj\n"}));
    ASSERT_TRUE(input.isParsed);
    const CObjectPtr root = input.file.GetRoot();
    CObjectPtr data = root["Data"];
    if (data.IsArray()) data = data[0];
    EXPECT_EQ(root["Next"].GetIntegerValue(), next);
    EXPECT_EQ(data["Next"].GetIntegerValue(), inner);
    EXPECT_FALSE(root.Has("X"));
    EXPECT_EQ(std::ranges::count(input.errors.Codes(), PDF_E_TOKEN), strays);
  }
  // A trailer, read as no object, counts its brackets alike.
  for (const std::string_view trailer : {"/X >> /Next 7", "/Next 7/X"}) {
    SCOPED_TRACE(trailer);
    const CInput input(Assemble({kCatalog, kStream}, trailer));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(input.file.GetTrailer()["Next"].GetIntegerValue(), 7);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  }
}

// A trailer spends the returns to a broken token of one object, whether it is read in its place or found by
// recovery, rather than a budget for each of its values: each return reads the rest of it, and a long trailer of broken
// arrays took minutes. Once they are spent, an array without its ] keeps the entries after its broken token.
TEST(Reading, ATrailerSpendsTheReturnsOfOneObject) {
  std::string broken;
  for (int i = 0; i <= CParser::kMaxStrayReturns; ++i) broken += ZEB::FormatA("/D%d<</A[1 <4G> /B 2>>", i);
  const std::string last = ZEB::FormatA("D%d", CParser::kMaxStrayReturns);
  const auto expectReturnsSpent = [&](const CObjectPtr& dictionary) {
    EXPECT_EQ(dictionary["D0"]["B"].GetIntegerValue(), 2);
    EXPECT_EQ(dictionary["D0"]["A"].GetSize(), 1);
    EXPECT_FALSE(dictionary[last].Has("B"));
    EXPECT_EQ(dictionary["Next"].GetIntegerValue(), 7);
  };
  const CInput object(Assemble({"1 0 obj\n<</Type/Catalog/Data 2 0 R " + broken + "/Next 7>>\nendobj\n", kStream}));
  expectReturnsSpent(object.file.GetRoot());
  const std::string sound = Assemble({kCatalog, kStream}, broken + "/Next 7");
  for (const std::string& pdf : {sound, Replaced(sound, "startxref\n", "startxref\n9")}) {
    const CInput trailer(pdf);
    ASSERT_TRUE(trailer.isParsed);
    EXPECT_EQ(Decoded(trailer.file.GetRoot()["Data"]), "Hello");
    expectReturnsSpent(trailer.file.GetTrailer());
  }
}

// The brackets after the first >> in place of a value are read once, and every later one is judged from them: an
// object, a trailer or a member of an object stream with more lost values than it has returns keeps every entry.
TEST(Reading, EveryDictionaryEndInPlaceOfAValueIsJudgedHoweverManyTheObjectHolds) {
  std::string lost;
  for (int i = 0; i < 4 * CParser::kMaxStrayReturns; ++i) lost += ZEB::FormatA("/X%d >> /A%d[%d] ", i, i, i);
  const std::string last = ZEB::FormatA("A%d", 4 * CParser::kMaxStrayReturns - 1);
  const auto expectKept = [&](const CObjectPtr& dictionary) {
    EXPECT_EQ(dictionary[last][0].GetIntegerValue(), 4 * CParser::kMaxStrayReturns - 1);
    EXPECT_EQ(dictionary["Next"].GetIntegerValue(), 7);
    EXPECT_FALSE(dictionary.Has("X0"));
  };
  const std::string catalog = "<</Type/Catalog/Data 2 0 R/Other 5 0 R " + lost + "/Next 7>>";
  const CInput object(Assemble({"1 0 obj\n" + catalog + "\nendobj\n", kStream}));
  expectKept(object.file.GetRoot());
  EXPECT_EQ(std::ranges::count(object.errors.Codes(), PDF_E_TOKEN), 4 * CParser::kMaxStrayReturns);
  const CInput trailer(Assemble({kCatalog, kStream}, lost + "/Next 7"));
  ASSERT_TRUE(trailer.isParsed);
  expectKept(trailer.file.GetTrailer());
  // The catalog as the first of two members; the brackets of the second are not the catalog's.
  const std::string start = "%PDF-1.5\n";
  const std::string members = catalog + "\n<</Y >> /B 1>>\n";
  const std::string index = ZEB::FormatA("1 0 5 %d ", members.find("<</Y"));
  const std::string body = WithObjectStream(start, index, members, 2);
  const std::string rows = "\0\0\0\2\3\0\0\0\0\1"s + static_cast<char>(start.size()) + "\0\0\0\0\2\3\1"s;
  const CInput member(WithXRefStream(body, "/Size 6/W[1 1 1]", rows));
  ASSERT_TRUE(member.isParsed);
  expectKept(member.file.GetRoot());
  EXPECT_EQ(member.file.GetRoot()["Other"]["B"].GetIntegerValue(), 1);
}

// A member of an object stream, which has no endobj, counts its brackets up to the member after it: its own >> too many
// follow a lost value there, while those of a later member do not make a >> that ends it stand for one.
TEST(Reading, ADictionaryEndInPlaceOfAValueCountsToTheEndOfAnObjectStreamMember) {
  const std::string start = "%PDF-1.5\n1 0 obj\n<</Type/Catalog/Data 2 0 R/Other 5 0 R>>\nendobj\n";
  const std::string members = "<</A 1/X >>\n/Late\n<</Y >> /B 1>>\n";
  const std::string index = ZEB::FormatA("2 0 4 %d 5 %d ", members.find("/Late"), members.find("<</Y"));
  const std::string body = WithObjectStream(start, index, members, 3);
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + "\0\2\3\1\2\3\2"s;
  const CInput input(WithXRefStream(body, "/Size 6/W[1 1 1]", rows));
  ASSERT_TRUE(input.isParsed);
  const CObjectPtr data = input.file.GetRoot()["Data"];
  EXPECT_EQ(data["A"].GetIntegerValue(), 1);
  EXPECT_FALSE(data.Has("Late"));
  EXPECT_EQ(input.file.GetRoot()["Other"]["B"].GetIntegerValue(), 1);
}

// ISO 32000-1, 7.5.7: the offsets of an object stream increase from pair to pair. Where they do not, a member may be
// read from the place of another, and the file is reported as damaged and repaired, once for the stream.
TEST(Reading, AnObjectStreamWhoseOffsetsDoNotIncreaseIsReportedOnce) {
  struct CListener : CFileEventListener {
    void OnRepaired(CFile&) override { ++repairs; }
    int repairs = 0;
  };
  const std::string start = "%PDF-1.5\n1 0 obj\n<</Type/Catalog/A 2 0 R/B 4 0 R/C 5 0 R>>\nendobj\n";
  const std::string members = "(first) (second) (third) ";
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + "\0\2\3\1\2\3\2"s;
  const struct {
    std::string_view index;
    std::string_view a, b;
    int repairs;
  } kCases[] = {
      {"2 0 4 8 5 17 ", "first", "second", 0},
      {"2 8 4 0 5 17 ", "second", "first", 1},
      {"2 0 4 0 5 17 ", "first", "first", 1},
      {"2 0 4 17 5 8 ", "first", "third", 1},
  };
  for (const auto& [index, a, b, repairs] : kCases) {
    SCOPED_TRACE(index);
    const std::string body = WithObjectStream(start, std::string(index), members, 3);
    CListener listener;
    CErrorCollector errors;
    CFile file(&errors);
    file.AddListener(&listener);
    ASSERT_TRUE(file.Parse(Memory(WithXRefStream(body, "/Size 6/W[1 1 1]", rows))));
    EXPECT_EQ(file.GetRoot()["A"].GetStringValue(), a);
    EXPECT_EQ(file.GetRoot()["B"].GetStringValue(), b);
    EXPECT_EQ(file.GetRoot()["C"].IsString(), true);
    EXPECT_EQ(listener.repairs, repairs);
    EXPECT_EQ(std::ranges::count(errors.Codes(), PDF_W_CORRUPT), repairs);
    file.RemoveListener(&listener);
  }
}

// ISO 32000-1, 7.5.7: white space alone separates the members of an object stream. An offset into the middle of an
// object reads a value that other tokens follow before the next member: what the object held is lost, as that of an
// object in the file which no endobj follows, and so is the one before, which such tokens follow too. An endobj that
// a writer put after a member is no such token, nor is a comment; the data of a stream, which no member may be, are.
TEST(Reading, AMemberThatOtherTokensFollowWithinItsPlaceIsALoss) {
  const std::string start = "%PDF-1.5\n1 0 obj\n<</Type/Catalog/A 2 0 R/B 4 0 R>>\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + "\0\2\3\1"s;
  const struct {
    std::string members;
    std::string_view target;  // where the index places object 4
    bool isLost;
  } kCases[] = {
      {"(a) <</K 9 0 R/V(b)>> ", "<<", false},               // at its start
      {"(a) <</K 9 0 R/V(b)>> ", "9 0 R", true},             // at a value within it
      {"(a) <</K 9 0 R/V(b)>> ", "(b)", true},               // at its last value
      {"(a) endobj <</V(b)>> endobj ", "<<", false},         // after a writer's endobj
      {"(a) % a note\n<</V(b)>> %\n", "<<", false},          // after a comment
      {"(a) <</V(b)>> stream\nxy\nendstream ", "<<", true},  // at a stream
  };
  for (const auto& [members, target, isLost] : kCases) {
    SCOPED_TRACE(members + std::string(target));
    const std::string index = ZEB::FormatA("2 0 4 %d ", members.find(target));
    const CInput input(WithXRefStream(WithObjectStream(start, index, members, 2), "/Size 5/W[1 1 1]", rows));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(input.file.GetRoot()["A"].GetStringValue(), "a");
    EXPECT_TRUE(input.file.GetRoot()["B"].GetValueObject());
    EXPECT_EQ(std::ranges::count(LossCodes(input.file), PDF_E_ENDOBJ), isLost ? 1 : 0);
    EXPECT_EQ(std::ranges::count(input.errors.Codes(), PDF_E_ENDOBJ) != 0, isLost);
  }
}

// A trailer, read before any object, ends such an array at its broken token as an object does.
TEST(Reading, ATrailerArrayThatIsNotClosedEndsAtItsBrokenToken) {
  const CInput input(Assemble({kCatalog, kStream}, "/ID[<41> <4G> /Next 7"));
  ASSERT_TRUE(input.isParsed);
  EXPECT_EQ(input.file.GetTrailer()["ID"].GetSize(), 1);
  EXPECT_EQ(input.file.GetTrailer()["Next"].GetIntegerValue(), 7);
}

// Data that ends inside an entry leaves objects unlisted that the file still holds.
TEST(Recovery, FindsWhatACrossReferenceStreamCutShortLeavesOut) {
  const std::string body = "%PDF-1.5\n" + kCatalog + kStream;
  const CInput input(WithXRefStream(body, "/Size 3/W[1 1 1]", "\0\0\0\1\11\0\1"sv));
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_XREF));
}

// Data that end, or turn unreadable, before the entry of an object stream leave its members to the stream's own index,
// which the scan finds: the page tree and the pages of a document that keeps them there.
TEST(Recovery, FindsTheMembersOfAnObjectStreamThatACrossReferenceStreamCutShortLeavesOut) {
  const std::string start = "%PDF-1.5\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
  const std::string body =
      start + "3 0 obj\n" +
      CPdfBuilder::Stream("/Type/ObjStm/N 2/First 8",
                          "2 0 4 37 <</Type/Pages/Kids[4 0 R]/Count 1>> <</Type/Page/Parent 2 0 R/Mark(kept)>>") +
      "\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + "\0\2\3\1"s;
  for (const size_t kept : {6, 8, 9}) {
    SCOPED_TRACE(kept);
    const CInput input(WithXRefStream(body, "/Size 5/W[1 1 1]", rows.substr(0, kept)));
    ASSERT_TRUE(input.isParsed);
    const CObjectPtr kids = input.file.GetRoot()["Pages"]["Kids"];
    ASSERT_EQ(kids.GetSize(), 1);
    EXPECT_EQ(kids[0]["Mark"].GetStringValue(), "kept");
  }
  // Rows cut after that of an object stream that comes before its members, and places it wrongly, 7 bytes off or in
  // one of its own members, which no stream can be (ISO 32000-1, 7.5.7): the repairs find the stream where it stands,
  // and read its index.
  const std::string early = "%PDF-1.5\n1 0 obj\n<</Type/Catalog/Pages 3 0 R>>\nendobj\n";
  const std::string earlyBody =
      early + "2 0 obj\n" +
      CPdfBuilder::Stream("/Type/ObjStm/N 2/First 8",
                          "3 0 4 37 <</Type/Pages/Kids[4 0 R]/Count 1>> <</Type/Page/Parent 3 0 R/Mark(kept)>>") +
      "\nendobj\n";
  const std::string placed = "\1"s + static_cast<char>(early.size()) + '\0';
  for (const std::string& streamRow : {placed, "\1"s + static_cast<char>(early.size() + 7) + '\0', "\2\3\0"s}) {
    SCOPED_TRACE(static_cast<int>(streamRow[1]));
    const std::string earlyRows = "\0\0\0\1\11\0"s + streamRow;
    const CInput input(WithXRefStream(earlyBody, "/Size 5/W[1 1 1]", earlyRows));
    ASSERT_TRUE(input.isParsed);
    const CObjectPtr kids = input.file.GetRoot()["Pages"]["Kids"];
    ASSERT_EQ(kids.GetSize(), 1);
    EXPECT_EQ(kids[0]["Mark"].GetStringValue(), "kept");
  }
}

// Entries that a cross-reference stream gives beyond its Size are what finds the objects in an object stream, which
// no scan of the file finds. Those of an Index are where it says.
TEST(Reading, ACrossReferenceStreamThatGivesMoreEntriesThanItsSizeFindsThemAll) {
  const std::string start = "%PDF-1.5\n" + kCatalog;
  const std::string body =
      start + "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "2 0 (kept)") + "\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + '\0';
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"/Size 4", "kept"}, {"/Size 2", "kept"}, {"/Size 1", "kept"}, {"/Size 2/Index[0 2]", ""}};
  for (const auto& [entries, kept] : kCases) {
    const CInput input(WithXRefStream(body, std::string(entries) + "/W[1 1 1]", rows));
    EXPECT_EQ(input.file.GetRoot()["Data"].GetStringValue(), kept) << entries;
  }
  const std::string gap = Replaced(body, "3 0 obj", "4 0 obj");
  const std::string gapRows = "\0\0\0\1\11\0\2\4\0\0\0\0\1"s + static_cast<char>(start.size()) + '\0';
  const CInput beyondAFreeEntry(WithXRefStream(gap, "/Size 2/W[1 1 1]", gapRows));
  EXPECT_EQ(beyondAFreeEntry.file.GetRoot()["Data"].GetStringValue(), "kept");
}

// An update whose section cannot be read leaves the table with what the revisions before it say. What it defines is
// found by the scan, and its last definition wins, so that the document is not read as it was before the update.
TEST(Recovery, TakesWhatAnUpdateWhoseSectionCannotBeReadDefines) {
  const std::string base = Assemble({kCatalog, kStream});
  const std::string update = "2 0 obj\n<</Length 5>>\nstream\nNewer\nendstream\nendobj\n";
  const std::string start = base + update;
  const auto offset = [&](int width) {
    std::string bytes(width, '\0');
    // Widths past the eight bytes of a size lead with zero bytes.
    for (int i = 0; i < width && i < 8; ++i) bytes[width - 1 - i] = static_cast<char>((base.size() >> (8 * i)) & 0xFF);
    return bytes;
  };
  const std::string prev = "/Prev " + std::to_string(base.find("xref\n"));
  const auto xrefStream = [&](std::string_view entries, const std::string& rows) {
    return start + "3 0 obj\n" +
           CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Size 4" + prev + std::string(entries), rows) +
           "\nendobj\nstartxref\n" + std::to_string(start.size()) + "\n%%EOF\n";
  };
  const std::string kCases[] = {
      xrefStream("/W[1 12 1]/Index[2 1]", "\1" + offset(12) + "\0"s),
      xrefStream("/W[1 4 1]/Index[-3 1 2 1]", "\1" + offset(4) + "\0\1"s + offset(4) + "\0"s),
      xrefStream("/W[1 4 1]/Index[2 1 2147483647 1]", "\1" + offset(4) + "\0\1"s + offset(4) + "\0"s),
      ZEB::FormatA("%sxref\n2 1000000000\n%010d 00000 n \ntrailer\n<</Size 4/Root 1 0 R%s>>\nstartxref\n%d\n%%%%EOF\n",
                   start, base.size(), prev, start.size()),
      // A section that gives some of its entries, and loses the rest.
      xrefStream("/W[1 4 1]/Index[1 1 2 1]", "\1"s + offset(4) + "\0\1"s + offset(4).substr(0, 2)),
      // Widths other than those the data were written with ([1 4 1]), which misread every entry: an entry of no known
      // type, and data that end before the stream's own entry.
      xrefStream("/W[2 4 1]/Index[2 2]", "\1" + offset(4) + "\0\1"s + offset(4) + "\0"s),
      xrefStream("/W[1 2 1]/Index[2 2]", "\1" + offset(4) + "\0\1"s + offset(4) + "\0"s),
  };
  for (const std::string& pdf : kCases) {
    SCOPED_TRACE(pdf.substr(start.size(), 60));
    const CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Newer");
    EXPECT_TRUE(input.file.IsRecovered());
    EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_XREF));
  }
  // A stream need not list itself, and data that end before its own entry, the last, lose nothing; the trace still
  // says that they end early.
  // So do those of a stream that gives an entry of a type that ISO 32000-1 does not define (7.5.8.3): they fit the
  // widths.
  const std::string kWithoutOwnEntry[] = {
      xrefStream("/W[1 4 1]/Index[2 2]", "\1" + offset(4) + "\0"s),
      xrefStream("/W[1 4 1]/Index[2 1 5 1 3 1]", "\1" + offset(4) + "\0\3"s + offset(4) + "\0"s),
  };
  for (const std::string& pdf : kWithoutOwnEntry) {
    SCOPED_TRACE(pdf.substr(start.size(), 60));
    const CTraceCapture trace;
    const CInput withoutOwnEntry(pdf);
    ASSERT_TRUE(withoutOwnEntry.isParsed);
    EXPECT_EQ(Decoded(withoutOwnEntry.file.GetRoot()["Data"]), "Newer");
    EXPECT_FALSE(withoutOwnEntry.file.IsRecovered());
    EXPECT_THAT(withoutOwnEntry.errors.Codes(), IsEmpty());
    EXPECT_THAT(trace.Read(), HasSubstr("Stream is too short."));
  }
}

// Data that end before entries for numbers that no older section places leave nothing to load as it was before the
// update, and the table is kept as the sections give it; an object stream that such an entry places, and that holds
// an object of the read entries, is found by the scan.
TEST(Recovery, CompletesTheTableOnlyWhereTheLackingEntriesOfAnUpdateStandForKnownObjects) {
  struct CListener : CFileEventListener {
    void OnRepaired(CFile&) override { ++repairs; }
    int repairs = 0;
  };
  const std::string base = Assemble({kCatalog, kStream});
  const std::string stream = "2 0 obj\n<</Length 5>>\nstream\nNewer\nendstream\nendobj\n";
  const std::string packed =
      "4 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog/Data 2 0 R/Mark(B)>>") +
      "\nendobj\n";
  const auto bytes = [](size_t value) {
    std::string field(4, '\0');
    for (int i = 0; i < 4; ++i) field[3 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return field;
  };
  const struct {
    std::string update;
    std::string entries;
    std::string rows;
    std::string mark;
    int repairs;
  } kCases[] = {
      // A Size one above the highest number, without an Index, and an Index that names an unused number.
      {stream, "/Size 4/W[1 4 1]/Index[2 1 7 1]", "\1" + bytes(base.size()) + "\0"s, "", 0},
      {stream, "/Size 5/W[1 4 1]",
       "\0\0\0\0\0\0\1"s + bytes(base.find("1 0 obj")) + "\0\1"s + bytes(base.size()) + "\0"s, "", 0},
      {stream + packed, "/Size 5/W[1 4 1]/Index[1 2 4 1]", "\2" + bytes(4) + "\0\1"s + bytes(base.size()) + "\0"s, "B",
       1},
  };
  for (const auto& [update, entries, rows, mark, repairs] : kCases) {
    SCOPED_TRACE(entries);
    const std::string start = base + update;
    const std::string pdf =
        start + "3 0 obj\n" +
        CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Prev " + std::to_string(base.find("xref\n")) + entries, rows) +
        "\nendobj\nstartxref\n" + std::to_string(start.size()) + "\n%%EOF\n";
    CListener listener;
    CFile file;
    file.AddListener(&listener);
    ASSERT_TRUE(file.Parse(Memory(pdf)));
    EXPECT_EQ(Decoded(file.GetRoot()["Data"]), "Newer");
    EXPECT_EQ(file.GetRoot()["Mark"].GetStringValue(), mark);
    EXPECT_EQ(listener.repairs, repairs);
  }
}

// A cross-reference stream whose entries place it under another number than its own, as one whose Index is shifted
// does, is read for other numbers than it was written for: the update is left to the recovery, which finds what it
// defines, as it does for an update whose section cannot be read. One that does not list itself is read as it is, and
// so is one whose own header names a number whose entry gives a definition of it: that header is what is damaged.
TEST(Recovery, LeavesACrossReferenceStreamThatListsItselfUnderAnotherNumberToTheScan) {
  const std::string base = Assemble({kCatalog, kStream});
  const std::string update = "2 0 obj\n<</Length 5>>\nstream\nNewer\nendstream\nendobj\n";
  const std::string start = base + update;
  const auto row = [](size_t position) {
    std::string bytes = "\1";
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(position >> shift);
    return bytes + '\0';
  };
  const struct {
    std::string_view index;
    bool listsItself;
    bool isSound;
    std::string_view header = "3 0 obj";
  } kCases[] = {
      {"[2 2]", true, true},  {"[3 2]", true, false},           {"[1 2]", true, false},
      {"[2 1]", false, true}, {"[2 2]", true, true, "2 0 obj"},
  };
  for (const auto& [index, listsItself, isSound, header] : kCases) {
    SCOPED_TRACE(std::string(index) + std::string(header));
    const std::string rows = row(base.size()) + (listsItself ? row(start.size()) : "");
    const std::string pdf = start + std::string(header) + "\n" +
                            CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Size 5/W[1 4 1]/Index" + std::string(index) +
                                                    "/Prev " + std::to_string(base.find("xref\n")),
                                                rows) +
                            "\nendobj\nstartxref\n" + std::to_string(start.size()) + "\n%%EOF\n";
    const CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Newer");
    EXPECT_EQ(std::ranges::count(input.errors.Codes(), PDF_E_XREF), isSound ? 0 : 1);
  }
}

// ISO 32000-2, 7.5.8.3: an entry of another type than 0, 1 and 2 is a reference to the null object, which leaves the
// section sound, and the entries after it keep their numbers.
TEST(Reading, ACrossReferenceEntryOfAnotherTypeStandsForNull) {
  const std::string body =
      "%PDF-1.5\n1 0 obj\n<</Type/Catalog/Data 3 0 R>>\nendobj\n" + Replaced(kStream, "2 0", "3 0");
  const char stream = static_cast<char>(body.find("3 0 obj"));
  const CInput input(WithXRefStream(body, "/Size 4/W[1 1 1]", "\0\0\0\1\11\0\3\1\2\1"s + stream + '\0'));
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_THAT(input.errors.Codes(), IsEmpty());
  EXPECT_TRUE(input.file.GetXRefTable().FindEntry(2).kind == CXRefEntry::Kind::Free);
}

// ISO 32000-1, 7.3.9: null is a value in an object stream as much as outside one, and the object that holds it is
// neither lost nor damaged.
TEST(Reading, AMemberOfAnObjectStreamThatIsNullIsNoLoss) {
  const std::string start = "%PDF-1.5\n" + kStream;
  const std::string catalog = "<</Type/Catalog/Data 2 0 R/Null 4 0 R>>";
  const std::string index = ZEB::FormatA("1 0 4 %d ", catalog.size() + 1);
  const std::string body = WithObjectStream(start, index, catalog + " null", 2);
  const std::string rows = "\0\0\0\2\3\0\1\11\0\1"s + static_cast<char>(start.size()) + "\0\2\3\1"s;
  const CInput input(WithXRefStream(body, "/Size 5/W[1 1 1]", rows));
  ASSERT_TRUE(input.isParsed);
  EXPECT_TRUE(input.file.GetRoot()["Null"].IsNull());
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_FALSE(input.file.IsRecovered());
  EXPECT_THAT(LossCodes(input.file), IsEmpty());
  EXPECT_THAT(input.errors.Codes(), Not(Contains(PDF_E_OBJNO)));
}

// ISO 32000-1, 7.5.4: the table covers every object below Size. One that ends before an object that the file refers
// to has lost entries, whose objects the file may still hold.
TEST(Recovery, FindsTheObjectsBeyondATableThatEndsTooSoon) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Lost 7 0 R>>\nendobj\n";
  const std::string sound = Assemble({catalog, kStream});
  const std::string row = ZEB::FormatA("%010d 00000 n \n", sound.find("2 0 obj"));
  CInput input(Replaced(Replaced(sound, row, ""), "0 3\n", "0 2\n"));
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_TRUE(input.file.GetRoot()["Lost"].IsNull());
  EXPECT_EQ(input.errors.Codes(), Codes{PDF_W_XREFOFF});
  EXPECT_THAT(CInput(sound).errors.Codes(), IsEmpty());
}

// Readers find the page tree where the file defines it, also when the table says that its object is free.
TEST(Recovery, FindsAPageTreeThatTheTableLost) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
  const std::string sound = Assemble({catalog, "2 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n"});
  const std::string row = ZEB::FormatA("%010d 00000 n \n", sound.find("2 0 obj"));
  CInput input(Replaced(sound, row, "0000000000 65535 f \n"));
  ASSERT_TRUE(input.isParsed);
  EXPECT_TRUE(input.file.GetRoot()["Pages"].IsDictionary());
  EXPECT_THAT(CInput(sound).errors.Codes(), IsEmpty());
}

// The scan sees no object inside an object stream, so the objects that the table places there are kept.
TEST(Recovery, KeepsTheCompressedObjectsOfATableThatLostThePageTree) {
  const std::string start = "%PDF-1.5\n1 0 obj\n<</Type/Catalog/Pages 2 0 R/Data 4 0 R>>\nendobj\n";
  const std::string tree = "2 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n";
  const std::string body =
      start + tree + "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "4 0 (kept)") + "\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\0\0\0\1"s + static_cast<char>(start.size() + tree.size()) + "\0\2\3\0"s;
  const CInput input(WithXRefStream(body, "/Size 5/W[1 1 1]", rows));
  ASSERT_TRUE(input.isParsed);
  EXPECT_TRUE(input.file.GetRoot()["Pages"].IsDictionary());
  EXPECT_EQ(input.file.GetRoot()["Data"].GetStringValue(), "kept");

  // A page tree that the table places in an object stream that the file does not define is found, and not lost.
  const std::string misplaced = "\0\0\0\1\11\0\2\7\0\1"s + static_cast<char>(start.size() + tree.size()) + "\0\2\3\0"s;
  const CInput found(WithXRefStream(body, "/Size 5/W[1 1 1]", misplaced));
  ASSERT_TRUE(found.isParsed);
  EXPECT_TRUE(found.file.GetRoot()["Pages"].IsDictionary());
  EXPECT_EQ(found.file.GetRoot()["Data"].GetStringValue(), "kept");
  EXPECT_THAT(LossCodes(found.file), IsEmpty());
}

TEST(Recovery, TakesTheLastDefinitionOutsideStreams) {
  struct CListener : CFileEventListener {
    void OnRepaired(CFile&) override { ++repairs; }
    int repairs = 0;
  } listener;
  CFile file;
  file.AddListener(&listener);
  ASSERT_TRUE(file.Parse(Memory("%PDF-1.4\n" + kCatalog + "2 0 obj 1 endobj 2 0 obj 2 endobj " +
                                "3 0 obj<</Length 0>>stream\n2 0 obj 3 endstream endobj trailer<</Root 1 0 R>>")));
  EXPECT_EQ(file.GetRoot()["Data"].GetIntegerValue(), 2);
  EXPECT_EQ(listener.repairs, 1);
}

// An update that the end of the file cuts off within the value of an object leaves that object as it was before,
// where the file defines it earlier, outside streams or in an object stream, whether the table of the older revision
// is still read or the whole table is rebuilt; what the update defines in full, if without its "endobj", and an object
// that only the cut definition gives, still count.
TEST(Recovery, KeepsTheEarlierDefinitionOfAnObjectThatTheEndOfTheFileCutsShort) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Added 3 0 R>>\nendobj\n";
  const std::string older = Assemble({catalog, "2 0 obj\n<</Mark(old)/Kept 1>>\nendobj\n"});
  const std::string added = "3 0 obj\n(added)\nendobj\n";
  const std::string start = "%PDF-1.5\n" + catalog + added;
  const std::string compressed =
      start + "4 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "2 0 <</Mark(old)/Kept 1>>") + "\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\2\4\0\1"s + static_cast<char>(9 + catalog.size()) + '\0' + '\1' +
                           static_cast<char>(start.size()) + '\0';
  const std::string cut = "2 0 obj\n<</Mark(new)/Ke";
  const struct {
    std::string pdf;
    std::string_view mark;
    int kept;
  } kCases[] = {
      {older + added + cut, "old", 1},
      {older + added + "2 0 obj\n<</Mark(new)>>\nendobj\n", "new", 0},
      {older + added + "2 0 obj\n<</Mark(new)>>\n", "new", 0},
      {older + added + "2 0 obj\n<</Mark(new)/Kept[1 2", "old", 1},
      {older + added + "2 0 obj\n<</Mark(new", "old", 1},
      {older + added + "2 0 obj\n", "old", 1},
      {older + added + "2 0 obj\n<</Length 9/Mark(new)>>stream\nnew", "old", 1},
      {older + added + "2 0 obj\n<</Length 3/Mark(new)>>stream\nnew\nendstream\n", "new", 0},
      {"%PDF-1.4\n" + catalog + "2 0 obj\n<</Mark(old)/Kept 1>>\nendobj\n" + added + cut, "old", 1},
      {WithXRefStream(compressed, "/Size 5/W[1 1 1]", rows) + cut, "old", 1},
      {compressed + cut, "old", 1},
  };
  for (const auto& [pdf, mark, kept] : kCases) {
    SCOPED_TRACE(pdf);
    const CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    EXPECT_TRUE(input.file.IsRecovered());
    EXPECT_EQ(input.file.GetRoot()["Data"]["Mark"].GetStringValue(), mark);
    EXPECT_EQ(input.file.GetRoot()["Data"]["Kept"].GetIntegerValue(), kept);
    EXPECT_EQ(input.file.GetRoot()["Added"].GetStringValue(), "added");
  }
  const CInput alone("%PDF-1.4\n" + catalog + added + "2 0 obj\n<</Mark(new)/Ke");
  ASSERT_TRUE(alone.isParsed);
  EXPECT_EQ(alone.file.GetRoot()["Data"]["Mark"].GetStringValue(), "new");
}

// Where the rebuild finds an object defined in more than one way, the definition that comes last in the file wins, as
// the last update made it, except that an object stream that no cross-reference stream lists gives way to every other
// definition; a free entry deletes nothing, as the scan cannot tell which update it belongs to.
TEST(Recovery, TakesTheDefinitionOfTheLastUpdateWhateverItsKind) {
  const auto plain = [](std::string_view value) { return "4 0 obj\n(" + std::string(value) + ")\nendobj\n"; };
  const auto packed = [](int number, std::string_view value) {
    return std::to_string(number) + " 0 obj\n" +
           CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "4 0 (" + std::string(value) + ")") + "\nendobj\n";
  };
  // A cross-reference stream of an update that lists object 4 alone, in the object stream given or, with 0, as free.
  const auto listed = [](int number, int objectStream) {
    const std::string row = objectStream ? "\2"s + static_cast<char>(objectStream) + '\0' : "\0\0\0"s;
    return std::to_string(number) + " 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Size 10/Index[4 1]/W[1 1 1]", row) +
           "\nendobj\n";
  };
  const struct {
    std::string body;
    std::string_view value;
  } kCases[] = {
      {plain("a") + plain("b"), "b"},
      {plain("a") + packed(5, "b") + listed(6, 5), "b"},
      {packed(5, "a") + listed(6, 5) + plain("b"), "b"},
      {packed(5, "a") + listed(6, 5) + packed(7, "b") + listed(8, 7), "b"},
      {packed(5, "a") + listed(6, 5) + plain("b") + packed(7, "c") + listed(8, 7), "c"},
      {plain("a") + listed(6, 0), "a"},
      {packed(5, "a") + listed(6, 5) + listed(8, 0), "a"},
      {packed(5, "a") + plain("b"), "b"},
      {packed(5, "a") + packed(7, "b"), "b"},
      {plain("a") + packed(5, "b"), "a"},
      {packed(5, "a") + listed(6, 5) + packed(7, "b"), "a"},
  };
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 4 0 R>>\nendobj\n";
  for (const auto& [body, value] : kCases) {
    const CInput input("%PDF-1.5\n" + catalog + body + "trailer\n<</Root 1 0 R/Size 10>>\n%%EOF\n");
    ASSERT_TRUE(input.isParsed) << body;
    EXPECT_TRUE(input.file.IsRecovered()) << body;
    EXPECT_EQ(input.file.GetRoot()["Data"].GetStringValue(), value) << body;
  }
}

// A stream that lost its "endstream" or a string that lost its ")" leaves the scan the objects and trailer after it,
// where the Length is wrong too, up to the "endobj" that ends its object; the word endobj in data ends nothing.
TEST(Recovery, ScansOnPastAStreamOrStringThatLostItsEnd) {
  const std::string kData = "2 0 obj\n(data)\nendobj\n";
  struct Case {
    std::string body;
    bool isFound;
  };
  const Case kCases[] = {
      {"3 0 obj<</Length 5>>stream\nHello\nendobj\n" + kData, true},
      {"3 0 obj<</Length 4 0 R>>stream\nHello\nendobj\n4 0 obj 5 endobj\n" + kData, true},
      {"3 0 obj<</Length 5>>stream\nHello\nendobj\n" + kData + "5 0 obj<</Length 1>>stream\nx\nendstream\nendobj\n",
       true},
      {"3 0 obj\n(lost\nendobj\n" + kData, true},
      // A parenthesis that damage opened in a dictionary, closed only in the data of a later stream.
      {"3 0 obj\n<</A (lost>>\nendobj\n" + kData + "4 0 obj<</Length 1>>stream\n)\nendstream\nendobj\n", true},
      {"3 0 obj<</Length 2>>stream\nHello\nendobj\n" + kData + "5 0 obj<</Length 1>>stream\nx\nendstream\nendobj\n",
       true},
      {"3 0 obj<</Length 6>>stream\nHello\n" + kData + "5 0 obj<</Length 1>>stream\nx\nendstream\nendobj\n", true},
      {"3 0 obj<</Length 2>>stream\n(endobj)\nendobj\n2 0 R\n" + kData + "endstream\nendobj\n", false},
      // What the data holds is not scanned where the Length gives its end, or where the file ends before it.
      {kData + "3 0 obj<</Length 30>>stream\nendobj\n2 0 obj\n(wrong)\nendobj\n\nendstream\nendobj\n", true},
      {kData + "3 0 obj<</Length 40>>stream\nendobj\n2 0 obj\n(wrong)\nendobj\nendstream\nendstream\nendobj\n", true},
      {kData + "3 0 obj<</Length 30>>stream\nendobj\n2 0 obj\n(wrong)\nendobj\n\nendobj\n", true},
      {kData + "trailer<</Root 1 0 R>>\n3 0 obj<</Length 900>>stream\nendobj\n2 0 obj\n(wrong)\nendobj\n", true},
  };
  for (const Case& test : kCases) {
    const CInput input("%PDF-1.4\n" + kCatalog + test.body + "trailer<</Root 1 0 R>>\n%%EOF\n");
    ASSERT_TRUE(input.isParsed) << test.body;
    EXPECT_EQ(input.file.GetRoot()["Data"].GetStringValue() == "data", test.isFound) << test.body;
  }
}

// A stream of the file that counts the bytes read from it.
class CCountedStream final : public ZEB::CMemoryStream {
 public:
  using CMemoryStream::CMemoryStream;
  size_t OnRead(std::span<uint8_t> buffer) override {
    const size_t count = CMemoryStream::OnRead(buffer);
    read += count;
    return count;
  }
  size_t read = 0;
};

// Streams that lost their "endstream" and strings that lost their ")", however many, are read a bounded number of
// times, rather than once each to the next "endstream" or the end of the file.
TEST(Recovery, ReadsAFileOfManyLostEndsInTimeThatGrowsWithItsSize) {
  const auto repeated = [](std::string_view object) {
    std::string body;
    for (int number = 3; number < 3000; ++number) body += ZEB::FormatA(object.data(), number);
    return body;
  };
  // A second string that runs to the end ends the scan with the trailer, and the catalog is found by its type.
  const std::string kBodies[] = {
      repeated("%d 0 obj<</Length 4 0 R>>stream\nHello\nendobj\n"),
      repeated("%d 0 obj<</Length 5>>stream\nHello\nendobj\n") + "endstream\n",
      repeated("%d 0 obj<</Length 5>>stream\nHello(\nendstream\nendobj\n"),
      repeated("%d 0 obj\n(lost\nendobj\n"),
      // Each "(" holds all the objects after it, up to a ")" in the data of the last stream.
      repeated("%d 0 obj\n<</A (lost>>\nendobj\n") + "3000 0 obj<</Length 2997>>stream\n" + std::string(2997, ')') +
          "\nendstream\nendobj\n",
      // Each "<" that opens no string skips up to the end of the trailer.
      repeated("%d 0 obj\n<</A <z\nendobj\n"),
      repeated("%d 0 obj<</Type/XRef/Size 3/W[1 1 1]/Length 3>>stream\nHello\nendobj\n"),
      repeated("%d 0 obj<</Type/ObjStm/N 1/First 4/Length 3>>stream\n2 0 (lost)\nendobj\n"),
  };
  for (const std::string& body : kBodies) {
    const std::string bytes = "%PDF-1.4\n" + kCatalog + "2 0 obj\n(data)\nendobj\n" + body + "trailer<</Root 1 0 R>>";
    const auto stream = ZEB::MakeObject<CCountedStream>(bytes);
    CFile file;
    EXPECT_TRUE(file.Parse(stream)) << body.substr(0, 40);
    EXPECT_EQ(file.GetRoot()["Data"].GetStringValue(), "data") << body.substr(0, 40);
    EXPECT_LT(stream->read, 8 * bytes.size()) << body.substr(0, 40);
  }
}

// Loading them is as bounded: each search for the endstream that such a stream lost would read the rest of the file.
TEST(Reading, LoadsManyStreamsThatLostTheirEndInTimeThatGrowsWithTheFile) {
  std::vector<std::string> objects = {kCatalog};
  for (int number = 2; number < 3000; ++number) {
    objects.push_back(ZEB::FormatA("%d 0 obj\n<</Length 3>>\nstream\nHello\nendobj\n", number));
  }
  const std::string bytes = Assemble(objects);
  const auto stream = ZEB::MakeObject<CCountedStream>(bytes);
  CFile file;
  ASSERT_TRUE(file.Parse(stream));
  for (int number = 2; number < 3000; ++number) {
    EXPECT_THAT(Decoded(file.GetObject(number)), HasSubstr("Hello")) << number;
  }
  EXPECT_LT(stream->read, 8 * bytes.size());
}

// The scan goes on after the "endobj" that follows data which the end of the file cuts short, and may meet there
// another "stream" keyword of the same definition, of either kind; it stays the one of its kind that is cut short, and
// is kept. The same holds while repairs are collected.
TEST(Recovery, KeepsOneCutShortStreamOfADefinitionThatHoldsMoreThanOne) {
  const std::string kCut[] = {
      "3 0 obj<</Type/XRef/Length 3>>stream\nabc\nendobj\n<</Type/ObjStm/Length 3>>stream\nxyz\nendobj\n",
      "3 0 obj<</Type/ObjStm/Length 3>>stream\nabc\nendobj\n<</Type/XRef/Length 3>>stream\nxyz\nendobj\n",
      "3 0 obj<</Type/XRef/Length 3>>stream\nabc\nendobj\n<</Type/XRef/Length 3>>stream\nxyz\nendobj\n",
  };
  for (const std::string& cut : kCut) {
    const CInput rebuilt("%PDF-1.5\n" + kCatalog + "2 0 obj\n(data)\nendobj\ntrailer<</Root 1 0 R>>\n" + cut);
    ASSERT_TRUE(rebuilt.isParsed) << cut;
    EXPECT_EQ(rebuilt.file.GetRoot()["Data"].GetStringValue(), "data") << cut;

    const std::string sound = Assemble({kCatalog, "2 0 obj\n(data)\nendobj\n"});
    const CInput repaired(Replaced(sound, "2 0 obj", "2 0 obx") + "2 0 obj\n(data)\nendobj\n" + cut);
    ASSERT_TRUE(repaired.isParsed) << cut;
    EXPECT_EQ(repaired.file.GetRoot()["Data"].GetStringValue(), "data") << cut;
  }
}

// A definition is two integers and "obj", of a number that a table can hold.
TEST(Recovery, ScansOnlyWhatDefinesAnObject) {
  CInput input("%PDF-1.4\n" + kCatalog + "2 0 obj 1 endobj x 4 obj 1 endobj 9999999 0 obj 1 endobj " +
               "10000000 0 obj 1 endobj trailer<</Root 1 0 R>>");
  ASSERT_TRUE(input.isParsed);
  const CXRefTable& table = input.file.GetXRefTable();
  for (const auto& [number, isFound] : {std::pair{2, true}, {4, false}, {9'999'999, true}, {10'000'000, false}}) {
    EXPECT_EQ(table.FindEntry(number).kind == CXRefEntry::Kind::InUse, isFound) << number;
  }
}

// A damaged file whose only trailer is a cross-reference stream that names a root it does not define is refused.
TEST(Recovery, FailsWithoutTrailerWhenTheRootOfAStreamTableIsLost) {
  const std::string body = "%PDF-1.5\n" + kStream;
  const CInput input(WithXRefStream(body, "/Size 3/W[1 1 1]", "\0\0\0\0\0\0\1\11\0"sv));
  EXPECT_FALSE(input.isParsed);
  EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TRAILER));

  const CInput lost(Replaced(input.Bytes(), "startxref\n" + std::to_string(body.size()), "startxref\n3"));
  EXPECT_FALSE(lost.isParsed);
  EXPECT_THAT(lost.errors.Codes(), AllOf(Contains(PDF_E_TRAILER), Not(Contains(PDF_E_ROOT))));

  // A "trailer" keyword that no dictionary follows gives no trailer either.
  const std::string cut = body + "trailer\n(none)\n";
  const CInput keyword(Replaced(WithXRefStream(cut, "/Size 3/W[1 1 1]", "\0\0\0\0\0\0\1\11\0"sv),
                                "startxref\n" + std::to_string(cut.size()), "startxref\n3"));
  EXPECT_FALSE(keyword.isParsed);
  EXPECT_THAT(keyword.errors.Codes(), AllOf(Contains(PDF_E_TRAILER), Not(Contains(PDF_E_ROOT))));
}

// A "trailer" keyword that the damage left without its dictionary replaces none of the trailer found before it.
TEST(Recovery, KeepsTheTrailerBeforeAKeywordWithoutDictionary) {
  const std::string sound = Assemble({kCatalog, kStream}, "/ID[(a)(b)]");
  const CInput input(Replaced(sound, "startxref\n", "startxref\n7") + "trailer\n(none)\n");
  ASSERT_TRUE(input.isParsed);
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_EQ(input.file.GetTrailer()["Size"].GetIntegerValue(), 3);
  EXPECT_EQ(input.file.GetStoredFileID()[1], "b");
}

// Table rows garbled into a "<" and bytes that are no hex digits open no string that reaches the trailer's ID, which
// would leave an encrypted file without its Encrypt, also where the scan alone finds the trailer, its "startxref"
// being lost too.
TEST(Recovery, FindsTheTrailerAfterGarbledRowsThatOpenNoString) {
  const std::string sound =
      Assemble({kCatalog, kStream, "3 0 obj\n<</Filter/Standard/V 2>>\nendobj\n"}, "/Encrypt 3 0 R/ID[<0a1b>(b)]");
  const std::string_view rows = "0000000000 65535 f \n0000000015 00000 n";
  for (const std::string_view garbled :
       {"0000000000zlooioz<zPjjjjjjjjkozjjjjjz4zPjjjjjjjjoc 00000 n", "0000000000 65535 f \n<zP>q00015 00000 n", "<"}) {
    for (const bool isStartLost : {false, true}) {
      SCOPED_TRACE(testing::Message() << garbled << (isStartLost ? ", startxref lost" : ""));
      const std::string damaged = Replaced(sound, rows, garbled);
      const CInput input(isStartLost ? Replaced(damaged, "startxref", "startxrXf") : damaged);
      ASSERT_TRUE(input.isParsed);
      EXPECT_EQ(input.file.GetEncrypt().GetObjNumber(), 3);
      EXPECT_EQ(input.file.GetStoredFileID()[1], "b");
    }
  }
}

// A trailer that the end of the file cuts within its Root, Info or Encrypt, which leaves a number, replaces none of
// those that an earlier trailer gives.
TEST(Recovery, KeepsTheTrailerEntriesOfAnEarlierTrailerOverNumbersThatACutLeaves) {
  const std::string sound = Assemble({kCatalog, kStream, "3 0 obj\n<</Title (kept)>>\nendobj\n"}, "/Info 3 0 R");
  const std::string update = "1 0 obj\n<</Type/Catalog/Data 2 0 R/New true>>\nendobj\n";
  for (const std::string_view cut : {"/Root 1 0", "/Root 1 0 R/Info 3"}) {
    CInput input(sound + update + "trailer\n<</Size 4" + std::string(cut));
    ASSERT_TRUE(input.isParsed) << cut;
    EXPECT_TRUE(input.file.GetRoot()["New"].GetBooleanValue()) << cut;
    EXPECT_EQ(input.file.GetInfo()["Title"].GetStringValue(), "kept") << cut;
  }

  // The number left of an Encrypt would read the file as if it were not encrypted, and an Encrypt dictionary that the
  // cut leaves without its later entries would refuse the file; a whole one is the newest trailer's.
  const std::string encrypted = Replaced(sound, "/Info 3 0 R", "/Encrypt 3 0 R");
  for (const std::string_view cut : {"/Encrypt 3", "/Encrypt<</Filter/Standard/V 2"}) {
    const CInput input(encrypted + update + "trailer\n<</Size 4/Root 1 0 R" + std::string(cut));
    ASSERT_TRUE(input.isParsed) << cut;
    EXPECT_TRUE(input.file.GetEncrypt().IsIndirect()) << cut;
    EXPECT_EQ(input.file.GetEncrypt().GetObjNumber(), 3) << cut;
  }
  const CInput whole(encrypted + update + "trailer\n<</Size 4/Root 1 0 R/Encrypt<</Filter/Standard/V 2>>>>");
  ASSERT_TRUE(whole.isParsed);
  EXPECT_EQ(whole.file.GetEncrypt()["V"].GetIntegerValue(), 2);

  // Readers take an Info dictionary that a whole trailer gives in place, as the sections do.
  CInput info(Replaced(Assemble({kCatalog, kStream}, "/Info<</Title (direct)>>"), "startxref", "startxrex"));
  ASSERT_TRUE(info.isParsed);
  EXPECT_EQ(info.file.GetInfo()["Title"].GetStringValue(), "direct");
}

// An update whose section reads but whose trailer was cut within Root, or lost its Prev with its end, gives no root of
// its own: the catalog that the earlier trailer names is found, and the cut trailer is reported.
TEST(Recovery, FindsTheRootThatAnUpdatesTrailerCutWithinItsRootLost) {
  const std::string sound = Assemble({kCatalog, kStream});
  const std::string object = "3 0 obj\n<</Title (t)>>\nendobj\n";
  for (const std::string_view cut : {"/Root 1 0\n", "/Root 1\n", "/Root/Catalog>>\n"}) {
    SCOPED_TRACE(cut);
    const std::string update =
        object + ZEB::FormatA("xref\n3 1\n%010d 00000 n \ntrailer\n<</Size 4", sound.size()) + std::string(cut);
    CInput input(sound + update + ZEB::FormatA("startxref\n%d\n%%%%EOF\n", sound.size() + object.size()));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TRAILER));
  }
}

// A newest trailer that damage cut off before its >>, with its section and Prev read, has lost entries, or left one cut
// within its value: the file is recovered and reported as damaged, since what the update wrote may have gone with the
// cut. An Info cut to its number gives way to the older trailer's, and a lost Root to the catalog that the update
// wrote, with the pages it added.
TEST(Recovery, RecoversAFileWhoseNewestTrailerWasCutBeforeItsEnd) {
  const std::string sound = Assemble({kCatalog, kStream, "3 0 obj\n<</Title (old)>>\nendobj\n"}, "/Info 3 0 R");
  const std::string objects =
      "4 0 obj\n<</Type/Catalog/Data 5 0 R>>\nendobj\n"
      "5 0 obj\n<</Length 5>>\nstream\nLater\nendstream\nendobj\n"
      "6 0 obj\n<</Title (new)>>\nendobj\n";
  std::string rows;
  for (const std::string_view object : {"4 0 obj"sv, "5 0 obj"sv, "6 0 obj"sv}) {
    rows += ZEB::FormatA("%010d 00000 n \n", sound.size() + objects.find(object));
  }
  const std::string start =
      sound + objects + "xref\n4 3\n" + rows + ZEB::FormatA("trailer\n<</Size 7/Prev %d", sound.find("xref\n"));
  const std::string end = ZEB::FormatA("\nstartxref\n%d\n%%%%EOF\n", sound.size() + objects.size());
  CInput whole(start + "/Root 4 0 R/Info 6 0 R>>" + end);
  ASSERT_TRUE(whole.isParsed);
  EXPECT_FALSE(whole.file.IsRecovered());
  EXPECT_EQ(whole.file.GetInfo()["Title"].GetStringValue(), "new");
  for (const std::string_view cut : {"/Root 4 0 R/Info 6 0", "/Root 4 0 R/Info 6", "/Root 4 0 R/Inf", "/Root 4 0 R",
                                     "/Root 4 0", "/Root 4", "/Ro"}) {
    SCOPED_TRACE(cut);
    CInput input(start + std::string(cut) + end);
    ASSERT_TRUE(input.isParsed);
    EXPECT_TRUE(input.file.IsRecovered());
    EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TRAILER));
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Later");
    EXPECT_EQ(input.file.GetInfo()["Title"].GetStringValue(), "old");
  }
}

// An update whose trailer was cut within Root, and whose section and Prev are read, may have written a catalog of its
// own: its root is lost, and the file is recovered and reported as damaged.
TEST(Recovery, RecoversAFileWhoseNewestTrailerWasCutWithinItsRoot) {
  const std::string sound = Assemble({kCatalog, kStream});
  const std::string objects =
      "3 0 obj\n<</Type/Catalog/Data 4 0 R>>\nendobj\n"
      "4 0 obj\n<</Length 5>>\nstream\nLater\nendstream\nendobj\n";
  const size_t second = sound.size() + objects.find("4 0 obj");
  for (const std::string_view cut : {"/Root 3 0\n", "/Root 3\n", "/Root (3 0 R)>>\n"}) {
    SCOPED_TRACE(cut);
    const std::string update = objects +
                               ZEB::FormatA("xref\n3 2\n%010d 00000 n \n%010d 00000 n \ntrailer\n<</Size 5/Prev %d",
                                            sound.size(), second, sound.find("xref\n")) +
                               std::string(cut);
    CInput input(sound + update + ZEB::FormatA("startxref\n%d\n%%%%EOF\n", sound.size() + objects.size()));
    ASSERT_TRUE(input.isParsed);
    EXPECT_TRUE(input.file.IsRecovered());
    EXPECT_TRUE(input.file.GetRoot()["Type"].EqualsName("Catalog"));
  }
}

// Where the way to the cross-reference streams is lost, the scan takes the dictionaries of those it meets as trailers
// and their entries for the objects in object streams, which it cannot see: a file whose startxref is wrong, whose
// offsets are all off since bytes were put after its header, or which was cut before its startxref.
TEST(Recovery, FindsTheObjectsOfObjectStreamsThroughTheCrossReferenceStreamsItMeets) {
  const std::string start = "%PDF-1.5\n" + kStream;
  const std::string body = start + "3 0 obj\n" +
                           CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog/Data 2 0 R>>") +
                           "\nendobj\n";
  const std::string rows = "\0\0\0\2\3\0\1\11\0\1"s + static_cast<char>(start.size()) + '\0';
  const std::string sound = WithXRefStream(body, "/Size 4/W[1 1 1]", rows);
  ASSERT_THAT(CInput(sound).errors.Codes(), IsEmpty());
  const std::string position = "startxref\n" + std::to_string(body.size());
  for (const std::string& damaged : {Replaced(sound, position, position + "7"), Replaced(sound, "1.5\n", "1.5\n\n\n"),
                                     sound.substr(0, sound.find("startxref"))}) {
    const CInput input(damaged);
    ASSERT_TRUE(input.isParsed) << damaged;
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_TRUE(input.file.IsRecovered());
  }

  // Entries that lose the root, such as predicted data read as plain, give way to the members of the object streams.
  const CInput garbled(WithXRefStream(body, "/Size 4/W[1 1 1]", "\0\0\0\0\0\0\2\0\0\1\11\0"s));
  ASSERT_TRUE(garbled.isParsed);
  EXPECT_EQ(Decoded(garbled.file.GetRoot()["Data"]), "Hello");
  EXPECT_TRUE(garbled.file.IsRecovered());
  // So do entries that place an object where it can never be read: in an object stream past its last member or at an
  // index that holds another, or in an object that is no object stream.
  const std::string pair =
      start + "3 0 obj\n" +
      CPdfBuilder::Stream("/Type/ObjStm/N 2/First 8", "4 0 1 5 null <</Type/Catalog/Data 2 0 R>>") + "\nendobj\n";
  for (const auto& [input, rows] :
       {std::pair{body, "\0\0\0\2\3\5\2\0\0\1\11\0"s}, std::pair{pair, "\0\0\0\2\3\0\2\0\0\1\11\0"s},
        std::pair{body, "\0\0\0\2\2\0\2\0\0\1\11\0"s}}) {
    const CInput misplaced(WithXRefStream(input, "/Size 4/W[1 1 1]", rows));
    ASSERT_TRUE(misplaced.isParsed) << rows;
    EXPECT_EQ(Decoded(misplaced.file.GetRoot()["Data"]), "Hello") << rows;
    EXPECT_TRUE(misplaced.file.IsRecovered()) << rows;
  }

  // What failed to load through those entries is not lost from the table built anew, unless it fails again there.
  EXPECT_THAT(LossCodes(garbled.file), IsEmpty());
  const std::string cutBody = start + "3 0 obj\n" +
                              CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog/Data 2 0 R") +
                              "\nendobj\n";
  const CInput cut(WithXRefStream(cutBody, "/Size 4/W[1 1 1]", "\0\0\0\0\0\0\2\0\0\1\11\0"s));
  ASSERT_TRUE(cut.isParsed);
  EXPECT_EQ(Decoded(cut.file.GetRoot()["Data"]), "Hello");
  EXPECT_THAT(LossCodes(cut.file), ElementsAre(PDF_E_ENDOBJ));

  // An object defined at its own offset comes before the stream's entry; a later stream's entry before an earlier
  // one's.
  const std::string direct = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Direct true>>\nendobj\n";
  const CInput defined(Replaced(sound, position, position + "7") + direct);
  EXPECT_TRUE(defined.file.GetRoot()["Direct"].GetBooleanValue());
  const std::string second =
      "4 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog/Data 2 0 R/New 1>>") +
      "\nendobj\n8 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Size 5/Index[1 1]/W[1 1 1]", "\2\4\0"sv) + "\nendobj\n";
  const CInput updated(Replaced(sound, position, position + "7") + second);
  EXPECT_EQ(updated.file.GetRoot()["New"].GetIntegerValue(), 1);
  EXPECT_EQ(Decoded(updated.file.GetRoot()["Data"]), "Hello");

  // The last cross-reference stream whose Length is wrong is read too, so that the last update still counts.
  for (const std::string_view length : {"/Length 5>>", "/Length 1>>"}) {
    const CInput wrong(Replaced(sound, position, position + "7") + Replaced(second, "/Length 3>>", length));
    EXPECT_EQ(wrong.file.GetRoot()["New"].GetIntegerValue(), 1) << length;
    EXPECT_EQ(Decoded(wrong.file.GetRoot()["Data"]), "Hello") << length;
  }

  // An update that moves an object defined before it into an object stream replaces that definition.
  const CInput moved(Replaced(sound, position, position + "7") + direct + second);
  EXPECT_EQ(moved.file.GetRoot()["New"].GetIntegerValue(), 1);
  EXPECT_FALSE(moved.file.GetRoot().Has("Direct"));
  // One that places it where the stream holds another, such as a garbled one, gives way to that definition.
  const std::string misplaced = WithXRefStream(body, "/Size 4/W[1 1 1]", "\0\0\0\2\3\0\2\3\0\1\11\0"s);
  const CInput kept(Replaced(misplaced, position, position + "7"));
  ASSERT_TRUE(kept.isParsed);
  EXPECT_EQ(Decoded(kept.file.GetRoot()["Data"]), "Hello");
  EXPECT_THAT(LossCodes(kept.file), IsEmpty());
}

// Where no cross-reference stream lists them, as when a linearized file lost its main one, the members of an object
// stream are found by its index, after any stream's entry and later object streams before earlier ones.
TEST(Recovery, FindsTheMembersOfAnObjectStreamThatNoCrossReferenceStreamLists) {
  const auto objectStream = [](int number, std::string_view catalog) {
    return std::to_string(number) + " 0 obj\n" +
           CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog/Data 2 0 R" + std::string(catalog)) +
           "\nendobj\n";
  };
  const auto xrefStream = [](std::string_view index, std::string_view rows) {
    return "9 0 obj\n" +
           CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Size 10/W[1 1 1]/Index" + std::string(index), rows) +
           "\nendobj\n";
  };
  const std::string start = "%PDF-1.5\n" + kStream + objectStream(3, ">>");
  const std::string late = objectStream(4, "/Late true>>");
  const struct {
    std::string pdf;
    bool isLate;
  } kCases[] = {
      {start + xrefStream("[2 1]", "\1\11\0"sv), false},
      {start + xrefStream("[2 1]", "\1\11\0"sv) + late, true},
      {start + xrefStream("[1 2]", "\2\3\0\1\11\0"sv) + late, false},
  };
  for (const auto& [pdf, isLate] : kCases) {
    const CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_EQ(input.file.GetRoot()["Late"].GetBooleanValue(), isLate);
  }
}

// ISO 32000-1, 7.3.8.2: the Length of an object stream may be an indirect object, which no scan reads; its data end
// at their "endstream", and its members are found by its index all the same.
TEST(Recovery, FindsTheMembersOfAnObjectStreamWhoseLengthIsAnIndirectObject) {
  const std::string members = "1 0 <</Type/Catalog/Data 2 0 R>>";
  const std::string start = "%PDF-1.5\n" + kStream;
  const std::string body = start + "3 0 obj\n<</Type/ObjStm/N 1/First 4/Length 4 0 R>>\nstream\n" + members +
                           "\nendstream\nendobj\n4 0 obj\n" + std::to_string(members.size()) + "\nendobj\n";
  const std::string lengthRow = "\1"s + static_cast<char>(body.find("4 0 obj")) + '\0';
  for (const auto& [index, rows] : {std::pair{"[2 1]"s, "\1\11\0"s}, {"[2 1 4 1]"s, "\1\11\0"s + lengthRow}}) {
    const std::string xref =
        "9 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Size 10/W[1 1 1]/Index" + index, rows) + "\nendobj\n";
    const CInput input(body + xref + "startxref\n" + std::to_string(body.size()) + "\n%%EOF\n");
    ASSERT_TRUE(input.isParsed) << index;
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello") << index;
  }
}

// Where the table is otherwise sound, an entry that places a member of an object stream where it can never be read
// gives way to the stream's own index once the member is loaded: past the stream's last member, at an index that
// holds another, in an object that is no object stream, that the file lacks or that is the member itself, or outside
// streams where no definition of it begins.
TEST(Recovery, ReadsAMemberThatItsEntryMisplacesThroughTheIndexOfItsObjectStream) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Member 4 0 R>>\nendobj\n";
  const std::string start = "%PDF-1.5\n" + catalog + kStream;
  const std::string body = WithObjectStream(start, "5 0 4 8 ", "(other) (member)", 2);
  const auto rows = [&](std::string_view member) {
    return "\0\0\0\1\11\0\1"s + static_cast<char>(catalog.size() + 9) + "\0\1"s + static_cast<char>(start.size()) +
           "\0"s + std::string(member) + "\2\3\0"s;
  };
  for (const std::string_view member :
       {"\2\3\1"sv, "\2\3\2"sv, "\2\3\0"sv, "\2\2\1"sv, "\2\7\1"sv, "\2\5\1"sv, "\2\4\1"sv, "\1\3\0"sv}) {
    const CInput input(WithXRefStream(body, "/Size 6/W[1 1 1]", rows(member)));
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(input.file.GetRoot()["Member"].GetStringValue(), "member") << member[1] + 0 << ' ' << member[2] + 0;
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_THAT(LossCodes(input.file), IsEmpty());
  }

  // So does the page tree, which the opening looks for, where its entry places it in another member or in itself.
  const std::string tree = Replaced(catalog, "/Member", "/Pages");
  const std::string treeStart = "%PDF-1.5\n" + tree + kStream;
  const std::string treeBody = WithObjectStream(treeStart, "5 0 4 8 ", "(other) <</Type/Pages/Kids[]/Count 0>>", 2);
  for (const std::string_view entry : {"\2\5\1"sv, "\2\4\1"sv}) {
    const std::string treeRows = "\0\0\0\1\11\0\1"s + static_cast<char>(tree.size() + 9) + "\0\1"s +
                                 static_cast<char>(treeStart.size()) + "\0"s + std::string(entry) + "\2\3\0"s;
    const CInput pages(WithXRefStream(treeBody, "/Size 6/W[1 1 1]", treeRows));
    ASSERT_TRUE(pages.isParsed) << entry[1] + 0;
    EXPECT_TRUE(pages.file.GetRoot()["Pages"].IsDictionary()) << entry[1] + 0;
    EXPECT_THAT(LossCodes(pages.file), IsEmpty()) << entry[1] + 0;
  }
}

// Where the table lost the page tree, the scan completes it: entries that place members in an object that the file
// lacks, or where no definition of theirs begins, as those of a cross-reference stream whose data a flaw garbled, give
// way to the index of the object stream that holds them.
TEST(Recovery, CompletesATableThatLostThePageTreeWithTheMembersThatItsEntriesMisplace) {
  const std::string start = "%PDF-1.5\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
  const std::string body = WithObjectStream(
      start, "2 0 4 36 ", "<</Type/Pages/Kids[4 0 R]/Count 1>> <</Type/Page/Parent 2 0 R/Mark(kept)>>", 2);
  const std::string stream = "\1"s + static_cast<char>(start.size()) + '\0';
  for (const auto& [tree, page] : {std::pair{"\2\7\0"s, "\2\3\1"s}, {"\2\7\0"s, "\1\11\0"s}, {"\2\3\0"s, "\1\11\0"s}}) {
    SCOPED_TRACE(static_cast<int>(tree[1]) * 10 + page[0]);
    const std::string rows = "\0\0\0\1\11\0"s + tree + stream + page;
    const CInput input(WithXRefStream(body, "/Size 5/W[1 1 1]", rows));
    ASSERT_TRUE(input.isParsed);
    const CObjectPtr kids = input.file.GetRoot()["Pages"]["Kids"];
    ASSERT_EQ(kids.GetSize(), 1);
    EXPECT_EQ(kids[0]["Mark"].GetStringValue(), "kept");
  }
}

// An entry that places a member in an object stream that the file's table lacks, and that the repairs find, can be
// read, and stands where a stream after that one lists the member too.
TEST(Recovery, ReadsAMemberThroughTheObjectStreamThatOnlyTheRepairsFind) {
  const std::string start =
      "%PDF-1.5\n1 0 obj\n<</Type/Catalog/Pages<</Type/Pages/Kids[]/Count 0>>/Data 2 0 R>>\nendobj\n";
  const std::string data = "2 0 obj\n<</Member 5 0 R>>\nendobj\n";
  const std::string named = "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "5 0 (named)") + "\nendobj\n";
  const std::string later = "6 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "5 0 (later)") + "\nendobj\n";
  // The table calls the member free, and no section names the cross-reference stream that places it.
  const std::string body = start + data + named + later + "7 0 obj\n" +
                           CPdfBuilder::Stream("/Type/XRef/Size 8/W[1 1 1]/Index[5 1]", "\2\3\0"s) + "\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\1"s + static_cast<char>(start.size()) + "\0\0\0\0\1"s +
                           static_cast<char>(start.size() + data.size() + named.size()) + '\0';
  const CInput input(WithXRefStream(body, "/Size 10/Index[0 3 5 2]/W[1 1 1]", rows));
  ASSERT_TRUE(input.isParsed);
  EXPECT_EQ(input.file.GetRoot()["Data"]["Member"].GetStringValue(), "named");
}

// An entry that places an object stream in itself can never be read: the stream stands where the scan finds it, and
// its members, the catalog among them, are read through it.
TEST(Recovery, ReadsTheMembersOfAnObjectStreamWhoseEntryPlacesItInItself) {
  const std::string start = "%PDF-1.5\n" + kStream;
  const std::string catalog = "<</Type/Catalog/Data 2 0 R/Member 4 0 R>>";
  const std::string body =
      WithObjectStream(start, "1 0 4 " + std::to_string(catalog.size() + 1) + ' ', catalog + " (member)", 2);
  const std::string sound = "\1"s + static_cast<char>(start.size()) + '\0';
  for (const std::string& stream : {sound, "\2\3\0"s}) {
    const std::string rows = "\0\0\0\2\3\0\1\11\0"s + stream + "\2\3\1"s;
    const CInput input(WithXRefStream(body, "/Size 5/W[1 1 1]", rows));
    ASSERT_TRUE(input.isParsed) << (stream == sound);
    EXPECT_EQ(input.file.GetRoot()["Member"].GetStringValue(), "member");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  }
}

// A value read past a broken token has lost what the token was: the object keeps what follows the token and is
// damaged, in the file as in an object stream. A whole one is not.
TEST(Reading, AnObjectThatPassesOverABrokenTokenIsDamaged) {
  const struct {
    std::string value;
    uint32_t error;
  } kValues[] = {
      {"<</A 1/B 2>>", 0},
      {"<</A <4G> /B 2>>", PDF_E_TOKEN},
      {"<</A 1 0/B 2>>", PDF_E_TOKEN},
      {"[1 ) 2]", PDF_E_TOKEN},
  };
  const auto last = [](const CObjectPtr& object) { return object.IsArray() ? object[1] : object["B"]; };
  for (const auto& [value, error] : kValues) {
    SCOPED_TRACE(value);
    CInput plain(Assemble({kCatalog, kStream, "3 0 obj\n" + value + "\nendobj\n"}));
    EXPECT_EQ(last(plain.file.GetObject(3)).GetIntegerValue(), 2);
    EXPECT_EQ(CIndirectObject::From(plain.file.GetObject(3))->GetReadError(), error);

    const std::string start = "%PDF-1.5\n" + kCatalog + kStream;
    const std::string rows = "\0\0\0\1\11\0\1"s + static_cast<char>(9 + kCatalog.size()) + "\0\1"s +
                             static_cast<char>(start.size()) + "\0\2\3\0"s;
    CInput compressed(WithXRefStream(WithObjectStream(start, "4 0 ", value, 1), "/Size 5/W[1 1 1]", rows));
    ASSERT_TRUE(compressed.isParsed);
    EXPECT_EQ(last(compressed.file.GetObject(4)).GetIntegerValue(), 2);
    EXPECT_EQ(CIndirectObject::From(compressed.file.GetObject(4))->GetReadError(), error);
  }
}

// A key that the end of its dictionary leaves without a value has lost it: the object keeps its other entries and is
// damaged. A key whose value is null is whole.
TEST(Reading, AnObjectWithAKeyThatLostItsValueIsDamaged) {
  const std::pair<std::string_view, uint32_t> kValues[] = {
      {"<</B 2/A>>", PDF_E_TOKEN}, {"<</B 2/A >>", PDF_E_TOKEN}, {"<</B 2/A null>>", 0}, {"<</A 1/B 2>>", 0}};
  for (const auto& [value, error] : kValues) {
    SCOPED_TRACE(value);
    CInput input(Assemble({kCatalog, kStream, "3 0 obj\n" + std::string(value) + "\nendobj\n"}));
    EXPECT_EQ(input.file.GetObject(3)["B"].GetIntegerValue(), 2);
    EXPECT_EQ(CIndirectObject::From(input.file.GetObject(3))->GetReadError(), error);
  }
}

// An update whose Prev is wrong leaves the older objects to the repairs, among them those of object streams.
TEST(Recovery, RepairsAnObjectOfAnObjectStreamThatAnUpdateLostTheWayTo) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Kept 4 0 R>>\nendobj\n";
  const std::string start = "%PDF-1.5\n" + catalog + kStream;
  const std::string body =
      start + "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "4 0 (kept)") + "\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\1"s + static_cast<char>(catalog.size() + 9) + "\0\1"s +
                           static_cast<char>(start.size()) + "\0\2\3\0"s;
  const std::string first = WithXRefStream(body, "/Size 5/W[1 1 1]", rows);
  // The one update defines the catalog again, the other only what Info names.
  const std::string update = Replaced(catalog, ">>", "/New (new)>>");
  const std::string table =
      ZEB::FormatA("xref\n1 1\n%010d 00000 n \ntrailer\n<</Size 5/Root 1 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n",
                   first.size(), body.size() + 3, first.size() + update.size());
  const std::string info = "5 0 obj\n<</New (new)>>\nendobj\n";
  const std::string row = "\1"s + static_cast<char>(first.size() >> 8) + static_cast<char>(first.size() & 0xFF) + '\0';
  const std::string xrefStream =
      "6 0 obj\n" +
      CPdfBuilder::Stream(
          ZEB::FormatA("/Type/XRef/Root 1 0 R/Info 5 0 R/Size 7/Index[5 1]/W[1 2 1]/Prev %d", body.size() + 3), row) +
      "\nendobj\n";
  const std::string tail = "startxref\n" + std::to_string(first.size() + info.size()) + "\n%%EOF\n";
  for (const auto& [pdf, isCatalogUpdated] :
       {std::pair{first + update + table, true}, {first + info + xrefStream + tail, false}}) {
    CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    EXPECT_EQ(input.file.GetRoot()["Kept"].GetStringValue(), "kept");
    const CObjectPtr updated = isCatalogUpdated ? input.file.GetRoot() : input.file.GetInfo();
    EXPECT_EQ(updated["New"].GetStringValue(), "new");
  }
}

// An update that a later one's wrong Prev loses, and which moved an object into an object stream, gives the repairs
// that object's new value rather than the definition that it replaced.
TEST(Recovery, RepairsAnObjectThatALostUpdateMovedIntoAnObjectStream) {
  const auto row = [](int type, size_t first, int second) {
    return std::string{static_cast<char>(type), static_cast<char>(first >> 8), static_cast<char>(first & 0xFF),
                       static_cast<char>(second)};
  };
  const auto xrefStream = [](int number, const std::string& dictionary, const std::string& rows) {
    return std::to_string(number) + " 0 obj\n" +
           CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/W[1 2 1]" + dictionary, rows) + "\nendobj\n";
  };
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Kept 4 0 R>>\nendobj\n";
  const std::string start = "%PDF-1.5\n" + catalog + kStream;
  const std::string plain = start + "4 0 obj\n(old)\nendobj\n";
  const std::string base = plain +
                           xrefStream(9, "/Size 5",
                                      row(0, 0, 255) + row(1, 9, 0) + row(1, 9 + catalog.size(), 0) + row(0, 0, 255) +
                                          row(1, start.size(), 0)) +
                           "startxref\n" + std::to_string(plain.size()) + "\n%%EOF\n";
  const std::string moved =
      base + "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "4 0 (new)") + "\nendobj\n";
  const std::string update =
      moved +
      xrefStream(6, ZEB::FormatA("/Size 10/Index[3 2]/Prev %d", plain.size()), row(1, base.size(), 0) + row(2, 3, 0)) +
      "startxref\n" + std::to_string(moved.size()) + "\n%%EOF\n";
  const std::string info = update + "5 0 obj\n<</New (new)>>\nendobj\n";
  for (const size_t prev : {moved.size(), moved.size() + 3}) {
    CInput input(info +
                 xrefStream(7, ZEB::FormatA("/Info 5 0 R/Size 10/Index[5 1]/Prev %d", prev), row(1, update.size(), 0)) +
                 "startxref\n" + std::to_string(info.size()) + "\n%%EOF\n");
    ASSERT_TRUE(input.isParsed) << prev;
    EXPECT_EQ(input.file.GetRoot()["Kept"].GetStringValue(), "new") << prev;
    EXPECT_EQ(input.file.GetInfo()["New"].GetStringValue(), "new") << prev;
  }
}

// An update whose Prev leads nowhere, and which moved the page tree into an object stream, keeps the pages of the
// revisions before it that it still refers to, as readers of its newest revision show them.
TEST(Recovery, KeepsTheOlderObjectsThatAnUpdateOfALostChainRefersToFromAnObjectStream) {
  const std::string base = Assemble({"1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n",
                                     "2 0 obj\n<</Type/Pages/Kids[3 0 R]/Count 1>>\nendobj\n",
                                     "3 0 obj\n<</Type/Page/Parent 2 0 R/Mark(old)>>\nendobj\n"});
  const std::string packed =
      "4 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "2 0 <</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>") +
      "\nendobj\n";
  const std::string page = "5 0 obj\n<</Type/Page/Parent 2 0 R/Mark(new)>>\nendobj\n";
  const std::string body = base + packed + page;
  const auto row = [](int type, size_t first, int second) {
    return std::string{static_cast<char>(type), static_cast<char>(first >> 8), static_cast<char>(first & 0xFF),
                       static_cast<char>(second)};
  };
  const std::string rows =
      row(2, 4, 0) + row(1, base.size(), 0) + row(1, base.size() + packed.size(), 0) + row(1, body.size(), 0);
  for (const std::string& prev : {"0"s, std::to_string(body.size()), std::to_string(base.find("xref") + 7)}) {
    SCOPED_TRACE(prev);
    const CInput input(body + "6 0 obj\n" +
                       CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Size 7/W[1 2 1]/Index[2 1 4 3]/Prev " + prev, rows) +
                       "\nendobj\nstartxref\n" + std::to_string(body.size()) + "\n%%EOF\n");
    ASSERT_TRUE(input.isParsed);
    const CObjectPtr kids = input.file.GetRoot()["Pages"]["Kids"];
    ASSERT_EQ(kids.GetSize(), 2);
    EXPECT_EQ(kids[0]["Mark"].GetStringValue(), "old");
    EXPECT_EQ(kids[1]["Mark"].GetStringValue(), "new");
  }
}

// An update whose section loses the entry of an object that it moved into an object stream gives the object as that
// stream holds it, since the stream follows the definition that it replaces, outside streams or in an object stream of
// the revision before: a cross-reference stream cut within that entry after others, before any or within its
// dictionary, where the file ends, and the XRefStm of a hybrid revision whose table places the object stream. A
// definition after the stream, which a later update writes, still wins over the stream's member.
TEST(Recovery, TakesTheMemberOfAnObjectStreamThatACutUpdateMovedAnObjectInto) {
  const auto bytes = [](size_t value) {
    return std::string{'\0', '\0', static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
  };
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Kept 3 0 R>>\nendobj\n";
  const std::string outside = Assemble({catalog, kStream, "3 0 obj\n(old)\nendobj\n"});
  const std::string head = "%PDF-1.5\n" + catalog;
  const std::string withOld =
      head + kStream + "6 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "3 0 (old)") + "\nendobj\n";
  const std::string oldRows = "\0"s + bytes(0) + "\0\1"s + bytes(9) + "\0\1"s + bytes(head.size()) + "\0\2"s +
                              bytes(6) + "\0\1"s + bytes((head + kStream).size()) + "\0\1"s + bytes(withOld.size()) +
                              "\0"s;
  const std::string inStream = withOld + "7 0 obj\n" +
                               CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Size 8/W[1 4 1]/Index[0 4 6 2]", oldRows) +
                               "\nendobj\nstartxref\n" + std::to_string(withOld.size()) + "\n%%EOF\n";
  for (const auto& [plain, previous] : {std::pair{outside, outside.find("xref\n")}, {inStream, withOld.size()}}) {
    const std::string packed =
        plain + "4 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "3 0 (new)") + "\nendobj\n";
    const std::string prev = ZEB::FormatA("/Prev %d", previous);
    const auto xrefStream = [&](std::string_view index, std::string_view rows) {
      return packed + "5 0 obj\n" +
             CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Size 8/W[1 4 1]/Index" + std::string(index) + prev, rows) +
             "\nendobj\n";
    };
    const std::string cutInStream = xrefStream("[4 1 3 1]", "\1" + bytes(plain.size()) + "\0\2\0\0"s);
    const std::string cutFirst = xrefStream("[3 1 4 1]", "\2\0\0"s);
    const std::string hybridStream = xrefStream("[3 1]", "\2\0\0"s);
    const std::string hybrid =
        hybridStream +
        ZEB::FormatA("xref\n4 2\n%010d 00000 n \n%010d 00000 n \ntrailer\n<</Size 8/Root 1 0 R%s/XRefStm %d>>\n",
                     plain.size(), packed.size(), prev, packed.size());
    for (const auto& [body, section] :
         {std::pair{cutInStream, packed.size()}, {cutFirst, packed.size()}, {hybrid, hybridStream.size()}}) {
      const std::string cut = body + "startxref\n" + std::to_string(section) + "\n%%EOF\n";
      const std::string later = cut + "3 0 obj\n(later)\nendobj\n";
      const std::string updated =
          later +
          ZEB::FormatA("xref\n3 1\n%010d 00000 n \ntrailer\n<</Size 8/Root 1 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n",
                       cut.size(), section, later.size());
      for (const auto& [pdf, value] : {std::pair{cut, "new"}, {updated, "later"}}) {
        SCOPED_TRACE(pdf.substr(plain.size() - 60));
        const CInput input(pdf);
        ASSERT_TRUE(input.isParsed);
        EXPECT_TRUE(input.file.IsRecovered());
        EXPECT_EQ(input.file.GetRoot()["Kept"].GetStringValue(), value);
        EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
      }
    }
    const CInput input(packed + "5 0 obj\n<</Type/XRef/Root 1 0 R/Size 8/W[1 4 1]/Index[3 2]" + prev);
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(input.file.GetRoot()["Kept"].GetStringValue(), "new");
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  }
}

// An update whose end, with the "startxref" that would name its section, is lost is newer than every section that is
// read. Its cross-reference stream, whole or cut short, replaces the entries that place an object in an older object
// stream, and its object stream holds the object where that stream lost the entry; an object stream that no
// cross-reference stream after it lists gives way, and the definition that comes last in the file wins.
TEST(Recovery, TakesTheDefinitionsOfAnUpdateThatNoStartXRefNames) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Kept 3 0 R>>\nendobj\n";
  const auto objectStream = [](int number, std::string_view value) {
    return std::to_string(number) + " 0 obj\n" +
           CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "3 0 "s.append(value)) + "\nendobj\n";
  };
  const auto plain = [](std::string_view value) { return "3 0 obj\n" + std::string(value) + "\nendobj\n"; };
  // Objects 1 and 2 outside streams, 3 in object stream 4, and the cross-reference stream 9.
  const std::string head = "%PDF-1.5\n" + catalog + kStream;
  const std::string older = head + objectStream(4, "(old)");
  const std::string rows = "\0\0\0\1\11\0\1"s + static_cast<char>(9 + catalog.size()) + "\0\2\4\0\1"s +
                           static_cast<char>(head.size()) + '\0';
  const std::string original = WithXRefStream(older, "/Size 5/W[1 1 1]", rows);
  // Object stream 6 with the new object 3, then the entries for object stream 6 and for object 3 in it.
  const std::string moved = objectStream(6, "(new)");
  const std::string dictionary =
      ZEB::FormatA("/Type/XRef/Root 1 0 R/Size 8/W[1 4 1]/Index[6 1 3 1]/Prev %d", older.size());
  const auto update = [&](std::string_view entries) {
    return moved + "7 0 obj\n" + CPdfBuilder::Stream(dictionary, entries) + "\nendobj\n";
  };
  const std::string entries = "\1\0\0"s + static_cast<char>(original.size() >> 8) +
                              static_cast<char>(original.size() & 0xFF) + "\0\2\0\0\0\6\0"s;
  const struct {
    std::string tail;
    std::string_view value;
  } kCases[] = {
      {update(entries), "new"},
      {update(entries.substr(0, 8)), "new"},
      {moved + "7 0 obj\n<<" + dictionary, "new"},
      {moved, "old"},
      {plain("(new)"), "new"},
      {update(entries) + plain("(later)"), "later"},
  };
  for (const auto& [tail, value] : kCases) {
    SCOPED_TRACE(tail);
    const CInput input(original + tail);
    ASSERT_TRUE(input.isParsed);
    EXPECT_TRUE(input.file.IsRecovered());
    EXPECT_EQ(input.file.GetRoot()["Kept"].GetStringValue(), value);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  }
}

// A hybrid file whose XRefStm is wrong or cut short finds the objects that its cross-reference stream places.
TEST(Recovery, RepairsTheCompressedObjectsOfAHybridFileWhoseXRefStmIsWrong) {
  const std::string start = "%PDF-1.5\n" + kCatalog;
  const std::string body =
      start + "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "2 0 (kept)") + "\nendobj\n";
  const auto hybrid = [&](std::string_view rows, int shift) {
    const std::string stream =
        "9 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Size 10/Index[4 1 2 1]/W[1 1 1]", rows) + "\nendobj\n";
    return body + stream +
           ZEB::FormatA(
               "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n3 1\n%010d 00000 n \n"
               "trailer\n<</Size 10/Root 1 0 R/XRefStm %d>>\nstartxref\n%d\n%%%%EOF\n",
               start.size(), static_cast<int>(body.size()) + shift, body.size() + stream.size());
  };
  // The last XRefStm ends within the entry of the object, which the object stream's index still gives.
  for (const auto& [rows, shift] :
       {std::pair{"\0\0\0\2\3\0"sv, 0}, {"\0\0\0\2\3\0"sv, 3}, {"\0\0\0\2\3\0"sv, -3}, {"\0\0\0\2\3"sv, 0}}) {
    const CInput input(hybrid(rows, shift));
    ASSERT_TRUE(input.isParsed) << shift;
    EXPECT_EQ(input.file.GetRoot()["Data"].GetStringValue(), "kept") << shift;
  }

  // One whose XRefStm is read but places the root in an object stream that the file does not define, as predicted
  // data read as plain do, keeps the trailer of its table and is built anew from the scan, which finds the root.
  const std::string members = "%PDF-1.5\n" + kStream + "3 0 obj\n" +
                              CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog/Data 2 0 R>>") +
                              "\nendobj\n";
  const std::string garbled =
      "9 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Size 10/Index[1 1]/W[1 1 1]", "\2\7\0"sv) + "\nendobj\n";
  const CInput lost(members + garbled +
                    ZEB::FormatA("xref\n0 1\n0000000000 65535 f \n2 2\n0000000009 00000 n \n%010d 00000 n \n"
                                 "trailer\n<</Size 10/Root 1 0 R/XRefStm %d>>\nstartxref\n%d\n%%%%EOF\n",
                                 members.find("3 0 obj"), members.size(), members.size() + garbled.size()));
  ASSERT_TRUE(lost.isParsed);
  EXPECT_EQ(Decoded(lost.file.GetRoot()["Data"]), "Hello");
  EXPECT_TRUE(lost.file.IsRecovered());

  // One whose update moved an object of an older revision into an object stream gives the object as the update wrote
  // it, whichever way the XRefStm of that update misses its cross-reference stream.
  const std::string base = Assemble({kCatalog, kStream});
  const std::string packed =
      base + "3 0 obj\n" +
      CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog/Data 2 0 R/Mark(new)>>") + "\nendobj\n";
  const std::string rows = "\2\0\3\0\1"s + static_cast<char>(base.size() >> 8) + static_cast<char>(base.size() & 0xFF) +
                           "\0\1"s + static_cast<char>(packed.size() >> 8) + static_cast<char>(packed.size() & 0xFF) +
                           "\0"s;
  const std::string stream =
      "4 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Size 5/Index[1 1 3 2]/W[1 2 1]", rows) + "\nendobj\n";
  for (const int shift : {0, 3, -3}) {
    const CInput update(packed + stream +
                        ZEB::FormatA("xref\n3 1\n%010d 00000 n \ntrailer\n<</Size 5/Root 1 0 R/Prev %d/XRefStm %d>>\n"
                                     "startxref\n%d\n%%%%EOF\n",
                                     base.size(), base.find("xref\n"), static_cast<int>(packed.size()) + shift,
                                     packed.size() + stream.size()));
    ASSERT_TRUE(update.isParsed) << shift;
    EXPECT_EQ(update.file.GetRoot()["Mark"].GetStringValue(), "new") << shift;
    EXPECT_EQ(Decoded(update.file.GetRoot()["Data"]), "Hello") << shift;
    EXPECT_EQ(update.file.IsRecovered(), shift != 0) << shift;
  }
}

// So does one whose older revision placed that object in an object stream of its own: the update's cross-reference
// stream comes after the older one, and its entries win as the update's would.
TEST(Recovery, RepairsTheCompressedObjectsOfAHybridUpdateOverCrossReferenceStreams) {
  const auto row = [](int type, size_t first, int second) {
    return std::string{static_cast<char>(type), static_cast<char>(first >> 8), static_cast<char>(first & 0xFF),
                       static_cast<char>(second)};
  };
  const auto packed = [](int number, std::string_view mark) {
    return std::to_string(number) + " 0 obj\n" +
           CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4",
                               "1 0 <</Type/Catalog/Data 2 0 R/Mark("s.append(mark).append(")>>")) +
           "\nendobj\n";
  };
  const std::string head = "%PDF-1.5\n" + kStream;
  const std::string objects = head + packed(3, "old");
  const std::string base = objects + "4 0 obj\n" +
                           CPdfBuilder::Stream("/Type/XRef/Root 1 0 R/Size 5/W[1 2 1]",
                                               row(0, 0, 0) + row(2, 3, 0) + row(1, 9, 0) + row(1, head.size(), 0) +
                                                   row(1, objects.size(), 0)) +
                           "\nendobj\nstartxref\n" + std::to_string(objects.size()) + "\n%%EOF\n";
  const std::string body = base + packed(5, "new");
  const std::string stream =
      "6 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Size 7/Index[1 1]/W[1 2 1]", row(2, 5, 0)) + "\nendobj\n";
  for (const int shift : {0, 3, -3}) {
    const CInput update(body + stream +
                        ZEB::FormatA("xref\n5 1\n%010d 00000 n \ntrailer\n<</Size 7/Root 1 0 R/Prev %d/XRefStm %d>>\n"
                                     "startxref\n%d\n%%%%EOF\n",
                                     base.size(), objects.size(), static_cast<int>(body.size()) + shift,
                                     body.size() + stream.size()));
    ASSERT_TRUE(update.isParsed) << shift;
    EXPECT_EQ(update.file.GetRoot()["Mark"].GetStringValue(), "new") << shift;
    EXPECT_EQ(Decoded(update.file.GetRoot()["Data"]), "Hello") << shift;
    EXPECT_EQ(update.file.IsRecovered(), shift != 0) << shift;
  }
}

// So does a file cut short after the first part of an update, whose sections give no root, or one that the file does
// not define, as in a linearized file that lost its main table: its cross-reference stream is the trailer, without the
// root. A root that the lost part defines is found.
TEST(Recovery, FailsWithoutTrailerWhenNoSectionOfALostUpdateGivesARoot) {
  const std::string body = "%PDF-1.5\n" + kStream;
  const std::string rows = "\0\0\0\0\0\0\1"s + static_cast<char>(9) + '\0';
  for (const auto& [root, isParsed] : {std::pair{""sv, false}, {"/Root 7 0 R"sv, false}, {"/Root 1 0 R"sv, true}}) {
    const std::string table =
        "9 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Size 3/W[1 1 1]/Prev 9999"s.append(root), rows);
    // Of no Type, so that only a trailer makes it the catalog.
    const CInput input(body + table + "\nendobj\nstartxref\n" + std::to_string(body.size()) + "\n%%EOF\n" +
                       Replaced(kCatalog, "/Type/Catalog", ""));
    EXPECT_EQ(input.isParsed, isParsed) << root;
    if (isParsed) {
      EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    } else {
      EXPECT_THAT(input.errors.Codes(), Contains(PDF_E_TRAILER)) << root;
    }
  }
}

// A file that lost every trailer naming its catalog, such as one cut off before its end, opens through the last
// object of Type Catalog that the rebuilt table gives, outside streams or in an object stream; one with a page tree
// over one without.
TEST(Recovery, OpensAFileThatLostTheTrailersOfItsCatalogThroughItsType) {
  const std::string sound = Assemble({kCatalog, kStream});
  const std::string cut = sound.substr(0, sound.find("xref"));
  const std::string catalogWithPages = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Pages 4 0 R>>\nendobj\n";
  const std::string pages = "4 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n";
  const std::string stale = "5 0 obj\n<</Type/Catalog/Data 6 0 R>>\nendobj\n6 0 obj\n(stale)\nendobj\n";
  const std::string member =
      "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "1 0 <</Type/Catalog/Data 2 0 R>>") + "\nendobj\n";
  const std::pair<std::string, std::string> kCases[] = {
      {"cut before its table", cut},
      {"cut within its trailer", sound.substr(0, sound.find("/Root"))},
      {"a trailer naming no object", Replaced(sound, "/Root 1 0 R", "/Root 7 0 R")},
      {"without header", Replaced(cut, "%PDF-1.4", "%PDX-1.4")},
      {"a later catalog without pages", Replaced(cut, kCatalog, catalogWithPages) + pages + stale},
      {"a catalog in an object stream", "%PDF-1.5\n" + kStream + member},
  };
  for (const auto& [name, pdf] : kCases) {
    SCOPED_TRACE(name);
    const CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  }
  const CInput last(cut + stale);
  ASSERT_TRUE(last.isParsed);
  EXPECT_EQ(last.file.GetRoot()["Data"].GetStringValue(), "stale");

  // The key of an encrypted file came from the trailer that is lost.
  const CInput encrypted(Replaced(cut, "/Data", "/Encrypt 9 0 R/Data"));
  EXPECT_FALSE(encrypted.isParsed);
  EXPECT_THAT(encrypted.errors.Codes(), Contains(PDF_E_TRAILER));
}

// An object made after opening takes a number that no object of the file has, also where only the recovery scan
// knows that object: here the update's table lists the catalog alone, and its Prev points into the older table.
TEST(Recovery, ANewObjectTakesNoNumberThatTheScanFound) {
  const std::string base =
      Assemble({kCatalog, kStream, "3 0 obj\n<</Next 4 0 R>>\nendobj\n", "4 0 obj\n(four)\nendobj\n"});
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Kept 3 0 R>>\nendobj\n";
  const std::string start = base + catalog;
  const std::string pdf = ZEB::FormatA(
      "%sxref\n0 2\n0000000000 65535 f \n%010d 00000 n \ntrailer\n<</Size 5/Root 1 0 R/Prev %d>>\nstartxref\n%d\n"
      "%%%%EOF\n",
      start, base.size(), base.find("xref\n") + 9, start.size());
  CInput input(pdf);
  ASSERT_TRUE(input.isParsed);
  ASSERT_TRUE(input.file.IsRecovered());
  const CObjectPtr created = input.file.CreateIndirectObject(MakeString("new"));
  EXPECT_GE(created.GetObjNumber(), 5);
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_EQ(input.file.GetRoot()["Kept"]["Next"].GetStringValue(), "four");
}

// So does one made where the table is shorter than the trailer's Size, before anything has asked for an object that the
// table lacks.
TEST(Recovery, ANewObjectTakesNoNumberThatAShortTableLacks) {
  const std::string three = "3 0 obj\n(three)\nendobj\n";
  const std::string sound =
      Assemble({"1 0 obj\n<</Type/Catalog/Kept 2 0 R>>\nendobj\n", "2 0 obj\n<</Next 3 0 R>>\nendobj\n", three});
  const std::string entry = ZEB::FormatA("%010d 00000 n \n", sound.find(three));
  CInput input(Replaced(Replaced(sound, "0 4\n", "0 3\n"), entry, ""));
  ASSERT_TRUE(input.isParsed);
  const CObjectPtr created = input.file.CreateIndirectObject(MakeString("new"));
  EXPECT_GE(created.GetObjNumber(), 4);
  EXPECT_EQ(input.file.GetRoot()["Kept"]["Next"].GetStringValue(), "three");
}

// Nor does one that such a table lacks make the file be scanned when it is opened, if it is not an Encrypt dictionary.
// An Info dictionary is looked for when it is first asked for.
TEST(Recovery, AnInfoThatAShortTableLacksIsFoundWhenAskedForAndNotAtOpening) {
  const std::string info = "3 0 obj\n<</Title(kept)>>\nendobj\n";
  const std::string sound = Assemble({kCatalog, kStream, info}, "/Info 3 0 R");
  const std::string entry = ZEB::FormatA("%010d 00000 n \n", sound.find(info));
  CInput input(Replaced(Replaced(sound, "0 4\n", "0 3\n"), entry, ""));
  ASSERT_TRUE(input.isParsed);
  EXPECT_FALSE(input.file.IsRecovered());
  EXPECT_EQ(input.file.GetInfo()["Title"].GetStringValue(), "kept");
}

// Collecting repairs leaves an entry alone that begins its definition, whatever the file defines later, and takes
// nothing from before the header.
TEST(Recovery, CollectsRepairsOnlyForEntriesThatAreWrongOrMissing) {
  const std::string third = "3 0 obj\n(three)\nendobj\n2 0 obj\n(late)\nendobj\n5 0 obj\n(late)\nendobj\n";
  CInput input("4 0 obj (early) endobj\n" + Assemble({kCatalog, kStream, third}));
  ASSERT_TRUE(input.isParsed);
  ASSERT_THAT(input.errors.Codes(), IsEmpty());
  ASSERT_TRUE(input.file.RecoverXRef(RecoveryMode::CollectRepairs, RecoveredTrailer::Ignore));
  EXPECT_FALSE(input.file.RepairObject(2));
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_TRUE(input.file.RepairObject(5));
  EXPECT_EQ(input.file.GetObject(5).GetStringValue(), "late");
  EXPECT_FALSE(input.file.RepairObject(4));
}

// A table whose entries all give position 0, as some writers leave them, has each object repaired when it is loaded,
// also those that failed to load at 0 while the repairs were being collected.
TEST(Recovery, RepairsEveryObjectOfATableWhoseEntriesAllGiveZero) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Kept 3 0 R/Last 4 0 R>>\nendobj\n";
  const std::string sound = Assemble({catalog, kStream, "3 0 obj\n(three)\nendobj\n", "4 0 obj\n(four)\nendobj\n"});
  std::string zeroed = sound;
  for (size_t entry = zeroed.find(" 00000 n"); entry != std::string::npos; entry = zeroed.find(" 00000 n", entry + 1)) {
    zeroed.replace(entry - 10, 10, "0000000000");
  }
  CInput input(zeroed);
  ASSERT_TRUE(input.isParsed);
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_EQ(input.file.GetRoot()["Kept"].GetStringValue(), "three");
  EXPECT_EQ(input.file.GetRoot()["Last"].GetStringValue(), "four");
  EXPECT_THAT(input.errors.Codes(), Contains(PDF_W_XREFOFF));
}

// The scan reads nothing before the header either, whose bytes may open a string or an array that would run over
// every object after them, as where a mail or web program wrote something of its own before the file.
TEST(Recovery, ScansNothingBeforeTheHeader) {
  const std::string sound = Assemble({kCatalog, kStream});
  const std::string table = std::to_string(sound.find("xref"));
  for (const std::string junk : {"(\x89\n", "<\x01\n"}) {
    // A lost table is rebuilt; an entry that is wrong is repaired.
    for (const auto& [old, flawed] :
         {std::pair{"startxref\n" + table, "startxref\n30"s}, {"0000000059"s, "0000000070"s}}) {
      SCOPED_TRACE(junk + flawed);
      CInput input(junk + Replaced(sound, old, flawed));
      EXPECT_TRUE(input.isParsed);
      if (input.isParsed) {
        EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
      }
    }
  }
}

TEST(Recovery, AnUpdateWhoseStartXRefIsLostStillCounts) {
  const std::string start = "%PDF-1.5\n" + kCatalog;
  const std::string body =
      start + "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "2 0 (kept)") + "\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + '\0';
  const std::string first = WithXRefStream(body, "/Size 4/W[1 1 1]", rows);
  const std::string update = "1 0 obj\n<</Type/Catalog/Data 2 0 R/New 5 0 R>>\nendobj\n5 0 obj\n(new)\nendobj\n";
  const std::string table =
      ZEB::FormatA("xref\n1 1\n%010d 00000 n \n5 1\n%010d 00000 n \ntrailer\n<</Size 6/Root 1 0 R/Prev %d>>\n",
                   first.size(), first.size() + update.find("5 0 obj"), body.size());
  const std::string pdf = first + update + table;
  for (const std::string& tail : {ZEB::FormatA("startxref\n%d\n%%%%EOF\n", first.size() + update.size()), "%%EOF\n"s}) {
    CInput input(pdf + tail);
    EXPECT_EQ(input.file.GetRoot()["New"].GetStringValue(), "new") << tail;
    EXPECT_EQ(input.file.GetRoot()["Data"].GetStringValue(), "kept") << tail;
  }
  EXPECT_EQ(CInput(pdf + "%%EOF\n").errors.Codes(), Codes{PDF_E_STARTXREF});

  CInput damaged(pdf + "%%EOF\n", ePDFUnk, FileAccess::Writable);
  damaged.file.GetRoot().AddEntry("Later", MakeInteger(1));
  ASSERT_TRUE(damaged.file.Close());
  EXPECT_THAT(DumpObjects(damaged.Bytes()), testing::AllOf(testing::HasSubstr("/Later 1"), testing::HasSubstr("(kept)"),
                                                           testing::HasSubstr("(new)")));
  const CInput updated(damaged.Bytes());
  EXPECT_EQ(updated.file.GetRoot()["Data"].GetStringValue(), "kept");
  EXPECT_EQ(updated.file.GetRoot()["Later"].GetIntegerValue(), 1);
  EXPECT_THAT(updated.errors.Codes(), IsEmpty());
}

TEST(Recovery, ALinearizedManualSurvivesTheLossOfItsOffsets) {
  const CTempDir folder;
  std::string pdf =
      OutputOf("qpdf --linearize --object-streams=disable " + folder.Write("in.pdf", MimeInfoManual()) + " -");
  EXPECT_TRUE(CInput(pdf).file.GetLinearizationDictionary());
  EXPECT_EQ(CInput(pdf).file.GetRevisionCount(), 1);
  const std::string text = ExtractText(pdf);
  for (const std::string& damaged :
       {pdf.substr(0, pdf.rfind("startxref")), Replaced(pdf, "\nstream\n", "\n\n\n\nstream\n")}) {
    CInput input(damaged);
    EXPECT_FALSE(input.file.GetLinearizationDictionary());
    EXPECT_EQ(ExtractText(COutput().CopyAndClose(input.file)), text);
  }
}

// Each update is a revision of its own, however many there are. A section whose trailer ends where one read before
// ended, as when an update's Prev leads back into its own section, is no revision, and the table is built anew.
TEST(Reading, EachOfThousandsOfUpdatesIsARevision) {
  constexpr int kUpdates = 3000;
  std::string pdf = Assemble({"1 0 obj\n<</Type/Catalog/Data 2 0 R>>\nendobj\n", "2 0 obj\n(first)\nendobj\n"});
  std::vector<size_t> ends = {pdf.size()};
  const auto update = [&pdf](const std::string& body, size_t previous) {
    const size_t object = pdf.size();
    pdf += body;
    const size_t section = pdf.size();
    pdf += ZEB::FormatA("xref\n2 1\n%010d 00000 n \ntrailer\n<</Size 3/Root 1 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n",
                        object, previous, section);
  };
  size_t previous = pdf.find("xref");
  for (int index = 1; index <= kUpdates; ++index) {
    const size_t section = pdf.size() + ZEB::FormatA("2 0 obj\n(update %d)\nendobj\n", index).size();
    update(ZEB::FormatA("2 0 obj\n(update %d)\nendobj\n", index), previous);
    previous = section;
    ends.push_back(pdf.size());
  }
  const CInput input(pdf);
  ASSERT_TRUE(input.isParsed);
  EXPECT_EQ(input.file.GetRoot()["Data"].GetStringValue(), ZEB::FormatA("update %d", kUpdates));
  EXPECT_THAT(input.errors.Codes(), IsEmpty());
  ASSERT_EQ(input.file.GetRevisionCount(), kUpdates + 1);
  for (int index = 0; index <= kUpdates; ++index) EXPECT_EQ(input.file.GetRevisionEnd(index), ends[index]);

  // The newest section names as its Prev the blank just before itself, so its trailer is read twice.
  const size_t loop = pdf.size() + "2 0 obj\n(looped)\nendobj\n"s.size();
  update("2 0 obj\n(looped)\nendobj\n", loop - 1);
  const CInput looped(pdf);
  ASSERT_TRUE(looped.isParsed);
  EXPECT_THAT(looped.errors.Codes(), Contains(PDF_E_XREF));
  EXPECT_EQ(looped.file.GetRoot()["Data"].GetStringValue(), "looped");
  EXPECT_EQ(looped.file.GetRevisionCount(), 1);
}

TEST(Reading, ALaterRevisionFreesAnObjectButNotAHiddenOne) {
  const std::string first = Assemble({kCatalog, kStream});
  std::string pdf =
      first + "4 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "3 0 (hidden)") + "\nendobj\n";
  const size_t hybridPart = pdf.size();
  pdf += "5 0 obj\n" + CPdfBuilder::Stream("/Type/XRef/Size 6/Index[3 1]/W[1 1 1]", "\2\4\0"sv) + "\nendobj\n";
  pdf += ZEB::FormatA(
      "xref\n2 3\n0000000000 00001 f \n0000000000 00001 f \n%010d 00000 n \n"
      "trailer\n<</Size 6/Root 1 0 R/Prev %d/XRefStm %d>>\nstartxref\n%d\n%%%%EOF\n",
      first.size(), first.find("xref"), hybridPart, pdf.size());
  CInput input(pdf);
  EXPECT_TRUE(input.file.GetRoot()["Data"].IsNull());
  EXPECT_EQ(input.file.GetObject(3).GetStringValue(), "hidden");
  EXPECT_EQ(input.file.GetXRefFormat(), XRefFormat::Hybrid);
  EXPECT_EQ(input.file.GetRevisionEnd(0), first.size());
  EXPECT_THAT(input.errors.Codes(), IsEmpty());
}

// The table calls free an object that the file defines and that is referred to, read while the file opens (2) or
// after (4); no update deleted them.
TEST(Reading, AnObjectThatTheTableCallsFreeIsReadWhereTheFileDefinesIt) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Node 3 0 R>>\nendobj\n";
  const std::string node = "3 0 obj\n<</Inner 4 0 R>>\nendobj\n";
  const std::string inner = "4 0 obj\n(inner)\nendobj\n";
  std::string pdf = Assemble({catalog, kStream, node, inner});
  for (const int number : {2, 4}) {
    const size_t entry = pdf.find("xref\n") + "xref\n0 5\n"s.size() + 20 * static_cast<size_t>(number);
    pdf.replace(entry, 20, "0000000000 00001 f \n");
  }
  CInput input(pdf);
  ASSERT_TRUE(input.isParsed);
  EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
  EXPECT_EQ(input.file.GetRoot()["Node"]["Inner"].GetStringValue(), "inner");
}

// An update deletes object 4 through a table or a cross-reference stream; its definition in the older revision stays
// unread, also once the repair of object 3, whose entry is wrong, has scanned the file.
TEST(Reading, AnObjectThatAnUpdateDeletesStaysDeleted) {
  const std::string catalog = "1 0 obj\n<</Type/Catalog/Data 2 0 R/Node 3 0 R>>\nendobj\n";
  const std::string node = "3 0 obj\n<</Inner 4 0 R>>\nendobj\n";
  const std::string inner = "4 0 obj\n(inner)\nendobj\n";
  const std::string sound = Assemble({catalog, kStream, node, inner});
  std::string wrong = sound;
  wrong.replace(wrong.find("xref\n") + "xref\n0 5\n"s.size() + 20 * 3, 10, ZEB::FormatA("%010d", catalog.size()));
  for (const auto& [name, base] : {std::pair{"sound", sound}, std::pair{"wrong", wrong}}) {
    SCOPED_TRACE(name);
    const int previous = static_cast<int>(base.find("xref\n"));
    const std::string table = base + ZEB::FormatA(
                                         "xref\n4 1\n0000000000 00001 f \n"
                                         "trailer\n<</Size 5/Root 1 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n",
                                         previous, base.size());
    std::string rows = "\0\0\0\0\0\1\1"s;
    for (const int shift : {24, 16, 8, 0}) rows += static_cast<char>((base.size() >> shift) & 0xFF);
    rows += '\0';
    const std::string stream =
        WithXRefStream(base, ZEB::FormatA("/Size 10/Index[4 1 9 1]/W[1 4 1]/Prev %d", previous), rows);
    for (const std::string& pdf : {table, stream}) {
      CInput input(pdf);
      ASSERT_TRUE(input.isParsed);
      EXPECT_TRUE(input.file.GetRoot()["Node"]["Inner"].IsNull());
      EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "Hello");
    }
  }
}

// Structures that ISO 32000-1, 7.5 allows and few writers use are read as sound files, without a scan of the file.
TEST(Reading, FindsTheObjectsOfStructuresThatFewWritersUse) {
  const std::string start = "%PDF-1.5\n" + kCatalog;
  const auto at = [](size_t offset) { return std::string(1, static_cast<char>(offset)); };
  const std::string plain = start + kStream;
  const std::string streamOffset = at(start.size());

  // Members in the order opposite to their offsets, an index padded before First, and an Extends.
  const std::string members =
      start + "3 0 obj\n" +
      CPdfBuilder::Stream("/Type/ObjStm/N 2/First 12/Extends 5 0 R", "2 7 4 0\n    (four) (kept)") + "\nendobj\n";
  const std::string extended =
      members + "5 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "6 0 (six)") + "\nendobj\n";
  const std::string memberRows =
      "\0\0\0\1\11\0\2\3\0\1"s + at(start.size()) + '\0' + "\2\3\1\1"s + at(members.size()) + '\0' + "\2\5\0"s;

  // A hybrid revision whose table knows nothing of the member, which only its XRefStm places.
  const std::string hybridBody =
      start + "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", "2 0 (kept)") + "\nendobj\n";
  const std::string hidden = hybridBody + "9 0 obj\n" +
                             CPdfBuilder::Stream("/Type/XRef/Size 10/W[1 1 1]/Index[2 1]", "\2\3\0"sv) + "\nendobj\n";
  const std::string hybrid = hidden + ZEB::FormatA(
                                          "xref\n0 2\n0000000000 65535 f \n%010d 00000 n \n3 1\n%010d 00000 n \n"
                                          "trailer\n<</Size 10/Root 1 0 R/XRefStm %d>>\nstartxref\n%d\n%%%%EOF\n",
                                          9, start.size(), hybridBody.size(), hidden.size());

  // An update frees the stream, the next one defines it again at generation 1.
  const std::string base = Assemble({kCatalog, kStream});
  const int first = static_cast<int>(base.find("xref\n"));
  const std::string freed =
      base +
      ZEB::FormatA("xref\n2 1\n0000000000 00001 f \ntrailer\n<</Size 3/Root 1 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n",
                   first, base.size());
  const std::string redefinition =
      "2 1 obj\n<</Length 5>>\nstream\nNewer\nendstream\nendobj\n"
      "1 0 obj\n<</Type/Catalog/Data 2 1 R>>\nendobj\n";
  const std::string reused =
      freed + redefinition +
      ZEB::FormatA(
          "xref\n1 2\n%010d 00000 n \n%010d 00001 n \ntrailer\n<</Size 3/Root 1 0 R/Prev %d>>\n"
          "startxref\n%d\n%%%%EOF\n",
          freed.size() + redefinition.find("1 0 obj"), freed.size(), base.size(), freed.size() + redefinition.size());

  const std::tuple<std::string_view, std::string, std::string_view> kCases[] = {
      {"no type field, the first entry left out",
       WithXRefStream(plain, "/Size 10/W[0 1 1]/Index[1 2]", "\11\0"s + at(start.size()) + '\0'), "Hello"},
      {"no generation field", WithXRefStream(plain, "/Size 10/W[1 1 0]/Index[0 3]", "\0\0\1\11\1"s + streamOffset),
       "Hello"},
      {"gaps, empty ranges and a Size beyond the last",
       WithXRefStream(plain, "/Size 500/W[1 1 1]/Index[0 1 1 0 1 1 4 0 2 1]",
                      "\0\0\0\1\11\0\1"s + at(start.size()) + '\0'),
       "Hello"},
      {"object streams", WithXRefStream(extended, "/Size 10/W[1 1 1]/Index[0 7]", memberRows), "kept"},
      {"a hybrid revision", hybrid, "kept"},
      {"a number freed and used again", reused, "Newer"},
  };
  for (const auto& [name, pdf, expected] : kCases) {
    SCOPED_TRACE(name);
    const CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    const CObjectPtr data = input.file.GetRoot()["Data"];
    EXPECT_EQ(data.IsStream() ? Decoded(data) : std::string(data.GetStringValue().View()), expected);
    EXPECT_THAT(input.errors.Codes(), Not(Contains(PDF_E_XREF)));
    EXPECT_FALSE(input.file.IsRecovered());
  }
  EXPECT_EQ(CInput(WithXRefStream(extended, "/Size 10/W[1 1 1]/Index[0 7]", memberRows))
                .file.GetObject(6)
                .GetStringValue()
                .View(),
            "six");
}

TEST(Reading, RefusesAbsurdCrossReferenceStreams) {
  const std::string body = "%PDF-1.5\n" + kCatalog;
  EXPECT_THAT(CInput(WithXRefStream(body, "/Size 3/W[1 1 1]", "\0\0\0\1\11\0\0\0\0"sv)).errors.Codes(), IsEmpty());
  for (const char* entries : {"/Size 2000000/W[0 0 0]", "/Size 2/W[1 9 1]", "/Size 2/W[1 -1 1]",
                              "/Size 2000000000/W[1 0 0]", "/Size 2/W[1 1 1]/Index[2000000000 2]"}) {
    EXPECT_THAT(CInput(WithXRefStream(body, entries, "\0\0\0\1\11\0"sv)).errors.Codes(), Contains(PDF_E_XREF))
        << entries;
  }
}

// The structure checks of a conversion look at the entry a cross-reference stream gives itself, if it gives one.
TEST(Reading, ACrossReferenceStreamNeedNotListItself) {
  const std::string body = "%PDF-1.5\n" + kCatalog;
  const std::string catalogRows = "\0\0\0\1\11\0"s;
  const std::string ownRow = "\1"s + static_cast<char>(body.size()) + '\0';
  const std::tuple<std::string_view, std::string, Codes> kCases[] = {
      {"/Index[0 2]", catalogRows, {}},
      {"/Index[0 2 9 1]", catalogRows + ownRow, {}},
      {"/Index[0 2 9 1]", catalogRows + "\1\11\0"s, {SVAL_W_XREFOFF}},
  };
  for (const auto& [index, rows, expected] : kCases) {
    CMemoryFile input;
    input.stream = Memory(WithXRefStream(body, "/Size 10/W[1 1 1]"s.append(index), rows));
    input.file.SetCompliance(ePDFA2b, StructureChecks::On);
    ASSERT_TRUE(input.file.Parse(input.stream, FileAccess::ReadOnly)) << rows.size();
    EXPECT_EQ(input.errors.Codes(), expected) << rows.size();
  }
}

TEST(Reading, AnObjectStreamCannotDependOnItsOwnMembers) {
  const std::pair<std::string_view, int> kCases[] = {
      {"/N 1/First 4", 42}, {"/N 2000000000/First 4", 42}, {"/N 1", 42}, {"/N 2 0 R/First 4", 0}};
  const std::string start = "%PDF-1.5\n" + kCatalog;
  for (const auto& [entries, expected] : kCases) {
    const std::string body = start + "3 0 obj\n" + CPdfBuilder::Stream(entries, "2 0 42") + "\nendobj\n";
    const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + '\0';
    EXPECT_EQ(CInput(WithXRefStream(body, "/Size 4/W[1 1 1]", rows)).file.GetRoot()["Data"].GetIntegerValue(),
              expected);
  }
  EXPECT_TRUE(
      CInput(WithXRefStream(start, "/Size 4/W[1 1 1]", "\0\0\0\1\11\0\2\3\0\2\2\0"sv)).file.GetObject(2).IsNull());
}

// An object whose entry places it on its definition that stands damaged, its own number first, and that the file
// defines nowhere else, is lost as a compressed one is; one that the scan finds where the file defines it is not. Nor
// is one that the file does not define (ISO 32000-1, 7.3.10), whose entry points at no definition of its own: writers
// give an object that they dropped the offset 0, or that of the object they wrote next.
TEST(Reading, AnObjectThatNoRepairFindsIsALoss) {
  const std::string three = "3 0 obj\n(three)\nendobj\n";
  const std::string sound = Assemble({kCatalog, kStream, three});
  const std::tuple<std::string_view, std::string, uint32_t> kCases[] = {
      {"its keyword damaged", Replaced(sound, "2 0 obj", "2 0 xbj"), PDF_E_OBJ},
      {"its generation damaged", Replaced(sound, "2 0 obj", "2 < obj"), PDF_E_GENNO},
      {"its generation lost", Replaced(sound, "2 0 obj", "2   obj"), PDF_E_GENNO},
      {"its number damaged", Replaced(sound, "2 0 obj", "X 0 obj"), PDF_E_OBJNO},
      {"the number of an object defined later", Replaced(sound, "2 0 obj", "3 0 obj"), PDF_E_OBJNO},
  };
  for (const auto& [name, pdf, code] : kCases) {
    SCOPED_TRACE(name);
    const CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    EXPECT_EQ(Decoded(input.file.GetRoot()["Data"]), "<not readable>");
    EXPECT_THAT(LossCodes(input.file), ElementsAre(code));
  }
  // Object 12, whose number a byte split: the header that it leaves is no definition of object 2.
  std::vector<std::string> twelve = {"1 0 obj\n<</Type/Catalog/Data 12 0 R>>\nendobj\n"};
  for (int number = 2; number < 12; ++number)
    twelve.push_back(ZEB::FormatA("%d 0 obj\n(%d)\nendobj\n", number, number));
  twelve.push_back(Replaced(kStream, "2 0 obj", "1\n2 0 obj"));
  CInput split(Assemble(twelve));
  ASSERT_TRUE(split.isParsed);
  EXPECT_EQ(Decoded(split.file.GetRoot()["Data"]), "<not readable>");
  EXPECT_EQ(split.file.GetObject(2).GetStringValue(), "2");
  EXPECT_THAT(LossCodes(split.file), ElementsAre(PDF_E_OBJ));

  // Moved by a few bytes: the scan finds it.
  const CInput moved(Replaced(sound, "2 0 obj", " 2 0 obj"));
  ASSERT_TRUE(moved.isParsed);
  EXPECT_EQ(Decoded(moved.file.GetRoot()["Data"]), "Hello");
  EXPECT_THAT(LossCodes(moved.file), IsEmpty());

  const std::string dropped = Assemble({kCatalog, "", three});
  const size_t threeAt = dropped.find(three);
  const std::string entry = ZEB::FormatA("%010d 00000 n", threeAt);
  const std::pair<std::string_view, std::string> kUndefined[] = {
      {"the object after it", dropped},
      {"offset 0", Replaced(dropped, entry, "0000000000 00000 n")},
      {"beyond the end", Replaced(dropped, entry, "0000999999 00000 n")},
      {"within another object", Replaced(dropped, entry, ZEB::FormatA("%010d 00000 n", threeAt + 8))},
      {"before the object after it", Replaced(dropped, entry, ZEB::FormatA("%010d 00000 n", threeAt - 1))},
  };
  for (const auto& [name, pdf] : kUndefined) {
    SCOPED_TRACE(name);
    CInput input(pdf);
    ASSERT_TRUE(input.isParsed);
    EXPECT_TRUE(input.file.GetRoot()["Data"].IsNull());
    EXPECT_EQ(input.file.GetObject(3).GetStringValue(), "three");
    EXPECT_THAT(LossCodes(input.file), IsEmpty());
  }
}

// Nothing else holds an object that the table places in an object stream: one that is not there is lost, and says so.
// Data that ends inside a member, as that of a stream cut short does, keeps what was read of it and tells of the rest.
TEST(Reading, ACompressedObjectThatCannotBeReadIsAnError) {
  const std::string start = "%PDF-1.5\n" + kCatalog;
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + '\0';
  const std::tuple<std::string_view, Codes, std::string_view> kCases[] = {
      {"2 0 (kept)", {}, "kept"},
      {"4 0 (kept)", {PDF_E_OBJNO}, ""},
      {"2 0 ", {PDF_E_OBJNO}, ""},
      {"2 0 [(kept) <</A 1>>]", {}, "kept"},
      {"2 0 [(kept) <</A 1>>", {PDF_E_ENDOBJ}, "kept"},
      {"2 0 [(kept) <</A 1", {PDF_E_ENDOBJ}, "kept"},
      {"2 0 <</A [(kept)]", {PDF_E_ENDOBJ}, "kept"},
      {"2 0 [(kept) <4G> 1", {PDF_E_ENDOBJ}, "kept"},
  };
  for (const auto& [members, codes, kept] : kCases) {
    const std::string body =
        start + "3 0 obj\n" + CPdfBuilder::Stream("/Type/ObjStm/N 1/First 4", members) + "\nendobj\n";
    const CInput input(WithXRefStream(body, "/Size 4/W[1 1 1]", rows));
    const CObjectPtr data = input.file.GetRoot()["Data"];
    const CObjectPtr value = data.IsArray() ? data[0] : data.IsDictionary() ? data["A"][0] : data;
    EXPECT_EQ(value.GetStringValue(), kept) << members;
    EXPECT_EQ(input.errors.Codes(), codes) << members;
    EXPECT_EQ(LossCodes(input.file), codes) << members;
  }
}

// A First that points into the index cannot be right: the members are read from where the index ends. One that
// points past it is taken as it stands.
// The pairs that an index gives before First beyond its N are members as well; what stands from First on is not.
TEST(Reading, AnObjectStreamWhoseNIsTooSmallKeepsTheMembersItsIndexLists) {
  const std::string start = "%PDF-1.5\n1 0 obj\n<</Type/Catalog/Data 2 0 R/More 4 0 R>>\nendobj\n";
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + "\0\2\3\1"s;
  const std::tuple<int, std::string_view, std::string_view> kCases[] = {
      {2, "2 0 4 7 (kept)  (more)", "more"},
      {1, "2 0 4 7 (kept)  (more)", "more"},
      {1, "2 0 4 7 5 6 (kept)  (more)", "more"},
      {0, "2 0 4 7 (kept)  (more)", ""},
  };
  for (const auto& [count, members, more] : kCases) {
    const int first = static_cast<int>(std::string_view(members).find('('));
    const std::string body = start + "3 0 obj\n" +
                             CPdfBuilder::Stream(ZEB::FormatA("/Type/ObjStm/N %d/First %d", count, first), members) +
                             "\nendobj\n";
    const CInput input(WithXRefStream(body, "/Size 5/W[1 1 1]", rows));
    EXPECT_EQ(input.file.GetRoot()["More"].GetStringValue(), more) << members << " " << count;
    if (count > 0) {
      EXPECT_EQ(input.file.GetRoot()["Data"].GetStringValue(), "kept") << members << " " << count;
    }
  }
}

TEST(Reading, AnObjectStreamWhoseFirstPointsIntoItsIndexIsReadFromItsEnd) {
  const std::string start = "%PDF-1.5\n" + kCatalog;
  const std::string rows = "\0\0\0\1\11\0\2\3\0\1"s + static_cast<char>(start.size()) + '\0';
  const std::tuple<std::string_view, int, std::string_view> kCases[] = {
      {"2 0 (kept)", 4, "kept"},  {"2 0 (kept)", 2, "kept"}, {"2 0 (kept)", 1, "kept"}, {"2 0 (kept)", 0, "kept"},
      {"2 0  (kept)", 3, "kept"}, {"2 0 (kept)", 5, ""},     {"2 0 2", 0, ""},
  };
  for (const auto& [members, first, kept] : kCases) {
    const std::string body = start + "3 0 obj\n" +
                             CPdfBuilder::Stream("/Type/ObjStm/N 1/First " + std::to_string(first), members) +
                             "\nendobj\n";
    const CInput input(WithXRefStream(body, "/Size 4/W[1 1 1]", rows));
    const CObjectPtr data = input.file.GetRoot()["Data"];
    EXPECT_EQ(data.GetStringValue(), kept) << members << " " << first;
  }
}

TEST(Reading, EndlessChainsOfLoadsEnd) {
  const auto chain = [](int length, std::string_view pattern, std::string_view last) {
    std::vector<std::string> objects = {kCatalog};
    for (int i = 2; i < length; ++i) objects.push_back(ZEB::FormatA(pattern, i, i + 1));
    objects.push_back(ZEB::FormatA("%d 0 obj %s endobj\n", length, last));
    return Assemble(objects);
  };
  constexpr std::string_view kReference = "%d 0 obj %d 0 R endobj\n";
  EXPECT_EQ(CInput(chain(5, kReference, "42")).file.GetObject(2).GetIntegerValue(), 42);
  EXPECT_TRUE(CInput(chain(2, kReference, "2 0 R")).file.GetObject(2).IsNull());
  EXPECT_TRUE(CInput(chain(5, kReference, "2 0 R")).file.GetObject(2).IsNull());
  EXPECT_TRUE(CInput(chain(50000, kReference, "42")).file.GetObject(2).IsNull());
  CInput lengths(chain(50000, "%d 0 obj<</Length %d 0 R>>stream\nxendstream endobj\n", "1"));
  EXPECT_EQ(Decoded(lengths.file.GetObject(2)), "x");
}

TEST(IndirectObject, UnusedValuesAreDroppedButNamesAndChangesStay) {
  CPdfBuilder pdf;
  for (int i = 0; i < 10000; ++i) pdf.Add("<</Name/AVeryLongNameThatNeedsTheHeap" + std::to_string(i) + ">>");
  CInput input(pdf.Build());
  struct CListener : CFileEventListener {
    void OnObjectLoaded(CFile&, int number, int) override { loads.push_back(number); }
    std::vector<int> loads;
  } listener;

  const std::string_view name = input.file.GetObject(3)["Name"].GetName();
  input.file.GetObject(4).AddEntry("Changed", MakeBoolean(true));
  input.file.GetObject(5).Load();
  const CObjectPtr held = input.file.GetObject(6);
  for (int number = 6; number < 10003; ++number) input.file.GetObject(number).GetSize();
  input.file.AddListener(&listener);
  for (const int number : {3, 4, 5, 6, 10002}) EXPECT_TRUE(input.file.GetObject(number).Has("Name"));
  EXPECT_EQ(listener.loads, std::vector{3});
  EXPECT_EQ(name, "AVeryLongNameThatNeedsTheHeap0");
  EXPECT_TRUE(input.file.GetObject(4).Has("Changed"));
}

// A changed object is never read again: marking one that was not read yet reads it first, so its value is not lost.
// A value that replaces it is not read at all.
TEST(IndirectObject, AChangedObjectKeepsItsValueAndAReplacedOneIsNotRead) {
  CPdfBuilder pdf;
  pdf.Add("<</A 1>>");
  pdf.Add("<</B 2>>");
  pdf.Add("[1 2]");
  pdf.AddStream("/Subtype/XML", "old");
  CInput input(pdf.Build());
  struct CListener : CFileEventListener {
    void OnObjectLoaded(CFile&, int number, int) override { loads.push_back(number); }
    std::vector<int> loads;
  } listener;
  input.file.AddListener(&listener);

  const CObjectPtr marked = input.file.GetObject(3);
  marked.SetDirty();
  EXPECT_TRUE(marked.IsDirty());
  EXPECT_TRUE(marked.Has("A"));
  const CObjectPtr replaced = input.file.GetObject(4);
  replaced.SetValueObject(ParseValue("<</C 3>>"));
  EXPECT_TRUE(replaced.IsDirty() && replaced.Has("C"));
  EXPECT_EQ(listener.loads, std::vector{3});
  replaced.SetDirty(false);
  EXPECT_EQ(replaced.Tell(), input.file.GetXRefTable().FindEntry(4).first);
  EXPECT_GT(replaced.Tell(), 0);

  const CObjectPtr created = input.file.CreateIndirectObject();
  EXPECT_EQ(created.GetSize(), 0);
  created.Add(MakeInteger(1));
  EXPECT_TRUE(created.IsDirty());
  EXPECT_EQ(Syntax(created.GetValueObject()), "[1]");

  // New data for a stream that was not read keeps the stream's dictionary.
  const CObjectPtr stream = input.file.GetObject(6);
  stream.SetStreamObject(MakeStreamObject(Memory("new")));
  EXPECT_TRUE(stream.IsDirty() && stream.GetValueObject()["Subtype"].EqualsName("XML"));
  EXPECT_EQ(Text(*ZEB::ReadAll(stream.GetStream())), "new");

  // An Unlock without its Load is not counted, so the next Load locks.
  const CObjectPtr array = input.file.GetObject(5);
  array.Unlock();
  EXPECT_FALSE(array.IsLocked());
  array.Load();
  EXPECT_TRUE(array.IsLocked());
  array.Unlock();
  EXPECT_FALSE(array.IsLocked());
}

TEST(IndirectObject, AReleaseWithoutItsReferenceIsTracedAndChangesNothing) {
  const Support::CTraceCapture trace;
  const CIndirectObject object(CIndirectObject::kUnknownGeneration, nullptr, 0);
  object.Release();
  EXPECT_EQ(object.GetRefCount(), 0);
  EXPECT_THAT(trace.Read(), HasSubstr("PDF Object,\"Reference count <= 0\""));
}

TEST(IndirectObject, OutlivesItsFileAsNull) {
  CObjectPtr object, data;
  ZEB::CStreamPtr reader;
  {
    CInput input(Assemble({kCatalog, Replaced(kStream, "5>>", "5/Filter/AHx>>")}));
    object = input.file.GetRoot()["Data"];
    data = object.GetStreamObject();
    reader = object.GetDecodedStream();
  }
  EXPECT_TRUE(object.IsNull());
  EXPECT_FALSE(object.GetFile() || data.GetStream());
  object = nullptr;
  EXPECT_THAT(ZEB::ReadAll(reader).value_or(std::vector<uint8_t>()), IsEmpty());
}

TEST(Traverser, EntersEachObjectOnceHoweverDeepOrShared) {
  constexpr int kLength = 30000;
  CPdfBuilder pdf;
  for (int i = 0; i < kLength; ++i) pdf.Add(ZEB::FormatA("[%d 0 R %d 0 R 3 0 R 1]", i + 4, i + 4));
  pdf.AddToCatalog("/Chain 3 0 R");
  CInput input(pdf.Build());
  struct CCounter : CObjectTraverser {
    CObjectPtr OnInteger(const CObjectPtr& object) override { return ++count, object; }
    int count = 0;
  } counter;
  counter.Traverse(input.file.GetObject(3));
  counter.Traverse(input.file.GetObject(3));
  EXPECT_EQ(counter.count, 2 * kLength);

  for (const bool flushes : {true, false}) {
    COutput output;
    CObjectCopier copier(&input.file, &output.file);
    copier.SetFlushAfterCopy(flushes);
    output.file.SetRoot(copier.Copy(input.file.GetRoot()));
    output.file.GetRoot().Flush();
    CInput copy(output.Close());
    int length = 0;
    for (CObjectPtr link = copy.file.GetRoot()["Chain"]; link.IsArray() && link[0] == link[1]; link = link[0]) ++length;
    EXPECT_EQ(length, kLength);
  }
}

}  // namespace
}  // namespace PDF
