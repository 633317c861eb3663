// SPDX-License-Identifier: Apache-2.0
#include "render/pdf/type3_shape_computer.h"

#include <algorithm>
#include <cmath>

#include "fonts/formats/encodings/encoding.h"
#include "fonts/pdf/font.h"
#include "render/pdf/text_run.h"
#include "render/pdfdoc/char_proc_type_parser.h"

namespace PDF {
namespace {

// Judges whether a glyph procedure can be drawn as a mask, and supplies the box that text adds to
// a measurement. While a parser runs the procedure, the paint callbacks gather the box in the base
// class and set m_nonShapeSeen. ClassifyGlyph then weighs both against what d0 or d1 declares, so
// it has to come after that run. The flag is not cleared here, which makes one computer serve one
// glyph.
bool IsEmpty(const CRect& box) { return !(box.x1 <= box.x2 && box.y1 <= box.y2); }

}  // namespace

// Adds nothing to the box; the flag alone makes ClassifyGlyph prefer a declared glyph box.
void CType3ShapeComputer::PaintShading(CResources& /*resources*/, const CObjectPtr& /*shading*/, bool /*fillOverprint*/,
                                       const PDFDOC::CCompositingState& /*general*/, double /*fillAlpha*/,
                                       double /*smoothness*/) {
  m_nonShapeSeen = true;
}

void CType3ShapeComputer::PaintText(CResources& resources, const PDFDOC::CGraphicsState& glyphState, TOperands elements,
                                    const CTransformMatrix& textMatrix, const PDFDOC::CTextState& textState,
                                    const PDFDOC::CPaint& fill, const PDFDOC::CPaint& stroke,
                                    const PDFDOC::CLineStyle& lineStyle, bool addToClip, double flatness,
                                    const PDFDOC::CCompositingState& general, double smoothness) {
  // The text is still measured below, because a d0 glyph has no declared box to fall back on.
  m_nonShapeSeen = true;
  CBBoxComputer::PaintText(resources, glyphState, elements, textMatrix, textState, fill, stroke, lineStyle, addToClip,
                           flatness, general, smoothness);
}

CType3ShapeComputer::CClassification CType3ShapeComputer::ClassifyGlyph(CDocument& document,
                                                                        const ZEB::CStreamPtr& procedure) const {
  CClassification result;
  // Works as a marker: the parser leaves the box as given unless it meets d1, so an unchanged box
  // means that none was declared.
  CRect glyphBox = kEmptyBox;
  bool colored = false;
  PDFDOC::CCharProcTypeParser parser(document, procedure);
  // The result is not needed: on failure the parser writes none of its outputs, so the glyph stays
  // uncoloured, with width 0 and no declared box.
  parser.Parse(colored, result.width, glyphBox, PDFDOC::kColoredOnlyIfColorUsed);
  result.box = GetBox();
  if (colored) return result;
  const bool hasGlyphBox = !(glyphBox.x1 == kEmptyBox.x1 && glyphBox.y1 == kEmptyBox.y1 &&
                             glyphBox.x2 == kEmptyBox.x2 && glyphBox.y2 == kEmptyBox.y2);
  if (!hasGlyphBox) {
    // Without a declared box the measured one is all there is, so a glyph that painted nothing
    // measurable is no shape.
    result.shape = !IsEmpty(result.box);
    return result;
  }
  result.shape = true;
  // The measured box is kept where it bounds the painting. The d1 box replaces it after shadings
  // or text, or when nothing was measured.
  if (m_nonShapeSeen || IsEmpty(result.box)) result.box = glyphBox;
  return result;
}

// ISO 32000-1, 9.4.4: the area from the start of the text to its end, a font size high on either side.
void CBBoxComputer::PaintText(CResources& /*resources*/, const PDFDOC::CGraphicsState& /*glyphState*/,
                              TOperands elements, const CTransformMatrix& textMatrix,
                              const PDFDOC::CTextState& textState, const PDFDOC::CPaint& /*fill*/,
                              const PDFDOC::CPaint& /*stroke*/, const PDFDOC::CLineStyle& /*lineStyle*/,
                              bool /*addToClip*/, double /*flatness*/, const PDFDOC::CCompositingState& /*general*/,
                              double /*smoothness*/) {
  if (textState.horizontalScaling == 0 || !textState.font) return;
  CFont& font = *textState.font;
  const CEncoding* encoding = font.GetEncoding();
  const bool vertical = encoding && encoding->IsVertical();
  const bool composite = font.IsComposite();
  const std::span<double> widths = composite ? std::span<double>() : font.GetWidths();
  const double scale = font.GetUnitsScale();
  const double size = textState.fontSize;
  const double th = textState.horizontalScaling;
  double tx = 0;
  double ty = 0;
  for (const CContentOperand& element : elements) {
    if (element.IsNumber()) {
      const CPoint move = NumberAdvance(textState, element.real, vertical);
      tx += move.x;
      ty += move.y;
      continue;
    }
    if (!element.IsString()) continue;
    const std::string_view bytes = element.text;
    if (!composite) {
      for (const char byte : bytes) {
        const auto code = static_cast<uint8_t>(byte);
        // A code beyond the width table counts as width 0 but still goes through SimpleAdvance.
        tx += SimpleAdvance(textState, code < widths.size() ? widths[code] : 0, scale, code);
      }
      continue;
    }
    if (!encoding) continue;
    // The loop has no step of its own: ReadCompositeCode moves i past the code it reads.
    for (size_t i = 0; i < bytes.size();) {
      const auto [cid, isSpace] = ReadCompositeCode(*encoding, bytes, i);
      const CPoint advance = CompositeAdvance(font, textState, cid, isSpace, vertical);
      tx += advance.x;
      ty += advance.y;
    }
  }
  // Maps a unit of font size to text space. With size 10, no rise and identity matrices, an
  // advance of 30 gives the line (0, 0) to (30, 0); the margin of 10 below makes it (0, -10) to
  // (30, 10).
  const CTransformMatrix text(size * th, 0, 0, size, 0, textState.rise);
  const CTransformMatrix start = text * textMatrix * GetMatrix();
  CTransformMatrix moved = textMatrix;
  if (vertical) {
    moved.e += moved.c * ty;
    moved.f += moved.d * ty;
  } else {
    moved.e += moved.a * tx;
    moved.f += moved.b * tx;
  }
  const CTransformMatrix end = text * moved * GetMatrix();
  CRect box(start.e, start.f, end.e, end.f);
  if (vertical) {
    const double m = std::max(std::abs(start.c), std::abs(start.d));
    box = {box.x1 - m, box.y1, box.x2 + m, box.y2};
  } else {
    const double m = std::max(std::abs(start.a), std::abs(start.b));
    box = {box.x1, box.y1 - m, box.x2, box.y2 + m};
  }
  Union(box);
}

}  // namespace PDF
