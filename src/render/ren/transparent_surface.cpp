// SPDX-License-Identifier: Apache-2.0
#include "render/ren/transparent_surface.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/trace.h"
#include "render/ren/blend.h"
#include "render/ren/color_transform.h"
#include "render/ren/span_generator.h"

namespace REN {

namespace {

// Composites spans of source pixels into a raster whose pixels start with an alpha and a shape
// byte. WriteSpan clips the span, then either mixes it straight into an opaque page or packs
// pointers and constants into one job, which CompositeSpan hands to the instance of Composite made
// for the blend mode, knockout and backdrop. In a group with a backdrop the stored colour includes
// the backdrop while the stored alpha leaves it out: SetBackdrop sets this up before painting,
// Composite keeps to it, and RemoveBackdrop takes the backdrop out of the colour afterwards.
constexpr uint32_t kLeadingBytes = 2;
// Also the size of the blend buffer in Composite, so WriteSpan turns away larger counts before any
// pixel is composited.
constexpr uint32_t kMaxColorComponents = 6;
// Sums and products fit 32 bits: at most four terms of 255 x 255.
constexpr int32_t kMaxSum = 255 * 255;

using Blend::Div255;

// The clamp is needed because truncated weights may not add up to exactly 255 and one knockout
// weight can be negative.
constexpr uint8_t ToByte(int32_t sum) { return static_cast<uint8_t>(Div255(std::clamp(sum, 0, kMaxSum))); }
// Alpha or shape of two layers together, a + b - ab: 128 with 128 gives 192, and 255 with anything
// stays 255.
constexpr uint32_t Union(uint32_t a, uint32_t b) { return a + b - Div255(a * b); }

}  // namespace

// What one span's compositing needs, fixed before its pixels are walked.
struct CTransparentSurface::TCompositing {
  uint8_t* destination;
  const uint8_t* source;
  // Both at the span's first pixel, or none.
  const uint8_t* backdrop;
  // One byte per pixel, so it is indexed by the pixel number and not by the pixel size.
  const uint8_t* mask;
  size_t count;
  uint32_t pixelSize;
  uint32_t components;
  uint32_t constantAlpha;
  uint32_t constantShape;
  bool alphaIsShape;
  const CTransparentSurface* surface;
};

namespace {

// The colour of a source of alpha `as` over a colour whose alpha, with all that lies beneath it, is `below`, into a
// result of alpha `total` (ISO 32000-1, 11.3.6).
template <TBlendMode kMode>
void MixOver(uint8_t* cb, const uint8_t* cs, uint32_t n, int32_t below, int32_t as, int32_t total, int32_t* blended) {
  if constexpr (kMode == TBlendMode::eNormal) {
    // An opaque source replaces the colour: the weights below would give the same bytes.
    if (as == 255) {
      std::copy_n(cs, n, cb);
      return;
    }
    // The share of the source in the result; the caller has ruled out a total of 0. With alpha 128
    // over nothing the total is 128 and t is 255, so the meaningless old colour drops out; over an
    // opaque colour t is 128.
    const int32_t t = as * 255 / total;
    for (uint32_t k = 0; k < n; ++k) cb[k] = ToByte(cs[k] * t + cb[k] * (255 - t));
  } else {
    Blend::Colour<kMode>(cb, cs, n, blended);
    // The blended colour counts as far as there is something beneath, the plain source for the
    // rest. With alpha 128 over 255 the weights are 128, 0 and 127; over 0 they are 0, 255 and 0,
    // which is the unblended source.
    const int32_t wb = below * as / total;
    const int32_t ws = (255 - below) * as / total;
    const int32_t wd = 255 - as * 255 / total;
    for (uint32_t k = 0; k < n; ++k) cb[k] = ToByte(blended[k] * wb + cs[k] * ws + cb[k] * wd);
  }
}

// ISO 32000-1, 11.3.6 and 11.4: the composite of one span, for one blend mode and one kind of group.
template <TBlendMode kMode, bool kKnockout, bool kBackdrop, class TJob>
void Composite(const TJob& job) {
  constexpr bool kNormal = kMode == TBlendMode::eNormal;
  const uint32_t n = job.components;
  int32_t blended[kMaxColorComponents] = {};
  for (size_t i = 0; i < job.count; ++i) {
    const uint8_t* src = job.source + i * job.pixelSize;
    uint8_t* dst = job.destination + i * job.pixelSize;
    int32_t fs = Div255(src[1] * job.constantShape);
    int32_t as = Div255(src[0] * job.constantAlpha);
    if (job.mask) {
      const uint32_t m = job.mask[i];
      as = Div255(static_cast<int32_t>(m * as));
      // The mask always scales the alpha, but the shape only when alpha is meant as shape;
      // otherwise a masked object still knocks out with its full shape.
      if (job.alphaIsShape) fs = Div255(static_cast<int32_t>(m * fs));
    }
    const int32_t ab = dst[0];
    const int32_t fb = dst[1];
    const uint8_t* cs = src + kLeadingBytes;
    uint8_t* cb = dst + kLeadingBytes;
    // Shape is united before the branches, so it is recorded even where a total alpha of 0 skips
    // the rest of the pixel.
    dst[1] = static_cast<uint8_t>(Union(static_cast<uint32_t>(fb), static_cast<uint32_t>(fs)));
    if constexpr (!kKnockout && !kBackdrop) {
      const int32_t ar = Union(static_cast<uint32_t>(ab), static_cast<uint32_t>(as));
      dst[0] = static_cast<uint8_t>(ar);
      // Nothing here has alpha: the colour stays as it is, and MixOver is kept from dividing by 0.
      if (ar == 0) continue;
      MixOver<kMode>(cb, cs, n, ab, as, ar, blended);
    } else if constexpr (!kKnockout) {
      const uint8_t* bd = job.backdrop + i * job.pixelSize;
      const int32_t a0 = bd[0];
      // Three alphas are kept apart: abc is what lies beneath the source including the backdrop,
      // ag is the group alone and is what gets stored, at is everything and divides the weights.
      // For ab 0, a0 255 and as 128 they are 255, 128 and 255.
      const int32_t abc = Union(static_cast<uint32_t>(ab), static_cast<uint32_t>(a0));
      const int32_t ag = Union(static_cast<uint32_t>(ab), static_cast<uint32_t>(as));
      dst[0] = static_cast<uint8_t>(ag);
      const int32_t at = Union(static_cast<uint32_t>(ag), static_cast<uint32_t>(a0));
      if (at == 0) continue;
      MixOver<kMode>(cb, cs, n, abc, as, at, blended);
    } else if constexpr (!kBackdrop) {
      // A knockout group replaces what its earlier objects painted, by the new object's shape.
      const int32_t k = (255 - fs) * ab;
      // What the new shape leaves of the old alpha, plus the source alpha. Over an opaque pixel,
      // shape 255 with alpha 128 gives 128: the earlier object is gone, although the new one is
      // half transparent.
      const int32_t ar = k / 255 + as;
      dst[0] = static_cast<uint8_t>(std::min<int32_t>(ar, 255));
      if (ar == 0) continue;
      const int32_t ws = as * 255 / ar;
      const int32_t wd = k / ar;
      for (uint32_t c = 0; c < n; ++c) cb[c] = ToByte(cs[c] * ws + cb[c] * wd);
    } else {
      const uint8_t* bd = job.backdrop + i * job.pixelSize;
      const uint8_t* c0 = bd + kLeadingBytes;
      const int32_t a0 = bd[0];
      const int32_t abc = Union(static_cast<uint32_t>(ab), static_cast<uint32_t>(a0));
      const int32_t ar = (255 - fs) * ab / 255 + as;
      dst[0] = static_cast<uint8_t>(std::min<int32_t>(ar, 255));
      const int32_t at = Union(static_cast<uint32_t>(std::min<int32_t>(ar, 255)), static_cast<uint32_t>(a0));
      if (at == 0) continue;
      const int32_t wd = (255 - fs) * abc / at;
      // Where the shape covers but the alpha does not, the backdrop shows again instead of the
      // earlier objects. Shape 255, alpha 128 and an opaque backdrop give weights of 0 for the old
      // colour, 127 for the backdrop and 128 for the source. The weight is negative when alpha
      // exceeds shape.
      const int32_t w0 = (fs - as) * a0 / at;
      if constexpr (kNormal) {
        const int32_t ws = as * 255 / at;
        for (uint32_t c = 0; c < n; ++c) cb[c] = ToByte(cb[c] * wd + c0[c] * w0 + cs[c] * ws);
      } else {
        // Blends with the group's backdrop and not with cb, since objects of a knockout group do
        // not blend with each other.
        Blend::Colour<kMode>(c0, cs, n, blended);
        const int32_t wb = as * a0 / at;
        const int32_t ws = (255 - a0) * as / at;
        for (uint32_t c = 0; c < n; ++c) cb[c] = ToByte(blended[c] * wb + cs[c] * ws + c0[c] * w0 + cb[c] * wd);
      }
    }
    // A source pixel without alpha must not send the colour already stored through the tables
    // again.
    if (job.surface->HasTransfer() && as != 0) job.surface->ApplyTransfer(dst);
  }
}

// Turns the two run-time choices into template arguments, so the pixel loop does not test them.
template <TBlendMode kMode, class TJob>
void CompositeGroup(const TJob& job, bool knockout) {
  if (knockout) {
    job.backdrop ? Composite<kMode, true, true>(job) : Composite<kMode, true, false>(job);
  } else {
    job.backdrop ? Composite<kMode, false, true>(job) : Composite<kMode, false, false>(job);
  }
}

// One compositor per blend mode, chosen once per span.
template <class TJob, size_t... kModes>
constexpr auto MakeCompositors(std::index_sequence<kModes...>) {
  // The position in the array is the numeric value of the mode, so kBlendModeCount has to match
  // the enumeration.
  return std::array{&CompositeGroup<static_cast<TBlendMode>(kModes), TJob>...};
}

// The job type is deduced because TCompositing is a private member type, which these free
// functions cannot name.
template <class TJob>
void CompositeSpan(const TJob& job, TBlendMode mode, bool knockout) {
  static constexpr auto kCompositors = MakeCompositors<TJob>(std::make_index_sequence<kBlendModeCount>());
  // Knockout without a backdrop has no blend step.
  if (knockout && !job.backdrop) mode = TBlendMode::eNormal;
  kCompositors[static_cast<size_t>(mode)](job, knockout);
}

}  // namespace

CTransparentSurface::CTransparentSurface(CColorTransformCache* cache, bool startsOpaque, TGroup group, TStart start,
                                         const DOC::CColorSpace* space, uint32_t width, uint32_t height,
                                         uint32_t components)
    : CSurface(cache, TAlpha::eAlphaAndShape, start, space, width, height, components),
      m_startsOpaque(startsOpaque),
      m_group(group) {}

void CTransparentSurface::SetBlendMode(uint32_t mode) {
  // The mode later indexes the compositor table unchecked, so an unknown code has to be replaced
  // here.
  m_blendMode = mode < kBlendModeCount ? static_cast<TBlendMode>(mode) : TBlendMode::eNormal;
}

void CTransparentSurface::SetConstantAlpha(double alpha, bool alphaIsShape) {
  const uint32_t value = RoundToByte(alpha);
  m_constantAlpha = value;
  // 255 is the neutral factor: it leaves the shape of the source as it is.
  m_constantShape = alphaIsShape ? value : 255;
}

void CTransparentSurface::WriteSpan(const TSpan& span, int32_t y, std::span<const uint8_t> pixels) {
  if (m_components == 0 || m_components > kMaxColorComponents) return;
  const TClippedSpan clipped = Clip(span, y, pixels);
  if (clipped.count == 0) return;
  const size_t first = clipped.x;
  const size_t last = first + clipped.count;
  const size_t count = clipped.count;
  uint8_t* destination = GetRow(y).data() + first * m_pixelSize;
  const uint8_t* source = clipped.pixels;
  // An opaque surface with a soft mask takes the general path below, as WriteOpaque knows no mask.
  if (m_opaque && !m_softMask) {
    WriteOpaque(destination, source, count);
    return;
  }
  // The backdrop is used only if it has the same pixel layout size and reaches past the end of the
  // span; otherwise the span is composited as if there were none.
  const uint8_t* backdrop = m_backdrop && m_backdrop->GetPixelSize() == m_pixelSize &&
                                    static_cast<uint32_t>(last) <= m_backdrop->GetWidth() &&
                                    static_cast<uint32_t>(y) < m_backdrop->GetHeight()
                                ? m_backdrop->GetRow(y).data() + first * m_pixelSize
                                : nullptr;
  const uint8_t* mask = m_softMask && static_cast<uint32_t>(last) <= m_softMask->GetWidth() &&
                                static_cast<uint32_t>(y) < m_softMask->GetHeight()
                            ? m_softMask->GetRow(y).data() + first
                            : nullptr;
  const TCompositing job{destination,  source,          backdrop,        mask,           count, m_pixelSize,
                         m_components, m_constantAlpha, m_constantShape, m_alphaIsShape, this};
  CompositeSpan(job, m_blendMode, IsKnockout());
}

// An opaque page: coverage mixes the source into what is there, and nothing else of the transparency model applies.
void CTransparentSurface::WriteOpaque(uint8_t* destination, const uint8_t* source, size_t count) {
  const uint32_t n = m_components;
  // With anti-aliasing, one, three or four components after the two leading bytes are handled;
  // plain copying takes other counts too.
  if (m_antiAlias && m_pixelSize != 3 && m_pixelSize != 5 && m_pixelSize != 6) {
    ZEB::TraceDebug("WriteSpan", "Unimplemented sample size %d", m_pixelSize);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* src = source + i * m_pixelSize;
    uint8_t* dst = destination + i * m_pixelSize;
    const uint32_t a = src[0];
    // Uncovered pixels are skipped before the tables, so their stored colour is not mapped again.
    // The destination's alpha and shape bytes are left untouched throughout.
    if (a == 0) continue;
    for (uint32_t k = kLeadingBytes; k < kLeadingBytes + n; ++k) {
      dst[k] =
          m_antiAlias ? static_cast<uint8_t>(Div255(static_cast<int32_t>((255 - a) * dst[k] + a * src[k]))) : src[k];
    }
    if (HasTransfer()) ApplyTransfer(dst);
  }
}

void CTransparentSurface::Fill(const CRasterColor& color) {
  const uint8_t alpha = m_startsOpaque ? 255 : 0;
  const bool colours = m_components >= 1 && m_components <= kMaxColorComponents;
  for (uint32_t y = 0; y < m_height; ++y) {
    uint8_t* pixel = GetRow(y).data();
    for (uint32_t x = 0; x < m_width; ++x, pixel += m_pixelSize) {
      pixel[0] = alpha;
      pixel[1] = 255;
      if (!colours) continue;
      for (uint32_t k = 0; k < m_components; ++k) {
        // Components that the colour does not supply become 0.
        pixel[kLeadingBytes + k] =
            static_cast<uint8_t>(k < static_cast<uint32_t>(color.count) ? color.components[k] : 0);
      }
    }
  }
}

void CTransparentSurface::SetBackdrop(ZEB::CObjectPtr<CTransparentSurface> backdrop) {
  m_backdrop = std::move(backdrop);
  if (!m_backdrop || !m_backdrop->HasData()) return;
  const uint32_t rows = std::min(m_height, m_backdrop->GetHeight());
  const size_t bytes = std::min(m_stride, m_backdrop->GetStride());
  // Raw bytes are copied without colour conversion, and anything painted before is overwritten, so
  // this comes before the group's first span.
  for (uint32_t y = 0; y < rows; ++y) std::copy_n(m_backdrop->GetRow(y).begin(), bytes, GetRow(y).begin());
  for (uint32_t y = 0; y < m_height; ++y) {
    uint8_t* pixel = GetRow(y).data();
    // The group itself has painted nothing yet; the copied colour only serves as what the first
    // objects mix with.
    for (uint32_t x = 0; x < m_width; ++x, pixel += m_pixelSize) pixel[0] = pixel[1] = 0;
  }
}

void CTransparentSurface::RemoveBackdrop() {
  if (!m_backdrop || m_backdrop->GetPixelSize() != m_pixelSize) return;
  const uint32_t rows = std::min(m_height, m_backdrop->GetHeight());
  const uint32_t columns = std::min(m_width, m_backdrop->GetWidth());
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* pixel = GetRow(y).data();
    const uint8_t* back = m_backdrop->GetRow(y).data();
    for (uint32_t x = 0; x < columns; ++x, pixel += m_pixelSize, back += m_pixelSize) {
      const int32_t ag = pixel[0];
      const int32_t a0 = back[0];
      // The factor a0 / ag - a0, scaled to 255, with a ratio of 1 where the group has no alpha.
      // Source 200 at alpha 128 over an opaque backdrop of 100 was stored as about 150; t is 508 -
      // 255 = 253, and 150 + 50 * 253 / 255 brings back about 200. A second call would shift the
      // colour again.
      const int32_t t = (ag > 0 ? a0 * 255 / ag : 255) - a0;
      for (uint32_t k = kLeadingBytes; k < kLeadingBytes + m_components; ++k) {
        const int32_t c = pixel[k];
        pixel[k] = static_cast<uint8_t>(std::clamp(c + Div255((c - back[k]) * t), 0, 255));
      }
    }
  }
}

void CTransparentSurface::CopyFrom(const CSurface& source, uint32_t x0, uint32_t y0) {
  const size_t offset = size_t{x0} * m_pixelSize;
  // Also keeps the subtraction below from wrapping around. The offset is counted in this surface's
  // pixel size.
  if (offset >= source.GetStride()) return;
  const size_t bytes = std::min(m_stride, source.GetStride() - offset);
  const auto* transparent = dynamic_cast<const CTransparentSurface*>(&source);
  const CTransparentSurface* backdrop = transparent ? transparent->GetBackdrop() : nullptr;
  for (uint32_t r = 0; r < m_height && y0 + uint64_t{r} < source.GetHeight(); ++r) {
    uint8_t* row = GetRow(r).data();
    std::copy_n(source.GetRow(y0 + r).begin() + offset, bytes, row);
    if (!backdrop || backdrop->GetPixelSize() != m_pixelSize || y0 + r >= backdrop->GetHeight()) continue;
    const std::span<const uint8_t> back = backdrop->GetRow(y0 + r);
    for (size_t b = 0; b + m_pixelSize <= bytes && offset + b + 1 < back.size(); b += m_pixelSize) {
      // The source's own alpha leaves its backdrop out, so the two are joined here: 128 over an
      // opaque backdrop is copied as 255.
      row[b] = static_cast<uint8_t>(Union(row[b], back[offset + b]));
      row[b + 1] = static_cast<uint8_t>(Union(row[b + 1], back[offset + b + 1]));
    }
  }
}

void CTransparentSurface::FlattenOnWhite() {
  if (m_opaque || m_components == 0 || m_components > kMaxColorComponents) return;
  for (uint32_t y = 0; y < m_height; ++y) {
    uint8_t* pixel = GetRow(y).data();
    for (uint32_t x = 0; x < m_width; ++x, pixel += m_pixelSize) {
      const int32_t a = pixel[0];
      uint8_t* colour = pixel + kLeadingBytes;
      // Div255 is exact on multiples of 255: a pixel without alpha becomes white, an opaque one keeps its colour.
      if (a == 0) {
        std::fill_n(colour, m_components, 255);
      } else if (a != 255) {
        // White fills the share that alpha leaves open: a component of 0 at alpha 128 becomes 127.
        for (uint32_t k = 0; k < m_components; ++k)
          colour[k] = static_cast<uint8_t>(Div255(colour[k] * a + 255 * (255 - a)));
      }
      pixel[0] = pixel[1] = 255;
    }
  }
}

}  // namespace REN
