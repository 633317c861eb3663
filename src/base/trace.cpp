// SPDX-License-Identifier: Apache-2.0
#include "base/trace.h"

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "base/date.h"
#include "base/scoped_value.h"
#include "platform/process.h"
#include "platform/shared_log.h"

namespace ZEB {

// Turns trace calls into CSV records and appends them to a log. Trace formats the message first;
// WriteRecord then takes the lock of the shared state, builds the record and appends it, so that
// records of several threads go out one after the other. The atomic flag only spares callers the
// work while the trace is off. Whether a record is written is decided by the path, under the lock.
std::atomic<bool> CTracer::s_enabled = false;

namespace {

constexpr size_t kMaxTraceMessageSize = 1023;
constexpr size_t kMaxProductNameSize = 255;
constexpr std::string_view kHeader = "Time,Process,Thread,Severity,Product,Component,Message\r\n";
constexpr std::string_view kCannotWrite = "Failed to write trace message.\n";

struct TTraceState {
  TTraceState() {
    if (const std::optional<std::string> value = Platform::GetEnvironmentVariable("PDF_TRACE_OUTPUT")) {
      Platform::WriteToStandardError("Environment variable PDF_TRACE_OUTPUT is set.\n");
      // The members are complete before this body runs, so SetOutputFile can already lock and fill
      // the global object that is being built.
      CTracer::SetOutputFile(*value);
    }
  }
  // Clears the flag, so that a trace call after this returns before it touches the destroyed
  // members.
  ~TTraceState() { CTracer::SetOutputFile({}); }

  std::mutex lock;
  std::string path;
  std::string productName;
};

// The first static object to come and the last to go, so that all others can trace.
[[gnu::init_priority(101)]] TTraceState state;

std::optional<std::string> FormatMessage(std::string_view format, TFormatArgs args) noexcept {
  try {
    // Narrow arguments are often bytes of a file; the trace is UTF-8.
    return WideToAnsi(AnsiToWide(FormatV(format, args))).substr(0, kMaxTraceMessageSize);
  } catch (...) {
    return std::nullopt;
  }
}

// Doubles quotes and drops line feeds: say "hi" becomes "say ""hi""".
std::string QuoteField(std::string_view text) {
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += c;
    if (c != '\n') field += c;
  }
  return field + '"';
}

// Replaces the first mark only. As this runs for each record, a trace that goes on past midnight
// moves to the next day's file.
std::string PathForDay(std::string path, const CDate& day) {
  constexpr std::string_view kDayMark = "%s";
  const size_t mark = path.find(kDayMark);
  if (mark == path.npos) return path;
  return path.replace(mark, kDayMark.size(), FormatA("%04d-%02d-%02d", day.year, day.month, day.day));
}

bool WriteRecord(TTraceSeverity severity, std::string_view component, std::string_view message) {
  const std::lock_guard locked(state.lock);
  // The trace may have been turned off since Trace looked at the flag; that counts as success.
  if (state.path.empty()) return true;

  // One reading of the clock serves the time field and the file name, so a record near midnight
  // lands in the file of its own day.
  const CDate now = CDate::Now(kAllDateFields);
  const std::string record =
      FormatA("%s,%d,%d,%c,%s,%s,%s\r\n", now.FormatA(TDateForm::Trace), Platform::GetProcessId(),
              Platform::GetThreadId(), severity, state.productName, component, QuoteField(message));
  const Platform::TAppendResult result = Platform::AppendToSharedLog(PathForDay(state.path, now), kHeader, record);
  if (result == Platform::TAppendResult::CannotOpen) Platform::WriteToStandardError("Failed to open trace file.\n");
  if (result == Platform::TAppendResult::CannotWrite) Platform::WriteToStandardError(kCannotWrite);
  return result == Platform::TAppendResult::Written;
}

}  // namespace

bool CTracer::Trace(TTraceSeverity severity, std::string_view component, std::string_view format,
                    TFormatArgs args) noexcept {
  if (!IsEnabled()) return true;
  // Taken before formatting and writing, both of which may change errno.
  const CScopedValue<int> callersError(errno);
  const std::optional<std::string> message = FormatMessage(format, args);
  try {
    // The record is written even if formatting failed, but the answer is then false.
    return WriteRecord(severity, component, message.value_or("Exception while formatting trace message.")) && message;
  } catch (...) {
    Platform::WriteToStandardError(kCannotWrite);
    return false;
  }
}

void CTracer::SetOutputFile(std::string_view path) {
  const std::lock_guard locked(state.lock);
  state.path = path;
  s_enabled = !path.empty();
  if (s_enabled) Platform::WriteToStandardError(FormatA("Writing tracing messages to file %s.\n", path));
}

void CTracer::SetProductName(std::string_view name) {
  const std::lock_guard locked(state.lock);
  state.productName = name.substr(0, kMaxProductNameSize);
}

}  // namespace ZEB
