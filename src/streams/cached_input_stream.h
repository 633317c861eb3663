// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "streams/stream.h"

namespace ZEB {

// Makes seeking in a decoder or a forward-only stream cheap by keeping all that has been read from it.
class CCachedInputStream final : public IByteStream {
 public:
  explicit CCachedInputStream(CStreamPtr source);

  bool IsValid() const override { return IsUsable(m_source); }
  // Known at the latest when the source has ended.
  int64_t GetLength() const override { return m_length; }
  bool IsSeekable() const override { return true; }
  bool Reset() override;
  bool Skip(int64_t count) override;
  int64_t Tell() const override { return m_position; }
  // Seeking to the end or beyond lands at the end and returns false.
  bool Seek(int64_t position) override;
  size_t GetBlockSize() const override { return m_blockSize; }
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return 0; }
  // Copies what is left straight from the cache, once.
  bool ReadToEnd(std::vector<uint8_t>& data) override;

 private:
  enum class SourceState { Open, Ended, Failed };

  int64_t GetCachedSize() const { return static_cast<int64_t>(m_cache.size()); }
  void CacheThrough(int64_t position);
  void FillBlock();

  CStreamPtr m_source;
  std::vector<uint8_t> m_cache;
  size_t m_blockSize = 1;
  int64_t m_position = 0;
  int64_t m_length = 0;
  SourceState m_state = SourceState::Ended;
};

}  // namespace ZEB
