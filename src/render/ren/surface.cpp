// SPDX-License-Identifier: Apache-2.0
#include "render/ren/surface.h"

#include <algorithm>

#include "base/checked_size.h"
#include "base/error_context.h"
#include "base/messages.h"
#include "color/spaces/basic_color_space.h"

namespace REN {

namespace {

// Makes 8-bit rasters with padded rows and stores clipped spans in them. The constructor sets
// pixel size, stride and dimensions after the data is allocated, so a surface that gets no data
// keeps zeros there and Clip yields nothing for it. Derived surfaces share Clip and put their own
// way of writing pixels behind it.
constexpr uint32_t kLeadingBytes = 2;
constexpr uint32_t kMaxWrittenPixelSize = 6;
constexpr size_t kRowAlignment = 4;
constexpr size_t kTransferTableSize = 256;

}  // namespace

uint32_t CSurface::GetComponentCount(const DOC::CColorSpace& space) {
  using enum DOC::TColorSpaceFamily;
  switch (space.GetFamily()) {
    case eDeviceGray:
    case eCalGray:
      return 1;
    case eDeviceRGB:
    case eCalRGB:
      return 3;
    case eDeviceCMYK:
    // These three get four components whatever count the space itself reports.
    case eLab:
    case eSeparation:
    case eDeviceN:
      return 4;
    case eICCBased:
      return std::max(space.GetComponentCount(), 0);
    default:
      return 0;
  }
}

CSurface::CSurface(CColorTransformCache* cache, TAlpha alpha, TStart start, const DOC::CColorSpace* space,
                   uint32_t width, uint32_t height, uint32_t components)
    : m_cache(cache), m_space(space), m_opaque(start == TStart::eOpaque), m_alpha(alpha) {
  if (width == 0 || height == 0) return;
  // With no count and no space the colour part is empty, but a surface with alpha still gets its
  // two leading bytes per pixel.
  const uint32_t count = components ? components : space ? GetComponentCount(*space) : 0;
  const uint32_t pixelSize = count + (alpha == TAlpha::eAlphaAndShape ? kLeadingBytes : 0);
  const std::optional<uint64_t> rowBytes = ZEB::CheckedMultiply(width, pixelSize);
  if (!rowBytes || *rowBytes == 0) return;
  // Five RGB pixels with alpha and shape take 25 bytes, so the stride is 28.
  const uint64_t stride = (*rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  const std::optional<uint64_t> size = ZEB::CheckedMultiply(stride, height);
  if (!size || *size > kMaxRasterBytes) return;
  m_data.assign(*size, m_opaque ? 255 : 0);
  m_pixelSize = pixelSize;
  m_stride = stride;
  m_width = width;
  m_height = height;
  m_components = count;
}

CSurface::TClippedSpan CSurface::Clip(const TSpan& span, int32_t y, std::span<const uint8_t> pixels) const {
  if (y < 0 || static_cast<uint32_t>(y) >= m_height || m_pixelSize == 0) return {};
  // 64-bit sums keep x + length from overflowing. For x = -2, length 5 and 4-byte pixels, first is
  // 0, last is 3 and the leading 8 source bytes are skipped; a 16-byte source then yields two
  // pixels, not three.
  const int64_t first = std::max<int64_t>(span.x, 0);
  const int64_t last = std::min<int64_t>(int64_t{span.x} + span.length, m_width);
  const size_t skip = (first - span.x) * m_pixelSize;
  if (first >= last || pixels.size() <= skip) return {};
  const size_t count = std::min<size_t>(last - first, (pixels.size() - skip) / m_pixelSize);
  return {static_cast<uint32_t>(first), count, pixels.data() + skip};
}

void CSurface::WriteSpan(const TSpan& span, int32_t y, std::span<const uint8_t> pixels) {
  if (m_pixelSize > kMaxWrittenPixelSize) return;
  const TClippedSpan clipped = Clip(span, y, pixels);
  if (clipped.count) std::copy_n(clipped.pixels, clipped.count * m_pixelSize, &GetRow(y)[clipped.x * m_pixelSize]);
}

// Tables must be set: callers test HasTransfer first. Gray 10 is looked up at byte 3 * 256 + 10 =
// 778.
void CSurface::ApplyTransfer(uint8_t* pixel) const {
  uint8_t* colour = pixel + (HasAlpha() ? kLeadingBytes : 0);
  switch (m_components) {
    case 1:
      colour[0] = m_transfer[3 * kTransferTableSize + colour[0]];
      return;
    case 3:
    case 4:
      for (uint32_t k = 0; k < m_components; ++k) colour[k] = m_transfer[k * kTransferTableSize + colour[k]];
      return;
    default:
      return;
  }
}

bool CheckAllocated(const ISurface& surface, ZEB::IErrorContext* context) {
  if (!surface.GetData().empty()) return true;
  ZEB::ReportError(context, ZEB_ERROR_MEMORY_ALLOCATE);
  return false;
}

// The count of 1 is given outright because there is no space to take it from.
CSoftMask::CSoftMask(const ISurface& parent)
    : CSurface(parent.GetTransformCache(), nullptr, parent.GetWidth(), parent.GetHeight(), 1) {}

}  // namespace REN
