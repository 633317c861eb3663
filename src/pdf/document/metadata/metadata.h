// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/flags.h"
#include "pdf/document/document.h"

namespace XMP {
class CMeta;
class CPacket;
}  // namespace XMP

namespace PDF {

struct CInfoMapping;

// The decoded bytes of a metadata stream, read up to a margin past the trailer of its packet: a decoded stream may
// claim far more bytes than its data hold. Nothing when the stream cannot be read.
std::optional<std::vector<uint8_t>> ReadMetadataBytes(const CObjectPtr& stream);

// An event that waits to be written into xmpMM:History.
struct CXMPHistoryEvent {
  std::u16string action;
  std::u16string parameters;
};

enum class TSetterFlag : uint8_t {
  // Make a packet even for a document that needs none.
  CreateXMP = 1,
  // Write the Info entry even where XMP would do.
  ForceInfo = 2,
};
using TSetterMode = ZEB::CFlags<TSetterFlag>;

// The Info dictionary and the XMP packet of a document, kept in step. Where they differ, XMP is right.
class CMetadata final : public ZEB::CObject {
 public:
  using TText = std::optional<std::u16string_view>;

  // Reads the Metadata stream. Both objects may be empty.
  CMetadata(CDocument& document, CObjectPtr info, CObjectPtr metadataStream);
  CMetadata(CDocument& document, CObjectPtr info, ZEB::CObjectPtr<XMP::CPacket> packet);
  ~CMetadata() override;

  bool IsValid() const override { return true; }

  // Whichever of the two is created is filled from the other.
  CObjectPtr GetInfo(TIfMissing ifMissing = TIfMissing::Skip);
  XMP::CPacket* GetXMP(TIfMissing ifMissing = TIfMissing::Skip);
  // Call this after changing the packet directly.
  void SetModified();
  void SyncInfoAndXMP();

  // No value removes the entry. False for a value that a date or Trapped cannot have.
  bool SetInfoEntry(std::u16string_view key, TText value);
  void SetTitle(TText value, TSetterMode mode = {});
  void SetAuthor(TText value, TSetterMode mode = {});
  void SetSubject(TText value, TSetterMode mode = {});
  void SetCreator(TText value, TSetterMode mode = {});
  void SetProducer(TText value, TSetterMode mode = {});
  void SetKeywords(TText value, TSetterMode mode = {});
  void SetCreationDate(const std::optional<ZEB::CDate>& value, TSetterMode mode = {});
  void SetModDate(const std::optional<ZEB::CDate>& value, TSetterMode mode = {});
  void SetTrapped(std::optional<bool> value, TSetterMode mode = {});

  std::optional<ZEB::CDate> GetCreationDate() const;
  std::optional<ZEB::CDate> GetModDate() const;
  std::optional<std::u16string> GetProducer() const;
  std::optional<bool> GetTrapped() const;

  // Written by the next save, the pending events behind the others.
  void AddHistoryEvent(std::u16string_view action, std::u16string_view parameters = {});
  void AddPendingHistoryEvent(std::u16string_view action, std::u16string_view parameters = {});

  // Makes the XMP fit the document's compliance. XMP that still does not conform to PDF/A is dropped.
  void RepairXMP();

  // Saving.

  // Whether the document's compliance demands a packet.
  bool NeedsXMP() const;
  void WritePDFAIdentification();
  // Supplies a missing modification date and producer, and writes the metadata date and the history.
  void UpdateForSave();
  // Both are empty if there is no XMP, or it cannot be serialised.
  ZEB::CStreamPtr GetXMPData(TIfMissing ifMissing = TIfMissing::Skip);
  CObjectPtr GetMetadataStream(TIfMissing ifMissing = TIfMissing::Skip);

 private:
  const CCompliance& GetCompliance() const { return m_document.GetPDFAIdentification(); }
  bool IsInfoDeprecated() const;
  XMP::CMeta* GetMeta() const;
  XMP::CMeta* GetMeta(bool create);
  CObjectPtr GetFallbackEntry(std::string_view key) const;

  void ReadXMP();
  void SyncEntry(const CInfoMapping& mapping);
  CObjectPtr MakeInfoText(std::u16string_view text) const;
  XMP::CMeta* GetMetaForSetter(TSetterMode mode);
  CObjectPtr GetInfoForSetter(bool hasValue, TSetterMode mode);
  void SetText(std::string_view key, TText value, TSetterMode mode);
  void SetDate(std::string_view key, const std::optional<ZEB::CDate>& value, TSetterMode mode);
  std::optional<ZEB::CDate> GetDate(std::string_view key) const;
  void WriteHistory(XMP::CMeta& meta, std::u16string_view producer, const ZEB::CDate& date);

  CDocument& m_document;
  CObjectPtr m_info;
  ZEB::CObjectPtr<XMP::CPacket> m_packet;
  ZEB::CStreamPtr m_xmpData;  // The packet as bytes, until it changes.
  CObjectPtr m_metadataStream;
  bool m_modified = false;
  std::vector<CXMPHistoryEvent> m_historyEvents;
  std::vector<CXMPHistoryEvent> m_pendingHistoryEvents;
};

}  // namespace PDF
