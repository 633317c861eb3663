// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/geometry/path.h"
#include "render/ren/path_stream.h"
#include "render/ren/rectangle_clipper.h"
#include "render/ren/vertex_source.h"

namespace REN {

// Clips flattened paths: the current clip by a new clip, and every painted shape by the current clip. The common cases
// (a shape inside a rectangular clip, or outside it) cost a bounding box; a rectangular clip goes through the rectangle
// clipper, anything else through Clipper on 64-bit integers. Only moves and lines count; curve points are skipped.
class CPathIntersector {
 public:
  // The subject's filled area within the clip's, into output, which may be the subject itself. The result's fill rule
  // is the subject's, except after the general clipper, which gives even-odd. With a grow distance above 0 the result
  // is offset outward by it. False when the general clipper failed; the output is then unchanged. A path with a
  // coordinate that is not finite is treated as empty.
  bool Intersect(IVertexSource& subject, TFillRule subjectRule, IVertexSource& clip, TFillRule clipRule,
                 CPathStream& output, TFillRule& resultRule, double growDistance = 0);

  // The path's filled area grown by the distance, with mitred corners, into output (emptied first). False when Clipper
  // refused the path.
  bool Inflate(CPathStream& path, ZEB::CPath& output, double distance, TFillRule rule);

 private:
  CRectangleClipper m_rectangleClipper;
};

}  // namespace REN
