// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZEB {

class IErrorContext;

// An absolute path in the file system, and the operations on what it names. Narrow paths are taken as the system
// spells them. Every operation leaves its outcome as the thread's last error; a failure is also traced and reported
// to the error context.
class CFile {
 public:
  enum class Parents { MustExist, Create };
  enum class Case { Exact, Ignore };
  enum class ReadOnlyFile { AsIs, Force };

  explicit CFile(IErrorContext* errorContext = nullptr) : m_errorContext(errorContext) {}
  explicit CFile(std::u16string_view path, IErrorContext* errorContext = nullptr);
  explicit CFile(std::string_view path, IErrorContext* errorContext = nullptr);
  CFile(const CFile& folder, std::u16string_view name, IErrorContext* errorContext = nullptr);
  CFile(const CFile& folder, std::u16string_view name, std::u16string_view secondName,
        IErrorContext* errorContext = nullptr);

  // The user's cache folder, created when missing; without a path when there is none.
  static CFile GetLocalAppDataFolder();
  static CFile GetTempFolder();

  // Makes the path absolute and drops a trailing separator. An empty or impossible path empties the object.
  void SetPath(std::u16string_view path);
  void SetPath(std::string_view path);
  bool HasPath() const { return !m_systemPath.empty(); }
  const std::u16string& GetPath() const { return m_path; }
  // The path as system calls and other libraries take it.
  const std::string& GetPathText() const { return m_systemPath; }
  IErrorContext* GetErrorContext() const { return m_errorContext; }

  std::u16string_view GetFileName() const;
  // Without the dot. A dot that begins the file name starts no extension.
  std::optional<std::u16string_view> GetExtension() const;
  // An empty `extension` asks whether there is none.
  bool HasExtension(std::u16string_view extension, Case comparison = Case::Exact) const;
  void AddExtension(std::u16string_view extension);
  void RemoveExtension();
  void ChangeExtension(std::u16string_view extension);
  void Join(std::u16string_view name);
  void Join(std::string_view name);
  // The folder that holds this file.
  CFile GetDirectory() const;

  bool CreateDirectory(Parents parents = Parents::MustExist) const;
  bool CreateParentDirectories() const;
  bool Delete(ReadOnlyFile readOnly = ReadOnlyFile::AsIs) const;
  // Replaces `target` in one step.
  bool RenameTo(const CFile& target) const;
  // Whether anything of this name exists. Its absence is no error.
  bool FindEntry() const;
  bool IsDirectory() const;
  // In units of 100 ns since 1601; 0 on failure.
  uint64_t GetLastWriteTime() const;
  bool SetReadOnly(bool readOnly) const;

 private:
  bool Conclude(std::string_view operation, uint32_t error) const;

  std::u16string m_path;
  std::string m_systemPath;
  IErrorContext* m_errorContext;
};

// The folder for temporary files.
std::u16string GetTempDirectory();
// Creates an empty file with a unique name, in the temporary folder if `folder` is empty, and returns its path.
std::optional<std::u16string> CreateTempFileName(std::u16string_view folder, std::u16string_view prefix);

}  // namespace ZEB
