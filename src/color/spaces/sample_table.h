// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "color/cms/cms.h"

namespace DOC {

// What a conversion of one-component samples gives for each of their 256 values, worked out once.
class CSampleTable {
 public:
  static constexpr size_t kEntries = 256;

  // Unless that has been tried, calls `bool convert(samples, results, count)` for all values. False if it failed.
  template <class TConvert>
  bool Fill(size_t entrySize, TConvert convert) {
    if (m_entrySize == 0) {
      std::array<uint8_t, kEntries> samples;
      std::iota(samples.begin(), samples.end(), 0);
      std::vector<uint8_t> results(kEntries * entrySize);
      if (convert(std::span<const uint8_t>(samples), std::span(results), kEntries)) m_results = std::move(results);
      m_entrySize = entrySize;
    }
    return !m_results.empty();
  }

  std::span<const uint8_t> operator[](uint8_t sample) const { return {&m_results[sample * m_entrySize], m_entrySize}; }

  // `output` has room for an entry for each sample.
  void Map(std::span<const uint8_t> samples, std::span<uint8_t> output) const {
    uint8_t* target = output.data();
    for (const uint8_t sample : samples) {
      for (const uint8_t byte : (*this)[sample]) *target++ = byte;
    }
  }

 private:
  size_t m_entrySize = 0;
  std::vector<uint8_t> m_results;
};

// A table for each format that samples are converted to.
class CSampleTables {
 public:
  CSampleTable& operator[](TColorFormat format) { return m_tables[static_cast<size_t>(format)]; }

 private:
  std::array<CSampleTable, static_cast<size_t>(TColorFormat::eProfile)> m_tables;
};

}  // namespace DOC
