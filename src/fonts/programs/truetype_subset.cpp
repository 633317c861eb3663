// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "fonts/programs/truetype_program.h"

// Dropping what a document does not need, and adding a glyph that it lacks.
namespace PDF {
namespace {

using TTF::CCMapSubtable;

// For each glyph its index in the subset, or kNoGlyph.
class CGlyphSelection {
 public:
  enum class Indices { Keep, Renumber };

  CGlyphSelection(std::span<const uint8_t> usage, size_t glyphCount, Indices indices)
      : m_newIndices(glyphCount, kNoGlyph) {
    for (size_t glyph = 0; glyph < std::min(glyphCount, usage.size()); ++glyph) {
      if (!usage[glyph]) continue;
      m_newIndices[glyph] = indices == Indices::Keep ? static_cast<uint16_t>(glyph) : m_count;
      m_count = m_newIndices[glyph] + 1;
    }
    if (indices == Indices::Keep) m_count = std::max<uint16_t>(m_count, 1);
  }

  uint16_t GetCount() const { return m_count; }
  bool Contains(size_t glyph) const { return glyph < m_newIndices.size() && m_newIndices[glyph] != kNoGlyph; }
  // .notdef for a glyph that is dropped.
  uint16_t Map(size_t glyph) const { return Contains(glyph) ? m_newIndices[glyph] : 0; }

 private:
  std::vector<uint16_t> m_newIndices;
  uint16_t m_count = 0;
};

void SubsetCMap(TTF::CTTF& font, const CGlyphSelection& selection) {
  for (CCMapSubtable& subtable : font.cmap.subtables) {
    if (subtable.format == CCMapSubtable::kFormatSegments) {
      CCodeRangeMap ranges;
      subtable.ForEachCode([&](uint16_t code, uint16_t glyph) {
        if (selection.Contains(glyph)) ranges.AddRange(code, code, selection.Map(glyph));
      });
      // Renumbered glyphs may split the segments of the original beyond what the format holds. The subtable must not
      // keep the old glyph indices then, so the highest codes go.
      if (!CFontProgramTrueType::BuildCMapFormat4(ranges, subtable)) subtable.SetLeadingSegments(ranges);
      font.SetCharacterRange(subtable);
    } else if (subtable.IsUsable()) {
      for (uint16_t& glyph : subtable.glyphIdArray) glyph = selection.Map(glyph);
    }
  }
  font.cmap.MarkForRewriteIfPresent();
}

void SubsetPost(TTF::CPost& post, const CGlyphSelection& selection) {
  if (!post.HasHeader() || !post.HasNameIndex()) return;
  std::vector<uint16_t> indices(std::min<size_t>(post.glyphNameIndex.size(), selection.GetCount()));
  std::vector<std::string> names;
  std::unordered_map<uint16_t, uint16_t> renumbered;
  for (size_t glyph = 0; glyph < post.glyphNameIndex.size(); ++glyph) {
    uint16_t index = post.glyphNameIndex[glyph];
    // An index beyond the table's own names names nothing; the glyph stays .notdef.
    const bool namesNothing =
        index >= TTF::kStandardGlyphCount && index - TTF::kStandardGlyphCount >= std::ssize(post.names);
    if (!selection.Contains(glyph) || namesNothing) continue;
    if (index >= TTF::kStandardGlyphCount) {
      const std::string_view name = post.GetGlyphName(glyph);
      const auto [entry, isNew] = renumbered.emplace(index, TTF::kStandardGlyphCount + names.size());
      if (isNew) names.emplace_back(name);
      index = entry->second;
    }
    indices[selection.Map(glyph)] = index;
  }
  post.glyphNameIndex = std::move(indices);
  post.names = std::move(names);
  post.MarkForRewrite();
}

void SubsetMetrics(TTF::Chhea& header, TTF::Chmtx& table, const CGlyphSelection& selection) {
  for (size_t glyph = 0; glyph < table.metrics.size(); ++glyph) {
    if (selection.Contains(glyph)) table.metrics[selection.Map(glyph)] = table.metrics[glyph];
  }
  table.SetMetricsCount(selection.GetCount());
  header.numberOfHMetrics = std::min(header.numberOfHMetrics, selection.GetCount());
  header.MarkForRewriteIfPresent();
  table.MarkForRewriteIfPresent();
}

// The data of each glyph moves down as it is: the short loca holds only even offsets, which its glyphs keep.
bool SubsetGlyphData(TTF::CTTF& font, const CGlyphSelection& selection) {
  TTF::CGlyfBuilder builder(font.head.indexToLocFormat == TTF::CHead::kLongLoca ? 1 : 2);
  for (size_t glyph = 0; glyph < selection.GetCount(); ++glyph) {
    builder.Append(selection.Contains(glyph) ? font.GetGlyphData(glyph) : std::span<const uint8_t>());
  }
  return builder.MoveInto(font, font.head.indexToLocFormat);
}

// Adds a description after the last glyph: in place where that is possible, as a document may ask for thousands.
bool AppendGlyphData(TTF::CTTF& font, const std::vector<uint8_t>& description) {
  const size_t count = font.maxp.numGlyphs;
  const uint32_t start = font.glyf.GetLength();
  const size_t end = start + description.size();
  const bool fits = font.head.indexToLocFormat == TTF::CHead::kLongLoca ? end <= ZEB::kMaxAllocation
                                                                        : end < TTF::kShortLocaLimit && end % 2 == 0;
  if (fits && font.loca.GetEntry(font.head, count) == start) {
    font.glyf.SetLength(static_cast<uint32_t>(end));
    std::ranges::copy(description, font.glyf.EditData().begin() + start);
    font.loca.SetEntry(font.head, count + 1, static_cast<uint32_t>(end));
    return true;
  }
  TTF::CGlyfBuilder builder;
  for (size_t glyph = 0; glyph < count; ++glyph) builder.Append(font.GetGlyphData(glyph));
  builder.Append(description);
  return builder.MoveInto(font, font.head.indexToLocFormat);
}

void AppendNotdefMetric(TTF::Chhea& header, TTF::Chmtx& table, uint16_t glyphCount) {
  if (header.numberOfHMetrics == 0) return;
  table.SetMetricsCount(glyphCount);
  table.metrics.back() = table.metrics.front();
  header.numberOfHMetrics = glyphCount;
  header.MarkForRewrite();
  table.MarkForRewrite();
}

}  // namespace

bool CFontProgramTrueType::PrepareForEmbedding(uint32_t uses) {
  if (uses & (FontUse::kNonSymbolic | FontUse::kSymbolic)) {
    KeepPrimaryCMaps(uses);
  } else {
    m_font.RemoveTable(TTF::MakeTag("name"));
    m_font.RemoveTable(TTF::MakeTag("cmap"));
  }
  m_font.head.flags &= ~TTF::CHead::kFlagInstructionsAlterWidth;
  m_font.RemoveLayoutTables();
  for (const std::string_view tag : {"gasp", "hdmx", "kern", "EBDT", "EBLC", "EBSC"}) {
    m_font.RemoveTable(TTF::MakeTag(tag));
  }
  // A PDF font draws the default instance of a variable font, which glyf and hmtx hold (ISO 32000-1, 9.9 knows no
  // variations). The variations describe every glyph of the whole font, and no longer fit those of a subset or a merge.
  for (const std::string_view tag : {"fvar", "avar", "gvar", "cvar"}) m_font.RemoveTable(TTF::MakeTag(tag));
  return true;
}

bool CFontProgramTrueType::CompleteGlyphUsage() {
  if (!HasGlyphUsage()) return false;
  const size_t count = std::min<size_t>(m_glyphUsage.size(), GetNumGlyphs());
  m_glyphUsage.front() = 1;
  if (UsesEveryGlyph()) return true;
  std::vector<size_t> pending;
  for (size_t glyph = 0; glyph < count; ++glyph) {
    if (m_glyphUsage[glyph]) pending.push_back(glyph);
  }
  while (!pending.empty()) {
    const TTF::CGlyph decoded = m_font.ReadComponents(pending.back());
    pending.pop_back();
    for (const TTF::CComponent& component : decoded.components) {
      const size_t glyph = component.glyphIndex;
      if (glyph < count && !std::exchange(m_glyphUsage[glyph], 1)) pending.push_back(glyph);
    }
  }
  return true;
}

bool CFontProgramTrueType::Subset(uint32_t) {
  if (!HasGlyphUsage()) return false;
  // CFF outlines are compacted, and the tables beside them have to follow.
  const bool hasCFFOutlines = m_font.sfntVersion == TTF::kSfntOpenType && !m_font.loca.IsPresent();
  const CGlyphSelection selection(m_glyphUsage, GetNumGlyphs(),
                                  hasCFFOutlines ? CGlyphSelection::Indices::Renumber : CGlyphSelection::Indices::Keep);
  if (!hasCFFOutlines && !SubsetGlyphData(m_font, selection)) return false;
  DropCaches();
  SubsetCMap(m_font, selection);
  SubsetPost(m_font.post, selection);
  SubsetMetrics(m_font.hhea, m_font.hmtx, selection);
  if (m_font.HasVerticalMetrics()) SubsetMetrics(m_font.vhea, m_font.vmtx, selection);
  m_font.maxp.numGlyphs = selection.GetCount();
  m_font.maxp.MarkForRewrite();
  if (!hasCFFOutlines) m_glyphUsage.resize(selection.GetCount());
  return true;
}

int CFontProgramTrueType::AddNotdefGlyph(int code, std::string_view name) {
  const std::span<const uint8_t> notdef = m_font.GetGlyphData(0);
  return AppendGlyph(code, name, {notdef.begin(), notdef.end()});
}

int CFontProgramTrueType::AddEmptyGlyph(int code) { return AppendGlyph(code, {}, {}); }

int CFontProgramTrueType::AppendGlyph(int code, std::string_view name, const std::vector<uint8_t>& description) {
  const uint16_t glyph = m_font.maxp.numGlyphs;
  if (glyph == 0 || glyph == kMaxGlyphCount || code <= 0 || code > UINT16_MAX) return 0;
  if (!AppendGlyphData(m_font, description)) return 0;

  const uint16_t count = ++m_font.maxp.numGlyphs;
  m_font.maxp.MarkForRewrite();
  for (CCMapSubtable& subtable : m_font.cmap.subtables) MapCodeToGlyph(subtable, code, name, glyph);
  m_font.cmap.MarkForRewriteIfPresent();
  AppendNotdefMetric(m_font.hhea, m_font.hmtx, count);
  AppendNotdefMetric(m_font.vhea, m_font.vmtx, count);
  if (m_font.post.HasNameIndex() && m_font.post.glyphNameIndex.size() == glyph) {
    m_font.post.glyphNameIndex.push_back(0);
    m_font.post.MarkForRewriteIfPresent();
  }
  if (HasGlyphUsage()) m_glyphUsage.resize(count);
  DropCaches();
  return glyph;
}

}  // namespace PDF
