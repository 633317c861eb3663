#pragma once

#include <ostream>
#include <vector>

#include "render/ren/path_stream.h"
#include "render/ren/vertex_source.h"

namespace REN {}  // namespace REN

namespace ZEB {

inline void PrintTo(const TPathPoint& vertex, std::ostream* out) {
  *out << "{" << vertex.x << ", " << vertex.y << ", " << static_cast<int>(vertex.verb)
       << (vertex.closes ? ", closes}" : "}");
}

}  // namespace ZEB

namespace REN {

inline std::vector<TVertex> Drain(IVertexSource& source) {
  std::vector<TVertex> vertices;
  source.Rewind();
  for (TVertex vertex; source.GetVertex(vertex);) vertices.push_back(vertex);
  return vertices;
}

inline CPathStream StreamOf(const std::vector<TVertex>& vertices) {
  CPathStream stream;
  for (const TVertex& vertex : vertices) stream.AddVertex(vertex);
  return stream;
}

// The closed subpaths of a vertex list, each as its points.
inline std::vector<std::vector<TVertex>> Subpaths(const std::vector<TVertex>& vertices) {
  std::vector<std::vector<TVertex>> subpaths;
  for (const TVertex& vertex : vertices) {
    if (vertex.verb == ZEB::TPathVerb::Move || subpaths.empty()) subpaths.emplace_back();
    subpaths.back().push_back(vertex);
  }
  return subpaths;
}

// The signed area of a closed polygon, counter-clockwise positive.
inline double Area(const std::vector<TVertex>& polygon) {
  double twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const TVertex& a = polygon[i];
    const TVertex& b = polygon[(i + 1) % polygon.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

inline double TotalArea(const std::vector<TVertex>& vertices) {
  double area = 0;
  for (const std::vector<TVertex>& polygon : Subpaths(vertices)) area += Area(polygon);
  return area;
}

}  // namespace REN
