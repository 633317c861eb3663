// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace Platform {

// Since the start of 1970 (UTC).
int64_t GetUnixTimeInNanoseconds();

// Local time minus UTC at a moment.
int GetLocalOffsetInSeconds(int64_t unixTime);

// A clock that never goes back, for measuring intervals.
int64_t GetTickCountInMilliseconds();

}  // namespace Platform
