#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace PDF {

// Maps every code c from `first` to `last` to value + (c - first).
struct CCodeRange {
  constexpr uint32_t GetCount() const { return last - first + 1u; }
  constexpr uint16_t ValueAt(uint32_t code) const { return static_cast<uint16_t>(value + code - first); }
  constexpr bool IsContinuedBy(const CCodeRange& next) const {
    return next.first == last + 1 && next.value == value + GetCount();
  }
  bool operator==(const CCodeRange&) const = default;

  uint16_t first;
  uint16_t last;
  uint16_t value;
};

constexpr uint32_t kNotInRanges = 0xFFFFFFFF;

// The value of `key` in sorted ranges that do not overlap, or kNotInRanges.
uint32_t BinarySearchRange(std::span<const CCodeRange> ranges, uint32_t key);

// A list of code ranges: the common form of CMaps, ToUnicode maps and TrueType cmap subtables.
class CCodeRangeMap {
 public:
  enum class TOverlaps { eKeep, eResolve };

  CCodeRangeMap() = default;
  explicit CCodeRangeMap(std::vector<CCodeRange> ranges) : m_ranges(std::move(ranges)) {}

  void Append(uint16_t first, uint16_t last, uint16_t value) { m_ranges.push_back({first, last, value}); }
  // Appends, or extends the last range when the new one continues it. With eResolve, earlier ranges give up the codes
  // on which they disagree with it; false if one had to.
  bool AddRange(uint16_t first, uint16_t last, uint16_t value, TOverlaps overlaps = TOverlaps::eKeep);
  // Appends; with eResolve, earlier ranges first give up all the codes of the new one.
  void Replace(uint16_t first, uint16_t last, uint16_t value, TOverlaps overlaps = TOverlaps::eResolve);
  void Clear() { m_ranges = {}; }

  // By first code, then by last code.
  void Sort();
  // By first code; ranges that start together keep their order.
  void SortByFirst();
  // Joins the ranges of a sorted map that continue each other. Where they overlap, the earlier one wins.
  void Normalize();

  // Whether all codes lie in 0xF000 to 0xF0FF.
  bool IsSymbolRange() const;

  std::span<const CCodeRange> GetRanges() const { return m_ranges; }
  bool empty() const { return m_ranges.empty(); }
  size_t size() const { return m_ranges.size(); }
  auto begin() const { return m_ranges.begin(); }
  auto end() const { return m_ranges.end(); }
  const CCodeRange& operator[](size_t index) const { return m_ranges[index]; }

 private:
  std::vector<CCodeRange> m_ranges;
};

}  // namespace PDF
