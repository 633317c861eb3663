// SPDX-License-Identifier: Apache-2.0
// The metadata of pages, images, fonts and the like. That of the document is the document copier's business.

#include "pdf/document/metadata/metadata.h"

#include <utility>

#include "base/unicode.h"
#include "converter/converter.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "streams/buffer_stream.h"
#include "streams/filter.h"
#include "xmp/repair.h"
#include "xmp/schema/validator.h"

namespace PDF {
namespace {

struct CMetadataRules {
  uint32_t readingLevel;
  XMP::TSchemaSet builtinSchemas;
  XMP::TRepairRules repairs;
  XMP::TValidateOptions checks;
  XMP::TExtensionSchemas extensions;
};

// PDF/A-1 asks for described schemas only in the metadata of the document.
constexpr CMetadataRules kRulesOfPart1 = {XMP::kLevelXmp2004, XMP::TSchemaSet::eXmp2004, XMP::kRepairDescribed,
                                          XMP::TValidateOptions(), XMP::TExtensionSchemas::eIgnore};
constexpr CMetadataRules kRulesOfLaterParts = {XMP::kLevelXmp2005, XMP::TSchemaSet::ePdfa2, XMP::kRepairForPdfa,
                                               XMP::kValidateForPdfa, XMP::TExtensionSchemas::eRead};

}  // namespace

CObjectPtr CConverter::ConvertMetadata(const CObjectPtr& value) {
  if (!value.IsStream() || !value.IsIndirect()) return CopyMetadata(value, true);
  const auto [copy, isNew] = m_progress.convertedMetadata.try_emplace(value.GetObjNumber(), 0);
  if (isNew) copy->second = CopyMetadata(value, true).GetObjNumber();
  return copy->second != 0 ? GetOutputFile().GetObject(copy->second) : CObjectPtr();
}

// The output has nothing that stands for the object, so what could have been kept of its metadata is reported lost.
void CConverter::DropMetadata(const CObjectPtr& value) {
  if (!value.IsStream()) return;
  if (value.IsIndirect() && !m_progress.droppedMetadataNumbers.insert(value.GetObjNumber()).second) return;
  m_progress.droppedMetadata.push_back({value, ZEB::WideToAnsi(m_contextStack.GetText()), m_state.page});
}

void CConverter::ReportDroppedMetadata() {
  for (const CCopyProgress::CDroppedMetadata& dropped : std::exchange(m_progress.droppedMetadata, {})) {
    if (dropped.stream.IsIndirect()) {
      const auto kept = m_progress.convertedMetadata.find(dropped.stream.GetObjNumber());
      if (kept != m_progress.convertedMetadata.end() && kept->second != 0) continue;
    }
    const CStaticContextDescription where(m_contextStack, dropped.where);
    const ZEB::CScopedValue page(m_state.page, dropped.page);
    CopyMetadata(dropped.stream, false);
  }
}

CObjectPtr CConverter::CopyMetadata(const CObjectPtr& value, bool isKept) {
  if (!value.IsStream()) return {};
  const CMetadataContextDescription where(m_contextStack);
  const CMetadataRules& rules = IsPDFA1() ? kRulesOfPart1 : kRulesOfLaterParts;
  CXMPEnvironment& environment = GetOutput().GetXMPEnvironment();
  CXMPErrorContext errors(GetErrorContext());
  errors.SetStrict(IsPDFA2OrLater());
  // ISO 32000-1, 7.3.8.2: the data of a stream with F are in that file, and the stream's own bytes, often none, are
  // void; metadata that the output keeps are read from those bytes all the same.
  if (isKept) ReportExternalData(value);

  // An empty stream holds nothing that could be lost, as the document's own metadata stream does not.
  std::optional<std::vector<uint8_t>> data = ReadMetadataBytes(value);
  if (data && data->empty()) return {};
  const ZEB::CStreamPtr source =
      data ? ZEB::MakeObject<ZEB::CBufferStream>(std::move(*data)) : value.GetDecodedStream();
  const ZEB::CObjectPtr<XMP::CPacket> packet =
      XMP::CPacket::Read(source, {.level = rules.readingLevel}, &environment.GetUriPool(), &errors).packet;
  if (!packet || !packet->IsValid()) return {};
  packet->ReportReadLosses();

  const XMP::CSchemaDescriptionPool* schemas = IsPDFA1() ? nullptr : GetDocumentSchemaPool();
  if (!schemas) schemas = environment.GetBuiltinSchemaPool(rules.builtinSchemas);
  XMP::CMeta* repaired =
      packet->SetMeta(XMP::CRepair().Repair(*packet->GetMeta(), schemas, rules.repairs, rules.extensions));
  if (!repaired) return {};

  errors.SetClean();
  XMP::CValidator().Validate(*repaired, schemas, rules.checks, rules.extensions);
  if (!errors.IsClean()) return {};
  if (!isKept) {
    for (const XMP::SProperty& property : repaired->GetProperties()) {
      property.node->ReportError(XMP_W_SREP_RM, {{"cause", "because it cannot be repaired"}});
    }
    return {};
  }

  const CObjectPtr stream = GetOutputFile().CreateIndirectObject(
      MakeDictionary({{"Type", MakeName("Metadata")}, {"Subtype", MakeName("XML")}}));
  // ISO 19005-1, 6.7.2: metadata streams have no filter.
  const ZEB::CStreamPtr encoder = stream.GetEncodeFilter(IsPDFA1() ? "" : "FlateDecode");
  if (!packet->Write(encoder) || !ZEB::FinishEncoding(encoder)) return nullptr;
  return stream;
}

}  // namespace PDF
