// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/semantic_object.h"

namespace PDF {

// A wrapper that its document can find again by object number: a page or an annotation. The document's cache does not
// own it, so it leaves the cache when it is destroyed, and is told when the document closes first.
class CDocumentObject : public CSemanticObject {
 public:
  // Forgets the document and everything else that goes with it.
  virtual void DetachFromDocument() = 0;
};

}  // namespace PDF
