// SPDX-License-Identifier: Apache-2.0
#include "codecs/jbig2/generic_region.h"

#include <algorithm>
#include <utility>

#include "codecs/fax/mmr.h"

namespace JBIG2 {
namespace {

// With its adaptive pixels at their nominal places a template is three runs of pixels (T.88, Figures 3 to 6). The
// context is these runs in reading order.
struct CShape {
  // Covers `length` columns ending at offset `last`: {7, 3} spans the offsets -3 to 3.
  struct CRun {
    int length;
    int last;  // COffset of its rightmost pixel.
  };
  CRun twoAbove;
  CRun above;
  int before;
  // The row flag of typical prediction is coded in this context, which it shares with the pixels
  // whose neighbours give the same number.
  uint32_t typicalContext;

  constexpr int CountPixels() const { return twoAbove.length + above.length + before; }

  // Bit 0 is the pixel just left of the current one. The count goes on leftwards, then from right
  // to left through the row above and the row above that. In template 0, (3, -1) is bit 4 + 3 - 3
  // = 4 and (-2, -2) is bit 4 + 7 + 2 + 2 = 15. The pixel has to lie in one of the runs.
  constexpr int BitOf(COffset pixel) const {
    if (pixel.y == 0) return -1 - pixel.x;
    if (pixel.y == -1) return before + above.last - pixel.x;
    return before + above.length + twoAbove.last - pixel.x;
  }
};

constexpr CShape kShapes[] = {
    {{5, 2}, {7, 3}, 4, 0x9B25},
    {{4, 2}, {6, 3}, 3, 0x0795},
    {{3, 1}, {5, 2}, 2, 0x00E5},
    {{0, 0}, {6, 2}, 4, 0x0195},
};

// Calls `code(x, context)` for each pixel of a row; it answers the value of the pixel.
template <uint32_t kNumber, class Coder>
[[gnu::always_inline]] inline void ScanRow(const CBitmap& bitmap, int32_t y, Coder code) {
  constexpr CShape kShape = kShapes[kNumber];
  // Rows above the bitmap are empty spans, so they read as white, as do the bytes past the end of
  // a row.
  const auto byteAt = [](std::span<const uint8_t> row, size_t index) { return index < row.size() ? row[index] : 0u; };
  const auto runOf = [](uint32_t window, CShape::CRun run) {
    // Column offset d is in bit 15 - d, so this shift brings the run's rightmost pixel to bit 0.
    // {7, 3} takes bits 12 to 18.
    return window >> (15 - run.last) & ((1u << run.length) - 1);
  };
  const auto twoAbove = y >= 2 ? bitmap.GetRow(y - 2) : std::span<const uint8_t>();
  const auto above = y >= 1 ? bitmap.GetRow(y - 1) : std::span<const uint8_t>();
  const int32_t width = bitmap.GetWidth();

  // The windows slide along the two rows, with the current column in bit 15.
  uint32_t twoAboveWindow = byteAt(twoAbove, 0) << 8;
  uint32_t aboveWindow = byteAt(above, 0) << 8;
  uint32_t before = 0;
  for (int32_t x = 0; x < width;) {
    // Eight shifts have emptied the low byte by now, which makes room for the next eight columns.
    // The runs reach into them before the current byte is done.
    twoAboveWindow |= byteAt(twoAbove, x / 8 + 1);
    aboveWindow |= byteAt(above, x / 8 + 1);
    for (const int32_t end = std::min(x + 8, width); x < end; ++x) {
      const uint32_t rows =
          runOf(twoAboveWindow, kShape.twoAbove) << kShape.above.length | runOf(aboveWindow, kShape.above);
      // Row y itself is not read here: its pixels come back from `code`, and the mask keeps as
      // many as the template looks at.
      before = (before << 1 | code(x, rows << kShape.before | before)) & ((1u << kShape.before) - 1);
      twoAboveWindow <<= 1;
      aboveWindow <<= 1;
    }
  }
}

struct CMovedPixel {
  int bit;
  COffset place;
};

// Pixels at their nominal places are left out, because ScanRow already puts them into the context;
// an empty result lets DecodeRows take its short path.
std::vector<CMovedPixel> FindMovedPixels(const CGenericTemplate& neighbours) {
  CGenericTemplate nominal = CGenericTemplate::Nominal(neighbours.number);
  if (neighbours.adaptivePixels.size() > nominal.adaptivePixels.size()) nominal = CGenericTemplate::Extended();

  std::vector<CMovedPixel> moved;
  for (size_t i = 0; i < neighbours.adaptivePixels.size(); ++i) {
    if (neighbours.adaptivePixels[i] == nominal.adaptivePixels[i]) continue;
    // The bit stays that of the nominal place. A pattern dictionary with template 0 and patterns 8
    // wide gives bit 4 and the place (-8, 0).
    moved.push_back({kShapes[neighbours.number].BitOf(nominal.adaptivePixels[i]), neighbours.adaptivePixels[i]});
  }
  return moved;
}

template <uint32_t kNumber>
void DecodeRows(CBitmap& bitmap, std::span<const CMovedPixel> moved, CArithmeticDecoder& sharedDecoder,
                std::span<TContext> contexts, const CGenericOptions& options) {
  CArithmeticDecoder decoder = sharedDecoder;  // A local copy stays in registers.
  bool repeats = false;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const std::span<uint8_t> row = bitmap.GetRow(y);
    const auto decodePixel = [&](int32_t x, uint32_t context) __attribute__((always_inline)) {
      const uint32_t pixel = decoder.Decode(contexts[context]);
      // Only black is written, which is why the bitmap must start white. It is written at once
      // since a moved pixel may lie in this same row.
      if (pixel) row[x >> 3] |= 0x80 >> (x & 7);
      return pixel;
    };

    // The flag tells of a change, not of the state: the flags 0, 1, 0, 1 mean coded, repeated,
    // repeated, coded.
    if (options.typicalPrediction) repeats ^= decoder.Decode(contexts[kShapes[kNumber].typicalContext]) != 0;
    if (repeats) {
      // Row 0 repeats an imagined white row, which it already equals.
      if (y > 0) std::ranges::copy(bitmap.GetRow(y - 1), row.begin());
    } else if (moved.empty() && !options.skip) {
      ScanRow<kNumber>(bitmap, y, decodePixel);
    } else {
      ScanRow<kNumber>(bitmap, y, [&](int32_t x, uint32_t context) {
        // A skipped pixel takes nothing from the coded data and counts as white in the contexts of
        // the pixels after it.
        if (options.skip && options.skip->GetPixel(x, y)) return 0u;
        for (const auto& [bit, place] : moved) {
          context = (context & ~(1u << bit)) | bitmap.GetPixel(x + place.x, y + place.y) << bit;
        }
        return decodePixel(x, context);
      });
    }
  }
  // The caller may go on in the same data, as the bit planes of a halftone do.
  sharedDecoder = decoder;
}

bool RepeatsRowAbove(const CBitmap& bitmap, int32_t y) {
  if (y > 0) return std::ranges::equal(bitmap.GetRow(y), bitmap.GetRow(y - 1));
  return std::ranges::all_of(bitmap.GetRow(0), [](uint8_t pixels) { return pixels == 0; });
}

}  // namespace

CGenericTemplate CGenericTemplate::Nominal(uint32_t number) {
  if (number == 0) return {0, {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}};
  return {number, {{kShapes[number].above.last, -1}}};
}

// All twelve places lie within the runs of template 0, so BitOf has a bit for each.
CGenericTemplate CGenericTemplate::Extended() {
  return {
      0,
      {{-2, 0}, {0, -2}, {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {-3, 0}, {-4, 0}, {2, -2}, {3, -1}, {-2, -2}, {-3, -1}}};
}

// One context for each combination of neighbours: 65536 for template 0, 8192 for 1, and 1024 for 2
// and 3.
TContexts CGenericTemplate::CreateContexts() const { return TContexts(size_t{1} << kShapes[number].CountPixels()); }

void DecodeGenericRegion(CBitmap& bitmap, const CGenericTemplate& neighbours, CArithmeticDecoder& decoder,
                         TContexts& contexts, CBudget& budget, const CGenericOptions& options) {
  // The template number indexes this array and kShapes without a check, so it must be 0 to 3.
  constexpr std::array kDecoders = {DecodeRows<0>, DecodeRows<1>, DecodeRows<2>, DecodeRows<3>};
  const std::vector<CMovedPixel> moved = FindMovedPixels(neighbours);
  // Moved and skipped pixels are looked at one by one, each at about the cost of a decoded pixel.
  budget.SpendPixels(bitmap.GetBytes().size() * 8 * (moved.size() + (options.skip ? 1 : 0)));
  kDecoders[neighbours.number](bitmap, moved, decoder, contexts, options);
}

std::span<const uint8_t> DecodeMmrRegion(CBitmap& bitmap, std::span<const uint8_t> data) {
  if (bitmap.GetBytes().empty()) return data;
  const auto used = FAX::DecodeMmr(
      data, {static_cast<uint32_t>(bitmap.GetWidth()), static_cast<uint32_t>(bitmap.GetHeight()), bitmap.GetRowSize()},
      bitmap.GetBytes());
  Require(used.has_value(), "MMR data is damaged");
  // `subspan` needs an offset within the data, so the count is capped at its size.
  return data.subspan(std::min(*used, data.size()));
}

std::vector<uint8_t> EncodeGenericRegion(const CBitmap& bitmap) {
  CArithmeticEncoder encoder;
  TContexts contexts = CGenericTemplate::Nominal(0).CreateContexts();
  bool repeated = false;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const bool repeats = RepeatsRowAbove(bitmap, y);
    // The inverse of the toggle in DecodeRows: a 1 is coded when this row and the one before
    // differ in whether they repeat. `repeated` is updated in the same step, before a repeated row
    // is left.
    encoder.Encode(contexts[kShapes[0].typicalContext], repeats != std::exchange(repeated, repeats));
    if (repeats) continue;
    ScanRow<0>(bitmap, y, [&, row = bitmap.GetRow(y)](int32_t x, uint32_t context) {
      const uint32_t pixel = row[x >> 3] >> (7 - (x & 7)) & 1;
      encoder.Encode(contexts[context], pixel);
      return pixel;
    });
  }
  return std::move(encoder).Finish();
}

}  // namespace JBIG2
