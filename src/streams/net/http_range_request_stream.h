// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <unordered_set>

#include "streams/net/http_client.h"

namespace ZEB {

// A remote resource whose blocks are fetched when they are first read (RFC 7233), and kept in a cache stream at their
// own positions.
class CHttpRangeRequestStream final : public CFilter {
 public:
  CHttpRangeRequestStream(CHttpClient client, CUri target, int64_t length, CStreamPtr cache, int64_t blockSize,
                          CHttpHeaders extraHeaders);

  int64_t GetLength() const override { return m_length; }
  bool Reset() override { return Seek(0); }
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t>) override;

 private:
  bool Load(int64_t block);
  bool Store(const CHttpResponse& response);
  int64_t CountBlocks() const { return (m_length - 1) / m_blockSize + 1; }

  CHttpClient m_client;
  CUri m_target;
  CHttpHeaders m_extraHeaders;
  int64_t m_blockSize;
  std::unordered_set<int64_t> m_loaded;
};

}  // namespace ZEB
