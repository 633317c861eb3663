// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "color/images/dithering_algorithm.h"
#include "color/images/sample_row_filter.h"

namespace PDF {

// Reduces rows of one 8-bit gray sample per pixel to those of a 1-bit DeviceGray image.
class CConvertToBitonalFilter final : public CSampleRowFilter {
 public:
  // An unknown algorithm is traced, and replaced by Floyd-Steinberg.
  CConvertToBitonalFilter(ZEB::CStreamPtr source, const CImageInfo& info, TDitheringAlgorithm algorithm);

  bool Reset() override;

 private:
  bool DecodeRow(std::span<uint8_t> row) override;

  bool ReadLine(int y);
  std::vector<uint8_t>& GetLine(int y) { return m_lines[y % m_lines.size()]; }

  // Each prepares what the bits of row m_y are taken from; false if there is no such row.
  bool DiffuseFloydSteinberg();
  bool DiffuseAtkinson();
  bool AverageBlocks();

  TDitheringAlgorithm m_algorithm;
  int m_y = 0;
  // The current row and those ahead of it, with the errors that they have received.
  std::array<std::vector<uint8_t>, 3> m_lines;
  std::vector<uint8_t> m_incoming;
  std::vector<int> m_blockLevels;
};

}  // namespace PDF
