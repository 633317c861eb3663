// SPDX-License-Identifier: Apache-2.0
#include "render/ren/rectangle_clipper.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "render/ren/path_stream.h"

namespace REN {

namespace {

// Outcode bits: a point on the border counts as outside.
constexpr uint32_t kLeft = 1;
constexpr uint32_t kRight = 2;
constexpr uint32_t kBelow = 4;
constexpr uint32_t kAbove = 8;

constexpr int kFullTurn = 8;
constexpr int kHalfTurn = 4;
constexpr int kCorner = 2;

// Pairing runs costs the square of their number; past this it is left out, as it only shortens the output.
constexpr size_t kMaxPairedRuns = 64;
// Every pass walks fewer corners; stopping early is as right, only longer.
constexpr int kMaxPairingPasses = 16;

// The eight outside regions, by outcode, at their octant positions counter-clockwise from the left; -1 for no region.
constexpr std::array<int, 11> kOctantPosition = {-1, 0, 4, -1, 2, 1, 3, -1, 6, 7, 5};

// The signed eighth turns from one region to another, the shorter way round; 4 for opposite regions, whose direction
// the segment decides.
constexpr int Octants(uint32_t from, uint32_t to) {
  const int a = kOctantPosition[from];
  const int b = kOctantPosition[to];
  if (a < 0 || b < 0) return 0;
  const int turn = ((b - a) % kFullTurn + kFullTurn) % kFullTurn;
  return turn > kHalfTurn ? turn - kFullTurn : turn;
}
static_assert(Octants(10, 6) == -2 && Octants(10, 9) == 2 && Octants(1, 2) == 4 && Octants(5, 8) == -3);

// The region just beyond each side.
constexpr std::array<uint32_t, 4> kSideRegion = {kBelow, kRight, kAbove, kLeft};

constexpr uint32_t NextSide(uint32_t side, int direction) { return (side + (direction > 0 ? 1 : 3)) % 4; }

int Sign(int value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

}  // namespace

struct CRectangleClipper::TSegment {
  enum class TCode { Inside, Exit, Entry, Outside, Crossing };
  TCode code = TCode::Inside;
  // Outside: from the region of the start to that of the end.
  int octants = 0;
  // Entry and Crossing: from the region of the start to the entry side.
  int beforeEntry = 0;
  // Exit and Crossing: from the exit side to the region of the end.
  int afterExit = 0;
  TBorderPoint entry;
  TBorderPoint exit;
};

struct CRectangleClipper::TSubpath {
  // What the first segment opened: a piece when the subpath starts inside, else a run.
  int32_t firstPiece = 0;
  int32_t firstRun = 0;
  int32_t piece = 0;
  int32_t run = 0;
  bool left = false;
};

bool CRectangleClipper::Clip(IVertexSource& source, TFillRule rule, IVertexSource& clip, ZEB::CPath& output) {
  m_rule = rule;
  {
    const CPathStream clipPoints(clip);
    const PDF::CRect box = clipPoints.GetBoundingBox();
    m_x0 = box.x1;
    m_y0 = box.y1;
    m_x1 = box.x2;
    m_y1 = box.y2;
  }
  source.Rewind();
  clip.Rewind();
  Reset();
  Trace(source);
  if (m_rule == TFillRule::EvenOdd) ReduceEvenOdd();
  if (m_runs.size() <= kMaxPairedRuns + 1) PairRuns();
  MoveCornerPoints();
  Emit(output);
  return true;
}

void CRectangleClipper::Reset() {
  m_vertices.assign(1, TPoint());
  m_pieces.assign(1, TPiece());
  m_runs.assign(1, TRun());
  m_insideSubpaths.clear();
}

uint32_t CRectangleClipper::Outcode(TPoint point) const {
  uint32_t code = point.x <= m_x0 ? kLeft : point.x >= m_x1 ? kRight : 0;
  code |= point.y <= m_y0 ? kBelow : point.y >= m_y1 ? kAbove : 0;
  return code;
}

CRectangleClipper::TSegment CRectangleClipper::Classify(TPoint a, TPoint b) const {
  using enum TSegment::TCode;
  const uint32_t codeA = Outcode(a);
  const uint32_t codeB = Outcode(b);
  TSegment segment;
  if (codeA & codeB) {
    segment.code = Outside;
    segment.octants = Octants(codeA, codeB);
    return segment;
  }
  if (codeA == 0 && codeB == 0) return segment;

  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  if (dx == 0 || dy == 0) {
    // Within the rectangle's span on the other axis: the border point lies on the segment's own line.
    const auto sideOf = [](uint32_t code) -> uint32_t {
      return code & kLeft ? 3 : code & kRight ? 1 : code & kBelow ? 0 : 2;
    };
    const double position = dy == 0 ? a.y : a.x;
    segment.code = codeA == 0 ? Exit : codeB == 0 ? Entry : Crossing;
    segment.entry = {sideOf(codeA), position};
    segment.exit = {sideOf(codeB), position};
    return segment;
  }

  // The parameters along the segment at which it meets the four side lines; of each axis the line met first in the
  // direction of travel is the entering one.
  std::array<double, 4> t;
  t[0] = (m_y0 - a.y) / dy;
  t[1] = (m_x1 - a.x) / dx;
  t[2] = (m_y1 - a.y) / dy;
  t[3] = (m_x0 - a.x) / dx;
  const uint32_t enterX = dx > 0 ? 3 : 1;
  const uint32_t leaveX = dx > 0 ? 1 : 3;
  const uint32_t enterY = dy > 0 ? 0 : 2;
  const uint32_t leaveY = dy > 0 ? 2 : 0;
  const uint32_t entrySide = t[enterY] > t[enterX] ? enterY : enterX;
  const uint32_t exitSide = t[leaveY] < t[leaveX] ? leaveY : leaveX;
  const auto borderPoint = [&](uint32_t side) -> TBorderPoint {
    return {side, side % 2 == 0 ? a.x + t[side] * dx : a.y + t[side] * dy};
  };

  if (codeA != 0 && codeB != 0 && !(t[entrySide] < t[exitSide])) {
    // Past the rectangle, or through a corner only.
    segment.code = Outside;
    segment.octants = Octants(codeA, codeB);
    if (segment.octants == kHalfTurn) {
      const double centreX = (m_x0 + m_x1) / 2;
      const double centreY = (m_y0 + m_y1) / 2;
      const bool rectangleOnTheLeft = dx * (centreY - a.y) - dy * (centreX - a.x) > 0;
      segment.octants = rectangleOnTheLeft ? kHalfTurn : -kHalfTurn;
    }
    return segment;
  }
  segment.code = codeA == 0 ? Exit : codeB == 0 ? Entry : Crossing;
  if (codeA != 0) {
    segment.entry = borderPoint(entrySide);
    segment.beforeEntry = Octants(codeA, kSideRegion[entrySide]);
  }
  if (codeB != 0) {
    segment.exit = borderPoint(exitSide);
    segment.afterExit = Octants(kSideRegion[exitSide], codeB);
  }
  return segment;
}

void CRectangleClipper::Trace(IVertexSource& source) {
  std::vector<TPoint> subpath;
  TVertex vertex;
  while (source.GetVertex(vertex)) {
    subpath.push_back({vertex.x, vertex.y});
    if (vertex.closes) {
      TraceSubpath(subpath);
      subpath.clear();
    }
  }
  TraceSubpath(subpath);
}

void CRectangleClipper::TraceSubpath(std::span<const TPoint> points) {
  // Fewer than three points enclose nothing.
  if (points.size() < 3) return;
  TSubpath subpath;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    TraceSegment(subpath, Classify(points[i], points[i + 1]), points[i], points[i + 1]);
  }
  TraceClosingSegment(subpath, Classify(points.back(), points.front()));
}

void CRectangleClipper::TraceSegment(TSubpath& subpath, const TSegment& segment, TPoint a, TPoint b) {
  using enum TSegment::TCode;
  const bool first = subpath.firstPiece == 0 && subpath.firstRun == 0;
  if (first) {
    if (segment.code == Inside || segment.code == Exit) {
      subpath.piece = subpath.firstPiece = OpenPiece();
      AppendVertex(a);
    } else {
      subpath.run = subpath.firstRun = OpenRun(0);
    }
  }
  switch (segment.code) {
    case Inside:
      AppendVertex(b);
      break;
    case Exit:
      subpath.run = OpenRun(segment.afterExit);
      m_runs[subpath.run].exit = segment.exit;
      LinkRunAfterPiece(subpath.piece, subpath.run);
      subpath.left = true;
      break;
    case Entry:
      m_runs[subpath.run].winding += segment.beforeEntry;
      m_runs[subpath.run].entry = segment.entry;
      subpath.piece = OpenPiece();
      LinkPieceAfterRun(subpath.run, subpath.piece);
      AppendVertex(b);
      subpath.left = true;
      break;
    case Outside:
      m_runs[subpath.run].winding += segment.octants;
      subpath.left = true;
      break;
    case Crossing:
      m_runs[subpath.run].winding += segment.beforeEntry;
      m_runs[subpath.run].entry = segment.entry;
      subpath.piece = OpenPiece();
      LinkPieceAfterRun(subpath.run, subpath.piece);
      subpath.run = OpenRun(segment.afterExit);
      m_runs[subpath.run].exit = segment.exit;
      LinkRunAfterPiece(subpath.piece, subpath.run);
      subpath.left = true;
      break;
  }
}

void CRectangleClipper::TraceClosingSegment(TSubpath& subpath, const TSegment& segment) {
  using enum TSegment::TCode;
  switch (segment.code) {
    case Inside: {
      if (!subpath.left) {
        m_insideSubpaths.push_back(subpath.piece);
        break;
      }
      // The last piece runs on into the first: one stretch, held by the first piece.
      const TPiece& last = m_pieces[subpath.piece];
      const int32_t lastFirstVertex = last.firstVertex;
      const int32_t lastRunBefore = last.runBefore;
      const TPiece firstPiece = m_pieces[subpath.firstPiece];
      for (int32_t i = firstPiece.firstVertex; i <= firstPiece.lastVertex; ++i) AppendVertex(m_vertices[i]);
      TPiece& merged = m_pieces[subpath.firstPiece];
      merged.lastVertex = m_pieces[subpath.piece].lastVertex;
      merged.firstVertex = lastFirstVertex;
      merged.runBefore = lastRunBefore;
      m_runs[lastRunBefore].pieceAfter = subpath.firstPiece;
      m_pieces.pop_back();
      break;
    }
    case Exit: {
      TRun& run = m_runs[subpath.firstRun];
      run.winding += segment.afterExit;
      run.exit = segment.exit;
      LinkRunAfterPiece(subpath.piece, subpath.firstRun);
      break;
    }
    case Entry: {
      TRun& run = m_runs[subpath.run];
      run.winding += segment.beforeEntry;
      run.entry = segment.entry;
      LinkPieceAfterRun(subpath.run, subpath.firstPiece);
      break;
    }
    case Outside:
      if (subpath.run != subpath.firstRun) {
        const TRun last = m_runs[subpath.run];
        TRun& first = m_runs[subpath.firstRun];
        first.winding += last.winding + segment.octants;
        first.exit = last.exit;
        first.pieceBefore = last.pieceBefore;
        m_pieces[last.pieceBefore].runAfter = subpath.firstRun;
        m_runs.pop_back();
      } else if (m_runs[subpath.run].winding == 0) {
        m_runs.pop_back();
      } else {
        // Never inside: whole turns around the rectangle.
        m_runs[subpath.run].winding += segment.octants;
      }
      break;
    case Crossing: {
      TRun& last = m_runs[subpath.run];
      last.winding += segment.beforeEntry;
      last.entry = segment.entry;
      const int32_t piece = OpenPiece();
      LinkPieceAfterRun(subpath.run, piece);
      TRun& first = m_runs[subpath.firstRun];
      first.winding += segment.afterExit;
      first.exit = segment.exit;
      LinkRunAfterPiece(piece, subpath.firstRun);
      break;
    }
  }
}

int32_t CRectangleClipper::OpenPiece() {
  m_pieces.emplace_back();
  return static_cast<int32_t>(m_pieces.size() - 1);
}

int32_t CRectangleClipper::OpenRun(int32_t winding) {
  m_runs.push_back({.winding = winding});
  return static_cast<int32_t>(m_runs.size() - 1);
}

void CRectangleClipper::LinkPieceAfterRun(int32_t run, int32_t piece) {
  m_runs[run].pieceAfter = piece;
  m_pieces[piece].runBefore = run;
}

void CRectangleClipper::LinkRunAfterPiece(int32_t piece, int32_t run) {
  m_pieces[piece].runAfter = run;
  m_runs[run].pieceBefore = piece;
}

void CRectangleClipper::AppendVertex(TPoint point) {
  m_vertices.push_back(point);
  const auto index = static_cast<int32_t>(m_vertices.size() - 1);
  TPiece& piece = m_pieces.back();
  if (piece.lastVertex < 1) piece.firstVertex = index;
  piece.lastVertex = index;
}

void CRectangleClipper::ReduceEvenOdd() {
  // Under even-odd only the parity of whole turns counts: bring every winding into -8 to 8.
  for (TRun& run : m_runs) {
    const int w = run.winding;
    if (std::abs(w) < kFullTurn) continue;
    const int remainder = w % kFullTurn;
    const bool oddTurns = (w / kFullTurn) % 2 != 0;
    if (!oddTurns) {
      run.winding = remainder;
    } else if (remainder != 0) {
      run.winding = remainder - Sign(w) * kFullTurn;
    } else if (run.pieceAfter == 0 || run.exit.position == run.entry.position) {
      run.winding = Sign(w) * kFullTurn;
    } else {
      // A full turn either way; take the one that does not double back over the side.
      const bool entryAhead =
          run.exit.side < 2 ? run.entry.position > run.exit.position : run.entry.position < run.exit.position;
      run.winding = entryAhead ? -kFullTurn : kFullTurn;
    }
  }
}

int CRectangleClipper::Reduced(int winding) const {
  if (m_rule == TFillRule::NonZero) return winding;
  int reduced = (winding % (2 * kFullTurn) + 2 * kFullTurn) % (2 * kFullTurn);
  return reduced > kFullTurn ? reduced - 2 * kFullTurn : reduced;
}

void CRectangleClipper::PairRuns() {
  bool changed = true;
  for (int pass = 0; changed && pass < kMaxPairingPasses; ++pass) {
    changed = false;
    for (size_t i = 1; i < m_runs.size(); ++i) {
      for (size_t j = i + 1; j < m_runs.size(); ++j) changed = Pair(m_runs[i], m_runs[j]) || changed;
    }
  }
}

// What counts for a point inside is the sum of the windings: turns may move between any two runs, and two runs may
// swap their exits when the windings make up for the corners between the two exit points. A change is taken only when
// it walks fewer corners in all, which also ends the pairing.
bool CRectangleClipper::Pair(TRun& a, TRun& b) {
  const bool aPieces = a.pieceAfter != 0;
  const bool bPieces = b.pieceAfter != 0;
  if ((!aPieces && a.winding == 0) || (!bPieces && b.winding == 0)) return false;
  int best = std::abs(a.winding) + std::abs(b.winding);
  bool bestSwap = false;
  int bestShift = 0;
  const auto consider = [&](bool swap, int shift) {
    const int walked = std::abs(Reduced(a.winding - shift)) + std::abs(Reduced(b.winding + shift));
    if (walked >= best) return;
    best = walked;
    bestSwap = swap;
    bestShift = shift;
  };
  for (const int turns :
       {kFullTurn, -kFullTurn, a.winding - a.winding % kFullTurn, -(b.winding - b.winding % kFullTurn)}) {
    consider(false, turns);
  }
  if (aPieces && bPieces) {
    // The corners from a's exit to b's exit, counter-clockwise, up to whole turns.
    const int corners = kCorner * static_cast<int>((b.exit.side + 4 - a.exit.side) % 4);
    for (const int shift : {corners - kFullTurn, corners, corners + kFullTurn}) consider(true, shift);
  }
  if (bestShift == 0 && !bestSwap) return false;
  a.winding = Reduced(a.winding - bestShift);
  b.winding = Reduced(b.winding + bestShift);
  if (bestSwap) {
    std::swap(a.exit, b.exit);
    std::swap(a.pieceBefore, b.pieceBefore);
    const auto indexOf = [&](const TRun& run) { return static_cast<int32_t>(&run - m_runs.data()); };
    m_pieces[a.pieceBefore].runAfter = indexOf(a);
    m_pieces[b.pieceBefore].runAfter = indexOf(b);
  }
  return true;
}

void CRectangleClipper::MoveCornerPoints() {
  for (TRun& run : m_runs) {
    if (run.pieceAfter == 0 || run.winding == 0) continue;
    const int direction = Sign(run.winding);
    const TPoint exitCorner = CornerAfter(run.exit.side, direction);
    if (PointOf(run.exit) == exitCorner) {
      run.exit.side = NextSide(run.exit.side, direction);
      run.exit.position = run.exit.side % 2 == 0 ? exitCorner.x : exitCorner.y;
      run.winding -= direction * kCorner;
      if (Sign(run.winding) != direction) continue;
    }
    const TPoint entryCorner = CornerAfter(NextSide(run.entry.side, -direction), direction);
    if (PointOf(run.entry) == entryCorner) {
      run.entry.side = NextSide(run.entry.side, -direction);
      run.entry.position = run.entry.side % 2 == 0 ? entryCorner.x : entryCorner.y;
      run.winding -= direction * kCorner;
    }
  }
}

CRectangleClipper::TPoint CRectangleClipper::PointOf(const TBorderPoint& point) const {
  switch (point.side) {
    case 0:
      return {point.position, m_y0};
    case 1:
      return {m_x1, point.position};
    case 2:
      return {point.position, m_y1};
    default:
      return {m_x0, point.position};
  }
}

CRectangleClipper::TPoint CRectangleClipper::CornerAfter(uint32_t side, int direction) const {
  // The counter-clockwise ends of the sides 0 to 3; the clockwise end of a side is that of the side before it.
  const std::array<TPoint, 4> corners = {{{m_x1, m_y0}, {m_x1, m_y1}, {m_x0, m_y1}, {m_x0, m_y0}}};
  return corners[direction > 0 ? side : NextSide(side, -1)];
}

// Collects one output subpath, dropping points that repeat the one before.
class CRectangleClipper::CSubpathWriter {
 public:
  void Add(double x, double y) {
    if (!m_points.empty() && m_points.back() == PDF::CPoint(x, y)) return;
    m_points.emplace_back(x, y);
  }
  void Finish(ZEB::CPath& output) {
    if (m_points.size() > 1 && m_points.back() == m_points.front()) m_points.pop_back();
    if (m_points.empty()) return;
    output.MoveTo(m_points[0].x, m_points[0].y);
    for (size_t i = 1; i < m_points.size(); ++i) output.LineTo(m_points[i].x, m_points[i].y);
    output.Close();
    m_points.clear();
  }

 private:
  std::vector<PDF::CPoint> m_points;
};

void CRectangleClipper::Emit(ZEB::CPath& output) const {
  output.Clear();
  CSubpathWriter writer;
  std::vector<bool> emitted(m_runs.size());
  for (size_t index = 1; index < m_runs.size(); ++index) {
    const TRun& run = m_runs[index];
    if (emitted[index] || (run.winding == 0 && run.pieceAfter == 0)) continue;
    if (run.pieceAfter == 0) {
      emitted[index] = true;
      EmitEncircling(run, writer);
    } else {
      EmitCycle(static_cast<int32_t>(index), emitted, writer);
    }
    writer.Finish(output);
  }
  for (const int32_t index : m_insideSubpaths) {
    const TPiece& piece = m_pieces[index];
    for (int32_t i = piece.firstVertex; i >= 1 && i <= piece.lastVertex; ++i) {
      writer.Add(m_vertices[i].x, m_vertices[i].y);
    }
    writer.Finish(output);
  }
}

void CRectangleClipper::EmitEncircling(const TRun& run, CSubpathWriter& writer) const {
  int direction = Sign(run.winding);
  int corners = std::abs(run.winding) / kCorner;
  if (m_rule == TFillRule::EvenOdd) {
    direction = 1;
    corners = 4;
  }
  writer.Add(m_x0, m_y0);
  uint32_t side = direction > 0 ? 0 : 3;
  for (int i = 0; i < corners; ++i, side = NextSide(side, direction)) {
    const TPoint corner = CornerAfter(side, direction);
    writer.Add(corner.x, corner.y);
  }
}

void CRectangleClipper::EmitCycle(int32_t firstRun, std::vector<bool>& emitted, CSubpathWriter& writer) const {
  int32_t index = firstRun;
  do {
    emitted[index] = true;
    const TRun& run = m_runs[index];
    EmitWalk(run, writer);
    const TPiece& piece = m_pieces[run.pieceAfter];
    for (int32_t i = piece.firstVertex; i >= 1 && i <= piece.lastVertex; ++i) {
      writer.Add(m_vertices[i].x, m_vertices[i].y);
    }
    index = piece.runAfter;
  } while (index != 0 && !emitted[index]);
}

void CRectangleClipper::EmitWalk(const TRun& run, CSubpathWriter& writer) const {
  const TPoint exit = PointOf(run.exit);
  writer.Add(exit.x, exit.y);
  const int direction = Sign(run.winding);
  uint32_t side = run.exit.side;
  for (int i = 0; i < std::abs(run.winding) / kCorner; ++i, side = NextSide(side, direction)) {
    const TPoint corner = CornerAfter(side, direction);
    writer.Add(corner.x, corner.y);
  }
  const TPoint entry = PointOf(run.entry);
  writer.Add(entry.x, entry.y);
}

}  // namespace REN
