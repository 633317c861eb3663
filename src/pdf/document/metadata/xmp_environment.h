// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/error_context.h"
#include "pdf/objects/compliance.h"
#include "xmp/packet.h"
#include "xmp/schema/builtin.h"

namespace PDF {

// Where the XMP of a document reports. It notes whether anything worse than information came by, and weighs the
// packet reader's findings by what PDF/A asks of a packet.
class CXMPErrorContext final : public ZEB::CBasicErrorContext {
 public:
  explicit CXMPErrorContext(ZEB::IErrorContext* parent) : CBasicErrorContext(parent) {}

  void OnReportError(ZEB::CContextError& error) override;

  // For PDF/A, which forbids the packet attributes that XMP only deprecates.
  void SetStrict(bool strict) { m_strict = strict; }
  bool IsClean() const { return m_clean; }
  void SetClean(bool clean = true) { m_clean = clean; }

 private:
  bool m_strict = false;
  bool m_clean = true;
};

// What all XMP trees of a document share: namespaces, built-in schemas and error context.
class CXMPEnvironment final : public ZEB::CObject {
 public:
  // Without a pool it makes its own.
  CXMPEnvironment(XML::CUriPool* uris, ZEB::IErrorContext* parent);

  bool IsValid() const override { return true; }

  XML::CUriPool& GetUriPool() const { return *m_uris; }
  CXMPErrorContext& GetErrorContext() { return m_errorContext; }
  const XMP::CSchemaDescriptionPool* GetBuiltinSchemaPool(XMP::TSchemaSet set) { return m_schemaPools.Get(set); }
  // The schemas that a document of this PDF/A part may use without describing them.
  const XMP::CSchemaDescriptionPool& GetPredefinedSchemas(const CCompliance& compliance);
  // A new pool of those and of the extension schemas that the tree declares.
  ZEB::CObjectPtr<XMP::CSchemaDescriptionPool> ReadSchemas(XMP::CMeta& meta, const CCompliance& compliance);
  // Only PDF/A-1 keeps extension schemas from describing a predefined property anew.
  static XMP::TParentSchemas GetParentSchemaRule(const CCompliance& compliance) {
    return compliance.part == 1 ? XMP::TParentSchemas::eSealed : XMP::TParentSchemas::eUnsealed;
  }

  ZEB::CObjectPtr<XMP::CPacket> CreatePacket();
  // Empty if the data is not XML. Test the packet with IsValid.
  ZEB::CObjectPtr<XMP::CPacket> ReadPacket(const ZEB::CStreamPtr& stream, const XMP::SReadOptions& options = {});

 private:
  ZEB::CObjectPtr<XML::CUriPool> m_uris;
  CXMPErrorContext m_errorContext;
  XMP::CBuiltinSchemaPools m_schemaPools;
};

}  // namespace PDF
