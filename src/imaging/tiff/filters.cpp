// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/filters.h"

#include <algorithm>

#include "base/checked_size.h"
#include "base/trace.h"
#include "imaging/tiff/document.h"

namespace TIFF {
namespace {

uint8_t ReverseBits(uint8_t byte) {
  byte = static_cast<uint8_t>(byte >> 4 | byte << 4);
  byte = static_cast<uint8_t>((byte & 0b11001100) >> 2 | (byte & 0b00110011) << 2);
  return static_cast<uint8_t>((byte & 0b10101010) >> 1 | (byte & 0b01010101) << 1);
}

// The 8-bit or 16-bit samples of a row, each of which is predicted by the like sample of the pixel before.
class CPredictedRow {
 public:
  CPredictedRow(std::span<uint8_t> row, const CImage& image)
      : m_row(row),
        m_sampleSize(image.GetDescription().bitsPerSample / 8),
        m_distance(m_sampleSize * (image.GetDescription().IsPlanar() ? 1 : image.GetDescription().samplesPerPixel)),
        m_highByte(image.GetSampleByteOrder() == ZEB::TByteOrder::BigEndian ? 0 : 1) {}

  static bool Supports(const CDescription& image) { return image.bitsPerSample == 8 || image.bitsPerSample == 16; }

  void Accumulate() {
    for (size_t i = m_distance; i < m_row.size(); i += m_sampleSize) Set(i, Get(i) + Get(i - m_distance));
  }
  void Differentiate() {
    for (size_t i = m_row.size() - m_sampleSize; i >= m_distance; i -= m_sampleSize) {
      Set(i, Get(i) - Get(i - m_distance));
    }
  }

 private:
  int Get(size_t i) const {
    return m_sampleSize == 1 ? m_row[i] : m_row[i + m_highByte] << 8 | m_row[i + 1 - m_highByte];
  }
  void Set(size_t i, int value) {
    if (m_sampleSize == 2) m_row[i + m_highByte] = static_cast<uint8_t>(value >> 8);
    m_row[m_sampleSize == 1 ? i : i + 1 - m_highByte] = static_cast<uint8_t>(value);
  }

  std::span<uint8_t> m_row;
  size_t m_sampleSize;
  size_t m_distance;
  size_t m_highByte;
};

}  // namespace

size_t CSwapBitsFilter::OnRead(std::span<uint8_t> buffer) {
  const std::span<uint8_t> bytes = buffer.first(m_stream->ReadBlock(buffer));
  std::ranges::transform(bytes, bytes.begin(), ReverseBits);
  m_endOfData = bytes.size() < buffer.size();
  return AdvancePosition(bytes.size());
}

CPredictorDecodeFilter::CPredictorDecodeFilter(CImagePtr image, ZEB::CStreamPtr source)
    : CSamplesStream(std::move(image), std::move(source)) {
  SetRows(m_description.GetStoredRowSize(m_description.GetStoredWidth()), m_description.height);
}

size_t CPredictorDecodeFilter::ProduceRow(std::span<uint8_t> row, uint64_t) {
  if (m_source->ReadBlock(row) != row.size()) return 0;
  if (CPredictedRow::Supports(m_description)) {
    CPredictedRow(row, *m_image).Accumulate();
  } else {
    ZEB::TraceDebug("TIFF::CPredictorDecodeFilter::OnRead", "BitsPerSample < 8 not yet implemented");
  }
  return row.size();
}

CPredictorEncodeFilter::CPredictorEncodeFilter(CImagePtr image, ZEB::CStreamPtr target)
    : CSamplesStream(std::move(image), std::move(target)) {
  SetRows(m_description.GetStoredRowSize(m_description.width), m_description.height);
}

size_t CPredictorEncodeFilter::Write(std::span<const uint8_t> data) {
  std::vector<uint8_t> row(GetRowSize());
  size_t taken = 0;
  for (; IsValid() && data.size() - taken >= row.size(); taken += row.size()) {
    std::ranges::copy(data.subspan(taken, row.size()), row.begin());
    if (CPredictedRow::Supports(m_description)) CPredictedRow(row, *m_image).Differentiate();
    if (!m_source->WriteAll(row)) break;
  }
  m_position += static_cast<int64_t>(taken);
  return taken;
}

CYCbCrDecodeFilter::CYCbCrDecodeFilter(ZEB::CStreamPtr source, CImagePtr image)
    : CSamplesStream(std::move(image), std::move(source)) {
  std::array luma = kDefaultLumaCoefficients;
  const std::vector<double> stated = m_image->GetDictionary().GetRationals(
      TTag::eYCbCrCoefficients, *m_image->GetDocument().GetInput(), luma.size() + 1);
  if (stated.size() == luma.size() && stated[1] != 0) std::ranges::copy(stated, luma.begin());
  const auto [red, green, blue] = luma;
  m_crToRed = 2 * (1 - red);
  m_cbToBlue = 2 * (1 - blue);
  m_cbToGreen = -m_cbToBlue * blue / green;
  m_crToGreen = -m_crToRed * red / green;

  const bool isSubsampled = m_description.subsampling != kNoSubsampling;
  m_units.resize(isSubsampled ? m_description.GetStoredRowSize(m_description.width) : m_description.GetPixelRowSize());
  if (!m_units.empty()) SetRows(m_description.GetPixelRowSize(), m_description.height);
}

size_t CYCbCrDecodeFilter::ProduceRow(std::span<uint8_t> row, uint64_t index) {
  constexpr double kNeutral = 128;
  const auto [horizontal, vertical] = m_description.subsampling;
  if (index % vertical == 0 && m_source->ReadBlock(m_units) != m_units.size()) return 0;

  const size_t lumaCount = size_t{horizontal} * vertical;
  const size_t unitSize = lumaCount + m_description.samplesPerPixel - 1;
  auto next = row.begin();
  for (size_t x = 0; x < m_description.width; ++x) {
    const std::span<const uint8_t> unit = std::span(m_units).subspan(x / horizontal * unitSize, unitSize);
    const double y = unit[index % vertical * horizontal + x % horizontal];
    const double cb = unit[lumaCount] - kNeutral;
    const double cr = unit[lumaCount + 1] - kNeutral;
    *next++ = ZEB::SaturatingCast<uint8_t>(y + cr * m_crToRed);
    *next++ = ZEB::SaturatingCast<uint8_t>(y + cb * m_cbToGreen + cr * m_crToGreen);
    *next++ = ZEB::SaturatingCast<uint8_t>(y + cb * m_cbToBlue);
    next = std::ranges::copy(unit.subspan(lumaCount + 2), next).out;
  }
  return row.size();
}

}  // namespace TIFF
