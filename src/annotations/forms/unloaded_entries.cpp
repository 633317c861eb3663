// SPDX-License-Identifier: Apache-2.0
#include "annotations/forms/unloaded_entries.h"

namespace PDF {

void CUnloadedEntries::Add(const CObjectPtr& entry, size_t loadedBefore) {
  if (!entry.IsNull()) m_entries.push_back({entry, loadedBefore});
}

void CUnloadedEntries::OnLoadedRemoved(size_t index) {
  for (auto entry = m_entries.rbegin(); entry != m_entries.rend() && entry->loadedBefore > index; ++entry) {
    --entry->loadedBefore;
  }
}

CObjectPtr CUnloadedEntries::MergeWith(std::span<const CObjectPtr> loaded) const {
  const CObjectPtr array = MakeArray();
  auto entry = m_entries.begin();
  for (size_t index = 0; index <= loaded.size(); ++index) {
    for (; entry != m_entries.end() && entry->loadedBefore == index; ++entry) array.Add(entry->object);
    if (index < loaded.size() && loaded[index]) array.Add(loaded[index]);
  }
  return array;
}

}  // namespace PDF
