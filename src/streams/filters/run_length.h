// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "streams/buffered_filter.h"

namespace ZEB {

// RunLengthDecode (ISO 32000-1, 7.4.5). A run that the source cuts short is completed with 0xFF.
class CRunLengthDecodeFilter final : public CBufferedDecodeFilter {
 public:
  explicit CRunLengthDecodeFilter(CStreamPtr source, IErrorContext* errorContext = nullptr);

  bool SkipToEnd() override;
  bool Reset() override;
  size_t GetBlockSize() const override { return kDefaultBlockSize; }
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  int StartRun();

  // Bytes of the current run still to deliver; at zero OnRead starts the next run.
  size_t m_remaining = 0;
  bool m_isLiteral = false;
  uint8_t m_repeated = 0;
};

// Gathers bytes into literal or repeated runs and writes each once its end is known; OnFinish adds
// the last run and the end mark.
class CRunLengthEncodeFilter final : public CBufferedEncodeFilter {
 public:
  explicit CRunLengthEncodeFilter(CStreamPtr target);
  ~CRunLengthEncodeFilter() override;

  size_t Write(std::span<const uint8_t> data) override;

 private:
  // The most a length byte can state: 127 + 1 literal bytes or 257 - 129 repeats.
  static constexpr size_t kMaxRun = 128;

  bool OnFinish() override;
  void Add(uint8_t byte);
  void WriteRun(size_t length);

  std::array<uint8_t, kMaxRun> m_pending{};
  size_t m_pendingCount = 0;
  // The kind of run that m_pending holds.
  bool m_isLiteral = false;
};

}  // namespace ZEB
