// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

#include "base/geometry/path.h"
#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "render/ren/path_stream.h"
#include "render/ren/vertex_source.h"

namespace PDF {

// A read cursor over a path, so that a path in user space can start a vertex pipeline. The path is not owned.
class CPathVertexSourceAdapter : public REN::IVertexSource {
 public:
  explicit CPathVertexSourceAdapter(const ZEB::CPath& path) : m_path(path) {}

  void Rewind() override { m_next = 0; }
  bool GetVertex(REN::TVertex& vertex) override;

 private:
  size_t m_next = 0;
  const ZEB::CPath& m_path;
};

// How FitPath moves a rectangle onto whole pixels.
enum class TFitting : uint8_t {
  // The corners move a quarter pixel outward before rounding down.
  Nearest,
  // Width and height stay; the rectangle moves to the nearest whole pixel (stroke adjustment).
  KeepSize,
  // The corners round away from the inside.
  Outward,
};

// Whether FitPath rounds the vertices of a polygon that is no rectangle.
enum class TSnapPolygons : bool { No, Yes };

// A device-space path collected from a vertex pipeline, which the pixel fitting may rewrite in place.
class CFitPath : public REN::CPathStream {
 public:
  CFitPath() = default;
  explicit CFitPath(REN::IVertexSource& source) : CPathStream(source) {}

  // Appends the rectangle's corners under the matrix, as a closed subpath.
  void AddTransformedRectangle(const PDF::CRect& rect, const CTransformMatrix& matrix);

  // Four or five points, a move and lines, the fifth back at the first, with sides that alternate between horizontal
  // and vertical.
  bool IsRectangle() const;
  // A rectangle moves to whole pixels and is never thinner than one. Another polygon of moves and lines only has its
  // vertices rounded, after normalising, when asked to; anything else stays.
  void Fit(TFitting fitting, TSnapPolygons snapPolygons, REN::TFillRule rule);

 private:
  void FitRectangle(TFitting fitting);
  void SnapPolygon(REN::TFillRule rule);
};

}  // namespace PDF
