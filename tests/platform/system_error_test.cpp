#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace Platform {
namespace {

TEST(SystemError, UsesTheNumbersThatCallersKnow) {
  const std::pair<int, uint32_t> cases[] = {{0, 0},        {ENOENT, 2},     {ENOTDIR, 3},      {EACCES, 5},
                                            {EEXIST, 183}, {EAGAIN, 10035}, {ETIMEDOUT, 10060}};
  for (const auto& [error, code] : cases) EXPECT_EQ(SystemErrorFromErrno(error), code);
}

TEST(SystemError, EveryFailureHasAText) {
  for (int error = 1; error < 200; ++error) EXPECT_NE(GetSystemErrorText(SystemErrorFromErrno(error)), "") << error;
}

}  // namespace
}  // namespace Platform
