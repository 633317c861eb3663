// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ZEB {

// A growable sequence of bits, the first being the top bit of the first byte. Bits beyond the end read as 0 and
// cannot be set.
class CBitArray {
 public:
  explicit CBitArray(size_t bitLength = 0) { Resize(bitLength); }
  explicit CBitArray(std::span<const uint8_t> bytes)
      : m_bytes(bytes.begin(), bytes.end()), m_bitLength(bytes.size() * 8) {}

  size_t GetBitLength() const { return m_bitLength; }
  std::span<const uint8_t> GetBytes() const { return m_bytes; }
  // New bits are 0.
  void Resize(size_t bitLength);

  bool GetBit(size_t position) const { return position < m_bitLength && (m_bytes[position / 8] & MaskOf(position)); }
  void SetBit(size_t position, bool value);

  // Big-endian fields: up to 57 bits are read, up to 32 written.
  uint64_t GetBits(size_t position, unsigned count) const;
  void SetBits(size_t position, unsigned count, uint32_t value);

  // One character of RFC 4648 for each whole group of five bits, without padding.
  std::u16string ToBase32() const;

 private:
  static uint8_t MaskOf(size_t position) { return 0x80 >> position % 8; }

  std::vector<uint8_t> m_bytes;
  size_t m_bitLength = 0;
};

}  // namespace ZEB
