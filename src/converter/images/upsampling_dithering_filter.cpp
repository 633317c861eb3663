// SPDX-License-Identifier: Apache-2.0
#include "converter/images/upsampling_dithering_filter.h"

#include <algorithm>
#include <array>
#include <utility>

namespace PDF {
namespace {

// Trades gray depth for resolution by enlarging an image 4 or 8 times in both directions. The
// threshold squares become tables at compile time, which give the bits for a row of the square and
// a gray value, so that decoding only looks them up. One source row serves as many output rows as
// the square is high, and m_subRow counts them between calls.
constexpr int kSmallPattern = 4;
constexpr int kLargePattern = 8;

// clang-format off
constexpr uint8_t kSmallThresholds[kSmallPattern][kSmallPattern] = {
    { 0,  8,  2, 10},
    {12,  4, 14,  6},
    { 3, 11,  1,  9},
    {15,  7, 13,  5},
};

constexpr uint8_t kLargeThresholds[kLargePattern][kLargePattern] = {
    { 0, 48, 12, 60,  3, 51, 15, 63},
    {32, 16, 44, 28, 35, 19, 47, 31},
    { 8, 56,  4, 52, 11, 59,  7, 55},
    {40, 24, 36, 20, 43, 27, 39, 23},
    { 2, 50, 14, 62,  1, 49, 13, 61},
    {34, 18, 46, 30, 33, 17, 45, 29},
    {10, 58,  6, 54,  9, 57,  5, 53},
    {42, 26, 38, 22, 41, 25, 37, 21},
};
// clang-format on

// For each row of a square and each gray value, the bits of that row.
template <size_t Size>
constexpr auto Tabulate(const uint8_t (&thresholds)[Size][Size]) {
  constexpr size_t kLevelWidth = 256 / (Size * Size);
  std::array<std::array<uint8_t, 256>, Size> bits{};
  for (size_t y = 0; y < Size; ++y) {
    for (size_t gray = 0; gray < 256; ++gray) {
      // Rounds to the nearest level, so that both ends are exact: at size 4, gray 0 gives 0, 128
      // gives 8 and 255 gives 16, which exceeds all thresholds.
      const size_t level = (gray + kLevelWidth / 2) / kLevelWidth;
      for (const uint8_t threshold : thresholds[y]) bits[y][gray] = bits[y][gray] << 1 | (level > threshold);
    }
  }
  return bits;
}

constexpr auto kSmallBits = Tabulate(kSmallThresholds);
constexpr auto kLargeBits = Tabulate(kLargeThresholds);

}  // namespace

CUpsamplingDitheringFilter::CUpsamplingDitheringFilter(ZEB::CStreamPtr source, const CImageInfo& info, int patternSize)
    : CSampleRowFilter(std::move(source), info),
      m_patternSize(patternSize < (kSmallPattern + kLargePattern) / 2 ? kSmallPattern : kLargePattern) {
  const auto [smaller, larger] = std::minmax(info.width, info.height);
  if (info.bitsPerComponent != 8 || m_components != 1 || smaller < 0 || larger > kMaxDimension) return;
  m_output = {info.colorSpace, 1, info.width * m_patternSize, info.height * m_patternSize};
  SetOutputFormat(1, m_output.width, m_output.height);
}

bool CUpsamplingDitheringFilter::Reset() {
  // Otherwise a reset inside a square would go on with the old source row.
  m_subRow = 0;
  return CSampleRowFilter::Reset();
}

bool CUpsamplingDitheringFilter::DecodeRow(std::span<uint8_t> row) {
  // The span is kept, not the samples, so they must stay unchanged until the square is finished.
  if (m_subRow == 0) m_sourceRow = ReadPackedRow();
  if (m_sourceRow.empty()) return false;

  if (m_patternSize == kLargePattern) {
    std::ranges::transform(m_sourceRow, row.begin(), [this](uint8_t gray) { return kLargeBits[m_subRow][gray]; });
  } else {
    // The loop ORs two pixels into each byte, so old bits have to go first.
    std::ranges::fill(row, 0);
    for (size_t x = 0; x < m_sourceRow.size(); ++x) {
      row[x / 2] |= kSmallBits[m_subRow][m_sourceRow[x]] << (x % 2 == 0 ? kSmallPattern : 0);
    }
  }
  m_subRow = (m_subRow + 1) % m_patternSize;
  return true;
}

}  // namespace PDF
