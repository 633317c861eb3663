// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "streams/stream.h"

namespace ZEB {

// Reads bytes that someone else owns, without copying them. They must outlive the stream and its duplicates.
class CViewStream : public IByteStream {
 public:
  explicit CViewStream(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

  bool IsValid() const override { return true; }
  int64_t GetLength() const override { return static_cast<int64_t>(m_bytes.size()); }
  bool IsSeekable() const override { return true; }
  bool Reset() override { return Seek(0); }
  bool Skip(int64_t count) override { return SkipBySeeking(*this, count); }
  int64_t Tell() const override { return static_cast<int64_t>(m_position); }
  // Not beyond the end, which a view cannot extend.
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return RefuseWrite(); }
  CStreamPtr Duplicate() override { return MakeObject<CViewStream>(m_bytes); }

 private:
  std::span<const uint8_t> m_bytes;
  size_t m_position = 0;
};

}  // namespace ZEB
