// SPDX-License-Identifier: Apache-2.0
#include "support/command.h"
#include "support/files.h"
#include "validator_fixture.h"

namespace PDF::Test {
namespace {

using enum TIssue;

// Builds small PDFs, each with one deviation, runs the validator on them at a chosen level and
// compares its verdict and its findings with those that a table lists. The samples fill in
// fragments of the file, and the references in them rely on fixed numbers: the root of the page
// tree is 2 0 R, the page 5 0 R, and the entries of `.objects` count from 6 0 R. Rows without
// findings mark the other side of a rule: what is still allowed, or what another part of PDF/A
// does not ask.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  // Only the first occurrence is replaced. Where `from` is missing, find gives npos and replace
  // throws std::out_of_range, so that an edit that no longer fits the built file fails the test
  // instead of checking an unedited file.
  return text.replace(text.find(from), from.size(), to);
}

// The other tests lean on this one: a finding can be put down to the fragment that a row adds only
// because the sample without it brings none. No findings are listed, for any of the ten levels.
TEST(DocumentRules, TheUneditedFileConformsAtEveryLevel) {
  for (const TPDFCompliance compliance :
       {ePDFA1b, ePDFA1a, ePDFA2b, ePDFA2u, ePDFA2a, ePDFA3b, ePDFA3u, ePDFA3a, ePDF13, ePDF17}) {
    ExpectCases({{std::string(CCompliance(compliance).GetName()), {.compliance = compliance}}});
  }
}

TEST(DocumentRules, File) {
  struct Case {
    TPDFCompliance compliance;
    std::string_view from, to;
    std::vector<CExpectedFinding> findings;
  };
  // Part 2 takes the versions 1.0 to 1.7 as the rows show, and reports 1.8 and 2.0; part 1 takes
  // 2.0 as well and reports only a version that is no number. The edits of the version, of the
  // four binary bytes and of the key ID keep the length, so that the offsets in the
  // cross-reference table still hold. The junk line shifts everything by five bytes, and just the
  // offset of the header is to be reported.
  const Case cases[] = {
      {ePDFA2b, "%PDF-1.4", "%PDF-2.0", {{PDF_W_HEADER}}},
      {ePDFA1b, "%PDF-1.4", "%PDF-1.7", {}},
      {ePDFA1b, "%PDF-1.4", "%PDF-2.0", {}},
      {ePDFA1b, "%PDF-1.4", "%PDF-a.4", {{PDF_W_HEADER}}},
      {ePDFA2b, "%PDF-1.4", "%PDF-1.0", {}},
      {ePDFA2b, "%PDF-1.4", "%PDF-1.8", {{PDF_W_HEADER}}},
      {ePDFA2b, "\xE2\xE3\xCF\xD3", "text", {{PDF_W_BINARY}}},
      {ePDFA1b, "\xE2\xE3\xCF\xD3", "text", {{PDF_W_BINARY}}},
      {ePDFA2b, "%PDF", "junk\n%PDF", {{PDF_W_HEADEROFFS}}},
      {ePDFA2b, "/ID[", "/XX[", {{PDF_W_ID}}},
      {ePDF17, "/ID[", "/XX[", {}},
      {ePDFA2b,
       "/ID[(0123456789abcdef)(0123456789abcdef)]",
       "/ID[(0123456789abcdef)]                   ",
       {{PDF_W_ID}}},
  };
  for (const Case& edit : cases) {
    SCOPED_TRACE(edit.to);
    CValidation validation;
    const bool conforms =
        validation.Run(Replaced(Build({.compliance = edit.compliance}), edit.from, edit.to), edit.compliance);
    // A single warning is enough to deny conformance: the verdict is true exactly where the row
    // lists no finding.
    EXPECT_EQ(conforms, edit.findings.empty());
    ExpectFindings(validation, edit.findings);
  }
}

// ISO 19005-1, 6.1.12, and ISO 19005-2, 6.1.13: the limits hold for the numbers under keys that no rule reads too, and
// in objects that nothing uses.
TEST(DocumentRules, NumbersKeepWithinTheLimitsUnderEveryKey) {
  // Builds the arrays and dictionaries that are too long to write out, such as the 8192 elements
  // that part 1 reports.
  const auto times = [](std::string_view entry, size_t count) {
    std::string text;
    text.reserve(entry.size() * count);
    for (size_t i = 0; i < count; ++i) text.append(entry);
    return text;
  };
  // 2147483648 is one above the largest 32-bit integer and -2147483649 one below the smallest, so
  // both are reported, while -2147483648 passes. Part 1 also reports the real 40000.5, yet takes
  // the integer 40000. The 4096 entries of the oversized dictionary all have the key k, so it is
  // the written entries that count, not the distinct keys. Under StructParents, a key that holds
  // an integer, the number is reported twice, under a private key once.
  const std::pair<CSample, std::vector<CExpectedFinding>> cases[] = {
      {{.page = "/PieceInfo<</App<</Private<</Big 2147483648>>>>>>"}, {{PDF_W_INTEGERVAL}}},
      {{.objects = {"<</Big[1 -2147483649]>>"}}, {{PDF_W_INTEGERVAL}}},
      {{.compliance = ePDFA1b, .page = "/Private 40000.5"}, {{PDF_W_REALVAL2}}},
      {{.page = "/Private[40000.5 3000000000.5 -2147483648]"}, {}},
      {{.compliance = ePDFA1b, .page = "/Private[40000 -2147483648]"}, {}},
      // A real under a key that holds an integer keeps to the limits of reals.
      {{.page = "/StructParents 3000000000.5"}, {}},
      {{.page = "/StructParents 3000000000"}, {{PDF_W_INTEGERVAL}, {PDF_W_INTEGERVAL}}},
      {{.compliance = ePDFA1b, .page = "/StructParents 40000.5"}, {{PDF_W_REALVAL2}}},
      // ISO 19005-2, 6.1.13: no real closer to 0 than 1.175e-38 but 0 itself, in content as well.
      {{.page = "/Private 0.000000000000000000000000000000000000001"}, {{PDF_W_REALVAL2}}},
      {{.objects = {"<</Small[1 -0.000000000000000000000000000000000000001]>>"}}, {{PDF_W_REALVAL2}}},
      {{.content = "0.000000000000000000000000000000000000001 w"}, {{PDF_W_REALVAL2}}},
      {{.content = "/P <</Small 0.000000000000000000000000000000000000001>> BDC EMC"}, {{PDF_W_REALVAL2}}},
      {{.page = "/Private[0.0 -0.0 0.00000000000000000000000000000000000001175]", .content = "0.0 w"}, {}},
      {{.compliance = ePDFA1b, .page = "/Private 0.000000000000000000000000000000000000001"}, {}},
      // The properties of marked content, which no operator's check reads.
      {{.content = "/P <</Big[1 3000000000]>> BDC EMC"}, {{PDF_W_INTEGERVAL}}},
      {{.compliance = ePDFA1b, .content = "/P <</Big 40000.5>> DP"}, {{PDF_W_REALVAL2}}},
      {{.compliance = ePDFA1b, .content = "/P <</Fine 32767 /Too[" + times("1 ", 8192) + "]>> DP"},
       {{PDF_W_ARRAYSIZE}}},
      {{.compliance = ePDFA1b, .content = "/P <<" + times("/k 1 ", 4096) + ">> DP"}, {{PDF_W_DICTCAPACITY}}},
      // The entries of an inline image, which no operator's check reads either.
      {{.compliance = ePDFA1b, .content = "BI /W 1/H 1/BPC 8/CS[/CalGray<</WhitePoint[1 1 1]>>]/Big 40000.5 ID a EI"},
       {{PDF_W_REALVAL2}}},
      {{.content = "BI /W 1/H 1/BPC 8/CS[/CalGray<</WhitePoint[1 1 1]>>]/DP<</Big[1 3000000000]>> ID a EI"},
       {{PDF_W_INTEGERVAL}}},
      {{.compliance = ePDFA1b,
        .content = "BI /W 1/H 1/BPC 8/CS[/CalGray<</WhitePoint[1 1 1]>>]/D[1 0]/Fine 40000 ID a EI"},
       {}},
      {{.compliance = ePDFA1b,
        .content = "/P <</A[" + times("1 ", 5000) + "]/B[" + times("1 ", 3000) + "]/C 2147483647>> DP"},
       {}},
      // Digits without a point are an integer, however many there are.
      {{.content = "/P <</Big 340300000000000000000000000000000000000>> BDC EMC"}, {{PDF_W_INTEGERVAL}}},
      {{.compliance = ePDFA1b, .content = "/P <</Big[-340300000000000000000000000000000000000]>> DP"},
       {{PDF_W_INTEGERVAL}}},
      {{.content = "340300000000000000000000000000000000000 w"}, {{PDF_W_INTEGERVAL}}},
      // ISO 19005-2, 6.1.13: the operands of operators too may be reals beyond the range of integers.
      {{.content = "0 0 m 3000000000.5 -3000000000.5 l 340000000000000000000000000000000000000.5 w n"}, {}},
      {{.content = "0 0 m 3000000000 0 l n"}, {{PDF_W_NUMBERVAL2}}},
      {{.compliance = ePDFA1b, .content = "0 0 m 40000.5 0 l n"}, {{PDF_W_NUMBERVAL}}},
      {{.compliance = ePDFA1b, .content = "0 0 m 40000 -2147483648 l 2147483647 w n"}, {}},
  };
  for (const auto& [sample, findings] : cases) {
    SCOPED_TRACE(sample.page + sample.content);
    // A new validation for each row keeps the findings of one row out of the next.
    CValidation validation;
    EXPECT_EQ(validation.Run(sample), findings.empty());
    ExpectFindings(validation, findings);
  }
}

// ISO 32000-1, 7.3.3: a number is a sign, digits and at most one point. Readers take "6.12e2" for 612, 6.12 or 0, so a
// file written so does not conform, though the number it reads as keeps within the limits.
TEST(DocumentRules, NumbersAreWrittenAsTheSyntaxWritesThem) {
  // A calibrated gray space for the inline images below. It raises no finding of its own, as the
  // row with the width +1 shows, so that in the row with ++1 the malformed number alone is
  // reported.
  const std::string kGrayImageSpace = "/ColorSpace<</G1[/CalGray<</WhitePoint[1 1 1]>>]>>";
  // The box [0 0 6.12e2 792] is read as 0 0 6.12 null 792: the word e2 takes the place with index
  // 3, which is why the second finding names CropBox[3], and five elements are no page box, which
  // gives the third. The first row holds the forms that look odd but are correct: a leading point,
  // a trailing point, a plus sign and a negative zero.
  const std::pair<CSample, std::vector<CExpectedFinding>> cases[] = {
      {{.page = "/Private[-.5 +3 4. -0.0 .25]", .content = "0 0 m -.5 +3 l 4. w n"}, {}},
      // The word that the number runs into holds a place of its own, as null: the box is no box of numbers.
      {{.page = "/CropBox[0 0 6.12e2 792]"},
       {{PDF_E_TOKEN}, {PDF_E_VALTYPE, "CropBox[3]"}, {PDF_W_PAGEBOX, "CropBox"}}},
      {{.page = "/Private 16#FF"}, {{PDF_E_TOKEN}}},
      {{.objects = {"<</A[1 --5]>>"}}, {{PDF_E_TOKEN}}},
      {{.objects = {"<</A[+-1]>>"}}, {{PDF_E_TOKEN}}},
      {{.page = "/Private 1.2.3"}, {{PDF_E_TOKEN}}},
      {{.page = "/Private ."}, {{PDF_E_TOKEN}}},
      {{.content = "1 0 0 1 0 --5 cm"}, {{PDF_E_TOKEN}}},
      {{.content = "1.2.3 w"}, {{PDF_E_TOKEN}}},
      // The numbers of a reference and of an inline image's dictionary too.
      {{.page = "/Private ++6 0 R", .objects = {"<<>>"}}, {{PDF_E_TOKEN}}},
      {{.page = "/Private 6 --0 R", .objects = {"<<>>"}}, {{PDF_E_TOKEN}}},
      {{.resources = kGrayImageSpace, .content = "BI/W +1/H 1/BPC 8/CS/G1 ID \x80 EI"}, {}},
      {{.resources = kGrayImageSpace, .content = "BI/W ++1/H 1/BPC 8/CS/G1 ID \x80 EI"}, {{PDF_E_TOKEN}}},
  };
  for (const auto& [sample, findings] : cases) {
    // Some rows differ only in their first object, so it goes into the trace too; front() must not
    // be called on an empty list.
    SCOPED_TRACE(sample.page + sample.content + (sample.objects.empty() ? "" : sample.objects.front()));
    CValidation validation;
    EXPECT_EQ(validation.Run(sample), findings.empty());
    ExpectFindings(validation, findings);
  }
}

// ISO 19005-2, 6.1.8, asks UTF-8 of the names of fonts, colorants and structure types only.
TEST(DocumentRules, NamesThatReadersShowAreUtf8) {
  // Left open on purpose: each row appends the name of the structure type and the closing
  // brackets. The parent 6 0 R is the structure tree root, the first of the row's objects.
  const std::string element = "<</Type/StructElem/P 6 0 R/S/";
  // #E9 stands for the single byte E9, which is no complete UTF-8 sequence, whereas #C3#A9 is the
  // two-byte form of the same letter. The first row has the bad byte in names that the rule does
  // not cover, and the last one has it in a structure type of part 1, which has no such rule.
  const std::pair<CSample, std::vector<CExpectedFinding>> cases[] = {
      {{.page = "/PieceInfo<</Caf#E9<</Private/Caf#E9>>>>"}, {}},
      {{.catalog = "/StructTreeRoot 6 0 R", .objects = {"<</Type/StructTreeRoot/K 7 0 R>>", element + "Caf#E9>>"}},
       {{PDF_W_NAMEENC}}},
      {{.catalog = "/StructTreeRoot 6 0 R", .objects = {"<</Type/StructTreeRoot/K 7 0 R>>", element + "Caf#C3#A9>>"}},
       {}},
      {{.compliance = ePDFA1b,
        .catalog = "/StructTreeRoot 6 0 R",
        .objects = {"<</Type/StructTreeRoot/K 7 0 R>>", element + "Caf#E9>>"}},
       {}},
  };
  for (const auto& [sample, findings] : cases) {
    SCOPED_TRACE(sample.page + sample.catalog);
    CValidation validation;
    EXPECT_EQ(validation.Run(sample), findings.empty());
    ExpectFindings(validation, findings);
  }
}

// ISO 19005-2, 6.1.2: the comment follows the header after a single end of line. ISO 19005-1, 6.1.2 asks only that the
// header line be "immediately followed by" the comment: the line may end in a space, but no empty line comes between.
TEST(DocumentRules, TheHeaderLineEndsAtOnce) {
  // The version string is written into the header, so whatever trails it lands between the version
  // and the binary comment. A trailing \r still makes one end of line, a trailing \n makes an
  // empty line. Part 2 reports that empty line as a fault of the header, part 1 as a missing
  // binary comment. The 9000 spaces show that the length of the header line does not matter to
  // part 1.
  const struct {
    TPDFCompliance compliance;
    std::string version;
    std::vector<CExpectedFinding> findings;
  } cases[] = {
      {ePDFA2b, "1.4", {}},
      {ePDFA2b, "1.4\r", {}},
      {ePDFA2b, "1.4 ", {{PDF_W_HEADER}}},
      {ePDFA2b, "1.4\n", {{PDF_W_HEADER}}},
      {ePDFA1b, "1.4", {}},
      {ePDFA1b, "1.4\r", {}},
      {ePDFA1b, "1.4 ", {}},
      {ePDFA1b, "1.4%x", {}},
      {ePDFA1b, "1.4" + std::string(9000, ' '), {}},
      {ePDFA1b, "1.4\n", {{PDF_W_BINARY}}},
      {ePDFA1b, "1.4\r\n\r", {{PDF_W_BINARY}}},
  };
  for (const auto& [compliance, version, findings] : cases) {
    SCOPED_TRACE(version);
    // The file is put together by hand here, since the version goes to the constructor of the
    // builder. The metadata is added because a file that does not claim the level would bring
    // findings of its own.
    Support::CPdfBuilder pdf(version);
    pdf.AddToCatalog("/Metadata " + pdf.Add(MetadataStream(compliance)));
    pdf.AddPage("", "", "");
    CValidation validation;
    EXPECT_EQ(validation.Run(pdf.Build(), compliance), findings.empty());
    ExpectFindings(validation, findings);
  }
}

TEST(DocumentRules, EncryptionIsReportedOnceAndOnlyForPdfA) {
  const Support::CTempDir folder;
  // qpdf reads the sample from the temporary folder and, with - as its output, writes the
  // encrypted file to standard output, which OutputOf hands back. The folder has to outlive the
  // command.
  const std::string encrypted = Support::OutputOf("qpdf --encrypt '' owner 256 -- " +
                                                  folder.Write("in.pdf", Build({.compliance = ePDFA2u})) + " -");
  CValidation pdfA;
  EXPECT_FALSE(pdfA.Run(encrypted, ePDFA2u));
  // Kept in a variable, so that the iterator and the end it is compared with belong to one vector.
  // Other findings are not ruled out: only the one for encryption is looked up by its code.
  const auto findings = pdfA.Findings();
  const auto encryption = std::ranges::find(findings, PDF_W_ENCRYPT, &CErrorRecord::code);
  // Has to be an assertion that ends the test, since the next line dereferences the iterator.
  ASSERT_NE(encryption, findings.end());
  EXPECT_EQ((*encryption)->count, 1);
  EXPECT_TRUE(pdfA.validator.GetIssueCategories().Has(Encrypted));

  CValidation plain;
  // The same bytes, checked as plain PDF 1.7: encryption breaks no rule there, though the metadata
  // still claims PDF/A.
  EXPECT_TRUE(plain.Run(encrypted, ePDF17));
  ExpectFindings(plain, {});
}

// A reference to an object that the file lacks is null (ISO 32000-1, 7.3.10), and a value that is no dictionary names
// no handler, yet the key is there, which ISO 19005 forbids; veraPDF takes such a file for encrypted. A direct null is
// no value at all.
TEST(DocumentRules, AnEncryptEntryThatIsNoDictionaryIsReported) {
  for (const auto& [entry, conforms] :
       {std::pair{"/Encrypt 99 0 R", false}, std::pair{"/Encrypt 5", false}, std::pair{"/Encrypt null", true}}) {
    SCOPED_TRACE(entry);
    CValidation validation;
    EXPECT_EQ(validation.Run(Build({.compliance = ePDFA1b, .trailer = entry}), ePDFA1b), conforms);
    // Both branches spell out the vector type, since a conditional expression cannot choose
    // between two braced lists.
    ExpectFindings(validation,
                   conforms ? std::vector<CExpectedFinding>{} : std::vector<CExpectedFinding>{{PDF_W_ENCRYPT}});
  }
}

TEST(DocumentRules, Catalog) {
  // The group 6 0 R has to be supplied by the case that uses this entry, as its first object.
  const std::string layers = "/OCProperties<</OCGs[6 0 R]/D<</Name(d)>>>>";
  // A case holds a label, the sample, the expected findings and the categories of issue they fall
  // under. The text beside a code tells which key or value is meant, since one code serves many.
  // In the permissions, UR is reported and UR3 is not. The Launch action brings two findings, one
  // for the key AA that holds it and one for the action itself. The LZW stream is referred to by
  // nothing, and is reported all the same.
  ExpectCases({
      {"JavaScript", {.catalog = "/Names<</JavaScript<<>>>>"}, {{PDF_W_KEYPROHIB, "'JavaScript'"}}, Actions},
      {"AA", {.catalog = "/AA<</WC<</S/Launch>>>>"}, {{PDF_W_KEYPROHIB, "'AA'"}, {PDF_W_VALPROHIB, "Launch"}}, Actions},
      {"plain PDF", {.compliance = ePDF17, .catalog = "/AA<</WC<</S/Launch>>>>/Names<</JavaScript<<>>>>"}},
      {"layers in part 1",
       {.compliance = ePDFA1b, .catalog = layers, .objects = {"<</Type/OCG/Name(g)>>"}},
       {{PDF_W_KEYPROHIB, "OCProperties"}},
       OptionalContent},
      {"not marked",
       {.compliance = ePDFA2a, .catalog = "/MarkInfo<</Marked false>>"},
       {{PDF_W_VALREQ, "Marked is false"}},
       Structure},
      {"no tagging",
       {.compliance = ePDFA1a, .catalog = "/MarkInfo<<>>/StructTreeRoot null"},
       {{PDF_W_KEYREQ, "Marked"}, {PDF_W_KEYREQ, "StructTreeRoot"}},
       Structure},
      {"permissions",
       {.catalog = "/Perms<</UR3<<>>/UR<<>>/DocMDP<</Reference[<</DigestValue()>>]>>>>"},
       {{PDF_W_KEYPROHIB, "'UR'"}, {PDF_W_KEYPROHIB, "DigestValue"}},
       PdfReference},
      {"dynamic form", {.catalog = "/NeedsRendering true"}, {{PDF_W_KEYPROHIB, "NeedsRendering"}}, Appearances},
      {"collection",
       {.catalog = "/Collection<</Schema<</Type/CollectionSchema/a<</Subtype/S>>>>>>"},
       {{PDF_E_KEYREQ, "key N "}},
       PdfReference},
      {"unused stream",
       {.objects = {Stream("/Filter/LZWDecode", "\x80\x40\x40")}},
       {{PDF_W_KEYPROHIB, "LZWDecode"}},
       PdfReference},
  });
}

TEST(DocumentRules, Metadata) {
  const std::string producer =
      "<rdf:Description rdf:about='' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'><pdf:Producer>Y</pdf:Producer>"
      "</rdf:Description>";
  // The XMP packet names the producer Y each time, so that the Info dictionary passed in decides
  // whether the two agree. The dictionary becomes object 6, to which the trailer points.
  const auto withInfo = [&](TPDFCompliance compliance, std::string info) {
    return CSample{.compliance = compliance,
                   .objects = {info},
                   .trailer = "/Info 6 0 R",
                   .metadata = MetadataStream(compliance, producer)};
  };
  // Being static, it can be used in the lambdas below without a capture.
  static constexpr std::string_view kMetadataKeys = "/Type/Metadata/Subtype/XML";
  // The packets are plain ASCII but for the byte order mark.
  const auto inUtf16 = [](const CCompliance& claim) {
    // FF FE is the byte order mark of little-endian UTF-16; the UTF-8 mark of the packet is
    // dropped in return. Each character is then followed by a zero byte, so that "<" becomes 3C
    // 00, which is right for ASCII only.
    std::string data = "\xFF\xFE";
    for (const char c : Replaced(Packet(claim), "\xEF\xBB\xBF", "")) data += {c, '\0'};
    return Stream(kMetadataKeys, data);
  };
  // PDF/A has no rule for the begin value of the packet header.
  const auto markEncodedTwice = [](const CCompliance& claim) {
    // Each byte of the mark is taken for a character of its own and encoded again: EF becomes C3
    // AF, BB becomes C2 BB and BF becomes C2 BF.
    return Replaced(Packet(claim), "\xEF\xBB\xBF", "\xC3\xAF\xC2\xBB\xC2\xBF");
  };
  // An extension schema that gives dc:title another type.
  const std::string titleAsText =
      "<rdf:Description rdf:about='' xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
      " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#' "
      "xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'>"
      "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType='Resource'><pdfaSchema:schema>Titles</pdfaSchema:schema>"
      "<pdfaSchema:namespaceURI>http://purl.org/dc/elements/1.1/</pdfaSchema:namespaceURI>"
      "<pdfaSchema:prefix>dc</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType='Resource'>"
      "<pdfaProperty:name>title</pdfaProperty:name><pdfaProperty:valueType>Text</pdfaProperty:valueType>"
      "<pdfaProperty:category>external</pdfaProperty:category><pdfaProperty:description>d</pdfaProperty:description>"
      "</rdf:li></rdf:Seq></pdfaSchema:property><pdfaSchema:valueType><rdf:Seq/></pdfaSchema:valueType></rdf:li>"
      "</rdf:Bag></pdfaExtension:schemas></rdf:Description>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
      "<rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title></rdf:Description>";
  // A packet may claim more than is asked, but not less and not another part: 2u passes at 2b,
  // while 2b at 2u and 3b at 2b are reported. The title is written as a language alternative, as
  // the predefined schema has it; with the extension schema that calls it Text the value no longer
  // fits, so the description in the file counts. The producer X against Y in the packet is a
  // finding in part 1 and none in part 2. A wrong type in Info belongs to the category
  // PdfReference, not to Metadata.
  ExpectCases({
      {"missing", {.metadata = "null"}, {{PDF_W_KEYREQ, "Metadata"}}, Metadata},
      {"predefined property described anew",
       {.compliance = ePDFA1b, .metadata = MetadataStream(ePDFA1b, titleAsText)},
       {{XMP_W_SVAL_TYPE, "dc:title"}},
       Metadata},
      {"predefined property described anew in part 2",
       {.metadata = MetadataStream(ePDFA2b, titleAsText)},
       {{XMP_W_SVAL_TYPE, "dc:title"}},
       Metadata},
      {"UTF-16", {.metadata = inUtf16(ePDFA2b)}, {{PDF_W_XMPENCODING, "UTF-16 (LE), expected UTF-8"}}, Metadata},
      {"UTF-16 in part 1", {.compliance = ePDFA1b, .metadata = inUtf16(ePDFA1b)}},
      {"no stream", {.metadata = "<<>>"}, {{PDF_E_VALTYPE, "Metadata"}}, Metadata},
      {"no type", {.metadata = Stream("/Subtype/XML", Packet(ePDFA2b))}, {{PDF_W_KEYREQ, "Type"}}, Metadata},
      {"no subtype",
       {.compliance = ePDFA1b, .metadata = Stream("/Type/Metadata", Packet(ePDFA1b))},
       {{PDF_W_KEYREQ, "Subtype"}},
       Metadata},
      {"higher level", {.metadata = MetadataStream(ePDFA2u)}},
      {"lower level", {.compliance = ePDFA2u, .metadata = MetadataStream(ePDFA2b)}, {{PDF_E_XMPVALREQ}}, Metadata},
      {"other part", {.metadata = MetadataStream(ePDFA3b)}, {{PDF_E_XMPVALREQ, "part"}}, Metadata},
      {"filter",
       {.compliance = ePDFA1b, .metadata = Stream("/Type/Metadata/Subtype/XML/Filter[]", Packet(ePDFA1b))},
       {{PDF_W_KEYPROHIB, "Filter"}},
       Metadata},
      {"corrigendum",
       {.metadata = MetadataStream(ePDFA2b,
                                   "<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>"
                                   "<pdfaid:corr>1:2011</pdfaid:corr></rdf:Description>")}},
      {"mark encoded twice", {.metadata = Stream(kMetadataKeys, markEncodedTwice(ePDFA2b))}},
      {"mark encoded twice in part 1",
       {.compliance = ePDFA1b, .metadata = Stream(kMetadataKeys, markEncodedTwice(ePDFA1b))}},
      {"mark encoded twice in object metadata of part 1",
       {.compliance = ePDFA1b,
        .resources = "/Properties<</M<</Metadata 6 0 R>>>>",
        .content = "/T /M DP",
        .objects = {Stream("", markEncodedTwice(ePDF14))}}},
      {"other packet identifier",
       {.metadata = Stream(kMetadataKeys, Replaced(Packet(ePDFA2b), "W5M0MpCehiHzreSzNTczkc9d", "x"))},
       {{XMP_W_PACKET_ATTRCONT, "'id': 'x'"}},
       Metadata},
      {"same producer", withInfo(ePDFA1b, "<</Producer(Y)>>")},
      {"other producer", withInfo(ePDFA1b, "<</Producer(X)>>"), {{PDF_E_INFOXMPNSYNC}}, Metadata},
      {"other producer in part 2", withInfo(ePDFA2b, "<</Producer(X)>>")},
      {"type in Info", withInfo(ePDFA2b, "<</Trapped true>>"), {{PDF_E_VALNTYPE, "boolean"}}, PdfReference},
  });
}

TEST(DocumentRules, ObjectMetadataFollowsTheSchemasFromPart2On) {
  // The packet makes no PDF/A claim, and its property u:a belongs to a namespace that no schema in
  // the file describes.
  const std::string unknown = MetadataStream(
      ePDF17, "<rdf:Description rdf:about='' xmlns:u='http://example.com/u/'><u:a>1</u:a></rdf:Description>");
  // The content refers to the property list M three times, by DP, BDC and DP again. One finding is
  // expected, and its count goes up to 3.
  CSample sample = {.resources = "/Properties<</M<</Metadata 6 0 R>>>>",
                    .content = "/T /M DP /T /M BDC EMC /T /M DP",
                    .objects = {unknown}};
  CValidation part2;
  EXPECT_FALSE(part2.Run(sample));
  // Ends the test where there is not exactly one finding, before the next line reads the first.
  ASSERT_EQ(part2.Findings().size(), 1u);
  EXPECT_EQ(part2.Findings()[0]->count, 3);
  EXPECT_EQ(part2.validator.GetIssueCategories(), Metadata);

  // The same file built and checked as PDF/A-1b conforms, as that part does not hold the metadata
  // of objects to the schemas.
  sample.compliance = ePDFA1b;
  EXPECT_TRUE(CValidation().Run(sample));
  // PDF/A-1 keeps filters away from the metadata of the document only.
  sample.objects = {Stream("/Filter[]", Packet(ePDF14))};
  EXPECT_TRUE(CValidation().Run(sample));
}

// Any dictionary may carry metadata, and veraPDF reads it wherever it is.
TEST(DocumentRules, ObjectMetadataIsCheckedWhereverItIs) {
  // Both namespaces are declared whichever property is passed, so that the two packets made for
  // each place differ in the property alone.
  const auto metadata = [](std::string_view property) {
    return MetadataStream(ePDF17,
                          "<rdf:Description rdf:about='' xmlns:u='http://example.com/u/' "
                          "xmlns:dc='http://purl.org/dc/elements/1.1/'>" +
                              std::string(property) + "</rdf:Description>");
  };
  // The first object is left empty for the metadata, which is thus 6 0 R in each place; the layer
  // and the outline that carry it follow as 7 0 R.
  const struct {
    std::string name;
    CSample sample;
  } places[] = {
      {"layer",
       {.catalog = "/OCProperties<</OCGs[7 0 R]/D<</Name(d)>>>>",
        .objects = {"", "<</Type/OCG/Name(a)/Metadata 6 0 R>>"}}},
      {"outline", {.catalog = "/Outlines 7 0 R", .objects = {"", "<</Type/Outlines/Count 0/Metadata 6 0 R>>"}}},
      {"graphics state", {.resources = "/ExtGState<</G<</Type/ExtGState/Metadata 6 0 R>>>>", .content = "/G gs"}},
      {"resources", {.resources = "/Metadata 6 0 R"}},
      {"dictionary within the catalog", {.catalog = "/MarkInfo<</Marked false/Metadata 6 0 R>>"}},
  };
  // Taken by value, since the sample is changed below and the table is const.
  for (auto [name, sample] : places) {
    SCOPED_TRACE(name);
    // The places that need no object of their own have an empty list, which has to grow to one
    // element before the metadata is stored in it.
    sample.objects.resize(std::max<size_t>(sample.objects.size(), 1));
    sample.objects[0] = metadata("<u:a>1</u:a>");
    CValidation unknown;
    EXPECT_FALSE(unknown.Run(sample));
    EXPECT_EQ(unknown.validator.GetIssueCategories(), Metadata);
    // The counter-check: with a property that its schema knows, the same place conforms, so the
    // finding above came from the property and not from the place.
    sample.objects[0] = metadata("<dc:source>s</dc:source>");
    EXPECT_TRUE(CValidation().Run(sample));
  }
}

TEST(DocumentRules, OptionalContent) {
  // The two groups are 6 0 R, named a, and 7 0 R, named b. The caller passes the rest of the
  // dictionary, beginning with the default configuration D.
  const auto layers = [](const std::string& entries) {
    return CSample{.catalog = "/OCProperties<</OCGs[6 0 R 7 0 R]" + entries + ">>",
                   .objects = {"<</Type/OCG/Name(a)>>", "<</Type/OCG/Name(b)>>"}};
  };
  // An Order has to reach every group, at whatever depth: [[(label)6 0 R[7 0 R]]] does, while [6 0
  // R] leaves out b, and the message names the configuration d and the missing group. A
  // configuration needs a name both as the default and as an alternative.
  ExpectCases({
      {"nested order", layers("/D<</Name(d)/Order[[(label)6 0 R[7 0 R]]]>>")},
      {"incomplete order",
       layers("/D<</Name(d)/Order[6 0 R]>>"),
       {{PDF_W_OCORDER, "'d' must contain 'b'"}},
       PdfReference},
      {"AS", layers("/D<</Name(d)/AS[]>>"), {{PDF_W_KEYPROHIB, "AS"}}, PdfReference},
      {"no name", layers("/D<<>>"), {{PDF_W_KEYREQ, "Name"}}, PdfReference},
      {"unnamed alternative", layers("/D<</Name(d)>>/Configs[<<>>]"), {{PDF_W_KEYREQ, "Name"}}, PdfReference},
      {"unnamed layer",
       {.catalog = "/OCProperties<</OCGs[6 0 R]/D<</Name(d)>>>>", .objects = {"<</Type/OCG>>"}},
       {{PDF_E_KEYREQ, "Name"}},
       PdfReference},
  });

  CValidation validation;
  // Four configurations are named d, the default and three of the alternatives, which makes 4 * 3
  // / 2 = 6 pairs of equal names. They share one finding with the count 6, and the name e collides
  // with nothing.
  validation.Run(layers("/D<</Name(d)>>/Configs[<</Name(d)>><</Name(d)>><</Name(e)>><</Name(d)>>]"));
  ExpectFindings(validation, {{PDF_W_OCCNAMECOLL, "'d'"}});
  EXPECT_EQ(validation.Findings()[0]->count, 6);
}

TEST(DocumentRules, PageTree) {
  // The page is 5 0 R and the root 2 0 R. A Count of 3 over a single page is reported, as is a
  // missing one. In the case "parent" node 6 stands between the root and the page, which does not
  // name it as its parent. The nodes with a wrong parent or none hold no pages, so that the Count
  // of 1 in the root stays right and the parent is the only finding.
  ExpectCases({
      {"count", {.pageTree = "<</Type/Pages/Count 3/Kids[5 0 R]>>"}, {{PDF_E_PAGECOUNT}}, PdfReference},
      {"parent",
       {.objects = {"<</Type/Pages/Parent 2 0 R/Count 1/Kids[5 0 R]>>"},
        .pageTree = "<</Type/Pages/Count 1/Kids[6 0 R]>>"},
       {{PDF_E_PAGEPARENT}},
       PdfReference},
      // The tree of the document mends these as it is read, before the walk meets them.
      {"no count", {.pageTree = "<</Type/Pages/Kids[5 0 R]>>"}, {{PDF_E_PAGECOUNT}}, PdfReference},
      {"node of another parent",
       {.objects = {"<</Type/Pages/Parent 7 0 R/Count 0/Kids[]>>", "<</Type/Pages/Count 0/Kids[]>>"},
        .pageTree = "<</Type/Pages/Count 1/Kids[5 0 R 6 0 R]>>"},
       {{PDF_E_PAGEPARENT}},
       PdfReference},
      {"node of no parent",
       {.objects = {"<</Type/Pages/Count 0/Kids[]>>"}, .pageTree = "<</Type/Pages/Count 1/Kids[5 0 R 6 0 R]>>"},
       {{PDF_E_PAGEPARENT}},
       PdfReference},
      {"no pages", {.pageTree = "<</Type/Pages/Count 0/Kids[]>>"}, {{PDF_E_NOPAGES}}, PdfReference},
      // The root is on the path of the walk too: its page is not checked again as a second page.
      {"root among its kids",
       {.pageTree = "<</Type/Pages/Count 1/Kids[5 0 R 2 0 R]>>"},
       {{PDF_E_PAGEKIDS}},
       PdfReference},
  });
}

TEST(DocumentRules, InteractiveForm) {
  // In "parents" the field 6 is listed by the form itself and may have no Parent, so its entry is
  // prohibited. Its kid 7 lacks the entry, and its kid 8 names 7 0 R where 6 0 R holds it, which
  // makes three findings, one for each field. XFA passes in part 1 and is prohibited in part 2.
  // The cases of the default resources run in the conversion mode; the font 99 0 R does not exist,
  // so there is nothing to check and nothing to report.
  ExpectCases({
      {"NeedAppearances",
       {.catalog = "/AcroForm<</Fields[]/NeedAppearances true>>"},
       {{PDF_W_VALREQ, "is True but must be False"}},
       Appearances},
      {"XFA", {.catalog = "/AcroForm<</Fields[]/XFA[]>>"}, {{PDF_W_KEYPROHIB, "XFA"}}, Appearances},
      {"XFA in part 1", {.compliance = ePDFA1b, .catalog = "/AcroForm<</Fields[]/XFA[]>>"}},
      {"field actions", {.catalog = "/AcroForm<</Fields[<</AA<<>>>>]>>"}, {{PDF_W_KEYPROHIB, "AA"}}, Actions},
      // A field that is its own widget is checked with the annotations of its page, and here when no page lists it.
      {"actions of a widget that no page lists",
       {.catalog = "/AcroForm<</Fields[6 0 R]>>", .objects = {"<</Subtype/Widget/FT/Btn/T(b)/AA<<>>>>"}},
       {{PDF_W_KEYPROHIB, "AA"}},
       Actions},
      {"actions of a widget that a page lists",
       {.catalog = "/AcroForm<</Fields[6 0 R]>>",
        .page = "/Annots[6 0 R]",
        .objects = {"<</Type/Annot/Subtype/Widget/FT/Tx/T(t)/Rect[0 0 9 9]/F 4/AP<</N 7 0 R>>/AA<<>>>>",
                    Stream("/Type/XObject/Subtype/Form/BBox[0 0 9 9]")}},
       {{PDF_W_KEYPROHIB, "AA"}},
       Actions},
      {"fonts of the default resources",
       {.catalog = "/AcroForm<</Fields[]/DR<</Font<</Odd<</Type/Font>>>>>>>>"},
       {{PDF_E_KEYREQ, "Subtype"}},
       PdfReference,
       TMode::Conversion},
      {"font of the default resources that is gone",
       {.catalog = "/AcroForm<</Fields[]/DR<</Font<</Gone 99 0 R>>>>>>"},
       {},
       {},
       TMode::Conversion},
      {"parents",
       {.catalog = "/AcroForm<</Fields[6 0 R]>>",
        .objects = {"<</Parent 7 0 R/Kids[7 0 R 8 0 R]>>", "<</T(a)>>", "<</Parent 7 0 R>>"}},
       {{PDF_W_KEYPROHIB, "Parent"}, {PDF_E_KEYREQ, "Parent"}, {PDF_E_VALREQ, "is 7 0 R but must be 6 0 R"}},
       PdfReference},
  });
}

// Makes a sample whose file specification is object 6 and whose embedded stream is object 7, so
// that objects a test appends start at 8. `entries` goes into the specification, which has no UF
// unless it is given there, and `catalog` follows the name tree. The subtype is written as a PDF
// name, in which #2F stands for the slash of a MIME type.
CSample WithFile(TPDFCompliance compliance, const std::string& entries, std::string_view data,
                 const std::string& catalog = {}, const std::string& subtype = "/application#2Fpdf") {
  return {.compliance = compliance,
          .catalog = "/Names<</EmbeddedFiles<</Names[(f)6 0 R]>>>>" + catalog,
          .objects = {"<</Type/Filespec/F(f.pdf)/EF<</F 7 0 R>>" + entries + ">>",
                      Stream("/Type/EmbeddedFile/Subtype" + subtype, data)}};
}

TEST(DocumentRules, EmbeddedFiles) {
  const std::string associated = "/AF[6 0 R]";
  // The parts differ in what they let in. Part 1 reports any embedded file, part 2 one that is no
  // PDF, and part 3 takes any data, but asks for a relationship, a MIME type and an entry in AF. A
  // specification written directly into an array or dictionary brings PDF_E_VALIND besides, and so
  // a second category. Messages name the file by its UF: u.jpg, not the f.pdf under F. The
  // relationship ABCD_Own passes, while plain Own does not.
  ExpectCases({
      {"part 1", WithFile(ePDFA1b, "", "x"), {{PDF_W_EMBFILES}}, ExternalContent},
      // A file specification is one of the file wherever it stands, also where nothing or only AF refers to it.
      {"part 1, unlisted",
       {.compliance = ePDFA1b,
        .objects = {"<</Type/Filespec/F(f)/EF<</F 7 0 R>>>>", Stream("/Type/EmbeddedFile", "x")}},
       {{PDF_W_KEYPROHIB, "EF"}},
       ExternalContent},
      {"part 1, associated",
       {.compliance = ePDFA1b,
        .catalog = associated,
        .objects = {"<</Type/Filespec/F(f)/EF<</F 7 0 R>>>>", Stream("/Type/EmbeddedFile", "x")}},
       {{PDF_W_KEYPROHIB, "EF"}},
       ExternalContent},
      {"part 1, written into AF",
       {.compliance = ePDFA1b,
        .catalog = "/AF[<</Type/Filespec/F(f)/EF<</F 6 0 R>>>>]",
        .objects = {Stream("/Type/EmbeddedFile", "x")}},
       {{PDF_E_VALIND}, {PDF_W_KEYPROHIB, "EF"}},
       {PdfReference, ExternalContent}},
      {"part 2, written into AF",
       {.catalog = "/AF[<</Type/Filespec/F(f)/UF(u.txt)/EF<</F 6 0 R>>>>]",
        .objects = {Stream("/Type/EmbeddedFile", "x")}},
       {{PDF_E_VALIND}, {PDF_W_EFPDF, "'u.txt'"}},
       {PdfReference, ExternalContent}},
      {"part 2, unlisted",
       {.objects = {"<</Type/Filespec/F(f)/UF(u.txt)/EF<</F 7 0 R>>>>", Stream("/Type/EmbeddedFile", "x")}},
       {{PDF_W_EFPDF, "'u.txt'"}},
       ExternalContent},
      // Also one written into an entry that the walk does not read, or into an object that nothing refers to.
      {"part 1, under a key of a writer's own",
       {.compliance = ePDFA1b,
        .catalog = "/Mine<</Type/Filespec/F(f)/EF<</F 6 0 R>>>>",
        .objects = {Stream("/Type/EmbeddedFile", "x")}},
       {{PDF_E_VALIND}, {PDF_W_KEYPROHIB, "EF"}},
       {PdfReference, ExternalContent}},
      {"part 1, EF of another kind under a key of a writer's own",
       {.compliance = ePDFA1b, .catalog = "/Mine<</EF 5>>"}},
      {"part 2, within an unlisted array",
       {.objects = {"[1<</Type/Filespec/F(f)/UF(u.txt)/EF<</F 7 0 R>>>>]", Stream("/Type/EmbeddedFile", "x")}},
       {{PDF_E_VALIND}, {PDF_W_EFPDF, "'u.txt'"}},
       {PdfReference, ExternalContent}},
      {"part 3, unlisted",
       {.compliance = ePDFA3b,
        .objects = {"<</Type/Filespec/F(f)/UF(u.txt)/EF<</F 7 0 R>>>>",
                    Stream("/Type/EmbeddedFile/Subtype/text#2Fplain", "x")}},
       {{PDF_W_KEYREQ, "AFRelationship"}, {PDF_W_NOAFREF, "'u.txt'"}},
       PdfReference},
      {"PDF/A-1 in part 2, associated",
       {.catalog = associated,
        .objects = {"<</Type/Filespec/F(f)/UF(f)/EF<</F 7 0 R>>>>",
                    Stream("/Type/EmbeddedFile", Build({.compliance = ePDFA1b}))}}},
      {"PDF/A-1 in part 2", WithFile(ePDFA2b, "/UF(f.pdf)", Build({.compliance = ePDFA1b}))},
      {"no PDF in part 2", WithFile(ePDFA2b, "/UF(u.jpg)", "x"), {{PDF_W_EFPDF, "'u.jpg'"}}, ExternalContent},
      {"no UF", WithFile(ePDFA2b, "", Build({})), {{PDF_W_KEYREQ, "UF"}}, PdfReference},
      {"part 3", WithFile(ePDFA3b, "/UF(f)/AFRelationship/ABCD_Own", "x", associated)},
      {"unknown relationship",
       WithFile(ePDFA3b, "/UF(f)/AFRelationship/Own", "x", associated),
       {{SVAL_E_VALREQ, "AFRelationship is Own"}},
       PdfReference},
      {"relationship that is no name",
       WithFile(ePDFA3b, "/UF(f)/AFRelationship(Data)", "x", associated),
       {{PDF_E_VALREQ, "AFRelationship is Data"}},
       PdfReference},
      // ISO 19005-3, 6.8: the Subtype is the file's MIME type.
      {"no MIME type",
       WithFile(ePDFA3b, "/UF(f)/AFRelationship/Data", "x", associated, "/Text"),
       {{PDF_W_KEYREQ, "Subtype"}},
       PdfReference},
      {"not associated", WithFile(ePDFA3b, "/UF(f)/AFRelationship/Data", "x"), {{PDF_W_NOAFREF, "'f'"}}, PdfReference},
      {"AF is no array", {.compliance = ePDFA3b, .catalog = "/AF<<>>"}, {{PDF_E_VALTYPE, "associated"}}, PdfReference},
      // The file is examined and associated all the same, as the conversion writes it in an array.
      {"AF is a file specification alone",
       WithFile(ePDFA3b, "/UF(f)/AFRelationship/Data", "x", "/AF 6 0 R"),
       {{PDF_E_VALTYPE, "associated"}},
       PdfReference},
  });
}

// The metadata of an embedded file, which the output keeps with it, follows the schemas as that of any object does.
TEST(DocumentRules, EmbeddedFileMetadataFollowsTheSchemas) {
  const auto withMetadata = [](const std::string& description) {
    // The last argument is pasted into the stream dictionary behind the subtype, so it can bring
    // the Metadata entry along. It points to object 8, which is the packet appended on the next
    // line.
    CSample sample = WithFile(ePDFA3b, "/UF(f)/AFRelationship/Data", "x", "/AF[6 0 R]", "/text#2Fplain/Metadata 8 0 R");
    sample.objects.push_back(MetadataStream(ePDF17, description));
    return sample;
  };
  ExpectCases({
      {"known", withMetadata("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                             "<dc:format>text/plain</dc:format></rdf:Description>")},
      {"unknown",
       withMetadata("<rdf:Description rdf:about='' xmlns:u='http://example.com/u/'><u:a>1</u:a></rdf:Description>"),
       {{XMP_W_SVAL_NOSCHEMA, "'u:'"}},
       Metadata},
  });
}

// The analysis of an embedded file reports the numbers of that file, and leaves those of the outer file, read after
// it, to be reported as before.
TEST(DocumentRules, NumbersBeyondTheLimitsAreFoundInEachFileOfAnEmbedding) {
  // The findings are listed in the order in which they are to be reported: the number in the inner
  // file, the verdict on that file, then the number in the outer one. In the first row the inner
  // file conforms, so just the outer number is left.
  const struct {
    std::string inner;
    std::vector<CExpectedFinding> findings;
  } kCases[] = {
      {Build({}), {{PDF_W_INTEGERVAL}}},
      {Build({.page = "/Private 4444444444"}), {{PDF_W_INTEGERVAL}, {PDF_W_EFPDFA, "'f.pdf'"}, {PDF_W_INTEGERVAL}}},
  };
  for (const auto& [inner, findings] : kCases) {
    CSample sample = WithFile(ePDFA2b, "/UF(f.pdf)", inner);
    // Becomes object 8 of the outer file, to which nothing refers. 2147483648 is one more than the
    // limit.
    sample.objects.push_back("<</Big 2147483648>>");
    CValidation validation;
    EXPECT_FALSE(validation.Run(sample));
    ExpectFindings(validation, findings);
  }
}

// At PDF/A-1 the initial document of a collection stands for it: the numbers of the objects read while it is opened
// are reported too, and after the analysis reading either file reports nothing.
TEST(DocumentRules, NumbersBeyondTheLimitsAreFoundInTheInitialDocument) {
  for (const bool isBeyond : {false, true}) {
    SCOPED_TRACE(isBeyond);
    const std::string initial = Build({.compliance = ePDFA1b, .catalog = isBeyond ? "/Big 4444444444" : ""});
    CValidation validation;
    // The D of the collection is the key (f) of the name tree, which makes the embedded file the
    // initial document. The verdict is not looked at, since the test is about the numbers only.
    validation.Run(WithFile(ePDFA1b, "", initial, "/Collection<</D(f)>>"));
    // A wrapper file shows that the initial document was opened in place of the collection.
    // Without it the last check would dereference null.
    ASSERT_NE(validation.document.GetWrapperFile(), nullptr);
    const std::vector<const CErrorRecord*> findings = validation.Findings();
    // Counts this one code, whatever else is reported: 4444444444 in the catalog of the initial
    // document is to be found once, and nothing where the entry is absent.
    EXPECT_EQ(std::ranges::count(findings, PDF_W_INTEGERVAL, &CErrorRecord::code), isBeyond ? 1 : 0);
    EXPECT_FALSE(validation.document.GetFile()->ReportsNumberLimits());
    EXPECT_FALSE(validation.document.GetWrapperFile()->ReportsNumberLimits());
  }
}

TEST(DocumentRules, FindingsOfAnEmbeddedFileCarryItsName) {
  CValidation validation;
  EXPECT_FALSE(validation.Run(WithFile(ePDFA2b, "/UF(inner.pdf)", Build({.catalog = "/NeedsRendering true"}))));
  // The finding within the embedded file comes first, followed by the verdict on that file, which
  // belongs to the outer one.
  ExpectFindings(validation, {{PDF_W_KEYPROHIB, "NeedsRendering"}, {PDF_W_EFPDFA, "'inner.pdf'"}});
  EXPECT_EQ(validation.Findings()[0]->fileName, u"inner.pdf");
  // NeedsRendering in the file itself falls under Appearances, as in the test of the catalog.
  // Found in an embedded file it does not pass that category on: the outer file is only told that
  // its external content is at fault.
  EXPECT_EQ(validation.validator.GetIssueCategories(), ExternalContent);
}

TEST(DocumentRules, AnEmbeddedFileWithoutANameIsNamedByItsStream) {
  CValidation validation;
  // The specification has neither F nor UF, and its EF holds the stream under UF alone.
  EXPECT_FALSE(validation.Run(
      {.catalog = "/Names<</EmbeddedFiles<</Names[(f)6 0 R]>>>>",
       .objects = {"<</Type/Filespec/EF<</UF 7 0 R>>>>", Stream("/Type/EmbeddedFile/Subtype/application#2Fpdf",
                                                                Build({.catalog = "/NeedsRendering true"}))}}));
  ExpectFindings(validation, {{PDF_E_KEYREQ, "key F "},
                              {PDF_W_KEYREQ, "key F "},
                              {PDF_W_KEYREQ, "key UF "},
                              {PDF_W_KEYPROHIB, "NeedsRendering"},
                              {PDF_W_EFPDFA, "file ''"}});
  // The first three findings are about the missing keys, so index 3 is the one from within the
  // embedded file. It carries the object number of the stream, 7, as there is no name to carry.
  EXPECT_EQ(validation.Findings().at(3)->fileName, u"embedded file 7");
}

TEST(DocumentRules, AnEmbeddedFileThatTwoSpecificationsNameIsValidatedOnce) {
  CSample sample = WithFile(ePDFA2b, "/UF(f.pdf)", Build({.catalog = "/NeedsRendering true"}));
  // Replaces the name tree that WithFile made, so that it lists a second specification. That one
  // is appended as object 8 and refers to the same stream, 7 0 R.
  sample.catalog = "/Names<</EmbeddedFiles<</Names[(f)6 0 R(g)8 0 R]>>>>";
  sample.objects.push_back("<</Type/Filespec/F(g.pdf)/UF(g.pdf)/EF<</F 7 0 R>>>>");
  CValidation validation;
  EXPECT_FALSE(validation.Run(sample));
  // The file is reported under the name of the first specification, and the second adds neither a
  // finding nor to a count.
  ExpectFindings(validation, {{PDF_W_KEYPROHIB, "NeedsRendering"}, {PDF_W_EFPDFA, "'f.pdf'"}});
  for (const CErrorRecord* finding : validation.Findings()) EXPECT_EQ(finding->count, 1);
}

// A file specification written into an object that nothing refers to is read by the sweep and again by the pass over
// what the objects hold, and is reported once. In a file that claims no conformance it is left to the walk.
TEST(DocumentRules, AFileSpecificationThatNothingReachesIsCheckedOnce) {
  const std::string array = "[1<</Type/Filespec/F(f)/UF(u.txt)/EF<</F 7 0 R>>>>]";
  // `compliance` is the level checked and `claim` the one that the metadata states. In the last
  // row the metadata claims no PDF/A, so only the missing identification is reported, and nothing
  // about the specification.
  const struct {
    TPDFCompliance compliance;
    TPDFCompliance claim;
    std::vector<CExpectedFinding> findings;
  } kCases[] = {
      {ePDFA1b, ePDFA1b, {{PDF_E_VALIND}, {PDF_W_KEYPROHIB, "EF"}}},
      {ePDFA2b, ePDFA2b, {{PDF_E_VALIND}, {PDF_W_EFPDF, "'u.txt'"}}},
      {ePDFA2b, ePDF17, {{PDF_E_XMPPROPREQ, "pdfaid:part"}, {PDF_E_XMPPROPREQ, "pdfaid:conformance"}}},
  };
  for (const auto& [compliance, claim, findings] : kCases) {
    CValidation validation;
    EXPECT_FALSE(validation.Run({.compliance = compliance,
                                 .objects = {array, Stream("/Type/EmbeddedFile", "x")},
                                 .metadata = MetadataStream(claim)}));
    ExpectFindings(validation, findings);
    // A second visit could also show as a higher count of the same finding, so comparing the list
    // alone would not be enough.
    for (const CErrorRecord* finding : validation.Findings()) EXPECT_EQ(finding->count, 1);
  }
}

// Each pass embeds the file made so far in a new one, so that `depth` is the number of files
// around the innermost. Every one of them conforms by itself; what fails at 17 is therefore the
// depth alone, since the innermost file is no longer followed.
TEST(DocumentRules, EmbeddedFilesAreFollowedSixteenDeep) {
  std::string pdf = Build({});
  for (int depth = 1; depth <= 17; ++depth) {
    pdf = Build(WithFile(ePDFA2b, "/UF(f.pdf)", pdf));
    // The shallower files are only steps on the way. The limit is checked from both sides, at 16,
    // which conforms, and at 17, which does not.
    if (depth < 16) continue;
    CValidation validation;
    // Has to be set before Run, which is when the embedded files are opened.
    validation.validator.SetEmbeddedFilesInMemory(true);
    EXPECT_EQ(validation.Run(pdf, ePDFA2b), depth == 16);
  }
}

}  // namespace
}  // namespace PDF::Test
