// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/type1/charstring_parser.h"

#include <algorithm>
#include <optional>

#include "base/scoped_value.h"
#include "base/trace.h"
#include "base/walk_guards.h"

namespace PFB {
namespace {

enum OtherSubr { kFlexEnd = 0, kFlexStart = 1, kFlexPoint = 2, kReplaceHints = 3, kFirstBlend = 14 };

// The results of the othersubrs from kFirstBlend on (Technical Note 5015, 3.13).
constexpr std::array<size_t, 5> kBlendResultCounts = {1, 2, 3, 4, 6};

// By convention this subroutine does nothing.
constexpr double kEmptySubr = 3;

// None for an unknown operator.
std::optional<size_t> GetOperandCount(Type1Operator op) {
  using enum Type1Operator;
  switch (op) {
    case ClosePath:
    case Return:
    case EndChar:
    case DotSection:
    case Pop:
      return 0;
    case VMoveTo:
    case HMoveTo:
    case HLineTo:
    case VLineTo:
    case CallSubr:
      return 1;
    case HStem:
    case VStem:
    case RLineTo:
    case Hsbw:
    case MoveTo:
    case RMoveTo:
    case Div:
    case CallOtherSubr:
    case SetCurrentPoint:
      return 2;
    case VHCurveTo:
    case HVCurveTo:
    case Sbw:
      return 4;
    case Seac:
      return 5;
    case RRCurveTo:
    case VStem3:
    case HStem3:
      return 6;
  }
  return std::nullopt;
}

void TraceUnknownOperator(Type1Operator op) {
  const int code = static_cast<int>(op);
  if (code > UINT8_MAX) {
    // The escape byte sits in the high half, so div, with code 3084, is traced as (12, 12).
    ZEB::TraceInfo(kTraceComponent, "Unknown operator (%d, %d)", code >> 8, code & UINT8_MAX);
  } else {
    ZEB::TraceInfo(kTraceComponent, "Unknown operator %d.", code);
  }
}

// Removes the first byte; a missing one is 0.
uint8_t TakeByte(std::span<const uint8_t>& bytes) {
  if (bytes.empty()) {
    ZEB::TraceError(kTraceComponent, "Parser error");
    return 0;
  }
  const uint8_t byte = bytes.front();
  bytes = bytes.subspan(1);
  return byte;
}

// The first byte decides the length. 32 to 246 stand alone as -107 to 107, so 139 is 0. 247 to 254
// take one more byte: 247 0 is 108 and 251 0 is -108. 255 is followed by a signed number of four
// bytes, high byte first.
int32_t TakeNumber(uint8_t first, std::span<const uint8_t>& bytes) {
  if (first < SmallInteger::kFirstPositive) return first - SmallInteger::kOneByteBias;
  if (first < SmallInteger::kFourBytes) return SmallInteger::DecodeTwoBytes(first, TakeByte(bytes));
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | TakeByte(bytes);
  return static_cast<int32_t>(value);
}

}  // namespace

bool CType1CharStringParser::Parse(std::span<const uint8_t> charString) {
  m_sideBearing = m_width = m_current = {};
  m_operandCount = m_otherOperandCount = m_flexPointCount = 0;
  m_inFlex = m_stopped = m_failed = false;
  m_stepsLeft = kMaxStepsPerGlyph;
  // Both parts are needed: CallSubr drops the result of its own Run, so a failure deep in a
  // subroutine shows only in m_failed.
  return Run(charString) && !m_failed;
}

bool CType1CharStringParser::Run(std::span<const uint8_t> charString) {
  while (!charString.empty() && !m_stopped && !m_failed) {
    // Each number and each operator costs one step. Subroutines and seac components draw on the
    // same budget, because only Parse refills it.
    if (--m_stepsLeft < 0) {
      FailGlyph("Too many charstring operators");
      return false;
    }
    const uint8_t byte = TakeByte(charString);
    if (byte < SmallInteger::kFirstOneByte) {
      const uint16_t code = byte == kEscapeByte ? Escaped(TakeByte(charString)) : byte;
      const Outcome outcome = DoOperator(static_cast<Type1Operator>(code));
      // A return operator ends this level successfully, while an error ends it with false. The
      // caller's loop goes on unless m_stopped or m_failed is set.
      if (outcome != Outcome::Continue) return outcome == Outcome::Return;
    } else if (m_operandCount < kMaxOperands) {
      m_operands[m_operandCount++] = TakeNumber(byte, charString);
    } else {
      ZEB::TraceError(kTraceComponent, "Stack overflow");
      return false;
    }
  }
  return true;
}

CType1CharStringParser::Outcome CType1CharStringParser::DoOperator(Type1Operator op) {
  const std::optional<size_t> count = GetOperandCount(op);
  if (!count) {
    TraceUnknownOperator(op);
    return Outcome::Error;
  }
  if (*count > m_operandCount) return Underflow();
  // The operands are released here, but the span still looks at their slots. They must be read
  // before anything is pushed, because the next push overwrites the first of them.
  m_operandCount -= *count;
  const std::span<const double> a = std::span(m_operands).subspan(m_operandCount, *count);

  switch (op) {
    case Type1Operator::CallSubr:
      return CallSubr(Truncate(a[0]));
    case Type1Operator::Return:
      return Outcome::Return;
    case Type1Operator::CallOtherSubr:
      // The number of the othersubr lies on top of the stack, with the argument count below it and
      // the arguments below that.
      return CallOtherSubr(Truncate(a[1]), Truncate(a[0]));
    case Type1Operator::Seac:
      return DoSeac({a[0], {a[1], a[2]}, Truncate(a[3]), Truncate(a[4])});
    case Type1Operator::Div:
      // The quotient takes the slot of the dividend. A divisor of 0 gives 0, which keeps
      // infinities out of the coordinates.
      m_operands[m_operandCount++] = a[1] == 0 ? 0 : a[0] / a[1];
      break;
    case Type1Operator::Pop:
      // Moves the top of the othersubr stack to the charstring stack. With nothing to move or no
      // room, the pop has no effect on either, but OnPop is still called.
      if (m_otherOperandCount > 0 && m_operandCount < kMaxOperands) {
        m_operands[m_operandCount++] = m_otherOperands[--m_otherOperandCount];
      }
      OnPop();
      break;
    case Type1Operator::EndChar:
      OnEndChar();
      Stop();
      break;
    default:
      Draw(op, a);
  }
  return Outcome::Continue;
}

void CType1CharStringParser::Draw(Type1Operator op, std::span<const double> a) {
  using enum Type1Operator;
  switch (op) {
    case Hsbw:
      return SetMetrics({a[0], 0}, {a[1], 0});
    case Sbw:
      return SetMetrics({a[0], a[1]}, {a[2], a[3]});
    case HStem:
      return OnHStem({a[0], a[1]});
    case VStem:
      return OnVStem({a[0], a[1]});
    case HStem3:
      return OnHStem3({{{a[0], a[1]}, {a[2], a[3]}, {a[4], a[5]}}});
    case VStem3:
      return OnVStem3({{{a[0], a[1]}, {a[2], a[3]}, {a[4], a[5]}}});
    case DotSection:
      return OnDotSection();
    case MoveTo:
      ZEB::TraceInfo(kTraceComponent, "Deprecated absolute moveto operator.");
      // Callbacks expect displacements, so the absolute target is made relative: from (100, 50), a
      // move to (120, 50) is reported as (20, 0).
      return MoveBy(Point{a[0], a[1]} - m_current);
    case RMoveTo:
      return MoveBy({a[0], a[1]});
    case HMoveTo:
      return MoveBy({a[0], 0});
    case VMoveTo:
      return MoveBy({0, a[0]});
    case RLineTo:
      return LineBy({a[0], a[1]});
    case HLineTo:
      return LineBy({a[0], 0});
    case VLineTo:
      return LineBy({0, a[0]});
    case RRCurveTo:
      return CurveBy({a[0], a[1]}, {a[2], a[3]}, {a[4], a[5]});
    case VHCurveTo:
      // The curve starts vertically and ends horizontally, so the first dx and the last dy are not
      // among the four operands. HVCurveTo is the mirror case.
      return CurveBy({0, a[0]}, {a[1], a[2]}, {a[3], 0});
    case HVCurveTo:
      return CurveBy({a[0], 0}, {a[1], a[2]}, {0, a[3]});
    case ClosePath:
      return OnClosePath();
    case SetCurrentPoint:
      m_current = {a[0], a[1]};
      return OnSetCurrentPoint();
    default:
      return;
  }
}

// Within flex, moves only lead to the points that OnCallOtherSubr collects. Reporting them would
// break the path, yet the current point must still advance for those points to be right.
void CType1CharStringParser::MoveBy(Point delta) {
  if (!m_inFlex) OnMoveTo(delta);
  m_current += delta;
}

void CType1CharStringParser::LineBy(Point delta) {
  OnLineTo(delta);
  m_current += delta;
}

void CType1CharStringParser::CurveBy(Point delta1, Point delta2, Point delta3) {
  OnCurveTo(delta1, delta2, delta3);
  m_current += delta1 + delta2 + delta3;
}

// The outline starts at the side bearing point, so the current point is set along with it before
// OnSbw is told.
void CType1CharStringParser::SetMetrics(Point sideBearing, Point width) {
  m_current = m_sideBearing = sideBearing;
  m_width = width;
  OnSbw();
}

CType1CharStringParser::Outcome CType1CharStringParser::CallSubr(int number) {
  if (number < 0 || number >= std::ssize(m_font.m_subrs)) {
    ZEB::TraceError(kTraceComponent, "Invalid subr no. %d", number);
    return Outcome::Error;
  }
  const ZEB::CDepthGuard depth(m_subrDepth, kMaxSubrDepth);
  if (!depth) return FailGlyph("Subroutines nested too deeply");
  // The result is ignored on purpose, so the caller carries on after a plain error. An endchar or
  // a failed glyph still ends all levels, since their flags are checked by each loop.
  Run(m_font.m_subrs[number]);
  return Outcome::Continue;
}

// Moves the arguments to the othersubr stack in their order, so that a later pop returns the last
// one first. Beyond kMaxOtherSubrOperands the remaining arguments are dropped, though all of them
// leave the charstring stack.
CType1CharStringParser::Outcome CType1CharStringParser::CallOtherSubr(int number, int argumentCount) {
  if (argumentCount < 0 || static_cast<size_t>(argumentCount) > m_operandCount) return Underflow();
  m_operandCount -= argumentCount;
  m_otherOperandCount = std::min<size_t>(argumentCount, kMaxOtherSubrOperands);
  std::copy_n(m_operands.begin() + m_operandCount, m_otherOperandCount, m_otherOperands.begin());
  OnCallOtherSubr(number, argumentCount);

  // OnCallOtherSubr has run already, so m_current is the end of the flex. Since y lies below x,
  // two pops push x and then y, the order that setcurrentpoint takes.
  if (number == kFlexEnd) {
    m_otherOperands[0] = m_current.y;
    m_otherOperands[1] = m_current.x;
    m_otherOperandCount = 2;
  } else if (number >= kFirstBlend && number - kFirstBlend < std::ssize(kBlendResultCounts)) {
    return BlendOperands(kBlendResultCounts[number - kFirstBlend]);
  }
  return Outcome::Continue;
}

// The operands are the values of the first master, then for each value how the other masters differ from it.
CType1CharStringParser::Outcome CType1CharStringParser::BlendOperands(size_t resultCount) {
  const size_t masterCount = m_font.m_blend.weightVector.size();
  // Besides catching missing operands, this bounds masterCount by kMaxOtherSubrOperands, so that
  // the values below fit their array.
  if (masterCount == 0 || m_otherOperandCount < resultCount * masterCount) return Underflow();

  std::array<double, kMaxOtherSubrOperands> values;
  // With 2 results and 3 masters, the first values are at 0 and 1. The differences for result 0
  // are at 2 and 3, those for result 1 at 4 and 5. Results can therefore be written over the first
  // values without harming a difference still to be read.
  size_t delta = resultCount;
  for (size_t i = 0; i < resultCount; ++i) {
    values[0] = m_otherOperands[i];
    for (size_t master = 1; master < masterCount; ++master) values[master] = values[0] + m_otherOperands[delta++];
    m_otherOperands[i] = m_font.Blend(std::span(values).first(masterCount));
  }
  m_otherOperandCount = resultCount;
  // Pops take from the end, so the reversal makes the first result arrive first and leaves the
  // results in their original order on the charstring stack.
  std::reverse(m_otherOperands.begin(), m_otherOperands.begin() + resultCount);
  return Outcome::Continue;
}

CType1CharStringParser::Outcome CType1CharStringParser::DoSeac(const Seac& seac) {
  if (m_inSeac) return FailGlyph("Nested seac");
  const ZEB::CScopedValue inSeac(m_inSeac, true);
  OnSeac(seac);
  // Must follow OnSeac, because RunComponent clears the flag after each component. The accented
  // glyph ends here, whatever comes after seac in its charstring.
  Stop();
  return Outcome::Continue;
}

void CType1CharStringParser::RunComponent(int code) {
  const std::optional<size_t> glyph = m_font.FindStandardGlyph(code);
  if (!glyph) return;
  // Operands left by the composite glyph or the previous component must not reach this one.
  m_operandCount = 0;
  Run(m_font.GetGlyphs()[*glyph].charString);
  // The endchar of a component ends only that component; without this the accent would not run
  // after the base. m_failed stays set, so a failed base still fails the glyph.
  m_stopped = false;
}

// With a side bearing of (50, 0), an offset of (120, 200) and an accent side bearing of 30, the
// origin is (140, 200).
Point CType1CharStringParser::GetAccentOrigin(const Seac& seac) const {
  return m_sideBearing + seac.offset - Point{seac.accentSideBearing, 0};
}

void CType1CharStringParser::OnHStem3(const Stem3& stems) {
  for (const Stem stem : stems) OnHStem(stem);
}

void CType1CharStringParser::OnVStem3(const Stem3& stems) {
  for (const Stem stem : stems) OnVStem(stem);
}

// A flex arrives as one kFlexStart, then seven moves each followed by kFlexPoint, then kFlexEnd.
// The start point and these seven fill the eight entries of m_flexPoints; further points are
// ignored.
void CType1CharStringParser::OnCallOtherSubr(int number, int) {
  switch (number) {
    case kFlexStart:
      m_flexPoints[0] = m_current;
      m_flexPointCount = 1;
      m_inFlex = true;
      break;
    case kFlexPoint:
      if (m_flexPointCount < kFlexPointCount) m_flexPoints[m_flexPointCount++] = m_current;
      break;
    case kFlexEnd:
      EndFlex();
      break;
    case kReplaceHints:
      // The charstring pops this number and calls the subroutine it names. Putting the empty one
      // in place of the requested one leaves the hints as they are.
      m_otherOperands[0] = kEmptySubr;
      break;
    default:
      break;
  }
}

void CType1CharStringParser::EndFlex() {
  // Points that were never given coincide with the current point. After a start and four points,
  // entries 5 to 7 are filled and yield displacements of zero or a single step to the end.
  std::fill(m_flexPoints.begin() + m_flexPointCount, m_flexPoints.end(), m_current);
  Flex flex;
  for (size_t i = 0; i < flex.size(); ++i) flex[i] = m_flexPoints[i + 1] - m_flexPoints[i];

  // OnFlex must see the point where the flex began, as the curves are relative to it. The end
  // point is then set outright, so it is right even if an override does not move the current
  // point.
  m_current = m_flexPoints.front();
  OnFlex(flex);
  m_current = m_flexPoints.back();
  m_flexPointCount = 0;
  m_inFlex = false;
}

void CType1CharStringParser::OnFlex(const Flex& flex) {
  // The first two steps lead through the reference point, which is not on the curve. Their sum is
  // the step to the first control point: (50, 0) and (-40, 5) give (10, 5).
  CurveBy(flex[0] + flex[1], flex[2], flex[3]);
  CurveBy(flex[4], flex[5], flex[6]);
}

void CType1CharStringParser::OnSeac(const Seac& seac) {
  m_current = {};
  RunComponent(seac.baseCode);
  m_current = seac.offset;
  m_sideBearing.x += seac.accentSideBearing;
  RunComponent(seac.accentCode);
}

CType1CharStringParser::Outcome CType1CharStringParser::Underflow() {
  ZEB::TraceError(kTraceComponent, "Stack underflow");
  // When this happens in a subroutine, the caller continues with an empty stack instead of
  // leftover operands.
  m_operandCount = 0;
  return Outcome::Error;
}

// Unlike Underflow, this sets m_failed, which unwinds every level of Run and makes Parse return
// false.
CType1CharStringParser::Outcome CType1CharStringParser::FailGlyph(const char* reason) {
  ZEB::TraceError(kTraceComponent, "%s", reason);
  m_failed = true;
  return Outcome::Error;
}

}  // namespace PFB
