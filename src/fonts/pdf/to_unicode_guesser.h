// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/glyph_name_guesser.h"

namespace PDF {

// Fills the holes of a font's own Unicode map: with what its glyph names, the installed font of the same name or
// its own program suggest, and the rest from the private use area. The font's own map always answers first.
class CToUnicodeGuesser final : public CToUnicode {
 public:
  // Null if there is nothing to add to the font's own map.
  static std::unique_ptr<CToUnicodeGuesser> Create(CFont& font);

  CToUnicodeGuesser(const IToUnicode& fontMap, const CEncoding& encoding) : CToUnicode(&encoding), m_fontMap(fontMap) {}

  // Stand-ins from the private use area do not count.
  bool HasMappings() const override;
  size_t GetUnicode(uint16_t code, std::span<char16_t> text) const override;
  bool GetUnicodes(std::span<char16_t> unicodes) const override;
  UnicodeRangeBits GetUnicodeRanges() const override;
  uint32_t GetCode(char16_t unicode) const override;

 private:
  void GuessForSimpleFont(CFont& font);
  void GuessForCompositeFont(CFont& font);
  void GuessFromOwnProgramThenInstalledFont(CFont& font, std::span<const CUnicodeGuess> named = {});
  static std::vector<char16_t> GetUnicodesFromInstalledFont(CFont& font);
  static std::vector<char16_t> GetUnicodesFromEmbeddedProgram(CFont& font);
  void FillFromPrivateUseArea(char16_t base, uint16_t lastCode);

  const IToUnicode& m_fontMap;
};

}  // namespace PDF
