// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/copiers/document_copier.h"

#include <algorithm>

#include "base/error_codes.h"
#include "pdf/document/copiers/struct_tree_copier.h"
#include "pdf/document/copiers/tree_copier.h"
#include "pdf/document/metadata/info_entries.h"
#include "pdf/document/metadata/metadata.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "pdf/objects/crypt/standard_security_handler.h"
#include "pdf/objects/limits.h"
#include "streams/buffer_stream.h"
#include "streams/file_stream.h"
#include "xmp/copier.h"
#include "xmp/schema/value_syntax.h"

namespace PDF {
namespace {

// Kids and Count, which a damaged page may have, are not copied: they would make the copy a node of the page tree.
constexpr std::string_view kSpecialPageKeys[] = {"CropBox", "MediaBox", "Parent", "Resources",
                                                 "Rotate",  "Type",     "Kids",   "Count"};
constexpr int kBitsPerByte = 8;

// All but the passwords.
void TakeEncryptionOf(const CFile& file, CEncryptionParameters& encryption) {
  const auto* handler = dynamic_cast<const CStandardSecurityHandler*>(file.GetSecurityHandler());
  encryption.permissions = handler ? handler->GetPermissions() : kNoPermissionLimits;
  if (!handler) return;
  encryption.keyLengthInBits = handler->GetKeyLength() * kBitsPerByte;
  encryption.stringMethod = handler->GetStringMethodName();
  encryption.streamMethod = handler->GetStreamMethodName();
}

// Whether the copier keeps the extension schemas of the output's metadata for the metadata of its objects: at levels u
// and a, and from PDF/A-2 on at level b too, since object metadata may use the schemas that the document declares
// (ISO 19005-2, 6.6.2.3.1). PDF/A-1 reads object metadata against the built-in schemas alone.
bool KeepsDocumentSchemas(const CCompliance& compliance) {
  return compliance.level >= ConformanceLevel::U || (compliance.level == ConformanceLevel::B && compliance.part >= 2);
}

XMP::CMeta* GetMeta(CMetadata& metadata) {
  XMP::CPacket* packet = metadata.GetXMP();
  return packet ? packet->GetMeta() : nullptr;
}

// Repairs metadata whose modification date saving supplies anew. The repair moves tiff:DateTime, which PDF/A allows
// beside xmp:ModifyDate, into the empty place of that date, where it would pass for the output's: it goes back under
// its own name. Whatever else the repair moves there, such as pdf:ModDate, is the input's date and goes.
void RepairWithoutModDate(CMetadata& metadata) {
  // The date in the form that the repair gives it.
  std::optional<std::u16string> imageDate;
  const XMP::CMeta* source = GetMeta(metadata);
  const XMP::CNode* node =
      source ? source->FindProperty(source->GetWellKnownNamespace(XMP::TWellKnownNamespace::eTiff), u"DateTime")
             : nullptr;
  if (node && node->GetText()) {
    XMP::SNormalizedValue date = XMP::NormalizeValue(XMP::TBuiltinKind::eDate, *node->GetText());
    if (date.outcome == XMP::SNormalizedValue::TOutcome::eUsable) imageDate = std::move(date.text);
  }
  metadata.RepairXMP();
  XMP::CMeta* meta = GetMeta(metadata);
  // Without metadata the repair had nothing to move, and clearing the date would make a packet.
  if (!meta) return;
  const XML::CUri* tiff = meta->GetWellKnownNamespace(XMP::TWellKnownNamespace::eTiff);
  XMP::CNodePtr moved;
  if (imageDate && !meta->FindProperty(tiff, u"DateTime")) {
    const XML::CUri* basic = meta->GetWellKnownNamespace(XMP::TWellKnownNamespace::eBasic);
    const XMP::CNode* date = meta->FindProperty(basic, u"ModifyDate");
    if (date && date->GetText() == imageDate) moved = meta->RemoveProperty(basic, u"ModifyDate");
  }
  metadata.SetModDate(std::nullopt);
  if (!moved) return;
  meta->SetProperty(tiff, u"DateTime", moved);
  meta->SetPrefixIfMissing(tiff, u"tiff");
}

}  // namespace

CDocumentCopierT::CDocumentCopierT(ZEB::IErrorContext* context)
    : m_errorContext(context),
      m_ownInput(context),
      m_ownOutput(context),
      m_input(&m_ownInput),
      m_output(&m_ownOutput) {}

CDocumentCopierT::CDocumentCopierT(CDocument* input, CDocument* output)
    : CDocumentCopierT(input ? input->GetFile() : nullptr) {
  SetInputDocument(input);
  SetOutputDocument(output);
}

CDocumentCopierT::~CDocumentCopierT() = default;

void CDocumentCopierT::SetInputDocument(CDocument* input) {
  m_input = input ? input : &m_ownInput;
  ResetObjectMap();
}

void CDocumentCopierT::SetOutputDocument(CDocument* output) {
  m_output = output ? output : &m_ownOutput;
  ResetObjectMap();
}

void CDocumentCopierT::PrepareObjectMap() {
  if (!std::exchange(m_objectMapReady, true)) SetFiles(m_input->GetFile(), m_output->GetFile());
}

bool CDocumentCopierT::OpenInput(const ZEB::CStreamPtr& stream, const CTextString& password) {
  CloseInput();
  if (!m_input->LoadParts(stream, password)) return false;
  SetFiles(m_input->GetFile(), nullptr);
  m_output->SetCompliance(m_input->GetComplianceCode());
  return true;
}

void CDocumentCopierT::CloseInput() {
  ResetObjectMap();
  m_schemaPool = nullptr;
  m_input->Close();
}

bool CDocumentCopierT::CopyDocument(const ZEB::CStreamPtr& target) { return CopyDocument(target, {}); }

bool CDocumentCopierT::CopyDocument(const ZEB::CStreamPtr& target, CEncryptionParameters encryption) {
  if (!m_input->IsOpen()) return false;
  if (!encryption.stringMethod.empty() || !encryption.streamMethod.empty()) m_output->SetCompliance(ePDF16);
  if (encryption.permissions == kPermissionsOfInput) TakeEncryptionOf(*m_input->GetFile(), encryption);
  bool copied = m_output->Create(target, encryption, {.direct = !m_linearize, .useObjectStreams = true});
  ResetObjectMap();
  m_output->GetFile()->SetLinearization(m_linearize ? Linearization::On : Linearization::Off);
  try {
    copied = copied && CopyDocumentMetadata() && CopyPages(1, m_input->GetPageCount()) && CopyDocumentCatalog();
  } catch (...) {
    m_output->Close();
    throw;
  }
  return m_output->Close() && copied;
}

bool CDocumentCopierT::CopyDocumentMetadata() {
  PrepareObjectMap();
  return CopyMetadata();
}

bool CDocumentCopierT::CopyDocumentCatalog() {
  PrepareObjectMap();
  return CopyDocumentParts();
}

CObjectPtr CDocumentCopierT::OnIndirect(const CObjectPtr& object) {
  const CMappedObject mapped =
      m_output->GetFile()->MapObject(object.GetFile(), object.GetObjNumber(), object.GetObjectStreamGroup());
  const CObjectPtr& target = mapped.object;
  if (mapped.isNew && !target.IsLocked()) Fill(target, [this, object, target] { CopyContent(object, target); });
  return target;
}

// Pages.

bool CDocumentCopierT::CopyPages(int first, int last) {
  const std::optional<int> end = PrepareCopyPages(first, last);
  if (!end) return false;
  m_output->SetModified();
  for (int number = first; number <= *end; ++number) {
    if (!CopyPage(number)) return false;
  }
  return true;
}

std::optional<int> CDocumentCopierT::PrepareCopyPages(int first, int last) {
  PrepareObjectMap();
  if (m_linearize && m_output->GetComplianceCode() == ePDF20) {
    ZEB::ReportError(m_errorContext, PDF_E_INVCOMPLIANCE);
    return std::nullopt;
  }
  const int count = m_input->GetPageCount();
  if (last < 1 || last > count) last = count;
  if (first < 1 || first > last || !m_output->IsOpen()) return std::nullopt;

  CBTree& pages = *m_input->GetPageTree();
  CFile& output = *m_output->GetFile();
  for (int number = first; number <= last; ++number) output.ClearMappedObject(pages.GetPage(number));
  for (int number = first; number <= last; ++number) {
    const CObjectPtr page = pages.GetPage(number);
    if (page.IsIndirect()) output.MapObject(page.GetFile(), page.GetObjNumber()).object.Load();
  }
  return last;
}

bool CDocumentCopierT::CopyPage(int number) {
  PrepareObjectMap();
  const CObjectPtr source = m_input->IsOpen() ? m_input->GetPageTree()->GetPage(number) : nullptr;
  if (!source || !m_output->IsOpen()) return false;
  const CObjectPtr target = m_output->GetPageTree()->CreatePage(source);
  CopyPageEntries(source, target);
  m_output->GetPageTree()->CopyPage(target);
  source.Unload();
  return true;
}

void CDocumentCopierT::CopyPageEntries(const CObjectPtr& sourcePage, const CObjectPtr& targetPage) {
  const CPage page(sourcePage);
  for (const std::string_view key : {"CropBox", "MediaBox"}) {
    if (const CObjectPtr box = page.GetInheritedAttribute(key)) targetPage.AddEntry(key, OnDictionaryEntry(key, box));
  }
  // Each page gets a dictionary of its own, so that resources can be added to it.
  if (const CObjectPtr resources = page.GetResources().Resolve()) {
    targetPage.AddEntry("Resources", OnDictionaryEntry("Resources", resources));
  }
  if (const int rotation = NormalizeRotation(page.GetRotate())) targetPage.AddEntry("Rotate", MakeInteger(rotation));
  CopyOwnPageEntries(sourcePage, targetPage);
}

void CDocumentCopierT::CopyOwnPageEntries(const CObjectPtr& sourcePage, const CObjectPtr& targetPage) {
  for (const auto& [key, value] : sourcePage.Entries()) {
    if (std::ranges::count(kSpecialPageKeys, key) == 0) targetPage.AddEntry(key, OnDictionaryEntry(key, value));
  }
}

// The catalog.

bool CDocumentCopierT::CopyDocumentParts() {
  PrepareObjectMap();
  const CObjectPtr& source = m_input->GetCatalog();
  const CObjectPtr& target = m_output->GetCatalog();
  if (!target) return true;
  for (const auto& [key, value] : source.Entries()) {
    if (key == "StructTreeRoot") {
      target.AddEntry(key, CStructTreeCopier(GetSource(), GetDestination()).CopyRoot(value));
    } else if (key != "Outlines" && key != "Metadata" && key != "Type" && key != "Pages") {
      target.AddEntry(key, OnDictionaryEntry(key, value));
    }
  }
  if (const CObjectPtr outlines = source["Outlines"]) {
    target.AddEntry("Outlines", CTreeCopier(GetSource(), GetDestination()).CopyRoot(outlines));
  }
  return true;
}

// Metadata.

void CDocumentCopierT::SetInfoEntry(std::u16string_view key, std::u16string_view value) { m_infoEntries[key] = value; }

const std::u16string* CDocumentCopierT::GetInfoEntry(std::u16string_view key) const { return m_infoEntries.Find(key); }

// ISO 19005-1, 6.1.12; ISO 19005-2, 6.1.13: a string of PDF/A holds at most 65535 bytes at part 1 and 32767 later. An
// entry that XMP mirrors keeps its whole text there; the text of a key of the caller's own has no other place.
const std::u16string* CDocumentCopierT::FindOversizedInfoEntry(const CCompliance& compliance) const {
  if (!compliance.isPdfA) return nullptr;
  const size_t limit = compliance.part == 1 ? Limits::kMaxStringLengthOfPart1 : Limits::kMaxStringLength;
  for (const auto& [key, value] : m_infoEntries) {
    if (!FindInfoMapping(ZEB::WideToAnsi(key)) && MakeTextString(value).GetStringValue().size() > limit) return &key;
  }
  return nullptr;
}

// The bytes are kept, not the packet: each copy changes its packet, and closing the input ends its environment.
bool CDocumentCopierT::SetMetadataStream(const ZEB::CStreamPtr& stream) {
  // A stream that says it is empty replaces nothing; one that holds no packet leaves no metadata of the caller's. Both
  // say that they hold no packet, also one that gives no bytes without saying so beforehand, such as an empty pipe, as
  // the caller would otherwise be told of no error.
  if (!ZEB::IsUsable(stream)) return false;
  const auto reportNoPacket = [&] {
    m_input->GetXMPEnvironment().GetErrorContext().ReportError(PDF_W_XMPINVALID);
    return false;
  };
  if (stream->GetLength() == 0) return reportNoPacket();
  std::optional<std::vector<uint8_t>> bytes = ZEB::ReadAll(stream);
  m_replacementMetadata = bytes && !bytes->empty() ? ZEB::MakeObject<ZEB::CBufferStream>(std::move(*bytes)) : nullptr;
  if (!m_replacementMetadata) return reportNoPacket();
  if (!ZEB::IsUsable(m_input->GetXMPEnvironment().ReadPacket(m_replacementMetadata))) m_replacementMetadata = nullptr;
  return HasReplacementMetadata();
}

bool CDocumentCopierT::SetMetadata(std::u16string_view path) {
  return !path.empty() &&
         SetMetadataStream(ZEB::MakeObject<ZEB::CFileStream>(path, ZEB::OpenMode::Read, m_output->GetFile()));
}

ZEB::CObjectPtr<CMetadata> CDocumentCopierT::GetSourceMetadata() {
  if (!m_replacementMetadata) return &m_input->GetMetadata();
  CXMPEnvironment& environment = m_input->GetXMPEnvironment();
  // What reading has to report was reported when the packet was set.
  const auto packet = XMP::CPacket::Read(m_replacementMetadata, {}, &environment.GetUriPool(), nullptr).packet;
  if (packet) packet->SetParentContext(&environment.GetErrorContext());
  return ZEB::MakeObject<CMetadata>(*m_input, m_input->GetFile()->GetInfo(), packet);
}

CObjectPtr CDocumentCopierT::CopyInfo(CMetadata& source) {
  const CObjectPtr info = m_output->GetFile()->CreateIndirectObject();
  const CObjectPtr entries = source.GetInfo() ? Traverse(source.GetInfo().Resolve()) : nullptr;
  info.SetValueObject(entries ? entries : MakeDictionary());
  return info;
}

// The identification of the output comes from its compliance alone.
ZEB::CObjectPtr<XMP::CPacket> CDocumentCopierT::CopyXMP(CMetadata& source) {
  const bool isPdfA = m_output->GetPDFAIdentification().isPdfA;
  const XMP::CPacket* sourcePacket = source.GetXMP(isPdfA ? TIfMissing::Create : TIfMissing::Skip);
  if (!sourcePacket) return nullptr;
  CXMPEnvironment& environment = m_output->GetXMPEnvironment();
  const auto packet = environment.CreatePacket();
  XMP::CMeta* meta =
      packet->SetMeta(XMP::CCopier().Copy(*sourcePacket->GetMeta(), packet.Get(), &environment.GetUriPool()));
  const XML::CUri* identification = meta->GetWellKnownNamespace(XMP::TWellKnownNamespace::ePdfaId);
  meta->RemoveProperty(identification, u"part");
  meta->RemoveProperty(identification, u"conformance");
  return packet;
}

bool CDocumentCopierT::CopyMetadata() {
  PrepareObjectMap();
  const ZEB::CObjectPtr<CMetadata> source = GetSourceMetadata();
  // Saving the output supplies these anew.
  source->SetModDate(std::nullopt);
  source->SetProducer(std::nullopt);
  if (XMP::CPacket* packet = source->GetXMP(); packet && packet->GetMeta()) {
    packet->ReportReadLosses();
    XMP::CMeta& meta = *packet->GetMeta();
    meta.RemoveProperty(meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::eDublinCore), u"format");
    // Saving sets the time of the metadata anew as well, so an input time that cannot be read is no loss to report.
    meta.RemoveProperty(meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::eBasic), u"MetadataDate");
    // The amendment, the corrigendum and the revision of a PDF/A-4 identification (ISO 19005-4, 6.1) belong to the
    // claim that the output's own identification replaces, which removes the first two; the schemas of the output's
    // part need not know them.
    const XML::CUri* identification = meta.GetWellKnownNamespace(XMP::TWellKnownNamespace::ePdfaId);
    for (const std::u16string_view claim : {u"amd", u"corr", u"rev"}) meta.RemoveProperty(identification, claim);
  }
  RepairWithoutModDate(*source);

  const CObjectPtr info = CopyInfo(*source);
  const auto metadata = ZEB::MakeObject<CMetadata>(*m_output, info, CopyXMP(*source));
  RepairWithoutModDate(*metadata);
  if (const CCompliance& compliance = m_output->GetPDFAIdentification(); KeepsDocumentSchemas(compliance)) {
    XMP::CMeta& meta = *metadata->GetXMP(TIfMissing::Create)->GetMeta();
    m_schemaPool = m_output->GetXMPEnvironment().ReadSchemas(meta, compliance);
  }
  for (const auto& [key, value] : m_infoEntries) metadata->SetInfoEntry(key, value);
  m_output->SetMetadata(metadata);
  return true;
}

}  // namespace PDF
