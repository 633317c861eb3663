// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "base/format.h"

namespace ZEB {

class CErrorHandler;

// The component under which the trace shows reports that reached nobody.
inline constexpr std::string_view kReportingComponent = "ZEB Reporting";

// Where errors go that do not end the work. Contexts form a chain: each adds what it knows about the place of the
// error and passes it on, up to a CErrorHandler.
class IErrorContext {
 public:
  virtual ~IErrorContext() = default;

  void ReportError(const IError& error) { OnReportError(*error.Clone()); }
  void ReportError(CContextError&& error) { OnReportError(error); }
  void ReportError(uint32_t code, TErrorProperties properties = {}) { ReportError(CError(code, properties)); }

  // Writes a line of the message list to the log; its text is a wide format.
  template <class... Args>
  void ReportMessage(uint32_t code, const Args&... args) {
    OnReport(code, {CFormatArg(args)...});
  }

  // The handler at the end of the chain, or null.
  virtual CErrorHandler* OnGetErrorHandler() = 0;
  // The error belongs to this one report: contexts may add to it, and clone it to keep it.
  virtual void OnReportError(CContextError& error) = 0;
  virtual void OnReport(uint32_t code, TFormatArgs args) = 0;
  virtual void OnAddContextInfo(CContextError& error) = 0;
};

// A link of the chain. It does not own its parent, and may have none.
class CBasicErrorContext : public IErrorContext {
 public:
  explicit CBasicErrorContext(IErrorContext* parent = nullptr) : m_parentContext(parent) {}

  IErrorContext* GetParentContext() const { return m_parentContext; }
  void SetParentContext(IErrorContext* parent) { m_parentContext = parent; }

  CErrorHandler* OnGetErrorHandler() override;
  void OnReportError(CContextError& error) override;
  void OnReport(uint32_t code, TFormatArgs args) override;
  void OnAddContextInfo(CContextError&) override {}

 private:
  IErrorContext* m_parentContext;
};

// The same operations for a context that may be null, in which case the report is traced and dropped.
void ReportError(IErrorContext* context, const IError& error);
void ReportError(IErrorContext* context, uint32_t code, TErrorProperties properties = {});
void ReportMessageV(IErrorContext* context, uint32_t code, TFormatArgs args);
CErrorHandler* GetErrorHandler(IErrorContext* context);

template <class... Args>
void ReportMessage(IErrorContext* context, uint32_t code, const Args&... args) {
  ReportMessageV(context, code, {CFormatArg(args)...});
}

// Whether a report of this code would pass the handler's threshold; saves building findings that nobody wants.
bool IsReported(IErrorContext* context, uint32_t code);

}  // namespace ZEB
