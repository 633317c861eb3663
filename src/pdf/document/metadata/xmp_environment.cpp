// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/metadata/xmp_environment.h"

#include "base/error_codes.h"
#include "xmp/schema/extension_parser.h"

namespace PDF {

namespace {

// Decides whether the XMP of a document counts as clean, and hands out packets and schema pools
// that share one URI pool and one error context. A finding passes through OnReportError, which may
// exchange its code for another before it is counted and passed on. The PDF/A part selects the
// predefined schemas, and ReadSchemas parses the extension schemas of a tree onto them. The
// verdict accumulates until SetClean, so a caller that wants it for one validation resets it
// first, as Conforms does.
ZEB::CError Recoded(const ZEB::CContextError& error, uint32_t code) {
  ZEB::CError recoded(code);
  for (const ZEB::CErrorProperty& property : error.GetProperties()) recoded.AddProperty(property);
  return recoded;
}

// ISO 19005-1, 6.7.5 and ISO 19005-2, 6.6.2 forbid the bytes and encoding attributes of a packet header and ask
// nothing of its begin value, which only hints at the encoding of a packet found by scanning bytes. Many producers
// encode its byte order mark twice.
bool IsBeginContent(const ZEB::CContextError& error) {
  if (error.GetCode() != XMP_W_PACKET_ATTRCONT) return false;
  const ZEB::CErrorProperty* packet = error.FindProperty("packet");
  const ZEB::CErrorProperty* attribute = error.FindProperty("attr");
  return packet && packet->GetText() == u"header" && attribute && attribute->GetText() == u"begin";
}

}  // namespace

void CXMPErrorContext::OnReportError(ZEB::CContextError& error) {
  if (m_strict && error.GetCode() == XMP_I_PACKET_ATTR) {
    ZEB::CError warning = Recoded(error, XMP_W_PACKET_ATTR);
    // The exchanged error runs through this method again to be counted by its new severity. Its
    // new code matches neither test, which ends the recursion.
    return OnReportError(warning);
  }
  if (IsBeginContent(error)) {
    ZEB::CError information = Recoded(error, XMP_I_PACKET_ATTRCONT);
    return OnReportError(information);
  }
  if (error.GetSeverity() != ZEB::TSeverity::Information) m_clean = false;
  CBasicErrorContext::OnReportError(error);
}

// The schema pools take *m_uris, so m_uris has to stay declared before them in the class.
CXMPEnvironment::CXMPEnvironment(XML::CUriPool* uris, ZEB::IErrorContext* parent)
    : m_uris(uris ? uris : ZEB::MakeObject<XML::CUriPool>()), m_errorContext(parent), m_schemaPools(*m_uris) {}

const XMP::CSchemaDescriptionPool& CXMPEnvironment::GetPredefinedSchemas(const CCompliance& compliance) {
  switch (compliance.part) {
    case 1:
      return *m_schemaPools.Get(XMP::TSchemaSet::ePdfa1);
    case 2:
      return *m_schemaPools.Get(XMP::TSchemaSet::ePdfa2);
    case 3:
      return *m_schemaPools.Get(XMP::TSchemaSet::ePdfa3);
    default:
      // Any other part, 4 for example, gets the XMP schemas without a PDF/A set.
      return *m_schemaPools.Get(XMP::TSchemaSet::eXmp2005);
  }
}

ZEB::CObjectPtr<XMP::CSchemaDescriptionPool> CXMPEnvironment::ReadSchemas(XMP::CMeta& meta,
                                                                          const CCompliance& compliance) {
  return XMP::CSchemaParser::ParseOnto(GetPredefinedSchemas(compliance), GetParentSchemaRule(compliance), meta);
}

ZEB::CObjectPtr<XMP::CPacket> CXMPEnvironment::CreatePacket() {
  return ZEB::MakeObject<XMP::CPacket>(m_uris.Get(), &m_errorContext);
}

ZEB::CObjectPtr<XMP::CPacket> CXMPEnvironment::ReadPacket(const ZEB::CStreamPtr& stream,
                                                          const XMP::SReadOptions& options) {
  return XMP::CPacket::Read(stream, options, m_uris.Get(), &m_errorContext).packet;
}

}  // namespace PDF
