// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "render/ren/path_stream.h"
#include "render/ren/vertex_source.h"

// Flattening of Bezier curves into lines. The tolerance is fixed: a distance of 0.1 in the space in which the curve is
// flattened, finer than any flatness that a file can ask for (ISO 32000-1, 10.6.2 leaves the renderer free to use a
// smaller one).
namespace REN {

// One quadratic curve as lines. Rewind drops the curve.
class CBezier2Converter : public IVertexSource {
 public:
  // A move to the start, the lines of the curve, the last of them closing when the end point closes.
  void Generate(const TVertex& start, const TVertex& control, const TVertex& end);

  void Rewind() override;
  bool GetVertex(TVertex& vertex) override { return m_points.GetVertex(vertex); }

 private:
  CPathStream m_points;
};

// One cubic curve as lines, as CBezier2Converter.
class CBezier3Converter : public IVertexSource {
 public:
  void Generate(const TVertex& start, const TVertex& control1, const TVertex& control2, const TVertex& end);

  void Rewind() override;
  bool GetVertex(TVertex& vertex) override { return m_points.GetVertex(vertex); }

 private:
  CPathStream m_points;
};

// Hands on moves and lines and replaces each curve of its source by lines. A curve with a point that is not finite
// becomes a line to its end point.
class CCurveConverter : public IVertexSource {
 public:
  // The source is not owned; without one the stage yields nothing. The approximation value is the flatness asked for;
  // the fixed tolerance above is used whatever it is.
  CCurveConverter(IVertexSource* source, [[maybe_unused]] double approximation) : m_source(source) {}

  void Rewind() override;
  bool GetVertex(TVertex& vertex) override;

 private:
  IVertexSource* m_source;
  // The last vertex handed out: the start of the next curve.
  TVertex m_last;
  CBezier2Converter m_bezier2;
  CBezier3Converter m_bezier3;
};

}  // namespace REN
