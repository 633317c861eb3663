// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace PDF {

class CFont;
class CFontConverter;

// Gives the TrueType program of a simple font the cmap subtable that PDF/A asks of a font of its kind (ISO 19005-2,
// 6.2.11.6), and flags the font if the program has to be written anew. A nonsymbolic font that reaches some of its
// glyphs only by code is made symbolic in its record. Any other font is left alone.
void RepairTrueTypeCMap(CFontConverter& fonts, CFont& font);

}  // namespace PDF
