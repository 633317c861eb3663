// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/font_set.h"

#include <numeric>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/cff/accents.h"
#include "streams/lazy_file_bytes.h"

namespace CFF {
namespace {

// Technical Note 5176, section 3.
constexpr size_t kSIDLimit = 65000;

// What a font hands down to the only entry of its FDArray.
CDictionary MakeFontDict(const CDictionary& font) {
  CDictionary fontDict(font.GetOwner());
  // Takes just the base class part; charstrings and charset stay with the font.
  static_cast<PFB::CFontValues&>(fontDict) = font;
  fontDict.m_charstringType = font.m_charstringType;
  fontDict.m_hasFontMatrix = font.m_hasFontMatrix;
  fontDict.m_postScript = font.m_postScript;
  fontDict.m_initialRandomSeed = font.m_initialRandomSeed;
  fontDict.m_defaultWidthX = font.m_defaultWidthX;
  fontDict.m_nominalWidthX = font.m_nominalWidthX;
  fontDict.m_localSubrs = font.m_localSubrs;
  return fontDict;
}

}  // namespace

void CCFF::Clear() { CopyFrom(CCFF()); }

void CCFF::CopyFrom(const CCFF& other) {
  m_header = other.m_header;
  m_names = other.m_names;
  m_fonts = other.m_fonts;
  // GetFont also hands this one out for writing, so it may have been filled.
  m_absentFont.Clear();
  m_strings = other.m_strings;
  // The keys are views into the bytes of m_strings. They stay valid here because copied entries
  // share their storage.
  m_sidsByText = other.m_sidsByText;
  m_globalSubrs = other.m_globalSubrs;
  m_hasDictErrors = m_hasBrokenGlyphs = false;
  m_lazySource = other.m_lazySource;
  // The copied dictionaries still point to the other set, and would resolve their SIDs there.
  for (CDictionary& font : m_fonts) {
    font.m_owner = this;
    for (CDictionary& fontDict : font.m_fdArray) fontDict.m_owner = this;
  }
}

bool CCFF::HasLostBytesOfItsFile() const { return m_lazySource && m_lazySource->WasCut(); }

CDictionary& CCFF::AddFont(std::string_view name) {
  m_names.Add(CData(name));
  // A deque does not move its elements when it grows at the end, so references from earlier calls
  // stay valid. Names and fonts share their index.
  return m_fonts.emplace_back(*this);
}

std::string_view CCFF::GetName(const CDictionary& font) const {
  for (size_t index = 0; index < m_fonts.size(); ++index) {
    // Goes by address, so a copy of a font has no name.
    if (&m_fonts[index] == &font) return m_names[index].GetText();
  }
  return {};
}

void CCFF::SetName(size_t index, std::string_view name) {
  if (index < m_names.GetCount()) m_names[index] = CData(name);
}

std::string_view CCFF::GetString(SID sid) const {
  if (sid == 0) return {};
  if (sid < kStandardStringCount) return GetStandardString(sid);
  // The set's own strings are numbered on from the standard ones: entry 0 has SID
  // kStandardStringCount.
  if (sid - kStandardStringCount < m_strings.GetCount()) return m_strings[sid - kStandardStringCount].GetText();
  ZEB::TraceError(kTraceComponent, sid < kSIDLimit ? "String not defined: %8d" : "Invalid SID: %8d", sid);
  return {};
}

std::optional<SID> CCFF::FindSID(std::string_view text) const {
  if (text.empty()) return 0;
  if (const std::optional<SID> standard = FindStandardString(text)) return standard;
  const auto found = m_sidsByText.find(text);
  if (found == m_sidsByText.end()) return std::nullopt;
  return found->second;
}

SID CCFF::GetSID(std::string_view text) {
  if (const std::optional<SID> known = FindSID(text)) return *known;
  const size_t index = m_strings.GetCount();
  const size_t sid = kStandardStringCount + index;
  if (!std::in_range<SID>(sid)) return 0;
  m_strings.Add(CData(text));
  // The key views the stored entry, not the caller's text, which may not live as long.
  m_sidsByText.emplace(m_strings[index].GetText(), sid);
  return static_cast<SID>(sid);
}

void CCFF::IndexStrings() {
  size_t sid = kStandardStringCount;
  for (const CData& string : m_strings) {
    // The first of several equal strings keeps the entry, but each still takes up a number, so
    // that SIDs match positions. Strings beyond the range of SID are not indexed.
    if (std::in_range<SID>(sid)) m_sidsByText.emplace(string.GetText(), sid++);
  }
}

void CCFF::ConvertToCIDKeyed() {
  for (CDictionary& font : m_fonts) {
    if (font.IsCIDKeyed()) continue;
    // Must come first: accented glyphs find their components through the charset, whose SIDs the
    // next step overwrites with CIDs. Three glyphs get the CIDs 0, 1 and 2.
    ExpandAccentedGlyphs(font);
    std::iota(font.m_charset.begin(), font.m_charset.end(), 0);
    font.m_fontName = font.m_baseFontName;
    font.m_registry = GetSID("Adobe");
    font.m_ordering = GetSID("Identity");
    font.m_cid = {.supplement = 1, .fontVersion = 1, .count = static_cast<int32_t>(font.GetGlyphCount())};
    font.m_uidBase = 0;
    // Made before m_hasFontMatrix is cleared below, so the entry keeps the flag and the font
    // itself gives it up.
    font.m_fdArray = {MakeFontDict(font)};
    font.m_fdSelect.assign(font.GetGlyphCount(), 0);
    font.m_hasFontMatrix = false;
  }
}

}  // namespace CFF
