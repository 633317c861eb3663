// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace PDF {

enum class TDitheringAlgorithm {
  eThreshold = 0,
  eFloydSteinberg = 1,
  eHalftone = 2,  // An ordered dither of the averages of 4 by 4 pixels.
  eBayer = 3,
  // Two codes for one method: dark is black, light is white, and only what lies between gets clustered dots.
  eThreeLevel = 4,
  eThreeLevelAlternative = 5,
  eAtkinson = 6,
};

}  // namespace PDF
