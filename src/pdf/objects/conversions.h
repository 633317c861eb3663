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
// ISO 32000-1, 7.9.5 and 8.3.4: a box is four numbers and a matrix six. Readers take an array with fewer elements, or
// with one that is no number, by its numbers and 0 for the rest: this is the array of `count` numbers that they read,
// or empty where the value is no array or holds `count` numbers or more and nothing else.
CObjectPtr CompleteNumberArray(const CObjectPtr& array, int count);
// The empty date unless the object is a string that holds a PDF date.
ZEB::CDate ReadDate(const CObjectPtr& string);
ZEB::CDate ReadDate(std::string_view text);

CObjectPtr MakeRectArray(const CRect& rect);
CObjectPtr MakeMatrixArray(const CTransformMatrix& matrix);
CObjectPtr MakeDateString(const ZEB::CDate& date);

}  // namespace PDF
