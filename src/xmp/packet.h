// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <vector>

#include "base/map.h"
#include "streams/encoding.h"
#include "streams/stream.h"
#include "xmp/meta.h"
#include "xmp/rdf/xml_generator.h"
#include "xmp/rdf_parser.h"

namespace XMP {

class CPacket;

// The framing of a packet.
inline constexpr std::u16string_view kPacketTarget = u"xpacket";
inline constexpr std::u16string_view kPacketBegin = u"\uFEFF";
inline constexpr std::u16string_view kPacketId = u"W5M0MpCehiHzreSzNTczkc9d";

struct SReadOptions {
  // Detected when it is not given.
  ZEB::SEncoding encoding{};
  uint32_t level = kLevelXmp2004;
  // Report every departure from the packet, XML and RDF rules, as a validator needs it.
  bool strict = false;
  const XML::CUri* baseUri = nullptr;
};

struct SReadResult {
  // Null when the data is not XML. Its tree is empty when there is no RDF.
  ZEB::CObjectPtr<CPacket> packet;
  // The data is not XML, holds no RDF, or holds RDF that XMP does not allow.
  bool failed = false;
};

// An XMP packet: a tree, and the extra attributes that its header and trailer had when it was read. Everything that
// is reported about the tree passes through the packet.
class CPacket : public ZEB::CObject, public ZEB::CBasicErrorContext {
 public:
  // An empty packet. Without a pool it makes its own.
  CPacket(XML::CUriPool* uris, ZEB::IErrorContext* context);
  ~CPacket() override;

  // Reads the stream from its beginning.
  static SReadResult Read(const ZEB::CStreamPtr& stream, const SReadOptions& options, XML::CUriPool* uris,
                          ZEB::IErrorContext* context);

  // Writes UTF-8 with the standard header and trailer. False when the stream does not take all of it.
  bool Write(const ZEB::CStreamPtr& stream) const;
  // Builds the x:xmpmeta element of a tree, unattached.
  static XML::CElement* WriteXmpMeta(CMeta& meta, XML::CDocument& document, RDF::TWriteFlags flags);

  bool IsValid() const override { return m_meta && m_meta->IsValid(); }

  CMeta* GetMeta() const { return m_meta.Get(); }
  CMeta* SetMeta(ZEB::CObjectPtr<CMeta> meta);

  // What a read that was not strict had to leave out of the tree, as the parsers reported it. A caller that carries
  // the tree on says so with ReportReadLosses, which reports each to this packet's context once more.
  void AddReadLoss(const ZEB::IError& error) { m_readLosses.push_back(error.Clone()); }
  void ReportReadLosses();

  std::optional<std::u16string_view> FindHeaderAttribute(std::u16string_view name) const;
  std::optional<std::u16string_view> FindTrailerAttribute(std::u16string_view name) const;
  void SetHeaderAttribute(std::u16string_view name, std::u16string_view value);
  void SetTrailerAttribute(std::u16string_view name, std::u16string_view value);

 private:
  using CAttributes = ZEB::CBasicMap<std::u16string, std::u16string>;

  ZEB::CObjectPtr<CMeta> m_meta;
  CAttributes m_headerAttributes;
  CAttributes m_trailerAttributes;
  std::vector<std::unique_ptr<ZEB::CContextError>> m_readLosses;
};

}  // namespace XMP
