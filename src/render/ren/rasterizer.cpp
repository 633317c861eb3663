// SPDX-License-Identifier: Apache-2.0
#include "render/ren/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace REN {

namespace {

// Turns a path into rows of coverage spans. AddPath converts the vertices to subpixels, and
// AddLine cuts each segment with Walk, first into rows and then into columns, leaving a signed
// cover and area in m_cells. SortCells orders these by row and column, so that GetNextScanline can
// sum the cover from left to right and let Coverage apply the fill rule. The size limits the cells
// while they are made and must be set before AddPath; the fill rule, anti-aliasing and threshold
// are read only during the sweep.
constexpr int64_t kCellSize = 256;
constexpr int32_t kCellShift = 8;
// The coordinate range in pixels within which the subpixel conversion is exact.
constexpr double kCoordinateLimit = 4194303.0;
// Larger than any clamped coordinate times 256, so the sum is positive and the cast rounds down:
// -0.001 pixel gives -1, not 0.
constexpr double kConversionOffset = 1073741823.0;
// Everything left of column 0 adds to this cell; only its cover counts.
constexpr int32_t kLeftColumn = -1;

int32_t ToSubpixel(double value) {
  // Clamping lets NaN through, and casting it to an integer is undefined.
  if (std::isnan(value)) value = 0;
  value = std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
  return static_cast<int32_t>(static_cast<int64_t>(value * kCellSize + kConversionOffset) -
                              static_cast<int64_t>(kConversionOffset));
}

int64_t FloorDiv(__int128 numerator, __int128 denominator) {
  __int128 quotient = numerator / denominator;
  // Division truncates towards zero; -1 / 256 gives 0 and is corrected to -1.
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return static_cast<int64_t>(quotient);
}

int64_t CellOf(int64_t coordinate) { return FloorDiv(coordinate, kCellSize); }

// A piece of a segment within one cell of the walked axis: its cell index (kLeftColumn for the part before the low
// limit) and its end points, (walked, other) each.
struct TPiece {
  int64_t cell;
  int64_t a1;
  int64_t b1;
  int64_t a2;
  int64_t b2;
};

// Cuts the segment (a1, b1) to (a2, b2) at every multiple of 256 of the walked axis a. Each crossing lies on the exact
// intersection rounded to the nearest integer, halves upwards, so that no error accumulates. The part before lo goes
// to one piece of cell kLeftColumn, the part at or beyond hi to one piece of the cell that starts at hi. lo and hi are
// multiples of 256.
template <class PieceSink>
void Walk(int64_t a1, int64_t b1, int64_t a2, int64_t b2, int64_t lo, int64_t hi, PieceSink&& sink) {
  const int64_t beyond = hi / kCellSize;
  // No multiple is crossed, and the interpolation below would divide by zero.
  if (a1 == a2) {
    sink(TPiece{a1 < lo ? kLeftColumn : a1 >= hi ? beyond : CellOf(a1), a1, b1, a2, b2});
    return;
  }
  const __int128 da = a2 - a1;
  const __int128 db = b2 - b1;
  const auto otherAt = [&](int64_t a) {
    __int128 numerator = static_cast<__int128>(b1) * da + (a - a1) * db;
    __int128 denominator = da;
    if (denominator < 0) {
      numerator = -numerator;
      denominator = -denominator;
    }
    // Calculated from the segment's own ends, so an edge walked the other way gets the same
    // crossings and cancels exactly. A value of 1.5 gives 2.
    return FloorDiv(2 * numerator + denominator, 2 * denominator);
  };

  if (a2 > a1) {
    if (a1 >= hi) return sink(TPiece{beyond, a1, b1, a2, b2});
    if (a2 <= lo) return sink(TPiece{kLeftColumn, a1, b1, a2, b2});
    int64_t a = a1;
    int64_t b = b1;
    if (a < lo) {
      const int64_t bLo = otherAt(lo);
      sink(TPiece{kLeftColumn, a, b, lo, bLo});
      a = lo;
      b = bLo;
    }
    const int64_t end = std::min(a2, hi);
    const int64_t bEnd = end == a2 ? b2 : otherAt(end);
    // From 100 to 600 the pieces are 100 to 256, 256 to 512 and, after the loop, 512 to 600. The
    // strict comparison avoids an empty last piece when the end is a multiple.
    for (int64_t next = (CellOf(a) + 1) * kCellSize; next < end; next += kCellSize) {
      const int64_t bNext = otherAt(next);
      sink(TPiece{CellOf(a), a, b, next, bNext});
      a = next;
      b = bNext;
    }
    sink(TPiece{CellOf(a), a, b, end, bEnd});
    if (a2 > hi) sink(TPiece{beyond, end, bEnd, a2, b2});
    return;
  }

  if (a2 >= hi) return sink(TPiece{beyond, a1, b1, a2, b2});
  if (a1 <= lo) return sink(TPiece{kLeftColumn, a1, b1, a2, b2});
  int64_t a = a1;
  int64_t b = b1;
  if (a > hi) {
    const int64_t bHi = otherAt(hi);
    sink(TPiece{beyond, a, b, hi, bHi});
    a = hi;
    b = bHi;
  }
  const int64_t end = std::max(a2, lo);
  const int64_t bEnd = end == a2 ? b2 : otherAt(end);
  // Going down, a start on a multiple belongs to the cell below: from 512 the next cut is 256,
  // hence a - 1.
  for (int64_t next = CellOf(a - 1) * kCellSize; next > end; next -= kCellSize) {
    const int64_t bNext = otherAt(next);
    sink(TPiece{CellOf(next), a, b, next, bNext});
    a = next;
    b = bNext;
  }
  sink(TPiece{CellOf(end), a, b, end, bEnd});
  if (a2 < lo) sink(TPiece{kLeftColumn, end, bEnd, a2, b2});
}

}  // namespace

void CScanline::AddSpan(int32_t x, int32_t length, uint32_t coverage) {
  if (!m_spans.empty()) {
    TSpan& last = m_spans.back();
    if (last.coverage == coverage && last.x + last.length == x) {
      last.length += length;
      return;
    }
  }
  m_spans.push_back({x, length, coverage});
}

void CRasterizer::SetSize(uint32_t width, uint32_t height) {
  // Keeps the size times 256 within 32 bits.
  constexpr uint32_t kMax = std::numeric_limits<int32_t>::max() / kCellSize;
  m_width = static_cast<int32_t>(std::min(width, kMax));
  m_height = static_cast<int32_t>(std::min(height, kMax));
}

void CRasterizer::AddPath(IVertexSource& source) {
  m_cells.clear();
  m_sweep = 0;
  source.Rewind();
  int32_t x = 0;
  int32_t y = 0;
  int32_t startX = 0;
  int32_t startY = 0;
  TVertex vertex;
  while (source.GetVertex(vertex)) {
    const int32_t vx = ToSubpixel(vertex.x);
    const int32_t vy = ToSubpixel(vertex.y);
    if (vertex.verb == ZEB::TPathVerb::Move) {
      x = startX = vx;
      y = startY = vy;
      continue;
    }
    AddLine(x, y, vx, vy);
    x = vx;
    y = vy;
    if (vertex.closes) {
      AddLine(x, y, startX, startY);
      x = startX;
      y = startY;
    }
  }
  // A subpath that was closed has already returned to its start and adds nothing here.
  if (x != startX || y != startY) AddLine(x, y, startX, startY);
  SortCells();
}

void CRasterizer::SortCells() {
  if (m_cells.size() < 2) return;
  // By row in one counting pass, then each row by column.
  const auto [lowest, highest] =
      std::ranges::minmax_element(m_cells, [](const TCell& a, const TCell& b) { return a.y < b.y; });
  const int32_t firstRow = lowest->y;
  // Counts go one slot after their row, so that the sums become start indices. Rows 3, 5, 3 count
  // as 0, 2, 0, 1 and sum to 0, 2, 2, 3: row 3 starts at 0 and row 5 at 2.
  m_rowStarts.assign(static_cast<size_t>(highest->y - firstRow) + 2, 0);
  for (const TCell& cell : m_cells) ++m_rowStarts[cell.y - firstRow + 1];
  for (size_t row = 1; row < m_rowStarts.size(); ++row) m_rowStarts[row] += m_rowStarts[row - 1];
  m_sorted.resize(m_cells.size());
  for (const TCell& cell : m_cells) m_sorted[m_rowStarts[cell.y - firstRow]++] = cell;
  m_cells.swap(m_sorted);
  size_t start = 0;
  while (start < m_cells.size()) {
    size_t end = start + 1;
    while (end < m_cells.size() && m_cells[end].y == m_cells[start].y) ++end;
    // The order of cells in the same column does not matter, as the sweep adds them up.
    std::sort(m_cells.begin() + static_cast<ptrdiff_t>(start), m_cells.begin() + static_cast<ptrdiff_t>(end),
              [](const TCell& a, const TCell& b) { return a.x < b.x; });
    start = end;
  }
}

void CRasterizer::AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (y1 == y2) return;
  Walk(y1, x1, y2, x2, 0, int64_t{m_height} * kCellSize, [&](const TPiece& row) {
    // Rows above or below affect no visible pixel and are dropped, whereas pieces beside the
    // columns are kept for their cover.
    if (row.cell < 0 || row.cell >= m_height) return;
    const int64_t rowBase = row.cell * kCellSize;
    Walk(row.b1, row.a1 - rowBase, row.b2, row.a2 - rowBase, 0, int64_t{m_width} * kCellSize,
         [&](const TPiece& column) {
           const int64_t cover = column.b2 - column.b1;
           if (cover == 0) return;
           // Outside the columns only the cover counts.
           const bool outside = column.cell < 0 || column.cell >= m_width;
           const int64_t columnBase = column.cell * kCellSize;
           // Twice the area between the cell's left side and the edge. A vertical edge 64
           // subpixels in, over the full row, has cover 256 and area 128 * 256 = 32768.
           const int64_t area = outside ? 0 : (column.a1 - columnBase + column.a2 - columnBase) * cover;
           AddToCell(static_cast<int32_t>(column.cell), static_cast<int32_t>(row.cell), static_cast<int32_t>(cover),
                     static_cast<int32_t>(area));
         });
  });
}

void CRasterizer::AddToCell(int32_t x, int32_t y, int32_t cover, int32_t area) {
  if (!m_cells.empty() && m_cells.back().x == x && m_cells.back().y == y) {
    m_cells.back().cover += static_cast<uint32_t>(cover);
    m_cells.back().area += static_cast<uint32_t>(area);
    return;
  }
  m_cells.push_back({x, y, static_cast<uint32_t>(cover), static_cast<uint32_t>(area)});
}

void CRasterizer::RewindScanlines() {
  m_sweep = 0;
  m_scanline.SetY(-1);
}

uint32_t CRasterizer::Coverage(int64_t area) const {
  // A full pixel is 2 * 256 * 256, which the shift by 9 brings to 256. The edge above leaves
  // 131072 - 32768 = 98304, or 192: three quarters. The absolute value makes the direction of the
  // path irrelevant.
  int64_t coverage = std::abs(area >> (2 * kCellShift + 1 - kCellShift));
  if (m_evenOdd) {
    // Coverage repeats every two windings, 512, and falls in the second half: 300 becomes 212.
    coverage &= 511;
    if (coverage > 256) coverage = 512 - coverage;
  }
  return static_cast<uint32_t>(std::min<int64_t>(coverage, 255));
}

void CRasterizer::AddCoveredSpan(int32_t x, int32_t length, uint32_t coverage) {
  if (m_antiAlias) {
    m_scanline.AddSpan(x, length, coverage);
  } else if (static_cast<int32_t>(coverage) > m_threshold) {
    m_scanline.AddSpan(x, length, 255);
  }
}

const CScanline* CRasterizer::GetNextScanline() {
  // The same scanline is reused, so the spans of the previous row are lost with this call.
  m_scanline.Reset();
  if (m_sweep >= m_cells.size()) return nullptr;
  const int32_t row = m_cells[m_sweep].y;
  m_scanline.SetY(row);
  const auto inRow = [&](size_t index) { return index < m_cells.size() && m_cells[index].y == row; };
  int64_t accumulated = 0;
  while (inRow(m_sweep)) {
    const TCell& first = m_cells[m_sweep++];
    int32_t x = first.x;
    int64_t cover = static_cast<int32_t>(first.cover);
    int64_t area = static_cast<int32_t>(first.area);
    // A cell left and entered again has several entries, which must be summed before its coverage
    // is known.
    for (; inRow(m_sweep) && m_cells[m_sweep].x == x; ++m_sweep) {
      cover += static_cast<int32_t>(m_cells[m_sweep].cover);
      area += static_cast<int32_t>(m_cells[m_sweep].area);
    }
    // Cells right of the last column paint nothing themselves, but they end the run that reaches
    // the right border.
    if (x >= m_width) continue;
    accumulated += cover;
    if (x >= 0) {
      AddCoveredSpan(x, 1, Coverage(accumulated * 512 - area));
    } else {
      // Cover from the left border is now accumulated, and the run after it starts at column 0.
      x = kLeftColumn;
    }
    if (inRow(m_sweep) && m_cells[m_sweep].x > x + 1) {
      // Between two cells no edge passes, so the coverage is constant: cells at 2 and 7 give a run
      // of 4 pixels from 3.
      const int32_t end = std::min(m_cells[m_sweep].x, m_width);
      const uint32_t coverage = Coverage(accumulated * 512);
      // With anti-aliasing an uncovered run is left out.
      if (end > x + 1 && (coverage > 0 || !m_antiAlias)) AddCoveredSpan(x + 1, end - x - 1, coverage);
    }
  }
  return &m_scanline;
}

}  // namespace REN
