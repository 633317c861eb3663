// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cmath>

#include "base/geometry/rect.h"
#include "pdf/objects/limits.h"

namespace PDF {

// ISO 19005-2, 6.1.13: a page box is at least 3 and at most 14,400 units wide and high. Boxes are cut a little
// shorter, so that rounding cannot take them past the limit again.
inline constexpr double kMinPageExtent = 3;
inline constexpr double kMaxPageExtent = 14400;
inline constexpr double kSafePageExtent = 14399.9;

// Whether the copy writes a page box as it stands. From PDF/A-2 on a box within the size limits keeps corners beyond
// the 32-bit integers as the reals they are, which ISO 19005-2, 6.1.13 allows up to +-3.403e38, where holding them to
// the integers would cut what the page shows; PDF/A-1 holds them to the integers.
// A MediaBox cut around its CropBox has sides of the safe length up to the rounding of corners far from 0.
inline bool IsPageBoxKeptAsItStands(bool isPdfA1, const CRect& box) {
  constexpr double kRounding = 1e-6;
  const auto isReal = [](double value) { return std::abs(value) <= Limits::kMaxReal; };
  const auto fits = [](double extent) { return extent >= kMinPageExtent && extent <= kSafePageExtent + kRounding; };
  return !isPdfA1 && isReal(box.x1) && isReal(box.y1) && isReal(box.x2) && isReal(box.y2) && fits(box.GetWidth()) &&
         fits(box.GetHeight());
}

}  // namespace PDF
