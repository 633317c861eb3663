// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/code_range_map.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/trace.h"

namespace PDF {
namespace {

// Looks keys up in lists of code ranges, edits such lists and finds keys by value. Edits that
// resolve overlaps first cut the keys out with MakeRoomFor, then insert the new record at the
// position it returns. The flag m_searchable records whether the list is sorted without overlaps:
// Append clears it when a record breaks the order, and sorting or clearing can set it again.
// Binary searches depend on it, and MakeRoomFor uses it to visit only the records concerned.
constexpr std::string_view kComponent = "PDF Font Program";

// Scanning this many records costs about as much as building the table of a reverse index.
constexpr size_t kReverseScanBudget = 0x10000;

bool Overlap(const CCodeRange& a, const CCodeRange& b) { return a.first <= b.last && b.first <= a.last; }

}  // namespace

const CCodeRange* FindRange(CodeRanges ranges, uint32_t key) {
  // The first range that ends at or after the key is the only candidate: with 10 to 20 and 30 to
  // 40, key 25 finds the second, which begins too late.
  const auto range = std::ranges::lower_bound(ranges, key, {}, &CCodeRange::last);
  return range != ranges.end() && range->first <= key ? &*range : nullptr;
}

uint32_t BinarySearchRange(CodeRanges ranges, uint32_t key) {
  const CCodeRange* range = FindRange(ranges, key);
  return range ? range->value + (key - range->first) : kNoCode;
}

void ExpandRanges(CodeRanges ranges, std::span<char16_t> values) {
  for (const CCodeRange& range : ranges) {
    // The counter is wider than the keys, since a 16-bit one would wrap and never pass a last key
    // of 0xFFFF. Where ranges overlap, the later one overwrites.
    for (size_t key = range.first; key <= range.last && key < values.size(); ++key) values[key] = range.ValueAt(key);
  }
}

CCodeRangeMap::CCodeRangeMap(std::vector<CCodeRange> ranges) : m_ranges(std::move(ranges)) { CheckSearchable(); }

void CCodeRangeMap::Append(uint16_t first, uint16_t last, uint16_t value) {
  // Must run before the push, while back() is still the previous record.
  if (first > last || (!empty() && back().last >= first)) m_searchable = false;
  m_ranges.push_back({first, last, value});
}

bool CCodeRangeMap::AddRange(uint16_t first, uint16_t last, uint16_t value, TOverlaps overlaps) {
  if (first > last) return true;
  const CCodeRange range{first, last, value};
  if (overlaps == TOverlaps::eKeep) {
    Append(first, last, value);
    // Only the record before can join: 0x20 to 0x7E from 1 ends at value 0x5F, so 0x7F with value
    // 0x60 extends it.
    JoinWithNeighbours(size() - 1);
    return true;
  }
  const Gap gap = MakeRoomFor(range);
  m_ranges.insert(m_ranges.begin() + gap.position, range);
  JoinWithNeighbours(gap.position);
  return gap.agreed;
}

void CCodeRangeMap::Replace(uint16_t first, uint16_t last, uint16_t value, TOverlaps overlaps) {
  if (first > last) return;
  if (overlaps == TOverlaps::eKeep) return Append(first, last, value);
  const CCodeRange range{first, last, value};
  const Gap gap = MakeRoomFor(range);
  m_ranges.insert(m_ranges.begin() + gap.position, range);
}

void CCodeRangeMap::Remove(uint16_t first, uint16_t last) {
  // The value plays no part here, as the returned gap is ignored.
  if (first <= last) MakeRoomFor({first, last, 0});
}

void CCodeRangeMap::Clear() { *this = CCodeRangeMap(); }

void CCodeRangeMap::Sort() {
  if (m_searchable) return;
  std::ranges::stable_sort(m_ranges, {}, [](const CCodeRange& range) { return std::tuple(range.first, range.last); });
  CheckSearchable();
}

void CCodeRangeMap::SortByFirst() {
  if (m_searchable) return;
  std::ranges::stable_sort(m_ranges, {}, &CCodeRange::first);
  CheckSearchable();
}

void CCodeRangeMap::Normalize() {
  const std::vector<CCodeRange> ranges = std::move(m_ranges);
  Clear();
  for (const CCodeRange& range : ranges) {
    // Relies on the order by first key: of a record that begins at or before the end of the last
    // one kept, only the keys beyond that end survive.
    if (empty() || range.first > back().last) {
      AddRange(range.first, range.last, range.value);
      continue;
    }
    const CCodeRange earlier = back();
    if (earlier.Contains(range.first) && earlier.ValueAt(range.first) != range.value) {
      ZEB::TraceDebug(kComponent, "Conflicting mapping 0x%04X: 0x%04X vs 0x%04X", range.first, range.value,
                      earlier.ValueAt(range.first));
    }
    // After 10 to 20 from 100, a record 15 to 25 from 200 adds just 21 to 25 from 206.
    if (range.last > earlier.last) AddRange(earlier.last + 1, range.last, range.ValueAt(earlier.last + 1));
  }
}

bool CCodeRangeMap::IsSymbolRange() const {
  constexpr CCodeRange kSymbolCodes{0xF000, 0xF0FF, 0};
  // Also true of an empty map.
  return std::ranges::all_of(m_ranges, [&](const CCodeRange& range) {
    return kSymbolCodes.Contains(range.first) && kSymbolCodes.Contains(range.last);
  });
}

// Takes the keys of the range out of all records and reports where a new record belongs. The first
// key must not exceed the last, or the two searches could cross; the callers check this.
CCodeRangeMap::Gap CCodeRangeMap::MakeRoomFor(const CCodeRange& range) {
  auto from = m_ranges.begin();
  auto to = m_ranges.end();
  if (m_searchable) {
    if (empty() || back().last < range.first) return {size(), true};
    from = std::ranges::lower_bound(m_ranges, range.first, {}, &CCodeRange::last);
    to = std::ranges::upper_bound(m_ranges, range.last, {}, &CCodeRange::first);
  }

  bool agreed = true;
  std::vector<CCodeRange> remains;
  for (const CCodeRange& old : std::span(from, to)) {
    if (!Overlap(old, range)) {
      remains.push_back(old);
      continue;
    }
    // One comparison covers the whole overlap, as values rise with keys. It holds even if the old
    // record begins later, since ValueAt wraps to 16 bits: 20 to 30 from 200 gives 190 at key 10.
    agreed = agreed && old.ValueAt(range.first) == range.value;
    // Cutting 15 to 20 out of 10 to 30 from 100 leaves 10 to 14 from 100 and 21 to 30 from 111.
    if (old.first < range.first) remains.push_back({old.first, static_cast<uint16_t>(range.first - 1), old.value});
    if (old.last > range.last) {
      remains.push_back({static_cast<uint16_t>(range.last + 1), old.last, old.ValueAt(range.last + 1)});
    }
  }
  m_ranges.insert(m_ranges.erase(from, to), remains.begin(), remains.end());

  if (!m_searchable) return {size(), agreed};
  // Searched anew, because the erasing and inserting have invalidated the iterators and may have
  // moved the place.
  const auto next = std::ranges::upper_bound(m_ranges, range.last, {}, &CCodeRange::first);
  return {static_cast<size_t>(next - m_ranges.begin()), agreed};
}

void CCodeRangeMap::JoinWithNeighbours(size_t position) {
  const auto joinWithNext = [this](size_t index) {
    if (index + 1 >= size() || !m_ranges[index].IsContinuedBy(m_ranges[index + 1])) return;
    m_ranges[index].last = m_ranges[index + 1].last;
    m_ranges.erase(m_ranges.begin() + index + 1);
  };
  // The next record goes first: joining with the previous one would shift this record down and
  // leave the position pointing past it.
  joinWithNext(position);
  if (position > 0) joinWithNext(position - 1);
}

void CCodeRangeMap::CheckSearchable() {
  // Comparing neighbours is not enough: 30 to 10 followed by 20 to 25 would pass.
  const auto isReversed = [](const CCodeRange& range) { return range.first > range.last; };
  const auto reachesNext = [](const CCodeRange& range, const CCodeRange& next) { return range.last >= next.first; };
  m_searchable =
      std::ranges::none_of(m_ranges, isReversed) && std::ranges::adjacent_find(m_ranges, reachesNext) == m_ranges.end();
}

uint32_t CReverseRangeIndex::FindKey(CodeRanges ranges, uint16_t value) const {
  if (m_scannedRecords < kReverseScanBudget) {
    // Counts the full list even if the scan stops early. With 1000 ranges, 66 calls scan and the
    // next one builds the table.
    m_scannedRecords += ranges.size();
    for (const CCodeRange& range : ranges) {
      if (range.value <= value && value <= range.LastValue()) return range.first + (value - range.value);
    }
    return kNoCode;
  }
  if (m_keys.empty()) {
    m_keys.assign(UINT16_MAX + 1, kNoCode);
    for (const CCodeRange& range : ranges) {
      // The last value may pass 0xFFFF, where the table ends.
      const uint32_t lastValue = std::min<uint32_t>(range.LastValue(), UINT16_MAX);
      for (uint32_t next = range.value; next <= lastValue; ++next) {
        // Keeps the first range that yields a value, so that the table answers as the scan does.
        if (m_keys[next] == kNoCode) m_keys[next] = range.first + (next - range.value);
      }
    }
  }
  return m_keys[value];
}

void CReverseRangeIndex::Invalidate() {
  // An empty table marks it as not built, so FindKey starts over with scans.
  m_keys.clear();
  m_scannedRecords = 0;
}

}  // namespace PDF
