// SPDX-License-Identifier: Apache-2.0
// The colour generators of shadings. Those of the mesh types draw their whole mesh when they are made.

#include <functional>

#include "render/erei/col_gen.h"
#include "render/erei/mesh_rendering.h"
#include "render/erei/shading_stream.h"
#include "render/pdf/shading_generators.h"
#include "render/ren/rasterizer.h"
#include "render/ren/surface.h"

namespace EREI {
namespace {

using TMeshDrawing = std::function<void(PDF::CGenericShadingGenerator& generator)>;

// The mesh generator with the mesh drawn into its raster; none when the raster is beyond the budget.
ZEB::CObjectPtr<PDF::CGenericShadingGenerator> DrawMesh(REN::CSurface& target, const DOC::CColorSpace* space,
                                                        const PDF::CRect& box, const CTransformMatrix& matrix,
                                                        const DOC::CColor& background, CShadingStream& mesh,
                                                        const TMeshDrawing& draw) {
  // Made before the check because the raster to be tested is reached through the generator.
  auto generator = PDF::CGenericShadingGenerator::Create(target, space, box, matrix, background);
  // On failure the drawing is skipped and an empty pointer is returned in place of the generator.
  // The error context comes from the mesh stream, as none is passed in separately.
  if (!REN::CheckAllocated(generator->GetRaster(), mesh.GetErrorContext())) return {};
  // Runs to completion before the generator is returned, so later fills find the mesh already
  // painted. The stream is read here and not handed to the generator, so callers need to keep it
  // alive only until this function returns.
  draw(*generator);
  return generator;
}

// Triangles go through a Gouraud generator; the rasteriser fills every pixel that a triangle touches.
TMeshDrawing TriangleDrawing(
    const DOC::CColorSpace* space, CShadingStream& mesh,
    std::function<void(PDF::CGouraudSpanGenerator&, const CTransformMatrix&, REN::IRasterizer&, REN::CRenderer&)>
        render) {
  // The closure borrows `space` and `mesh` and owns only `render`. It must run while the caller's
  // stream is alive, which holds because the Create methods pass it straight to DrawMesh and drop
  // it at the end of the same statement.
  return [space, &mesh, render = std::move(render)](PDF::CGenericShadingGenerator& generator) {
    REN::CTransparentSurface& raster = generator.GetRaster();
    const auto gouraud = ZEB::MakeObject<PDF::CGouraudSpanGenerator>(raster, space);
    REN::CRasterizer rasterizer;
    rasterizer.SetThreshold(0);
    REN::CRenderer renderer;
    // The renderer is given addresses of locals, so everything it is bound to has to be declared
    // before it and live until `render` returns. All three bindings must be in place before
    // `render` is called, since the drawing functions expect them ready.
    renderer.SetSurface(&raster);
    renderer.SetRasterizer(&rasterizer);
    renderer.SetSpanGenerator(gouraud.Get());
    // The generator passed here is the one the renderer already holds: colours set through the
    // reference are those the render loop paints with. Passing a second generator would separate
    // the two.
    render(*gouraud, generator.GetRasterMatrix(), rasterizer, renderer);
  };
}

}  // namespace

// Draws no mesh: the function is moved into the generator, which is handed the inverse matrix and
// the domain for working out colours.
CColGenFactory::TColGen CColGenFactory::CreateType1Shading(const DOC::CColorSpace* space,
                                                           const CTransformMatrix& inverse,
                                                           const DOC::CColor& background,
                                                           const std::array<double, 4>& domain,
                                                           std::unique_ptr<PDF::CFunction> function) const {
  // Tested before anything is built; `function` is then destroyed with the parameter.
  if (!Draws()) return {};
  return Wrap(ZEB::MakeObject<PDF::CType1ShadingPatternGenerator>(m_target, space, inverse, background, domain,
                                                                  std::move(function)));
}

// Colours come from a ready table instead of a function. The four coordinates are the start and
// end points of the axis, and `extend` says for each end whether the colour continues beyond it.
CColGenFactory::TColGen CColGenFactory::CreateType2Shading(const DOC::CColorSpace* space, const PDF::CRect& box,
                                                           const CTransformMatrix& inverse,
                                                           const DOC::CColor& background,
                                                           const std::array<double, 4>& coords,
                                                           const std::array<bool, 2>& extend,
                                                           std::span<const uint8_t> colorTable) const {
  if (!Draws()) return {};
  return Wrap(ZEB::MakeObject<PDF::CType2ShadingPatternGenerator>(m_target, space, box, inverse, background, coords,
                                                                  extend, colorTable));
}

// Differs from type 2 in its six coordinates, which give a centre and a radius for each of two
// circles.
CColGenFactory::TColGen CColGenFactory::CreateType3Shading(const DOC::CColorSpace* space, const PDF::CRect& box,
                                                           const CTransformMatrix& inverse,
                                                           const DOC::CColor& background,
                                                           const std::array<double, 6>& coords,
                                                           const std::array<bool, 2>& extend,
                                                           std::span<const uint8_t> colorTable) const {
  if (!Draws()) return {};
  return Wrap(ZEB::MakeObject<PDF::CType3ShadingPatternGenerator>(m_target, space, box, inverse, background, coords,
                                                                  extend, colorTable));
}

// The mesh types are handed `matrix` where types 1 to 3 take an inverse, because vertices are
// carried forward from shading space to the raster's pixels.
CColGenFactory::TColGen CColGenFactory::CreateType4Shading(const DOC::CColorSpace* space, const PDF::CRect& box,
                                                           const CTransformMatrix& matrix,
                                                           const DOC::CColor& background,
                                                           ZEB::CObjectPtr<CShadingStream> mesh) const {
  // An empty stream pointer has to be caught here, as the next statement dereferences it.
  if (!Draws() || !mesh) return {};
  return Wrap(DrawMesh(
      m_target, space, box, matrix, background, *mesh,
      TriangleDrawing(space, *mesh, [&mesh](auto& gouraud, auto& rasterMatrix, auto& rasterizer, auto& renderer) {
        // Capturing the pointer by reference is enough, since the drawing is over before this
        // method returns.
        RenderFreeFormMesh(*mesh, gouraud, rasterMatrix, rasterizer, renderer);
      })));
}

// Follows the path of type 4, but the row width must come from the caller because the stream class
// does not keep it. With 4 vertices per row, 3 rows give 2 pairs of rows with 3 columns each, so
// 12 triangles.
CColGenFactory::TColGen CColGenFactory::CreateType5Shading(const DOC::CColorSpace* space, const PDF::CRect& box,
                                                           const CTransformMatrix& matrix,
                                                           const DOC::CColor& background,
                                                           ZEB::CObjectPtr<CShadingStream> mesh,
                                                           uint32_t verticesPerRow) const {
  if (!Draws() || !mesh) return {};
  return Wrap(DrawMesh(
      m_target, space, box, matrix, background, *mesh,
      TriangleDrawing(space, *mesh,
                      [&mesh, verticesPerRow](auto& gouraud, auto& rasterMatrix, auto& rasterizer, auto& renderer) {
                        RenderLatticeMesh(verticesPerRow, *mesh, gouraud, rasterMatrix, rasterizer, renderer);
                      })));
}

CColGenFactory::TColGen CColGenFactory::CreateType6Shading(const DOC::CColorSpace* space, const PDF::CRect& box,
                                                           const CTransformMatrix& matrix,
                                                           const DOC::CColor& background,
                                                           ZEB::CObjectPtr<CShadingStream> mesh) const {
  if (!Draws() || !mesh) return {};
  // Patches bypass TriangleDrawing: they are filled in flat colours straight into the raster, so
  // they need neither a Gouraud generator nor a render loop from here.
  return Wrap(DrawMesh(m_target, space, box, matrix, background, *mesh, [&](PDF::CGenericShadingGenerator& generator) {
    RenderPatchMesh(*mesh, generator.GetRaster(), generator.GetRasterMatrix(), space, TPatchKind::eCoons);
  }));
}

// Only the patch kind separates this from type 6. It matters to the reading of the stream, since a
// tensor patch without shared edges brings 16 points and a Coons patch 12; a wrong kind would put
// each following field out of step.
CColGenFactory::TColGen CColGenFactory::CreateType7Shading(const DOC::CColorSpace* space, const PDF::CRect& box,
                                                           const CTransformMatrix& matrix,
                                                           const DOC::CColor& background,
                                                           ZEB::CObjectPtr<CShadingStream> mesh) const {
  if (!Draws() || !mesh) return {};
  return Wrap(DrawMesh(m_target, space, box, matrix, background, *mesh, [&](PDF::CGenericShadingGenerator& generator) {
    RenderPatchMesh(*mesh, generator.GetRaster(), generator.GetRasterMatrix(), space, TPatchKind::eTensor);
  }));
}

}  // namespace EREI
