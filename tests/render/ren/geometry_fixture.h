// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "render/ren/path_stream.h"
#include "render/ren/vertex_source.h"

// Helpers of the geometry tests: vertex lists, areas, and fills judged point by point.

namespace ZEB {

// Turns vertex sources and paths into plain lists that tests can measure or probe at single
// points. Drain and StreamOf convert between a source and a vertex list, which Subpaths cuts at
// its Moves so that Area and TotalArea can sum it. PathOf and PolygonsOf go between paths and bare
// point lists, on which WindingNumber, IsFilled and DistanceToEdges work. Polygons are taken as
// closed: the edge from the last point back to the first is implied.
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
    // A list that does not begin with a Move still opens a subpath, so back() never meets an empty
    // vector.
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
    // Shoelace sum: the square (0,0) (10,0) (10,10) (0,10) adds 0 + 100 + 100 + 0 = 200, halved to
    // 100.
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

// Subpaths wound clockwise subtract, so a hole of opposite direction reduces the total.
inline double TotalArea(const std::vector<TVertex>& vertices) {
  double area = 0;
  for (const std::vector<TVertex>& polygon : Subpaths(vertices)) area += Area(polygon);
  return area;
}

using TPolygon = std::vector<PDF::CPoint>;

// Closed polygons, for judging fills point by point.
inline CPathStream PathOf(const std::vector<TPolygon>& polygons) {
  CPathStream path;
  for (const TPolygon& polygon : polygons) {
    for (size_t i = 0; i < polygon.size(); ++i) {
      path.AddVertex(
          {polygon[i].x, polygon[i].y, i == 0 ? ZEB::TPathVerb::Move : ZEB::TPathVerb::Line, i + 1 == polygon.size()});
    }
  }
  return path;
}

inline std::vector<TPolygon> PolygonsOf(const ZEB::CPath& path) {
  std::vector<TPolygon> polygons(1);
  for (const TVertex& vertex : path.GetPoints()) {
    if (vertex.verb == ZEB::TPathVerb::Move && !polygons.back().empty()) polygons.emplace_back();
    polygons.back().push_back({vertex.x, vertex.y});
    // The polygon opened here may stay empty at the end of the path; the loops over edges simply
    // skip it.
    if (vertex.closes) polygons.emplace_back();
  }
  return polygons;
}

inline int WindingNumber(const std::vector<TPolygon>& polygons, PDF::CPoint p) {
  int winding = 0;
  for (const TPolygon& polygon : polygons) {
    for (size_t i = 0; i < polygon.size(); ++i) {
      const PDF::CPoint a = polygon[i];
      const PDF::CPoint b = polygon[(i + 1) % polygon.size()];
      const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      // Each edge holds its lower end but not its upper one, so a vertex shared by two rising
      // edges counts once and horizontal edges never count.
      if (a.y <= p.y && p.y < b.y && side > 0) ++winding;
      if (b.y <= p.y && p.y < a.y && side < 0) --winding;
    }
  }
  return winding;
}

inline bool IsFilled(const std::vector<TPolygon>& polygons, TFillRule rule, PDF::CPoint p) {
  const int winding = WindingNumber(polygons, p);
  // Compared with 0 rather than 1, because -1 % 2 is -1 in C++.
  return rule == TFillRule::EvenOdd ? winding % 2 != 0 : winding != 0;
}

inline double DistanceToEdges(const std::vector<TPolygon>& polygons, PDF::CPoint p) {
  double nearest = 1e300;
  for (const TPolygon& polygon : polygons) {
    for (size_t i = 0; i < polygon.size(); ++i) {
      const PDF::CPoint a = polygon[i];
      const PDF::CPoint b = polygon[(i + 1) % polygon.size()];
      const double dx = b.x - a.x;
      const double dy = b.y - a.y;
      const double k = dx * dx + dy * dy;
      // Clamping keeps the nearest point on the segment; an edge of no length would divide by zero
      // and is measured from its start.
      const double t = k == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / k, 0.0, 1.0);
      nearest = std::min(nearest, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
  }
  return nearest;
}

}  // namespace REN
