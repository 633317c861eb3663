// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fonts/formats/type1/charstring_operators.h"
#include "fonts/formats/type1/type1_font.h"

namespace PFB {

// Runs Type 1 charstrings and reports what they draw. Subroutines, flex and blending are resolved here; hint
// replacement is skipped. Moves, lines and curves arrive as displacements, before the current point moves.
class CType1CharStringParser {
 public:
  struct Stem {
    double edge;
    double width;
  };
  using Stem3 = std::array<Stem, 3>;
  // The reference point and the six points of the two curves, each relative to the point before.
  using Flex = std::array<Point, 7>;

  struct Seac {
    double accentSideBearing;
    Point offset;
    int baseCode;
    int accentCode;
  };

  explicit CType1CharStringParser(const CPFB& font) : m_font(font) {}
  virtual ~CType1CharStringParser() = default;
  CType1CharStringParser(const CType1CharStringParser&) = delete;
  CType1CharStringParser& operator=(const CType1CharStringParser&) = delete;

  // Runs the charstring of one glyph from a fresh state. False after an error; one that occurs inside a subroutine
  // only ends that subroutine.
  bool Parse(std::span<const uint8_t> charString);

  Point GetSideBearing() const { return m_sideBearing; }
  Point GetWidth() const { return m_width; }

 protected:
  // Side bearing, width and current point have been set.
  virtual void OnSbw() {}
  virtual void OnSetCurrentPoint() {}
  // Edges are relative to the side bearing.
  virtual void OnHStem(Stem) {}
  virtual void OnVStem(Stem) {}
  virtual void OnHStem3(const Stem3& stems);
  virtual void OnVStem3(const Stem3& stems);
  virtual void OnLineTo(Point) {}
  virtual void OnMoveTo(Point) {}
  virtual void OnCurveTo(Point, Point, Point) {}
  virtual void OnClosePath() {}
  virtual void OnDotSection() {}
  virtual void OnCallOtherSubr(int number, int argumentCount);
  virtual void OnPop() {}
  virtual void OnEndChar() {}
  // By default runs both components.
  virtual void OnSeac(const Seac& seac);
  // By default reports two curves.
  virtual void OnFlex(const Flex& flex);

  // Ends the glyph, without error, once the callback returns.
  void Stop() { m_stopped = true; }
  // From OnSeac: runs the glyph that StandardEncoding has at the code, if the font has it.
  void RunComponent(int code);
  // From OnSeac: where the origin of the accent lies in the accented glyph.
  Point GetAccentOrigin(const Seac& seac) const;

  const CPFB& m_font;
  Point m_sideBearing;
  Point m_width;
  Point m_current;

 private:
  static constexpr size_t kMaxOperands = 120;
  static constexpr size_t kMaxOtherSubrOperands = 48;
  static constexpr size_t kFlexPointCount = 8;

  enum class Outcome { Continue, Return, Error };

  bool Run(std::span<const uint8_t> charString);
  Outcome DoOperator(Type1Operator op);
  void Draw(Type1Operator op, std::span<const double> operands);
  void MoveBy(Point delta);
  void LineBy(Point delta);
  void CurveBy(Point delta1, Point delta2, Point delta3);
  void SetMetrics(Point sideBearing, Point width);
  Outcome CallSubr(int number);
  Outcome CallOtherSubr(int number, int argumentCount);
  Outcome BlendOperands(size_t resultCount);
  Outcome DoSeac(const Seac& seac);
  void EndFlex();
  Outcome Underflow();
  Outcome FailGlyph(const char* reason);

  std::array<double, kMaxOperands> m_operands = {};
  size_t m_operandCount = 0;
  // The PostScript operand stack, as the othersubrs see it.
  std::array<double, kMaxOtherSubrOperands> m_otherOperands = {};
  size_t m_otherOperandCount = 0;

  std::array<Point, kFlexPointCount> m_flexPoints;
  size_t m_flexPointCount = 0;
  bool m_inFlex = false;

  int m_subrDepth = 0;
  int m_stepsLeft = 0;
  bool m_inSeac = false;
  bool m_stopped = false;
  bool m_failed = false;
};

// Reads no further than the metrics of a glyph.
class CType1CharWidthParser final : public CType1CharStringParser {
 public:
  using CType1CharStringParser::CType1CharStringParser;

  // In glyph space; 0 for a charstring that declares none.
  double MeasureAdvance(std::span<const uint8_t> charString) {
    Parse(charString);
    return m_width.x;
  }

 private:
  void OnSbw() override { Stop(); }
};

// Runs a charstring through and notes whether it gives the side bearing and width of its glyph, with which the format
// requires every charstring to begin.
class CType1MetricsCheck final : public CType1CharStringParser {
 public:
  using CType1CharStringParser::CType1CharStringParser;

  bool Parse(std::span<const uint8_t> charString) {
    m_givesMetrics = false;
    return CType1CharStringParser::Parse(charString);
  }
  bool GivesMetrics() const { return m_givesMetrics; }

 private:
  void OnSbw() override { m_givesMetrics = true; }

  bool m_givesMetrics = false;
};

}  // namespace PFB
