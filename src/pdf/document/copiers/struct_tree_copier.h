// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/copier.h"

namespace PDF {

// Copies a structure tree, the children of each element first, into object streams of its own. Each source object is
// unloaded once it is copied.
class CStructTreeCopier final : public CObjectCopier {
 public:
  CStructTreeCopier(CFile* source, CFile* destination);

  CObjectPtr CopyRoot(const CObjectPtr& root);

  CObjectPtr OnDictionary(const CObjectPtr& dictionary) override;
  CObjectPtr OnIndirect(const CObjectPtr& object) override;

 private:
  // Whether the current value is the root, or was reached from it through K entries alone.
  bool m_inTree = false;
};

}  // namespace PDF
