// SPDX-License-Identifier: Apache-2.0
#include "color/images/scaling_filters.h"

#include <algorithm>

#include "base/bit_reader.h"
#include "base/bit_writer.h"
#include "base/checked_size.h"

namespace PDF {
namespace {

// Resizes images row by row. CResampleFilter shrinks by averaging the source pixels under each
// output pixel, and CUpsampleFilter enlarges by repeating or blending neighbours. Each limits the
// scale factors to its own direction and leaves the output size to CScalingFilter. The rows
// delivered are counted in m_y, by which DecodeRow recognises the last one, so Reset has to clear
// it before the data is read again.
constexpr int kMinOutputSize = 2;

// Rounds to the nearest size, but not below 1: 5 pixels at 0.5 become 3.
int Scale(int size, double factor) { return std::max(ZEB::SaturatingCast<int>(size * factor + 0.5), 1); }

// How many of `sourceSize` pixels make up pixel `index` of `outputSize`.
int GetSpan(int64_t index, int sourceSize, int outputSize) {
  // Differences of rounded-down boundaries add up to the source size without gaps: 10 pixels on 4
  // give spans of 2, 3, 2 and 3. The 64-bit index keeps the products from overflowing.
  return static_cast<int>((index + 1) * sourceSize / outputSize - index * sourceSize / outputSize);
}

}  // namespace

CScalingFilter::CScalingFilter(ZEB::CStreamPtr source, const CScaledImageInfo& info, double scaleX, double scaleY)
    : CSampleRowFilter(std::move(source), info), m_output(info) {
  if (info.width < 1 || info.height < 1) return;
  m_output.width = Scale(info.width, scaleX);
  m_output.height = Scale(info.height, scaleY);
  // The factors are taken again from the rounded sizes: 5 pixels reduced to 3 have a scale of 0.6,
  // even if 0.5 was asked for.
  m_output.scaleX = static_cast<double>(m_output.width) / info.width;
  m_output.scaleY = static_cast<double>(m_output.height) / info.height;
  if (std::min(m_output.width, m_output.height) >= kMinOutputSize) {
    SetOutputFormat(int64_t{m_components} * info.bitsPerComponent, m_output.width, m_output.height);
  }
}

bool CScalingFilter::Reset() {
  m_y = 0;
  return CSampleRowFilter::Reset();
}

CResampleFilter::CResampleFilter(ZEB::CStreamPtr source, const CScaledImageInfo& info)
    : CScalingFilter(std::move(source), info, std::min(info.scaleX, 1.0), std::min(info.scaleY, 1.0)) {
  // A filter that is not valid gets no spans, as its output size may be 0 or out of bounds.
  for (int x = 0; IsValid() && x < m_output.width; ++x) m_columnSpans.push_back(GetSpan(x, info.width, m_output.width));
}

// A row that the source cuts short adds the samples that it holds whole.
void CResampleFilter::Accumulate(std::span<const uint8_t> sourceRow) {
  // Rounding down drops a sample that was cut: 7 bytes of 16-bit samples hold 3. In a full row the
  // count may include padding bits, but the spans end at the image width.
  size_t samples = sourceRow.size() * 8 / m_info.bitsPerComponent;
  ZEB::CBitReader reader(sourceRow);
  uint64_t* sums = m_sums.data();
  for (const int span : m_columnSpans) {
    for (int x = 0; x < span; ++x) {
      for (int i = 0; i < m_components; ++i, --samples) {
        if (samples == 0) return;
        sums[i] += reader.ReadBits(m_info.bitsPerComponent);
      }
    }
    sums += m_components;
  }
}

bool CResampleFilter::DecodeRow(std::span<uint8_t> row) {
  const int rowSpan = GetSpan(m_y, m_info.height, m_output.height);
  m_sums.assign(m_columnSpans.size() * m_components, 0);
  int rows = 0;
  for (; rows < rowSpan; ++rows) {
    const std::span<const uint8_t> sourceRow = ReadPackedRowOrRest();
    Accumulate(sourceRow);
    // Leaving before the increment keeps a cut row out of `rows`, though its samples are in the
    // sums. With a span of 3 and two full rows, the output row is still delivered and is the last.
    // Without any full row, nothing is delivered.
    if (sourceRow.size() < GetPackedRowSize()) break;
  }
  // The sums are divided by the full spans also where the source ended early.
  if (rows == 0) return false;
  m_endOfData = ++m_y == m_output.height || rows < rowSpan;

  ZEB::CBitWriter writer;
  const uint64_t* sum = m_sums.data();
  for (const uint64_t columnSpan : m_columnSpans) {
    for (int i = 0; i < m_components; ++i) {
      // The mean cannot exceed the largest sample, so it fits the source depth: a sum of 600 over
      // 2 columns and 3 rows gives 100.
      writer.WriteBits(static_cast<uint32_t>(*sum++ / (columnSpan * rowSpan)), m_info.bitsPerComponent);
    }
  }
  std::ranges::copy(writer.TakeData(), row.begin());
  return true;
}

CUpsampleFilter::CUpsampleFilter(ZEB::CStreamPtr source, const CScaledImageInfo& info)
    : CScalingFilter(std::move(source), info, std::max(1.0, info.scaleX), std::max(1.0, info.scaleY)) {
  // Blending works on whole bytes. A row size of 0 takes back the validity that the base
  // constructor may have given.
  if (info.bitsPerComponent != 8) SetRowSize(0);
  if (!IsValid()) return;
  const double step = static_cast<double>(info.width) / m_output.width;
  for (double x = 0; std::ssize(m_columns) < m_output.width; x += step) m_columns.push_back(Locate(x, info.width));
}

bool CUpsampleFilter::Reset() {
  m_rowPosition = 0;
  m_rowsRead = 0;
  return CScalingFilter::Reset();
}

CUpsampleFilter::CPlace CUpsampleFilter::Locate(double position, int size) const {
  // Pixel centres lie at half positions. Enlarging 2 pixels to 4 visits 0, 0.5, 1 and 1.5: the
  // first two give pixel 0, the third blends both equally, and the last gives pixel 1. Positions
  // before the first centre or past the last have only one neighbour.
  if (!m_output.interpolate || position <= 0.5 || position >= size - 0.5) {
    return {std::min(static_cast<int>(position), size - 1), 0};
  }
  const int index = static_cast<int>(position - 0.5);
  return {index, position - 0.5 - index};
}

bool CUpsampleFilter::ReadUpTo(int sourceRow) {
  for (; m_rowsRead <= sourceRow; ++m_rowsRead) {
    const std::span<const uint8_t> samples = ReadPackedRow();
    if (samples.empty()) return false;
    // Two buffers are enough, because the position advances by at most one source row for each
    // output row. Row n goes to slot n % 2, so rows y and y + 1 are both still there.
    m_rows[m_rowsRead % 2].assign(samples.begin(), samples.end());
  }
  return true;
}

bool CUpsampleFilter::DecodeRow(std::span<uint8_t> row) {
  const auto [y, fy] = Locate(m_rowPosition, m_info.height);
  // Without a fraction the next row is not asked for, as below the last row there is none.
  const int nextY = fy > 0 ? y + 1 : y;
  if (!ReadUpTo(nextY)) return false;
  m_rowPosition += static_cast<double>(m_info.height) / m_output.height;
  m_endOfData = ++m_y == m_output.height;

  const std::vector<uint8_t>&upper = m_rows[y % 2], &lower = m_rows[nextY % 2];
  auto target = row.begin();
  for (const auto& [x, fx] : m_columns) {
    // An offset of 0 keeps the last column from reading past the row.
    const size_t start = static_cast<size_t>(x) * m_components, toNext = fx > 0 ? m_components : 0;
    for (size_t i = start; i < start + m_components; ++i) {
      // The four weights add up to 1: halfway between 100 and 200 in the upper row, with fy at 0,
      // gives 150. The minimum absorbs rounding that ends just above 255.
      const double value = upper[i] * (1 - fx) * (1 - fy) + lower[i] * (1 - fx) * fy +
                           upper[i + toNext] * fx * (1 - fy) + lower[i + toNext] * fx * fy;
      *target++ = static_cast<uint8_t>(std::min(value, 255.0));
    }
  }
  return true;
}

}  // namespace PDF
