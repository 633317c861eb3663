// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/intrinsic_encoding.h"

#include <algorithm>

#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/opentype_program.h"

namespace PDF {
namespace {

// A symbolic TrueType font selects its glyphs by code through the cmap (ISO 32000-1, 9.6.6.4). Where its program has
// CFF outlines, the glyphs are found and written by the names that the CFF gives them, one per code; empty where a code
// has no glyph, and none at all for a program of TrueType outlines.
std::vector<std::string_view> NameCodesThroughCMap(CFont& font) {
  auto* openType = dynamic_cast<CFontProgramOpenType*>(font.GetFontProgramFromDescriptor());
  if (!openType || !openType->HasCFFOutlines()) return {};
  const std::vector<uint16_t> glyphs =
      openType->GetTrueTypeProgram().GetCodeToGIDMapByNames(kSimpleCodeCount, CodeLookup::ByCode, {});
  const GlyphNames glyphNames = openType->GetGlyphNames();
  std::vector<std::string_view> names(glyphs.size());
  for (size_t code = 0; code < glyphs.size(); ++code) {
    if (glyphs[code] < glyphNames.size()) names[code] = glyphNames[glyphs[code]];
  }
  return names;
}

}  // namespace

CIntrinsicEncoding::CIntrinsicEncoding(CFont& font) {
  if (font.GetFontProgramFormat() == FontFormat::TrueType) {
    const CStandardFont* standard = FindStandardFont(font.GetUntaggedNameW());
    if (standard && standard->HasSymbolicEncoding()) {
      SetFromTable(standard->index == eSymbol ? TPredefinedEncoding::Symbol : TPredefinedEncoding::ZapfDingbats);
    } else {
      SetName(0, CGlyphList::kNotdef);
      const std::vector<std::string_view> names =
          font.IsSymbolicCached() ? NameCodesThroughCMap(font) : std::vector<std::string_view>();
      for (size_t code = 0; code < names.size(); ++code) {
        if (names[code].empty()) continue;
        SetName(static_cast<uint8_t>(code), names[code]);
        SetUnicode(static_cast<uint8_t>(code), CGlyphList::GetUnicode(names[code]));
      }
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
