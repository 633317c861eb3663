// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/formats/encodings/encoding.h"

namespace PDF {

struct CUnicodeGuess {
  uint8_t code;
  char16_t unicode;
};

// Guesses Unicode values for the named codes of a simple font that its own map leaves out. Producers that invent glyph
// names mostly number them after the character ("G41", "c65"), or leave the character at its usual code.
std::vector<CUnicodeGuess> GuessUnicodesFromGlyphNames(CFont& font, const CEncoding* baseEncoding);

}  // namespace PDF
