// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>

#include "base/byte_reader.h"
#include "streams/buffered_output_stream.h"
#include "streams/filters/ccitt_fax.h"
#include "streams/filters/lzw.h"
#include "streams/filters/prediction.h"
#include "streams/test_streams.h"
#include "support/command.h"
#include "support/error_collector.h"

namespace ZEB {
namespace {

using namespace Support;

enum Tag : uint16_t {
  kWidth = 256,
  kHeight = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffset = 273,
  kStripSize = 279,
  kT4Options = 292,
};
using Tags = std::map<uint16_t, uint32_t>;

// A big-endian TIFF file of one strip.
std::string MakeTiff(Tags tags, std::string_view strip) {
  constexpr uint32_t kHeaderSize = 8;
  constexpr uint16_t kLong = 4;
  tags.insert({{kPhotometric, 0}, {kStripOffset, kHeaderSize}, {kStripSize, strip.size()}});
  const auto file = StreamOf();
  CBufferedOutputStream output(file, TByteOrder::BigEndian);
  output.WriteString({"MM\0*", 4});
  output.WriteUInt32(kHeaderSize + strip.size());
  output.WriteString(strip);
  output.WriteUInt16(tags.size());
  for (const auto& [tag, value] : tags) {
    output.WriteUInt16(tag);
    output.WriteUInt16(kLong);
    output.WriteUInt32(1);
    output.WriteUInt32(value);
  }
  output.WriteUInt32(0);
  output.FlushBuffer();
  return ContentOf(file);
}

std::string StripOf(const std::string& tiff) {
  CByteReader reader(Bytes(tiff));
  reader.Skip(4);
  reader.Seek(reader.ReadUInt32());
  Tags tags;
  for (int count = reader.ReadUInt16(); count > 0; --count) {
    const uint16_t tag = reader.ReadUInt16();
    reader.Skip(6);
    tags[tag] = reader.ReadUInt32();
  }
  return tiff.substr(tags.at(kStripOffset), tags.at(kStripSize));
}

std::string Tiffcp(const std::string& options, const Tags& tags, std::string_view strip) {
  const CTempDir dir;
  OutputOf("tiffcp -B -r 100000 " + options + " " + dir.Write("in.tif", MakeTiff(tags, strip)) + " " +
           dir.Path("out.tif"));
  return StripOf(dir.Read("out.tif"));
}

constexpr int kColumns = 5301;
constexpr int kRows = 2800;

// Runs of every length in both colours, with edges that move by a little and by a lot.
std::string MakeBilevelImage() {
  constexpr size_t kRowSize = (kColumns + 7) / 8;
  std::string image(kRows * kRowSize, '\0');
  std::mt19937 random;
  for (int y = 0; y < kRows; ++y) {
    const auto paint = [&](int begin, int length) {
      for (int x = begin; x < std::min(begin + length, kColumns); ++x) image[y * kRowSize + x / 8] |= 0x80 >> x % 8;
    };
    paint(y, y == 0 ? kColumns : y);
    for (int x = 2 * y + 10; x < kColumns && y % 50 < 10; x += 40) paint(x + random() % 8, random() % 12);
  }
  return image;
}

TEST(TiffJudge, FaxCodingAgreesBothWays) {
  const std::string image = MakeBilevelImage();
  const struct {
    std::string options;
    Tags tags;
    CCCITTFaxParameters parameters;
  } cases[] = {
      {"-c g4", {{kCompression, 4}}, {.k = -1}},
      {"-c g4 -f lsb2msb", {{kCompression, 4}, {kFillOrder, 2}}, {.k = -1, .reversedBitOrder = true}},
      {"-c g3:1d", {{kCompression, 3}}, {.endOfLine = true}},
      {"-c g3:2d", {{kCompression, 3}, {kT4Options, 1}}, {.k = 4, .endOfLine = true, .endOfBlock = false}},
      {"-c g3:2d:fill", {{kCompression, 3}, {kT4Options, 5}}, {.k = 2, .byteAlignedRows = true, .endOfLine = true}},
      {"", {{kCompression, 2}}, {.byteAlignedRows = true, .endOfBlock = false}},
  };
  for (auto [options, tags, parameters] : cases) {
    SCOPED_TRACE(options);
    const Tags geometry{{kWidth, kColumns}, {kHeight, kRows}, {kBitsPerSample, 1}};
    tags.insert(geometry.begin(), geometry.end());
    parameters.columns = kColumns;
    parameters.blackIs1 = true;
    const std::string ours = Encode<CCCITTFaxEncodeFilter>(image, parameters);
    EXPECT_TRUE(Tiffcp("-c none -f msb2lsb", tags, ours) == image);

    CErrorCollector errors;
    const std::string theirs = options.empty() ? Tiffcp("", tags, ours) : Tiffcp(options, geometry, image);
    EXPECT_TRUE(Drain(MakeObject<CCCITTFaxDecodeFilter>(StreamOf(theirs), parameters, &errors)) == image);
    EXPECT_TRUE(errors.Codes().empty());
    EXPECT_TRUE(parameters.k >= 0 || ours == theirs);
  }
}

TEST(TiffJudge, LzwAndPredictorAgree) {
  for (const int depth : {8, 16}) {
    const std::string image = MixedData(300 * 400 * depth / 8);
    Tags tags{{kWidth, 300}, {kHeight, 400}, {kBitsPerSample, depth}};
    const auto differences = MakeObject<CLZWDecodeFilter>(StreamOf(Tiffcp("-c lzw:2", tags, image)));
    const CPredictionParameters parameters{.predictor = 2, .columns = 300, .bitsPerComponent = depth};
    EXPECT_TRUE(Drain(MakeObject<CPredictionDecodeFilter>(differences, parameters)) == image);

    tags[kCompression] = 5;
    EXPECT_TRUE(Tiffcp("-c none", tags, Encode<CLZWEncodeFilter>(image)) == image);
  }
}

}  // namespace
}  // namespace ZEB
