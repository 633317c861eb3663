// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/dictionary.h"

#include <utility>

#include "fonts/formats/cff/dict_parser.h"
#include "fonts/formats/cff/font_set.h"

namespace CFF {

// Sizes the per-glyph tables of a font, copies DICT values between fonts, even across sets, and
// finds glyphs by their StandardEncoding code. That lookup reads the charset once, when it is
// constructed, so later changes to the font do not reach it. A SID has meaning only within its
// owner's set.
void CDictionary::SetGlyphCount(size_t count) {
  m_charStrings.SetCount(count);
  m_charset.resize(count);
  if (IsCIDKeyed()) m_fdSelect.resize(count);
}

const CDictionary& CDictionary::GetFontDictOf(size_t glyph) const {
  const size_t index = glyph < m_fdSelect.size() ? m_fdSelect[glyph] : 0;
  return IsCIDKeyed() && index < m_fdArray.size() ? m_fdArray[index] : *this;
}

void CDictionary::CopyFrom(const CDictionary& source) {
  // The copy starts empty and replaces everything here, glyphs included.
  CDictionary copy(*m_owner);
  CDictParser parser(copy);
  parser.Parse(source.WriteTopDict());
  parser.Parse(source.WritePrivateDict());
  copy.m_localSubrs = source.m_localSubrs;

  if (source.m_owner != m_owner) {
    // The parsed SIDs still count in the source's set, so these are carried over by their text.
    for (SID* sid : {&copy.m_registry, &copy.m_ordering, &copy.m_version, &copy.m_notice, &copy.m_copyright,
                     &copy.m_fullName, &copy.m_familyName, &copy.m_weight, &copy.m_postScript, &copy.m_fontName}) {
      *sid = m_owner->GetSID(source.m_owner->GetString(*sid));
    }
  }
  *this = std::move(copy);
}

CStandardGlyphs::CStandardGlyphs(const CDictionary& font) {
  for (size_t glyph = 0; glyph < font.m_charset.size(); ++glyph) {
    const SID sid = font.m_charset[glyph];
    // The first glyph with a SID wins. SID 0 stays unset, so Find returns nothing for a code that
    // encodes no character.
    if (sid != 0 && sid < kStandardStringCount && !m_glyphsBySID[sid]) m_glyphsBySID[sid] = glyph;
  }
}

std::optional<size_t> CStandardGlyphs::Find(int code) const {
  if (!std::in_range<uint8_t>(code)) return std::nullopt;
  return m_glyphsBySID[GetStandardEncoding()[code]];
}

}  // namespace CFF
