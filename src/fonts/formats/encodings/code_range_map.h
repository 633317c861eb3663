// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace PDF {

// What a lookup gives for a code, CID or Unicode value that is not mapped.
inline constexpr uint32_t kNoCode = 0xFFFFFFFF;

// Maps the keys from `first` to `last` to consecutive values from `value` on. In a notdef map all keys share the value.
struct CCodeRange {
  uint16_t first;
  uint16_t last;
  uint16_t value;

  uint32_t GetCount() const { return last - first + 1u; }
  bool Contains(uint32_t key) const { return first <= key && key <= last; }
  uint16_t ValueAt(uint32_t key) const { return static_cast<uint16_t>(value + (key - first)); }
  // May pass 0xFFFF.
  uint32_t LastValue() const { return value + (last - first); }
  bool IsContinuedBy(const CCodeRange& next) const { return next.first == last + 1 && next.value == LastValue() + 1; }
  bool operator==(const CCodeRange&) const = default;
};

using CodeRanges = std::span<const CCodeRange>;

// Maps the characters from `first` to `last`, beyond the Basic Multilingual Plane, to consecutive keys from `key` on.
struct CCodePointRange {
  char32_t first;
  char32_t last;
  uint16_t key;

  bool operator==(const CCodePointRange&) const = default;
};

// Both need ranges that are sorted and do not overlap.
const CCodeRange* FindRange(CodeRanges ranges, uint32_t key);
uint32_t BinarySearchRange(CodeRanges ranges, uint32_t key);

// Writes the value of each key into a table by key, as far as the table goes.
void ExpandRanges(CodeRanges ranges, std::span<char16_t> values);

// A list of code ranges. As long as it is sorted and free of overlaps, the operations that resolve overlaps keep it so.
class CCodeRangeMap {
 public:
  enum class TOverlaps {
    eKeep,
    eResolve,  // The new range wins.
  };

  CCodeRangeMap() = default;
  explicit CCodeRangeMap(std::vector<CCodeRange> ranges);

  // Adds a record of its own at the end.
  void Append(uint16_t first, uint16_t last, uint16_t value);
  // Like Append, but extends a record that the range continues. False if resolving changed the value of a key.
  // A range whose first key is above its last is ignored.
  bool AddRange(uint16_t first, uint16_t last, uint16_t value, TOverlaps overlaps = TOverlaps::eKeep);
  // Gives the keys a record of their own; resolving first takes them out of all other records.
  void Replace(uint16_t first, uint16_t last, uint16_t value, TOverlaps overlaps = TOverlaps::eResolve);
  void Remove(uint16_t first, uint16_t last);
  void Clear();

  // By first key, then by last.
  void Sort();
  // Records with the same first key keep their order.
  void SortByFirst();
  // For a sorted map: joins records that continue each other. Where records overlap, the earlier one wins.
  void Normalize();

  // Whether the records are sorted and free of overlaps, as lookups need them.
  bool IsSearchable() const { return m_searchable; }
  uint32_t Lookup(uint32_t key) const { return BinarySearchRange(m_ranges, key); }
  // Whether all keys lie in F000 to F0FF.
  bool IsSymbolRange() const;

  CodeRanges GetRanges() const { return m_ranges; }
  size_t size() const { return m_ranges.size(); }
  bool empty() const { return m_ranges.empty(); }
  const CCodeRange* data() const { return m_ranges.data(); }
  const CCodeRange* begin() const { return data(); }
  const CCodeRange* end() const { return data() + size(); }
  const CCodeRange& front() const { return m_ranges.front(); }
  const CCodeRange& back() const { return m_ranges.back(); }
  const CCodeRange& operator[](size_t index) const { return m_ranges[index]; }

 private:
  struct Gap {
    size_t position;  // Where a record for the freed keys belongs.
    bool agreed;      // Whether the keys had the values that the new range gives them.
  };

  Gap MakeRoomFor(const CCodeRange& range);
  void JoinWithNeighbours(size_t position);
  void CheckSearchable();

  std::vector<CCodeRange> m_ranges;
  bool m_searchable = true;
};

// Finds the key of a value in a list of ranges; the first range that yields the value wins. It scans the list for the
// first few questions and builds a table once that pays.
class CReverseRangeIndex {
 public:
  // `ranges` has to be the same list until Invalidate is called.
  uint32_t FindKey(CodeRanges ranges, uint16_t value) const;
  void Invalidate();

 private:
  mutable std::vector<uint32_t> m_keys;
  mutable size_t m_scannedRecords = 0;
};

}  // namespace PDF
