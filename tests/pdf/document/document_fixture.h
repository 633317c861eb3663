// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/error_codes.h"
#include "pdf/document/copiers/document_copier.h"
#include "streams/memory_stream.h"
#include "support/command.h"
#include "support/error_collector.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace PDF {

using Support::CPdfBuilder;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

inline ZEB::CStreamPtr StreamOf(std::string_view bytes) { return ZEB::MakeObject<ZEB::CMemoryStream>(bytes); }

inline std::string TextOf(const ZEB::CStreamPtr& stream) { return Support::Text(ZEB::ReadAll(stream).value()); }

inline std::string Reference(int number) { return std::to_string(number) + " 0 R"; }

// An XMP packet with these properties, for which the usual prefixes are declared.
inline std::string XmpPacket(const std::string& properties) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''"
         " xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
         " xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'"
         " xmlns:pdfuaid='http://www.aiim.org/pdfua/ns/id/' xmlns:other='http://example.org/other/'>" +
         properties + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// A document that is open for reading, with what it has reported.
struct COpenDocument : Support::CErrorCollector, CDocument {
  COpenDocument() : CDocument(static_cast<ZEB::IErrorContext*>(this)) {}
  explicit COpenDocument(std::string_view pdf) : COpenDocument() { EXPECT_TRUE(LoadParts(StreamOf(pdf))); }
  explicit COpenDocument(const CPdfBuilder& pdf) : COpenDocument(pdf.Build()) {}
};

// Copies a document step by step, and lets `change` work on the output before that is closed.
inline std::string CopyAs(std::string_view pdf, TPDFCompliance compliance,
                          const std::function<void(CDocument&)>& change = {}, ZEB::IErrorContext* context = nullptr) {
  CDocumentCopierT copier(context);
  const ZEB::CStreamPtr target = StreamOf({});
  EXPECT_TRUE(copier.OpenInput(StreamOf(pdf)));
  if (compliance != ePDFUnk) copier.GetOutput().SetCompliance(compliance);
  EXPECT_TRUE(copier.GetOutput().Create(target));
  EXPECT_TRUE(copier.CopyDocumentMetadata() && copier.CopyPages(1, 0) && copier.CopyDocumentCatalog());
  if (change) change(copier.GetOutput());
  EXPECT_TRUE(copier.GetOutput().Close());
  return TextOf(target);
}

inline std::string Copy(const CPdfBuilder& pdf) { return CopyAs(pdf.Build(), ePDFUnk); }

inline CPdfBuilder OnePage(std::string_view version = "1.7") {
  CPdfBuilder pdf(version);
  pdf.AddPage("0 0 50 50 re f");
  return pdf;
}

// What a program prints that is given the file as its last argument.
inline std::string RunOn(const std::string& command, std::string_view content) {
  const Support::CTempDir folder;
  return Support::OutputOf(command + ' ' + folder.Write("file.pdf", content));
}

// What a Python script prints that finds the file opened by pikepdf as `pdf`.
inline std::string RunPikepdf(const std::string& script, std::string_view pdf) {
  const Support::CTempDir folder;
  const std::string prologue = "import pikepdf, sys\npdf = pikepdf.open(sys.argv[1], inherit_page_attributes=False)\n";
  return Support::OutputOf("/usr/bin/python3 - " + folder.Write("file.pdf", pdf), prologue + script);
}

}  // namespace PDF
