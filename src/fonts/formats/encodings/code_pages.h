// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "fonts/formats/encodings/encoding_tables.h"

namespace PDF {

// Bits 0 to 20 are those of ulCodePageRange1 in the OpenType OS/2 table; the rest are our own.
enum TCodePageBit : uint32_t {
  eCodePage1252 = 1u << 0,
  eCodePage1250 = 1u << 1,
  eCodePage1251 = 1u << 2,
  eCodePage1253 = 1u << 3,
  eCodePage1254 = 1u << 4,
  eCodePage1255 = 1u << 5,
  eCodePage1256 = 1u << 6,
  eCodePage1257 = 1u << 7,
  eCodePage1258 = 1u << 8,
  eCodePage874 = 1u << 16,
  eCodePage932 = 1u << 17,
  eCodePage936 = 1u << 18,
  eCodePage949 = 1u << 19,
  eCodePage950 = 1u << 20,
  eCodePageSymbolFont = 1u << 22,
  eCodePageZapfDingbats = 1u << 23,
  eCodePageSymbolSet = 1u << 24,
};

// Code page numbers beside those of Windows. The symbol set holds arrows, squares, circles and card suits.
inline constexpr int kNoCodePage = 0;
inline constexpr int kSymbolSetCodePage = -1;

// Consecutive characters that belong to the same code pages.
struct CCodePageRun {
  uint32_t mask;  // TCodePageBit
  char16_t first;
  char16_t last;
};

// Sorted and without overlaps. The private use area is in no run.
std::span<const CCodePageRun> GetCodePageRuns();

// The code pages that hold the character; 0 if there is none.
uint32_t GetCodePageMask(char16_t character);

// The glyphs of code page 1250, 1251, 1253 to 1257 or 874, or of the symbol set.
std::optional<EncodingTable> GetCodePageTable(int codePage);

}  // namespace PDF
