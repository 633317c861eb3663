// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/error_handler.h"
#include "streams/text_output_stream.h"

namespace ZEB {

// The message, cut to kMaxMessageLength but never between the halves of a surrogate pair.
std::u16string GetBoundedMessage(const IError& error);

// An error handler that writes errors and log lines to a text log, if it has one.
class CStreamErrorHandler : public CErrorHandler {
 public:
  CStreamErrorHandler() = default;
  // The log starts with a byte-order mark. A stream that is null or not valid gives no log.
  explicit CStreamErrorHandler(const CStreamPtr& stream, TextEncoding encoding = TextEncoding::Utf8);

  const CObjectPtr<CTextOutputStream>& GetLog() const { return m_log; }
  void SetLog(CObjectPtr<CTextOutputStream> log) { m_log = std::move(log); }

  void OnReport(uint32_t code, TFormatArgs args) override;

 protected:
  void Log(const CContextError& error) override;

 private:
  bool HasLog() const { return m_log && m_log->IsValid(); }
  void Indent();

  CObjectPtr<CTextOutputStream> m_log;
  bool m_atLineStart = true;
};

// The handler of an API object: it also keeps the last error, for the caller to ask about.
class CAPIErrorHandler : public CStreamErrorHandler {
 public:
  // Whether errors go to the log too, as they do at first. Log lines always do.
  bool LogsErrors() const { return m_logsErrors; }
  void SetLogsErrors(bool logsErrors) { m_logsErrors = logsErrors; }

  // The last error reported, when it passed the threshold and went to the log; null otherwise. An error of an earlier
  // call never stands for a later one of the same code.
  const CContextError* GetKeptError() const { return m_keptError.get(); }
  void OnReportError(CContextError& error) override;

  // The message of the last code, valid until the next call. Null when the code has no text, or when the error that
  // would fill its placeholders was not kept.
  const char16_t* GetErrorMessage();

 protected:
  void Log(const CContextError& error) override;

 private:
  bool m_logsErrors = true;
  std::unique_ptr<CContextError> m_keptError;
  std::u16string m_message;
};

// While it lives, the handler of an API object behind the context, if there is one, writes the errors reported to it
// to the log, as it does before its owner turns that off.
class [[nodiscard]] CErrorLogging {
 public:
  explicit CErrorLogging(IErrorContext* context);
  ~CErrorLogging();
  CErrorLogging(const CErrorLogging&) = delete;
  CErrorLogging& operator=(const CErrorLogging&) = delete;

 private:
  CAPIErrorHandler* m_handler;
  bool m_previous = true;
};

}  // namespace ZEB
