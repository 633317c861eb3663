// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/trace.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/programs/truetype_program.h"

// What the cmap and post tables tell about codes, names and Unicode values.
namespace PDF {
namespace {

using TTF::CCMapSubtable;

constexpr char16_t kPrivateUseFirst = 0xE000, kPrivateUseLast = 0xF8FF;
// The CJK Radicals Supplement and the Kangxi Radicals: a font shows most of them with the glyph of the ideograph that
// they stand for, which is the text of that glyph.
constexpr char16_t kRadicalsFirst = 0x2E80, kRadicalsLast = 0x2FDF;

constexpr bool IsRadical(char16_t unicode) { return unicode >= kRadicalsFirst && unicode <= kRadicalsLast; }
constexpr size_t kUnicodeCount = 0x10000;
constexpr uint16_t kFirstC1Control = 0x80, kLastC1Control = 0x9F;

bool HasByteFormat(const CCMapSubtable& subtable) { return subtable.format == CCMapSubtable::kFormatBytes; }
bool HasSegmentFormat(const CCMapSubtable& subtable) { return subtable.format == CCMapSubtable::kFormatSegments; }

// A subtable of the Unicode platform, which a font reads only where it has no (3,1) or (1,0) one, is keyed by
// characters as a (3,1) one is.
bool IsKeyedByCharacters(const CCMapSubtable& subtable) {
  return subtable.Is(TTF::kWindowsUnicode) ||
         (subtable.platformID == TTF::kPlatformUnicode && !HasByteFormat(subtable));
}

std::string_view GetWinAnsiName(uint16_t code) {
  return GetPredefinedGlyphName(TPredefinedEncoding::WinAnsi, static_cast<uint8_t>(code));
}

// The glyph name that a code stands for; empty when the subtable does not tell.
std::string_view GetNameOfCode(const CCMapSubtable& subtable, uint16_t code) {
  if (HasByteFormat(subtable)) {
    if (subtable.Is(TTF::kMacRoman)) return TTF::GetMacOSRomanName(code);
    return subtable.Is(TTF::kWindowsUnicode) && code >= ' ' ? GetWinAnsiName(code) : "";
  }
  if (!subtable.Is(TTF::kWindowsUnicode) || code == 0) return {};
  const std::string_view name =
      code <= UINT8_MAX ? CWinAnsiEncoding::Shared().GetGlyphName(static_cast<uint8_t>(code)) : "";
  return name.empty() ? CUnicodeToGlyphMap::GetName(code) : name;
}

// The Unicode value that a code stands for; nothing when the subtable does not tell.
std::optional<char16_t> GetUnicodeOfCode(const CCMapSubtable& subtable, uint16_t code) {
  char16_t unicode = 0;
  if (subtable.Is(TTF::kWindowsUnicode) && HasByteFormat(subtable)) {
    unicode = CGlyphList::GetUnicode(GetWinAnsiName(code));
  } else if (subtable.Is(TTF::kWindowsSymbol) && code >= kFirstC1Control && code <= kLastC1Control) {
    // The keys of a symbol subtable are codes, not characters: readers take one of these by WinAnsiEncoding, where
    // as a Unicode value it would be a control character.
    const char16_t named = CGlyphList::GetUnicode(GetWinAnsiName(code));
    return named != 0 ? named : code;
  } else if (subtable.platformID == TTF::kPlatformWindows) {
    return code;
  } else if (subtable.Is(TTF::kMacRoman) && !HasSegmentFormat(subtable)) {
    unicode = TTF::GetMacOSRomanUnicode(code);
  }
  return unicode != 0 ? std::optional(unicode) : std::nullopt;
}

// The text that Adobe's glyph naming reads in the first component of a name, before a variant or a further part of a
// ligature ("a" of "a.sc", "f" of "f_i", "AB" of "uni00410042"). It alone decides the glyph that readers draw, so that
// a ligature with a later component that names no character ("uni0066_0069") still shows the first.
std::u16string GetTextOfFirstComponent(std::string_view name) {
  return CGlyphList::GetTextOfName(name.substr(0, name.find_first_of("._")));
}

// The code under which a (3,1) subtable keeps the first character that Adobe's glyph naming reads in a variant or a
// ligature, also one of several groups of digits ("uni00410042").
std::optional<uint16_t> FindCodeOfFirstCharacter(const CCMapSubtable& subtable, std::string_view name) {
  const std::u16string text = GetTextOfFirstComponent(name);
  if (text.empty() || ZEB::IsSurrogate(text.front()) || !IsKeyedByCharacters(subtable)) return std::nullopt;
  if (!HasByteFormat(subtable)) return text.front();
  const uint32_t code = CWinAnsiEncoding::Shared().FindCode(text.front());
  return code != kNoCode ? std::optional<uint16_t>(code) : std::nullopt;
}

// Whether the character that a name tells, or the first that Adobe's glyph naming reads in its variant or ligature
// ("uni0000.alt", "uni0000_0041"), is U+0000, which no subtable shows.
bool NamesNullCharacter(std::string_view name) {
  const std::u16string text = GetTextOfFirstComponent(name);
  return !text.empty() && text.front() == 0;
}

// Whether a name of an encoding tells readers no character by itself, so that ISO 32000-1, 9.6.6.4 leaves its code to
// them: the glyph list lacks it, and it is no "uni" or "u" name of a character of the Basic Multilingual Plane other
// than a surrogate ("g17", "a.sc", "f_i", "uniD800"). A name of U+0000, also as the first character of a variant or a
// ligature ("uni0000", "uni0000.alt"), tells one, which readers draw as .notdef.
bool IsLeftToTheReader(std::string_view name) {
  if (name.empty() || name == CGlyphList::kNotdef) return false;
  if (CGlyphList::GetUnicode(name) != 0 || NamesNullCharacter(name)) return false;
  const std::optional<char16_t> value = CGlyphList::ParseCharacterName(name);
  return !value || ZEB::IsSurrogate(*value);
}

// Of two characters of one glyph, the one that is its text: an ideograph rather than a radical that shares its glyph,
// else the lower.
bool IsBetterText(char16_t unicode, char16_t other) {
  return IsRadical(unicode) != IsRadical(other) ? IsRadical(other) : unicode < other;
}

CCodeRangeMap InvertRanges(const CCodeRangeMap& ranges) {
  CCodeRangeMap inverse;
  for (const CCodeRange& range : ranges) {
    inverse.Append(range.value, static_cast<uint16_t>(std::min<uint32_t>(range.LastValue(), UINT16_MAX)), range.first);
  }
  inverse.Sort();

  std::vector<CCodeRange> kept;
  for (const CCodeRange& next : inverse) {
    if (kept.empty() || next.first > kept.back().last) {
      kept.push_back(next);
    } else if (CCodeRange& current = kept.back(); next.first == current.first) {
      if (next.last > current.last || (next.last == current.last && IsBetterText(next.value, current.value)))
        current = next;
    } else if (next.last > current.last) {
      const auto first = static_cast<uint16_t>(current.last + 1);
      kept.push_back({first, next.last, next.ValueAt(first)});
    }
  }
  inverse.Clear();
  for (const CCodeRange& range : kept) inverse.Append(range.first, range.last, range.value);
  return inverse;
}

}  // namespace

std::optional<uint16_t> CFontProgramTrueType::FindCodeOfName(const CCMapSubtable& subtable, std::string_view name) {
  if (subtable.Is(TTF::kMacRoman)) return TTF::FindMacOSRomanCode(name);
  if (IsKeyedByCharacters(subtable) && !HasByteFormat(subtable)) {
    // Names such as "uni0041" tell their character by themselves; readers find the glyph of the character.
    const char16_t unicode = CGlyphList::GetUnicodeOrUniValue(name);
    return unicode != 0 ? std::optional<uint16_t>(unicode) : std::nullopt;
  }
  if (!subtable.Is(TTF::kWindowsUnicode)) return std::nullopt;
  // "bullet" also stands in for the unused codes, some of which come before its own.
  const uint32_t code = CWinAnsiEncoding::Shared().GetCodeByName(name);
  return code != kNoCode ? std::optional<uint16_t>(code) : std::nullopt;
}

const CCMapSubtable* CFontProgramTrueType::GetUnicodeSubtable() {
  for (const TTF::CEncodingID id : {TTF::kWindowsUnicode, TTF::kWindowsSymbol, TTF::kMacRoman}) {
    if (const CCMapSubtable* subtable = GetSubtable(FindCMap(id))) return subtable;
  }
  return GetSubtable(ConvertCMap(false));
}

GlyphNames CFontProgramTrueType::GetGlyphNames() {
  if (!m_glyphNames.empty()) return m_glyphNames;
  const CCMapSubtable* subtable = GetSubtable(ConvertCMap(false));
  if (!subtable || !subtable->IsUsable()) return {};

  m_glyphNames.assign(GetNumGlyphs(), CGlyphList::kNotdef);
  subtable->ForEachCode([&](uint16_t code, uint16_t glyph) {
    if (!IsRealGlyph(glyph)) return;
    if (const std::string_view name = GetNameOfCode(*subtable, code); !name.empty()) m_glyphNames[glyph] = name;
  });
  TakeGlyphNamesFromPost();
  return m_glyphNames;
}

void CFontProgramTrueType::TakeGlyphNamesFromPost() {
  const TTF::CPost& post = m_font.post;
  if (!post.HasHeader() || post.version == TTF::CPost::kVersion3) return;
  if (post.version != TTF::CPost::kVersion1 && !post.HasNameIndex()) {
    ZEB::TraceError(kTraceComponent, "Unimplemented post table version");
  }
  for (size_t glyph = 0; glyph < m_glyphNames.size(); ++glyph) {
    if (const std::string_view name = post.GetGlyphName(glyph); !name.empty()) m_glyphNames[glyph] = name;
  }
}

GlyphNames CFontProgramTrueType::GetEncoding() {
  if (!m_encoding.empty()) return m_encoding;
  const CCMapSubtable* subtable = GetSubtable(ConvertCMap(false));
  if (!subtable || !subtable->IsUsable()) return {};

  for (size_t code = 0; code < kEncodingSize; ++code) {
    m_encoding.push_back(GetPredefinedGlyphName(TPredefinedEncoding::Standard, static_cast<uint8_t>(code)));
  }
  if (!HasByteFormat(*subtable) && !subtable->Is(TTF::kWindowsUnicode)) return m_encoding;
  const GlyphNames names = GetGlyphNames();
  subtable->ForEachCode([&](uint16_t key, uint16_t glyph) {
    const uint32_t code = HasByteFormat(*subtable) ? key : CWinAnsiEncoding::Shared().FindCode(key);
    if (code < kEncodingSize && glyph < names.size()) m_encoding[code] = names[glyph];
  });
  return m_encoding;
}

std::span<const char16_t> CFontProgramTrueType::GetUnicodes() {
  if (!m_unicodes.empty()) return m_unicodes;
  const CCMapSubtable* subtable = GetUnicodeSubtable();
  if (!subtable) return GetUnicodesOfPostNames();

  m_unicodes.resize(GetNumGlyphs());
  subtable->ForEachCode([&](uint16_t code, uint16_t glyph) {
    if (!IsRealGlyph(glyph)) return;
    if (HasSegmentFormat(*subtable) && (code < ' ' || (m_unicodes[glyph] != 0 && !IsRadical(m_unicodes[glyph])))) {
      return;
    }
    // A subset leads the codes that it does not use to one glyph, often the space's: the first code names it, where
    // the last would make the space a "ydieresis", in a table of bytes as in a trimmed one. A glyph that only a control
    // code has named yet takes a later one.
    if (!HasSegmentFormat(*subtable) && code >= ' ' && m_unicodes[glyph] >= u' ') return;
    m_unicodes[glyph] = GetUnicodeOfCode(*subtable, code).value_or(m_unicodes[glyph]);
  });
  TakeUnicodesFromPost(subtable->Is(TTF::kWindowsSymbol));
  if (subtable->Is(TTF::kWindowsSymbol)) TakeUnicodesFromMacRoman();
  return m_unicodes;
}

// A program without cmap, as the program of a CIDFont may be, still names its glyphs in its post table, by the glyph
// list or by Adobe's glyph naming. Empty where no name tells a character.
std::span<const char16_t> CFontProgramTrueType::GetUnicodesOfPostNames() {
  // Only a table with its own names names the glyphs: the standard order of the others says nothing of a subset.
  if (!m_font.post.HasHeader() || !m_font.post.HasNameIndex()) return {};
  m_unicodes.assign(GetNumGlyphs(), 0);
  TakeUnicodesFromPost(true);
  if (std::ranges::all_of(m_unicodes, [](char16_t unicode) { return unicode == 0; })) m_unicodes.clear();
  return m_unicodes;
}

// A symbol subtable gives private-use values; the Macintosh subtable, where there is one, says which letters they are.
void CFontProgramTrueType::TakeUnicodesFromMacRoman() {
  const CCMapSubtable* mac = GetSubtable(FindCMap(TTF::kMacRoman));
  if (!mac) return;
  mac->ForEachCode([&](uint16_t code, uint16_t glyph) {
    if (!IsRealGlyph(glyph) || glyph >= m_unicodes.size()) return;
    char16_t& unicode = m_unicodes[glyph];
    if (unicode != 0 && !(unicode >= kPrivateUseFirst && unicode <= kPrivateUseLast)) return;
    unicode = GetUnicodeOfCode(*mac, code).value_or(unicode);
  });
}

void CFontProgramTrueType::TakeUnicodesFromPost(bool symbolic) {
  if (!m_font.post.HasHeader()) return;
  for (size_t glyph = 0; glyph < m_unicodes.size(); ++glyph) {
    char16_t& unicode = m_unicodes[glyph];
    if (unicode != 0 && !(symbolic && unicode >= kPrivateUseFirst && unicode <= kPrivateUseLast)) continue;
    const std::string_view name = m_font.post.GetGlyphName(glyph);
    // Readers take the character that Adobe's glyph naming gives ("uni0416", "a.sc") for a glyph that a symbol
    // subtable leaves without its own.
    if (const char16_t named = symbolic ? CGlyphList::GetCharacterOfName(name) : CGlyphList::GetUnicode(name)) {
      unicode = named;
    }
  }
}

std::span<const uint16_t> CFontProgramTrueType::GetGlyphCodes() {
  if (!m_glyphCodes.empty()) return m_glyphCodes;
  const CCMapSubtable* subtable = GetSubtable(ConvertCMap(true));
  if (!subtable) return {};

  m_glyphCodes.assign(GetNumGlyphs(), UINT16_MAX);
  subtable->ForEachCode([&](uint16_t code, uint16_t glyph) {
    if (TTF::IsByteOrSymbolCode(code) && IsGlyph(glyph)) m_glyphCodes[glyph] = static_cast<uint8_t>(code);
  });
  return m_glyphCodes;
}

std::vector<uint16_t> CFontProgramTrueType::GetCodeToGIDMap(size_t count, std::span<const char16_t> unicodes) {
  const CCMapSubtable* subtable = GetSubtable(ConvertCMap(false));
  if (!subtable || unicodes.empty()) return {};
  std::vector<uint16_t> glyphs(count, kNoGlyph);
  if (HasByteFormat(*subtable)) return glyphs;

  std::vector<uint16_t> byUnicode(kUnicodeCount, kNoGlyph);
  subtable->ForEachCode([&](uint16_t unicode, uint16_t glyph) {
    if (IsGlyph(glyph)) byUnicode[unicode] = glyph;
  });
  for (size_t code = 0; code < std::min(count, unicodes.size()); ++code) glyphs[code] = byUnicode[unicodes[code]];
  return glyphs;
}

std::vector<uint16_t> CFontProgramTrueType::GetCodeToGIDMapByNames(size_t count, CodeLookup lookup, GlyphNames names) {
  const CCMapSubtable* subtable = GetSubtable(ConvertCMap(lookup == CodeLookup::ByCode));
  if (lookup == CodeLookup::ByCode && (!subtable || !subtable->IsUsable())) {
    if (std::vector<uint16_t> glyphs = MapCodesThroughGroups(count); !glyphs.empty()) return glyphs;
  }
  if (!subtable) return {};
  std::vector<uint16_t> glyphs(count, kNoGlyph);
  names = names.first(std::min(count, names.size()));
  if (lookup == CodeLookup::ByCode) {
    MapByCode(*subtable, glyphs);
  } else if (!names.empty()) {
    MapByName(*subtable, names, glyphs);
  }
  MapByPostName(names, glyphs);
  if (lookup != CodeLookup::ByCode) MapUnknownNamesByCode(*subtable, names, glyphs, lookup == CodeLookup::ByNameOrCode);
  // A subtable of a format that maps no code here, such as one of variation sequences, is as good as none where no
  // name finds a glyph either.
  if (!subtable->IsUsable() && std::ranges::all_of(glyphs, [](uint16_t glyph) { return glyph == kNoGlyph; })) return {};
  return glyphs;
}

std::vector<bool> CFontProgramTrueType::FindCodesBeyondGlyphs(size_t count) {
  std::vector<bool> beyond(count);
  const CCMapSubtable* subtable = GetSubtable(ConvertCMap(true));
  if (!subtable) return beyond;
  subtable->ForEachCode([&](uint16_t key, uint16_t glyph) {
    const auto code = static_cast<uint8_t>(key);
    if (TTF::IsByteOrSymbolCode(key) && code < count && !IsGlyph(glyph)) beyond[code] = true;
  });
  return beyond;
}

std::vector<uint16_t> CFontProgramTrueType::MapCodesThroughGroups(size_t count) const {
  const CCMapSubtable* source = FindSubtableOfGroupsForCodes();
  if (!source) return {};
  std::vector<uint16_t> glyphs(count, kNoGlyph);
  for (size_t code = 0; code < count; ++code) {
    // A code that the subtable does not map as it stands is looked up in the block of 0xF000, as in a (3,0) subtable.
    uint32_t glyph = source->groups.Lookup(static_cast<uint32_t>(code));
    if (!IsGlyph(static_cast<int>(glyph)) && code < kSimpleCodeCount)
      glyph = source->groups.Lookup(TTF::ToSymbolCode(code));
    if (IsGlyph(static_cast<int>(glyph))) glyphs[code] = static_cast<uint16_t>(glyph);
  }
  return glyphs;
}

void CFontProgramTrueType::MapByCode(const CCMapSubtable& subtable, std::span<uint16_t> glyphs) const {
  subtable.ForEachCode([&](uint16_t key, uint16_t glyph) {
    const auto code = static_cast<uint8_t>(key);
    if (!TTF::IsByteOrSymbolCode(key) || code >= glyphs.size() || !IsGlyph(glyph)) return;
    // A gap in the symbol range does not undo the glyph of the plain code.
    if (glyph != 0 || glyphs[code] == kNoGlyph) glyphs[code] = glyph;
  });
}

void CFontProgramTrueType::MapByName(const CCMapSubtable& subtable, GlyphNames names,
                                     std::span<uint16_t> glyphs) const {
  if (HasSegmentFormat(subtable) && subtable.Is(TTF::kWindowsSymbol)) return MapByCode(subtable, glyphs);
  const bool keyedByCode = subtable.format == CCMapSubtable::kFormatTrimmed && !subtable.Is(TTF::kWindowsUnicode) &&
                           !subtable.Is(TTF::kMacRoman);
  if (keyedByCode) return MapByCode(subtable, glyphs);

  for (size_t code = 0; code < names.size(); ++code) {
    if (names[code] == CGlyphList::kNotdef) {
      glyphs[code] = 0;
    } else if (const auto key = names[code].empty() ? std::nullopt : FindCodeOfName(subtable, names[code])) {
      if (const auto glyph = subtable.Lookup(*key); glyph && IsGlyph(*glyph)) glyphs[code] = *glyph;
    }
  }
}

// ISO 32000-1, 9.6.6.4 leaves a code whose name neither the glyph list nor the program knows to the reader. Readers
// draw the glyph of the first character that Adobe's glyph naming reads in a variant or a ligature ("a.sc", "f_i"),
// and for any other name the glyph that the code itself has in the subtable. A "uni" name of a surrogate tells no
// character; one of U+0000 ("uni0000"), also as the first of a variant or a ligature, does, which the subtable lacks,
// and readers draw .notdef for it. A code without a name is left to them as well where the font asks so.
void CFontProgramTrueType::MapUnknownNamesByCode(const CCMapSubtable& subtable, GlyphNames names,
                                                 std::span<uint16_t> glyphs, bool namelessByCode) const {
  const auto isUnknown = [&](size_t code) {
    const bool isLeft = names[code].empty() ? namelessByCode : IsLeftToTheReader(names[code]);
    return glyphs[code] == kNoGlyph && isLeft;
  };
  bool anyUnknown = false;
  for (size_t code = 0; code < names.size(); ++code) {
    if (!isUnknown(code)) continue;
    anyUnknown = true;
    if (const auto key = FindCodeOfFirstCharacter(subtable, names[code])) {
      if (const auto glyph = subtable.Lookup(*key); glyph && IsRealGlyph(*glyph)) glyphs[code] = *glyph;
    }
  }
  if (!anyUnknown) return;
  std::vector<uint16_t> byCode(glyphs.size(), kNoGlyph);
  MapByCode(subtable, byCode);
  for (size_t code = 0; code < names.size(); ++code) {
    if (isUnknown(code) && IsRealGlyph(byCode[code])) glyphs[code] = byCode[code];
  }
}

void CFontProgramTrueType::MapByPostName(GlyphNames names, std::span<uint16_t> glyphs) const {
  const TTF::CPost& post = m_font.post;
  if (names.empty() || !post.HasHeader() || post.version == TTF::CPost::kVersion3) return;

  std::unordered_map<std::string_view, uint16_t> wanted;
  const auto isOpen = [&](size_t code) { return !names[code].empty() && !IsRealGlyph(glyphs[code]); };
  for (size_t code = 0; code < names.size(); ++code) {
    if (isOpen(code)) wanted.emplace(names[code], names[code] == CGlyphList::kNotdef ? 0 : kNoGlyph);
  }
  for (int glyph = 0; glyph < GetNumGlyphs(); ++glyph) {
    const auto entry = wanted.find(post.GetGlyphName(glyph));
    if (entry != wanted.end() && entry->second == kNoGlyph) entry->second = static_cast<uint16_t>(glyph);
  }
  for (size_t code = 0; code < names.size(); ++code) {
    if (isOpen(code) && wanted[names[code]] != kNoGlyph) glyphs[code] = wanted[names[code]];
  }
}

bool CFontProgramTrueType::GetUnicodeRanges(CCodeRangeMap& unicodeToGlyph, CCodeRangeMap& glyphToUnicode) {
  unicodeToGlyph.Clear();
  glyphToUnicode.Clear();
  const CCMapSubtable* subtable = GetUnicodeSubtable();
  if (!subtable) return false;

  const bool holdsSymbolBytes = HasByteFormat(*subtable) && subtable->Is(TTF::kWindowsSymbol);
  subtable->ForEachCode([&](uint16_t code, uint16_t glyph) {
    const auto unicode = GetUnicodeOfCode(*subtable, holdsSymbolBytes ? TTF::ToSymbolCode(code) : code);
    if (unicode && IsRealGlyph(glyph)) unicodeToGlyph.AddRange(*unicode, *unicode, glyph);
  });
  glyphToUnicode = InvertRanges(unicodeToGlyph);
  unicodeToGlyph.SortByFirst();
  unicodeToGlyph.Normalize();
  return !unicodeToGlyph.empty();
}

// Only a subtable of format 12 reaches beyond the Basic Multilingual Plane.
std::vector<CCodePointRange> CFontProgramTrueType::GetSupplementaryGlyphs() {
  std::vector<CCodePointRange> glyphs;
  for (const TTF::CCMapSubtable& subtable : m_font.cmap.subtables) {
    if (!subtable.HasUnicodeKeys()) continue;
    for (const CCodePointRange& group : subtable.supplementaryGroups) {
      if (group.key >= GetNumGlyphs()) continue;
      // A group that runs past the last glyph keeps the glyphs that there are; glyph 0 is no character's.
      const char32_t beyond = group.first + static_cast<char32_t>(GetNumGlyphs() - group.key);
      const CCodePointRange kept{group.first, std::min<char32_t>(group.last, beyond - 1), group.key};
      if (kept.key == 0) {
        if (kept.first < kept.last) glyphs.push_back({kept.first + 1, kept.last, 1});
      } else {
        glyphs.push_back(kept);
      }
    }
    if (!glyphs.empty()) break;
  }
  return glyphs;
}

}  // namespace PDF
