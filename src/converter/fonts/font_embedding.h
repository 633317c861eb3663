// SPDX-License-Identifier: Apache-2.0
#pragma once

// Which program a font carries into the output.
namespace PDF {

class CFontConverter;

// Where fonts are not to be subset: replaces each font by the installed one of its name, if that has the same glyphs.
void ReplaceByInstalledFonts(CFontConverter& fonts);

// Gives each font that needs a repair its program record, with an installed program or a substitute where one has to
// be embedded, and rebuilds its encoding. Throws PDF_E_MISSINGFONT if no program can show its text.
void EmbedFonts(CFontConverter& fonts);

}  // namespace PDF
