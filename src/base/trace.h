// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <string_view>

#include "base/format.h"

namespace ZEB {

enum class TTraceSeverity : char { Debug = 'D', Info = 'I', Error = 'E' };

// The diagnostic trace of the process: a CSV file, written only if PDF_TRACE_OUTPUT names one when the library loads.
class CTracer {
 public:
  CTracer() = delete;

  static bool IsEnabled() { return s_enabled.load(std::memory_order_relaxed); }

  // Writes one record; false when that failed. Never throws and leaves errno alone.
  static bool Trace(TTraceSeverity severity, std::string_view component, std::string_view format,
                    TFormatArgs args = {}) noexcept;

  // "%s" in the path stands for the day. An empty path turns the trace off.
  static void SetOutputFile(std::string_view path);
  static void SetProductName(std::string_view name);

 private:
  static std::atomic<bool> s_enabled;
};

// The formats are those of FormatA. Ask CTracer::IsEnabled first only where an argument is costly to compute.
template <class... Args>
void TraceDebug(std::string_view component, std::string_view format, const Args&... args) {
  if (CTracer::IsEnabled()) CTracer::Trace(TTraceSeverity::Debug, component, format, {CFormatArg(args)...});
}
template <class... Args>
void TraceInfo(std::string_view component, std::string_view format, const Args&... args) {
  if (CTracer::IsEnabled()) CTracer::Trace(TTraceSeverity::Info, component, format, {CFormatArg(args)...});
}
template <class... Args>
void TraceError(std::string_view component, std::string_view format, const Args&... args) {
  if (CTracer::IsEnabled()) CTracer::Trace(TTraceSeverity::Error, component, format, {CFormatArg(args)...});
}

}  // namespace ZEB
