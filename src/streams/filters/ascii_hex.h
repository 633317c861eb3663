#pragma once

#include <cstdint>
#include <span>

#include "streams/buffered_filter.h"

namespace ZEB {

// ASCIIHexDecode (ISO 32000-1, 7.4.2). An invalid character is reported and ends the data.
class CASCIIHexDecodeFilter final : public CBufferedDecodeFilter {
 public:
  explicit CASCIIHexDecodeFilter(CStreamPtr source, IErrorContext* errorContext = nullptr);

  bool SkipToEnd() override;
  size_t OnRead(std::span<uint8_t> buffer) override;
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
