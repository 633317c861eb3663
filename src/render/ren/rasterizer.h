// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/ren/vertex_source.h"

namespace REN {

// A horizontal run of pixels of one coverage, 0 to 255.
struct TSpan {
  int32_t x = 0;
  int32_t length = 0;
  uint32_t coverage = 0;
};

// The spans of one pixel row.
class CScanline {
 public:
  // -1 before the first row.
  int32_t GetY() const { return m_y; }
  void SetY(int32_t y) { m_y = y; }
  std::span<const TSpan> GetSpans() const { return m_spans; }

  void Reset() { m_spans.clear(); }
  // Lengthens the last span when it has the same coverage and ends at x.
  void AddSpan(int32_t x, int32_t length, uint32_t coverage);

 private:
  int32_t m_y = -1;
  std::vector<TSpan> m_spans;
};

class IRasterizer {
 public:
  virtual ~IRasterizer() = default;

  virtual void SetSize(uint32_t width, uint32_t height) = 0;
  virtual void SetEvenOdd(bool evenOdd) = 0;
  virtual void SetAntiAlias(bool antiAlias) = 0;
  // Replaces the cells by those of the path, in device pixels. Only the last subpath is closed implicitly.
  virtual void AddPath(IVertexSource& source) = 0;
  // Without anti-aliasing, a pixel must be covered more than this (of 255) to be painted.
  virtual void SetThreshold(int32_t threshold) = 0;
  virtual void RewindScanlines() = 0;
  // The next row that the path touches, in increasing order; none after the last. It may hold no spans.
  virtual const CScanline* GetNextScanline() = 0;
};

// The cell rasteriser: every segment adds signed cover and area to the pixel cells that it crosses, on a grid of
// 256 x 256 subpixels, and a sweep over the sorted cells turns them into coverage by the nonzero or even-odd rule.
// Coordinates are clamped to +-4194303 pixels. The usual order of calls: SetSize, the settings, AddPath,
// RewindScanlines, then GetNextScanline until it returns none.
class CRasterizer final : public IRasterizer {
 public:
  void SetSize(uint32_t width, uint32_t height) override;
  void SetEvenOdd(bool evenOdd) override { m_evenOdd = evenOdd; }
  void SetAntiAlias(bool antiAlias) override { m_antiAlias = antiAlias; }
  void AddPath(IVertexSource& source) override;
  void SetThreshold(int32_t threshold) override { m_threshold = threshold; }
  void RewindScanlines() override;
  const CScanline* GetNextScanline() override;

 private:
  // Cover and area add up with wrapping: only a cell crossed by tens of thousands of edges could overflow.
  struct TCell {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t cover = 0;
    uint32_t area = 0;
  };

  void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void AddToCell(int32_t x, int32_t y, int32_t cover, int32_t area);
  void SortCells();
  uint32_t Coverage(int64_t area) const;
  void AddCoveredSpan(int32_t x, int32_t length, uint32_t coverage);

  CScanline m_scanline;
  // Contributions to the last cell add up in it.
  std::vector<TCell> m_cells;
  // Room for sorting the cells.
  std::vector<TCell> m_sorted;
  std::vector<size_t> m_rowStarts;
  size_t m_sweep = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_evenOdd = false;
  bool m_antiAlias = true;
  int32_t m_threshold = 64;
};

}  // namespace REN
