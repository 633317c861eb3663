// SPDX-License-Identifier: Apache-2.0
#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace Platform
