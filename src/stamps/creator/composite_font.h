// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "stamps/creator/new_font.h"

namespace PDF {

// Makes the dictionaries, with the widths of all glyphs. Null on failure.
CFont* CreateCompositeFont(CDocument& document, const CNewFont& plan, const CObjectPtr& descriptor);

// Cuts the font and its program down to what was shown; nothing is written if nothing was.
TFontCompletion CompleteCompositeFont(CFont& font, const CCompliance& compliance);

}  // namespace PDF
