// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry/path.h"
#include "render/ren/vertex_source.h"

namespace REN {

// Cuts a flattened, closed path down to an axis-parallel rectangle, for either fill rule, without a general polygon
// clipper. What lies inside passes through vertex for vertex; every excursion of a subpath outside is replaced by a
// walk along the border from where it left to where it came back, turning around the corners as often and in the same
// direction as the excursion did. Turns are counted in octants, eighth turns around the rectangle, so every point
// inside keeps its winding number.
//
// One object serves many calls; each call resets it.
class CRectangleClipper {
 public:
  // The part of the source's filled area that lies inside the clip's bounding box, into output (emptied first). Every
  // subpath of the source counts as closed. Only the points of the source count, not their kinds.
  bool Clip(IVertexSource& source, TFillRule rule, IVertexSource& clip, ZEB::CPath& output);

 private:
  // On a side of the rectangle: 0 bottom, 1 right, 2 top, 3 left, counter-clockwise for y pointing up.
  struct TBorderPoint {
    uint32_t side = 0;
    // x on the bottom and top, y on the left and right.
    double position = 0;
  };
  struct TPoint {
    double x = 0;
    double y = 0;
    bool operator==(const TPoint&) const = default;
  };
  // A stretch of a subpath inside the rectangle, from an entry to the next exit. Indexes 0 mean none.
  struct TPiece {
    int32_t firstVertex = 0;
    // Below 1 when the piece has no vertices of its own, as when a segment crosses the rectangle in one go.
    int32_t lastVertex = 0;
    int32_t runBefore = 0;
    int32_t runAfter = 0;
  };
  // An excursion outside the rectangle, from an exit to the next entry.
  struct TRun {
    // Octants, counter-clockwise positive.
    int32_t winding = 0;
    TBorderPoint exit;
    TBorderPoint entry;
    int32_t pieceBefore = 0;
    // 0 for a subpath that never comes inside.
    int32_t pieceAfter = 0;
  };
  struct TSegment;
  struct TSubpath;
  class CSubpathWriter;

  void Reset();
  void Trace(IVertexSource& source);
  void TraceSubpath(std::span<const TPoint> points);
  void TraceSegment(TSubpath& subpath, const TSegment& segment, TPoint a, TPoint b);
  void TraceClosingSegment(TSubpath& subpath, const TSegment& segment);
  void ReduceEvenOdd();
  // Under even-odd, the winding within -8 to 8 that has the same parity of turns.
  int Reduced(int winding) const;
  // Trades turns and exits between runs wherever that walks fewer corners.
  void PairRuns();
  bool Pair(TRun& a, TRun& b);
  // Moves border points at corners to the next side, so that the walk has fewer corners.
  void MoveCornerPoints();
  void Emit(ZEB::CPath& output) const;
  void EmitEncircling(const TRun& run, CSubpathWriter& writer) const;
  void EmitCycle(int32_t firstRun, std::vector<bool>& emitted, CSubpathWriter& writer) const;
  void EmitWalk(const TRun& run, CSubpathWriter& writer) const;

  int32_t OpenPiece();
  int32_t OpenRun(int32_t winding);
  void LinkPieceAfterRun(int32_t run, int32_t piece);
  void LinkRunAfterPiece(int32_t piece, int32_t run);
  // To the piece opened last.
  void AppendVertex(TPoint point);

  TSegment Classify(TPoint a, TPoint b) const;
  uint32_t Outcode(TPoint point) const;
  TPoint PointOf(const TBorderPoint& point) const;
  // The corner at the end of the side, walking counter-clockwise (direction 1) or clockwise (-1).
  TPoint CornerAfter(uint32_t side, int direction) const;

  TFillRule m_rule = TFillRule::NonZero;
  double m_x0 = 0;
  double m_y0 = 0;
  double m_x1 = 0;
  double m_y1 = 0;
  // Index 0 of each is a dummy, so that index 0 means none.
  std::vector<TPoint> m_vertices;
  std::vector<TPiece> m_pieces;
  std::vector<TRun> m_runs;
  // Pieces of subpaths that never leave the rectangle.
  std::vector<int32_t> m_insideSubpaths;
};

}  // namespace REN
