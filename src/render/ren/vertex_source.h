// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/geometry/path.h"

// The geometry pipeline of the rasteriser: every stage between a path and the cell rasteriser is a vertex source that
// pulls vertices from the stage before it and hands them on, transformed, flattened, dashed or stroked.
namespace REN {

// A vertex is the point record of a path: a move, a line, or a control or end point of a quadratic (two vertices) or
// cubic (three vertices) curve; `closes` marks the last vertex of a closed subpath.
using TVertex = ZEB::TPathPoint;

// ISO 32000-1, 8.5.3.3: which points a filled path covers.
enum class TFillRule : uint8_t { NonZero, EvenOdd };

class IVertexSource {
 public:
  virtual ~IVertexSource() = default;

  // Restarts the stream at its first vertex; stages forward it to their source.
  virtual void Rewind() = 0;
  // Stores the next vertex. False at the end, and on every call after it until Rewind.
  virtual bool GetVertex(TVertex& vertex) = 0;
};

}  // namespace REN
