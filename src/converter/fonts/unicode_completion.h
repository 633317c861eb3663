// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace PDF {

class CFont;
class CFontConverter;

// For levels u and a: gives the codes of a symbolic font the Unicode values that can be guessed, and marks the codes
// that are left without one, so that their glyphs are drawn as outlines.
void CompleteUnicode(CFontConverter& fonts, CFont& font);

}  // namespace PDF
