// SPDX-License-Identifier: Apache-2.0
#include "base/trace.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "trace_capture.h"

namespace ZEB {
namespace {

using testing::EndsWith;
using testing::MatchesRegex;

// Checks the trace as a CSV file: the form of header and records, the message limit, the date in
// the file name, whole records from several threads, and what a failure leaves behind. The output
// file is state that all tests share, so each one sets it back to an empty path at its end, either
// itself or through the destructor of CTraceCapture.
TEST(Trace, WritesOneHeaderAndQuotedRecords) {
  const Support::CTraceCapture trace;
  CTracer::SetProductName("Product");
  // The quotes come out doubled and the line break is dropped, which keeps the record on one line.
  // The byte 0xE4, not valid UTF-8 here, is written as U+00E4.
  TraceInfo("Unit", "say \"%s\"\n%S", "\xE4", u"\u20AC");
  TraceError("Unit", "two");
  const std::string head = "[0-9]{4}-..-.. ..:..:..\\.[0-9]{3}(Z|[-+]..:..),[0-9]+,[0-9]+,";
  EXPECT_THAT(trace.Read(),
              MatchesRegex("Time,Process,Thread,Severity,Product,Component,Message\r\n" + head +
                           "I,Product,Unit,\"say \"\"\u00E4\"\"\u20AC\"\r\n" + head + "E,Product,Unit,\"two\"\r\n"));
}

TEST(Trace, CutsLongMessages) {
  const Support::CTraceCapture trace;
  TraceDebug("Unit", "%s", std::string(2000, 'x'));
  // The limit of 1023 characters applies to the message alone; the quotes and the line end come on
  // top.
  EXPECT_THAT(trace.Read(), EndsWith('"' + std::string(1023, 'x') + "\"\r\n"));
}

TEST(Trace, OneFileForEachDay) {
  const Support::CTempDir folder;
  // The date takes the place of %s, while %d stays as it is.
  CTracer::SetOutputFile(folder.Path("a%s%d.csv"));
  TraceDebug("Unit", "record");
  CTracer::SetOutputFile({});
  const std::filesystem::directory_iterator file(folder.Path());
  EXPECT_THAT(file->path().filename().string(), MatchesRegex("a[0-9]{4}-[0-9]{2}-[0-9]{2}%d\\.csv"));
}

TEST(Trace, RecordsOfSeveralThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kRecords = 200;
  const Support::CTraceCapture trace;
  {
    // Leaving the block joins the threads, so the file is read only after all 800 records are
    // written.
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([thread] {
        for (int record = 0; record < kRecords; ++record) TraceInfo("Unit", "thread %d, record %d", thread, record);
      });
    }
  }
  std::istringstream lines(trace.Read());
  std::string line;
  // Takes off the header, so that count covers records only.
  std::getline(lines, line);
  int count = 0;
  for (; std::getline(lines, line); ++count) {
    ASSERT_THAT(line, MatchesRegex("[^,]+,[0-9]+,[0-9]+,I,[^,]*,Unit,\"thread [0-9], record [0-9]+\"\r"));
  }
  EXPECT_EQ(count, kThreads * kRecords);
}

TEST(Trace, FailureCostsOnlyTheRecord) {
  // The first path cannot be opened, as its folder is missing; /dev/full opens, but writing to it
  // fails for lack of space.
  for (const char* path : {"/no/such/folder/trace.csv", "/dev/full"}) {
    CTracer::SetOutputFile(path);
    errno = EDOM;
    EXPECT_FALSE(CTracer::Trace(TTraceSeverity::Error, "Unit", "record"));
    EXPECT_EQ(errno, EDOM);
  }
  CTracer::SetOutputFile({});
  // Without an output file there is nothing to write, which counts as success.
  EXPECT_TRUE(CTracer::Trace(TTraceSeverity::Error, "Unit", "record"));
}

}  // namespace
}  // namespace ZEB
