// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/objects/crypt/crypt_algorithm.h"
#include "streams/buffered_filter.h"

// Each filter has a cipher of its own, keyed for the handler's current object, so that several can be open at once.
namespace PDF {

// An incomplete last block is dropped.
class CDecryptFilter final : public ZEB::CBufferedDecodeFilter {
 public:
  CDecryptFilter(ZEB::CStreamPtr source, const CCryptAlgorithm& prototype, const CSecurityHandler& handler);

  const ZEB::CStreamPtr& GetEncryptedStream() const { return m_source; }

  int64_t GetLength() const override;
  bool Reset() override;
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  void DecryptChunk();

  ZEB::CStreamPtr m_source;
  std::unique_ptr<CCryptAlgorithm> m_method;
  size_t m_blockSize;
  bool m_started = false;
  bool m_sourceEnded = false;
  std::vector<uint8_t> m_chunk;
  std::span<const uint8_t> m_plain;  // The part of the chunk that is still to be delivered.
  CAesBlock m_heldBack{};            // The latest block, which may turn out to be the one with the padding.
};

// Takes writes of any size.
class CEncryptFilter final : public ZEB::CEncodeFilter {
 public:
  CEncryptFilter(ZEB::CStreamPtr target, const CCryptAlgorithm& prototype, const CSecurityHandler& handler);
  ~CEncryptFilter() override { Finish(); }

  size_t Write(std::span<const uint8_t> data) override;

 private:
  bool OnFinish() override;
  bool WriteIVOnce();

  std::unique_ptr<CCryptAlgorithm> m_method;
  size_t m_blockSize;
  CAesBlock m_iv;
  bool m_started = false;
  std::vector<uint8_t> m_pending;  // Less than a block between writes.
};

}  // namespace PDF
