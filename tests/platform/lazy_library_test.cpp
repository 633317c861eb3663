// SPDX-License-Identifier: Apache-2.0
#include "platform/lazy_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>
#include <vector>

namespace Platform {
namespace {

using TZeroFunction = long (*)();

TEST(LazyLibrary, PutsTheAddressOfTheFunctionInItsSlot) {
  constexpr const char* kNames[] = {"zlibVersion", "adler32"};
  void* slots[] = {nullptr, nullptr};
  CLazyLibrary library("libz.so.1", kNames, slots);
  EXPECT_EQ(library.Resolve(1), reinterpret_cast<void*>(&adler32));
  EXPECT_EQ(slots[0], nullptr);
  EXPECT_EQ(slots[1], reinterpret_cast<void*>(&adler32));
}

TEST(LazyLibrary, AllThreadsThatAskFirstGetTheSameFunction) {
  constexpr const char* kNames[] = {"zlibVersion"};
  void* slots[] = {nullptr};
  CLazyLibrary library("libz.so.1", kNames, slots);
  std::vector<void*> found(8);
  std::vector<std::thread> threads;
  for (void*& each : found) threads.emplace_back([&library, &each] { each = library.Resolve(0); });
  for (std::thread& thread : threads) thread.join();
  for (void* each : found) EXPECT_EQ(each, reinterpret_cast<void*>(&zlibVersion));
}

TEST(LazyLibrary, AMissingLibraryOrFunctionAnswersZero) {
  constexpr const char* kNames[] = {"quarnel_no_such_function"};
  for (const char* soname : {"libz.so.1", "libquarnel-no-such-library.so.1"}) {
    void* slots[] = {nullptr};
    CLazyLibrary library(soname, kNames, slots);
    void* const function = library.Resolve(0);
    ASSERT_NE(function, nullptr) << soname;
    EXPECT_EQ(slots[0], function) << soname;
    EXPECT_EQ(reinterpret_cast<TZeroFunction>(function)(), 0) << soname;
  }
}

}  // namespace
}  // namespace Platform
