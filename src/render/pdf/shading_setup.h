// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "base/object.h"
#include "pdf/objects/object_ptr.h"

namespace EREI {
class CColGen;
}  // namespace EREI

namespace PDF {

class CImageRenderer;

// Whether a shading paints its Background: shading patterns do, the sh operator does not (ISO 32000-1, 8.7.4.5.1).
enum class TBackground : bool { Ignore, Paint };

// The colour generator that paints a shading dictionary or stream on the renderer's raster. `matrix` maps shading
// space to device space. `box` comes in as the region to paint, in shading space, and leaves as the shading's BBox when
// it has one. What cannot be drawn paints a flat mid-gray; a shading that has nothing to paint with gives none.
ZEB::CObjectPtr<EREI::CColGen> CreateShadingGenerator(CImageRenderer& renderer, const CObjectPtr& shading, CRect& box,
                                                      const CTransformMatrix& matrix, TBackground background);

// The gray that stands for what cannot be drawn of a shading or a tiling pattern.
ZEB::CObjectPtr<EREI::CColGen> CreateGrayFallback(CImageRenderer& renderer);

}  // namespace PDF
