// SPDX-License-Identifier: Apache-2.0
#include "measure.h"

#include <quarnel/quarnel.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace Bench {
namespace {

// Reads clocks, memory use and system load, and times single conversions. The processor clocks
// share one helper and differ only in the clock they pass, while wall time comes from a steady
// clock that is not set back. MeasureConversion wraps ConvertInMemory in two readings of the
// thread's clock.
double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

double ThreadSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }
double ProcessSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Linux gives this in kilobytes. It is a peak that does not fall again, so a small run after a
// large one still shows the large one.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + ' ' + five + ' ' + fifteen;
}

bool ConvertInMemory(TQuarnelConverter* converter, std::string_view input, std::string* error, size_t* outputSize) {
  void* output = nullptr;
  size_t size = 0;
  const bool converted =
      QuarnelConvertMemA(converter, input.data(), input.size(), nullptr, &output, &size, nullptr, nullptr);
  // The output is released at once; only its size is kept.
  QuarnelFreeMem(output);
  if (outputSize) *outputSize = size;
  if (!converted && error) {
    const char* message = QuarnelGetErrorMessageA(converter);
    *error = message ? message : "failed without a message";
  }
  return converted;
}

bool MeasureConversion(std::string_view what, int count, const std::string& document) {
  TQuarnelConverter* converter = QuarnelCreateObject();
  std::string error;
  size_t outputSize = 0;
  const double start = ThreadSeconds();
  // An empty document skips the conversion and is printed as failed, with no message.
  const bool converted = !document.empty() && ConvertInMemory(converter, document, &error, &outputSize);
  std::printf("%.*s %6d: %.3f s, %zu bytes in, %zu out%s%s\n", static_cast<int>(what.size()), what.data(), count,
              ThreadSeconds() - start, document.size(), outputSize, converted ? "" : ", failed: ", error.c_str());
  std::fflush(stdout);
  QuarnelDestroyObject(converter);
  return converted;
}

}  // namespace Bench
