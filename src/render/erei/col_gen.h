// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "base/object.h"
#include "render/ren/image_span_generator.h"
#include "render/ren/span_generator.h"

namespace DOC {
class CColor;
class CColorSpace;
}  // namespace DOC
namespace PDF {
class CFunction;
}
namespace REN {
class CSurface;
}

namespace EREI {

class CShadingStream;

// What the renderer paints with: one span generator of the rasteriser, held for as long as the paint is in use.
class CColGen : public ZEB::CObject {
 public:
  explicit CColGen(ZEB::CObjectPtr<REN::ISpanGenerator> generator) : m_generator(std::move(generator)) {}

  bool IsValid() const override { return true; }
  // The span generator's answer; for pattern and image generators the caller's ready flag.
  bool QueryFlag() const { return m_generator->QueryFlag(); }
  // With a new reference; the surfaces take it before each fill.
  ZEB::CObjectPtr<REN::ISpanGenerator> GetSpanGenerator() const { return m_generator; }

 private:
  ZEB::CObjectPtr<REN::ISpanGenerator> m_generator;
};

// Makes the colour generators of every paint kind over one raster target. Each surface owns one; the painting code asks
// the surface for it, creates the generator for the paint at hand, and hands it to ISurface::FillPath. The factory of
// the OpenGL kind makes none: every operation answers empty.
//
// The operations of the paint kinds whose span generators live with their painting code (soft masks, groups, glyphs,
// shadings) are defined beside those generators.
class CColGenFactory : public ZEB::CObject {
 public:
  using TColGen = ZEB::CObjectPtr<CColGen>;

  bool IsValid() const override { return true; }
  REN::CSurface& GetTarget() const { return m_target; }

  // A solid colour of `space`, copied.
  TColGen CreateSolid(const DOC::CColor& color, const DOC::CColorSpace* space) const;
  // A pattern tile repeated over the device.
  TColGen CreatePattern(ZEB::CObjectPtr<REN::ISurface> tile, const REN::CPatternAccessor& accessor,
                        REN::TImageFlags flags) const;
  TColGen CreateImage(ZEB::CObjectPtr<REN::ISurface> image, const REN::CImageAccessor& accessor,
                      REN::TImageFlags flags) const;
  // One byte per pixel, not converted: the coverage of a tile or a mask.
  TColGen CreateUncoloredPattern(ZEB::CObjectPtr<REN::ISurface> tile, const REN::CPatternAccessor& accessor,
                                 REN::TImageFlags flags) const;
  TColGen CreateUncoloredImage(ZEB::CObjectPtr<REN::ISurface> image, const REN::CImageAccessor& accessor,
                               REN::TImageFlags flags) const;
  // The colour of `color` with alpha and shape from the coverage that `mask` gives; empty when either is.
  TColGen CreateMasked(const TColGen& color, const TColGen& mask) const;
  // The colour of `color` with alpha and shape scaled by the coverage that `shape` gives; empty when either is.
  TColGen CreateShaped(const TColGen& color, const TColGen& shape) const;

  // A soft mask from the luminosity or the alpha of a rendered group.
  TColGen CreateLuminosity(ZEB::CObjectPtr<REN::ISurface> group, const CTransformMatrix& matrix,
                           const PDF::CFunction* transfer, const DOC::CColor& backdrop) const;
  TColGen CreateAlpha(ZEB::CObjectPtr<REN::ISurface> group, const CTransformMatrix& matrix,
                      const PDF::CFunction* transfer) const;
  // A group rendered aside, placed at (x, y) of the target.
  TColGen CreateXObject(ZEB::CObjectPtr<REN::ISurface> group, uint32_t x, uint32_t y) const;
  // A glyph bitmap with its origin at (x, y).
  TColGen CreateGlyph(ZEB::CObjectPtr<REN::ISurface> glyph, double x, double y) const;
  // Shadings of types 1 to 7 (ISO 32000-1, 8.7.4.5).
  TColGen CreateType1Shading(const DOC::CColorSpace* space, const CTransformMatrix& inverse,
                             const DOC::CColor& background, const std::array<double, 4>& domain,
                             std::unique_ptr<PDF::CFunction> function) const;
  TColGen CreateType2Shading(const DOC::CColorSpace* space, const PDF::CRect& box, const CTransformMatrix& inverse,
                             const DOC::CColor& background, const std::array<double, 4>& coords,
                             const std::array<bool, 2>& extend, std::span<const uint8_t> colorTable) const;
  TColGen CreateType3Shading(const DOC::CColorSpace* space, const PDF::CRect& box, const CTransformMatrix& inverse,
                             const DOC::CColor& background, const std::array<double, 6>& coords,
                             const std::array<bool, 2>& extend, std::span<const uint8_t> colorTable) const;
  TColGen CreateType4Shading(const DOC::CColorSpace* space, const PDF::CRect& box, const CTransformMatrix& matrix,
                             const DOC::CColor& background, ZEB::CObjectPtr<CShadingStream> mesh) const;
  TColGen CreateType5Shading(const DOC::CColorSpace* space, const PDF::CRect& box, const CTransformMatrix& matrix,
                             const DOC::CColor& background, ZEB::CObjectPtr<CShadingStream> mesh,
                             uint32_t verticesPerRow) const;
  TColGen CreateType6Shading(const DOC::CColorSpace* space, const PDF::CRect& box, const CTransformMatrix& matrix,
                             const DOC::CColor& background, ZEB::CObjectPtr<CShadingStream> mesh) const;
  TColGen CreateType7Shading(const DOC::CColorSpace* space, const PDF::CRect& box, const CTransformMatrix& matrix,
                             const DOC::CColor& background, ZEB::CObjectPtr<CShadingStream> mesh) const;

 protected:
  enum class TDraws : uint8_t { eNothing, ePixels };

  CColGenFactory(REN::CSurface& target, TDraws draws) : m_target(target), m_draws(draws) {}

  // The generator of a span generator, or empty for a factory that draws nothing.
  TColGen Wrap(ZEB::CObjectPtr<REN::ISpanGenerator> generator) const;
  bool Draws() const { return m_draws == TDraws::ePixels; }

 private:
  REN::CSurface& m_target;
  TDraws m_draws;
};

// The factory of the CPU surfaces.
class CColGenCpuFactory final : public CColGenFactory {
 public:
  explicit CColGenCpuFactory(REN::CSurface& target) : CColGenFactory(target, TDraws::ePixels) {}
};

// The factory of the OpenGL placeholder surface.
class CColGenOpenGLFactory final : public CColGenFactory {
 public:
  explicit CColGenOpenGLFactory(REN::CSurface& target) : CColGenFactory(target, TDraws::eNothing) {}
};

}  // namespace EREI
