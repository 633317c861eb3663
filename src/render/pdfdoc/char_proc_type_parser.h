// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

#include "base/geometry/rect.h"
#include "pdf/content/parser/content_parser_base.h"

namespace PDFDOC {

// Parse flag: a glyph counts as coloured only if it also sets a colour, paints a shading or an XObject.
inline constexpr uint32_t kColoredOnlyIfColorUsed = 4;

// Reads a Type 3 glyph procedure once, without drawing, for what the glyph needs before it is drawn: its width, whether
// it is coloured (d0) or uncoloured with a glyph box (d1), and whether it really uses colour (ISO 32000-1, 9.6.5).
class CCharProcTypeParser : public PDF::CContentParserBase {
 public:
  CCharProcTypeParser(PDF::CDocument& document, const ZEB::CStreamPtr& glyphProcedure);

  // False without d0 or d1, or when the procedure stopped on a fault. The glyph box is the d1 box for an uncoloured
  // glyph and is left as given for a coloured one; a d0 glyph that counts as uncoloured under the flag keeps it too.
  bool Parse(bool& colored, double& width, PDF::CRect& glyphBox, uint32_t flags);

 protected:
  size_t ExecuteOperator(PDF::Token op) override;

 private:
  bool m_metricsSeen = false;
  bool m_colored = false;
  bool m_colorUsed = false;
  double m_width = 0;
  PDF::CRect m_givenBox;
  PDF::CRect m_glyphBox;
};

}  // namespace PDFDOC
