// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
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

}  // namespace Support
