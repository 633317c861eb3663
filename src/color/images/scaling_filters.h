// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "color/images/sample_row_filter.h"

namespace PDF {

struct CScaledImageInfo : CImageInfo {
  double scaleX = 1;
  double scaleY = 1;
  bool interpolate = false;  // For enlarging only.
};

// The base of filters that change the dimensions of an image, to no less than 2 by 2 pixels.
class CScalingFilter : public CSampleRowFilter {
 public:
  // The new dimensions, and the factors that they really amount to.
  const CScaledImageInfo& GetOutputInfo() const { return m_output; }

  bool Reset() override;

 protected:
  CScalingFilter(ZEB::CStreamPtr source, const CScaledImageInfo& info, double scaleX, double scaleY);

  CScaledImageInfo m_output;
  int m_y = 0;  // The output row that comes next.
};

// Reduces an image by averaging blocks of pixels, keeping its depth. Factors above 1 count as 1.
class CResampleFilter final : public CScalingFilter {
 public:
  CResampleFilter(ZEB::CStreamPtr source, const CScaledImageInfo& info);

 private:
  bool DecodeRow(std::span<uint8_t> row) override;
  void Accumulate(std::span<const uint8_t> sourceRow);

  std::vector<int> m_columnSpans;
  std::vector<uint64_t> m_sums;
};

// Enlarges an image of 8-bit samples by repeating or interpolating pixels. Factors below 1 count as 1.
class CUpsampleFilter final : public CScalingFilter {
 public:
  CUpsampleFilter(ZEB::CStreamPtr source, const CScaledImageInfo& info);

  bool Reset() override;

 private:
  // A place between a source pixel and the next one.
  struct CPlace {
    int index;
    double fraction;
  };

  bool DecodeRow(std::span<uint8_t> row) override;
  CPlace Locate(double position, int size) const;
  bool ReadUpTo(int sourceRow);

  std::vector<CPlace> m_columns;
  double m_rowPosition = 0;
  int m_rowsRead = 0;
  std::vector<uint8_t> m_rows[2];  // The last two, by the parity of their number.
};

}  // namespace PDF
