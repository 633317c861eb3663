// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>

#include "xmp/schema/pool.h"

namespace XMP {

enum class TSchemaSet {
  eXmp2004,  // The predefined schemas of XMP.
  eXmp2005,
  ePdfa1,  // Identification and extension schema container, on top of eXmp2004.
  ePdfa2,  // The same on top of eXmp2005.
  ePdfa3,
  eZugferdRc,
  eZugferd1,
  eZugferd2,
  eFacturX,
  eOcr,
  ePdfua,
  eProducerControl,
};

// The built-in sets of schema descriptions over one URI pool. Each is built on first use and kept.
class CBuiltinSchemaPools {
 public:
  explicit CBuiltinSchemaPools(XML::CUriPool& uris) : m_uris(&uris) {}

  // Null for a value that names no set.
  const CSchemaDescriptionPool* Get(TSchemaSet set);

 private:
  static constexpr size_t kSetCount = static_cast<size_t>(TSchemaSet::eProducerControl) + 1;

  ZEB::CObjectPtr<XML::CUriPool> m_uris;
  std::array<ZEB::CObjectPtr<const CSchemaDescriptionPool>, kSetCount> m_pools;
};

}  // namespace XMP
