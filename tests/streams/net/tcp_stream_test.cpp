// SPDX-License-Identifier: Apache-2.0
#include "streams/net/tcp_stream.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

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

// A peer that takes nothing more would hold a writer for ever: the time-out of the connection ends the write.
TEST(TcpStream, AWriteThatCannotGoOnFailsAfterTheTimeOut) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ASSERT_EQ(listen(listener, 1), 0);  // It never accepts, so nobody reads.

  const CObjectPtr<CTCPStream> connection = CTCPStream::Connect("127.0.0.1", ntohs(address.sin_port), 1);
  ASSERT_TRUE(connection);
  const std::vector<uint8_t> block(size_t{1} << 20);
  constexpr size_t kMostBytes = size_t{1} << 30;
  size_t total = 0;
  for (size_t written = 1; written != 0 && total < kMostBytes; total += written) written = connection->Write(block);
  EXPECT_LT(total, kMostBytes);
  close(listener);
}

}  // namespace
}  // namespace ZEB
