// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/intrinsic_encoding.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/opentype_program.h"

namespace PDF {
namespace {

// A glyph that a code selects must be the one that its name leads to. Some subsetters repeat a name in the charset
// (".notdef" for the glyph after .notdef, which then shows the space), and a name shared with an earlier glyph leads
// to that one; such a glyph is given a name of its own.
void NameSelectedGlyphsApart(CFontProgramOpenType& program, std::span<const uint16_t> glyphs) {
  const GlyphNames current = program.GetGlyphNames();
  std::unordered_map<std::string_view, size_t> firstGlyphs;
  for (size_t glyph = 0; glyph < current.size(); ++glyph) firstGlyphs.try_emplace(current[glyph], glyph);
  std::vector<std::string> names(current.begin(), current.end());
  bool renamed = false;
  for (const uint16_t glyph : glyphs) {
    if (glyph == 0 || glyph >= current.size() || firstGlyphs.at(current[glyph]) == glyph) continue;
    if (names[glyph] != current[glyph]) continue;
    for (int suffix = 0;; ++suffix) {
      std::string name = "glyph" + std::to_string(glyph) + (suffix ? "." + std::to_string(suffix) : "");
      if (firstGlyphs.contains(name)) continue;
      names[glyph] = std::move(name);
      break;
    }
    renamed = true;
  }
  if (!renamed) return;
  const std::vector<std::string_view> views(names.begin(), names.end());
  program.SetGlyphNames(views);
}

// A symbolic TrueType font selects its glyphs by code through the cmap (ISO 32000-1, 9.6.6.4). Where its program has
// CFF outlines, the glyphs are found and written by the names that the CFF gives them, one per code; empty where a code
// has no glyph, and none at all for a program of TrueType outlines.
std::vector<std::string_view> NameCodesThroughCMap(CFont& font) {
  auto* openType = dynamic_cast<CFontProgramOpenType*>(font.GetFontProgramFromDescriptor());
  if (!openType || !openType->HasCFFOutlines()) return {};
  const std::vector<uint16_t> glyphs =
      openType->GetTrueTypeProgram().GetCodeToGIDMapByNames(kSimpleCodeCount, CodeLookup::ByCode, {});
  NameSelectedGlyphsApart(*openType, glyphs);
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
