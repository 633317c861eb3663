// SPDX-License-Identifier: Apache-2.0
#include "annotations/shape_annotations.h"

#include <algorithm>
#include <vector>

#include "annotations/entries.h"

namespace PDF {

void CInscribedShapeAnnotation::LoadEntries() {
  m_color = {0, 0, 0};
  CMarkupAnnotation::LoadEntries();
  m_interiorColor = ReadMarkupColor(m_object["IC"]);
  m_differences = ReadRectDifferences(m_object["RD"], GetRect());
}

void CInscribedShapeAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  SaveColorUnlessPart1("IC", m_interiorColor);
}

CPolybaseAnnotation::CPolybaseAnnotation(std::string_view subtypeName, TAnnotationSubtype subtype)
    : CMarkupAnnotation(subtypeName, subtype) {
  UseBorderStyle();
}

void CPolybaseAnnotation::LoadEntries() {
  m_color = {0, 0, 0};
  CMarkupAnnotation::LoadEntries();
  m_vertices = m_object["Vertices"].GetRealValues();
  if (m_vertices.size() % 2 != 0) m_vertices.pop_back();
  m_interiorColor = ReadMarkupColor(m_object["IC"]);
  CoverPointsIfRectHasNoArea(m_vertices, std::max(1.0, GetBorder().GetWidth()));
}

void CPolybaseAnnotation::AddVertex(double x, double y) {
  m_vertices.insert(m_vertices.end(), {x, y});
  MarkChanged();
}

void CPolybaseAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  m_object.AddEntry("Vertices", MakeRealArray(m_vertices));
  SaveColorUnlessPart1("IC", m_interiorColor);
}

void CPolyLineAnnotation::LoadEntries() {
  CPolybaseAnnotation::LoadEntries();
  m_endings = ReadLineEndings(m_object["LE"]);
}

void CPolyLineAnnotation::SaveEntries() {
  CPolybaseAnnotation::SaveEntries();
  WriteEntry(m_object, "LE", OptionalLineEndings(m_endings));
}

CInkAnnotation::CInkAnnotation() : CMarkupAnnotation("Ink", TAnnotationSubtype::Ink) { UseBorderStyle(); }

void CInkAnnotation::LoadEntries() {
  m_color = {0, 0, 0};
  CMarkupAnnotation::LoadEntries();
  m_inkList.clear();
  const CObjectPtr paths = m_object["InkList"];
  for (const CObjectPtr& path : paths.Elements()) m_inkList.push_back(path.GetRealValues());
  std::vector<double> points;
  for (const std::vector<double>& path : m_inkList)
    points.insert(points.end(), path.begin(), path.end() - path.size() % 2);
  CoverPointsIfRectHasNoArea(points, std::max(1.0, GetBorder().GetWidth()));
}

void CInkAnnotation::SaveEntries() {
  CMarkupAnnotation::SaveEntries();
  const CObjectPtr paths = MakeArray();
  for (const std::vector<double>& path : m_inkList) paths.Add(MakeRealArray(path));
  WriteEntry(m_object, "InkList", m_inkList.empty() ? CObjectPtr() : paths);
}

}  // namespace PDF
