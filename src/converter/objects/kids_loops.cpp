// SPDX-License-Identifier: Apache-2.0
#include "converter/objects/kids_loops.h"

#include "base/error_codes.h"
#include "converter/converter.h"

namespace PDF {

void CKidsLoops::Walk(const CObjectPtr& node) {
  if (!node.IsDictionary() || !m_walked.Visit(node)) return;
  const ZEB::CCycleGuard onPath(m_path, node);
  if (!onPath) return;
  for (const CObjectPtr& kid : node["Kids"].Elements()) {
    // Tested before the descent, as Walk returns silently for a node already visited and the loop
    // would go unrecorded. If A lists B and B lists A, walking A stores A under B.
    if (m_path.Contains(kid)) {
      m_waysBack[node].insert(kid);
      continue;
    }
    // Must precede Walk, which may reach the kid's own descendants first; try_emplace never
    // replaces an earlier lister.
    if (m_keepsListers && kid["Parent"] != node) m_listers.try_emplace(kid, node);
    Walk(kid);
  }
}

CObjectPtr CKidsLoops::FindLister(const CObjectPtr& node) const {
  const auto lister = m_listers.find(node);
  return lister != m_listers.end() ? lister->second : CObjectPtr();
}

// An unwalked node also gives false, just like one without loops.
bool CKidsLoops::IsWayBack(const CObjectPtr& node, const CObjectPtr& kid) const {
  const auto waysBack = m_waysBack.find(node);
  return waysBack != m_waysBack.end() && waysBack->second.contains(kid);
}

void ReportKidsLoop(CConverter& converter) {
  converter.ReportError({TEventKind::Corrupt}, PDF_E_VALPROHIB, {{"key", "Kids"}, {"val", "<cyclic reference>"}});
}

}  // namespace PDF
