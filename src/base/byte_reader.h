// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "base/checked_size.h"

namespace ZEB {

enum class TByteOrder { BigEndian, LittleEndian };

// Reads integers and runs of bytes from memory that it does not own. Going past the end gives zeros or nothing, moves
// to the end and marks the reader failed for good, so a parser may read a whole record and ask once.
class CByteReader {
 public:
  CByteReader() = default;
  explicit CByteReader(std::span<const uint8_t> data, TByteOrder order = TByteOrder::BigEndian)
      : m_data(data), m_order(order) {}

  bool HasFailed() const { return m_failed; }
  bool IsAtEnd() const { return m_position == m_data.size(); }
  size_t GetPosition() const { return m_position; }
  size_t GetSize() const { return m_data.size(); }
  size_t GetRemaining() const { return m_data.size() - m_position; }
  std::span<const uint8_t> GetData() const { return m_data; }
  std::span<const uint8_t> GetRest() const { return m_data.subspan(m_position); }

  TByteOrder GetByteOrder() const { return m_order; }
  void SetByteOrder(TByteOrder order) { m_order = order; }

  bool Seek(uint64_t position) {
    if (position > m_data.size()) return Fail();
    m_position = position;
    return true;
  }
  bool Skip(uint64_t count) { return count <= GetRemaining() ? Seek(m_position + count) : Fail(); }

  // All of them, or none.
  std::span<const uint8_t> ReadBytes(uint64_t count) {
    const size_t start = m_position;
    return Skip(count) ? m_data.subspan(start, count) : std::span<const uint8_t>();
  }
  std::string_view ReadText(uint64_t count) { return AsText(ReadBytes(count)); }

  // An unsigned integer of up to 8 bytes.
  uint64_t ReadUInt(size_t byteCount) {
    const std::span<const uint8_t> bytes = ReadBytes(byteCount);
    uint64_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      value = value << 8 | bytes[m_order == TByteOrder::BigEndian ? i : bytes.size() - 1 - i];
    }
    return value;
  }
  // The commonest read, without the loop of the others.
  uint8_t ReadUInt8() {
    if (m_position < m_data.size()) return m_data[m_position++];
    Fail();
    return 0;
  }
  uint16_t ReadUInt16() { return static_cast<uint16_t>(ReadUInt(2)); }
  uint32_t ReadUInt24() { return static_cast<uint32_t>(ReadUInt(3)); }
  uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadUInt(4)); }
  uint64_t ReadUInt64() { return ReadUInt(8); }
  int8_t ReadInt8() { return static_cast<int8_t>(ReadUInt8()); }
  int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  int64_t ReadInt64() { return static_cast<int64_t>(ReadUInt64()); }

  // The next byte without moving, or -1 at the end.
  int Peek() const { return IsAtEnd() ? -1 : m_data[m_position]; }

  // A reader of a stretch of the data, counted from the data's start; an empty, failed one when it lies outside.
  CByteReader Slice(uint64_t offset, uint64_t count) const {
    const bool inside = IsRangeWithin(offset, count, m_data.size());
    CByteReader slice(inside ? m_data.subspan(offset, count) : std::span<const uint8_t>(), m_order);
    slice.m_failed = !inside;
    return slice;
  }
  CByteReader Slice(uint64_t offset) const { return Slice(offset, m_data.size() - offset); }

 private:
  bool Fail() {
    m_position = m_data.size();
    m_failed = true;
    return false;
  }

  std::span<const uint8_t> m_data;
  size_t m_position = 0;
  TByteOrder m_order = TByteOrder::BigEndian;
  bool m_failed = false;
};

}  // namespace ZEB
