#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/unicode.h"
#include "converter/file_converter.h"
#include "pdf/objects/syntax/generator.h"
#include "streams/memory_stream.h"
#include "streams/stream_error_handler.h"
#include "support/files.h"
#include "support/judges.h"
#include "support/pdf_builder.h"

namespace PDF {

inline std::string SyntaxOf(const CObjectPtr& object) { return CGenerator::ObjectToText(object.Resolve()); }

inline std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

// The decoded data, with one blank between tokens.
inline std::string ContentOf(const CObjectPtr& stream) {
  std::istringstream tokens(Support::Text(stream.GetDecodedData().value()));
  std::string content;
  for (std::string token; tokens >> token;) content += (content.empty() ? "" : " ") + token;
  return content;
}

// The first page of a converted file.
class CConvertedPage {
 public:
  explicit CConvertedPage(const Support::CPdfBuilder& pdf, TPDFCompliance target = ePDFA2b,
                          const std::function<void(CConverter&)>& configure = {}) {
    const auto log = ZEB::MakeObject<ZEB::CMemoryStream>(), bytes = ZEB::MakeObject<ZEB::CMemoryStream>();
    {
      ZEB::CStreamErrorHandler handler(log);
      CFileConverter converter(&handler);
      converter.GetSettings().compliance = target;
      converter.GetSettings().reportDetails = true;
      if (configure) configure(converter);
      ZEB::CStreamPtr output = bytes;
      m_result = ConvertDocumentSafely(converter, ZEB::MakeObject<ZEB::CMemoryStream>(pdf.Build()), {}, output);
    }
    m_log = Support::Text(log->GetBytes());
    m_bytes = Support::Text(bytes->GetBytes());
    EXPECT_TRUE(m_document.LoadParts(bytes)) << m_log;
  }

  TConversionResult Result() const { return m_result; }
  const CObjectPtr& Catalog() const { return m_document.GetCatalog(); }
  CObjectPtr Resource(std::string_view category, std::string_view name) const {
    return m_document.GetPage(1)["Resources"][category][name];
  }
  std::string Content() const { return ContentOf(m_document.GetPage(1)["Contents"]); }
  Support::PageImage Render(int dpi = 72) const { return Support::RenderWithPoppler(m_bytes, 1, dpi); }

  testing::AssertionResult Shows(std::string_view operators) const { return Holds(Content(), operators); }
  testing::AssertionResult Logged(std::string_view text) const { return Holds(m_log, text); }

 private:
  static testing::AssertionResult Holds(const std::string& whole, std::string_view part) {
    return testing::AssertionResult(whole.find(part) != std::string::npos) << '"' << part << "\" in: " << whole;
  }

  TConversionResult m_result;
  std::string m_log;
  std::string m_bytes;
  mutable CDocument m_document;
};

}  // namespace PDF
