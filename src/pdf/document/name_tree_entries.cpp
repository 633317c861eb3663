// SPDX-License-Identifier: Apache-2.0
#include "pdf/document/name_tree_entries.h"

#include "base/walk_guards.h"

namespace PDF {

// Flattens a name tree into name and value pairs, taken from the leaves that a walk with its own
// stack collects, so that a deep tree costs no call depth.
std::vector<CNameTreeEntry> GetNameTreeEntries(const CObjectPtr& root) {
  std::vector<CNameTreeEntry> entries;
  for (const CObjectPtr& leaf : GetNameTreeLeaves(root)) {
    const CObjectPtr names = leaf["Names"];
    // Of five elements the index takes 1 and 3, so a last name without a value is left out.
    for (int index = 1; index < names.GetSize(); index += 2) {
      if (const CObjectPtr value = names[index]) entries.push_back({names[index - 1].GetStringValue(), value});
    }
  }
  return entries;
}

std::vector<CObjectPtr> GetNameTreeLeaves(const CObjectPtr& root) {
  std::vector<CObjectPtr> leaves;
  ZEB::CVisitedSet<CObjectPtr> visited;
  std::vector<CObjectPtr> waiting = {root};
  while (!waiting.empty()) {
    const CObjectPtr node = std::move(waiting.back());
    waiting.pop_back();
    if (!node.IsDictionary() || !visited.Visit(node)) continue;
    const CObjectPtr names = node["Names"];
    const CObjectPtr list = names ? names : node["Kids"];
    if (!list.IsArray() || !visited.Visit(list)) continue;
    if (names) {
      leaves.push_back(node);
    } else {
      // Pushed last to first because the stack returns its newest element first, which keeps the
      // kids in order.
      for (int index = list.GetSize() - 1; index >= 0; --index) waiting.push_back(list[index]);
    }
  }
  return leaves;
}

}  // namespace PDF
