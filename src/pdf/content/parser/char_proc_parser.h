// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/content/parser/content_parser.h"

namespace PDF {

// What d0 or d1 says about a Type 3 glyph. The box is as written, and all zero for a coloured glyph.
struct CGlyphProcedureMetrics {
  bool found = false;
  bool colored = true;
  // The metrics were the procedure's first operator, where ISO 32000-1, 9.6.5 puts them and readers look for them.
  bool first = false;
  double wx = 0;
  double wy = 0;
  double llx = 0;
  double lly = 0;
  double urx = 0;
  double ury = 0;
};

// Reads the metrics of a glyph procedure: those at its start, or the first that it has anywhere.
class CCharProcParser : public CContentParser {
 public:
  CCharProcParser(CDocument& document, const ZEB::CStreamPtr& content) : CContentParser(document, content) {}

  // Stops at d0, at d1, or where drawing begins. True if there were metrics.
  bool ReadMetrics();
  // As ReadMetrics, but when drawing begins first, looks on for metrics further in the procedure, which then are not
  // `first`. A copy that moves them to the start takes its width from them.
  bool FindMetrics();
  const CGlyphProcedureMetrics& GetMetrics() const { return m_metrics; }

  void SetGlyphWidth(double wx, double wy) override;
  void SetGlyphWidthAndBBox(double wx, double wy, double llx, double lly, double urx, double ury) override;

 private:
  enum class Reach { Drawing, End };
  bool Scan(Reach reach);

  CGlyphProcedureMetrics m_metrics;
};

// The resources that the names of a glyph procedure stand for: those of its own Resources dictionary, where it has
// one, before the given ones (its font's, or those of the content that shows the font), as readers look them up.
CObjectPtr GetGlyphProcedureResources(const CObjectPtr& procedure, const CObjectPtr& resources);

}  // namespace PDF
