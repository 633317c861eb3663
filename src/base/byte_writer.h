// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/byte_reader.h"

namespace ZEB {

// Builds in memory what a CByteReader reads. A signed value is written through the unsigned form of its size.
class CByteWriter {
 public:
  explicit CByteWriter(TByteOrder order = TByteOrder::BigEndian) : m_order(order) {}

  size_t GetSize() const { return m_data.size(); }
  std::span<const uint8_t> GetData() const { return m_data; }
  std::vector<uint8_t> TakeData() { return std::exchange(m_data, {}); }
  // Makes room for this many bytes in all, so that writing up to them moves nothing.
  void Reserve(size_t size) { m_data.reserve(size); }

  // The low bytes of the value, at most 8. Appended one by one: growing the buffer for each is dearer than a byte.
  void WriteUInt(uint64_t value, size_t byteCount) {
    for (size_t i = 0; i < byteCount; ++i) {
      const size_t shift = 8 * (m_order == TByteOrder::BigEndian ? byteCount - 1 - i : i);
      m_data.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  void WriteUInt8(uint8_t value) { m_data.push_back(value); }
  void WriteUInt16(uint16_t value) { WriteUInt(value, 2); }
  void WriteUInt24(uint32_t value) { WriteUInt(value, 3); }
  void WriteUInt32(uint32_t value) { WriteUInt(value, 4); }
  void WriteUInt64(uint64_t value) { WriteUInt(value, 8); }

  void WriteBytes(std::span<const uint8_t> bytes);
  void WriteText(std::string_view text) { WriteBytes(AsBytes(text)); }
  void WriteZeros(size_t count) { m_data.resize(m_data.size() + count); }
  // Pads with zeros to a multiple of the alignment.
  void AlignTo(size_t alignment) { WriteZeros((alignment - m_data.size() % alignment) % alignment); }

  // Replace what has been written at a position: lengths and offsets that are known only later.
  void PatchUInt(size_t position, uint64_t value, size_t byteCount) {
    for (size_t i = 0; i < byteCount; ++i, value >>= 8) {
      m_data.at(position + (m_order == TByteOrder::BigEndian ? byteCount - 1 - i : i)) = static_cast<uint8_t>(value);
    }
  }
  void PatchUInt16(size_t position, uint16_t value) { PatchUInt(position, value, 2); }
  void PatchUInt32(size_t position, uint32_t value) { PatchUInt(position, value, 4); }

 private:
  std::vector<uint8_t> m_data;
  TByteOrder m_order;
};

}  // namespace ZEB
