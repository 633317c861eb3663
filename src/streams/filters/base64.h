// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "streams/buffered_filter.h"
#include "streams/filters/text_decode_filter.h"

namespace ZEB {

// Base64 (RFC 4648). Foreign characters are skipped; the first "=" ends the data.
class CBase64DecodeFilter final : public CTextDecodeFilter {
 public:
  explicit CBase64DecodeFilter(CStreamPtr source, IErrorContext* errorContext = nullptr);

  bool SkipToEnd() override;

 private:
  void DecodeGroup() override;
};

// Writes lines of 64 characters, separated by line feeds.
class CBase64EncodeFilter final : public CBufferedEncodeFilter {
 public:
  explicit CBase64EncodeFilter(CStreamPtr target);
  ~CBase64EncodeFilter() override;

  size_t Write(std::span<const uint8_t> data) override;

 private:
  bool OnFinish() override;
  void WriteGroup();

  uint32_t m_group = 0;
  int m_groupSize = 0;
  int m_lineLength = 0;
};

}  // namespace ZEB
