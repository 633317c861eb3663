// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "codecs/jbig2/arithmetic_coder.h"
#include "codecs/jbig2/bitmap.h"
#include "codecs/jbig2/generic_region.h"

// Bitmaps coded as corrections of a similar one (T.88, 6.3).
namespace JBIG2 {

struct CRefinementTemplate {
  static TContexts CreateContexts();

  uint32_t number = 0;
  // Template 0 has one adaptive pixel in each bitmap.
  COffset adaptivePixel{-1, -1};
  COffset adaptiveReferencePixel{-1, -1};
  bool typicalPrediction = false;  // In flagged rows, pixels within a uniform part of the reference are not coded.
};

// The similar bitmap, and where its top left corner lies in the one to decode.
struct CReference {
  const CBitmap& bitmap;
  int64_t x = 0;
  int64_t y = 0;
};

// Fills `bitmap`, which must be white.
void DecodeRefinementRegion(CBitmap& bitmap, const CReference& reference, const CRefinementTemplate& neighbours,
                            CArithmeticDecoder& decoder, TContexts& contexts);

}  // namespace JBIG2
