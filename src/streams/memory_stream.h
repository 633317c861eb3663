// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "streams/stream.h"

namespace ZEB {

// A growable stream in memory, the work stream of the library. Seeking past the end extends it with zeros.
// Duplicates share the content and see each other's writes.
class CMemoryStream : public IByteStream {
 public:
  // An empty stream with room for `initialSize` bytes.
  explicit CMemoryStream(size_t initialSize = 0);
  // A copy of `data`, positioned at its start.
  explicit CMemoryStream(std::span<const uint8_t> data);
  explicit CMemoryStream(std::string_view data);

  // The whole content; valid until the stream grows.
  std::span<const uint8_t> GetBytes() const { return {m_content->bytes.get(), m_content->size}; }
  // The offset of the first occurrence in the whole content, or -1.
  int64_t Find(std::span<const uint8_t> pattern) const;
  int64_t Find(std::string_view pattern) const;

  bool IsValid() const override { return true; }
  int64_t GetLength() const override { return static_cast<int64_t>(m_content->size); }
  bool IsSeekable() const override { return true; }
  bool Reset() override { return Seek(0); }
  bool Skip(int64_t count) override { return SkipBySeeking(*this, count); }
  int64_t Tell() const override { return static_cast<int64_t>(m_position); }
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t> data) override;
  bool HasWriteFailed() const override { return m_content->writeFailed; }
  // Whether a write failed because the system refused memory. The writer was told by the memory error, but one that
  // wrote as it was released could not pass it on: whoever reads the content then does.
  bool HasRunOutOfMemory() const { return m_content->ranOutOfMemory; }
  CStreamPtr Duplicate() override;

  // The capacities that a content held in `capacity` bytes asks the system for, best first, where it needs `size`:
  // twice what it holds, a quarter more, then just `size`, each one smaller than the one before and none beyond the
  // allocation cap; 0 after the last. None where `size` is beyond the cap.
  static std::array<size_t, 3> GetGrowthSteps(size_t size, size_t capacity);

 private:
  friend class CDupMemoryStream;
  friend class CMemoryInputStream;

  struct SContent {
    // Undefined beyond `size`. Shared with the readers that map it, so that growth never takes it from under them.
    std::shared_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    size_t size = 0;
    bool writeFailed = false;
    bool ranOutOfMemory = false;
  };

  explicit CMemoryStream(std::shared_ptr<SContent> content) : m_content(std::move(content)) {}
  bool Reserve(size_t size);

  std::shared_ptr<SContent> m_content;
  size_t m_position = 0;
};

// A second cursor over the content of a memory stream.
class CDupMemoryStream final : public CMemoryStream {
 public:
  explicit CDupMemoryStream(const CMemoryStream& original) : CMemoryStream(original.m_content) {}
};

}  // namespace ZEB
