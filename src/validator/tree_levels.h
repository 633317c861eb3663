// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "base/walk_guards.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

// The levels of a walk down a tree whose nodes list their kids, kept here rather than on the stack of calls so that a
// tree of any depth is walked whole. The nodes of the levels are the path, on which a node that is its own ancestor
// is found.
//
//   CTreeLevels levels;
//   levels.Enter(root, kids);
//   while (!levels.IsEmpty()) {
//     if (const std::optional<CObjectPtr> kid = levels.TakeNextKid()) ...; else levels.Leave();
//   }
class CTreeLevels {
 public:
  bool IsEmpty() const { return m_levels.empty(); }
  bool IsOnPath(const CObjectPtr& node) const { return m_path.Contains(node); }
  // The node of the innermost level.
  const CObjectPtr& GetNode() const { return m_levels.back().node; }

  void Enter(const CObjectPtr& node, std::vector<CObjectPtr> kids) {
    m_path.Visit(node);
    m_levels.push_back({node, std::move(kids)});
  }
  // The next kid of the innermost level; none once all of them were taken.
  std::optional<CObjectPtr> TakeNextKid() {
    CLevel& level = m_levels.back();
    if (level.next == level.kids.size()) return std::nullopt;
    return level.kids[level.next++];
  }
  void Leave() {
    m_path.Forget(m_levels.back().node);
    m_levels.pop_back();
  }

 private:
  struct CLevel {
    CObjectPtr node;
    std::vector<CObjectPtr> kids;
    size_t next = 0;
  };

  std::vector<CLevel> m_levels;
  ZEB::CVisitedSet<CObjectPtr> m_path;
};

}  // namespace PDF
