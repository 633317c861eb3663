// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "base/error_codes.h"
#include "base/tls_error.h"
#include "base/trace.h"
#include "pdf/document/document.h"
#include "pdf/document/files/embedded_file.h"
#include "pdf/document/files/invoice.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "pdf/document/trace_components.h"
#include "streams/buffer_stream.h"
#include "xmp/namespaces.h"
#include "xmp/schema/extension_generator.h"

namespace PDF {
namespace {

bool Fail(std::string_view reason) {
  ZEB::CTLSError::Set(ZEB::CError(PDF_E_INVOICEXML, {{"reason", reason}}));
  return false;
}

bool TraceAndFail(std::string_view trace, std::string_view reason) {
  ZEB::TraceError(kInvoiceComponent, trace);
  return Fail(reason);
}

void DescribeFile(CEmbeddedFile& file, uint32_t kind, std::string_view relationship) {
  file.SetFileName(GetInvoiceFileName(kind));
  file.SetSubtype("text/xml");
  file.SetAssociate(kAssociateDocument);
  file.SetAFRelationship(relationship.empty() ? GetInvoiceAFRelationship(kind) : relationship);
  file.SetDescription(GetInvoiceDescription(kind));
}

constexpr std::u16string_view kAnnouncedProperties[] = {u"DocumentType", u"DocumentFileName", u"Version",
                                                        u"ConformanceLevel"};

// The metadata's description of the schema of this namespace, if it has one.
XMP::CStructure* FindSchemaDescription(const XMP::CMeta& meta, std::u16string_view ns) {
  const auto* schemas =
      dynamic_cast<const XMP::CArray*>(meta.FindProperty(meta.GetNamespace(XMP::NS::kPdfaExtension), u"schemas"));
  if (!schemas) return nullptr;
  for (const XMP::CNodePtr& item : schemas->GetItems()) {
    auto* schema = dynamic_cast<XMP::CStructure*>(item.Get());
    if (schema && schema->FindText(meta.GetNamespace(XMP::NS::kPdfaSchema), u"namespaceURI") == ns) return schema;
  }
  return nullptr;
}

void Announce(XMP::CMeta& meta, CXMPEnvironment& environment, uint32_t kind, std::u16string_view guidelineId) {
  const XML::CUri* ns = meta.GetNamespace(GetInvoiceSchemaNamespace(kind));
  meta.SetPrefix(ns, GetInvoiceSchemaPrefix(kind));
  meta.SetSimpleProperty(ns, u"DocumentType", u"INVOICE");
  meta.SetSimpleProperty(ns, u"DocumentFileName", GetInvoiceFileName(kind));
  meta.SetSimpleProperty(ns, u"Version", GetInvoiceVersion(kind, guidelineId));
  meta.SetSimpleProperty(ns, u"ConformanceLevel", GetInvoiceConformanceLevel(kind));
  const XMP::CSchemaMap& pool = GetInvoiceSchemaPool(kind, environment)->GetSchemaMap();
  XMP::CStructure* declared = FindSchemaDescription(meta, GetInvoiceSchemaNamespace(kind));
  if (!declared) {
    XMP::CSchemaXMPGenerator().Generate(pool, meta);
    return;
  }
  // A writer's own description may leave out a property written here, which PDF/A then forbids (ISO 19005-3, 6.6.2.3).
  for (const auto& [schemaNamespace, schema] : pool) {
    if (XML::TextOf(schemaNamespace) == GetInvoiceSchemaNamespace(kind)) {
      XMP::CSchemaXMPGenerator().CompleteSchema(*schema, kAnnouncedProperties, *declared);
    }
  }
}

// The schemas that announce an invoice: that of the release candidate of ZUGFeRD, which inputs may still carry, those
// of ZUGFeRD 1.0 and 2.0, and that of Factur-X with ZUGFeRD 2.1.
constexpr std::u16string_view kInvoiceSchemas[] = {XMP::NS::kZugferdRc, XMP::NS::kZugferd1, XMP::NS::kZugferd2,
                                                   XMP::NS::kFacturX};

// The conversion removes an input's invoice that the new one may conflict with. An invoice of another family that the
// metadata announces keeps its announcement only while the document holds its file, which readers look for by name.
// Returns whether it withdrew any. Without a kind, every family is looked at.
bool WithdrawMissingInvoices(XMP::CMeta& meta, const CDocument& document, uint32_t kind = 0) {
  bool withdrew = false;
  for (const std::u16string_view schema : kInvoiceSchemas) {
    if (kind != 0 && schema == GetInvoiceSchemaNamespace(kind)) continue;
    const XML::CUri* ns = meta.GetNamespace(schema);
    const std::optional<std::u16string_view> fileName = meta.FindText(ns, u"DocumentFileName");
    // Readers find the file by the name of its file specification, which its name in the tree need not be.
    if (!fileName || document.GetEmbeddedFileByName(MakeTextString(*fileName)) ||
        document.HoldsEmbeddedFileNamed(*fileName)) {
      continue;
    }
    for (const std::u16string_view property : kAnnouncedProperties) meta.RemoveProperty(ns, property);
    withdrew = true;
  }
  return withdrew;
}

}  // namespace

void CDocument::WithdrawInvoicesWithoutFile() {
  XMP::CPacket* packet = GetMetadata().GetXMP(TIfMissing::Skip);
  if (!ZEB::IsUsable(packet) || !packet->GetMeta()) return;
  if (WithdrawMissingInvoices(*packet->GetMeta(), *this)) GetMetadata().SetModified();
}

bool CDocument::EmbedInvoice(uint32_t allowedKinds, CEmbeddedFile* file, std::string_view relationship) {
  ZEB::CTLSError::SetCode(0);
  if (!file) return false;
  if (GetPDFAIdentification().part != 3) {
    ZEB::TraceError(kInvoiceComponent, "Unsupported compliance 0x%x.", static_cast<int>(GetComplianceCode()));
    return Fail("XML invoices are only supported with PDF/A-3");
  }
  // The invoice is read to tell its kind and again to embed it, and a pipe gives its bytes only once.
  file->SetData(ZEB::KeepBytesOfOneRead(file->GetData()));
  const CDetectedInvoice invoice = DetectInvoiceKind(*file, GetXMPEnvironment(), m_errorContext);
  if (invoice.kinds == 0) return TraceAndFail("The XML is not a valid invoice.", "The XML is not a valid invoice");
  if ((invoice.kinds & allowedKinds) == 0) {
    constexpr std::string_view kConflict =
        "The chosen invoice type and/or profile conflicts with the information in the XML.";
    return TraceAndFail(kConflict, kConflict);
  }
  const uint32_t kind = SelectInvoiceKind(invoice.kinds & allowedKinds);
  if (kind == 0) {
    return TraceAndFail("Unable to automatically determine the XML invoice type and/or profile.",
                        "Unable to determine the XML invoice type and/or profile");
  }

  DescribeFile(*file, kind, relationship);
  if (!AddAssociatedFile(file)) return Fail("Unable to create associated file");
  XMP::CPacket* packet = GetMetadata().GetXMP(TIfMissing::Create);
  if (!ZEB::IsUsable(packet)) return Fail("Unable to create XMP metadata");
  GetMetadata().SetModified();
  Announce(*packet->GetMeta(), GetXMPEnvironment(), kind, invoice.guidelineId);
  WithdrawMissingInvoices(*packet->GetMeta(), *this, kind);
  ZEB::CTLSError::SetCode(0);
  return true;
}

}  // namespace PDF
