// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

#include "annotations/appearances/rich_text_parser.h"
#include "annotations/markup_annotation.h"

namespace PDF {

struct CStandardFont;

// Text that stands on the page itself (ISO 32000-1, 12.5.6.6).
class CFreeTextAnnotation final : public CMarkupAnnotation {
 public:
  CFreeTextAnnotation();

  bool IsFreeText() const override { return true; }
  // Plain text replaces the rich text and the appearances made from it.
  void SetContents(const CTextString& contents) override;
  bool Transform(const CRect& rect) override { return RedrawIn(rect); }
  bool CreateAppearance(TAppearanceKind kind, TAppearanceState state, TAppearanceFonts fonts) override;

  const std::string& GetDefaultAppearance() const { return m_defaultAppearance; }
  // Takes the font, its size and the text colour from DA, which stays as it is.
  void SplitDefaultAppearance();
  // The reverse, if there is no DA.
  void UpdateDefaultAppearance();

  // Black Helvetica of 12 points until DA has been split.
  const CStandardFont& GetDAFont() const { return *m_font; }
  double GetFontSize() const { return m_fontSize; }
  const DOC::CColor& GetTextColor() const { return m_textColor; }
  void SetDAFont(const CStandardFont& font);

  const CTextString& GetRichText() const { return m_richText; }
  const CTextString& GetDefaultStyle() const { return m_defaultStyle; }
  const CRectDifferences& GetRectDifferences() const { return m_differences; }
  // 0 is left, 1 centred, 2 right.
  int32_t GetQuadding() const { return m_quadding.value_or(0); }

 private:
  void LoadEntries() override;
  void SaveEntries() override;

  std::string m_defaultAppearance;
  bool m_defaultAppearanceSplit = false;
  const CStandardFont* m_font;
  double m_fontSize = 12;
  DOC::CColor m_textColor = {0.0};

  CTextString m_richText;
  CTextString m_defaultStyle;
  // Parsed once, and again only once the texts have changed, so that its warnings are reported once.
  std::optional<CRichText> m_parsedRichText;
  CRectDifferences m_differences;
  std::optional<int32_t> m_quadding;
};

}  // namespace PDF
