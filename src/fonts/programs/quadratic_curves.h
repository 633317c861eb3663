// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <vector>

#include "fonts/programs/glyph_outline.h"

namespace PDF {

struct QuadraticPoint : GlyphPoint {
  // A control point is followed by the end of its curve; any other point is reached by a straight line.
  bool isControl = false;
};

// Approximates a cubic curve by up to three quadratic ones. The start point is not repeated; the last point is the end.
std::vector<QuadraticPoint> ConvertCubicToQuadratic(const std::array<GlyphPoint, 4>& cubic);

}  // namespace PDF
