// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>

// What becomes of single codes whose glyph is missing or is .notdef, which no text may show from PDF/A-2 on.
namespace PDF {

class CConverter;
class CFontRef;

// Moves code 0 of the output font to the code `target`, with its width.
void MoveCodeZero(CFontRef& record, size_t target);

// For a font that loses its program: moves code 0 to another code, or removes it.
void MoveCodeZeroWithoutProgram(CFontRef& record);
// The code that the encoding of a simple font gives the text of its code 0, which code 0 takes where the font loses its
// program; kNoCode if the text is not one character of the encoding, or if that code is shown at another width, which
// the moved code 0 would take from it.
uint32_t FindCodeOfTextOfZero(const CFontRef& record);

// Moves, removes or marks codes, adds glyphs to the program, and notes where the widths change. The record must have a
// program record and, if that has a program, its code-to-glyph map.
void RepairGlyphs(CConverter& converter, CFontRef& record);

}  // namespace PDF
