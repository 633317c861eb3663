// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/walk_guards.h"
#include "pdf/objects/object_ptr.h"

namespace PDF {

// Guards a walk that recurses through virtual hooks and so has no outermost function of its own: it bounds the depth,
// and remembers the visited objects until the outermost level is left.
//
//   const CStructureWalk::CLevel level(m_actionWalk);
//   if (!level || !m_actionWalk.Visit(action)) return true;
class CStructureWalk {
 public:
  class [[nodiscard]] CLevel {
   public:
    explicit CLevel(CStructureWalk& walk) : m_walk(walk), m_depth(walk.m_depth, ZEB::kMaxWalkDepth) {}
    ~CLevel() {
      if (m_walk.m_depth == 1 && m_walk.m_visited.GetCount() != 0) m_walk.m_visited = {};
    }

    explicit operator bool() const { return static_cast<bool>(m_depth); }

   private:
    CStructureWalk& m_walk;
    ZEB::CDepthGuard m_depth;
  };

  // True the first time. Only references can lead to an object twice.
  bool Visit(const CObjectPtr& object) { return !object.IsIndirect() || m_visited.Visit(object); }

 private:
  int m_depth = 0;
  ZEB::CVisitedSet<CObjectPtr> m_visited;
};

}  // namespace PDF
