// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/flags.h"
#include "render/ren/image_accessor.h"
#include "render/ren/span_generator.h"
#include "render/ren/surface.h"

namespace REN {

// What the caller of an image span generator asks for.
enum class TImageFlag : uint32_t {
  eInterpolate = 1,
  eFilter = 2,      // Averaging is allowed when the source is reduced.
  eQuery = 4,       // The answer of QueryFlag.
  eNoClamp = 8,     // Positions outside the source give zero pixels instead of repeating the edge.
  eBoxFilter = 16,  // A box average instead of a Gaussian.
};
using TImageFlags = ZEB::CFlags<TImageFlag>;

// What a generator without a target returns.
enum class TUntargeted : uint8_t {
  // The first byte of a pixel with alpha and shape, the whole sample of a bare one: the coverage of a mask.
  eCoverage,
  // The whole source pixels, for the callers that read alpha and colour themselves.
  ePixels,
};

// How a source pixel is found for a device pixel.
enum class TSampling : int32_t { eNearest = 0, eGaussian = 1, eBox = 2, eBilinear = 3 };

// Samples a raster (an unpacked image, a mask, a rendered group or a pattern tile) for every device pixel of a span:
// each pixel is mapped into the source by the accessor and sampled by nearest neighbour, bilinear interpolation, or a
// box or Gaussian average, chosen once by the scale; then it is converted into the target's pixel format. Without a
// target the source's bytes come out as TUntargeted says.
template <class TAccessor>
class CImageSpanGenerator final : public CSpanGenerator {
 public:
  static constexpr int32_t kMaxRadius = 7;

  // `target` may be none.
  CImageSpanGenerator(ISurface* target, ZEB::CObjectPtr<ISurface> source, const TAccessor& accessor, TImageFlags flags,
                      TUntargeted untargeted = TUntargeted::eCoverage);

  bool QueryFlag() const override { return m_query; }
  std::span<const uint8_t> Generate(int32_t y, const TSpan& span) override;

  TSampling GetSampling() const { return m_sampling; }
  int32_t GetRadiusX() const { return m_rx; }
  int32_t GetRadiusY() const { return m_ry; }

 private:
  void ChooseSampling(TImageFlags flags);
  void SetFilter(bool box, double sx, double sy);
  // The first and one past the last pixel of the span that were sampled.
  std::pair<size_t, size_t> SampleSpan(int32_t y, const TSpan& span, uint8_t* out);
  // `intoGaps`: the sampling reads gap pixels of a pattern too.
  template <class TSample>
  std::pair<size_t, size_t> SampleSpanBy(int32_t y, const TSpan& span, uint8_t* out, TSample sample, bool intoGaps);
  // The pixel that a position falls in, held to the source when clamping; none outside it otherwise.
  std::optional<std::pair<int32_t, int32_t>> Centre(double u, double v) const;
  // Each writes the pixel at a source position, and answers whether there was one.
  bool SampleNearest(double u, double v, uint8_t* out) const;
  bool SampleBilinear(double u, double v, uint8_t* out) const;
  bool SampleFiltered(double u, double v, uint8_t* out) const;
  const uint8_t* Pixel(int32_t x, int32_t y) const { return m_sourceData + y * m_sourceStride + x * m_sourcePixelSize; }
  std::span<const uint8_t> Output(const TSpan& span, size_t first, size_t last);

  ZEB::CObjectPtr<ISurface> m_source;
  TAccessor m_accessor;
  size_t m_targetPixelSize = 1;
  const uint8_t* m_sourceData = nullptr;
  int32_t m_width = 0;
  int32_t m_height = 0;
  uint32_t m_sourceComponents = 0;
  uint32_t m_sourcePixelSize = 0;
  size_t m_sourceStride = 0;
  TSampling m_sampling = TSampling::eNearest;
  bool m_clamp = true;
  bool m_query = false;
  TUntargeted m_untargeted;
  double m_sx = 0;
  double m_sy = 0;
  int32_t m_rx = 0;
  int32_t m_ry = 0;
  std::array<int32_t, 2 * kMaxRadius + 1> m_weightsX{};
  std::array<int32_t, 2 * kMaxRadius + 1> m_weightsY{};
  int64_t m_normaliser = 1;
  std::vector<uint8_t> m_samples;
};

extern template class CImageSpanGenerator<CImageAccessor>;
extern template class CImageSpanGenerator<CPatternAccessor>;

}  // namespace REN
