// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/charstring_parser.h"

#include <algorithm>
#include <cmath>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "fonts/formats/cff/operators.h"
#include "fonts/formats/type1/font_values.h"

namespace CFF {
namespace {

namespace SmallInteger = PFB::SmallInteger;

// Technical Note 5176, 4: in a DICT the bytes after the last operator up to 27, and 31, are reserved, neither operand
// nor known operator. Readers pass over them as operators they do not know, and draw the font.
constexpr uint8_t kLastReservedDictByte = 27;
constexpr uint8_t kReservedDictByte = 31;

// Leaves 28 to 30 and everything from 32 up to ReadOperand.
bool IsDictOperator(uint8_t byte) { return byte <= kLastReservedDictByte || byte == kReservedDictByte; }

// Puts a DICT real together, nibble by nibble.
class CRealBuilder {
 public:
  // False at the end of the number.
  bool Add(uint8_t nibble) {
    if (nibble <= 9) AddDigit(nibble);
    if (nibble == kPoint) m_inFraction = true;
    if (nibble == kExponent) m_exponentSign = 1;
    if (nibble == kNegativeExponent) m_exponentSign = -1;
    if (nibble == kMinus) m_negative = true;
    return nibble != kEndOfNumber;
  }

  // No power of ten is left to apply. That holds for 125 and also for 12.5E1, where the decimal
  // and the exponent cancel out.
  bool IsWhole() const { return GetScale() == 0; }

  // -2.25 arrives as mantissa 225 and scale -2, and becomes -225 / 100. Dividing by the power
  // rounds less than multiplying by 0.01, which is itself inexact.
  double GetValue() const {
    const double mantissa = m_negative ? -static_cast<double>(m_mantissa) : static_cast<double>(m_mantissa);
    const double power = std::pow(10.0, std::min(std::abs(GetScale()), kMaxExponent));
    return GetScale() < 0 ? mantissa / power : mantissa * power;
  }

 private:
  // A mantissa below this has room for one more digit: the result is at most 9223372036854775809,
  // which fits 64 unsigned bits.
  static constexpr uint64_t kMantissaLimit = INT64_MAX / 10 + 1;
  // Even the largest mantissa, about 9.2e18, times 1e280 stays within the range of a double, so
  // GetValue does not overflow to infinity.
  static constexpr int kMaxExponent = 280;

  void AddDigit(uint8_t digit) {
    if (m_exponentSign != 0) {
      m_exponent = std::min(m_exponent * 10 + digit, kMaxExponent);
    } else if (m_mantissa < kMantissaLimit) {
      m_mantissa = m_mantissa * 10 + digit;
      if (m_inFraction) --m_scale;
    } else if (!m_inFraction) {
      // A digit of the whole part that no longer fits still counts as a factor of ten; one of the
      // fraction is dropped.
      ++m_scale;
    }
  }

  int GetScale() const { return m_scale + m_exponentSign * m_exponent; }

  uint64_t m_mantissa = 0;
  int m_scale = 0;
  int m_exponent = 0;
  int m_exponentSign = 0;
  bool m_inFraction = false;
  bool m_negative = false;
};

}  // namespace

// Run loops over Step, which stacks an operand or, through Take, calls DoOperator; that may call
// Run again for a subroutine. The stack and the step budget are reset here and not in Run, because
// nested runs share them. A run ended by Stop counts as a success.
bool CCharStringParser::Start(const CData& data) {
  m_depth = 0;
  m_stepsLeft = PFB::kMaxStepsPerGlyph;
  m_stopped = false;
  m_error = ParseError::None;
  Run(data);
  return m_error == ParseError::None;
}

// Most bytes of a charstring are numbers of one or two bytes, which take the shortest way onto the stack.
inline void CCharStringParser::Step() {
  // Each number and each operator costs a step, in nested runs too, so subroutines that call each
  // other cannot multiply the work without end.
  if (--m_stepsLeft < 0) return FailWithTooManySteps();
  const uint8_t byte = m_input.ReadUInt8();
  if (m_syntax == Syntax::CharString && byte >= SmallInteger::kFirstOneByte && byte < SmallInteger::kFourBytes &&
      m_depth < kMaxOperands) {
    if (byte < SmallInteger::kFirstPositive) return PushWhole(byte - SmallInteger::kOneByteBias);
    // A missing second byte, like a full stack above, falls through to Take, which reports the
    // error.
    if (!m_input.IsAtEnd()) return PushWhole(SmallInteger::DecodeTwoBytes(byte, m_input.ReadUInt8()));
  }
  Take(byte);
}

void CCharStringParser::Run(const CData& data) {
  // Swaps in a reader for this call only; the caller's is back afterwards, so its run goes on
  // behind the operator that called. Return empties just the innermost reader, while m_stopped
  // ends the loops of all levels.
  const ZEB::CScopedValue caller(m_input, ZEB::CByteReader(data.GetBytes()));
  while (!m_input.IsAtEnd() && !m_stopped) Step();
}

void CCharStringParser::Take(uint8_t byte) {
  const bool isOperator =
      m_syntax == Syntax::Dict ? IsDictOperator(byte) : byte < SmallInteger::kFirstOneByte && byte != kShortIntegerByte;
  if (isOperator) {
    const uint16_t code = byte == PFB::kEscapeByte ? Escaped(GetByte()) : byte;
    // When the byte after the escape is missing, GetByte has stopped the run, and there is no code
    // to act on.
    if (!m_stopped) DoOperator(code);
    return;
  }

  // Read before the stack is checked, so data that ends within the number is reported as such:
  // Fail keeps the first error.
  const Operand operand = ReadOperand(byte);
  if (m_depth == kMaxOperands) {
    ZEB::TraceError(kTraceComponent, "Stack overflow");
    return Fail(ParseError::StackOverflow);
  }
  m_stack[m_depth++] = operand;
}

void CCharStringParser::FailWithTooManySteps() {
  ZEB::TraceError(kTraceComponent, "Too many charstring operators");
  Fail(ParseError::LimitExceeded);
}

// Most operands of a charstring are numbers of one or two bytes, which are taken first.
CCharStringParser::Operand CCharStringParser::ReadOperand(uint8_t first) {
  const auto whole = [](int32_t value) { return Operand{value, static_cast<double>(value)}; };

  // Byte 139 is 0, 32 is -107 and 246 is 107.
  if (first >= SmallInteger::kFirstOneByte && first < SmallInteger::kFirstPositive) {
    return whole(first - SmallInteger::kOneByteBias);
  }
  if (first >= SmallInteger::kFirstPositive && first < SmallInteger::kFourBytes) {
    return whole(SmallInteger::DecodeTwoBytes(first, GetByte()));
  }
  if (first == SmallInteger::kFourBytes) {
    // Reserved in a DICT (Technical Note 5176, table 3): readers refuse a DICT that holds it.
    m_foundReservedOperand |= m_syntax == Syntax::Dict;
    // The bytes 0 1 128 0 make 98304, so 1 as integer and 1.5 as real. The shift rounds down: -1.5
    // has the integer -2.
    const int32_t fixed = ReadSigned(4);
    return {fixed >> 16, fixed / kFixedOne};
  }
  if (first == kShortIntegerByte) return whole(ReadSigned(2));
  // This form and the next occur only in a DICT; in a charstring Take treats their bytes as
  // operators.
  if (first == kLongIntegerByte) return whole(ReadSigned(4));
  if (first == kRealByte) return ReadReal();

  ZEB::TraceInfo(kTraceComponent, "Operand not supported: %8d", first);
  Fail(ParseError::UnsupportedOperand);
  return whole(0);
}

// The count is 2 or 4. After a short read the run is already stopped, and the number has no
// meaning.
int32_t CCharStringParser::ReadSigned(size_t byteCount) {
  ZEB::CByteReader number(GetBytes(byteCount));
  return byteCount == sizeof(int16_t) ? number.ReadInt16() : number.ReadInt32();
}

CCharStringParser::Operand CCharStringParser::ReadReal() {
  CRealBuilder real;
  // The check for a stop ends a number that has no end nibble when the data runs out. The high
  // nibble comes first, and if it is the end, the low one is not looked at.
  while (!m_stopped) {
    const uint8_t nibbles = GetByte();
    if (!real.Add(nibbles / 16) || !real.Add(nibbles % 16)) break;
  }
  const double value = real.GetValue();
  return {PFB::Truncate(real.IsWhole() ? value : value + 0.5), value};
}

std::span<const uint8_t> CCharStringParser::GetBytes(size_t count) {
  const std::span<const uint8_t> bytes = m_input.ReadBytes(count);
  if (m_input.HasFailed()) {
    ZEB::TraceError(kTraceComponent, "Parser error");
    Fail(ParseError::EndOfData);
  }
  return bytes;
}

uint8_t CCharStringParser::GetByte() {
  const uint8_t byte = m_input.ReadUInt8();
  if (m_input.HasFailed()) {
    ZEB::TraceError(kTraceComponent, "Parser error");
    Fail(ParseError::EndOfData);
  }
  return byte;
}

std::span<const CCharStringParser::Operand> CCharStringParser::Pop(size_t count) {
  // With too few operands nothing is removed, and the empty result tells the caller to leave its
  // target alone.
  if (count > m_depth) {
    FailWithUnderflow();
    return {};
  }
  // Only the depth changes. The span points into the stack, so it has to be used before anything
  // is pushed or run again.
  m_depth -= count;
  return std::span(m_stack).subspan(m_depth, count);
}

void CCharStringParser::FailWithUnderflow() {
  ZEB::TraceError(kTraceComponent, "Stack underflow");
  Fail(ParseError::StackUnderflow);
}

void CCharStringParser::Fail(ParseError error) {
  // The first error stays. Later ones, met while the calls unwind, do not replace it.
  if (!m_stopped) m_error = error;
  Stop();
}

}  // namespace CFF
