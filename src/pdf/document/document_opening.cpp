// SPDX-License-Identifier: Apache-2.0
#include "base/error_codes.h"
#include "color/spaces/color_space_store.h"
#include "pdf/document/document.h"
#include "pdf/document/fdf/fdf_file.h"
#include "pdf/document/files/file_spec.h"
#include "pdf/objects/crypt/standard_security_handler.h"
#include "streams/file_stream.h"

namespace PDF {
namespace {

// Every permission that ISO 32000-1, table 22 defines.
constexpr int32_t kAllPermissions = 0xF3C;

// A copy that can be read in any order; empty unless the data are a PDF file.
ZEB::CStreamPtr ExtractPdf(const CObjectPtr& embeddedFile) {
  const ZEB::CStreamPtr copy = ZEB::MakeObject<ZEB::CTempFileStream>();
  return ZEB::CopyAll(embeddedFile.GetDecodedStream(), copy) && CFile().Parse(copy) ? copy : nullptr;
}

}  // namespace

// An embedded file that is meant to be shown in place of the document.
struct CDocument::CInitialDocument {
  CObjectPtr stream;
  // ISO 32000-2, 7.6.7.
  bool isEncryptedPayload = false;
};

bool CDocument::LoadParts(const ZEB::CStreamPtr& stream, const CTextString& password, FileAccess access) {
  return LoadParts(stream, nullptr, password, access);
}

bool CDocument::LoadParts(const ZEB::CStreamPtr& stream, const ZEB::CStreamPtr& fdf, const CTextString& password,
                          FileAccess access) {
  Close();
  m_identificationKnown = false;
  if (!stream) {
    m_catalog = m_file->GetRoot();
    if (!m_catalog) return false;
  } else if (!ParseInput(stream, fdf, password, access)) {
    return false;
  } else if (!TakeRoot(password) || !OpenInitialDocument(password, access)) {
    Close();
    return false;
  }
  LoadOptionalContent();
  m_pageTree = std::make_unique<CBTree>(*m_file, access == FileAccess::Writable ? &GetPDFAIdentification() : nullptr);
  m_colorants = MakeDictionary();
  return true;
}

bool CDocument::ParseInput(const ZEB::CStreamPtr& stream, const ZEB::CStreamPtr& fdf, const CTextString& password,
                           FileAccess access) {
  if (!fdf && m_file->Parse(stream, access)) return true;
  // A file that has a PDF header is a damaged PDF file, whose errors tell what is wrong; an FDF file has none.
  if (!fdf && m_file->GetHeader().version.major != 0) return false;
  FDF::CFile fdfFile(m_errorContext);
  if (!fdf) fdfFile.SetFileName(m_file->GetFileName());
  if (!fdfFile.Parse(fdf ? fdf : stream)) return false;
  const ZEB::CStreamPtr merged = fdf ? fdfFile.MergeWithStream(stream, password) : fdfFile.MergeWithSource(password);
  m_file->SetFileName(fdfFile.GetFileName());
  fdfFile.Close();
  m_modified = m_file->Parse(merged);
  return m_modified;
}

bool CDocument::TakeRoot(const CTextString& password) {
  m_file->SetDocument(this);
  m_colorSpaceStore->SetFile(m_file);
  if (!m_file->InitSecurityHandler(password)) return false;
  // The key may have let the recovery of a damaged file find its root.
  m_catalog = m_file->GetRoot();
  return true;
}

CDocument::CInitialDocument CDocument::InspectCollection() {
  // A collection is a dictionary; readers take a document whose Collection is anything else as a plain one.
  const CObjectPtr collection = m_catalog["Collection"];
  if (!collection.IsDictionary()) return {};
  const bool isHidden = collection["View"].GetName("D").starts_with('H');
  const CObjectPtr named = CFileSpec(GetEmbeddedFileByName(collection["D"])).GetEmbeddedStream();
  m_portableCollection = !isHidden || named.IsStream();
  const CFileSpec associated(m_catalog["AF"][0]);
  if (isHidden && associated.GetAFRelationship() == "EncryptedPayload") return {associated.GetEmbeddedStream(), true};
  return {named};
}

// A payload that is no PDF leaves the document as it is. False if it is one that the password does not open.
bool CDocument::OpenInitialDocument(const CTextString& password, FileAccess access) {
  const CInitialDocument initial = InspectCollection();
  if (!initial.stream.IsStream() || !(initial.isEncryptedPayload || m_openInitialDocument)) return true;
  ZEB::CStreamPtr payload = ExtractPdf(initial.stream);
  auto file = std::make_unique<CFile>(m_file);
  file->SetCompliance(m_file->GetCompliance(),
                      m_file->ValidatesStructure() ? StructureChecks::On : StructureChecks::Off);
  file->SetReportsNumberLimits(m_file->ReportsNumberLimits());
  if (!payload || !file->Parse(payload, access)) {
    if (initial.isEncryptedPayload) m_file->ReportError(PDF_E_UNENCRYPTEDWRAPPER);
    return true;
  }
  m_payloadStream = std::move(payload);
  m_payloadFile = std::move(file);
  m_wrapperFile = std::exchange(m_file, m_payloadFile.get());
  m_portableCollection = false;
  return TakeRoot(password);
}

bool CDocument::Create(const ZEB::CStreamPtr& output, const COpenOptions& options) {
  return Create(output, CEncryptionParameters(), options);
}

bool CDocument::Create(const ZEB::CStreamPtr& output, const CEncryptionParameters& encryption,
                       const COpenOptions& options) {
  Close();
  m_identificationKnown = true;
  if (!m_file->Open(output, options)) return false;
  m_file->SetDocument(this);
  if (!InstallSecurityHandler(encryption)) return false;
  m_pageTree = std::make_unique<CBTree>(*m_file, &m_identification);
  m_colorants = MakeDictionary();
  CreateCatalog();
  return true;
}

bool CDocument::InstallSecurityHandler(CEncryptionParameters encryption) {
  if (encryption.permissions == kNoPermissionLimits || encryption.permissions == kPermissionsOfInput) {
    if (encryption.userPassword.IsEmpty() && encryption.ownerPassword.IsEmpty()) return true;
    encryption.permissions = kAllPermissions;
  }
  if (m_identification.isPdfA) {
    m_file->Close();
    m_file->ReportError(PDF_W_NOENCRYPTION);
    return false;
  }
  auto handler = std::make_unique<CStandardSecurityHandler>(*m_file, encryption);
  if (!handler->IsValid()) {
    m_file->Close();
    m_file->ReportError(PDF_E_ENCPARAM);
    return false;
  }
  RaiseVersion(handler->GetMinimumVersion());
  return m_file->SetSecurityHandler(std::move(handler));
}

// Both objects stay locked, and so unwritten, until the page tree is flushed.
void CDocument::CreateCatalog() {
  m_catalog = m_file->CreateIndirectObject(MakeDictionary({{"Type", MakeName("Catalog")}}));
  m_catalog.Load();
  const CObjectPtr pages = m_file->CreateIndirectObject(
      MakeDictionary({{"Type", MakeName("Pages")}, {"Kids", MakeArray()}, {"Count", MakeInteger(0)}}));
  pages.Load();
  m_catalog.AddEntry("Pages", pages);
  m_file->SetRoot(m_catalog);
  m_modified = true;
  m_resourceCounter = 0;
}

void CDocument::LoadOptionalContent() {
  if (const CObjectPtr properties = m_catalog["OCProperties"]) {
    m_optionalContent.Load(properties);
  } else {
    m_optionalContent.Clear();
  }
}

}  // namespace PDF
