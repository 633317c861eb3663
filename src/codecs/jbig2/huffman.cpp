// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/huffman.h"

#include <algorithm>

#include "codecs/jbig2/budget.h"
#include "codecs/jbig2/segment.h"

namespace JBIG2 {
namespace {

// The widest offset a line may have. The two open-ended lines use it in full, and Read refuses
// more, which also keeps the 64-bit shifts of `base` in range.
constexpr uint8_t kMaxOffsetLength = 32;

// The order must be that of the lines in the constructor of CHuffmanTable (ranges, below, above,
// out of band), because the index that CPrefixCode returns selects a line there.
std::vector<uint8_t> ListPrefixLengths(const CHuffmanTable::CDescription& description) {
  std::vector<uint8_t> lengths;
  for (const auto& range : description.ranges) lengths.push_back(range.prefixLength);
  for (uint8_t length :
       {description.belowPrefixLength, description.abovePrefixLength, description.outOfBandPrefixLength}) {
    lengths.push_back(length);
  }
  return lengths;
}

// Each entry gives the lowest value, the ranges as prefix and offset lengths, then the prefix
// lengths for below, above and out of band; those left out are 0 and have no code. The first table
// covers 0 to 15, 16 to 271 and 272 to 65807, and its line above starts at 65808.
std::vector<CHuffmanTable> CreateStandardTables() {
  // clang-format off
  const CHuffmanTable::CDescription descriptions[] = {
      {0, {{1, 4}, {2, 8}, {3, 16}}, 0, 3},
      {0, {{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, 0, 6, 6},
      {-256, {{8, 8}, {1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, 8, 7, 6},
      {1, {{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, 0, 5},
      {-255, {{7, 8}, {1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, 7, 6},
      {-2048, {{5, 10}, {4, 9}, {4, 8}, {4, 7}, {5, 6}, {5, 5}, {4, 5}, {2, 7}, {3, 7}, {3, 8}, {4, 9}, {4, 10}}, 6, 6},
      {-1024, {{4, 9}, {3, 8}, {4, 7}, {5, 6}, {5, 5}, {4, 5}, {4, 5}, {5, 5}, {5, 6}, {4, 7}, {3, 8}, {3, 9},
               {3, 10}}, 5, 5},
      {-15, {{9, 3}, {8, 1}, {8, 1}, {9, 0}, {7, 0}, {4, 0}, {2, 1}, {5, 0}, {6, 0}, {3, 4}, {6, 1}, {4, 4}, {4, 5},
             {5, 6}, {5, 7}, {6, 7}, {7, 8}, {6, 10}}, 9, 9, 2},
      {-31, {{8, 4}, {9, 2}, {8, 2}, {9, 1}, {7, 1}, {4, 1}, {3, 1}, {3, 1}, {5, 1}, {6, 1}, {3, 5}, {6, 2}, {4, 5},
             {4, 6}, {5, 7}, {5, 8}, {6, 8}, {7, 9}, {6, 11}}, 9, 9, 2},
      {-21, {{7, 4}, {8, 0}, {7, 0}, {5, 0}, {2, 2}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {2, 6}, {5, 5}, {6, 5}, {6, 6},
             {6, 7}, {6, 8}, {6, 9}, {6, 10}, {7, 11}}, 8, 8, 2},
      {1, {{1, 0}, {2, 1}, {4, 0}, {4, 1}, {5, 1}, {5, 2}, {6, 2}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}}, 0, 7},
      {1, {{1, 0}, {2, 0}, {3, 1}, {5, 0}, {5, 1}, {6, 1}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {8, 5}}, 0, 8},
      {1, {{1, 0}, {3, 0}, {4, 0}, {5, 0}, {4, 1}, {3, 3}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {7, 6}}, 0, 7},
      {-2, {{3, 0}, {3, 0}, {1, 0}, {3, 0}, {3, 0}}},
      {-24, {{7, 4}, {6, 2}, {5, 1}, {4, 0}, {3, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 2}, {7, 4}}, 7, 7},
  };
  // clang-format on
  return {std::begin(descriptions), std::end(descriptions)};
}

}  // namespace

CPrefixCode::CPrefixCode(std::span<const uint8_t> lengths) {
  for (uint32_t entry = 0; entry < lengths.size(); ++entry) {
    if (lengths[entry] == 0) continue;
    Require(lengths[entry] <= kMaxLength, "A Huffman code is too long");
    ++m_countByLength[lengths[entry]];
    m_entriesByCode.push_back(entry);
  }
  // Canonical codes are given out by length and, within a length, by index. The sort has to be
  // stable to keep the second order.
  std::ranges::stable_sort(m_entriesByCode, {}, [&](uint32_t entry) { return lengths[entry]; });
}

uint32_t CPrefixCode::Decode(ZEB::CBitReader& reader) const {
  // CHuffmanTable::Decode reads its offsets without a check of its own, so a reader that failed
  // there is caught here at the next code.
  Require(!reader.HasFailed(), "Huffman-coded data ends too early");
  const uint64_t bits = reader.PeekBits(kMaxLength);
  uint64_t firstCode = 0;
  size_t firstIndex = 0;
  for (size_t length = 1; length <= kMaxLength; ++length) {
    const uint32_t count = m_countByLength[length];
    // The rank of these leading bits among the codes of this length. In the first standard table
    // the bits 110 give 1 - 0 = 1 at length 1 (one code), 3 - 2 = 1 at length 2 (one code) and 6 -
    // 6 = 0 at length 3 (two codes), which selects entry 2. The difference cannot go below zero:
    // bits past the codes of one length are still not before the first code of the next.
    const uint64_t rank = (bits >> (kMaxLength - length)) - firstCode;
    if (rank < count) {
      reader.SkipBits(length);
      return m_entriesByCode[firstIndex + rank];
    }
    firstIndex += count;
    // The next length starts after the codes used up here, with one more bit.
    firstCode = (firstCode + count) * 2;
  }
  throw CBadData("A Huffman code is not in its table");
}

CHuffmanTable::CHuffmanTable(const CDescription& description) : m_code(ListPrefixLengths(description)) {
  int64_t base = description.lowest;
  for (const CRange& range : description.ranges) {
    m_lines.push_back({base, range.offsetLength, 1});
    base += int64_t{1} << range.offsetLength;
  }
  // This line counts downwards: with a lowest value of -256 its base is -257, and an offset of 3
  // gives -260.
  m_lines.push_back({description.lowest - 1, kMaxOffsetLength, -1});
  m_lines.push_back({base, kMaxOffsetLength, 1});
  // Its direction of 0 marks it as out of band. The line is there even if it has no code, so that
  // the indices agree with the prefix lengths.
  m_lines.push_back({});
}

// The tables are built together at the first call. Numbers other than 1 to 15 make `at` throw.
const CHuffmanTable& CHuffmanTable::GetStandard(int number) {
  static const std::vector<CHuffmanTable> tables = CreateStandardTables();
  return tables.at(number - 1);
}

CHuffmanTable CHuffmanTable::Read(ZEB::CByteReader& segment) {
  CFlagReader flags(segment.ReadUInt8());
  const bool hasOutOfBand = flags.Next();
  const uint32_t prefixBits = flags.Next(3) + 1;
  const uint32_t offsetBits = flags.Next(3) + 1;
  CDescription description{segment.ReadInt32()};
  const int64_t high = segment.ReadInt32();

  ZEB::CBitReader reader(segment.GetRest());
  const auto read = [&](uint32_t bits) { return static_cast<uint8_t>(reader.ReadBits(bits)); };
  for (int64_t base = description.lowest; base < high;) {
    const CRange range{read(prefixBits), read(offsetBits)};
    // Checked for each range before it is used: the loop must not run on through billions of
    // values once the data has ended, and a longer offset would overflow the shift.
    Require(!reader.HasFailed() && range.offsetLength <= kMaxOffsetLength, "A code table is damaged");
    description.ranges.push_back(range);
    base += int64_t{1} << range.offsetLength;
  }
  description.belowPrefixLength = read(prefixBits);
  description.abovePrefixLength = read(prefixBits);
  if (hasOutOfBand) description.outOfBandPrefixLength = read(prefixBits);
  return CHuffmanTable(description);
}

std::optional<int64_t> CHuffmanTable::Decode(ZEB::CBitReader& reader) const {
  const CLine& line = m_lines[m_code.Decode(reader)];
  if (line.direction == 0) return std::nullopt;
  return line.base + line.direction * int64_t{reader.ReadBits(line.offsetLength)};
}

}  // namespace JBIG2
