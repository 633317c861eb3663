// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/types.h"

namespace XMP {
namespace {

// Spells value types: the names of the built-in kinds, and the texts of composed types, which
// containers append to one string from the outside in, each handing over to its item. The name
// table is indexed by enumerator value, so its order has to follow TBuiltinKind; a value past its
// end gives an empty name.
std::u16string_view NameOf(TBuiltinKind kind) {
  constexpr std::u16string_view kNames[] = {u"Boolean",  u"Date",       u"Integer",  u"Locale", u"Real",
                                            u"MIMEType", u"ProperName", u"Text",     u"URI",    u"URL",
                                            u"XPath",    u"",           u"Rational", u"Point"};
  const auto index = static_cast<size_t>(kind);
  return index < std::size(kNames) ? kNames[index] : u"";
}

}  // namespace

std::u16string CAdHocType::GetTypeText() const {
  std::u16string text;
  AppendTypeText(text);
  return text;
}

// An open choice over a reference to Text gives "open choice of", a space and "Text"; an item that
// is a container continues the same way.
void CContainerType::AppendTypeText(std::u16string& text, std::u16string_view name, const CAdHocType& item) {
  text.append(name).append(u" ");
  item.AppendTypeText(text);
}

void CArrayType::AppendTypeText(std::u16string& text, TArrayKind kind, TItemLanguage language, const CAdHocType& item) {
  if (kind == TArrayKind::eAlt && language == TItemLanguage::eRequired) {
    text += NameOf(kind, language);
  } else {
    CContainerType::AppendTypeText(text, NameOf(kind, language), item);
  }
}

CBuiltinTypeDescription::CBuiltinTypeDescription(TBuiltinKind kind)
    : CTypeDescription(NameOf(kind), {}), m_kind(kind) {}

void CStructTypeDescription::AddField(std::u16string_view name, const CAdHocType& type, std::u16string_view description,
                                      TRequired required) {
  m_fields.Insert(name, ZEB::MakeObject<CFieldDescription>(name, type, description, required));
}

}  // namespace XMP
