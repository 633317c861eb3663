// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/intrinsic_encoding.h"

#include <algorithm>

#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"

namespace PDF {

CIntrinsicEncoding::CIntrinsicEncoding(CFont& font) {
  if (font.GetFontProgramFormat() == FontFormat::TrueType) {
    const CStandardFont* standard = FindStandardFont(font.GetUntaggedNameW());
    if (standard && standard->HasSymbolicEncoding()) {
      SetFromTable(standard->index == eSymbol ? TPredefinedEncoding::Symbol : TPredefinedEncoding::ZapfDingbats);
    } else {
      SetName(0, CGlyphList::kNotdef);
    }
  } else {
    CFontProgram* program = font.GetFontProgramFromDescriptor();
    const GlyphNames names = program ? program->GetEncoding() : GlyphNames();
    if (names.empty()) return;
    for (size_t code = 0; code < std::min(names.size(), kSimpleCodeCount); ++code) {
      SetName(code, names[code]);
      SetUnicode(code, CGlyphList::GetUnicode(names[code]));
    }
  }
  BuildLookupTables();
}

}  // namespace PDF
