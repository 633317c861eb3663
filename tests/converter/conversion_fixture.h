// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "converter/attachments.h"
#include "converter/file_converter.h"
#include "pdf/objects/syntax/generator.h"
#include "streams/memory_stream.h"
#include "streams/stream_error_handler.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace PDF {

// Helpers for converter tests: they build small inputs, convert them entirely in memory and expose
// the outcome for checks. A CConversion runs the whole conversion in its constructor, so a test
// sets everything up beforehand, through the builder and the configure callback, and then only
// reads results. The constructor copies result, codes, log and output bytes into members and loads
// the output again as a document, through which Catalog and Page look at what was really written.
inline std::string SyntaxOf(const CObjectPtr& object) { return CGenerator::ObjectToText(object.Resolve()); }

// Removes blanks inside strings too, so "(a b)" becomes "(ab)"; tabs and carriage returns stay.
inline std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

inline ZEB::CStreamPtr StreamOf(std::string_view bytes) { return ZEB::MakeObject<ZEB::CMemoryStream>(bytes); }

// Without the byte-order mark and the carriage returns.
inline std::string LogText(const ZEB::CMemoryStream& log) {
  // The UTF-8 mark takes three bytes, so the log must have been opened with ByteOrderMark::Write,
  // as in CConversion, or three characters of text would be cut off.
  std::string text = Support::Text(log.GetBytes().subspan(3));
  std::erase(text, '\r');
  return text;
}

// One page that needs no repair, so that a test sees only what it adds.
inline Support::CPdfBuilder OnePage(std::string_view pageEntries = {}, std::string_view catalogEntries = {}) {
  Support::CPdfBuilder pdf;
  pdf.AddPage("0 0 50 50 re f", {}, pageEntries);
  pdf.AddToCatalog(catalogEntries);
  return pdf;
}

inline void Attach(CConverter& converter, std::u16string_view name, std::string_view data,
                   int association = kAssociateDocument) {
  converter.GetAttachments().AddFile(
      CEmbeddedFile::CreateFromStream(StreamOf(data), {.fileName = name, .associate = association}));
}

// A whole conversion in memory, and the opened output.
class CConversion {
 public:
  using TConfigure = std::function<void(CConverter&)>;

  // The built bytes are a temporary that lives until the delegated constructor has returned, so
  // the view it takes stays valid throughout.
  explicit CConversion(const Support::CPdfBuilder& pdf, TPDFCompliance target = ePDFA2b,
                       const TConfigure& configure = {})
      : CConversion(pdf.Build(), target, configure) {}

  explicit CConversion(std::string_view input, TPDFCompliance target = ePDFA2b, const TConfigure& configure = {},
                       std::string_view password = {}) {
    const auto log = ZEB::MakeObject<ZEB::CMemoryStream>(), bytes = ZEB::MakeObject<ZEB::CMemoryStream>();
    ZEB::CAPIErrorHandler handler;
    handler.SetLog(ZEB::MakeObject<ZEB::CTextOutputStream>(log, ZEB::TextEncoding::Utf8, ZEB::ByteOrderMark::Write));
    CFileConverter converter(&handler);
    converter.GetSettings().compliance = target;
    converter.GetSettings().reportDetails = true;
    // Runs after the defaults above, so a test can override the compliance and the detail setting
    // as well as add attachments. An empty function must not be called, hence the check.
    if (configure) configure(converter);

    // A second handle to the same stream; the first keeps the memory stream's type, whose GetBytes
    // is needed below.
    ZEB::CStreamPtr output = bytes;
    m_result = ConvertDocumentSafely(converter, StreamOf(input), CTextString(password), output);
    // As the interface does, once there is an output.
    using enum TConversionResult;
    if (m_result == Success || m_result == ConversionErrors || m_result == PostAnalysisFailed) {
      converter.DeliverTextExport(&handler);
    }
    // Read only after the text export, which reports to the same handler.
    m_errorCode = handler.GetLastCode();
    m_categories = converter.GetConversionErrors();
    m_compliance = converter.GetCompliance().code;
    m_log = LogText(*log);
    m_bytes = Support::Text(bytes->GetBytes());
    // Without output bytes, as after an abort that wrote nothing, the document stays as
    // constructed.
    if (!m_bytes.empty()) m_document.LoadParts(bytes);
  }

  TConversionResult Result() const { return m_result; }
  uint32_t ErrorCode() const { return m_errorCode; }
  uint32_t Categories() const { return m_categories; }
  // After any upgrade or downgrade.
  TPDFCompliance Compliance() const { return m_compliance; }
  const std::string& Log() const { return m_log; }
  const std::string& Bytes() const { return m_bytes; }

  const CObjectPtr& Catalog() const { return m_document.GetCatalog(); }
  CObjectPtr Page(int number = 1) const { return m_document.GetPage(number); }

  // The log is part of the message, so a failed expectation shows why the result differs.
  testing::AssertionResult Gave(TConversionResult expected) const {
    return testing::AssertionResult(m_result == expected) << "result " << static_cast<int>(m_result) << ":\n" << m_log;
  }
  testing::AssertionResult Succeeded() const { return Gave(TConversionResult::Success); }
  testing::AssertionResult Logged(std::string_view text) const { return Holds(m_log, text); }

 protected:
  // An empty part is found in every text and so passes.
  static testing::AssertionResult Holds(const std::string& whole, std::string_view part) {
    return testing::AssertionResult(whole.find(part) != std::string::npos) << '"' << part << "\" in: " << whole;
  }

 private:
  // This and the next three members have no initializer; the constructor body sets them before any
  // accessor can run.
  TConversionResult m_result;
  uint32_t m_errorCode;
  uint32_t m_categories;
  TPDFCompliance m_compliance;
  std::string m_log;
  std::string m_bytes;
  // Mutable so that the const accessors can call into the document.
  mutable CDocument m_document;
};

}  // namespace PDF
