// SPDX-License-Identifier: Apache-2.0
#include "annotations/forms/form_field.h"

#include "annotations/forms/sub_form.h"
#include "pdf/document/document.h"

namespace PDF {
namespace {

TFieldFlags ReadFlags(const CObjectPtr& value) {
  return TFieldFlags::FromBits(static_cast<uint32_t>(value.GetInteger64Value()));
}

}  // namespace

CFormField::CFormField(CSubForm* parent, const CObjectPtr& dictionary) : m_parent(parent) {
  CSemanticObject::Load(dictionary);
}

bool CFormField::LoadField() {
  if (!m_object) return false;
  const std::u16string name = m_object["T"].GetText();
  if (!(m_parent ? m_parent->AddKid(name, this) : SetParentAndName(name, nullptr))) return false;
  if (m_parent) m_document = m_parent->GetDocument();

  if (const CObjectPtr parent = GetParentDictionary(); parent && m_object["Parent"] != parent) {
    m_object.AddEntry("Parent", parent);
  }
  m_alternateName = m_object["TU"].GetText();
  m_mappingName = m_object["TM"].GetText();
  m_flags = ReadFlags(GetOwnOrAncestorValue("Ff"));
  if (const CObjectPtr appearance = m_object["DA"]; appearance.IsString()) {
    m_defaultAppearance = ZEB::MakeObject<CDefaultAppearance>(appearance.GetStringValue());
  }
  return true;
}

CObjectPtr CFormField::StoreField() {
  if (!m_object) return {};
  m_object.AddEntry("T", MakeTextString(m_name));
  if (!m_alternateName.empty()) m_object.AddEntry("TU", MakeTextString(m_alternateName));
  if (!m_mappingName.empty()) m_object.AddEntry("TM", MakeTextString(m_mappingName));
  if (ReadFlags(GetOwnOrAncestorValue("Ff")) != m_flags) {
    m_object.AddEntry("Ff", MakeInteger(static_cast<int32_t>(m_flags.GetBits())));
  }
  if (m_defaultAppearance) m_object.AddEntry("DA", MakeString(m_defaultAppearance->GetString().View()));
  if (CObjectPtr parent = GetParentDictionary()) m_object.AddEntry("Parent", std::move(parent));
  return m_object;
}

CObjectPtr CFormField::SaveField() {
  if (!m_object) return {};
  StoreField();
  return FlushDictionary();
}

// A direct dictionary is written with the object that holds it.
CObjectPtr CFormField::FlushDictionary() const {
  return !m_object.IsIndirect() || m_object.Flush() ? m_object : CObjectPtr();
}

// A direct dictionary cannot be named from inside itself.
CObjectPtr CFormField::GetParentDictionary() const {
  const bool isNamed = m_parent && !m_parent->IsRoot() && m_parent->GetObject().IsIndirect();
  return isNamed ? m_parent->GetObject() : CObjectPtr();
}

CFormFieldRoot* CFormField::GetRoot() const {
  return m_document ? m_document->LoadFormFields(TIfMissing::Create) : nullptr;
}

bool CFormField::SetParentAndName(std::u16string_view name, CSubForm* parent) {
  if ((m_parent && m_parent != parent) || name.empty() || name.find(u'.') != std::u16string_view::npos) return false;
  if (m_parent && !m_parent->OnKidRenamed(*this, name)) return false;
  m_name = name;
  m_parent = parent;
  MarkChanged();
  return true;
}

void CFormField::Detach() {
  if (CSubForm* parent = std::exchange(m_parent, nullptr)) parent->RemoveKid(this);
}

void CFormField::MarkChanged() {
  SetModified();
  MarkAncestorsChanged();
}

void CFormField::MarkAncestorsChanged() {
  for (CFormField* field = m_parent; field; field = field->m_parent) field->SetModified();
}

void CFormField::AddFlags(TFieldFlags flags) {
  if (IsFlagClear(flags)) CFormField::SetFlags(m_flags | flags);
}

void CFormField::RemoveFlags(TFieldFlags flags) { CFormField::SetFlags(m_flags.Without(flags)); }

void CFormField::SetFlags(TFieldFlags flags) {
  if (flags == m_flags) return;
  m_flags = flags;
  MarkChanged();
}

CObjectPtr CFormField::GetOwnOrAncestorValue(std::string_view key) const {
  for (const CFormField* field = this; field; field = field->m_parent) {
    if (CObjectPtr value = field->m_object[key]) return value;
  }
  return {};
}

const CString& CFormField::GetDefaultAppearance() {
  if (!m_defaultAppearance) {
    if (m_parent) return m_parent->GetDefaultAppearance();
    m_defaultAppearance = ZEB::MakeObject<CDefaultAppearance>(CString());
  }
  return m_defaultAppearance->GetString();
}

}  // namespace PDF
