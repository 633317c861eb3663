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

// An open file. One on a disk is read and written at any offset; a pipe or terminal ignores the offsets.
class CFileHandle {
 public:
  CFileHandle() = default;
  ~CFileHandle();
  CFileHandle(const CFileHandle&) = delete;
  CFileHandle& operator=(const CFileHandle&) = delete;

  // Returns a system error, or 0. A file that is open for reading elsewhere is not emptied: a sharing violation.
  uint32_t Open(const std::string& path, FileAccess access, FileCreation creation);
  // The standard streams stay open when the handle goes.
  void Attach(StandardStream stream);

  bool IsOpen() const { return m_descriptor >= 0; }
  bool IsSeekable() const { return m_isSeekable; }
  // Nothing for what is not on a disk.
  std::optional<int64_t> GetSize() const;

  // The number of bytes transferred; nothing on failure.
  std::optional<size_t> Read(int64_t offset, std::span<uint8_t> buffer) const;
  std::optional<size_t> Write(int64_t offset, std::span<const uint8_t> data) const;

 private:
  uint32_t Prepare(FileAccess access, FileCreation creation);

  int m_descriptor = -1;
  bool m_isOwned = false;
  bool m_isSeekable = false;
};

}  // namespace Platform
