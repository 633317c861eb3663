// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/geometry/transform_matrix.h"

namespace DOC {
class CColorSpace;
}  // namespace DOC
namespace PDF {
class CGouraudSpanGenerator;
}  // namespace PDF
namespace REN {
class CRenderer;
class CTransparentSurface;
class IRasterizer;
}  // namespace REN

// Drawing the meshes of shadings of types 4 to 7 into the private raster of a mesh generator. `rasterMatrix` maps
// shading space to the raster's pixels. Triangles are painted in Gouraud colours through `gouraud`, with the rasteriser
// and render loop given, which the caller has bound to the raster and the generator. A mesh ends with its data; an
// element that the data cuts short is not drawn.
namespace EREI {

class CShadingStream;

// Which kind of patch a patch mesh holds.
enum class TPatchKind : uint8_t { eCoons, eTensor };

// ISO 32000-1, 8.7.4.5.5: free-form triangles, each sharing an edge with the previous one by its flag.
void RenderFreeFormMesh(CShadingStream& stream, PDF::CGouraudSpanGenerator& gouraud,
                        const CTransformMatrix& rasterMatrix, REN::IRasterizer& rasterizer, REN::CRenderer& renderer);
// ISO 32000-1, 8.7.4.5.6: rows of vertices, each pair of rows joined by two triangles per column. Rows wider than the
// raster budget allows are reported to the stream's error context and not drawn.
void RenderLatticeMesh(uint32_t verticesPerRow, CShadingStream& stream, PDF::CGouraudSpanGenerator& gouraud,
                       const CTransformMatrix& rasterMatrix, REN::IRasterizer& rasterizer, REN::CRenderer& renderer);
// ISO 32000-1, 8.7.4.5.7 and 8.7.4.5.8: each patch is cut into quadrilaterals of one colour, filled with every
// touched pixel.
void RenderPatchMesh(CShadingStream& stream, REN::CTransparentSurface& raster, const CTransformMatrix& rasterMatrix,
                     const DOC::CColorSpace* space, TPatchKind kind);

}  // namespace EREI
