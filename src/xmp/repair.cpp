// SPDX-License-Identifier: Apache-2.0
#include "xmp/repair.h"

#include <algorithm>
#include <vector>

#include "base/scoped_value.h"
#include "xmp/namespaces.h"
#include "xmp/schema/extension_parser.h"
#include "xmp/schema/value_syntax.h"
#include "xmp/xml/characters.h"

namespace XMP {
namespace {

// Copies an XMP tree and repairs it on the way by the types of its schema descriptions.
// RepairProperty looks up schema and property, VisitWithType puts the resolved type into
// m_expected, and the visit methods build the copy under it; a null m_expected means that nothing
// is known of the type. A visit that produces nothing asks for the value to be removed, which the
// caller reports. Reports go to nodes of the tree being copied, and m_wasDataRemoved records that
// a removal cost data. TRepairRule flags switch many of the repairs. The texts below are the
// causes given for removals.
constexpr std::string_view kNoSchema = "because the schema description is missing";
constexpr std::string_view kNotDefined = "because it is not defined in the schema description";
constexpr std::string_view kSchemaError = "because of a schema error";
constexpr std::string_view kSuperseded = "because another property with the same meaning is already present";
constexpr std::string_view kIrreparable = "because it cannot be repaired";
constexpr std::string_view kDefaultWithoutLanguage = "because the language (xml:lang) is missing";
constexpr std::string_view kNoLanguage = "because the language is missing";
constexpr std::string_view kDescribedAlready = "because its schema is described already";

// ISO 19005-1, 6.7.8, table 4, and ISO 19005-2, 6.6.2.3.3: a property of an extension schema is internal or external.
bool IsPropertyCategory(const CStructTypeDescription* type, std::u16string_view field) {
  return type && type->GetNamespace() && type->GetNamespace()->GetText() == NS::kPdfaProperty && field == u"category";
}

// An array of one item stands for that item.
const CLiteral* GetSingleLiteral(const CNode* node) {
  // Unwraps nested arrays too. An array of no or several items, or with its single position empty,
  // ends the loop with null, which dynamic_cast passes on.
  while (const auto* array = dynamic_cast<const CArray*>(node))
    node = array->GetSize() == 1 ? array->GetAt(0) : nullptr;
  return dynamic_cast<const CLiteral*>(node);
}

std::u16string_view LanguageOrDefault(const CLiteral& literal) {
  return literal.GetLanguage().empty() ? kDefaultLanguage : literal.GetLanguage();
}

// Structures and arrays of several items have no single literal and so count as different, even
// from their equals. A missing language equals the default one.
bool HaveSameValue(const CNode& a, const CNode& b) {
  const CLiteral* first = GetSingleLiteral(&a);
  const CLiteral* second = GetSingleLiteral(&b);
  return first && second && first->GetValue() == second->GetValue() &&
         LanguageOrDefault(*first) == LanguageOrDefault(*second);
}

CLiteral* AsLiteralWithoutLanguage(const CNodePtr& node) {
  auto* literal = dynamic_cast<CLiteral*>(node.Get());
  return literal && literal->GetLanguage().empty() ? literal : nullptr;
}

void SetDefaultLanguage(CLiteral& repaired, CNode& source) {
  repaired.SetLanguage(kDefaultLanguage);
  source.ReportError(XMP_I_SREP_LANG);
}

// Positions can be empty, so the first item need not be at index 0.
const CNode* GetFirstItem(const CArray& array) {
  const auto found = std::ranges::find_if(array.GetItems(), [](const CNodePtr& item) { return item != nullptr; });
  return found == array.GetItems().end() ? nullptr : found->Get();
}

// An alternative holds one item for each language, and readers take different ones of any that share it.
const CLiteral* FindSameLanguage(const CArray& alternatives, const CLiteral& item) {
  return item.GetLanguage().empty() ? nullptr : alternatives.FindByLanguage(item.GetLanguage());
}

bool IsExtensionContainer(const SProperty& property) {
  return property.ns->GetText() == NS::kPdfaExtension && property.name == u"schemas";
}

// Whether the item of the extension container describes a schema that an earlier item has described. The schema reader
// keeps the first description, while other readers take the last, so that a second one leaves properties described for
// one reader and not for another.
bool DescribesAgain(const CNode& item, std::vector<const XML::CUri*>& described) {
  // A namespace met for the first time is recorded, so each item may be asked about once. An item
  // without a usable namespaceURI is no repetition and goes on to the ordinary repair.
  const auto* schema = dynamic_cast<const CStructure*>(&item);
  const CNode* uri = schema ? schema->FindProperty(schema->GetFieldNamespace(), u"namespaceURI") : nullptr;
  const XML::CUri* ns = uri ? uri->GetValueAsUri() : nullptr;
  if (!ns) return false;
  if (std::ranges::find(described, ns) != described.end()) return true;
  described.push_back(ns);
  return false;
}

}  // namespace

ZEB::CObjectPtr<CMeta> CRepair::Repair(CMeta& source, const CSchemaDescriptionPool* pool, TRepairRules rules,
                                       TExtensionSchemas extensions) {
  if (!pool) return nullptr;
  // The pools that ParseOnto returns replace m_pool for this call; the scoped value puts the old
  // one back at the end.
  const ZEB::CScopedValue held(m_pool, pool);
  if (extensions == TExtensionSchemas::eRead) m_pool = CSchemaParser::ParseOnto(*pool, TParentSchemas::eSealed, source);
  m_rules = rules;
  m_wasDataRemoved = false;
  m_hasDroppedDeclarations = false;
  ZEB::CObjectPtr<CMeta> repaired = Copy(source, source.GetParentContext());
  // Suppose ex:note passed the first time because the packet declared its schema. With that
  // declaration dropped, the new pool does not know the schema, and the second pass removes
  // ex:note under eRemoveUnknownSchemas.
  if (extensions == TExtensionSchemas::eRead && m_hasDroppedDeclarations) {
    // What the dropped declarations described has to follow those that are left.
    m_pool = CSchemaParser::ParseOnto(*pool, TParentSchemas::eSealed, *repaired);
    repaired = Copy(*repaired, source.GetParentContext());
  }
  return repaired;
}

// The type holds for this node alone: nested calls set their own and restore this one. The result
// is null when the visit produced nothing.
CNodePtr CRepair::VisitWithType(CNode& node, const CType* type) {
  const CType* resolved = m_pool->Resolve(type);
  // A type that no schema defines is a fault of the schema, not of the value.
  const ZEB::CScopedValue expected(m_expected, dynamic_cast<const CTypeReference*>(resolved) ? nullptr : resolved);
  return Visit(node);
}

CNodePtr CRepair::VisitOrRemove(CNode& node, const CType* type) {
  CNodePtr repaired = VisitWithType(node, type);
  if (!repaired) ReportRemoval(node, kIrreparable);
  return repaired;
}

// For removals that lose data. Where nothing is lost, callers report XMP_I_SREP_RM themselves,
// which leaves m_wasDataRemoved alone and so causes no second pass.
void CRepair::ReportRemoval(CNode& node, std::string_view cause) {
  m_wasDataRemoved = true;
  node.ReportError(XMP_W_SREP_RM, {{"cause", cause}});
}

void CRepair::CopyQualifiers(CNode& source, CNode& target) {
  // The expected type is that of the value. Left in place, it would be applied to the qualifiers,
  // and a text that qualifies a date could be removed as an invalid date.
  const ZEB::CScopedValue untyped(m_expected, nullptr);
  CCopier::CopyQualifiers(source, target);
}

void CRepair::VisitMeta(CMeta& meta) {
  for (const SProperty& property : meta.GetProperties()) {
    // Cleared so that the flag afterwards speaks of this property alone; the earlier finding is
    // joined again below. If a title has lost an item and the extension container is then copied
    // whole, m_hasDroppedDeclarations stays false.
    const bool wasDataRemoved = std::exchange(m_wasDataRemoved, false);
    const ZEB::CScopedValue container(m_schemaContainer,
                                      IsExtensionContainer(property) ? property.node.Get() : m_schemaContainer);
    RepairProperty(meta, property);
    if (m_wasDataRemoved && IsExtensionContainer(property)) m_hasDroppedDeclarations = true;
    m_wasDataRemoved |= wasDataRemoved;
  }
}

void CRepair::RepairProperty(CMeta& source, const SProperty& property) {
  const CSchemaDescriptionPtr schema = m_pool->GetSchema(property.ns);
  const CPropertyDescriptionPtr description = schema ? schema->FindProperty(property.name) : nullptr;
  // Without the removal rules, a property that has no description falls through to StoreProperty
  // and is copied untyped.
  if (!schema && m_rules.Has(TRepairRule::eRemoveUnknownSchemas)) {
    ReportRemoval(*property.node, kNoSchema);
  } else if (schema && !description && m_rules.Has(TRepairRule::eRemoveUnknownProperties)) {
    ReportRemoval(*property.node, kNotDefined);
  } else if (description && description->GetUseInstead().ns && m_rules.Has(TRepairRule::eReplaceDeprecated)) {
    ReplaceDeprecated(source, property, *schema, *description);
  } else {
    StoreProperty(source, property, schema.Get(), description.Get());
  }
}

// A deprecated property that PDF/A still allows and whose value differs from the one already present under its
// replacement holds data of its own: it stays under its name, for dropping it would lose a value that conforms.
void CRepair::ReplaceDeprecated(CMeta& source, const SProperty& property, const ISchemaDescription& ownSchema,
                                const IPropertyDescription& ownDescription) {
  const SUseInstead& replacement = ownDescription.GetUseInstead();
  CNode& node = *property.node;
  const CSchemaDescriptionPtr schema = m_pool->GetSchema(replacement.ns);
  const CPropertyDescriptionPtr description = schema ? schema->FindProperty(replacement.name) : nullptr;
  // The place may be taken in the source, or in the target by another deprecated property that has
  // moved there, or later by a forbidden one.
  const CNode* present = source.FindProperty(replacement.ns, replacement.name);
  if (!present) present = GetTarget().FindProperty(replacement.ns, replacement.name);
  if (!present && !replacement.isRequired) present = FindForbiddenRival(source, node, replacement);

  // Take an allowed A = "x" and a forbidden B = "y" that both lead to R. A finds B and stays as A,
  // while B finds nothing and becomes R. With "x" in both, A is dropped without loss and B becomes
  // R.
  if (!description) {
    ReportRemoval(node, kSchemaError);
  } else if (present && HaveSameValue(node, *present)) {
    node.ReportError(XMP_I_SREP_RM, {{"cause", kSuperseded}});
  } else if (present && !replacement.isRequired) {
    StoreProperty(source, property, &ownSchema, &ownDescription);
  } else if (present) {
    // A forbidden property cannot stay under its own name, so its differing value is lost.
    ReportRemoval(node, kSuperseded);
  } else if (StoreProperty(source, {replacement.ns, replacement.name, property.node}, schema.Get(),
                           description.Get())) {
    node.ReportError(XMP_I_SREP_MVPROP,
                     {{"prefix", GetTarget().GetPrefix(replacement.ns)}, {"name", replacement.name}});
  }
}

// A forbidden deprecated property of the source that moves to the same replacement, where an allowed one that took
// that place first would leave it no room. The allowed one then stays under its name whatever the order of the two.
const CNode* CRepair::FindForbiddenRival(const CMeta& source, const CNode& node, const SUseInstead& replacement) const {
  for (const SProperty& other : source.GetProperties()) {
    if (other.node.Get() == &node) continue;
    const CSchemaDescriptionPtr schema = m_pool->GetSchema(other.ns);
    const CPropertyDescriptionPtr description = schema ? schema->FindProperty(other.name) : nullptr;
    const SUseInstead* rival = description ? &description->GetUseInstead() : nullptr;
    if (rival && rival->isRequired && rival->ns == replacement.ns && rival->name == replacement.name)
      return other.node.Get();
  }
  return nullptr;
}

bool CRepair::StoreProperty(CMeta& source, const SProperty& property, const ISchemaDescription* schema,
                            const IPropertyDescription* description) {
  // A value that cannot be repaired arrives as null and is not tested for: the code counts on
  // SetProperty to refuse it. The prefix is chosen afterwards, so that a dropped property leaves
  // none behind.
  CNodePtr repaired = VisitWithType(*property.node, description ? &description->GetType() : nullptr);
  if (!GetTarget().SetProperty(property.ns, property.name, std::move(repaired))) {
    ReportRemoval(*property.node, kIrreparable);
    return false;
  }
  ChoosePrefix(source, property.ns, schema);
  return true;
}

// The description is that of a schema or of a structure type.
template <class Description>
void CRepair::ChoosePrefix(CStructure& source, const XML::CUri* ns, const Description* description) {
  // Once the target has a prefix for the namespace, it stands, and later properties bring neither
  // a change nor another report.
  if (!GetTarget().GetPrefix(ns).empty()) return;
  // The document's prefix is the fallback. ePreferredPrefixes replaces it wherever the description
  // names another, eRequiredPrefixes just where the description insists on its own.
  std::u16string_view prefix = source.GetMeta().GetPrefix(ns);
  const std::u16string_view preferred = description ? description->GetPrefix() : u"";
  // An extension schema gives its prefix as text, which may be no name that XML can declare; the document's own
  // prefix is one.
  if (XML::IsNoColonName(preferred) && preferred != prefix &&
      (m_rules.Has(TRepairRule::ePreferredPrefixes) ||
       (m_rules.Has(TRepairRule::eRequiredPrefixes) && description->IsPrefixRequired()))) {
    source.ReportError(XMP_I_SREP_CHPREFIX,
                       {{"schema", ns->GetText()}, {"oldprefix", prefix}, {"newprefix", preferred}});
    prefix = preferred;
  }
  GetTarget().SetPrefix(ns, prefix);
}

void CRepair::VisitStructure(CStructure& structure) {
  if (WrapIfArrayExpected(structure)) return;
  const auto* type = dynamic_cast<const CStructTypeDescription*>(m_expected);
  // Returning without Produce leaves no result, and the caller removes the value. Without
  // eRemoveInvalid the structure is kept and its fields are copied untyped.
  if (m_expected && !type && m_rules.Has(TRepairRule::eRemoveInvalid)) return;

  const ZEB::CObjectPtr<CStructure> repaired = GetTarget().CreateStructure();
  for (const SProperty& field : structure.GetProperties()) RepairField(structure, field, type, *repaired);
  // The order matters: both additions can supply a required field, so the check for missing ones
  // has to come last.
  if (type) {
    AddRequiredArrays(*type, *repaired);
    AddSchemaDescription(*type, *repaired);
    // Kept, an extension schema description without a name, say, would make the whole packet invalid.
    if (m_rules.Has(TRepairRule::eRemoveInvalid) && LacksRequiredField(*type, *repaired)) return;
  }
  Produce(structure, repaired);
}

bool CRepair::LacksRequiredField(const CStructTypeDescription& type, const CStructure& structure) {
  for (const auto& [name, field] : type.GetFields()) {
    if (field->GetRequired() == TRequired::eYes && !structure.FindProperty(structure.GetFieldNamespace(), name)) {
      return true;
    }
  }
  return false;
}

void CRepair::RepairField(CStructure& source, const SProperty& field, const CStructTypeDescription* type,
                          CStructure& target) {
  const CFieldDescription* description = type ? type->FindField(field.name) : nullptr;
  if (type && !description && m_rules.Has(TRepairRule::eRemoveUnknownFields)) {
    return ReportRemoval(*field.node, kIrreparable);
  }
  // RepairCategory returns null for a value that is right already or no literal, and the ordinary
  // repair then takes over.
  CNodePtr repaired = IsPropertyCategory(type, field.name) ? RepairCategory(*field.node) : CNodePtr();
  if (!repaired) repaired = VisitOrRemove(*field.node, description ? &description->GetType() : nullptr);
  if (!repaired) return;

  const XML::CUri* ns = field.ns;
  // Interned among the target's names, because the comparison below is between pointers.
  const XML::CUri* typeNs = type ? GetTarget().GetNames().Intern(type->GetNamespace()) : nullptr;
  if (typeNs && typeNs != ns && m_rules.Has(TRepairRule::eFieldNamespaces)) {
    // Suppose the type is in namespace b and the structure has a:x and b:x. Moving a:x would
    // collide, so it is removed. Asking the source as well finds b:x even when it comes later.
    if (source.FindProperty(typeNs, field.name) || target.FindProperty(typeNs, field.name)) {
      return ReportRemoval(*field.node, kSuperseded);
    }
    source.ReportError(XMP_I_SREP_CHNS, {{"oldns", ns->GetText()}, {"newns", typeNs->GetText()}});
    ns = typeNs;
  }
  ChoosePrefix(source, ns, type);
  if (!target.SetProperty(ns, field.name, std::move(repaired))) ReportRemoval(*field.node, kIrreparable);
}

// The schema reader takes any category but internal for external, and so the repair writes it.
CNodePtr CRepair::RepairCategory(CNode& category) {
  auto* literal = dynamic_cast<CLiteral*>(&category);
  if (!literal || literal->GetValue() == u"internal" || literal->GetValue() == u"external") return {};
  constexpr std::u16string_view kExternal = u"external";
  if (ZEB::IsReported(literal, XMP_I_SREP_CHVAL)) {
    literal->ReportError(XMP_I_SREP_CHVAL, {{"oldvalue", literal->GetValue()}, {"newvalue", kExternal}});
  }
  return GetTarget().CreateLiteral(kExternal, literal->GetLanguage());
}

void CRepair::AddRequiredArrays(const CStructTypeDescription& type, CStructure& target) {
  const XML::CUri* ns = type.GetNamespace();
  for (const auto& [name, field] : type.GetFields()) {
    const auto* arrayType = dynamic_cast<const CArrayType*>(m_pool->Resolve(&field->GetType()));
    // Any array field not marked eNo is added empty when it is missing, for example a Seq without
    // items. One that is present is left alone.
    if (!arrayType || field->GetRequired() == TRequired::eNo || target.FindProperty(ns, name)) continue;
    target.SetProperty(ns, name, GetTarget().CreateArray(arrayType->GetArrayKind()));
    GetTarget().SetPrefixIfMissing(ns, type.GetPrefix());
  }
}

// Readers of PDF/A ask every extension schema for a description of itself. Its text is for people only, so a
// declaration without one is described by the namespace it declares rather than dropped with the values it describes.
void CRepair::AddSchemaDescription(const CStructTypeDescription& type, CStructure& target) {
  const XML::CUri* ns = type.GetNamespace();
  if (!ns || ns->GetText() != NS::kPdfaSchema || target.FindProperty(ns, u"schema")) return;
  const CFieldDescription* field = type.FindField(u"schema");
  if (!field || field->GetRequired() != TRequired::eYes) return;
  // Read from the target, so the namespace is the repaired one. Without it nothing is added, and
  // LacksRequiredField then makes VisitStructure give up the structure under eRemoveInvalid.
  const auto* uri = dynamic_cast<const CLiteral*>(target.FindProperty(ns, u"namespaceURI"));
  if (!uri || uri->GetValue().empty()) return;
  target.SetProperty(ns, u"schema", GetTarget().CreateLiteral(uri->GetValue(), {}));
}

void CRepair::VisitArray(CArray& array) {
  const auto* type = dynamic_cast<const CArrayType*>(m_expected);
  // A single value can be wrapped in an array, but an array is not unwrapped: where another type
  // is expected, this rule removes it even if it has one item.
  if (m_expected && !type && m_rules.Has(TRepairRule::eRemoveInvalid)) return;

  TArrayKind kind = array.GetKind();
  if (type && type->GetArrayKind() != kind && m_rules.Has(TRepairRule::eArrayKinds)) {
    array.ReportError(XMP_I_SREP_CHARR, {{"oldarr", NameOf(kind)}, {"newarr", NameOf(type->GetArrayKind())}});
    kind = type->GetArrayKind();
  }

  const ZEB::CObjectPtr<CArray> repaired = GetTarget().CreateArray(kind);
  const CType* itemType = type ? &type->GetItemType() : nullptr;
  // Tested with the new kind, so a Bag just turned into an Alt is handled by language as well.
  if (type && type->IsLangAlt() && kind == TArrayKind::eAlt) {
    RepairLanguageAlternatives(array, *itemType, *repaired);
  } else {
    const bool isSchemaContainer = &array == m_schemaContainer && m_rules.Has(TRepairRule::eRemoveInvalid);
    std::vector<const XML::CUri*> described;
    for (const CNodePtr& item : array.GetItems()) {
      // What the description alone describes is removed with its own report; the description is no data.
      if (isSchemaContainer && item && DescribesAgain(*item, described)) {
        item->ReportError(XMP_I_SREP_RM, {{"cause", kDescribedAlready}});
        continue;
      }
      // Empty positions are left out, and an irreparable item costs only itself: items at 0 and 2
      // end up at 0 and 1.
      if (CNodePtr value = item ? VisitOrRemove(*item, itemType) : nullptr) repaired->Append(std::move(value));
    }
  }
  Produce(array, repaired);
}

void CRepair::RepairLanguageAlternatives(CArray& source, const CType& itemType, CArray& target) {
  const CNode* firstItem = GetFirstItem(source);
  CLiteral* defaultItem = source.FindByLanguage(kDefaultLanguage);
  CNodePtr defaultValue = defaultItem ? VisitOrRemove(*defaultItem, &itemType) : nullptr;
  if (defaultValue) {
    target.Append(defaultValue);
    if (defaultItem != firstItem) source.ReportError(XMP_I_SREP_CHORD);
  }

  // Take "A" without a language, "B" and "C" in de, and "A" without a language again, with all
  // rules on. The first becomes the default, "B" is kept, "C" is removed as data since de is
  // taken, and the last goes without loss because it equals the default.
  for (const CNodePtr& item : source.GetItems()) {
    if (!item || item.Get() == defaultItem) continue;
    const CNodePtr value = VisitOrRemove(*item, &itemType);
    CLiteral* unmarked = AsLiteralWithoutLanguage(value);
    if (unmarked && item == firstItem && !defaultItem && m_rules.Has(TRepairRule::eDefaultLanguage)) {
      SetDefaultLanguage(*unmarked, *item);
      defaultValue = value;
    } else if (unmarked && m_rules.Has(TRepairRule::eRemoveInvalid)) {
      if (defaultValue && defaultValue->GetText() == unmarked->GetValue()) {
        item->ReportError(XMP_I_SREP_RM, {{"cause", kDefaultWithoutLanguage}});
      } else {
        ReportRemoval(*item, kNoLanguage);
      }
      continue;
    }
    const auto* literal = dynamic_cast<const CLiteral*>(value.Get());
    // The search is in the target, so the first repaired item of a language wins, and an item that
    // was itself removed does not block a later one.
    if (const CLiteral* earlier = literal ? FindSameLanguage(target, *literal) : nullptr;
        earlier && m_rules.Has(TRepairRule::eRemoveInvalid)) {
      if (earlier->GetValue() == literal->GetValue()) {
        item->ReportError(XMP_I_SREP_RM, {{"cause", kSuperseded}});
      } else {
        ReportRemoval(*item, kSuperseded);
      }
      continue;
    }
    if (value) target.Append(value);
  }
}

// Whether the visit of a literal or a structure has been dealt with here.
bool CRepair::WrapIfArrayExpected(CNode& node) {
  const auto* type = dynamic_cast<const CArrayType*>(m_expected);
  if (!type || !m_rules.Has(TRepairRule::eWrapInArrays)) return false;
  // Visits the same node again, now with the item type, so an array of arrays is wrapped twice,
  // innermost first. A failed item still counts as dealt with: nothing is produced and the caller
  // removes the value.
  const CNodePtr item = VisitWithType(node, &type->GetItemType());
  if (!item) return true;

  CLiteral* unmarked = AsLiteralWithoutLanguage(item);
  // Where a language alternative is expected, a bare "Title" becomes an Alt with one item in the
  // default language, whether or not eDefaultLanguage is set.
  if (unmarked && type->IsLangAlt()) SetDefaultLanguage(*unmarked, node);
  const ZEB::CObjectPtr<CArray> array = GetTarget().CreateArray(type->GetArrayKind());
  array->Append(item);
  node.ReportError(XMP_I_SREP_GENARR, {{"arrtype", NameOf(type->GetArrayKind())}});
  // The visit of the item has dealt with the node's qualifiers, so the array must not get them
  // again.
  ProduceUnqualified(array);
  return true;
}

void CRepair::VisitLiteral(CLiteral& literal) {
  if (WrapIfArrayExpected(literal)) return;
  if (const auto* type = dynamic_cast<const CBuiltinTypeDescription*>(m_expected)) {
    const std::optional<std::u16string> value = RepairValue(literal, type->GetKind());
    if (value) Produce(literal, GetTarget().CreateLiteral(*value, literal.GetLanguage()));
  } else if (!m_expected || IsValidSimpleValue(literal) || !m_rules.Has(TRepairRule::eRemoveInvalid)) {
    // Copied as it is when nothing is expected, the form is right or removal is off. Under
    // eRemoveInvalid, a literal in place of a structure fails IsValidSimpleValue and ends without
    // a result.
    CCopier::VisitLiteral(literal);
  }
}

// A value of a simple type that lacks the type's form is removed, as an invalid value of a built-in type is.
bool CRepair::IsValidSimpleValue(const CLiteral& literal) const {
  const auto* simple = dynamic_cast<const CSimpleTypeDescription*>(m_expected);
  return simple && IsSimpleTypeValue(simple->GetName(), literal.GetValue());
}

std::optional<std::u16string> CRepair::RepairValue(CLiteral& literal, TBuiltinKind kind) {
  using enum SNormalizedValue::TOutcome;
  const std::u16string_view original = literal.GetValue();
  auto [outcome, text] = NormalizeValue(kind, original);
  // With removal off, an invalid value is kept unchanged. An outcome that is neither invalid nor
  // usable drops the value under any rules.
  if (outcome == eInvalid && !m_rules.Has(TRepairRule::eRemoveInvalid)) return std::u16string(original);
  if (outcome != eUsable) return std::nullopt;

  // A bare UUID has no scheme. The prefix is added after the normalization and before the
  // comparison, so that the change is reported.
  if (kind == TBuiltinKind::eUri && m_rules.Has(TRepairRule::eUuidToUrn) && IsUuid(text)) text = u"urn:uuid:" + text;
  if (text != original && ZEB::IsReported(&literal, XMP_I_SREP_CHVAL)) {
    literal.ReportError(XMP_I_SREP_CHVAL, {{"oldvalue", original}, {"newvalue", text}});
  }
  // A structured binding is not moved by a plain return, so the move is written out.
  return std::move(text);
}

}  // namespace XMP
