#pragma once

#include <gmock/gmock.h>
#include <quarnel/quarnel.h>

#include <string>
#include <string_view>

#include "base/error_codes.h"
#include "support/files.h"
#include "support/pdf_builder.h"

namespace API {

// A converter as a C caller has it.
class CInterfaceTest : public testing::Test {
 protected:
  struct CResult {
    bool succeeded;
    uint32_t code;
    std::string output;
    std::string log;
  };

  CInterfaceTest() {
    QuarnelInitialize();
    m_converter = QuarnelCreateObject();
  }

  ~CInterfaceTest() override {
    QuarnelDestroyObject(m_converter);
    QuarnelTerminate();
    QuarnelUnInitialize();
  }

  // No PDF/A: it lacks metadata, an output intent and its font.
  static Support::CPdfBuilder Letter() {
    Support::CPdfBuilder pdf("1.4");
    pdf.AddPage("BT /F 12 Tf 20 150 Td (Dear reader) Tj ET",
                "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>");
    return pdf;
  }

  CResult Convert(std::string_view input) {
    void* output = nullptr;
    void* log = nullptr;
    size_t outputSize = 0;
    size_t logSize = 0;
    const bool succeeded =
        QuarnelConvertMemA(m_converter, input.data(), input.size(), nullptr, &output, &outputSize, &log, &logSize);
    return {succeeded, QuarnelGetErrorCode(m_converter), Take(output, outputSize), Take(log, logSize)};
  }

  TQuarnelConverter* m_converter;
  Support::CTempDir m_folder;

 private:
  static std::string Take(void* buffer, size_t size) {
    std::string bytes(static_cast<const char*>(buffer), size);
    QuarnelFreeMem(buffer);
    return bytes;
  }
};

}  // namespace API
