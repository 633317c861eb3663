// SPDX-License-Identifier: Apache-2.0
#pragma once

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

}  // namespace PDF
