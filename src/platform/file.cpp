#include "platform/file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

#include "platform/file_system.h"
#include "platform/system_error.h"

namespace Platform {
namespace {

constexpr mode_t kNewFileMode = 0666;

template <typename Call>
auto RetryOnInterrupt(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

std::optional<size_t> CountOf(ssize_t result) { return result < 0 ? std::nullopt : std::optional<size_t>(result); }

int GetOpenFlags(FileAccess access, FileCreation creation) {
  constexpr int kAccessFlags[] = {O_RDONLY, O_RDWR, O_WRONLY, O_WRONLY | O_APPEND};
  return kAccessFlags[static_cast<int>(access)] | (creation == FileCreation::OpenExisting ? 0 : O_CREAT) | O_CLOEXEC |
         O_NOCTTY;
}

// Writing to a pipe without a reader raises SIGPIPE, which would end the host.
ssize_t WriteWithoutSignal(int descriptor, std::span<const uint8_t> data) {
  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  const ssize_t result = RetryOnInterrupt([&] { return write(descriptor, data.data(), data.size()); });
  if (std::cmp_less(result, data.size()) && !sigismember(&previous, SIGPIPE)) {
    constexpr timespec kAtOnce{};
    sigtimedwait(&pipeSignal, nullptr, &kAtOnce);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace

CFileHandle::~CFileHandle() {
  if (m_isOwned) close(m_descriptor);
}

uint32_t CFileHandle::Open(const std::string& path, FileAccess access, FileCreation creation) {
  m_descriptor = RetryOnInterrupt([&] { return open(path.c_str(), GetOpenFlags(access, creation), kNewFileMode); });
  if (m_descriptor < 0) return GetLastPathError(path);
  const uint32_t error = Prepare(access, creation);
  m_isOwned = error == 0;
  if (!m_isOwned) close(std::exchange(m_descriptor, -1));
  return error;
}

// Readers hold an advisory lock, so that naming one file as input and output fails and does not destroy it.
uint32_t CFileHandle::Prepare(FileAccess access, FileCreation creation) {
  struct stat status;
  if (fstat(m_descriptor, &status) != 0) return GetLastSystemError();
  if (S_ISDIR(status.st_mode)) return kErrorAccessDenied;
  m_isSeekable = S_ISREG(status.st_mode);
  if (!m_isSeekable) return 0;

  if (access == FileAccess::Read) flock(m_descriptor, LOCK_SH | LOCK_NB);
  if (creation == FileCreation::CreateAlways && status.st_size != 0) {
    if (flock(m_descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return kErrorSharingViolation;
    if (ftruncate(m_descriptor, 0) != 0) return GetLastSystemError();
    flock(m_descriptor, LOCK_UN);
  }
  return 0;
}

void CFileHandle::Attach(StandardStream stream) {
  constexpr int kDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  m_descriptor = kDescriptors[static_cast<int>(stream)];
}

std::optional<int64_t> CFileHandle::GetSize() const {
  struct stat status;
  if (!m_isSeekable || fstat(m_descriptor, &status) != 0) return std::nullopt;
  return status.st_size;
}

std::optional<size_t> CFileHandle::Read(int64_t offset, std::span<uint8_t> buffer) const {
  return CountOf(RetryOnInterrupt([&] {
    return m_isSeekable ? pread(m_descriptor, buffer.data(), buffer.size(), offset)
                        : read(m_descriptor, buffer.data(), buffer.size());
  }));
}

std::optional<size_t> CFileHandle::Write(int64_t offset, std::span<const uint8_t> data) const {
  if (!m_isSeekable) return CountOf(WriteWithoutSignal(m_descriptor, data));
  return CountOf(RetryOnInterrupt([&] { return pwrite(m_descriptor, data.data(), data.size(), offset); }));
}

}  // namespace Platform
