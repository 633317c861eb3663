// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/metadata/xmp_environment.h"

#include "base/error_codes.h"
#include "xmp/schema/extension_parser.h"

namespace PDF {

void CXMPErrorContext::OnReportError(ZEB::CContextError& error) {
  if (m_strict && error.GetCode() == XMP_I_PACKET_ATTR) {
    ZEB::CError warning(XMP_W_PACKET_ATTR);
    for (const ZEB::CErrorProperty& property : error.GetProperties()) warning.AddProperty(property);
    return OnReportError(warning);
  }
  if (error.GetSeverity() != ZEB::TSeverity::Information) m_clean = false;
  CBasicErrorContext::OnReportError(error);
}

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
