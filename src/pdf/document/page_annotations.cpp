// SPDX-License-Identifier: Apache-2.0
#include "annotations/annotation.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

// Loads the annotations of a page at the first request and hands them out by index. A request on
// the document goes from the page's user data to the CPage_new kept for it, and yields 0 or null
// where there is none. Loading also closes the gaps in Annots, so that an index means the same in
// the array and in m_annotations.
CPage_new* FindPageObject(const CPage& page) {
  CDocument* document = page.GetUserData<CDocument>();
  return document ? document->GetPageOf(page) : nullptr;
}

// A link from another page may have loaded the annotation first.
void MoveToPage(CAnnotation& annotation, CPage_new& page) {
  if (annotation.GetPage() == &page) return;
  // Kept across SetPage, so that the move alone does not change whether the annotation counts as
  // modified.
  const bool modified = annotation.IsModified();
  annotation.SetPage(&page);
  annotation.SetModified(modified);
}

}  // namespace

void CPage_new::LoadAnnotations() {
  // The flag is set before the work starts, so a call that comes back here during loading returns
  // at once.
  if (std::exchange(m_annotationsLoaded, true) || !m_annotationArray.IsArray()) return;
  int keptCount = 0;
  bool hasDirectAnnotation = false;
  for (int index = 0; index < m_annotationArray.GetSize(); ++index) {
    const CObjectPtr element = m_annotationArray[index];
    ZEB::CObjectPtr<CAnnotation> annotation = CAnnotation::FromObject(element, this);
    if (!annotation) {
      if (m_document && element.IsDictionary()) m_document->NoteNonAnnotationOfPage(m_object, element);
      continue;
    }
    MoveToPage(*annotation, *this);
    hasDirectAnnotation |= !element.IsIndirect();
    m_annotations.push_back(std::move(annotation));
    // Kept elements move down over places already read: in [A, 5, B], B goes from 2 to 1, and
    // SetSize(2) then cuts the rest.
    if (index != keptCount) m_annotationArray.SetAt(keptCount, element);
    ++keptCount;
  }
  if (keptCount == m_annotationArray.GetSize() && !hasDirectAnnotation) return;
  m_annotationArray.SetSize(keptCount);
  // Changes to a direct value last only while the object that holds it is not read again.
  m_annotationArray.SetDirty();
  if (!m_annotationArray.IsIndirect()) m_object.AddEntry("Annots", m_annotationArray);
}

int CPage_new::GetAnnotationCount() {
  LoadAnnotations();
  return static_cast<int>(m_annotations.size());
}

CAnnotation* CPage_new::GetAnnotation(int index) {
  // The count is asked for before the list is read, since that call fills it. Loading adds only
  // CAnnotation objects, which the cast relies on.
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
