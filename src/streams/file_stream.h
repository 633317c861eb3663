// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "streams/file.h"
#include "streams/filter.h"

namespace Platform {
enum class NewFile;
}

namespace ZEB {

enum class OpenMode {
  Read = 1,
  CreateReadWrite = 2,
  OpenReadWrite = 3,
  CreateWrite = 4,
  Append = 5,
  // Like CreateReadWrite, and deleted when it is closed.
  Temporary = 8,
};

// What tells that a file has been written to: its length and, of one on a disk, when it was last written, in
// nanoseconds since 1970.
struct SFileStamp {
  int64_t length = kUnknownLength;
  std::optional<int64_t> lastWriteTime;

  bool operator==(const SFileStamp&) const = default;
};

// An unbuffered stream over a file. A file that does not open gives an invalid stream and a CFileError, which goes to
// the error context and stays as the thread's last error. A file that another stream is reading cannot be overwritten.
class CFileStream : public IByteStream {
 public:
  // With an empty path, Read gives standard input, CreateReadWrite standard output and CreateWrite standard error.
  CFileStream(std::u16string_view path, OpenMode mode, IErrorContext* errorContext = nullptr);
  CFileStream(std::string_view path, OpenMode mode, IErrorContext* errorContext = nullptr);
  CFileStream(const CFile& file, OpenMode mode, IErrorContext* errorContext = nullptr);
  // One that does not open, for the system error given.
  CFileStream(std::string_view path, uint32_t failure, IErrorContext* errorContext);

  const CFile& GetFile() const;

  bool IsValid() const override;
  int64_t GetLength() const override;
  bool IsSeekable() const override;
  bool Reset() override { return Seek(0); }
  // The count is a signed offset: -1 moves one byte back.
  bool Skip(int64_t count) override;
  int64_t Tell() const override { return m_position; }
  // kToEnd moves to the end; other negative positions fail.
  bool Seek(int64_t position) override;
  size_t OnRead(std::span<uint8_t> buffer) override { return ZeroIfFailed(ReadSome(buffer)); }
  size_t ReadSome(std::span<uint8_t> buffer) override;
  size_t Write(std::span<const uint8_t> data) override;
  bool HasWriteFailed() const override;
  // Of a file on a disk, its length and when it was last written, from one look at the file.
  SFileStamp GetStamp() const;
  // A file on a disk gets this length; the position stays.
  bool SetLength(int64_t length);
  // The system error of the write that failed; 0 while none has.
  uint32_t GetWriteError() const;
  bool IsFile() const override { return true; }
  std::u16string_view GetFileName() const override { return GetFile().GetPath(); }
  CStreamPtr Duplicate() override;

 protected:
  // A new file in the folder that no path leads to, which goes by the given path in messages.
  CFileStream(std::string_view path, const CFile& folder, Platform::NewFile kind, IErrorContext* errorContext);

  uint32_t Publish();

 private:
  friend class CDupFileStream;
  struct SOpenFile;

  explicit CFileStream(std::shared_ptr<SOpenFile> file);
  void ReportOpenFailure(uint32_t code, std::string_view path, std::optional<OpenMode> mode,
                         IErrorContext* errorContext);

  std::shared_ptr<SOpenFile> m_file;
  int64_t m_position = 0;
};

// A second cursor over an open file, which stays open as long as any of its cursors lives.
class CDupFileStream final : public CFileStream {
 public:
  explicit CDupFileStream(const CFileStream& original) : CFileStream(original.m_file) {}
};

// A stream over a new file beside a path, which takes the path's place when it is published and is gone otherwise, also
// when the process ends without closing it. It goes by the path in messages.
class CStagedFileStream final : public CFileStream {
 public:
  enum class Readers { Everyone, Owner };

  // Reports why the file could not be created as an open does; a path that names no file in a folder fails so too.
  // Everyone may read the file as the umask allows.
  explicit CStagedFileStream(std::u16string_view path, IErrorContext* errorContext = nullptr,
                             Readers readers = Readers::Everyone);

  // False when a write has failed or the file could not be put in place, which is reported with the reason, to the
  // given context or else to the stream's. Whoever opens the path finds the earlier file or the whole new one, never a
  // part.
  bool Publish(IErrorContext* errorContext = nullptr);

 private:
  IErrorContext* m_errorContext;
};

// A stream for a path that names what is no file on a disk and cannot be replaced, such as standard output, a pipe or a
// device: what is written waits in a file that no path leads to, and reaches the path only when it is delivered, so
// that a run that delivers nothing writes nothing there. It goes by the path in messages.
class CRelayedOutputStream final : public CFileStream {
 public:
  // The target is open for writing.
  explicit CRelayedOutputStream(CObjectPtr<CFileStream> target);

  // Passes all that was written on to the target, once. False, with the reason reported to the context, when that
  // fails.
  bool Deliver(IErrorContext* errorContext);

 private:
  CObjectPtr<CFileStream> m_target;
};

// How a path that names what is no file on a disk, such as a device or a pipe, is written: as the bytes come, or
// relayed, all at once when the stream is delivered.
enum class DeviceWrite { Direct, Relayed };

// A stream that writes the file at a path whole: a staged file, or, where the path names what is no file on a disk and
// cannot be replaced, that opened for writing, or a relayed one over it. A link to a file leads to the file that it
// names, and an empty path to standard output.
CObjectPtr<CFileStream> CreateOutputFile(std::u16string_view path, IErrorContext* errorContext = nullptr,
                                         DeviceWrite deviceWrite = DeviceWrite::Direct);
// Where a file made at the path goes: the end of the links that lead from it, also where nothing is there yet; the
// path itself where it is no link, or where its links are not followed.
std::string GetLinkTarget(const std::string& path);
// Puts what a stream of CreateOutputFile has written in the path's place. False, with the reason reported to the
// context, when a write has failed or the file cannot take its place.
bool DeliverOutputFile(CFileStream& stream, IErrorContext* errorContext);

// Writes the pieces into a file whole, through a staged file: the file stays as it was unless all of them are written.
bool ReplaceFile(const CFile& file, std::initializer_list<std::span<const uint8_t>> pieces,
                 CStagedFileStream::Readers readers = CStagedFileStream::Readers::Everyone);

// A stream over a new file in the temporary folder that no path leads to, which disappears with the stream or with the
// process.
class CTempFileStream final : public CFileStream {
 public:
  CTempFileStream();

  bool IsFile() const override { return false; }
  std::u16string_view GetFileName() const override { return {}; }
};

}  // namespace ZEB
