// SPDX-License-Identifier: Apache-2.0
#include "fonts/programs/charstring_visitors.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/trace.h"

namespace PDF {
namespace {

using CPath = CFontProgram::CPath;
using Zone = CPath::Zone;

// The widths that mark a stem as a single edge (Technical Note 5177, 4.3).
constexpr double kTopGhostWidth = -20;
constexpr double kBottomGhostWidth = -21;

// An absent glyph or an index past the flags is passed over, so a component that the font lacks
// leaves no mark and nothing is written out of range.
void Mark(std::span<uint8_t> usage, std::optional<size_t> glyph) {
  if (glyph && *glyph < usage.size()) usage[*glyph] = 1;
}

}  // namespace

// A charstring may draw without a move, at its start or right after a closed contour. The missing
// Move point is then added at the current point, so that each contour begins with one; while a
// contour is open, nothing is added.
void COutlineRecorder::OpenContour(Point at) {
  if (m_path.GetPoints().empty() || m_path.GetPoints().back().closesContour) MoveTo(at);
}

void COutlineRecorder::Line(Point from, Point delta) {
  OpenContour(from);
  Add(from + delta, CPath::PointKind::Line);
}

// Each delta counts from the point before it, so `from` is advanced as the points are added. From
// (10, 0), the deltas (5, 0), (0, 5), (5, 5) give (15, 0), (15, 5) and (20, 10), all three stored
// as Curve points.
void COutlineRecorder::Curve(Point from, Point delta1, Point delta2, Point delta3) {
  OpenContour(from);
  for (const Point delta : {delta1, delta2, delta3}) Add(from += delta, CPath::PointKind::Curve);
}

void COutlineRecorder::Stem(uint32_t direction, double edge, double width, double nominalWidth) {
  // Every point is compared with every zone.
  constexpr size_t kMaxZones = 256;

  // Once the path holds the full number of zones, further stems are dropped without an error, and
  // the outline itself is still recorded.
  if (m_hints == GlyphHints::Without || m_path.GetZones().size() == kMaxZones) return;
  const uint32_t ghost = nominalWidth == kTopGhostWidth      ? Zone::kTopGhost
                         : nominalWidth == kBottomGhostWidth ? Zone::kBottomGhost
                                                             : 0;
  // A ghost stem has an edge but no extent, so its negative marker width must not be stored as a
  // size. The zone gets width 0 and a ghost bit beside the direction.
  m_path.AddZone({edge, ghost ? 0 : width, direction | ghost});
}

// The base stays at the origin and the accent is only shifted: both matrices have the identity as
// their linear part.
void COutlineRecorder::Seac(std::optional<size_t> base, std::optional<size_t> accent, Point accentOrigin) {
  m_compound = std::make_unique<CFontProgram::CCompound>(std::vector<CFontProgram::CCompound::Component>{
      {static_cast<uint32_t>(base.value_or(0)), {1, 0, 0, 1, 0, 0}},
      {static_cast<uint32_t>(accent.value_or(0)), {1, 0, 0, 1, accentOrigin.x, accentOrigin.y}},
  });
}

// Moving out both members leaves an empty path and a null compound, ready for the next glyph. A
// compound wins over any points drawn; with neither, the null m_compound is what is returned.
std::unique_ptr<CFontProgram::COutline> COutlineRecorder::Take() {
  CPath path = std::exchange(m_path, CPath());
  if (m_compound || path.GetPoints().empty()) return std::move(m_compound);
  return std::make_unique<CPath>(std::move(path));
}

std::unique_ptr<CFontProgram::COutline> CType1CharstringToOutlineConverter::Convert(
    std::span<const uint8_t> charString) {
  Parse(charString);
  return m_outline.Take();
}

// Type 1 stems are measured from the left sidebearing point, while path points are absolute, so
// the side bearing is added here. With a side bearing y of 10, an edge at 5 becomes 15.
void CType1CharstringToOutlineConverter::OnHStem(Stem stem) {
  m_outline.Stem(Zone::kHorizontal, m_sideBearing.y + stem.edge, stem.width, stem.width);
}

void CType1CharstringToOutlineConverter::OnVStem(Stem stem) {
  m_outline.Stem(Zone::kVertical, m_sideBearing.x + stem.edge, stem.width, stem.width);
}

void CType1CharstringToOutlineConverter::OnSeac(const Seac& seac) {
  m_outline.Seac(m_font.FindStandardGlyph(seac.baseCode), m_font.FindStandardGlyph(seac.accentCode),
                 GetAccentOrigin(seac));
}

std::unique_ptr<CFontProgram::COutline> CType2CharstringToOutlineConverter::Convert(size_t glyph) {
  ParseGlyph(glyph);
  return m_outline.Take();
}

// Only the whole part of the width decides whether the stem is a ghost: -20.5 truncates to -20 and
// is a top ghost. Other stems keep their fraction, since `width` is passed on as it is.
void CType2CharstringToOutlineConverter::OnHStem(double edge, double width) {
  m_outline.Stem(Zone::kHorizontal, edge, width, std::trunc(width));
}

void CType2CharstringToOutlineConverter::OnVStem(double edge, double width) {
  m_outline.Stem(Zone::kVertical, edge, width, std::trunc(width));
}

void CType2CharstringToOutlineConverter::OnSeac(const Seac& seac) {
  m_outline.Seac(m_components.Find(seac.baseCode), m_components.Find(seac.accentCode), seac.offset);
}

// The caller's box is the starting value, so one box can be carried through many glyphs. It is
// written back even when parsing fails, with the points met until then.
bool CType1CharstringToBBoxConverter::Run(std::span<const uint8_t> charString, FontBBox& box) {
  m_box = box;
  const bool parsed = Parse(charString);
  box = m_box;
  return parsed;
}

void CType1CharstringToBBoxConverter::OnCurveTo(Point a, Point b, Point c) {
  Point point = m_current;
  for (const Point delta : {a, b, c}) Include(point += delta);
}

void CType1CharstringToBBoxConverter::OnSeac(const Seac&) {
  ZEB::TraceDebug(
      CFontProgram::kTraceComponent,
      "Type1 font with empty fontbbox contains composite glyph. Skipping compound glyphs for bbox generation");
}

// The box only grows: {0, 0, 10, 10} and the point (-5, 12) give {-5, 0, 10, 12}. A start of all
// zeros therefore keeps the origin inside.
void CType1CharstringToBBoxConverter::Include(Point point) {
  const auto [left, bottom, right, top] = m_box;
  m_box = {std::min(left, point.x), std::min(bottom, point.y), std::max(right, point.x), std::max(top, point.y)};
}

// The flag is cleared first, so that one checker can serve many glyphs. The result of the parser
// is not asked for: a glyph that fails before it draws counts as drawing nothing.
bool CType2CharstringChecker::DrawsNothing(size_t glyph) {
  m_draws = false;
  ParseGlyph(glyph);
  return !m_draws;
}

void CType2CharstringChecker::NoteDrawing(bool draws) {
  if (!draws) return;
  m_draws = true;
  // One visible segment settles the answer, so the rest of the glyph need not be read.
  Stop();
}

void CType1SeacChecker::OnSeac(const Seac& seac) {
  for (const int code : {seac.baseCode, seac.accentCode}) Mark(m_usage, m_font.FindStandardGlyph(code));
}

void CType2SeacChecker::OnSeac(const Seac& seac) {
  for (const int code : {seac.baseCode, seac.accentCode}) Mark(m_usage, m_components.Find(code));
}

}  // namespace PDF
