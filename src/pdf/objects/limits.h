// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>

// The implementation limits of ISO 32000-1, Annex C, that PDF/A makes rules of (ISO 19005-1, 6.1.12; ISO 19005-2,
// 6.1.13). The reader and the validator report what exceeds them, and whatever writes for PDF/A keeps within them.
namespace PDF::Limits {

// Of reals in PDF 1.4, which PDF/A-1 follows; integers of every part keep within 32 bits.
inline constexpr double kMaxRealOfPart1 = 32767;
inline constexpr double kMaxReal = 3.403e38;
// Later parts also forbid a real closer to 0 than this, other than 0 itself.
inline constexpr double kMinRealMagnitude = 1.175e-38;

// Whether a real breaks the limits of the parts that follow PDF 1.7 (ISO 19005-2, 6.1.13).
constexpr bool IsRealBeyondLimits(double value) {
  const double magnitude = value < 0 ? -value : value;
  return magnitude > kMaxReal || (magnitude != 0 && magnitude < kMinRealMagnitude);
}

// How a number is written: with digits alone, or as a real.
enum class TNumberKind : bool { Real, Integer };
// The limits that a real keeps: those of PDF 1.4, which PDF/A-1 follows, or those of the later parts.
enum class TRealLimits : bool { OfLaterParts, OfPart1 };

// Whether a number breaks the limits: those of 32 bits for an integer, those of the part for a real.
constexpr bool IsNumberBeyondLimits(double value, TNumberKind kind, TRealLimits limits) {
  if (kind == TNumberKind::Integer) return value < INT32_MIN || value > INT32_MAX;
  if (limits == TRealLimits::OfPart1) return (value < 0 ? -value : value) > kMaxRealOfPart1;
  return IsRealBeyondLimits(value);
}

// In bytes. Up to PDF 1.5 a string may hold 65535; PDF/A-2 and PDF/A-3 allow 32767.
inline constexpr size_t kMaxStringLengthOfPart1 = 65535;
inline constexpr size_t kMaxStringLength = 32767;

// In bytes, once the # escapes are read. PDF 2.0 has no such limit.
inline constexpr size_t kMaxNameLength = 127;

// PDF/A-1 only.
inline constexpr int kMaxArrayLength = 8191;
inline constexpr int kMaxDictionaryEntries = 4095;

inline constexpr int kMaxIndirectObjects = 8'388'607;
// Of q operators in effect at once.
inline constexpr size_t kMaxSavedStates = 28;
// Of a DeviceN colour space: PDF 1.4, and PDF 1.5 to 1.7.
inline constexpr int kMaxColorantsOfPdf14 = 8;
inline constexpr int kMaxColorants = 32;

}  // namespace PDF::Limits
