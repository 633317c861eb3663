// SPDX-License-Identifier: Apache-2.0
#include "annotations/text_markup_annotation.h"

namespace PDF {

void CTextMarkupAnnotation::LoadEntries() {
  m_color = {1, 1, 0};
  CMarkupAnnotation::LoadEntries();
  m_coordinates = m_object["QuadPoints"].GetRealValues();
}

void CTextMarkupAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  m_object.AddEntry("QuadPoints", MakeRealArray(m_coordinates));
}

}  // namespace PDF
