// SPDX-License-Identifier: Apache-2.0
#include "render/ren/span_generator.h"

#include <algorithm>

#include "color/spaces/basic_color_space.h"
#include "render/ren/color_transform.h"
#include "render/ren/surface.h"

namespace REN {

namespace {

// Produces pixels for the spans of a scanline and writes them to a surface. A pixel begins with an
// alpha and a shape byte, followed by its colour bytes. One generator repeats a single colour; two
// others take a colour generator's pixels and replace or scale the leading bytes by a second
// generator's output. Results live in a reused buffer, so the render loop writes them out before
// asking again.
constexpr size_t kLeadingBytes = 2;

// Gives v * s / 255 rounded down, for factors up to 255. Full scale is kept: 255 * 255 is 65025,
// plus 254 plus 1 is 65280, shifted to 255.
constexpr uint32_t ScaleByte(uint32_t v, uint32_t s) {
  const uint32_t product = v * s;
  return (product + (product >> 8) + 1) >> 8;
}

}  // namespace

std::span<uint8_t> CSpanGenerator::Reserve(size_t size) {
  // Growing may move the storage, which invalidates spans handed out before. The buffer never
  // shrinks.
  if (m_buffer.size() < size) m_buffer.resize(size);
  return std::span(m_buffer).first(size);
}

// Without a transform, SetColor takes the components as byte values. A pixel size of 0 stays as
// the sign for no pixels; 1 is raised to 2 so that the leading bytes fit.
CSolidColorSpanGenerator::CSolidColorSpanGenerator(ISurface& target, const DOC::CColorSpace* space,
                                                   const DOC::CColor& color)
    : CSpanGenerator(target.GetPixelSize() != 0 && target.GetTransformCache() && space
                         ? target.GetTransformCache()->GetTransform(space, target.GetColorSpace(),
                                                                    std::max(space->GetComponentCount(), 0),
                                                                    target.GetPixelSize())
                         : nullptr),
      m_pixelSize(target.GetPixelSize() == 0 ? 0 : std::max<size_t>(target.GetPixelSize(), kLeadingBytes)) {
  SetColor(color);
}

// Puts the colour into the first pixel, from which Generate copies. The pixels behind it still
// hold the previous colour, so m_filled returns to 1 to have them overwritten.
void CSolidColorSpanGenerator::SetColor(const DOC::CColor& color) {
  m_filled = 1;
  if (m_pixelSize == 0) return;
  const std::span<uint8_t> pixel = Reserve(m_pixelSize);
  if (m_transform) {
    m_transform->ConvertColor(color.GetComponents(), pixel.data());
    return;
  }
  for (size_t i = kLeadingBytes; i < m_pixelSize; ++i) {
    const double value = i - kLeadingBytes < static_cast<size_t>(color.GetCount()) ? color[i - kLeadingBytes] : 0.0;
    pixel[i] = TruncateToByte(value);
  }
}

std::span<const uint8_t> CSolidColorSpanGenerator::Generate(int32_t, const TSpan& span) {
  if (span.length <= 0 || m_pixelSize == 0) return {};
  const size_t count = span.length;
  const std::span<uint8_t> pixels = Reserve(count * m_pixelSize);
  // Copies only into pixels not filled since the last SetColor: spans of 10, 4 and 12 pixels copy
  // 9, 0 and 2.
  for (; m_filled < count; ++m_filled) {
    std::copy_n(&pixels[kLeadingBytes], m_pixelSize - kLeadingBytes, &pixels[m_filled * m_pixelSize + kLeadingBytes]);
  }
  const uint8_t coverage = static_cast<uint8_t>(std::min<uint32_t>(span.coverage, 255));
  for (size_t i = 0; i < count; ++i) pixels[i * m_pixelSize] = pixels[i * m_pixelSize + 1] = coverage;
  return pixels;
}

// The colour generator's pixels for the span, with the coverage bytes that the other generator gives beside them; empty
// when either gives nothing.
std::span<uint8_t> CSpanGenerator::CombineWithCoverage(int32_t y, const TSpan& span, size_t pixelSize,
                                                       ISpanGenerator& color, ISpanGenerator& coverage,
                                                       std::span<const uint8_t>& bytes) {
  if (span.length <= 0 || pixelSize < kLeadingBytes) return {};
  // Both results are held at once, so the two generators must be separate objects; a second call
  // on the same one would end the first result.
  const std::span<const uint8_t> colors = color.Generate(y, span);
  bytes = coverage.Generate(y, span);
  if (colors.empty() || bytes.empty()) return {};
  const std::span<uint8_t> pixels = Reserve(size_t(span.length) * pixelSize);
  std::ranges::fill(pixels, 0);
  std::copy_n(colors.begin(), std::min(colors.size(), pixels.size()), pixels.begin());
  bytes = bytes.first(std::min<size_t>(bytes.size(), span.length));
  return pixels;
}

CMaskedColorSpanGenerator::CMaskedColorSpanGenerator(ISurface& target, ZEB::CObjectPtr<ISpanGenerator> color,
                                                     ZEB::CObjectPtr<ISpanGenerator> mask)
    : m_pixelSize(target.GetPixelSize()), m_color(std::move(color)), m_mask(std::move(mask)) {}

std::span<const uint8_t> CMaskedColorSpanGenerator::Generate(int32_t y, const TSpan& span) {
  std::span<const uint8_t> mask;
  const std::span<uint8_t> pixels = CombineWithCoverage(y, span, m_pixelSize, *m_color, *m_mask, mask);
  // When only the colour generator gives nothing, mask still has bytes while pixels is empty,
  // hence the second condition.
  for (size_t i = 0; i < mask.size() && !pixels.empty(); ++i) {
    pixels[i * m_pixelSize] = pixels[i * m_pixelSize + 1] = mask[i];
  }
  return pixels;
}

CShapedColorSpanGenerator::CShapedColorSpanGenerator(ISurface& target, ZEB::CObjectPtr<ISpanGenerator> color,
                                                     ZEB::CObjectPtr<ISpanGenerator> shape)
    : m_pixelSize(target.GetPixelSize()), m_color(std::move(color)), m_shape(std::move(shape)) {}

// Keeps the colour's own alpha and shape as factors: alpha 200 with a shape byte of 128 gives 100.
std::span<const uint8_t> CShapedColorSpanGenerator::Generate(int32_t y, const TSpan& span) {
  std::span<const uint8_t> shape;
  const std::span<uint8_t> pixels = CombineWithCoverage(y, span, m_pixelSize, *m_color, *m_shape, shape);
  for (size_t i = 0; i < shape.size() && !pixels.empty(); ++i) {
    uint8_t* pixel = &pixels[i * m_pixelSize];
    pixel[0] = ScaleByte(pixel[0], shape[i]);
    pixel[1] = ScaleByte(pixel[1], shape[i]);
  }
  return pixels;
}

// Clearing first leaves components past the new count at 0. A count of 12 becomes 8, a negative
// one 0.
void CRasterColor::FromBytes(int newCount, const uint8_t* bytes) {
  Clear();
  count = std::clamp(newCount, 0, kMaxComponents);
  std::copy_n(bytes, count, components);
}

void CRasterColor::FromDoubles(int newCount, const double* values) {
  Clear();
  count = std::clamp(newCount, 0, kMaxComponents);
  for (int i = 0; i < count; ++i) components[i] = RoundToByte(values[i]);
}

void CRenderer::SetSurface(ISurface* surface) {
  m_surface = surface;
  SizeRasterizer();
}

void CRenderer::SetRasterizer(IRasterizer* rasterizer) {
  m_rasterizer = rasterizer;
  SizeRasterizer();
}

// Both setters call this, so they may come in either order. A surface that changes size later must
// be set again.
void CRenderer::SizeRasterizer() {
  if (m_surface && m_rasterizer) m_rasterizer->SetSize(m_surface->GetWidth(), m_surface->GetHeight());
}

bool CRenderer::Render() {
  if (!m_surface || !m_rasterizer || !m_generator) return false;
  m_rasterizer->RewindScanlines();
  while (const CScanline* scanline = m_rasterizer->GetNextScanline()) {
    const int32_t y = scanline->GetY();
    for (const TSpan& span : scanline->GetSpans()) {
      const std::span<const uint8_t> pixels = m_generator->Generate(y, span);
      if (!pixels.empty()) m_surface->WriteSpan(span, y, pixels);
    }
  }
  return true;
}

}  // namespace REN
