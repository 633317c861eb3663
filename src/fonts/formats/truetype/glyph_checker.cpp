// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/glyph_checker.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/trace.h"

namespace TTF {
namespace {

// Some producers write a font without any outline as one glyph of this many zeros.
constexpr uint32_t kPlaceholderLength = 16;
constexpr size_t kRecoveredAlignment = 4;
constexpr int16_t kMaxCoordinate = 32000;
constexpr uint16_t kZoneCount = 2;
// Overlapping glyphs and repeat counts let a small table describe billions of points; CJK fonts have ten million.
constexpr size_t kMaxDecodedItems = size_t{1} << 26;

}  // namespace

// The order of the steps matters. LocateGlyphs settles offset and length of the entries, decoding
// turns those ranges into limits and component lists, and CheckComposites needs the lists of all
// glyphs, since a component may have a higher index than the glyph that uses it. A failure in
// either of the last two returns before the tables are rebuilt.
bool CGlyphChecker::Run(GlyphCheck glyphCheck) {
  LocateGlyphs();
  if (glyphCheck == GlyphCheck::Decode) {
    if (!DecodeGlyphs() || !CheckComposites()) return false;
    CorrectFontBox();
  }
  return m_clean || Recover();
}

void CGlyphChecker::LocateGlyphs() {
  const uint32_t tableLength = m_font.glyf.GetLength();
  FillContourCounts();
  bool ascending = true;
  for (size_t glyph = 0; glyph < m_glyphs.size(); ++glyph) {
    CEntry& entry = m_glyphs[glyph];
    entry.offset = m_font.loca.GetEntry(m_font.head, glyph);
    const uint32_t next = m_font.loca.GetEntry(m_font.head, glyph + 1);
    // Clamped to the end and left with length 0, the entry still gives Recover a valid, empty
    // range to copy.
    if (entry.offset > tableLength) {
      ZEB::TraceError(kTraceComponent, "loca entry points outside glyph range.");
      entry.offset = tableLength;
      m_clean = false;
    } else if (next < entry.offset) {
      // The following entry cannot serve as the end here, so the glyph provisionally reaches to
      // the end of the table. MeasureUnorderedGlyphs cuts it back once all offsets are known.
      ascending = m_clean = false;
      LocateGlyph(entry, glyph, tableLength);
    } else {
      LocateGlyph(entry, glyph, next);
    }
  }
  if (!ascending) MeasureUnorderedGlyphs();
}

// Expects next to be no less than entry.offset. An early return leaves the length at 0, which the
// later steps take as an empty glyph.
void CGlyphChecker::LocateGlyph(CEntry& entry, size_t glyph, uint32_t next) {
  if (next == entry.offset) return;
  const uint32_t tableLength = m_font.glyf.GetLength();
  // The exception holds only if glyph 0 fills the whole table. Recover writes the same form, so a
  // font that it rebuilt without outlines passes the next check unchanged.
  const bool isPlaceholder = glyph == 0 && entry.offset == 0 && next == kPlaceholderLength && next == tableLength;
  if (GetContourCount(entry) == 0 && !isPlaceholder) {
    ZEB::TraceDebug(kTraceComponent, "Zero contour glyph.");
    m_clean = false;
    return;
  }
  if (next > tableLength) m_clean = false;
  entry.length = std::min(next, tableLength) - entry.offset;
}

// Once the order is broken, no end given by loca is relied on, and each glyph that is not empty
// ends at the next higher offset. In a table of 500 bytes with offsets 0, 300 and 100, the lengths
// become 100, 200 and 200.
void CGlyphChecker::MeasureUnorderedGlyphs() {
  ZEB::TraceError(kTraceComponent, "loca table not in ascending order.");
  std::vector<uint32_t> starts{m_font.glyf.GetLength()};
  for (const CEntry& entry : m_glyphs) starts.push_back(entry.offset);
  std::ranges::sort(starts);
  for (CEntry& entry : m_glyphs) {
    // A length above 0 implies an offset below the table length, which is itself in the list, so
    // upper_bound always finds an element. It also skips equal offsets, so glyphs that share their
    // data get the same length and not 0.
    if (entry.length > 0) entry.length = *std::ranges::upper_bound(starts, entry.offset) - entry.offset;
  }
}

void CGlyphChecker::FillContourCounts() {
  if (m_font.glyf.GetLazyBytes() == nullptr) return;
  const uint32_t tableLength = m_font.glyf.GetLength();
  std::vector<size_t> starts;
  starts.reserve(m_glyphs.size());
  for (size_t glyph = 0; glyph < m_glyphs.size(); ++glyph) {
    const uint32_t offset = m_font.loca.GetEntry(m_font.head, glyph);
    // An empty glyph is left out because LocateGlyph returns before it asks for the count.
    if (offset < tableLength && m_font.loca.GetEntry(m_font.head, glyph + 1) != offset) starts.push_back(offset);
  }
  m_font.glyf.FillEach(starts, sizeof(int16_t));
}

int16_t CGlyphChecker::GetContourCount(const CEntry& entry) {
  m_font.glyf.SetPosition(entry.offset);
  return m_font.glyf.GetShort();
}

// Resets the table's glyph whichever way DecodeEachGlyph returns, so the last outline does not
// stay behind.
bool CGlyphChecker::DecodeGlyphs() {
  const bool decoded = DecodeEachGlyph();
  m_font.glyf.glyph = {};
  return decoded;
}

bool CGlyphChecker::DecodeEachGlyph() {
  CGlyf& glyf = m_font.glyf;
  bool anyDamaged = false, anySound = false;
  size_t decodedItems = 0;
  for (size_t glyph = 0; glyph < m_glyphs.size(); ++glyph) {
    CEntry& entry = m_glyphs[glyph];
    if (entry.length == 0) continue;
    glyf.SetPosition(entry.offset);
    const bool valid = glyf.Read(m_font);
    const CGlyph& decoded = glyf.glyph;
    // Reading may run past the end of the table, so the position is capped before the length is
    // taken. A length raised below therefore stays inside the table.
    const uint32_t decodedLength = std::min(glyf.GetPosition(), glyf.GetLength()) - entry.offset;
    // Damaged glyphs count too, as reading them also costs time. A glyph of 100 points in 400
    // bytes adds 200 items.
    decodedItems += decoded.points.size() + decodedLength / sizeof(uint32_t);
    if (decodedItems > kMaxDecodedItems) return false;

    if (!valid) {
      ZEB::TraceError(kTraceComponent, "Unable to load glyph %d.", glyph);
      anyDamaged = true;
      MakeEmpty(entry);
      continue;
    }
    if (decodedLength > entry.length) {
      ZEB::TraceDebug(kTraceComponent, "Glyph larger than indicated by loca table.");
      // The glyph keeps all bytes that it used, even where they overlap its neighbour. Recover
      // copies each range separately, which ends the overlap.
      entry.length = decodedLength;
      m_clean = false;
    } else {
      anySound |= glyph != 0 && decoded.IsSimple();
    }
    Record(entry, decoded);
  }
  // Damaged glyphs are tolerated as long as one simple glyph other than glyph 0 was read within
  // its stated length. A font without damage passes even if it has no such glyph.
  return anySound || !anyDamaged;
}

void CGlyphChecker::Record(CEntry& entry, const CGlyph& decoded) {
  Cmaxp& maxp = m_font.maxp;
  m_box.Include(decoded.box);
  RaiseLimit(maxp.maxSizeOfInstructions, decoded.instructions.size(), "Instruction length > maxSizeOfInstructions.");
  if (decoded.IsSimple()) {
    entry.points = ToUShort(static_cast<double>(decoded.points.size()));
    entry.contours = decoded.numberOfContours;
    RaiseLimit(maxp.maxContours, entry.contours, "Number of contours > maxContours.");
    RaiseLimit(maxp.maxPoints, entry.points, "Number of points > maxPoints.");
  }
  // One index out of range empties the whole glyph, so CheckComposite can use the stored indices
  // without a test. Simple glyphs never become Pending and stay Counted, which ends the recursion
  // at them.
  for (const CComponent& component : decoded.components) {
    if (component.glyphIndex >= m_glyphs.size()) {
      ZEB::TraceDebug(kTraceComponent, "Invalid component %d: glyphIndex %d out of range.", entry.components.size(),
                      component.glyphIndex);
      return MakeEmpty(entry);
    }
    entry.components.push_back(component.glyphIndex);
    entry.state = State::Pending;
  }
}

// Readers draw nothing for a glyph that they cannot load, and nothing takes its place.
void CGlyphChecker::MakeEmpty(CEntry& entry) {
  entry = {};
  m_clean = false;
}

bool CGlyphChecker::CheckComposites() {
  Cmaxp& maxp = m_font.maxp;
  for (size_t glyph = 0; glyph < m_glyphs.size(); ++glyph) {
    CEntry& entry = m_glyphs[glyph];
    if (entry.components.empty()) continue;
    if (!CheckComposite(entry, 0)) {
      ZEB::TraceError(kTraceComponent, "Invalid composite glyph %d", glyph);
      return false;
    }
    RaiseLimit(maxp.maxCompositeContours, entry.contours, "Number of componentContours > maxComponentContours.");
    RaiseLimit(maxp.maxComponentElements, entry.components.size(), "Number of components > maxComponentElements.");
    RaiseLimit(maxp.maxCompositePoints, entry.points, "Number of componentPoints > maxComponentPoints.");
    RaiseLimit(maxp.maxComponentDepth, entry.depth, "Component depth > maxComponentDepth.");
  }
  return true;
}

// Walks the components depth first and adds up each composite once. Meeting an entry that is still
// InProgress means that a glyph contains itself. A simple glyph has depth 0, a composite of simple
// glyphs 1, and a composite of those 2.
bool CGlyphChecker::CheckComposite(CEntry& entry, int depth) {
  // The stored depth replaces a second walk, but the limit is tested again, because the same glyph
  // may now hang deeper than when it was counted.
  if (entry.state == State::Counted) return depth + entry.depth <= kMaxComponentDepth;
  if (entry.state == State::InProgress || depth >= kMaxComponentDepth) {
    ZEB::TraceError(kTraceComponent, "Infinite recursion of composite glyphs.");
    return false;
  }
  entry.state = State::InProgress;
  for (const uint16_t glyph : entry.components) {
    CEntry& component = m_glyphs[glyph];
    if (!CheckComposite(component, depth + 1)) return false;
    // The sum saturates: 60000 and 10000 points give 65535 and do not wrap round to a small
    // number.
    entry.points = ToUShort(entry.points + component.points);
    entry.contours = ToUShort(entry.contours + component.contours);
    entry.depth = std::max<uint16_t>(entry.depth, component.depth + 1);
  }
  entry.state = State::Counted;
  return true;
}

// Limits only grow; a value larger than needed stays as it is.
void CGlyphChecker::RaiseLimit(uint16_t& limit, size_t needed, const char* message) {
  needed = std::min<size_t>(needed, UINT16_MAX);
  if (needed <= limit) return;
  ZEB::TraceInfo(kTraceComponent, message);
  limit = static_cast<uint16_t>(needed);
  Cmaxp& maxp = m_font.maxp;
  // Cmaxp::Write puts out the limits only for the TrueType version, so without this change the
  // raised value would be lost.
  if (maxp.version != Cmaxp::kVersionTrueType) {
    maxp.version = Cmaxp::kVersionTrueType;
    maxp.maxZones = kZoneCount;
  }
  maxp.MarkForRewrite();
  m_font.repaired = true;
}

// Replaces an edge only if it fails to cover the glyphs or lies beyond kMaxCoordinate. If the
// glyphs reach 1000, an xMax of 900 becomes 1000, 1200 stays, and 32767 becomes 1000.
void CGlyphChecker::CorrectFontBox() {
  CBox box = m_font.head.box;
  for (const auto edge : {&CBox::xMax, &CBox::yMax}) {
    if (box.*edge < m_box.*edge || box.*edge > kMaxCoordinate) box.*edge = m_box.*edge;
  }
  for (const auto edge : {&CBox::xMin, &CBox::yMin}) {
    if (box.*edge > m_box.*edge || box.*edge < -kMaxCoordinate) box.*edge = m_box.*edge;
  }
  if (std::exchange(m_font.head.box, box) != box) m_font.head.MarkForRewrite();
}

bool CGlyphChecker::Recover() {
  ZEB::TraceDebug(kTraceComponent, "Recover loca / glyf table.");
  const bool allEmpty = std::ranges::all_of(m_glyphs, [](const CEntry& entry) { return entry.length == 0; });
  CGlyfBuilder builder(kRecoveredAlignment);
  for (const CEntry& entry : m_glyphs) {
    // The address tells whether this is glyph 0. With the placeholder in its place, glyf does not
    // end up without any data.
    if (allEmpty && &entry == &m_glyphs.front()) {
      builder.Append(std::array<uint8_t, kPlaceholderLength>{});
    } else {
      builder.Append(m_font.glyf.GetData().subspan(entry.offset, entry.length));
    }
  }
  m_font.repaired = true;
  return builder.MoveInto(m_font, m_font.head.indexToLocFormat);
}

}  // namespace TTF
