// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fonts/formats/encodings/glyph_list.h"

namespace PDF {

inline constexpr size_t kSimpleCodeCount = 256;

// For each code of a single-byte encoding, an index into the standard glyph list; 0 (the empty name) if it is unused.
using EncodingTable = std::span<const uint16_t, kSimpleCodeCount>;

enum class TPredefinedEncoding { Standard, MacRoman, WinAnsi, PDFDoc, MacExpert, Symbol, ZapfDingbats };

// The tables of ISO 32000-1, Annex D, with the second codes for "space", "hyphen" and "bullet" that its notes give.
EncodingTable GetEncodingTable(TPredefinedEncoding encoding);

// Empty for an unused code.
inline std::string_view GetPredefinedGlyphName(TPredefinedEncoding encoding, uint8_t code) {
  return CGlyphList::GetName(GetEncodingTable(encoding)[code]);
}

}  // namespace PDF
