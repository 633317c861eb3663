// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ZEB {

// Builds in memory what a CBitReader reads.
class CBitWriter {
 public:
  // The low bits of the value, at most 32.
  void WriteBits(uint32_t value, unsigned count) {
    m_pending = m_pending << count | (value & ((uint64_t{1} << count) - 1));
    for (m_pendingBits += count; m_pendingBits >= 8;) {
      m_pendingBits -= 8;
      m_data.push_back(static_cast<uint8_t>(m_pending >> m_pendingBits));
    }
  }
  void WriteBit(bool bit) { WriteBits(bit, 1); }
  // Completes the last byte with zeros.
  void AlignToByte() { WriteBits(0, (8 - m_pendingBits) % 8); }

  uint64_t GetBitCount() const { return m_data.size() * 8 + m_pendingBits; }

  // The complete bytes. A streaming encoder passes them on and clears them; the bits of an open byte stay.
  std::span<const uint8_t> GetData() const { return m_data; }
  void ClearData() { m_data.clear(); }

  // Everything, the last byte completed with zeros.
  std::vector<uint8_t> TakeData() {
    AlignToByte();
    return std::exchange(m_data, {});
  }

 private:
  std::vector<uint8_t> m_data;
  uint64_t m_pending = 0;
  unsigned m_pendingBits = 0;
};

}  // namespace ZEB
