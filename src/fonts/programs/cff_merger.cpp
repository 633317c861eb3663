// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/cff_merger.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/cff/operators.h"
#include "fonts/programs/type1c_program.h"

namespace PDF {
namespace {

using CFF::CDictionary;

// Decides whether two subsets of a CFF font can be joined, and joins them. The constructor runs
// the whole plan: it compares what the glyphs share, pairs them by index if the uses ask for it,
// then by name or CID, and records where each glyph and font dictionary comes from. The first
// conflict ends the plan as Impossible and may leave the glyph map half filled. Apply carries a
// finished plan out on the first font, whose own glyphs keep their indices.
constexpr CFF::SID kSpaceSID = 1;

template <class... Args>
bool Abort(const char* reason, const Args&... args) {
  ZEB::TraceDebug(CFontProgram::kTraceComponent, std::string("Aborting CFF merge because of ") + reason + '.', args...);
  return false;
}

// What subsetters leave of a glyph whose place they keep.
bool IsEmpty(const CDictionary& font, size_t glyph) {
  // A space is blank by nature, so it is no hole to be filled. In a CID-keyed font the charset
  // holds CIDs, and a 1 there says nothing about a space.
  if (!font.IsCIDKeyed() && font.m_charset[glyph] == kSpaceSID) return false;
  const std::span<const uint8_t> bytes = font.m_charStrings[glyph].GetBytes();
  return bytes.empty() || bytes.front() == static_cast<uint8_t>(CFF::Type2Operator::EndChar);
}

bool DrawsWithFontDict(const CDictionary& font, size_t index) {
  for (size_t glyph = 0; glyph < font.GetGlyphCount(); ++glyph) {
    // An empty glyph still has its FDSelect entry but draws nothing with it, so it does not count
    // as a use.
    if (font.m_fdSelect[glyph] == index && !IsEmpty(font, glyph)) return true;
  }
  return false;
}

// What names a glyph in every subset: its CID, or its name. Names are compared as text, standard ones too: a font whose
// own strings repeat a standard name gives it another SID, and by SID the merge would add a second glyph of that name,
// which no lookup by name reaches, in place of the one it has to match.
std::string GetKey(const CDictionary& font, size_t glyph) {
  const uint16_t id = font.m_charset[glyph];
  // CID 34 becomes "34". It cannot meet a glyph named "34", because CompareSharedData has ruled
  // out mixing the two kinds of font.
  return font.IsCIDKeyed() ? std::to_string(id) : std::string(font.GetOwner().GetString(id));
}

}  // namespace

bool CFontProgramType1C::CompareFontDicts(const CDictionary& a, const CDictionary& b) {
  // Matrix entries are usually near 0.001, so the general tolerance would let 0.001 pass for
  // 0.002.
  constexpr double kMatrixTolerance = 1e-5;
  constexpr double kTolerance = 0.01;

  // Subrs and default widths have to match exactly. Char strings call subrs by number and give
  // widths relative to nominalWidthX, so copied bytes would otherwise draw or advance differently.
  const std::pair<bool, const char*> tests[] = {
      {a.m_hasFontMatrix == b.m_hasFontMatrix && AreClose(a.m_fontMatrix, b.m_fontMatrix, kMatrixTolerance),
       "font matrices"},
      {AreClose(a.m_fontBBox, b.m_fontBBox, kTolerance), "FontBBox"},
      {a.m_charstringType == b.m_charstringType, "CharstringType"},
      {AreClose(a.m_blueValues, b.m_blueValues, kTolerance), "BlueValues"},
      {AreClose(a.m_otherBlues, b.m_otherBlues, kTolerance), "OtherBlues"},
      {AreClose({&a.m_stdHW, 1}, {&b.m_stdHW, 1}, kTolerance), "StdHW"},
      {AreClose({&a.m_stdVW, 1}, {&b.m_stdVW, 1}, kTolerance), "StdVW"},
      {AreClose(a.m_stemSnapH, b.m_stemSnapH, kTolerance), "StemSnapH"},
      {AreClose(a.m_stemSnapV, b.m_stemSnapV, kTolerance), "StemSnapV"},
      {a.m_localSubrs == b.m_localSubrs, "font dict subr"},
      {a.m_defaultWidthX == b.m_defaultWidthX && a.m_nominalWidthX == b.m_nominalWidthX, "default widths"},
  };
  for (const auto& [equal, subject] : tests) {
    if (!equal) return Abort("different %s", subject);
  }
  return true;
}

// Plan works on the other members, so m_result has to stay declared behind them all.
CFontMergerCFF::CFontMergerCFF(const CDictionary& font, const CDictionary& other, uint32_t uses)
    : m_font(font),
      m_other(other),
      m_uses(uses),
      m_taken(other.GetGlyphCount()),
      m_fontDicts(font.m_fdArray.size()),
      m_result(Plan()) {}

MergeResult CFontMergerCFF::Plan() {
  // Slots start out as our own glyphs in order. Later steps refill a slot or append one, but never
  // move any.
  for (size_t glyph = 0; glyph < m_font.GetGlyphCount(); ++glyph) {
    m_glyphs.push_back({false, static_cast<uint16_t>(glyph)});
  }
  const bool byIndex = (m_uses & FontUse::kByGlyphIndex) && !m_font.IsCIDKeyed();
  if (!CompareSharedData() || (byIndex && !MatchByIndex()) || !MatchByName()) return MergeResult::Impossible;

  if (!m_matched) {
    // Without one identical glyph nothing shows that both are subsets of the same font. One with
    // only A and one with only B are therefore refused, though they would not collide.
    const bool onlyNotdefs = m_font.GetGlyphCount() == 1 && m_other.GetGlyphCount() == 1 && m_font.m_charset[0] == 0;
    return onlyNotdefs ? MergeResult::NothingToAdd : MergeResult::Impossible;
  }
  if (m_glyphs.size() > CFontProgram::kMaxGlyphCount) return MergeResult::Impossible;
  return m_adds ? MergeResult::Merged : MergeResult::NothingToAdd;
}

bool CFontMergerCFF::CompareSharedData() const {
  if (m_font.IsCIDKeyed() != m_other.IsCIDKeyed()) return Abort("CID type difference");
  if (!CFontProgramType1C::CompareFontDicts(m_font, m_other)) return false;

  const CFF::CIndex& ourSubrs = m_font.GetOwner().GetGlobalSubrs();
  const CFF::CIndex& theirSubrs = m_other.GetOwner().GetGlobalSubrs();
  // The bias added to subr numbers depends on the count: it is 107 for 1239 subrs but 1131 for
  // 1240. Another count would redirect calls even if the common subrs were equal.
  if (ourSubrs.GetCount() != theirSubrs.GetCount()) return false;
  if (ourSubrs != theirSubrs) return Abort("different global subr");
  // Equal sizes let one index serve both arrays. The contents are compared only for dictionaries
  // that a glyph needs.
  return m_font.m_fdArray.size() == m_other.m_fdArray.size() || Abort("different FDArray");
}

// Every glyph of the other font has to end up at its own index.
bool CFontMergerCFF::MatchByIndex() {
  for (size_t glyph = 0; glyph < m_other.GetGlyphCount(); ++glyph) {
    // Behind our last glyph even an empty one is taken, or those after it would slip to lower
    // indices.
    if (glyph < m_font.GetGlyphCount() && IsEmpty(m_other, glyph)) continue;
    if (glyph >= m_font.GetGlyphCount() || IsEmpty(m_font, glyph)) {
      // The result can be ignored, since Take fails only for CID-keyed fonts and this method runs
      // only for others. With 3 glyphs of ours and 5 of theirs, 3 and 4 are appended in turn, each
      // just behind the last.
      Take(glyph, glyph);
    } else if (m_font.m_charStrings[glyph] == m_other.m_charStrings[glyph]) {
      m_matched = true;
    } else {
      return Abort("different char string (GID %d)", glyph);
    }
  }
  return true;
}

bool CFontMergerCFF::MatchByName() {
  std::unordered_map<std::string, size_t> ourGlyphs;
  for (size_t glyph = 0; glyph < m_font.GetGlyphCount(); ++glyph) {
    // A slot that MatchByIndex refilled no longer holds our glyph, so its old name must not be
    // found.
    if (m_font.m_charset[glyph] != 0 && !m_glyphs[glyph].fromOther) ourGlyphs.emplace(GetKey(m_font, glyph), glyph);
  }
  for (size_t theirs = 0; theirs < m_other.GetGlyphCount(); ++theirs) {
    if (m_other.m_charset[theirs] == 0 || m_taken[theirs]) continue;
    const auto ours = ourGlyphs.find(GetKey(m_other, theirs));
    if (!(ours == ourGlyphs.end() ? Take(m_glyphs.size(), theirs) : MatchPair(ours->second, theirs))) return false;
  }
  return true;
}

bool CFontMergerCFF::MatchPair(size_t ours, size_t theirs) {
  if (IsEmpty(m_other, theirs)) return true;
  // From here on both glyphs draw something, or are spaces, and must agree byte for byte.
  if (IsEmpty(m_font, ours)) return Take(ours, theirs);

  if (m_font.m_charStrings[ours] != m_other.m_charStrings[theirs]) {
    const uint16_t id = m_other.m_charset[theirs];
    if (m_other.IsCIDKeyed() || id < CFF::kStandardStringCount) return Abort("different char string (SID %d)", id);
    return Abort("different char string (%s)", GetKey(m_other, theirs));
  }
  m_matched = true;
  if (!m_font.IsCIDKeyed()) return !(m_uses & FontUse::kBuiltInEncoding) || MatchCodes(ours, theirs);
  if (m_font.m_fdSelect[ours] != m_other.m_fdSelect[theirs]) return Abort("different FDSelect");
  return CompareFontDict(m_font.m_fdSelect[ours]);
}

bool CFontMergerCFF::MatchCodes(size_t ours, size_t theirs) {
  const CFF::SID sid = m_other.m_charset[theirs];
  for (size_t code = 0; code < m_other.m_encoding.size(); ++code) {
    // Each side is compared with its own SID, as the two fonts may number the same name
    // differently.
    if (m_other.m_encoding[code] != sid || m_font.m_encoding[code] == m_font.m_charset[ours]) continue;
    // A 0 on our side is a free code that Apply fills in. This alone makes the result Merged, even
    // if no glyph is taken.
    if (m_font.m_encoding[code] != 0) return Abort("different intrinsic encoding for SID %d", sid);
    m_adds = true;
  }
  return true;
}

// The slot may be the one behind the last.
bool CFontMergerCFF::Take(size_t slot, size_t theirs) {
  if (slot == m_glyphs.size()) m_glyphs.emplace_back();
  m_glyphs[slot] = {true, static_cast<uint16_t>(theirs)};
  m_taken[theirs] = m_adds = true;
  if (!m_font.IsCIDKeyed()) return true;

  // A font dictionary that none of our glyphs needs may have been emptied.
  const size_t index = m_other.m_fdSelect[theirs];
  // If only empty glyphs of ours select dictionary 2, theirs replaces it and CompareFontDict
  // passes at once. Otherwise the two have to be equal.
  if (m_fontDicts[index] == FontDictState::Unknown && !DrawsWithFontDict(m_font, index)) {
    m_fontDicts[index] = FontDictState::TakeOthers;
  }
  return CompareFontDict(index);
}

bool CFontMergerCFF::CompareFontDict(size_t index) {
  if (m_fontDicts[index] != FontDictState::Unknown) return true;
  // Set before the comparison, which is harmless: a mismatch makes the whole plan Impossible.
  m_fontDicts[index] = FontDictState::Equal;
  return CFontProgramType1C::CompareFontDicts(m_font.m_fdArray[index], m_other.m_fdArray[index]);
}

void CFontMergerCFF::Apply(CDictionary& font) const {
  // SIDs past the standard strings are valid only within their own font, so names travel as text.
  const auto importString = [&](CFF::SID sid) { return font.GetOwner().GetSID(m_other.GetOwner().GetString(sid)); };

  // The arrays have to grow first, because appended slots lie behind our old last glyph.
  font.SetGlyphCount(m_glyphs.size());
  for (size_t glyph = 0; glyph < m_glyphs.size(); ++glyph) {
    const auto [fromOther, source] = m_glyphs[glyph];
    if (!fromOther) continue;
    font.m_charStrings[glyph] = m_other.m_charStrings[source];
    font.m_charset[glyph] = font.IsCIDKeyed() ? m_other.m_charset[source] : importString(m_other.m_charset[source]);
    if (font.IsCIDKeyed()) font.m_fdSelect[glyph] = m_other.m_fdSelect[source];
  }
  for (size_t index = 0; index < m_fontDicts.size(); ++index) {
    if (m_fontDicts[index] == FontDictState::TakeOthers) font.m_fdArray[index].CopyFrom(m_other.m_fdArray[index]);
  }
  for (size_t code = 0; code < font.m_encoding.size() && !font.IsCIDKeyed(); ++code) {
    if (font.m_encoding[code] == 0) font.m_encoding[code] = importString(m_other.m_encoding[code]);
  }
  font.UnionFontBBox(m_other.m_fontBBox);
  // Glyphs taken over may have CIDs beyond our count: 500 and 800 give 800.
  font.m_cid.count = std::max(font.m_cid.count, m_other.m_cid.count);
}

}  // namespace PDF
