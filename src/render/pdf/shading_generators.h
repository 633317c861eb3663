// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "base/object.h"
#include "color/functions/function.h"
#include "color/spaces/color.h"
#include "render/ren/image_span_generator.h"
#include "render/ren/span_generator.h"
#include "render/ren/transparent_surface.h"

// The span generators that paint shadings (ISO 32000-1, 8.7.4.5). They work in device pixels: pixel x of row y is the
// point (x, y) itself, and they write pixels in the target's format.
namespace PDF {

// The largest pixel of a target: alpha, shape and four components.
inline constexpr size_t kMaxShadingPixel = 6;
// The bytes of one entry of the colour tables of axial and radial shadings.
inline constexpr size_t kAxialTableEntry = 8;
inline constexpr size_t kRadialTableEntry = 10;
inline constexpr size_t kColorTableSize = 256;

// Function-based shadings (type 1): the function is evaluated at every pixel that lies in the Domain; the others get
// the background.
class CType1ShadingPatternGenerator final : public REN::CSpanGenerator {
 public:
  // `inverse` maps device space to shading space; a background of no components is none.
  CType1ShadingPatternGenerator(REN::ISurface& target, const DOC::CColorSpace* space, const CTransformMatrix& inverse,
                                const DOC::CColor& background, const std::array<double, 4>& domain,
                                std::unique_ptr<CFunction> function);

  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override;

 private:
  CTransformMatrix m_inverse;
  std::unique_ptr<CFunction> m_function;
  std::array<double, 4> m_domain;
  size_t m_pixelSize;
  int m_components;
  std::array<uint8_t, kMaxShadingPixel> m_background{};
};

// What axial and radial shadings share: the box that limits them, the inverse matrix, and the colour table of ready
// target pixels, sampled from the function once at set-up.
class CTableShadingGenerator : public REN::CSpanGenerator {
 protected:
  CTableShadingGenerator(REN::ISurface& target, const DOC::CColorSpace* space, const CRect& box,
                         const CTransformMatrix& inverse, const DOC::CColor& background,
                         const std::array<bool, 2>& extend, std::span<const uint8_t> table, size_t entrySize);

  // The table entry for the parameter t, or none when t lies before or after [0, 1] on a side that is not extended,
  // or is not a number.
  const uint8_t* EntryAt(double t) const;
  // The pixels of a span inside the box, each from the entry that `choose` gives for its shading point, or the
  // background for none.
  template <class TChoose>
  std::span<const uint8_t> Shade(int32_t y, const REN::TSpan& span, TChoose choose);
  // Copies `choice` into the pixel; a table entry gets the coverage as alpha and shape.
  void Put(uint8_t* pixel, const uint8_t* choice, uint8_t coverage) const;
  // Whether the shading point lies outside the box.
  bool IsOutside(double u, double v) const {
    return m_boxInUse && (u < m_box.x1 || u > m_box.x2 || v < m_box.y1 || v > m_box.y2);
  }

  CRect m_box;
  CTransformMatrix m_inverse;
  size_t m_pixelSize;
  std::array<uint8_t, kMaxShadingPixel> m_background{};
  std::vector<uint8_t> m_table;
  size_t m_entrySize;
  bool m_extendStart;
  bool m_extendEnd;
  bool m_boxInUse;
};

// Axial shadings (type 2): t is the projection of the pixel onto the axis.
class CType2ShadingPatternGenerator final : public CTableShadingGenerator {
 public:
  CType2ShadingPatternGenerator(REN::ISurface& target, const DOC::CColorSpace* space, const CRect& box,
                                const CTransformMatrix& inverse, const DOC::CColor& background,
                                const std::array<double, 4>& coords, const std::array<bool, 2>& extend,
                                std::span<const uint8_t> table);

  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override;

 private:
  double m_x0;
  double m_y0;
  double m_dx;
  double m_dy;
  double m_reciprocal;
};

// Radial shadings (type 3): of the circles through the pixel, the one of the largest parameter whose radius is
// positive and which lies in the domain or an extended end gives the colour.
class CType3ShadingPatternGenerator final : public CTableShadingGenerator {
 public:
  CType3ShadingPatternGenerator(REN::ISurface& target, const DOC::CColorSpace* space, const CRect& box,
                                const CTransformMatrix& inverse, const DOC::CColor& background,
                                const std::array<double, 6>& coords, const std::array<bool, 2>& extend,
                                std::span<const uint8_t> table);

  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override;

  // The parameters s of the circles through the point (px, py), relative to the first centre, that solve
  // a s^2 - 2 b s + c = 0; the second is the larger. An a of 0 leaves one root of the linear equation.
  struct TRoots {
    int count = 0;
    double s[2] = {};
  };
  TRoots Solve(double px, double py) const;

 private:
  // The entry that s chooses, or none.
  const uint8_t* Choose(double s) const;

  double m_x0;
  double m_y0;
  double m_r0;
  double m_dx;
  double m_dy;
  double m_dr;
  double m_drR0;
  double m_r0Squared;
  double m_a;
};

// Mesh shadings (types 4 to 7): the mesh is drawn once into a private raster that covers the shading's box at device
// resolution, which painting then samples like an image.
class CGenericShadingGenerator final : public REN::CSpanGenerator {
 public:
  // `box` is in shading space and `device` maps shading space to device space. The raster has no data when its size
  // is beyond the raster budget.
  static ZEB::CObjectPtr<CGenericShadingGenerator> Create(REN::ISurface& target, const DOC::CColorSpace* space,
                                                          const CRect& box, const CTransformMatrix& device,
                                                          const DOC::CColor& background);

  CGenericShadingGenerator(ZEB::CObjectPtr<REN::CTransparentSurface> raster, const CTransformMatrix& rasterMatrix,
                           REN::ISurface& target, const CTransformMatrix& device);

  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override { return m_sampler->Generate(y, span); }

  REN::CTransparentSurface& GetRaster() const { return *m_raster; }
  // From shading space to raster pixels.
  const CTransformMatrix& GetRasterMatrix() const { return m_rasterMatrix; }

 private:
  ZEB::CObjectPtr<REN::CTransparentSurface> m_raster;
  CTransformMatrix m_rasterMatrix;
  ZEB::CObjectPtr<REN::CImageSpanGenerator<REN::CImageAccessor>> m_sampler;
};

// One Gouraud-shaded triangle, in the pixels of a mesh raster; reused for every triangle of a mesh.
class CGouraudSpanGenerator final : public REN::CSpanGenerator {
 public:
  struct TVertex {
    CPoint point;
    DOC::CColor color;
  };

  // The colours belong to `space`.
  CGouraudSpanGenerator(REN::ISurface& target, const DOC::CColorSpace* space);

  // Replaces the previous triangle.
  void SetTriangle(const TVertex& a, const TVertex& b, const TVertex& c);
  std::span<const uint8_t> Generate(int32_t y, const REN::TSpan& span) override;

 private:
  struct TCorner {
    double x = 0;
    double y = 0;
    REN::CRasterColor color;
  };
  struct TCrossing {
    double x = 0;
    REN::CRasterColor color;
  };

  TCorner ToCorner(const TVertex& vertex);
  // Where the edge from `upper` to `lower` crosses row y, if it does.
  static bool Cross(const TCorner& upper, const TCorner& lower, int32_t y, TCrossing& crossing);
  void PutColor(uint8_t* pixel, const REN::CRasterColor& color) const;

  int32_t m_targetComponents;
  size_t m_pixelSize;
  std::array<TCorner, 3> m_corners;
  int32_t m_first = 0;
  int32_t m_last = -1;
};

}  // namespace PDF
