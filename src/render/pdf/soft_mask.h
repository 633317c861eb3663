// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "pdf/objects/object_ptr.h"
#include "render/ren/image_span_generator.h"
#include "render/ren/span_generator.h"
#include "render/ren/surface.h"

namespace PDF {

class CFunction;

// The soft mask that a renderer built last, with what it was built for. A mask is built for the area of the clip
// then current, so a later clip that reaches beyond that area builds it again.
class CSoftMaskCache {
 public:
  const CObject* softMask = nullptr;
  const CObject* resources = nullptr;
  CTransformMatrix softMaskMatrix;
  CTransformMatrix ctm;
  // In device pixels; the mask holds only the backdrop value outside.
  CRect builtArea;
  // The objects of the key stay alive while they are cached.
  CObjectPtr softMaskObject;
  CObjectPtr resourcesObject;
  bool built = false;
  ZEB::CObjectPtr<REN::CSoftMask> mask;
};

// The part of an area in a form's space that lies in its BBox; the zero rectangle when nothing does.
CRect IntersectedWithBox(const CRect& area, const CObjectPtr& form);

// The 256 bytes of a transfer function sampled at i / 255, or the identity without one.
std::array<uint8_t, 256> SampleTransfer(const CFunction* function);

// The coverage of a soft mask from the alpha of a rendered group, through its transfer function (ISO 32000-1,
// 11.5.2).
class CAlphaSpanGenerator final : public REN::CSpanGenerator {
 public:
  // `matrix` maps the group raster's pixels to the device pixels of the mask.
  CAlphaSpanGenerator(ZEB::CObjectPtr<REN::ISurface> group, const CTransformMatrix& matrix, const CFunction* transfer);

  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override;

 private:
  ZEB::CObjectPtr<REN::CImageSpanGenerator<REN::CImageAccessor>> m_samples;
  uint32_t m_pixelSize;
  std::array<uint8_t, 256> m_table;
};

// The coverage of a soft mask from the luminosity of a rendered group composited over its backdrop colour.
class CLuminositySpanGenerator final : public REN::CSpanGenerator {
 public:
  // The backdrop has one component per colour channel of the group, as the group raster stores it (CMYK
  // complemented).
  CLuminositySpanGenerator(ZEB::CObjectPtr<REN::ISurface> group, const CTransformMatrix& matrix,
                           const CFunction* transfer, const DOC::CColor& backdrop);

  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override;

 private:
  ZEB::CObjectPtr<REN::CImageSpanGenerator<REN::CImageAccessor>> m_samples;
  uint32_t m_pixelSize;
  uint32_t m_channels;
  std::array<uint8_t, 256> m_table;
  std::vector<uint32_t> m_backdrop;
};

}  // namespace PDF
