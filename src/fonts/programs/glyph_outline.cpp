// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/glyph_outline.h"

#include <algorithm>

namespace PDF {

// Builds the points and hint zones of a path and does the line and curve arithmetic for it. Zones
// have to be in place before the points they should catch, because AddPoint looks for a match
// once, as a point arrives. A mask applied between points therefore affects the later ones and
// leaves earlier ties alone.
void CFontProgram::CPath::Allocate(size_t points, size_t zones) {
  m_points.clear();
  m_points.reserve(points);
  m_zones.clear();
  m_zones.reserve(zones);
}

void CFontProgram::CPath::AddPoint(double x, double y, PointKind kind) {
  Point& point = m_points.emplace_back(Point{{x, y}, kind});
  for (uint32_t index = 0; index < m_zones.size(); ++index) {
    const Zone& zone = m_zones[index];
    if (zone.flags & Zone::kOff) continue;
    const bool vertical = zone.flags & Zone::kVertical;
    const double coordinate = vertical ? x : y;
    // Edges match exactly: a horizontal zone at 0 of width 20 takes points with y 0 or 20, but not
    // 10. The index is stored, so zones must keep their order.
    if (coordinate == zone.position || coordinate == zone.position + zone.width) {
      (vertical ? point.verticalZone : point.horizontalZone) = index;
      return;
    }
  }
}

void CFontProgram::CPath::CloseContour() {
  if (!m_points.empty()) m_points.back().closesContour = true;
}

void CFontProgram::CPath::ConvertLastQuadraticToCubic() {
  if (m_points.size() < 3) return;
  const size_t first = m_points.size() - 3;
  const GlyphPoint start = m_points[first];
  const GlyphPoint control = m_points[first + 1];
  // Copied as a whole Point, so the end keeps its zones and its closing mark when it moves back
  // one place.
  Point end = m_points.back();
  end.kind = PointKind::Curve;

  // Each cubic control point lies two thirds of the way from an end to the quadratic one: (0,0),
  // (3,3), (6,0) gives controls (2,2) and (4,2).
  m_points[first + 1] = Point{InterpolatePoint({start, control}, 2.0 / 3), PointKind::Curve};
  m_points[first + 2] = Point{InterpolatePoint({end, control}, 2.0 / 3), PointKind::Curve};
  m_points.push_back(end);
}

void CFontProgram::CPath::ApplyHintMask(std::span<const uint8_t> mask) {
  // Zones beyond a short mask keep their state.
  const size_t count = std::min(m_zones.size(), mask.size() * 8);
  for (size_t index = 0; index < count; ++index) {
    const bool on = (mask[index / 8] >> (7 - index % 8)) & 1;
    uint32_t& flags = m_zones[index].flags;
    flags = on ? flags & ~Zone::kOff : flags | Zone::kOff;
  }
}

GlyphPoint CFontProgram::EvaluateCubic(const CubicCoefficients& cubic, double t) {
  return t * (t * (t * cubic.a3 + cubic.a2) + cubic.a1) + cubic.a0;
}

GlyphPoint CFontProgram::EvaluateCubicDerivative(const CubicCoefficients& cubic, double t) {
  return t * (t * (3 * cubic.a3) + 2 * cubic.a2) + cubic.a1;
}

std::optional<LineIntersection> CFontProgram::IntersectLines(const LineSegment& a, const LineSegment& b) {
  const GlyphPoint alongA = a.to - a.from;
  const GlyphPoint alongB = b.to - b.from;
  const double determinant = alongB.x * alongA.y - alongA.x * alongB.y;
  // Parallel lines, and segments without length, have no single common point. Otherwise the
  // parameters may lie outside 0 to 1, as the lines are not cut off at the segment ends.
  if (determinant == 0) return std::nullopt;

  const GlyphPoint gap = b.from - a.from;
  return LineIntersection{(alongB.x * gap.y - gap.x * alongB.y) / determinant,
                          (alongA.x * gap.y - gap.x * alongA.y) / determinant};
}

GlyphPoint CFontProgram::InterpolatePoint(const LineSegment& segment, double t) {
  return segment.from + t * (segment.to - segment.from);
}

}  // namespace PDF
