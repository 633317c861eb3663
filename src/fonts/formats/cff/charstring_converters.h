// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>

#include "fonts/formats/cff/type2_builder.h"
#include "fonts/formats/cff/type2_parser.h"
#include "fonts/formats/type1/charstring_parser.h"

// Both converters run subroutines in place, so their results stand alone. A faulty glyph keeps what it drew before the
// fault; there is no result for one that does not fit the other format.
namespace CFF {

class CType1ToType2Converter : public PFB::CType1CharStringParser {
 public:
  // The target has the default and the nominal width.
  CType1ToType2Converter(const PFB::CPFB& font, const CDictionary& target)
      : CType1CharStringParser(font), m_builder(target), m_target(target) {}

  std::optional<CData> Convert(size_t glyph);

 protected:
  void OnSbw() override { m_builder.SetWidth(m_width.x); }
  void OnHStem(Stem stem) override { m_builder.AddHStem(stem.edge + m_sideBearing.y, stem.width); }
  void OnVStem(Stem stem) override { m_builder.AddVStem(stem.edge + m_sideBearing.x, stem.width); }
  void OnMoveTo(Point delta) override { m_builder.MoveTo(m_current + delta); }
  void OnLineTo(Point delta) override { m_builder.Line(m_current, delta); }
  void OnCurveTo(Point a, Point b, Point c) override { m_builder.Curve(m_current, a, b, c); }
  void OnClosePath() override { m_builder.ClosePath(); }
  void OnSeac(const Seac& seac) override { m_builder.Seac(GetAccentOrigin(seac), seac.baseCode, seac.accentCode); }
  void OnFlex(const Flex& flex) override;

  CType2Builder m_builder;
  const CDictionary& m_target;
};

// Writes a glyph anew from what it draws, without subroutines and with the width at its first operator. The hint
// masks are dropped, with the stems that come after the path has begun.
class CType2Rewriter final : public CType2Parser {
 public:
  using CType2Parser::CType2Parser;

  std::optional<CData> Rewrite(size_t glyph);

 private:
  void OnHStem(double edge, double width) override { m_builder->AddHStem(edge, width); }
  void OnVStem(double edge, double width) override { m_builder->AddVStem(edge, width); }
  void OnMoveTo(Point delta) override { m_builder->MoveTo(m_current + delta); }
  void OnLineTo(Point delta) override { m_builder->Line(m_current, delta); }
  void OnCurveTo(Point a, Point b, Point c) override { m_builder->Curve(m_current, a, b, c); }
  void OnFlex(const Flex& flex, double depth) override { m_builder->Flex(m_current, flex, depth); }
  void OnSeac(const Seac& seac) override { m_builder->Seac(seac.offset, seac.baseCode, seac.accentCode); }

  std::optional<CType2Builder> m_builder;
};

// Drops the hint masks, and writes a flex as two curves.
class CType2ToType1Converter final : public CType2Parser {
 public:
  using CType2Parser::CType2Parser;

  std::optional<PFB::CharString> Convert(size_t glyph);

 private:
  using Op = PFB::Type1Operator;

  void OnHStem(double edge, double width) override { m_output.Put({edge, width}, Op::HStem); }
  void OnVStem(double edge, double width) override { m_output.Put({edge, width}, Op::VStem); }
  void OnMoveTo(Point delta) override { m_output.PutMove(delta); }
  void OnLineTo(Point delta) override { m_output.PutLine(delta); }
  void OnCurveTo(Point a, Point b, Point c) override { m_output.PutCurve(a, b, c); }
  void OnClosePath() override { m_output.Put({}, Op::ClosePath); }
  void OnSeac(const Seac& seac) override;

  CCharStringGenerator m_output{CCharStringGenerator::Mode::Type1};
  bool m_isAccented = false;
};

}  // namespace CFF
