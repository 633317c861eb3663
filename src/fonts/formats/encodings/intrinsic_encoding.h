// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "fonts/formats/encodings/simple_encoding.h"

namespace PDF {

// The encoding that is built into a font's program. A TrueType program has no such thing: its codes stay unnamed unless
// the font is Symbol or ZapfDingbats, or a symbolic font whose program has CFF outlines, whose codes take the names of
// the glyphs that the cmap gives them. Such a glyph whose name an earlier glyph already has is renamed in the program,
// so that its name leads to it.
class CIntrinsicEncoding final : public CSimpleEncoding {
 public:
  explicit CIntrinsicEncoding(CFont& font);

  std::string_view GetName() const override { return "IntrinsicEncoding"; }
};

}  // namespace PDF
