// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace PFB {

// The byte that introduces the operators of two bytes, in charstrings of both types and in CFF DICTs.
inline constexpr uint8_t kEscapeByte = 12;

constexpr uint16_t Escaped(uint8_t secondByte) { return kEscapeByte << 8 | secondByte; }

// Adobe Type 1 Font Format, 6.4.
enum class Type1Operator : uint16_t {
  HStem = 1,
  VStem = 3,
  VMoveTo = 4,
  RLineTo = 5,
  HLineTo = 6,
  VLineTo = 7,
  RRCurveTo = 8,
  ClosePath = 9,
  CallSubr = 10,
  Return = 11,
  Hsbw = 13,
  EndChar = 14,
  MoveTo = 15,  // Absolute; found in early fonts only.
  RMoveTo = 21,
  HMoveTo = 22,
  VHCurveTo = 30,
  HVCurveTo = 31,
  DotSection = Escaped(0),
  VStem3 = Escaped(1),
  HStem3 = Escaped(2),
  Seac = Escaped(6),
  Sbw = Escaped(7),
  Div = Escaped(12),
  CallOtherSubr = Escaped(16),
  Pop = Escaped(17),
  SetCurrentPoint = Escaped(33),
};

// The encodings of small integers, which are the same in charstrings of both types and in CFF DICTs.
namespace SmallInteger {
inline constexpr int kFirstOneByte = 32;
inline constexpr int kFirstPositive = 247;
inline constexpr int kFirstNegative = 251;
// The lead byte of a four-byte number, whose meaning depends on the format.
inline constexpr int kFourBytes = 255;

inline constexpr int kOneByteBias = 139;
inline constexpr int kMaxOneByte = 107;
inline constexpr int kMaxTwoBytes = 1131;

constexpr int DecodeTwoBytes(int first, int second) {
  const bool negative = first >= kFirstNegative;
  const int magnitude = (first - (negative ? kFirstNegative : kFirstPositive)) * 256 + second + kMaxOneByte + 1;
  return negative ? -magnitude : magnitude;
}
}  // namespace SmallInteger

// Subroutines may call each other without end, or each the next one twice. A glyph that exceeds a limit fails.
inline constexpr int kMaxSubrDepth = 16;
inline constexpr int kMaxStepsPerGlyph = 1 << 17;

}  // namespace PFB
