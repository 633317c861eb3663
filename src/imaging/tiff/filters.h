// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "imaging/tiff/samples_stream.h"
#include "streams/filter.h"
#include "streams/filters/invert.h"

namespace TIFF {

// Delivers the complement of every byte.
using CInvertFilter = ZEB::CInvertDecodeFilter;

// Reverses the order of the bits in every byte.
class CSwapBitsFilter final : public ZEB::CDecodeFilter {
 public:
  explicit CSwapBitsFilter(ZEB::CStreamPtr source) : CDecodeFilter(std::move(source)) {}

  size_t OnRead(std::span<uint8_t> buffer) override;
};

// Undoes horizontal differencing (TIFF 6.0, section 14) in one strip or tile of samples of 1, 2 or 4 bits or of whole
// bytes up to 64 bits. For any other depth the filter is invalid.
class CPredictorDecodeFilter final : public CSamplesStream {
 public:
  CPredictorDecodeFilter(CImagePtr image, ZEB::CStreamPtr source);

  // Whether the filter undoes that predictor on the samples of the image; traces why not.
  static bool CanUndo(const CDescription& image, uint32_t predictor);

 private:
  size_t ProduceRow(std::span<uint8_t> row, uint64_t index) override;
};

// Writes the horizontal differences of whole rows to its target.
class CPredictorEncodeFilter final : public CSamplesStream {
 public:
  CPredictorEncodeFilter(CImagePtr image, ZEB::CStreamPtr target);

  size_t Write(std::span<const uint8_t> data) override;

 private:
  size_t ProduceRow(std::span<uint8_t>, uint64_t) override { return 0; }
};

// Turns rows of YCbCr data units (TIFF 6.0, section 21) into rows of RGB pixels. Extra samples pass through.
class CYCbCrDecodeFilter final : public CSamplesStream {
 public:
  CYCbCrDecodeFilter(ZEB::CStreamPtr source, CImagePtr image);

 private:
  size_t ProduceRow(std::span<uint8_t> row, uint64_t index) override;

  double m_crToRed;
  double m_cbToGreen;
  double m_crToGreen;
  double m_cbToBlue;
  std::vector<uint8_t> m_units;  // One row.
};

}  // namespace TIFF
