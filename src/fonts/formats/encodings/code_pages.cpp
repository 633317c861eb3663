// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/code_pages.h"

#include <algorithm>

#include "fonts/formats/encodings/generated_tables.h"

namespace PDF {

// Tells which code pages hold a character and finds the glyph table of a code page by its number.
std::span<const CCodePageRun> GetCodePageRuns() { return Generated::kCodePageRuns; }

uint32_t GetCodePageMask(char16_t character) {
  // Finds the first run that ends at or after the character; in a gap that run begins beyond it.
  const auto runs = GetCodePageRuns();
  const auto run = std::ranges::lower_bound(runs, character, {}, &CCodePageRun::last);
  return run != runs.end() && run->first <= character ? run->mask : 0;
}

std::optional<EncodingTable> GetCodePageTable(int codePage) {
  for (const Generated::CCodePageGlyphs& page : Generated::kCodePageGlyphs) {
    if (page.codePage == codePage) return page.glyphs;
  }
  return std::nullopt;
}

}  // namespace PDF
