// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

#include "color/images/sample_row_filter.h"

namespace PDF {

// Turns each 8-bit gray pixel into a square of 1-bit pixels, of which an ordered dither sets its share.
class CUpsamplingDitheringFilter final : public CSampleRowFilter {
 public:
  // The squares measure 4 if less than 6 is asked for, and otherwise 8.
  CUpsamplingDitheringFilter(ZEB::CStreamPtr source, const CImageInfo& info, int patternSize);

  int GetPatternSize() const { return m_patternSize; }
  const CImageInfo& GetOutputInfo() const { return m_output; }

  bool Reset() override;

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  int m_patternSize;
  CImageInfo m_output;
  std::span<const uint8_t> m_sourceRow;
  int m_subRow = 0;  // The row of the squares that comes next.
};

}  // namespace PDF
