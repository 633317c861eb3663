// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/font_cmap_source.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "fonts/pdf/font.h"
#include "fonts/programs/truetype_program.h"

namespace PDF {

CFontCMapSource::CFontCMapSource(CFont& font, CFontProgram& program) : m_font(font) {
  // Codes and glyph indexes are 16 bits wide, so at most 65536 codes are taken, 0 to 0xFFFF.
  const size_t count = std::min<size_t>(font.GetCodeCount(), UINT16_MAX + 1);
  if (const std::span<const uint16_t> glyphs = font.GetCodeToGIDMap(); !glyphs.empty()) {
    m_glyphs.assign(glyphs.begin(), glyphs.end());
  } else if (font.IsComposite()) {
    // A composite font without a map of its own uses the code as glyph index: code 5 reaches glyph
    // 5.
    m_glyphs.resize(count);
    std::iota(m_glyphs.begin(), m_glyphs.end(), uint16_t{0});
  } else {
    m_glyphs = font.MapCodesToGlyphs(program, count);
  }
  // An explicit map may be shorter or longer than the code count. Missing codes get no glyph, and
  // entries beyond the count are cut off.
  m_glyphs.resize(count, kNoGlyph);
  // With 100 glyphs, an entry of 100 or more becomes kNoGlyph, so that no subtable points past the
  // end of the program.
  std::ranges::replace_if(
      m_glyphs, [glyphCount = program.GetNumGlyphs()](uint16_t glyph) { return glyph >= glyphCount; }, kNoGlyph);
}

std::vector<char16_t> CFontCMapSource::AssignKeys() const {
  if (!m_font.IsComposite()) return m_font.AssignUnicodesSimple(m_glyphs.size());
  const CEncoding* encoding = m_font.GetEncoding();
  return encoding ? m_font.AssignUnicodesComposite(*encoding, m_glyphs.size()) : std::vector<char16_t>();
}

std::vector<char16_t> CFontCMapSource::LookUpKeys() const {
  const IToUnicode* map = m_font.GetEncoding();
  // The encoding is preferred; ToUnicode serves only where the encoding is absent or maps nothing.
  // With neither, the result is empty.
  if (!map || !map->HasMappings()) map = m_font.GetToUnicode();
  std::vector<char16_t> keys(map ? m_glyphs.size() : 0);
  std::array<char16_t, IToUnicode::kMaxTextLength> text;
  for (size_t code = 0; code < keys.size(); ++code) {
    if (map->GetUnicode(static_cast<uint16_t>(code), text) > 0) keys[code] = text.front();
  }
  return keys;
}

TTF::CCMapSubtable CFontCMapSource::MakeKeyedSubtable(std::span<const char16_t> keys) const {
  CCodeRangeMap ranges;
  for (size_t code = 0; code < std::min(keys.size(), m_glyphs.size()); ++code) {
    const char16_t key = keys[code];
    const uint16_t glyph = m_glyphs[code];
    // Key 0 stands for a code without text, and 0xFFFF is no character. Glyph 0 is left out
    // because an unmapped character shows it anyway.
    if (key != 0 && key != UINT16_MAX && glyph != 0 && glyph != kNoGlyph) ranges.Append(key, key, glyph);
  }
  // Entries were appended in the order of codes, which need not be that of their keys, so they are
  // sorted before they are normalized.
  ranges.SortByFirst();
  ranges.Normalize();
  TTF::CCMapSubtable subtable(ranges.IsSymbolRange() ? TTF::kWindowsSymbol : TTF::kWindowsUnicode);
  subtable.SetLeadingSegments(ranges);
  return subtable;
}

TTF::CCMapSubtable CFontCMapSource::MakeSymbolSubtable(std::span<const uint16_t> glyphs) {
  std::vector<uint16_t> entries(glyphs.begin(), glyphs.end());
  entries.resize(TTF::CCMapSubtable::kByteCodeCount);
  // kNoGlyph is a marker of the PDF side only; in a cmap, glyph 0 says that a character is
  // missing. The resize above has already filled absent codes with 0.
  std::ranges::replace(entries, kNoGlyph, uint16_t{0});
  TTF::CCMapSubtable subtable(TTF::kWindowsSymbol);
  subtable.SetGlyphArray({TTF::kSymbolBase}, std::move(entries));
  return subtable;
}

}  // namespace PDF
