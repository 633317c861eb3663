// SPDX-License-Identifier: Apache-2.0
#pragma once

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

// The built-in sets of schema descriptions, as a URI pool sees them. The sets are made once per process, each on first
// use, and never change; all threads share them. Their namespaces are one set of URI objects, which the constructor
// puts into the pool, so that a tree over the pool names a built-in namespace by the very object that the sets use. The
// pool must not know any of those namespaces yet.
class CBuiltinSchemaPools {
 public:
  explicit CBuiltinSchemaPools(XML::CUriPool& uris);

  // Null for a value that names no set.
  const CSchemaDescriptionPool* Get(TSchemaSet set) const;
};

}  // namespace XMP
