// SPDX-License-Identifier: Apache-2.0
#include "annotations/popup_annotation.h"

#include <utility>

#include "annotations/entries.h"
#include "base/trace.h"

namespace PDF {

CPopupAnnotation::~CPopupAnnotation() {
  if (!m_parent) return;
  try {
    Save(m_parent->GetDocument());
  } catch (...) {
    ZEB::TraceError(kAnnotationComponent, "Failed to save pop-up annotation %d.", m_object.GetObjNumber());
  }
  ReleaseParent();
}

void CPopupAnnotation::DetachFromDocument() {
  CAnnotation::DetachFromDocument();
  if (!m_parent) return;
  m_parentUnresolved = true;
  ReleaseParent();
}

// The parent may hold the last reference to this object, by replying to it.
void CPopupAnnotation::ReleaseParent() {
  m_parent->ForgetPopup(*this);
  m_parent.Release();
}

void CPopupAnnotation::SetParent(ZEB::CObjectPtr<CMarkupAnnotation> parent) {
  if (m_parent && m_parent != parent && m_parent->GetPopup() == this) m_parent->SetPopup(nullptr);
  if (parent) parent->SetPopup(this);
  m_parent = std::move(parent);
  m_parentUnresolved = false;
  SetModified();
}

void CPopupAnnotation::SetOpen(bool open) {
  m_open = open;
  SetModified();
}

void CPopupAnnotation::LoadEntries() {
  CAnnotation::LoadEntries();
  const CObjectPtr parent = m_object["Parent"];
  SetParent(ZEB::DynamicCast<CMarkupAnnotation>(LoadLinkedAnnotation(parent)));
  m_parentUnresolved = !m_parent && !parent.IsNull();
  m_open = m_object["Open"].GetBooleanValue();
}

void CPopupAnnotation::SaveEntries() {
  CAnnotation::SaveEntries();
  if (!m_parentUnresolved) WriteEntry(m_object, "Parent", m_parent ? m_parent->Save(GetDocument()) : CObjectPtr());
  WriteEntry(m_object, "Open", OptionalFlag(m_open));
}

}  // namespace PDF
