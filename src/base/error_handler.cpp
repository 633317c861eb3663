// SPDX-License-Identifier: Apache-2.0
#include "base/error_handler.h"

#include <algorithm>

namespace ZEB {

// Ends a chain of contexts. A report is first noted in the last code and the mask, then tested
// against the threshold; one that passes gathers the registered contexts' information and goes to
// the observer, or else to Log. The guards change the handler in their constructors and undo it in
// their destructors, so the handler must outlive them.
bool CErrorHandler::PassesThreshold(uint32_t code) const {
  if (IsSystemCode(code)) return m_threshold < TReportThreshold::Nothing;
  return (code & (kErrorBit | kWarningBit)) >= static_cast<uint32_t>(m_threshold);
}

void CErrorHandler::OnReportError(CContextError& error) {
  const uint32_t code = error.GetCode();
  m_lastCode = code;
  // A system code has neither severity bit, so it enters the mask as a plain error.
  m_accumulatedMask |= IsSystemCode(code) ? kErrorBit : code;
  if (!PassesThreshold(code)) return;

  OnAddContextInfo(error);
  if (m_observer) {
    m_observer->OnError(error);
  } else {
    Log(error);
  }
}

// By index, since a context may register others for a while as it gathers its information.
void CErrorHandler::OnAddContextInfo(CContextError& error) {
  // Newest first: for a name given twice, the value of the context registered last stays.
  for (size_t i = m_dynamicContexts.size(); i-- > 0;) {
    // Calling itself here would never end.
    if (m_dynamicContexts[i] != this) m_dynamicContexts[i]->OnAddContextInfo(error);
  }
}

CErrorSuppressor::CErrorSuppressor(IErrorContext* context)
    : m_handler(GetErrorHandler(context)), m_previous(m_handler ? m_handler->SetObserver(this) : nullptr) {}

CErrorSuppressor::~CErrorSuppressor() {
  if (m_handler) m_handler->SetObserver(m_previous);
}

CDynamicContextGuard::CDynamicContextGuard(IErrorContext* context)
    : m_handler(GetErrorHandler(context)), m_context(context) {
  if (m_handler) m_handler->m_dynamicContexts.push_back(m_context);
}

// A context may be registered more than once; this guard's entry is the last.
CDynamicContextGuard::~CDynamicContextGuard() {
  if (!m_handler) return;
  std::vector<IErrorContext*>& contexts = m_handler->m_dynamicContexts;
  // base() points one past the element found, hence the - 1.
  contexts.erase(std::find(contexts.rbegin(), contexts.rend(), m_context).base() - 1);
}

ScopedCounter::ScopedCounter(CErrorHandler* handler) : m_handler(handler) {
  if (m_handler) ++m_handler->m_nestingLevel;
}

ScopedCounter::~ScopedCounter() {
  if (m_handler) --m_handler->m_nestingLevel;
}

}  // namespace ZEB
