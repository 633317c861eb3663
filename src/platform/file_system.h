// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Operations on paths. Those that return a number return a system error (system_error.h), or 0.
namespace Platform {

inline constexpr char kPathSeparator = '/';

struct SFileStatus {
  uint32_t error = 0;
  bool isDirectory = false;
  bool isRegularFile = false;
  bool isReadOnly = false;
  int64_t lastWriteSeconds = 0;  // Since 1970.
  int64_t lastWriteNanoseconds = 0;
  // Of the last change to the content or to who may read it; no call sets it back.
  int64_t lastStatusChangeSeconds = 0;
  int64_t lastStatusChangeNanoseconds = 0;
  uint64_t size = 0;
};

struct SDirectoryListing {
  struct SEntry {
    std::string name;
    bool isDirectory;
    // Of the entries other than folders that the listing was asked to look at, with links followed.
    std::optional<SFileStatus> status;
    // Whether the folder tells that the entry is a folder itself, not a link to one, so that its path without links
    // is that of the listed folder followed by its name.
    bool isOwnDirectory = false;
  };

  uint32_t error = 0;
  // Sorted by name, without "." and "..".
  std::vector<SEntry> entries;
};

// Which entries of a folder, by name, a listing also takes the status of.
using StatusFilter = std::function<bool(std::string_view name)>;

// Both follow symbolic links. A listing takes the status of the entries that `wantsStatus` names through the folder it
// has open, which costs less than a look at each whole path.
SFileStatus GetFileStatus(const std::string& path);
SDirectoryListing ListDirectory(const std::string& path, const StatusFilter& wantsStatus = {});

// What tells one file from every other, also one that is no regular file, such as a pipe.
struct SFileIdentity {
  uint64_t device = 0;
  uint64_t node = 0;

  bool operator==(const SFileIdentity&) const = default;
};

// Of the file that the path, followed, leads to; nothing where it leads nowhere.
std::optional<SFileIdentity> GetFileIdentity(const std::string& path);
// Whether both paths, followed, lead to one file, also one that is no regular file, such as a pipe.
bool IsSameFile(const std::string& first, const std::string& second);

uint32_t CreateDirectory(const std::string& path);
// Succeeds when the folder is, or can be made, one that belongs to this user and that no other can write to.
uint32_t EnsurePrivateDirectory(const std::string& path);
uint32_t RemoveFile(const std::string& path);
uint32_t RenameFile(const std::string& path, const std::string& newPath);
uint32_t SetReadOnly(const std::string& path, bool readOnly);
// Whether this process, by its effective user and groups, may write to the file that the path leads to, as an open
// for writing asks: 0 also where there is no such file; the system's refusal otherwise.
uint32_t CheckMayWrite(const std::string& path);

// Whether what is at the path, not followed, was put there by another user in a folder where anyone may make names and
// only their owner may take them away, such as /tmp: not by this user, nor by the folder's owner. A link of that kind
// leads where that user chose, and a file of that kind has the owner and permissions that user chose.
bool IsPutThereByAnother(const std::string& path);

// Whether the path, not followed, is a link of this process's descriptor table, which leads to the file that the
// descriptor has open.
bool IsDescriptorLink(const std::string& path);

// A path in the folder named by the prefix, a random hexadecimal number and ".tmp".
std::string MakeRandomPath(const std::string& folder, std::string_view prefix);
// Creates an empty file for this user alone at such a path.
std::optional<std::string> CreateUniqueFile(const std::string& folder, std::string_view prefix);
// How often a random name is drawn again when a file of that name exists.
inline constexpr int kMaxNameAttempts = 100;

// Empty when unknown.
std::string GetWorkingDirectory();
std::string GetTempDirectory();
// Created when it is missing; empty when the user has none.
std::string GetUserCacheDirectory();

// The system error for errno after a call on this path, which tells a missing file from a missing folder.
uint32_t GetLastPathError(const std::string& path);

}  // namespace Platform
