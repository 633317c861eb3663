// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/error_context.h"

namespace ZEB {

// The least severity that a handler passes on. The values compare with a code's two severity bits.
enum class TReportThreshold : uint32_t {
  Everything = 0,
  Warnings = kWarningBit,
  Errors = kErrorBit,
  Nothing = 0xF0000000,
};

// Receives, in place of the log, the errors that pass a handler's threshold.
class IErrorObserver {
 public:
  virtual ~IErrorObserver() = default;
  virtual void OnError(const CContextError& error) = 0;
};

// The end of a chain of contexts. It notes every code, and gives the errors that pass its threshold to its observer or
// else to Log. This class has no log; streams/stream_error_handler.h has the handlers that do.
class CErrorHandler : public IErrorContext {
 public:
  CErrorHandler() = default;
  CErrorHandler(const CErrorHandler&) = delete;
  CErrorHandler& operator=(const CErrorHandler&) = delete;

  uint32_t GetLastCode() const { return m_lastCode; }
  void SetLastCode(uint32_t code) { m_lastCode = code; }

  // All codes reported, ORed; kErrorBit and kWarningBit tell what there was among them.
  uint32_t GetAccumulatedMask() const { return m_accumulatedMask; }
  void SetAccumulatedMask(uint32_t mask) { m_accumulatedMask = mask; }
  void ClearCodes() { m_lastCode = m_accumulatedMask = 0; }

  TReportThreshold GetThreshold() const { return m_threshold; }
  void SetThreshold(TReportThreshold threshold) { m_threshold = threshold; }
  bool PassesThreshold(uint32_t code) const;

  IErrorObserver* GetObserver() const { return m_observer; }
  // Returns the observer that is replaced, for the caller to put back.
  IErrorObserver* SetObserver(IErrorObserver* observer) { return std::exchange(m_observer, observer); }

  int GetNestingLevel() const { return m_nestingLevel; }

  CErrorHandler* OnGetErrorHandler() override { return this; }
  void OnReportError(CContextError& error) override;
  void OnReport(uint32_t, TFormatArgs) override {}
  void OnAddContextInfo(CContextError& error) override;

 protected:
  virtual void Log(const CContextError&) {}

 private:
  friend class CDynamicContextGuard;
  friend class ScopedCounter;

  uint32_t m_lastCode = 0;
  uint32_t m_accumulatedMask = 0;
  TReportThreshold m_threshold = TReportThreshold::Errors;
  IErrorObserver* m_observer = nullptr;
  std::vector<IErrorContext*> m_dynamicContexts;
  int m_nestingLevel = 0;
};

// While it lives, the context's handler still notes codes but neither logs nor keeps errors.
class CErrorSuppressor : public IErrorObserver {
 public:
  explicit CErrorSuppressor(IErrorContext* context);
  ~CErrorSuppressor() override;
  CErrorSuppressor(const CErrorSuppressor&) = delete;
  CErrorSuppressor& operator=(const CErrorSuppressor&) = delete;

  void OnError(const CContextError&) override {}

 private:
  CErrorHandler* m_handler;
  IErrorObserver* m_previous;
};

// While it lives, the context adds its information to every error that reaches its handler, by whichever chain.
class CDynamicContextGuard {
 public:
  explicit CDynamicContextGuard(IErrorContext* context);
  ~CDynamicContextGuard();
  CDynamicContextGuard(const CDynamicContextGuard&) = delete;
  CDynamicContextGuard& operator=(const CDynamicContextGuard&) = delete;

 private:
  CErrorHandler* m_handler;
  IErrorContext* m_context;
};

// While it lives, the log of the handler (which may be null) is indented by one more level.
class ScopedCounter {
 public:
  explicit ScopedCounter(CErrorHandler* handler);
  ~ScopedCounter();
  ScopedCounter(const ScopedCounter&) = delete;
  ScopedCounter& operator=(const ScopedCounter&) = delete;

 private:
  CErrorHandler* m_handler;
};

}  // namespace ZEB
