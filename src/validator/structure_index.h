// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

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

  using TMarkedContentKey = std::tuple<int, int, int, int>;  // Page, MCID, stream, owner.

  // The marked content that an element claims for content without a ParentTree entry, where nothing else ties the
  // content to it: only a claim under a page holds, and a reference without Stm claims the content of the page alone
  // (ISO 32000-1, 14.7.4.2), not that of its forms, so that its stream is 0. The conversion reads the claims by the
  // same rule to choose the identifiers of such content that it keeps.
  static std::vector<TMarkedContentKey> ReadClaims(const CObjectPtr& element);
  // Remembers the marked content that an element of the checked tree claims so.
  void NoteClaims(const CObjectPtr& element);
  // The first element noted that lists the marked content, or empty. Content without StructParents has no ParentTree
  // entry to lead to its element, which readers then find through the page or stream alone.
  CObjectPtr FindClaimingElement(const CStructureContext& content, int mcid) const;

 private:
  // All objects are given by their numbers.
  struct CContentItems {
    std::set<TMarkedContentKey> markedContent;
    std::set<std::pair<int, int>> objects;  // Page, object.
  };

  static CContentItems ReadItems(const CObjectPtr& element);
  // Valid until the next call.
  const CContentItems& GetItems(const CObjectPtr& element);

  // Of the elements with many children, by object number.
  std::unordered_map<int, CContentItems> m_large;
  CContentItems m_latest;
  std::map<TMarkedContentKey, CObjectPtr> m_claims;
};

}  // namespace PDF
