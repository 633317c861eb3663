// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/field_decoder.h"

#include <algorithm>
#include <bit>

namespace JBIG2 {

// Reads integer fields, symbol identifiers and refinement bitmaps from arithmetic or Huffman data
// behind one interface. Each read moves a shared position, and arithmetic reads also adapt their
// contexts, so fields must be read in the order in which they were coded. For Huffman data,
// ReadSymbolIdCode has to run before ReadSymbolId wherever identifiers have their own prefix code.
// CountIndexBits gives 3 bits for 5 things and 0 for a single one.
uint32_t CountIndexBits(uint64_t count) { return count == 0 ? 0 : static_cast<uint32_t>(std::bit_width(count - 1)); }

int64_t IFieldDecoder::Read(TField field) {
  const std::optional<int64_t> value = ReadOrEnd(field);
  // For fields where a list cannot end: the end mark becomes an error.
  Require(value.has_value(), "A value is out of band");
  return *value;
}

CArithmeticFieldDecoder::CArithmeticFieldDecoder(std::span<const uint8_t> data, uint32_t symbolIdBits, CBudget& budget)
    : m_decoder(data) {
  // The table doubles with each identifier bit, so it is paid for before it is allocated.
  budget.SpendItems(uint64_t{1} << symbolIdBits);
  m_symbolIdContexts.resize(size_t{1} << symbolIdBits);
}

std::optional<int64_t> CArithmeticFieldDecoder::ReadOrEnd(TField field) {
  struct CRange {
    int bits;
    int64_t base;
  };
  constexpr CRange kRanges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};  // Table A.1.

  uint32_t history = 1;
  const auto readBit = [&, &contexts = m_contexts[field]] {
    const uint32_t bit = m_decoder.Decode(contexts[history]);
    // The leading 1 gives prefixes of different lengths their own contexts. From 256 on, only the
    // last eight bits are kept below a fixed top bit, so the index stays within 511.
    history = history < 256 ? history << 1 | bit : ((history << 1 | bit) & 511) | 256;
    return bit;
  };

  const bool isNegative = readBit();
  // Each 1 moves on to the next range, and the last needs no closing 0. After the sign, the bits
  // 1, 0 and 0101 choose the second range and give 5 + 4 = 9.
  size_t range = 0;
  while (range + 1 < std::size(kRanges) && readBit()) ++range;
  int64_t value = 0;
  for (int i = 0; i < kRanges[range].bits; ++i) value = value << 1 | readBit();
  value += kRanges[range].base;

  // Minus zero is no number, so it serves as the end mark.
  if (isNegative && value == 0) return std::nullopt;
  return isNegative ? -value : value;
}

uint32_t CArithmeticFieldDecoder::ReadSymbolId() {
  // With four contexts, the bits 1 and 0 take history from 1 to 3 to 6, and 6 - 4 gives symbol 2.
  size_t history = 1;
  while (history < m_symbolIdContexts.size()) history = history << 1 | m_decoder.Decode(m_symbolIdContexts[history]);
  return static_cast<uint32_t>(history - m_symbolIdContexts.size());
}

void CArithmeticFieldDecoder::ReadRefinement(CBitmap& bitmap, const CReference& reference,
                                             const CRefinementTemplate& neighbours, TContexts& contexts) {
  // Continues in the same coded stream as the fields around it.
  DecodeRefinementRegion(bitmap, reference, neighbours, m_decoder, contexts);
}

// A plain identifier takes at least one bit, even if there is just one symbol.
CHuffmanFieldDecoder::CHuffmanFieldDecoder(std::span<const uint8_t> data, const CPerField<const CHuffmanTable*>& tables,
                                           uint32_t symbolIdBits)
    : m_data(data), m_reader(data), m_tables(tables), m_symbolIdBits(std::max(symbolIdBits, 1u)) {}

uint32_t CHuffmanFieldDecoder::ReadSymbolId() {
  return m_symbolIdCode ? m_symbolIdCode->Decode(m_reader) : m_reader.ReadBits(m_symbolIdBits);
}

void CHuffmanFieldDecoder::ReadRefinement(CBitmap& bitmap, const CReference& reference,
                                          const CRefinementTemplate& neighbours, TContexts& contexts) {
  // The size field comes first. ReadBytes then moves the reader past the whole block, however much
  // of it the decoder uses.
  CArithmeticDecoder decoder(ReadBytes(Read(TField::RefinedSize)));
  DecodeRefinementRegion(bitmap, reference, neighbours, decoder, contexts);
}

void CHuffmanFieldDecoder::ReadSymbolIdCode(size_t symbolCount) {
  // Table 29: codes up to 31 are lengths, the three others are runs.
  struct CRun {
    bool repeatsLast;
    unsigned bits;
    size_t shortest;
  };
  constexpr uint32_t kFirstRunCode = 32;
  constexpr CRun kRuns[] = {{true, 2, 3}, {false, 3, 3}, {false, 7, 11}};

  std::array<uint8_t, kFirstRunCode + std::size(kRuns)> codeLengths;
  for (uint8_t& length : codeLengths) length = static_cast<uint8_t>(m_reader.ReadBits(4));
  const CPrefixCode lengthCode(codeLengths);

  std::vector<uint8_t> lengths;
  while (lengths.size() < symbolCount) {
    const uint32_t code = lengthCode.Decode(m_reader);
    if (code < kFirstRunCode) {
      lengths.push_back(static_cast<uint8_t>(code));
      continue;
    }
    const CRun& run = kRuns[code - kFirstRunCode];
    Require(!run.repeatsLast || !lengths.empty(), "The symbol codes begin with a repetition");
    const uint8_t length = run.repeatsLast ? lengths.back() : 0;
    // Code 33 followed by the bits 101 adds 3 + 5 = 8 zeros.
    lengths.insert(lengths.end(), run.shortest + m_reader.ReadBits(run.bits), length);
  }
  // The last run may overshoot the symbol count, and the excess is cut off.
  lengths.resize(symbolCount);
  m_symbolIdCode.emplace(lengths);
  m_reader.AlignToByte();
}

std::span<const uint8_t> CHuffmanFieldDecoder::ReadBytes(int64_t count) {
  const size_t start = m_reader.GetBytesConsumed();
  // Must come before the seek and the subspan, as subspan does not check its range.
  Require(ZEB::IsRangeWithin(start, count, m_data.size()), "Huffman-coded data ends too early");
  m_reader.SeekBit((start + count) * 8);
  return m_data.subspan(start, count);
}

}  // namespace JBIG2
