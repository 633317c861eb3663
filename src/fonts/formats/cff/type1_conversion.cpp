// SPDX-License-Identifier: Apache-2.0
// Converts whole fonts between Type 1 and CFF.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/format.h"
#include "fonts/formats/cff/charstring_converters.h"
#include "fonts/formats/cff/font_set.h"
#include "fonts/formats/type1/pfm.h"

namespace CFF {
namespace {

using PFB::CPFB;
using PFB::Truncate;

constexpr double kWidthOfConvertedFonts = 600;
constexpr int32_t kType1Charstrings = 1;

struct TextField {
  SID CDictionary::*sid;
  std::string_view CPFB::*text;
};

constexpr TextField kTextFields[] = {
    {&CDictionary::m_copyright, &CPFB::m_copyright}, {&CDictionary::m_familyName, &CPFB::m_familyName},
    {&CDictionary::m_fullName, &CPFB::m_fullName},   {&CDictionary::m_notice, &CPFB::m_notice},
    {&CDictionary::m_version, &CPFB::m_version},     {&CDictionary::m_weight, &CPFB::m_weight},
};

std::string_view GetGlyphName(const CDictionary& font, SID sid) {
  const std::string_view name = font.GetOwner().GetString(sid);
  return name.empty() ? PFB::kNotdef : name;
}

// Every glyph of a Type 1 font needs a name of its own.
std::string MakeGlyphName(const CDictionary& font, size_t glyph) {
  const uint16_t id = font.m_charset[glyph];
  return font.IsCIDKeyed() && id != 0 ? ZEB::FormatA("cid%d", id) : std::string(GetGlyphName(font, id));
}

void CopyCIDValues(const CDictionary& source, CPFB& font) {
  const auto text = [&](SID sid) { return font.InternString(source.GetOwner().GetString(sid)); };
  font.m_cid = source.m_cid;
  if (source.m_fontName != 0) font.m_fontName = text(source.m_fontName);
  font.m_ordering = text(source.m_ordering);
  font.m_registry = text(source.m_registry);
  for (const CDictionary& fontDict : source.m_fdArray) fontDict.CopyToType1(font.m_fdFonts.emplace_back());
  font.m_fdSelect = source.m_fdSelect;
}

void CopyEncoding(const CDictionary& source, CPFB& font, PFM::CPFM& metrics) {
  std::unordered_map<SID, size_t> glyphsBySID;
  for (size_t glyph = 0; glyph < source.GetGlyphCount(); ++glyph) glyphsBySID[source.m_charset[glyph]] = glyph;

  CType2WidthParser widths(source);
  for (size_t code = 0; code < PFB::kEncodingSize; ++code) {
    const SID sid = source.m_encoding[code];
    font.m_encoding[code] = font.InternGlyphName(GetGlyphName(source, sid));
    if (const auto found = glyphsBySID.find(sid); found != glyphsBySID.end()) {
      metrics.m_widths[code] = Truncate(widths.MeasureAdvance(found->second));
    }
  }
}

bool CopyGlyphs(const CDictionary& source, CPFB& font) {
  CType2ToType1Converter converter(source);
  for (size_t glyph = 0; glyph < source.GetGlyphCount(); ++glyph) {
    std::optional<PFB::CharString> charString = PFB::CharString();
    if (source.m_charstringType == kType1Charstrings) {
      const std::span<const uint8_t> bytes = source.m_charStrings[glyph].GetBytes();
      charString->assign(bytes.begin(), bytes.end());
    } else if (source.m_charstringType == CDictionary::kDefaultCharstringType) {
      charString = converter.Convert(glyph);
    }
    if (!charString) return false;
    font.AddGlyph(MakeGlyphName(source, glyph), std::move(*charString));
  }
  return true;
}

void FillMetrics(const CDictionary& font, PFM::CPFM& metrics) {
  constexpr double kUnitsPerEm = 1000;
  constexpr size_t kXHeightZone = 2;
  constexpr size_t kCapHeightZone = 6;
  const auto blue = [&](size_t index) {
    return index < font.m_blueValues.size() ? Truncate(font.m_blueValues[index]) : 0;
  };

  metrics.m_faceName = metrics.m_driverInfo = font.GetOwner().GetName(font);
  metrics.m_firstChar = 0;
  metrics.m_lastChar = UINT8_MAX;
  metrics.m_ascent = Truncate(font.m_fontBBox[CDictionary::kTop]);
  metrics.m_internalLeading =
      Truncate(metrics.m_ascent - kUnitsPerEm - Truncate(font.m_fontBBox[CDictionary::kBottom]));
  metrics.m_italic = Truncate(font.m_italicAngle);
  metrics.m_pitchAndFamily = metrics.m_italic != 0;
  metrics.m_capHeight = blue(kCapHeightZone);
  metrics.m_xHeight = blue(kXHeightZone);
}

}  // namespace

bool CCFF::CreateFromType1(const CPFB& font) {
  // The Name INDEX holds PostScript names (Technical Note 5176, 7), which the full name, with its spaces, is not. An
  // empty name would mark the font as deleted.
  const std::string_view names[] = {font.m_fontName, font.m_fullName, font.m_familyName, "NONAME"};
  return AddFont(*std::ranges::find_if_not(names, &std::string_view::empty)).CreateFromType1(font);
}

bool CDictionary::CreateFromType1(const CPFB& font) {
  const std::span<const CPFB::Glyph> glyphs = font.GetGlyphs();
  if (font.IsCIDKeyed() || !font.m_blend.axes.empty() || glyphs.size() > CIndex::kMaxCount) return false;

  static_cast<CFontValues&>(*this) = font;
  m_hasFontMatrix = true;
  m_defaultWidthX = m_nominalWidthX = kWidthOfConvertedFonts;
  for (const TextField& field : kTextFields) this->*field.sid = m_owner->GetSID(font.*field.text);
  for (size_t code = 0; code < PFB::kEncodingSize; ++code) m_encoding[code] = m_owner->GetSID(font.m_encoding[code]);

  SetGlyphCount(glyphs.size());
  CType1ToType2Converter converter(font, *this);
  for (size_t glyph = 0; glyph < glyphs.size(); ++glyph) {
    std::optional<CData> charString = converter.Convert(glyph);
    if (!charString) return false;
    m_charset[glyph] = m_owner->GetSID(glyphs[glyph].name);
    m_charStrings[glyph] = std::move(*charString);
  }
  return true;
}

void CDictionary::CopyToType1(CPFB& font) const {
  static_cast<CFontValues&>(font) = *this;
  for (const TextField& field : kTextFields) font.*field.text = font.InternString(m_owner->GetString(this->*field.sid));
  const std::string_view name = m_owner->GetName(*this);
  font.m_fontName = font.InternString(name.empty() ? m_owner->GetString(m_fontName) : name);
}

bool CDictionary::ConvertToType1(CPFB& font, PFM::CPFM& metrics) const {
  font.Clear();
  CopyToType1(font);
  if (IsCIDKeyed()) {
    CopyCIDValues(*this, font);
  } else {
    CopyEncoding(*this, font, metrics);
  }
  FillMetrics(*this, metrics);
  return CopyGlyphs(*this, font);
}

}  // namespace CFF
