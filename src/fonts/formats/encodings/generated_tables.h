// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "fonts/formats/encodings/cjk_tables.h"
#include "fonts/formats/encodings/code_pages.h"
#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/installed/standard_fonts.h"

// The tables that scripts/generate_font_tables.py writes into the build tree.
namespace PDF::Generated {

// Name i runs from offset i to the NUL before offset i + 1.
extern const char kGlyphNames[];
extern const uint16_t kGlyphNameOffsets[CGlyphList::kCount + 1];
// The names by ZEB::HashText, with linear probing: index + 1, or 0 for a free slot.
extern const uint16_t kGlyphNameSlots[CGlyphList::kSlotCount];
extern const char16_t kGlyphUnicodes[CGlyphList::kCount];
extern const std::span<const CUnicodeToGlyphMap::Pair> kGlyphsByUnicode;

// By TPredefinedEncoding.
extern const uint16_t kEncodings[][kSimpleCodeCount];

extern const std::span<const CStandardGlyphWidth> kStandardWidths;
extern const CTableSlice kStandardFontWidths[kStandardFontCount];

struct CCodePageGlyphs {
  int codePage;
  uint16_t glyphs[kSimpleCodeCount];
};

extern const std::span<const CCodePageRun> kCodePageRuns;
extern const std::span<const CCodePageGlyphs> kCodePageGlyphs;

extern const std::span<const CCodeRange> kCodeRanges;
extern const std::span<const char16_t> kSequencePool;
extern const std::span<const CPredefinedCMap> kPredefinedCMaps;
extern const std::span<const CCharacterCollection> kCharacterCollections;

}  // namespace PDF::Generated
