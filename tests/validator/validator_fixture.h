// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/unicode.h"
#include "pdf/document/document.h"
#include "streams/memory_stream.h"
#include "support/pdf_builder.h"
#include "validator/validator.h"

namespace PDF::Test {

// A one-page file that conforms to its compliance as long as all the rest is left empty. Entries are PDF text.
// Objects: 1 catalog, 2 page tree root, 3 metadata, 4 content, 5 page; `objects` are numbered from 6.
struct CSample {
  TPDFCompliance compliance = ePDFA2b;
  std::string catalog = {};
  std::string page = {};
  std::string resources = {};
  std::string content = {};
  std::vector<std::string> objects = {};
  std::string trailer = {};
  // The bodies of objects 2 and 3, in place of the usual ones.
  std::string pageTree = {};
  std::string metadata = {};
};

inline std::string Stream(std::string_view entries, std::string_view data = {}) {
  return Support::CPdfBuilder::Stream(entries, data);
}

// `descriptions` are further rdf:Description elements. A plain PDF version claims nothing.
inline std::string Packet(const CCompliance& claim, std::string_view descriptions = {}) {
  const std::string identification = ZEB::FormatA(
      "<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>"
      "<pdfaid:part>%d</pdfaid:part><pdfaid:conformance>%s</pdfaid:conformance></rdf:Description>",
      claim.part, std::string(1, "-BUA"[static_cast<int>(claim.level)]));
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
         (claim.isPdfA ? identification : "") + std::string(descriptions) + "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

inline std::string MetadataStream(const CCompliance& claim, std::string_view descriptions = {}) {
  return Stream("/Type/Metadata/Subtype/XML", Packet(claim, descriptions));
}

inline std::string Build(const CSample& sample) {
  Support::CPdfBuilder pdf("1.4");
  pdf.AddToCatalog("/Metadata " +
                   pdf.Add(sample.metadata.empty() ? MetadataStream(sample.compliance) : sample.metadata));
  pdf.AddPage(sample.content, sample.resources, sample.page);
  for (const std::string& object : sample.objects) pdf.Add(object);
  if (CCompliance(sample.compliance).level == ConformanceLevel::A) {
    if (sample.catalog.find("/MarkInfo") == std::string::npos) pdf.AddToCatalog("/MarkInfo<</Marked true>>");
    if (sample.catalog.find("/StructTreeRoot") == std::string::npos) {
      pdf.AddToCatalog("/StructTreeRoot<</Type/StructTreeRoot>>");
    }
  }
  pdf.AddToCatalog(sample.catalog);
  pdf.AddToTrailer(sample.trailer);
  pdf.Set("2 0 R", sample.pageTree);
  return pdf.Build();
}

// Keeps the lines of the report.
class CReportHandler : public ZEB::CErrorHandler {
 public:
  void OnReport(uint32_t code, ZEB::TFormatArgs args) override {
    log += ZEB::WideToAnsi(ZEB::FormatV(ZEB::GetMessageText(code), args));
  }

  std::string log;
};

// A validator with all that it needs around it.
struct CValidation {
  bool Open(std::string_view pdf, TPDFCompliance compliance) {
    return validator.Analyze(ZEB::MakeObject<ZEB::CMemoryStream>(pdf), {}, compliance);
  }
  bool Run(std::string_view pdf, TPDFCompliance compliance) { return Open(pdf, compliance) && validator.Complete(); }
  bool Run(const CSample& sample) { return Run(Build(sample), sample.compliance); }

  // In the order of their first occurrence, without the final verdict.
  std::vector<const CErrorRecord*> Findings() {
    validator.GetRecorder().SetSortOrder(CErrorRecorder::SortOrder::ByArrival);
    std::vector<const CErrorRecord*> records = validator.GetRecorder().GetRecords();
    std::erase_if(records, [](const CErrorRecord* record) { return record->code == PDF_E_CONFORMANCE; });
    return records;
  }

  CReportHandler handler;
  CDocument document{&handler};
  CValidator validator{document};
};

struct CExpectedFinding {
  uint32_t code;
  // A part of the message.
  std::string text = {};
};

enum class TMode { Validation, Conversion };

// One edit of the conforming file, and all that it is to raise.
struct CRuleCase {
  std::string name;
  CSample sample;
  std::vector<CExpectedFinding> findings = {};
  TIssues issues = {};
  TMode mode = TMode::Validation;
};

inline void ExpectFindings(CValidation& validation, const std::vector<CExpectedFinding>& expected) {
  const std::vector<const CErrorRecord*> actual = validation.Findings();
  bool matches = actual.size() == expected.size();
  std::string listing;
  for (size_t i = 0; i < actual.size(); ++i) {
    const std::string message = ZEB::WideToAnsi(actual[i]->message);
    listing += ZEB::FormatA("  %08X %s\n", actual[i]->code, message);
    matches = matches && actual[i]->code == expected[i].code && message.find(expected[i].text) != std::string::npos;
  }
  EXPECT_TRUE(matches) << "found:\n" << listing;
}

inline void ExpectCases(const std::vector<CRuleCase>& cases) {
  for (const CRuleCase& rule : cases) {
    SCOPED_TRACE(rule.name);
    CValidation validation;
    validation.validator.SetConverterMode(rule.mode == TMode::Conversion);
    validation.validator.SetStreamErrorTracking(rule.mode == TMode::Conversion);
    const bool conforms = validation.Run(rule.sample);
    ExpectFindings(validation, rule.findings);
    EXPECT_EQ(validation.validator.GetIssueCategories().GetBits(), rule.issues.GetBits());
    EXPECT_EQ(conforms, std::ranges::all_of(rule.findings, IsStructureValidationCode, &CExpectedFinding::code));
  }
}

}  // namespace PDF::Test
