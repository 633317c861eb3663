// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/parser/form_findings.h"

#include <tuple>

namespace PDF {

bool CFormFindings::CConditions::operator<(const CConditions& other) const {
  const auto tie = [](const CConditions& c) {
    return std::tie(c.formNumber, c.inheritedResources, c.strokeComponents, c.fillComponents, c.canShowText,
                    c.showsAllOptionalContent);
  };
  return tie(*this) < tie(other);
}

void CFormFindings::CRecorder::OnAddContextInfo(ZEB::CContextError& error) {
  // Forms that draw each other twice would double the list at every level.
  constexpr size_t kMaxErrors = 64;
  if (m_outcome.errors.size() < kMaxErrors) m_outcome.errors.push_back(error.Clone());
}

}  // namespace PDF
