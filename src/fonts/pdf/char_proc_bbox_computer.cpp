// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/char_proc_bbox_computer.h"

#include "pdf/content/extractor/text_run.h"
#include "pdf/objects/conversions.h"

namespace PDF {
namespace {

// ISO 32000-1, table 106. The upper four modes repeat the lower ones and clip as well.
bool StrokesText(int renderingMode) {
  // The values are those of the modes 0 to 3. Mode 5, for example, leaves 1 and so strokes; mode 7
  // leaves 3 and does not.
  enum { kFill, kStroke, kFillAndStroke, kInvisible, kPaintingModeCount };
  const int painting = renderingMode % kPaintingModeCount;
  return painting == kStroke || painting == kFillAndStroke;
}

}  // namespace

std::unique_ptr<CContentParser> CCharProcBBoxComputer::CreateParser(CDocument& document, const ZEB::CStreamPtr& content,
                                                                    const CRect& box, int rotation) {
  return std::make_unique<CCharProcBBoxComputer>(document, content, box, rotation);
}

void CCharProcBBoxComputer::DoForm(std::string_view name) {
  const CObjectPtr form = GetResources().GetXObject(name);
  // The matrix of the form applies first and the current one after it. The contents of the form
  // are not run.
  Include((ReadMatrix(form["Matrix"]) * GetState().ctm).TransformRect(ReadRect(form["BBox"])));
}

void CCharProcBBoxComputer::ShowString(std::string_view bytes) {
  CGraphicsState& state = GetState();
  const double advance = state.GetStringAdvance(bytes);

  // One character as long as the whole string has the same outline.
  CText run(state.font);
  // Gives the run the text settings in force before the string moves the position.
  run.SetTextState(state);
  run.SetText(u" ");
  for (CText::CGlyphPosition& position : run.GetPositions()) position = {.width = advance, .advance = advance};
  Paint(run.GetBBox(), StrokesText(state.textRenderingMode) ? TPaintSide::Stroke : TPaintSide::Fill);

  // Comes last, so that the next string starts where this one ends.
  state.AdvanceText(advance);
}

void CCharProcBBoxComputer::PaintPath(TPaintSide side) {
  // A painted path is used up, so it is cleared below and does not count again with the next one.
  if (!m_path.IsEmpty()) Paint(m_path.GetBoundingBox(), side);
  m_path.Clear();
}

void CCharProcBBoxComputer::Paint(CRect box, TPaintSide side) {
  if (side == TPaintSide::Stroke) {
    // Half the line lies on either side of the path. The margin is added before the transformation
    // and scales with it: a line width of 2 under a scale of 3 adds 3 on each side.
    const double margin = GetState().lineWidth / 2;
    box = {box.x1 - margin, box.y1 - margin, box.x2 + margin, box.y2 + margin};
  }
  Include(GetState().ctm.TransformRect(box));
}

void CCharProcBBoxComputer::Include(const CRect& box) {
  // A box without area adds nothing. A stroked horizontal line still counts, because Paint has
  // already given it the height of its line width.
  if (box.GetWidth() == 0 || box.GetHeight() == 0) return;
  m_painted.Include({box.x1, box.y1});
  m_painted.Include({box.x2, box.y2});
}

}  // namespace PDF
