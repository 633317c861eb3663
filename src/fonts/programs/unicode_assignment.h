// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// CFont::AssignUnicodesSimple and CFont::AssignUnicodesComposite give each code of a font a Unicode value of its own,
// as the cmap of a converted font needs it.
namespace PDF {

// Controls, bidirectional marks, surrogates and annotation anchors: what no cmap should map. U+0000 is none of them.
bool IsUnicodeControlCharacter(char16_t unicode);

struct CUnicodeAssignment {
  uint16_t code;
  uint16_t glyph;
  char16_t unicode;
  int priority;
};

// In records sorted by Unicode value; null when none has the value.
const CUnicodeAssignment* FindAssignmentByUnicode(std::span<const CUnicodeAssignment> records, char16_t unicode);

}  // namespace PDF
