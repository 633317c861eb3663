// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "pdf/objects/object_ptr.h"

namespace PDF {

struct CNameTreeEntry {
  CTextString name;
  CObjectPtr value;
};

// All entries of a name tree in their order. A node that is met again is skipped.
std::vector<CNameTreeEntry> GetNameTreeEntries(const CObjectPtr& root);

// The nodes of a name tree that hold its entries, in their order: those with a Names array, which a reader takes for
// leaves whatever else they hold. A node or an array that is met again is skipped.
std::vector<CObjectPtr> GetNameTreeLeaves(const CObjectPtr& root);

}  // namespace PDF
