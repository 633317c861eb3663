// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/charstring_generator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/trace.h"
#include "fonts/formats/cff/index.h"
#include "fonts/formats/cff/operators.h"

namespace CFF {
namespace {

namespace SmallInteger = PFB::SmallInteger;
using PFB::Truncate;

// Turns numbers and operators into bytes, in a form that the mode allows. Put sends the operands
// through PutOpnd and then writes the operator; all bytes end in PutByte, which keeps the size
// limit. A failure sets a flag that is never cleared, so a caller can write a whole program and
// ask HasFailed once at the end.
constexpr double kSmallestFraction = 1e-7;

// Halves go up, below zero too: 2.5 gives 3 and -2.5 gives -2.
double Round(double value) { return std::floor(value + 0.5); }

}  // namespace

void CCharStringGenerator::PutByte(uint8_t byte) {
  // Bytes past the limit are dropped, and the exchange keeps the error from being traced for each
  // of them.
  if (m_bytes.GetSize() < kMaxSize) {
    m_bytes.WriteUInt8(byte);
  } else if (!std::exchange(m_failed, true)) {
    ZEB::TraceError(kTraceComponent, "CharString2 overflow.");
  }
}

void CCharStringGenerator::Append(const CCharStringGenerator& other) {
  for (const uint8_t byte : other.GetBytes()) PutByte(byte);
  m_failed |= other.m_failed;
}

void CCharStringGenerator::PutOperator(uint16_t code) {
  // An escaped operator has a code above 255: the escape byte goes first, and the cast then leaves
  // the low byte.
  if (code > UINT8_MAX) PutByte(PFB::kEscapeByte);
  PutByte(static_cast<uint8_t>(code));
}

void CCharStringGenerator::PutNumber(uint8_t leadByte, int32_t value, int byteCount) {
  PutByte(leadByte);
  while (byteCount-- > 0) PutByte(static_cast<uint8_t>(value >> 8 * byteCount));
}

void CCharStringGenerator::PutOpnd(int32_t value) {
  // Widened first, because the magnitude of INT32_MIN does not fit 32 bits.
  const int64_t magnitude = std::abs(int64_t{value});
  if (magnitude <= SmallInteger::kMaxOneByte) {
    PutByte(static_cast<uint8_t>(value + SmallInteger::kOneByteBias));
  } else if (magnitude <= SmallInteger::kMaxTwoBytes) {
    // 1000 has an excess of 892, which is 3 * 256 + 124, so the bytes are 250 and 124. For -1000
    // only the lead byte differs, 254.
    const auto excess = static_cast<int32_t>(magnitude - SmallInteger::kMaxOneByte - 1);
    const int first = value > 0 ? SmallInteger::kFirstPositive : SmallInteger::kFirstNegative;
    PutNumber(static_cast<uint8_t>(first + excess / 256), excess, 1);
  } else if (m_mode == Mode::Type1) {
    // Tested before the short form, which Type 1 lacks. In Type 2 the same lead byte starts a
    // fixed-point number, so a larger integer has no form there.
    PutNumber(SmallInteger::kFourBytes, value, 4);
  } else if (std::in_range<int16_t>(value)) {
    PutNumber(kShortIntegerByte, value, 2);
  } else if (m_mode == Mode::Dict) {
    PutNumber(kLongIntegerByte, value, 4);
  } else {
    FailOperand();
  }
}

void CCharStringGenerator::PutOpnd(double value) {
  const bool isFractional = std::abs(value - Round(value)) >= kSmallestFraction;
  if (!isFractional) {
    PutOpnd(Truncate(Round(value)));
  } else if (m_mode == Mode::Type1) {
    PutQuotient(value);
  } else if (m_mode == Mode::Dict) {
    PutReal(value);
  } else if (value >= INT16_MIN && value <= INT16_MAX) {
    // 16.16 fixed point: 0.5 becomes 32768, the bytes 0 0 128 0 after the lead byte.
    PutNumber(SmallInteger::kFourBytes, Truncate(value * kFixedOne), 4);
  } else {
    FailOperand();
  }
}

// Type 1 has integers only, and they have to stay within 32000 (Adobe Type 1 Font Format, 6.2).
void CCharStringGenerator::PutQuotient(double value) {
  constexpr int32_t kLimit = 32000;

  // The largest divisor that keeps both numbers within the limit: 12.5 gives 2560 and is written
  // as 32000 2560 div.
  const int32_t divisor = std::min(Truncate(kLimit / std::abs(value)), kLimit);
  // Above 16000 the divisor would be 1 or 0, which cannot carry a fraction, so the value is
  // rounded.
  if (divisor < 2) return PutOpnd(Truncate(Round(value)));
  PutOpnd(Truncate(divisor * value));
  PutOpnd(divisor);
  Put({}, PFB::Type1Operator::Div);
}

void CCharStringGenerator::PutReal(double value) {
  const std::string text = ZEB::FormatDouble(value);
  std::vector<uint8_t> nibbles;
  for (const char c : text) {
    // Drops the zero before the point, so 0.25 starts with the point. After a minus the list is no
    // longer empty, and the zero stays.
    if (c == '0' && nibbles.empty()) continue;
    nibbles.push_back(c == '.' ? kPoint : c == '-' ? kMinus : c - '0');
  }
  // Adds one or two end nibbles, to close the number and fill the last byte: three nibbles become
  // four, and four become six.
  nibbles.resize(nibbles.size() / 2 * 2 + 2, kEndOfNumber);

  PutByte(kRealByte);
  for (size_t i = 0; i < nibbles.size(); i += 2) PutByte(static_cast<uint8_t>(nibbles[i] * 16 + nibbles[i + 1]));
}

void CCharStringGenerator::FailOperand() {
  ZEB::TraceError(kTraceComponent, "PutOpnd() failed.");
  m_failed = true;
}

void CCharStringGenerator::PutMove(Point delta) {
  if (delta.y == 0) return Put({delta.x}, Type2Operator::HMoveTo);
  if (delta.x == 0) return Put({delta.y}, Type2Operator::VMoveTo);
  Put({delta.x, delta.y}, Type2Operator::RMoveTo);
}

void CCharStringGenerator::PutLine(Point delta) {
  if (delta.y == 0) return Put({delta.x}, Type2Operator::HLineTo);
  if (delta.x == 0) return Put({delta.y}, Type2Operator::VLineTo);
  Put({delta.x, delta.y}, Type2Operator::RLineTo);
}

void CCharStringGenerator::PutCurve(Point delta1, Point delta2, Point delta3) {
  // The operands left out are the zero ones: (0,10) (5,5) (10,0) is written as 10 5 5 10.
  if (delta1.x == 0 && delta3.y == 0) return Put({delta1.y, delta2.x, delta2.y, delta3.x}, Type2Operator::VHCurveTo);
  if (delta1.y == 0 && delta3.x == 0) return Put({delta1.x, delta2.x, delta2.y, delta3.y}, Type2Operator::HVCurveTo);
  Put({delta1.x, delta1.y, delta2.x, delta2.y, delta3.x, delta3.y}, Type2Operator::RRCurveTo);
}

}  // namespace CFF
