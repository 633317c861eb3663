// SPDX-License-Identifier: Apache-2.0
#include "base/synchronization.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ZEB {
namespace {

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
