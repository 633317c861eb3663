// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/type2_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fonts/formats/cff/charstring_parser.h"

namespace CFF {

void CType2Builder::AddHStem(double edge, double width) {
  if (m_path.GetBytes().empty() && std::isfinite(edge + width)) m_hStems.push_back({edge, width});
}

void CType2Builder::AddVStem(double edge, double width) {
  if (m_path.GetBytes().empty() && std::isfinite(edge + width)) m_vStems.push_back({edge, width});
}

void CType2Builder::MoveTo(Point to) {
  m_path.PutMove(to - std::exchange(m_end, to));
  m_contourOpen = true;
}

Point CType2Builder::BeginSegment(Point from) {
  if (!m_contourOpen) MoveTo(from);
  return from - std::exchange(m_end, from);
}

void CType2Builder::Line(Point from, Point delta) {
  m_path.PutLine(BeginSegment(from) + delta);
  m_end += delta;
}

void CType2Builder::Curve(Point from, Point delta1, Point delta2, Point delta3) {
  m_path.PutCurve(BeginSegment(from) + delta1, delta2, delta3);
  m_end += delta1 + delta2 + delta3;
}

void CType2Builder::Flex(Point from, std::array<Point, 6> deltas, double depth) {
  const Point drift = BeginSegment(from);
  for (const Point delta : deltas) m_end += delta;
  deltas[0] += drift;
  for (const Point delta : deltas) {
    m_path.PutOpnd(delta.x);
    m_path.PutOpnd(delta.y);
  }
  m_path.Put({depth}, Type2Operator::Flex);
}

void CType2Builder::Seac(Point offset, int baseCode, int accentCode) {
  m_path.PutOpnd(offset.x);
  m_path.PutOpnd(offset.y);
  m_path.PutOpnd(baseCode);
  m_path.PutOpnd(accentCode);
}

void CType2Builder::PutStems(CCharStringGenerator& output, std::vector<Stem>& stems, Type2Operator op) {
  // The width may be on the stack as well.
  constexpr size_t kMaxStemsPerOperator = (CCharStringParser::kMaxOperands - 1) / 2;

  if (stems.empty()) return;
  std::ranges::sort(stems, {}, [](const Stem& stem) { return std::pair(stem.edge, stem.width); });
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  stems.resize(std::min(stems.size(), kMaxStemsPerOperator));

  double previousEnd = 0;
  for (const Stem& stem : stems) {
    output.PutOpnd(stem.edge - previousEnd);
    output.PutOpnd(stem.width);
    previousEnd = stem.edge + stem.width;
  }
  output.Put({}, op);
}

std::optional<CData> CType2Builder::Finish() {
  CCharStringGenerator glyph(CCharStringGenerator::Mode::Type2);
  if (m_width && *m_width != m_fontDict->m_defaultWidthX) glyph.PutOpnd(*m_width - m_fontDict->m_nominalWidthX);
  PutStems(glyph, m_hStems, Type2Operator::HStem);
  PutStems(glyph, m_vStems, Type2Operator::VStem);
  glyph.Append(m_path);
  glyph.Put({}, Type2Operator::EndChar);
  if (glyph.HasFailed()) return std::nullopt;
  return CData(glyph.GetBytes());
}

}  // namespace CFF
