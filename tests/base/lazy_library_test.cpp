// SPDX-License-Identifier: Apache-2.0
#include "base/lazy_library.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "lazy_probe.h"
#include "support/heap.h"

namespace ZEB {
namespace {

using ::testing::MatchesRegex;
using namespace std::string_view_literals;

// The text of the error that a call throws; empty when it throws none.
template <class Call>
std::string MissingLibraryText(Call call) {
  try {
    call();
  } catch (const CMissingLibraryError& error) {
    EXPECT_EQ(error.GetCode(), ZEB_ERROR_FATAL);
    return WideToAnsi(error.GetMessage());
  }
  return {};
}

TEST(LazyLibrary, PutsTheAddressesOfAllFunctionsInTheirSlots) {
  constexpr std::string_view kNames = "zlibVersion\0adler32\0"sv;
  void* slots[] = {nullptr, nullptr};
  CLazyLibrary library("libz.so.1", kNames, slots);
  EXPECT_EQ(library.Resolve(1), reinterpret_cast<void*>(&adler32));
  EXPECT_EQ(slots[0], reinterpret_cast<void*>(&zlibVersion));
  EXPECT_EQ(slots[1], reinterpret_cast<void*>(&adler32));
}

TEST(LazyLibrary, AllThreadsThatAskFirstGetTheSameFunction) {
  constexpr std::string_view kNames = "zlibVersion\0"sv;
  void* slots[] = {nullptr};
  CLazyLibrary library("libz.so.1", kNames, slots);
  std::vector<void*> found(8);
  std::vector<std::thread> threads;
  for (void*& each : found) threads.emplace_back([&library, &each] { each = library.Resolve(0); });
  for (std::thread& thread : threads) thread.join();
  for (void* each : found) EXPECT_EQ(each, reinterpret_cast<void*>(&zlibVersion));
}

// No call is answered without the function, and no slot is set unless all can be: each call fails the same way.
TEST(LazyLibrary, AMissingLibraryOrFunctionFailsEveryCallWithTheLoadersReason) {
  constexpr std::string_view kNames = "zlibVersion\0quarnel_no_such_function\0"sv;
  void* slots[] = {nullptr, nullptr};
  CLazyLibrary missingFunction("libz.so.1", kNames, slots);
  for (size_t index : {0, 1, 0}) {
    EXPECT_THAT(MissingLibraryText([&] { missingFunction.Resolve(index); }),
                MatchesRegex("Cannot find quarnel_no_such_function in libz\\.so\\.1: .*undefined symbol: "
                             "quarnel_no_such_function"));
  }
  EXPECT_EQ(slots[0], nullptr);
  EXPECT_EQ(slots[1], nullptr);

  CLazyLibrary missingLibrary("libquarnel-no-such-library.so.1", kNames, slots);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(MissingLibraryText([&] { missingLibrary.Resolve(0); }),
              "Cannot load libquarnel-no-such-library.so.1: libquarnel-no-such-library.so.1: cannot open shared "
              "object file: No such file or directory");
  }
  EXPECT_EQ(slots[0], nullptr);
}

// A library that the system has no memory to map is not missing: the call that needed it fails as any other that
// memory cut short, and the next call, with memory to spare, loads it. The limit is set in a child process, which has
// not loaded the library, one of the JPEG 2000 codec's, before; it leaves less room than the library takes, but some,
// which AddressSanitizer's runtime needs for mappings of its own while the library is loaded. Where the limit counts
// only the heap's blocks, it leaves less room than the loader's record of the library takes.
TEST(LazyLibrary, ALibraryThatMemoryCannotHoldFailsWithTheOutOfMemoryError) {
  static constexpr const char* kLibrary = "libopenjp2.so.7";
  static constexpr rlim_t kRoom = Support::kLimitCountsOnlyHeapBlocks ? 1024 : 64 * 1024;
  const auto loadUnderLimit = [] {
    if (dlopen(kLibrary, RTLD_LAZY | RTLD_NOLOAD)) _exit(5);
    constexpr std::string_view kNames = "opj_version\0"sv;
    void* slots[] = {nullptr};
    CLazyLibrary library(kLibrary, kNames, slots);
    if (!Support::LeaveLittleAddressSpace(kRoom)) _exit(3);
    try {
      library.Resolve(0);
      _exit(4);
    } catch (const CMissingLibraryError&) {
      _exit(2);
    } catch (const IError& error) {
      if (error.GetCode() != ZEB_ERROR_MEMORY_ALLOCATE || slots[0] != nullptr) _exit(1);
    }
    if (!Support::LiftTheAddressSpaceLimit()) _exit(3);
    _exit(library.Resolve(0) != nullptr && slots[0] == dlsym(dlopen(kLibrary, RTLD_LAZY), "opj_version") ? 0 : 6);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  EXPECT_EXIT(loadUnderLimit(), testing::ExitedWithCode(0), "");
}

#ifdef QUARNEL_TEST_MISSING_LIBRARY
extern "C" int quarnel_missing_library_function(int);

// The error passes through a generated entry point to its caller, from every thread that calls first at once, and
// again at a later call.
TEST(LazyLibrary, AnEntryPointOfAMissingLibraryThrowsToItsCaller) {
  constexpr const char* kText =
      "Cannot load libquarnel-no-such-library.so.1: libquarnel-no-such-library.so.1: cannot open shared object file: "
      "No such file or directory";
  std::vector<std::string> texts(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < std::ssize(texts); ++i) {
    threads.emplace_back([i, &texts] { texts[i] = MissingLibraryText([i] { quarnel_missing_library_function(i); }); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& text : texts) EXPECT_EQ(text, kText);
  EXPECT_EQ(MissingLibraryText([] { quarnel_missing_library_function(1); }), kText);
}

// The first call goes through the thunk that has the library loaded, which must hand on every argument as it came:
// those in integer and vector registers, those on the stack, and the count of vector registers of a variadic call.
TEST(LazyLibrary, TheFirstCallHandsOnEveryArgument) {
  TProbeArguments fixed{};
  EXPECT_EQ(quarnel_lazy_probe_fixed(&fixed, 1, -2, 3, -4, 5, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 1L << 40, 8.25),
            16.25);
  EXPECT_THAT(fixed.integers, ::testing::ElementsAre(1, -2, 3, -4, 5));
  EXPECT_THAT(fixed.reals, ::testing::ElementsAre(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5));
  EXPECT_EQ(fixed.onStack, 1L << 40);
  EXPECT_EQ(fixed.realOnStack, 8.25);

  TProbeArguments variadic{};
  EXPECT_EQ(quarnel_lazy_probe_variadic(&variadic, 3, 0.25, -1.75, 1e300, -7L), 3);
  EXPECT_THAT(std::span(variadic.reals).first(3), ::testing::ElementsAre(0.25, -1.75, 1e300));
  EXPECT_EQ(variadic.onStack, -7L);
}
#endif

}  // namespace
}  // namespace ZEB
