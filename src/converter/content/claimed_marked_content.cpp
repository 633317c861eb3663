// SPDX-License-Identifier: Apache-2.0
#include "converter/content/claimed_marked_content.h"

#include <vector>

#include "base/walk_guards.h"
#include "validator/structure_index.h"

namespace PDF {

// The walk keeps its own list of what is left to see, so that a deep tree does not exhaust the stack; an element met
// again, by a cycle or from a second parent, is seen once. What an element claims is read as the analysis reads it.
CClaimedMarkedContent::CClaimedMarkedContent(const CObjectPtr& root) {
  std::vector<CObjectPtr> pending{root};
  ZEB::CVisitedSet<int> visited;
  while (!pending.empty()) {
    const CObjectPtr node = std::move(pending.back());
    pending.pop_back();
    if (node.IsIndirect() && !visited.Visit(node.GetObjNumber())) continue;
    for (const auto& [page, identifier, stream, owner] : CStructureIndex::ReadClaims(node)) {
      m_claims.emplace(stream ? stream : page, identifier);
    }
    const CObjectPtr kids = node["K"];
    const int count = kids.IsArray() ? kids.GetSize() : kids ? 1 : 0;
    for (int i = 0; i < count; ++i) {
      const CObjectPtr kid = kids.IsArray() ? kids[i] : kids;
      if (kid.IsDictionary() && (!kid["Type"] || kid["Type"].EqualsName("StructElem"))) pending.push_back(kid);
    }
  }
}

}  // namespace PDF
