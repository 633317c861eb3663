// SPDX-License-Identifier: Apache-2.0
#include "base/error_context.h"

#include "base/error_handler.h"
#include "base/trace.h"

namespace ZEB {
namespace {

// Passes reports up a chain of contexts to the handler at its end. A link first adds what it
// knows, then hands the same error object to its parent; where the chain or the given context is
// null, the report is traced and goes no further.
void TraceUnreported(uint32_t code) { TraceInfo(kReportingComponent, "Error 0x%08X not reported.", code); }

}  // namespace

CErrorHandler* CBasicErrorContext::OnGetErrorHandler() { return GetErrorHandler(m_parentContext); }

void CBasicErrorContext::OnReportError(CContextError& error) {
  // Before the parent's turn, since the first value given for a name stays: the context nearest
  // the error wins.
  OnAddContextInfo(error);
  if (!m_parentContext) return TraceUnreported(error.GetCode());
  m_parentContext->OnReportError(error);
}

void CBasicErrorContext::OnReport(uint32_t code, TFormatArgs args) { ReportMessageV(m_parentContext, code, args); }

void ReportError(IErrorContext* context, const IError& error) {
  if (!context) return TraceUnreported(error.GetCode());
  // The context clones the error, so what the chain adds does not reach the caller's object.
  context->ReportError(error);
}

void ReportError(IErrorContext* context, uint32_t code, TErrorProperties properties) {
  if (!context) return TraceUnreported(code);
  context->ReportError(code, properties);
}

void ReportMessageV(IErrorContext* context, uint32_t code, TFormatArgs args) {
  if (!context) return TraceInfo(kReportingComponent, "Message %d not reported.", code);
  context->OnReport(code, args);
}

CErrorHandler* GetErrorHandler(IErrorContext* context) {
  if (context) return context->OnGetErrorHandler();
  TraceInfo(kReportingComponent, "No error context.");
  return nullptr;
}

bool IsReported(IErrorContext* context, uint32_t code) {
  const CErrorHandler* handler = GetErrorHandler(context);
  return handler && handler->PassesThreshold(code);
}

}  // namespace ZEB
