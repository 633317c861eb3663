// SPDX-License-Identifier: Apache-2.0
#include "annotations/text_markup_annotation.h"

#include <vector>

namespace PDF {

void CTextMarkupAnnotation::LoadEntries() {
  m_color = {1, 1, 0};
  CMarkupAnnotation::LoadEntries();
  m_coordinates = m_object["QuadPoints"].GetRealValues();
  if (GetRect().GetWidth() == 0 || GetRect().GetHeight() == 0) CoverQuadrilaterals();
}

// Viewers mark the quadrilaterals whatever the rectangle says; one without area is no place for an appearance, and
// they draw the mark themselves, black once PDF/A-1 has taken its colour (ISO 19005-1, 6.5.3).
void CTextMarkupAnnotation::CoverQuadrilaterals() {
  std::vector<CPoint> corners;
  for (size_t i = 0; i + 1 < m_coordinates.size(); i += 2) corners.push_back({m_coordinates[i], m_coordinates[i + 1]});
  if (corners.empty()) return;
  const CRect bounds = CRect::BoundsOf(corners);
  if (bounds.GetWidth() > 0 && bounds.GetHeight() > 0) SetRect(bounds);
}

void CTextMarkupAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  m_object.AddEntry("QuadPoints", MakeRealArray(m_coordinates));
}

}  // namespace PDF
