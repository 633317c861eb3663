// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/quadratic_curves.h"

#include <cmath>
#include <optional>

#include "base/trace.h"
#include "fonts/programs/truetype_program.h"

namespace PDF {
namespace {

// An inflection closer to an end is not worth a split.
constexpr double kFirstSplit = 0.1, kLastSplit = 0.9;

double Cross(GlyphPoint a, GlyphPoint b) { return a.x * b.y - a.y * b.x; }

// The parameters at which to cut the curve, ascending; nothing for a curve that is straight.
std::optional<std::vector<double>> FindSplits(const CubicCoefficients& curve) {
  // These are the coefficients of a*t^2 + b*t + c, the cross product of the curve's first and
  // second derivatives; its roots are the inflections.
  const double a = 6 * Cross(curve.a2, curve.a3);
  const double b = 6 * Cross(curve.a1, curve.a3);
  const double c = 2 * Cross(curve.a1, curve.a2);
  // Both vanish when the direction of the curve does not change. Leaving here also keeps a zero b
  // out of the division below.
  if (a == 0 && b == 0) return std::nullopt;

  std::vector<double> splits;
  if (a == 0) {
    splits = {-c / b};
  } else if (const double middle = -b / (2 * a), discriminant = middle * middle - c / a; discriminant == 0) {
    splits = {middle};
  } else if (discriminant > 0) {
    splits = {middle - std::sqrt(discriminant), middle + std::sqrt(discriminant)};
  }
  // The test is negated so that a NaN is removed too.
  std::erase_if(splits, [](double t) { return !(t > kFirstSplit && t < kLastSplit); });
  // Without a usable inflection, one cut in the middle still gives two pieces.
  if (splits.empty()) splits = {0.5};
  if (splits.size() > 1) ZEB::TraceDebug(CFontProgramTrueType::kTraceComponent, "Multiple inflection points.");
  return splits;
}

}  // namespace

std::vector<QuadraticPoint> ConvertCubicToQuadratic(const std::array<GlyphPoint, 4>& cubic) {
  const auto [p0, p1, p2, p3] = cubic;
  const CubicCoefficients curve{p0, 3 * (p1 - p0), 3 * p0 - 6 * p1 + 3 * p2, p3 - 3 * p2 + 3 * p1 - p0};
  // Without a cubic term the curve is already quadratic, and its control point lies 1.5 times as
  // far from p0 as p1 does: with p0 at 0 and p1 at 2, it is at 3.
  if (curve.a3 == GlyphPoint{} && curve.a2 != GlyphPoint{}) return {{p0 + 1.5 * (p1 - p0), true}, {p3}};
  const auto splits = FindSplits(curve);
  if (!splits) return {{p3}};

  // Each piece gets the point where the tangents at its ends meet.
  std::vector<LineSegment> tangents{{p0, p1}};
  for (const double t : *splits) {
    const GlyphPoint point = CFontProgram::EvaluateCubic(curve, t);
    tangents.push_back({point, point + CFontProgram::EvaluateCubicDerivative(curve, t)});
  }
  tangents.push_back({p2, p3});

  const bool excludesEnds = splits->size() > 1;
  std::vector<QuadraticPoint> points;
  for (size_t piece = 0; piece <= splits->size(); ++piece) {
    const bool isFirst = piece == 0, isLast = piece == splits->size();
    if (const auto meeting = CFontProgram::IntersectLines(tangents[piece], tangents[piece + 1])) {
      // An s below 0 lies behind the start of the curve, a t above 1 beyond its end. Such a
      // meeting is dropped, and the piece becomes a straight line.
      const bool beforeStart = isFirst && (meeting->s < 0 || (excludesEnds && meeting->s == 0));
      const bool afterEnd = isLast && (meeting->t > 1 || (excludesEnds && meeting->t == 1));
      if (!beforeStart && !afterEnd)
        points.push_back({CFontProgram::InterpolatePoint(tangents[piece], meeting->s), true});
    }
    points.push_back({isLast ? p3 : tangents[piece + 1].from});
  }
  return points;
}

}  // namespace PDF
