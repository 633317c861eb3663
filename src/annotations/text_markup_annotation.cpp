// SPDX-License-Identifier: Apache-2.0
#include "annotations/text_markup_annotation.h"

namespace PDF {

void CTextMarkupAnnotation::LoadEntries() {
  // Readers mark text without a colour C in black, as they draw the other annotations (ISO 32000-1, table 164, gives
  // none of its own): a yellow one would mark it as the input never did.
  m_color = {0, 0, 0};
  CMarkupAnnotation::LoadEntries();
  m_coordinates = m_object["QuadPoints"].GetRealValues();
  // Once PDF/A-1 has taken its colour, viewers would draw such a mark in black (ISO 19005-1, 6.5.3).
  CoverPointsIfRectHasNoArea(m_coordinates, 0);
}

void CTextMarkupAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  m_object.AddEntry("QuadPoints", MakeRealArray(m_coordinates));
}

}  // namespace PDF
