// SPDX-License-Identifier: Apache-2.0
#include "annotations/forms/sub_form.h"
#include "base/trace.h"
#include "pdf/document/document.h"
#include "pdf/document/trace_components.h"

namespace PDF {

// Loads the document's form field tree on first use and keeps it in m_formFieldRoot, from where
// later calls return it. The document must be open, and null stands for no form as well as for a
// failed load.
CFormFieldRoot* CDocument::LoadFormFields(TIfMissing acroForm) {
  if (!IsOpen()) return nullptr;
  if (m_formFieldRoot) return static_cast<CFormFieldRoot*>(m_formFieldRoot.Get());

  if (!GetAcroForm().IsDictionary()) {
    // With Skip the catalog stays untouched, so a mere query such as IsFormModified adds no
    // AcroForm.
    if (acroForm == TIfMissing::Skip) return nullptr;
    m_catalog.AddEntry("AcroForm", m_file->CreateIndirectObject(MakeDictionary({{"Fields", MakeArray()}})));
  }
  const auto root = ZEB::MakeObject<CFormFieldRoot>(this);
  m_formFieldRoot = root;
  if (root->LoadField()) return root.Get();

  ZEB::TraceError(kDocumentComponent, "Failed to load form fields.");
  // Without this reset the next call would return the half-loaded root as if it were good.
  m_formFieldRoot = nullptr;
  return nullptr;
}

bool CDocument::IsFormModified() {
  const CFormFieldRoot* root = LoadFormFields(TIfMissing::Skip);
  return root && root->IsModified();
}

}  // namespace PDF
