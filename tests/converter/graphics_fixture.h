// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "converter/conversion_fixture.h"
#include "fonts/installed/installed_font_collection.h"
#include "fonts/installed/library.h"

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

// The key of the font descriptor under which the installed face that stands in for the font of that name is embedded:
// FontFile3 for CFF outlines in OpenType, FontFile2 for TrueType, FontFile for a Type 1 face. Which face it is depends
// on the fonts installed; empty when none stands in.
inline std::string KeyOfSubstituteFor(std::u16string_view name) {
  const CInstalledFont* face = CLibrary::GetInstance().GetInstalledFontCollection().FindFont(name);
  if (!face) return {};
  std::string tag = Support::Text(face->GetFontData()).substr(0, 4);
  if (tag.empty()) {
    std::ifstream file(std::filesystem::path(face->GetFilePath()), std::ios::binary);
    tag.resize(4);
    file.read(tag.data(), 4);
  }
  if (tag == "OTTO") return "FontFile3";
  return tag == std::string("\0\1\0\0", 4) || tag == "true" || tag == "ttcf" ? "FontFile2" : "FontFile";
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
