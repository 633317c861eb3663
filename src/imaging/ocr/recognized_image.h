// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "base/geometry/transform_matrix.h"

namespace PDF {

inline constexpr std::string_view kOCRComponent = "OCR Import";

// The image that the boxes of a result tree refer to, and where it lies.
struct CRecognizedImage {
  double width;  // Pixels.
  double height;
  double widthInPoints;  // At its own resolution.
  double heightInPoints;
  CTransformMatrix toPage;  // From its unit square.
  int pageNumber;
  int objectNumber;
};

}  // namespace PDF
