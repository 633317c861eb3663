// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "annotations/appearances/generator.h"
#include "annotations/appearances/rich_text_parser.h"

namespace PDF {

// Fills lines from the top of the rectangle, of which only the width is a limit. False if it has no room for any text,
// or if its fonts lack glyphs for some of it, as plain text is incomplete without them: what is shown is not all the
// text there is.
bool ShowRichText(CAPGenerator& generator, const CRichText& text, const CRect& rect);

}  // namespace PDF
