// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unordered_set>

#include "pdf/objects/copier.h"

namespace PDF {

// Copies an outline. The links between the items and their counts are rebuilt from the First and Next entries, and a
// chain of siblings ends where it leads back into the tree.
class CTreeCopier final : public CObjectCopier {
 public:
  CTreeCopier(CFile* source, CFile* destination) : CObjectCopier(source, destination) {}

  // Returns the copy of the outline dictionary.
  CObjectPtr CopyRoot(const CObjectPtr& root);

 private:
  struct CLevel;

  CObjectPtr CreateItem(const CObjectPtr& source);
  CLevel OpenItem(const CObjectPtr& source, const CObjectPtr& target);
  void AppendChild(CLevel& parent, const CObjectPtr& child);
  void CloseItem(CLevel& item);
  static void SortEntries(const CLevel& item);
  void Release(const CObjectPtr& target);

  std::unordered_set<CObjectPtr> m_visited;
};

}  // namespace PDF
