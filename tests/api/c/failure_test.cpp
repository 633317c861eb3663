// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/c/callers_stream.h"
#include "api/c/handles.h"
#include "api/c/interface_fixture.h"
#include "base/text_error.h"
#include "pdf/document/document.h"
#include "platform/system_error.h"
#include "support/command.h"
#include "support/environment.h"
#include "support/heap.h"
#include "support/judges.h"
#include "support/pdf_builder.h"
#include "support/refused_new.h"
#include "support/stable_bytes.h"

namespace API {
namespace {

using testing::HasSubstr;

// Every way a conversion can fail ends in 0 with a message that says why, leaves the input as it was and takes its
// temporary files with it.
class Failure : public CInterfaceTest {
 protected:
  Failure() : m_earlierTemp(ReadTempVariable()) {
    std::filesystem::create_directory(m_temp);
    setenv("TMPDIR", m_temp.c_str(), 1);
  }

  ~Failure() override {
    if (m_earlierTemp) {
      setenv("TMPDIR", m_earlierTemp->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  static std::optional<std::string> ReadTempVariable() {
    const char* value = std::getenv("TMPDIR");
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  // What a folder holds.
  static std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
  }

  // The last call returned 0, with a code and a message, and left no temporary file.
  testing::AssertionResult FailedClearly(int32_t converted) const {
    const uint32_t code = QuarnelGetErrorCode(m_converter);
    const char* message = QuarnelGetErrorMessageA(m_converter);
    if (converted) return testing::AssertionFailure() << "it succeeded";
    if (code == 0 || !message || !*message) return testing::AssertionFailure() << "no code or message";
    if (!ListFolder(m_temp).empty()) return testing::AssertionFailure() << "it left " << ListFolder(m_temp).front();
    return testing::AssertionSuccess() << message;
  }

  const std::string m_temp = m_folder.Path("temp");
  const std::optional<std::string> m_earlierTemp;
};

std::string FormatWhich(const char* stream, char kind, int call) {
  return std::string(stream) + ": " + kind + " at call " + std::to_string(call);
}

struct CStreamSet {
  CCallersStream input, output, log;
};

TEST_F(Failure, EachFailingCallOfACallersStreamFailsTheConversionOrChangesNothing) {
  // The output embeds a font and is read back for the post-analysis.
  const std::string pdf = Letter().Build();
  QuarnelSetPostAnalyze(m_converter, 1);
  const auto makeStreams = [&] {
    CStreamSet streams{{.bytes = pdf}};
    streams.output.bite = 2000;  // Fewer calls.
    return streams;
  };
  const auto convert = [&](CStreamSet& streams) {
    const auto in = streams.input.Describe(), out = streams.output.Describe(), messages = streams.log.Describe();
    return QuarnelConvertStreamA(m_converter, &in, nullptr, &out, &messages);
  };
  // Linearizing writes the output twice, first to a temporary file.
  for (const int linearize : {0, 1}) {
    QuarnelSetLinearize(m_converter, linearize);
    CStreamSet clean = makeStreams();
    ASSERT_TRUE(convert(clean)) << clean.log.bytes;
    ASSERT_EQ(clean.output.bytes.find("/Linearized") != std::string::npos, linearize == 1);
    const std::string expected = Support::MaskVolatileObjects(clean.output.bytes);

    const std::pair<CCallersStream CStreamSet::*, const char*> kinds[] = {
        {&CStreamSet::input, "input"}, {&CStreamSet::output, "output"}, {&CStreamSet::log, "log"}};
    for (const auto& [failing, name] : kinds) {
      const int calls = (clean.*failing).calls;
      ASSERT_GT(calls, 0);
      for (int call = 1; call <= calls; ++call) {
        CStreamSet streams = makeStreams();
        (streams.*failing).failingCall = call;
        // A seek that fails where the stream already is does no harm; anything else has to fail the conversion.
        const bool converted = convert(streams);
        const std::string which =
            FormatWhich(name, (streams.*failing).failedKind, call) + (linearize ? " linearized" : "");
        if (converted) {
          EXPECT_EQ(Support::MaskVolatileObjects(streams.output.bytes), expected) << which;
          EXPECT_EQ(streams.log.bytes, clean.log.bytes) << which;
        } else {
          EXPECT_TRUE(FailedClearly(false)) << which;
          // Only the output's own failure may leave it holding what it took before it failed.
          if (failing != &CStreamSet::output) {
            EXPECT_EQ(streams.output.bytes, "") << which;
          }
        }
        EXPECT_EQ(streams.input.writes, 0) << which;
        EXPECT_EQ(streams.input.bytes, pdf) << which;
        EXPECT_EQ(streams.input.releases, 1) << which;
        EXPECT_TRUE(ListFolder(m_temp).empty()) << which;
      }
    }
  }
}

TEST_F(Failure, AFullDiskFailsTheOutputAndTheLog) {
  const std::string input = m_folder.Write("in.pdf", Letter().Build());
  // A full disk says so, under its own code. The log is the record of what was changed, so losing it fails the
  // conversion too.
  const struct {
    std::string output, log;
  } cases[] = {{"/dev/full", m_folder.Path("log")}, {m_folder.Path("out.pdf"), "/dev/full"}};
  for (const auto& [output, log] : cases) {
    EXPECT_TRUE(FailedClearly(QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), log.c_str())))
        << output;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), Platform::kErrorDiskFull);
    EXPECT_STREQ(QuarnelGetErrorMessageA(m_converter), "/dev/full: There is no space left on the device.");
    EXPECT_EQ(m_folder.Read("in.pdf"), Letter().Build());
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("out.pdf")));
  }

  // Nor is an output delivered whose losses, or whose faults, the log was to list.
  Support::CPdfBuilder carrier = Letter();
  carrier.AddToCatalog("/Names<</EmbeddedFiles<</Names[(a.txt)<</Type/Filespec/F(a.txt)/EF<</F " +
                       carrier.AddStream("/Type/EmbeddedFile", "hello") + ">>>>]>>>>");
  const std::string withFile = m_folder.Write("carrier.pdf", carrier.Build());
  const std::string output = m_folder.Path("out.pdf");
  ASSERT_FALSE(QuarnelConvertA(m_converter, withFile.c_str(), nullptr, output.c_str(), m_folder.Path("log").c_str()));
  ASSERT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_CONVERSION);
  m_folder.Write("out.pdf", "earlier");
  for (const int32_t isAnalysis : {0, 1}) {
    QuarnelSetAnalyzeOnly(m_converter, isAnalysis);
    EXPECT_TRUE(FailedClearly(QuarnelConvertA(m_converter, withFile.c_str(), nullptr, output.c_str(), "/dev/full")))
        << isAnalysis;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), Platform::kErrorDiskFull) << isAnalysis;
    EXPECT_TRUE(m_folder.Read("out.pdf") == "earlier") << isAnalysis;
  }
  QuarnelSetAnalyzeOnly(m_converter, 0);
}

// A limit on the size of files stands in for a full disk: every write beyond it fails, to the output and to
// temporary files alike.
class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(rlim_t bytes) : m_earlierSignal(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &m_earlier);
    const rlimit limit{bytes, m_earlier.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~CFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_earlier);
    std::signal(SIGXFSZ, m_earlierSignal);
  }
  CFileSizeLimit(const CFileSizeLimit&) = delete;
  CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

 private:
  rlimit m_earlier{};
  void (*m_earlierSignal)(int);
};

TEST_F(Failure, ADiskThatFillsUpLeavesNoPartialFile) {
  const std::string input = m_folder.Write("in.pdf", Letter().Build());
  const std::string output = m_folder.Path("out.pdf");
  for (const int linearize : {0, 1}) {
    QuarnelSetLinearize(m_converter, linearize);
    int32_t converted = 0;
    {
      const CFileSizeLimit full(4096);
      converted = QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), m_folder.Path("log").c_str());
    }
    EXPECT_TRUE(FailedClearly(converted)) << linearize;
    EXPECT_FALSE(std::filesystem::exists(output)) << linearize;
    EXPECT_EQ(ListFolder(m_folder.Path()), (std::vector<std::string>{"in.pdf", "log", "temp"})) << linearize;
    EXPECT_EQ(m_folder.Read("in.pdf"), Letter().Build());
  }
}

TEST_F(Failure, AMissingFileOrAWrongPasswordLeavesNothingBehind) {
  const std::string plain = m_folder.Write("plain.pdf", Letter().Build());
  const std::string encrypted = m_folder.Path("encrypted.pdf");
  Support::OutputOf("qpdf --encrypt user owner 256 -- " + plain + " " + encrypted);
  const std::string encryptedBytes = m_folder.Read("encrypted.pdf");
  const std::string output = m_folder.Path("out.pdf");

  const struct {
    std::string input;
    const char* password;
    uint32_t code;
  } cases[] = {
      {m_folder.Path("missing.pdf"), nullptr, PDF_E_FILEOPEN},
      {m_folder.Path("no folder/missing.pdf"), nullptr, PDF_E_FILEOPEN},
      {encrypted, nullptr, PDF_E_PASSWORD},
      {encrypted, "wrong", PDF_E_PASSWORD},
  };
  for (const auto& [input, password, code] : cases) {
    EXPECT_TRUE(FailedClearly(
        QuarnelConvertA(m_converter, input.c_str(), password, output.c_str(), m_folder.Path("log").c_str())))
        << input;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), code) << input;
    EXPECT_FALSE(std::filesystem::exists(output)) << input;
    EXPECT_THAT(m_folder.Read("log"), HasSubstr(input)) << input;
  }
  EXPECT_EQ(m_folder.Read("encrypted.pdf"), encryptedBytes);

  // The messages tell a missing file from a missing folder, and a missing password from a wrong one.
  const struct {
    std::string input;
    const char* password;
    std::string message;
  } messages[] = {
      {m_folder.Path("missing.pdf"), nullptr,
       "The file couldn't be opened: " + m_folder.Path("missing.pdf") + ": The file was not found."},
      {m_folder.Path("no folder/missing.pdf"), nullptr,
       "The file couldn't be opened: " + m_folder.Path("no folder/missing.pdf") + ": The path was not found."},
      {encrypted, nullptr, "The authentication failed due to a missing password."},
      {encrypted, "", "The authentication failed due to a missing password."},
      {encrypted, "wrong", "The authentication failed due to a wrong password."},
      // An https URL says what failed on the way, without the user information that it holds.
      {"https://127.0.0.1:1/letter.pdf", nullptr,
       "The file couldn't be opened: https://127.0.0.1:1/letter.pdf: The connection was refused."},
      {"https://user:secret@127.0.0.1:1/letter.pdf", nullptr,
       "The file couldn't be opened: https://127.0.0.1:1/letter.pdf: The connection was refused."},
  };
  for (const auto& [input, password, message] : messages) {
    EXPECT_FALSE(QuarnelConvertA(m_converter, input.c_str(), password, output.c_str(), nullptr));
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), message);
  }

  // The right password still opens it, and the input stays as it was.
  EXPECT_TRUE(QuarnelConvertA(m_converter, encrypted.c_str(), "user", output.c_str(), m_folder.Path("log").c_str()))
      << m_folder.Read("log");
  EXPECT_EQ(m_folder.Read("encrypted.pdf"), encryptedBytes);
  EXPECT_TRUE(ListFolder(m_temp).empty());

  // A narrow password that starts with the UTF-8 byte-order mark is read as UTF-8, the mark being no part of it.
  const char* marked = "\xEF\xBB\xBFuser";
  EXPECT_TRUE(QuarnelConvertA(m_converter, encrypted.c_str(), marked, output.c_str(), nullptr));
  CCallersStream in{encryptedBytes}, out;
  const auto inDescriptor = in.Describe(), outDescriptor = out.Describe();
  EXPECT_TRUE(QuarnelConvertStreamA(m_converter, &inDescriptor, marked, &outDescriptor, nullptr));
}

// A file to add that cannot be opened is named, with the system's reason.
// An input stream that calls back on the converter that reads it, as a caller's stream may do by mistake.
struct CCallingBackStream {
  TQuarnelStreamDescriptor Describe() {
    TQuarnelStreamDescriptor descriptor = stream.Describe();
    descriptor.pHandle = this;
    descriptor.pfGetLength = [](void* handle) -> int64_t { return std::ssize(Of(handle).stream.bytes); };
    descriptor.pfSeek = [](void* handle, uint64_t position) { return Of(handle).stream.Seek(position); };
    descriptor.pfTell = [](void* handle) { return static_cast<int64_t>(Of(handle).stream.position); };
    descriptor.pfRead = [](void* handle, void* data, size_t size) {
      CCallingBackStream& self = Of(handle);
      if (++self.reads == 3) self.callBack();
      return self.stream.Read(static_cast<char*>(data), size);
    };
    descriptor.pfRelease = nullptr;
    return descriptor;
  }

  static CCallingBackStream& Of(void* handle) { return *static_cast<CCallingBackStream*>(handle); }

  CCallersStream stream;
  std::function<void()> callBack;
  int reads = 0;
};

TEST_F(Failure, ACallOnTheConverterFromWithinItsConversionFindsNoConverter) {
  const std::string pdf = Letter().Build();
  const std::string other = m_folder.Write("other.pdf", pdf);
  const std::string attachment = m_folder.Write("notes.txt", "notes");
  const auto convert = [&](const std::function<void()>& callBack) {
    CCallingBackStream input{{.bytes = pdf}, callBack};
    CCallersStream output;
    const auto in = input.Describe(), out = output.Describe();
    EXPECT_TRUE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr))
        << QuarnelGetErrorMessageA(m_converter);
    return output.bytes;
  };
  const std::string expected = Support::MaskVolatileObjects(convert([] {}));
  ASSERT_THAT(expected, HasSubstr("<pdfaid:part>2</pdfaid:part>"));

  const std::pair<const char*, std::function<void()>> calls[] = {
      {"setting", [&] { QuarnelSetCompliance(m_converter, ePDFA1b); }},
      {"attachment", [&] { EXPECT_FALSE(QuarnelAddEmbeddedFileA(m_converter, attachment.c_str(), "notes.txt")); }},
      {"conversion",
       [&] {
         const std::string inner = m_folder.Path("inner.pdf");
         EXPECT_FALSE(QuarnelConvertA(m_converter, other.c_str(), nullptr, inner.c_str(), nullptr));
         EXPECT_FALSE(std::filesystem::exists(inner));
       }},
      {"destruction", [&] { QuarnelDestroyObject(m_converter); }},
  };
  for (const auto& [what, callBack] : calls) {
    EXPECT_TRUE(Support::MaskVolatileObjects(convert(callBack)) == expected) << what;
    EXPECT_EQ(QuarnelGetCompliance(m_converter), ePDFA2b) << what;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), 0u) << what;
  }
}

// The converter reads a caller's metadata stream while the call that gives it runs, and a call back on it meanwhile
// finds no converter, as one from within a conversion does.
TEST_F(Failure, ACallOnTheConverterFromWithinTheReadingOfItsMetadataFindsNoConverter) {
  const std::string packet =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>" +
      std::string(400, ' ') + "<?xpacket end='w'?>";
  const std::string other = m_folder.Write("other.pdf", Letter().Build());
  const std::string inner = m_folder.Path("inner.pdf");
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"conversion",
       [&] {
         EXPECT_FALSE(QuarnelConvertA(m_converter, other.c_str(), nullptr, inner.c_str(), nullptr));
         EXPECT_FALSE(std::filesystem::exists(inner));
       }},
      {"metadata",
       [&] {
         CCallersStream again{.bytes = packet};
         const auto descriptor = again.Describe();
         EXPECT_FALSE(QuarnelSetMetadataStream(m_converter, &descriptor));
       }},
      {"destruction", [&] { QuarnelDestroyObject(m_converter); }},
  };
  for (const auto& [what, callBack] : calls) {
    CCallingBackStream metadata{{.bytes = packet}, callBack};
    const auto descriptor = metadata.Describe();
    EXPECT_TRUE(QuarnelSetMetadataStream(m_converter, &descriptor)) << what;
    EXPECT_GE(metadata.reads, 3) << what;
    const CResult result = Convert(Letter().Build());
    EXPECT_TRUE(result.succeeded) << what << ": " << result.log;
  }
}

// A conversion that its input's callback ends, by a failed read or by a throw, gives its converter back to the caller,
// and one that runs leaves the converters of other threads to theirs.
TEST_F(Failure, AConverterIsFreeAgainOnceItsConversionHasEnded) {
  const std::string pdf = Letter().Build();
  const auto converts = [&](TQuarnelConverter* converter) {
    CCallersStream input{.bytes = pdf}, output;
    const auto in = input.Describe(), out = output.Describe();
    return QuarnelConvertStreamA(converter, &in, nullptr, &out, nullptr) && output.bytes.starts_with("%PDF-");
  };
  const auto convertCallingBack = [&](const std::function<void(CCallingBackStream&)>& callBack) {
    CCallingBackStream input{{.bytes = pdf}, {}};
    input.callBack = [&] { callBack(input); };
    CCallersStream output;
    const auto in = input.Describe(), out = output.Describe();
    return QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr) != 0;
  };

  bool otherConverted = false;
  EXPECT_TRUE(convertCallingBack([&](CCallingBackStream&) {
    std::jthread([&] {
      TQuarnelConverter* other = QuarnelCreateObject();
      otherConverted = converts(other);
      QuarnelDestroyObject(other);
    }).join();
  }));
  EXPECT_TRUE(otherConverted);

  // A read that fails is the input's; a throw that the conversion catches stops it.
  const struct {
    const char* what;
    std::function<void(CCallingBackStream&)> callBack;
    uint32_t code;
  } endings[] = {
      {"failed read", [](CCallingBackStream& input) { input.stream.unreadable = input.stream.position; },
       PDF_E_FILEOPEN},
      {"throw", [](CCallingBackStream&) { throw std::runtime_error("the caller's stream gave up"); }, PDF_E_STOPPED},
  };
  for (const auto& [what, callBack, code] : endings) {
    EXPECT_FALSE(convertCallingBack(callBack)) << what;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), code) << what;
    QuarnelSetCompliance(m_converter, ePDFA1b);
    EXPECT_EQ(QuarnelGetCompliance(m_converter), ePDFA1b) << what;
    QuarnelSetCompliance(m_converter, ePDFA2b);
    EXPECT_TRUE(converts(m_converter)) << what << ": " << QuarnelGetErrorMessageA(m_converter);
  }
}

TEST_F(Failure, AFileToAddThatCannotBeOpenedIsNamed) {
  using TAdd = std::function<int32_t(TQuarnelConverter*, const char*)>;
  const struct {
    const char* name;
    TAdd add;
  } cases[] = {
      {"embedded file", [](TQuarnelConverter* c, const char* path) { return QuarnelAddEmbeddedFileA(c, path, "a"); }},
      {"associated file",
       [](TQuarnelConverter* c, const char* path) {
         return QuarnelAddAssociatedFileA(c, path, "a", 0, "Data", "text/plain", nullptr, nullptr);
       }},
      {"invoice", [](TQuarnelConverter* c,
                     const char* path) { return QuarnelAddInvoiceXmlA(c, ePDFInvoiceFacturX, path, nullptr); }},
      {"ZUGFeRD invoice", QuarnelAddZUGFeRDXmlA},
      {"metadata", QuarnelSetMetadataA},
  };
  const std::string missing = m_folder.Path("missing.xml");
  const std::string noFolder = m_folder.Path("no folder/missing.xml");
  for (const auto& [name, add] : cases) {
    EXPECT_FALSE(add(m_converter, missing.c_str())) << name;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), Platform::kErrorFileNotFound) << name;
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), missing + ": The file was not found.") << name;
    EXPECT_FALSE(add(m_converter, noFolder.c_str())) << name;
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), noFolder + ": The path was not found.") << name;
  }
}

// ISO 19005-3, 6.8: an attached file's MIME type is a media type. One that is not is refused at once, before the
// file is read, whichever way it comes.
TEST_F(Failure, AMimeTypeThatIsNoMediaTypeIsRefused) {
  const std::string path = m_folder.Write("table.csv", "a;b");
  for (const char* mimeType : {"text csv", "text/", "/csv", "text/csv/x", "text/csv; charset=utf-8"}) {
    SCOPED_TRACE(mimeType);
    EXPECT_FALSE(QuarnelAddAssociatedFileA(m_converter, path.c_str(), "a", 0, "Data", mimeType, nullptr, nullptr));
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_E_INVARG);
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter),
              "The specified argument MIME type '" + std::string(mimeType) + "' is invalid.");
    EXPECT_FALSE(QuarnelAddAssociatedFileMemA(m_converter, "a;b", 3, "a", 0, "Data", mimeType, nullptr, nullptr));
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_E_INVARG);
  }
  EXPECT_FALSE(
      QuarnelAddAssociatedFileW(m_converter, u"table.csv", u"a", 0, u"Data", u"text\u00A0/csv", nullptr, nullptr));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_E_INVARG);

  for (const char* mimeType : {"text/csv", "application/vnd.ms-excel", "", static_cast<const char*>(nullptr)}) {
    EXPECT_TRUE(QuarnelAddAssociatedFileA(m_converter, path.c_str(), "a", 0, "Data", mimeType, nullptr, nullptr));
  }
}

// A modification date with a field out of its range would be written as a date that no reader takes, which the
// output's own analysis rejects.
TEST_F(Failure, AModificationDateOutOfRangeIsRefused) {
  const std::string path = m_folder.Write("table.csv", "a;b");
  constexpr uint16_t kNotGiven = 0xFFFF;
  const TQuarnelDate refused[] = {
      {2024, 13, 1, 0, 0, 0, 0},       {2024, 0, 0, 0, 0, 0, 0},      {2024, 1, 32, 0, 0, 0, 0},
      {2024, 1, 1, 24, 0, 0, 0},       {2024, 1, 1, 0, 60, 0, 0},     {2024, 1, 1, 0, 0, 60, 0},
      {10000, 1, 1, 0, 0, 0, 0},       {kNotGiven, 1, 1, 0, 0, 0, 0}, {2024, 1, 1, 0, 0, 0, 24 * 60},
      {2024, 1, 1, 0, 0, 0, -24 * 60}, {2023, 2, 29, 0, 0, 0, 0},     {2024, 2, 30, 0, 0, 0, 0},
      {2024, 4, 31, 0, 0, 0, 0},       {1900, 2, 29, 0, 0, 0, 0},
  };
  for (const TQuarnelDate& date : refused) {
    SCOPED_TRACE(testing::PrintToString(
        std::vector<int>{date.wYear, date.wMonth, date.wDay, date.wHour, date.wMinute, date.wSecond, date.iTZOffset}));
    EXPECT_FALSE(QuarnelAddAssociatedFileA(m_converter, path.c_str(), "a", 0, "Data", nullptr, nullptr, &date));
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_E_INVARG);
    EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), HasSubstr("modification date"));
    EXPECT_FALSE(QuarnelAddAssociatedFileMemA(m_converter, "a;b", 3, "a", 0, "Data", nullptr, nullptr, &date));
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_E_INVARG);
  }

  QuarnelSetCompliance(m_converter, ePDFA3b);
  const TQuarnelDate accepted[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {2024, 2, 29, 23, 59, 59, 23 * 60 + 59},
      {2024, 12, 31, kNotGiven, kNotGiven, kNotGiven, -1},
      {2000, 2, 29, 0, 0, 0, 0},
  };
  for (const TQuarnelDate& date : accepted)
    EXPECT_TRUE(QuarnelAddAssociatedFileMemA(m_converter, "a;b", 3, "a", 0, "Data", nullptr, nullptr, &date));
  const CResult result = Convert(Letter().Build());
  EXPECT_TRUE(result.succeeded) << result.log;
  EXPECT_THAT(result.output, HasSubstr("/ModDate (D:20240229235959+23'59')"));
}

// ISO 19005-3, 6.8: a relationship is one of the names that PDF/A-3 defines or a second-class one, with the case as
// defined. Any other, a mistyped "data" or a Schema of ISO 32000-2 among them, is refused at once, for attachments and
// invoices alike.
TEST_F(Failure, ARelationshipThatNoReaderKnowsIsRefused) {
  const std::string path = m_folder.Write("table.csv", "a;b");
  const std::string invoice = m_folder.Write("invoice.xml", "<x/>");
  for (const char* relationship :
       {"data", "Invoice", "Foo", "ABC_x", "Data ", "EncryptedPayload", "FormData", "Schema"}) {
    SCOPED_TRACE(relationship);
    const std::string message = "The specified argument AFRelationship '" + std::string(relationship) + "' is invalid.";
    EXPECT_FALSE(QuarnelAddAssociatedFileA(m_converter, path.c_str(), "a", 0, relationship, nullptr, nullptr, nullptr));
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_E_INVARG);
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), message);
    EXPECT_FALSE(QuarnelAddAssociatedFileMemA(m_converter, "a;b", 3, "a", 0, relationship, nullptr, nullptr, nullptr));
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), message);
    EXPECT_FALSE(QuarnelAddInvoiceXmlA(m_converter, ePDFInvoiceFacturX, invoice.c_str(), relationship));
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), message);
    EXPECT_FALSE(QuarnelAddInvoiceXmlMemA(m_converter, ePDFInvoiceFacturX, "<x/>", 4, relationship));
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), message);
  }
  for (const char* relationship : {"Source", "Data", "Alternative", "Supplement", "Unspecified", "ABCD_Custom", "ABCD_",
                                   "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(relationship ? relationship : "null");
    EXPECT_TRUE(QuarnelAddAssociatedFileA(m_converter, path.c_str(), "a", 0, relationship, nullptr, nullptr, nullptr));
    EXPECT_TRUE(QuarnelAddInvoiceXmlA(m_converter, ePDFInvoiceFacturX, invoice.c_str(), relationship));
  }
  EXPECT_FALSE(QuarnelAddInvoiceXmlW(m_converter, ePDFInvoiceFacturX, u"invoice.xml", u"D\u00E4ta"));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_E_INVARG);
}

// A cross-reference stream, appended to the builder's file in place of its table, puts the catalog into an object
// stream that lists itself among its members.
std::string BuildSelfContainingObjectStream() {
  Support::CPdfBuilder pdf("1.7");
  pdf.AddPage();
  const std::string stream = pdf.Reserve();
  const int number = std::stoi(stream);
  const std::string catalog = "<</Type/Catalog/Pages 2 0 R>>";
  const std::string index = "1 0 " + std::to_string(number) + ' ' + std::to_string(catalog.size() + 1) + ' ';
  pdf.Set(stream, Support::CPdfBuilder::Stream("/Type/ObjStm/N 2/First " + std::to_string(index.size()),
                                               index + catalog + " <<>>"));
  std::string file = pdf.Build();

  const auto entry = [](uint8_t type, uint32_t field, uint16_t member) {
    return std::string{static_cast<char>(type),       static_cast<char>(field >> 24), static_cast<char>(field >> 16),
                       static_cast<char>(field >> 8), static_cast<char>(field),       static_cast<char>(member >> 8),
                       static_cast<char>(member)};
  };
  const size_t offset = file.size();
  const std::string self = std::to_string(number + 1);
  const std::string rows = entry(2, number, 0) + entry(2, number, 1) + entry(1, offset, 0);
  file += self + " 0 obj\n" +
          Support::CPdfBuilder::Stream("/Type/XRef/Size " + std::to_string(number + 2) + "/Index[1 1 " +
                                           std::to_string(number) + " 1 " + self + " 1]/W[1 4 2]/Root 1 0 R",
                                       rows) +
          "\nendobj\nstartxref\n" + std::to_string(offset) + "\n%%EOF\n";
  return file;
}

TEST_F(Failure, ADamagedFileWithAPdfHeaderIsNotSaidToLackOne) {
  const std::string selfContaining = BuildSelfContainingObjectStream();
  const struct {
    std::string_view input;
    bool isHeaderMissing;
  } cases[] = {{"%PDF-1.4\ngarbage\n", false},
               {"%PDF-1.7\n1 0 obj\n<</Type/Catalog>>\nendobj\n", false},
               {selfContaining, false},
               {"garbage\n", true}};
  for (const auto& [input, isHeaderMissing] : cases) {
    EXPECT_TRUE(FailedClearly(Convert(input).succeeded)) << input;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter) == PDF_E_HEADER, isHeaderMissing) << input;
  }
}

// The file that a run finds at the output's path, which is to be there afterwards byte for byte.
class EarlierOutput : public Failure {
 protected:
  EarlierOutput() {
    m_folder.Write("out.pdf", m_earlier);
    m_folder.Write("letter.pdf", Letter().Build());
    m_folder.Write("log", "");
  }
  ~EarlierOutput() override { QuarnelSignatureDestroyObject(m_signature); }

  int32_t ConvertA(const std::string& input, const char* password = nullptr) const {
    return QuarnelConvertA(m_converter, input.c_str(), password, m_folder.Path("out.pdf").c_str(),
                           m_folder.Path("log").c_str());
  }

  // The earlier file is as it was, and beside it there is no file that was not there before.
  testing::AssertionResult LeftAsItWas(const std::vector<std::string>& listing) const {
    if (m_folder.Read("out.pdf") != m_earlier) return testing::AssertionFailure() << "the earlier file has changed";
    if (ListFolder(m_folder.Path()) != listing) {
      return testing::AssertionFailure() << "the folder holds " << testing::PrintToString(ListFolder(m_folder.Path()));
    }
    return testing::AssertionSuccess();
  }

  const std::string m_earlier = "%PDF-1.7 the earlier output, which only a finished conversion may replace";
  TQuarnelSignature* m_signature = QuarnelSignatureCreateObject();
};

TEST_F(EarlierOutput, StaysWhenARunDeliversNoOutput) {
  Support::OutputOf("qpdf --encrypt user owner 256 -- " + m_folder.Path("letter.pdf") + ' ' +
                    m_folder.Path("encrypted.pdf"));
  m_folder.Write("text.pdf", "%PDF-1.4 nothing but a header");
  m_folder.Write("empty.pdf", Support::CPdfBuilder("1.4").Build());
  const std::string letter = m_folder.Path("letter.pdf");
  const std::string encrypted = m_folder.Path("encrypted.pdf");

  using TSetUp = std::function<void(TQuarnelConverter*, TQuarnelSignature*)>;
  const TSetUp signAsNobody = [](TQuarnelConverter* converter, TQuarnelSignature* signature) {
    QuarnelSignatureSetNameA(signature, "Nobody");
    QuarnelSignatureSetProviderA(signature, "no such provider");
    QuarnelAddSignature(converter, signature);
  };
  const TSetUp addBrokenInvoice = [](TQuarnelConverter* converter, TQuarnelSignature*) {
    QuarnelSetCompliance(converter, ePDFA3b);
    constexpr std::string_view kNoXml = "no XML";
    QuarnelAddInvoiceXmlMemA(converter, ePDFInvoiceZugferd, kNoXml.data(), kNoXml.size(), nullptr);
  };
  const struct {
    const char* name;
    std::string input;
    const char* password;
    TSetUp setUp;
    // Writes beyond it fail, as on a disk that fills up.
    rlim_t fileSizeLimit;
  } cases[] = {
      {"a missing input", m_folder.Path("missing.pdf"), nullptr, {}, RLIM_INFINITY},
      {"a missing password", encrypted, nullptr, {}, RLIM_INFINITY},
      {"a wrong password", encrypted, "wrong", {}, RLIM_INFINITY},
      {"an input that is no PDF", m_folder.Path("text.pdf"), nullptr, {}, RLIM_INFINITY},
      {"a refused level", letter, nullptr, [](TQuarnelConverter* c, auto) { QuarnelSetCompliance(c, ePDFA2a); },
       RLIM_INFINITY},
      {"an abort", m_folder.Path("empty.pdf"), nullptr, {}, RLIM_INFINITY},
      {"an analysis", letter, nullptr, [](TQuarnelConverter* c, auto) { QuarnelSetAnalyzeOnly(c, 1); }, RLIM_INFINITY},
      {"a failed signature", letter, nullptr, signAsNobody, RLIM_INFINITY},
      {"a failed invoice", letter, nullptr, addBrokenInvoice, RLIM_INFINITY},
      {"a full disk", letter, nullptr, {}, 4096},
      {"a full disk while linearizing", letter, nullptr, [](TQuarnelConverter* c, auto) { QuarnelSetLinearize(c, 1); },
       4096},
  };
  const std::vector<std::string> listing = ListFolder(m_folder.Path());
  for (const auto& [name, input, password, setUp, fileSizeLimit] : cases) {
    QuarnelDestroyObject(m_converter);
    m_converter = QuarnelCreateObject();
    if (setUp) setUp(m_converter, m_signature);
    int32_t converted = 0;
    {
      const CFileSizeLimit limit(fileSizeLimit);
      converted = ConvertA(input, password);
    }
    EXPECT_TRUE(FailedClearly(converted)) << name;
    EXPECT_TRUE(LeftAsItWas(listing)) << name;
  }

  // What a conversion that delivers puts there is whole, and no other file comes with it.
  QuarnelDestroyObject(m_converter);
  m_converter = QuarnelCreateObject();
  ASSERT_TRUE(ConvertA(letter)) << m_folder.Read("log");
  EXPECT_TRUE(Support::PassesQpdfCheck(m_folder.Read("out.pdf")));
  EXPECT_EQ(ListFolder(m_folder.Path()), listing);
}

// An output whose conversion lost what the mask does not accept is written all the same, and the call says so.
TEST_F(EarlierOutput, AConversionWithRefusedLossesStillDeliversItsOutput) {
  Support::CPdfBuilder pdf("1.4");
  pdf.AddPage("", "", "/Annots[<</Type/Annot/Subtype/Link/F 4/Rect[0 0 9 9]/A<</S/JavaScript/JS(app.beep())>>>>]");
  const std::string input = m_folder.Write("scripted.pdf", pdf.Build());
  QuarnelSetConversionErrorMask(m_converter, ePDFConversionErrorActionRemoved);
  EXPECT_FALSE(ConvertA(input));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_CONVERSION) << m_folder.Read("log");
  EXPECT_TRUE(Support::PassesQpdfCheck(m_folder.Read("out.pdf")));
  EXPECT_EQ(ListFolder(m_folder.Path()),
            (std::vector<std::string>{"letter.pdf", "log", "out.pdf", "scripted.pdf", "temp"}));
}

// Memory that runs out as the document is saved ends the run with the memory allocation error, and leaves the earlier
// file and the folder as they were. The allocator refuses every block from the moment the output is closed on, in a
// child process; the folder is looked at once it has ended.
TEST_F(EarlierOutput, StaysWhenMemoryRunsOutAsTheOutputIsSaved) {
  class CMemoryRunsOut final : public PDF::CDocumentEventListener {
   public:
    void OnClosing(PDF::CDocument&) override {
      if (!Support::RefuseSmallBlocks()) _exit(3);
    }
  };
  const std::string letter = m_folder.Path("letter.pdf");
  const std::vector<std::string> listing = ListFolder(m_folder.Path());
  const auto convertUnderLimit = [&] {
    CMemoryRunsOut runsOut;
    m_converter->converter.GetOutput().AddListener(&runsOut);
    const int32_t converted = ConvertA(letter);
    m_converter->converter.GetOutput().RemoveListener(&runsOut);
    if (converted) _exit(4);
    _exit(QuarnelGetErrorCode(m_converter) == ZEB_ERROR_MEMORY_ALLOCATE ? 0 : 5);
  };
  const Support::CRefusedAllocationsFail refusedAllocationsFail;
  const Support::CSmallBlocksRefusable smallBlocksRefusable;
  EXPECT_EXIT(convertUnderLimit(), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(LeftAsItWas(listing));
}

// A run that memory runs out for at any allocation ends with the memory allocation error and leaves the earlier file
// and the folder as they were, unless it could do without that allocation and succeeds. Its log, once begun, ends
// with a line that says that it stopped; a log that the run could not begin is empty, or as it was where the run
// stopped before it was opened. Each allocation of a run is refused in turn.
TEST_F(EarlierOutput, StaysWhenMemoryRunsOutAtAnyAllocation) {
  const std::string letter = m_folder.Path("letter.pdf");
  const std::string output = m_folder.Path("out.pdf");
  const std::string logFile = m_folder.Path("log");
  const std::vector<std::string> listing = ListFolder(m_folder.Path());
  // The paths are made before, so that only the run's own allocations are counted and refused.
  const auto convert = [&](uint64_t refused) {
    Support::RefuseNewAllocation(refused);
    const int32_t converted = QuarnelConvertA(m_converter, letter.c_str(), nullptr, output.c_str(), logFile.c_str());
    Support::RefuseNewAllocation(0);
    return converted;
  };
  ASSERT_TRUE(convert(0));
  m_folder.Write("out.pdf", m_earlier);
  const uint64_t before = Support::CountNewAllocations();
  ASSERT_TRUE(convert(0));
  const uint64_t allocations = Support::CountNewAllocations() - before;
  const std::string earlierLog = "the log of an earlier run\n";
  const std::string byteOrderMark = "\xEF\xBB\xBF";
  for (uint64_t refused = 1; refused <= allocations; ++refused) {
    SCOPED_TRACE(refused);
    m_folder.Write("out.pdf", m_earlier);
    m_folder.Write("log", earlierLog);
    if (convert(refused)) continue;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_ERROR_MEMORY_ALLOCATE);
    EXPECT_TRUE(LeftAsItWas(listing));
    std::string log = m_folder.Read("log");
    if (log == earlierLog) continue;
    if (log.starts_with(byteOrderMark)) log.erase(0, byteOrderMark.size());
    if (log.empty()) continue;
    const size_t lastLine = log.find_last_of('\n', log.size() - 2);
    EXPECT_TRUE(log.substr(lastLine == std::string::npos ? 0 : lastLine + 1).starts_with("* ")) << log;
  }
}

// A run whose output fails as it is saved, and runs out of memory each time the clean-up closes it, logs why it
// stopped, with the error of the save, and ends with the memory allocation error of the clean-up; it uses up the file
// added for it and lets go of its document all the same: the next run on the handle converts its own document, without
// that file.
TEST_F(EarlierOutput, ARunAfterOneWhoseCleanUpRanOutOfMemoryConvertsItsOwnDocument) {
  class CCloseFails final : public PDF::CDocumentEventListener {
   public:
    explicit CCloseFails(std::function<void()> save) : m_save(std::move(save)) {}
    void OnClosing(PDF::CDocument&) override {
      if (closes++ == 0) m_save();
      if (closes <= 3) ZEB::GetOutOfMemoryError().Throw();
    }
    int closes = 0;

   private:
    std::function<void()> m_save;
  };
  const struct {
    std::function<void()> save;
    std::string logged;
  } cases[] = {
      {[] { ZEB::GetOutOfMemoryError().Throw(); }, "* Abort conversion: Memory allocation error.\r\n"},
      {[] { ZEB::CTextError(PDF_E_FILECREATE, u"The disk has gone.").Throw(); },
       "* Abort conversion: The disk has gone.\r\n"},
      {[] { throw std::runtime_error("no error object"); },
       "* Abort conversion because file is corrupt and cannot be converted.\r\n"},
  };
  const std::string letter = m_folder.Path("letter.pdf");
  for (const auto& [save, logged] : cases) {
    ASSERT_TRUE(
        QuarnelAddAssociatedFileMemA(m_converter, "a;b", 3, "table.csv", 0, "Data", "text/csv", nullptr, nullptr));
    CCloseFails closeFails(save);
    m_converter->converter.GetOutput().AddListener(&closeFails);
    EXPECT_FALSE(ConvertA(letter)) << logged;
    m_converter->converter.GetOutput().RemoveListener(&closeFails);
    EXPECT_EQ(closeFails.closes, 3) << logged;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_ERROR_MEMORY_ALLOCATE) << logged;
    EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier) << logged;
    EXPECT_TRUE(m_folder.Read("log").ends_with(logged)) << m_folder.Read("log");

    ASSERT_TRUE(ConvertA(letter)) << m_folder.Read("log");
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), 0u) << logged;
    EXPECT_THAT(Support::DumpObjects(m_folder.Read("out.pdf")), testing::Not(HasSubstr("table.csv"))) << logged;
    m_folder.Write("out.pdf", m_earlier);

    // A caller's buffer gets that log too, and no output.
    CCloseFails inMemory(save);
    m_converter->converter.GetOutput().AddListener(&inMemory);
    const Support::CMemoryConversion failed = Support::ConvertToMemory(m_converter, Letter().Build());
    m_converter->converter.GetOutput().RemoveListener(&inMemory);
    EXPECT_FALSE(failed.succeeded) << logged;
    EXPECT_TRUE(failed.output.empty()) << logged;
    EXPECT_TRUE(failed.log.ends_with(logged)) << failed.log;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), ZEB_ERROR_MEMORY_ALLOCATE) << logged;
  }
}

// A file that cannot be created or written fails as PDF_E_FILECREATE, whose message goes on with the path and the
// system's reason.
TEST_F(EarlierOutput, SaysWhyItCannotBeCreatedOrWritten) {
  const std::string letter = m_folder.Path("letter.pdf");
  const std::string missingFolder = m_folder.Path("no folder/out.pdf");
  const struct {
    std::string output, log;
    rlim_t fileSizeLimit;
    std::string message;
  } cases[] = {
      {missingFolder, m_folder.Path("log"), RLIM_INFINITY,
       "The file couldn't be created: " + missingFolder + ": The path was not found."},
      {m_folder.Path("out.pdf"), missingFolder, RLIM_INFINITY,
       "The file couldn't be created: " + missingFolder + ": The path was not found."},
      {m_folder.Path("out.pdf"), m_folder.Path("log"), 4096,
       "The file couldn't be created: " + m_folder.Path("out.pdf") + ": The file is too large."},
  };
  for (const auto& [output, log, fileSizeLimit, message] : cases) {
    int32_t converted = 0;
    {
      const CFileSizeLimit limit(fileSizeLimit);
      converted = QuarnelConvertA(m_converter, letter.c_str(), nullptr, output.c_str(), log.c_str());
    }
    EXPECT_TRUE(FailedClearly(converted)) << message;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << message;
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), message);
    EXPECT_TRUE(LeftAsItWas({"letter.pdf", "log", "out.pdf", "temp"})) << message;
    if (output == missingFolder) {
      EXPECT_THAT(m_folder.Read("log"), HasSubstr("* File " + missingFolder + " cannot be created."));
    }
  }
}

// A directory or a loop of links at a path that the conversion opens is named as what it is, under the code of the
// role: the input cannot be opened, the output or the log cannot be created.
TEST_F(EarlierOutput, NamesWhatIsAtAPathThatItCannotUse) {
  const std::string letter = m_folder.Path("letter.pdf");
  const std::string out = m_folder.Path("out.pdf");
  const std::string log = m_folder.Path("log");
  const std::string directory = m_folder.Path("places");
  const std::string loop = m_folder.Path("places/loop");
  std::filesystem::create_directory(directory);
  std::filesystem::create_symlink("loop", loop);
  const std::string isDirectory = ": The path names a directory.";
  const std::string isLoop = ": The path has too many levels of symbolic links.";
  const struct {
    std::string input, output, log;
    uint32_t code;
    std::string message;
  } cases[] = {
      {directory, out, log, PDF_E_FILEOPEN, "The file couldn't be opened: " + directory + isDirectory},
      {loop, out, log, PDF_E_FILEOPEN, "The file couldn't be opened: " + loop + isLoop},
      {letter, directory, log, PDF_E_FILECREATE, "The file couldn't be created: " + directory + isDirectory},
      {letter, loop, log, PDF_E_FILECREATE, "The file couldn't be created: " + loop + isLoop},
      {letter, out, directory, PDF_E_FILECREATE, "The file couldn't be created: " + directory + isDirectory},
      {letter, out, loop, PDF_E_FILECREATE, "The file couldn't be created: " + loop + isLoop},
  };
  for (const auto& [input, output, logPath, code, message] : cases) {
    EXPECT_TRUE(FailedClearly(QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), logPath.c_str())))
        << message;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), code) << message;
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), message);
    EXPECT_TRUE(LeftAsItWas({"letter.pdf", "log", "out.pdf", "places", "temp"})) << message;
    EXPECT_EQ(ListFolder(directory), std::vector<std::string>{"loop"}) << message;
  }
}

// What cannot take its place once the log has told of the conversion is named there as a file that cannot be created,
// so that the log does not end in a success that the call does not have: a text export whose folder has gone, and a
// caller's stream that cannot seek and takes less than the whole output.
TEST_F(EarlierOutput, AHandOverThatFailsIsNamedInTheLog) {
  std::filesystem::create_directory(m_folder.Path("gone"));
  const std::string textExport = m_folder.Path("gone/text.tsv");
  ASSERT_TRUE(QuarnelExportTextA(m_converter, textExport.c_str()));
  std::filesystem::remove(m_folder.Path("gone"));
  EXPECT_TRUE(FailedClearly(ConvertA(m_folder.Path("letter.pdf"))));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE);
  const std::string log = m_folder.Read("log");
  EXPECT_TRUE(log.ends_with(" converted successfully.\r\n* File " + textExport + " cannot be created.\r\n")) << log;
  // A buffer is no file that could not take its place, and is handed back all the same: where the text export's
  // folder has gone, and where the text export could not be written whole.
  const std::string letter = Letter().Build();
  for (const bool isFolderGone : {true, false}) {
    std::filesystem::create_directory(m_folder.Path("gone"));
    ASSERT_TRUE(QuarnelExportTextA(m_converter, textExport.c_str()));
    if (isFolderGone) std::filesystem::remove(m_folder.Path("gone"));
    void *outputData = nullptr, *logData = nullptr;
    size_t outputSize = 0, logSize = 0;
    {
      const std::optional<CFileSizeLimit> full = isFolderGone ? std::nullopt : std::make_optional<CFileSizeLimit>(0);
      EXPECT_TRUE(FailedClearly(QuarnelConvertMemA(m_converter, letter.data(), letter.size(), nullptr, &outputData,
                                                   &outputSize, &logData, &logSize)));
    }
    const std::string memoryLog(static_cast<const char*>(logData), logSize);
    EXPECT_TRUE(memoryLog.ends_with(" converted successfully.\r\n* File " + textExport + " cannot be created.\r\n"))
        << memoryLog;
    EXPECT_TRUE(Support::PassesQpdfCheck(std::string(static_cast<const char*>(outputData), outputSize)))
        << isFolderGone;
    QuarnelFreeMem(outputData);
    QuarnelFreeMem(logData);
    std::filesystem::remove_all(m_folder.Path("gone"));
  }

  CCallersStream input{Letter().Build()}, output{.capacity = 100}, messages;
  auto out = output.Describe();
  out.pfSeek = nullptr;
  const auto in = input.Describe(), logged = messages.Describe();
  EXPECT_TRUE(FailedClearly(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, &logged)));
  EXPECT_TRUE(messages.bytes.ends_with(" converted successfully.\r\n* File output file cannot be created.\r\n"))
      << messages.bytes;
}

// An input that could not be read to its end fails the call once the document is made, and the log, which has told of
// the conversion, ends in why, as it would where the conversion itself had failed. The output is given nothing, where
// it kept that document, which lacks what could not be read and may well look whole.
TEST_F(Failure, AnInputThatCouldNotBeReadWholeEndsTheLogInWhy) {
  const std::string manual = Support::LibtasnManual();
  CCallersStream input{.bytes = manual, .unreadable = manual.size() * 3 / 10}, output, log;
  const auto in = input.Describe(), out = output.Describe(), logged = log.Describe();
  EXPECT_TRUE(FailedClearly(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, &logged)));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILEOPEN);
  EXPECT_TRUE(log.bytes.ends_with(" output file.\r\n* Abort conversion: The file couldn't be opened.\r\n"))
      << log.bytes.substr(log.bytes.size() - std::min<size_t>(log.bytes.size(), 300));
  EXPECT_EQ(output.bytes.size(), 0u);
  EXPECT_EQ(output.writes, 0);
}

// A caller's stream that tells a length short of its data: the parser would look for the end of the file there and cut
// the data of the objects beyond it, such as the content of the last page.
TEST_F(Failure, AnInputLongerThanTheLengthItGivesIsNotReadAsIfItEndedThere) {
  Support::CPdfBuilder pdf("1.4");
  for (const char* page : {"0 0 1 rg 10 10 50 50 re f", "0 1 0 rg 10 10 100 50 re f", "1 0 0 rg 10 10 150 50 re f"})
    pdf.AddPage(page);
  CCallersStream input{.bytes = pdf.Build()}, output;
  TQuarnelStreamDescriptor in = input.Describe();
  in.pfGetLength = [](void* handle) -> int64_t { return std::ssize(CCallersStream::Of(handle).bytes) - 400; };
  const auto out = output.Describe();
  EXPECT_TRUE(FailedClearly(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr)));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILEOPEN);
}

// One stream given as the input and as the output or the log would be written while it is read, as a file would that
// is both; an output that is also the log would hold its lines. A context shared by streams of their own is no clash.
TEST_F(Failure, AStreamGivenTwiceIsRefusedBeforeAnyWork) {
  const std::string pdf = Letter().Build();
  CCallersStream stream{.bytes = pdf}, other;
  const auto one = stream.Describe(), two = other.Describe();
  const std::tuple<const TQuarnelStreamDescriptor*, const TQuarnelStreamDescriptor*, const char*> cases[] = {
      {&one, nullptr, "The output stream is the input stream."},
      {&two, &one, "The log stream is the input stream."},
      {&two, &two, "The log stream is the output stream."},
  };
  for (const auto& [output, log, message] : cases) {
    EXPECT_TRUE(FailedClearly(QuarnelConvertStreamA(m_converter, &one, nullptr, output, log))) << message;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE);
    EXPECT_STREQ(QuarnelGetErrorMessageA(m_converter), message);
    EXPECT_EQ(stream.bytes, pdf);
    EXPECT_EQ(stream.writes + other.writes, 0);
  }

  // One context, but what is read and what is written go through callbacks of their own.
  struct CPair {
    CCallersStream input, output;
  } pair{{.bytes = pdf}, {}};
  TQuarnelStreamDescriptor in = pair.input.Describe(), out = pair.output.Describe();
  in.pHandle = out.pHandle = &pair;
  in.pfGetLength = [](void* handle) -> int64_t { return std::ssize(static_cast<CPair*>(handle)->input.bytes); };
  in.pfSeek = [](void* handle, uint64_t position) { return static_cast<CPair*>(handle)->input.Seek(position); };
  in.pfTell = [](void* handle) { return static_cast<int64_t>(static_cast<CPair*>(handle)->input.position); };
  in.pfRead = [](void* handle, void* data, size_t size) {
    return static_cast<CPair*>(handle)->input.Read(static_cast<char*>(data), size);
  };
  in.pfWrite = nullptr;
  out.pfGetLength = [](void* handle) -> int64_t { return std::ssize(static_cast<CPair*>(handle)->output.bytes); };
  out.pfSeek = [](void* handle, uint64_t position) { return static_cast<CPair*>(handle)->output.Seek(position); };
  out.pfTell = [](void* handle) { return static_cast<int64_t>(static_cast<CPair*>(handle)->output.position); };
  out.pfRead = [](void* handle, void* data, size_t size) {
    return static_cast<CPair*>(handle)->output.Read(static_cast<char*>(data), size);
  };
  out.pfWrite = [](void* handle, const void* data, size_t size) {
    return static_cast<CPair*>(handle)->output.Write(static_cast<const char*>(data), size);
  };
  out.pfRelease = in.pfRelease = nullptr;
  EXPECT_TRUE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr)) << QuarnelGetErrorMessageA(m_converter);
  EXPECT_TRUE(Support::PassesQpdfCheck(pair.output.bytes));
}

// A pipe at the output's path cannot be given back what it has taken, so it gets the file only once the conversion has
// delivered it, and nothing from a run that fails, also where the file was made whole before the run failed.
TEST_F(EarlierOutput, APipeGetsTheOutputOnlyWhenItIsDelivered) {
  const std::string pipe = m_folder.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const auto convertInto = [&](const std::string& log, std::string& received) {
    // Both ends are open before the conversion begins, so that neither side waits for the other to open the pipe,
    // and the reader comes to its end only when the writer held here is closed after the conversion.
    const int descriptor = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int held = open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0 || held < 0) {
      ADD_FAILURE() << "the pipe cannot be opened";
      return int32_t{-1};
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::thread reader([&] {
      char block[4096];
      for (ssize_t count; (count = read(descriptor, block, sizeof block)) > 0;) received.append(block, count);
    });
    const int32_t converted =
        QuarnelConvertA(m_converter, m_folder.Path("letter.pdf").c_str(), nullptr, pipe.c_str(), log.c_str());
    close(held);
    reader.join();
    close(descriptor);
    return converted;
  };
  const std::vector<std::string> listing = ListFolder(m_folder.Path());
  // The conversion makes the whole file before it finds that its log is lost.
  std::string received;
  EXPECT_TRUE(FailedClearly(convertInto("/dev/full", received)));
  EXPECT_EQ(received.size(), 0u);
  EXPECT_EQ(ListFolder(m_folder.Path()), listing);

  received.clear();
  ASSERT_TRUE(convertInto(m_folder.Path("log"), received)) << m_folder.Read("log");
  EXPECT_TRUE(Support::PassesQpdfCheck(received));
  EXPECT_THAT(m_folder.Read("log"), HasSubstr("converted successfully"));
  EXPECT_TRUE(ListFolder(m_temp).empty());
}

// A conversion to its own input would overwrite what it reads, under whatever name the input goes by.
TEST_F(EarlierOutput, AnOutputThatNamesTheInputIsRefusedBeforeAnyWork) {
  std::filesystem::create_hard_link(m_folder.Path("out.pdf"), m_folder.Path("hard link.pdf"));
  std::filesystem::create_symlink(m_folder.Path("out.pdf"), m_folder.Path("link.pdf"));
  const std::vector<std::string> listing = ListFolder(m_folder.Path());
  const std::filesystem::path earlierFolder = std::filesystem::current_path();
  std::filesystem::current_path(m_folder.Path());
  const std::string names[] = {m_folder.Path("out.pdf"),  "./out.pdf",      "out.pdf", m_folder.Path("hard link.pdf"),
                               m_folder.Path("link.pdf"), "temp/../out.pdf"};
  for (const std::string& output : names) {
    EXPECT_TRUE(
        FailedClearly(QuarnelConvertA(m_converter, "out.pdf", nullptr, output.c_str(), m_folder.Path("log").c_str())))
        << output;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << output;
    EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), HasSubstr("is the input file: " + output));
    EXPECT_TRUE(LeftAsItWas(listing)) << output;
  }
  std::filesystem::current_path(earlierFolder);
}

// What a run lost is told of that run only: one that is refused before it converts has lost nothing.
TEST_F(Failure, ARefusedRunDoesNotTellTheLossesOfTheRunBefore) {
  Support::CPdfBuilder pdf("1.4");
  pdf.AddPage("/G gs 1 0 0 rg 10 10 100 100 re f", "/ExtGState<</G<</ca 0.5>>>>");
  const std::string input = m_folder.Write("in.pdf", pdf.Build());
  const std::string output = m_folder.Path("out.pdf");
  const std::string log = m_folder.Path("log");
  QuarnelSetCompliance(m_converter, ePDFA1b);
  EXPECT_FALSE(QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), log.c_str()));
  ASSERT_EQ(QuarnelGetConversionErrors(m_converter), ePDFConversionErrorTranspRemoved);

  const std::pair<const char*, std::function<int32_t()>> refusals[] = {
      {"output is input",
       [&] { return QuarnelConvertA(m_converter, input.c_str(), nullptr, input.c_str(), log.c_str()); }},
      {"log is input",
       [&] { return QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), input.c_str()); }},
      {"no PDF/A",
       [&] {
         QuarnelSetCompliance(m_converter, 0x1234);
         return QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), log.c_str());
       }},
  };
  for (const auto& [what, refuse] : refusals) {
    QuarnelSetCompliance(m_converter, ePDFA1b);
    EXPECT_FALSE(QuarnelConvertA(m_converter, input.c_str(), nullptr, output.c_str(), log.c_str())) << what;
    EXPECT_FALSE(refuse()) << what;
    EXPECT_EQ(QuarnelGetConversionErrors(m_converter), 0u) << what;
  }
}

// A refused run makes no file: a log or a text export that names the output is refused also where none of them is there
// yet, under any name that leads to the same place.
TEST_F(EarlierOutput, ARefusedRunLeavesNoFileWhereThereWasNone) {
  std::filesystem::create_directory(m_folder.Path("sub"));
  const std::vector<std::string> listing = ListFolder(m_folder.Path());
  const std::filesystem::path earlierFolder = std::filesystem::current_path();
  std::filesystem::current_path(m_folder.Path());
  const std::string letter = m_folder.Path("letter.pdf");
  const struct {
    const char* output;
    std::string log;
    std::string textExport;
    const char* message;
  } cases[] = {
      {"new.pdf", "new.pdf", "", ""},
      {"new.pdf", "./new.pdf", "", ""},
      {"new.pdf", m_folder.Path("sub/../new.pdf"), "", ""},
      {"new.pdf", m_folder.Path("new.log"), m_folder.Path("new.pdf"), "The text export file is the output file"},
      {"new.pdf", "new.log", m_folder.Path("new.log"), "The text export file is the log file"},
  };
  for (const auto& [output, log, textExport, message] : cases) {
    const std::string run = std::string(output) + ", log " + log + ", text export " + textExport;
    if (!textExport.empty()) QuarnelExportTextA(m_converter, textExport.c_str());
    EXPECT_FALSE(QuarnelConvertA(m_converter, letter.c_str(), nullptr, output, log.c_str())) << run;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << run;
    EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), HasSubstr(message)) << run;
    EXPECT_TRUE(LeftAsItWas(listing)) << run;
  }
  // The log of a run whose output cannot be made keeps the report of why.
  EXPECT_FALSE(QuarnelConvertA(m_converter, letter.c_str(), nullptr, "missing/new.pdf", "new.log"));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE);
  EXPECT_GT(std::filesystem::file_size("new.log"), 0U);
  std::filesystem::current_path(earlierFolder);
}

// Nor may the output or the log take the place of a file that the conversion reads besides its input: what it embeds,
// its ToUnicode mapping and colour profiles, and the image, fonts and certificate stores of its signature.
TEST_F(EarlierOutput, AnOutputOrLogThatNamesAFileThatTheRunReadsIsRefusedBeforeAnyWork) {
  const Support::CScopedVariable home("XDG_CACHE_HOME", m_folder.Path());
  std::filesystem::create_directories(m_folder.Path("Norvane/Certificates/MY"));
  std::filesystem::create_directory(m_folder.Path("sub"));
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::filesystem::copy_file(font, m_folder.Path("font.ttf"));
  std::filesystem::copy_file("/usr/share/color/icc/colord/sRGB.icc", m_folder.Path("rgb.icc"));
  const std::string profile = m_folder.Read("rgb.icc");
  using TSetUp = std::function<void(TQuarnelConverter*, TQuarnelSignature*, const char*)>;
  const struct {
    const char* role;
    const char* file;
    std::string content;
    const char* written;
    TSetUp setUp;
  } cases[] = {
      {"embedded", "data.csv", "a,b\r\n", "sub/../data.csv",
       [](TQuarnelConverter* converter, TQuarnelSignature*, const char* path) {
         QuarnelAddEmbeddedFileA(converter, path, "data.csv");
       }},
      {"invoice", "invoice.xml", "<invoice/>", "invoice.xml",
       [](TQuarnelConverter* converter, TQuarnelSignature*, const char* path) {
         QuarnelAddInvoiceXmlA(converter, ePDFInvoiceFacturX, path, nullptr);
       }},
      {"ToUnicode", "unicode.txt", "Helvetica 41 0041\n", "unicode.txt",
       [](TQuarnelConverter* converter, TQuarnelSignature*, const char* path) {
         QuarnelSetToUnicodeFileA(converter, path);
       }},
      {"ICC profile", "rgb.icc", profile, "rgb.icc",
       [](TQuarnelConverter* converter, TQuarnelSignature*, const char* path) {
         QuarnelSetOutputIntentProfileA(converter, path);
       }},
      {"signature image", "seal.png", "not yet read", "seal.png",
       [](TQuarnelConverter*, TQuarnelSignature* signature, const char* path) {
         QuarnelSignatureSetImageFileNameA(signature, path);
       }},
      {"signature font", "font.ttf", m_folder.Read("font.ttf"), "font.ttf",
       [](TQuarnelConverter*, TQuarnelSignature* signature, const char* path) {
         QuarnelSignatureSetFontName1A(signature, path);
       }},
      {"certificate store", "Norvane/Certificates/MY/key.pem", "the only copy of a key",
       "Norvane/Certificates/MY/key.pem", [](TQuarnelConverter*, TQuarnelSignature*, const char*) {}},
      {"PKCS#11 module", "module.so", "not yet loaded", "module.so",
       [](TQuarnelConverter*, TQuarnelSignature* signature, const char* path) {
         QuarnelSignatureSetProviderA(signature, path);
       }},
  };
  for (const auto& [role, file, content, written, setUp] : cases) {
    const std::string path = m_folder.Write(file, content);
    const std::string writtenPath = m_folder.Path(written);
    for (const bool isLog : {false, true}) {
      TQuarnelConverter* const converter = QuarnelCreateObject();
      TQuarnelSignature* const signature = QuarnelSignatureCreateObject();
      QuarnelSetCompliance(converter, ePDFA3b);
      QuarnelSignatureSetNameA(signature, "Signer");
      setUp(converter, signature, path.c_str());
      QuarnelAddSignature(converter, signature);
      const std::string output = isLog ? m_folder.Path("out.pdf") : writtenPath;
      const std::string log = isLog ? writtenPath : m_folder.Path("log");
      EXPECT_FALSE(
          QuarnelConvertA(converter, m_folder.Path("letter.pdf").c_str(), nullptr, output.c_str(), log.c_str()))
          << role;
      EXPECT_EQ(QuarnelGetErrorCode(converter), PDF_E_FILECREATE) << role;
      EXPECT_THAT(QuarnelGetErrorMessageA(converter), HasSubstr(std::string(isLog ? "The log" : "The output") +
                                                                " file is the " + role + " file: " + writtenPath));
      EXPECT_EQ(m_folder.Read(file), content) << role << (isLog ? " as the log" : " as the output");
      EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier) << role;
      QuarnelDestroyObject(converter);
      QuarnelSignatureDestroyObject(signature);
    }
  }
}

// Puts a file in the place of a standard stream for as long as it lives.
class CStandardStreamFile {
 public:
  CStandardStreamFile(int stream, const std::string& path, int flags) : m_stream(stream) {
    std::fflush(nullptr);
    m_earlier = dup(stream);
    const int file = open(path.c_str(), flags | O_CLOEXEC);
    dup2(file, stream);
    close(file);
  }
  ~CStandardStreamFile() {
    std::fflush(nullptr);
    dup2(m_earlier, m_stream);
    close(m_earlier);
  }
  CStandardStreamFile(const CStandardStreamFile&) = delete;
  CStandardStreamFile& operator=(const CStandardStreamFile&) = delete;

 private:
  int m_stream;
  int m_earlier = -1;
};

// An empty name stands for a standard stream, which a shell may have given a file of the run: the input read from
// standard input is not replaced by the output nor cut by the log, and the output or the log on standard output or
// error neither grows into the input nor mixes with the other.
TEST_F(EarlierOutput, AStandardStreamThatIsAFileOfTheRunIsRefusedBeforeAnyWork) {
  const std::string letter = m_folder.Path("letter.pdf");
  const std::string output = m_folder.Path("out.pdf");
  const struct {
    const char* why;
    std::vector<std::pair<int, std::string>> streams;
    std::string input, output, log;
  } cases[] = {
      {"output is the input on standard input", {{STDIN_FILENO, letter}}, "", letter, output},
      {"log is the input on standard input", {{STDIN_FILENO, letter}}, "", output, letter},
      {"output on standard output is the input", {{STDOUT_FILENO, letter}}, letter, "", m_folder.Path("log")},
      {"log on standard error is the input", {{STDERR_FILENO, letter}}, letter, output, ""},
      {"output and log on one file", {{STDOUT_FILENO, output}, {STDERR_FILENO, output}}, letter, "", ""},
  };
  for (const auto& [why, streams, input, outputName, log] : cases) {
    int32_t converted = 0;
    {
      std::vector<std::unique_ptr<CStandardStreamFile>> redirected;
      for (const auto& [stream, path] : streams) {
        redirected.push_back(std::make_unique<CStandardStreamFile>(
            stream, path, stream == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_APPEND));
      }
      converted = QuarnelConvertA(m_converter, input.c_str(), nullptr, outputName.c_str(), log.c_str());
    }
    EXPECT_FALSE(converted) << why;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << why;
    EXPECT_EQ(m_folder.Read("letter.pdf"), Letter().Build()) << why;
    EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier) << why;
  }
  // An analysis writes no output, so its standard output may be the file of its log.
  QuarnelSetAnalyzeOnly(m_converter, 1);
  {
    const CStandardStreamFile analysisOutput(STDOUT_FILENO, m_folder.Path("log"), O_WRONLY | O_APPEND);
    const CStandardStreamFile analysisLog(STDERR_FILENO, m_folder.Path("log"), O_WRONLY | O_APPEND);
    QuarnelConvertA(m_converter, letter.c_str(), nullptr, "", "");
  }
  EXPECT_NE(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << QuarnelGetErrorMessageA(m_converter);
  EXPECT_THAT(m_folder.Read("log"), HasSubstr("Analyzing"));
  // Nor is its standard output the output that a text export would take the place of.
  {
    m_folder.Write("report", "");
    const CStandardStreamFile analysisOutput(STDOUT_FILENO, m_folder.Path("report"), O_WRONLY | O_APPEND);
    ASSERT_TRUE(QuarnelExportTextA(m_converter, m_folder.Path("report").c_str()));
    QuarnelConvertA(m_converter, letter.c_str(), nullptr, "", m_folder.Path("analysis.log").c_str());
  }
  EXPECT_NE(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << QuarnelGetErrorMessageA(m_converter);
  EXPECT_THAT(m_folder.Read("analysis.log"), HasSubstr("Analyzing"));
  QuarnelSetAnalyzeOnly(m_converter, 0);
  // Standard streams on one device, as on a terminal, are no file that one could take from another.
  const CStandardStreamFile quietOutput(STDOUT_FILENO, "/dev/null", O_WRONLY);
  const CStandardStreamFile quietLog(STDERR_FILENO, "/dev/null", O_WRONLY);
  EXPECT_TRUE(QuarnelConvertA(m_converter, letter.c_str(), nullptr, "", "")) << QuarnelGetErrorMessageA(m_converter);
}

// A run that is refused before it begins uses up the files added for it and the text export asked for it, as every
// conversion does, so that none of them goes with the document of the next conversion.
TEST_F(EarlierOutput, TheFilesAddedForARefusedRunGoIntoNoLaterDocument) {
  const std::string attached = m_folder.Write("data.csv", "a,b\r\n");
  TQuarnelStreamDescriptor unusable{};
  using TRefusal = std::function<int32_t(TQuarnelConverter*)>;
  const struct {
    const char* refusal;
    TRefusal run;
  } cases[] = {
      {"output that is the attachment",
       [&](TQuarnelConverter* converter) {
         return QuarnelConvertA(converter, m_folder.Path("letter.pdf").c_str(), nullptr, attached.c_str(), nullptr);
       }},
      {"log that cannot be created",
       [&](TQuarnelConverter* converter) {
         return QuarnelConvertA(converter, m_folder.Path("letter.pdf").c_str(), nullptr,
                                m_folder.Path("out.pdf").c_str(), m_folder.Path("missing/log").c_str());
       }},
      {"text export in memory that is the attachment",
       [&](TQuarnelConverter* converter) {
         QuarnelExportTextA(converter, attached.c_str());
         const std::string letter = Letter().Build();
         void* output = nullptr;
         size_t size = 0;
         return QuarnelConvertMemA(converter, letter.data(), letter.size(), nullptr, &output, &size, nullptr, nullptr);
       }},
      {"stream log that cannot be written",
       [&](TQuarnelConverter* converter) {
         return QuarnelConvertStreamA(converter, &unusable, nullptr, &unusable, &unusable);
       }},
  };
  for (const auto& [refusal, run] : cases) {
    TQuarnelConverter* const converter = QuarnelCreateObject();
    QuarnelSetCompliance(converter, ePDFA3b);
    ASSERT_TRUE(QuarnelAddEmbeddedFileA(converter, attached.c_str(), "data.csv")) << refusal;
    ASSERT_TRUE(QuarnelAddAssociatedFileMemA(converter, "1;2", 3, "table.csv", 0, "Data", "text/csv", nullptr, nullptr))
        << refusal;
    ASSERT_TRUE(QuarnelAddInvoiceXmlMemA(converter, ePDFInvoiceFacturX, "<invoice/>", 10, nullptr)) << refusal;
    EXPECT_FALSE(run(converter)) << refusal;
    EXPECT_EQ(QuarnelGetErrorCode(converter), PDF_E_FILECREATE) << refusal;
    EXPECT_EQ(m_folder.Read("data.csv"), "a,b\r\n") << refusal;

    const Support::CMemoryConversion next = Support::ConvertToMemory(converter, Letter().Build());
    EXPECT_TRUE(next.succeeded) << refusal << ": " << next.log;
    EXPECT_THAT(Support::DumpObjects(next.output), testing::Not(HasSubstr("EmbeddedFile"))) << refusal;
    EXPECT_EQ(m_folder.Read("data.csv"), "a,b\r\n") << refusal << ", then another conversion";
    QuarnelDestroyObject(converter);
  }
}

// An input that is written to while it is read would give an output made of parts of two documents.
class ChangingInput : public EarlierOutput {
 protected:
  // A pipe that takes one page of the log and then makes the conversion wait until the change is made: a log of many
  // pages thus cannot end before it. What the pipe took is kept.
  int32_t ConvertWhile(const std::function<void()>& change) {
    const std::string log = m_folder.Path("log pipe");
    if (!std::filesystem::exists(log) && mkfifo(log.c_str(), 0600) != 0) return -1;
    m_logged.clear();
    std::thread reader([&] {
      const int pipe = open(log.c_str(), O_RDONLY);
      constexpr int kPage = 4096;
      fcntl(pipe, F_SETPIPE_SZ, kPage);
      char block[kPage];
      if (read(pipe, block, 1) > 0) {
        m_logged.push_back(block[0]);
        change();
      }
      for (ssize_t taken; (taken = read(pipe, block, sizeof block)) > 0;) m_logged.append(block, taken);
      close(pipe);
    });
    const int32_t converted =
        QuarnelConvertA(m_converter, m_input.c_str(), nullptr, m_folder.Path("out.pdf").c_str(), log.c_str());
    reader.join();
    return converted;
  }

  // Pages with fonts of their own, each of which the log names.
  static std::string ManyFonts() {
    Support::CPdfBuilder pdf("1.4");
    for (int page = 0; page < 200; ++page) {
      pdf.AddPage("BT /F 12 Tf 20 150 Td (Dear reader) Tj ET",
                  "/Font<</F<</Type/Font/Subtype/Type1/BaseFont/Helvetica" + std::to_string(page) + ">>>>");
    }
    return pdf.Build();
  }

  const std::string m_document = ManyFonts();
  const std::string m_input = m_folder.Write("letter.pdf", m_document);
  std::string m_logged;
};

TEST_F(ChangingInput, DeliversNoOutput) {
  QuarnelSetReportDetails(m_converter, 1);
  ASSERT_TRUE(ConvertA(m_input));
  ASSERT_GT(m_folder.Read("log").size(), 3 * 4096u);
  m_folder.Write("out.pdf", m_earlier);

  std::string same = m_document;
  same.replace(same.find("Dear"), 4, "dear");
  const std::string changed = "The input file changed while it was read: " + m_input + "\r\n";
  const struct {
    const char* change;
    std::string content;
  } changes[] = {
      {"cut", m_document.substr(0, m_document.size() / 2)}, {"grown", m_document + "% more\n"}, {"rewritten", same}};
  for (const auto& [change, content] : changes) {
    m_folder.Write("letter.pdf", m_document);
    // So that a write tells, even within a step of the clock.
    std::filesystem::last_write_time(m_input, std::filesystem::file_time_type());
    EXPECT_TRUE(FailedClearly(ConvertWhile([&] { m_folder.Write("letter.pdf", content); }))) << change;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILEOPEN) << change;
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), "The input file changed while it was read: " + m_input) << change;
    // The log ends in why there is no output: the input that could not be read as it changed, or else the change.
    EXPECT_TRUE(m_logged.ends_with("\r\n* Cannot open file " + m_input + ".\r\n") ||
                m_logged.ends_with("\r\n* Abort conversion: " + changed))
        << change << m_logged.substr(m_logged.size() - std::min<size_t>(m_logged.size(), 300));
    EXPECT_TRUE(LeftAsItWas({"letter.pdf", "log", "log pipe", "out.pdf", "temp"})) << change;
  }
  // A file that only grows stays readable, and the conversion runs to its end, whose log the change ends.
  m_folder.Write("letter.pdf", m_document);
  std::filesystem::last_write_time(m_input, std::filesystem::file_time_type());
  EXPECT_TRUE(FailedClearly(ConvertWhile([&] { std::ofstream(m_input, std::ios::app) << "% more\n"; })));
  EXPECT_TRUE(m_logged.ends_with(" converted successfully.\r\n* Abort conversion: " + changed))
      << m_logged.substr(m_logged.size() - std::min<size_t>(m_logged.size(), 300));

  // Taking the input's name away leaves the file that the conversion reads as it is.
  m_folder.Write("letter.pdf", m_document);
  EXPECT_TRUE(ConvertWhile([&] { std::filesystem::remove(m_input); })) << QuarnelGetErrorMessageA(m_converter);
  EXPECT_TRUE(Support::PassesQpdfCheck(m_folder.Read("out.pdf")));
}

// A file to embed that changes while the conversion runs would be embedded in parts of two times, under a size that its
// data is not.
TEST_F(ChangingInput, RefusesAFileToEmbedThatChanges) {
  QuarnelSetCompliance(m_converter, ePDFA3b);
  for (const char* change : {"grown", "rewritten"}) {
    const std::string data = m_folder.Write("data.csv", std::string(100000, 'a'));
    std::filesystem::last_write_time(data, std::filesystem::file_time_type());
    ASSERT_TRUE(QuarnelAddEmbeddedFileA(m_converter, data.c_str(), nullptr));
    EXPECT_TRUE(FailedClearly(ConvertWhile([&] {
      if (change == std::string("grown"))
        std::ofstream(data, std::ios::app) << "b,c\n";
      else
        m_folder.Write("data.csv", std::string(100000, 'b'));
    }))) << change;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILEOPEN) << change;
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), "The embedded file changed while it was read: " + data) << change;
    EXPECT_EQ(m_folder.Read("out.pdf"), m_earlier) << change;
  }
  // The same where the caller's stream gives the input, and the output is written into the caller's stream as it is
  // made, so that the failure is what tells.
  const std::string data = m_folder.Write("data.csv", std::string(100000, 'a'));
  ASSERT_TRUE(QuarnelAddEmbeddedFileA(m_converter, data.c_str(), nullptr));
  CCallingBackStream input{{.bytes = m_document}, [&] { std::ofstream(data, std::ios::app) << "b,c\n"; }};
  CCallersStream output;
  const auto in = input.Describe(), out = output.Describe();
  EXPECT_FALSE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr));
  EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), "The embedded file changed while it was read: " + data);
  // A file that stays as it was is embedded.
  m_folder.Write("data.csv", "a,b\n");
  ASSERT_TRUE(QuarnelAddEmbeddedFileA(m_converter, data.c_str(), nullptr));
  EXPECT_TRUE(ConvertWhile([] {})) << m_logged;
}

TEST_F(EarlierOutput, AnAnalysisWritesNothing) {
  const std::string pdfa = m_folder.Write("pdfa.pdf", Convert(Letter().Build()).output);
  QuarnelSetAnalyzeOnly(m_converter, 1);
  const std::vector<std::string> listing = ListFolder(m_folder.Path());
  EXPECT_TRUE(ConvertA(pdfa)) << m_folder.Read("log");
  EXPECT_TRUE(LeftAsItWas(listing));
  EXPECT_TRUE(ListFolder(m_temp).empty());
}

// A link at the output's path stays a link, to the new file.
TEST_F(EarlierOutput, ALinkLeadsToTheNewFile) {
  std::filesystem::create_directory(m_folder.Path("kept"));
  std::filesystem::rename(m_folder.Path("out.pdf"), m_folder.Path("kept/out.pdf"));
  std::filesystem::create_symlink(m_folder.Path("kept/out.pdf"), m_folder.Path("out.pdf"));
  ASSERT_TRUE(ConvertA(m_folder.Path("letter.pdf"))) << m_folder.Read("log");
  EXPECT_TRUE(std::filesystem::is_symlink(m_folder.Path("out.pdf")));
  EXPECT_TRUE(Support::PassesQpdfCheck(m_folder.Read("kept/out.pdf")));
  EXPECT_EQ(ListFolder(m_folder.Path("kept")), std::vector<std::string>{"out.pdf"});
}

}  // namespace
}  // namespace API
