// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unordered_map>
#include <variant>

#include "base/map.h"
#include "base/walk_guards.h"
#include "pdf/objects/object_ptr.h"
#include "validator/error_observer.h"
#include "validator/structure_index.h"

namespace PDF {

// The nodes of a tree that a walk has descended into. Nodes may share children, which would double the work at every
// level.
class CDescendedNodes {
 public:
  // A direct node is known by its list of children. 0 if that is direct too, and so belongs to this node alone.
  static int GetKey(const CObjectPtr& node, const CObjectPtr& children) {
    return (node.IsIndirect() ? node : children).GetObjNumber();
  }

  // True the first time.
  bool Descend(const CObjectPtr& node, const CObjectPtr& children) {
    const int key = GetKey(node, children);
    return key == 0 || m_keys.Visit(key);
  }

 private:
  ZEB::CVisitedSet<int> m_keys;
};

// What the document rules remember during one run.
struct CWalkMemory {
  struct CCheckedMetadata {
    int pageNumber = 0;
    TFindingTally findings;
  };

  CDescendedNodes structElements;
  CDescendedNodes treeNodes;
  CDescendedNodes formFields;
  CDescendedNodes outlineItems;
  CDescendedNodes embeddedFileNodes;
  CDescendedNodes contentArrays;
  // By the key of the node.
  std::unordered_map<int, int> pageCounts;
  // By object number.
  std::unordered_map<int, CCheckedMetadata> metadata;
  // In the order in which they were met.
  ZEB::CBasicMap<CObjectPtr, std::monostate> fileSpecifications;
  CStructureIndex structureIndex;
};

}  // namespace PDF
