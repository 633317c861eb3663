// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "streams/buffered_filter.h"

namespace PDF {

// Passes on some of the interleaved 8-bit channels of its source, pixel by pixel: a pixel that the source cuts short
// gives none of its channels. Several filters can share a seekable source.
class CChannelFilter final : public ZEB::CBufferedDecodeFilter {
 public:
  // `mask` has a byte for each channel, which is not 0 for those to keep.
  CChannelFilter(ZEB::CStreamPtr source, std::vector<uint8_t> mask);

  bool IsValid() const override { return m_kept > 0 && CBufferedDecodeFilter::IsValid(); }
  int64_t GetLength() const override;
  size_t GetBlockSize() const override;
  bool Reset() override;
  bool Skip(int64_t count) override;
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override;

 private:
  // The kept channels of the next whole pixel of the source; false at the end of the source.
  bool ReadPixel();

  std::vector<uint8_t> m_mask;
  int64_t m_kept;
  std::vector<uint8_t> m_pixel;
  std::vector<uint8_t> m_selected;
  std::span<const uint8_t> m_undelivered;  // The tail of m_selected.
};

}  // namespace PDF
