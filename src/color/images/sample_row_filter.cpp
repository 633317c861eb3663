// SPDX-License-Identifier: Apache-2.0
#include "color/images/sample_row_filter.h"

#include <algorithm>
#include <array>

#include "base/bit_reader.h"
#include "base/checked_size.h"
#include "color/spaces/color_space.h"

namespace PDF {
namespace {

// Reads the source rows of an image for the filters derived from it, either packed as stored or
// unpacked to a byte for each sample. A derived constructor calls SetOutputFormat, which checks
// all sizes before it sets the row size that makes the filter valid. After that, DecodeRow calls
// one of the readers for each source row. They build on each other: ReadUnpackedRow on
// ReadPackedRow, and that on ReadPackedRowOrRest.
constexpr int kMaxBitsPerComponent = 32;

}  // namespace

CSampleRowFilter::CSampleRowFilter(ZEB::CStreamPtr source, const CImageInfo& info)
    : CRowDecodeFilter(std::move(source)),
      m_info(info),
      m_components(info.colorSpace ? info.colorSpace->GetComponentCount() : 0) {}

// The row size is 0 in a filter that is not valid, so a block of 1 byte is given instead.
size_t CSampleRowFilter::GetBlockSize() const {
  return IsValid() ? ZEB::GetRowBlockSize(GetRowSize(), std::max(m_outputHeight, 0)) : 1;
}

bool CSampleRowFilter::SetOutputFormat(int64_t bitsPerPixel, int width, int height) {
  const auto isReasonable = [](std::optional<size_t> size) { return size && *size > 0 && *size <= kMaxRowSize; };
  // Ten pixels of three 4-bit components take 120 bits, so a packed row of 15 bytes.
  const std::optional<size_t> packedSize = ZEB::CheckedRowBytes(m_info.width, m_components, m_info.bitsPerComponent);
  const std::optional<size_t> outputSize = ZEB::CheckedRowBytes(width, bitsPerPixel);
  // The third size is that of the unpacked row, which for 1-bit samples is eight times the packed
  // one. Sizes of 0 are refused too, and with them images without width or components.
  if (!isReasonable(packedSize) || !isReasonable(outputSize) ||
      !isReasonable(ZEB::CheckedAllocationSize(m_info.width, m_components)) ||
      m_info.bitsPerComponent > kMaxBitsPerComponent ||
      std::max({m_info.width, m_info.height, width, height}) > kMaxDimension) {
    return false;
  }
  m_packedRowSize = *packedSize;
  m_outputHeight = height;
  SetRowSize(*outputSize);
  return true;
}

std::span<const uint8_t> CSampleRowFilter::ReadPackedRow() {
  const std::span<const uint8_t> row = ReadPackedRowOrRest();
  return row.size() == m_packedRowSize ? row : std::span<const uint8_t>();
}

std::span<const uint8_t> CSampleRowFilter::ReadPackedRowOrRest() {
  m_packedRow.resize(m_packedRowSize);
  return std::span(m_packedRow).first(m_input->ReadBlock(m_packedRow));
}

std::span<const uint8_t> CSampleRowFilter::ReadUnpackedRow(TUnpacking unpacking) {
  const std::span<const uint8_t> packed = ReadPackedRow();
  const unsigned bits = m_info.bitsPerComponent;
  // Samples of 8 bits already fill a byte each, so the packed row is returned without a copy.
  if (packed.empty() || bits == 8) return packed;

  m_unpackedRow.resize(static_cast<size_t>(m_info.width) * m_components);
  ZEB::CBitReader reader(packed);
  if (unpacking == TUnpacking::eKeepValue) {
    // Larger values stop at 255, as a plain cast would turn 256 into index 0.
    for (uint8_t& sample : m_unpackedRow) sample = static_cast<uint8_t>(std::min(reader.ReadBits(bits), 255u));
  } else if (bits > 8) {
    for (uint8_t& sample : m_unpackedRow) sample = static_cast<uint8_t>(reader.ReadBits(bits) >> (bits - 8));
  } else {
    const unsigned maximum = (1u << bits) - 1;
    // At most 7 bits get here, so 128 levels are enough. For 2 bits they are 0, 85, 170 and 255.
    std::array<uint8_t, 128> levels;
    for (unsigned value = 0; value <= maximum; ++value) levels[value] = static_cast<uint8_t>(value * 255 / maximum);
    for (uint8_t& sample : m_unpackedRow) sample = levels[reader.ReadBits(bits)];
  }
  return m_unpackedRow;
}

CSampleRowFilter::TUnpacking CSampleRowFilter::GetNaturalUnpacking() const {
  const bool indexed = m_info.colorSpace->GetFamily() == DOC::TColorSpaceFamily::eIndexed;
  return indexed ? TUnpacking::eKeepValue : TUnpacking::eScale;
}

}  // namespace PDF
