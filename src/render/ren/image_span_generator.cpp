// SPDX-License-Identifier: Apache-2.0
#include "render/ren/image_span_generator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/checked_size.h"
#include "base/trace.h"
#include "render/ren/color_transform.h"

namespace REN {

namespace {

// Turns a span of device pixels into source samples and hands them on in the target's pixel
// format, or as raw bytes or coverage without a target. The constructor caches the source's
// layout, fetches a colour transform and fixes the sampling mode, so the work per span has no such
// choices left to make. Generate zeroes the sample buffer, SampleSpan fills the pixels that have a
// source position and reports their range, and Output converts that range. The sample buffer is
// shared state that the next call overwrites.
constexpr uint32_t kLeadingBytes = 2;
// The filters add up at most this many bytes per pixel.
constexpr uint32_t kMaxFilteredPixelSize = 32 + kLeadingBytes;
// Small enough that adding a filter radius or a neighbour offset to a floored position cannot
// overflow int32_t.
constexpr double kFarOutside = 1e9;

// floor(t) as an integer; positions far outside, and NaN, land far outside.
int32_t FloorOf(double t) {
  if (std::isnan(t)) return std::numeric_limits<int32_t>::min() / 2;
  return static_cast<int32_t>(std::floor(std::clamp(t, -kFarOutside, kFarOutside)));
}

// Divides the product of two bytes by 255 without a division: 255 * 255 gives (65025 + 1 + 254) >>
// 8 = 255, so full coverage leaves a value unchanged.
uint32_t ScaleByte(uint32_t v, uint32_t s) {
  const uint32_t product = v * s;
  return (product + 1 + (product >> 8)) >> 8;
}

template <class TAccessor>
constexpr bool kIsPattern = std::is_same_v<TAccessor, CPatternAccessor>;

}  // namespace

template <class TAccessor>
CImageSpanGenerator<TAccessor>::CImageSpanGenerator(ISurface* target, ZEB::CObjectPtr<ISurface> source,
                                                    const TAccessor& accessor, TImageFlags flags,
                                                    TUntargeted untargeted)
    : m_source(std::move(source)), m_accessor(accessor), m_untargeted(untargeted) {
  if (target) m_targetPixelSize = target->GetPixelSize();
  // Without source data m_sourceData stays null, which Generate checks before any sampling; the
  // samplers themselves rely on a width and height of at least 1.
  if (m_source && !m_source->GetData().empty()) {
    m_sourceData = m_source->GetData().data();
    m_width = static_cast<int32_t>(m_source->GetWidth());
    m_height = static_cast<int32_t>(m_source->GetHeight());
    m_sourceComponents = m_source->GetComponents();
    m_sourcePixelSize = m_source->GetPixelSize();
    m_sourceStride = m_source->GetStride();
  }
  // Both colour spaces and the target's cache are needed for a conversion. If one is absent
  // m_transform stays empty and Output returns unconverted bytes.
  if (target && m_source && target->GetColorSpace() && m_source->GetColorSpace() && target->GetTransformCache()) {
    m_transform = target->GetTransformCache()->GetTransform(m_source->GetColorSpace(), target->GetColorSpace(),
                                                            m_source->GetPixelSize(), target->GetPixelSize());
  }
  // Has to come last: the choice reads the source size and pixel layout set above.
  ChooseSampling(flags);
}

// Reduced sources are averaged, enlarged ones interpolated when asked or when the enlargement is small.
template <class TAccessor>
void CImageSpanGenerator<TAccessor>::ChooseSampling(TImageFlags flags) {
  m_accessor.GetScale(m_sx, m_sy);
  m_sampling = TSampling::eNearest;
  m_clamp = !flags.Has(TImageFlag::eNoClamp);
  m_query = flags.Has(TImageFlag::eQuery);
  // A pixel larger than its colour components by the two leading bytes carries alpha and shape.
  const bool transparent = m_sourcePixelSize == m_sourceComponents + kLeadingBytes;
  // Compares the scaled size, rounded, with the real one, so a scale a hair below 1 is no
  // enlargement: 100 pixels at 0.999 give 100.4, cut to 100, while 0.5 gives 50. One enlarged axis
  // is enough here; a rotated or skewed source needs both scales below 2.
  const bool magnified = m_accessor.IsRectilinear() ? ZEB::SaturatingCast<int64_t>(m_width * m_sx + 0.5) < m_width ||
                                                          ZEB::SaturatingCast<int64_t>(m_height * m_sy + 0.5) < m_height
                                                    : m_sx < 2 && m_sy < 2;
  if (magnified && (flags.Has(TImageFlag::eInterpolate) || (m_sx > 0.5 && m_sy > 0.5))) {
    // A source with alpha and shape stays at nearest neighbour, and the return below keeps it from
    // being filtered instead.
    if (!transparent) m_sampling = TSampling::eBilinear;
    return;
  }
  // Averaging needs the caller's consent and at least one axis that is not enlarged.
  if (!flags.Has(TImageFlag::eFilter) || (m_sx < 1 && m_sy < 1)) return;
  if ((m_sx < 2 || m_sy < 2) && transparent) {
    ZEB::TraceDebug("CImageSpanGenerator", "Filter on transparent surface");
    return;
  }
  SetFilter(flags.Has(TImageFlag::eBoxFilter), m_sx, m_sy);
}

template <class TAccessor>
void CImageSpanGenerator<TAccessor>::SetFilter(bool box, double sx, double sy) {
  // Truncates to a whole radius and caps it at the size of the weight arrays. A NaN fails the
  // comparison and becomes 0, so it never reaches the cast.
  const auto radius = [](double r) { return r >= 0 ? static_cast<int32_t>(std::min(r, double{kMaxRadius})) : 0; };
  if (box) {
    // The window spans about as many source pixels as one device pixel covers: a scale of 4 gives
    // 2.5, so radius 2 and 5 pixels across.
    m_rx = radius(sx * 0.5 + 0.5);
    m_ry = radius(sy * 0.5 + 0.5);
    m_weightsX.fill(1);
    m_weightsY.fill(1);
    // The number of pixels in the window, as each weight is 1.
    m_normaliser = int64_t{2 * m_rx + 1} * (2 * m_ry + 1);
    m_sampling = TSampling::eBox;
    return;
  }
  // Wider than the box, because the outer weights fade: a scale of 4 gives 3.17, so radius 3 and 7
  // pixels across.
  m_rx = radius(2 * sx / 3 + 0.5);
  m_ry = radius(2 * sy / 3 + 0.5);
  const auto weigh = [](int32_t r, auto& weights) {
    // The lower bound keeps sigma above zero for radius 0, where the exponent would otherwise be 0
    // / 0.
    const double sigma = std::max(0.5, 0.5 * r);
    int64_t sum = 0;
    for (int32_t k = -r; k <= r; ++k) {
      // Weights are 8-bit fixed point, cut to integers. Radius 3 has sigma 1.5 and gives 256 in
      // the middle, then 204, 105 and 34 outwards.
      weights[k + r] = static_cast<int32_t>(std::exp(-(k * k) / (2 * sigma * sigma)) * 256);
      sum += weights[k + r];
    }
    return sum;
  };
  // Dividing by the sum of the truncated weights, not of the ideal ones, returns an evenly
  // coloured area exactly. Radius 3 on both axes gives 942 * 942.
  m_normaliser = std::max<int64_t>(weigh(m_rx, m_weightsX) * weigh(m_ry, m_weightsY), 1);
  m_sampling = TSampling::eGaussian;
}

template <class TAccessor>
std::optional<std::pair<int32_t, int32_t>> CImageSpanGenerator<TAccessor>::Centre(double u, double v) const {
  const int32_t px = FloorOf(u);
  const int32_t py = FloorOf(v);
  if (m_clamp) return std::pair(std::clamp(px, 0, m_width - 1), std::clamp(py, 0, m_height - 1));
  if (px < 0 || py < 0 || px >= m_width || py >= m_height) return std::nullopt;
  return std::pair(px, py);
}

template <class TAccessor>
bool CImageSpanGenerator<TAccessor>::SampleNearest(double u, double v, uint8_t* out) const {
  const std::optional<std::pair<int32_t, int32_t>> centre = Centre(u, v);
  if (!centre) return false;
  std::copy_n(Pixel(centre->first, centre->second), m_sourcePixelSize, out);
  return true;
}

template <class TAccessor>
bool CImageSpanGenerator<TAccessor>::SampleBilinear(double u, double v, uint8_t* out) const {
  // The base pixel is held to the source whatever m_clamp says, so this sampler has a pixel for
  // every position.
  const int32_t px = std::clamp(FloorOf(u), 0, m_width - 1);
  const int32_t py = std::clamp(FloorOf(v), 0, m_height - 1);
  // NaN positions take the pixel itself.
  const double fx = u - px > 0 ? std::min(u - px, 1.0) : 0.0;
  // Clamped to 0 to 1 because the position may lie beyond the base pixel. With v = 3.25 the base
  // row is 3 and the next row weighs 0.25.
  const double fy = v - py > 0 ? std::min(v - py, 1.0) : 0.0;
  // In the last column or row the neighbour is the pixel itself, which keeps the read inside the
  // raster.
  const int32_t qx = px + 1 < m_width ? px + 1 : px;
  const int32_t qy = py + 1 < m_height ? py + 1 : py;
  const uint8_t* p00 = Pixel(px, py);
  const uint8_t* p10 = Pixel(qx, py);
  const uint8_t* p01 = Pixel(px, qy);
  const uint8_t* p11 = Pixel(qx, qy);
  const double w00 = (1 - fx) * (1 - fy);
  const double w10 = fx * (1 - fy);
  const double w01 = (1 - fx) * fy;
  const double w11 = fx * fy;
  for (uint32_t k = 0; k < m_sourcePixelSize; ++k) {
    const double value = p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11;
    out[k] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
  }
  return true;
}

template <class TAccessor>
bool CImageSpanGenerator<TAccessor>::SampleFiltered(double u, double v, uint8_t* out) const {
  // Every row and column of the average is held to the source, so a centre beyond it averages the nearest edge.
  int32_t px = FloorOf(u);
  int32_t py = FloorOf(v);
  // Moving the centre first changes the result outside the source. With radius 2 and px = -5, a
  // clamped centre reads columns 0, 0, 0, 1, 2; an unclamped one reads column 0 five times.
  if (m_clamp) {
    px = std::clamp(px, 0, m_width - 1);
    py = std::clamp(py, 0, m_height - 1);
  }
  // Bounds the stack arrays below. Bytes past the limit are not written and keep the zeros that
  // Generate put there.
  const uint32_t bytes = std::min(m_sourcePixelSize, kMaxFilteredPixelSize);
  int64_t total[kMaxFilteredPixelSize] = {};
  // The two-dimensional weight is the product of a column and a row weight, so each row is summed
  // with the X weights and that sum is then weighted once by Y.
  for (int32_t dy = -m_ry; dy <= m_ry; ++dy) {
    const int32_t row = std::clamp(py + dy, 0, m_height - 1);
    int64_t rowSum[kMaxFilteredPixelSize] = {};
    for (int32_t dx = -m_rx; dx <= m_rx; ++dx) {
      const uint8_t* pixel = Pixel(std::clamp(px + dx, 0, m_width - 1), row);
      const int64_t weight = m_weightsX[dx + m_rx];
      for (uint32_t k = 0; k < bytes; ++k) rowSum[k] += pixel[k] * weight;
    }
    const int64_t weight = m_weightsY[dy + m_ry];
    for (uint32_t k = 0; k < bytes; ++k) total[k] += rowSum[k] * weight;
  }
  for (uint32_t k = 0; k < bytes; ++k)
    out[k] = static_cast<uint8_t>(std::clamp<int64_t>(total[k] / m_normaliser, 0, 255));
  return true;
}

// The mode is chosen once per span; every pixel is then mapped and sampled by the same code.
template <class TAccessor>
std::pair<size_t, size_t> CImageSpanGenerator<TAccessor>::SampleSpan(int32_t y, const TSpan& span, uint8_t* out) {
  switch (m_sampling) {
    case TSampling::eNearest:
      return SampleSpanBy(y, span, out, &CImageSpanGenerator::SampleNearest, false);
    case TSampling::eBilinear:
      return SampleSpanBy(y, span, out, &CImageSpanGenerator::SampleBilinear, true);
    default:
      return SampleSpanBy(y, span, out, &CImageSpanGenerator::SampleFiltered, false);
  }
}

template <class TAccessor>
template <class TSample>
std::pair<size_t, size_t> CImageSpanGenerator<TAccessor>::SampleSpanBy(int32_t y, const TSpan& span, uint8_t* out,
                                                                       TSample sample, bool intoGaps) {
  const size_t count = span.length;
  // Start as an empty range, first above last, so that a span without a single sampled pixel
  // reaches Output as nothing to convert.
  size_t first = count;
  size_t last = 0;
  const auto take = [&](size_t i, PDF::CPoint position) {
    // A pixel without a source position keeps its zeros. It narrows the range only at the ends of
    // the span; one in the middle stays inside.
    if (!(this->*sample)(position.x, position.y, out + i * m_sourcePixelSize)) return;
    first = std::min(first, i);
    last = i + 1;
  };
  if constexpr (kIsPattern<TAccessor>) {
    // Each pixel is wrapped into the cell on its own; with clamping, gaps between tiles stay empty.
    const bool skipGaps = m_clamp && !intoGaps;
    for (size_t i = 0; i < count; ++i) {
      const double x = static_cast<double>(span.x) + static_cast<double>(i);
      if (!skipGaps) {
        take(i, m_accessor.MapUnchecked(x, y));
      } else if (const std::optional<PDF::CPoint> point = m_accessor.Map(x, y)) {
        take(i, *point);
      }
    }
  } else {
    const CTransformMatrix& m = m_accessor.GetMatrix();
    const PDF::CPoint step = m_accessor.GetStep();
    // The matrix is applied in full for the first pixel only. As the mapping is affine, each
    // further pixel adds the constant step.
    PDF::CPoint position(m.a * span.x + m.c * y + m.e, m.b * span.x + m.d * y + m.f);
    for (size_t i = 0; i < count; ++i, position.x += step.x, position.y += step.y) take(i, position);
  }
  return {first, last};
}

template <class TAccessor>
std::span<const uint8_t> CImageSpanGenerator<TAccessor>::Output(const TSpan& span, size_t first, size_t last) {
  const size_t count = span.length;
  if (m_transform) {
    const std::span<uint8_t> out = Reserve(count * m_targetPixelSize);
    // Only the sampled range is converted, so the pixels before and after it must already be zero.
    std::ranges::fill(out, 0);
    if (first >= last) return out;
    // Limited before the cast, since a value such as 256 would wrap to 0.
    const uint8_t coverage = static_cast<uint8_t>(std::min<uint32_t>(span.coverage, 255));
    uint8_t* converted = out.data() + first * m_targetPixelSize;
    m_transform->Convert(m_samples.data() + first * m_sourcePixelSize, converted, last - first, coverage);
    // A pixel source hands its own alpha and shape on; the span's coverage still applies to them.
    if (m_transform->GetSourceSize() != m_sourceComponents && coverage != 255) {
      for (size_t i = 0; i < last - first; ++i) {
        uint8_t* pixel = converted + i * m_targetPixelSize;
        pixel[0] = static_cast<uint8_t>(ScaleByte(pixel[0], coverage));
        pixel[1] = static_cast<uint8_t>(ScaleByte(pixel[1], coverage));
      }
    }
    return out;
  }
  // Takes the leading byte of each pixel, so a mask gets one byte per device pixel. The span's
  // coverage is not applied on this path.
  if (m_untargeted == TUntargeted::eCoverage && m_sourcePixelSize > m_sourceComponents) {
    const std::span<uint8_t> out = Reserve(count);
    std::ranges::fill(out, 0);
    for (size_t i = first; i < last; ++i) out[i] = m_samples[i * m_sourcePixelSize];
    return out;
  }
  // A view into m_samples, valid until the next Generate call refills the buffer.
  return std::span(m_samples).first(count * m_sourcePixelSize);
}

template <class TAccessor>
std::span<const uint8_t> CImageSpanGenerator<TAccessor>::Generate(int32_t y, const TSpan& span) {
  if (span.length <= 0 || !m_sourceData || m_sourcePixelSize == 0) return {};
  // Clearing matters because samplers may skip pixels, which would otherwise show the previous
  // span.
  m_samples.assign(size_t(span.length) * m_sourcePixelSize, 0);
  // An uncovered span skips the sampling but still returns zeros at full length, unlike the empty
  // result above.
  if (span.coverage == 0) return Output(span, 0, 0);
  const auto [first, last] = SampleSpan(y, span, m_samples.data());
  return Output(span, first, last);
}

// The member templates are defined in this source file, so each accessor type in use must be
// instantiated here, matching the extern declarations in the header.
template class CImageSpanGenerator<CImageAccessor>;
template class CImageSpanGenerator<CPatternAccessor>;

}  // namespace REN
