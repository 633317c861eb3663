// SPDX-License-Identifier: Apache-2.0
#include "platform/clock.h"

#include <ctime>

namespace Platform {
namespace {

// Reads a POSIX clock as a single count of nanoseconds, while the local offset comes from the C
// library.
int64_t ReadNanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int64_t GetUnixTimeInNanoseconds() { return ReadNanoseconds(CLOCK_REALTIME); }

int GetLocalOffsetInSeconds(int64_t unixTime) {
  const time_t time = unixTime;
  tm local{};
  // localtime_r gives null when the year does not fit into `tm`, and the offset is then 0.
  return localtime_r(&time, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
}

int64_t GetTickCountInMilliseconds() { return ReadNanoseconds(CLOCK_MONOTONIC) / 1'000'000; }

}  // namespace Platform
