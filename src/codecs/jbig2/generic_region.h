// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codecs/jbig2/arithmetic_coder.h"
#include "codecs/jbig2/bitmap.h"

// Bitmaps coded pixel by pixel (T.88, 6.2).
namespace JBIG2 {

struct COffset {
  int32_t x;
  int32_t y;
  bool operator==(const COffset&) const = default;
};

// The neighbours from which a pixel is predicted.
struct CGenericTemplate {
  // Template `number` (0 to 3) with its adaptive pixels at their nominal places.
  static CGenericTemplate Nominal(uint32_t number);
  // Template 0 with twelve adaptive pixels instead of four.
  static CGenericTemplate Extended();

  TContexts CreateContexts() const;

  uint32_t number = 0;
  std::vector<COffset> adaptivePixels;
};

struct CGenericOptions {
  bool typicalPrediction = false;  // A flag before each row says whether it repeats the one above.
  const CBitmap* skip = nullptr;   // Pixels that are not coded.
};

// Both fill `bitmap`, which must be white.
void DecodeGenericRegion(CBitmap& bitmap, const CGenericTemplate& neighbours, CArithmeticDecoder& decoder,
                         TContexts& contexts, CBudget& budget, const CGenericOptions& options = {});
// Returns the data that follows the coded bitmap.
std::span<const uint8_t> DecodeMmrRegion(CBitmap& bitmap, std::span<const uint8_t> data);

// Codes with the nominal template 0 and typical prediction.
std::vector<uint8_t> EncodeGenericRegion(const CBitmap& bitmap);

}  // namespace JBIG2
