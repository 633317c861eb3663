// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include "converter/conversion_fixture.h"

namespace PDF {

// The decoded data, with one blank between tokens.
inline std::string ContentOf(const CObjectPtr& stream) {
  std::istringstream tokens(Support::Text(stream.GetDecodedData().value()));
  std::string content;
  for (std::string token; tokens >> token;) content += (content.empty() ? "" : " ") + token;
  return content;
}

// The log line of a profile stream whose N, which readers take, the components of its profile from the given file
// overrule where the copy keeps colours in the space.
inline std::string OverruledN(int declared, std::string_view profile) {
  const int components = profile == "Gray.icc" ? 1 : 3;
  return "Corrupt: The value of the key N is " + std::to_string(declared) + " but must be " +
         std::to_string(components) + ".";
}

// The first page of a converted file.
class CConvertedPage : public CConversion {
 public:
  explicit CConvertedPage(const Support::CPdfBuilder& pdf, TPDFCompliance target = ePDFA2b,
                          const TConfigure& configure = {})
      : CConversion(pdf, target, configure) {
    EXPECT_TRUE(Catalog()) << Log();
  }

  CObjectPtr Annotation(int index = 0) const { return Page()["Annots"][index]; }
  CObjectPtr Resource(std::string_view category, std::string_view name) const {
    return Page()["Resources"][category][name];
  }
  std::string Content() const { return ContentOf(Page()["Contents"]); }
  Support::PageImage Render(int dpi = 72) const { return Support::RenderWithPoppler(Bytes(), 1, dpi); }

  testing::AssertionResult Shows(std::string_view operators) const { return Holds(Content(), operators); }
};

}  // namespace PDF
