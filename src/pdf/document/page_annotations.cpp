#include "annotations/annotation.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

CPage_new* FindPageObject(const CPage& page) {
  CDocument* document = page.GetUserData<CDocument>();
  return document ? document->GetPageOf(page) : nullptr;
}

}  // namespace

void CPage_new::LoadAnnotations() {
  if (std::exchange(m_annotationsLoaded, true) || !m_annotationArray.IsArray()) return;
  int keptCount = 0;
  for (int index = 0; index < m_annotationArray.GetSize(); ++index) {
    const CObjectPtr element = m_annotationArray[index];
    ZEB::CObjectPtr<CAnnotation> annotation = CAnnotation::FromObject(element, this);
    if (!annotation) continue;
    m_annotations.push_back(std::move(annotation));
    if (index != keptCount) m_annotationArray.SetAt(keptCount, element);
    ++keptCount;
  }
  if (keptCount == m_annotationArray.GetSize()) return;
  m_annotationArray.SetSize(keptCount);
  // The page may have been read again since its array was taken.
  if (!m_annotationArray.IsIndirect()) m_object.AddEntry("Annots", m_annotationArray);
}

int CPage_new::GetAnnotationCount() {
  LoadAnnotations();
  return static_cast<int>(m_annotations.size());
}

CAnnotation* CPage_new::GetAnnotation(int index) {
  return index >= 0 && index < GetAnnotationCount() ? static_cast<CAnnotation*>(m_annotations[index].Get()) : nullptr;
}

int CDocument::GetPageAnnotationCount(const CPage& page) {
  CPage_new* object = FindPageObject(page);
  return object ? object->GetAnnotationCount() : 0;
}

CAnnotation* CDocument::GetPageAnnotation(const CPage& page, int index) {
  CPage_new* object = FindPageObject(page);
  return object ? object->GetAnnotation(index) : nullptr;
}

}  // namespace PDF
