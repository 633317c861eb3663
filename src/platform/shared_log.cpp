// SPDX-License-Identifier: Apache-2.0
#include "platform/shared_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/write_signals_held.h"

namespace Platform {

// Appends the text with a single write to a descriptor opened with O_APPEND, so that the kernel
// picks the end of the file and writes there in one step.
TAppendResult AppendToSharedLog(const std::string& path, std::string_view header, std::string_view record) {
  constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC;
  constexpr mode_t kAnyoneWithinUmask = 0666;

  const std::string withHeader = std::string(header).append(record);
  std::string_view text = withHeader;
  // O_EXCL lets just one process create the file; the others get EEXIST and append their record
  // without the header.
  int file = open(path.c_str(), kAppend | O_CREAT | O_EXCL, kAnyoneWithinUmask);
  if (file < 0 && errno == EEXIST) {
    file = open(path.c_str(), kAppend);
    text = record;
  }
  if (file < 0) return TAppendResult::CannotOpen;

  bool written = false;
  {
    const CWriteSignalsHeld held;
    written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // The close stands first so that it also runs after a failed write.
  return close(file) == 0 && written ? TAppendResult::Written : TAppendResult::CannotWrite;
}

}  // namespace Platform
