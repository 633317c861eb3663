// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <memory>
#include <optional>

#include "base/trace.h"
#include "fonts/programs/glyph_outline.h"
#include "fonts/programs/truetype_program.h"

// From glyph descriptions to outlines.
namespace PDF {
namespace {

using Path = CFontProgram::CPath;
using TTF::CPoint;

// Turns the glyph descriptions of a TrueType font into outlines, cached by glyph index in
// m_outlines. BuildGlyphOutline decodes a glyph and hands it to MakePath, which draws its contours
// through AddContour, or to MakeCompound, which records the components by index and matrix. The
// components' own outlines are then built by recursion into the same cache. HasGlyphOutline
// decodes afresh and leaves the cache alone.
constexpr size_t kMinContourPoints = 3;

// The on-curve point that two control points imply.
CPoint Midpoint(const CPoint& a, const CPoint& b) {
  // The division truncates towards zero: 3 and 6 give 4, while -3 and 0 give -1.
  return {static_cast<int16_t>((a.x + b.x) / 2), static_cast<int16_t>((a.y + b.y) / 2), CPoint::kOnCurve};
}

// Needs at least one point, since both ends of the span are read. With only the control points
// (0,0), (100,0) and (100,100), it starts at (50,50), between last and first, and draws curves to
// (50,0), (100,50) and back to (50,50).
void AddContour(Path& path, std::span<const CPoint> points) {
  CPoint start = Midpoint(points.back(), points.front());
  if (points.front().IsOnCurve()) {
    start = points.front();
    points = points.subspan(1);
  } else if (points.back().IsOnCurve()) {
    start = points.back();
    points = points.first(points.size() - 1);
  }

  // The control point still waiting for its end point; while it is null, the next piece is a
  // straight line.
  const CPoint* control = nullptr;
  const auto drawTo = [&](const CPoint& end) {
    if (!control) return path.AddPoint(end.x, end.y, Path::PointKind::Line);
    path.AddPoint(control->x, control->y, Path::PointKind::Curve);
    path.AddPoint(end.x, end.y, Path::PointKind::Curve);
    path.ConvertLastQuadraticToCubic();
  };
  path.AddPoint(start.x, start.y, Path::PointKind::Move);
  for (const CPoint& point : points) {
    if (point.IsOnCurve()) {
      drawTo(point);
    } else if (control) {
      drawTo(Midpoint(*control, point));
    }
    control = point.IsOnCurve() ? nullptr : &point;
  }
  // A control point still pending is used up here, so the last curve ends exactly at the start.
  drawTo(start);
  path.CloseContour();
}

std::unique_ptr<Path> MakePath(const TTF::CGlyph& glyph, double offset) {
  auto path = std::make_unique<Path>(offset);
  for (size_t i = 0; i < glyph.endPtsOfContours.size(); ++i) {
    if (const auto contour = glyph.GetContour(i); contour.size() >= kMinContourPoints) AddContour(*path, contour);
  }
  return path;
}

std::unique_ptr<CFontProgram::CCompound> MakeCompound(const TTF::CGlyph& glyph, double offset) {
  constexpr double kOne = TTF::CComponent::kOne;
  std::vector<CFontProgram::CCompound::Component> components;
  for (const TTF::CComponent& c : glyph.components) {
    const bool hasOffset = c.flags & TTF::CComponent::kArgsAreXYValues;
    if (!hasOffset) ZEB::TraceDebug(TTF::kTraceComponent, "Point numbers are not implemented");
    // A component placed by point numbers gets no shift, but keeps its scale.
    const GlyphPoint shift =
        hasOffset ? GlyphPoint{static_cast<double>(c.dx), static_cast<double>(c.dy)} : GlyphPoint{};
    components.push_back(
        {c.glyphIndex, {c.xscale / kOne, c.scale01 / kOne, c.scale10 / kOne, c.yscale / kOne, shift.x, shift.y}});
  }
  return std::make_unique<CFontProgram::CCompound>(std::move(components), offset);
}

}  // namespace

uint32_t CFontProgramTrueType::GetGlyphOffset(const TTF::CTTF_loca& loca, const TTF::CHead& head, size_t glyph) {
  return loca.GetEntry(head, glyph);
}

uint32_t CFontProgramTrueType::GetGlyphLength(const TTF::CTTF_loca& loca, const TTF::CHead& head, size_t glyph) {
  const uint32_t start = GetGlyphOffset(loca, head, glyph);
  // Unsigned subtraction would wrap for descending offsets; with 100 followed by 80, the maximum
  // makes the length 0.
  return std::max(GetGlyphOffset(loca, head, glyph + 1), start) - start;
}

bool CFontProgramTrueType::HasGlyphOutline(int glyph) {
  if (!IsGlyph(glyph)) return false;
  const TTF::CGlyph decoded = m_font.ReadGlyph(glyph);
  for (size_t i = 0; i < decoded.endPtsOfContours.size(); ++i) {
    const std::span<const CPoint> contour = decoded.GetContour(i);
    if (std::ranges::any_of(contour, [&](const CPoint& point) { return !point.IsAt(contour.front()); })) return true;
  }
  return decoded.IsComposite();
}

const CFontProgram::COutline* CFontProgramTrueType::BuildGlyphOutline(int glyph, int depth) {
  if (!IsGlyph(glyph)) return nullptr;
  // Nested calls resize to the same count, which moves no element, so the reference taken next
  // survives the recursion.
  m_outlines.resize(GetNumGlyphs());
  std::unique_ptr<COutline>& outline = m_outlines[glyph];
  if (outline) return outline.get();
  // The glyph asked for has depth 0, so a limit of 1 allows its components but not theirs. The
  // caller ignores the null, and the compound stays without that part's outline.
  if (depth > std::min<int>(m_font.maxp.maxComponentDepth, TTF::kMaxComponentDepth)) {
    ZEB::TraceError(kTraceComponent, "TTF: Recursion depth > maxComponentDepth");
    return nullptr;
  }

  const TTF::CGlyph decoded = m_font.ReadGlyph(glyph);
  // The distance from the box's left edge to the side bearing: a bearing of 50 with xMin 30 gives
  // 20.
  const double offset = m_font.hmtx.GetMetric(glyph).sideBearing - decoded.box.xMin;
  if (decoded.IsSimple()) {
    outline = MakePath(decoded, offset);
  } else if (decoded.IsComposite()) {
    // Cached before its components are built, so that a cycle ends here.
    outline = MakeCompound(decoded, offset);
    for (const TTF::CComponent& component : decoded.components) BuildGlyphOutline(component.glyphIndex, depth + 1);
  }
  return outline.get();
}

}  // namespace PDF
