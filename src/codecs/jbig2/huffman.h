// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/bit_reader.h"
#include "base/byte_reader.h"

// The Huffman codes of T.88, Annex B.
namespace JBIG2 {

// The canonical prefix code with the given lengths (B.3). An entry of length 0 has no code.
class CPrefixCode {
 public:
  explicit CPrefixCode(std::span<const uint8_t> lengths);

  // The index of the entry whose code comes next.
  uint32_t Decode(ZEB::CBitReader& reader) const;

 private:
  static constexpr size_t kMaxLength = 32;

  std::array<uint32_t, kMaxLength + 1> m_countByLength{};
  std::vector<uint32_t> m_entriesByCode;
};

// Codes integers as a prefix that selects a range, followed by the offset within it.
class CHuffmanTable {
 public:
  struct CRange {
    uint8_t prefixLength;
    uint8_t offsetLength;
  };
  struct CDescription {
    int64_t lowest;
    std::vector<CRange> ranges;  // Adjacent, from `lowest` upwards.
    uint8_t belowPrefixLength = 0;
    uint8_t abovePrefixLength = 0;
    uint8_t outOfBandPrefixLength = 0;
  };

  explicit CHuffmanTable(const CDescription& description);

  // Table B.1 to B.15.
  static const CHuffmanTable& GetStandard(int number);
  // The table of a code table segment (B.2).
  static CHuffmanTable Read(ZEB::CByteReader& segment);

  // No value stands for "out of band".
  std::optional<int64_t> Decode(ZEB::CBitReader& reader) const;

 private:
  struct CLine {
    int64_t base;
    uint8_t offsetLength;
    int8_t direction;  // 0 for the out-of-band line.
  };

  std::vector<CLine> m_lines;
  CPrefixCode m_code;
};

}  // namespace JBIG2
