// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "support/heap.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

// The first way of asking for a block of kBlock bytes that is not refused as the C and C++ libraries refuse it where
// memory has run out (null with ENOMEM, std::bad_alloc, null from the nothrow forms; a block that cannot grow stays as
// it was), counted from 10, or 0 where each is.
int FirstFormServed(char* held) {
  // Kept, so that no allocation is left out as unused.
  void* volatile served = nullptr;
  errno = 0;
  if (std::malloc(kBlock) || errno != ENOMEM) return 10;
  if (std::calloc(1, kBlock)) return 11;
  if (std::realloc(held, kBlock) || held[0] != 'q') return 12;
  if (new (std::nothrow) char[kBlock]) return 13;
  if (::operator new (kBlock, std::align_val_t{64}, std::nothrow)) return 14;
  try {
    served = new char[kBlock];
  } catch (const std::bad_alloc&) {
  }
  if (served) return 15;
  try {
    served = ::operator new (kBlock, std::align_val_t{64});
  } catch (const std::bad_alloc&) {
  }
  if (served) return 16;
  return 0;
}

// The refusal that the tests of memory that runs out stand on, in a child process: blocks are refused in every form.
TEST(RefusedMemory, RefusesEveryFormOfAllocation) {
  const auto allocateUnderLimit = [] {
    auto* held = static_cast<char*>(std::malloc(16));
    held[0] = 'q';
    if (!Support::RefuseSmallBlocks()) _exit(3);
    _exit(FirstFormServed(held));
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  const Support::CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(allocateUnderLimit(), testing::ExitedWithCode(0), "");
}

#if defined(__SANITIZE_THREAD__)
// Where the test program's allocation functions keep the budget, a block given back makes room again, a block that
// grows takes only its growth, and the end of the limit lets any block be served.
TEST(RefusedMemory, GivesBackTheRoomOfAFreedBlockAndEndsWithTheLimit) {
  const auto allocateUnderLimit = [] {
    if (!Support::LeaveLittleAddressSpace(kBlock + kBlock / 2)) _exit(3);
    void* first = std::malloc(kBlock);
    if (!first || std::malloc(kBlock)) _exit(1);
    void* grown = std::realloc(first, kBlock + kBlock / 4);
    if (!grown || std::realloc(grown, 2 * kBlock)) _exit(2);
    std::free(grown);
    void* second = ::operator new(kBlock);
    ::operator delete(second);
    if (!Support::LiftTheAddressSpaceLimit()) _exit(3);
    void* large = std::malloc(64 * kBlock);
    _exit(large ? 0 : 4);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(allocateUnderLimit(), testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
