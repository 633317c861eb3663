// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Platform {

enum class FileAccess { Read, ReadWrite, Write, Append };
enum class FileCreation { OpenExisting, OpenAlways, CreateAlways };
enum class StandardStream { Input, Output, Error };
// What a new file that no path leads to is for.
enum class NewFile {
  // For this process alone, and never named: it is gone when it is closed or when the process ends, however it ends.
  Scratch,
  // A file that takes a path's place once it is whole. Until then no other open reaches it; its mode is that of the
  // file that it replaces, or of any new file under the umask.
  Staged,
  // The same, for this user alone.
  PrivateStaged,
};

// What an open file on a disk is like now.
struct SOpenFileStatus {
  int64_t size = 0;
  // In nanoseconds since 1970.
  int64_t lastWriteTime = 0;
};

// An open file. One on a disk is read and written at any offset; a pipe or terminal ignores the offsets.
class CFileHandle {
 public:
  CFileHandle() = default;
  ~CFileHandle();
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;

  // Returns a system error, or 0. A file that is open for reading elsewhere is not emptied: a sharing violation. A
  // device that never ends is not opened for reading: the file is too large. A file read that says it is empty but
  // is not, such as one under /proc, has no size and is read to its end, as a pipe is.
  uint32_t Open(const std::string& path, FileAccess access, FileCreation creation);
  // Creates the file in the folder. Where the file system cannot make a file without a name, it gets a new random one
  // that no other file had, and loses it at once.
  uint32_t Create(const std::string& folder, NewFile kind);
  // Puts a staged file, written to the disk, in the path's place, which must be in its folder: whoever opens the path
  // finds the earlier file or the whole new one, never a part, also after a crash. A file that replaces another takes
  // its owner, group and permissions where it may. Once only: a file that fails to take the place has no name
  // afterwards.
  uint32_t Publish(const std::string& path);
  // The standard streams stay open when the handle goes. Returns a system error, or 0. Reading refuses a device that
  // never ends, such as /dev/zero, whether it is named or is the standard input, as it could only be read for ever.
  uint32_t Attach(StandardStream stream);

  bool IsOpen() const { return m_descriptor >= 0; }
  bool IsSeekable() const { return m_isSeekable; }
  // Nothing for what is not on a disk.
  std::optional<int64_t> GetSize() const;
  // The size and when the file was last written, from one look at it, for whoever asks again and again whether it
  // changed; nothing for what is not on a disk.
  std::optional<SOpenFileStatus> GetStatus() const;
  // Cuts a file on a disk, or lengthens it with zeros. Returns a system error, or 0.
  uint32_t SetSize(int64_t size) const;

  // The number of bytes transferred; nothing on failure.
  std::optional<size_t> Read(int64_t offset, std::span<uint8_t> buffer) const;
  std::optional<size_t> Write(int64_t offset, std::span<const uint8_t> data) const;

 private:
  friend class CFileMapping;

  uint32_t Prepare(FileAccess access, FileCreation creation);
  uint32_t CreateNamed(const std::string& folder, NewFile kind, std::string& path);
  uint32_t LinkStaged();
  uint32_t CopyToNamedFile();

  int m_descriptor = -1;
  // Of a staged file: where it was created, what it is, whether it can be linked to a name, and the name that it has
  // while it is published.
  std::string m_folder;
  NewFile m_kind = NewFile::Scratch;
  bool m_isLinkable = false;
  std::string m_stagedPath;
  bool m_isOwned = false;
  bool m_isSeekable = false;
};

}  // namespace Platform
