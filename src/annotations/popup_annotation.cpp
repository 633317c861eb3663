// SPDX-License-Identifier: Apache-2.0
#include "annotations/popup_annotation.h"

#include <new>
#include <utility>

#include "annotations/entries.h"
#include "base/error.h"
#include "base/error_context.h"
#include "base/trace.h"
#include "pdf/document/document.h"

namespace PDF {

namespace {

// A destructor has no caller to throw to: what its save lost goes to the document's error context, as the save's own
// reports do, so that the run that saves the document hears of it. An error without properties, as that of memory, is
// reported as it stands, which asks for no memory.
void ReportFailedSave(const CDocument* document, const ZEB::IError* error, uint32_t code) noexcept {
  ZEB::IErrorContext* context = document ? document->GetErrorContext() : nullptr;
  try {
    if (!context) return;
    if (error && code != ZEB_ERROR_MEMORY_ALLOCATE) return context->ReportError(*error);
    context->ReportError(ZEB::CError(code));
  } catch (...) {
  }
}

}  // namespace

CPopupAnnotation::~CPopupAnnotation() {
  if (!m_parent) return;
  CDocument* document = m_parent->GetDocument();
  bool isSaved = false;
  try {
    Save(document);
    isSaved = true;
  } catch (const ZEB::IError& error) {
    ReportFailedSave(document, &error, error.GetCode());
  } catch (const std::bad_alloc&) {
    ReportFailedSave(document, nullptr, ZEB_ERROR_MEMORY_ALLOCATE);
  } catch (...) {
    // Nothing of this library throws anything else.
  }
  if (!isSaved) ZEB::TraceError(kAnnotationComponent, "Failed to save pop-up annotation %d.", m_object.GetObjNumber());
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
