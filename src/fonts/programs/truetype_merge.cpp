// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <optional>
#include <utility>

#include "base/trace.h"
#include "base/walk_guards.h"
#include "fonts/programs/fingerprint.h"
#include "fonts/programs/truetype_program.h"

// Merging two subsets of one font, and the fingerprints that tell beforehand whether this can succeed.
namespace PDF {
namespace {

using TTF::CCMapSubtable;
using TTF::CComponent;
using TTF::CTTF;

// One entry for each 16-bit code, so that any uint16_t is a valid index into an expanded subtable.
constexpr size_t kCodeCount = 0x10000;
constexpr size_t kMaxPadding = 3;

// The result is false in each case, which lets a caller trace and fail in one expression, as in
// "condition || Abort(...)".
template <class... Args>
bool Abort(std::string_view format, const Args&... args) {
  ZEB::TraceDebug(CFontProgramTrueType::kTraceComponent, format, args...);
  return false;
}

std::span<const uint8_t> WithoutTrailingZeros(std::span<const uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
  return bytes;
}

// Lengths of 20 and 23 bytes pass the first test and then have to agree without their trailing
// zeros. Lengths of 20 and 24 fail, even if the four extra bytes are zeros.
bool AreEqualButForPadding(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return std::max(a.size(), b.size()) - std::min(a.size(), b.size()) <= kMaxPadding &&
         std::ranges::equal(WithoutTrailingZeros(a), WithoutTrailingZeros(b));
}

// Scale and offset in one array, so that a single comparison, or a single loop in the fingerprint,
// covers all six values.
std::array<int16_t, 6> GetPlacement(const CComponent& c) {
  return {c.xscale, c.scale01, c.scale10, c.yscale, c.dx, c.dy};
}

// A component with this flag gives its advance and side bearing to the composite, so its metrics
// have to agree too. For the others only the outline counts.
GlyphMetrics GetMetricsUse(const CComponent& component) {
  return component.flags & CComponent::kUseMyMetrics ? GlyphMetrics::With : GlyphMetrics::Without;
}

// Glyph instructions call functions of fpgm and read values of cvt, so a glyph can move to the
// other font only where these tables are identical. The equal number of subtables checked first is
// what lets MatchByCMaps and Build walk both lists with one index.
bool HaveEqualPrograms(const CTTF& a, const CTTF& b) {
  static constexpr std::pair<const char*, TTF::CTable CTTF::*> kPrograms[] = {
      {"FPGM", &CTTF::fpgm}, {"PREP", &CTTF::prep}, {"CVT", &CTTF::cvt}};

  if (a.cmap.subtables.size() != b.cmap.subtables.size()) {
    return Abort("Aborting TTF merge because of CMAP table number difference: %d vs %d", a.cmap.subtables.size(),
                 b.cmap.subtables.size());
  }
  for (const auto& [name, table] : kPrograms) {
    if ((a.*table).GetLength() != (b.*table).GetLength()) {
      return Abort("Aborting TTF merge because of %s table length difference", name);
    }
  }
  if (a.loca.IsPresent() != b.loca.IsPresent()) {
    return Abort("Aborting TTF merge because of loca table availability difference.");
  }
  if (a.glyf.IsPresent() != b.glyf.IsPresent()) {
    return Abort("Aborting TTF merge because of glyf table availability difference.");
  }
  for (const auto& [name, table] : kPrograms) {
    if (!std::ranges::equal((a.*table).GetData(), (b.*table).GetData())) {
      return Abort("Aborting TTF merge because of %s table difference", name);
    }
  }
  return a.HasVerticalMetrics() == b.HasVerticalMetrics() || Abort("Aborting TTF merge because of vhea difference");
}

bool AreOfOneKind(const CCMapSubtable& a, const CCMapSubtable& b) { return a.Is(b.GetID()) && a.format == b.format; }

// The glyph of every code; 0 where there is none, or none that the font has.
std::vector<uint16_t> ExpandSubtable(const CCMapSubtable& subtable, const CTTF& font) {
  std::vector<uint16_t> glyphs(kCodeCount);
  subtable.ForEachCode([&](uint16_t code, uint16_t glyph) { glyphs[code] = glyph < font.maxp.numGlyphs ? glyph : 0; });
  return glyphs;
}

// First plans where each glyph of the other font goes, changing nothing; then extends the own font.
class CTrueTypeMerger {
 public:
  // A font with its usage flags, which may be absent.
  struct CSide {
    // A glyph past the end of the flags counts as unused, which also covers a font that has no
    // flags.
    bool IsUsed(size_t glyph) const { return glyph < usage.size() && usage[glyph]; }
    size_t GetCount() const { return font.maxp.numGlyphs; }

    // Both members are references: copies of a side share the program's font and flags, and the
    // merge changes them in place.
    CTTF& font;
    std::vector<uint8_t>& usage;
  };

  // The plan starts with the own glyphs in their places and with nothing of the other font placed
  // but glyph 0, since .notdef stays .notdef.
  CTrueTypeMerger(CSide own, CSide other, bool keepIndices)
      : m_own(own), m_other(other), m_keepIndices(keepIndices), m_mergedIndices(other.GetCount(), kNoGlyph) {
    for (size_t glyph = 0; glyph < own.GetCount(); ++glyph) m_slots.push_back({false, static_cast<uint16_t>(glyph)});
    if (!m_mergedIndices.empty()) m_mergedIndices.front() = 0;
  }

  // A given glyph map is taken over as the plan without comparing any glyph. Otherwise the plan is
  // worked out here, and the own font stays unchanged until Build.
  MergeResult Run(std::span<const MergedGlyph> glyphMap) {
    if (!HaveEqualPrograms(m_own.font, m_other.font)) return MergeResult::Impossible;
    if (!glyphMap.empty()) {
      if (!AdoptPlan(glyphMap)) return MergeResult::Impossible;
    } else {
      // The order matters: PlaceComponents walks the slots that the two matching steps have added,
      // and m_sharesGlyph is read last because the comparisons in all three set it.
      if (!MatchByCMaps() || (m_keepIndices && !MatchByIndex()) || !PlaceComponents() || !m_sharesGlyph) {
        return MergeResult::Impossible;
      }
      // Each glyph that the other font contributes was found in the own one, so there is nothing
      // to build.
      if (!m_needsMerge) return MergeResult::NothingToAdd;
    }
    return Build() ? MergeResult::Merged : MergeResult::Impossible;
  }

 private:
  bool AdoptPlan(std::span<const MergedGlyph> glyphMap);
  bool MatchByCMaps();
  bool MatchCode(const CCMapSubtable& subtable, size_t code, uint16_t own, uint16_t other);
  bool MatchByIndex();
  bool PlaceComponents();
  bool AppendSlot(uint16_t otherGlyph);
  bool AreEqual(uint16_t own, uint16_t other, GlyphMetrics metrics);
  // The index goes along with the decoded glyph to detect a component that refers to its own
  // composite. The glyph is held by reference and must outlive the comparison.
  struct CComposite {
    uint16_t index;
    const TTF::CGlyph& glyph;
  };
  bool AreEqualComposites(const CComposite& own, const CComposite& other);

  // Only the first reason is traced; later calls find the flag already set.
  template <class... Args>
  void NeedMerge(std::string_view format, const Args&... args) {
    if (!std::exchange(m_needsMerge, true)) ZEB::TraceDebug(CFontProgramTrueType::kTraceComponent, format, args...);
  }
  // A glyph that was never placed, or that the other font does not have, becomes .notdef.
  uint16_t GetMergedIndex(size_t otherGlyph) const {
    return otherGlyph < m_mergedIndices.size() && m_mergedIndices[otherGlyph] != kNoGlyph ? m_mergedIndices[otherGlyph]
                                                                                          : 0;
  }

  bool Build();
  bool MergeSubtable(CCMapSubtable& own, const CCMapSubtable& other) const;
  bool BuildGlyphData();
  void MergeMetrics(TTF::Chhea& header, TTF::Chmtx& table, const TTF::Chhea& otherHeader,
                    const TTF::Chmtx& otherTable) const;
  void MergeLimits();
  void MergeNamesAndUsage();

  CSide m_own;
  CSide m_other;
  bool m_keepIndices;
  // The position in this list is the glyph index in the merged font, and the entry tells which
  // font and which glyph it comes from. Its size is the merged glyph count.
  std::vector<MergedGlyph> m_slots;
  // For each glyph of the other font, its index in the merged one, or kNoGlyph.
  std::vector<uint16_t> m_mergedIndices;
  // The glyphs of the other font that are being compared right now, from the outermost composite
  // down to the current component.
  ZEB::CVisitedSet<uint16_t> m_comparisonPath;
  bool m_needsMerge = false;
  // Evidence that the two are subsets of the same font.
  bool m_sharesGlyph = false;
};

bool CTrueTypeMerger::AdoptPlan(std::span<const MergedGlyph> glyphMap) {
  if (glyphMap.size() > CFontProgram::kMaxGlyphCount) return false;
  m_slots.assign(glyphMap.begin(), glyphMap.end());
  for (size_t index = 0; index < m_slots.size(); ++index) {
    // Only glyphs of the other font need an entry in m_mergedIndices, which is indexed by that
    // font's glyphs.
    if (!m_slots[index].fromOther) continue;
    if (m_slots[index].glyph >= m_other.GetCount()) {
      return Abort("Aborting TTF merge because number of glyphs in OT/TTF and OT/CFF differs");
    }
    // Where the map lists a glyph of the other font twice, codes and components follow the later
    // position.
    m_mergedIndices[m_slots[index].glyph] = static_cast<uint16_t>(index);
  }
  return true;
}

bool CTrueTypeMerger::MatchByCMaps() {
  for (size_t i = 0; i < m_own.font.cmap.subtables.size(); ++i) {
    const CCMapSubtable &own = m_own.font.cmap.subtables[i], &other = m_other.font.cmap.subtables[i];
    if (!AreOfOneKind(own, other))
      return Abort("Aborting TTF merge because of CMAP platform/encoding/format difference");
    // A subtable of such a format cannot be compared code by code, so the merge is given up rather
    // than done on a guess.
    if (!own.IsUsable()) {
      return Abort("Aborting TTF merge because of cmap(%d,%d) format %d.", own.platformID, own.encodingID, own.format);
    }
    const std::vector<uint16_t> ownGlyphs = ExpandSubtable(own, m_own.font);
    const std::vector<uint16_t> otherGlyphs = ExpandSubtable(other, m_other.font);
    for (size_t code = 0; code < kCodeCount; ++code) {
      // Codes that only the own font maps need no check. With 65 mapped in both and 66 only in the
      // other font, 65 must show equal glyphs and 66 brings in a new one.
      if (otherGlyphs[code] != 0 && !MatchCode(own, code, ownGlyphs[code], otherGlyphs[code])) return false;
    }
  }
  return true;
}

bool CTrueTypeMerger::MatchCode(const CCMapSubtable& subtable, size_t code, uint16_t own, uint16_t other) {
  const auto [platform, encoding] = subtable.GetID();
  // The own font has no glyph for this code, so the other font's glyph has to be placed.
  if (own == 0) {
    NeedMerge("Need TTF merge because of cmap(%d,%d) format %d GID difference (CID %d)", platform, encoding,
              subtable.format, code);
    // Under kept indices the glyph can go nowhere else. Whether the own font has a different glyph
    // at that place is found out later by MatchByIndex.
    if (m_keepIndices) m_mergedIndices[other] = other;
    // A glyph already placed for an earlier code is reused, so that two codes of one glyph add a
    // single slot.
    if (m_mergedIndices[other] == kNoGlyph && !AppendSlot(other)) return false;
    // A byte subtable stores each glyph in one byte: a merged index of 255 still fits, 256 does
    // not.
    return subtable.format != CCMapSubtable::kFormatBytes || m_mergedIndices[other] <= UINT8_MAX ||
           Abort("Aborting TTF merge because of cmap(%d,%d) format 0 byte overflow.", platform, encoding);
  }
  if (m_keepIndices && own != other) {
    return Abort("Aborting TTF merge because of cmap(%d,%d) format %d GID difference (CID %d) %d vs %d", platform,
                 encoding, subtable.format, code, own, other);
  }
  if (!AreEqual(own, other, GlyphMetrics::With)) {
    return Abort("Aborting TTF merge because of cmap(%d,%d) format %d GLYF difference (CID %d, %s %d and %d)", platform,
                 encoding, subtable.format, code, subtable.format == CCMapSubtable::kFormatSegments ? "GIDs" : "GID",
                 own, other);
  }
  // This may replace a place given for an earlier code. Build reads the final entry, so that all
  // codes and components of the glyph then lead to the own one.
  m_mergedIndices[other] = own;
  return true;
}

bool CTrueTypeMerger::MatchByIndex() {
  // Slots added here are placeholders: each lies at or beyond the own glyph count and is filled
  // below as an extra glyph.
  m_slots.resize(std::max(m_own.GetCount(), m_other.GetCount()));
  // NOLINTNEXTLINE(bugprone-too-small-loop-variable): the count is numGlyphs, itself 16 bits
  for (uint16_t glyph = 0; glyph < m_other.GetCount(); ++glyph) {
    const size_t ownLength = m_own.font.GetGlyphData(glyph).size();
    const size_t otherLength = m_other.font.GetGlyphData(glyph).size();
    const bool isExtra = glyph >= m_own.GetCount();
    // A subset may leave the glyphs it does not use empty, so empty against filled is no conflict
    // by itself. It becomes one when both fonts flag the glyph as used: lengths of 0 and 120 then
    // fail in AreEqual.
    const bool mustAgree = (ownLength != 0 && otherLength != 0) || (m_own.IsUsed(glyph) && m_other.IsUsed(glyph));
    // Glyph 0 gets a stricter test: its lengths must match even where one font has it empty.
    if (!isExtra &&
        ((glyph == 0 && ownLength != otherLength) || (mustAgree && !AreEqual(glyph, glyph, GlyphMetrics::With)))) {
      return Abort("Aborting TTF merge because of GLYF difference (GID %d)", glyph);
    }
    if (isExtra || otherLength != 0) m_mergedIndices[glyph] = glyph;
    // With an own length of 0 and 120 bytes in the other font, the slot switches to the other
    // font. In the opposite case the own glyph stays.
    if (isExtra || (ownLength == 0 && otherLength != 0)) {
      NeedMerge("Need TTF merge because of GLYF difference (GID %d)", glyph);
      m_slots[glyph] = {true, glyph};
    }
  }
  return true;
}

// Brings in the components of the glyphs taken from the other font. Appended components are
// visited by the same loop, so nested ones are placed too. The loop goes by index because
// AppendSlot may reallocate the list.
bool CTrueTypeMerger::PlaceComponents() {
  // The list grows on the way.
  for (size_t index = 0; index < m_slots.size(); ++index) {
    if (!m_slots[index].fromOther) continue;
    const TTF::CGlyph decoded = m_other.font.ReadComponents(m_slots[index].glyph);
    for (const CComponent& component : decoded.components) {
      const uint16_t glyph = component.glyphIndex;
      // Components that are already placed end the search here, which also keeps composites that
      // refer to each other from being appended forever. An index beyond the other font is left
      // alone and becomes 0 in GetMergedIndex.
      if (glyph >= m_other.GetCount() || m_mergedIndices[glyph] != kNoGlyph) continue;
      // A component that the own font holds under the same index is reused instead of being added
      // a second time.
      if (glyph < m_own.GetCount() && AreEqual(glyph, glyph, GetMetricsUse(component))) {
        m_mergedIndices[glyph] = glyph;
      } else if (!AppendSlot(glyph)) {
        return false;
      }
    }
  }
  return true;
}

// Must be called only for a glyph without a place, as it neither looks for an earlier slot nor
// keeps the earlier index.
bool CTrueTypeMerger::AppendSlot(uint16_t otherGlyph) {
  if (m_slots.size() >= CFontProgram::kMaxGlyphCount) return false;
  m_mergedIndices[otherGlyph] = static_cast<uint16_t>(m_slots.size());
  m_slots.push_back({true, otherGlyph});
  return true;
}

bool CTrueTypeMerger::AreEqual(uint16_t own, uint16_t other, GlyphMetrics metrics) {
  // The guard fails for a glyph that is already on the path, or for nesting that is too deep. Both
  // count as different, which ends the recursion on composites that contain themselves.
  const ZEB::CCycleGuard onPath(m_comparisonPath, other, TTF::kMaxComponentDepth);
  if (!onPath) return false;
  if (metrics == GlyphMetrics::With && m_own.font.hmtx.GetMetric(own) != m_other.font.hmtx.GetMetric(other))
    return false;
  const std::span<const uint8_t> ownData = m_own.font.GetGlyphData(own), otherData = m_other.font.GetGlyphData(other);
  // Two empty glyphs are equal but return before m_sharesGlyph is set: a shared blank is no
  // evidence that the subsets come from one font.
  if (ownData.empty() || otherData.empty()) return ownData.empty() && otherData.empty();

  // Any glyph but a composite agrees when its bytes do.
  const TTF::CGlyph ownGlyph = m_own.font.ReadComponents(own);
  // The bytes of a composite contain component indices, which may differ between the subsets
  // although the outlines are the same. They are therefore compared component by component.
  const bool equal = ownGlyph.IsComposite()
                         ? AreEqualComposites({own, ownGlyph}, {other, m_other.font.ReadGlyph(other)})
                         : AreEqualButForPadding(ownData, otherData);
  // Recorded for components as well, and kept even if the composite around them turns out to
  // differ.
  m_sharesGlyph |= equal;
  return equal;
}

// Composites agree when their instructions are the same and their components agree pairwise in the
// same order. A component of the other font that has no place yet gets one here as a side effect.
bool CTrueTypeMerger::AreEqualComposites(const CComposite& own, const CComposite& other) {
  const auto agree = [&](const CComponent& a, const CComponent& b) {
    if (a.flags != b.flags || GetPlacement(a) != GetPlacement(b)) return false;
    // A component that names its own composite never matches.
    if (a.glyphIndex == own.index || b.glyphIndex == other.index) return false;
    // A component that the font lacks stands for .notdef.
    const uint16_t ownComponent = a.glyphIndex < m_own.GetCount() ? a.glyphIndex : 0;
    // The reference stays valid during the recursive comparison because m_mergedIndices keeps the
    // size it got in the constructor.
    uint16_t& merged = m_mergedIndices[b.glyphIndex < m_other.GetCount() ? b.glyphIndex : 0];
    if (merged == kNoGlyph && AreEqual(ownComponent, b.glyphIndex, GetMetricsUse(b))) merged = ownComponent;
    // If glyph 7 of the other font is already placed at 12, only an own component with index 12
    // agrees. An own component 9 fails, even if its outline is the same.
    return merged == ownComponent;
  };
  return own.glyph.instructions == other.glyph.instructions &&
         std::ranges::equal(own.glyph.components, other.glyph.components, agree);
}

bool CTrueTypeMerger::Build() {
  CTTF &own = m_own.font, &other = m_other.font;
  // The subtables are merged in a copy, so that a failure in one of them leaves the cmap of the
  // own font as it was.
  std::vector<CCMapSubtable> subtables = own.cmap.subtables;
  for (size_t i = 0; i < subtables.size(); ++i) {
    if (!MergeSubtable(subtables[i], other.cmap.subtables[i])) return false;
  }
  if (own.loca.IsPresent() && !BuildGlyphData()) return false;

  own.cmap.subtables = std::move(subtables);
  own.cmap.MarkForRewriteIfPresent();
  for (const CCMapSubtable& subtable : own.cmap.subtables) {
    if (subtable.format != CCMapSubtable::kFormatBytes) own.SetCharacterRange(subtable);
  }
  MergeMetrics(own.hhea, own.hmtx, other.hhea, other.hmtx);
  if (own.HasVerticalMetrics()) MergeMetrics(own.vhea, own.vmtx, other.vhea, other.vmtx);
  MergeNamesAndUsage();
  // The glyph count has to change after the subtables are merged, as ExpandSubtable drops glyphs
  // beyond it. If a font of 50 glyphs maps a code to glyph 60, that code counts as free; with a
  // merged count of 80 it would show an unrelated glyph.
  MergeLimits();
  return true;
}

bool CTrueTypeMerger::MergeSubtable(CCMapSubtable& own, const CCMapSubtable& other) const {
  // With a given glyph map MatchByCMaps has not run, so pairs of different kinds can arrive here.
  // The own subtable then stays as it is, which is no failure.
  if (!own.IsUsable() || !AreOfOneKind(own, other)) return true;
  std::vector<uint16_t> glyphs = ExpandSubtable(own, m_own.font);
  other.ForEachCode([&](uint16_t code, uint16_t glyph) {
    // The own glyph wins; the other font only fills codes that have none.
    if (glyphs[code] == 0) glyphs[code] = GetMergedIndex(glyph);
  });

  // A segment subtable is built anew from its codes in ascending order, whereas the byte and
  // trimmed formats below store an array of glyphs.
  if (own.format == CCMapSubtable::kFormatSegments) {
    CCodeRangeMap ranges;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const auto code = static_cast<uint16_t>(i);
      if (glyphs[code] != 0) ranges.AddRange(code, code, glyphs[code]);
    }
    return CFontProgramTrueType::BuildCMapFormat4(ranges, own);
  }
  const auto ownCodes = own.GetCodeSpan(), otherCodes = other.GetCodeSpan();
  if (!otherCodes) return true;
  // The new span covers both: own codes 32 to 90 and other codes 65 to 122 give 32 to 122, an
  // array of 91 glyphs. Codes that neither font maps keep 0. Without own codes the other span is
  // used alone.
  const uint16_t first = std::min(ownCodes.value_or(*otherCodes).first, otherCodes->first);
  const uint16_t last = std::max(ownCodes.value_or(*otherCodes).second, otherCodes->second);
  own.firstCode = first;
  own.glyphIdArray.assign(glyphs.begin() + first, glyphs.begin() + last + 1);
  return true;
}

// The loca format is chosen by a bound on the data: each glyph rounded to an even length, and the most that a
// component written again can take.
bool CTrueTypeMerger::BuildGlyphData() {
  // Flags and glyph index take 2 bytes each, two offsets written as words 4, and a full 2x2 scale
  // 8, which makes 16.
  constexpr size_t kMaxComponentSize = 16;
  TTF::CGlyfBuilder builder;
  size_t bound = 0;
  for (const auto [fromOther, glyph] : m_slots) {
    const std::span<const uint8_t> source = (fromOther ? m_other : m_own).font.GetGlyphData(glyph);
    // An odd length is rounded up, so that a glyph of 7 bytes counts as 8.
    bound += source.size() + source.size() % 2;
    // Only glyphs of the other font carry that font's numbering in their components, so only they
    // are decoded. For any other glyph the component list stays empty and nothing is renumbered.
    TTF::CGlyph decoded = fromOther ? m_other.font.ReadComponents(glyph) : TTF::CGlyph();
    bool renumbered = false;
    for (CComponent& component : decoded.components) {
      const uint16_t merged = GetMergedIndex(component.glyphIndex);
      // The exchange stores the merged index and returns the old one, so the flag is set as soon
      // as one component changes its number.
      renumbered |= std::exchange(component.glyphIndex, merged) != merged;
    }
    if (renumbered) bound += kMaxComponentSize * decoded.components.size();
    // A glyph is encoded again only when an index changed; otherwise its bytes are copied as they
    // are.
    renumbered ? builder.Append(decoded.Encode()) : builder.Append(source);
  }
  return builder.MoveInto(m_own.font, bound < TTF::kShortLocaLimit ? TTF::CHead::kShortLoca : TTF::CHead::kLongLoca);
}

// Serves the horizontal and the vertical tables alike, which share one layout.
void CTrueTypeMerger::MergeMetrics(TTF::Chhea& header, TTF::Chmtx& table, const TTF::Chhea& otherHeader,
                                   const TTF::Chmtx& otherTable) const {
  std::vector<TTF::CMetric> metrics;
  for (const auto [fromOther, glyph] : m_slots) metrics.push_back((fromOther ? otherTable : table).GetMetric(glyph));
  // The old list is replaced only after the loop, since the own slots still read from it.
  table.metrics = std::move(metrics);
  header.Include(otherHeader);
  // Each glyph has a full metric of its own, so the count equals the number of slots and no glyph
  // shares the last advance.
  header.numberOfHMetrics = static_cast<uint16_t>(m_slots.size());
  header.MarkForRewrite();
  table.MarkForRewrite();
}

void CTrueTypeMerger::MergeLimits() {
  using TTF::Cmaxp;
  CTTF &own = m_own.font, &other = m_other.font;
  // The box and the limits have to hold for glyphs of both fonts, so the box becomes the union and
  // each limit the larger value: maxPoints of 80 and 120 give 120.
  own.head.box.Include(other.head.box);
  own.head.MarkForRewrite();
  own.maxp.numGlyphs = static_cast<uint16_t>(m_slots.size());
  for (const auto limit :
       {&Cmaxp::maxPoints, &Cmaxp::maxContours, &Cmaxp::maxCompositePoints, &Cmaxp::maxCompositeContours,
        &Cmaxp::maxSizeOfInstructions, &Cmaxp::maxComponentElements, &Cmaxp::maxComponentDepth}) {
    own.maxp.*limit = std::max(own.maxp.*limit, other.maxp.*limit);
  }
  own.maxp.MarkForRewrite();
}

void CTrueTypeMerger::MergeNamesAndUsage() {
  TTF::CPost& post = m_own.font.post;
  for (size_t index = 0; index < m_slots.size() && post.HasHeader(); ++index) {
    const std::string_view name = m_slots[index].fromOther ? m_other.font.post.GetGlyphName(m_slots[index].glyph) : "";
    // An empty name of the other font is not copied: it would only take away the name the glyph has, and with it the
    // character that the name stands for.
    if (!name.empty()) post.SetGlyphName(m_own.font, static_cast<uint16_t>(index), name);
  }
  post.MarkForRewriteIfPresent();
  // Absent flags stay absent. Creating them here would mark just the glyphs of the other font as
  // used and leave the own ones looking unused.
  if (m_own.usage.empty()) return;
  m_own.usage.resize(std::max(m_own.usage.size(), m_slots.size()));
  for (size_t glyph = 0; glyph < m_mergedIndices.size(); ++glyph) {
    // Flags are only set, never cleared, so a glyph used in either font counts as used in the
    // merged one.
    if (m_other.IsUsed(glyph) && m_mergedIndices[glyph] < m_own.usage.size()) m_own.usage[m_mergedIndices[glyph]] = 1;
  }
}

// Adds a glyph and, in turn, its components.
class CGlyphFingerprinter {
 public:
  CGlyphFingerprinter(CTTF& font, CFingerprint& fingerprint) : m_font(font), m_fingerprint(fingerprint) {}

  // The result of the guard needs no test here: AddComponent looks at the path before it descends.
  // The guard only keeps the glyph on the path while its components are added.
  void Add(uint16_t glyph, GlyphMetrics metrics) {
    const ZEB::CCycleGuard onPath(m_path, glyph);
    const TTF::CGlyph decoded = m_font.ReadGlyph(glyph);
    m_fingerprint.Add(decoded.numberOfContours);
    if (decoded.IsComposite()) {
      m_fingerprint.Add(static_cast<uint32_t>(decoded.components.size()));
      for (const CComponent& component : decoded.components) AddComponent(component);
    } else if (const auto data = WithoutTrailingZeros(m_font.GetGlyphData(glyph)); !data.empty()) {
      m_fingerprint.Add(static_cast<uint32_t>(data.size()));
      m_fingerprint.AddBytes(data);
    }
    if (metrics == GlyphMetrics::With) {
      m_fingerprint.Add(m_font.hmtx.GetMetric(glyph).advance);
      m_fingerprint.Add(m_font.hmtx.GetMetric(glyph).sideBearing);
    }
  }

 private:
  // Components that share components multiply with every level.
  static constexpr size_t kMaxComponentsFollowed = 1024;

  // The component's index is not added, only its placement and its content, because two subsets
  // may number the same glyph differently.
  void AddComponent(const CComponent& component) {
    for (const int16_t value : GetPlacement(component)) m_fingerprint.Add(value);
    // The counter comes last, so it rises only for components that neither repeat on the path nor
    // lie too deep.
    const bool stops = m_path.Contains(component.glyphIndex) || m_path.GetCount() >= TTF::kMaxComponentDepth ||
                       ++m_componentsFollowed > kMaxComponentsFollowed;
    // Adding the decision itself keeps a component that was cut off distinct from one that was
    // followed.
    m_fingerprint.Add(uint8_t{stops});
    if (!stops) Add(component.glyphIndex, GetMetricsUse(component));
  }

  CTTF& m_font;
  CFingerprint& m_fingerprint;
  ZEB::CVisitedSet<uint16_t> m_path;
  // Counts over the whole tree of one glyph, not per level; WriteGlyphFingerprint creates a new
  // object for each glyph.
  size_t m_componentsFollowed = 0;
};

}  // namespace

MergeResult CFontProgramTrueType::MergeTrueType(CFontProgram& other, uint32_t uses,
                                                std::span<const MergedGlyph> glyphMap) {
  // Only another TrueType program can be merged; any other kind is reported as impossible before
  // anything is touched.
  auto* source = dynamic_cast<CFontProgramTrueType*>(&other);
  if (!source) return MergeResult::Impossible;
  // Fonts whose text refers to glyphs by index need those indices kept, which makes the merger
  // reject any glyph that would have to move.
  CTrueTypeMerger merger({m_font, m_glyphUsage}, {source->m_font, source->m_glyphUsage}, uses & FontUse::kByGlyphIndex);
  const MergeResult result = merger.Run(glyphMap);
  // Names, codes and Unicode values cached from the tables before the merge lack the added glyphs.
  if (result == MergeResult::Merged) DropCaches();
  return result;
}

// Covers the font-wide properties that must agree for a merge: the three program tables, the
// presence of loca and glyf, and the kind of each subtable in order. Glyphs are not included, as
// subsets of one font differ in them.
void CFontProgramTrueType::WriteFingerprint(CFingerprint& fingerprint) {
  for (const TTF::CTable* program : {&m_font.fpgm, &m_font.prep, &m_font.cvt}) {
    // The length goes before the bytes so that the boundary between tables counts: "ab" followed
    // by "c" differs from "a" followed by "bc".
    fingerprint.Add(program->GetLength());
    fingerprint.AddBytes(program->GetData());
  }
  fingerprint.Add(uint8_t{m_font.loca.IsPresent()});
  fingerprint.Add(uint8_t{m_font.glyf.IsPresent()});
  fingerprint.Add(static_cast<uint16_t>(m_font.cmap.subtables.size()));
  for (const CCMapSubtable& subtable : m_font.cmap.subtables) {
    for (const uint16_t field : {subtable.platformID, subtable.encodingID, subtable.format}) fingerprint.Add(field);
  }
}

void CFontProgramTrueType::WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics metrics) {
  // An index outside the font is replaced by kNoGlyph before the cast, so that it cannot wrap
  // around to an existing glyph: 65537 would become 1.
  CGlyphFingerprinter(m_font, fingerprint).Add(IsGlyph(glyph) ? static_cast<uint16_t>(glyph) : kNoGlyph, metrics);
}

}  // namespace PDF
