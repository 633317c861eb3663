// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/jpeg_segments.h"

#include <gtest/gtest.h>

#include <string>

#include "streams/memory_stream.h"
#include "support/command.h"

namespace ZEB {
namespace {

using namespace std::string_literals;
using enum TJpegSegment;

// Noise, whose entropy-coded data stuff bytes after 0xFF.
std::string Picture() {
  std::string picture = "P5 16 24 255\n";
  // Successive samples step by 138 modulo 251 (0, 138, 25, 163), so neighbours differ sharply
  // while no value exceeds 250, within the declared maximum of 255.
  for (int i = 0; i < 16 * 24; ++i) picture += static_cast<char>(i * 7919 % 251);
  return picture;
}

const std::string kPicture = Picture();

CJpegScan Scan(const std::string& data, int64_t offset = 0, int64_t length = kCopyAll) {
  return ScanSegments(MakeObject<CMemoryStream>(data), offset, length);
}

TEST(JpegSegments, SayWhatAStreamHasAndWhereItEnds) {
  const std::string jpeg = Support::OutputOf("cjpeg", kPicture);
  // An interval of one row of blocks: the 24 lines make three such rows, so restart markers stand
  // inside the scan and the walk has to pass them to reach the end.
  const std::string restarts = Support::OutputOf("cjpeg -restart 1", kPicture);
  const std::string arithmetic = Support::OutputOf("cjpeg -arithmetic", kPicture);
  const TJpegSegments whole = {StartOfImage, EndOfImage, HuffmanFrame, QuantizationTable, HuffmanTable, StartOfScan};
  // The search starts at the last byte before the two of EndOfImage, so it finds the last 0xFF of
  // the scan's data and not that of the end marker. The assertion below makes sure that it lies
  // behind the StartOfScan marker.
  const size_t lastPrefix = jpeg.rfind('\xFF', jpeg.size() - 3);
  ASSERT_GT(lastPrefix, jpeg.find("\xFF\xDA"));
  const struct {
    std::string data;
    TJpegSegments segments;
    // Counted up to and including EndOfImage, so trailing bytes add nothing; where the data are
    // cut, up to their end; 0 where they do not begin with StartOfImage.
    int64_t walked;
  } cases[] = {
      {jpeg, whole, std::ssize(jpeg)},
      {jpeg + "trailing", whole, std::ssize(jpeg)},
      {restarts, whole | TJpegSegments(RestartInterval), std::ssize(restarts)},
      {arithmetic, {StartOfImage, EndOfImage, QuantizationTable, StartOfScan, ArithmeticFrame}, std::ssize(arithmetic)},
      // Cut in the entropy-coded data, and after a prefix.
      {jpeg.substr(0, jpeg.size() - 2), whole.Without(EndOfImage), std::ssize(jpeg) - 2},
      {jpeg.substr(0, lastPrefix + 1), whole.Without(EndOfImage) | Damaged, std::ssize(jpeg.substr(0, lastPrefix + 1))},
      {"\xFF\xD8\xFF\xC4\0\x02\xFF\xD9"s, {StartOfImage, Damaged, EndOfImage}, 8},
      // A length that the data cut short reads as if they went on with 0xFF.
      {"\xFF\xD8\xFF\xDB\0"s, {StartOfImage, QuantizationTable}, 5},
      {"\xFF\xD9\xFF\xD8"s, {}, 0},
      {"\xFF"s, {}, 0},
  };
  for (const auto& [data, segments, walked] : cases) {
    SCOPED_TRACE(data.size());
    const CJpegScan scan = Scan(data);
    EXPECT_EQ(scan.segments, segments);
    EXPECT_EQ(scan.bytesWalked, walked);
  }
}

TEST(JpegSegments, KeepToTheirRange) {
  const std::string jpeg = Support::OutputOf("cjpeg", kPicture);
  // The second image start and the arithmetic frame marker lie behind the range.
  const std::string embedded = "12345" + jpeg + "\xFF\xD8\xFF\xC9";
  const CJpegScan scan = Scan(embedded, 5, std::ssize(jpeg));
  EXPECT_TRUE(scan.segments.Has(EndOfImage));
  EXPECT_EQ(scan.bytesWalked, std::ssize(jpeg));
  // The end marker is still in the stream, just outside the range, so a scan that read past its
  // length would report it.
  EXPECT_FALSE(Scan(embedded, 5, std::ssize(jpeg) - 2).segments.Has(EndOfImage));
  // One byte cannot hold a two-byte marker.
  EXPECT_TRUE(Scan(embedded, 5, 1).segments.IsEmpty());
  EXPECT_TRUE(Scan(embedded, 1000).segments.IsEmpty());
}

}  // namespace
}  // namespace ZEB
