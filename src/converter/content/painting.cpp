// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "color/spaces/color_space.h"
#include "converter/content/content_copier.h"
#include "converter/converter.h"
#include "pdf/content/alpha_limits.h"

// The painting of paths. PDF/A-1 has no transparency: there, what is invisible is left out, and a fill that one can see
// through becomes a hatching.
namespace PDF {

using enum TPaintSide;

bool CConverterContentCopier::IsSeeThrough(TPaintSide side) const {
  const CGraphicsState& state = GetState();
  return m_converter.IsPDFA1() && (m_removeGroupTransparency || state.blendMode != TBlendMode::Normal ||
                                   state.GetPaint(side).alpha < kSeeThroughAlpha);
}

bool CConverterContentCopier::IsInvisible(TPaintSide side) const {
  return GetState().GetPaint(side).alpha < kInvisibleAlpha;
}

bool CConverterContentCopier::MustHatch() { return IsSeeThrough(Fill) && HasRequestedPaint(Fill); }

// Where the copy of an annotation's appearance keeps the removal of its transparency quiet, nothing has reported it
// yet; but an opaque hatching or band over the page is a loss that must be said, as it may hide what lies beneath.
// Content that is drawn nowhere hides nothing: its loss is said once a page or an annotation reaches it.
void CConverterContentCopier::ReportOpaquePainting() {
  const CCopyState& state = m_converter.GetCopyState();
  if (m_reportedOpaquePainting || !state.quietTransparency) return;
  m_reportedOpaquePainting = true;
  const uint32_t event =
      GetState().blendMode != TBlendMode::Normal ? PDF_M_PDFA_EVNT_TRANSPBM : PDF_M_PDFA_EVNT_TRANSPCA;
  state.drawnNowhere ? m_converter.ReportTransparencyLoss(event) : m_converter.ReportEvent(event);
}

void CConverterContentCopier::NotePendingClip() {
  if (IsClipPending()) MarkClipAtLevel();
}

void CConverterContentCopier::EndPath() {
  NotePendingClip();
  CContentCopier::EndPath();
}

// The one copy of a glyph's procedure serves every text that shows it, whose line width it does not know: it strokes
// a line as it is, opaque.
void CConverterContentCopier::StrokePath() {
  if (IsSeeThrough(Stroke) && IsInvisible(Stroke)) return EndPath();
  if (!IsSeeThrough(Stroke) || IsClipPending() || m_inheritsColours || !OutlineStraightLine()) StrokeOpaque();
}

void CConverterContentCopier::FillPath() {
  if (IsSeeThrough(Fill) && IsInvisible(Fill)) return EndPath();
  if (!MustHatch()) {
    NotePendingClip();
    PrepareToPaint(Fill);
    return CContentCopier::FillPath();
  }
  ReportOpaquePainting();
  // The one copy of a glyph's procedure serves every text that shows it, whose stroking colour and line style it
  // cannot write again: the hatching keeps them as it finds them.
  const bool isIsolated = m_inheritsColours && !IsClipPending();
  const CActualGraphicsState actual = m_actual;
  if (isIsolated) GetGenerator().SaveGraphicsState();
  StrokeInFillColor();
  GetGenerator().SetDash({});
  GetGenerator().SetLineWidth(0);
  ClosePath();
  StrokeOverHatching();
  if (!isIsolated) return RestoreLineStyle();
  GetGenerator().RestoreGraphicsState();
  m_actual = actual;
}

void CConverterContentCopier::FillStrokePath() {
  if (IsSeeThrough(Stroke) && IsInvisible(Stroke)) return FillPath();
  if (IsSeeThrough(Fill) && IsInvisible(Fill)) return StrokePath();
  FillStrokeOpaque();
}

void CConverterContentCopier::StrokeOpaque() {
  NotePendingClip();
  PrepareToPaint(Stroke);
  CContentCopier::StrokePath();
}

void CConverterContentCopier::FillStrokeOpaque() {
  PrepareToPaint(Stroke);
  if (MustHatch()) {
    ReportOpaquePainting();
    return StrokeOverHatching();
  }
  NotePendingClip();
  PrepareToPaint(Fill);
  CContentCopier::FillStrokePath();
}

// A pattern has no colour to hatch with, so only the stroke remains of it.
void CConverterContentCopier::StrokeOverHatching() {
  NotePendingClip();
  if (GetState().fill.colorSpace->GetFamily() == DOC::TColorSpaceFamily::ePattern) return CContentCopier::StrokePath();
  FillWithHatching(Fill);
  CContentCopier::FillStrokePath();
}

// The area of a see-through line is hatched in the colour of the line, with its outline; the colour that the content
// fills with has no part in the line.
void CConverterContentCopier::HatchLineArea() {
  PrepareToPaint(Stroke);
  NotePendingClip();
  if (GetState().stroke.colorSpace->GetFamily() == DOC::TColorSpaceFamily::ePattern)
    return CContentCopier::StrokePath();
  FillWithHatching(Stroke);
  CContentCopier::FillStrokePath();
}

// Paints a horizontal or vertical line, as of a highlighter, as the area that it covers. False for any other path, and
// for a dashed line, whose area would cover its gaps.
bool CConverterContentCopier::OutlineStraightLine() {
  CPath& path = GetPendingPath();
  const CRect box = path.GetBoundingBox();
  const double margin = GetState().lineWidth / 2;
  if (path.IsEmpty() || std::min(box.GetWidth(), box.GetHeight()) != 0) return false;
  // Whether the line is outlined follows from the line style that the content inherits.
  m_takenStyle = m_takenStyle | TInheritedStyle::StandIn;
  if (margin <= 0 || !GetState().dash.GetLengths().empty()) return false;

  ReportOpaquePainting();
  path.Clear();
  Rectangle(box.x1 - margin, box.y1 - margin, box.GetWidth() + 2 * margin, box.GetHeight() + 2 * margin);
  GetGenerator().SetLineWidth(0);
  HasRequestedPaint(Fill) && !IsInvisible(Fill) ? HatchLineArea() : StrokeOpaque();
  GetGenerator().SetLineWidth(GetState().lineWidth);
  return true;
}

void CConverterContentCopier::RestoreLineStyle() {
  GetGenerator().SetLineWidth(GetState().lineWidth);
  GetGenerator().SetDash(GetState().dash);
}

}  // namespace PDF
