// SPDX-License-Identifier: Apache-2.0
#include "annotations/free_text_annotation.h"

#include <algorithm>
#include <array>

#include "annotations/appearances/da_parser.h"
#include "annotations/color_replacement.h"
#include "annotations/entries.h"
#include "fonts/installed/standard_fonts.h"
#include "pdf/objects/syntax/generator.h"

namespace PDF {
namespace {

constexpr int32_t kLeftJustified = 0;
constexpr int32_t kRightJustified = 2;

}  // namespace

CFreeTextAnnotation::CFreeTextAnnotation()
    : CMarkupAnnotation("FreeText", TAnnotationSubtype::FreeText), m_font(&GetStandardFont(eHelvetica)) {
  UseBorderStyle();
}

void CFreeTextAnnotation::SetContents(const CTextString& contents) {
  m_object.DeleteEntry("RC");
  m_object.DeleteEntry("DS");
  m_richText.Clear();
  m_defaultStyle.Clear();
  m_parsedRichText.reset();
  ClearDirectAppearances();
  CMarkupAnnotation::SetContents(contents);
}

void CFreeTextAnnotation::SplitDefaultAppearance() {
  if (m_defaultAppearanceSplit || m_defaultAppearance.empty() || !GetDocument()) return;
  CDAParser parser(*GetDocument(), m_defaultAppearance);
  parser.ParseDefaultAppearance();
  m_font = &parser.GetFontEntry();
  m_fontSize = parser.GetFontSize().value_or(m_fontSize);
  const DOC::CColor& color = parser.GetState().fill.color;
  m_textColor = color.IsSet() ? color : DOC::CColor{0.0};
  m_defaultAppearanceSplit = true;
}

void CFreeTextAnnotation::SetDAFont(const CStandardFont& font) {
  // The size and the colour outlive the string.
  SplitDefaultAppearance();
  if (&font == m_font) return;
  m_font = &font;
  m_defaultAppearance.clear();
  MarkChanged();
}

void CFreeTextAnnotation::UpdateDefaultAppearance() {
  if (!m_defaultAppearance.empty()) return;
  if (const auto color = FormatColorOperator(GetColorOperator(m_textColor, TPaintSide::Fill), m_textColor)) {
    m_defaultAppearance = *color + ' ';
  }
  m_defaultAppearance += CGenerator::Printf("/%s %f Tf", m_font->shortName, m_fontSize);
  m_defaultAppearanceSplit = true;
}

void CFreeTextAnnotation::LoadEntries() {
  CMarkupAnnotation::LoadEntries();
  if (const CObjectPtr quadding = m_object["Q"]; quadding.IsNumber()) {
    m_quadding = std::clamp(quadding.GetIntegerValue(), kLeftJustified, kRightJustified);
  }
  m_defaultAppearance = m_object["DA"].GetStringValue();
  m_defaultAppearanceSplit = false;
  m_differences = ReadRectDifferences(m_object["RD"], GetRect());
  m_richText = ReadTextOrStream(m_object["RC"]);
  m_defaultStyle = m_object["DS"].GetStringValue();
  m_parsedRichText.reset();
}

void CFreeTextAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  SaveRichText(m_richText);
  WriteEntry(m_object, "DS", OptionalString(m_defaultStyle));
  if (m_richText.empty() && m_quadding) m_object.AddEntry("Q", MakeInteger(*m_quadding));

  // Required, with rich text too (ISO 32000-1, table 174).
  UpdateDefaultAppearance();
  m_object.AddEntry("DA", MakeString(m_defaultAppearance));

  const auto [left, bottom, right, top] = m_differences;
  WriteEntry(m_object, "RD",
             m_differences.IsSet() ? MakeRealArray(std::array{left, bottom, right, top}) : CObjectPtr());
}

}  // namespace PDF
