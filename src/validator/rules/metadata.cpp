// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <span>
#include <vector>

#include "pdf/document/document.h"
#include "pdf/document/metadata/identification.h"
#include "pdf/document/metadata/info_entries.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "validator/validator.h"
#include "xmp/schema/extension_parser.h"
#include "xmp/schema/validator.h"

namespace PDF {
namespace {

using namespace Keys;
using XMP::TExtensionSchemas;
using XMP::TParentSchemas;
using XMP::TSchemaSet;
using XMP::TWellKnownNamespace;

constexpr CKeyRule kMetadataKeys[] = {{"Type", Name, Is("Metadata")}, {"Subtype", Name, Is("XML")}};

constexpr CKeyRule kInfoKeys[] = {
    {"Title", String, Since(ePDF11)},
    {"Author", String},
    {"Subject", String, Since(ePDF11)},
    {"Keywords", String, Since(ePDF11)},
    {"Creator", String},
    {"Producer", String},
    {"CreationDate", String},
    {"ModDate", String, Since(ePDF11)},
    {"Trapped", Name, Since(ePDF13)},
};

constexpr std::string_view kComparedInfoKeys[] = {"Title",        "Author",  "Subject",  "Creator",
                                                  "CreationDate", "ModDate", "Keywords", "Producer"};

// A file may claim a level that demands more than the one it is checked for.
std::span<const std::u16string_view> GetAllowedLevels(const CCompliance& compliance) {
  static constexpr std::u16string_view kPart1[] = {u"A", u"B"};
  static constexpr std::u16string_view kLater[] = {u"A", u"U", u"B"};
  const std::span<const std::u16string_view> all =
      compliance.part == 1 ? std::span<const std::u16string_view>(kPart1) : kLater;
  if (compliance.level == ConformanceLevel::A) return all.first(1);
  return compliance.level == ConformanceLevel::U ? all.first(2) : all;
}

TSchemaSet GetObjectSchemaSet(const CCompliance& compliance) {
  if (compliance.part >= 2) return compliance.part == 2 ? TSchemaSet::ePdfa2 : TSchemaSet::ePdfa3;
  return compliance.code < ePDF17 ? TSchemaSet::eXmp2004 : TSchemaSet::eXmp2005;
}

XMP::TValidateOptions WithStrictValues(XMP::TValidateOptions options, bool strict) {
  options.Set(XMP::TValidateOption::eStrictValues, strict);
  return options;
}

}  // namespace

bool CValidator::OnInfo(const CObjectPtr& info) {
  const CStaticContextDescription context(m_contexts, "info dictionary");
  CheckObjectKeys(kInfoKeys, info);
  return true;
}

bool CValidator::OnMetadata(const CObjectPtr& stream) {
  const CObjectNumberGuard guard(m_objectNumber, stream);
  const CDocumentMetadataContextDescription context(m_contexts);
  CheckKeys(kMetadataKeys, stream);
  if (!m_compliance.isPdfA) return m_compliance.code < ePDF14 || OnMetadataStream(stream);
  // ISO 19005-1, 6.7.2, and ISO 19005-2, 6.6.2.1: a metadata stream as ISO 32000-1, 14.3.2, defines it, which names
  // its type and subtype.
  for (const std::string_view key : {"Type", "Subtype"}) {
    if (stream.IsStream() && stream[key].IsNull()) Report(PDF_W_KEYREQ, TIssue::Metadata, {{"key", key}});
  }
  // ISO 19005-1, 6.7.2: tools that know nothing of PDF can find the packet of the document. That of an object may be
  // filtered.
  if (m_compliance.part == 1) ReportIfPresent(stream, "Filter", TIssue::Metadata);

  GetDocument().GetXMPEnvironment().GetErrorContext().SetStrict(true);
  const ZEB::CObjectPtr<XMP::CPacket> packet = ReadMetadata(stream);
  if (!packet) return true;

  XMP::CMeta& meta = *packet->GetMeta();
  CheckDocumentSchemas(meta);
  meta.SetPrefixIfMissing(meta.GetWellKnownNamespace(TWellKnownNamespace::eDublinCore), u"dc");
  meta.SetPrefixIfMissing(meta.GetWellKnownNamespace(TWellKnownNamespace::eBasic), u"xmp");
  meta.SetPrefixIfMissing(meta.GetWellKnownNamespace(TWellKnownNamespace::ePdf), u"pdf");
  CheckIdentification(meta);
  CheckInfoAgainstMetadata(meta);
  return true;
}

// The metadata of a shared object is met at every use of it. It is read again only to put its findings on a new page.
bool CValidator::OnMetadataStream(const CObjectPtr& stream) {
  const CObjectNumberGuard guard(m_objectNumber, stream);
  const CMetadataContextDescription context(m_contexts);
  if (!stream.IsIndirect()) {
    CheckObjectMetadata(stream);
    return true;
  }

  const auto [entry, isNew] = m_memory.metadata.try_emplace(stream.GetObjNumber());
  CWalkMemory::CCheckedMetadata& checked = entry->second;
  if (!isNew && (checked.findings.empty() || checked.pageNumber == m_pageNumber)) {
    m_observer.Replay(checked.findings);
    return true;
  }
  checked = {m_pageNumber, {}};
  const CValidatorErrorObserver::CCapture capture(m_observer, checked.findings);
  CheckObjectMetadata(stream);
  return true;
}

void CValidator::CheckObjectMetadata(const CObjectPtr& stream) {
  CheckKeys(kMetadataKeys, stream);
  if (m_compliance.code < ePDF14) return;

  // PDF/A-1 binds only the metadata of the document to its schemas.
  const bool followsSchemas = m_compliance.part >= 2;
  CXMPEnvironment& environment = GetDocument().GetXMPEnvironment();
  environment.GetErrorContext().SetStrict(followsSchemas);
  const ZEB::CObjectPtr<XMP::CPacket> packet = ReadMetadata(stream);
  if (!packet) return;

  const XMP::CSchemaDescriptionPool* schemas =
      m_documentSchemas ? m_documentSchemas.Get() : environment.GetBuiltinSchemaPool(GetObjectSchemaSet(m_compliance));
  if (followsSchemas) {
    XMP::CValidator().Validate(*packet->GetMeta(), schemas,
                               WithStrictValues(XMP::kValidateForPdfa, m_switches.converterMode),
                               TExtensionSchemas::eRead, TParentSchemas::eUnsealed);
  } else {
    XMP::CValidator().Validate(*packet->GetMeta(), schemas, WithStrictValues({}, m_switches.converterMode));
  }
}

ZEB::CObjectPtr<XMP::CPacket> CValidator::ReadMetadata(const CObjectPtr& stream) {
  CXMPEnvironment& environment = GetDocument().GetXMPEnvironment();
  environment.GetErrorContext().SetClean();
  const ZEB::CStreamPtr data = stream.GetDecodedStream();
  if (!ZEB::IsUsable(data)) {
    if (!stream.IsStream()) Report(PDF_E_VALTYPE, TIssue::Metadata, {{"key", "Metadata"}, {"type", "stream"}});
    return {};
  }

  data->Reset();
  ZEB::SEncoding encoding = ZEB::DetectEncoding(data);
  if (encoding == ZEB::kUnknownEncoding) encoding = ZEB::kUtf8Encoding;
  if (m_compliance.GetVersion() >= CVersion{1, 5} && encoding != ZEB::kUtf8Encoding) {
    environment.GetErrorContext().ReportError(CreateFinding(
        PDF_W_XMPENCODING, TIssue::Metadata, {{"enc", ZEB::GetEncodingName(encoding)}, {"exp", "UTF-8"}}));
  }

  const uint32_t level = m_compliance.code < ePDF17 ? XMP::kLevelXmp2004 : XMP::kLevelXmp2005;
  const ZEB::CObjectPtr<XMP::CPacket> packet =
      environment.ReadPacket(data, {.encoding = encoding, .level = level, .strict = true});
  return packet && packet->IsValid() ? packet : nullptr;
}

void CValidator::CheckDocumentSchemas(XMP::CMeta& meta) {
  CXMPEnvironment& environment = GetDocument().GetXMPEnvironment();
  const XMP::TValidateOptions options = WithStrictValues(XMP::kValidateForPdfa, m_switches.converterMode);
  const bool isPart1 = m_compliance.part == 1;
  // A predefined property that an extension schema describes anew is checked against that description in every part:
  // readers do so, and a conversion keeps the predefined one only.
  const ZEB::CObjectPtr<XMP::CSchemaDescriptionPool> schemas = XMP::CSchemaParser::ParseOnto(
      *environment.GetBuiltinSchemaPool(isPart1 ? TSchemaSet::ePdfa1 : TSchemaSet::ePdfa2), TParentSchemas::eUnsealed,
      meta);
  XMP::CSchemaValidator().Validate(schemas->GetSchemaMap(), *schemas,
                                   isPart1 ? static_cast<ZEB::IErrorContext*>(&meta) : &environment.GetErrorContext());
  XMP::CValidator().Validate(meta, schemas.Get(), options);
  // From part 2 on, the extension schemas of the document also serve the metadata of its objects.
  if (!isPart1) m_documentSchemas = schemas;
  // The pool keeps the first description of a namespace, while other readers take the last. Where the two disagree,
  // a reader that takes the last finds properties undescribed (ISO 19005-2, 6.6.2.3.1; ISO 19005-1, 6.7.9). One that
  // only repeats the first conforms, but a copy would keep both, so a conversion writes it once.
  CheckLaterDescriptions(meta, *schemas);
  if (m_switches.converterMode && schemas->WasSchemaDescribedAgain()) m_verdict.hasFindings = true;
}

void CValidator::CheckLaterDescriptions(const XMP::CMeta& meta, const XMP::CSchemaDescriptionPool& schemas) {
  const XMP::CSchemaMap& later = schemas.GetLaterSchemaMap();
  if (later.IsEmpty()) return;
  std::vector<const XML::CUri*> reported;
  for (const XMP::SProperty& property : meta.GetProperties()) {
    const XMP::CSchemaDescriptionPtr last = later.Lookup(property.ns);
    if (!last || last->FindProperty(property.name) || std::ranges::count(reported, property.ns) != 0) continue;
    const XMP::CSchemaDescriptionPtr first = schemas.GetSchemaMap().Lookup(property.ns);
    if (!first || !first->FindProperty(property.name)) continue;
    Report(XMP_E_SPARS_MULTSCHEMURI, TIssue::Metadata, {{"uri", property.ns->GetText()}});
    reported.push_back(property.ns);
  }
}

void CValidator::CheckIdentification(XMP::CMeta& meta) {
  const XML::CUri* schema = meta.GetWellKnownNamespace(TWellKnownNamespace::ePdfaId);
  CheckPDFAIdPart(this, meta.FindText(schema, u"part"), ZEB::FormatW(u"%d", m_compliance.part));
  CheckPDFAIdConformance(this, meta.FindText(schema, u"conformance"), GetAllowedLevels(m_compliance));
  if (m_switches.converterMode) CheckPDFAIdAmd(this, meta.FindText(schema, u"amd"));
  // Only part 2 introduced the corrigendum identifier (ISO 19005-2, 6.6.4).
  if (m_compliance.part == 1) CheckPDFAIdCorr(this, meta.FindText(schema, u"corr"));
}

void CValidator::CheckInfoAgainstMetadata(const XMP::CMeta& meta) {
  const CObjectPtr& info = GetDocument().GetFile()->GetInfo();
  if (!info.IsDictionary()) return;
  for (const std::string_view key : kComparedInfoKeys) {
    CheckInfoEntry(this, info, *std::ranges::find(GetInfoMappings(), key, &CInfoMapping::key), &meta,
                   {.part1 = m_compliance.part == 1, .strictDates = m_switches.converterMode});
  }
}

}  // namespace PDF
