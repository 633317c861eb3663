// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fonts/formats/truetype/ttf.h"

namespace PDF {

class CFont;
class CFontProgram;

// Makes cmap subtables through which the codes of a PDF font reach their glyphs in a program.
class CFontCMapSource {
 public:
  CFontCMapSource(CFont& font, CFontProgram& program);

  // For each code a value that no other has; the font's ToUnicode map is changed to match.
  std::vector<char16_t> AssignKeys() const;
  // For each code the first unit of its text, or 0.
  std::vector<char16_t> LookUpKeys() const;

  // Maps keys[code] to the glyph of the code: (3,0) when all keys lie in the symbol range, else (3,1).
  TTF::CCMapSubtable MakeKeyedSubtable(std::span<const char16_t> keys) const;
  TTF::CCMapSubtable MakeSymbolSubtable() const { return MakeSymbolSubtable(m_glyphs); }
  // Maps 0xF000 + code to glyphs[code].
  static TTF::CCMapSubtable MakeSymbolSubtable(std::span<const uint16_t> glyphs);

 private:
  CFont& m_font;
  std::vector<uint16_t> m_glyphs;
};

}  // namespace PDF
