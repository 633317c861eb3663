// SPDX-License-Identifier: Apache-2.0
#include <vector>

#include "base/error_codes.h"
#include "base/error_handler.h"
#include "base/walk_guards.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "xmp/namespaces.h"
#include "xmp/repair.h"
#include "xmp/schema/extension_generator.h"
#include "xmp/schema/validator.h"

namespace PDF {
namespace {

// Schemas that PDF/A does not predefine, but that we can describe for a tree that uses them, from the given part of
// PDF/A on.
struct CKnownExtension {
  std::u16string_view ns;
  std::u16string_view property;
  XMP::TSchemaSet set;
  int firstPart = 1;
};

// An electronic invoice is a file associated with the document, which PDF/A keeps from part 3 on (ISO 19005-3, 6.8);
// its announcement tells readers where to find it. Before part 3 the file cannot stay, so an announcement that the
// input leaves undeclared is not declared for it.
constexpr int kFirstPartWithInvoices = 3;

constexpr CKnownExtension kKnownExtensions[] = {
    {XMP::NS::kPdfuaId, u"part", XMP::TSchemaSet::ePdfua},
    {XMP::NS::kOcr, u"Barcode", XMP::TSchemaSet::eOcr},
    {XMP::NS::kZugferdRc, u"DocumentType", XMP::TSchemaSet::eZugferdRc, kFirstPartWithInvoices},
    {XMP::NS::kZugferd1, u"DocumentType", XMP::TSchemaSet::eZugferd1, kFirstPartWithInvoices},
    {XMP::NS::kZugferd2, u"DocumentType", XMP::TSchemaSet::eZugferd2, kFirstPartWithInvoices},
    {XMP::NS::kFacturX, u"DocumentType", XMP::TSchemaSet::eFacturX, kFirstPartWithInvoices},
};

ZEB::CObjectPtr<XMP::CSchemaDescriptionPool> CompleteSchemas(CXMPEnvironment& environment, XMP::CMeta& meta,
                                                             const CCompliance& compliance) {
  auto schemas = environment.ReadSchemas(meta, compliance);
  if (!compliance.isPdfA) return schemas;
  for (const CKnownExtension& extension : kKnownExtensions) {
    const XML::CUri* ns = meta.GetNamespace(extension.ns);
    if (compliance.part < extension.firstPart || !meta.FindProperty(ns, extension.property) || schemas->HasSchema(ns)) {
      continue;
    }
    XMP::CSchemaXMPGenerator().Generate(environment.GetBuiltinSchemaPool(extension.set)->GetSchemaMap(), meta);
    schemas = environment.ReadSchemas(meta, compliance);
  }
  return schemas;
}

// Whether the pool defines the type or, for an array, the type of its items. A name that no pool defines stays a
// reference, against which nothing can be validated.
bool IsDefinedType(const XMP::CSchemaDescriptionPool& pool, const XMP::CType& type, int depth = 0) {
  const ZEB::CDepthGuard guard(depth, ZEB::kMaxWalkDepth);
  if (!guard) return false;
  const XMP::CType* resolved = pool.Resolve(&type);
  if (dynamic_cast<const XMP::CTypeReference*>(resolved)) return false;
  const auto* array = dynamic_cast<const XMP::CArrayType*>(resolved);
  return !array || IsDefinedType(pool, array->GetItemType(), depth);
}

// The descriptions of the schema's properties for which the test holds are removed, each with its report; whether
// there were any.
template <typename Test>
bool RemovePropertyDescriptions(XMP::CStructure& schema, const XMP::CSchemaDescriptionPool& pool,
                                std::string_view cause, const Test& remove) {
  const XML::CUri* fields = schema.GetFieldNamespace();
  const XMP::CNode* uri = schema.FindProperty(fields, u"namespaceURI");
  const XMP::CSchemaDescriptionPtr described = uri ? pool.GetSchema(uri->GetValueAsUri()) : nullptr;
  auto* properties = described ? dynamic_cast<XMP::CArray*>(schema.FindProperty(fields, u"property")) : nullptr;
  if (!properties) return false;

  std::vector<XMP::CNodePtr> kept;
  for (const XMP::CNodePtr& property : properties->GetItems()) {
    const auto* entry = dynamic_cast<const XMP::CStructure*>(property.Get());
    const auto name = entry ? entry->FindText(entry->GetFieldNamespace(), u"name") : std::nullopt;
    if (name && remove(*described, *name)) {
      property->ReportError(XMP_I_SREP_RM, {{"cause", cause}});
    } else {
      kept.push_back(property);
    }
  }
  if (kept.size() == properties->GetSize()) return false;
  properties->SetSize(0);
  for (XMP::CNodePtr& property : kept) properties->Append(std::move(property));
  return true;
}

template <typename Test>
bool RemovePropertyDescriptions(XMP::CMeta& meta, const XMP::CSchemaDescriptionPool& pool, std::string_view cause,
                                const Test& remove) {
  const auto* container =
      dynamic_cast<XMP::CArray*>(meta.FindProperty(meta.GetNamespace(XMP::NS::kPdfaExtension), u"schemas"));
  if (!container) return false;
  bool removed = false;
  for (const XMP::CNodePtr& item : container->GetItems()) {
    if (auto* schema = dynamic_cast<XMP::CStructure*>(item.Get())) {
      removed |= RemovePropertyDescriptions(*schema, pool, cause, remove);
    }
  }
  return removed;
}

// ISO 19005-1, 6.7.8, and ISO 19005-2, 6.6.2.3.2: the value type of a property that an extension schema describes is
// predefined or described there too. A description of another type fails validation, which would take the whole
// metadata with it; it is removed instead, and the repair then removes the values it described, each with its report.
bool RemoveUndefinedProperties(XMP::CMeta& meta, const XMP::CSchemaDescriptionPool& pool) {
  return RemovePropertyDescriptions(meta, pool, "because of a schema error",
                                    [&](const XMP::ISchemaDescription& described, std::u16string_view name) {
                                      const XMP::CPropertyDescriptionPtr description = described.FindProperty(name);
                                      return description && !IsDefinedType(pool, description->GetType());
                                    });
}

// An extension schema that describes a predefined property anew gives it a second type, and readers differ in which
// of the two they check its value against (ISO 19005-1, 6.7.9; ISO 19005-2, 6.6.2.3.1). The predefined one is what
// every reader knows, so a value of that type, or one that synchronisation with Info will write, keeps it and the
// description goes. A value that only the description fits keeps the description, by which it conforms; one that
// neither fits is repaired as the predefined type asks.
bool RemoveRedefinedProperties(CXMPEnvironment& environment, XMP::CMeta& meta, const CCompliance& compliance) {
  const XMP::CSchemaDescriptionPool& predefined = environment.GetPredefinedSchemas(compliance);
  ZEB::CObjectPtr<XMP::CSchemaDescriptionPool> described;
  const auto fits = [&](XMP::CNode& value, const XMP::CType& type, const XMP::CSchemaDescriptionPool& pool) {
    const ZEB::CErrorSuppressor suppressor(&meta);
    return XMP::CValidator().ValidateValue(value, type, pool, {});
  };
  return RemovePropertyDescriptions(
      meta, predefined, "because it describes a predefined property",
      [&](const XMP::ISchemaDescription& schema, std::u16string_view name) {
        const XMP::CPropertyDescriptionPtr description = schema.FindProperty(name);
        if (!description) return false;
        XMP::CNode* value = meta.FindProperty(schema.GetNamespace(), name);
        if (!value || fits(*value, description->GetType(), predefined)) return true;
        if (!described) {
          const ZEB::CErrorSuppressor suppressor(&meta);
          described = environment.ReadSchemas(meta, compliance);
        }
        const XMP::CSchemaDescriptionPtr extension = described->GetSchema(schema.GetNamespace());
        const XMP::CPropertyDescriptionPtr own = extension ? extension->FindProperty(name) : nullptr;
        return !own || !fits(*value, own->GetType(), *described);
      });
}

bool Conforms(CXMPEnvironment& environment, XMP::CMeta& meta, const CCompliance& compliance) {
  const ZEB::CErrorSuppressor suppressor(&meta);
  environment.GetErrorContext().SetClean();
  XMP::CValidator().Validate(meta, &environment.GetPredefinedSchemas(compliance), XMP::kValidateForPdfa,
                             XMP::TExtensionSchemas::eRead, CXMPEnvironment::GetParentSchemaRule(compliance));
  return environment.GetErrorContext().IsClean();
}

// ISO 19005-1, 6.7.3: Author has room for one entry only.
void JoinAuthors(XMP::CMeta& meta) {
  auto* authors = dynamic_cast<XMP::CSeq*>(meta.FindProperty(meta.GetNamespace(XMP::NS::kDublinCore), u"creator"));
  if (!authors || authors->GetSize() < 2) return;
  std::u16string joined;
  std::u16string_view separator;
  for (const XMP::CNodePtr& author : authors->GetItems()) {
    if (author) joined.append(std::exchange(separator, u", ")).append(author->GetText().value_or(u""));
  }
  authors->SetSize(0);
  authors->Append(meta.CreateLiteral(joined));
}

}  // namespace

void CMetadata::RepairXMP() {
  SyncInfoAndXMP();
  if (!GetMeta()) return;
  SetModified();
  const CCompliance& compliance = GetCompliance();
  CXMPEnvironment& environment = m_document.GetXMPEnvironment();
  environment.GetErrorContext().SetStrict(compliance.isPdfA);
  const auto repair = [&] {
    RemoveRedefinedProperties(environment, *GetMeta(), compliance);
    auto schemas = CompleteSchemas(environment, *GetMeta(), compliance);
    if (compliance.isPdfA && RemoveUndefinedProperties(*GetMeta(), *schemas)) {
      schemas = CompleteSchemas(environment, *GetMeta(), compliance);
    }
    const XMP::TRepairRules rules = compliance.isPdfA ? XMP::kRepairForPdfa : XMP::kRepairDescribed;
    if (auto repaired = XMP::CRepair().Repair(*GetMeta(), schemas.Get(), rules)) m_packet->SetMeta(std::move(repaired));
  };
  repair();
  if (compliance.isPdfA) {
    // A repair may drop declarations of extension schemas that lack something; what they described has to follow.
    bool conforms = Conforms(environment, *GetMeta(), compliance);
    if (!conforms) {
      repair();
      conforms = Conforms(environment, *GetMeta(), compliance);
    }
    if (conforms) {
      JoinAuthors(*GetMeta());
    } else {
      m_packet = nullptr;
      environment.GetErrorContext().ReportError(PDF_W_XMPINVALID);
    }
  }
  SyncInfoAndXMP();
}

}  // namespace PDF
