// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/image_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/bit_reader.h"
#include "base/checked_size.h"
#include "base/geometry/transform_matrix.h"
#include "color/images/image.h"
#include "color/spaces/color_space.h"
#include "render/ren/surface.h"

namespace PDF {
namespace {

// The largest image side that the renderer unpacks; the raster budget limits the product.
constexpr int kMaxSide = 1 << 24;

// Sides outside 1 to kMaxSide become 0, which the constructor below turns into an unusable filter.
uint32_t SideOf(int value) { return value > 0 && value <= kMaxSide ? static_cast<uint32_t>(value) : 0; }

}  // namespace

CUnpackFilter::CUnpackFilter(const CImage& image, ZEB::CStreamPtr samples, TColorSpaceUse use, TInvert invert)
    : CUnpackFilter(image.GetInfo(), std::move(samples), use, invert) {}

// Unsuitable parameters raise no error here. They leave m_usable false, and OnRead then delivers
// nothing.
CUnpackFilter::CUnpackFilter(const CImageInfo& info, ZEB::CStreamPtr samples, TColorSpaceUse use, TInvert invert)
    : CDecodeFilter(std::move(samples)),
      m_width(SideOf(info.width)),
      m_height(SideOf(info.height)),
      m_invert(invert == TInvert::Yes) {
  const int bits = info.bitsPerComponent;
  m_bits = bits >= 1 && bits <= kMaxBitsPerComponent ? static_cast<uint32_t>(bits) : 0;
  const DOC::CColorSpace* space = use == TColorSpaceUse::Honour ? info.colorSpace : nullptr;
  if (space) {
    m_sourceComponents = m_outputComponents = static_cast<uint32_t>(std::max(space->GetComponentCount(), 1));
    if (space->GetFamily() == DOC::TColorSpaceFamily::eIndexed) {
      const DOC::CColorSpace* base = space->GetBase();
      const std::span<const uint8_t> lookup = space->GetLookup();
      m_indexed = true;
      // An indexed image reads one index per pixel but writes the components of its base space, so
      // the two counts differ from here on.
      m_sourceComponents = 1;
      m_outputComponents = base ? static_cast<uint32_t>(std::max(base->GetComponentCount(), 1)) : 1;
      m_palette.assign(lookup.begin(), lookup.end());
      // An empty palette has no index to clamp to: the image paints nothing.
      if (!base || m_palette.size() < m_outputComponents) m_bits = 0;
      // An incomplete entry at the end does not count: 766 bytes with 3 components make 255
      // entries, so the highest index is 254. Nothing is subtracted when m_bits is 0, because an
      // empty palette would wrap below zero.
      m_highestIndex = static_cast<uint32_t>(m_palette.size() / m_outputComponents) - (m_bits ? 1 : 0);
    }
  }
  const std::optional<size_t> rowBytes = ZEB::CheckedRowBytes(m_width, m_sourceComponents, m_bits);
  // Rows beyond the raster budget are not read: no raster could hold them.
  const std::optional<uint64_t> outputRow = ZEB::CheckedMultiply(m_width, m_outputComponents);
  // Both row lengths are checked, since a palette can make the output much longer than the input:
  // 8 pixels of 1 bit take one byte, but 24 bytes with a base of 3 components.
  m_usable = m_bits != 0 && m_width != 0 && m_height != 0 && rowBytes && *rowBytes <= REN::kMaxRasterBytes &&
             outputRow && *outputRow <= REN::kMaxRasterBytes;
  if (!m_usable) return;
  m_sourceRow.resize(*rowBytes);
  // Samples of up to 8 bits take their bytes from a table, made once.
  if (!m_indexed && m_bits < 8) {
    const uint32_t maximum = (1u << m_bits) - 1;
    // Stretches the samples to the full byte range. With 2 bits the maximum is 3 and the table
    // holds 0, 85, 170, 255, or the reverse when inverted.
    for (uint32_t value = 0; value <= maximum; ++value) m_scaled.push_back(Complemented(value * 255 / maximum));
  }
}

int64_t CUnpackFilter::GetLength() const { return static_cast<int64_t>(GetRowLength()) * m_height; }

size_t CUnpackFilter::OnRead(std::span<uint8_t> buffer) {
  // Each call delivers one whole row; a buffer too small for it gets nothing rather than a part.
  if (!m_usable || buffer.size() < GetRowLength()) return 0;
  return AdvancePosition(UnpackRow(buffer.data()));
}

size_t CUnpackFilter::UnpackRow(uint8_t* out) {
  const size_t length = size_t{m_width} * m_outputComponents;
  if (m_bits == 8 && !m_indexed) {
    // What the source leaves short stays as it was.
    return ZEB::ZeroIfFailed(m_stream->ReadFull({out, length}));
  }
  // Cleared first, so that samples missing from a short source read as 0 instead of repeating the
  // previous row.
  std::fill(m_sourceRow.begin(), m_sourceRow.end(), 0);
  ZEB::ZeroIfFailed(m_stream->ReadFull(m_sourceRow));
  if (m_indexed) {
    ZEB::CBitReader reader(m_sourceRow);
    for (uint32_t x = 0; x < m_width; ++x, out += m_outputComponents) {
      // Indices beyond the palette take its last entry, which also keeps the copy below inside
      // m_palette: with ten entries, index 12 reads entry 9.
      const uint32_t index = std::min(reader.ReadBits(m_bits), m_highestIndex);
      std::memcpy(out, &m_palette[size_t{index} * m_outputComponents], m_outputComponents);
    }
    return length;
  }
  // Each row starts at a whole byte: the bits that pad a row never reach the next one.
  ZEB::CBitReader reader(m_sourceRow);
  if (!m_scaled.empty()) {
    for (size_t i = 0; i < length; ++i) out[i] = m_scaled[reader.ReadBits(m_bits)];
    return length;
  }
  // Deeper samples are scaled one by one, rounding down: at 16 bits, 32768 becomes 127.
  const uint64_t maximum = (uint64_t{1} << m_bits) - 1;
  for (size_t i = 0; i < length; ++i) out[i] = Complemented(reader.ReadBits(m_bits) * uint64_t{255} / maximum);
  return length;
}

uint8_t CUnpackFilter::Complemented(uint64_t value) const {
  return static_cast<uint8_t>(m_invert ? 255 - value : value);
}

CImageFilter::CImageFilter(const CImage& image, ZEB::CStreamPtr samples, uint32_t targetWidth, uint32_t targetHeight,
                           TColorSpaceUse use, TInvert invert)
    : CImageFilter(image.GetInfo(), std::move(samples), targetWidth, targetHeight, use, invert) {}

CImageFilter::CImageFilter(const CImageInfo& info, ZEB::CStreamPtr samples, uint32_t targetWidth, uint32_t targetHeight,
                           TColorSpaceUse use, TInvert invert)
    : CUnpackFilter(info, std::move(samples), use, invert),
      m_targetWidth(std::clamp<uint32_t>(targetWidth, 1, std::max<uint32_t>(GetWidth(), 1))),
      m_targetHeight(std::clamp<uint32_t>(targetHeight, 1, std::max<uint32_t>(GetHeight(), 1))),
      m_columnSteps(Steps(GetWidth(), m_targetWidth)),
      m_rowSteps(Steps(GetHeight(), m_targetHeight)) {
  if (!IsUsable()) return;
  m_unpacked.resize(size_t{GetWidth()} * GetOutputComponents());
  m_sums.resize(size_t{m_targetWidth} * GetOutputComponents());
}

// Divides the source pixels into target runs that differ by at most one and add up to source. For
// 10 into 4 the boundaries are 0, 2, 5, 7 and 10, which gives runs of 2, 3, 2 and 3.
std::vector<uint32_t> CImageFilter::Steps(uint32_t source, uint32_t target) {
  std::vector<uint32_t> steps(target);
  const auto boundary = [&](uint32_t i) { return static_cast<uint32_t>(uint64_t{source} * i / target); };
  for (uint32_t i = 0; i < target; ++i) steps[i] = (i + 1 < target ? boundary(i + 1) : source) - boundary(i);
  return steps;
}

int64_t CImageFilter::GetLength() const { return static_cast<int64_t>(GetRowLength()) * m_targetHeight; }

bool CImageFilter::Reset() {
  // Without this, a filter read to its end would keep returning 0 after the stream is rewound.
  m_row = 0;
  return CUnpackFilter::Reset();
}

// Produces one target row per call by averaging a block of source pixels for each target pixel.
// The source rows are consumed in order, so m_row has to keep step with the stream.
size_t CImageFilter::OnRead(std::span<uint8_t> buffer) {
  if (!IsUsable() || buffer.size() < GetRowLength() || m_row >= m_targetHeight) return 0;
  const uint32_t components = GetOutputComponents();
  std::fill(m_sums.begin(), m_sums.end(), 0);
  const uint32_t rows = m_rowSteps[m_row++];
  for (uint32_t r = 0; r < rows; ++r) {
    // UnpackRow leaves the position alone, so it advances just once, by the length of the target
    // row, at the end.
    UnpackRow(m_unpacked.data());
    const uint8_t* pixel = m_unpacked.data();
    uint64_t* sum = m_sums.data();
    for (const uint32_t step : m_columnSteps) {
      // The pixel pointer crosses the whole source row, while sum stays on one target column for
      // the length of its run.
      for (uint32_t s = 0; s < step; ++s, pixel += components) {
        for (uint32_t c = 0; c < components; ++c) sum[c] += pixel[c];
      }
      sum += components;
    }
  }
  for (uint32_t column = 0; column < m_targetWidth; ++column) {
    // The number of source pixels in the block: a run of 3 columns over 2 rows divides by 6, so a
    // sum of 765 gives 127.
    const uint64_t divisor = uint64_t{m_columnSteps[column]} * rows;
    for (uint32_t c = 0; c < components; ++c) {
      const size_t at = size_t{column} * components + c;
      buffer[at] = static_cast<uint8_t>(divisor ? m_sums[at] / divisor : 0);
    }
  }
  return AdvancePosition(GetRowLength());
}

// Without shrinking, the image keeps its own size. Otherwise each side is reduced to about the
// pixels it spans on the device, but not enlarged.
CTargetSize ComputeImageTargetSize(uint32_t width, uint32_t height, bool shrink, const CTransformMatrix& matrix) {
  if (!shrink) return {std::max<uint32_t>(width, 1), std::max<uint32_t>(height, 1)};
  const auto side = [](double a, double b, uint32_t limit) {
    // The larger of the two axis extents is used, not the length of the side: (0, 120.3) asks for
    // 121 pixels, and (100, 100) for 100.
    const double wanted = std::ceil(std::max(std::abs(a), std::abs(b)));
    // An infinite or undefined extent falls back to the source side. Applying the limit before the
    // cast keeps the value within uint32_t.
    const double held = std::isfinite(wanted) ? std::min(wanted, static_cast<double>(limit)) : limit;
    return std::max<uint32_t>(static_cast<uint32_t>(held), 1);
  };
  return {side(matrix.a, matrix.b, width), side(matrix.c, matrix.d, height)};
}

}  // namespace PDF
