// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// How the MCIDs of one content stream are tied to the structure tree.
struct CStructureContext {
  // The ParentTree entry of the content: its elements by MCID.
  CObjectPtr elements;
  CObjectPtr page;
  // What a marked-content reference names as Stm and StmOwn; empty for the content of a page.
  CObjectPtr stream;
  CObjectPtr owner;
};

// Tells whether a structure element lists a piece of content among its children (ISO 32000-1, 14.7.4).
class CStructureIndex {
 public:
  bool HasMarkedContentReference(const CObjectPtr& element, const CStructureContext& content, int mcid);
  // To either of the two objects.
  bool HasObjectReference(const CObjectPtr& element, const CObjectPtr& page, const CObjectPtr& object,
                          const CObjectPtr& secondObject);

 private:
  // All objects are given by their numbers.
  struct CContentItems {
    std::set<std::tuple<int, int, int, int>> markedContent;  // Page, MCID, stream, owner.
    std::set<std::pair<int, int>> objects;                   // Page, object.
  };

  static CContentItems ReadItems(const CObjectPtr& element);
  // Valid until the next call.
  const CContentItems& GetItems(const CObjectPtr& element);

  // Of the elements with many children, by object number.
  std::unordered_map<int, CContentItems> m_large;
  CContentItems m_latest;
};

}  // namespace PDF
