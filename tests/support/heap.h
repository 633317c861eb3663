// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime defines it; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Support {

// The bytes that the heap has handed out, or nothing when it does not tell. Under AddressSanitizer its own allocator
// counts them, since the C library's heap then serves nothing.
inline std::optional<int64_t> HeapInUse() {
  const auto inUse = [] {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
  };
  const int64_t before = inUse();
  void* volatile probe = std::malloc(1 << 20);
  const int64_t during = inUse();
  std::free(probe);
  if (during < before + (1 << 20)) return std::nullopt;
  return inUse();
}

// Whether an allocation that the system refuses fails, as the C library's heap lets it: AddressSanitizer's allocator
// ends the process instead.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kRefusedAllocationsFail = false;
#else
inline constexpr bool kRefusedAllocationsFail = true;
#endif

// Leaves the process `room` bytes of address space beyond what it has mapped, so that any larger allocation fails as
// it does where the machine's memory has run out. The limit stays: it is for the child process of a death test.
inline bool LeaveLittleAddressSpace(rlim_t room) {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  const rlimit limit{.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room, .rlim_max = RLIM_INFINITY};
  return statm && setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace Support
