// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/canvas.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "annotations/markup_annotation.h"
#include "base/bytes.h"
#include "base/tokenizer.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"
#include "streams/memory_stream.h"

namespace PDF {

// Collects drawing operators for one appearance and turns them into a form that an annotation can
// store. Move, Line and Curve take page coordinates and shift them by the corner of the area,
// while Draw passes its numbers on as they are. Once all is drawn, StoreDrawing finishes the form,
// wraps it if it is translucent and hands it to the annotation. The remaining functions help with
// rotation, control characters, rectangles and points.
CColorSpace* CAnnotation::GetColorSpace() const {
  return m_document ? GetPaintingColorSpace(*m_document, m_color) : nullptr;
}

CColorSpace* CAnnotation::GetDeviceColorSpace(DOC::TColorSpaceFamily family) const {
  return m_document ? GetPaintingColorSpace(*m_document, family) : nullptr;
}

CCanvas::CCanvas(CDocument& document, const CRect& area, TAppearanceFonts fonts)
    : CCanvas(document, area, fonts, ZEB::MakeObject<ZEB::CMemoryStream>()) {}

// The base class and m_content share one stream: the generator gets it as its content and
// FinishForm reads it back. The base is initialised before the members, so it receives the pointer
// before the move empties the parameter.
CCanvas::CCanvas(CDocument& document, const CRect& area, TAppearanceFonts fonts, ZEB::CStreamPtr content)
    : CAPGenerator(document, MakeDictionary(), content, fonts), m_area(area), m_content(std::move(content)) {}

// With the area's corner at (100, 200), the page point (110, 205) becomes (10, 5).
void CCanvas::Move(CPoint to) { MoveTo(ToLocal(to).x, ToLocal(to).y); }

void CCanvas::Line(CPoint to) { LineTo(ToLocal(to).x, ToLocal(to).y); }

void CCanvas::Curve(CPoint first, CPoint second, CPoint to) {
  CurveTo(ToLocal(first).x, ToLocal(first).y, ToLocal(second).x, ToLocal(second).y, ToLocal(to).x, ToLocal(to).y);
}

void CCanvas::StrokeLine(CPoint from, CPoint to) {
  Move(from);
  Line(to);
  StrokePath();
}

// Numbers collect in `n` until an operator uses them: "10 20 m 30 20 l S" moves, draws a line and
// strokes. Each path operator needs its full set of operands, as the array is not cleared in
// between. S only strokes, f only fills, and a token that matches none of the tests does both, as
// B asks.
void CCanvas::Draw(std::string_view operators) {
  std::array<double, 6> n{};
  size_t count = 0;
  for (ZEB::CTokenizerA tokens(operators, ' ', {.skipEmpty = true}); tokens.HasToken(); tokens.NextToken()) {
    const std::string& token = tokens.GetToken();
    if (double number = 0; std::from_chars(token.data(), token.data() + token.size(), number).ec == std::errc()) {
      // There is room for the six operands of a curve; `at` throws on a seventh number in a row.
      n.at(count++) = number;
      continue;
    }
    count = 0;
    if (token == "m")
      MoveTo(n[0], n[1]);
    else if (token == "l")
      LineTo(n[0], n[1]);
    else if (token == "c")
      CurveTo(n[0], n[1], n[2], n[3], n[4], n[5]);
    else if (token == "re")
      Rectangle(n[0], n[1], n[2], n[3]);
    else if (token == "h")
      ClosePath();
    else
      Paint(token != "S", token != "f");
  }
}

void CCanvas::SetLineStyle(const CBaseAnnotBorder& border, double width) {
  SetLineWidth(width);
  // Readers draw a border for a pattern that paints nothing or that the format forbids, solid or dashed in their own
  // way, so it is drawn solid rather than lost or written as an operator the format forbids.
  if (border.IsDashed() && PaintsDashes(border.GetDashArray())) SetDash(border.GetDashArray(), 0);
}

CObjectPtr CCanvas::FinishForm(const CRect& box) {
  // The content has to be finished before it is read back, and the stream is reset between writing
  // and encoding.
  Finish();
  const CObjectPtr form = GetDocument()->CreateFormXObject(box);
  m_content->Reset();
  form.Encode(m_content, "FlateDecode");
  form.AddEntry("Resources", GetResources().GetObject());
  return form;
}

CObjectPtr WrapWithOpacity(CFile& file, const CObjectPtr& form, double opacity) {
  if (opacity == 1) return form;
  // The group is composed as a whole before the opacity applies. Otherwise a fill would show
  // through a stroke that overlaps it.
  form.AddEntry("Group", MakeDictionary({{"S", MakeName("Transparency")}}));
  const CObjectPtr state = MakeDictionary({{"Type", MakeName("ExtGState")},
                                           {"AIS", MakeBoolean(false)},
                                           {"CA", MakeReal(opacity)},
                                           {"ca", MakeReal(opacity)}});
  // The wrapper's matrix is the identity, so its box must enclose the inner form as its own matrix
  // places it. A box of 100 by 50 under a quarter turn becomes one of 50 by 100.
  const CObjectPtr wrapper = file.CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("XObject")},
      {"Subtype", MakeName("Form")},
      {"FormType", MakeInteger(1)},
      {"Resources", MakeDictionary({{"XObject", MakeDictionary({{"MWFOForm", form}})},
                                    {"ExtGState", MakeDictionary({{"R0", state}})}})},
      {"Matrix", MakeMatrixArray({})},
      {"BBox", MakeRectArray(ReadMatrix(form["Matrix"]).TransformRect(ReadRect(form["BBox"])))},
  }));
  // The names must match the resource keys above, and the graphics state must be set before the
  // form is painted.
  wrapper.Encode(ZEB::AsBytes("/R0 gs\n/MWFOForm Do\n"), "FlateDecode");
  return wrapper;
}

// The annotation must belong to a document, since the wrapper is created in that document's file.
bool StoreDrawing(CMarkupAnnotation& annotation, TAppearanceKind kind, TAppearanceState state, CCanvas& canvas) {
  annotation.SetAppearance(
      kind, state, WrapWithOpacity(*annotation.GetDocument()->GetFile(), canvas.FinishForm(), annotation.GetOpacity()));
  return true;
}

bool RemoveAppearance(CAnnotation& annotation, TAppearanceKind kind, TAppearanceState state) {
  annotation.SetAppearance(kind, state, {});
  return true;
}

bool AllowsTransparency(CDocument& document) {
  // Either source is enough to rule transparency out: the identification of the document or the
  // compliance of its file.
  return document.GetPDFAIdentification().part != 1 && document.GetFile()->GetCompliance().part != 1;
}

// Takes the size before the turn. For 90 degrees and a form of 100 by 50, x becomes 50 - y and y
// becomes x, so the corner (100, 0) lands on (50, 100) and (0, 50) on the origin.
CTransformMatrix GetQuarterTurn(int degrees, double width, double height) {
  switch (degrees) {
    case 90:
      return {0, 1, -1, 0, height, 0};
    case 180:
      return {-1, 0, 0, -1, width, height};
    case 270:
      return {0, -1, 1, 0, 0, width};
    default:
      return {};
  }
}

int GetPageRotation(const CAnnotation& annotation) {
  return annotation.GetPage() ? NormalizeRotation(annotation.GetPage()->GetRotate()) : 0;
}

void ShowControlsAsBlanks(std::u16string& text, TLineEnds lineEnds) {
  // The C0 controls, DEL and the C1 controls of Unicode.
  const auto isControl = [](char16_t unit) { return unit < u' ' || (unit >= u'\x7F' && unit <= u'\x9F'); };
  const auto isBlank = [&](char16_t unit) {
    return isControl(unit) && (lineEnds == TLineEnds::Blank || (unit != u'\r' && unit != u'\n'));
  };
  // Replaces unit by unit, so the length stays the same. A tab becomes a blank either way; a line
  // feed survives only with TLineEnds::Break.
  std::ranges::replace_if(text, isBlank, u' ');
}

// A box from (0, 0) to (100, 50) with 2 at the sides and 1 at top and bottom becomes (2, 1) to
// (98, 49). A width of 5 inset by 3 on both sides ends with x1 = 3 and x2 = 2.
CRect Inset(CRect rect, const CRectDifferences& distances) {
  rect.x1 += distances.left;
  rect.y1 += distances.bottom;
  rect.x2 -= distances.right;
  rect.y2 -= distances.top;
  return rect;
}

std::vector<CPoint> ToPoints(std::span<const double> coordinates) {
  std::vector<CPoint> points;
  // The numbers 1, 2, 3 give the points (1, 2) and (3, 0).
  for (size_t i = 0; i < coordinates.size(); i += 2)
    points.emplace_back(coordinates[i], i + 1 < coordinates.size() ? coordinates[i + 1] : 0);
  return points;
}

double GetDistance(CPoint a, CPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

double GetDirection(CPoint from, CPoint to) {
  constexpr double kTolerance = 1e-6;
  const auto [dx, dy] = to - from;
  // Without the tolerance, rounding noise between two nearly equal points would yield an arbitrary
  // angle.
  return std::abs(dx) <= kTolerance && std::abs(dy) <= kTolerance ? 0 : std::atan2(dy, dx);
}

CPoint GetUnitVector(double direction) { return {std::cos(direction), std::sin(direction)}; }

}  // namespace PDF
