// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// The elements of a Fields or Kids array that the tree has no object for, such as signature fields. Saving puts them
// back between the others.
class CUnloadedEntries {
 public:
  void Add(const CObjectPtr& entry, size_t loadedBefore);
  void OnLoadedRemoved(size_t index);

  // A new array of both. Empty elements of `loaded` are left out.
  CObjectPtr MergeWith(std::span<const CObjectPtr> loaded) const;

 private:
  struct CEntry {
    CObjectPtr object;
    size_t loadedBefore;
  };

  std::vector<CEntry> m_entries;
};

}  // namespace PDF
