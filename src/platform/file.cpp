// SPDX-License-Identifier: Apache-2.0
#include "platform/file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_owner.h"
#include "platform/file_system.h"
#include "platform/signals_held.h"
#include "platform/system_error.h"
#include "platform/write_signals_held.h"

namespace Platform {
namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateFileMode = 0600;
// Staged files are hidden beside their target; scratch files carry the name that temporary files have always had.
constexpr std::string_view kStagedPrefix = ".qnl";
constexpr std::string_view kScratchPrefix = "qnl";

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

// A failed write or growth fails the call, not the process.
template <typename Call>
auto WithoutWriteSignals(Call call) {
  const CWriteSignalsHeld held;
  return RetryOnInterrupt(call);
}

mode_t ModeOf(NewFile kind) { return kind == NewFile::Staged ? kNewFileMode : kPrivateFileMode; }

// A kernel or a file system without unnamed files says so in one of these ways.
bool CannotMakeUnnamedFile(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

uint32_t FolderError(const std::string& folder) {
  return errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : GetLastPathError(folder);
}

// The list of further users and groups that may read or change a file beside those of its mode, as the system keeps
// it; empty where the file has none.
constexpr char kAccessList[] = "system.posix_acl_access";

// The list may grow between asking for its size and reading it.
template <typename Get>
std::vector<char> ReadAccessList(Get get) {
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> list(static_cast<size_t>(size));
    const ssize_t read = get(list.data(), list.size());
    if (read >= 0) {
      list.resize(static_cast<size_t>(read));
      return list;
    }
    if (errno != ERANGE) return {};
  }
  return {};
}

std::vector<char> ReadAccessList(const std::string& path) {
  return ReadAccessList([&](char* data, size_t size) { return lgetxattr(path.c_str(), kAccessList, data, size); });
}

std::vector<char> ReadAccessList(int descriptor) {
  return ReadAccessList([&](char* data, size_t size) { return fgetxattr(descriptor, kAccessList, data, size); });
}

// What such a list gives the file's group, as the group's bits of a mode, which with a list bound what the further
// users and groups get. The list is a version and then entries of a tag, the rights and an id, in little-endian order.
mode_t GetRightsOfTheGroup(const std::vector<char>& list) {
  constexpr size_t kHeaderSize = 4;
  constexpr size_t kEntrySize = 8;
  constexpr unsigned kGroupTag = 0x04;
  const auto at = [&](size_t offset) { return static_cast<unsigned>(static_cast<uint8_t>(list[offset])); };
  for (size_t offset = kHeaderSize; offset + kEntrySize <= list.size(); offset += kEntrySize) {
    if ((at(offset) | at(offset + 1) << 8) == kGroupTag) return (at(offset + 2) & 07) << 3;
  }
  return 0;
}

std::atomic<FileOwnerCall> g_fileOwnerCall{&fchown};

// A file that replaces another keeps its owner, its group, its permissions and its list of further users and groups
// where this process may give them, so that what only some could read or change stays so. Where the group cannot be
// kept, the group has no more rights than a new file would give it; where the list cannot, the group has no more than
// the list gave it, and the further users and groups lose theirs. Returns a system error, or 0.
uint32_t TakeAccessOf(int descriptor, const struct stat& earlier, const std::vector<char>& accessList) {
  // Only root gives a file away, and only a member gives it to a group.
  const FileOwnerCall giveFile = g_fileOwnerCall.load();
  const bool isGroupKept = giveFile(descriptor, earlier.st_uid, earlier.st_gid) == 0 ||
                           giveFile(descriptor, static_cast<uid_t>(-1), earlier.st_gid) == 0;
  struct stat status;
  if (fstat(descriptor, &status) != 0) return GetLastSystemError();
  mode_t mode = earlier.st_mode & ACCESSPERMS;
  if (!isGroupKept) mode &= ~S_IRWXG | (status.st_mode & S_IRWXG);
  const bool isListKept = !accessList.empty() && isGroupKept && fchmod(descriptor, mode) == 0 &&
                          fsetxattr(descriptor, kAccessList, accessList.data(), accessList.size(), 0) == 0;
  if (isListKept) return 0;
  // A new file has the default list of its folder, whose users and groups may have had no right to the earlier file.
  if (!ReadAccessList(descriptor).empty() && fremovexattr(descriptor, kAccessList) != 0) return GetLastSystemError();
  if (!accessList.empty()) mode &= ~S_IRWXG | GetRightsOfTheGroup(accessList);
  if (fchmod(descriptor, mode) == 0) return 0;
  // A file system without permissions may refuse them; that is harmless unless the new file would give more.
  return (status.st_mode & ACCESSPERMS & ~mode) == 0 ? 0 : GetLastSystemError();
}

// A device that gives bytes for as long as it is read, such as /dev/zero or /dev/urandom: a character device that is
// neither a terminal, whose user ends the input, nor the null device, which is empty. Read whole, as a file is, it
// would fill the memory or the disk and never end.
bool IsEndlessDevice(int descriptor, const struct stat& status) {
  if (!S_ISCHR(status.st_mode) || isatty(descriptor)) return false;
  struct stat null;
  return stat("/dev/null", &null) != 0 || status.st_rdev != null.st_rdev;
}

// A file of the system's own, such as those under /proc, says that it is empty and yet gives what it holds when it is
// read. Its size is no length: it is read as a pipe is, to its end.
bool IsSizeUnknown(int descriptor, const struct stat& status) {
  if (!S_ISREG(status.st_mode) || status.st_size != 0) return false;
  uint8_t byte = 0;
  return RetryOnInterrupt([&] { return pread(descriptor, &byte, 1, 0); }) > 0;
}

// A rename lasts through a crash once the folder that holds the name is on the disk. By then the new file has taken
// the path's place, so a folder that cannot be flushed is no reason to call the file lost.
void FlushFolder(const std::string& folder) {
  const int descriptor = RetryOnInterrupt([&] { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (descriptor < 0) return;
  RetryOnInterrupt([&] { return fsync(descriptor); });
  close(descriptor);
}

}  // namespace

FileOwnerCall SetFileOwnerCall(FileOwnerCall call) { return g_fileOwnerCall.exchange(call); }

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

// Readers and writers hold an advisory lock, so that naming one file as input and output fails and does not destroy it,
// and a file that one stream writes, such as a log, takes no second writer, which would cut it and write over it.
uint32_t CFileHandle::Prepare(FileAccess access, FileCreation creation) {
  struct stat status;
  if (fstat(m_descriptor, &status) != 0) return GetLastSystemError();
  if (S_ISDIR(status.st_mode)) return kErrorIsDirectory;
  if (access == FileAccess::Read && IsEndlessDevice(m_descriptor, status)) return kErrorFileTooLarge;
  m_isSeekable = S_ISREG(status.st_mode) && !(access == FileAccess::Read && IsSizeUnknown(m_descriptor, status));
  if (!m_isSeekable) return 0;

  if (access == FileAccess::Read) {
    flock(m_descriptor, LOCK_SH | LOCK_NB);
    return 0;
  }
  if (flock(m_descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return kErrorSharingViolation;
  if (creation == FileCreation::CreateAlways && status.st_size != 0 && ftruncate(m_descriptor, 0) != 0) {
    return GetLastSystemError();
  }
  return 0;
}

uint32_t CFileHandle::Create(const std::string& folder, NewFile kind) {
  m_descriptor = RetryOnInterrupt([&] { return open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, ModeOf(kind)); });
  m_isLinkable = m_descriptor >= 0;
  if (!m_isLinkable) {
    if (!CannotMakeUnnamedFile(errno)) return FolderError(folder);
    // A named file that loses its name at once has none either, but cannot get one again.
    std::string path;
    if (const uint32_t error = CreateNamed(folder, kind, path); error != 0) return error;
    unlink(path.c_str());
  }
  m_isOwned = m_isSeekable = true;
  if (kind != NewFile::Scratch) {
    m_folder = folder;
    m_kind = kind;
  }
  return 0;
}

uint32_t CFileHandle::CreateNamed(const std::string& folder, NewFile kind, std::string& path) {
  const std::string_view prefix = kind == NewFile::Scratch ? kScratchPrefix : kStagedPrefix;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    path = MakeRandomPath(folder, prefix);
    constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    m_descriptor = RetryOnInterrupt([&] { return open(path.c_str(), kFlags, ModeOf(kind)); });
    if (m_descriptor >= 0) return 0;
    if (errno != EEXIST) return FolderError(folder);
  }
  return kErrorAlreadyExists;
}

uint32_t CFileHandle::Publish(const std::string& path) {
  if (m_folder.empty()) return kErrorInvalidHandle;
  // The file that the rename replaces, not one that a link at the path leads to; and not one that another user put
  // where anyone may, whose owner and permissions would take this user's file from them.
  struct stat earlier;
  const bool replaces = m_kind == NewFile::Staged && lstat(path.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode) &&
                        !IsPutThereByAnother(path);
  uint32_t error = replaces ? TakeAccessOf(m_descriptor, earlier, ReadAccessList(path)) : 0;
  if (error == 0 && RetryOnInterrupt([&] { return fsync(m_descriptor); }) != 0) error = GetLastSystemError();
  {
    // From the moment the file has a name until it has the path's, a signal that ends the process would leave it
    // beside the path; it waits.
    const CSignalsHeld held;
    // Without the process's descriptor table, and without the right to link by descriptor, a copy is made as well.
    if (error == 0) error = m_isLinkable && LinkStaged() == 0 ? 0 : CopyToNamedFile();
    if (error == 0 && std::rename(m_stagedPath.c_str(), path.c_str()) != 0) error = GetLastPathError(path);
    if (error != 0 && !m_stagedPath.empty()) unlink(m_stagedPath.c_str());
  }
  if (error == 0) FlushFolder(m_folder);
  m_stagedPath.clear();
  m_folder.clear();
  return error;
}

// An unnamed file gets a name through the link that the process's descriptor table shows for it.
uint32_t CFileHandle::LinkStaged() {
  const std::string self = "/proc/self/fd/" + std::to_string(m_descriptor);
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string path = MakeRandomPath(m_folder, kStagedPrefix);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        linkat(m_descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) {
      m_stagedPath = std::move(path);
      return 0;
    }
    if (errno != EEXIST) return GetLastSystemError();
  }
  return kErrorAlreadyExists;
}

// Where a file cannot be linked, its content goes into a new named one, which thus has a name only while it is
// published.
uint32_t CFileHandle::CopyToNamedFile() {
  CFileHandle copy;
  if (const uint32_t error = copy.CreateNamed(m_folder, m_kind, m_stagedPath); error != 0) {
    m_stagedPath.clear();
    return error;
  }
  copy.m_isOwned = copy.m_isSeekable = true;
  struct stat status;
  if (fstat(m_descriptor, &status) != 0) return GetLastSystemError();
  if (const uint32_t error = TakeAccessOf(copy.m_descriptor, status, ReadAccessList(m_descriptor)); error != 0) {
    return error;
  }
  constexpr size_t kBlockSize = size_t{1} << 16;
  std::vector<uint8_t> block(kBlockSize);
  for (int64_t offset = 0;;) {
    const std::optional<size_t> count = Read(offset, block);
    if (!count) return GetLastSystemError();
    if (*count == 0) break;
    for (size_t written = 0; written < *count;) {
      const std::optional<size_t> part = copy.Write(offset, std::span(block).subspan(written, *count - written));
      if (!part || *part == 0) return part ? kErrorDiskFull : GetLastSystemError();
      written += *part;
      offset += static_cast<int64_t>(*part);
    }
  }
  return RetryOnInterrupt([&] { return fsync(copy.m_descriptor); }) == 0 ? 0 : GetLastSystemError();
}

uint32_t CFileHandle::Attach(StandardStream stream) {
  constexpr int kDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  const int descriptor = kDescriptors[static_cast<int>(stream)];
  struct stat status;
  if (stream == StandardStream::Input && fstat(descriptor, &status) == 0 && IsEndlessDevice(descriptor, status)) {
    return kErrorFileTooLarge;
  }
  m_descriptor = descriptor;
  return 0;
}

std::optional<int64_t> CFileHandle::GetSize() const {
  const std::optional<SOpenFileStatus> status = GetStatus();
  return status ? std::optional(status->size) : std::nullopt;
}

std::optional<SOpenFileStatus> CFileHandle::GetStatus() const {
  constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
  struct stat status;
  if (!m_isSeekable || fstat(m_descriptor, &status) != 0) return std::nullopt;
  return SOpenFileStatus{status.st_size, status.st_mtim.tv_sec * kNanosecondsPerSecond + status.st_mtim.tv_nsec};
}

uint32_t CFileHandle::SetSize(int64_t size) const {
  if (!m_isSeekable) return kErrorSeekOnDevice;
  return WithoutWriteSignals([&] { return ftruncate(m_descriptor, size); }) == 0 ? 0 : GetLastSystemError();
}

std::optional<size_t> CFileHandle::Read(int64_t offset, std::span<uint8_t> buffer) const {
  return CountOf(RetryOnInterrupt([&] {
    return m_isSeekable ? pread(m_descriptor, buffer.data(), buffer.size(), offset)
                        : read(m_descriptor, buffer.data(), buffer.size());
  }));
}

std::optional<size_t> CFileHandle::Write(int64_t offset, std::span<const uint8_t> data) const {
  return CountOf(WithoutWriteSignals([&] {
    return m_isSeekable ? pwrite(m_descriptor, data.data(), data.size(), offset)
                        : write(m_descriptor, data.data(), data.size());
  }));
}

}  // namespace Platform
