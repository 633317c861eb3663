// SPDX-License-Identifier: Apache-2.0
#include "streams/net/tcp_stream.h"

#include <gmock/gmock.h>

#include "base/format.h"
#include "base/tls_error.h"
#include "streams/memory_stream.h"

namespace ZEB {
namespace {

// The lines until the first that cannot be read, which shows as "!" and its error code.
std::vector<std::string> ReadLines(const std::string& data, size_t maxLength = CTCPInputStream::kMaxLineLength) {
  CTCPInputStream input(MakeObject<CMemoryStream>(data));
  std::vector<std::string> lines;
  while (const std::optional<std::string> line = input.ReadLine(maxLength)) lines.push_back(*line);
  lines.push_back(FormatA("!%08X", CTLSError::Get().GetCode()));
  return lines;
}

TEST(TcpInputStream, EndsALineAtCarriageReturnAndLineFeedOnly) {
  const std::string endOfData = FormatA("!%08X", ZEB_E_STREAM_LENGTH);
  const std::string longLine(5000, 'x');
  const struct {
    std::string data;
    size_t maxLength;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb\r\n\r\nc\rd\r\n", 4095, {"a\nb", "", "c\rd", endOfData}},
      {longLine + "\r\n", 4095, {longLine.substr(0, 4095), longLine.substr(4095), endOfData}},
      // A CR that fills the line keeps the byte after it for the next.
      {"abc\rX\r\n", 4, {"abc\r", "X", endOfData}},
      {"abc\r\n", 4, {"abc", endOfData}},
      {"abcdef\r\n", 3, {"abc", "def", "", endOfData}},
      {"ab\r", 4095, {"ab", endOfData}},
      {"ab", 4095, {endOfData}},
  };
  for (const auto& [data, maxLength, lines] : cases) EXPECT_EQ(ReadLines(data, maxLength), lines) << data.substr(0, 20);
  EXPECT_EQ(CTCPInputStream(MakeObject<CMemoryStream>("ab\r\n")).ReadLine(0), "");
}

}  // namespace
}  // namespace ZEB
