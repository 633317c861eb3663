// SPDX-License-Identifier: Apache-2.0
#include "render/erei/mesh_rendering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/checked_size.h"
#include "base/error_codes.h"
#include "base/error_context.h"
#include "render/erei/shading_stream.h"
#include "render/pdf/shading_generators.h"
#include "render/ren/path_stream.h"
#include "render/ren/rasterizer.h"
#include "render/ren/span_generator.h"
#include "render/ren/surface.h"
#include "render/ren/transparent_surface.h"

namespace EREI {
namespace {

using PDF::CPoint;
using TVertex = PDF::CGouraudSpanGenerator::TVertex;

// The free-form flags: a new triangle, or one that shares the edge BC or AC of the previous one.
enum TTriangleFlag : uint32_t { kNewTriangle = 0, kShareBC = 1, kShareAC = 2 };

constexpr int kMinGrid = 8;
constexpr int kMaxGrid = 128;

// A vertex of the mesh, its point moved into the raster. False when the data ended within it.
bool ReadVertex(CShadingStream& stream, const CTransformMatrix& rasterMatrix, TVertex& vertex) {
  CPoint point;
  const bool complete = stream.ReadPoint(point) && stream.ReadColor(vertex.color);
  vertex.point = rasterMatrix.Map(point);
  stream.AlignToByte();
  return complete;
}

// A flag, then a vertex.
bool ReadFlaggedVertex(CShadingStream& stream, const CTransformMatrix& rasterMatrix, TVertex& vertex) {
  return stream.ReadFlag() && ReadVertex(stream, rasterMatrix, vertex);
}

void DrawTriangle(const TVertex& a, const TVertex& b, const TVertex& c, PDF::CGouraudSpanGenerator& gouraud,
                  REN::IRasterizer& rasterizer, REN::CRenderer& renderer) {
  gouraud.SetTriangle(a, b, c);
  REN::CPathStream path;
  path.AddVertex({a.point.x, a.point.y, ZEB::TPathVerb::Move});
  path.AddVertex({b.point.x, b.point.y, ZEB::TPathVerb::Line});
  path.AddVertex({c.point.x, c.point.y, ZEB::TPathVerb::Line, true});
  rasterizer.SetEvenOdd(true);
  rasterizer.AddPath(path);
  renderer.Render();
}

// The patch of ISO 32000-1, 8.7.4.5.8: p_ij at 4i + j, and the colours at p00, p03, p33 and p30.
struct TPatch {
  std::array<CPoint, 16> points{};
  std::array<DOC::CColor, 4> colors{};
};

constexpr int At(int i, int j) { return 4 * i + j; }

// The order in which a patch's points stand in the stream: first the twelve of the boundary, then the four inside.
constexpr int kStreamOrder[16] = {At(0, 0), At(0, 1), At(0, 2), At(0, 3), At(1, 3), At(2, 3), At(3, 3), At(3, 2),
                                  At(3, 1), At(3, 0), At(2, 0), At(1, 0), At(1, 1), At(1, 2), At(2, 2), At(2, 1)};
constexpr int kBoundaryPoints = 12;
constexpr int kSharedPoints = 4;

// For the flags 1 to 3: the points of the previous patch that become p00 to p03, and its colours that become c0, c1.
constexpr int kSharedEdges[3][4] = {{At(0, 3), At(1, 3), At(2, 3), At(3, 3)},
                                    {At(3, 3), At(3, 2), At(3, 1), At(3, 0)},
                                    {At(3, 0), At(2, 0), At(1, 0), At(0, 0)}};
constexpr int kSharedColors[3][2] = {{1, 2}, {2, 3}, {3, 0}};

std::array<double, 4> Bernstein(double t) {
  const double u = 1 - t;
  return {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
}

CPoint operator*(double k, CPoint p) { return {k * p.x, k * p.y}; }
CPoint operator+(CPoint p, CPoint q) { return {p.x + q.x, p.y + q.y}; }
CPoint operator-(CPoint p, CPoint q) { return {p.x - q.x, p.y - q.y}; }

// The tensor-product surface at (s, t); s runs along i, t along j.
CPoint SurfacePoint(const TPatch& patch, double s, double t) {
  const std::array<double, 4> bs = Bernstein(s);
  const std::array<double, 4> bt = Bernstein(t);
  CPoint point;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) point = point + (bs[i] * bt[j]) * patch.points[At(i, j)];
  }
  return point;
}

// ISO 32000-1, 8.7.4.5.7: the inner points that make a tensor-product patch of a Coons patch.
void CompleteCoonsPatch(TPatch& patch) {
  const auto& p = patch.points;
  const auto surface = [&p](double u, double v) {
    const std::array<double, 4> bu = Bernstein(u);
    const std::array<double, 4> bv = Bernstein(v);
    CPoint c0, c3, d0, d3;
    for (int k = 0; k < 4; ++k) {
      c0 = c0 + bv[k] * p[At(0, k)];
      c3 = c3 + bv[k] * p[At(3, k)];
      d0 = d0 + bu[k] * p[At(k, 0)];
      d3 = d3 + bu[k] * p[At(k, 3)];
    }
    const CPoint corners = ((1 - u) * (1 - v)) * p[At(0, 0)] + (u * (1 - v)) * p[At(3, 0)] +
                           ((1 - u) * v) * p[At(0, 3)] + (u * v) * p[At(3, 3)];
    return (1 - u) * c0 + u * c3 + (1 - v) * d0 + v * d3 - corners;
  };
  patch.points[At(1, 1)] = surface(1.0 / 3, 1.0 / 3);
  patch.points[At(1, 2)] = surface(1.0 / 3, 2.0 / 3);
  patch.points[At(2, 1)] = surface(2.0 / 3, 1.0 / 3);
  patch.points[At(2, 2)] = surface(2.0 / 3, 2.0 / 3);
}

// Reads the patch of a flag. False when the flag is unknown or the data ends within the patch.
bool ReadPatch(CShadingStream& stream, uint32_t flag, TPatchKind kind, const TPatch& previous, TPatch& patch) {
  const int count = kind == TPatchKind::eTensor ? 16 : kBoundaryPoints;
  int first = 0;
  int firstColor = 0;
  if (flag >= 1 && flag <= 3) {
    for (int k = 0; k < kSharedPoints; ++k) patch.points[At(0, k)] = previous.points[kSharedEdges[flag - 1][k]];
    patch.colors[0] = previous.colors[kSharedColors[flag - 1][0]];
    patch.colors[1] = previous.colors[kSharedColors[flag - 1][1]];
    first = kSharedPoints;
    firstColor = 2;
  } else if (flag != 0) {
    return false;
  }
  for (int k = first; k < count; ++k) {
    if (!stream.ReadPoint(patch.points[kStreamOrder[k]])) return false;
  }
  for (int k = firstColor; k < 4; ++k) {
    if (!stream.ReadColor(patch.colors[k])) return false;
  }
  if (kind == TPatchKind::eCoons) CompleteCoonsPatch(patch);
  return true;
}

// Grid points along one direction of a patch: about one for every two raster pixels of its longest side.
int GridSize(std::initializer_list<double> distances) {
  const int64_t longest = ZEB::SaturatingCast<int64_t>(std::max(distances));
  return static_cast<int>(std::clamp<int64_t>(longest / 2 + 1, kMinGrid, kMaxGrid));
}

// The colours shared from an empty previous patch have no components; they count as zeros.
DOC::CColor ColorAt(const TPatch& patch, double s, double t) {
  DOC::CColor color;
  color.SetCount(std::ranges::max(patch.colors, {}, &DOC::CColor::GetCount).GetCount());
  for (int k = 0; k < color.GetCount(); ++k) {
    color[k] = (1 - s) * (1 - t) * patch.colors[0][k] + (1 - s) * t * patch.colors[1][k] + s * t * patch.colors[2][k] +
               s * (1 - t) * patch.colors[3][k];
  }
  return color;
}

void DrawPatch(const TPatch& patch, const CTransformMatrix& rasterMatrix, REN::CSolidColorSpanGenerator& solid,
               REN::IRasterizer& rasterizer, REN::CRenderer& renderer) {
  const CPoint p00 = rasterMatrix.Map(patch.points[At(0, 0)]);
  const CPoint p03 = rasterMatrix.Map(patch.points[At(0, 3)]);
  const CPoint p30 = rasterMatrix.Map(patch.points[At(3, 0)]);
  const CPoint p33 = rasterMatrix.Map(patch.points[At(3, 3)]);
  const int nu =
      GridSize({std::abs(p30.x - p00.x), std::abs(p33.x - p03.x), std::abs(p30.y - p00.y), std::abs(p33.y - p03.y)});
  const int nv =
      GridSize({std::abs(p03.x - p00.x), std::abs(p33.x - p30.x), std::abs(p03.y - p00.y), std::abs(p33.y - p30.y)});

  std::vector<CPoint> above(nu);
  std::vector<CPoint> row(nu);
  for (int k = 0; k < nv; ++k) {
    const double t = static_cast<double>(k) / (nv - 1);
    for (int m = 0; m < nu; ++m) {
      const double s = static_cast<double>(m) / (nu - 1);
      row[m] = rasterMatrix.Map(SurfacePoint(patch, s, t));
      if (k == 0 || m == 0) continue;
      solid.SetColor(ColorAt(patch, s, t));
      REN::CPathStream quad;
      quad.AddVertex({above[m - 1].x, above[m - 1].y, ZEB::TPathVerb::Move});
      quad.AddVertex({above[m].x, above[m].y, ZEB::TPathVerb::Line});
      quad.AddVertex({row[m].x, row[m].y, ZEB::TPathVerb::Line});
      quad.AddVertex({row[m - 1].x, row[m - 1].y, ZEB::TPathVerb::Line, true});
      rasterizer.AddPath(quad);
      renderer.Render();
    }
    std::swap(above, row);
  }
}

}  // namespace

void RenderFreeFormMesh(CShadingStream& stream, PDF::CGouraudSpanGenerator& gouraud,
                        const CTransformMatrix& rasterMatrix, REN::IRasterizer& rasterizer, REN::CRenderer& renderer) {
  std::array<TVertex, 3> previous{};
  while (const std::optional<uint32_t> flag = stream.ReadFlag()) {
    std::array<TVertex, 3> triangle = previous;
    bool complete = true;
    switch (*flag) {
      case kNewTriangle:
        complete = ReadVertex(stream, rasterMatrix, triangle[0]) &&
                   ReadFlaggedVertex(stream, rasterMatrix, triangle[1]) &&
                   ReadFlaggedVertex(stream, rasterMatrix, triangle[2]);
        break;
      case kShareBC:
        triangle[0] = previous[1];
        triangle[1] = previous[2];
        complete = ReadVertex(stream, rasterMatrix, triangle[2]);
        break;
      case kShareAC:
        triangle[1] = previous[2];
        complete = ReadVertex(stream, rasterMatrix, triangle[2]);
        break;
      default:
        break;
    }
    if (!complete) break;
    DrawTriangle(triangle[0], triangle[1], triangle[2], gouraud, rasterizer, renderer);
    previous = triangle;
  }
}

void RenderLatticeMesh(uint32_t verticesPerRow, CShadingStream& stream, PDF::CGouraudSpanGenerator& gouraud,
                       const CTransformMatrix& rasterMatrix, REN::IRasterizer& rasterizer, REN::CRenderer& renderer) {
  if (verticesPerRow < 2) return;
  // The file chooses the width of the two rows that are kept.
  const std::optional<uint64_t> rowBytes = ZEB::CheckedMultiply(verticesPerRow, sizeof(TVertex), 2);
  if (!rowBytes || *rowBytes > REN::kMaxRasterBytes) {
    ZEB::ReportError(stream.GetErrorContext(), ZEB_ERROR_MEMORY_ALLOCATE);
    return;
  }
  std::vector<TVertex> previous;
  std::vector<TVertex> current;
  for (;;) {
    // The row grows as the data lasts, so that a width the data does not fill costs nothing.
    current.clear();
    for (uint32_t j = 0; j < verticesPerRow; ++j) {
      if (!ReadVertex(stream, rasterMatrix, current.emplace_back())) return;
    }
    for (size_t j = 0; !previous.empty() && j + 1 < verticesPerRow; ++j) {
      DrawTriangle(previous[j], previous[j + 1], current[j], gouraud, rasterizer, renderer);
      DrawTriangle(previous[j + 1], current[j], current[j + 1], gouraud, rasterizer, renderer);
    }
    std::swap(previous, current);
  }
}

void RenderPatchMesh(CShadingStream& stream, REN::CTransparentSurface& raster, const CTransformMatrix& rasterMatrix,
                     const DOC::CColorSpace* space, TPatchKind kind) {
  raster.SetAntiAlias(false);
  REN::CRasterizer rasterizer;
  rasterizer.SetEvenOdd(true);
  rasterizer.SetAntiAlias(false);
  rasterizer.SetThreshold(0);
  const auto solid = ZEB::MakeObject<REN::CSolidColorSpanGenerator>(raster, space, DOC::CColor());
  REN::CRenderer renderer;
  renderer.SetSurface(&raster);
  renderer.SetRasterizer(&rasterizer);
  renderer.SetSpanGenerator(solid.Get());

  TPatch previous;
  while (const std::optional<uint32_t> flag = stream.ReadFlag()) {
    TPatch patch;
    const bool complete = ReadPatch(stream, *flag, kind, previous, patch);
    stream.AlignToByte();
    if (!complete) {
      if (stream.IsAtEnd()) break;
      // An unknown flag leaves the patch empty, and the next one shares its edge.
      previous = patch;
      continue;
    }
    DrawPatch(patch, rasterMatrix, *solid, rasterizer, renderer);
    previous = patch;
  }
}

}  // namespace EREI
