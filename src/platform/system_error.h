// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

// Callers of the API know the operating system's errors by their Windows numbers, so errno is translated.
namespace Platform {

// Names the Windows error numbers that the platform layer reports and declares the functions that
// produce and describe them. A failed system call leaves errno, GetLastSystemError turns it into
// one of these numbers, and GetSystemErrorText turns the number into a sentence. The values are
// fixed by Windows and are what callers compare against, so they must not be renumbered.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorNotSameDevice = 17;
inline constexpr uint32_t kErrorNoMoreFiles = 18;
inline constexpr uint32_t kErrorWriteProtect = 19;
// Also the answer for an errno without a translation, so it says only that something failed.
inline constexpr uint32_t kErrorGeneralFailure = 31;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorNotSupported = 50;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorBrokenPipe = 109;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorSeekOnDevice = 132;
inline constexpr uint32_t kErrorDirectoryNotEmpty = 145;
// EINVAL becomes this number, while EFAULT becomes kErrorInvalidParameter.
inline constexpr uint32_t kErrorBadArguments = 160;
inline constexpr uint32_t kErrorBusy = 170;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorNameTooLong = 206;
inline constexpr uint32_t kErrorFileTooLarge = 223;
inline constexpr uint32_t kErrorIsDirectory = 336;
inline constexpr uint32_t kErrorIoDevice = 1117;
inline constexpr uint32_t kErrorQuotaExceeded = 1295;
inline constexpr uint32_t kErrorTooManyLinks = 1921;
// From here on the numbers are those of Windows Sockets. Both EWOULDBLOCK and EINPROGRESS arrive
// here, so a connection still being set up looks the same as a transfer that would have to wait.
inline constexpr uint32_t kErrorWouldBlock = 10035;
inline constexpr uint32_t kErrorNetworkUnreachable = 10051;
inline constexpr uint32_t kErrorConnectionAborted = 10053;
inline constexpr uint32_t kErrorConnectionReset = 10054;
inline constexpr uint32_t kErrorNotConnected = 10057;
inline constexpr uint32_t kErrorTimedOut = 10060;
inline constexpr uint32_t kErrorConnectionRefused = 10061;
inline constexpr uint32_t kErrorHostUnreachable = 10065;
// Name resolution does not report through errno, so the errno translation never yields this
// number.
inline constexpr uint32_t kErrorHostNotFound = 11001;
inline constexpr uint32_t kErrorTryAgain = 11002;
inline constexpr uint32_t kErrorNoRecovery = 11003;
inline constexpr uint32_t kErrorInvalidArgument = 10022;
inline constexpr uint32_t kErrorSocketTypeNotSupported = 10044;
inline constexpr uint32_t kErrorFamilyNotSupported = 10047;
inline constexpr uint32_t kErrorTypeNotFound = 10109;

// 0 for 0, kErrorGeneralFailure for a value without a counterpart.
uint32_t SystemErrorFromErrno(int error);
// The same for the calling thread's errno.
uint32_t GetLastSystemError();

// Empty for a number that is not named above.
std::string_view GetSystemErrorText(uint32_t code);

}  // namespace Platform
