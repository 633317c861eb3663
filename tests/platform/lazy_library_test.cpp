// SPDX-License-Identifier: Apache-2.0
#include "platform/lazy_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>
#include <vector>

namespace Platform {
namespace {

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

// No call is answered without the function: the process ends with a line that names what is missing and why.
TEST(LazyLibraryDeathTest, AMissingLibraryOrFunctionEndsTheProcess) {
  constexpr const char* kNames[] = {"zlibVersion", "quarnel_no_such_function"};
  void* slots[] = {nullptr, nullptr};
  CLazyLibrary missingFunction("libz.so.1", kNames, slots);
  EXPECT_DEATH(missingFunction.Resolve(1),
               "^libquarnel: cannot find quarnel_no_such_function in libz.so.1: .*undefined symbol: "
               "quarnel_no_such_function\n$");
  EXPECT_EQ(slots[1], nullptr);
  CLazyLibrary missingLibrary("libquarnel-no-such-library.so.1", kNames, slots);
  EXPECT_DEATH(missingLibrary.Resolve(0),
               "^libquarnel: cannot load libquarnel-no-such-library.so.1: libquarnel-no-such-library.so.1: "
               "cannot open shared object file: No such file or directory\n$");
  EXPECT_EQ(slots[0], nullptr);
  // The library that was found still serves its other functions.
  EXPECT_EQ(missingFunction.Resolve(0), reinterpret_cast<void*>(&zlibVersion));
}

#ifdef QUARNEL_TEST_MISSING_LIBRARY
extern "C" int quarnel_missing_library_function(int);

// A generated entry point whose library is missing ends the process at its first call, from whichever thread.
TEST(LazyLibraryDeathTest, AnEntryPointOfAMissingLibraryEndsTheProcess) {
  EXPECT_DEATH(quarnel_missing_library_function(1), "^libquarnel: cannot load libquarnel-no-such-library.so.1: ");
  EXPECT_DEATH(
      {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) threads.emplace_back([i] { quarnel_missing_library_function(i); });
        for (std::thread& thread : threads) thread.join();
      },
      "^libquarnel: cannot load libquarnel-no-such-library.so.1: [^\n]*\n$");
}
#endif

}  // namespace
}  // namespace Platform
