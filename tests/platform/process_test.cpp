// SPDX-License-Identifier: Apache-2.0
#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace Platform {
namespace {

// The C library that every program here runs from is among them, and each is a file that is there.
TEST(Process, ListsTheFilesOfTheLibrariesItRunsFrom) {
  const std::vector<std::string> files = ListLoadedLibraryFiles();
  EXPECT_TRUE(std::ranges::any_of(files, [](const std::string& file) {
    return std::filesystem::path(file).filename() == "libc.so.6";
  })) << testing::PrintToString(files);
  for (const std::string& file : files) EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
}

// A message on a standard error that takes no more, a pipe whose reader has gone or a file beyond the process's limit
// on file sizes, is lost, and the process goes on: the signal that the write raises would end it, in a child here.
TEST(Process, AMessageThatStandardErrorCannotTakeEndsNoProcess) {
  const auto survives = [](bool isPipe) {
    const pid_t child = fork();
    if (child != 0) return child;
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGPIPE, SIGXFSZ}) {
      std::signal(number, SIG_DFL);
      sigaddset(&signals, number);
    }
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    int ends[2] = {-1, -1};
    if (isPipe && pipe(ends) == 0) {
      close(ends[0]);
      dup2(ends[1], STDERR_FILENO);
    }
    char name[] = "/tmp/quarnel-stderr-XXXXXX";
    if (!isPipe) {
      const int file = mkstemp(name);
      unlink(name);
      dup2(file, STDERR_FILENO);
      const rlimit none{0, 0};
      setrlimit(RLIMIT_FSIZE, &none);
    }
    WriteToStandardError("lost\n");
    sigset_t pending;
    sigpending(&pending);
    _exit(sigismember(&pending, SIGPIPE) || sigismember(&pending, SIGXFSZ) ? 1 : 0);
  };
  for (const bool isPipe : {true, false}) {
    const pid_t child = survives(isPipe);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << isPipe << " " << status;
  }
}

}  // namespace
}  // namespace Platform
