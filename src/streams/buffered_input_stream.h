// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/byte_reader.h"
#include "streams/filter.h"

namespace ZEB {

class CMemoryStream;

// Reads another stream in blocks and hands the bytes out cheaply. A seekable source is positioned before every
// refill, so several readers can share it; reading starts at its position 0.
class CBufferedInputStream : public CFilter {
 public:
  static constexpr int kEndOfData = -1;

  // `bufferSize` applies when the source has no block size of its own.
  explicit CBufferedInputStream(CStreamPtr source, TByteOrder byteOrder = TByteOrder::LittleEndian,
                                size_t bufferSize = kDefaultBlockSize);

  // The next byte, or kEndOfData.
  int GetChar() { return m_cursor != m_end || FillBuffer() ? *m_cursor++ : kEndOfData; }
  int PeekChar() { return m_cursor != m_end || FillBuffer() ? *m_cursor : kEndOfData; }
  // -1 at the end of the data.
  int ReadUInt16();
  // All bits set at the end of the data; IsAtEnd tells that from the value.
  uint32_t ReadUInt32();
  // Consumes a line with its LF, CR or CR LF. Keeps what fits, zero-terminated, and returns its length.
  size_t ReadLine(std::span<char> line);

  // Direct access for scanners: look at GetAvailable, Advance over what was used, FillBuffer when nothing is left.
  std::span<const uint8_t> GetAvailable() const { return {m_cursor, m_end}; }
  void Advance(size_t count) { m_cursor += count; }
  // Drops the buffered bytes and loads those that follow them. False at the end of the data.
  virtual bool FillBuffer();
  // The unread bytes, after a refill if there were none: empty only at the end of the data.
  std::span<const uint8_t> Peek() {
    if (m_cursor == m_end) FillBuffer();
    return GetAvailable();
  }

  // Whether the last refill found nothing.
  bool IsAtEnd() const { return m_atEnd; }
  // Whether it found nothing because the source failed.
  bool HasReadFailed() const { return m_atEnd && m_readFailed; }
  TByteOrder GetByteOrder() const { return m_byteOrder; }
  void SetByteOrder(TByteOrder byteOrder) { m_byteOrder = byteOrder; }

  bool IsValid() const override { return m_capacity != 0; }
  bool Reset() override;
  // kToEnd succeeds without moving; Seek(kToEnd) moves.
  bool Skip(int64_t count) override;
  int64_t Tell() const final { return m_position + (m_cursor - m_begin); }
  // A position beyond the end of a source of known length lands at that end.
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override;
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return RefuseWrite(); }
  bool IsFile() const override { return m_stream && m_stream->IsFile(); }
  std::u16string_view GetFileName() const override;

 protected:
  // m_position is the source offset of m_begin.
  const uint8_t* m_begin = nullptr;
  const uint8_t* m_cursor = nullptr;
  const uint8_t* m_end = nullptr;
  bool m_atEnd = false;

 private:
  int64_t GetBufferEnd() const { return m_position + (m_end - m_begin); }
  void DiscardBuffer(int64_t position);
  bool StopAtEnd(bool failed);
  bool SeekToEnd();
  bool SeekInSource(int64_t position);
  bool FillUpTo(int64_t position);

  std::unique_ptr<uint8_t[]> m_buffer;
  size_t m_capacity = 0;
  TByteOrder m_byteOrder;
  bool m_readFailed = false;
};

// A buffered reader that uses the content of a memory stream as its buffer.
class CMemoryInputStream final : public CBufferedInputStream {
 public:
  explicit CMemoryInputStream(const CObjectPtr<CMemoryStream>& source, TByteOrder byteOrder = TByteOrder::LittleEndian);

  bool FillBuffer() override;
  bool IsValid() const override { return m_source != nullptr; }
  int64_t GetLength() const override { return kUnknownLength; }
  bool Reset() override;
  bool Seek(int64_t position) override;

 private:
  void Map(int64_t position);

  const CMemoryStream* m_source;  // Held through m_stream.
  std::shared_ptr<const uint8_t[]> m_mapped;
};

}  // namespace ZEB
