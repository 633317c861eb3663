// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "annotations/appearances/da_parser.h"
#include "annotations/forms/sub_form.h"
#include "base/trace.h"
#include "fonts/pdf/font.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

constexpr std::string_view kDefaultAppearance = "/Helv 0 Tf 0 g";
constexpr std::string_view kDefaultFontName = "Helv";

// Marks both, as the caller is about to change the inner one.
CObjectPtr OpenDictionary(const CObjectPtr& parent, std::string_view key) {
  if (!parent[key].IsDictionary()) parent.AddEntry(key, MakeDictionary());
  parent.SetDirty();
  return parent[key];
}

}  // namespace

CFormFieldRoot::CFormFieldRoot(CDocument* document)
    : CSubForm(nullptr, document ? document->GetAcroForm() : CObjectPtr()) {
  m_document = document;
}

bool CFormFieldRoot::LoadField() {
  if (!m_document) return false;
  if (!m_object) m_object = m_document->GetAcroForm();
  if (!m_object) return true;

  const CObjectPtr fields = m_object["Fields"];
  if (!fields.IsArray() || fields.GetSize() == 0) {
    ZEB::TraceInfo(kFormsComponent, "Document has AcroForm but no Fields.");
    return true;
  }
  for (int index = 0; index < fields.GetSize(); ++index) {
    if (!LoadKid(fields[index])) ZEB::TraceError(kFormsComponent, "Failed to load form field %d.", index);
  }
  SetModified(false);
  return true;
}

CObjectPtr CFormFieldRoot::StoreField() {
  if (m_object && IsModified()) StoreKids();
  return m_object;
}

CObjectPtr CFormFieldRoot::SaveField() {
  if (!m_object || GetFields().empty()) return {};
  const std::vector<CObjectPtr> fields = SaveKids();
  if (std::ranges::find(fields, CObjectPtr()) != fields.end()) {
    SetModified();
    return {};
  }
  m_object.AddEntry("Fields", m_unloadedKids.MergeWith(fields));
  return FlushDictionary();
}

CObjectPtr CFormFieldRoot::Save(CDocument*) {
  if (!GetFields().empty()) {
    SaveField();
  } else if (m_object["Fields"].GetSize() > 0) {
    // The last field of the tree may have been removed.
    m_object.AddEntry("Fields", m_unloadedKids.MergeWith({}));
  }
  return m_object;
}

const CString& CFormFieldRoot::GetDefaultAppearance() {
  if (!m_defaultAppearance) {
    const CObjectPtr existing = m_object["DA"];
    if (m_object && !existing.IsString()) WriteDefaultAppearance();
    m_defaultAppearance = ZEB::MakeObject<CDefaultAppearance>(existing.IsString() ? existing.GetStringValue()
                                                                                  : CString(kDefaultAppearance));
  }
  return m_defaultAppearance->GetString();
}

void CFormFieldRoot::WriteDefaultAppearance() {
  if (!m_object.IsIndirect()) m_document->GetCatalog().AddEntry("AcroForm", m_object);
  m_object.AddEntry("DA", MakeString(kDefaultAppearance));

  const CObjectPtr fonts = OpenDictionary(OpenDictionary(m_object, "DR"), "Font");
  if (fonts[kDefaultFontName]) return;
  if (CFont* font = m_document->GetDefaultFont()) fonts.AddEntry(kDefaultFontName, font->GetObject());
}

double CFormFieldRoot::GetFontSize(const CString& defaultAppearance) {
  const auto [entry, isNew] = m_fontSizes.try_emplace(defaultAppearance, 0);
  if (isNew) {
    CDAParser parser(*m_document, defaultAppearance);
    if (parser.ParseDefaultAppearance()) entry->second = parser.GetFontSize().value_or(0);
  }
  return entry->second;
}

void CFormFieldRoot::AssignPageEntries() {
  if (!m_document || std::exchange(m_pageEntriesAssigned, true)) return;
  for (int number = 1; number <= m_document->GetPageCount(); ++number) {
    const CPage page = m_document->GetPage(number);
    if (!page.IsIndirect()) continue;
    const CObjectPtr annotations = page["Annots"];
    for (const CObjectPtr& annotation : annotations.Elements()) {
      if (annotation.IsDictionary() && annotation["P"] != page.GetObject()) annotation.AddEntry("P", page.GetObject());
    }
  }
}

}  // namespace PDF
