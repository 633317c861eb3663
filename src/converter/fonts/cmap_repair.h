// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

namespace PDF {

class CFont;
class CFontConverter;

// A nonsymbolic simple TrueType font that reaches some of its glyphs only by code, through a symbol subtable that no
// Unicode subtable made from its names can stand in for, is made symbolic in its record. All fonts are looked at before
// any cmap is repaired, since fonts may share a program.
void TreatAsSymbolicWhereNamesCannotFindGlyphs(CFontConverter& fonts);

// Gives the TrueType program of a simple font the cmap subtable that PDF/A asks of a font of its kind (ISO 19005-2,
// 6.2.11.6), and flags the font if the program has to be written anew. Any other font is left alone. Returns, for a
// non-symbolic simple font whose embedded program the repair changed, the glyphs that its codes found before; else
// none.
std::vector<uint16_t> RepairTrueTypeCMap(CFont& font);

}  // namespace PDF
