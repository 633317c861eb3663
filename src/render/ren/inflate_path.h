// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "render/ren/path_stream.h"
#include "render/ren/vertex_source.h"

namespace REN {

// A fill of a path that encloses no area (one segment, a point, or a segment there and back) paints nothing; this stage
// gives such a path a small width: a segment becomes a rectangle of width 2d around it, a point a square, a segment
// there and back a rectangle of width d on its left. Any other path passes unchanged.
class CInflatePath : public CFillPath {
 public:
  CInflatePath(IVertexSource& source, double d);

 private:
  void WidenSegment(double d);
  void WidenThereAndBack(double d);
};

}  // namespace REN
