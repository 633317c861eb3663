// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// The marked content that the elements of a structure tree claim by their page or stream alone, as a page or form
// without StructParents needs (ISO 32000-1, 14.7.4.2), by the rule of CStructureIndex::ReadClaims. Such content has no
// ParentTree entry that would name the element of an identifier, and these claims are all that tie it to the tree.
class CClaimedMarkedContent {
 public:
  explicit CClaimedMarkedContent(const CObjectPtr& root);

  // Whether an element claims `identifier` in the page or stream of that object number.
  bool Claims(int content, int32_t identifier) const { return m_claims.contains({content, identifier}); }

 private:
  std::set<std::pair<int, int32_t>> m_claims;
};

}  // namespace PDF
