// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace ZEB {

// Reads bit fields, most significant bit first, from memory that it does not own. Bits past the end are zeros, and
// consuming one marks the reader failed for good.
class CBitReader {
 public:
  static constexpr unsigned kMaxFieldBits = 57;

  CBitReader() = default;
  explicit CBitReader(std::span<const uint8_t> data) : m_data(data) {}

  bool HasFailed() const { return m_failed; }
  bool IsAtEnd() const { return GetRemainingBits() == 0; }
  uint64_t GetBitPosition() const { return m_position; }
  uint64_t GetRemainingBits() const { return m_data.size() * 8 - m_position; }
  // The bytes of which at least one bit has been consumed.
  size_t GetBytesConsumed() const { return (m_position + 7) / 8; }

  // A field of up to kMaxFieldBits bits, without moving.
  uint64_t PeekWideBits(unsigned count) const {
    return count == 0 ? 0 : LoadWindow() << m_position % 8 >> (64 - count);
  }
  // Fields of up to 32 bits.
  uint32_t PeekBits(unsigned count) const { return static_cast<uint32_t>(PeekWideBits(count)); }
  uint32_t ReadBits(unsigned count) {
    const uint32_t value = PeekBits(count);
    SkipBits(count);
    return value;
  }
  bool ReadBit() { return ReadBits(1) != 0; }

  void SkipBits(uint64_t count) {
    m_failed |= count > GetRemainingBits();
    m_position += std::min(count, GetRemainingBits());
  }
  void SeekBit(uint64_t position) {
    m_position = 0;
    SkipBits(position);
  }
  void AlignToByte() { m_position = GetBytesConsumed() * 8; }

 private:
  // The eight bytes from the current one on, as a big-endian number.
  uint64_t LoadWindow() const {
    const std::span<const uint8_t> rest = m_data.subspan(m_position / 8);
    uint64_t window = 0;
    if (rest.size() >= sizeof window) [[likely]] {
      std::memcpy(&window, rest.data(), sizeof window);
      return std::endian::native == std::endian::big ? window : __builtin_bswap64(window);
    }
    for (size_t i = 0; i < rest.size(); ++i) window |= uint64_t{rest[i]} << (56 - 8 * i);
    return window;
  }

  std::span<const uint8_t> m_data;
  uint64_t m_position = 0;
  bool m_failed = false;
};

}  // namespace ZEB
