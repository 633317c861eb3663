// SPDX-License-Identifier: Apache-2.0
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/process.h"
#include "platform/random.h"
#include "platform/system_error.h"

namespace Platform {
namespace {

// Wraps the system's calls on paths, so that callers get an error number, an optional or an empty
// string in place of errno. Failures tied to a path go through GetLastPathError, which reads
// errno, so nothing may change errno between the failed call and it. GetFileStatus and
// ListDirectory share StatusOf, and CreateUniqueFile takes its names from MakeRandomPath, as
// staged files do. Nothing is remembered between calls, so an answer may be out of date once it is
// returned.
constexpr mode_t kSharedFolderMode = 0777;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

uint32_t ErrorOf(int result, const std::string& path) { return result == 0 ? 0 : GetLastPathError(path); }

// Empty unless the variable holds an absolute path.
std::string GetPathVariable(const char* name) {
  std::string path = GetEnvironmentVariable(name).value_or("");
  return path.starts_with(kPathSeparator) ? path : std::string();
}

SFileStatus StatusOf(const struct stat& status) {
  return {.isDirectory = S_ISDIR(status.st_mode),
          .isRegularFile = S_ISREG(status.st_mode),
          .isReadOnly = (status.st_mode & kWriteBits) == 0,
          .lastWriteSeconds = status.st_mtim.tv_sec,
          .lastWriteNanoseconds = status.st_mtim.tv_nsec,
          .lastStatusChangeSeconds = status.st_ctim.tv_sec,
          .lastStatusChangeNanoseconds = status.st_ctim.tv_nsec,
          .size = static_cast<uint64_t>(status.st_size)};
}

// The entry of a listing, with its status where it is wanted. Only a link, or a file system that does not tell the
// kind of an entry, needs a look at the entry to tell a folder.
SDirectoryListing::SEntry MakeEntry(const std::string& path, DIR* folder, const dirent& entry,
                                    const StatusFilter& wantsStatus) {
  SDirectoryListing::SEntry made{
      .name = entry.d_name, .isDirectory = entry.d_type == DT_DIR, .isOwnDirectory = entry.d_type == DT_DIR};
  // A link to a folder comes as DT_LNK: the look below follows it and sets isDirectory, while
  // isOwnDirectory stays false.
  const bool kindKnown = entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN;
  const bool wanted = !made.isDirectory && wantsStatus && wantsStatus(made.name);
  if (kindKnown && !wanted) return made;
  struct stat status;
  if (fstatat(dirfd(folder), entry.d_name, &status, 0) != 0) {
    // A link that leads nowhere ends here. It stays in the listing, and its error is kept only
    // where its status was wanted.
    if (wanted) made.status = SFileStatus{.error = GetLastPathError(path + kPathSeparator + made.name)};
    return made;
  }
  made.isDirectory = S_ISDIR(status.st_mode);
  if (wanted && !made.isDirectory) made.status = StatusOf(status);
  return made;
}

std::string MakeRandomNumber() {
  std::array<uint8_t, 6> bytes;
  FillRandom(bytes);
  std::string digits;
  // The high half comes first: 0x3F gives "3F", and six bytes give 12 digits.
  for (const uint8_t byte : bytes) digits += {"0123456789ABCDEF"[byte >> 4], "0123456789ABCDEF"[byte & 15]};
  return digits;
}

}  // namespace

SFileStatus GetFileStatus(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {.error = GetLastPathError(path)};
  return StatusOf(status);
}

std::optional<SFileIdentity> GetFileIdentity(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return SFileIdentity{.device = status.st_dev, .node = status.st_ino};
}

// Compares what the paths lead to, so two links to one file match. Two missing files do not:
// without a first identity the answer is false.
bool IsSameFile(const std::string& first, const std::string& second) {
  const std::optional<SFileIdentity> firstIdentity = GetFileIdentity(first);
  return firstIdentity && firstIdentity == GetFileIdentity(second);
}

SDirectoryListing ListDirectory(const std::string& path, const StatusFilter& wantsStatus) {
  SDirectoryListing listing;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(path.c_str()), closedir);
  if (!folder) {
    listing.error = errno == ENOENT ? kErrorPathNotFound : GetLastSystemError();
    return listing;
  }
  // readdir returns null both at the end and on failure, and only errno tells them apart. It is
  // cleared before each call because MakeEntry may have left an error in it.
  for (errno = 0; const dirent* entry = readdir(folder.get()); errno = 0) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") listing.entries.push_back(MakeEntry(path, folder.get(), *entry, wantsStatus));
  }
  listing.error = GetLastSystemError();
  std::ranges::sort(listing.entries, {}, &SDirectoryListing::SEntry::name);
  return listing;
}

uint32_t CreateDirectory(const std::string& path) { return ErrorOf(mkdir(path.c_str(), kSharedFolderMode), path); }

uint32_t EnsurePrivateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return GetLastPathError(path);
  struct stat status;
  // lstat does not follow a link, so a link at the path is refused even if it leads to a private
  // folder.
  if (lstat(path.c_str(), &status) != 0) return GetLastPathError(path);
  // Others may read but not write: the user's own folder passes with mode 0755 and fails with
  // 0775.
  const bool isPrivate = status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return S_ISDIR(status.st_mode) && isPrivate ? 0 : kErrorAccessDenied;
}

bool IsPutThereByAnother(const std::string& path) {
  struct stat entry;
  struct stat folder;
  const std::string parent = std::filesystem::path(path).parent_path();
  if (lstat(path.c_str(), &entry) != 0 || stat(parent.empty() ? "." : parent.c_str(), &folder) != 0) return false;
  // Both bits are needed, as in a /tmp of mode 1777, where anyone may add an entry.
  const bool isShared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  // The folder's owner is not counted as another: in root's /tmp, user 1000 gets true for a file
  // of user 1001 and false for one of root.
  return isShared && entry.st_uid != geteuid() && entry.st_uid != folder.st_uid;
}

bool IsDescriptorLink(const std::string& path) {
  std::error_code error;
  // Only the parent is resolved. Resolving the whole path would follow the descriptor's own link
  // and lose the folder it stands in.
  const std::filesystem::path folder = std::filesystem::canonical(std::filesystem::path(path).parent_path(), error);
  if (error) return false;
  const std::filesystem::path descriptors = std::filesystem::canonical("/proc/self/fd", error);
  return !error && folder == descriptors;
}

uint32_t RemoveFile(const std::string& path) { return ErrorOf(unlink(path.c_str()), path); }

uint32_t RenameFile(const std::string& path, const std::string& newPath) {
  return ErrorOf(std::rename(path.c_str(), newPath.c_str()), newPath);
}

uint32_t SetReadOnly(const std::string& path, bool readOnly) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return GetLastPathError(path);
  const mode_t mode = status.st_mode & ALLPERMS;
  // Taking the write bits off 0664 gives 0444; giving write access back adds only the owner's, so
  // the result is 0644, not 0664.
  return ErrorOf(chmod(path.c_str(), readOnly ? mode & ~kWriteBits : mode | S_IWUSR), path);
}

uint32_t CheckMayWrite(const std::string& path) {
  // AT_EACCESS asks for the effective user, as open does, not the real one. A path that does not
  // exist yet passes.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT || errno == ENOTDIR) return 0;
  return GetLastPathError(path);
}

std::string MakeRandomPath(const std::string& folder, std::string_view prefix) {
  return folder + kPathSeparator + std::string(prefix) + MakeRandomNumber() + ".tmp";
}

std::optional<std::string> CreateUniqueFile(const std::string& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string path = MakeRandomPath(folder, prefix);
    // O_EXCL makes the check and the creation one step, so a file or link already at the name is
    // never opened; the loop then tries another name.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (descriptor >= 0) {
      close(descriptor);
      return path;
    }
    if (errno != EEXIST && errno != EINTR) break;
  }
  return std::nullopt;
}

std::string GetWorkingDirectory() {
  std::array<char, PATH_MAX> path;
  return getcwd(path.data(), path.size()) ? path.data() : "";
}

std::string GetTempDirectory() {
  const std::string path = GetPathVariable("TMPDIR");
  return path.empty() ? "/tmp" : path;
}

std::string GetUserCacheDirectory() {
  std::string path = GetPathVariable("XDG_CACHE_HOME");
  // HOME serves only where XDG_CACHE_HOME is unset or not absolute. With neither, the path stays
  // empty, both calls below fail and the result is empty.
  if (const std::string home = GetPathVariable("HOME"); path.empty() && !home.empty()) path = home + "/.cache";
  // The result is not looked at, since the folder may well exist; the status below decides. Only
  // the last folder of the path is made.
  mkdir(path.c_str(), kPrivateFolderMode);
  return GetFileStatus(path).isDirectory ? path : std::string();
}

uint32_t GetLastPathError(const std::string& path) {
  if (errno != ENOENT) return GetLastSystemError();
  // ENOENT does not say which part is missing, so the folder is looked for: "/a/b" asks for
  // "/a/.", and "b", without a separator, asks for ".".
  const std::string folder = path.substr(0, path.rfind(kPathSeparator) + 1) + '.';
  return !path.empty() && access(folder.c_str(), F_OK) == 0 ? kErrorFileNotFound : kErrorPathNotFound;
}

}  // namespace Platform
