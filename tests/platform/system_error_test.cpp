// SPDX-License-Identifier: Apache-2.0
#include "platform/system_error.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

#include "platform/socket.h"

namespace Platform {
namespace {

TEST(SystemError, UsesTheNumbersThatCallersKnow) {
  const std::pair<int, uint32_t> cases[] = {{0, 0},        {ENOENT, 2},     {ENOTDIR, 3},      {EACCES, 5},
                                            {EEXIST, 183}, {EAGAIN, 10035}, {ETIMEDOUT, 10060}};
  for (const auto& [error, code] : cases) EXPECT_EQ(SystemErrorFromErrno(error), code);
}

TEST(SystemError, NamesResolverFailuresAsWindowsSocketsDoes) {
  const std::pair<int, uint32_t> cases[] = {{EAI_NONAME, 11001}, {EAI_AGAIN, 11002},  {EAI_FAIL, 11003},
                                            {EAI_MEMORY, 8},     {EAI_FAMILY, 10047}, {EAI_SERVICE, 10109}};
  for (const auto& [error, code] : cases) EXPECT_EQ(SystemErrorFromResolver(error), code) << error;
}

TEST(SystemError, EveryFailureHasAText) {
  for (int error = 1; error < 200; ++error) EXPECT_NE(GetSystemErrorText(SystemErrorFromErrno(error)), "") << error;
}

}  // namespace
}  // namespace Platform
