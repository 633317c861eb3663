// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/error_context.h"
#include "pdf/content/content_nesting.h"

namespace PDF {

// What parsing the forms of one document has shown. A parser without callbacks of its own learns nothing from a form
// but its faults and whether it paints, so a form that is drawn again under the same conditions need not be parsed.
class CFormFindings {
 public:
  // All that such a parse depends on.
  struct CConditions {
    int formNumber;
    CObjectPtr inheritedResources;
    int strokeComponents;
    int fillComponents;
    bool canShowText;
    bool showsAllOptionalContent;

    bool operator<(const CConditions& other) const;
  };

  struct COutcome {
    bool painted = false;
    bool empty = false;
    std::vector<std::unique_ptr<ZEB::CContextError>> errors;
  };

  // Passes errors on, and keeps the first of them in an outcome.
  class CRecorder final : public ZEB::CBasicErrorContext {
   public:
    CRecorder(ZEB::IErrorContext* parent, COutcome& outcome) : CBasicErrorContext(parent), m_outcome(outcome) {}
    void OnAddContextInfo(ZEB::CContextError& error) override;

   private:
    COutcome& m_outcome;
  };

  std::map<CConditions, COutcome> outcomes;
  CContentNesting nesting;
};

}  // namespace PDF
