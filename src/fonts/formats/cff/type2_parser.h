// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "fonts/formats/cff/charstring_parser.h"
#include "fonts/formats/cff/dictionary.h"
#include "fonts/formats/cff/operators.h"

namespace CFF {

using PFB::Point;

// Runs the Type 2 charstrings of a font (Technical Note 5177) and reports what they draw. Moves, lines and curves
// arrive as displacements, before the current point moves. The arithmetic operators are not supported.
class CType2Parser : public CCharStringParser {
 public:
  struct Seac {
    Point offset;
    int baseCode;
    int accentCode;
  };
  // The six points of two curves, each relative to the point before.
  using Flex = std::array<Point, 6>;

  explicit CType2Parser(const CDictionary& font) : CCharStringParser(Syntax::CharString), m_font(font) {}

  // False when an error ended the glyph, or the font lacks it.
  bool ParseGlyph(size_t glyph);
  // Of the last glyph, in glyph space.
  double GetWidth() const { return m_width; }

 protected:
  // `difference` is relative to nominalWidthX. Without this call a glyph has the default width.
  virtual void OnWidth(double difference) { m_width = m_fontDict->m_nominalWidthX + difference; }
  virtual void OnVStem(double /*edge*/, double /*width*/) {}
  virtual void OnHStem(double /*edge*/, double /*width*/) {}
  virtual void OnHintMask(std::span<const uint8_t>) {}
  virtual void OnCntrMask(std::span<const uint8_t>) {}
  virtual void OnLineTo(Point) {}
  virtual void OnMoveTo(Point) {}
  virtual void OnCurveTo(Point, Point, Point) {}
  virtual void OnClosePath() {}
  virtual void OnCallGSubr(size_t /*index*/) {}
  virtual void OnCallSubr(size_t /*index*/) {}
  virtual void OnEndChar() {}
  virtual void OnSeac(const Seac&) {}
  // By default reports two curves.
  virtual void OnFlex(const Flex& flex, double depth);

  // Whether a line, curve or flex came after the last move.
  bool IsPathOpen() const { return m_pathOpen; }
  // Whether the glyph's width may still come.
  bool IsWidthDue() const { return m_isWidthDue; }

  const CDictionary& m_font;
  Point m_current;

 private:
  using Operands = std::span<const Operand>;
  enum class Axis { Horizontal, Vertical };

  void DoOperator(uint16_t code) final;
  void DoPathOperator(Type2Operator op, Operands operands);

  Operands TakeWidthIf(bool present, Operands operands);
  void DoStems(Axis axis);
  void DoMask(Type2Operator op);
  void DoMove(Type2Operator op);
  void DoEndChar();
  void DoCall(Type2Operator op);
  void DoAlternatingLines(Axis first, Operands operands);
  void DoAlternatingCurves(Axis first, Operands operands);
  void DoParallelCurves(Axis axis, Operands operands);
  void DoFlex(Type2Operator op, Operands operands);

  // These draw while at least `needed` operands remain, and return the rest.
  Operands DoLines(Operands operands, size_t needed);
  Operands DoCurves(Operands operands, size_t needed);

  void LineBy(Point delta);
  void CurveBy(Point delta1, Point delta2, Point delta3);
  void FlexBy(const Flex& flex, double depth);
  void ClosePath();

  const CDictionary* m_fontDict = &m_font;
  double m_width = 0;
  size_t m_stemCount = 0;
  int m_subrDepth = 0;
  bool m_pathOpen = false;
  // Only the first stack-clearing operator of a glyph may carry its width (Adobe Technical Note 5177, 3.1).
  bool m_isWidthDue = true;
};

// Reads no further than the width of a glyph.
class CType2WidthParser final : public CType2Parser {
 public:
  using CType2Parser::CType2Parser;

  // In glyph space.
  double MeasureAdvance(size_t glyph) {
    m_lateWidth.reset();
    ParseGlyph(glyph);
    return GetWidth();
  }
  // Of the last glyph, the width operand, relative to nominalWidthX, when a line or curve came before it. Readers that
  // take the width from the first operator that clears the stack take defaultWidthX for such a glyph.
  std::optional<double> GetLateWidth() const { return m_lateWidth; }

 private:
  void OnVStem(double, double) override { Stop(); }
  void OnHStem(double, double) override { Stop(); }
  void OnHintMask(std::span<const uint8_t>) override { Stop(); }
  void OnCntrMask(std::span<const uint8_t>) override { Stop(); }
  void OnMoveTo(Point) override { Stop(); }
  void OnWidth(double difference) override {
    CType2Parser::OnWidth(difference);
    if (IsPathOpen()) m_lateWidth = difference;
    Stop();
  }

  std::optional<double> m_lateWidth;
};

}  // namespace CFF
