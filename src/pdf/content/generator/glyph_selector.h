// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/formats/encodings/encoding.h"
#include "pdf/content/generator/content_generator_ex.h"

namespace PDF {

class CFontProgram;

// Chooses the code of a simple font, or the CID of a composite one, for each character of new text.
class CGlyphSelector {
 public:
  // Showing also looks into the font's program, and marks what it uses for subsetting.
  enum class TPurpose { Measure, Show };

  CGlyphSelector(CFont& font, TTextKind kind, TPurpose purpose, bool avoidNotdef);

  // A character of any plane, or a code where the text is of codes.
  uint16_t Select(char32_t character);
  // The bytes for a selected code or CID.
  CCharCode Encode(uint16_t selected);
  // False once a character was replaced or lost.
  bool IsComplete() const { return m_complete; }

 private:
  std::optional<uint16_t> LookUp(char32_t character) const;
  uint16_t Substitute();
  bool IsCode(uint32_t code) const;
  uint16_t GetGlyph(uint16_t code) const { return m_composite ? code : m_glyphs[code]; }
  bool HasGlyph(uint16_t code) const;
  uint16_t MarkUsed(uint16_t code);

  CFont& m_font;
  const IToUnicode* m_unicodeMap;
  const TTextKind m_kind;
  const TPurpose m_purpose;
  const bool m_avoidNotdef;
  const bool m_composite;
  CFontProgram* m_program = nullptr;
  std::vector<uint16_t> m_glyphs;
  bool m_complete = true;
};

}  // namespace PDF
