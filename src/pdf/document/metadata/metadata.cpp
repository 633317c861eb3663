// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/metadata/metadata.h"

#include <algorithm>
#include <span>

#include "base/bytes.h"
#include "base/error_codes.h"
#include "base/format.h"
#include "base/library.h"
#include "base/unicode.h"
#include "pdf/document/metadata/identification.h"
#include "pdf/document/metadata/info_entries.h"
#include "pdf/document/metadata/xmp_environment.h"
#include "streams/buffer_stream.h"
#include "streams/memory_stream.h"
#include "xmp/history.h"

namespace PDF {
namespace {

// Holds a document's Info dictionary and XMP packet and turns the packet back into a metadata
// stream on request. Reading runs from the stream through ReadMetadataBytes and ReadXMP to
// m_packet; writing runs back through GetXMPData, which serialises, and GetMetadataStream, which
// encodes. m_modified and m_xmpData link the two directions: until SetModified is called, the
// stream that was read is handed out as it is. A save has to call UpdateForSave and
// WritePDFAIdentification before GetMetadataStream, since their changes to the packet reach the
// stream only there.
constexpr std::string_view kPacketTrailer = "<?xpacket end=";

// Just past the opening of the trailer of a packet written as UTF-8 in the bytes held; the margin kept holds the rest
// of it.
std::optional<size_t> FindPacketTrailer(std::span<const uint8_t> held, size_t from, bool /*isWhole*/) {
  const std::string_view text = ZEB::AsText(held);
  // The search steps back by the 14 characters of the opening, so that one straddling the position
  // is still found: from 4096 it starts at 4082. The minimum keeps the unsigned subtraction from
  // wrapping when the position is below 14.
  const size_t trailer = text.find(kPacketTrailer, from - std::min(from, kPacketTrailer.size()));
  return trailer == std::string_view::npos ? std::nullopt : std::optional(trailer + kPacketTrailer.size());
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadMetadataBytes(const CObjectPtr& stream) {
  const ZEB::CStreamPtr data = stream.GetDecodedStream();
  std::vector<uint8_t> bytes;
  if (!ZEB::IsUsable(data) || !data->Reset() || !ZEB::ReadToEndOfData(*data, bytes, FindPacketTrailer)) {
    return std::nullopt;
  }
  return bytes;
}

namespace {

using enum XMP::TWellKnownNamespace;

std::u16string GetOwnProducer() {
  return ZEB::CLibrary::GetProductNameW().value_or(u"Velmora\u2122 PDF Producer") + u' ' +
         ZEB::AnsiToWide(ZEB::CLibrary::GetVersion());
}

// An object of another kind counts as missing, so GetInfo may later create a dictionary in its
// place.
CObjectPtr DictionaryOrNull(CObjectPtr object) { return object.IsDictionary() ? std::move(object) : CObjectPtr(); }

}  // namespace

CMetadata::CMetadata(CDocument& document, CObjectPtr info, CObjectPtr metadataStream)
    : m_document(document), m_info(DictionaryOrNull(std::move(info))) {
  if (!metadataStream.IsStream()) return;
  m_metadataStream = std::move(metadataStream);
  ReadXMP();
}

CMetadata::CMetadata(CDocument& document, CObjectPtr info, ZEB::CObjectPtr<XMP::CPacket> packet)
    : m_document(document), m_info(DictionaryOrNull(std::move(info))), m_packet(std::move(packet)) {}

CMetadata::~CMetadata() = default;

void CMetadata::ReadXMP() {
  std::optional<std::vector<uint8_t>> data = ReadMetadataBytes(m_metadataStream);
  if (!data) m_document.GetFile()->ReportError(PDF_W_XMPINVALID);
  // An empty stream is not reported, but like an unreadable one it counts as modified, so that
  // GetXMPData and GetMetadataStream do not hand it out.
  if (!data || data->empty()) return SetModified();
  m_xmpData = ZEB::MakeObject<ZEB::CBufferStream>(std::move(*data));
  // Bytes that give no usable packet stay in m_xmpData and are passed on unchanged until
  // SetModified drops them.
  if (auto packet = m_document.GetXMPEnvironment().ReadPacket(m_xmpData); ZEB::IsUsable(packet)) m_packet = packet;
}

CObjectPtr CMetadata::GetInfo(TIfMissing ifMissing) {
  if (!m_info && ifMissing == TIfMissing::Create) {
    // The member is set before the sync, which returns at once while either side is missing.
    m_info = m_document.GetFile()->CreateIndirectObject(MakeDictionary());
    SyncInfoAndXMP();
  }
  return m_info;
}

XMP::CPacket* CMetadata::GetXMP(TIfMissing ifMissing) {
  if (!m_packet && ifMissing == TIfMissing::Create) {
    m_packet = m_document.GetXMPEnvironment().CreatePacket();
    // Needed even without Info, where the sync does nothing: otherwise GetXMPData would go on
    // returning the old bytes instead of the new packet.
    SetModified();
    SyncInfoAndXMP();
  }
  return m_packet.Get();
}

XMP::CMeta* CMetadata::GetMeta() const { return m_packet ? m_packet->GetMeta() : nullptr; }

XMP::CMeta* CMetadata::GetMeta(bool create) {
  if (create) GetXMP(TIfMissing::Create);
  return GetMeta();
}

void CMetadata::SetModified() {
  m_xmpData = nullptr;
  m_modified = true;
}

// ISO 32000-2, 14.3.3.
bool CMetadata::IsInfoDeprecated() const { return GetCompliance().GetVersion().major >= 2; }

bool CMetadata::NeedsXMP() const { return GetCompliance().isPdfA || IsInfoDeprecated(); }

void CMetadata::AddHistoryEvent(std::u16string_view action, std::u16string_view parameters) {
  SetModified();
  m_historyEvents.push_back({std::u16string(action), std::u16string(parameters)});
}

void CMetadata::AddPendingHistoryEvent(std::u16string_view action, std::u16string_view parameters) {
  SetModified();
  m_pendingHistoryEvents.push_back({std::u16string(action), std::u16string(parameters)});
}

void CMetadata::WritePDFAIdentification() {
  // A packet is created only where compliance demands one, but one that exists is updated in any
  // case.
  XMP::CMeta* meta = GetMeta(NeedsXMP());
  if (!meta) return;
  SetModified();
  const CCompliance& compliance = GetCompliance();
  const XML::CUri* pdf = UseSchema(*meta, ePdf);
  meta->SetSimpleProperty(UseSchema(*meta, eDublinCore), u"format", u"application/pdf");
  if (compliance.code != ePDFUnk) {
    const CVersion version = compliance.GetVersion();
    meta->SetSimpleProperty(pdf, u"PDFVersion", ZEB::FormatW(u"%d.%d", version.major, version.minor));
  }
  WriteClaimedCompliance(*meta, compliance);
}

void CMetadata::UpdateForSave() {
  SetModified();
  std::optional<ZEB::CDate> date = GetModDate();
  // The assignment inside the call also fills the local date, which is dereferenced below. A date
  // already present is kept, and then stamps the metadata date and the history too.
  if (!date) SetModDate(date = ZEB::CDate::Now());
  std::optional<std::u16string> producer = GetProducer();
  if (!producer) SetProducer(producer = GetOwnProducer());
  XMP::CMeta* meta = GetMeta(NeedsXMP());
  // Without a packet the queued history events stay queued.
  if (!meta) return;
  meta->SetProperty(UseSchema(*meta, eBasic), u"MetadataDate", meta->CreateLiteral(*date));
  WriteHistory(*meta, *producer, *date);
}

// One save makes one new instance identifier, which goes with the last event.
void CMetadata::WriteHistory(XMP::CMeta& meta, std::u16string_view producer, const ZEB::CDate& date) {
  // The exchange empties the queue, so that a second save does not write the same events again.
  std::vector<CXMPHistoryEvent> events = std::exchange(m_historyEvents, {});
  std::ranges::move(std::exchange(m_pendingHistoryEvents, {}), std::back_inserter(events));
  const bool isPdfA = GetCompliance().isPdfA;
  const XMP::THistoryMode mode = isPdfA ? XMP::THistoryMode::eUpdate : XMP::THistoryMode::eUpdateExisting;
  if (events.empty()) XMP::UpdateInstanceHistory(meta, mode, XMP::TInstanceId::eRenew, {.when = date});
  for (const CXMPHistoryEvent& event : events) {
    // ISO 19005-1, 6.7.7 wants parameters for every action.
    const TText parameters = !event.parameters.empty() ? TText(event.parameters)
                             : isPdfA                  ? TText(u"No additional information provided")
                                                       : std::nullopt;
    // Comparing addresses finds the last event even if two have equal text. Three events give
    // eKeep, eKeep, eRenew.
    XMP::UpdateInstanceHistory(
        meta, mode, &event == &events.back() ? XMP::TInstanceId::eRenew : XMP::TInstanceId::eKeep,
        {.action = event.action, .parameters = parameters, .softwareAgent = producer, .when = date});
  }
}

ZEB::CStreamPtr CMetadata::GetXMPData(TIfMissing ifMissing) {
  if (m_xmpData) return m_xmpData;
  // After GetMetadataStream has encoded the packet, this branch decodes that stream instead of
  // serialising again.
  if (m_metadataStream && !m_modified) return m_xmpData = m_metadataStream.GetDecodedStream();
  const XMP::CPacket* packet = GetXMP(ifMissing);
  if (!packet) return {};
  m_modified = true;
  const ZEB::CStreamPtr data = ZEB::MakeObject<ZEB::CMemoryStream>();
  // The reset lets the reader start at the first byte. A failure caches nothing, so the next call
  // tries again.
  if (packet->Write(data) && data->Reset()) return m_xmpData = data;
  m_document.GetFile()->ReportError(PDF_W_XMPINVALID);
  return {};
}

CObjectPtr CMetadata::GetMetadataStream(TIfMissing ifMissing) {
  if (m_metadataStream && !m_modified) return m_metadataStream;
  const ZEB::CStreamPtr data = GetXMPData(ifMissing);
  if (!data) return {};
  // An existing stream object is refilled rather than replaced.
  if (!m_metadataStream) m_metadataStream = m_document.GetFile()->CreateIndirectObject();
  m_metadataStream.Encode(data);
  m_metadataStream.AddEntry("Type", MakeName("Metadata"));
  m_metadataStream.AddEntry("Subtype", MakeName("XML"));
  m_metadataStream.Flush();
  m_xmpData = nullptr;
  // Cleared only once the stream holds the packet; after a failure above, the flag stays as it
  // was.
  m_modified = false;
  return m_metadataStream;
}

}  // namespace PDF
