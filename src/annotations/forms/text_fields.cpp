// SPDX-License-Identifier: Apache-2.0
#include "annotations/forms/text_fields.h"

#include "annotations/entries.h"
#include "annotations/forms/sub_form.h"

namespace PDF {

bool CTextField::LoadField() {
  if (!CTerminalFormField::LoadField()) return false;
  m_value = ReadTextOrStream(GetOwnOrAncestorValue("V")).GetUnicode();
  m_maxLength = GetOwnOrAncestorValue("MaxLen").GetIntegerValue(kNoMaxLength);
  m_quadding = GetOwnOrAncestorValue("Q").GetIntegerValue();
  m_fontSize = GetRoot()->GetFontSize(GetDefaultAppearance());
  SetModified(false);
  return true;
}

CObjectPtr CTextField::StoreField() {
  if (!CTerminalFormField::StoreField()) return {};
  m_object.AddEntry("FT", MakeName("Tx"));
  // A value inherited from an ancestor belongs to the ancestor; the kid keeps only a value of its own.
  if (m_valueChanged || m_object["V"] || !GetOwnOrAncestorValue("V")) {
    m_object.AddEntry("V", MakeTextOrStream(CTextString(m_value), m_document));
  }
  WriteEntry(m_object, "MaxLen", m_maxLength < 0 ? CObjectPtr() : MakeInteger(m_maxLength));
  StoreQuadding();
  return m_object;
}

// A 0 is written only where it overrides something.
void CTextField::StoreQuadding() const {
  const bool inheritsOther = GetParent() && GetParent()->GetOwnOrAncestorValue("Q").GetIntegerValue() != 0;
  WriteEntry(m_object, "Q", m_quadding != 0 || inheritsOther ? MakeInteger(m_quadding) : CObjectPtr());
}

void CTextField::SetValue(std::u16string_view value) {
  if (value == m_value) return;
  m_value = value;
  m_valueChanged = true;
  MarkChanged();
}

void CTextField::SetMaxLength(int32_t length) {
  if (length == m_maxLength) return;
  m_maxLength = length;
  MarkChanged();
}

void CGeneralTextField::AddFlags(TFieldFlags flags) {
  if (flags == TFieldFlag::Multiline && IsFlagClear(flags)) m_needsAppearances = true;
  CTextField::AddFlags(flags);
}

void CGeneralTextField::RemoveFlags(TFieldFlags flags) {
  if (flags == TFieldFlag::Multiline && IsFlagSet(flags)) m_needsAppearances = true;
  CTextField::RemoveFlags(flags);
}

void CGeneralTextField::SetFlags(TFieldFlags flags) {
  if (flags.Has(TFieldFlag::Multiline) != IsFlagSet(TFieldFlag::Multiline)) m_needsAppearances = true;
  CTextField::SetFlags(flags);
}

}  // namespace PDF
