// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/byte_reader.h"
#include "streams/filter.h"

namespace ZEB {

// Collects bytes and writes them to another stream in blocks, the last one when it is released. Once a flush has
// failed, every later one fails: a writer may ignore the single results and check FlushBuffer at the end.
class CBufferedOutputStream : public CFilter {
 public:
  explicit CBufferedOutputStream(CStreamPtr target, TByteOrder byteOrder = TByteOrder::LittleEndian);
  ~CBufferedOutputStream() override;

  bool PutChar(uint8_t byte) {
    if (m_cursor == m_capacity && !FlushBuffer()) return false;
    m_buffer[m_cursor++] = byte;
    return true;
  }
  bool WriteString(std::string_view text);
  bool WriteUInt16(uint16_t value) { return WriteInteger(value, sizeof value); }
  bool WriteUInt32(uint32_t value) { return WriteInteger(value, sizeof value); }
  bool WriteUInt64(uint64_t value) { return WriteInteger(value, sizeof value); }

  // Direct access for encoders: fill the start of GetRoom, Advance over it, FlushBuffer when no room is left.
  std::span<uint8_t> GetRoom() { return {m_buffer.get() + m_cursor, m_capacity - m_cursor}; }
  void Advance(size_t count) { m_cursor += count; }
  // A subclass that overrides this calls it in its own destructor too.
  virtual bool FlushBuffer();

  TByteOrder GetByteOrder() const { return m_byteOrder; }
  void SetByteOrder(TByteOrder byteOrder) { m_byteOrder = byteOrder; }

  bool IsValid() const override { return m_capacity != 0; }
  int64_t GetLength() const override;
  bool Reset() override;
  bool Skip(int64_t count) override;
  int64_t Tell() const override { return GetBufferStart() + static_cast<int64_t>(m_cursor); }
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t>) override { return RefuseRead(); }
  size_t Write(std::span<const uint8_t> data) override;
  bool HasWriteFailed() const override { return m_writeFailed || CFilter::HasWriteFailed(); }
  bool IsFile() const override { return m_stream && m_stream->IsFile(); }
  std::u16string_view GetFileName() const override;

 protected:
  // The bytes that the next flush writes.
  std::span<uint8_t> GetPending() { return {m_buffer.get(), GetExtent()}; }

 private:
  size_t GetExtent() const { return m_extent > m_cursor ? m_extent : m_cursor; }
  int64_t GetBufferStart() const;
  bool WriteInteger(uint64_t value, size_t size);

  // m_position is the target offset of the buffer, unknown until the first flush.
  std::unique_ptr<uint8_t[]> m_buffer;
  size_t m_capacity = 0;
  size_t m_cursor = 0;
  size_t m_extent = 0;  // How far the cursor had come before a Seek moved it back.
  TByteOrder m_byteOrder;
  bool m_writeFailed = false;
};

}  // namespace ZEB
