// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string>

#include "annotations/annotation.h"
#include "annotations/appearances/generator.h"

namespace PDF {

class CMarkupAnnotation;

// Draws one appearance. The form is only made when the drawing is finished.
class CCanvas : public CAPGenerator {
 public:
  // The origin of the form lies at the lower left corner of `area`.
  CCanvas(CDocument& document, const CRect& area, TAppearanceFonts fonts = TAppearanceFonts::Standard);

  CRect GetBox() const { return {0, 0, m_area.GetWidth(), m_area.GetHeight()}; }
  CPoint ToLocal(CPoint point) const { return {point.x - m_area.x1, point.y - m_area.y1}; }

  // These take the coordinates of the page.
  void Move(CPoint to);
  void Line(CPoint to);
  void Curve(CPoint first, CPoint second, CPoint to);
  void StrokeLine(CPoint from, CPoint to);

  // Path construction and painting operators as a content stream has them: m, l, c, re, h, f, B and S.
  void Draw(std::string_view operators);

  // The width and the dashes; the second form draws the dashes with another width.
  void SetLineStyle(const CBaseAnnotBorder& border) { SetLineStyle(border, border.GetWidth()); }
  void SetLineStyle(const CBaseAnnotBorder& border, double width);

  CObjectPtr FinishForm() { return FinishForm(GetBox()); }
  CObjectPtr FinishForm(const CRect& box);

 private:
  CCanvas(CDocument& document, const CRect& area, TAppearanceFonts fonts, ZEB::CStreamPtr content);

  CRect m_area;
  ZEB::CStreamPtr m_content;
};

// A form that paints the given one as a transparency group. An opaque one is returned as it is.
CObjectPtr WrapWithOpacity(CFile& file, const CObjectPtr& form, double opacity);

// Finishes the drawing and stores it, with the annotation's opacity. Always true.
bool StoreDrawing(CMarkupAnnotation& annotation, TAppearanceKind kind, TAppearanceState state, CCanvas& canvas);
// For an annotation that has nothing to draw. Always true.
bool RemoveAppearance(CAnnotation& annotation, TAppearanceKind kind, TAppearanceState state);

// PDF/A-1 does not.
bool AllowsTransparency(CDocument& document);

// Turns a form of that size counter-clockwise and back into the positive quadrant. The identity for other angles.
CTransformMatrix GetQuarterTurn(int degrees, double width, double height);
int GetPageRotation(const CAnnotation& annotation);

// Whether a line end in a text to be shown ends a line or is a blank, as in a row of a list box.
enum class TLineEnds { Break, Blank };
// A tab or another control character has no glyph: it shows as the blank that readers show.
void ShowControlsAsBlanks(std::u16string& text, TLineEnds lineEnds);

// A negative distance grows the rectangle. It may end up inside out.
CRect Inset(CRect rect, const CRectDifferences& distances);
inline CRect Inset(const CRect& rect, double distance) { return Inset(rect, {distance, distance, distance, distance}); }

// Pairs of x and y; a missing last y is 0.
std::vector<CPoint> ToPoints(std::span<const double> coordinates);
inline CPoint operator+(CPoint a, CPoint b) { return {a.x + b.x, a.y + b.y}; }
inline CPoint operator-(CPoint a, CPoint b) { return {a.x - b.x, a.y - b.y}; }
inline CPoint operator*(double factor, CPoint p) { return {factor * p.x, factor * p.y}; }
double GetDistance(CPoint a, CPoint b);
// In radians; 0 for points that coincide.
double GetDirection(CPoint from, CPoint to);
CPoint GetUnitVector(double direction);

// How far from its ends the control points of a quarter circle lie, in radii.
inline constexpr double kCircleControl = 0.5522847498307936;

}  // namespace PDF
