// SPDX-License-Identifier: Apache-2.0
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "support/heap.h"

namespace Platform {
namespace {

// A library that the loader gets no memory to record is one that memory cannot hold, not one that is missing, though
// the loader gives no reason. The allocator refuses blocks of a KiB in a child process, which has not loaded the
// library.
TEST(SharedLibrary, ThatTheLoaderHasNoMemoryToRecordIsOutOfMemory) {
  static constexpr const char* kLibrary = "libopenjp2.so.7";
  const auto loadUnderLimit = [] {
    if (dlopen(kLibrary, RTLD_LAZY | RTLD_NOLOAD)) _exit(5);
    if (!Support::RefuseSmallBlocks()) _exit(3);
    const TLoadResult library = LoadSharedLibrary(kLibrary);
    if (library.module) _exit(4);
    if (library.isOutOfMemory) _exit(0);
    std::fputs(library.error.c_str(), stderr);
    _exit(1);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  const Support::CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(loadUnderLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Platform
