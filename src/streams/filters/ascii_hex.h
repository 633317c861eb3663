// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "streams/buffered_filter.h"
#include "streams/filters/text_decode_filter.h"

namespace ZEB {

// ASCIIHexDecode (ISO 32000-1, 7.4.2). An invalid character is reported and ends the data.
class CASCIIHexDecodeFilter final : public CTextDecodeFilter {
 public:
  explicit CASCIIHexDecodeFilter(CStreamPtr source, IErrorContext* errorContext = nullptr);

  bool SkipToEnd() override;

 private:
  void DecodeGroup() override;
};

class CASCIIHexEncodeFilter final : public CBufferedEncodeFilter {
 public:
  explicit CASCIIHexEncodeFilter(CStreamPtr target);
  ~CASCIIHexEncodeFilter() override;

  size_t Write(std::span<const uint8_t> data) override;

 private:
  bool OnFinish() override;

  int m_lineLength = 0;
};

}  // namespace ZEB
