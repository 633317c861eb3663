// SPDX-License-Identifier: Apache-2.0
#include "platform/system_error.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

#include "platform/socket.h"

namespace Platform {
namespace {

TEST(SystemError, UsesTheNumbersThatCallersKnow) {
  // The mapping cannot be turned back into an errno, since EACCES and EPERM both become 5. Zero
  // stays 0, and EAGAIN and ETIMEDOUT take the socket codes 10035 and 10060.
  const std::pair<int, uint32_t> cases[] = {
      {0, 0},         {ENOENT, 2},   {ENOTDIR, 3},    {EACCES, 5},        {EPERM, 5},          {EXDEV, 17},
      {EROFS, 19},    {EBUSY, 170},  {ENOSPC, 112},   {EEXIST, 183},      {EISDIR, 336},       {EIO, 1117},
      {EDQUOT, 1295}, {ELOOP, 1921}, {EAGAIN, 10035}, {ETIMEDOUT, 10060}, {ENAMETOOLONG, 206}, {EMFILE, 4}};
  for (const auto& [error, code] : cases) EXPECT_EQ(SystemErrorFromErrno(error), code) << error;
}

// Each cause has a text of its own, so that a directory is not called a refusal, nor a loop of links a missing path.
TEST(SystemError, NamesTheCauseOfAFailedOpen) {
  const std::pair<int, std::string_view> cases[] = {
      {EISDIR, "The path names a directory."},  {ELOOP, "The path has too many levels of symbolic links."},
      {EDQUOT, "The disk quota is exhausted."}, {EACCES, "Access is denied."},
      {ENOTDIR, "The path was not found."},     {EBUSY, "The device or resource is busy."},
  };
  // The text is reached through the code: ENOTDIR first becomes 3, and 3 has the text of a path
  // that was not found.
  for (const auto& [error, text] : cases) EXPECT_EQ(GetSystemErrorText(SystemErrorFromErrno(error)), text) << error;
}

TEST(SystemError, NamesResolverFailuresAsWindowsSocketsDoes) {
  // The EAI_ values are numbered apart from errno, so they need a conversion of their own.
  // EAI_MEMORY becomes 8, outside the 11000 range that the name lookup failures share.
  const std::pair<int, uint32_t> cases[] = {{EAI_NONAME, 11001}, {EAI_AGAIN, 11002},  {EAI_FAIL, 11003},
                                            {EAI_MEMORY, 8},     {EAI_FAMILY, 10047}, {EAI_SERVICE, 10109}};
  for (const auto& [error, code] : cases) EXPECT_EQ(SystemErrorFromResolver(error), code) << error;
}

TEST(SystemError, EveryFailureHasAText) {
  // The range runs past the errno values that Linux defines, so a number without a name must get a
  // text as well.
  for (int error = 1; error < 200; ++error) EXPECT_NE(GetSystemErrorText(SystemErrorFromErrno(error)), "") << error;
}

}  // namespace
}  // namespace Platform
