// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

// What becomes of single codes whose glyph is missing or is .notdef, which no text may show from PDF/A-2 on.
namespace PDF {

class CConverter;
class CFontRef;

// Moves code 0 of the output font to the code `target`, with its width.
void MoveCodeZero(CFontRef& record, size_t target);

// For a font that loses its program: moves code 0 to another code, or removes it.
void MoveCodeZeroWithoutProgram(CFontRef& record);

// Moves, removes or marks codes, adds glyphs to the program, and notes where the widths change. The record must have a
// program record and, if that has a program, its code-to-glyph map.
void RepairGlyphs(const CConverter& converter, CFontRef& record);

}  // namespace PDF
