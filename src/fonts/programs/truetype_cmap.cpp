// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/programs/truetype_program.h"

// Choosing, converting and repairing cmap subtables.
namespace PDF {
namespace {

using TTF::CCMapSubtable;

constexpr uint16_t kBlockMask = 0xFF00;

// Gives the index of the first match in table order, or kNoCMap.
int FindSubtable(const TTF::CCMap& cmap, auto matches) {
  const auto found = std::ranges::find_if(cmap.subtables, matches);
  return found == cmap.subtables.end() ? CFontProgramTrueType::kNoCMap
                                       : static_cast<int>(found - cmap.subtables.begin());
}

// Reads format 2, where the high byte of a code selects a subheader and the low byte an entry
// within it. A high byte 0x81 with key 8 selects subheader 1, and low byte 0x40 then gives the
// code 0x8140.
void ReadHighByteRanges(CCodeRangeMap& ranges, const CCMapSubtable& subtable) {
  constexpr size_t kKeyUnit = 8;
  for (uint32_t high = 0; high < subtable.subHeaderKeys.size(); ++high) {
    // Keys are stored as the index of the subheader times 8.
    const size_t index = subtable.subHeaderKeys[high] / kKeyUnit;
    if (index >= subtable.subHeaders.size()) continue;
    const TTF::CCMapSubHeader& header = subtable.subHeaders[index];
    // The low byte ends at 255, even if the subheader claims more entries.
    const uint32_t end = std::min<uint32_t>(header.firstCode + header.entryCount, CCMapSubtable::kByteCodeCount);
    for (uint32_t low = header.firstCode; low < end; ++low) {
      // The first subheader serves the codes of one byte.
      if (index == 0 && low != high) continue;
      const int entry = subtable.GetFirstEntry(index) + static_cast<int>(low - header.firstCode);
      // An entry of 0 means a missing glyph and has to be skipped before idDelta is added, which
      // would turn it into some other glyph. Entries outside the array are skipped as well.
      if (entry < 0 || entry >= std::ssize(subtable.glyphIdArray) || subtable.glyphIdArray[entry] == 0) continue;
      const auto code = static_cast<uint16_t>(index == 0 ? low : high << 8 | low);
      ranges.Append(code, code, static_cast<uint16_t>(subtable.glyphIdArray[entry] + header.idDelta));
    }
  }
}

// Makes the codes of a (3,0) subtable lie in the symbol range; whether they moved.
bool MoveToSymbolRange(CCMapSubtable& subtable) {
  if (subtable.format == CCMapSubtable::kFormatTrimmed) {
    const uint16_t firstCode = TTF::ToSymbolCode(subtable.firstCode);
    // In this format the codes follow from the first one, so moving that moves the whole subtable.
    return std::exchange(subtable.firstCode, firstCode) != firstCode;
  }
  if (subtable.format != CCMapSubtable::kFormatSegments || subtable.GetSegments().empty()) return false;

  // Only the segments that GetSegments counts are moved; those stored after them keep their codes.
  const auto segments = std::span(subtable.segments).first(subtable.GetSegments().size());
  const auto allIn = [segments](uint16_t TTF::CCMapSegment::*edge, int block) {
    return std::ranges::all_of(segments, [=](const auto& segment) { return (segment.*edge & kBlockMask) == block; });
  };
  const int block = segments.front().startCode & kBlockMask;
  const bool startInOneBlock = allIn(&TTF::CCMapSegment::startCode, block);
  if (startInOneBlock && block == TTF::kSymbolBase) return false;
  if (startInOneBlock && allIn(&TTF::CCMapSegment::endCode, block)) {
    for (TTF::CCMapSegment& segment : segments) {
      // Without an idRangeOffset the glyph is code plus idDelta modulo 65536, so the delta takes
      // back what the code gains. Segments with an offset find their glyphs by the distance from
      // the start code, which does not change.
      if (segment.idRangeOffset == 0) segment.idDelta += static_cast<uint16_t>(block - TTF::kSymbolBase);
      segment.startCode = TTF::ToSymbolCode(segment.startCode);
      segment.endCode = TTF::ToSymbolCode(segment.endCode);
    }
    return true;
  }
  // The segments span several blocks and cannot be shifted together, so the subtable is rebuilt
  // from its byte and symbol codes; other codes are dropped. Replace is used because a byte code
  // and its symbol counterpart end up at the same key.
  CCodeRangeMap ranges;
  subtable.ForEachCode([&ranges](uint16_t code, uint16_t glyph) {
    const uint16_t key = TTF::ToSymbolCode(code);
    if (TTF::IsByteOrSymbolCode(code) && glyph != 0) ranges.Replace(key, key, glyph);
  });
  CFontProgramTrueType::BuildCMapFormat4(ranges, subtable);
  return true;
}

// The first code of the block of 256 in which a subtable keeps the codes of a symbolic font, one of those that ISO
// 32000-1, 9.6.6.4 allows a symbol subtable. A Unicode subtable that was relabelled keeps characters beyond its
// codes, so that the block of its last segment would be none of them: the block of 0xF000, or else that below 256, is
// taken where the segments reach it.
uint16_t GetCodeBlock(const CCMapSubtable& subtable) {
  if (subtable.format == CCMapSubtable::kFormatTrimmed) return subtable.firstCode & kBlockMask;
  const std::span<const TTF::CCMapSegment> segments = subtable.GetSegments();
  const auto reaches = [segments](uint16_t first, uint16_t last) {
    return std::ranges::any_of(segments, [first, last](const TTF::CCMapSegment& segment) {
      return segment.startCode <= last && segment.endCode >= first;
    });
  };
  if (reaches(TTF::kSymbolBase, TTF::kSymbolLast)) return TTF::kSymbolBase;
  if (reaches(0, UINT8_MAX)) return 0;
  return segments.empty() ? 0 : segments.back().startCode & kBlockMask;
}

}  // namespace

// The pointer leads into a vector, so it must not be used after subtables were added or removed.
CCMapSubtable* CFontProgramTrueType::GetSubtable(int index) {
  return index == kNoCMap ? nullptr : &m_font.cmap.subtables[index];
}

int CFontProgramTrueType::FindCMap(TTF::CEncodingID id) const {
  return FindSubtable(m_font.cmap,
                      [id](const CCMapSubtable& subtable) { return subtable.Is(id) && subtable.IsUsable(); });
}

// Unlike FindCMap, this also accepts a subtable that has nothing but groups.
int CFontProgramTrueType::FindUnicodePlatformCMap() const {
  return FindSubtable(m_font.cmap, [](const CCMapSubtable& subtable) {
    return subtable.platformID == TTF::kPlatformUnicode && (subtable.IsUsable() || !subtable.groups.empty());
  });
}

// Prefers the Windows subtable of the wanted kind, then (1,0), then the first of the Unicode
// platform. Whether the subtable can be used is not asked here.
int CFontProgramTrueType::FindPrimaryCMap(bool symbolic) const {
  for (const TTF::CEncodingID id : {symbolic ? TTF::kWindowsSymbol : TTF::kWindowsUnicode, TTF::kMacRoman}) {
    const int index = FindSubtable(m_font.cmap, [id](const CCMapSubtable& subtable) { return subtable.Is(id); });
    if (index != kNoCMap) return index;
  }
  return FindSubtable(m_font.cmap, [](const auto& subtable) { return subtable.platformID == TTF::kPlatformUnicode; });
}

// Returns the index of the primary subtable, falling back to the other kind, and on the way
// replaces format 2 by one that the lookups handle. The subtable is replaced in place, so indexes
// found earlier stay valid.
int CFontProgramTrueType::ConvertCMap(bool symbolic) {
  int index = FindPrimaryCMap(symbolic);
  if (index == kNoCMap) index = FindPrimaryCMap(!symbolic);
  CCMapSubtable* subtable = GetSubtable(index);
  if (!subtable || subtable->format != CCMapSubtable::kFormatHighByte) return index;

  const uint16_t format =
      subtable->platformID == TTF::kPlatformWindows ? CCMapSubtable::kFormatSegments : CCMapSubtable::kFormatBytes;
  CCodeRangeMap ranges;
  const bool isRead = ReadCMapRanges(ranges, *subtable);
  if (subtable->platformID == TTF::kPlatformMacintosh) {
    // Fonts look a Macintosh subtable up by codes of one byte only, so its codes of two bytes can show nothing; with
    // them, no subtable of format 0 could be made and every glyph would be lost.
    ranges.Remove(CCMapSubtable::kByteCodeCount, UINT16_MAX);
  }
  // When a subtable of format 0 cannot be made, the old one is still intact; the index is returned
  // either way.
  if (isRead && ConvertCMapFormat(ranges, *subtable, format)) {
    // The table is written as it now is, not as it was stored.
    m_font.cmap.MarkForRewrite();
    ZEB::TraceInfo(TTF::kTraceComponent, "Converted cmap platform %d / encoding %d format %d to format %d.",
                   subtable->platformID, subtable->encodingID, CCMapSubtable::kFormatHighByte, format);
  }
  return index;
}

bool CFontProgramTrueType::ReadCMapRanges(CCodeRangeMap& ranges, const CCMapSubtable& subtable) {
  switch (subtable.format) {
    case CCMapSubtable::kFormatHighByte:
      if (subtable.subHeaders.empty() || subtable.glyphIdArray.empty()) return false;
      ReadHighByteRanges(ranges, subtable);
      return true;
    case CCMapSubtable::kFormatSegments:
      for (const auto& [segment, first, last] : subtable.GetDisjointRuns()) {
        // Without an idRangeOffset the glyphs rise along with the codes, so one range covers the
        // run: codes 0x20 to 0x7E are added as a single range of 95. Otherwise the glyphs may be
        // in any order and are looked up one by one.
        const uint32_t step = subtable.segments[segment].idRangeOffset == 0 ? last - first + 1 : 1;
        // The counter is wider than a code, since a run may end at 0xFFFF, where 16 bits would
        // wrap and the loop would not end.
        for (uint32_t code = first; code <= last; code += step) {
          const auto key = static_cast<uint16_t>(code);
          ranges.Append(key, static_cast<uint16_t>(code + step - 1), LookupFormat4(subtable, segment, key));
        }
      }
      return true;
    default:
      subtable.ForEachCode([&ranges](uint16_t code, uint16_t glyph) { ranges.Append(code, code, glyph); });
      return subtable.IsUsable();
  }
}

uint16_t CFontProgramTrueType::LookupFormat4(const CCMapSubtable& subtable, size_t segment, uint16_t code) {
  return subtable.LookupInSegment(segment, code);
}

bool CFontProgramTrueType::ConvertCMapFormat(CCodeRangeMap& ranges, CCMapSubtable& subtable, uint16_t format) {
  if (format == CCMapSubtable::kFormatBytes) return BuildCMapFormat0(ranges, subtable);
  return format == CCMapSubtable::kFormatSegments && BuildCMapFormat4(ranges, subtable);
}

// Sorts and normalizes the caller's ranges in place. If a code does not fit in one byte, it fails
// before the subtable is touched.
bool CFontProgramTrueType::BuildCMapFormat0(CCodeRangeMap& ranges, CCMapSubtable& subtable) {
  ranges.SortByFirst();
  ranges.Normalize();
  if (!ranges.empty() && ranges.back().last > UINT8_MAX) return false;
  // Starts from an empty subtable with the same platform and encoding; codes outside the ranges
  // keep glyph 0, the missing glyph.
  subtable = CCMapSubtable(subtable.GetID());
  subtable.glyphIdArray.resize(CCMapSubtable::kByteCodeCount);
  for (const CCodeRange& range : ranges) {
    for (uint32_t code = range.first; code <= range.last; ++code) subtable.glyphIdArray[code] = range.ValueAt(code);
  }
  return true;
}

// Like BuildCMapFormat0, this reorders the caller's ranges; they may therefore be collected in any
// order.
bool CFontProgramTrueType::BuildCMapFormat4(CCodeRangeMap& ranges, CCMapSubtable& subtable) {
  ranges.SortByFirst();
  ranges.Normalize();
  return subtable.SetSegments(ranges);
}

// The Unicode values of the glyphs are read from platform 3 only: a (0,3) subtable serves as (3,1), also in a font
// that has no (1,0) subtable, whose glyphs would otherwise have no Unicode values but from their names.
bool CFontProgramTrueType::RepairCMap() {
  // Has to come first: if it adds a (3,1) subtable, the search below finds that one and no
  // relabelling takes place.
  AddUnicodeSubtableOfGroups();
  if (FindCMap(TTF::kWindowsUnicode) != kNoCMap || FindCMap(TTF::kWindowsSymbol) != kNoCMap) return true;
  CCMapSubtable* unicode = GetSubtable(FindCMap(TTF::kUnicodeBMP));
  if (unicode && unicode->format == CCMapSubtable::kFormatSegments) {
    unicode->Relabel(TTF::kWindowsUnicode);
    m_font.cmap.MarkForRewrite();
  }
  return true;
}

bool CFontProgramTrueType::HasUsableSelectedSubtable() const {
  return std::ranges::any_of(m_font.cmap.subtables, [](const CCMapSubtable& subtable) {
    return subtable.IsUsable() && (subtable.platformID == TTF::kPlatformUnicode || subtable.Is(TTF::kWindowsUnicode) ||
                                   subtable.Is(TTF::kWindowsSymbol) || subtable.Is(TTF::kMacRoman));
  });
}

// Groups count only where no other subtable can serve, so this gives null as soon as one of the
// selected subtables is usable.
const CCMapSubtable* CFontProgramTrueType::FindOnlySubtableOfGroups() const {
  if (HasUsableSelectedSubtable()) return nullptr;
  return FindSubtableOfGroups(&CCMapSubtable::HasUnicodeKeys);
}

const CCMapSubtable* CFontProgramTrueType::FindSubtableOfGroups(
    const std::function<bool(const CCMapSubtable&)>& isRead) const {
  const CCMapSubtable* found = nullptr;
  for (const CCMapSubtable& subtable : m_font.cmap.subtables) {
    if (subtable.groups.empty() || !isRead(subtable)) continue;
    // A (3,1) subtable wins wherever it stands; otherwise the first match is taken.
    if (subtable.Is(TTF::kWindowsUnicode)) return &subtable;
    if (!found) found = &subtable;
  }
  return found;
}

// Readers look the codes of a symbolic font up in a (3,0) subtable before any other, then in a (1,0) one (ISO 32000-1,
// 9.6.6.4), whatever its format.
const CCMapSubtable* CFontProgramTrueType::FindSubtableOfGroupsForCodes() const {
  for (const TTF::CEncodingID id : {TTF::kWindowsSymbol, TTF::kMacRoman}) {
    const auto usable = [id](const CCMapSubtable& subtable) { return subtable.Is(id) && subtable.IsUsable(); };
    // A usable subtable of this kind already serves the codes. The loop is left, and since
    // FindOnlySubtableOfGroups sees the same subtable, the result is null.
    if (std::ranges::any_of(m_font.cmap.subtables, usable)) break;
    const CCMapSubtable* subtable = m_font.cmap.Find(id);
    if (subtable && !subtable->groups.empty()) return subtable;
  }
  return FindOnlySubtableOfGroups();
}

// A font whose only Unicode subtables have format 12 would show no letter at all: what they map within the Basic
// Multilingual Plane becomes a (3,1) subtable of format 4, where the lookups find it.
void CFontProgramTrueType::AddUnicodeSubtableOfGroups() {
  const CCMapSubtable* source = FindOnlySubtableOfGroups();
  if (!source) return;
  // A copy, because building sorts the ranges in place, and because adding a subtable may move the
  // one that `source` points to.
  CCodeRangeMap glyphs = source->groups;
  CCMapSubtable subtable(TTF::kWindowsUnicode);
  // Built apart from the font, so that a failure leaves the font unchanged.
  if (!BuildCMapFormat4(glyphs, subtable)) return;
  m_font.AddCMapSubtable(TTF::kWindowsUnicode) = std::move(subtable);
  m_font.cmap.MarkForRewrite();
  // The cached Unicode values were found without the new subtable.
  m_unicodes.clear();
}

// Works in one direction only: a request for a non-symbolic font is logged and reported as
// success, with the font not relabelled.
bool CFontProgramTrueType::SetSymbolic(bool symbolic) {
  CCMapSubtable* subtable = GetSubtable(ConvertCMap(false));
  if (!subtable) return true;
  if (!symbolic) {
    ZEB::TraceError("TTF FP", "Unable to convert to non-symbolic font.");
    return true;
  }
  // A (3,0) subtable is symbolic already, and one of the Unicode platform is left as it is.
  if (!subtable->Is(TTF::kWindowsUnicode) && !subtable->Is(TTF::kMacRoman)) return true;

  subtable->Relabel(TTF::kWindowsSymbol);
  // The other formats are merely relabelled and keep their codes. These two are rebuilt as format
  // 4 with codes in the symbol range, and the values in OS/2 that name characters have to follow.
  if (subtable->format == CCMapSubtable::kFormatSegments || subtable->format == CCMapSubtable::kFormatTrimmed) {
    CCodeRangeMap ranges;
    subtable->ForEachCode([&ranges](uint16_t code, uint16_t glyph) {
      ranges.Append(TTF::ToSymbolCode(code), TTF::ToSymbolCode(code), glyph);
    });
    BuildCMapFormat4(ranges, *subtable);
    m_font.SetCharacterRange(*subtable);
    m_font.os2.usBreakChar = TTF::ToSymbolCode(' ');
    m_font.os2.MarkForRewriteIfPresent();
  }
  m_font.cmap.MarkForRewrite();
  // Whatever was cached about codes belongs to the old subtable.
  DropCaches();
  return true;
}

// Reduces the font to the subtables that its uses need, at most two, and to the names that go with
// them. Both uses may lead to the same subtable, as ConvertCMap falls back to the other kind.
void CFontProgramTrueType::KeepPrimaryCMaps(uint32_t uses) {
  const int nonSymbolic = uses & FontUse::kNonSymbolic ? ConvertCMap(false) : kNoCMap;
  const int symbolic = uses & FontUse::kSymbolic ? ConvertCMap(true) : kNoCMap;
  bool changed = false;
  if (CCMapSubtable* subtable = GetSubtable(symbolic); subtable && subtable->Is(TTF::kWindowsSymbol)) {
    changed = MoveToSymbolRange(*subtable);
  }

  // The symbolic subtable decides if both uses occur. Its platform is the one whose name records
  // stay; without a subtable, the platform is not compared.
  const CCMapSubtable* leading = GetSubtable(uses & FontUse::kSymbolic ? symbolic : nonSymbolic);
  std::erase_if(m_font.name.records, [leading](const TTF::CNameRecord& record) {
    return (leading && record.platformID != leading->platformID) || record.nameID < TTF::eNameFamily ||
           record.nameID > TTF::eNamePostScript || (record.platformID == TTF::kPlatformWindows && !record.IsEnglish());
  });
  m_font.name.MarkForRewriteIfPresent();

  std::vector<CCMapSubtable> kept;
  // Walks the old list so that the indexes still fit and the order is kept; a subtable that serves
  // both uses is moved once.
  for (int index = 0; index < std::ssize(m_font.cmap.subtables); ++index) {
    if (index == nonSymbolic || index == symbolic) kept.push_back(std::move(*GetSubtable(index)));
  }
  changed |= kept.size() != m_font.cmap.subtables.size();
  m_font.cmap.subtables = std::move(kept);
  if (changed) m_font.cmap.MarkForRewriteIfPresent();
}

// Makes one code or glyph name lead to the glyph, replacing what its key mapped before and keeping
// the other mappings.
void CFontProgramTrueType::MapCodeToGlyph(CCMapSubtable& subtable, int code, std::string_view name, uint16_t glyph) {
  if (!subtable.IsUsable()) return;
  const bool holdsBytes = subtable.format == CCMapSubtable::kFormatBytes;
  std::optional<uint16_t> key;
  if (name.empty() || subtable.Is(TTF::kWindowsSymbol)) {
    // The code is placed in the block that the subtable uses: 0x41 becomes 0xF041 if that is
    // 0xF000. A byte table has no place for a code above 255, so no key is set and nothing
    // changes.
    if (!holdsBytes || code <= UINT8_MAX) key = static_cast<uint16_t>(GetCodeBlock(subtable) | code);
  } else if (holdsBytes || subtable.Is(TTF::kMacRoman)) {
    key = FindCodeOfName(subtable, name);
  } else {
    const char16_t unicode = CGlyphList::GetUnicode(name);
    // A name without a Unicode value leaves the code itself as the key.
    key = unicode != 0 ? unicode : static_cast<uint16_t>(code);
  }
  if (!key) return;

  CCodeRangeMap ranges;
  // The old mappings are collected before the subtable is rebuilt from them. Codes that lead to
  // glyph 0 are left out, as missing codes mean the same.
  subtable.ForEachCode([&](uint16_t existing, uint16_t target) {
    if (existing != *key && target != 0) ranges.AddRange(existing, existing, target);
  });
  ranges.Append(*key, *key, glyph);
  // Format 0 stores a glyph in one byte, so mapping a code to glyph 300 turns the byte table into
  // format 4.
  holdsBytes&& glyph <= UINT8_MAX ? BuildCMapFormat0(ranges, subtable) : BuildCMapFormat4(ranges, subtable);
}

}  // namespace PDF
