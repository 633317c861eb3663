// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cmath>

#include "pdf/objects/limits.h"

namespace ZEB {
class IErrorContext;
}

namespace PDF {

// The range of numbers in content: that of ISO 19005-1, 6.1.12, or that of a 32-bit integer.
enum class TNumberLimits : bool { General, PdfA1 };

inline constexpr double kPdfA1NumberLimit = 32767;
inline constexpr double kLargestNumber = 2147483647;
inline constexpr double kSmallestNumber = -2147483648.0;

constexpr bool IsWithinLimits(double value, TNumberLimits limits) {
  constexpr double kTolerated = 32767.00000001;
  if (limits == TNumberLimits::PdfA1) return !(value > kTolerated || value < -kTolerated);
  return !(value > kLargestNumber || value < kSmallestNumber);
}

constexpr double ClampToLimits(double value, TNumberLimits limits) {
  if (IsWithinLimits(value, limits)) return value;
  if (limits == TNumberLimits::PdfA1) return value > 0 ? kPdfA1NumberLimit : -kPdfA1NumberLimit;
  return value > 0 ? kLargestNumber : kSmallestNumber;
}

// Warns of a number beyond the limits, if the context takes warnings.
void ReportNumberLimit(ZEB::IErrorContext* context, TNumberLimits limits);

inline double ClampToLimits(double value, TNumberLimits limits, ZEB::IErrorContext* context) {
  if (!IsWithinLimits(value, limits)) [[unlikely]] {
    ReportNumberLimit(context, limits);
  }
  return ClampToLimits(value, limits);
}

// The number that the target holds in place of `value`, for what is written. ISO 19005-1, 6.1.12, limits reals to
// 32,767 and integers to 2^31-1, as PDF 1.4, Annex C, does: at PDF/A-1 a number beyond the reals is written as the
// nearest integer, which moves it by at most half a unit, where the limit would lose what it draws. Half a unit
// shows where the space is scaled up, so a number that moves is reported as one beyond the limit; an integer stays.
// Beyond the integers a number is clipped, with a warning.
inline double FitToLimits(double value, TNumberLimits limits, ZEB::IErrorContext* context) {
  if (IsWithinLimits(value, limits)) [[likely]] {
    return value;
  }
  if (!IsWithinLimits(value, TNumberLimits::General)) return ClampToLimits(value, TNumberLimits::General, context);
  const double nearest = std::round(value);
  if (nearest != value) ReportNumberLimit(context, limits);
  return nearest;
}

// The number that the target holds in place of the operand `value` of a content operator. ISO 19005-2, 6.1.13, bounds
// reals only by +-3.403e38, and readers take every operand as the real it reads: from PDF/A-2 on, an operand beyond
// the integers keeps its value, written as a real, where clipping it would turn a line or move a box's edge.
inline double FitOperandToLimits(double value, TNumberLimits limits, ZEB::IErrorContext* context) {
  if (limits == TNumberLimits::General && std::isfinite(value) && !Limits::IsRealBeyondLimits(value)) return value;
  return FitToLimits(value, limits, context);
}

// Whether the copy of a number of a dictionary or an array changes its value. From PDF/A-2 on a number beyond the
// integers is written as the real it is, which ISO 19005-2, 6.1.13, allows up to +-3.403e38, where clipping it would
// move a box's edge or change a matrix; PDF/A-1 holds it to the integers.
inline bool IsCutInCopy(double value, TNumberLimits limits) {
  if (limits == TNumberLimits::General) return !(std::abs(value) <= Limits::kMaxReal);
  return !IsWithinLimits(value, TNumberLimits::General);
}

}  // namespace PDF
