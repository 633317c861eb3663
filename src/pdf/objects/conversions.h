// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "base/date.h"
#include "base/geometry/rect.h"
#include "base/geometry/transform_matrix.h"
#include "pdf/objects/object_ptr.h"

// Rectangles, matrices and dates as PDF objects.
namespace PDF {

// Missing elements count as 0; the result is normalised.
CRect ReadRect(const CObjectPtr& array);
// The identity unless the array has exactly six elements.
CTransformMatrix ReadMatrix(const CObjectPtr& array);
// The empty date unless the object is a string that holds a PDF date.
ZEB::CDate ReadDate(const CObjectPtr& string);
ZEB::CDate ReadDate(std::string_view text);

CObjectPtr MakeRectArray(const CRect& rect);
CObjectPtr MakeMatrixArray(const CTransformMatrix& matrix);
CObjectPtr MakeDateString(const ZEB::CDate& date);

}  // namespace PDF
