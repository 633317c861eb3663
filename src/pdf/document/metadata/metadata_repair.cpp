// SPDX-License-Identifier: Apache-2.0
#include "base/error_codes.h"
#include "base/error_handler.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "xmp/namespaces.h"
#include "xmp/repair.h"
#include "xmp/schema/extension_generator.h"
#include "xmp/schema/validator.h"

namespace PDF {
namespace {

// Schemas that PDF/A does not predefine, but that we can describe for a tree that uses them.
struct CKnownExtension {
  std::u16string_view ns;
  std::u16string_view property;
  XMP::TSchemaSet set;
};

constexpr CKnownExtension kKnownExtensions[] = {
    {XMP::NS::kPdfuaId, u"part", XMP::TSchemaSet::ePdfua},
    {XMP::NS::kOcr, u"Barcode", XMP::TSchemaSet::eOcr},
};

ZEB::CObjectPtr<XMP::CSchemaDescriptionPool> CompleteSchemas(CXMPEnvironment& environment, XMP::CMeta& meta,
                                                             const CCompliance& compliance) {
  auto schemas = environment.ReadSchemas(meta, compliance);
  if (!compliance.isPdfA) return schemas;
  for (const CKnownExtension& extension : kKnownExtensions) {
    const XML::CUri* ns = meta.GetNamespace(extension.ns);
    if (!meta.FindProperty(ns, extension.property) || schemas->HasSchema(ns)) continue;
    XMP::CSchemaXMPGenerator().Generate(environment.GetBuiltinSchemaPool(extension.set)->GetSchemaMap(), meta);
    schemas = environment.ReadSchemas(meta, compliance);
  }
  return schemas;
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
    const auto schemas = CompleteSchemas(environment, *GetMeta(), compliance);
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
