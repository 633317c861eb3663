// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "annotations/appearances/canvas.h"
#include "annotations/appearances/rich_text_layout.h"
#include "annotations/free_text_annotation.h"
#include "pdf/content/alpha_limits.h"
#include "pdf/document/document.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// The border has the colour of the text, and only the background is translucent.
void DrawBackground(CCanvas& canvas, const CFreeTextAnnotation& annotation, const CRect& frame) {
  const bool fill = canvas.SetFill(annotation.GetColor());
  const bool stroke = annotation.GetBorder().GetWidth() > 0 && canvas.SetStroke(annotation.GetTextColor());
  if (stroke) canvas.SetLineStyle(annotation.GetBorder());
  if (AllowsTransparency(*canvas.GetDocument())) canvas.SetFillAlpha(annotation.GetOpacity());
  canvas.AppendRect(frame);
  canvas.Paint(fill, stroke);
  canvas.SetFillAlpha(1);
}

bool ShowPlainText(CCanvas& canvas, const CFreeTextAnnotation& annotation, const CRect& rect) {
  const CTextString& contents = annotation.GetContents();
  std::u16string text = contents.GetUnicode();
  if (text.empty()) return true;
  ShowControlsAsBlanks(text, TLineEnds::Break);
  canvas.SelectFontForText(annotation.GetDAFont(), text);
  canvas.SetFontSize(annotation.GetFontSize());
  if (!canvas.SetFill(annotation.GetTextColor())) canvas.SetFill({0.0});
  canvas.SetTextStoredAsUnicode(contents.IsUnicode());
  return canvas.FitTextWithin(Inset(rect, {2, 1, 2, 1}), text, TQuadding{annotation.GetQuadding()});
}

// An opacity that rounds to 0 in eight bits is drawn as nothing at all, as readers draw such an annotation without
// an appearance (ISO 32000-1, 12.5.6.2, table 170). The form cannot count on its opacity to hide it: PDF/A-1 removes
// it, and readers pass over the opacity of an annotation that has an appearance.
bool ShowsNothing(const CFreeTextAnnotation& annotation) { return annotation.GetOpacity() < kInvisibleAlpha; }

}  // namespace

bool CFreeTextAnnotation::CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) {
  if (GetRect() == CRect()) return RemoveAppearance(*this, kind, state);
  if (!GetDocument()) return false;
  const CRichText* richText = nullptr;
  if (m_richText.empty()) {
    SplitDefaultAppearance();
  } else {
    if (!m_parsedRichText) {
      m_parsedRichText = ParseRichText(m_richText.GetUnicode(), m_defaultStyle.GetUnicode(), GetDocument()->GetFile());
    }
    if (!m_parsedRichText) return false;
    richText = &*m_parsedRichText;
  }

  // The form is turned against the page, so that the text is upright where it is displayed. Viewers do not turn an
  // annotation that does not rotate with the page (ISO 32000-1, 12.5.3), so its text is upright as it stands.
  const int rotation = GetFlags().Has(TAnnotationFlag::NoRotate) ? 0 : GetPageRotation(*this);
  const CRect outer(0, 0, GetRect().GetWidth(), GetRect().GetHeight());
  const bool isSideways = rotation == 90 || rotation == 270;
  const CRect formBox = isSideways ? CRect(0, 0, outer.y2, outer.x2) : outer;
  const CTransformMatrix turn = GetQuarterTurn(rotation, formBox.x2, formBox.y2);
  CTransformMatrix turnBack = turn;
  turnBack.Invert();
  CRect box = turnBack.TransformRect(Inset(outer, m_differences));
  box.Normalize();

  CCanvas canvas(*GetDocument(), formBox, fonts);
  const double border = std::max(GetBorder().GetWidth(), 0.0);
  const CRect frame = Inset(box, border / 2);
  bool complete = true;
  if (!ShowsNothing(*this)) {
    if (!richText) canvas.BeginMarkedContent("Tx");
    DrawBackground(canvas, *this, frame);
    complete = richText ? ShowRichText(canvas, *richText, frame) && !richText->hasStyleWarnings
                        : ShowPlainText(canvas, *this, Inset(box, border));
    if (!richText) canvas.EndMarkedContent();
  }

  const CObjectPtr form = canvas.FinishForm();
  form.AddEntry("Matrix", MakeMatrixArray(turn));
  SetAppearance(kind, state, form);
  return complete;
}

}  // namespace PDF
