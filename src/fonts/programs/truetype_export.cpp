// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/pdf/font.h"
#include "fonts/programs/font_cmap_source.h"
#include "fonts/programs/truetype_program.h"
#include "streams/buffer_stream.h"

// Writing the program as a font that works outside the document.
namespace PDF {
namespace {

// Applications clip glyphs to the line metrics.
void FitLineMetricsToBox(TTF::CTTF& font) {
  const TTF::CBox& box = font.head.box;
  // The hhea and OS/2 fields take the same value, so readers that use either table get the same
  // line height.
  font.hhea.ascender = font.os2.sTypoAscender = box.yMax;
  font.hhea.descender = font.os2.sTypoDescender = box.yMin;
  font.os2.usWinAscent = TTF::ToUShort(box.yMax);
  // The descent is stored as a positive distance below the baseline: a yMin of -210 gives a
  // sTypoDescender of -210 but a usWinDescent of 210.
  font.os2.usWinDescent = TTF::ToUShort(-box.yMin);
  font.hhea.MarkForRewrite();
}

}  // namespace

bool CFontProgramTrueType::WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) {
  const TTF::CTargetFont target{.composite = font.IsComposite(), .symbolic = font.IsSymbolicCached()};
  if (options.adjustCMap) {
    // A simple symbolic font without an encoding has nothing but its codes to key a subtable by,
    // so it goes through AdjustCMap even where a rebuild is asked for.
    const bool hasOnlyCodes = !target.composite && target.symbolic && !font.GetEncoding();
    if (options.rebuildCMap && !hasOnlyCodes) return WriteWithRebuiltCMap(stream, font);
    AdjustCMap(font);
    FitLineMetricsToBox(m_font);
  }
  // Lists derived from the cmap, such as the glyph names, would otherwise still describe the
  // subtables from before the adjustment.
  DropCaches();
  // Complete writes head and OS/2 anew; hhea is written from its fields as well.
  m_font.hhea.MarkForRewriteIfPresent();
  return m_font.Complete(target) && m_font.Write(stream);
}

void CFontProgramTrueType::AdjustCMap(CFont& font) {
  if (font.IsComposite()) {
    m_font.cmap.subtables.clear();
  } else if (font.IsSymbolicCached()) {
    const TTF::CCMapSubtable* primary = GetSubtable(ConvertCMap(false));
    if (!primary || !primary->Is(TTF::kWindowsUnicode)) return;
    // The argument is evaluated before the call, so the codes are still looked up in the old
    // subtables. After it, primary must not be used.
    m_font.cmap.ReplaceAllBy(
        CFontCMapSource::MakeSymbolSubtable(GetCodeToGIDMapByNames(font.GetCodeCount(), CodeLookup::ByCode, {})));
  } else if (m_font.cmap.subtables.empty() && font.GetEncoding()) {
    BuildCMapFromNames(font.GetEncoding()->GetGlyphNames());
  }
}

void CFontProgramTrueType::BuildCMapFromNames(GlyphNames names) {
  std::vector<uint16_t> glyphs(names.size(), kNoGlyph);
  MapByPostName(names, glyphs);
  CCodeRangeMap ranges;
  for (size_t code = 0; code < names.size(); ++code) {
    const char16_t unicode = CGlyphList::GetUnicode(names[code]);
    // Characters are joined to glyphs through the name: a code named "A" adds U+0041 with the
    // glyph that post calls "A". Names without a character or a glyph are left out.
    if (unicode != 0 && IsRealGlyph(glyphs[code])) ranges.Append(unicode, unicode, glyphs[code]);
  }
  BuildCMapFormat4(ranges, m_font.AddCMapSubtable(TTF::kWindowsUnicode));
}

bool CFontProgramTrueType::WriteWithRebuiltCMap(Stream& stream, CFont& font) {
  // Writing and reading back gives an independent copy, so that this program keeps its own cmap,
  // from which the source below still reads.
  ZEB::CBufferStream buffer;
  TTF::CTTF copy;
  if (!m_font.Write(buffer) || !copy.Read(buffer, {}, TTF::GlyphCheck::Skip)) return false;
  copy.versionToWrite = m_font.versionToWrite;

  const CFontCMapSource source(font, *this);
  const bool keyedByCode = !font.IsComposite() && font.IsSymbolicCached();
  copy.cmap.ReplaceAllBy(keyedByCode ? source.MakeSymbolSubtable() : source.MakeKeyedSubtable(source.AssignKeys()));
  // The flag follows the subtable that was made, not the font, so that Complete agrees with the
  // cmap written.
  const bool symbolic = copy.cmap.subtables.front().Is(TTF::kWindowsSymbol);
  copy.hhea.MarkForRewriteIfPresent();
  return copy.Complete({.composite = font.IsComposite(), .symbolic = symbolic}) && copy.Write(stream);
}

}  // namespace PDF
