// SPDX-License-Identifier: Apache-2.0
#include "platform/system_error.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace Platform {
namespace {

// Turns errno values into Windows error numbers and those numbers into English sentences, by
// linear search through two constant tables. The first table is keyed by errno, the second by the
// Windows number, so the result of one lookup is the key of the next: ENOENT gives 2, and 2 gives
// "The file was not found." A miss differs between the two: an unlisted errno still yields a
// failure number, while an unlisted number yields empty text. Nothing here is modified after
// compilation, so the lookups need no locking.
struct TTranslation {
  int error;
  uint32_t code;
};

// Several errno values may share a number, as EACCES and EPERM both give 5, so a number cannot be
// turned back into its errno. The search stops at the first match, so a second row for the same
// errno would have no effect. The row for 0 keeps success from falling through to
// kErrorGeneralFailure.
constexpr TTranslation kTranslations[] = {
    {0, 0},
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {ELOOP, kErrorTooManyLinks},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorIsDirectory},
    {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {EXDEV, kErrorNotSameDevice},
    {EROFS, kErrorWriteProtect},
    {EBUSY, kErrorBusy},
    {ETXTBSY, kErrorSharingViolation},
    {ENOTSUP, kErrorNotSupported},
    {ENOSYS, kErrorNotSupported},
    {EFAULT, kErrorInvalidParameter},
    {EPIPE, kErrorBrokenPipe},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorQuotaExceeded},
    {ESPIPE, kErrorSeekOnDevice},
    {ENOTEMPTY, kErrorDirectoryNotEmpty},
    {EINVAL, kErrorBadArguments},
    {EEXIST, kErrorAlreadyExists},
    {ENAMETOOLONG, kErrorNameTooLong},
    {EFBIG, kErrorFileTooLarge},
    {EIO, kErrorIoDevice},
    {EWOULDBLOCK, kErrorWouldBlock},
    {EINPROGRESS, kErrorWouldBlock},
    {ENETUNREACH, kErrorNetworkUnreachable},
    {ECONNABORTED, kErrorConnectionAborted},
    {ECONNRESET, kErrorConnectionReset},
    {ENOTCONN, kErrorNotConnected},
    {ETIMEDOUT, kErrorTimedOut},
    {ECONNREFUSED, kErrorConnectionRefused},
    {EHOSTUNREACH, kErrorHostUnreachable},
};

struct TDescription {
  uint32_t code;
  std::string_view text;
};

// Also holds numbers that no row of kTranslations yields, such as kErrorNoMoreFiles and
// kErrorHostNotFound, for callers that obtain them another way. There is no row for 0, so success
// has no text.
constexpr TDescription kDescriptions[] = {
    {kErrorFileNotFound, "The file was not found."},
    {kErrorPathNotFound, "The path was not found."},
    {kErrorTooManyOpenFiles, "Too many files are open."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "There is not enough memory."},
    {kErrorNotSameDevice, "The file cannot be moved to another device."},
    {kErrorNoMoreFiles, "There are no more files."},
    {kErrorWriteProtect, "The file system is read-only."},
    {kErrorGeneralFailure, "The operating system reported a failure."},
    {kErrorSharingViolation, "The file is in use."},
    {kErrorNotSupported, "The operation is not supported."},
    {kErrorInvalidParameter, "A parameter is invalid."},
    {kErrorBrokenPipe, "The other end of the pipe or connection is closed."},
    {kErrorDiskFull, "There is no space left on the device."},
    {kErrorSeekOnDevice, "The device cannot be positioned."},
    {kErrorDirectoryNotEmpty, "The directory is not empty."},
    {kErrorBadArguments, "An argument is invalid."},
    {kErrorBusy, "The device or resource is busy."},
    {kErrorAlreadyExists, "The file exists already."},
    {kErrorNameTooLong, "The file name is too long."},
    {kErrorFileTooLarge, "The file is too large."},
    {kErrorIsDirectory, "The path names a directory."},
    {kErrorIoDevice, "The device reported an input or output error."},
    {kErrorQuotaExceeded, "The disk quota is exhausted."},
    {kErrorTooManyLinks, "The path has too many levels of symbolic links."},
    {kErrorWouldBlock, "The operation cannot be completed without waiting."},
    {kErrorNetworkUnreachable, "The network cannot be reached."},
    {kErrorConnectionAborted, "The connection was aborted."},
    {kErrorConnectionReset, "The connection was reset by the remote host."},
    {kErrorNotConnected, "The socket is not connected."},
    {kErrorTimedOut, "The connection timed out."},
    {kErrorConnectionRefused, "The connection was refused."},
    {kErrorHostUnreachable, "The host cannot be reached."},
    {kErrorHostNotFound, "The host name is unknown."},
};

}  // namespace

uint32_t SystemErrorFromErrno(int error) {
  const auto* found = std::ranges::find(kTranslations, error, &TTranslation::error);
  // The end pointer means that no row matched and must not be dereferenced. The fallback is
  // nonzero, so an unlisted errno is never mistaken for success.
  return found != std::end(kTranslations) ? found->code : kErrorGeneralFailure;
}

// errno is overwritten by later library calls, so call this directly after the failure, before any
// cleanup or logging.
uint32_t GetLastSystemError() { return SystemErrorFromErrno(errno); }

std::string_view GetSystemErrorText(uint32_t code) {
  const auto* found = std::ranges::find(kDescriptions, code, &TDescription::code);
  // The views point at string literals and stay valid for the whole run. The empty one has a null
  // data pointer, so test for empty before handing data() to a C function.
  return found != std::end(kDescriptions) ? found->text : std::string_view();
}

}  // namespace Platform
