// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace PDF {

// A selection of pages, such as "1-3, 7, last" or "odd, not_first".
class CPageSet {
 public:
  // Adds to the selection. False at the first malformed item; those before it stay.
  bool Parse(std::u16string_view text);
  void AddRange(uint32_t first, uint32_t last) { m_ranges.push_back({first, last}); }

  bool IsEmpty() const { return m_ranges.empty() && m_flags == 0; }
  // Pages count from 1.
  bool Contains(uint32_t page, uint32_t pageCount) const;

 private:
  struct Range {
    uint32_t first;
    uint32_t last;
  };

  bool ParseItem(std::u16string_view item);
  void ParseKeywords(std::u16string_view item);

  std::vector<Range> m_ranges;
  uint32_t m_flags = 0;
};

}  // namespace PDF
