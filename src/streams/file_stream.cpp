// SPDX-License-Identifier: Apache-2.0
#include "streams/file_stream.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/error_context.h"
#include "base/tls_error.h"
#include "base/trace.h"
#include "base/unicode.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/system_error.h"
#include "streams/file_error.h"

namespace ZEB {
namespace {

using Platform::FileAccess;
using Platform::FileCreation;
using Platform::StandardStream;

constexpr std::string_view kComponent = "File Stream";

struct SModeRule {
  OpenMode mode;
  FileAccess access;
  FileCreation creation;
  // What an empty path stands for.
  std::optional<StandardStream> standardStream;
};

constexpr SModeRule kModeRules[] = {
    {OpenMode::Read, FileAccess::Read, FileCreation::OpenExisting, StandardStream::Input},
    {OpenMode::CreateReadWrite, FileAccess::ReadWrite, FileCreation::CreateAlways, StandardStream::Output},
    {OpenMode::OpenReadWrite, FileAccess::ReadWrite, FileCreation::OpenExisting, std::nullopt},
    {OpenMode::CreateWrite, FileAccess::Write, FileCreation::CreateAlways, StandardStream::Error},
    {OpenMode::Append, FileAccess::Append, FileCreation::OpenAlways, std::nullopt},
    {OpenMode::Temporary, FileAccess::ReadWrite, FileCreation::CreateAlways, std::nullopt},
};

bool IsFolderName(std::string_view path) { return path.size() > 1 && path.ends_with(Platform::kPathSeparator); }

// Where a link leads, also when nothing is there yet, so that the file is made there and the link stays; the path
// itself when it is no link. Nothing for a chain of links that does not end, which opening the path then reports. A
// link that another user put where anyone may is not followed, as a system that protects such links does not follow
// it either: it would lead this user's file where that user chose.
struct CLinkWalk {
  // A link that another user put where anyone may was met, and not followed.
  bool isRefused = false;
  // A link of the process's descriptor table was followed, as /dev/stderr leads through one: what it leads to is a
  // file that the process holds open already, which no one put in its way.
  bool isOpenFile = false;
};

std::optional<std::filesystem::path> FollowLinks(const std::string& path, CLinkWalk& walk) {
  // The number of links that the system follows before it gives up.
  constexpr int kMaxLinks = 40;
  std::error_code error;
  std::filesystem::path target = path;
  for (int links = 0; std::filesystem::is_symlink(std::filesystem::symlink_status(target, error)); ++links) {
    if (links == kMaxLinks) return std::nullopt;
    walk.isRefused = Platform::IsPutThereByAnother(target);
    if (walk.isRefused) return std::nullopt;
    walk.isOpenFile = walk.isOpenFile || Platform::IsDescriptorLink(target);
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) return path;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  if (target == path) return target;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
  return error ? target : resolved;
}

// Whether a file that is made or written from its start, such as a log, would go through a link that another user put
// where anyone may, or into a file, pipe or device that such a user put there, which would give that user what is
// written, even where the system allows it (fs.protected_symlinks, protected_regular, protected_fifos off). A folder
// takes nothing, and the system says why.
bool IsWrittenForAnother(const std::string& path) {
  CLinkWalk walk;
  const std::optional<std::filesystem::path> target = FollowLinks(path, walk);
  std::error_code error;
  return walk.isRefused || (target && !walk.isOpenFile && !std::filesystem::is_directory(*target, error) &&
                            Platform::IsPutThereByAnother(target->native()));
}

// Returns a system error, or 0.
uint32_t Open(Platform::CFileHandle& handle, std::string_view givenPath, const CFile& file, OpenMode mode) {
  const auto* rule = std::ranges::find(kModeRules, mode, &SModeRule::mode);
  const bool isKnownMode = rule != std::end(kModeRules);
  if (givenPath.empty()) {
    return isKnownMode && rule->standardStream ? handle.Attach(*rule->standardStream) : 0;
  }
  if (!file.HasPath()) return Platform::kErrorBadArguments;
  if (!isKnownMode) return Platform::kErrorInvalidParameter;
  if (rule->creation != FileCreation::OpenExisting && IsWrittenForAnother(file.GetPathText()))
    return Platform::kErrorAccessDenied;
  // A name that ends in a separator is that of a folder, which the file's own path no longer shows: the system,
  // given the name as it stands, makes and replaces nothing there, and says why.
  if (rule->creation != FileCreation::OpenExisting && IsFolderName(givenPath))
    return handle.Open(std::string(givenPath), rule->access, rule->creation);
  return handle.Open(file.GetPathText(), rule->access, rule->creation);
}

}  // namespace

// What a stream shares with its duplicates.
struct CFileStream::SOpenFile {
  ~SOpenFile() {
    if (deleteOnClose) Platform::RemoveFile(file.GetPathText());
  }

  CFile file;
  Platform::CFileHandle handle;
  // The length of a file that no path leads to, which only the writes of this stream and its duplicates change: known
  // after the first look, so that each stream over part of it does not ask the system again.
  bool isUnnamed = false;
  std::optional<int64_t> knownLength;
  bool deleteOnClose = false;
  bool writeFailed = false;
  // The system error of the failed write.
  uint32_t writeError = 0;
};

CFileStream::CFileStream(std::u16string_view path, OpenMode mode, IErrorContext* errorContext)
    : CFileStream(WideToPath(path), mode, errorContext) {}

CFileStream::CFileStream(const CFile& file, OpenMode mode, IErrorContext* errorContext)
    : CFileStream(file.GetPathText(), mode, errorContext) {}

CFileStream::CFileStream(std::string_view path, OpenMode mode, IErrorContext* errorContext)
    : m_file(std::make_shared<SOpenFile>()) {
  m_file->file = CFile(path, errorContext);
  const uint32_t code = Open(m_file->handle, path, m_file->file, mode);
  if (code == 0) {
    m_file->deleteOnClose = mode == OpenMode::Temporary && m_file->handle.IsOpen();
    if (mode == OpenMode::Append) m_position = m_file->handle.GetSize().value_or(0);
    CTLSError::SetCode(0);
    return;
  }
  ReportOpenFailure(code, path, mode, errorContext);
}

CFileStream::CFileStream(std::string_view path, uint32_t failure, IErrorContext* errorContext)
    : m_file(std::make_shared<SOpenFile>()) {
  m_file->file = CFile(path, errorContext);
  ReportOpenFailure(failure, path, std::nullopt, errorContext);
}

CFileStream::CFileStream(std::string_view path, const CFile& folder, Platform::NewFile kind,
                         IErrorContext* errorContext)
    : m_file(std::make_shared<SOpenFile>()) {
  m_file->file = CFile(path, errorContext);
  const uint32_t code =
      folder.HasPath() ? m_file->handle.Create(folder.GetPathText(), kind) : Platform::kErrorBadArguments;
  if (code == 0) {
    m_file->isUnnamed = true;
    CTLSError::SetCode(0);
    return;
  }
  ReportOpenFailure(code, path.empty() ? folder.GetPathText() : path, std::nullopt, errorContext);
}

void CFileStream::ReportOpenFailure(uint32_t code, std::string_view path, std::optional<OpenMode> mode,
                                    IErrorContext* errorContext) {
  const CFileError error(code, m_file->file, mode);
  TraceError(kComponent, "Error %d while opening file '%S': %S", code, path, error.CWin32Error::GetMessage());
  ReportError(errorContext, error);
  CTLSError::Set(error);
}

uint32_t CFileStream::Publish() {
  if (m_file->writeFailed) return m_file->writeError;
  // Once the path leads to it, others may change it.
  m_file->isUnnamed = false;
  m_file->knownLength.reset();
  return m_file->handle.Publish(m_file->file.GetPathText());
}

CFileStream::CFileStream(std::shared_ptr<SOpenFile> file) : m_file(std::move(file)) {}

const CFile& CFileStream::GetFile() const { return m_file->file; }

bool CFileStream::IsValid() const { return m_file->handle.IsOpen(); }

int64_t CFileStream::GetLength() const {
  if (m_file->knownLength) return *m_file->knownLength;
  const std::optional<int64_t> length = m_file->handle.GetSize();
  if (m_file->isUnnamed) m_file->knownLength = length;
  return length.value_or(kUnknownLength);
}

bool CFileStream::IsSeekable() const { return m_file->handle.IsSeekable(); }

SFileStamp CFileStream::GetStamp() const {
  const std::optional<Platform::SOpenFileStatus> status = m_file->handle.GetStatus();
  return status ? SFileStamp{status->size, status->lastWriteTime} : SFileStamp{};
}

bool CFileStream::Skip(int64_t count) {
  const std::optional<int64_t> target = OffsetPosition(m_position, count);
  return target && Seek(*target);
}

bool CFileStream::Seek(int64_t position) {
  if (position == kToEnd) position = GetLength();
  if (!IsValid() || position < 0 || (position != m_position && !IsSeekable())) return false;
  m_position = position;
  return true;
}

size_t CFileStream::ReadSome(std::span<uint8_t> buffer) {
  const std::optional<size_t> count = m_file->handle.Read(m_position, buffer);
  if (!count) return kReadFailed;
  m_position += static_cast<int64_t>(*count);
  return *count;
}

size_t CFileStream::Write(std::span<const uint8_t> data) {
  size_t total = 0;
  while (total < data.size() && !m_file->writeFailed) {
    const std::optional<size_t> written = m_file->handle.Write(m_position, data.subspan(total));
    const size_t count = written.value_or(0);
    if (count == 0) {
      // A write that takes nothing without an error has found the device full.
      m_file->writeError = written ? Platform::kErrorDiskFull : Platform::GetLastSystemError();
      m_file->writeFailed = true;
    }
    m_position += static_cast<int64_t>(count);
    total += count;
  }
  if (m_file->knownLength && total > 0) m_file->knownLength = std::max(*m_file->knownLength, m_position);
  return total;
}

bool CFileStream::HasWriteFailed() const { return m_file->writeFailed; }

bool CFileStream::SetLength(int64_t length) {
  m_file->knownLength.reset();
  return !m_file->writeFailed && length >= 0 && m_file->handle.SetSize(length) == 0;
}

uint32_t CFileStream::GetWriteError() const { return m_file->writeError; }

CStreamPtr CFileStream::Duplicate() { return MakeObject<CDupFileStream>(*this); }

CStagedFileStream::CStagedFileStream(std::u16string_view path, IErrorContext* errorContext, Readers readers)
    : CFileStream(WideToPath(path), CFile(path).GetDirectory(),
                  readers == Readers::Owner ? Platform::NewFile::PrivateStaged : Platform::NewFile::Staged,
                  errorContext),
      m_errorContext(errorContext) {}

bool CStagedFileStream::Publish(IErrorContext* errorContext) {
  const uint32_t code = CFileStream::Publish();
  if (code == 0) return true;
  const std::unique_ptr<CContextError> error = MakeCreateError(code, GetFile());
  TraceError(kComponent, "Error %d while replacing a file: %S", code, error->GetMessage());
  ReportError(errorContext ? errorContext : m_errorContext, *error);
  CTLSError::Set(*error);
  return false;
}

CRelayedOutputStream::CRelayedOutputStream(CObjectPtr<CFileStream> target)
    : CFileStream(target->GetFile().GetPathText(), CFile(Platform::GetTempDirectory()), Platform::NewFile::Scratch,
                  nullptr),
      m_target(std::move(target)) {}

bool CRelayedOutputStream::Deliver(IErrorContext* errorContext) {
  if (CopyAll(Duplicate(), m_target) && !m_target->HasWriteFailed()) return true;
  // Otherwise this file could not be read back, which tells nothing of the target.
  const uint32_t code = m_target->HasWriteFailed() ? m_target->GetWriteError() : Platform::kErrorIoDevice;
  ReportError(errorContext, *MakeCreateError(code, m_target->GetFile()));
  return false;
}

CObjectPtr<CFileStream> CreateOutputFile(std::u16string_view path, IErrorContext* errorContext,
                                         DeviceWrite deviceWrite) {
  const std::string name = WideToPath(path);
  // Another user's link is refused also where it leads to what is no file on a disk.
  CLinkWalk walk;
  const std::optional<std::filesystem::path> target = path.empty() ? std::nullopt : FollowLinks(name, walk);
  if (walk.isRefused) return MakeObject<CFileStream>(name, Platform::kErrorAccessDenied, errorContext);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(name, error);
  // No file takes the place of a folder's name, nor of the file that the name without its separator would be.
  if (IsFolderName(name)) return MakeObject<CFileStream>(path, OpenMode::CreateReadWrite, errorContext);
  if (path.empty() || (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))) {
    // A pipe that the stream could read too would have a reader in the stream itself, so that what no one else reads
    // would count as delivered: it is opened for writing alone, which waits for a reader, as every writer does.
    const OpenMode mode =
        !path.empty() && std::filesystem::is_fifo(status) ? OpenMode::CreateWrite : OpenMode::CreateReadWrite;
    auto opened = MakeObject<CFileStream>(path, mode, errorContext);
    if (!opened->IsValid() || deviceWrite == DeviceWrite::Direct) return opened;
    // Without a temporary folder the bytes go straight to the target, as they come.
    auto relayed = MakeObject<CRelayedOutputStream>(opened);
    if (!relayed->IsValid()) return opened;
    return relayed;
  }
  if (!target) return MakeObject<CFileStream>(path, OpenMode::CreateReadWrite, errorContext);
  // A file that may not be written, as one that its owner made read-only, is kept as an open for writing keeps it,
  // although its folder would let a new file take its place.
  if (const uint32_t refusal = Platform::CheckMayWrite(target->native()); refusal != 0) {
    return MakeObject<CFileStream>(name, refusal, errorContext);
  }
  return MakeObject<CStagedFileStream>(PathToWide(target->native()), errorContext);
}

std::string GetLinkTarget(const std::string& path) {
  CLinkWalk walk;
  const std::optional<std::filesystem::path> target = FollowLinks(path, walk);
  return target ? target->native() : path;
}

bool DeliverOutputFile(CFileStream& stream, IErrorContext* errorContext) {
  if (stream.HasWriteFailed()) {
    ReportError(errorContext, *MakeCreateError(stream.GetWriteError(), stream.GetFile()));
    return false;
  }
  if (auto* relayed = dynamic_cast<CRelayedOutputStream*>(&stream)) return relayed->Deliver(errorContext);
  auto* staged = dynamic_cast<CStagedFileStream*>(&stream);
  return !staged || staged->Publish(errorContext);
}

bool ReplaceFile(const CFile& file, std::initializer_list<std::span<const uint8_t>> pieces,
                 CStagedFileStream::Readers readers) {
  CStagedFileStream stream(file.GetPath(), file.GetErrorContext(), readers);
  const auto write = [&stream](std::span<const uint8_t> piece) { return stream.WriteAll(piece); };
  return stream.IsValid() && std::ranges::all_of(pieces, write) && stream.Publish();
}

CTempFileStream::CTempFileStream()
    : CFileStream({}, CFile(Platform::GetTempDirectory()), Platform::NewFile::Scratch, nullptr) {
  if (!IsValid()) TraceError(kComponent, "Failed to create temporary file.");
}

}  // namespace ZEB
