// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "fonts/installed/font_characteristics.h"
#include "quarnel/ocr_plugin.h"

namespace PDF {

class CCreator;
class CInstalledFont;
class CInstalledFontCollection;

// Chooses and creates the fonts for recognised text.
class COcrTextGeneratorHelper {
 public:
  struct CRun {
    CFont* font;
    size_t length;  // 0 if no font shows the first character.
  };

  explicit COcrTextGeneratorHelper(CCreator& output);

  // A font for the start of the text, which is what remains of the fragment's.
  CRun SelectFont(const TIFF::COcrTextFragment& fragment, std::u16string_view text, CFont* inUse);

 private:
  // The code pages that hold the longest possible start of the text.
  uint32_t GetCodePageRun(std::u16string_view text) const;
  CFont* ChooseFont(const TIFF::COcrTextFragment& fragment, std::u16string_view text, CFont* inUse);
  CFont* CreateFontByName(std::u16string_view name, uint32_t codePages);
  CFont* CreateFontWithGlyph(const TIFF::COcrTextFragment& fragment, char16_t character);
  CFont* CreateFontForCodePages(uint32_t codePages);
  CFont* CreateInstalledFont(const CInstalledFont* face, uint32_t codePages);

  CCreator& m_output;
  CInstalledFontCollection& m_installedFonts;
  CCodePages m_familyCodePages;  // What all three family fonts cover.
  std::map<uint32_t, CFont*> m_fontsByCodePages;
};

// The name in a fragment, which a careless engine may leave unterminated.
std::u16string_view GetFontName(const TIFF::COcrTextFragment& fragment);

}  // namespace PDF
