// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/filters.h"

#include <algorithm>

#include "base/checked_size.h"
#include "base/trace.h"
#include "imaging/tiff/document.h"

namespace TIFF {
namespace {

// Transforms sample bytes between their stored form and the rows a reader wants: reverses bits,
// undoes or makes horizontal differences, and converts YCbCr to RGB. Both predictor filters share
// CPredictedRow, which works in place on one row: the decoder sums a row it has just read, the
// encoder differences a copy and passes that on. Their constructors settle the row size with
// SetRows, and the decoders fill one row per ProduceRow call. Bits are reversed by swapping
// nibbles, then pairs, then neighbours: 00000001 becomes 00010000, 01000000 and 10000000.
uint8_t ReverseBits(uint8_t byte) {
  byte = static_cast<uint8_t>(byte >> 4 | byte << 4);
  byte = static_cast<uint8_t>((byte & 0b11001100) >> 2 | (byte & 0b00110011) << 2);
  return static_cast<uint8_t>((byte & 0b10101010) >> 1 | (byte & 0b01010101) << 1);
}

// The samples of a row, each of which is predicted by the like sample of the pixel before: packed from the most
// significant bit when they are narrower than a byte, else whole bytes in the file's byte order. Sums and differences
// are taken modulo 2^BitsPerSample; the padding bits at the end of a row stay as they are.
class CPredictedRow {
 public:
  // Members are initialised in the order of their declaration, and m_count needs the three before
  // it. Narrow samples end at the last column: 5 pixels of 3 samples at 2 bits fill 30 of 32 bits,
  // so 15 samples count, not 16.
  CPredictedRow(std::span<uint8_t> row, const CImage& image, uint32_t columns)
      : m_row(row),
        m_depth(image.GetDescription().bitsPerSample),
        m_sampleSize(m_depth / 8),
        m_distance(image.GetDescription().IsPlanar() ? 1 : image.GetDescription().samplesPerPixel),
        m_count(m_depth < 8 ? std::min<size_t>(row.size() * 8 / m_depth, uint64_t{columns} * m_distance)
                            : row.size() / m_sampleSize),
        m_isBigEndian(image.GetSampleByteOrder() == ZEB::TByteOrder::BigEndian) {}

  // Not samples that straddle bytes (3, 5, 6, 7 or 12 bits, say), nor those wider than 64 bits.
  static bool Supports(uint32_t depth) {
    return depth == 1 || depth == 2 || depth == 4 || (depth % 8 == 0 && depth <= 64);
  }

  // Runs forwards, because a sum needs the restored sample before it: at 8 bits and a distance of
  // 1, the bytes 10, 5, 250 become 10, 15, 9. The first pixel is stored as it is.
  void Accumulate() {
    if (m_depth == 8) {
      for (size_t i = m_distance; i < m_row.size(); ++i) {
        m_row[i] = static_cast<uint8_t>(m_row[i] + m_row[i - m_distance]);
      }
      return;
    }
    for (size_t i = m_distance; i < m_count; ++i) Set(i, Get(i) + Get(i - m_distance));
  }
  void Differentiate() {
    // Runs backwards, so that the sample before is still the original: 10, 15, 9 become 10, 5,
    // 250.
    for (size_t i = m_count; i-- > m_distance;) Set(i, Get(i) - Get(i - m_distance));
  }

 private:
  // For samples narrower than a byte: at 2 bits, sample 5 lies in byte 1 and is shifted by 8 - 2 -
  // 2 = 4.
  unsigned GetShift(size_t i) const { return static_cast<unsigned>(8 - m_depth - i * m_depth % 8); }
  uint8_t GetMask() const { return static_cast<uint8_t>((1u << m_depth) - 1); }

  uint64_t Get(size_t i) const {
    if (m_depth < 8) return m_row[i * m_depth / 8] >> GetShift(i) & GetMask();
    uint64_t value = 0;
    for (size_t k = 0; k < m_sampleSize; ++k) {
      value = value << 8 | m_row[i * m_sampleSize + (m_isBigEndian ? k : m_sampleSize - 1 - k)];
    }
    return value;
  }
  void Set(size_t i, uint64_t value) {
    if (m_depth < 8) {
      uint8_t& byte = m_row[i * m_depth / 8];
      const unsigned shift = GetShift(i);
      // Leaves the neighbours in the byte alone. The mask drops a carry or borrow, which makes the
      // result modulo 2^depth.
      byte = static_cast<uint8_t>((byte & ~(GetMask() << shift)) | (value & GetMask()) << shift);
      return;
    }
    for (size_t k = 0; k < m_sampleSize; ++k, value >>= 8) {
      m_row[i * m_sampleSize + (m_isBigEndian ? m_sampleSize - 1 - k : k)] = static_cast<uint8_t>(value);
    }
  }

  std::span<uint8_t> m_row;
  uint32_t m_depth;
  size_t m_sampleSize;  // In bytes; 0 for samples narrower than a byte.
  size_t m_distance;    // In samples.
  size_t m_count;       // Of samples.
  bool m_isBigEndian;
};

}  // namespace

size_t CSwapBitsFilter::OnRead(std::span<uint8_t> buffer) {
  const std::span<uint8_t> bytes = buffer.first(m_stream->ReadBlock(buffer));
  std::ranges::transform(bytes, bytes.begin(), ReverseBits);
  m_endOfData = bytes.size() < buffer.size();
  return AdvancePosition(bytes.size());
}

bool CPredictorDecodeFilter::CanUndo(const CDescription& image, uint32_t predictor) {
  if (predictor == eHorizontalDifferences && CPredictedRow::Supports(image.bitsPerSample)) return true;
  ZEB::TraceDebug("TIFF::CPredictorDecodeFilter", "Predictor %u on %u bits per sample cannot be undone.", predictor,
                  image.bitsPerSample);
  return false;
}

CPredictorDecodeFilter::CPredictorDecodeFilter(CImagePtr image, ZEB::CStreamPtr source)
    : CSamplesStream(std::move(image), std::move(source)) {
  if (!CanUndo(m_description, eHorizontalDifferences)) return;
  size_t rowSize = m_description.GetStoredRowSize(m_description.GetStoredWidth());
  // A strip of data units is differenced in rows of the bytes that one row of pixels takes, a share of a row of data
  // units, as libtiff writes and reads them; a tile in its rows of data units.
  const uint32_t rowsPerUnit = m_description.GetStoredRowHeight();
  // With 2 x 2 subsampling, 16 columns take 8 units of 6 bytes for two rows of pixels, so 48 bytes
  // become 24. Testing for more than 1 first also keeps a factor of 0 out of the division.
  if (m_description.tiles.empty() && rowsPerUnit > 1 && rowSize % rowsPerUnit == 0) rowSize /= rowsPerUnit;
  SetRows(rowSize, m_description.height);
}

size_t CPredictorDecodeFilter::ProduceRow(std::span<uint8_t> row, uint64_t) {
  // A row cut short is given up as a whole.
  if (m_source->ReadBlock(row) != row.size()) return 0;
  CPredictedRow(row, *m_image, m_description.GetStoredWidth()).Accumulate();
  return row.size();
}

CPredictorEncodeFilter::CPredictorEncodeFilter(CImagePtr image, ZEB::CStreamPtr target)
    : CSamplesStream(std::move(image), std::move(target)) {
  SetRows(m_description.GetStoredRowSize(m_description.width), m_description.height);
}

size_t CPredictorEncodeFilter::Write(std::span<const uint8_t> data) {
  std::vector<uint8_t> row(GetRowSize());
  size_t taken = 0;
  // Takes whole rows only: of 250 bytes in rows of 100 it takes 200, and the return value tells
  // the caller so.
  for (; IsValid() && data.size() - taken >= row.size(); taken += row.size()) {
    std::ranges::copy(data.subspan(taken, row.size()), row.begin());
    // Samples of other depths are written as they came, without differences.
    if (CPredictedRow::Supports(m_description.bitsPerSample)) {
      CPredictedRow(row, *m_image, m_description.width).Differentiate();
    }
    // The base class holds the target as m_source. A row that could not be written is not counted
    // as taken.
    if (!m_source->WriteAll(row)) break;
  }
  m_position += static_cast<int64_t>(taken);
  return taken;
}

CYCbCrDecodeFilter::CYCbCrDecodeFilter(ZEB::CStreamPtr source, CImagePtr image)
    : CSamplesStream(std::move(image), std::move(source)) {
  std::array luma = kDefaultLumaCoefficients;
  // One value more than needed is requested, to tell a tag of three values from a longer one.
  // Green must not be 0, since it divides below.
  const std::vector<double> stated = m_image->GetDictionary().GetRationals(
      TTag::eYCbCrCoefficients, *m_image->GetDocument().GetInput(), luma.size() + 1);
  if (stated.size() == luma.size() && stated[1] != 0) std::ranges::copy(stated, luma.begin());
  const auto [red, green, blue] = luma;
  // The default coefficients give 1.402 for red and 1.772 for blue, and about -0.344 and -0.714
  // for the two shares of green, which are derived from the first two.
  m_crToRed = 2 * (1 - red);
  m_cbToBlue = 2 * (1 - blue);
  m_cbToGreen = -m_cbToBlue * blue / green;
  m_crToGreen = -m_crToRed * red / green;

  const bool isSubsampled = m_description.subsampling != kNoSubsampling;
  m_units.resize(isSubsampled ? m_description.GetStoredRowSize(m_description.width) : m_description.GetPixelRowSize());
  // Subsampled units with extra samples have a stored size of 0, and then no rows are set.
  if (!m_units.empty()) SetRows(m_description.GetPixelRowSize(), m_description.height);
}

size_t CYCbCrDecodeFilter::ProduceRow(std::span<uint8_t> row, uint64_t index) {
  constexpr double kNeutral = 128;
  const auto [horizontal, vertical] = m_description.subsampling;
  // One row of units serves `vertical` rows of pixels, so it is read at the first of them and kept
  // in m_units for the others. Rows therefore have to be produced in order.
  if (index % vertical == 0 && m_source->ReadBlock(m_units) != m_units.size()) return 0;

  const size_t lumaCount = size_t{horizontal} * vertical;
  const size_t unitSize = lumaCount + m_description.samplesPerPixel - 1;
  auto next = row.begin();
  for (size_t x = 0; x < m_description.width; ++x) {
    const std::span<const uint8_t> unit = std::span(m_units).subspan(x / horizontal * unitSize, unitSize);
    // The luma samples of a unit come first, row by row. With 2 x 2 subsampling, column 5 of row 3
    // is in the unit at byte 12, as luma sample 1 * 2 + 1 = 3; Cb and Cr follow at 4 and 5.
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
