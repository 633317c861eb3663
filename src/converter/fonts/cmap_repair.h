// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace PDF {

class CFont;

// Gives the TrueType program of a simple font the cmap subtable that PDF/A asks of a font of its kind (ISO 19005-2,
// 6.2.11.6), and flags the font if the program has to be written anew. Any other font is left alone.
void RepairTrueTypeCMap(CFont& font);

}  // namespace PDF
