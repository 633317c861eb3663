// SPDX-License-Identifier: Apache-2.0
#include "converter/content/char_proc_copier.h"

#include <utility>

namespace PDF {

CConverterCharProcCopier::CConverterCharProcCopier(CConverter& converter, const ZEB::CStreamPtr& procedure,
                                                   const CGlyphProcedureMetrics& metrics)
    : CConverterContentCopier(converter, procedure, {}, 0), m_metrics(metrics) {
  // ISO 32000-1, 9.6.5: a glyph inherits the line width and its like from the text, and a glyph of d0 its colours
  // too. The procedure is copied once for every text that shows it, so the gray that content starts with is selected
  // where the text is shown.
  SetFlag();
  InheritColours();
}

// The procedure's first metrics go first, wherever they stand; any d0 or d1 that the copy meets then is dropped.
void CConverterCharProcCopier::BeginCopy(CParserContext* source) {
  if (m_metrics.found && !m_metrics.colored && source) source->initialState.uncolored = true;
  CConverterContentCopier::BeginCopy(source);
  if (!m_metrics.found) {
    // ISO 32000-1, 9.6.5 has every glyph description begin with d0 or d1; one without any is drawn as a coloured
    // glyph of the width that its font declares for it.
    SetGlyphWidth(m_metrics.wx, 0);
    return;
  }
  const CGlyphProcedureMetrics& metrics = m_metrics;
  metrics.colored ? SetGlyphWidth(metrics.wx, metrics.wy)
                  : SetGlyphWidthAndBBox(metrics.wx, metrics.wy, metrics.llx, metrics.lly, metrics.urx, metrics.ury);
}

void CConverterCharProcCopier::SetGlyphWidth(double wx, double wy) {
  if (!std::exchange(m_hasMetrics, true)) GetGenerator().SetCharWidth(wx, wy);
}

void CConverterCharProcCopier::SetGlyphWidthAndBBox(double wx, double wy, double llx, double lly, double urx,
                                                    double ury) {
  if (std::exchange(m_hasMetrics, true)) return;
  // The width goes with the font's Widths, which the font's own conversion keeps; the box only bounds the glyph.
  GetGenerator().SetCacheDevice(wx, wy, ClipNumber(llx), ClipNumber(lly), ClipNumber(urx), ClipNumber(ury));
  GetState().uncolored = true;
}

}  // namespace PDF
