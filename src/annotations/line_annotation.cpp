// SPDX-License-Identifier: Apache-2.0
#include "annotations/line_annotation.h"

#include <cmath>
#include <numbers>

#include "annotations/entries.h"

namespace PDF {
namespace {

// A line whose ends are closer than this along both axes has no direction.
constexpr double kMinExtent = 1e-6;
// The room that line endings need around the line, in line widths.
constexpr double kEndingMargin = 9;
// By how much moving a line may change the size of its rectangle.
constexpr double kSizeTolerance = 1;

// The distance is in page units only if the direction has length 1. Transform passes a whole shift
// as the direction, with a distance of 1.
CPoint Move(CPoint point, CPoint direction, double distance) {
  return {point.x + direction.x * distance, point.y + direction.y * distance};
}

CRect Grow(const CRect& rect, double margin) {
  return {rect.x1 - margin, rect.y1 - margin, rect.x2 + margin, rect.y2 + margin};
}

// Moves the edges that the direction points at.
CRect GrowTowards(CRect rect, CPoint direction, double distance) {
  (direction.x < 0 ? rect.x1 : rect.x2) += direction.x * distance;
  (direction.y < 0 ? rect.y1 : rect.y2) += direction.y * distance;
  return rect;
}

// Whether the outline of the ending would reach beyond the end point.
bool ShortensLine(TLineEnding ending) { return ending >= TLineEnding::OpenArrow && ending <= TLineEnding::Diamond; }

}  // namespace

CLineAnnotation::CLineAnnotation() : CMarkupAnnotation("Line", TAnnotationSubtype::Line) { UseBorderStyle(); }

// Draws in the ends first, then moves the line out to the leaders, and last sets the rectangle.
// The rectangle depends on the border width, the endings and the leader values, so these must be
// up to date before the call.
CLineGeometry CLineAnnotation::ComputeGeometry() {
  // A width of 0 counts as 1, so that the shortening and the margins do not vanish.
  const double width = GetBorder().GetWidth() == 0 ? 1 : GetBorder().GetWidth();
  const double dx = m_line.end.x - m_line.start.x;
  const double dy = m_line.end.y - m_line.start.y;
  // Ends that coincide would make the length 0 and the divisions below meaningless. Such a line is
  // treated as pointing right and is not shortened.
  const bool isPoint = std::abs(dx) <= kMinExtent && std::abs(dy) <= kMinExtent;
  const double length = std::hypot(dx, dy);
  const CPoint along = isPoint ? CPoint(1, 0) : CPoint(dx / length, dy / length);

  const double shortening = isPoint ? 0 : width;
  // With a width of 2 and open arrows at both ends, a line from (0, 0) to (100, 0) is drawn from
  // (2, 0) to (98, 0).
  const CPoint start = Move(m_line.start, along, ShortensLine(m_endings.start) ? shortening : 0);
  const CPoint end = Move(m_line.end, along, ShortensLine(m_endings.end) ? -shortening : 0);

  CLineGeometry geometry;
  geometry.mainLine = {start, end};
  geometry.startDirection = isPoint ? 0 : std::atan2(dy, dx);
  geometry.endDirection = geometry.startDirection - std::numbers::pi;
  CRect bounds = Grow({m_line.start.x, m_line.start.y, m_line.end.x, m_line.end.y}, width);

  if (m_leaderLength != 0) {
    // A positive length puts the line to the left as seen from start to end, a negative one to the
    // right. For a line that runs right, positive means up.
    const CPoint across = m_leaderLength > 0 ? CPoint(-along.y, along.x) : CPoint(along.y, -along.x);
    // The sign has gone into the direction, so only the size counts here. With length 10, offset 2
    // and extension 3, the main line lies 12 away and the leaders run from 2 to 15.
    const double toLine = std::abs(m_leaderLength) + m_leaderOffset;
    const double toTip = toLine + m_leaderExtension;
    geometry.mainLine = {Move(start, across, toLine), Move(end, across, toLine)};
    geometry.leaders[0] = {Move(m_line.start, across, m_leaderOffset), Move(start, across, toTip)};
    geometry.leaders[1] = {Move(end, across, toTip), Move(end, across, m_leaderOffset)};
    bounds = GrowTowards(bounds, across, toTip);
  }
  // The margin comes on top of the line width already added: with a width of 2 and endings, the
  // rectangle gains 18 more on each side.
  SetRect(m_endings.IsSet() ? Grow(bounds, kEndingMargin * width) : bounds);
  return geometry;
}

void CLineAnnotation::SetLine(const CLineSegment& line) {
  if (line == m_line) return;
  m_line = line;
  ComputeGeometry();
  MarkChanged();
}

bool CLineAnnotation::Transform(const CRect& rect) {
  const CRect old = GetRect();
  if (rect == old) return true;
  // Checked before anything changes, so a refused resize leaves the line and its rectangle as they
  // were.
  if (std::abs(rect.GetWidth() - old.GetWidth()) > kSizeTolerance ||
      std::abs(rect.GetHeight() - old.GetHeight()) > kSizeTolerance) {
    return false;
  }
  const CPoint shift(rect.x1 - old.x1, rect.y1 - old.y1);
  SetLine({Move(m_line.start, shift, 1), Move(m_line.end, shift, 1)});
  // SetLine has just computed a rectangle from the geometry. The requested one replaces it, so
  // that a later call with the same rectangle finds nothing to do.
  SetRect(rect);
  return RegenerateAppearance();
}

void CLineAnnotation::LoadEntries() {
  // Must come before the base class loads, or black would overwrite a colour read there.
  m_color = {0, 0, 0};
  CMarkupAnnotation::LoadEntries();
  const auto readPoint = [](const CObjectPtr& array, int index) {
    return CPoint(array[index].GetRealValue(), array[index + 1].GetRealValue());
  };
  m_line = {readPoint(m_object["L"], 0), readPoint(m_object["L"], 2)};
  m_endings = ReadLineEndings(m_object["LE"]);
  m_interiorColor = ReadMarkupColor(m_object["IC"]);
  m_leaderLength = m_object["LL"].GetRealValue();
  m_leaderExtension = m_object["LLE"].GetRealValue();
  m_leaderOffset = m_object["LLO"].GetRealValue();
  m_hasCaption = m_object["Cap"].GetBooleanValue();
  m_captionPosition = m_object["CP"].GetName();
  m_captionOffset = readPoint(m_object["CO"], 0);
  // Stands last because the geometry needs the endings and leader values read above. A rectangle
  // that has an area is kept as loaded.
  if (GetRect().GetWidth() == 0 || GetRect().GetHeight() == 0) ComputeGeometry();
}

void CLineAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  m_object.AddEntry("L", MakeRealArray(std::array{m_line.start.x, m_line.start.y, m_line.end.x, m_line.end.y}));
  WriteEntry(m_object, "IC", OptionalColor(m_interiorColor));
  WriteEntry(m_object, "LE", OptionalLineEndings(m_endings));
  WriteEntry(m_object, "LL", OptionalReal(m_leaderLength));
  WriteEntry(m_object, "LLE", OptionalReal(m_leaderExtension));
  WriteEntry(m_object, "LLO", OptionalReal(m_leaderOffset));
}

}  // namespace PDF
