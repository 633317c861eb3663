// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "converter/content/content_copier.h"
#include "pdf/content/parser/char_proc_parser.h"

namespace PDF {

// Rewrites the procedure of a Type 3 glyph. Of several d0 and d1 operators only the first is kept, and it is written as
// the procedure's first operator, as ISO 32000-1, 9.6.5 asks, also where the input put other operators, even a path or
// text, before it. For a procedure without either, `metrics` gives the width of the d0 that its copy begins with.
class CConverterCharProcCopier final : public CConverterContentCopier {
 public:
  CConverterCharProcCopier(CConverter& converter, const ZEB::CStreamPtr& procedure,
                           const CGlyphProcedureMetrics& metrics);

  void SetGlyphWidth(double wx, double wy) override;
  void SetGlyphWidthAndBBox(double wx, double wy, double llx, double lly, double urx, double ury) override;

 private:
  void BeginCopy(CParserContext* source) override;

  const CGlyphProcedureMetrics m_metrics;
  bool m_hasMetrics = false;
};

}  // namespace PDF
