// SPDX-License-Identifier: Apache-2.0
#include "base/synchronization.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "support/heap.h"

namespace ZEB {
namespace {

// A work that throws leaves with its exception and runs again at the next call; one that returns runs no more, also
// where many threads call at once.
TEST(Once, RunsAWorkUntilItReturns) {
  COnce once;
  std::atomic<int> runs = 0;
  const auto failing = [&] {
    ++runs;
    throw std::runtime_error("not yet");
  };
  EXPECT_THROW(once.Call(failing), std::runtime_error);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { once.Call([&] { ++runs; }); });
  for (std::thread& thread : threads) thread.join();
  once.Call([&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

// The memory error of a work leaves as an exception also where the process has no memory left to give, in a process
// that no exception has left a work of before.
TEST(Once, PassesOnTheMemoryErrorWhereMemoryHasRunOut) {
  const auto callUnderLimit = [] {
    COnce once;
    // Not a block is left, however small, for the C library to take on its way.
    if (!Support::RefuseSmallBlocks()) _exit(3);
    void* blocks = nullptr;
    while (void* block = std::malloc(sizeof(void*))) {
      *static_cast<void**>(block) = std::exchange(blocks, block);
    }
    try {
      once.Call([] { GetOutOfMemoryError().Throw(); });
    } catch (const IError& error) {
      _exit(error.GetCode() == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 1);
    }
    _exit(2);
  };
  const Support::CSmallBlocksRefusable smallBlocksRefusable;
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(callUnderLimit(), testing::ExitedWithCode(0), "");
}

TEST(Event, OnlyAManualOneStaysSet) {
  for (const CEvent::TReset reset : {CEvent::TReset::Automatic, CEvent::TReset::Manual}) {
    CEvent event(reset);
    EXPECT_FALSE(event.Wait(0));
    const std::jthread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait());
    EXPECT_EQ(event.Wait(0), reset == CEvent::TReset::Manual);
  }
}

TEST(UsageCounter, SharedUsersWorkSideBySide) {
  CUsageCounter counter;
  const CSharedUse mine(counter);
  std::jthread([&] { const CSharedUse other(counter); }).join();
}

TEST(UsageCounter, AnExclusiveUserIsAlone) {
  CUsageCounter counter;
  std::atomic<int> atWork = 0;
  const auto work = [&] {
    for (int round = 0; round < 200; ++round) {
      {
        const CSharedUse shared(counter);
        ++atWork;
        std::this_thread::yield();
        --atWork;
      }
      const CExclusiveUse exclusive(counter);
      EXPECT_EQ(atWork, 0);
    }
  };
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(work);
}

TEST(SharedMemo, KeepsWhatWasAddedUntilItIsFull) {
  CSharedMemo<int> memo(2);
  EXPECT_FALSE(memo.Find("a"));
  memo.Add("a", 1);
  memo.Add("a", 2);
  memo.Add("b", 3);
  EXPECT_EQ(memo.Find("a"), 2);
  EXPECT_EQ(memo.Find("b"), 3);
  // A third key makes it forget the others.
  memo.Add("c", 4);
  EXPECT_FALSE(memo.Find("a"));
  EXPECT_FALSE(memo.Find("b"));
  EXPECT_EQ(memo.Find("c"), 4);
}

TEST(SharedMemo, ServesManyThreads) {
  CSharedMemo<size_t> memo(1000);
  std::vector<std::jthread> threads;
  for (size_t thread = 0; thread < 8; ++thread) {
    threads.emplace_back([&memo, thread] {
      for (size_t i = 0; i < 100; ++i) {
        const std::string key = std::to_string(thread * 100 + i);
        memo.Add(key, thread * 100 + i);
        EXPECT_EQ(memo.Find(key), thread * 100 + i);
      }
    });
  }
  threads.clear();
  EXPECT_EQ(memo.Find("799"), 799u);
}

}  // namespace
}  // namespace ZEB
