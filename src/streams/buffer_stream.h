// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "streams/stream.h"

namespace ZEB {

// A stream over a vector that its owner may read, fill or take directly. Growth that the system refuses throws the
// out-of-memory error; content beyond the allocation cap is a failed write.
class CBufferStream final : public IByteStream {
 public:
  explicit CBufferStream(size_t initialCapacity = 0) { m_buffer.reserve(initialCapacity); }
  explicit CBufferStream(std::vector<uint8_t> content) : m_buffer(std::move(content)) {}

  std::vector<uint8_t>& GetBuffer() { return m_buffer; }

  bool IsValid() const override { return true; }
  int64_t GetLength() const override { return static_cast<int64_t>(m_buffer.size()); }
  bool IsSeekable() const override { return true; }
  bool Reset() override { return Seek(0); }
  bool Skip(int64_t count) override { return SkipBySeeking(*this, count); }
  int64_t Tell() const override { return static_cast<int64_t>(m_position); }
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t> data) override;
  bool HasWriteFailed() const override { return m_writeFailed; }

 private:
  void Grow(size_t size);

  std::vector<uint8_t> m_buffer;
  size_t m_position = 0;
  bool m_writeFailed = false;
};

// A stream that gives its bytes only once, such as a pipe, read whole, so that it can be read again; any other, or one
// whose read fails, as it is.
CStreamPtr KeepBytesOfOneRead(const CStreamPtr& stream);

}  // namespace ZEB
