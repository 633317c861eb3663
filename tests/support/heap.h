// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtimes define it; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Support {

#if defined(__SANITIZE_THREAD__)
// The test programs' own allocation functions, built with ThreadSanitizer, refuse from now on every block that would
// make the blocks live exceed those live now by more than `room` bytes, as the system does where its memory has run
// out: malloc returns null with ENOMEM and operator new throws std::bad_alloc. Blocks given back make room again, or
// none, as a heap whose free areas are too small for any block that is asked of it.
enum class TGivenBack { MakesRoom, MakesNoRoom };
void LimitTheHeap(size_t room, TGivenBack givenBack = TGivenBack::MakesRoom);
// Ends that limit.
void LiftTheHeapLimit();
#endif

// The bytes that the heap has handed out, or nothing when it does not tell. Under a sanitizer its own allocator counts
// them, since the C library's heap then serves nothing.
inline std::optional<int64_t> HeapInUse() {
  const auto inUse = [] {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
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

// The resident memory that a byte of a block written costs at most, for a limit on the peak of the resident memory.
// ThreadSanitizer's runtime keeps a shadow of each byte that the program writes and metadata of its blocks, some four
// bytes more (a MiB of blocks written makes the peak 5.2 MiB higher).
#if defined(__SANITIZE_THREAD__)
inline constexpr size_t kResidentBytesPerHeapByte = 6;
#else
inline constexpr size_t kResidentBytesPerHeapByte = 1;
#endif

// Adds an option of AddressSanitizer's runtime to the environment for as long as it lives, for the death tests'
// processes started anew, which read it at their start; then puts back what stood there. Elsewhere it does nothing.
class CSanitizerOption {
 public:
  explicit CSanitizerOption([[maybe_unused]] const std::string& option) {
#if defined(__SANITIZE_ADDRESS__)
    if (const char* options = std::getenv("ASAN_OPTIONS")) m_options = options;
    setenv("ASAN_OPTIONS", (m_options ? *m_options + ":" + option : option).c_str(), 1);
#endif
  }
  CSanitizerOption(const CSanitizerOption&) = delete;
  CSanitizerOption& operator=(const CSanitizerOption&) = delete;
  ~CSanitizerOption() {
#if defined(__SANITIZE_ADDRESS__)
    if (m_options) {
      setenv("ASAN_OPTIONS", m_options->c_str(), 1);
    } else {
      unsetenv("ASAN_OPTIONS");
    }
#endif
  }

#if defined(__SANITIZE_ADDRESS__)
 private:
  std::optional<std::string> m_options;
#endif
};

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
  CRefusedAllocationsFail() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  CRefusedAllocationsFail(const CRefusedAllocationsFail&) = delete;
  CRefusedAllocationsFail& operator=(const CRefusedAllocationsFail&) = delete;

 private:
  CSanitizerOption m_option{"allocator_may_return_null=1"};
};

// Whether a limit on the address space refuses blocks of some KiB. AddressSanitizer's allocator serves a block of up
// to 128 KiB, its own header included, from space that it reserved at start, which the limit has already counted:
// there the limit refuses only larger ones.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLimitRefusesSmallBlocks = false;
#else
inline constexpr bool kLimitRefusesSmallBlocks = true;
#endif

// Whether LeaveLittleAddressSpace limits only the heap's blocks, not what else the process maps (a library that it
// loads, a file), as it does under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kLimitCountsOnlyHeapBlocks = true;
#else
inline constexpr bool kLimitCountsOnlyHeapBlocks = false;
#endif

// Leaves the process `room` bytes of address space beyond what it has mapped, so that any larger allocation fails as
// it does where the machine's memory has run out (of those that the limit refuses: kLimitRefusesSmallBlocks). The
// limit stays: it is for the child process of a death test. ThreadSanitizer's runtime maps memory of its own for every
// block that it serves and ends the process where the system refuses it, so that there the test program's own
// allocation functions refuse blocks beyond `room` bytes more than are live now (LimitTheHeap) and no limit is set on
// the address space: what the process maps other than heap blocks, a library that it loads or a file, is not refused.
inline bool LeaveLittleAddressSpace(rlim_t room) {
#if defined(__SANITIZE_THREAD__)
  LimitTheHeap(room);
  return true;
#else
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  const rlimit limit{.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room, .rlim_max = RLIM_INFINITY};
  return statm && setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

// Ends the limit of LeaveLittleAddressSpace: the process may take memory again as it could before.
inline bool LiftTheAddressSpaceLimit() {
#if defined(__SANITIZE_THREAD__)
  LiftTheHeapLimit();
  return true;
#else
  const rlimit unlimited{.rlim_cur = RLIM_INFINITY, .rlim_max = RLIM_INFINITY};
  return setrlimit(RLIMIT_AS, &unlimited) == 0;
#endif
}

// Lets the death tests of the calling test have small blocks refused, with RefuseSmallBlocks. With the C library's heap
// a limit on the address space does it. AddressSanitizer's allocator, which serves small blocks from space that the
// limit has already counted, is told at the start of each such process to refuse every block while its resident
// memory exceeds a limit a little above that of the calling process, which its runtime reads every tenth of a second.
// Under ThreadSanitizer the test program's own allocation functions refuse the blocks, which needs nothing here.
// Goes with CRefusedAllocationsFail, which lets the refused blocks fail rather than end the process.
class CSmallBlocksRefusable {
 public:
  CSmallBlocksRefusable() = default;
  CSmallBlocksRefusable(const CSmallBlocksRefusable&) = delete;
  CSmallBlocksRefusable& operator=(const CSmallBlocksRefusable&) = delete;

  // The resident memory of the process, as the sanitizer's runtime reads it.
  static size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  }

 private:
  static constexpr size_t kMarginMb = 32;

  CSanitizerOption m_option{"soft_rss_limit_mb=" + std::to_string((ResidentBytes() >> 20) + kMarginMb)};
};

// In the child process of a death test of a test that holds a CSmallBlocksRefusable, takes memory until the
// allocator refuses blocks of a KiB, and says whether it does. With the C library's heap the address space is
// limited to what is mapped and the heap filled with blocks of 16 KiB, then of 1 KiB, and the last of those is given
// back, for what the caller asks of the C library on its way. Under AddressSanitizer memory is filled until the
// runtime has found its limit passed; from then on it refuses every block. Under ThreadSanitizer the test program's
// allocation functions are left a KiB beyond the blocks live now (LimitTheHeap), as the C library's heap is left the
// block of a KiB given back, and blocks given back make no room, as AddressSanitizer's runtime refuses every block
// while the memory stays taken. What is taken is never given back: the process is to end.
inline bool RefuseSmallBlocks() {
  const auto isRefused = [](size_t size) {
    void* block = std::malloc(size);
    std::free(block);
    return block == nullptr;
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr size_t kBlock = size_t{1} << 20;
  // The runtime reads the resident memory every tenth of a second, and refuses once it exceeds the limit by a MiB.
  constexpr int kMostWaits = 500;
  // The limit that the runtime took from the environment that the process began with, not the one that the test, run
  // anew in the child, has set since.
  std::ifstream environment("/proc/self/environ");
  std::string options;
  for (std::string entry; std::getline(environment, entry, '\0');) {
    if (entry.starts_with("ASAN_OPTIONS=")) options = entry;
  }
  const std::string_view name = "soft_rss_limit_mb=";
  const size_t at = options.rfind(name);
  if (at == std::string::npos) return false;
  const size_t limit = std::strtoull(options.c_str() + at + name.size(), nullptr, 10) << 20;
  int waits = 0;
  while (!isRefused(1024)) {
    if (CSmallBlocksRefusable::ResidentBytes() <= limit + 2 * kBlock) {
      void* block = std::malloc(kBlock);
      if (!block) break;
      std::memset(block, 1, kBlock);
    } else if (++waits > kMostWaits) {
      return false;
    } else {
      usleep(10000);
    }
  }
  return isRefused(16);
#elif defined(__SANITIZE_THREAD__)
  LimitTheHeap(1024, TGivenBack::MakesNoRoom);
  return isRefused(8 * 1024);
#else
  if (!LeaveLittleAddressSpace(0)) return false;
  void* blocks = nullptr;
  for (const size_t size : {size_t{16 * 1024}, size_t{1024}}) {
    while (void* block = std::malloc(size)) {
      *static_cast<void**>(block) = blocks;
      blocks = block;
    }
  }
  std::free(std::exchange(blocks, *static_cast<void**>(blocks)));
  return isRefused(8 * 1024);
#endif
}

}  // namespace Support
