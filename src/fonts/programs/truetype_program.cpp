// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/truetype_program.h"

#include <algorithm>
#include <cmath>

#include "base/checked_size.h"

// Loading, and the names, metrics and style of the font as a whole.
namespace PDF {
namespace {

// Loads a TrueType font and translates between its tables and the general font properties of a PDF
// font program. The getters read head, hhea, OS/2, post and name, and scale font units to
// thousandths of the em; the setters convert back and change the tables held in m_font. Most of
// the changed tables are marked for rewriting, so that a later write takes in the new values. A
// unitsPerEm of 0 makes scaling impossible, and the getters that divide by it check for it first.
constexpr int kThousand = 1000;
constexpr int kNormalWeight = 400, kBoldWeight = 700;
constexpr size_t kMaxNameLength = 255, kMaxUniqueIDLength = 511;
// sFamilyClass: the classes below the sans serif one all have serifs.
constexpr int16_t kSansSerifClass = 0x0800, kScriptClass = 0x0A00, kClassMask = 0x7F00;

// The low byte holds a subclass and is masked off for the script test: 0x0A05 gives kScript,
// 0x0805 gives no flag, and 0 gives kSerif.
uint32_t GetFamilyFlags(int16_t familyClass) {
  if (familyClass < kSansSerifClass) return FontFlag::kSerif;
  return (familyClass & kClassMask) == kScriptClass ? FontFlag::kScript : 0;
}

}  // namespace

bool CFontProgramTrueType::Load(Stream& stream, std::u16string_view faceName, FontLoad mode) {
  Reset();
  const bool loaded =
      m_font.Read(stream, faceName, mode == FontLoad::Checked ? TTF::GlyphCheck::Decode : TTF::GlyphCheck::Skip);
  // Recorded even when reading fails; GetLength1 reports this size, whatever is changed in the
  // tables afterwards.
  m_lengthAsRead = static_cast<int64_t>(m_font.fileSize);
  return loaded;
}

// Integer arithmetic that drops the fraction: at 2048 units per em, 1024 gives 500 and 1229 gives
// 600.
int CFontProgramTrueType::ToThousandths(int fontUnits) const {
  return m_font.head.unitsPerEm == 0 ? 0 : fontUnits * kThousand / m_font.head.unitsPerEm;
}

int16_t CFontProgramTrueType::ToFontUnits(double thousandths) const {
  return TTF::ToShort(m_font.head.unitsPerEm * thousandths / kThousand);
}

std::u16string CFontProgramTrueType::GetFontName() {
  const auto names = m_font.name.GetFontNames();
  // Blanks are removed before the cut, so they do not count towards the 255 characters.
  return names ? TTF::WithoutBlanks(names->main).substr(0, kMaxNameLength) : std::u16string();
}

std::optional<FontMatrix> CFontProgramTrueType::GetFontMatrix() {
  if (m_font.head.unitsPerEm == 0) return std::nullopt;
  const double scale = 1.0 / m_font.head.unitsPerEm;
  return FontMatrix{scale, 0, 0, scale, 0, 0};
}

std::string_view CFontProgramTrueType::GetFontStretch() {
  // Condensed is tested first and wins when both style bits are set.
  if (m_font.head.macStyle & TTF::CHead::kStyleCondensed) return "Condensed";
  return m_font.head.macStyle & TTF::CHead::kStyleExtended ? "Expanded" : "Normal";
}

int CFontProgramTrueType::GetWeight() {
  // The OS/2 table has the finer scale; the bold bit can only tell 700 from 400.
  if (HasOS2()) return m_font.os2.usWeightClass;
  return m_font.head.macStyle & TTF::CHead::kStyleBold ? kBoldWeight : kNormalWeight;
}

uint32_t CFontProgramTrueType::GetFlags() {
  uint32_t flags = m_font.head.macStyle & TTF::CHead::kStyleItalic ? FontFlag::kItalic : 0;
  if (HasOS2()) flags |= GetFamilyFlags(m_font.os2.sFamilyClass);
  if (m_font.post.HasHeader()) {
    if (m_font.post.isFixedPitch != 0) flags |= FontFlag::kFixedPitch;
    if (m_font.post.italicAngle != 0) flags |= FontFlag::kItalic;
  }
  // A (3,1) subtable settles the matter as nonsymbolic. Otherwise a (3,0) subtable, or the lack of
  // any that ConvertCMap can find, makes the font symbolic. ConvertCMap comes last because it may
  // convert a subtable of format 2, so asking for the flags can change the font.
  const bool symbolic = FindCMap(TTF::kWindowsUnicode) == kNoCMap &&
                        (FindCMap(TTF::kWindowsSymbol) != kNoCMap || ConvertCMap(false) == kNoCMap);
  return flags | (symbolic ? FontFlag::kSymbolic : FontFlag::kNonsymbolic);
}

bool CFontProgramTrueType::GetFontBBox(FontBBox& box) {
  const TTF::CHead& head = m_font.head;
  // On failure the caller's box is left untouched.
  if (head.unitsPerEm == 0) return false;
  const auto scale = [&head](double value) { return std::round(value * kThousand / head.unitsPerEm); };
  box = {scale(head.box.xMin), scale(head.box.yMin), scale(head.box.xMax), scale(head.box.yMax)};
  return true;
}

double CFontProgramTrueType::GetItalicAngle() {
  // Scaling by 10 around the rounding keeps one decimal: -12.34 degrees become -12.3.
  return m_font.post.HasHeader() ? std::round(m_font.post.italicAngle * 10.0 / TTF::kFixedOne) / 10 : 0;
}

std::array<uint32_t, 2> CFontProgramTrueType::GetCodePageRanges() {
  const TTF::COS_2& os2 = m_font.os2;
  // The two fields exist only from the length of version 1 on; when both are 0 they say nothing,
  // and the base class decides.
  if (os2.GetLength() >= TTF::COS_2::kLengthVersion1 && (os2.ulCodePageRange1 | os2.ulCodePageRange2) != 0) {
    return {os2.ulCodePageRange1, os2.ulCodePageRange2};
  }
  return CFontProgram::GetCodePageRanges();
}

double CFontProgramTrueType::GetGlyphWidth(int glyph) {
  if (!IsGlyph(glyph) || m_font.head.unitsPerEm == 0) return 0;
  // Computed in double, unlike ToThousandths, so that 1229 of 2048 units keeps its fraction and
  // gives about 600.1.
  return m_font.hmtx.GetMetric(glyph).advance * double{kThousand} / m_font.head.unitsPerEm;
}

std::span<const double> CFontProgramTrueType::GetWidths() {
  // An empty vector means not yet computed. Once filled it is returned as it is, and with a
  // unitsPerEm of 0 the span stays empty.
  if (m_widths.empty() && m_font.head.unitsPerEm != 0) {
    m_widths.resize(GetNumGlyphs());
    for (int glyph = 0; glyph < GetNumGlyphs(); ++glyph) m_widths[glyph] = GetGlyphWidth(glyph);
  }
  return m_widths;
}

bool CFontProgramTrueType::SetFontName(std::u16string_view name) {
  SetTemporaryNames(m_font, name);
  return true;
}

void CFontProgramTrueType::SetTemporaryNames(TTF::CTTF& font, std::u16string_view name) {
  // The cut falls at the end, so a name of more than 499 characters loses part of the version
  // suffix.
  const std::u16string uniqueID = (u"PDF:" + std::u16string(name) + u":001.000").substr(0, kMaxUniqueIDLength);
  const std::pair<TTF::TNameID, std::u16string_view> texts[] = {
      {TTF::eNameCopyright, u"This is a font which is temporarily installed. Do not use!"},
      {TTF::eNameFamily, name},
      {TTF::eNameStyle, u"Regular"},
      {TTF::eNameUniqueID, uniqueID},
      {TTF::eNameFull, name},
      {TTF::eNameVersion, u"Version 1.0"},
      {TTF::eNamePostScript, name},
  };
  font.SetTable(TTF::MakeTag("name"), font.name);
  // The old records go first, so that only the names listed above remain.
  font.name.records.clear();
  for (const auto& [id, text] : texts) font.name.AddRecord(TTF::kPlatformWindows, id, text);

  // Without a Windows subtable the font is taken as symbolic, and so are its names.
  const auto windows = std::ranges::find(font.cmap.subtables, TTF::kPlatformWindows, &TTF::CCMapSubtable::platformID);
  const uint16_t encoding = windows == font.cmap.subtables.end() ? TTF::kEncodingWindowsSymbol : windows->encodingID;
  // All records take the encoding of the first Windows subtable, so that names and cmap agree on
  // whether the font is symbolic.
  for (TTF::CNameRecord& record : font.name.records) record.encodingID = encoding;
}

bool CFontProgramTrueType::SetWeight(int weight) {
  if (weight >= kBoldWeight) m_font.head.macStyle |= TTF::CHead::kStyleBold;
  return true;
}

bool CFontProgramTrueType::SetFlags(uint32_t flags) {
  // Fixed pitch can only be switched on here; a missing flag does not clear it, and the other
  // flags are accepted without effect.
  if (flags & FontFlag::kFixedPitch) {
    m_font.post.isFixedPitch = 1;
    m_font.post.MarkForRewriteIfPresent();
  }
  return true;
}

bool CFontProgramTrueType::SetItalicAngle(double degrees) {
  // Saturation keeps an angle too large for the fixed-point field at the limit of int32_t.
  m_font.post.italicAngle = ZEB::SaturatingCast<int32_t>(degrees * TTF::kFixedOne);
  m_font.post.MarkForRewriteIfPresent();
  return true;
}

bool CFontProgramTrueType::UnionFontBBox(const FontBBox& box) {
  const auto [left, bottom, right, top] = box;
  // Low edges stop at -32767, so the box never takes in -32768 from here.
  const auto lowEdge = [this](double value) { return std::max<int16_t>(ToFontUnits(value), -INT16_MAX); };
  const TTF::CBox before = m_font.head.box;
  m_font.head.box.Include({lowEdge(left), lowEdge(bottom), ToFontUnits(right), ToFontUnits(top)});
  if (m_font.head.box != before) m_font.head.MarkForRewriteIfPresent();
  // The box also widens the line metrics in hhea. ExtendDescent returns true, so ExtendAscent is
  // always reached.
  return ExtendDescent(bottom) && ExtendAscent(top);
}

bool CFontProgramTrueType::ExtendAscent(double ascent) {
  m_font.hhea.ascender = std::max(m_font.hhea.ascender, ToFontUnits(ascent));
  m_font.hhea.MarkForRewriteIfPresent();
  return true;
}

bool CFontProgramTrueType::ExtendDescent(double descent) {
  // Descenders are negative below the baseline, so the minimum is the deeper one: at 2048 units
  // per em, -250 becomes -512 and replaces -400.
  m_font.hhea.descender = std::min(m_font.hhea.descender, ToFontUnits(descent));
  m_font.hhea.MarkForRewriteIfPresent();
  return true;
}

bool CFontProgramTrueType::ExtendLeading(double leading) {
  // The gap only grows; a smaller value leaves it as it is.
  m_font.hhea.lineGap = std::max(m_font.hhea.lineGap, ToFontUnits(leading));
  m_font.hhea.MarkForRewriteIfPresent();
  return true;
}

}  // namespace PDF
