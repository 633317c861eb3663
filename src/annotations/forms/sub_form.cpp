// SPDX-License-Identifier: Apache-2.0
#include "annotations/forms/sub_form.h"

#include <algorithm>
#include <iterator>

#include "base/trace.h"

namespace PDF {

// Whoever else holds a kid is left with a field without a parent.
CSubForm::~CSubForm() {
  for (const auto& kid : m_kids) kid->m_parent = nullptr;
}

bool CSubForm::Admit(const CObjectPtr& dictionary) {
  CSubForm* top = this;
  for (int depth = 1; top->GetParent(); top = top->GetParent()) {
    if (++depth > ZEB::kMaxWalkDepth) return false;
  }
  return dictionary != top->m_object && top->m_admitted.Visit(dictionary);
}

bool CSubForm::LoadField() {
  if (!CFormField::LoadField()) return false;
  const CObjectPtr kids = m_object["Kids"];
  for (const CObjectPtr& kid : kids.Elements()) LoadKid(kid);
  SetModified(false);
  return true;
}

bool CSubForm::LoadKid(const CObjectPtr& dictionary) {
  if (CreateField(this, dictionary)) return true;
  m_unloadedKids.Add(dictionary, m_kids.size());
  return false;
}

CObjectPtr CSubForm::StoreField() {
  if (!m_object || !IsModified()) return m_object;
  CFormField::StoreField();
  StoreKids();
  return m_object;
}

void CSubForm::StoreKids() {
  for (const auto& kid : m_kids) kid->StoreField();
  SetModified(false);
}

CObjectPtr CSubForm::SaveField() {
  if (!m_object) return {};
  if (IsModified()) CFormField::StoreField();
  m_object.AddEntry("Kids", m_unloadedKids.MergeWith(SaveKids()));
  return FlushDictionary();
}

std::vector<CObjectPtr> CSubForm::SaveKids() {
  std::vector<CObjectPtr> saved;
  for (const auto& kid : m_kids) saved.push_back(kid->SaveField());
  SetModified(false);
  return saved;
}

bool CSubForm::AddKid(std::u16string_view name, CFormField* field) {
  if (!field) return false;
  if (m_kidsByName.contains(std::u16string(name))) {
    ZEB::TraceError(kFormsComponent, "Duplicate form field identifier.");
    return false;
  }
  if (!field->SetParentAndName(name, this)) {
    ZEB::TraceError(kFormsComponent, "Form field already has a parent.");
    return false;
  }
  if (m_kidsByName.emplace(field->GetName(), field).second) m_kids.emplace_back(field);
  return true;
}

bool CSubForm::OnKidRenamed(const CFormField& kid, std::u16string_view name) {
  const auto found = m_kidsByName.find(kid.GetName());
  if (found == m_kidsByName.end() || found->second != &kid || name == kid.GetName()) return true;
  if (m_kidsByName.contains(std::u16string(name))) return false;
  m_kidsByName.erase(found);
  m_kidsByName.emplace(name, &kid);
  return true;
}

void CSubForm::RemoveKid(const CFormField* field) {
  // One that was refused has no name.
  if (!field || field->GetName().empty()) return;
  // From the back, where one is that has just failed to load.
  const auto found = std::find(m_kids.rbegin(), m_kids.rend(), field);
  if (found == m_kids.rend()) return;

  const auto position = std::prev(found.base());
  (*position)->m_parent = nullptr;
  m_kidsByName.erase(field->GetName());
  m_unloadedKids.OnLoadedRemoved(position - m_kids.begin());
  m_kids.erase(position);
  MarkChanged();
}

}  // namespace PDF
