// SPDX-License-Identifier: Apache-2.0
// The icons of notes and file attachments.

#include <array>
#include <string>

#include "annotations/appearances/canvas.h"
#include "annotations/icon_annotations.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

// Draws the icons from fixed path strings and shares the resulting forms within a document. Each
// CreateAppearance picks a CIcon by the annotation's icon name and passes it to ShowIcon, which
// looks the form up by prefix, colour and name and has CreateIconForm build it when it is absent.
// The drawing functions start with the icon colour as fill and black as stroke, and set their own
// line widths. ShowIcon then applies the opacity around the form and resizes the annotation to the
// icon.
constexpr int kMiterJoin = 0;
constexpr int kRoundJoin = 1;

// All in the colour space of the annotation's colour.
struct CIconColors {
  static CIconColors For(const DOC::CColor& color) {
    // In CMYK, black is full K and white is no ink at all, the reverse of the other two cases,
    // where 0 is black and 1 is white.
    if (color.GetCount() == 4) return {color, {0, 0, 0, 1}, {0, 0, 0, 0}};
    if (color.GetCount() == 3) return {color, {0, 0, 0}, {1, 1, 1}};
    // A count other than 1, 3 or 4 ends here as well and gives a black icon in gray.
    return {color.GetCount() == 1 ? color : DOC::CColor{0.0}, {0.0}, {1.0}};
  }

  DOC::CColor icon;
  DOC::CColor black;
  DOC::CColor white;
};

// A bar with round ends that stands for a line of text.
struct CTextBar {
  // Where the straight edge ends, the control point, and the tip.
  std::array<double, 3> left;
  // In the same order as `left`, but growing outwards: 16.1, 16.27, 16.41 against 3.87, 3.7, 3.57
  // in the first bar of the bubble.
  std::array<double, 3> right;
  // The top, its control point, the middle, the lower control point and the bottom.
  std::array<double, 5> y;
};

void DrawTextBars(CCanvas& canvas, const CIconColors& colors, std::initializer_list<CTextBar> bars) {
  // The fill stays black after the call, so shapes in the icon colour have to be painted before
  // the bars.
  canvas.SetFill(colors.black);
  for (const auto& [left, right, y] : bars) {
    // The path runs counterclockwise from the upper left. The first bar of the bubble goes from
    // (3.87, 14.41) round the tip at (3.57, 14.11) to (3.87, 13.81), then along the bottom and
    // back round the right end.
    canvas.MoveTo(left[0], y[0]);
    canvas.CurveTo(left[1], y[0], left[2], y[1], left[2], y[2]);
    canvas.CurveTo(left[2], y[3], left[1], y[4], left[0], y[4]);
    canvas.LineTo(right[0], y[4]);
    canvas.CurveTo(right[1], y[4], right[2], y[3], right[2], y[2]);
    canvas.CurveTo(right[2], y[1], right[1], y[0], right[0], y[0]);
    canvas.LineTo(left[0], y[0]);
    canvas.Draw("h f");
  }
}

void DrawBubble(CCanvas& canvas, const CIconColors& colors) {
  canvas.SetLineWidth(0.6);
  // The outline reaches 19.62 by 17.63. Half the line width of 0.6 brings that to 19.92 by 17.93,
  // just inside the 20 by 18 box given for this icon, so a thicker line would be cut off.
  canvas.Draw(
      "19.62 7.52 m 19.62 5.72 18.12 4.26 16.28 4.26 c 9.07 4.25 l 4.93 0.32 l 6.03 4.26 l 3.7 4.26 l 1.86 4.26 "
      "0.36 5.72 0.36 7.52 c 0.36 14.37 l 0.36 16.17 1.86 17.63 3.7 17.63 c 16.28 17.63 l 18.12 17.63 19.62 "
      "16.17 19.62 14.37 c 19.62 7.52 l h B");
  DrawTextBars(canvas, colors,
               {{{3.87, 3.7, 3.57}, {16.1, 16.27, 16.41}, {14.41, 14.28, 14.11, 13.95, 13.81}},
                {{3.87, 3.7, 3.57}, {16.1, 16.27, 16.41}, {11.23, 11.1, 10.93, 10.76, 10.63}},
                {{3.87, 3.7, 3.57}, {12.84, 13.01, 13.15}, {8.05, 7.91, 7.75, 7.58, 7.45}}});
}

void DrawPage(CCanvas& canvas, const CIconColors& colors) {
  constexpr std::string_view kFoldedCorner =
      "11.28 0.54 m 11.7 0.88 11.65 7.15 11.65 7.15 c 11.65 7.15 17.69 6.79 17.53 6.54 c 17.44 6.41 11.07 0.36 "
      "11.28 0.54 c h B";
  constexpr std::string_view kSheet =
      "10.97 0.41 m 11.48 0.41 11.8 1.25 11.79 2.3 c 11.78 3.98 11.79 5.98 11.79 5.98 c 11.79 5.98 14.71 5.98 "
      "16.36 6.0 c 17.11 6.0 17.61 6.41 17.62 6.84 c 17.62 8.26 17.62 19.65 17.62 19.65 c 0.38 19.65 l 0.38 0.4 "
      "l 10.97 0.42 l B";
  // Replaces the round joins that CreateIconForm sets, so that the corners of the sheet are
  // pointed.
  canvas.SetLineJoin(kMiterJoin);
  canvas.SetLineWidth(0.61);
  // The corner goes first because the sheet is filled over it and hides the part they share.
  canvas.Draw(kFoldedCorner);
  canvas.Draw(kSheet);
  DrawTextBars(canvas, colors,
               {{{4.36, 4.23, 4.12}, {13.79, 13.92, 14.03}, {15.91, 15.75, 15.55, 15.36, 15.2}},
                {{4.36, 4.23, 4.12}, {13.79, 13.92, 14.03}, {12.16, 12.0, 11.81, 11.61, 11.45}},
                {{4.36, 4.23, 4.12}, {11.27, 11.41, 11.51}, {8.41, 8.25, 8.06, 7.86, 7.7}}});
}

void DrawGraph(CCanvas& canvas, const CIconColors& colors) {
  canvas.SetLineWidth(0.39);
  canvas.SetFill(colors.white);
  // The white square is the background and frame, and has to lie beneath both sets of bars.
  canvas.Draw("0.27 0.24 19.38 19.38 re B");
  canvas.SetFill(colors.black);
  // These are the shadows: the same four bars as below, moved about 0.55 right and down, as from
  // 5.79 to 6.34 and from 1.9 to 1.35. The coloured bars painted afterwards leave just their right
  // and lower edges visible.
  canvas.Draw("6.34 1.35 3.09 8.89 re 1.89 1.35 3.09 13.18 re 10.79 1.35 3.09 16.25 re 15.24 1.35 3.1 11.81 re B");
  canvas.SetFill(colors.icon);
  canvas.Draw("5.79 1.9 3.1 8.88 re 1.34 1.9 3.1 13.17 re 10.25 1.9 3.09 16.24 re 14.7 1.9 3.09 11.8 re B");
}

void DrawPaperclip(CCanvas& canvas, const CIconColors&) {
  canvas.SetLineWidth(0.59);
  // One closed outline runs round the whole wire. It needs no colours of its own, as fill and
  // stroke are already set by CreateIconForm.
  canvas.Draw(
      "0.51 13.63 m 0.51 13.25 0.48 4.38 0.48 3.74 c 0.48 3.29 0.49 1.93 1.38 1.05 c 1.89 0.55 2.59 0.31 3.45 "
      "0.32 c 5.46 0.36 6.6 1.61 6.57 3.76 c 6.56 4.66 6.57 10.39 6.57 10.45 c 6.57 10.7 6.36 10.9 6.11 10.9 c "
      "5.86 10.9 5.65 10.7 5.65 10.44 c 5.65 10.21 5.64 4.66 5.65 3.75 c 5.67 2.09 4.95 1.27 3.44 1.24 c 2.83 "
      "1.23 2.35 1.39 2.03 1.71 c 1.4 2.32 1.4 3.39 1.4 3.75 c 1.4 4.37 1.43 13.24 1.43 13.63 c 1.43 13.97 1.52 "
      "15.65 3.03 15.65 c 3.91 15.65 4.29 15.09 4.29 13.77 c 4.29 13.63 l 4.3 13.3 4.28 9.3 4.27 7.24 c 4.27 "
      "7.23 4.27 7.22 4.27 7.21 c 4.28 7.0 4.25 6.32 3.96 6.03 c 3.87 5.94 3.76 5.89 3.6 5.9 c 2.85 5.91 2.86 "
      "7.23 2.86 7.24 c 2.84 10.81 l 2.83 11.07 2.63 11.27 2.37 11.27 c 2.12 11.27 1.92 11.06 1.92 10.81 c 1.94 "
      "7.24 l 1.93 6.47 2.26 5.0 3.59 4.98 c 3.99 4.97 4.35 5.12 4.62 5.4 c 5.21 6.01 5.2 7.06 5.19 7.24 c 5.19 "
      "7.5 5.22 13.24 5.2 13.66 c 5.2 13.77 l 5.21 14.92 4.92 15.61 4.51 16.03 c 4.08 16.45 3.53 16.57 3.03 "
      "16.57 c 1.05 16.57 0.52 14.72 0.51 13.63 c h B");
}

void DrawTag(CCanvas& canvas, const CIconColors& colors) {
  constexpr std::string_view kOutline =
      "18.32 15.63 m 5.48 15.63 l 4.78 15.63 4.41 15.03 4.41 15.03 c 1.75 9.23 l 1.54 8.89 1.44 8.44 1.44 8.0 c "
      "1.44 7.97 l 1.44 7.54 1.54 7.09 1.75 6.75 c 4.42 0.94 l 4.42 0.94 4.78 0.35 5.48 0.35 c 18.32 0.35 l "
      "19.02 0.35 19.58 0.95 19.58 1.69 c 19.58 14.29 l 19.58 15.03 19.02 15.63 18.32 15.63 c";
  constexpr std::string_view kHole =
      "3.73 7.0 m 3.18 7.0 2.74 7.44 2.74 7.98 c 2.74 8.52 3.18 8.96 3.73 8.96 c 4.28 8.96 4.72 8.52 4.72 7.98 "
      "c 4.72 7.44 4.28 7.0 3.73 7.0 c";
  constexpr std::string_view kString =
      "3.03 8.77 m 3.03 8.77 3.47 8.41 3.32 7.89 c 3.17 7.36 1.16 7.29 0.68 6.3 c 0.2 5.3 0.68 2.9 0.68 2.9 c S "
      "2.45 1.9 m 2.45 1.9 1.08 5.77 0.68 7.47 c 0.33 8.96 1.71 9.16 1.71 9.16 c S";
  constexpr std::string_view kKnot =
      "1.28 6.43 m 1.28 6.32 1.08 6.24 0.83 6.24 c 0.58 6.24 0.38 6.32 0.38 6.43 c 0.38 6.54 0.58 6.63 0.83 "
      "6.63 c 1.08 6.63 1.28 6.54 1.28 6.43 c h S";
  canvas.SetLineWidth(0.59);
  // Painting consumes the path, so it is built once for the fill and once for the stroke. The
  // outline runs counterclockwise and the hole clockwise; under the nonzero winding rule of "f"
  // they cancel out, and the hole stays open. Reversing one of them would fill it.
  for (const std::string_view painting : {"h f", "h S"}) {
    canvas.Draw(kOutline);
    canvas.Draw(kHole);
    canvas.Draw(painting);
  }
  DrawTextBars(canvas, colors,
               {{{7.52, 7.4, 7.3}, {16.28, 16.4, 16.5}, {11.86, 11.71, 11.53, 11.34, 11.19}},
                {{7.52, 7.4, 7.3}, {16.28, 16.4, 16.5}, {8.3, 8.15, 7.96, 7.78, 7.63}},
                {{7.52, 7.4, 7.3}, {13.94, 14.06, 14.16}, {4.74, 4.59, 4.4, 4.21, 4.06}}});
  // Drawn last, so that the string lies over the filled tag. DrawTextBars changed the fill alone,
  // and the stroke is still black.
  canvas.Draw(kString);
  canvas.Draw(kKnot);
}

void DrawPushPin(CCanvas& canvas, const CIconColors&) {
  constexpr std::string_view kNeedle = "6.63 6.35 m 7.04 0.36 l 7.4 6.35 l B";
  constexpr std::string_view kHead =
      "11.95 19.58 m 12.63 19.53 9.78 16.31 9.78 16.31 c 9.78 10.26 l 9.78 10.26 14.37 7.11 13.51 6.42 c 12.74 "
      "6.16 1.4 6.22 0.52 6.41 c -0.51 7.17 4.33 10.25 4.33 10.25 c 4.33 16.31 l 4.33 16.31 1.42 19.58 2.16 "
      "19.58 c 2.91 19.58 11.27 19.63 11.95 19.58 c h B";
  constexpr std::string_view kRings =
      "4.31 16.39 m 4.31 16.39 6.08 16.21 7.08 16.22 c 8.02 16.23 9.65 16.39 9.65 16.39 c S 4.53 10.11 m 4.53 "
      "10.11 6.16 10.28 7.29 10.28 c 8.4 10.29 9.86 10.11 9.86 10.11 c S";
  canvas.SetLineWidth(0.61);
  // The needle goes first, so that the head covers its upper end.
  canvas.Draw(kNeedle);
  canvas.Draw(kHead);
  // The thin width is for the rings alone; set any earlier, it would thin the outline of the head
  // too.
  canvas.SetLineWidth(0.2);
  canvas.Draw(kRings);
}

// The size serves both as the box of the form and as the new size of the annotation's rectangle,
// so a drawing has to fit in it. File attachments rely on the default of 20 by 20.
struct CIcon {
  void (*draw)(CCanvas&, const CIconColors&);
  double width = 20;
  double height = 20;
};

CObjectPtr CreateIconForm(CDocument& document, const CIcon& icon, const CIconColors& colors) {
  CCanvas canvas(document, {0, 0, icon.width, icon.height});
  canvas.SetFlatness(0);
  // Matters for the mitered joins of DrawPage: corners sharper than about 29 degrees are cut off
  // instead of running to a point.
  canvas.SetMiterLimit(4);
  canvas.SetLineJoin(kRoundJoin);
  // These colours are part of the contract with the drawing functions; DrawPaperclip and
  // DrawPushPin set none themselves.
  canvas.SetFill(colors.icon);
  canvas.SetStroke(colors.black);
  icon.draw(canvas, colors);
  return canvas.FinishForm();
}

// Icons of one name and colour share their form. It hangs from the upper left corner of the rectangle.
bool ShowIcon(CMarkupAnnotation& annotation, TAppearanceState state, std::string key, std::string_view name,
              const CIcon& icon) {
  CDocument* document = annotation.GetDocument();
  if (!document) return false;
  // White and "Comment" give "SN_1.000000_1.000000_1.000000_Comment". The prefix keeps a note and
  // an attachment with the same icon name apart, as they draw different icons.
  for (const double component : annotation.GetColor().GetComponents()) key += std::to_string(component) + '_';
  // The lookup inserts an empty entry for a new key, and the assignment through the reference
  // below stores the form in it.
  CObjectPtr& form = document->GetNamedObjects()[key.append(name)];
  if (!form) form = CreateIconForm(*document, icon, CIconColors::For(annotation.GetColor()));

  // Opacity is not in the key. It is applied outside the form, so annotations that differ in
  // opacity alone still share one.
  annotation.SetAppearance(TAppearanceKind::Normal, state,
                           WrapWithOpacity(*document->GetFile(), form, annotation.GetOpacity()));
  const CRect& rect = annotation.GetRect();
  // With a 20 by 18 icon, a rectangle from (100, 500) to (130, 540) becomes (100, 522) to (120,
  // 540).
  annotation.SetRect({rect.x1, rect.y2 - icon.height, rect.x1 + icon.width, rect.y2});
  return true;
}

}  // namespace

// The requested kind is ignored, since ShowIcon stores a normal appearance. A white set here stays
// in the annotation.
bool CTextAnnotation::CreateAppearance(TAppearanceKind, TAppearanceState state, TAppearanceFonts) {
  const bool isComment = m_iconName == "Comment";
  // A note without colour, or with the empty one that ISO 32000-1, 12.5.2, makes transparent, is drawn white whatever
  // its icon: viewers draw no colour of their own into it, and a yellow bubble would show one that the note never had.
  if (!m_color.IsSet()) m_color = DOC::CColor{1, 1, 1};
  // Any name but "Comment" draws the page, yet each name has its own key and so its own form.
  return ShowIcon(*this, state, "SN_", m_iconName, isComment ? CIcon{DrawBubble, 20, 18} : CIcon{DrawPage, 18, 20});
}

bool CFileAttachmentAnnotation::CreateAppearance(TAppearanceKind, TAppearanceState state, TAppearanceFonts) {
  // The push pin also stands for names that match none below; the comparison is exact, including
  // case.
  CIcon icon{DrawPushPin};
  if (m_iconName == "Graph") icon.draw = DrawGraph;
  if (m_iconName == "Paperclip") icon.draw = DrawPaperclip;
  if (m_iconName == "Tag") icon.draw = DrawTag;
  return ShowIcon(*this, state, "FA_", m_iconName, icon);
}

}  // namespace PDF
