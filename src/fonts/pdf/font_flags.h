// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace PDF {

// What the analysis found out about a font and what the conversion has to do about it.
enum TFontFlag : uint32_t {
  FontFlagGlyphMissing = 0x1,         // A shown code has no glyph or no glyph name.
  FontFlagEncodingDefect = 0x2,       // The encoding has to be written anew.
  FontFlagNeedsToUnicode = 0x4,       // The conformance level calls for a ToUnicode map.
  FontFlagNoGlyphMap = 0x8,           // No program gives the codes glyphs: the font has to be embedded.
  FontFlagDuplicateCMap = 0x10,       // The program has to be written anew with a repaired cmap table.
  FontFlagTaggedCIDFont = 0x20,       // The CIDSet has to be checked, or is wrong.
  FontFlagTaggedSimpleFont = 0x40,    // The CharSet has to be checked, or is wrong.
  FontFlagWidthMismatch = 0x80,       // The declared widths differ from those of the program.
  FontFlagProgramDefect = 0x100,      // The program is missing, unreadable or in need of repair.
  FontFlagProgramMismatch = 0x200,    // The program is not of the kind that the dictionaries call for.
  FontFlagToUnicodeDefect = 0x400,    // The ToUnicode map has to be written anew.
  FontFlagUnicodeMissing = 0x800,     // A shown code has no Unicode value.
  FontFlagType0CIDToGIDMap = 0x1000,  // The CIDToGIDMap is out of place, missing or unusable.
  FontFlagGlyphsChecked = 0x8000000,  // The validator has judged every glyph procedure of the Type 3 font.
  FontFlagChecked = 0x10000000,       // The validator has seen the font.
  FontFlagClipText = 0x20000000,      // It showed text that clips.
  FontFlagVisibleText = 0x40000000,   // It showed text that is not invisible.
  FontFlagShownText = 0x80000000,     // It showed text.
};

}  // namespace PDF
