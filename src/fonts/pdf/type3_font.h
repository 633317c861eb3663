// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fonts/pdf/simple_font.h"

namespace PDF {

// FontMatrix is six numbers (ISO 32000-1, table 112). Readers take the first six numbers of another array, and the
// identity's values where it has fewer or an element is no number, and the identity for another object or none.
CTransformMatrix ReadType3FontMatrix(const CObjectPtr& matrix);

// A font whose glyphs are content streams (ISO 32000-1, 9.6.5).
class CType3Font final : public CSimpleFont {
 public:
  using CSimpleFont::CSimpleFont;

  FontFormat GetFontProgramFormat() override { return FontFormat::Type3; }
  double GetUnitsScale() override { return GetFontMatrix().a; }
  CTransformMatrix GetFontMatrix() override;
  // Measured by running every glyph procedure; the FontBBox entry plays no part.
  std::optional<CRect> GetFontBBox() override;
  ZEB::CStreamPtr GetCharProc(std::string_view glyphName) override;
  // Whether the d0 or d1 of a procedure that a code leads to states its width, whatever Widths says.
  bool StatesWidthsInProcedures();

 protected:
  // From d0 or d1 of each code's procedure: a font that lacks Widths still tells each glyph's advance there.
  bool TakeGlyphWidths(std::span<double> widths) override;

 private:
  CRect MeasureGlyphs();

  std::optional<CRect> m_box;
  std::map<std::string, ZEB::CStreamPtr, std::less<>> m_charProcs;
};

}  // namespace PDF
