// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gmock/gmock.h>
#include <quarnel/quarnel.h>

#include <string>
#include <string_view>

#include "base/error_codes.h"
#include "support/files.h"
#include "support/memory_conversion.h"
#include "support/pdf_builder.h"

namespace API {

// A converter as a C caller has it.
class CInterfaceTest : public testing::Test {
 protected:
  using CResult = Support::CMemoryConversion;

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

  CResult Convert(std::string_view input) const { return Support::ConvertToMemory(m_converter, input); }

  TQuarnelConverter* m_converter;
  Support::CTempDir m_folder;
};

}  // namespace API
