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
    if (m_path.Contains(kid)) {
      m_waysBack[node].insert(kid);
    } else {
      Walk(kid);
    }
  }
}

bool CKidsLoops::IsWayBack(const CObjectPtr& node, const CObjectPtr& kid) const {
  const auto waysBack = m_waysBack.find(node);
  return waysBack != m_waysBack.end() && waysBack->second.contains(kid);
}

void ReportKidsLoop(CConverter& converter) {
  converter.ReportError({TEventKind::Corrupt}, PDF_E_VALPROHIB, {{"key", "Kids"}, {"val", "<cyclic reference>"}});
}

}  // namespace PDF
