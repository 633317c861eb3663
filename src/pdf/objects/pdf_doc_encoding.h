// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The plain byte tables of the two encodings that the object layer needs itself (ISO 32000-1, Annex D).
namespace PDF {

// The Unicode value of each code; 0 where there is none. The unused codes of WinAnsiEncoding show a bullet.
extern const std::array<char16_t, 256> kPDFDocToUnicode;
extern const std::array<char16_t, 256> kWinAnsiToUnicode;

// Exact look-ups.
std::optional<uint8_t> GetPDFDocCode(char32_t character);
std::optional<uint8_t> GetWinAnsiCode(char32_t character);

// Also takes the no-break space for a space and the soft hyphen for a hyphen.
std::optional<uint8_t> FindPDFDocCode(char32_t character);

}  // namespace PDF
