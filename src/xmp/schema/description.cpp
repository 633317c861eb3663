// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/description.h"

#include "xmp/scanner.h"

namespace XMP {
namespace {

// Type texts come from files.
constexpr int kMaxTypeDepth = 32;

// T is deduced apart from Base, so a map of a common base takes any derived description while the
// caller gets the concrete type back. Callers pass a temporary pointer, so the returned reference
// relies on the one that the map holds.
template <class Base, class T>
T& Store(CDescriptionMap<Base>& map, const ZEB::CObjectPtr<T>& description) {
  map.Insert(description->GetName(), description);
  return *description;
}

// The one type of a schema that this text spells; `make` runs only for a text not seen before.
template <class T, class Make>
const T& InternType(CDescriptionMap<T>& types, std::u16string_view text, Make make) {
  // A new text gets a null entry first, which is then filled in place. The `make` functions below
  // only create an object from finished parts, so nothing is added to this map while `known`
  // refers into it.
  ZEB::CObjectPtr<const T>& known = types[text];
  if (!known) known = make();
  return *known;
}

// The text that a type would give with these arguments of its static AppendTypeText.
template <class T, class... Arguments>
std::u16string TypeText(const Arguments&... arguments) {
  std::u16string text;
  T::AppendTypeText(text, arguments...);
  return text;
}

}  // namespace

const CPropertyDescription& CSchemaDescription::AddProperty(std::u16string_view name, const CAdHocType& type,
                                                            TCategory category, std::u16string_view description,
                                                            TRequired required, SUseInstead useInstead) {
  return Store(m_properties, ZEB::MakeObject<CPropertyDescription>(name, type, category, description, required,
                                                                   std::move(useInstead)));
}

void CSchemaDescription::AddBuiltinType(TBuiltinKind kind) {
  Store(m_types, ZEB::MakeObject<CBuiltinTypeDescription>(kind));
}

const CSimpleTypeDescription& CSchemaDescription::AddSimpleType(std::u16string_view name,
                                                                std::u16string_view description) {
  return Store(m_types, ZEB::MakeObject<CSimpleTypeDescription>(name, description));
}

// The result is not const, unlike that of AddSimpleType, because fields are added after the type
// is stored, as the builder of the built-in sets does.
CStructTypeDescription& CSchemaDescription::AddStructType(std::u16string_view name, std::u16string_view description,
                                                          const XML::CUri* ns, std::u16string_view prefix,
                                                          TPrefixUse prefixUse) {
  return Store(m_types, ZEB::MakeObject<CStructTypeDescription>(name, description, ns, prefix, prefixUse));
}

// Nothing here checks that a type of this name exists, so a property may name a type that is added
// later.
const CTypeReference& CSchemaDescription::GetTypeReference(std::u16string_view name) {
  return InternType(m_references, name, [name] { return ZEB::MakeObject<CTypeReference>(name); });
}

// The key is made from the parsed parts, not from the source text, so "bag Text" and "Bag of Text"
// share one object.
const CArrayType& CSchemaDescription::GetArrayType(TArrayKind kind, TItemLanguage language, const CAdHocType& item) {
  const auto make = [&] { return ZEB::MakeObject<CArrayType>(kind, language, item); };
  return InternType(m_arrayTypes, TypeText<CArrayType>(kind, language, item), make);
}

const CChoiceType& CSchemaDescription::GetChoiceType(TChoice choice, const CAdHocType& item) {
  const auto make = [&] { return ZEB::MakeObject<CChoiceType>(choice, item); };
  return InternType(m_choiceTypes, TypeText<CContainerType>(CChoiceType::NameOf(choice), item), make);
}

// Keywords are matched in any case: the XMP Specification and extension schemas in use write "Lang Alt" and
// "Closed Choice of Text" as well as "lang alt".
const CAdHocType& CSchemaDescription::ParseValueType(std::u16string_view text, int depth) {
  CScanner scanner(text);
  scanner.TakeWhile(ZEB::IsSpace);
  // Bounds the recursion: at depth 32 the remaining text becomes a plain type name, even if it
  // starts with a keyword.
  if (depth >= kMaxTypeDepth) return GetTypeReference(scanner.GetRest());

  // Call this only after a keyword was taken, since it parses whatever the scanner has left. For
  // "Seq of Bag of Text" it parses "Bag of Text" one level deeper, and the inner types exist
  // before the outer one.
  const auto item = [&]() -> const CAdHocType& {
    scanner.TakeWhile(ZEB::IsSpace);
    scanner.TakeKeyword(u"of ");
    return ParseValueType(scanner.GetRest(), depth + 1);
  };
  // The space belongs to the keyword, so a type name that merely begins with these letters, such
  // as "Baggage", stays a name.
  if (scanner.TakeKeyword(u"bag ")) return GetArrayType(TArrayKind::eBag, TItemLanguage::eOptional, item());
  if (scanner.TakeKeyword(u"seq ")) return GetArrayType(TArrayKind::eSeq, TItemLanguage::eOptional, item());
  if (scanner.TakeKeyword(u"alt ")) return GetArrayType(TArrayKind::eAlt, TItemLanguage::eOptional, item());
  // The item type is fixed, so text after this keyword is not read.
  if (scanner.TakeKeyword(u"lang alt")) {
    return GetArrayType(TArrayKind::eAlt, TItemLanguage::eRequired, GetTypeReference(u"Text"));
  }
  if (scanner.TakeKeyword(u"open choice ")) return GetChoiceType(TChoice::eOpen, item());
  if (scanner.TakeKeyword(u"closed choice ")) return GetChoiceType(TChoice::eClosed, item());
  return GetTypeReference(scanner.GetRest());
}

void CSchemaConstTraverser::VisitSchema(const CSchemaDescription& schema) {
  for (const auto& [name, property] : schema.GetProperties()) property->Accept(*this);
  for (const auto& [name, type] : schema.GetTypes()) type->Accept(*this);
}

// An override that still wants the fields visited has to call this one.
void CSchemaConstTraverser::VisitStructType(const CStructTypeDescription& type) {
  for (const auto& [name, field] : type.GetFields()) field->Accept(*this);
}

}  // namespace XMP
