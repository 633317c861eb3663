// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "base/walk_guards.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;

// The Kids entries of a tree of the input that lead back to the node itself or to one above it. A tree is walked down
// through Kids as a reader walks it, and a node met again on its own path is a way back: the node stays where it was
// met first. Each node is walked once, from the first place that asks for it.
class CKidsLoops {
 public:
  // Whether the walks keep, for each node that a walked node lists, the one that listed it first.
  enum class TListers : bool { Forgotten, Kept };

  CKidsLoops() = default;
  explicit CKidsLoops(TListers listers) : m_keepsListers(listers == TListers::Kept) {}

  void Walk(const CObjectPtr& node);
  bool HasWalked(const CObjectPtr& node) const { return m_walked.Contains(node); }
  // The node must have been walked.
  bool IsWayBack(const CObjectPtr& node, const CObjectPtr& kid) const;
  // The node walked first that lists this one among its Kids, other than as a way back, where that is not the node's
  // Parent; empty if none does, or if the listers are forgotten.
  CObjectPtr FindLister(const CObjectPtr& node) const;

 private:
  bool m_keepsListers = false;
  ZEB::CVisitedSet<CObjectPtr> m_walked;
  ZEB::CVisitedSet<CObjectPtr> m_path;
  std::unordered_map<CObjectPtr, std::unordered_set<CObjectPtr>> m_waysBack;
  std::unordered_map<CObjectPtr, CObjectPtr> m_listers;
};

// Says that a Kids entry of the input leads back up its tree, and is left out.
void ReportKidsLoop(CConverter& converter);

}  // namespace PDF
