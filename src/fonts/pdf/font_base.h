// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>

#include "pdf/objects/semantic_object.h"

namespace PDF {

class CDocument;
class CFontStore;

// A font, descriptor or font file. It is itself the pointer to its PDF object (`font["Subtype"]`), and belongs to the
// font store of its document.
class CFontBase : public CTypedObject {
 public:
  CFontBase(const CFontBase&) = delete;
  CFontBase& operator=(const CFontBase&) = delete;

  CFontStore& GetStore() const { return m_store; }
  CDocument* GetDocument() const;

 protected:
  CFontBase(CFontStore& store, CObjectPtr object) : CTypedObject(std::move(object)), m_store(store) {}

 private:
  CFontStore& m_store;
};

}  // namespace PDF
