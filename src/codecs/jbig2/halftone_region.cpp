// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/halftone_region.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "codecs/jbig2/field_decoder.h"
#include "codecs/jbig2/segment.h"

namespace JBIG2 {
namespace {

// Decodes bitmaps that follow each other in the same data.
class CPlaneDecoder {
 public:
  // Without a template the data is MMR.
  CPlaneDecoder(std::span<const uint8_t> data, std::optional<CGenericTemplate> neighbours, CBudget& budget)
      : m_data(data), m_neighbours(std::move(neighbours)), m_decoder(data), m_budget(budget) {
    // MMR has no contexts, so they stay empty without a template.
    if (m_neighbours) m_contexts = m_neighbours->CreateContexts();
  }

  void Decode(CBitmap& plane, const CBitmap* skip = nullptr) {
    if (m_neighbours) {
      // The decoder and the contexts are kept between calls: a later plane goes on in the same
      // arithmetic-coded data, with the statistics learnt so far.
      DecodeGenericRegion(plane, *m_neighbours, m_decoder, m_contexts, m_budget, {.skip = skip});
    } else {
      // What is left after one plane is where the next one starts.
      m_data = DecodeMmrRegion(plane, m_data);
    }
  }

 private:
  std::span<const uint8_t> m_data;
  std::optional<CGenericTemplate> m_neighbours;
  CArithmeticDecoder m_decoder;
  TContexts m_contexts;
  CBudget& m_budget;
};

std::optional<CGenericTemplate> ReadCoding(CFlagReader& flags) {
  const bool usesMmr = flags.Next();
  // Read even for MMR, so that the caller's next flag comes from the right place.
  const uint32_t number = flags.Next(2);
  if (usesMmr) return std::nullopt;
  return CGenericTemplate::Nominal(number);
}

struct CGrid {
  // Calls `visit(column, row, x, y)` with the place of each cell in the region.
  template <class Visitor>
  void ForEachCell(Visitor visit) const {
    for (uint32_t row = 0; row < rows; ++row) {
      for (uint32_t column = 0; column < columns; ++column) {
        // Rows and columns are perpendicular, so one pair of steps serves both. With x = y = 0,
        // stepX = 1024 and stepY = 256, column 1 of row 2 is at (1536 >> 8, 1792 >> 8) = (6, 7).
        // The shift rounds down for negative places too: -128 becomes -1.
        visit(column, row, (x + row * stepY + column * stepX) >> 8, (y + row * stepX - column * stepY) >> 8);
      }
    }
  }

  uint32_t columns;
  uint32_t rows;
  int64_t x, y, stepX, stepY;  // In 256ths of a pixel.
};

// T.88, 6.6.5.1.
CBitmap FindCellsOutside(const CBitmap& region, const CGrid& grid, const CBitmap& pattern, CBudget& budget) {
  CBitmap outside = CBitmap::Create(grid.columns, grid.rows, budget);
  grid.ForEachCell([&](int32_t column, int32_t row, int64_t x, int64_t y) {
    // A cell is outside if its pattern would not touch the region: 8 pixels wide, it is outside at
    // x = -8 but shows one column at x = -7.
    if (x + pattern.GetWidth() <= 0 || x >= region.GetWidth() || y + pattern.GetHeight() <= 0 ||
        y >= region.GetHeight()) {
      outside.SetPixel(column, row);
    }
  });
  return outside;
}

// T.88, Annex C: the bit planes of the cells' values in Gray code, the highest first.
std::vector<CBitmap> DecodePlanes(CPlaneDecoder decoder, uint32_t count, const CGrid& grid, const CBitmap* skip,
                                  CBudget& budget) {
  std::vector<CBitmap> planes;
  for (uint32_t i = 0; i < count; ++i) {
    decoder.Decode(planes.emplace_back(CBitmap::Create(grid.columns, grid.rows, budget)), skip);
    // Each plane is coded as its difference from the one above it. That one has already been
    // turned into plain binary, so a single Xor is enough: the Gray code 110 becomes 1, 1 ^ 1 = 0,
    // 0 ^ 0 = 0, which is 4. It has to follow the decoding, which needs a white bitmap.
    if (i > 0) planes[i].Draw(planes[i - 1], 0, 0, TCombination::Xor);
  }
  return planes;
}

}  // namespace

TBitmapList DecodePatternDictionary(CSegmentInput& input) {
  CFlagReader flags(input.header.ReadUInt8());
  std::optional<CGenericTemplate> neighbours = ReadCoding(flags);
  const int32_t width = input.header.ReadUInt8();
  const int32_t height = input.header.ReadUInt8();
  // The header holds the count less one. In 64 bits the largest value does not wrap to 0, and
  // there is at least one pattern.
  const int64_t count = int64_t{input.header.ReadUInt32()} + 1;
  // The patterns lie side by side in one bitmap, so this adaptive pixel looks at the same spot in
  // the pattern to the left.
  if (neighbours) neighbours->adaptivePixels[0] = {-width, 0};

  CBitmap collective = CBitmap::Create(count * width, height, input.budget);
  CPlaneDecoder(input.GetCodedData(), neighbours, input.budget).Decode(collective);
  TBitmapList patterns;
  for (int64_t i = 0; i < count; ++i) {
    patterns.push_back(std::make_shared<CBitmap>(collective.Extract(i * width, 0, width, height, input.budget)));
  }
  return patterns;
}

void DecodeHalftoneSegment(CBitmap& bitmap, CSegmentInput& input) {
  constexpr uint64_t kPixelsPerCell = 8;
  ZEB::CByteReader& header = input.header;
  CFlagReader flags(header.ReadUInt8());
  const std::optional<CGenericTemplate> neighbours = ReadCoding(flags);
  const bool skipsCellsOutside = flags.Next();
  const TCombination combination = ToCombination(flags.Next(3));
  if (flags.Next()) bitmap.FillBlack();
  // Braces evaluate their items from left to right, so the fields are read in the order of the
  // header. Parentheses would not promise that.
  const CGrid grid{header.ReadUInt32(), header.ReadUInt32(), header.ReadInt32(),
                   header.ReadInt32(),  header.ReadUInt16(), header.ReadUInt16()};

  Require(input.referred.patterns, "A halftone region has no patterns");
  Require(CBitmap::IsAcceptableSize(grid.columns, grid.rows), "A halftone grid has an impossible size");
  // The extra column makes rows cost something even when the grid has no columns, because
  // ForEachCell still runs through them.
  input.budget.SpendPixels((grid.columns + 1) * kPixelsPerCell * grid.rows);
  const TBitmapList& patterns = *input.referred.patterns;

  std::optional<CBitmap> skip;
  // The first pattern can stand for all, since a dictionary cuts its patterns to one size.
  if (skipsCellsOutside) skip = FindCellsOutside(bitmap, grid, *patterns.front(), input.budget);
  const std::vector<CBitmap> planes =
      DecodePlanes({input.GetCodedData(), neighbours, input.budget}, CountIndexBits(patterns.size()), grid,
                   skip ? &*skip : nullptr, input.budget);
  grid.ForEachCell([&](int32_t column, int32_t row, int64_t x, int64_t y) {
    size_t value = 0;
    // The planes come highest first, so each moves the earlier bits up by one. A skipped cell is 0
    // in each plane and gets pattern 0, which falls outside the region.
    for (const CBitmap& plane : planes) value = value << 1 | plane.GetPixel(column, row);
    // The planes can spell more values than there are patterns: with 5 patterns and 3 planes, a
    // value of 7 draws the last one, 4.
    bitmap.Draw(*patterns[std::min(value, patterns.size() - 1)], x, y, combination, input.budget);
  });
}

}  // namespace JBIG2
