// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/mount.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "base/tls_error.h"
#include "base/trace_capture.h"
#include "base/unicode.h"
#include "platform/file_owner.h"
#include "platform/system_error.h"
#include "streams/buffer_stream.h"
#include "streams/file_cache.h"
#include "streams/file_finder.h"
#include "streams/file_stream.h"
#include "streams/lazy_file_bytes.h"
#include "streams/mapped_file_stream.h"
#include "streams/memory_stream.h"
#include "streams/slash_path.h"
#include "streams/test_streams.h"
#include "support/command.h"
#include "support/environment.h"
#include "support/error_collector.h"
#include "support/noting_stream.h"

namespace ZEB {
namespace {

using namespace Support;

uint32_t LastCode() { return CTLSError::Get().GetCode(); }

TEST(File, TakesPathsApart) {
  CFile file(u"/dir.d/file.tar.GZ/");
  EXPECT_EQ(file.GetFileName(), u"file.tar.GZ");
  EXPECT_EQ(file.GetDirectory().GetPathText(), "/dir.d");
  EXPECT_EQ(file.GetDirectory().GetDirectory().GetPathText(), "/");
  EXPECT_TRUE(file.HasExtension(u"gz", CFile::Case::Ignore));
  EXPECT_FALSE(file.HasExtension(u"gz"));
  file.ChangeExtension(u"\u00E4");
  EXPECT_EQ(file.GetPathText(), "/dir.d/file.tar.\xC3\xA4");

  EXPECT_FALSE(CFile(u"/dir.d/file").GetExtension());
  EXPECT_FALSE(CFile(u"/dir/.profile").GetExtension());
  EXPECT_EQ(CFile(CFile(u"/"), u"a", u"b").GetPathText(), "/a/b");
  EXPECT_EQ(CFile(u"x").GetPathText() + '\n', OutputOf("echo \"$(pwd -P)/x\""));
  EXPECT_FALSE(CFile(std::string_view("/a\0b", 4)).HasPath());
}

// Joining reads only the name, and must read it as the whole path would be read.
TEST(File, AJoinedNameReadsAsTheWholePath) {
  // Folder, name, and the whole path that they make.
  using TJoin = std::tuple<std::string_view, std::string_view, std::string_view>;
  for (const auto& [folder, name, whole] :
       {TJoin("/", "a", "/a"), TJoin("/f", "\xC3\xA4", "/f/\xC3\xA4"), TJoin("/f\xC3", "n", "/f\xC3/n"),
        TJoin("/f", "\xE4x\xC3", "/f/\xE4x\xC3"), TJoin("/f", "b/", "/f/b"), TJoin("/f", "", "/f"),
        TJoin("/f", std::string_view("a\0b", 3), "")}) {
    SCOPED_TRACE(std::string(folder) + " + " + std::string(name));
    CFile file(folder);
    file.Join(name);
    EXPECT_EQ(file.GetPathText(), CFile(whole).GetPathText());
    EXPECT_EQ(file.GetPath(), CFile(whole).GetPath());
  }
}

TEST(File, CreatesFindsProtectsAndDeletes) {
  const CTempDir dir;
  CErrorCollector errors;
  const CFile deep(dir.Path("a/b/c"), &errors);
  EXPECT_FALSE(deep.FindEntry());
  EXPECT_EQ(LastCode(), 0u);
  EXPECT_FALSE(deep.CreateDirectory());
  EXPECT_TRUE(deep.CreateDirectory(CFile::Parents::Create) && deep.CreateDirectory(CFile::Parents::Create));
  EXPECT_TRUE(deep.IsDirectory());
  EXPECT_FALSE(deep.CreateDirectory());

  const CFile file(dir.Write("file", "x"), &errors);
  EXPECT_NEAR(file.GetLastWriteTime(), GetCurrentFileTime(), 600 * kFileTimeSecond);
  EXPECT_TRUE(file.SetReadOnly(true));
  EXPECT_FALSE(file.Delete());
  EXPECT_TRUE(file.Delete(CFile::ReadOnlyFile::Force));
  EXPECT_FALSE(file.Delete());
  EXPECT_EQ(errors.Codes(), (std::vector{Platform::kErrorPathNotFound, Platform::kErrorAlreadyExists,
                                         Platform::kErrorAccessDenied, Platform::kErrorFileNotFound}));
  EXPECT_EQ(CTLSError::Get().FindProperty("File")->GetText(), file.GetPath());
}

TEST(FileFinder, SelectsByExtensionAndKind) {
  const CTempDir dir;
  const CFile folder(dir.Path());
  EXPECT_FALSE(CFileFinder(folder).HasEntry());
  EXPECT_EQ(LastCode(), Platform::kErrorFileNotFound);

  for (const char* name : {"b.ocr", "a.OCR", "c.txt", "\xE4.ocr"}) dir.Write(name, "");
  CFile(folder, u"d.ocr").CreateDirectory();
  const auto list = [](CFileFinder finder) {
    std::u16string names;
    for (; finder.HasEntry(); finder.Next()) {
      EXPECT_TRUE(finder.GetFile().FindEntry());
      names.append(finder.GetFile().GetFileName()).append(finder.IsDirectory() ? u"/" : u" ");
    }
    return names;
  };
  // A name that is not UTF-8 keeps its bytes, which a message shows as narrow text.
  EXPECT_EQ(PathToDisplay(list(CFileFinder(folder))), u"a.OCR b.ocr c.txt d.ocr/\u00E4.ocr ");
  EXPECT_EQ(PathToDisplay(list(CFileFinder(folder, CFileFinder::Folders::Skip, u"ocr"))), u"a.OCR b.ocr \u00E4.ocr ");
}

// The status is that of what a link leads to, and a link that leads nowhere has the error of the missing file.
TEST(FileFinder, TakesTheStatusOfTheEntriesNamed) {
  const CTempDir dir;
  const CFile folder(dir.Path());
  dir.Write("a.ttf", "abc");
  dir.Write("b.txt", "de");
  std::filesystem::create_symlink("a.ttf", dir.Path("c.ttf"));
  std::filesystem::create_symlink("missing", dir.Path("d.ttf"));
  std::filesystem::create_directory(dir.Path("e.ttf"));
  const auto isFont = [](std::string_view name) { return name.ends_with(".ttf"); };
  std::vector<std::tuple<std::u16string, bool, std::optional<Platform::SFileStatus>>> entries;
  for (CFileFinder finder(folder, CFileFinder::Folders::Include, {}, isFont); finder.HasEntry(); finder.Next()) {
    entries.emplace_back(finder.GetFile().GetFileName(), finder.IsDirectory(), finder.GetStatus());
  }
  ASSERT_EQ(entries.size(), 5u);
  const auto& [a, aIsFolder, aStatus] = entries[0];
  EXPECT_EQ(a, u"a.ttf");
  ASSERT_TRUE(aStatus);
  EXPECT_EQ(aStatus->error, 0u);
  EXPECT_TRUE(aStatus->isRegularFile);
  EXPECT_EQ(aStatus->size, 3u);
  const Platform::SFileStatus whole = Platform::GetFileStatus(dir.Path("a.ttf"));
  EXPECT_EQ(aStatus->lastStatusChangeSeconds, whole.lastStatusChangeSeconds);
  EXPECT_EQ(aStatus->lastStatusChangeNanoseconds, whole.lastStatusChangeNanoseconds);
  EXPECT_FALSE(std::get<2>(entries[1]));
  const std::optional<Platform::SFileStatus>& linked = std::get<2>(entries[2]);
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->isRegularFile);
  EXPECT_EQ(linked->size, 3u);
  const std::optional<Platform::SFileStatus>& dangling = std::get<2>(entries[3]);
  ASSERT_TRUE(dangling);
  EXPECT_EQ(dangling->error, Platform::kErrorFileNotFound);
  EXPECT_FALSE(dangling->isRegularFile);
  EXPECT_TRUE(std::get<1>(entries[4]));
  EXPECT_FALSE(std::get<2>(entries[4]));
  for (CFileFinder finder(folder); finder.HasEntry(); finder.Next()) EXPECT_FALSE(finder.GetStatus());
}

TEST(FileStream, ModesAndDuplicates) {
  const CTempDir dir;
  const std::string path = dir.Write("file", "old content");
  CFileStream(path, OpenMode::CreateWrite).WriteAll(Bytes("0123"));
  CFileStream(path, OpenMode::Append).WriteAll(Bytes("4567"));
  CFileStream(path, OpenMode::OpenReadWrite).WriteAll(Bytes("x"));

  CStreamPtr stream = MakeObject<CFileStream>(path, OpenMode::Read);
  EXPECT_EQ(Take(stream, 3), "x12");
  const CStreamPtr duplicate = stream->Duplicate();
  EXPECT_EQ(Take(duplicate, 2), "x1");
  EXPECT_TRUE(stream->Skip(-1));
  EXPECT_EQ(Take(stream, 1), "2");
  EXPECT_FALSE(stream->Seek(-2));
  EXPECT_TRUE(stream->Seek(kToEnd) && stream->Tell() == 8);
  stream.Release();
  EXPECT_EQ(Drain(duplicate), "234567");

  uint8_t byte[1];
  EXPECT_EQ(CFileStream(path, OpenMode::Append).ReadSome(byte), kReadFailed);
}

// A file that a stream writes, such as a log, takes no second writer while the first has it, in this process or in
// another: that one is refused and the file keeps what the first wrote. A reader still reads it, and once the first
// writer is gone the next one writes.
TEST(FileStream, AFileThatIsWrittenTakesNoSecondWriter) {
  const CTempDir dir;
  const std::string path = dir.Path("log");
  for (const std::string_view earlier : {"", "earlier"}) {
    if (!earlier.empty()) dir.Write("log", earlier);
    {
      CFileStream first(path, OpenMode::CreateWrite);
      ASSERT_TRUE(first.WriteAll(Bytes("first")));
      for (const OpenMode mode : {OpenMode::CreateWrite, OpenMode::CreateReadWrite, OpenMode::Append}) {
        EXPECT_FALSE(CFileStream(path, mode).IsValid()) << static_cast<int>(mode);
        EXPECT_EQ(LastCode(), Platform::kErrorSharingViolation) << static_cast<int>(mode);
      }
      const pid_t child = fork();
      if (child == 0) _exit(CFileStream(path, OpenMode::CreateWrite).IsValid() ? 1 : 0);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opens it for writing";
      EXPECT_EQ(Text(ReadAll(MakeObject<CFileStream>(path, OpenMode::Read)).value()), "first");
      EXPECT_TRUE(first.WriteAll(Bytes(" line")));
    }
    EXPECT_EQ(dir.Read("log"), "first line");
    EXPECT_TRUE(CFileStream(path, OpenMode::CreateWrite).WriteAll(Bytes("next")));
    EXPECT_EQ(dir.Read("log"), "next");
  }
}

TEST(FileStream, ReportsWhyItDidNotOpen) {
  const CTempDir dir;
  const std::string input = dir.Write("input", "precious");
  std::filesystem::create_symlink("loop", dir.Path("loop"));
  const CFileStream reader(input, OpenMode::Read);
  const struct {
    std::string path;
    OpenMode mode;
    uint32_t code;
  } cases[] = {
      {dir.Path("missing"), OpenMode::Read, Platform::kErrorFileNotFound},
      {dir.Path("missing/file"), OpenMode::CreateWrite, Platform::kErrorPathNotFound},
      {dir.Path(), OpenMode::Read, Platform::kErrorIsDirectory},
      {dir.Path(), OpenMode::CreateWrite, Platform::kErrorIsDirectory},
      {dir.Path("loop"), OpenMode::Read, Platform::kErrorTooManyLinks},
      {dir.Path("loop"), OpenMode::CreateWrite, Platform::kErrorTooManyLinks},
      {dir.Path(std::string(300, 'n')), OpenMode::CreateWrite, Platform::kErrorNameTooLong},
      {input + '\0', OpenMode::Read, Platform::kErrorBadArguments},
      {input, OpenMode{6}, Platform::kErrorInvalidParameter},
      {input, OpenMode::CreateReadWrite, Platform::kErrorSharingViolation},
  };
  for (const auto& [path, mode, code] : cases) {
    CErrorCollector errors;
    EXPECT_FALSE(CFileStream(path, mode, &errors).IsValid());
    EXPECT_EQ(errors.Codes(), std::vector{code});
    EXPECT_EQ(LastCode(), code);
  }
  EXPECT_EQ(dir.Read("input"), "precious");
}

TEST(FileStream, AnEmptyPathIsAStandardStreamThatStaysOpen) {
  testing::internal::CaptureStdout();
  for (const char* text : {"one ", "two"}) CFileStream("", OpenMode::CreateReadWrite).WriteAll(Bytes(text));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "one two");
  EXPECT_FALSE(CFileStream("", OpenMode::OpenReadWrite).IsValid());
  EXPECT_EQ(LastCode(), 0u);
}

// A device that never ends, named or as the standard input, is refused rather than read for ever; the empty device,
// a pipe, and writing to such a device are as before.
TEST(FileStream, ADeviceThatNeverEndsIsNotOpenedForReading) {
  for (const char* path : {"/dev/zero", "/dev/urandom"}) {
    CErrorCollector errors;
    EXPECT_FALSE(CFileStream(path, OpenMode::Read, &errors).IsValid()) << path;
    EXPECT_EQ(errors.Codes(), std::vector{Platform::kErrorFileTooLarge}) << path;
  }
  EXPECT_TRUE(CFileStream("/dev/null", OpenMode::Read).IsValid());
  EXPECT_TRUE(CFileStream("/dev/zero", OpenMode::CreateWrite).WriteAll(Bytes("x")));

  const int input = dup(STDIN_FILENO);
  const int zero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  ASSERT_EQ(dup2(zero, STDIN_FILENO), STDIN_FILENO);
  const bool isStandardInputRefused = !CFileStream("", OpenMode::Read).IsValid();
  const uint32_t code = LastCode();
  dup2(input, STDIN_FILENO);
  for (const int descriptor : {input, zero}) close(descriptor);
  EXPECT_TRUE(isStandardInputRefused);
  EXPECT_EQ(code, Platform::kErrorFileTooLarge);
}

// A file of the system's own says that it is empty and yet holds something: it is read to its end, as a pipe is. A
// file that is empty is still one.
TEST(FileStream, AFileThatSaysItIsEmptyButIsNotIsReadToItsEnd) {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string held{std::istreambuf_iterator<char>(file), {}};
  ASSERT_FALSE(held.empty());

  const CStreamPtr stream = MakeObject<CFileStream>("/proc/self/cmdline", OpenMode::Read);
  ASSERT_TRUE(IsUsable(stream));
  EXPECT_FALSE(stream->IsSeekable());
  EXPECT_EQ(stream->GetLength(), kUnknownLength);
  const std::optional<std::vector<uint8_t>> read = ReadAll(stream);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), held);

  const CTempDir dir;
  const CFileStream empty(dir.Write("empty", ""), OpenMode::Read);
  EXPECT_TRUE(empty.IsSeekable());
  EXPECT_EQ(empty.GetLength(), 0);
}

// Each kind of file that gives bytes gives them all: a disk file at any offset, with its size; one whose length is not
// known before its end, as a pipe does, from where it is, once. A socket opens as no file does.
TEST(FileStream, EachKindOfFileGivesWhatItHolds) {
  const CTempDir dir;
  const CFilledPipe pipe("piped");
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { WriteFile(fifo, "named"); });
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string own{std::istreambuf_iterator<char>(file), {}};
  const struct {
    std::string path;
    std::string bytes;
    bool isSeekable;
  } cases[] = {
      {dir.Write("file", "on disk"), "on disk", true},
      {dir.Write("empty", ""), "", true},
      {"/proc/self/cmdline", own, false},
      {pipe.Path(), "piped", false},
      {fifo, "named", false},
      {"/dev/null", "", false},
  };
  for (const auto& [path, bytes, isSeekable] : cases) {
    const CStreamPtr stream = MakeObject<CFileStream>(path, OpenMode::Read);
    EXPECT_TRUE(IsUsable(stream)) << path;
    if (!IsUsable(stream)) continue;
    EXPECT_EQ(stream->IsSeekable(), isSeekable) << path;
    EXPECT_EQ(stream->GetLength(), isSeekable ? static_cast<int64_t>(bytes.size()) : kUnknownLength) << path;
    const std::optional<std::vector<uint8_t>> read = ReadAll(stream);
    EXPECT_EQ(read ? Text(*read) : "unread", bytes) << path;
    // Read again, it gives its bytes or fails, never the nothing that is left of a pipe.
    const std::optional<std::vector<uint8_t>> again = ReadAll(stream);
    EXPECT_EQ(again ? Text(*again) : bytes, bytes) << path;
    EXPECT_TRUE(again || !isSeekable) << path;
  }
  // Where the named pipe was not read, a reader that stays open lets the writer end.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  close(reader);

  const std::string socketPath = dir.Path("socket");
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{.sun_family = AF_UNIX};
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  CErrorCollector errors;
  EXPECT_FALSE(CFileStream(socketPath, OpenMode::Read, &errors).IsValid());
  EXPECT_EQ(errors.Codes().size(), 1u);
  close(socket);
}

TEST(FileStream, APipeWithoutAReaderFailsTheWriteNotTheProcess) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  CFileStream stream("/dev/fd/" + std::to_string(ends[1]), OpenMode::CreateWrite);
  for (const int end : ends) close(end);
  EXPECT_TRUE(stream.IsValid());
  EXPECT_FALSE(stream.WriteAll(Bytes("x")));
}

// Beyond the process's limit on file sizes the system raises SIGXFSZ, which ends a process by default: the write fails
// instead and says why, in a child whose limit is small and whose signal is as a host leaves it. What the caller holds
// stays with the caller.
TEST(FileStream, ALimitOnFileSizesFailsTheWriteNotTheProcess) {
  const CTempDir dir;
  constexpr rlim_t kLimit = 4096;
  const std::vector<uint8_t> block(2 * kLimit, 'x');
  const auto writesFail = [&](bool isCallerHolding) {
    const pid_t child = fork();
    if (child != 0) return child;
    std::signal(SIGXFSZ, SIG_DFL);
    sigset_t xfsz;
    sigemptyset(&xfsz);
    sigaddset(&xfsz, SIGXFSZ);
    pthread_sigmask(isCallerHolding ? SIG_BLOCK : SIG_UNBLOCK, &xfsz, nullptr);
    const rlimit limit{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    CFileStream plain(dir.Path("plain"), OpenMode::CreateWrite);
    CFileStream grown(dir.Path("grown"), OpenMode::CreateWrite);
    const auto staged = MakeObject<CStagedFileStream>(AnsiToWide(dir.Path("staged")));
    bool isSound = plain.IsValid() && !plain.WriteAll(block) && plain.GetWriteError() == Platform::kErrorFileTooLarge &&
                   grown.IsValid() && !grown.SetLength(2 * kLimit) && staged->IsValid() && !staged->WriteAll(block) &&
                   !staged->Publish();
    sigset_t pending;
    sigpending(&pending);
    isSound = isSound && sigismember(&pending, SIGXFSZ) == (isCallerHolding ? 1 : 0);
    _exit(isSound ? 0 : 1);
  };
  for (const bool isCallerHolding : {false, true}) {
    const pid_t child = writesFail(isCallerHolding);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << isCallerHolding << " " << status;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("staged")));
}

// A mapping reads what a file stream reads, and the bytes that it lends outlive it.
TEST(MappedFileStream, ReadsAndLendsTheFileWithoutCopyingIt) {
  const CTempDir dir;
  const std::string path = dir.Write("font", "0123456789");
  CStreamPtr stream = CMappedFileStream::Open(AnsiToWide(path));
  const auto* mapped = dynamic_cast<const CMappedFileStream*>(stream.Get());
  ASSERT_NE(mapped, nullptr);
  EXPECT_TRUE(stream->IsFile());
  EXPECT_EQ(stream->GetFileName(), AnsiToWide(path));
  EXPECT_EQ(stream->GetLength(), 10);
  EXPECT_TRUE(stream->Seek(4));
  EXPECT_EQ(Take(stream, 3), "456");
  CStreamPtr duplicate = stream->Duplicate();
  EXPECT_EQ(duplicate->GetFileName(), AnsiToWide(path));
  EXPECT_EQ(Take(duplicate, 2), "01");
  EXPECT_EQ(stream->Write(Bytes("x")), 0u);

  std::shared_ptr<const uint8_t> lent = mapped->Lend(8);
  EXPECT_EQ(mapped->Lend(10), nullptr);
  stream.Release();
  EXPECT_EQ(Drain(duplicate), "23456789");
  duplicate.Release();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lent.get()), 2), "89");
}

// What cannot be mapped is read, and what cannot be opened fails as it does for a file stream.
TEST(MappedFileStream, FallsBackOnAFileStream) {
  const CTempDir dir;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "piped", 5), 5);
  close(ends[1]);
  const struct {
    std::string path;
    bool isValid;
    std::string content;
  } cases[] = {
      {dir.Write("empty", ""), true, ""}, {"/dev/fd/" + std::to_string(ends[0]), true, "piped"},
      {dir.Path("missing"), false, ""},   {dir.Path(), false, ""},
      {"/dev/zero", false, ""},
  };
  for (const auto& [path, isValid, content] : cases) {
    SCOPED_TRACE(path);
    CErrorCollector errors;
    const Support::CTraceCapture trace;
    const CStreamPtr stream = CMappedFileStream::Open(AnsiToWide(path), &errors);
    EXPECT_EQ(dynamic_cast<const CMappedFileStream*>(stream.Get()), nullptr);
    EXPECT_EQ(stream->IsValid(), isValid);
    EXPECT_EQ(errors.Codes().size(), isValid ? 0u : 1u);
    if (isValid) {
      EXPECT_EQ(Drain(stream), content);
      // As a file stream reads them, without a word.
      EXPECT_EQ(trace.Read(), "");
    }
  }
  close(ends[0]);
}

// Bytes are read in chunks as they are asked for; a file cut meanwhile gives zeros beyond its new end and says so, and
// what was read before stays.
TEST(LazyFileBytes, ReadsTheChunksThatAreUsedAndZerosWhereTheFileWasCut) {
  const CTempDir dir;
  constexpr size_t kChunk = CLazyFileBytes::kChunkSize;
  std::string content(3 * kChunk + 10, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
  const std::string path = dir.Write("font", content);
  const auto file = MakeObject<CFileStream>(path, OpenMode::Read);
  constexpr size_t kOffset = 7;
  const size_t length = content.size() - kOffset;
  const std::shared_ptr<CLazyFileBytes> bytes = CLazyFileBytes::Open(*file, kOffset, length);
  ASSERT_NE(bytes, nullptr);
  const auto text = [&bytes](size_t offset, size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes->GetData()) + offset, size);
  };

  // Across the end of the first chunk.
  bytes->Fill(kChunk - 3, 6);
  EXPECT_EQ(text(kChunk - 3, 6), content.substr(kOffset + kChunk - 3, 6));
  // The stream's own position does not matter.
  ASSERT_TRUE(file->Seek(5));
  bytes->FillFrom(bytes->GetData() + 2, 1);
  EXPECT_EQ(text(0, 10), content.substr(kOffset, 10));
  EXPECT_FALSE(bytes->WasCut());

  const Support::CTraceCapture trace;
  std::filesystem::resize_file(path, 2 * kChunk + 100);
  bytes->FillAll();
  EXPECT_TRUE(bytes->WasCut());
  const std::string said = trace.Read();
  EXPECT_NE(said.find("ends before the bytes"), std::string::npos);
  EXPECT_EQ(text(0, 2 * kChunk), content.substr(kOffset, 2 * kChunk));
  EXPECT_EQ(text(2 * kChunk, 93), content.substr(kOffset + 2 * kChunk, 93));
  EXPECT_EQ(text(2 * kChunk + 93, length - 2 * kChunk - 93), std::string(length - 2 * kChunk - 93, '\0'));
  // Nothing beyond the length, and nothing twice.
  bytes->Fill(length, 5);
  bytes->Fill(0, length + 5);
  EXPECT_EQ(trace.Read(), said);

  // A stream without a second cursor cannot lend one.
  CBufferStream memory(std::vector<uint8_t>(content.begin(), content.end()));
  EXPECT_EQ(CLazyFileBytes::Open(memory, 0, 10), nullptr);
}

// Small parts at scattered places are read as the runs of chunks that hold them, one read a run, and no chunk is read
// that none of them lies in, nor twice.
TEST(LazyFileBytes, FillsScatteredPartsARunOfChunksAtATime) {
  constexpr size_t kChunk = CLazyFileBytes::kChunkSize;
  std::string content(10 * kChunk + 100, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
  const auto stream = MakeObject<Support::CNotingStream>(std::vector<uint8_t>(content.begin(), content.end()));
  auto& reads = stream->reads;
  constexpr size_t kOffset = 9;
  const size_t length = content.size() - kOffset;
  const CLazyFileBytes bytes(stream, kOffset, length);

  // Out of order, two in one chunk, one across the end of a chunk, one cut by the end and one beyond it.
  const size_t offsets[] = {5 * kChunk + 7,  100,        2 * kChunk - 1, 5,
                            9 * kChunk + 50, length - 1, length + 3,     kChunk + 3};
  bytes.FillEach(offsets, 2);
  const std::vector<std::pair<int64_t, size_t>> expected = {
      {kOffset, 3 * kChunk}, {kOffset + 5 * kChunk, kChunk}, {kOffset + 9 * kChunk, length - 9 * kChunk}};
  EXPECT_EQ(reads, expected);
  for (const size_t offset : offsets) {
    if (offset >= length) continue;
    const size_t size = std::min<size_t>(2, length - offset);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()) + offset, size),
              content.substr(kOffset + offset, size));
  }
  EXPECT_FALSE(bytes.WasCut());

  // What is read is not read again; a width of nothing reads nothing.
  bytes.FillEach(offsets, 2);
  bytes.FillEach(std::vector<size_t>{3 * kChunk}, 0);
  bytes.Fill(0, 3 * kChunk);
  EXPECT_EQ(reads, expected);
  bytes.FillAll();
  const std::vector<std::pair<int64_t, size_t>> rest = {{kOffset + 3 * kChunk, 2 * kChunk},
                                                        {kOffset + 6 * kChunk, 3 * kChunk}};
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), reads.begin() + 3, reads.end()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), length), content.substr(kOffset));
  const size_t readCount = reads.size();
  bytes.FillEach(offsets, 2);
  EXPECT_EQ(reads.size(), readCount);
}

// A file that another program rewrites in place, as long as it was, gives bytes of another file where they were not
// read before: that is told as a cut, and what was read before stays.
TEST(LazyFileBytes, TellsAFileRewrittenWhileItWasRead) {
  const CTempDir dir;
  constexpr size_t kChunk = CLazyFileBytes::kChunkSize;
  const std::string content(2 * kChunk, 'a');
  const std::string path = dir.Write("font", content);
  const auto file = MakeObject<CFileStream>(path, OpenMode::Read);
  const std::shared_ptr<CLazyFileBytes> bytes = CLazyFileBytes::Open(*file, 0, content.size());
  ASSERT_NE(bytes, nullptr);
  bytes->Fill(0, 1);
  EXPECT_FALSE(bytes->WasCut());

  const auto written = std::filesystem::last_write_time(path);
  dir.Write("font", std::string(content.size(), 'b'));
  std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
  const Support::CTraceCapture trace;
  bytes->FillAll();
  EXPECT_TRUE(bytes->WasCut());
  EXPECT_NE(trace.Read().find("changed while it was read"), std::string::npos);
  EXPECT_EQ(bytes->GetData()[0], 'a');
}

// The stamp is the length and the time of the last write at once, and tells a write that keeps the length.
TEST(FileStream, StampsTheLengthAndTheLastWrite) {
  const CTempDir dir;
  const std::string path = dir.Write("input", "12345");
  const auto file = MakeObject<CFileStream>(path, OpenMode::Read);
  const SFileStamp stamp = file->GetStamp();
  EXPECT_EQ(stamp.length, 5);
  const auto written = std::filesystem::last_write_time(path);
  const auto sinceEpoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
  EXPECT_EQ(stamp.lastWriteTime, std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count());
  EXPECT_EQ(file->GetStamp(), stamp);

  dir.Write("input", "54321");
  std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
  EXPECT_EQ(file->GetStamp().length, 5);
  EXPECT_NE(file->GetStamp(), stamp);
  dir.Write("input", "123");
  EXPECT_EQ(file->GetStamp().length, 3);

  const auto closed = MakeObject<CFileStream>(dir.Path("missing"), OpenMode::Read);
  EXPECT_EQ(closed->GetStamp(), SFileStamp{});
}

using Support::CScopedVariable;

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

// A copy of a whole input can be large, so it must not outlive a process that is killed.
TEST(TempFileStream, LivesInTheTemporaryFolderWithoutAName) {
  const CTempDir dir;
  const CScopedVariable folder("TMPDIR", dir.Path().c_str());
  CObjectPtr<CTempFileStream> stream = MakeObject<CTempFileStream>();
  EXPECT_TRUE(stream->WriteAll(Bytes("data")));
  EXPECT_EQ(Text(ReadAll(stream).value()), "data");
  EXPECT_FALSE(stream->IsFile());
  EXPECT_TRUE(stream->GetFileName().empty());
  EXPECT_TRUE(ListFolder(dir.Path()).empty());

  const CScopedVariable missing("TMPDIR", dir.Path("missing").c_str());
  EXPECT_FALSE(MakeObject<CTempFileStream>()->IsValid());
}

// The length of a file without a name follows the writes of the stream and of its duplicates, however they move it,
// once it has been asked for; once a staged file has its path, it follows what others write there too.
TEST(FileStream, TheLengthOfAFileWithoutANameFollowsItsWrites) {
  const CTempDir dir;
  const CScopedVariable folder("TMPDIR", dir.Path().c_str());
  const auto temporary = MakeObject<CTempFileStream>();
  EXPECT_EQ(temporary->GetLength(), 0);
  ASSERT_TRUE(temporary->WriteAll(Bytes("0123456789")));
  EXPECT_EQ(temporary->GetLength(), 10);
  ASSERT_TRUE(temporary->Seek(4) && temporary->WriteAll(Bytes("ab")));
  EXPECT_EQ(temporary->GetLength(), 10);
  const CStreamPtr duplicate = temporary->Duplicate();
  ASSERT_TRUE(duplicate->Seek(12) && duplicate->WriteAll(Bytes("cd")));
  EXPECT_EQ(temporary->GetLength(), 14);
  ASSERT_TRUE(temporary->SetLength(3));
  EXPECT_EQ(duplicate->GetLength(), 3);
  ASSERT_TRUE(temporary->SetLength(20));
  EXPECT_EQ(temporary->GetLength(), 20);
  ASSERT_TRUE(temporary->Seek(0) && temporary->WriteAll(Bytes("x")));
  EXPECT_EQ(Text(ReadAll(duplicate).value()).substr(0, 3), "x12");
  // A position past the end that nothing is written at leaves the file as long as it was.
  ASSERT_TRUE(temporary->Seek(30));
  EXPECT_EQ(temporary->Write({}), 0u);
  EXPECT_EQ(temporary->GetLength(), 20);

  const std::string path = dir.Path("out.pdf");
  const auto staged = MakeObject<CStagedFileStream>(AnsiToWide(path));
  ASSERT_TRUE(staged->WriteAll(Bytes("new")));
  EXPECT_EQ(staged->GetLength(), 3);
  ASSERT_TRUE(staged->Publish());
  ASSERT_TRUE(CFileStream(path, OpenMode::Append).WriteAll(Bytes(" and more")));
  EXPECT_EQ(staged->GetLength(), 12);
}

// A write that the system cuts short lengthens the file by what it took, and a write after it takes nothing, wherever
// it was to go: in a child whose limit on file sizes is small.
TEST(FileStream, TheLengthOfAFileWithoutANameCountsOnlyTheBytesWritten) {
  const CTempDir dir;
  const CScopedVariable folder("TMPDIR", dir.Path().c_str());
  constexpr rlim_t kLimit = 4096;
  const std::vector<uint8_t> block(2 * kLimit, 'x');
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto temporary = MakeObject<CTempFileStream>();
    constexpr auto kLength = static_cast<int64_t>(kLimit);
    const bool isCut = temporary->GetLength() == 0 && !temporary->WriteAll(block) && temporary->GetLength() == kLength;
    const bool isKept = temporary->Seek(3 * kLength) && temporary->Write(block) == 0 &&
                        temporary->GetLength() == kLength && temporary->Duplicate()->GetLength() == kLength;
    _exit(isCut && isKept ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// What was at the path stays until the new file is published whole; an unpublished file leaves nothing behind.
TEST(StagedFileStream, TakesThePathsPlaceOnlyWhenPublished) {
  const CTempDir dir;
  const std::string path = dir.Write("out.pdf", "earlier");
  const std::u16string widePath = AnsiToWide(path);
  {
    const auto abandoned = MakeObject<CStagedFileStream>(widePath);
    ASSERT_TRUE(abandoned->WriteAll(Bytes("abandoned")));
    EXPECT_EQ(abandoned->GetFileName(), widePath);
    EXPECT_EQ(dir.Read("out.pdf"), "earlier");
  }
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"out.pdf"});

  const auto staged = MakeObject<CStagedFileStream>(widePath);
  ASSERT_TRUE(staged->WriteAll(Bytes("new")));
  EXPECT_EQ(Text(ReadAll(staged->Duplicate()).value()), "new");
  EXPECT_EQ(dir.Read("out.pdf"), "earlier");
  EXPECT_TRUE(staged->Publish());
  EXPECT_EQ(dir.Read("out.pdf"), "new");
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"out.pdf"});
  // The earlier file's mode, which was that of a new file.
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

// A group of this process's besides its own, or none.
std::optional<gid_t> GetOtherGroup() {
  std::vector<gid_t> groups(std::max(getgroups(0, nullptr), 0));
  groups.resize(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0));
  const auto other = std::ranges::find_if(groups, [](gid_t group) { return group != getegid(); });
  return other == groups.end() ? std::nullopt : std::optional(*other);
}

// The first subordinate id of this user in a file such as /etc/subuid, whose lines are "name-or-id:first:count".
std::optional<unsigned long> GetFirstSubordinateId(const char* path) {
  const passwd* const entry = getpwuid(geteuid());
  std::ifstream ids(path);
  for (std::string line; std::getline(ids, line);) {
    const size_t first = line.find(':');
    const size_t count = line.find(':', first + 1);
    if (first == std::string::npos || count == std::string::npos) continue;
    const std::string user = line.substr(0, first);
    if (user != std::to_string(geteuid()) && (entry == nullptr || user != entry->pw_name)) continue;
    char* end = nullptr;
    const unsigned long id = std::strtoul(line.c_str() + first + 1, &end, 10);
    if (end == line.c_str() + count && std::strtoul(line.c_str() + count + 1, nullptr, 10) > 0) return id;
  }
  return std::nullopt;
}

// A sanitizer keeps a thread of its own, which it starts again in a forked child, and a process of several threads may
// enter no user namespace. The sanitizer stops that thread when asked, but knows how only once this process has
// started a thread of its own, so one is started first.
extern "C" void __sanitizer_sandbox_on_notify(void* arguments) __attribute__((weak));

// Forks a child that is the only thread of its process, as one that is to enter a namespace must be.
pid_t ForkAlone() {
  const bool isSanitized = __sanitizer_sandbox_on_notify != nullptr;
  if (isSanitized) std::thread([] {}).join();
  const pid_t child = fork();
  if (child == 0 && isSanitized) __sanitizer_sandbox_on_notify(nullptr);
  return child;
}

// Runs the body in a child process that is root of a user namespace of its own, where this user is root and the first
// of its subordinate ids is user and group 1, mapped by the system's tools that may give them. The body's result, or
// none where the system has no such tools or ids for this user.
std::optional<bool> RunWithSubordinateUser(const std::function<bool()>& body) {
  const auto firstUser = GetFirstSubordinateId("/etc/subuid");
  const auto firstGroup = GetFirstSubordinateId("/etc/subgid");
  if (!firstUser || !firstGroup) return std::nullopt;
  int ready[2];
  int go[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(go, O_CLOEXEC) != 0) {
    close(ready[0]);
    close(ready[1]);
    return std::nullopt;
  }
  const uid_t user = geteuid();
  const gid_t group = getegid();
  const pid_t child = ForkAlone();
  if (child == 0) {
    char isMapped = 0;
    const char isShared = unshare(CLONE_NEWUSER) == 0;
    _exit(::write(ready[1], &isShared, 1) == 1 && read(go[0], &isMapped, 1) == 1 && isMapped ? (body() ? 0 : 1) : 2);
  }
  close(ready[1]);
  close(go[0]);
  const auto map = [&](const char* tool, unsigned long own, unsigned long subordinate) {
    const std::string command = std::string(tool) + " " + std::to_string(child) + " 0 " + std::to_string(own) +
                                " 1 1 " + std::to_string(subordinate) + " 1 2>/dev/null";
    return std::system(command.c_str()) == 0;
  };
  char isShared = 0;
  const char isMapped = child > 0 && read(ready[0], &isShared, 1) == 1 && isShared &&
                        map("newuidmap", user, *firstUser) && map("newgidmap", group, *firstGroup);
  const bool isTold = ::write(go[1], &isMapped, 1) == 1;
  close(ready[0]);
  close(go[1]);
  int status = 0;
  if (child <= 0 || waitpid(child, &status, 0) != child || !isTold || !isMapped) return std::nullopt;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether this process may give files to the other user and its group: it is root, of a system that has them.
bool MayGiveFilesTo(unsigned long other) {
  const auto isMapped = [&](const char* map) {
    std::ifstream ranges(map);
    for (unsigned long inside, outside, count; ranges >> inside >> outside >> count;) {
      if (other >= inside && other - inside < count) return true;
    }
    return false;
  };
  return geteuid() == 0 && isMapped("/proc/self/uid_map") && isMapped("/proc/self/gid_map");
}

// Makes this child process root of a user namespace of its own, where it is the user and group that it was, with
// mounts of its own. False where the system allows no such namespace.
bool EnterNamespacesOfItsOwn() {
  const uid_t user = geteuid();
  const gid_t group = getegid();
  const auto write = [](const char* path, const std::string& text) {
    const int descriptor = open(path, O_WRONLY | O_CLOEXEC);
    const bool isWritten = descriptor >= 0 && ::write(descriptor, text.data(), text.size()) == ssize_t(text.size());
    if (descriptor >= 0) close(descriptor);
    return isWritten;
  };
  return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && write("/proc/self/setgroups", "deny") &&
         write("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") &&
         write("/proc/self/gid_map", "0 " + std::to_string(group) + " 1") &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// What a check that runs in another process found wrong, in words; empty when all held.
class CFindings {
 public:
  void Expect(bool holds, std::string_view what) {
    if (!holds) m_text += std::string(what) + "; ";
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

mode_t ModeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

bool IsOwnedBy(const std::string& path, uid_t owner, gid_t group) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && status.st_uid == owner && status.st_gid == group;
}

bool Replace(const std::string& path, std::string_view content) {
  const auto staged = MakeObject<CStagedFileStream>(AnsiToWide(path));
  return staged->WriteAll(Bytes(content)) && staged->Publish();
}

bool Holds(const std::string& path, std::string_view content) {
  std::ifstream file(path, std::ios::binary);
  return file && std::string(std::istreambuf_iterator<char>(file), {}) == content;
}

// Puts another call in the place of the one that gives files away, for as long as it lives.
class CFileOwnerCall {
 public:
  explicit CFileOwnerCall(Platform::FileOwnerCall call) : m_earlier(Platform::SetFileOwnerCall(call)) {}
  ~CFileOwnerCall() { Platform::SetFileOwnerCall(m_earlier); }
  CFileOwnerCall(const CFileOwnerCall&) = delete;
  CFileOwnerCall& operator=(const CFileOwnerCall&) = delete;

 private:
  Platform::FileOwnerCall m_earlier;
};

// The group's bits of the mode that a new file gets in a folder without a default access list.
mode_t GetGroupBitsOfANewFile() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask & S_IRWXG;
}

// The users and groups that files were offered to, and a call that records them and gives the file to no one, as
// the system answers a process without root that gives a file to another user or to a group it is no member of.
std::vector<std::pair<uid_t, gid_t>> g_offers;

int RecordAndRefuse(int, uid_t owner, gid_t group) {
  g_offers.emplace_back(owner, group);
  errno = EPERM;
  return -1;
}

// A file that replaces another may be read and changed by those who could before, and by no one else.
TEST(StagedFileStream, KeepsTheAccessOfTheFileThatItReplaces) {
  const CTempDir dir;
  const std::string path = dir.Write("out.pdf", "earlier");
  const auto replace = [&] { return Replace(path, "new"); };
  // The bits that run a program as its owner or group are no permission to read or write: a new file has none.
  const struct {
    mode_t earlier, kept;
  } modes[] = {{0600, 0600}, {0640, 0640}, {0444, 0444}, {06755, 0755}, {0755, 0755}, {0775, 0775}};
  for (const auto [earlier, kept] : modes) {
    ASSERT_EQ(chmod(path.c_str(), earlier), 0);
    EXPECT_TRUE(replace()) << std::oct << earlier;
    EXPECT_EQ(ModeOf(path), kept) << std::oct << earlier;
    EXPECT_EQ(dir.Read("out.pdf"), "new");
  }
  // The owner and group of another user's file stay where this process may give them: root gives both, and a member
  // of a group gives that group.
  const auto isKeptAs = [&](uid_t owner, gid_t group) {
    return chown(path.c_str(), owner, group) == 0 && replace() &&
           IsOwnedBy(path, owner == static_cast<uid_t>(-1) ? geteuid() : owner, group) && ModeOf(path) == 0775 &&
           dir.Read("out.pdf") == "new";
  };
  constexpr uid_t kOtherUser = 65534;
  if (MayGiveFilesTo(kOtherUser)) {
    EXPECT_TRUE(isKeptAs(kOtherUser, kOtherUser));
  } else {
    if (const auto group = GetOtherGroup()) {
      EXPECT_TRUE(isKeptAs(static_cast<uid_t>(-1), *group)) << *group;
      // A namespace of this user's own maps none of the groups but its own.
      ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), getegid()), 0);
    }
    // Another user of this user's own, from the system's ranges of subordinate ids.
    if (const auto isKept = RunWithSubordinateUser([&] { return isKeptAs(1, 1); })) {
      EXPECT_TRUE(*isKept);
    }
  }

  // Whoever runs this, the file is offered to the owner and group of the one it replaces, and to that group alone
  // where the system refuses both.
  struct stat earlier;
  ASSERT_EQ(stat(path.c_str(), &earlier), 0);
  g_offers.clear();
  {
    const CFileOwnerCall refusing(&RecordAndRefuse);
    EXPECT_TRUE(replace());
  }
  const std::vector<std::pair<uid_t, gid_t>> offers = {{earlier.st_uid, earlier.st_gid},
                                                       {static_cast<uid_t>(-1), earlier.st_gid}};
  EXPECT_EQ(g_offers, offers);
  // Where it may give neither, the file is replaced all the same, and is this user's; its group, which is not the
  // earlier one, gets no more than a new file gives it.
  EXPECT_EQ(dir.Read("out.pdf"), "new");
  EXPECT_TRUE(IsOwnedBy(path, geteuid(), getegid()));
  EXPECT_EQ(ModeOf(path), (0705 | GetGroupBitsOfANewFile()) & 0775);
}

// An access list as the system keeps it: a version, then entries of a tag, the rights and an id, in little-endian
// order. The owner and the given user may read and write; the owner's group gets the given rights, and others nothing.
std::string MakeAccessList(uint32_t user, uint16_t groupRights) {
  const auto entry = [](uint16_t tag, uint16_t rights, uint32_t id) {
    const uint8_t bytes[] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(rights),   uint8_t(rights >> 8),
                             uint8_t(id),  uint8_t(id >> 8),  uint8_t(id >> 16), uint8_t(id >> 24)};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  };
  constexpr uint32_t kNoId = 0xFFFFFFFF;
  return std::string("\x02\0\0\0", 4) + entry(0x01, 6, kNoId) + entry(0x02, 6, user) + entry(0x04, groupRights, kNoId) +
         entry(0x10, 6, kNoId) + entry(0x20, 0, kNoId);
}

constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultList[] = "system.posix_acl_default";

bool SetList(const std::string& path, const char* kind, const std::string& list) {
  return setxattr(path.c_str(), kind, list.data(), list.size(), 0) == 0;
}

// Empty where the file has none.
std::string GetAccessList(const std::string& path) {
  std::string list(256, 0);
  list.resize(std::max<ssize_t>(getxattr(path.c_str(), kAccessList, list.data(), list.size()), 0));
  return list;
}

// Where a file in the folder may have an access list that names the user.
bool KeepsAccessLists(const std::string& folder, uid_t user) {
  const std::string probe = folder + "/lists";
  const int descriptor = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  close(descriptor);
  const bool isKept = SetList(probe, kAccessList, MakeAccessList(user, 0));
  unlink(probe.c_str());
  return isKept;
}

// Runs the check in a child process once it has entered what it is to run in. What the check found wrong, which the
// child passes on in words, so that a failure there is named here; nothing where the child cannot enter.
std::optional<std::string> RunInChild(const std::function<bool()>& enter, const std::function<std::string()>& check) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return "the check could not be started";
  const pid_t child = ForkAlone();
  constexpr int kNotEntered = 2;
  if (child == 0) {
    close(report[0]);
    if (!enter()) _exit(kNotEntered);
    std::string found;
    try {
      found = check();
    } catch (const std::exception& error) {
      found = error.what();
    }
    _exit(::write(report[1], found.data(), found.size()) == ssize_t(found.size()) ? 0 : 1);
  }
  close(report[1]);
  std::string found;
  char block[256];
  for (ssize_t count; (count = read(report[0], block, sizeof block)) > 0;) found.append(block, size_t(count));
  close(report[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return "the check did not end";
  if (WEXITSTATUS(status) == kNotEntered) return std::nullopt;
  return WEXITSTATUS(status) == 0 ? found : "the check could not say what it found";
}

// Runs the check in a child process that is root of a user namespace of its own, over a file system of the given
// type mounted there alone, with the folder at its root. What it found wrong; nothing where the namespace or the
// file system cannot be had.
std::optional<std::string> RunOnFileSystemOfItsOwn(const char* type,
                                                   const std::function<std::string(const std::string&)>& check) {
  const CTempDir dir;
  return RunInChild([&] { return EnterNamespacesOfItsOwn() && mount(type, dir.Path().c_str(), type, 0, nullptr) == 0; },
                    [&] { return check(dir.Path()); });
}

// A folder of a file system that keeps access lists, a user that a list may name there, and whether the folder is in a
// namespace of the test's own, where no other user can be had.
struct SListedFolder {
  std::string path;
  uid_t user;
  bool isOwnNamespace;
};

// Runs the check over a folder where access lists are kept: the temporary folder, else one of shared memory, else a
// file system of the test's own, where this user is root and the only user. What it found wrong; nothing where no
// file system here keeps lists.
std::optional<std::string> RunWhereListsAreKept(const std::function<std::string(const SListedFolder&)>& check) {
  constexpr uid_t kOtherUser = 65534;
  const CTempDir dir;
  if (KeepsAccessLists(dir.Path(), kOtherUser)) return check({dir.Path(), kOtherUser, false});
  char shared[] = "/dev/shm/quarnel-test-XXXXXX";
  if (mkdtemp(shared) != nullptr) {
    const bool isKept = KeepsAccessLists(shared, kOtherUser);
    const std::string found = isKept ? check({shared, kOtherUser, false}) : "";
    std::error_code ignored;
    std::filesystem::remove_all(shared, ignored);
    if (isKept) return found;
  }
  return RunOnFileSystemOfItsOwn("tmpfs", [&](const std::string& folder) {
    return KeepsAccessLists(folder, 0) ? check({folder, 0, true}) : "its own file system keeps no lists";
  });
}

// Where the file system keeps no access lists, a file is replaced with its owner, its group and its mode, and is
// given no more.
std::string KeepsTheAccessWithoutLists(const std::string& folder) {
  CFindings found;
  const std::string path = folder + "/out.pdf";
  WriteFile(path, "earlier");
  found.Expect(chmod(path.c_str(), 0664) == 0, "the mode is set");
  found.Expect(Replace(path, "new") && Holds(path, "new"), "the file is replaced");
  found.Expect(ModeOf(path) == 0664, "the mode is kept");
  found.Expect(IsOwnedBy(path, geteuid(), getegid()), "the owner and group are kept");
  found.Expect(GetAccessList(path).empty(), "no list is given");
  return found.Text();
}

// Expects the check to find nothing wrong where lists are kept, and where none are, a file to be replaced as it is
// there.
void ExpectWhereListsAreKept(const std::function<std::string(const SListedFolder&)>& check) {
  if (const auto found = RunWhereListsAreKept(check)) {
    EXPECT_EQ(*found, "");
  } else {
    const CTempDir dir;
    EXPECT_EQ(KeepsTheAccessWithoutLists(dir.Path()), "");
  }
}

// The further users and groups that a file's access list lets read or change it keep that right in the file that
// replaces it, and the file's group, which the list gave nothing, gets nothing. Where the file cannot be given its
// group, the list goes too, and the group of the new file gets no more than the list gave the earlier one.
std::string KeepsTheAccessList(const SListedFolder& folder) {
  CFindings found;
  const std::string path = folder.path + "/out.pdf";
  WriteFile(path, "earlier");
  found.Expect(chmod(path.c_str(), 0600) == 0, "the mode is set");
  const std::string list = MakeAccessList(folder.user, 0);
  found.Expect(SetList(path, kAccessList, list), "the list is set");
  found.Expect(Replace(path, "new") && Holds(path, "new"), "the file is replaced");
  found.Expect(GetAccessList(path) == list, "the list is kept");
  found.Expect(ModeOf(path) == 0660, "the mode is that of the list");

  // Nor does the folder's default list, which the new file is made with, name anyone then.
  found.Expect(SetList(folder.path, kDefaultList, MakeAccessList(folder.user, 4)), "the folder's list is set");
  {
    const CFileOwnerCall refusing(&RecordAndRefuse);
    found.Expect(Replace(path, "later") && Holds(path, "later"), "the file is replaced where it cannot be given");
  }
  found.Expect(ModeOf(path) == 0600, "the group gets what the list gave it");
  found.Expect(GetAccessList(path).empty(), "the list is not given without the group");
  found.Expect(removexattr(folder.path.c_str(), kDefaultList) == 0, "the folder's list is removed");
  if (folder.isOwnNamespace || !MayGiveFilesTo(folder.user)) return found.Text();

  // So it is for a user who is no member of the file's group, who gives neither the group nor the list.
  const uid_t otherUser = folder.user;
  found.Expect(chown(folder.path.c_str(), otherUser, otherUser) == 0, "the folder is given away");
  found.Expect(SetList(folder.path, kDefaultList, MakeAccessList(1, 4)), "the folder's list is set");
  found.Expect(SetList(path, kAccessList, list), "the list is set");
  found.Expect(chown(path.c_str(), otherUser, 0) == 0, "the file is given away");
  const pid_t child = fork();
  if (child == 0) {
    const bool isUser = setgroups(0, nullptr) == 0 && setresgid(otherUser, otherUser, otherUser) == 0 &&
                        setresuid(otherUser, otherUser, otherUser) == 0;
    _exit(isUser && Replace(path, "last") ? 0 : 1);
  }
  int status = 0;
  found.Expect(waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
               "the other user replaces the file");
  found.Expect(Holds(path, "last"), "the other user's file is replaced");
  found.Expect(IsOwnedBy(path, otherUser, otherUser), "the file is the other user's");
  found.Expect(ModeOf(path) == 0600, "the group gets what the list gave it");
  found.Expect(GetAccessList(path).empty(), "the list is not given without the group");
  return found.Text();
}

TEST(StagedFileStream, KeepsTheAccessListOfTheFileThatItReplaces) { ExpectWhereListsAreKept(&KeepsTheAccessList); }

// A file without a list is replaced by one without a list, although its folder gives new files one: the users and
// groups that the folder names had no right to the earlier file. A file that is not there yet takes the folder's list,
// as any new file does.
std::string TakesNoListFromItsFolder(const SListedFolder& folder) {
  CFindings found;
  found.Expect(SetList(folder.path, kDefaultList, MakeAccessList(folder.user, 4)), "the folder's list is set");
  const std::string path = folder.path + "/out.pdf";
  WriteFile(path, "earlier");
  found.Expect(removexattr(path.c_str(), kAccessList) == 0 && chmod(path.c_str(), 0640) == 0, "the file has no list");
  found.Expect(Replace(path, "new") && Holds(path, "new"), "the file is replaced");
  found.Expect(GetAccessList(path).empty(), "no list is given");
  found.Expect(ModeOf(path) == 0640, "the mode is kept");
  const std::string fresh = folder.path + "/fresh.pdf";
  found.Expect(Replace(fresh, "new") && Holds(fresh, "new"), "a new file is made");
  found.Expect(!GetAccessList(fresh).empty(), "a new file takes the folder's list");
  return found.Text();
}

TEST(StagedFileStream, TakesNoListFromItsFolderWhereTheFileThatItReplacesHadNone) {
  ExpectWhereListsAreKept(&TakesNoListFromItsFolder);
}

// A file system that keeps no access lists neither reads nor writes them, and the file that replaces another there
// keeps all the rest. Where no such file system can be had, a file without a list takes the same way.
TEST(StagedFileStream, KeepsTheAccessOfTheFileThatItReplacesWhereNoListsAreKept) {
  const CTempDir dir;
  const auto found = RunOnFileSystemOfItsOwn("ramfs", [](const std::string& folder) {
    return (KeepsAccessLists(folder, 0) ? "its own file system keeps lists; " : "") +
           KeepsTheAccessWithoutLists(folder);
  });
  EXPECT_EQ(found ? *found : KeepsTheAccessWithoutLists(dir.Path()), "");
}

// Taking the path's place holds back only the signals that interrupt the process, and leaves the thread's mask as it
// was.
TEST(StagedFileStream, LeavesTheSignalMaskOfTheThreadAsItWas) {
  const CTempDir dir;
  sigset_t callers;
  sigemptyset(&callers);
  sigaddset(&callers, SIGUSR1);
  sigaddset(&callers, SIGTERM);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &callers, &before), 0);
  const auto staged = MakeObject<CStagedFileStream>(AnsiToWide(dir.Path("out.pdf")));
  const bool isPublished = staged->WriteAll(Bytes("new")) && staged->Publish();
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, &before, &after);
  EXPECT_TRUE(isPublished);
  for (int number = 1; number < SIGRTMIN; ++number) {
    EXPECT_EQ(sigismember(&after, number), sigismember(&callers, number)) << number;
  }
}

// Puts a link of the system's root in the place of a link: a mount, which goes with the mount namespace.
bool MountRootsLinkAt(const std::string& link) {
  for (const char* rootsLink : {"/dev/stdin", "/proc/self", "/dev/fd"}) {
    struct stat status;
    if (lstat(rootsLink, &status) != 0 || !S_ISLNK(status.st_mode) || status.st_uid == geteuid()) continue;
    const int tree = static_cast<int>(
        syscall(SYS_open_tree, AT_FDCWD, rootsLink, OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_SYMLINK_NOFOLLOW));
    if (tree < 0) continue;
    const bool isMounted = syscall(SYS_move_mount, tree, "", AT_FDCWD, link.c_str(), MOVE_MOUNT_F_EMPTY_PATH) == 0;
    close(tree);
    if (isMounted) return lstat(link.c_str(), &status) == 0 && S_ISLNK(status.st_mode) && status.st_uid != geteuid();
  }
  return false;
}

// Makes the folder "shared", where anyone may make names, and "kept" beside it, and in the first a link of the name to
// the file of the same name in the second. Returns the link's path.
std::string MakeLinkWhereAnyoneMay(const CTempDir& dir, const std::string& name) {
  std::filesystem::create_directory(dir.Path("shared"));
  EXPECT_EQ(chmod(dir.Path("shared").c_str(), 01777), 0);
  std::filesystem::create_directory(dir.Path("kept"));
  const std::string link = dir.Path("shared/" + name);
  std::filesystem::create_symlink("../kept/" + name, link);
  return link;
}

// Another user's link in a folder where anyone may make names does not lead this user's file where that user chose.
TEST(OutputFile, TakesNoLinkThatAnotherUserPutWhereAnyoneMay) {
  constexpr uid_t kOtherUser = 65534;
  const CTempDir dir;
  const std::string link = MakeLinkWhereAnyoneMay(dir, "out.pdf");
  const auto isRefused = [&](bool isTargetThere) {
    if (isTargetThere) dir.Write("kept/out.pdf", "earlier");
    CErrorCollector errors;
    const bool isOpened = CreateOutputFile(AnsiToWide(link), &errors)->IsValid();
    return !isOpened && LastCode() == Platform::kErrorAccessDenied && !errors.Codes().empty() &&
           std::filesystem::is_symlink(link);
  };
  if (MayGiveFilesTo(kOtherUser)) {
    ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    for (const bool isTargetThere : {false, true}) EXPECT_TRUE(isRefused(isTargetThere)) << isTargetThere;
    // Nor where it leads to what is no file, such as a pipe that the other user reads.
    std::filesystem::remove(link);
    ASSERT_EQ(mkfifo(dir.Path("kept/pipe").c_str(), 0666), 0);
    std::filesystem::create_symlink("../kept/pipe", link);
    ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_TRUE(isRefused(false));
  } else {
    // Only root gives a link to another user; elsewhere root's own link takes its place, in a namespace of this
    // user's own, where what the system's root owns is another user's even to a process without root.
    for (const bool isTargetThere : {false, true}) {
      const auto found = RunInChild([&] { return EnterNamespacesOfItsOwn() && MountRootsLinkAt(link); },
                                    [&] { return isRefused(isTargetThere) ? "" : "the link is followed"; });
      EXPECT_EQ(found, std::optional<std::string>(""))
          << isTargetThere << (found ? "" : ": this user may make no namespace that has a link of another user");
    }
  }
  EXPECT_EQ(dir.Read("kept/out.pdf"), "earlier");
}

// Nor does a file that is made or written from its start by name, as a log is, even where the system follows the link.
TEST(FileStream, MakesNoFileThroughALinkThatAnotherUserPutWhereAnyoneMay) {
  constexpr uid_t kOtherUser = 65534;
  const CTempDir dir;
  const std::string link = MakeLinkWhereAnyoneMay(dir, "run.log");
  dir.Write("kept/run.log", "earlier");
  const auto refusal = [&]() -> std::string {
    for (const OpenMode mode : {OpenMode::CreateWrite, OpenMode::CreateReadWrite, OpenMode::Append}) {
      CErrorCollector errors;
      CFileStream stream(link, mode, &errors);
      if (stream.IsValid() || LastCode() != Platform::kErrorAccessDenied || errors.Codes().empty())
        return "the link is followed in mode " + std::to_string(static_cast<int>(mode));
    }
    // The file that the link leads to is read as before.
    return CFileStream(link, OpenMode::Read).IsValid() ? "" : "the link is not read";
  };
  if (MayGiveFilesTo(kOtherUser)) {
    ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(refusal(), "");
    // Nor is a file that such a user put there given what this user writes.
    const std::string planted = dir.Write("shared/planted.log", "theirs");
    ASSERT_EQ(lchown(planted.c_str(), kOtherUser, kOtherUser), 0);
    CErrorCollector errors;
    EXPECT_FALSE(CFileStream(planted, OpenMode::CreateWrite, &errors).IsValid());
    EXPECT_EQ(dir.Read("shared/planted.log"), "theirs");
    // Nor is a pipe of theirs given the output; its reader is there, so that a pipe taken would not wait for one.
    const std::string pipe = dir.Path("shared/planted.pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    ASSERT_EQ(lchown(pipe.c_str(), kOtherUser, kOtherUser), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(CreateOutputFile(AnsiToWide(pipe), &errors)->IsValid());
    EXPECT_EQ(LastCode(), Platform::kErrorAccessDenied);
    close(reader);
    // A file that the process holds open already, as a shell's redirection gives it, is written through its
    // descriptor, as standard error is.
    const int held = open(planted.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    EXPECT_TRUE(CFileStream("/dev/fd/" + std::to_string(held), OpenMode::CreateWrite).IsValid());
    close(held);
    // A folder of theirs takes nothing, and the system says why.
    std::filesystem::create_directory(dir.Path("shared/folder"));
    ASSERT_EQ(lchown(dir.Path("shared/folder").c_str(), kOtherUser, kOtherUser), 0);
    for (const std::string name : {"shared/folder", "shared/folder/"}) {
      EXPECT_FALSE(CFileStream(dir.Path(name), OpenMode::CreateWrite).IsValid());
      EXPECT_EQ(LastCode(), Platform::kErrorIsDirectory) << name;
    }
  } else {
    const auto found =
        RunInChild([&] { return EnterNamespacesOfItsOwn() && MountRootsLinkAt(link); }, [&] { return refusal(); });
    EXPECT_EQ(found, std::optional<std::string>(""))
        << (found ? "" : "this user may make no namespace that has a link of another user");
  }
  EXPECT_EQ(dir.Read("kept/run.log"), "earlier");
  // The process's own link leads where it leads.
  std::filesystem::remove(link);
  std::filesystem::create_symlink("../kept/run.log", link);
  EXPECT_TRUE(CFileStream(link, OpenMode::Append).IsValid());
}

// Makes this child process the user, of the group of the same number and of no other group.
bool BecomeUser(uid_t user) {
  return setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 && setresuid(user, user, user) == 0;
}

// A folder of another user where anyone may make names and no one removes those of another, which this user may write:
// that of the temporary folder, or a shared one of the system.
std::optional<std::string> FindFolderOfAnotherWhereAnyoneMay(const std::string& temporary) {
  for (const std::string& folder : {std::filesystem::path(temporary).parent_path().string(), std::string("/tmp"),
                                    std::string("/var/tmp"), std::string("/dev/shm")}) {
    struct stat status;
    if (stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & 01002) == 01002 &&
        status.st_uid != geteuid() && access(folder.c_str(), W_OK | X_OK) == 0) {
      return folder;
    }
  }
  return std::nullopt;
}

// An output at a link of this user's own is delivered where the link leads, and the link stays. What went wrong, in
// words.
std::string DeliversThroughOwnLink(const std::string& link, const std::string& target) {
  CFindings found;
  WriteFile(target, "earlier");
  found.Expect(symlink(target.c_str(), link.c_str()) == 0, "the link is made");
  CErrorCollector errors;
  const auto output = CreateOutputFile(AnsiToWide(link), &errors);
  found.Expect(output->WriteAll(Bytes("new")) && DeliverOutputFile(*output, &errors), "the output is delivered");
  struct stat status;
  found.Expect(lstat(link.c_str(), &status) == 0 && S_ISLNK(status.st_mode), "the link stays");
  found.Expect(Holds(target, "new"), "the output is where the link leads");
  unlink(link.c_str());
  return found.Text();
}

// The links that another user's file or link in a folder where anyone may make names does not stop, and the owner and
// permissions that such a file does not give.
TEST(OutputFile, FollowsTheLinksThatTheSystemFollowsAndTakesNoPlantedAccess) {
  // Only root gives a link or a file to other users; any user has links of their own.
  const uid_t self = geteuid();
  constexpr uid_t kOtherUser = 65534;
  constexpr uid_t kThirdUser = 65533;
  const bool isRoot = MayGiveFilesTo(kOtherUser) && MayGiveFilesTo(kThirdUser);
  const CTempDir dir;
  std::filesystem::create_directory(dir.Path("shared"));
  std::filesystem::create_directory(dir.Path("kept"));
  const std::string link = dir.Path("shared/out.pdf");
  std::filesystem::create_symlink("../kept/out.pdf", link);
  // The links that the system follows too: this user's, the folder owner's, and any where not everyone may make names
  // or where anyone may also remove them.
  const struct {
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool isFollowed;
  } links[] = {{01777, self, self, true},    {01775, self, self, true},
               {00777, self, self, true},    {01777, kOtherUser, kOtherUser, true},
               {01775, 0, kOtherUser, true}, {00777, 0, kOtherUser, true},
               {01777, kOtherUser, 0, true}, {01777, kOtherUser, kThirdUser, false}};
  for (const auto [folderMode, folderOwner, linkOwner, isFollowed] : links) {
    if (!isRoot && (folderOwner != self || linkOwner != self)) continue;
    dir.Write("kept/out.pdf", "earlier");
    const auto groupOf = [&](uid_t owner) { return owner == self ? getegid() : owner; };
    ASSERT_EQ(chown(dir.Path("shared").c_str(), folderOwner, groupOf(folderOwner)), 0);
    ASSERT_EQ(chmod(dir.Path("shared").c_str(), folderMode), 0);
    ASSERT_EQ(lchown(link.c_str(), linkOwner, groupOf(linkOwner)), 0);
    CErrorCollector errors;
    const auto output = CreateOutputFile(AnsiToWide(link), &errors);
    EXPECT_EQ(output->WriteAll(Bytes("new")) && DeliverOutputFile(*output, &errors), isFollowed)
        << std::oct << folderMode << std::dec << " " << folderOwner << " " << linkOwner;
    EXPECT_EQ(dir.Read("kept/out.pdf"), isFollowed ? "new" : "earlier") << std::oct << folderMode;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
  // Nor is a user's own link stopped in a folder of another user where anyone may make names, such as /tmp. Root shows
  // it for a user without root in a folder of root's; a user without root in a shared folder of the system, else in a
  // folder that it gives to one of its subordinate ids.
  const std::string kept = dir.Path("kept/own.pdf");
  if (isRoot) {
    std::filesystem::create_directory(dir.Path("roots"));
    ASSERT_EQ(chmod(dir.Path("roots").c_str(), 01777), 0);
    ASSERT_EQ(chown(dir.Path("kept").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    const auto found = RunInChild([&] { return BecomeUser(kOtherUser); },
                                  [&] { return DeliversThroughOwnLink(dir.Path("roots/out.pdf"), kept); });
    EXPECT_EQ(found, std::optional<std::string>(""));
  } else if (const auto shared = FindFolderOfAnotherWhereAnyoneMay(dir.Path())) {
    const std::string own = *shared + "/" + std::filesystem::path(dir.Path()).filename().string() + ".pdf";
    EXPECT_EQ(DeliversThroughOwnLink(own, kept), "") << *shared;
  } else {
    const auto isDelivered = RunWithSubordinateUser([&] {
      const std::string others = dir.Path("others");
      return mkdir(others.c_str(), 01777) == 0 && chmod(others.c_str(), 01777) == 0 &&
             chown(others.c_str(), 1, 1) == 0 && DeliversThroughOwnLink(others + "/out.pdf", kept).empty();
    });
    EXPECT_TRUE(isDelivered.value_or(false))
        << (isDelivered
                ? ""
                : "this user has neither a folder of another user where anyone may make names nor ids of its own");
  }
  if (!isRoot) return;

  ASSERT_EQ(chown(dir.Path("shared").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(dir.Path("shared").c_str(), 01777), 0);

  const std::string planted = dir.Write("shared/planted.pdf", "earlier");
  ASSERT_EQ(chown(planted.c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(chmod(planted.c_str(), 0606), 0);
  const auto staged = MakeObject<CStagedFileStream>(AnsiToWide(planted));
  EXPECT_TRUE(staged->WriteAll(Bytes("new")) && staged->Publish());
  struct stat status;
  ASSERT_EQ(stat(planted.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
}

TEST(StagedFileStream, ReplacesAFileWithPiecesForItsOwnerAlone) {
  const CTempDir dir;
  const CFile file(dir.Write("cache", "earlier"));
  EXPECT_TRUE(ReplaceFile(file, {Bytes("new "), Bytes("entry")}, CStagedFileStream::Readers::Owner));
  EXPECT_EQ(dir.Read("cache"), "new entry");
  struct stat status;
  ASSERT_EQ(stat(file.GetPathText().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(ReplaceFile(CFile(dir.Path("missing/cache")), {Bytes("x")}));
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"cache"});
}

TEST(StagedFileStream, SaysWhyItCannotBeCreatedOrPublished) {
  const CTempDir dir;
  CErrorCollector errors;
  EXPECT_FALSE(MakeObject<CStagedFileStream>(AnsiToWide(dir.Path("missing/out.pdf")), &errors)->IsValid());
  EXPECT_EQ(LastCode(), Platform::kErrorPathNotFound);
  EXPECT_EQ(errors.Codes(), std::vector<uint32_t>{Platform::kErrorPathNotFound});

  // A folder in the way is found when the file is to take its place.
  std::filesystem::create_directory(dir.Path("folder"));
  const auto blocked = MakeObject<CStagedFileStream>(AnsiToWide(dir.Path("folder")), &errors);
  ASSERT_TRUE(blocked->WriteAll(Bytes("x")));
  EXPECT_FALSE(blocked->Publish());
  EXPECT_EQ(LastCode(), PDF_E_FILECREATE);
  EXPECT_EQ(errors.Codes(), (std::vector<uint32_t>{Platform::kErrorPathNotFound, PDF_E_FILECREATE}));
  EXPECT_EQ(WideToAnsi(errors.Errors().back()->GetMessage()),
            "The file couldn't be created: " + dir.Path("folder") + ": The path names a directory.");
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"folder"});
}

// A link at the output's path leads to where the file is made, also when nothing is there yet; a chain of links that
// does not end fails and changes nothing.
TEST(OutputFile, FollowsLinksAlsoToAFileThatIsNotThereYet) {
  const CTempDir dir;
  std::filesystem::create_directory(dir.Path("kept"));
  std::filesystem::create_symlink("kept/out.pdf", dir.Path("dangling.pdf"));
  std::filesystem::create_symlink("dangling.pdf", dir.Path("chain.pdf"));
  for (const char* name : {"chain.pdf", "dangling.pdf"}) {
    std::filesystem::remove(dir.Path("kept/out.pdf"));
    CErrorCollector errors;
    const auto output = CreateOutputFile(AnsiToWide(dir.Path(name)), &errors);
    ASSERT_TRUE(output->WriteAll(Bytes("new"))) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("kept/out.pdf"))) << name;
    EXPECT_TRUE(DeliverOutputFile(*output, &errors)) << name;
    EXPECT_EQ(dir.Read("kept/out.pdf"), "new") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path(name))) << name;
    EXPECT_EQ(ListFolder(dir.Path("kept")), std::vector<std::string>{"out.pdf"}) << name;
  }

  std::filesystem::create_symlink("loop.pdf", dir.Path("loop.pdf"));
  CErrorCollector errors;
  EXPECT_FALSE(CreateOutputFile(AnsiToWide(dir.Path("loop.pdf")), &errors)->IsValid());
  EXPECT_FALSE(errors.Codes().empty());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("loop.pdf")));

  // A link into a folder that is not there names no place for the file.
  std::filesystem::create_symlink("missing/out.pdf", dir.Path("nowhere.pdf"));
  EXPECT_FALSE(CreateOutputFile(AnsiToWide(dir.Path("nowhere.pdf")), &errors)->IsValid());
  EXPECT_EQ(LastCode(), Platform::kErrorPathNotFound);
}

// A file that this user may not write, as one that its owner made read-only, stays as it is, as an open for writing
// leaves it, although its folder would let a new file take its place; so does one that a link leads to. Root may
// write any file, so the check runs as another user there.
TEST(OutputFile, AFileThatMayNotBeWrittenIsKept) {
  const CTempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  constexpr uid_t kOtherUser = 65534;
  const auto found = RunInChild(
      [&] { return geteuid() != 0 || BecomeUser(kOtherUser); },
      [&] {
        CFindings findings;
        const std::string path = dir.Write("kept.pdf", "earlier");
        findings.Expect(chmod(path.c_str(), 0444) == 0 && symlink("kept.pdf", dir.Path("link.pdf").c_str()) == 0,
                        "the file is made read-only and a link made to it");
        for (const char* name : {"kept.pdf", "link.pdf"}) {
          CErrorCollector errors;
          const auto output = CreateOutputFile(AnsiToWide(dir.Path(name)), &errors);
          findings.Expect(!output->IsValid() && LastCode() == Platform::kErrorAccessDenied && !errors.Codes().empty(),
                          std::string(name) + " is refused as access denied");
        }
        findings.Expect(ListFolder(dir.Path()) == std::vector<std::string>{"kept.pdf", "link.pdf"} &&
                            dir.Read("kept.pdf") == "earlier" && ModeOf(path) == 0444,
                        "the file is kept as it was, and nothing is left beside it");
        // Once its owner lets it be written, it is replaced as any other.
        chmod(path.c_str(), 0644);
        const auto output = CreateOutputFile(AnsiToWide(path));
        findings.Expect(
            output->WriteAll(Bytes("new")) && DeliverOutputFile(*output, nullptr) && dir.Read("kept.pdf") == "new",
            "a file that may be written is replaced");
        return findings.Text();
      });
  EXPECT_EQ(found, std::optional<std::string>("")) << "a user of its own cannot be had";
}

// A name that ends in a separator is a folder's, as the system reads it: no file is made there, nor does one replace
// the file whose name it would be without the separator.
TEST(OutputFile, ANameThatEndsInASeparatorMakesAndReplacesNothing) {
  const CTempDir dir;
  std::filesystem::create_directory(dir.Path("folder"));
  dir.Write("earlier.pdf", "earlier");
  for (const char* name : {"earlier.pdf/", "new.pdf/", "folder/"}) {
    for (const bool isStaged : {true, false}) {
      const std::string path = dir.Path(name);
      const auto output =
          isStaged ? CreateOutputFile(AnsiToWide(path)) : MakeObject<CFileStream>(path, OpenMode::CreateWrite);
      EXPECT_FALSE(output->IsValid()) << name;
      EXPECT_EQ(LastCode(), Platform::kErrorIsDirectory) << name;
      EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"earlier.pdf", "folder"})) << name;
      EXPECT_EQ(dir.Read("earlier.pdf"), "earlier") << name;
      EXPECT_TRUE(ListFolder(dir.Path("folder")).empty()) << name;
    }
  }
}

// A pipe or a device cannot be given back what it has taken, so it gets what was written only once that is delivered,
// and nothing from a stream that is not.
TEST(OutputFile, APipeOrADeviceGetsOnlyWhatIsDelivered) {
  const CTempDir dir;
  const CScopedVariable folder("TMPDIR", dir.Path().c_str());
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  const auto received = [&] {
    std::string bytes;
    char block[64];
    for (ssize_t count; (count = read(ends[0], block, sizeof block)) > 0;) bytes.append(block, count);
    return bytes;
  };
  const std::u16string pipePath = AnsiToWide("/dev/fd/" + std::to_string(ends[1]));
  {
    const auto abandoned = CreateOutputFile(pipePath, nullptr, DeviceWrite::Relayed);
    ASSERT_TRUE(abandoned->WriteAll(Bytes("abandoned")));
  }
  EXPECT_EQ(received(), "");
  CErrorCollector errors;
  const auto output = CreateOutputFile(pipePath, &errors, DeviceWrite::Relayed);
  EXPECT_EQ(output->GetFileName(), pipePath);
  ASSERT_TRUE(output->WriteAll(Bytes("whole")));
  EXPECT_EQ(received(), "");
  EXPECT_TRUE(DeliverOutputFile(*output, &errors));
  EXPECT_EQ(received(), "whole");
  EXPECT_TRUE(errors.Codes().empty());
  EXPECT_TRUE(ListFolder(dir.Path()).empty());
  close(ends[0]);
  close(ends[1]);

  // A device that takes nothing fails the delivery, not the writes before it.
  const auto full = CreateOutputFile(u"/dev/full", &errors, DeviceWrite::Relayed);
  ASSERT_TRUE(full->WriteAll(Bytes("lost")));
  EXPECT_FALSE(DeliverOutputFile(*full, &errors));
  EXPECT_EQ(errors.Codes(), std::vector<uint32_t>{Platform::kErrorDiskFull});
}

// A folder that takes the path while the file is written stays, and the file is refused with the reason. What it
// found wrong.
std::string RefusesAFolderThatTookThePathMeanwhile(const CTempDir& dir) {
  CFindings findings;
  CErrorCollector errors;
  const std::string path = dir.Path("taken.pdf");
  const auto output = CreateOutputFile(AnsiToWide(path), &errors);
  findings.Expect(output->IsValid() && output->WriteAll(Bytes("new")), "the file is written");
  std::filesystem::create_directory(path);
  dir.Write("taken.pdf/inside", "kept");
  findings.Expect(!DeliverOutputFile(*output, &errors) && errors.Codes() == std::vector<uint32_t>{PDF_E_FILECREATE} &&
                      WideToAnsi(errors.Errors()[0]->GetMessage()) ==
                          "The file couldn't be created: " + path + ": The path names a directory.",
                  "the folder is named as such");
  findings.Expect(dir.Read("taken.pdf/inside") == "kept", "the folder stays");
  return findings.Text();
}

// A path where a file system is mounted read-only, or where a file is mounted, takes no new file, and the reason says
// which: the earlier file stays.
TEST(OutputFile, SaysWhyAMountedPathTakesNoFile) {
  const CTempDir dir;
  const std::optional<std::string> found = RunInChild(
      [&] {
        std::filesystem::create_directory(dir.Path("read-only"));
        dir.Write("mounted.pdf", "earlier");
        dir.Write("other", "other");
        return EnterNamespacesOfItsOwn() &&
               mount(dir.Path("read-only").c_str(), dir.Path("read-only").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, dir.Path("read-only").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0 &&
               mount(dir.Path("other").c_str(), dir.Path("mounted.pdf").c_str(), nullptr, MS_BIND, nullptr) == 0;
      },
      [&] {
        CFindings findings;
        CErrorCollector refused;
        findings.Expect(!CreateOutputFile(AnsiToWide(dir.Path("read-only/out.pdf")), &refused)->IsValid() &&
                            refused.Codes() == std::vector{Platform::kErrorWriteProtect},
                        "a read-only file system is named as such");
        CErrorCollector busy;
        const auto output = CreateOutputFile(AnsiToWide(dir.Path("mounted.pdf")), &busy);
        findings.Expect(
            output->IsValid() && output->WriteAll(Bytes("new")) && !DeliverOutputFile(*output, &busy) &&
                busy.Codes() == std::vector<uint32_t>{PDF_E_FILECREATE} &&
                WideToAnsi(busy.Errors()[0]->GetMessage()) ==
                    "The file couldn't be created: " + dir.Path("mounted.pdf") + ": The device or resource is busy.",
            "a mounted file is named as busy");
        findings.Expect(dir.Read("mounted.pdf") == "other", "the mounted file stays");
        return findings.Text();
      });
  // The delivery that a mount refuses is also refused where a folder took the path, which needs no mount.
  EXPECT_EQ(RefusesAFolderThatTookThePathMeanwhile(dir), "");
  EXPECT_EQ(found.value_or(""), "");
}

// A named pipe is written for its reader, who gets everything; the stream is no reader of its own, which would count
// what no one reads as delivered.
TEST(OutputFile, ANamedPipeWaitsForItsReader) {
  const CTempDir dir;
  const std::string path = dir.Path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  for (const DeviceWrite deviceWrite : {DeviceWrite::Direct, DeviceWrite::Relayed}) {
    bool isDelivered = false;
    std::thread writer([&] {
      const auto output = CreateOutputFile(AnsiToWide(path), nullptr, deviceWrite);
      isDelivered = output->WriteAll(Bytes("whole")) && DeliverOutputFile(*output, nullptr);
    });
    // Long enough for a writer that does not wait to be done and gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    writer.join();
    std::string received(64, 0);
    received.resize(std::max<ssize_t>(read(reader, received.data(), received.size()), 0));
    close(reader);
    EXPECT_TRUE(isDelivered);
    EXPECT_EQ(received, "whole");
  }
}

TEST(FileCache, ReturnsOnlyIntactAndRecentEntries) {
  constexpr TFileTime kDay = 24 * 3600 * kFileTimeSecond;
  constexpr std::string_view kEntry = "Norvane/Caches/Test/key";
  const CTempDir dir;
  const CScopedVariable folder("XDG_CACHE_HOME", dir.Path().c_str());
  CFileCache<true> cache(u"Test");
  EXPECT_FALSE(cache.Find(u"key"));
  EXPECT_TRUE(cache.Add(u"key", Bytes("first")) && cache.Add(u"key", Bytes("second")));
  ASSERT_TRUE(cache.Find(u"key", kDay));
  EXPECT_EQ(Drain(cache.Find(u"key", kDay)), "second");
  EXPECT_FALSE(cache.Add(u"../escape", Bytes("x")));

  const std::string stored = dir.Read(kEntry);
  EXPECT_EQ(stored.substr(14), "Z" + OutputOf("openssl sha1 -binary", "second") + "second");
  for (const std::string time : {"20010203040506Z", "not a time text"}) {
    dir.Write(kEntry, time + stored.substr(time.size()));
    EXPECT_TRUE(cache.Find(u"key"));
    EXPECT_FALSE(cache.Find(u"key", kDay));
  }
  for (const size_t size : {stored.size() - 1, size_t{20}}) {
    dir.Write(kEntry, stored.substr(0, size));
    EXPECT_FALSE(cache.Find(u"key"));
  }
}

TEST(FileCache, ALookupBesideAnAdditionGetsAWholeEntryOrNone) {
  const CTempDir dir;
  const CScopedVariable folder("XDG_CACHE_HOME", dir.Path().c_str());
  CFileCache<false> cache(u"Test");
  const std::string entries[] = {std::string(1000, 'a'), std::string(30000, 'b')};
  {
    std::vector<std::jthread> threads;
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) EXPECT_TRUE(cache.Add(u"key", Bytes(entries[i % 2])));
    });
    for (int reader = 0; reader < 3; ++reader) {
      threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
          if (const auto found = cache.Find(u"key")) {
            const std::string entry = Drain(found);
            EXPECT_TRUE(entry == entries[0] || entry == entries[1]) << entry.size();
          }
        }
      });
    }
  }
  EXPECT_EQ(Drain(cache.Find(u"key")), entries[1]);
}

TEST(FileCache, UsesTheTemporaryFolderOnlyWhileItIsPrivate) {
  const CTempDir dir;
  const CScopedVariable noCache("XDG_CACHE_HOME", nullptr);
  const CScopedVariable noHome("HOME", nullptr);
  const CScopedVariable folder("TMPDIR", dir.Path().c_str());
  CFileCache<false> cache(u"Sizes");
  EXPECT_TRUE(cache.Add(u"key", Bytes("data")) && cache.Find(u"key"));
  EXPECT_EQ(dir.Read("Norvane/Caches/Sizes/key").size(), 24u);
  chmod(dir.Path("Norvane").c_str(), 0777);
  EXPECT_FALSE(cache.Find(u"key"));
}

TEST(SlashPath, ResolvesAndAppends) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},       {"/a/b/../c", "/a/c"}, {"a/./b/", "a/b/"},          {"../x", "../x"},
      {"a/..", "./"}, {"/..", "/"},          {"../a/../../b", "../../b"}, {"a/.../..b", "a/.../..b"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(RemoveDotSegments(path), expected);
  EXPECT_EQ(ResolveRelativePath(u"../c", u"/a/b/x"), u"/a/c");
  EXPECT_EQ(ResolveRelativePath("", "/a/./b"), "/a/b");
  EXPECT_EQ(ResolveRelativePath("/c", "/a/b"), "/c");
  EXPECT_EQ(ResolveRelativePath("c", "b"), "c");

  std::string path = "root";
  EXPECT_FALSE(AppendPathComponent(path, "a/b"));
  EXPECT_TRUE(AppendPathComponent(path, "a/b", TrailingSlash::Yes, '_'));
  EXPECT_EQ(path, "root/a_b/");
}

}  // namespace
}  // namespace ZEB
