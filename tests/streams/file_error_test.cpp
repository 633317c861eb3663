// SPDX-License-Identifier: Apache-2.0
#include "streams/file_error.h"

#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "base/unicode.h"
#include "platform/system_error.h"

namespace ZEB {
namespace {

// A file that no space is left for keeps the system's code, whether the disk or the user's quota is full; any other
// reason goes on the message of PDF_E_FILECREATE.
TEST(FileError, KeepsTheCodeOfAFileThatNoSpaceIsLeftFor) {
  const CFile file(u"/srv/archive/out.pdf");
  const struct {
    uint32_t systemCode, code;
    std::u16string message;
  } cases[] = {
      {Platform::kErrorDiskFull, Platform::kErrorDiskFull,
       u"/srv/archive/out.pdf: There is no space left on the device."},
      {Platform::kErrorQuotaExceeded, Platform::kErrorQuotaExceeded,
       u"/srv/archive/out.pdf: The disk quota is exhausted."},
      {Platform::kErrorIsDirectory, PDF_E_FILECREATE,
       u"The file couldn't be created: /srv/archive/out.pdf: The path names a directory."},
  };
  for (const auto& [systemCode, code, message] : cases) {
    const std::unique_ptr<CContextError> error = MakeCreateError(systemCode, file);
    EXPECT_EQ(error->GetCode(), code) << systemCode;
    EXPECT_EQ(error->GetMessage(), message) << systemCode;
  }
}

}  // namespace
}  // namespace ZEB
