// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/content_nesting.h"

namespace PDF {

// Admits content while depth and budget allow. Visit runs last, so those two refusals leave
// nothing open.
bool CContentNesting::Enter(const CObjectPtr& content) {
  const bool isNested = m_open.GetCount() > 0;
  if (m_open.GetCount() >= kMaxDepth || (isNested && m_budget == 0) || !m_open.Visit(content)) return false;
  if (isNested) --m_budget;
  return true;
}

}  // namespace PDF
