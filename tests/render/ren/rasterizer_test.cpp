// SPDX-License-Identifier: Apache-2.0
#include "render/ren/rasterizer.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <initializer_list>
#include <random>
#include <vector>

#include "render/ren/path_stream.h"

namespace REN {
namespace {

using enum ZEB::TPathVerb;

// Turns small paths into rows of coverage spans and compares them with expected values, then with
// what FreeType computes for random polygons. A path from Polygon goes through Rasterize, which
// drains every scanline into TRow values; those compare by content and print themselves when a
// comparison fails. The last test spreads the spans of both rasterisers over equal pixel grids and
// bounds the largest and the mean difference.
struct TRow {
  int32_t y;
  std::vector<TSpan> spans;
  // The sizes are compared first, so that the index stays within both vectors.
  bool operator==(const TRow& other) const {
    if (y != other.y || spans.size() != other.spans.size()) return false;
    for (size_t i = 0; i < spans.size(); ++i) {
      const TSpan& a = spans[i];
      const TSpan& b = other.spans[i];
      if (a.x != b.x || a.length != b.length || a.coverage != b.coverage) return false;
    }
    return true;
  }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TRow.
void PrintTo(const TRow& row, std::ostream* out) {
  *out << "row " << row.y << ":";
  for (const TSpan& span : row.spans) *out << " (" << span.x << ", " << span.length << ", " << span.coverage << ")";
}

CPathStream Polygon(std::initializer_list<std::initializer_list<std::pair<double, double>>> subpaths) {
  CPathStream path;
  for (const auto& subpath : subpaths) {
    bool first = true;
    for (const auto& [x, y] : subpath) {
      path.AddVertex({x, y, first ? Move : Line});
      first = false;
    }
    // Every subpath needs its own Close, because the rasterizer closes only the last one by
    // itself.
    path.Close();
  }
  return path;
}

std::vector<TRow> Rasterize(IVertexSource& path, bool evenOdd = false, bool antiAlias = true, int32_t width = 100,
                            int32_t height = 100) {
  CRasterizer rasterizer;
  rasterizer.SetSize(width, height);
  rasterizer.SetEvenOdd(evenOdd);
  rasterizer.SetAntiAlias(antiAlias);
  rasterizer.AddPath(path);
  rasterizer.RewindScanlines();
  std::vector<TRow> rows;
  while (const CScanline* scanline = rasterizer.GetNextScanline()) {
    // The spans are copied, since the rows outlive the local rasterizer.
    rows.push_back({scanline->GetY(), {scanline->GetSpans().begin(), scanline->GetSpans().end()}});
  }
  return rows;
}

TEST(Rasterizer, UnitSquares) {
  CPathStream whole = Polygon({{{10, 10}, {11, 10}, {11, 11}, {10, 11}}});
  // The right edge at x = 11 leaves a cell of its own, which is expected as a trailing span of
  // coverage 0.
  EXPECT_EQ(Rasterize(whole), (std::vector<TRow>{{10, {{10, 1, 255}, {11, 1, 0}}}}));
  CPathStream half = Polygon({{{10.5, 10}, {11.5, 10}, {11.5, 11}, {10.5, 11}}});
  // Each column is half covered, 0.5 * 256 = 128, and equal neighbours merge into one span of
  // length 2.
  EXPECT_EQ(Rasterize(half), (std::vector<TRow>{{10, {{10, 2, 128}}}}));
  CPathStream twice = Polygon({{{10, 10}, {11, 10}, {11, 11}, {10, 11}}, {{10, 10}, {11, 10}, {11, 11}, {10, 11}}});
  // The winding number is 2 here, and the nonzero rule holds the coverage at 255.
  EXPECT_EQ(Rasterize(twice), (std::vector<TRow>{{10, {{10, 1, 255}, {11, 1, 0}}}}));
  // Under even-odd a winding of 2 is outside, so columns 10 and 11 both get 0 and merge.
  EXPECT_EQ(Rasterize(twice, true), (std::vector<TRow>{{10, {{10, 2, 0}}}}));
}

TEST(Rasterizer, CoverageRunsAndEdges) {
  CPathStream wide = Polygon({{{2, 0}, {8, 0}, {8, 2}, {2, 2}}});
  EXPECT_EQ(Rasterize(wide), (std::vector<TRow>{{0, {{2, 6, 255}, {8, 1, 0}}}, {1, {{2, 6, 255}, {8, 1, 0}}}}));
  // Left of column 0 the coverage still accumulates; right of the width nothing is painted.
  CPathStream left = Polygon({{{-50, 0}, {3.5, 0}, {3.5, 1}, {-50, 1}}});
  EXPECT_EQ(Rasterize(left), (std::vector<TRow>{{0, {{0, 3, 255}, {3, 1, 128}}}}));
  CPathStream right = Polygon({{{98, 0}, {500, 0}, {500, 1}, {98, 1}}});
  // Columns 98 and 99 are the last of the 100, so no span of coverage 0 follows them.
  EXPECT_EQ(Rasterize(right), (std::vector<TRow>{{0, {{98, 2, 255}}}}));
  CPathStream below = Polygon({{{1, -5}, {2, -5}, {2, -1}}});
  EXPECT_TRUE(Rasterize(below).empty());
  CPathStream above = Polygon({{{1, 100}, {2, 100}, {2, 101}}});
  EXPECT_TRUE(Rasterize(above).empty());
}

TEST(Rasterizer, ThresholdWithoutAntiAliasing) {
  // 64 of 256 is a quarter and stays unpainted; a little more is painted in full.
  CPathStream quarter = Polygon({{{5, 5}, {5.25, 5}, {5.25, 6}, {5, 6}}});
  // The row is still delivered, only without spans.
  EXPECT_EQ(Rasterize(quarter, false, false), (std::vector<TRow>{{5, {}}}));
  CPathStream more = Polygon({{{5, 5}, {5.27, 5}, {5.27, 6}, {5, 6}}});
  // 0.27 * 256 is about 69, just above the threshold, and is raised to 255.
  EXPECT_EQ(Rasterize(more, false, false), (std::vector<TRow>{{5, {{5, 1, 255}}}}));
}

TEST(Rasterizer, OnlyTheLastSubpathClosesItself) {
  CPathStream open;
  for (const auto& [x, y] : {std::pair{1.0, 1.0}, {1.0, 2.0}}) open.AddVertex({x, y, open.IsEmpty() ? Move : Line});
  // This move ends the first subpath without a closing edge.
  open.AddVertex({50, 50, Move});
  open.AddVertex({51, 50, Line});
  open.AddVertex({51, 51, Line});
  // The first subpath is a lone edge from row 1 to 2, whose cover nothing cancels.
  const std::vector<TRow> rows = Rasterize(open);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (TRow{1, {{1, 1, 255}}}));
}

TEST(Rasterizer, DiagonalCoverageSumsToArea) {
  // A triangle of area 50 square pixels: the coverage adds up to that within rounding.
  CPathStream triangle = Polygon({{{0.3, 0.7}, {10.3, 0.7}, {0.3, 10.7}}});
  double sum = 0;
  for (const TRow& row : Rasterize(triangle)) {
    // Coverage 255 stands for one whole pixel, so each span adds its length times its fraction.
    for (const TSpan& span : row.spans) sum += span.length * span.coverage / 255.0;
  }
  EXPECT_NEAR(sum, 50, 0.3);
}

constexpr int kGrid = 48;

// FreeType calls this for the spans of one row, with user being the vector set in params.user.
// Pixels without a span keep their 0, and the index relies on the clip box keeping x and y inside
// the grid.
void Store(int y, int count, const FT_Span* spans, void* user) {
  auto& pixels = *static_cast<std::vector<int>*>(user);
  for (int i = 0; i < count; ++i) {
    for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) pixels[y * kGrid + x] = spans[i].coverage;
  }
}

// FreeType's rasteriser is the judge: polygons on its 1/64 grid, so that both see the same geometry, must get the
// same coverage within the rounding of the two rasterisers.
TEST(Rasterizer, CoversWhatFreeTypeCovers) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  // A fixed seed gives the same sequence on each run, which the measured bounds below depend on.
  std::mt19937 random(7);
  // Coordinates are in 1/64 pixel and reach 4 pixels beyond the grid on every side, so that
  // clipping is compared too.
  std::uniform_int_distribution<int> coordinate(-4 * 64, (kGrid + 4) * 64);
  int largest = 0;
  long long total = 0;
  long long pixels = 0;
  for (int round = 0; round < 400; ++round) {
    const int contours = 1 + round % 3;
    std::vector<std::vector<FT_Vector>> polygons;
    for (int c = 0; c < contours; ++c) {
      polygons.emplace_back(3 + random() % 6);
      for (FT_Vector& point : polygons.back()) point = {coordinate(random), coordinate(random)};
    }
    for (const bool evenOdd : {false, true}) {
      CPathStream path;
      size_t points = 0;
      for (const auto& polygon : polygons) points += polygon.size();
      FT_Outline outline;
      ASSERT_EQ(FT_Outline_New(library, static_cast<FT_UInt>(points), contours, &outline), 0);
      size_t index = 0;
      for (int c = 0; c < contours; ++c) {
        for (size_t i = 0; i < polygons[c].size(); ++i, ++index) {
          outline.points[index] = polygons[c][i];
          outline.tags[index] = FT_CURVE_TAG_ON;
          // Dividing by 64 is exact in binary, so no rounding separates the two inputs. The last
          // point of each polygon carries the close flag.
          path.AddVertex(
              {polygons[c][i].x / 64.0, polygons[c][i].y / 64.0, i == 0 ? Move : Line, i + 1 == polygons[c].size()});
        }
        // FreeType wants the index of a contour's last point, while index is already one past it:
        // a first contour of 3 points stores 2.
        outline.contours[c] = static_cast<short>(index - 1);
      }
      if (evenOdd) outline.flags |= FT_OUTLINE_EVEN_ODD_FILL;
      std::vector<int> theirs(kGrid * kGrid);
      FT_Raster_Params params{};
      // The direct flag makes FreeType hand spans to the callback instead of filling a bitmap, and
      // the clip flag makes it use clip_box.
      params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
      params.gray_spans = Store;
      params.user = &theirs;
      params.clip_box = {0, 0, kGrid, kGrid};
      ASSERT_EQ(FT_Outline_Render(library, &outline, &params), 0);
      FT_Outline_Done(library, &outline);

      std::vector<int> ours(kGrid * kGrid);
      for (const TRow& row : Rasterize(path, evenOdd, true, kGrid, kGrid)) {
        for (const TSpan& span : row.spans) {
          // Both grids are indexed by the same y, so neither needs flipping.
          for (int x = span.x; x < span.x + span.length; ++x) ours[row.y * kGrid + x] = static_cast<int>(span.coverage);
        }
      }
      for (size_t i = 0; i < ours.size(); ++i) {
        const int difference = std::abs(ours[i] - theirs[i]);
        largest = std::max(largest, difference);
        total += difference;
        ++pixels;
      }
    }
  }
  FT_Done_FreeType(library);
  // FreeType rounds crossings down where this rasteriser rounds them to the nearest, and folds negative and even-odd
  // coverage one lower: of 1.84 million pixels, 7% differ by 1, 1% by 2 and 144 by 3.
  EXPECT_LE(largest, 3);
  // The shares above give a mean of about 0.07 * 1 + 0.01 * 2 = 0.09, over 400 * 2 * 48 * 48 =
  // 1,843,200 pixels.
  EXPECT_LT(static_cast<double>(total) / static_cast<double>(pixels), 0.1);
}

}  // namespace
}  // namespace REN
