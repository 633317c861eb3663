// SPDX-License-Identifier: Apache-2.0
// Squares, circles, polygons, lines and ink.

#include <algorithm>
#include <numbers>

#include "annotations/appearances/canvas.h"
#include "annotations/line_annotation.h"
#include "annotations/shape_annotations.h"

namespace PDF {
namespace {

using std::numbers::pi;

// As multiples of the line width.
constexpr double kEndingRadius = 3;
constexpr double kArrowLength = 9;

// A shape that is drawn takes `rect` as its rectangle.
template <class Shape, class Outline>
bool DrawClosedShape(Shape& shape, const CRect& rect, TAppearanceKind kind, TAppearanceState state, Outline outline) {
  if (!shape.GetDocument()) return false;
  CCanvas canvas(*shape.GetDocument(), rect);
  // A border of width 0 is not stroked here, although PDF itself would draw such a line as thin as
  // the device can.
  const bool stroke = shape.GetBorder().GetWidth() > 0 && canvas.SetStroke(shape.GetColor());
  const bool fill = canvas.SetFill(shape.GetInteriorColor());
  // Nothing would be visible, so the appearance is removed and the shape keeps its rectangle.
  if (!stroke && !fill) return RemoveAppearance(shape, kind, state);
  shape.SetRect(rect);
  // Has to precede the outline, as PDF allows no change of the graphics state between the
  // construction of a path and its painting.
  if (stroke) canvas.SetLineStyle(shape.GetBorder());
  outline(canvas);
  canvas.Paint(fill, stroke);
  return StoreDrawing(shape, kind, state, canvas);
}

// What the middle of the border runs along.
CRect GetInscribedRect(const CInscribedShapeAnnotation& shape, const CCanvas& canvas) {
  // Half of the stroke lies outside its path, so the second inset keeps it within the box: without
  // differences, a box 100 wide and a border of 4 give a path from 2 to 98.
  return Inset(Inset(canvas.GetBox(), shape.GetRectDifferences()), shape.GetBorder().GetWidth() / 2);
}

// The negative inset enlarges the bounds by a full line width, more than the half that a straight
// stroke needs, and by at least 1: a width of 0.5 gives 1, a width of 3 gives 3.
CRect ComputeVertexBounds(std::span<const CPoint> vertices, double lineWidth) {
  return Inset(CRect::BoundsOf(vertices), -std::max(1.0, lineWidth));
}

// The tip lies one line width from the end, and the arms leave it at 30 degrees to either side of
// the direction. For width 2, direction 0 and an end at (100, 0), the tip is (102, 0) and the arms
// are 18 long. The path stays open; DrawLineEnding closes it where needed.
void AppendArrow(CCanvas& canvas, CPoint end, double width, double direction) {
  const CPoint tip = end + width * GetUnitVector(direction);
  canvas.Move(tip + kArrowLength * width * GetUnitVector(direction + pi / 6));
  canvas.Line(tip);
  canvas.Line(tip + kArrowLength * width * GetUnitVector(direction - pi / 6));
}

void AppendBar(CCanvas& canvas, CPoint middle, double halfLength, double direction) {
  canvas.Move(middle + halfLength * GetUnitVector(direction));
  canvas.Line(middle - halfLength * GetUnitVector(direction));
}

struct CEndingStyle {
  double width;
  bool fill;
  bool stroke;
};

// The direction points from the end into the line.
void DrawLineEnding(CCanvas& canvas, CPoint end, TLineEnding ending, double direction, CEndingStyle style) {
  using enum TLineEnding;
  const bool isOpenArrow = ending == OpenArrow || ending == ROpenArrow;
  const bool isArrow = isOpenArrow || ending == ClosedArrow || ending == RClosedArrow;
  // Arrows need a stroke even if there is a fill colour; the other endings are drawn with either.
  if (ending == None || (!style.stroke && (isArrow || !style.fill))) return;

  const double radius = kEndingRadius * style.width;
  // The endings built from x and y use local coordinates, while AppendArrow and AppendBar are
  // given `end` itself.
  const auto [x, y] = canvas.ToLocal(end);
  if (isArrow) {
    // The arms of a plain arrow open into the line; the R kinds are turned by half a circle and
    // open away from it.
    AppendArrow(canvas, end, style.width, ending == OpenArrow || ending == ClosedArrow ? direction : direction - pi);
    if (!isOpenArrow) canvas.ClosePath();
  } else if (ending == Square) {
    canvas.MoveTo(x - radius, y);
    canvas.Rectangle(x - radius, y - radius, 2 * radius, 2 * radius);
  } else if (ending == Circle) {
    canvas.MoveTo(x, y);
    canvas.AppendCircle(x, y, radius);
  } else if (ending == Diamond) {
    canvas.MoveTo(x, y - radius);
    canvas.LineTo(x + radius, y);
    canvas.LineTo(x, y + radius);
    canvas.LineTo(x - radius, y);
    canvas.ClosePath();
  } else if (ending == Butt) {
    AppendBar(canvas, end, radius, direction + pi / 2);
  } else {
    AppendBar(canvas, end, kArrowLength * style.width, direction + pi / 3);
  }
  // Filling would close the two arms of an open arrow into a triangle.
  canvas.Paint(style.fill && !isOpenArrow, style.stroke);
}

template <class Line>
CEndingStyle ApplyLineStyle(CCanvas& canvas, const Line& line) {
  // Sets up the canvas for the line and its endings alike, so it must run before a path is begun.
  const bool stroke = canvas.SetStroke(line.GetColor());
  if (stroke) canvas.SetLineStyle(line.GetBorder());
  return {line.GetBorder().GetWidth(), canvas.SetFill(line.GetInteriorColor()), stroke};
}

// Drops the points that follow their predecessor too closely to steer a curve.
std::vector<CPoint> ThinOut(std::span<const CPoint> points) {
  constexpr double kMinDistance = 3;
  std::vector<CPoint> kept{points.front()};
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    // Measures the way through the previous point, whether that was kept or not. For points 1
    // apart on a straight line the sum is 1, 2 and then 3, so every third point is kept.
    if (GetDistance(kept.back(), points[i - 1]) + GetDistance(points[i - 1], points[i]) >= kMinDistance)
      kept.push_back(points[i]);
  }
  // The first and last points stay whatever their distance, so a stroke keeps its ends and
  // DrawSmoothStroke gets the two knots it needs.
  kept.push_back(points.back());
  return kept;
}

void DrawSmoothStroke(CCanvas& canvas, std::span<const CPoint> knots) {
  if (knots.size() == 2) return canvas.StrokeLine(knots[0], knots[1]);
  canvas.Move(knots.front());
  CPoint outgoing = knots.front();
  for (size_t i = 1; i + 1 < knots.size(); ++i) {
    const double before = GetDistance(knots[i - 1], knots[i]);
    const double total = before + GetDistance(knots[i], knots[i + 1]);
    // Both control points at a knot lie on a line parallel to the chord between its neighbours, so
    // the curve has no corner there. Their distances follow those to the neighbours: 10 before and
    // 30 after put them 0.125 of the chord back and 0.375 ahead. If all three knots coincide, 0.25
    // avoids a division by zero.
    const double share = total > 0 ? 0.5 * before / total : 0.25;
    const CPoint tangent = knots[i + 1] - knots[i - 1];
    canvas.Curve(outgoing, knots[i] - share * tangent, knots[i]);
    outgoing = knots[i] + (0.5 - share) * tangent;
  }
  canvas.Curve(knots[knots.size() - 2], outgoing, knots.back());
  canvas.StrokePath();
}

}  // namespace

bool CSquareAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts) {
  return DrawClosedShape(*this, GetRect(), kind, state, [&](CCanvas& canvas) {
    const CRect rect = GetInscribedRect(*this, canvas);
    canvas.MoveTo(rect.x1, rect.y1);
    canvas.AppendRect(rect);
  });
}

bool CCircleAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts) {
  return DrawClosedShape(*this, GetRect(), kind, state, [&](CCanvas& canvas) {
    const auto [left, bottom, right, top] = GetInscribedRect(*this, canvas);
    const double x = (left + right) / 2;
    const double y = (bottom + top) / 2;
    // Each axis has its own radius, so a box that is not square gives an ellipse: 100 by 60 has
    // radii 50 and 30. The four curves below are its quarters, from the left by way of the bottom.
    const double dx = kCircleControl * (x - left);
    const double dy = kCircleControl * (y - bottom);
    canvas.MoveTo(left, y);
    canvas.CurveTo(left, y - dy, x - dx, bottom, x, bottom);
    canvas.CurveTo(x + dx, bottom, right, y - dy, right, y);
    canvas.CurveTo(right, y + dy, x + dx, top, x, top);
    canvas.CurveTo(x - dx, top, left, y + dy, left, y);
    canvas.ClosePath();
  });
}

bool CPolygonAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts) {
  // The list holds two numbers for each vertex, so 4 is the least that makes a line.
  if (m_vertices.size() < 4) return RemoveAppearance(*this, kind, state);
  const std::vector<CPoint> vertices = ToPoints(m_vertices);
  const CRect bounds = ComputeVertexBounds(vertices, GetBorder().GetWidth());
  return DrawClosedShape(*this, bounds, kind, state, [&](CCanvas& canvas) {
    canvas.Move(vertices.front());
    for (const CPoint& vertex : vertices) canvas.Line(vertex);
    canvas.ClosePath();
  });
}

bool CPolyLineAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts) {
  if (!GetDocument()) return false;
  if (m_vertices.size() < 4) return RemoveAppearance(*this, kind, state);
  const std::vector<CPoint> vertices = ToPoints(m_vertices);
  const double width = GetBorder().GetWidth();
  // Set before the canvas is created from it. With a width of 2, endings add 18 to the margin of
  // 2, as their arms may reach beyond the outermost vertices.
  SetRect(Inset(ComputeVertexBounds(vertices, width), m_endings.IsSet() ? -kArrowLength * width : 0));

  CCanvas canvas(*GetDocument(), GetRect());
  const CEndingStyle style = ApplyLineStyle(canvas, *this);
  if (style.stroke) {
    canvas.Move(vertices.front());
    for (const CPoint& vertex : std::span(vertices).subspan(1)) canvas.Line(vertex);
    canvas.StrokePath();
  }
  // Each direction leads from the end to the neighbouring vertex, as DrawLineEnding expects.
  DrawLineEnding(canvas, vertices.front(), m_endings.start, GetDirection(vertices[0], vertices[1]), style);
  DrawLineEnding(canvas, vertices.back(), m_endings.end, GetDirection(vertices.back(), vertices[vertices.size() - 2]),
                 style);
  return StoreDrawing(*this, kind, state, canvas);
}

bool CLineAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts) {
  if (!GetDocument()) return false;
  const CLineGeometry geometry = ComputeGeometry();
  CCanvas canvas(*GetDocument(), GetRect());
  const CEndingStyle style = ApplyLineStyle(canvas, *this);
  if (style.stroke && m_leaderLength != 0) {
    for (const auto& [from, to] : geometry.leaders) canvas.StrokeLine(from, to);
  }
  const auto& [start, end] = geometry.mainLine;
  if (style.stroke) canvas.StrokeLine(start, end);
  // Endings follow the line so that their fill covers it.
  DrawLineEnding(canvas, start, m_endings.start, geometry.startDirection, style);
  DrawLineEnding(canvas, end, m_endings.end, geometry.endDirection, style);
  // The drawing holds no text, so a caption that readers show with the line (ISO 32000-1, table 175) is lost: the
  // appearance is stored, but not called complete.
  const bool showsCaption = m_hasCaption && !GetContents().GetUnicode().empty();
  // StoreDrawing has to stand first: behind the test for the caption it would not be called for a
  // line that has one.
  return StoreDrawing(*this, kind, state, canvas) && !showsCaption;
}

bool CInkAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts) {
  if (!GetDocument()) return false;
  if (m_inkList.empty()) return RemoveAppearance(*this, kind, state);
  // Viewers draw every stroke, also beyond the rectangle: a rectangle that holds only some of the points grows to hold
  // them all, where the appearance would lose the rest, and by half the line width beyond them, where it would cut the
  // outermost strokes to half their width.
  const CRect rect = GetRect();
  CRect bounds = rect;
  for (const std::span<const double> stroke : m_inkList) {
    // Rounding down to an even count drops a last number without a partner: 7 numbers make three
    // points.
    for (const CPoint& point : ToPoints(stroke.first(stroke.size() / 2 * 2))) bounds.Include(point);
  }
  if (bounds != rect) {
    const double half = GetBorder().GetWidth() / 2;
    // Only the sides that moved get the extra half width: with a left edge at 10, a point at 4 and
    // a line width of 2, the new edge is 3.
    if (bounds.x1 < rect.x1) bounds.x1 -= half;
    if (bounds.y1 < rect.y1) bounds.y1 -= half;
    if (bounds.x2 > rect.x2) bounds.x2 += half;
    if (bounds.y2 > rect.y2) bounds.y2 += half;
    SetRect(bounds);
  }
  CCanvas canvas(*GetDocument(), GetRect());
  if (canvas.SetStroke(GetColor())) {
    canvas.SetLineStyle(GetBorder());
    for (const std::span<const double> stroke : m_inkList) {
      const std::vector<CPoint> points = ToPoints(stroke.first(stroke.size() / 2 * 2));
      // A single point draws nothing, as the smoothing needs two.
      if (points.size() >= 2) DrawSmoothStroke(canvas, ThinOut(points));
    }
  }
  return StoreDrawing(*this, kind, state, canvas);
}

}  // namespace PDF
