// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace FAX {

// Which bit of each byte comes first.
enum class BitOrder { HighFirst, LowFirst };

// A code word, right-aligned.
struct SCode {
  uint16_t bits;
  uint8_t length;
};

// Reads code words with look-ahead. Beyond the end of the data it sees zeros.
class CBitReader {
 public:
  // Gives the next piece of the data, valid until the next call; an empty one at the end.
  using Supplier = std::function<std::span<const uint8_t>()>;

  explicit CBitReader(std::span<const uint8_t> data) : m_piece(data) {}
  CBitReader(Supplier supplier, BitOrder order);

  // Counts are 1 to 32.
  bool Has(int count) { return m_count >= count || Refill() >= count; }
  uint32_t Peek(int count) {
    Has(count);
    return static_cast<uint32_t>(m_bits >> (kCapacity - count));
  }
  bool IsAt(SCode code) { return Peek(code.length) == code.bits; }
  // Drops bits that Has or Peek has seen.
  void Drop(int count) {
    m_bits <<= count;
    m_count = m_count > count ? m_count - count : 0;
  }
  bool ReadBit();
  // The bits of the current byte that have not been dropped.
  int GetBitsLeftInByte() const { return m_count % 8; }
  void AlignToByte() { Drop(GetBitsLeftInByte()); }

  // The bytes of which at least one bit has been dropped.
  size_t GetConsumedSize() const { return m_loadedSize - static_cast<size_t>(m_count / 8); }

 private:
  static constexpr int kCapacity = 64;

  int Refill();

  Supplier m_supplier;
  BitOrder m_order = BitOrder::HighFirst;
  std::span<const uint8_t> m_piece;
  size_t m_loadedSize = 0;
  uint64_t m_bits = 0;  // Left-aligned.
  int m_count = 0;
};

// Packs code words into bytes.
class CBitWriter {
 public:
  explicit CBitWriter(BitOrder order = BitOrder::HighFirst) : m_order(order) {}

  void Write(SCode code);
  // Writes zeros until `offset` bits of a byte are used.
  void PadTo(int offset = 0);

  // The complete bytes; the owner may take them out at any time.
  std::vector<uint8_t>& GetBytes() { return m_bytes; }

 private:
  BitOrder m_order;
  std::vector<uint8_t> m_bytes;
  uint32_t m_bits = 0;  // Right-aligned.
  int m_count = 0;
};

}  // namespace FAX
