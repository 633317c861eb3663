// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/extension_parser.h"

namespace XMP {
namespace {

// A description is read in whatever namespace its fields share; whether that is the right one is for a validator.
CNode* FindField(const CStructure& node, std::u16string_view name) {
  // Taking the namespace from the node itself means that a description whose fields sit together
  // in an unexpected namespace can still be read.
  return node.FindProperty(node.GetFieldNamespace(), name);
}

std::optional<std::u16string_view> FindText(const CStructure& node, std::u16string_view name) {
  return node.FindText(node.GetFieldNamespace(), name);
}

// An absent field and an empty one look the same here. Callers that must tell them apart, such as
// those that report a missing name, use FindText.
std::u16string_view GetText(const CStructure& node, std::u16string_view name) {
  return FindText(node, name).value_or(u"");
}

// Null where the field is absent or its value gives no URI; ReadSchema cannot go on without one,
// whereas ReadValueType passes the null on.
const XML::CUri* FindNamespace(const CStructure& node) {
  const CNode* field = FindField(node, u"namespaceURI");
  return field ? field->GetValueAsUri() : nullptr;
}

// Descriptions may stand alone, or in arrays of any kind.
void ForEachDescription(CNode* node, const auto& read) {
  // Both casts fail for null, so a list that is absent reads as an empty one and callers need no
  // check. Literals are passed over, and arrays within arrays are flattened by the recursion.
  if (auto* structure = dynamic_cast<CStructure*>(node)) {
    read(*structure);
  } else if (const auto* array = dynamic_cast<CArray*>(node)) {
    for (const CNodePtr& item : array->GetItems()) ForEachDescription(item.Get(), read);
  }
}

// ISO 19005-2, 6.6.2.3.3: the fields of a value type describe a structure. A list that holds no field description
// describes none, and readers take such a type for a simple one, as they take a type without a list; a structure of
// that type has the wrong type. What else the list holds is for the repair to remove, which leaves it empty.
CNode* FindFieldDescriptions(const CStructure& node) {
  CNode* fields = FindField(node, u"field");
  bool describesFields = false;
  // The visit serves as a test: the callback runs once for each structure at whatever depth, so
  // one is enough to set the flag.
  ForEachDescription(fields, [&](const CStructure&) { describesFields = true; });
  return describesFields ? fields : nullptr;
}

// The comparison is exact. An absent qualifier and any text other than these two, `true` in lower
// case included, mean that the field is not required.
TRequired ParseRequired(std::optional<std::u16string_view> text) {
  if (text == u"True") return TRequired::eYes;
  return text == u"TrueIfStrict" ? TRequired::eIfStrict : TRequired::eNo;
}

}  // namespace

void CSchemaParser::Parse(CMeta& meta, CSchemaDescriptionPool& pool) {
  // Every qualifier is looked up with this URI, which comes from the tree being read, so it must
  // be set before the first schema is read and again for another tree.
  m_custom = meta.GetNamespace(NS::kSchemaCustom);
  ForEachDescription(meta.FindProperty(meta.GetNamespace(NS::kPdfaExtension), u"schemas"),
                     [&](CStructure& schema) { ReadSchema(schema, pool); });
}

ZEB::CObjectPtr<CSchemaDescriptionPool> CSchemaParser::ParseOnto(const CSchemaDescriptionPool& parent,
                                                                 TParentSchemas parentSchemas, CMeta& meta) {
  // The new pool works with the tree's own URI pool, the one that the namespaces of the
  // descriptions belong to.
  const auto pool = ZEB::MakeObject<CSchemaDescriptionPool>(parent, parentSchemas, meta.GetUriPool());
  CSchemaParser().Parse(meta, *pool);
  return pool;
}

void CSchemaParser::ReadSchema(CStructure& node, CSchemaDescriptionPool& pool) {
  const std::u16string_view description = GetText(node, u"schema");
  const XML::CUri* ns = FindNamespace(node);
  // The namespace is the key under which the pool files a schema, so without one there is nothing
  // to add. The description, perhaps empty, goes into the message to identify the schema.
  if (!ns) return node.ReportError(XMP_E_SPARS_NOSCHEMURI, {{"schema", description}});

  const auto schema =
      ZEB::MakeObject<CSchemaDescription>(description, ns, GetText(node, u"prefix"), ReadPrefixUse(node));
  ForEachDescription(FindField(node, u"valueType"), [&](CStructure& type) { ReadValueType(type, *schema); });
  ForEachDescription(FindField(node, u"property"), [&](CStructure& property) { ReadProperty(property, *schema); });
  // The schema is added once it is complete, because AddSchema copies its types into the pool and
  // strips sealed properties at that moment; what came later would miss both steps. For a second
  // description of a namespace AddSchema returns false, and the first one stays in force.
  if (!pool.AddSchema(ns, *schema)) node.ReportError(XMP_I_SPARS_MULTSCHEMURI, {{"uri", ns->GetText()}});
}

void CSchemaParser::ReadProperty(CStructure& node, CSchemaDescription& schema) {
  const std::optional<std::u16string_view> name = FindText(node, u"name");
  if (!name) return node.ReportError(XMP_E_SPARS_PROPNONAME, {{"schema", schema.GetDescription()}});
  const CAdHocType* type = ReadTypeOf(node, schema);
  if (!type) return node.ReportError(XMP_W_SPARS_PROPNOTYPE, {{"prop", *name}, {"schema", schema.GetDescription()}});

  // Anything but the exact text `internal`, a missing category included, counts as external.
  const TCategory category = GetText(node, u"category") == u"internal" ? TCategory::eInternal : TCategory::eExternal;
  // Extension properties are always entered as not required. Where a name is described twice
  // within one schema, the later description replaces the earlier, whereas among schemas of one
  // namespace the first stays.
  schema.AddProperty(*name, *type, category, GetText(node, u"description"), TRequired::eNo, ReadUseInstead(node));
}

void CSchemaParser::ReadValueType(CStructure& node, CSchemaDescription& schema) {
  const std::optional<std::u16string_view> name = FindText(node, u"type");
  if (!name) return node.ReportError(XMP_E_SPARS_TYPENONAME, {{"schema", schema.GetDescription()}});

  const std::u16string_view description = GetText(node, u"description");
  if (CNode* fields = FindFieldDescriptions(node)) {
    // The type is entered before its fields are read, and they are added through this reference. A
    // field that is reported and skipped therefore leaves the type in place with its other fields.
    CStructTypeDescription& type =
        schema.AddStructType(*name, description, FindNamespace(node), GetText(node, u"prefix"), ReadPrefixUse(node));
    ForEachDescription(fields, [&](CStructure& field) { ReadField(field, schema, type); });
  } else {
    schema.AddSimpleType(*name, description);
  }
}

void CSchemaParser::ReadField(CStructure& node, CSchemaDescription& schema, CStructTypeDescription& owner) {
  const std::optional<std::u16string_view> name = FindText(node, u"name");
  if (!name) {
    return node.ReportError(XMP_E_SPARS_FDNONAME, {{"type", owner.GetName()}, {"schema", schema.GetDescription()}});
  }
  const CAdHocType* type = ReadTypeOf(node, schema);
  if (!type) {
    return node.ReportError(XMP_W_SPARS_FDNOTYPE,
                            {{"field", *name}, {"type", owner.GetName()}, {"schema", schema.GetDescription()}});
  }
  // The `required` qualifier belongs to the field's description as a whole, while `validateAs` in
  // ReadTypeOf belongs to the valueType within it.
  owner.AddField(*name, *type, GetText(node, u"description"), ParseRequired(GetQualifierText(&node, u"required")));
}

const CAdHocType* CSchemaParser::ReadTypeOf(const CStructure& node, CSchemaDescription& schema) const {
  // The qualifier takes precedence over the value it is attached to: a valueType `Text` with
  // validateAs `closed choice of Integer` is read as the latter. Null is returned where neither
  // text exists. The type returned belongs to `schema`, which hands out the same object for equal
  // texts.
  std::optional<std::u16string_view> text = GetQualifierText(FindField(node, u"valueType"), u"validateAs");
  if (!text) text = FindText(node, u"valueType");
  return text ? &schema.ParseValueType(*text) : nullptr;
}

TPrefixUse CSchemaParser::ReadPrefixUse(const CStructure& node) const {
  // The cast yields null for a prefix that is absent or not a literal, and GetQualifierText turns
  // that into no text, hence a preferred prefix.
  const auto* prefix = dynamic_cast<const CLiteral*>(FindField(node, u"prefix"));
  return GetQualifierText(prefix, u"required") == u"True" ? TPrefixUse::eRequired : TPrefixUse::ePreferred;
}

SUseInstead CSchemaParser::ReadUseInstead(const CStructure& node) const {
  const auto* replacement = dynamic_cast<const CStructure*>(node.GetQualifier(m_custom, u"useInstead"));
  // The empty value is what marks a property as not deprecated, so a qualifier that is not a
  // structure has the same effect as none.
  if (!replacement) return {};
  const CNode* ns = replacement->FindProperty(m_custom, u"schemaURI");
  // A replacement is required unless `required` is exactly `False`: where it is absent, the
  // comparison of nullopt with `False` is unequal and gives true.
  return {.ns = ns ? ns->GetValueAsUri() : nullptr,
          .name = std::u16string(replacement->FindText(m_custom, u"name").value_or(u"")),
          .isRequired = replacement->FindText(m_custom, u"required") != u"False"};
}

// Accepts a null node, so callers can pass the result of a lookup straight in. A missing node, a
// missing qualifier and a qualifier without text all come out as nullopt.
std::optional<std::u16string_view> CSchemaParser::GetQualifierText(const CNode* node, std::u16string_view name) const {
  const CNode* qualifier = node ? node->GetQualifier(m_custom, name) : nullptr;
  return qualifier ? qualifier->GetText() : std::nullopt;
}

}  // namespace XMP
