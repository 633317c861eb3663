// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/type2_parser.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/trace.h"
#include "base/walk_guards.h"
#include "fonts/formats/cff/font_set.h"

namespace CFF {
namespace {

constexpr size_t kMaxStems = 256;
constexpr double kStandardFlexDepth = 50;

// Technical Note 5176, section 16.
int GetSubrBias(size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

void TraceUnsupported(uint16_t code) {
  constexpr uint8_t kArithmetic[] = {3, 4, 5, 9, 10, 11, 12, 14, 15, 18, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30};

  const auto last = static_cast<uint8_t>(code);
  if (code <= UINT8_MAX) {
    ZEB::TraceInfo(kTraceComponent, "Operator not supported: %8d", last);
  } else if (std::ranges::binary_search(kArithmetic, last)) {
    ZEB::TraceInfo(kTraceComponent, "Operator not supported: 12 %8d", last);
  } else {
    ZEB::TraceInfo(kTraceComponent, "Unknown operator: 12 %8d", last);
  }
}

}  // namespace

bool CType2Parser::ParseGlyph(size_t glyph) {
  m_fontDict = &m_font.GetFontDictOf(glyph);
  m_width = m_fontDict->m_defaultWidthX;
  m_isWidthDue = true;
  m_stemCount = 0;
  m_pathOpen = false;
  m_current = {};
  return glyph < m_font.GetGlyphCount() && Start(m_font.m_charStrings[glyph]);
}

void CType2Parser::DoOperator(uint16_t code) {
  using enum Type2Operator;
  switch (const auto op = static_cast<Type2Operator>(code)) {
    case HStem:
    case HStemHM:
      return DoStems(Axis::Horizontal);
    case VStem:
    case VStemHM:
      return DoStems(Axis::Vertical);
    case HintMask:
    case CntrMask:
      return DoMask(op);
    case RMoveTo:
    case HMoveTo:
    case VMoveTo:
      return DoMove(op);
    case CallSubr:
    case CallGSubr:
      return DoCall(op);
    case Type2Operator::Return:
      return CCharStringParser::Return();
    case EndChar:
      return DoEndChar();
    default:
      return DoPathOperator(op, PopAll());
  }
}

void CType2Parser::DoPathOperator(Type2Operator op, Operands operands) {
  constexpr size_t kLine = 2;
  constexpr size_t kCurve = 6;

  using enum Type2Operator;
  switch (op) {
    case RLineTo:
      DoLines(operands, kLine);
      break;
    case RRCurveTo:
      DoCurves(operands, kCurve);
      break;
    case RCurveLine:
      operands = DoCurves(operands, kCurve + kLine);
      DoLines(operands.first(std::min(operands.size(), kLine)), kLine);
      break;
    case RLineCurve:
      DoCurves(DoLines(operands, kLine + kCurve), kCurve);
      break;
    case HLineTo:
    case VLineTo:
      DoAlternatingLines(op == HLineTo ? Axis::Horizontal : Axis::Vertical, operands);
      break;
    case HHCurveTo:
    case VVCurveTo:
      DoParallelCurves(op == HHCurveTo ? Axis::Horizontal : Axis::Vertical, operands);
      break;
    case HVCurveTo:
    case VHCurveTo:
      DoAlternatingCurves(op == HVCurveTo ? Axis::Horizontal : Axis::Vertical, operands);
      break;
    case HFlex:
    case Type2Operator::Flex:
    case HFlex1:
    case Flex1:
      DoFlex(op, operands);
      break;
    case DotSection:
      return;
    default:
      return TraceUnsupported(static_cast<uint16_t>(op));
  }
  m_pathOpen = true;
}

CType2Parser::Operands CType2Parser::TakeWidthIf(bool present, Operands operands) {
  const bool isWidth = present && m_isWidthDue;
  m_isWidthDue = false;
  if (!present) return operands;
  // An operand too many at a later operator is no width and is dropped.
  if (isWidth) OnWidth(operands.front().real);
  return operands.subspan(1);
}

void CType2Parser::DoStems(Axis axis) {
  Operands operands = PopAll();
  double edge = 0;
  for (operands = TakeWidthIf(operands.size() % 2 == 1, operands); !operands.empty(); operands = operands.subspan(2)) {
    edge += operands[0].real;
    const double width = operands[1].real;
    axis == Axis::Horizontal ? OnHStem(edge, width) : OnVStem(edge, width);
    edge += width;
    ++m_stemCount;
  }
}

void CType2Parser::DoMask(Type2Operator op) {
  DoStems(Axis::Vertical);
  if (m_stemCount > kMaxStems) {
    ZEB::TraceError(kTraceComponent, "Too many stem hints");
    return Fail(ParseError::LimitExceeded);
  }
  const std::span<const uint8_t> mask = GetBytes((m_stemCount + 7) / 8);
  if (!IsStopped()) op == Type2Operator::HintMask ? OnHintMask(mask) : OnCntrMask(mask);
}

void CType2Parser::DoMove(Type2Operator op) {
  const size_t needed = op == Type2Operator::RMoveTo ? 2 : 1;
  Operands operands = PopAll();
  if (operands.size() < needed) return FailWithUnderflow();
  operands = TakeWidthIf(operands.size() > needed, operands);

  const Point delta = {op == Type2Operator::VMoveTo ? 0 : operands[0].real,
                       op == Type2Operator::HMoveTo ? 0 : operands[needed - 1].real};
  ClosePath();
  OnMoveTo(delta);
  m_current += delta;
}

void CType2Parser::DoEndChar() {
  constexpr size_t kSeacOperands = 4;

  Operands operands = PopAll();
  if (operands.size() >= kSeacOperands) {
    operands = TakeWidthIf(operands.size() > kSeacOperands, operands);
    OnSeac({{operands[0].real, operands[1].real}, operands[2].integer, operands[3].integer});
  } else {
    TakeWidthIf(!operands.empty(), operands);
    ClosePath();
    OnEndChar();
  }
  Stop();
}

void CType2Parser::DoCall(Type2Operator op) {
  const bool global = op == Type2Operator::CallGSubr;
  const CIndex& subrs = global ? m_font.GetOwner().GetGlobalSubrs() : m_fontDict->m_localSubrs;
  const Operands number = Pop(1);
  if (number.empty()) return;

  const int index = number.front().integer + GetSubrBias(subrs.GetCount());
  if (index < 0 || static_cast<size_t>(index) >= subrs.GetCount()) {
    ZEB::TraceError(kTraceComponent, "Invalid subr no. %8d", index);
    return Fail(ParseError::InvalidSubr);
  }
  const ZEB::CDepthGuard depth(m_subrDepth, PFB::kMaxSubrDepth);
  if (!depth) {
    ZEB::TraceError(kTraceComponent, "Subroutines nested too deeply");
    return Fail(ParseError::LimitExceeded);
  }
  global ? OnCallGSubr(index) : OnCallSubr(index);
  Run(subrs[index]);
}

CType2Parser::Operands CType2Parser::DoLines(Operands a, size_t needed) {
  for (; a.size() >= needed; a = a.subspan(2)) LineBy({a[0].real, a[1].real});
  return a;
}

CType2Parser::Operands CType2Parser::DoCurves(Operands a, size_t needed) {
  for (; a.size() >= needed; a = a.subspan(6)) {
    CurveBy({a[0].real, a[1].real}, {a[2].real, a[3].real}, {a[4].real, a[5].real});
  }
  return a;
}

void CType2Parser::DoAlternatingLines(Axis first, Operands operands) {
  bool horizontal = first == Axis::Horizontal;
  for (const Operand& length : operands) {
    LineBy(horizontal ? Point{length.real, 0} : Point{0, length.real});
    horizontal = !horizontal;
  }
}

void CType2Parser::DoAlternatingCurves(Axis first, Operands a) {
  for (bool horizontal = first == Axis::Horizontal; a.size() >= 4; a = a.subspan(4), horizontal = !horizontal) {
    const double lastFree = a.size() == 5 ? a[4].real : 0;
    if (horizontal) {
      CurveBy({a[0].real, 0}, {a[1].real, a[2].real}, {lastFree, a[3].real});
    } else {
      CurveBy({0, a[0].real}, {a[1].real, a[2].real}, {a[3].real, lastFree});
    }
  }
}

void CType2Parser::DoParallelCurves(Axis axis, Operands a) {
  const bool odd = a.size() % 2 == 1;
  double across = odd ? a[0].real : 0;
  for (a = a.subspan(odd ? 1 : 0); a.size() >= 4; a = a.subspan(4), across = 0) {
    if (axis == Axis::Horizontal) {
      CurveBy({a[0].real, across}, {a[1].real, a[2].real}, {a[3].real, 0});
    } else {
      CurveBy({across, a[0].real}, {a[1].real, a[2].real}, {0, a[3].real});
    }
  }
}

void CType2Parser::DoFlex(Type2Operator op, Operands operands) {
  const auto at = [&](size_t index) { return operands[index].real; };
  const auto point = [&](size_t index) { return Point{at(index), at(index + 1)}; };

  if (op == Type2Operator::HFlex && operands.size() >= 7) {
    FlexBy({{{at(0), 0}, point(1), {at(3), 0}, {at(4), 0}, {at(5), -at(2)}, {at(6), 0}}}, kStandardFlexDepth);
  } else if (op == Type2Operator::Flex && operands.size() >= 13) {
    FlexBy({point(0), point(2), point(4), point(6), point(8), point(10)}, at(12));
  } else if (op == Type2Operator::HFlex1 && operands.size() >= 9) {
    const Point last = {at(8), -(at(1) + at(3) + at(7))};
    FlexBy({{point(0), point(2), {at(4), 0}, {at(5), 0}, point(6), last}}, kStandardFlexDepth);
  } else if (op == Type2Operator::Flex1 && operands.size() >= 11) {
    const Point sum = point(0) + point(2) + point(4) + point(6) + point(8);
    const Point last = std::abs(sum.x) <= std::abs(sum.y) ? Point{-sum.x, at(10)} : Point{at(10), -sum.y};
    FlexBy({point(0), point(2), point(4), point(6), point(8), last}, kStandardFlexDepth);
  }
}

void CType2Parser::LineBy(Point delta) {
  OnLineTo(delta);
  m_current += delta;
}

void CType2Parser::CurveBy(Point delta1, Point delta2, Point delta3) {
  OnCurveTo(delta1, delta2, delta3);
  m_current += delta1 + delta2 + delta3;
}

void CType2Parser::FlexBy(const Flex& flex, double depth) {
  const Point start = m_current;
  OnFlex(flex, depth);
  m_current = start;
  for (const Point delta : flex) m_current += delta;
}

void CType2Parser::OnFlex(const Flex& flex, double) {
  CurveBy(flex[0], flex[1], flex[2]);
  CurveBy(flex[3], flex[4], flex[5]);
}

void CType2Parser::ClosePath() {
  if (std::exchange(m_pathOpen, false)) OnClosePath();
}

}  // namespace CFF
