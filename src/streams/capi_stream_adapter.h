// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "quarnel/stream.h"
#include "streams/stream.h"

namespace ZEB {

// A stream over the callbacks of a caller. While duplicates exist, each adapter keeps a position of its own and moves
// the caller's stream there before every transfer.
class CCAPIStreamAdapter : public IByteStream {
 public:
  // Moves the caller's stream to its start. A null descriptor gives an invalid stream.
  explicit CCAPIStreamAdapter(const TQuarnelStreamDescriptor* descriptor);
  ~CCAPIStreamAdapter() override;

  bool IsValid() const override { return m_callbacks.pfRead || m_callbacks.pfWrite; }
  int64_t GetLength() const override;
  bool IsSeekable() const override { return m_callbacks.pfSeek != nullptr; }
  // Whether what was written can be read back.
  bool IsReadable() const { return m_callbacks.pfRead != nullptr; }
  bool Reset() override { return Seek(0); }
  bool Skip(int64_t count) override;
  int64_t Tell() const override;
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t> data) override;
  bool HasWriteFailed() const override { return m_writeFailed; }
  CStreamPtr Duplicate() override;

  // Whether this stream or a duplicate has ever failed to read, or to move within its data, or has given data short of
  // or beyond the length that it gives. Most readers take a failure for the end of the data.
  bool HasReadFailed() const { return m_readFailed; }

 private:
  friend class CCAPIStreamAdapterDup;

  bool KeepsOwnPosition() const { return m_duplicateCount != 0; }
  bool PrepareTransfer();
  int64_t GetDistanceFromEnd() const;

  TQuarnelStreamDescriptor m_callbacks{};
  int64_t m_position = 0;
  uint32_t m_duplicateCount = 0;  // In a duplicate it stays 1.
  bool m_readFailed = false;
  bool m_writeFailed = false;
};

}  // namespace ZEB
