// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "streams/memory_stream.h"
#include "support/error_collector.h"
#include "xmp/packet.h"
#include "xmp/schema/builtin.h"

namespace Support {

using TCodes = std::vector<uint32_t>;

inline constexpr std::string_view kHeader = "<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>";
inline constexpr std::string_view kTrailer = "<?xpacket end='w'?>";

ZEB::CStreamPtr StreamOf(std::string_view data);
std::string Repeated(std::string_view text, int count);

// An rdf:RDF element that declares the usual prefixes, and t: and q: for two unknown schemas.
std::string Rdf(std::string_view descriptions);
std::string About(std::string_view properties);
std::string Packet(std::string_view rdf);
// An array of items that are given as "text" or as "attributes>text".
std::string Array(std::string_view kind, std::initializer_list<std::string_view> items);

// A value on one line: text@language, seq[a,b], {p:field=value}, value(q:qualifier=value); "-" for no value.
std::string Describe(const XMP::CNode* node);
std::string Written(const XMP::CPacket& packet);

// Reads packets over one URI pool and collects all that is reported.
class CXmpTest : public testing::Test {
 protected:
  XMP::SReadResult ReadPacket(std::string_view data, const XMP::SReadOptions& options = {.strict = true});
  // The tree of one description with these properties. It lives as long as the test.
  XMP::CMeta& Read(std::string_view properties);

  // What was reported since the last call.
  TCodes TakeCodes();
  std::vector<std::string> TakeMessages();

  CErrorCollector m_errors;
  ZEB::CObjectPtr<XML::CUriPool> m_uris = ZEB::MakeObject<XML::CUriPool>();
  XMP::CBuiltinSchemaPools m_sets{*m_uris};

 private:
  std::vector<ZEB::CObjectPtr<XMP::CPacket>> m_packets;
};

}  // namespace Support
