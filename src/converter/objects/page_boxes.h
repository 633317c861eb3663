// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "pdf/objects/limits.h"

namespace PDF {

// ISO 19005-2, 6.1.13: a page box is at least 3 and at most 14,400 units wide and high. Boxes are cut a little
// shorter, so that rounding cannot take them past the limit again.
inline constexpr double kMinPageExtent = 3;
inline constexpr double kMaxPageExtent = 14400;
inline constexpr double kSafePageExtent = 14399.9;

// The numbers that a corner of a page box may take.
struct CCornerRange {
  double min;
  double max;

  constexpr double Clamp(double value) const { return std::clamp(value, min, max); }
  constexpr bool Holds(double value) const { return value >= min && value <= max; }
};

// PDF/A-1 holds a corner to the 32-bit integers (ISO 19005-1, 6.1.12: a real beyond 32,767 is written as an integer).
// Later parts allow reals up to +-3.403e38 (ISO 19005-2, 6.1.13), so a corner beyond the integers keeps its value
// there, where holding it to them would cut what the page shows.
constexpr CCornerRange GetPageBoxCorners(bool isPdfA1) {
  if (isPdfA1) return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  return {-Limits::kMaxReal, Limits::kMaxReal};
}

}  // namespace PDF
