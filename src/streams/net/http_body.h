// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "streams/net/tcp_stream.h"

// The ways in which a message body ends (RFC 7230, 3.3.3 and 4.1). A body that is cut short fails the read.
namespace ZEB {

// The next `length` bytes of a connection.
class CHttpBodyFilter final : public CFilter {
 public:
  CHttpBodyFilter(CStreamPtr source, int64_t length) : CFilter(std::move(source)) { m_length = length; }

  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override { return RefuseWrite(); }
};

class CChunkedDecodeFilter final : public CDecodeFilter {
 public:
  explicit CChunkedDecodeFilter(CObjectPtr<CTCPInputStream> input) : CDecodeFilter(input), m_input(std::move(input)) {}
  // Tells of a body that was left unread, if what has arrived shows it. It waits for nothing.
  ~CChunkedDecodeFilter() override;

  bool SkipToEnd() override;
  bool IsSeekable() const override { return false; }
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;

 private:
  bool BeginChunk();

  CObjectPtr<CTCPInputStream> m_input;
  uint64_t m_remaining = 0;
};

class CChunkedEncodeFilter final : public CEncodeFilter {
 public:
  explicit CChunkedEncodeFilter(CStreamPtr target) : CEncodeFilter(std::move(target)) {}
  ~CChunkedEncodeFilter() override { Finish(); }

  size_t Write(std::span<const uint8_t> data) override;

 private:
  bool OnFinish() override { return (m_chunk.empty() || WriteChunk()) && WriteChunk(); }
  // An empty one is the last.
  bool WriteChunk();

  std::string m_chunk;
};

}  // namespace ZEB
