// SPDX-License-Identifier: Apache-2.0
#include "base/library.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "support/command.h"
#include "support/files.h"

namespace ZEB {
namespace {

using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;

// The log that the first test's start and stop functions write to. The tests here take components
// through attaching, detaching and the final shutdown, and check which callbacks run and in what
// order. Others cover the product name, the trace that a separate run of this program writes, and
// the loading of shared libraries with the error texts of failed loads.
std::string events;

TEST(Library, StartsOnceRetriesFailuresAndStopsNewestFirst) {
  events.clear();
  CLibraryHandle steady(
      [](bool) {
        events += "+a";
        return true;
      },
      [] { events += "-a"; });
  CLibraryHandle shaky(
      [](bool startedBefore) {
        events += "+b";
        // Fails at the first attempt and succeeds at later ones, as the argument is true once a
        // start has been tried.
        return startedBefore;
      },
      [] { events += "-b"; });

  EXPECT_TRUE(CLibrary::Attach(steady));
  EXPECT_TRUE(CLibrary::Attach(steady));
  EXPECT_FALSE(CLibrary::Attach(shaky));
  // The start failed, so there is nothing to stop and no "-b" is logged.
  CLibrary::Detach(shaky);
  EXPECT_TRUE(CLibrary::Attach(shaky));
  CLibrary::Detach(shaky);
  EXPECT_TRUE(CLibrary::Attach(shaky));
  // Stops what still runs, the newest first. steady was attached twice but is started and stopped
  // once.
  CLibrary::Destroy();
  EXPECT_EQ(events, "+a+b+b-b+b-b-a");
}

TEST(Library, StartsAComponentOnceWhateverTheThreads) {
  // Static, so that the start function can reach it without a capture.
  static std::atomic<int> starts = 0;
  CLibraryHandle component(
      [](bool) {
        ++starts;
        return true;
      },
      [] {});
  {
    // The threads are joined when this vector goes, so the count below is read after the last of
    // them has ended.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { EXPECT_TRUE(CLibrary::Attach(component)); });
  }
  EXPECT_EQ(starts, 1);
  CLibrary::Detach(component);
}

TEST(Library, SpellsOutTheTradeMarkInTheNarrowName) {
  CLibrary::SetProductName(u"Quarnel\u2122 1");
  EXPECT_EQ(CLibrary::GetProductNameW(), u"Quarnel\u2122 1");
  EXPECT_EQ(CLibrary::GetProductNameA(), "Quarnel(TM) 1");
}

TEST(Library, TracesItsLifeWhenTheEnvironmentSaysSo) {
  const Support::CTempDir folder;
  const std::string program = CLibrary::GetModuleDirectory() + "/base_test";
  // The variable is set for a fresh process, since the trace has to cover its whole life; listing
  // the tests keeps that process from running them.
  Support::OutputOf("PDF_TRACE_OUTPUT='" + folder.Path("trace.csv") + "' '" + program + "' --gtest_list_tests");
  const std::string trace = folder.Read("trace.csv");
  EXPECT_THAT(trace, ContainsRegex("Message\r\n[^\n]*,D,,libzeb,\"Module initialized.\""));
  EXPECT_THAT(trace, HasSubstr("Module file:     " + program));
  EXPECT_THAT(trace, HasSubstr(" - interrupt exceptions: 0x0008001F ()"));
  EXPECT_THAT(trace, HasSubstr(" - rounding control:     0x00000000 (near)"));
  EXPECT_THAT(trace, EndsWith("\"Module uninitialized.\"\r\n"));
}

TEST(DynamicLibrary, FindsExportsOrSaysWhyNot) {
  CDynamicLibrary library("libm.so.6");
  ASSERT_TRUE(library.IsValid());
  EXPECT_EQ(library.GetFunction<double(double)>("cbrt")(8), 2);
  library.Unload();
  EXPECT_EQ(library.GetProcAddress("cbrt"), nullptr);

  EXPECT_TRUE(CDynamicLibrary("/no/such.so").GetErrorText().starts_with(u"Error loading \"/no/such.so\": "));
  EXPECT_FALSE(CDynamicLibrary("").IsValid());

  // The system's message is cut at 256 characters, however long the path that it quotes.
  const std::string longPath = "/" + std::string(300, 'x') + ".so";
  const std::u16string prefix = u"Error loading \"" + AnsiToWide(longPath) + u"\": ";
  const std::u16string text = CDynamicLibrary(longPath).GetErrorText();
  ASSERT_TRUE(text.starts_with(prefix));
  // The path alone has 304 characters, so a message that quotes it is longer than the limit.
  EXPECT_EQ(text.size() - prefix.size(), 256u);
  // The loader finds this name by itself, as above, but LoadModuleLibrary does not.
  EXPECT_FALSE(CLibrary::LoadModuleLibrary("libm.so.6"));
}

}  // namespace
}  // namespace ZEB
