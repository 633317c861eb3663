// SPDX-License-Identifier: Apache-2.0
#include "xmp/schema/validator.h"

#include "base/scoped_value.h"
#include "xmp/namespaces.h"
#include "xmp/schema/extension_parser.h"
#include "xmp/schema/value_syntax.h"

namespace XMP {

// Compares each value of a metadata tree with the type its schema gives, and can first check that
// the type names used in the schemas are defined. Check puts the expected type and language rule
// into members and sends the node to the Visit method for its kind, which reads them and calls
// Check again for nested values. The entry points set m_passes to true and findings that count
// clear it, so checking goes on after a failure and reports further ones. As this state lives in
// the validator, one object serves one run at a time.
bool CSchemaValidator::Validate(const CSchemaMap& schemas, const CSchemaDescriptionPool& pool,
                                ZEB::IErrorContext* context) {
  m_pool = &pool;
  m_context = context;
  m_passes = true;
  for (const auto& [ns, schema] : schemas) schema->Accept(*this);
  return m_passes;
}

void CSchemaValidator::VisitTypeReference(const CTypeReference& type) {
  // Only the name is looked up here; a missing one is reported for each reference visited, and the
  // traversal goes on.
  if (m_pool->FindType(type.GetName())) return;
  m_passes = false;
  ZEB::ReportError(m_context, XMP_W_SVAL_TYPENDEF, {{"type", type.GetName()}});
}

bool CValidator::Validate(CMeta& meta, const CSchemaDescriptionPool* pool, TValidateOptions options,
                          TExtensionSchemas extensions, TParentSchemas parentSchemas) {
  if (!pool) return false;
  // Limits the pool to this call, including the extended one that may replace it below.
  const ZEB::CScopedValue held(m_pool, pool);
  m_options = options;
  m_passes = true;
  if (extensions == TExtensionSchemas::eRead) {
    m_pool = CSchemaParser::ParseOnto(*pool, parentSchemas, meta);
    // Undefined types do not end the run: the tree is still walked, and as no later step sets
    // m_passes back to true, the result stays false.
    m_passes = CSchemaValidator().Validate(m_pool->GetSchemaMap(), *m_pool, &meta);
  }
  meta.Accept(*this);
  return m_passes;
}

bool CValidator::ValidateValue(CNode& value, const CType& type, const CSchemaDescriptionPool& pool,
                               TValidateOptions options) {
  const ZEB::CScopedValue held(m_pool, &pool);
  m_options = options;
  m_passes = true;
  Check(value, type);
  return m_passes;
}

// The Visit methods for values have no case for CChoiceType, so a choice that was still in
// m_expected after Resolve would fail as a wrong type.
void CValidator::Check(CNode& node, const CType& type, TItemLanguage language) {
  const ZEB::CScopedValue expected(m_expected, m_pool->Resolve(&type));
  // Set anew for each node, so the demand of a language alternative reaches its direct items but
  // nothing nested in them.
  const ZEB::CScopedValue itemLanguage(m_language, language);
  // An undefined type is a fault of the schema, not of the value.
  if (!dynamic_cast<const CTypeReference*>(m_expected)) node.Accept(*this);
}

// Findings that must not change the result go to ReportError directly instead.
void CValidator::Fail(CNode& node, uint32_t code, ZEB::TErrorProperties properties) {
  m_passes = false;
  node.ReportError(code, properties);
}

void CValidator::FailType(CNode& node, uint32_t code) { Fail(node, code, {{"type", m_expected->GetName()}}); }

void CValidator::VisitMeta(CMeta& meta) {
  for (const SProperty& property : meta.GetProperties()) CheckProperty(meta, property);
}

void CValidator::CheckProperty(CMeta& meta, const SProperty& property) {
  const std::u16string_view prefix = meta.GetPrefix(property.ns);
  const CSchemaDescriptionPtr schema = m_pool->GetSchema(property.ns);
  if (!schema) {
    if (m_options.Has(TValidateOption::eUnknownSchemas)) {
      Fail(meta, XMP_W_SVAL_NOSCHEMA, {{"prefix", prefix}, {"schema", property.ns->GetText()}});
    }
    // Without a schema there is no type to compare with, so the value is skipped whether or not
    // this counted as a failure.
    return;
  }

  CheckPrefix(meta, property.ns, *schema);
  if (const CPropertyDescriptionPtr description = schema->FindProperty(property.name)) {
    // A forbidden property gets the deprecation finding alone; one that is merely discouraged
    // still has its value checked.
    if (CheckDeprecation(meta, property, description->GetUseInstead())) Check(*property.node, description->GetType());
  } else if (m_options.Has(TValidateOption::eUnknownProperties)) {
    Fail(meta, XMP_W_SVAL_PROPNDEF,
         {{"prefix", prefix}, {"name", property.name}, {"schema", schema->GetDescription()}});
  }
}

// Whether the property may be used.
bool CValidator::CheckDeprecation(CMeta& meta, const SProperty& property, const SUseInstead& replacement) {
  if (replacement.name.empty()) return true;
  // Both conditions are needed: with the option set, a required replacement gives the warning and
  // false, while an optional one gives the information code and true.
  const bool isForbidden = replacement.isRequired && m_options.Has(TValidateOption::eDeprecatedAndUnknownFields);
  if (isForbidden) m_passes = false;
  const CSchemaDescriptionPtr schema = m_pool->GetSchema(replacement.ns);
  meta.ReportError(isForbidden ? XMP_W_SVAL_PROPDEPR : XMP_I_SVAL_PROPDEPR,
                   {{"prefix", meta.GetPrefix(property.ns)},
                    {"name", property.name},
                    {"reqprefix", schema ? schema->GetPrefix() : u""},
                    {"reqname", replacement.name}});
  return !isForbidden;
}

// The description is that of a schema or of a structure type.
template <class Description>
void CValidator::CheckPrefix(CStructure& node, const XML::CUri* ns, const Description& description) {
  const std::u16string_view prefix = node.GetMeta().GetPrefix(ns);
  // An empty prefix counts as a mismatch even if the description has none either.
  if (!prefix.empty() && prefix == description.GetPrefix()) return;
  if (description.IsPrefixRequired()) {
    Fail(node, XMP_W_SVAL_PREFIX, {{"prefix", prefix}, {"ns", XML::TextOf(ns)}, {"req", description.GetPrefix()}});
  } else {
    node.ReportError(XMP_I_SVAL_PREFIX,
                     {{"prefix", prefix}, {"ns", XML::TextOf(ns)}, {"pref", description.GetPrefix()}});
  }
}

void CValidator::VisitStructure(CStructure& structure) {
  const auto* type = dynamic_cast<const CStructTypeDescription*>(m_expected);
  if (!type) return FailType(structure, XMP_W_SVAL_TYPE);

  // An empty structure has no field to take a namespace from, but its required fields are still
  // looked for.
  if (!structure.IsEmpty()) CheckFieldNamespace(structure, *type);
  CheckRequiredFields(structure, *type);
  const bool describesProperty = XML::TextOf(type->GetNamespace()) == NS::kPdfaProperty;
  for (const SProperty& field : structure.GetProperties()) {
    // Found by name alone, since the namespace was compared once for the whole structure.
    if (const CFieldDescription* description = type->FindField(field.name)) {
      Check(*field.node, description->GetType());
      if (describesProperty && field.name == u"category") CheckCategory(*field.node);
    } else if (m_options.Has(TValidateOption::eDeprecatedAndUnknownFields)) {
      Fail(structure, XMP_W_SVAL_FDNDEF, {{"field", field.name}, {"type", type->GetName()}});
    }
  }
}

// ISO 19005-1, 6.7.8, and ISO 19005-2, 6.6.2.3.3: the choice of a property's category is closed.
void CValidator::CheckCategory(CNode& category) {
  const auto* literal = dynamic_cast<CLiteral*>(&category);
  // A node of another kind is left to the type check that ran just before. The comparison is
  // exact, so "Internal" fails.
  if (!literal || literal->GetValue() == u"internal" || literal->GetValue() == u"external") return;
  Fail(category, XMP_W_SVAL_TYPE, {{"type", u"closed choice of Text (internal or external)"}});
}

void CValidator::CheckFieldNamespace(CStructure& structure, const CStructTypeDescription& type) {
  const std::u16string_view expected = XML::TextOf(type.GetNamespace());
  const std::u16string_view found = XML::TextOf(structure.GetFieldNamespace());
  if (expected != found) {
    Fail(structure, XMP_W_SVAL_FDNS, {{"exp", expected}, {"found", found}, {"type", type.GetName()}});
  }
  // Also runs after a namespace mismatch, with the prefix of the namespace found, so one structure
  // can get two findings.
  if (!type.GetPrefix().empty()) CheckPrefix(structure, structure.GetFieldNamespace(), type);
}

void CValidator::CheckRequiredFields(CStructure& structure, const CStructTypeDescription& type) {
  for (const auto& [name, field] : type.GetFields()) {
    const bool isStrictOnly = field->GetRequired() == TRequired::eIfStrict;
    if (field->GetRequired() == TRequired::eNo || (isStrictOnly && !m_options.Has(TValidateOption::eStrictValues)) ||
        structure.FindProperty(structure.GetFieldNamespace(), name)) {
      continue;
    }
    structure.ReportError(isStrictOnly ? SVALXMP_W_SVAL_FDMISS : XMP_W_SVAL_FDMISS,
                          {{"field", name}, {"type", type.GetName()}});
  }
}

void CValidator::VisitArray(CArray& array) {
  const auto* type = dynamic_cast<const CArrayType*>(m_expected);
  // A wrong kind of array fails but its items are still checked, as their type is known; without
  // an array type there is none to check against.
  if (!type || type->GetArrayKind() != array.GetKind()) FailType(array, XMP_W_SVAL_TYPE);
  if (!type) return;
  const TItemLanguage language = type->IsLangAlt() ? TItemLanguage::eRequired : TItemLanguage::eOptional;
  for (const CNodePtr& item : array.GetItems()) {
    if (item) Check(*item, type->GetItemType(), language);
  }
}

void CValidator::VisitLiteral(CLiteral& literal) {
  if (const auto* type = dynamic_cast<const CBuiltinTypeDescription*>(m_expected)) {
    const TValueSyntax syntax = CheckValue(type->GetKind(), literal.GetValue());
    if (syntax == TValueSyntax::eInvalid) FailType(literal, XMP_W_SVAL_TYPE);
    // A lax value passes unless strict values are asked for, and then fails under a code of its
    // own.
    if (syntax == TValueSyntax::eLax && m_options.Has(TValidateOption::eStrictValues)) {
      FailType(literal, SVALXMP_W_SVAL_TYPE);
    }
  } else if (const auto* simple = dynamic_cast<const CSimpleTypeDescription*>(m_expected)) {
    if (!IsSimpleTypeValue(simple->GetName(), literal.GetValue())) FailType(literal, XMP_W_SVAL_TYPE);
  } else {
    // Reached when, for instance, a structure or an array was expected.
    FailType(literal, XMP_W_SVAL_TYPE);
  }
  // Independent of the type check, so an item of a language alternative can fail for both its
  // value and its missing language.
  if (m_language == TItemLanguage::eRequired && literal.GetLanguage().empty()) Fail(literal, XMP_W_SVAL_NOLANG);
}

}  // namespace XMP
