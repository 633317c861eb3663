// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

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

// Makes an allocation that the system refuses fail in the death tests of the calling test, as it does with the C
// library's heap: malloc returns null and operator new throws std::bad_alloc. Each of those death tests runs in a
// process started anew, whose heap holds none of the blocks that earlier tests gave back: the limit that a child sets
// would not refuse those, so that a library's small allocations could succeed there and another one fail in their
// place. AddressSanitizer's allocator ends the process instead of failing unless its runtime is told at start to let
// allocations fail (the test programs' operator new then throws), and told so for a whole program it would no longer
// report a request beyond what any machine serves. So under it those processes are started with that option, and the
// rest of the program keeps the report.
class CRefusedAllocationsFail {
 public:
  CRefusedAllocationsFail() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options) m_options = options;
    const std::string failing = m_options ? *m_options + ":allocator_may_return_null=1" : "allocator_may_return_null=1";
    setenv("ASAN_OPTIONS", failing.c_str(), 1);
#endif
  }
  CRefusedAllocationsFail(const CRefusedAllocationsFail&) = delete;
  CRefusedAllocationsFail& operator=(const CRefusedAllocationsFail&) = delete;
  ~CRefusedAllocationsFail() {
#if defined(__SANITIZE_ADDRESS__)
    if (m_options) {
      setenv("ASAN_OPTIONS", m_options->c_str(), 1);
    } else {
      unsetenv("ASAN_OPTIONS");
    }
#endif
  }

 private:
  std::optional<std::string> m_options;
};

// Whether a limit on the address space refuses blocks of some KiB. AddressSanitizer's allocator serves a block of up
// to 128 KiB, its own header included, from space that it reserved at start, which the limit has already counted:
// there the limit refuses only larger ones.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLimitRefusesSmallBlocks = false;
#else
inline constexpr bool kLimitRefusesSmallBlocks = true;
#endif

// Leaves the process `room` bytes of address space beyond what it has mapped, so that any larger allocation fails as
// it does where the machine's memory has run out (of those that the limit refuses: kLimitRefusesSmallBlocks). The
// limit stays: it is for the child process of a death test.
inline bool LeaveLittleAddressSpace(rlim_t room) {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  const rlimit limit{.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room, .rlim_max = RLIM_INFINITY};
  return statm && setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace Support
