// SPDX-License-Identifier: Apache-2.0
// Text markup and links, which are drawn along their QuadPoints.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "annotations/appearances/canvas.h"
#include "annotations/link_annotation.h"
#include "annotations/text_markup_annotation.h"
#include "base/bytes.h"
#include "color/spaces/color_space.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

using TQuad = std::array<CPoint, 4>;
constexpr size_t kQuadNumbers = 8;

// The last one is filled up with zeros.
std::vector<TQuad> ToQuads(std::span<const double> coordinates) {
  const std::vector<CPoint> points = ToPoints(coordinates);
  std::vector<TQuad> quads((points.size() + 3) / 4);
  for (size_t i = 0; i < points.size(); ++i) quads[i / 4][i % 4] = points[i];
  return quads;
}

// Twice the area that an outline through the corners in this order encloses, with its sign.
double GetEnclosedArea(const std::array<CPoint, 4>& outline) {
  double area = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const CPoint from = outline[i], to = outline[(i + 1) % outline.size()];
    area += from.x * to.y - to.x * from.y;
  }
  return area;
}

// The corners of a text markup quadrilateral come in the order of the text (ISO 32000-1, table 179, and figure 64):
// upper left, upper right, lower left, lower right. Some writers take the table's word "counterclockwise" and give them
// around the quadrilateral instead; read in the order of the text, they would make two crossed triangles. Those are put
// in the order of the text, where the outline around them encloses more than the one in the order of the text. Their
// first edge runs along the text, which lies to its left when they run counterclockwise, so that it is the baseline
// (from the lower left), and to its right when they run clockwise, so that it is the upper edge (from the upper left).
TQuad InTextOrder(const TQuad& p) {
  const double around = GetEnclosedArea(p);
  if (std::abs(around) <= std::abs(GetEnclosedArea({p[0], p[1], p[3], p[2]}))) return p;
  if (around < 0) return {p[0], p[1], p[3], p[2]};
  return {p[3], p[2], p[0], p[1]};
}

std::vector<TQuad> ToTextQuads(std::span<const double> coordinates) {
  std::vector<TQuad> quads = ToQuads(coordinates);
  std::ranges::transform(quads, quads.begin(), InTextOrder);
  return quads;
}

void AppendOutline(CCanvas& canvas, const TQuad& corners) {
  canvas.Move(corners[0]);
  for (const CPoint& corner : std::span(corners).subspan(1)) canvas.Line(corner);
  canvas.ClosePath();
}

// A quadrilateral as the text in it reads. The edge from its first corner to its second, the upper edge, orients the
// text, whatever the rotation of the page (ISO 32000-1, table 179); so the corners come in the order of the text: upper
// left, upper right, lower left, lower right. Some writers give the lower edge first; the upper edge then lies to the
// right of the baseline, and what is drawn above the baseline is drawn towards it, as readers mark such text inside its
// quadrilateral rather than outside.
struct CTextBand {
  static CTextBand Of(const TQuad& p) {
    const CPoint along = p[3] - p[2], across = p[0] - p[2];
    const double side = along.x * across.y - along.y * across.x < 0 ? -1 : 1;
    return {p[2], p[3], p[0], p[1], GetDistance(p[0], p[2]), GetDistance(p[2], p[3]), side};
  }

  double GetLineWidth() const { return height / 12; }
  double GetAngle() const { return GetDirection(start, end); }

  CPoint start, end;
  CPoint topStart, topEnd;
  double height;
  double length;
  // 1 where the upper edge lies to the left of the baseline, as it does for upright text, -1 where it lies to the
  // right.
  double side;
};

void DrawUnderline(CCanvas& canvas, const CTextBand& band) {
  const CPoint lift = 1.75 * band.GetLineWidth() * GetUnitVector(band.GetAngle() + band.side * std::numbers::pi / 2);
  canvas.StrokeLine(band.start + lift, band.end + lift);
}

void DrawStrikeOut(CCanvas& canvas, const CTextBand& band) {
  constexpr double kLevel = 4.0 / 9;
  canvas.StrokeLine(band.start + kLevel * (band.topStart - band.start), band.end + kLevel * (band.topEnd - band.end));
}

// Fills a strip with a pattern of one zigzag.
void DrawSquiggle(CCanvas& canvas, const CTextBand& band, const CAnnotation& annotation) {
  constexpr int kTileWidth = 10, kTileHeight = 12, kTileStep = 13;
  constexpr double kStretch = 1.75;
  const double scale = 3 * band.GetLineWidth() / kTileStep;
  const auto [cosine, sine] = GetUnitVector(band.GetAngle());
  const auto [x, y] = canvas.ToLocal(band.start);
  const CTransformMatrix matrix = CTransformMatrix(kStretch * scale, 0, 0, scale, 0, 0) *
                                  CTransformMatrix(cosine, sine, -band.side * sine, band.side * cosine, x, y);

  CDocument& document = *canvas.GetDocument();
  const CObjectPtr pattern = document.GetFile()->CreateIndirectObject(MakeDictionary({
      {"BBox", MakeRectArray({0, 0, kTileWidth, kTileHeight})},
      {"PaintType", MakeInteger(2)},
      {"PatternType", MakeInteger(1)},
      {"TilingType", MakeInteger(3)},
      {"Resources", MakeDictionary()},
      {"Type", MakeName("Pattern")},
      {"XStep", MakeInteger(kTileWidth)},
      {"YStep", MakeInteger(kTileStep)},
  }));
  pattern.Encode(ZEB::AsBytes("q 1 i 1 J 1 j 1 w [] 0 d 0 1 m 5 11 l 10 1 l S Q\n"), "FlateDecode");
  pattern.AddEntry("Matrix", MakeMatrixArray(matrix));

  canvas.SetFillColorSpace(
      CColorSpace::Create(document, MakeArray({MakeName("Pattern"), annotation.GetColorSpace()->GetObject()})));
  canvas.SetFillColor(annotation.GetColor(), pattern);
  canvas.SaveGraphicsState();
  canvas.ConcatMatrix(matrix);
  canvas.Rectangle(0, 0, band.length / scale / kStretch, kTileHeight);
  canvas.FillPath();
  canvas.RestoreGraphicsState();
}

void DrawLines(CCanvas& canvas, const CAnnotation& annotation) {
  const TAnnotationSubtype subtype = annotation.GetSubtype();
  if (subtype != TAnnotationSubtype::Squiggly) canvas.SetStroke(annotation.GetColor());
  for (const TQuad& quad : ToTextQuads(annotation.GetCoordinates())) {
    const CTextBand band = CTextBand::Of(quad);
    // The zigzag of a band without height would be scaled to nothing, and its strip would have no end.
    if (band.height == 0 && subtype == TAnnotationSubtype::Squiggly) continue;
    canvas.SetLineWidth(band.GetLineWidth());
    if (subtype == TAnnotationSubtype::Underline)
      DrawUnderline(canvas, band);
    else if (subtype == TAnnotationSubtype::StrikeOut)
      DrawStrikeOut(canvas, band);
    else
      DrawSquiggle(canvas, band, annotation);
  }
}

// A highlight without a quadrilateral marks no text (ISO 32000-1, 12.5.6.10, makes QuadPoints required), and viewers
// draw nothing for it; filled over the whole rectangle, a dark one would hide what lies beneath it.
void DrawHighlight(CCanvas& canvas, const CAnnotation& annotation) {
  if (annotation.GetCoordinates().size() < kQuadNumbers) return;
  canvas.SetFill(annotation.GetColor());
  canvas.SetGraphicsStateParameter("BM", MakeName("Multiply"));
  canvas.SetGraphicsStateParameter("AIS", MakeBoolean(false));
  for (const TQuad& p : ToTextQuads(annotation.GetCoordinates())) AppendOutline(canvas, {p[0], p[1], p[3], p[2]});
  canvas.FillPath();
}

// With its corners in either turn, or in the order of the text in it, which writers of links use as well: drawn along
// that order, such a rectangle would be two crossed triangles.
bool IsUprightRectangle(const TQuad& p) {
  return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
         (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
         (p[0].y == p[1].y && p[0].x == p[2].x && p[2].y == p[3].y && p[1].x == p[3].x);
}

}  // namespace

bool CTextMarkupAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts) {
  if (!GetDocument() || GetSubtype() == TAnnotationSubtype::Unknown) return false;
  // Viewers mark every quadrilateral, also beyond the rectangle; an appearance confined to it would lose the rest.
  if (const std::span<const double> coordinates = GetCoordinates(); coordinates.size() >= kQuadNumbers) {
    CRect bounds = GetRect();
    for (const CPoint& corner : ToPoints(coordinates.first(coordinates.size() / kQuadNumbers * kQuadNumbers))) {
      bounds.Include(corner);
    }
    if (bounds != GetRect()) SetRect(bounds);
  }
  CCanvas canvas(*GetDocument(), GetRect());
  canvas.SetStrokeAlpha(GetOpacity());
  canvas.SetFillAlpha(GetOpacity());
  if (GetColorSpace()) (GetSubtype() == TAnnotationSubtype::Highlight ? DrawHighlight : DrawLines)(canvas, *this);
  SetAppearance(kind, state, canvas.FinishForm());
  return true;
}

bool CLinkAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts) {
  if (GetBorder().GetWidth() < 1) return RemoveAppearance(*this, kind, state);
  return CreateBorderAppearance(kind, state);
}

bool CLinkAnnotation::CreateBorderAppearance(TAppearanceKind kind, TAppearanceState state) {
  if (GetBorder().GetWidth() <= 0 || !GetColorSpace()) return RemoveAppearance(*this, kind, state);
  CCanvas canvas(*GetDocument(), GetRect());
  canvas.SetStroke(GetColor());
  // A border as wide as the rectangle is high, or wide, or wider, covers all of it, as readers draw it inside the
  // rectangle. Drawn that wide, the edges of its outline would be pulled onto one line, and a stroke along a line of no
  // height covers only the length of that line: the rest of the rectangle would stay bare. Half the side covers it all.
  // An underline is one line, which covers the height of the rectangle however wide it is.
  const double side = std::min(GetRect().GetWidth(), GetRect().GetHeight());
  const bool isOutline = GetBorder().GetStyle() != TBorderStyle::Underline;
  const double width = isOutline && side > 0 && GetBorder().GetWidth() >= side ? side / 2 : GetBorder().GetWidth();
  canvas.SetLineStyle(GetBorder(), width);

  const CRect inside = Inset(GetRect(), width / 2);
  const std::span<const double> coordinates = GetQuadPoints();
  for (TQuad& quad : ToQuads(coordinates.first(coordinates.size() / kQuadNumbers * kQuadNumbers))) {
    for (auto& [x, y] : quad) {
      x = std::max(inside.x1, std::min(inside.x2, x));
      y = std::max(inside.y1, std::min(inside.y2, y));
    }
    if (GetBorder().GetStyle() == TBorderStyle::Underline) {
      canvas.Move(quad[0]);
      canvas.Line(quad[1]);
    } else if (IsUprightRectangle(quad)) {
      canvas.AppendRect(CRect::BoundsOf(std::array{canvas.ToLocal(quad[0]), canvas.ToLocal(quad[1]),
                                                   canvas.ToLocal(quad[2]), canvas.ToLocal(quad[3])}));
    } else {
      AppendOutline(canvas, quad);
    }
  }
  canvas.StrokePath();
  SetAppearance(kind, state, canvas.FinishForm());
  return true;
}

}  // namespace PDF
