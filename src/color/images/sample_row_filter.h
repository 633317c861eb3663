// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "color/images/image_info.h"
#include "streams/row_decode_filter.h"

namespace PDF {

// The base of filters that convert an image row by row as it is read. A filter that cannot handle its image is not
// valid and delivers nothing. A row that the source leaves incomplete ends the data.
class CSampleRowFilter : public ZEB::CRowDecodeFilter {
 public:
  // Beyond these, dimensions are taken for absurd.
  static constexpr int kMaxDimension = 1 << 24;
  static constexpr size_t kMaxRowSize = 1 << 26;

  bool IsValid() const override { return GetRowSize() > 0 && CRowDecodeFilter::IsValid(); }
  size_t GetBlockSize() const override;

 protected:
  // How samples of fewer than 8 bits become bytes.
  enum class TUnpacking { eScale, eKeepValue };

  CSampleRowFilter(ZEB::CStreamPtr source, const CImageInfo& info);

  // Makes the filter valid, if the source format and the output's, of `bitsPerPixel`, are both within reason.
  bool SetOutputFormat(int64_t bitsPerPixel, int width, int height);
  bool SetOutputFormat(int64_t bitsPerPixel) { return SetOutputFormat(bitsPerPixel, m_info.width, m_info.height); }

  // The next row of the source as it is, and with a byte for each sample, of which 16-bit samples keep the high one.
  // Both are empty at the end, and valid until the next call.
  std::span<const uint8_t> ReadPackedRow();
  // The same, except that at the end it holds what the source had left of the row.
  std::span<const uint8_t> ReadPackedRowOrRest();
  size_t GetPackedRowSize() const { return m_packedRowSize; }
  std::span<const uint8_t> ReadUnpackedRow(TUnpacking unpacking);
  // Indices keep their value; all other samples are scaled.
  TUnpacking GetNaturalUnpacking() const;

  const CImageInfo m_info;
  const int m_components;

 private:
  int m_outputHeight = 0;
  size_t m_packedRowSize = 0;
  std::vector<uint8_t> m_packedRow;
  std::vector<uint8_t> m_unpackedRow;
};

}  // namespace PDF
