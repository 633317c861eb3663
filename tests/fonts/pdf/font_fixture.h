// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_store.h"
#include "pdf/objects/file.h"
#include "streams/memory_stream.h"
#include "support/pdf_builder.h"

namespace Support {

inline std::u16string TextOf(const PDF::IToUnicode& map, uint16_t code) {
  std::array<char16_t, PDF::IToUnicode::kMaxTextLength> text;
  return {text.data(), map.GetUnicode(code, text)};
}

// Add objects to `pdf`; the first look at one of them opens the file.
class CFontFixture : public testing::Test {
 protected:
  PDF::CObjectPtr Object(const std::string& reference) {
    if (!m_file.IsOpen()) {
      pdf.AddPage();
      EXPECT_TRUE(m_file.Parse(ZEB::MakeObject<ZEB::CMemoryStream>(pdf.Build())));
    }
    return m_file.GetObject(std::stoi(reference));
  }

  PDF::CFont* Font(const std::string& reference) { return m_fonts.GetFont(Object(reference)); }
  PDF::CFontStore& Store() { return m_fonts; }

  // A descriptor that embeds the data under `key`.
  std::string AddDescriptor(int flags, const std::string& key, const std::string& data) {
    return pdf.Add("<</Flags " + std::to_string(flags) + "/" + key + " " + pdf.AddStream("", data) + ">>");
  }

  CPdfBuilder pdf;

 private:
  PDF::CFile m_file;
  PDF::CFontStore m_fonts;
};

}  // namespace Support
