// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/extension_generator.h"

#include <optional>
#include <string>

namespace XMP {
namespace {

using TNamedText = std::pair<std::u16string_view, std::u16string_view>;

// Pairs each namespace that the generator writes descriptions in with its prefix.
// DeclareContainerPrefixes registers all five up front, so those for value types and fields are
// declared even where a schema brings neither.
constexpr TNamedText kContainerPrefixes[] = {
    {NS::kPdfaExtension, u"pdfaExtension"}, {NS::kPdfaSchema, u"pdfaSchema"}, {NS::kPdfaProperty, u"pdfaProperty"},
    {NS::kPdfaType, u"pdfaType"},           {NS::kPdfaField, u"pdfaField"},
};

// Attaches a new, empty structure to the array first and then sets the given texts on it, all in
// the one namespace `ns`. Empty texts are passed on like the others. The returned reference relies
// on the array holding the structure once the local pointer is gone.
CStructure& AppendDescription(CArray& array, std::u16string_view ns, std::initializer_list<TNamedText> fields) {
  CMeta& meta = array.GetMeta();
  const ZEB::CObjectPtr<CStructure> description = meta.CreateStructure();
  array.Append(description);
  for (const auto& [name, text] : fields) description->SetSimpleProperty(meta.GetNamespace(ns), name, text);
  return *description;
}

// The namespace is taken from the fields that the description has already, so call this after
// AppendDescription has filled it. That puts `property` into pdfaSchema for a schema and `field`
// into pdfaType for a value type.
ZEB::CObjectPtr<CArray> AddSequence(CStructure& description, std::u16string_view name) {
  const ZEB::CObjectPtr<CSeq> sequence = description.GetMeta().CreateSeq();
  description.SetProperty(description.GetFieldNamespace(), name, sequence);
  return sequence;
}

void DeclareContainerPrefixes(CMeta& meta) {
  for (const auto& [ns, prefix] : kContainerPrefixes) meta.SetPrefix(meta.GetNamespace(ns), prefix);
}

// The array that `holder` keeps under the name, made by `create` where it has none.
template <class Holder, class Create>
ZEB::CObjectPtr<CArray> FindOrAddArray(Holder& holder, const XML::CUri* ns, std::u16string_view name, Create create) {
  // The cast gives null both where the property is absent and where it is not an array; in either
  // case a new array is set under the name. An array of another kind than `create` makes is kept
  // as it is.
  ZEB::CObjectPtr<CArray> array = dynamic_cast<CArray*>(holder.FindProperty(ns, name));
  if (!array) {
    array = create();
    holder.SetProperty(ns, name, array);
  }
  return array;
}

}  // namespace

void CSchemaXMPGenerator::Generate(const CSchemaMap& schemas, CMeta& meta) {
  DeclareContainerPrefixes(meta);

  // VisitSchema dereferences m_schemas, so it has to be set before the first schema is visited.
  m_schemas = FindOrAddArray(meta, meta.GetNamespace(NS::kPdfaExtension), u"schemas", [&] { return meta.CreateBag(); });
  for (const auto& [ns, schema] : schemas) schema->Accept(*this);
}

void CSchemaXMPGenerator::CompleteSchema(const CSchemaDescription& schema, std::span<const std::u16string_view> names,
                                         CStructure& description) {
  CMeta& meta = description.GetMeta();
  DeclareContainerPrefixes(meta);
  // VisitProperty appends to m_properties, so pointing that at the description's own list lets it
  // be called here without a walk over the schema. The lists for types and fields are not touched.
  m_properties =
      FindOrAddArray(description, meta.GetNamespace(NS::kPdfaSchema), u"property", [&] { return meta.CreateSeq(); });
  const XML::CUri* propertyFields = meta.GetNamespace(NS::kPdfaProperty);
  const auto findListed = [&](std::u16string_view name) -> CStructure* {
    for (const CNodePtr& item : m_properties->GetItems()) {
      auto* listed = dynamic_cast<CStructure*>(item.Get());
      // An item without a name yields nullopt, which equals no name. Of several items with the
      // same name the first is found.
      if (listed && listed->FindText(propertyFields, u"name") == name) return listed;
    }
    return nullptr;
  };
  for (const std::u16string_view name : names) {
    const auto property = schema.GetProperties().Lookup(name);
    // A name that the schema does not define has no type to declare, so it is passed over.
    if (!property) continue;
    CStructure* listed = findListed(name);
    if (!listed) {
      // The new entry joins the list that findListed searches, so a name that occurs twice in
      // `names` is appended once.
      VisitProperty(*property);
      continue;
    }
    // A value type that cannot hold the values of the schema, such as an Integer for a version of "1.0", would make
    // them invalid. Text holds every one of them, so it stays, as does the schema's own type.
    const std::u16string type = property->GetType().GetTypeText();
    const std::optional<std::u16string_view> listedType = listed->FindText(propertyFields, u"valueType");
    // A listed property without a valueType gives nullopt, which differs from both texts, so it
    // receives the schema's type too. With `closed choice of Text` in the schema, a listed
    // `Integer` is replaced, while a listed `Text` stays.
    if (listedType != type && listedType != u"Text") listed->SetSimpleProperty(propertyFields, u"valueType", type);
  }
}

void CSchemaXMPGenerator::VisitSchema(const CSchemaDescription& schema) {
  CStructure& description = AppendDescription(*m_schemas, NS::kPdfaSchema,
                                              {{u"schema", schema.GetDescription()},
                                               {u"namespaceURI", XML::TextOf(schema.GetNamespace())},
                                               {u"prefix", schema.GetPrefix()}});
  // Both lists are new for each schema and must be in place before the base class walks it, as the
  // visits below append to whatever list the members point to. A schema without value types still
  // gets an empty `valueType` list.
  m_properties = AddSequence(description, u"property");
  m_types = AddSequence(description, u"valueType");
  CSchemaConstTraverser::VisitSchema(schema);
}

// Unlike the base class, this does not descend into the type: the type is written as text, and its
// definition comes from the schema's own list of types.
void CSchemaXMPGenerator::VisitProperty(const CPropertyDescription& property) {
  AppendDescription(*m_properties, NS::kPdfaProperty,
                    {{u"name", property.GetName()},
                     {u"valueType", property.GetType().GetTypeText()},
                     {u"category", property.GetCategory() == TCategory::eExternal ? u"external" : u"internal"},
                     {u"description", property.GetDescription()}});
}

void CSchemaXMPGenerator::VisitSimpleType(const CSimpleTypeDescription& type) {
  // No `field` list is written, which is how CSchemaParser tells a simple type from a structure.
  AppendDescription(*m_types, NS::kPdfaType, {{u"type", type.GetName()}, {u"description", type.GetDescription()}});
}

void CSchemaXMPGenerator::VisitStructType(const CStructTypeDescription& type) {
  CStructure& description = AppendDescription(*m_types, NS::kPdfaType,
                                              {{u"type", type.GetName()},
                                               {u"namespaceURI", XML::TextOf(type.GetNamespace())},
                                               {u"prefix", type.GetPrefix()},
                                               {u"description", type.GetDescription()}});
  // Set anew for each structure before its fields are visited. VisitField does not descend into
  // field types, so no nested structure can redirect m_fields in the middle of the walk.
  m_fields = AddSequence(description, u"field");
  CSchemaConstTraverser::VisitStructType(type);
}

void CSchemaXMPGenerator::VisitField(const CFieldDescription& field) {
  AppendDescription(*m_fields, NS::kPdfaField,
                    {{u"name", field.GetName()},
                     {u"valueType", field.GetType().GetTypeText()},
                     {u"description", field.GetDescription()}});
}

}  // namespace XMP
