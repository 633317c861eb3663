// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "streams/buffered_filter.h"
#include "streams/filters/text_decode_filter.h"

namespace ZEB {

// ASCII85Decode (ISO 32000-1, 7.4.3). Invalid characters are reported and skipped.
class CASCII85DecodeFilter final : public CTextDecodeFilter {
 public:
  explicit CASCII85DecodeFilter(CStreamPtr source, IErrorContext* errorContext = nullptr);

  bool SkipToEnd() override;

 private:
  void DecodeGroup() override;
  // Ends the data at the end mark, delivering what a group of fewer than five digits holds.
  void EndData(uint32_t group, int digitCount);
};

// Writes no line breaks. Bytes are refused once it is finished.
class CASCII85EncodeFilter final : public CBufferedEncodeFilter {
 public:
  explicit CASCII85EncodeFilter(CStreamPtr target);
  ~CASCII85EncodeFilter() override;

  size_t Write(std::span<const uint8_t> data) override;

 private:
  bool OnFinish() override;
  void WriteGroup();

  // The pending bytes, the first in the high bits; unfilled ones are zero.
  uint32_t m_group = 0;
  // How many bytes are pending, from 0 to 4.
  int m_groupSize = 0;
};

}  // namespace ZEB
