// SPDX-License-Identifier: Apache-2.0
#include "base/bit_array.h"

#include <string_view>

#include "base/bit_reader.h"

namespace ZEB {

// The bits beyond the length are always 0.
void CBitArray::Resize(size_t bitLength) {
  const size_t bitsInLastByte = bitLength % 8;
  m_bytes.resize(bitLength / 8 + (bitsInLastByte != 0));
  // For 10 bits, two bytes are kept and the mask leaves the top two bits of the second. Without
  // it, growing again would bring old bits back.
  if (bitsInLastByte != 0) m_bytes.back() &= 0xFF << (8 - bitsInLastByte);
  m_bitLength = bitLength;
}

void CBitArray::SetBit(size_t position, bool value) {
  if (position >= m_bitLength) return;
  uint8_t& byte = m_bytes[position / 8];
  byte = value ? byte | MaskOf(position) : byte & ~MaskOf(position);
}

uint64_t CBitArray::GetBits(size_t position, unsigned count) const {
  CBitReader reader(m_bytes);
  // A position past the end stops there, and the peek then gives zeros.
  reader.SeekBit(position);
  return reader.PeekWideBits(count);
}

void CBitArray::SetBits(size_t position, unsigned count, uint32_t value) {
  // Runs from the last position back, since the lowest bit of the value belongs there.
  for (unsigned i = count; i-- > 0; value >>= 1) SetBit(position + i, value & 1);
}

std::u16string CBitArray::ToBase32() const {
  constexpr std::u16string_view kAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  constexpr unsigned kGroupBits = 5;
  std::u16string text;
  // Leftover bits are dropped: 16 bits give three characters.
  for (size_t position = 0; position + kGroupBits <= m_bitLength; position += kGroupBits) {
    text += kAlphabet[GetBits(position, kGroupBits)];
  }
  return text;
}

}  // namespace ZEB
