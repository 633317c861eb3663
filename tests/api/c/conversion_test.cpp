// SPDX-License-Identifier: Apache-2.0
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "api/c/callers_stream.h"
#include "api/c/interface_fixture.h"
#include "support/command.h"
#include "support/judges.h"
#include "support/server.h"
#include "support/stable_bytes.h"

namespace API {
namespace {

using testing::HasSubstr;

using Conversion = CInterfaceTest;

// A PDF/A-1 file, whose metadata is not compressed, with an extension schema that describes no property. It still
// conforms, but the analysis for a conversion notes the schema as incomplete.
std::string WithIncompleteSchema(std::string pdf) {
  const std::string schema =
      "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
      "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"><pdfaExtension:schemas><rdf:Bag>"
      "<rdf:li rdf:parseType=\"Resource\"><pdfaSchema:schema>Mine</pdfaSchema:schema>"
      "<pdfaSchema:namespaceURI>http://example.com/mine/</pdfaSchema:namespaceURI>"
      "<pdfaSchema:prefix>mine</pdfaSchema:prefix></rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>";
  const size_t end = pdf.find("</rdf:RDF>");
  const size_t length = pdf.rfind("/Length ", end) + 8;
  const size_t digits = pdf.find_first_not_of("0123456789", length);
  const size_t oldLength = std::stoul(pdf.substr(length, digits - length));
  pdf.insert(end, schema);
  pdf.replace(length, digits - length, std::to_string(oldLength + schema.size()));

  // A new table for the objects that moved.
  const std::regex object(R"(\n(\d+) 0 obj)");
  std::map<int, size_t> offsets;
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), object); it != std::sregex_iterator(); ++it)
    offsets[std::stoi((*it)[1])] = it->position() + 1;
  const size_t table = pdf.rfind("\nxref\n") + 1;
  std::string xref = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f\r\n";
  for (const auto& [number, offset] : offsets) {
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", offset);
    xref += entry;
  }
  const size_t trailer = pdf.find("trailer", table);
  const std::string trailerText = pdf.substr(trailer, pdf.find("startxref", trailer) - trailer);
  return pdf.substr(0, table) + xref + trailerText + "startxref\n" + std::to_string(table) + "\n%%EOF\n";
}

TEST_F(Conversion, GivesAFileThatIsThenOnlyCopied) {
  const CResult first = Convert(Letter().Build());
  ASSERT_TRUE(first.succeeded) << first.log;
  EXPECT_EQ(first.code, 0u);
  EXPECT_THAT(first.log, HasSubstr("Embed font"));
  EXPECT_TRUE(Support::PassesQpdfCheck(first.output));
  EXPECT_THAT(Support::ExtractText(first.output), HasSubstr("Dear reader"));

  const CResult second = Convert(first.output);
  EXPECT_TRUE(second.succeeded);
  EXPECT_TRUE(second.output == first.output);
}

TEST_F(Conversion, TakesFileNamesInBothEncodings) {
  const std::string input = m_folder.Write("Brief für Zoë.pdf", Letter().Build());
  ASSERT_TRUE(QuarnelConvertA(m_converter, input.c_str(), nullptr, m_folder.Path("a.pdf").c_str(),
                              m_folder.Path("log").c_str()));
  EXPECT_THAT(m_folder.Read("log"), HasSubstr("Brief für Zoë.pdf converted successfully."));

  const std::u16string folder(m_folder.Path().begin(), m_folder.Path().end());
  ASSERT_TRUE(QuarnelConvertW(m_converter, (folder + u"/Brief für Zoë.pdf").c_str(), nullptr,
                              (folder + u"/€.pdf").c_str(), (folder + u"/log").c_str()));
  EXPECT_TRUE(Support::PassesQpdfCheck(m_folder.Read("€.pdf")));
}

TEST_F(Conversion, WritesTheLogToStandardErrorWithoutALogName) {
  const std::string input = m_folder.Write("in.pdf", Letter().Build());
  for (const char* log : {static_cast<const char*>(nullptr), ""}) {
    testing::internal::CaptureStderr();
    const bool converted = QuarnelConvertA(m_converter, input.c_str(), nullptr, m_folder.Path("out.pdf").c_str(), log);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(converted) << written;
    EXPECT_THAT(written, HasSubstr("in.pdf converted successfully.\r\n")) << (log ? "empty" : "null");
  }
}

// The log starts with the byte-order mark where its stream starts, and is only handed back where the caller asks.
TEST_F(Conversion, GivesTheLogWhereItIsAskedFor) {
  const std::string pdf = Letter().Build();
  const std::string input = m_folder.Write("in.pdf", pdf);
  ASSERT_TRUE(QuarnelConvertA(m_converter, input.c_str(), nullptr, m_folder.Path("out.pdf").c_str(),
                              m_folder.Path("log").c_str()));
  EXPECT_TRUE(m_folder.Read("log").starts_with("\xEF\xBB\xBF")) << m_folder.Read("log");

  void* output = nullptr;
  size_t outputSize = 0;
  void* log = &output;
  ASSERT_TRUE(QuarnelConvertMemA(m_converter, pdf.data(), pdf.size(), nullptr, &output, &outputSize, nullptr, nullptr));
  EXPECT_GT(outputSize, 0u);
  QuarnelFreeMem(output);
  ASSERT_TRUE(QuarnelConvertMemA(m_converter, pdf.data(), pdf.size(), nullptr, &output, &outputSize, &log, nullptr));
  EXPECT_EQ(log, &output);
  QuarnelFreeMem(output);

  // A log that can only be written is a log; one that starts further on has no mark.
  CCallersStream in{pdf}, out, messages;
  messages.bytes = "earlier\n";
  messages.position = messages.bytes.size();
  const auto inDescriptor = in.Describe(), outDescriptor = out.Describe();
  auto logDescriptor = messages.Describe();
  logDescriptor.pfRead = nullptr;
  logDescriptor.pfSeek = nullptr;
  ASSERT_TRUE(QuarnelConvertStreamA(m_converter, &inDescriptor, nullptr, &outDescriptor, &logDescriptor));
  EXPECT_THAT(messages.bytes, testing::StartsWith("earlier\n"));
  EXPECT_GT(messages.bytes.size(), 8u);
  EXPECT_EQ(messages.bytes.find("\xEF\xBB\xBF"), std::string::npos) << messages.bytes;
}

TEST_F(Conversion, NeverTruncatesTheInputOrTheOutputForTheLog) {
  const std::string input = m_folder.Write("in.pdf", Letter().Build());
  const std::string output = m_folder.Write("out.pdf", "an earlier output");
  // Each refusal names the file and what else it is to the run.
  const struct {
    std::string output, log;
    std::string refusal;
  } cases[] = {
      {output, input, "The log file is the input file: " + input},
      {input, output, "The output file is the input file: " + input},
      {output, output, "The log file is the output file: " + output},
  };
  for (const auto& [out, log, refusal] : cases) {
    EXPECT_FALSE(QuarnelConvertA(m_converter, input.c_str(), nullptr, out.c_str(), log.c_str()));
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE);
    EXPECT_THAT(QuarnelGetErrorMessageA(m_converter), HasSubstr(refusal));
  }
  EXPECT_EQ(m_folder.Read("in.pdf"), Letter().Build());
  EXPECT_EQ(m_folder.Read("out.pdf"), "an earlier output");
}

// Standard output and standard error in one pipe, as a shell makes them with 2>&1, or a log named by the pipe of
// standard output, would put the log inside the PDF file that the pipe takes.
TEST_F(Conversion, RefusesALogInThePipeOfTheOutput) {
  const std::string input = m_folder.Write("in.pdf", Letter().Build());
  for (const char* log : {"", "/dev/stdout", "/proc/self/fd/2"}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fflush(stdout);
    fflush(stderr);
    const int output = dup(STDOUT_FILENO), error = dup(STDERR_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    dup2(ends[1], STDERR_FILENO);
    const bool converted = QuarnelConvertA(m_converter, input.c_str(), nullptr, "", log);
    const uint32_t code = QuarnelGetErrorCode(m_converter);
    const std::string message = QuarnelGetErrorMessageA(m_converter);
    dup2(output, STDOUT_FILENO);
    dup2(error, STDERR_FILENO);
    close(output);
    close(error);
    close(ends[1]);
    std::string received;
    char block[4096];
    for (ssize_t count; (count = read(ends[0], block, sizeof block)) > 0;) received.append(block, size_t(count));
    close(ends[0]);
    EXPECT_FALSE(converted) << log;
    EXPECT_EQ(code, PDF_E_FILECREATE) << log;
    EXPECT_THAT(message, HasSubstr("The log file is the output file: ")) << log;
    EXPECT_TRUE(received.empty()) << log << ": " << received.substr(0, 80);
  }
}

// A file to embed that names the pipe of standard input, which the input comes through too, would find nothing left
// there and be embedded empty.
TEST_F(Conversion, RefusesAFileReadFromThePipeOfTheInput) {
  const std::string pdf = Letter().Build();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], pdf.data(), pdf.size()), ssize_t(pdf.size()));
  close(ends[1]);
  const int input = dup(STDIN_FILENO);
  dup2(ends[0], STDIN_FILENO);
  close(ends[0]);
  QuarnelSetCompliance(m_converter, ePDFA3b);
  const bool isAdded = QuarnelAddEmbeddedFileA(m_converter, "/dev/stdin", "data.pdf");
  const std::string output = m_folder.Path("out.pdf");
  const bool converted = QuarnelConvertA(m_converter, "", nullptr, output.c_str(), m_folder.Path("log").c_str());
  const uint32_t code = QuarnelGetErrorCode(m_converter);
  const std::string message = QuarnelGetErrorMessageA(m_converter);
  dup2(input, STDIN_FILENO);
  close(input);
  ASSERT_TRUE(isAdded);
  EXPECT_FALSE(converted);
  EXPECT_EQ(code, PDF_E_FILECREATE);
  EXPECT_THAT(message, HasSubstr("The embedded file is the input file: /dev/stdin"));
  EXPECT_FALSE(std::filesystem::exists(output));
}

// A log or an output that names the pipe of standard input, which the input comes through, would hold that pipe open
// for writing, so that the input never ended and the conversion waited for ever. The pipe is read without waiting
// here, so that a run that is not refused fails otherwise.
TEST_F(Conversion, RefusesALogOrAnOutputInThePipeOfTheInput) {
  const std::string pdf = Letter().Build();
  const std::string output = m_folder.Path("out.pdf");
  const std::string log = m_folder.Path("log");
  const struct {
    std::string output, log, message;
  } cases[] = {
      {output, "/dev/stdin", "The log file is the input file: /dev/stdin"},
      {"/dev/stdin", log, "The output file is the input file: /dev/stdin"},
  };
  for (const auto& [outputName, logName, message] : cases) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], pdf.data(), pdf.size()), ssize_t(pdf.size()));
    close(ends[1]);
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    const int input = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    const bool converted = QuarnelConvertA(m_converter, "", nullptr, outputName.c_str(), logName.c_str());
    const uint32_t code = QuarnelGetErrorCode(m_converter);
    const std::string said = QuarnelGetErrorMessageA(m_converter);
    dup2(input, STDIN_FILENO);
    close(input);
    EXPECT_FALSE(converted) << message;
    EXPECT_EQ(code, PDF_E_FILECREATE) << message;
    EXPECT_THAT(said, HasSubstr(message));
    EXPECT_FALSE(std::filesystem::exists(output)) << message;
  }
}

// One socket as standard input and output, as a network service gets it, carries the input one way and the output
// the other: the output goes into it, and the input ends where the peer stops sending.
TEST_F(Conversion, TakesTheInputAndGivesTheOutputThroughOneSocket) {
  const std::string pdf = Letter().Build();
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ASSERT_EQ(write(ends[0], pdf.data(), pdf.size()), ssize_t(pdf.size()));
  shutdown(ends[0], SHUT_WR);
  fflush(stdout);
  const int input = dup(STDIN_FILENO);
  const int output = dup(STDOUT_FILENO);
  dup2(ends[1], STDIN_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[1]);
  const bool converted = QuarnelConvertA(m_converter, "", nullptr, "", m_folder.Path("log").c_str());
  const std::string said = QuarnelGetErrorMessageA(m_converter);
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  close(input);
  close(output);
  std::string received;
  char block[8192];
  for (ssize_t taken; (taken = read(ends[0], block, sizeof block)) > 0;) received.append(block, taken);
  close(ends[0]);
  EXPECT_TRUE(converted) << said;
  EXPECT_TRUE(Support::PassesQpdfCheck(received)) << received.substr(0, 80);
}

TEST_F(Conversion, WorksOnTheCallersStreamsAndReleasesEachOnce) {
  CCallersStream input{Letter().Build()}, output, log;
  const auto in = input.Describe(), out = output.Describe(), messages = log.Describe();
  ASSERT_TRUE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, &messages)) << log.bytes;
  EXPECT_TRUE(Support::PassesQpdfCheck(output.bytes));
  EXPECT_THAT((std::vector{input.releases, output.releases, log.releases}), testing::Each(1));

  // A log that can be neither read nor written stops the conversion before it starts.
  CCallersStream badLog;
  auto unusable = badLog.Describe();
  unusable.pfRead = nullptr;
  unusable.pfWrite = nullptr;
  EXPECT_FALSE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, &unusable));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE);
  EXPECT_THAT((std::vector{input.releases, output.releases, badLog.releases}), testing::ElementsAre(2, 2, 1));
}

TEST_F(Conversion, RefusesAnOutputStreamThatHoldsDataAndKeepsIt) {
  // Without the post-analysis, nothing but the refusal keeps a document written behind or over that data from success.
  QuarnelSetPostAnalyze(m_converter, 0);
  const std::string earlier = Letter().Build() + "an earlier document";
  CCallersStream input{Letter().Build()}, output{earlier}, log;
  const auto in = input.Describe(), out = output.Describe(), messages = log.Describe();
  EXPECT_FALSE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, &messages));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE);
  EXPECT_STREQ(QuarnelGetErrorMessageA(m_converter), "The output stream is not empty.");
  EXPECT_EQ(output.bytes, earlier);
  EXPECT_EQ(output.writes, 0);
  EXPECT_THAT((std::vector{input.releases, output.releases, log.releases}), testing::Each(1));

  // An analysis writes nothing, and takes any stream.
  QuarnelSetAnalyzeOnly(m_converter, 1);
  EXPECT_FALSE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_CONFORMANCE) << QuarnelGetErrorMessageA(m_converter);
  EXPECT_EQ(output.bytes, earlier);
  QuarnelSetAnalyzeOnly(m_converter, 0);

  // One that does not tell its length shows its data when it is read; one that shows none takes the document.
  const std::string longer = earlier + std::string(20'000, ' ');
  for (const std::string& held : {longer, std::string()}) {
    CCallersStream unmeasured{held};
    auto unknownLength = unmeasured.Describe();
    unknownLength.pfGetLength = nullptr;
    EXPECT_EQ(QuarnelConvertStreamA(m_converter, &in, nullptr, &unknownLength, nullptr), held.empty());
    EXPECT_TRUE(held.empty() ? Support::PassesQpdfCheck(unmeasured.bytes) : unmeasured.bytes == held);
  }

  // A stream that cannot seek is written where it is, as a pipe is.
  CCallersStream pipe{"what came before "};
  auto unseekable = pipe.Describe();
  unseekable.pfSeek = nullptr;
  pipe.position = pipe.bytes.size();
  ASSERT_TRUE(QuarnelConvertStreamA(m_converter, &in, nullptr, &unseekable, nullptr));
  EXPECT_TRUE(pipe.bytes.starts_with("what came before %PDF-"));
}

TEST_F(Conversion, FailsWhenTheOutputIsFull) {
  QuarnelSetPostAnalyze(m_converter, 0);
  const size_t size = Convert(Letter().Build()).output.size();
  for (const size_t capacity : {size_t{0}, size / 2, size - 50}) {
    CCallersStream input{Letter().Build()}, output{.capacity = capacity}, log;
    const auto in = input.Describe(), out = output.Describe(), messages = log.Describe();
    EXPECT_FALSE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, &messages)) << capacity;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE) << capacity;
    EXPECT_STREQ(QuarnelGetErrorMessageA(m_converter), "The file couldn't be created.") << capacity;
  }
}

TEST_F(Conversion, FailsWhenSomeOfTheInputCannotBeRead) {
  const std::string manual = Support::LibtasnManual();
  CCallersStream input{.bytes = manual, .unreadable = manual.size() * 3 / 10}, output;
  const auto in = input.Describe(), out = output.Describe();
  EXPECT_FALSE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILEOPEN);
  EXPECT_EQ(input.releases, 1);
}

// A caller's stream cannot be given back what it has taken, nor cut back if it can seek: it gets the output only once
// the conversion delivers it, and nothing from a conversion that fails after the document was made, which may lack
// what could not be read.
TEST_F(Conversion, AStreamGetsTheOutputOnlyWhenItIsDelivered) {
  const std::string manual = Support::LibtasnManual();
  const auto convert = [&](CCallersStream& input, bool isSeekable, size_t logCapacity) {
    CCallersStream output, log{.capacity = logCapacity};
    auto out = output.Describe();
    if (!isSeekable) out.pfSeek = nullptr;
    const auto in = input.Describe(), messages = log.Describe();
    const int32_t converted = QuarnelConvertStreamA(m_converter, &in, nullptr, &out, &messages);
    return std::tuple{converted, output.bytes, log.bytes};
  };
  // An input that cannot be read to its end, and a log that cannot be written, fail the conversion only after the
  // document is made, as the log of the first shows.
  const struct {
    size_t unreadable, logCapacity;
    uint32_t code;
  } cases[] = {{manual.size() * 3 / 10, SIZE_MAX, PDF_E_FILEOPEN}, {SIZE_MAX, 200, PDF_E_FILECREATE}};
  for (const auto& [unreadable, logCapacity, code] : cases) {
    for (const bool isSeekable : {true, false}) {
      CCallersStream input{.bytes = manual, .unreadable = unreadable};
      const auto [converted, bytes, logged] = convert(input, isSeekable, logCapacity);
      EXPECT_FALSE(converted);
      EXPECT_EQ(QuarnelGetErrorCode(m_converter), code) << unreadable;
      if (code == PDF_E_FILEOPEN) {
        EXPECT_THAT(logged, HasSubstr("- Post analysis for output file has been successful."));
      }
      EXPECT_TRUE(bytes.empty()) << unreadable << (isSeekable ? " seekable: " : ": ") << bytes.size() << " bytes";
    }
  }
  for (const bool isSeekable : {true, false}) {
    CCallersStream input{.bytes = Letter().Build()};
    const auto [converted, bytes, logged] = convert(input, isSeekable, SIZE_MAX);
    EXPECT_TRUE(converted);
    EXPECT_TRUE(Support::PassesQpdfCheck(bytes));
  }
}

// A caller's stream that only writes cannot give the output back to the post-analysis, which would find nothing there
// that conforms.
TEST_F(Conversion, AStreamThatCannotReadGetsTheOutputAnalysed) {
  QuarnelSetPostAnalyze(m_converter, 1);
  const std::string pdf = Letter().Build();
  CCallersStream input{.bytes = pdf}, output;
  const auto in = input.Describe();
  auto out = output.Describe();
  out.pfRead = nullptr;
  ASSERT_TRUE(QuarnelConvertStreamA(m_converter, &in, nullptr, &out, nullptr)) << QuarnelGetErrorMessageA(m_converter);
  EXPECT_TRUE(Support::PassesQpdfCheck(output.bytes));
  EXPECT_EQ(Support::MaskVolatileObjects(output.bytes), Support::MaskVolatileObjects(Convert(pdf).output));
}

TEST_F(Conversion, FailsWhenADownloadBreaksOff) {
  const std::string pdf = Letter().Build();
  const auto convert = [&](const std::string& response) {
    const Support::CScriptedServer server([&](const auto&) { return response; });
    QuarnelConvertA(m_converter, server.GetUrl().c_str(), nullptr, m_folder.Path("out.pdf").c_str(),
                    m_folder.Path("log").c_str());
    return QuarnelGetErrorCode(m_converter);
  };
  EXPECT_EQ(convert(Support::CScriptedServer::Ok(pdf)), 0u);

  // What arrives is a whole file, but a later revision of it does not.
  const std::string longer = Support::CScriptedServer::Ok(pdf + std::string(100, 'x'));
  EXPECT_EQ(convert(longer.substr(0, longer.size() - 100)), PDF_E_FILEOPEN);

  // Without a length, only the end of the deflated data tells a whole body from one that broke off.
  std::string deflated(compressBound(pdf.size()), '\0');
  uLongf size = deflated.size();
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(pdf.data()),
                     pdf.size()),
            Z_OK);
  deflated.resize(size);
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: deflate\r\n\r\n";
  EXPECT_EQ(convert(head + deflated), 0u);
  EXPECT_EQ(convert(head + deflated.substr(0, deflated.size() - 8)), PDF_E_FILEOPEN);
}

// An http input that does not open tells why: what the server answered, or that it could not be reached.
TEST_F(Conversion, SaysWhyAnHttpInputDidNotOpen) {
  const Support::CScriptedServer server([](const auto&) {
    return std::string("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 9\r\n\r\nnot found");
  });
  const std::string gone = server.GetUrl("/gone.pdf");
  // A response that breaks off leaves no reason that is the connection's for certain.
  const std::string whole = Support::CScriptedServer::Ok(Letter().Build());
  const Support::CScriptedServer breaking([&](const auto&) { return whole.substr(0, whole.size() / 2); });
  const struct {
    std::string url;
    std::string message;
  } cases[] = {
      {gone, "The file couldn't be opened: Server returned HTTP status code 404 for URL " + gone + "."},
      {"http://127.0.0.1:1/letter.pdf",
       "The file couldn't be opened: Failed to establish TCP connection to 127.0.0.1:1."},
      {breaking.GetUrl(), "The file couldn't be opened."},
  };
  const std::string output = m_folder.Path("out.pdf");
  for (const auto& [url, message] : cases) {
    EXPECT_FALSE(QuarnelConvertA(m_converter, url.c_str(), nullptr, output.c_str(), nullptr)) << url;
    EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILEOPEN) << url;
    EXPECT_EQ(QuarnelGetErrorMessageA(m_converter), message);
    EXPECT_FALSE(std::filesystem::exists(output)) << url;
  }
}

TEST_F(Conversion, SaysWhyItFailsAndRecovers) {
  const CResult garbage = Convert("no PDF at all");
  EXPECT_FALSE(garbage.succeeded);
  EXPECT_EQ(garbage.code, PDF_E_HEADER);
  EXPECT_STREQ(QuarnelGetErrorMessageA(m_converter), "The file header was not found.");

  EXPECT_EQ(Convert(Support::OutputOf("qpdf --encrypt user owner 256 -- " + m_folder.Write("in.pdf", Letter().Build()) +
                                      " -"))
                .code,
            PDF_E_PASSWORD);

  QuarnelSetAnalyzeOnly(m_converter, 1);
  EXPECT_EQ(Convert(Letter().Build()).code, PDF_E_CONFORMANCE);

  QuarnelSetAnalyzeOnly(m_converter, 0);
  EXPECT_EQ(Convert(Letter().Build()).code, 0u);
}

TEST_F(Conversion, WhatOnlyTheConversionCouldBetterLeavesTheVerdict) {
  QuarnelSetCompliance(m_converter, ePDFA1b);
  const CResult first = Convert(Letter().Build());
  ASSERT_TRUE(first.succeeded) << first.log;
  const std::string input = WithIncompleteSchema(first.output);

  QuarnelSetAnalyzeOnly(m_converter, 1);
  QuarnelSetReportDetails(m_converter, 1);
  const CResult analysis = Convert(input);
  EXPECT_TRUE(analysis.succeeded) << analysis.log;
  EXPECT_THAT(analysis.log, HasSubstr("Missing required field 'property'"));
  EXPECT_EQ(analysis.output, "");

  // The conversion itself still mends the schema rather than copy it.
  QuarnelSetAnalyzeOnly(m_converter, 0);
  const CResult conversion = Convert(input);
  ASSERT_TRUE(conversion.succeeded) << conversion.log;
  EXPECT_NE(conversion.output, input);
  EXPECT_THAT(conversion.log, testing::Not(HasSubstr("copied only")));
}

TEST_F(Conversion, TheMaskDecidesWhichLossesFail) {
  Support::CPdfBuilder pdf = Letter();
  pdf.AddToCatalog("/OpenAction<</S/JavaScript/JS(app.alert(1))>>");
  EXPECT_TRUE(Convert(pdf.Build()).succeeded);
  EXPECT_EQ(QuarnelGetConversionErrors(m_converter), ePDFConversionErrorActionRemoved);

  QuarnelSetConversionErrorMask(m_converter, ePDFConversionErrorActionRemoved);
  const CResult result = Convert(pdf.Build());
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.code, PDF_E_CONVERSION);
  EXPECT_TRUE(Support::PassesQpdfCheck(result.output));
}

// A name on Linux is bytes: a narrow name that is not UTF-8 names the file of those bytes, never its UTF-8 reading.
TEST_F(Conversion, TakesNarrowFileNamesThatAreNotUtf8AsTheirBytes) {
  Support::CPdfBuilder coloured("1.4");
  coloured.AddPage("1 0 0 rg 0 0 9 9 re f", "");
  const std::string input = m_folder.Write("caf\xE9.pdf", coloured.Build());
  const std::string attached = m_folder.Write(
      "donn\xE9"
      "es.csv",
      "1;2");
  const std::string profile = m_folder.Path("rgb\xE9.icc");
  std::filesystem::copy_file("/usr/share/color/icc/colord/sRGB.icc", profile);
  QuarnelSetCompliance(m_converter, ePDFA3b);
  ASSERT_TRUE(QuarnelAddEmbeddedFileA(m_converter, attached.c_str(), "data.csv"));
  ASSERT_TRUE(QuarnelSetColorSpaceProfileA(m_converter, profile.c_str()));
  EXPECT_EQ(std::string(QuarnelGetColorSpaceProfileA(m_converter)), profile);
  EXPECT_EQ(std::u16string_view(QuarnelGetColorSpaceProfileW(m_converter)).substr(m_folder.Path().size()),
            u"/rgb\u00E9.icc");
  ASSERT_TRUE(QuarnelConvertA(m_converter, input.c_str(), nullptr, m_folder.Path("sortie\xE9.pdf").c_str(),
                              m_folder.Path("journal\xE9").c_str()))
      << QuarnelGetErrorMessageA(m_converter);
  EXPECT_THAT(m_folder.Read("journal\xE9"), HasSubstr("caf\u00E9.pdf converted successfully."));
  EXPECT_THAT(m_folder.Read("journal\xE9"), HasSubstr("Use RGB color profile from 'rgb\u00E9.icc'."));
  const std::string output = m_folder.Path("sortie\xE9.pdf");
  EXPECT_EQ(Support::OutputOf("qpdf --show-attachment=data.csv '" + output + "'"), "1;2");
  for (const std::string_view utf8 : {"caf\u00E9.pdf", "sortie\u00E9.pdf", "journal\u00E9"})
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path(utf8))) << utf8;

  // The same name refuses to be both input and output, and the name that reads alike in UTF-8 is another file.
  const std::string letter = m_folder.Read("caf\xE9.pdf");
  EXPECT_FALSE(QuarnelConvertA(m_converter, input.c_str(), nullptr, input.c_str(), nullptr));
  EXPECT_EQ(QuarnelGetErrorCode(m_converter), PDF_E_FILECREATE);
  EXPECT_THAT(QuarnelGetErrorMessageA(m_converter),
              HasSubstr("The output file is the input file: " + m_folder.Path("caf\u00E9.pdf")));
  EXPECT_EQ(m_folder.Read("caf\xE9.pdf"), letter);
  ASSERT_TRUE(QuarnelConvertA(m_converter, input.c_str(), nullptr, m_folder.Path("caf\u00E9.pdf").c_str(), nullptr));
  EXPECT_EQ(m_folder.Read("caf\xE9.pdf"), letter);

  TQuarnelSignature* const signature = QuarnelSignatureCreateObject();
  QuarnelSignatureSetImageFileNameA(signature, "sceau\xE9.png");
  EXPECT_EQ(std::string(QuarnelSignatureGetImageFileNameA(signature)), "sceau\xE9.png");
  EXPECT_EQ(std::u16string(QuarnelSignatureGetImageFileNameW(signature)), u"sceau\u00E9.png");
  QuarnelSignatureDestroyObject(signature);

  // Wide text reaches no such name: an unpaired surrogate is U+FFFD, as it always was.
  const std::u16string folder(m_folder.Path().begin(), m_folder.Path().end());
  ASSERT_TRUE(QuarnelConvertW(m_converter, (folder + u"/caf\u00E9.pdf").c_str(), nullptr,
                              (folder + u"/lone\xDCE9.pdf").c_str(), nullptr));
  EXPECT_TRUE(std::filesystem::exists(m_folder.Path("lone\uFFFD.pdf")));
  EXPECT_FALSE(std::filesystem::exists(m_folder.Path("lone\xE9.pdf")));
}

TEST_F(Conversion, AnAttachmentGoesIntoTheNextOutputOnly) {
  QuarnelSetCompliance(m_converter, ePDFA3b);
  ASSERT_TRUE(
      QuarnelAddAssociatedFileMemA(m_converter, "a;b", 3, "table.csv", 0, "Data", "text/csv", "The figures", nullptr));
  const CResult first = Convert(Letter().Build());
  ASSERT_TRUE(first.succeeded) << first.log;
  EXPECT_EQ(Support::OutputOf("qpdf --show-attachment=table.csv " + m_folder.Write("out.pdf", first.output)), "a;b");
  EXPECT_THAT(Support::DumpObjects(Convert(Letter().Build()).output), testing::Not(HasSubstr("table.csv")));
}

// An invoice as small as the detection of its kind allows.
std::string InvoiceXml(std::string_view guideline) {
  const bool isZugferd1 = guideline.starts_with("urn:ferd:");
  const std::string root = isZugferd1 ? "CrossIndustryDocument" : "CrossIndustryInvoice";
  const std::string rootNamespace = isZugferd1 ? "urn:ferd:CrossIndustryDocument:invoice:1p0"
                                               : "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
  const std::string context = isZugferd1 ? "SpecifiedExchangedDocumentContext" : "ExchangedDocumentContext";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsm:" + root + " xmlns:rsm=\"" + rootNamespace +
         "\" xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\"><rsm:" +
         context + "><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>" + std::string(guideline) +
         "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:" + context + "></rsm:" + root + ">\n";
}

TEST_F(Conversion, EmbedsAnInvoiceOfEachStandardWithItsMetadata) {
  struct CInvoice {
    uint32_t kind;
    std::string_view guideline;
    std::string fileName;
    std::string conformanceLevel;
  };
  const CInvoice invoices[] = {
      {ePDFInvoiceZugferd1p0Comfort, "urn:ferd:CrossIndustryDocument:invoice:1p0:comfort", "ZUGFeRD-invoice.xml",
       "COMFORT"},
      {ePDFInvoiceZugferd2p0BasicWL, "urn:zugferd.de:2p0:basicwl", "zugferd-invoice.xml", "BASIC WL"},
      {ePDFInvoiceFacturX1p0Minimum, "urn:factur-x.eu:1p0:minimum", "factur-x.xml", "MINIMUM"},
      {ePDFInvoiceZugferd2p1Extended, "urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended", "factur-x.xml",
       "EXTENDED"},
      {ePDFInvoiceZugferd2p1XRechnung, "urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_2.3",
       "xrechnung.xml", "XRECHNUNG"},
  };
  QuarnelSetCompliance(m_converter, ePDFA3b);
  for (const CInvoice& invoice : invoices) {
    const std::string xml = InvoiceXml(invoice.guideline);
    ASSERT_TRUE(QuarnelAddInvoiceXmlMemA(m_converter, invoice.kind, xml.data(), xml.size(), nullptr));
    const CResult result = Convert(Letter().Build());
    ASSERT_TRUE(result.succeeded) << result.log;
    const std::string output = m_folder.Write("invoice.pdf", result.output);
    EXPECT_EQ(Support::OutputOf("qpdf --show-attachment=" + invoice.fileName + " " + output), xml) << invoice.kind;
    EXPECT_THAT(Support::DumpObjects(result.output), HasSubstr("ConformanceLevel>" + invoice.conformanceLevel + "<"))
        << invoice.kind;
  }

  // From a file too, and only for the next conversion.
  const std::string xml = InvoiceXml("urn:zugferd.de:2p0:minimum");
  ASSERT_TRUE(QuarnelAddZUGFeRDXmlA(m_converter, m_folder.Write("invoice.xml", xml).c_str()));
  EXPECT_EQ(Support::OutputOf("qpdf --show-attachment=zugferd-invoice.xml " +
                              m_folder.Write("invoice.pdf", Convert(Letter().Build()).output)),
            xml);
  EXPECT_THAT(Support::DumpObjects(Convert(Letter().Build()).output), testing::Not(HasSubstr("invoice.xml")));

  // From a pipe, which gives its bytes once: they are embedded, not what the pipe gives afterwards.
  const Support::CFilledPipe pipe(xml);
  ASSERT_TRUE(QuarnelAddZUGFeRDXmlA(m_converter, pipe.Path().c_str()));
  const CResult fromPipe = Convert(Letter().Build());
  ASSERT_TRUE(fromPipe.succeeded) << fromPipe.log;
  EXPECT_EQ(
      Support::OutputOf("qpdf --show-attachment=zugferd-invoice.xml " + m_folder.Write("invoice.pdf", fromPipe.output)),
      xml);
}

// The profile of the output intent, as pikepdf reads it.
std::string ProfileOfTheIntent(const Support::CTempDir& folder, std::string_view pdf) {
  return Support::OutputOf(
      "/usr/bin/python3 -c 'import pikepdf, sys; "
      "sys.stdout.buffer.write(pikepdf.open(sys.argv[1]).Root.OutputIntents[0].DestOutputProfile.read_bytes())' " +
      folder.Write("intent.pdf", pdf));
}

// A profile and a ToUnicode file from pipes give their bytes once, when they are set; every conversion of the handle
// uses them, not the nothing that the pipes give afterwards.
TEST_F(Conversion, UsesWhatPipesGaveInEveryConversion) {
  const std::string profile = Support::ReadFile("/usr/share/color/icc/colord/AdobeRGB1998.icc");
  const Support::CFilledPipe profilePipe(profile), mappingPipe("[Helvetica]\n68=0x45\n");
  ASSERT_TRUE(QuarnelSetOutputIntentProfileA(m_converter, profilePipe.Path().c_str()));
  QuarnelSetToUnicodeFileA(m_converter, mappingPipe.Path().c_str());
  for (int conversion = 0; conversion < 2; ++conversion) {
    const CResult result = Convert(Letter().Build());
    ASSERT_TRUE(result.succeeded) << result.log;
    EXPECT_EQ(ProfileOfTheIntent(m_folder, result.output), profile) << conversion;
    EXPECT_THAT(Support::ExtractText(result.output), HasSubstr("Eear reader")) << conversion;
  }
}

// A profile in a file is the path that was set: each conversion reads the file as it is then.
TEST_F(Conversion, ReadsAProfileFromItsFileInEachConversion) {
  const std::string path = m_folder.Write("rgb.icc", Support::ReadFile("/usr/share/color/icc/colord/sRGB.icc"));
  ASSERT_TRUE(QuarnelSetOutputIntentProfileA(m_converter, path.c_str()));
  const std::string later = Support::ReadFile("/usr/share/color/icc/colord/AdobeRGB1998.icc");
  m_folder.Write("rgb.icc", later);
  const CResult result = Convert(Letter().Build());
  ASSERT_TRUE(result.succeeded) << result.log;
  EXPECT_EQ(ProfileOfTheIntent(m_folder, result.output), later);
}

TEST_F(Conversion, Linearizes) {
  QuarnelSetLinearize(m_converter, 1);
  QuarnelSetPostAnalyze(m_converter, 1);
  const std::string input = m_folder.Write("in.pdf", Letter().Build());
  for (const uint32_t compliance : {ePDFA1b, ePDFA2b}) {
    QuarnelSetCompliance(m_converter, compliance);
    const CResult inMemory = Convert(Letter().Build());
    ASSERT_TRUE(inMemory.succeeded) << inMemory.log;
    ASSERT_TRUE(QuarnelConvertA(m_converter, input.c_str(), nullptr, m_folder.Path("file.pdf").c_str(),
                                m_folder.Path("file.log").c_str()));
    for (const std::string& output : {inMemory.output, m_folder.Read("file.pdf")}) {
      EXPECT_THAT(Support::OutputOf("qpdf --check-linearization " + m_folder.Write("out.pdf", output)),
                  HasSubstr("no linearization errors"));
      EXPECT_THAT(output, HasSubstr("/L " + std::to_string(output.size()) + "\r\n"));
    }
  }
}

TEST_F(Conversion, ConvertersRunSideBySide) {
  const std::string input = m_folder.Write("in.pdf", Letter().Build());
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, output = m_folder.Path(std::to_string(i))] {
      TQuarnelConverter* converter = QuarnelCreateObject();
      EXPECT_TRUE(QuarnelConvertA(converter, input.c_str(), nullptr, output.c_str(), (output + ".log").c_str()));
      QuarnelDestroyObject(converter);
    });
  }
}

TEST_F(Conversion, ANullHandleDoesNoHarm) {
  QuarnelSetCompliance(nullptr, ePDFA1b);
  EXPECT_FALSE(QuarnelConvertA(nullptr, "in.pdf", nullptr, "out.pdf", nullptr));
  QuarnelDestroyObject(nullptr);

  // Nor does it touch the caller's streams, which stay the caller's to release.
  CCallersStream input{Letter().Build()}, output, log;
  const auto in = input.Describe(), out = output.Describe(), messages = log.Describe();
  for (auto* handle : {static_cast<TQuarnelConverter*>(nullptr), reinterpret_cast<TQuarnelConverter*>(4095)}) {
    EXPECT_FALSE(QuarnelConvertStreamA(handle, &in, nullptr, &out, &messages));
    EXPECT_FALSE(QuarnelSetMetadataStream(handle, &in));
  }
  EXPECT_THAT((std::vector{input.releases, output.releases, log.releases}), testing::Each(0));
}

}  // namespace
}  // namespace API
