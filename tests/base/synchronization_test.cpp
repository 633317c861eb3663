// SPDX-License-Identifier: Apache-2.0
#include "base/synchronization.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace ZEB
