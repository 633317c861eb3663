// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fonts/pdf/simple_font.h"

namespace PDF {

// FontMatrix is six numbers (ISO 32000-1, table 112). Readers take the numbers of another array for the first values
// and the identity's for the rest, also for an element that is no number; the output writes what they take.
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

 private:
  CRect MeasureGlyphs();

  std::optional<CRect> m_box;
  std::map<std::string, ZEB::CStreamPtr, std::less<>> m_charProcs;
};

}  // namespace PDF
