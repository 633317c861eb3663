// SPDX-License-Identifier: Apache-2.0
// What CWidgetPainter draws for push buttons, check boxes and radio buttons.

#include <algorithm>

#include "annotations/appearances/widget_painter.h"
#include "base/trace.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/installed/standard_fonts.h"

namespace PDF {
namespace {

// Draws push buttons, check boxes and radio buttons on the canvas and tells the caller by an
// outcome whether that worked. A push button shows its caption, centred on one line. The other two
// first ask CanDrawState, then draw a frame or bevel if the widget draws a single state, and add
// the mark unless the state is off. Colours and matrices set on the canvas stay in force for what
// follows, so the order of the calls matters.
constexpr char16_t kCheckMark = '4';
constexpr double kBlack = 0;
constexpr double kShadow = 0.501953;
constexpr double kLightGray = 0.75293;
constexpr double kWhite = 1;

// The upper half for a positive radius, the lower half for a negative one.
void StrokeHalfCircle(CCanvas& canvas, double radius) {
  // The sign of the radius carries over to the control distance, so both axes flip together. With
  // -2 the curve runs from (-2, 0) through (0, -2) to (2, 0).
  const double control = kCircleControl * radius;
  canvas.MoveTo(radius, 0);
  canvas.CurveTo(radius, control, control, radius, 0, radius);
  canvas.CurveTo(-control, radius, -radius, control, -radius, 0);
  canvas.StrokePath();
}

}  // namespace

CWidgetPainter::TOutcome CWidgetPainter::DrawPushButton() {
  if (!m_characteristics) {
    ZEB::TraceError(kAnnotationComponent,
                    "Failed to create appearance stream for button Widget annotation because of missing appearance "
                    "characteristics dictionary.");
    return TOutcome::Faulty;
  }
  const CTextString& storedCaption = m_characteristics->GetCaption();
  std::u16string caption = storedCaption.GetUnicode();
  // A caption wins over an icon; only a button that has an icon alone is refused.
  if (caption.empty() && m_characteristics->GetNormalIcon()) {
    ZEB::TraceError(
        kAnnotationComponent,
        "Failed to create appearance stream for button Widget annotation because of icon, flags=%d, obj=%d.",
        m_flags.GetBits(), GetObjectNumber());
    return TOutcome::Refused;
  }
  // With neither caption nor icon, an appearance without text is a valid result.
  if (caption.empty()) return TOutcome::Drawn;
  ShowControlsAsBlanks(caption, TLineEnds::Break);
  if (!m_canvas.ApplyDefaultAppearance(m_defaultAppearance, caption)) return TOutcome::Refused;
  m_canvas.SetTextStoredAsUnicode(storedCaption.IsUnicode());
  return m_canvas.FitText(m_box, caption, TTextLines::Single, TQuadding::Centered) ? TOutcome::Drawn : TOutcome::Faulty;
}

// Lets the callers refuse before they draw anything. Rollover is tested first, so a rollover
// request without a state logs one message, not two.
bool CWidgetPainter::CanDrawState(std::string_view buttonName) const {
  if (m_kind == TAppearanceKind::Rollover)
    ZEB::TraceError(kAnnotationComponent, "Creation of rollover appearance stream for %s not supported, obj=%d.",
                    buttonName, GetObjectNumber());
  else if (!m_state)
    ZEB::TraceError(kAnnotationComponent, "Appearance stream for %s cannot be created without appearance state, obj=%d",
                    buttonName, GetObjectNumber());
  return m_kind != TAppearanceKind::Rollover && m_state;
}

CWidgetPainter::TOutcome CWidgetPainter::DrawCheckBox() {
  if (!CanDrawState("check box")) return TOutcome::Refused;
  if (m_widget.IsDrawingSingleState()) {
    m_canvas.SetFill({m_kind == TAppearanceKind::Down ? kLightGray : kWhite});
    m_canvas.AppendRect(m_box);
    m_canvas.FillPath();
    // A line one unit wide, centred half a unit inside, ends flush with the edge of the box.
    m_canvas.AppendRect(Inset(m_box, 0.5));
    m_canvas.StrokePath();
  }
  if (m_state == kOffState) return TOutcome::Drawn;

  // Keeps a large mark from painting over the frame.
  m_canvas.ClipTo(Inset(m_box, 1));
  // Black comes before the default appearance, so that it is only the starting colour.
  m_canvas.SetFill({kBlack});
  m_canvas.ApplyDefaultAppearance(m_defaultAppearance);
  // The font is selected after the default appearance because GetCheckMark returns a code of
  // ZapfDingbats, which would show another character in a text font.
  if (!m_canvas.SelectFontForText(GetStandardFont(eZapfDingbats))) return TOutcome::Refused;
  m_canvas.ShowSymbol(m_textBox, GetCheckMark());
  return TOutcome::Drawn;
}

// A caption stored as Unicode may give the dingbat itself, which the font's built-in encoding turns into its code, or
// the character of that code.
char16_t CWidgetPainter::GetCheckMark() const {
  static const CZapfDingbatsEncoding kDingbats;
  const CTextString caption = m_characteristics ? m_characteristics->GetCaption() : CTextString();
  const std::u16string text = caption.GetUnicode();
  if (text.empty()) return kCheckMark;
  // U+2714, for example, has the code 0x34, the same as kCheckMark. A code above 255 is no single
  // byte, so such a caption falls through to the conversion below.
  if (const uint32_t code = kDingbats.GetCode(text.front()); caption.IsUnicode() && code <= UINT8_MAX) {
    return static_cast<char16_t>(code);
  }
  return caption.ToPDFDocEncoding().At(0);
}

CWidgetPainter::TOutcome CWidgetPainter::DrawRadioButton() {
  if (!CanDrawState("radio button")) return TOutcome::Refused;
  // Takes the lower left corner of the box as the origin: a box of 20 by 12 has its centre at (10,
  // 6) and a radius of 6.
  const CPoint center(m_box.x2 / 2, m_box.y2 / 2);
  const double radius = std::min(center.x, center.y);
  if (m_widget.IsDrawingSingleState()) DrawRadioBevel(center, radius);
  // A button that is off keeps the appearance it has; one without any shows its frame, as the check box does.
  if (m_state == kOffState) {
    const bool keeps = !m_widget.IsDrawingSingleState() && m_widget.GetAppearance(m_kind, m_state);
    return keeps ? TOutcome::Needless : TOutcome::Drawn;
  }

  m_canvas.SetFill({kBlack});
  m_canvas.ConcatMatrix({1, 0, 0, 1, center.x, center.y});
  // For a radius of 6 the dot has a radius of 6 / 2 - 1 = 2. The matrix above has moved the origin
  // to the centre.
  m_canvas.AppendCircle(0, 0, radius / 2 - 1);
  m_canvas.FillPath();
  return TOutcome::Drawn;
}

void CWidgetPainter::DrawRadioBevel(CPoint center, double radius) {
  constexpr double kDiagonal = 0.7071;
  const bool isNormal = m_kind == TAppearanceKind::Normal;
  m_canvas.SetFill(isNormal ? DOC::CColor{kWhite} : DOC::CColor{0.749023, 0.250977, 0.250977});
  // Saving and restoring confines the shift to the centre to the disc and its outline. Without it,
  // the matrix for the arcs below would be added to this one and move them twice.
  m_canvas.SaveGraphicsState();
  m_canvas.ConcatMatrix({1, 0, 0, 1, center.x, center.y});
  m_canvas.AppendCircle(0, 0, radius);
  m_canvas.FillPath();
  m_canvas.AppendCircle(0, 0, radius - 0.5);
  m_canvas.ClosePath();
  m_canvas.StrokePath();
  m_canvas.RestoreGraphicsState();

  // A pressed button draws the upper arc in the stroke colour that the canvas already has.
  if (isNormal) m_canvas.SetStroke({kShadow});
  m_canvas.SaveGraphicsState();
  // Turns by 45 degrees counter-clockwise about the centre, so that the upper half circle lies at
  // the upper left and the lower one at the lower right.
  m_canvas.ConcatMatrix({kDiagonal, kDiagonal, -kDiagonal, kDiagonal, center.x, center.y});
  StrokeHalfCircle(m_canvas, radius - 1.5);
  m_canvas.SetStroke({isNormal ? kLightGray : kWhite});
  // The negated radius gives the other half of the same circle: for a radius of 6 the arcs use 4.5
  // and -4.5.
  StrokeHalfCircle(m_canvas, 1.5 - radius);
  m_canvas.RestoreGraphicsState();
}

}  // namespace PDF
