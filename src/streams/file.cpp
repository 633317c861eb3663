// SPDX-License-Identifier: Apache-2.0
#include "streams/file.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"
#include "base/date.h"
#include "base/error_context.h"
#include "base/tls_error.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "platform/file_system.h"
#include "platform/system_error.h"
#include "streams/file_error.h"

namespace ZEB {
namespace {

using Platform::kPathSeparator;

constexpr unsigned char kFirstNonAscii = 0x80;
constexpr std::string_view kFailureFormat = "%s failed with error %d (%S)";
constexpr std::string_view kComponent = "File";
constexpr int64_t kNanosecondsPerTick = 100;

// The outcome of an operation that has no path to work on.
bool FailWithoutError() {
  // Clears the code so that an older failure is not taken for the cause of this one.
  CTLSError::SetCode(0);
  return false;
}

// The position of the dot that starts the extension.
template <typename Char>
std::optional<size_t> FindExtensionDot(const std::basic_string<Char>& path) {
  // A missing separator gives npos, and adding 1 wraps it to 0, the start of the name. In "/a.b/c"
  // the dot lies before the name, and in "/x/.profile" it starts the name, so neither has an
  // extension. "/x/name." has an empty one, which differs from none.
  const size_t dot = path.rfind('.');
  const size_t nameStart = path.rfind(kPathSeparator) + 1;
  return dot != path.npos && dot > nameStart ? std::optional(dot) : std::nullopt;
}

// A folder that is there already will do.
uint32_t EnsureDirectory(const std::string& path) {
  const uint32_t error = Platform::CreateDirectory(path);
  // Looks at the status after the failure, so a folder that something else created in the meantime
  // counts as success too.
  return error != 0 && Platform::GetFileStatus(path).isDirectory ? 0 : error;
}

}  // namespace

CFile::CFile(std::u16string_view path, IErrorContext* errorContext) : CFile(errorContext) { SetPath(path); }

CFile::CFile(std::string_view path, IErrorContext* errorContext) : CFile(errorContext) { SetPath(path); }

// Takes over the folder's path but not its error context; failures go to the one given here.
CFile::CFile(const CFile& folder, std::u16string_view name, IErrorContext* errorContext)
    : CFile(folder.m_systemPath, errorContext) {
  Join(name);
}

CFile::CFile(const CFile& folder, std::u16string_view name, std::u16string_view secondName, IErrorContext* errorContext)
    : CFile(folder, name, errorContext) {
  Join(secondName);
}

CFile CFile::GetLocalAppDataFolder() { return CFile(Platform::GetUserCacheDirectory()); }

CFile CFile::GetTempFolder() { return CFile(Platform::GetTempDirectory()); }

void CFile::SetPath(std::u16string_view path) { SetPath(WideToPath(path)); }

// The other ways to set a whole path end here, which keeps m_path and m_systemPath two forms of
// one path. The result is absolute and has no separator at its end, except for the root, or it is
// empty, which means no path.
void CFile::SetPath(std::string_view path) {
  std::string full(path);
  if (!full.empty() && !full.starts_with(kPathSeparator)) {
    const std::string folder = Platform::GetWorkingDirectory();
    // "a" becomes "/home/a" in "/home" and "/a" in "/". Without a working directory the path
    // becomes empty instead of staying relative.
    full = folder.empty() ? folder : folder + (folder.ends_with(kPathSeparator) ? "" : "/") + full;
  }
  while (full.size() > 1 && full.ends_with(kPathSeparator)) full.pop_back();
  // The system would stop reading at a null character, and so take the path for another.
  if (full.find('\0') != full.npos) full.clear();
  m_path = PathToWide(full);
  m_systemPath = std::move(full);
}

std::u16string_view CFile::GetFileName() const {
  return std::u16string_view(m_path).substr(m_path.rfind(kPathSeparator) + 1);
}

std::optional<std::u16string_view> CFile::GetExtension() const {
  const std::optional<size_t> dot = FindExtensionDot(m_path);
  if (!dot) return std::nullopt;
  return std::u16string_view(m_path).substr(*dot + 1);
}

bool CFile::HasExtension(std::u16string_view extension, Case comparison) const {
  const std::optional<std::u16string_view> own = GetExtension();
  // A name without an extension matches only the empty one.
  if (!own) return extension.empty();
  return comparison == Case::Ignore ? EqualsIgnoreCase(*own, extension) : *own == extension;
}

void CFile::AddExtension(std::u16string_view extension) { SetPath(m_systemPath + '.' + WideToPath(extension)); }

void CFile::RemoveExtension() {
  // Searches the system path because the offsets of the two forms differ once a name goes beyond
  // ASCII.
  if (const std::optional<size_t> dot = FindExtensionDot(m_systemPath)) SetPath(m_systemPath.substr(0, *dot));
}

void CFile::ChangeExtension(std::u16string_view extension) {
  RemoveExtension();
  AddExtension(extension);
}

void CFile::Join(std::u16string_view name) { Join(WideToPath(name)); }

// Appends a plain name to both forms directly. A name that is empty, ends in a separator or holds
// a null character, or a missing folder, takes the way through SetPath, which restores the rules
// for paths: "/a" with "b/" ends as "/a/b".
void CFile::Join(std::string_view name) {
  const bool needsSeparator = HasPath() && !m_systemPath.ends_with(kPathSeparator);
  // The separator ends every sequence of the folder's path, so only the name needs reading; the walk over a font folder
  // joins every name that it lists.
  const bool isPlain = HasPath() && !name.empty() && !name.ends_with(kPathSeparator) && name.find('\0') == name.npos;
  if (!isPlain) {
    std::string path = m_systemPath;
    if (needsSeparator) path += kPathSeparator;
    return SetPath(path.append(name));
  }
  if (needsSeparator) {
    m_systemPath += kPathSeparator;
    m_path += kPathSeparator;
  }
  m_systemPath.append(name);
  // Each ASCII byte is exactly one UTF-16 unit, so the length of the name is also the number of
  // units to add. Other names need a real conversion.
  if (std::ranges::all_of(name, [](char c) { return static_cast<unsigned char>(c) < kFirstNonAscii; })) {
    // Appending a range of another character type would first copy it into a string of its own.
    const size_t end = m_path.size();
    m_path.resize(end + name.size());
    std::ranges::copy(name, m_path.begin() + end);
  } else {
    m_path.append(PathToWide(name));
  }
}

CFile CFile::GetDirectory() const {
  if (!HasPath()) return *this;
  // Keeping at least one character preserves the root: "/a/b" gives "/a", while "/a" and "/" both
  // give "/".
  return CFile(m_systemPath.substr(0, std::max<size_t>(m_systemPath.rfind(kPathSeparator), 1)), m_errorContext);
}

bool CFile::CreateDirectory(Parents parents) const {
  if (!HasPath()) return FailWithoutError();
  // In this mode a folder that is there already is not forgiven, unlike in the mode below.
  if (parents == Parents::MustExist) return Conclude("CreateDirectory", Platform::CreateDirectory(m_systemPath));

  // Tries the whole path first, so the parents are walked only when the system says that one is
  // absent.
  uint32_t error = EnsureDirectory(m_systemPath);
  if (error == Platform::kErrorPathNotFound) {
    TraceDebug(kComponent, kFailureFormat, "CreateDirectory", error, m_path);
    // The failure has already been reported by the call itself.
    if (!CreateParentDirectories()) return false;
    error = EnsureDirectory(m_systemPath);
  }
  return Conclude("CreateDirectory", error);
}

bool CFile::CreateParentDirectories() const {
  if (!HasPath()) return FailWithoutError();
  uint32_t error = 0;
  // Starts behind the root and stops before the last name: for "/a/b/c" it ensures "/a" and then
  // "/a/b". The first error ends the walk.
  for (size_t end = m_systemPath.find(kPathSeparator, 1); end != std::string::npos && error == 0;
       end = m_systemPath.find(kPathSeparator, end + 1)) {
    error = EnsureDirectory(m_systemPath.substr(0, end));
  }
  return Conclude("CreateDirectory", error);
}

bool CFile::Delete(ReadOnlyFile readOnly) const {
  if (!HasPath()) return FailWithoutError();
  // By default a read-only file is refused here with access denied, before any removal is tried.
  const bool isProtected = readOnly == ReadOnlyFile::AsIs && Platform::GetFileStatus(m_systemPath).isReadOnly;
  return Conclude("DeleteFile", isProtected ? Platform::kErrorAccessDenied : Platform::RemoveFile(m_systemPath));
}

bool CFile::RenameTo(const CFile& target) const {
  if (!HasPath() || !target.HasPath()) return FailWithoutError();
  return Conclude("MoveFile", Platform::RenameFile(m_systemPath, target.m_systemPath));
}

bool CFile::FindEntry() const {
  if (!HasPath()) return FailWithoutError();
  const uint32_t error = Platform::GetFileStatus(m_systemPath).error;
  // An absent entry is an ordinary answer: it is only traced, and false comes with code 0. Other
  // errors go through Conclude, so a caller can tell the two apart by the code.
  if (error != Platform::kErrorFileNotFound && error != Platform::kErrorPathNotFound) {
    return Conclude("FindFirstFile", error);
  }
  TraceDebug(kComponent, kFailureFormat, "FindFirstFile", error, m_path);
  return FailWithoutError();
}

bool CFile::IsDirectory() const {
  const Platform::SFileStatus status = Platform::GetFileStatus(m_systemPath);
  // False with code 0 means that the entry exists and is no folder; a failed query leaves its
  // error code.
  return Conclude("GetFileAttributes", status.error) && status.isDirectory;
}

uint64_t CFile::GetLastWriteTime() const {
  const Platform::SFileStatus status = Platform::GetFileStatus(m_systemPath);
  if (!Conclude("GetFileAttributesEx", status.error)) return 0;
  // The fraction is cut to whole ticks of 100 ns, so 250 ns add 2.
  return static_cast<uint64_t>(FileTimeFromUnixTime(status.lastWriteSeconds) +
                               status.lastWriteNanoseconds / kNanosecondsPerTick);
}

bool CFile::SetReadOnly(bool readOnly) const {
  if (!HasPath()) return FailWithoutError();
  const Platform::SFileStatus status = Platform::GetFileStatus(m_systemPath);
  if (!Conclude("GetFileAttributes", status.error)) return false;
  // Leaves the file untouched when it already has the wanted state.
  return status.isReadOnly == readOnly || Conclude("SetFileAttributes", Platform::SetReadOnly(m_systemPath, readOnly));
}

// The common end of the operations that reach the system. Success clears the thread's error code;
// a failure is traced, given to the error context if there is one, and then stored for the thread.
// Storing comes last, so nothing that tracing or reporting does can replace the code.
bool CFile::Conclude(std::string_view operation, uint32_t error) const {
  if (error == 0) {
    CTLSError::SetCode(0);
    return true;
  }
  TraceError(kComponent, kFailureFormat, operation, error, m_path);
  const CFileError failure(error, *this);
  if (m_errorContext) ReportError(m_errorContext, failure);
  CTLSError::Set(failure);
  return false;
}

std::u16string GetTempDirectory() { return CFile::GetTempFolder().GetPath(); }

std::optional<std::u16string> CreateTempFileName(std::u16string_view folder, std::u16string_view prefix) {
  const CFile location = folder.empty() ? CFile::GetTempFolder() : CFile(folder);
  // A folder text that SetPath turned into an empty path ends here, before anything is created.
  if (!location.HasPath()) return std::nullopt;
  const std::optional<std::string> path = Platform::CreateUniqueFile(location.GetPathText(), WideToPath(prefix));
  if (!path) return std::nullopt;
  return PathToWide(*path);
}

}  // namespace ZEB
