// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/exif.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/byte_writer.h"
#include "base/bytes.h"

namespace ZEB {
namespace {

using namespace std::string_literals;

// One directory entry, 12 bytes when written. The last field holds the value itself if it fits in
// four bytes, otherwise its offset.
struct CEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;
};

// An Exif block of one little-endian directory, with the RATIONALs 300/1 and 0/0 behind it.
std::string Exif(const std::vector<CEntry>& entries, uint32_t directory = 8) {
  CByteWriter tiff(TByteOrder::LittleEndian);
  tiff.WriteText("II");
  tiff.WriteUInt16(42);
  // The entries follow at 8 whatever is written here, so another value makes the header point away
  // from them.
  tiff.WriteUInt32(directory);
  tiff.WriteUInt16(static_cast<uint16_t>(entries.size()));
  for (const auto& [tag, type, count, value] : entries) {
    tiff.WriteUInt16(tag);
    tiff.WriteUInt16(type);
    tiff.WriteUInt32(count);
    // In little-endian order a SHORT written as 32 bits still has its value in the first two
    // bytes, where a reader looks.
    tiff.WriteUInt32(value);
  }
  tiff.WriteUInt32(0);
  for (const uint32_t term : {300, 1, 0, 0}) tiff.WriteUInt32(term);
  // The suffix s keeps the two NULs of the prefix. Offsets count from the byte order mark after
  // it.
  return "Exif\0\0"s + std::string(AsText(tiff.GetData()));
}

constexpr uint16_t kShort = 3, kRational = 5, kFloat = 11;

TEST(Exif, ReadsOrientationAndResolutionOnly) {
  const auto rationalAt = [](size_t entries, int which) {
    // Header 8, entry count 2 and next-directory offset 4 make 14. With four entries, 300/1 is at
    // 62 and 0/0 at 70.
    return static_cast<uint32_t>(14 + 12 * entries + 8 * which);
  };
  // Unit 3 is the centimetre, so 300 becomes 300 x 2.54 = 762 per inch. A directory whose entries
  // are unusable still gives a result of zeros; an empty or unreachable one gives none.
  const struct {
    std::string block;
    std::optional<SExifInfo> found;
  } cases[] = {
      {Exif({{274, kShort, 1, 6},
             {282, kRational, 1, rationalAt(4, 0)},
             {283, kRational, 1, rationalAt(4, 0)},
             {296, kShort, 1, 3}}),
       SExifInfo{6, 762, 762}},
      // Strips, tiles and maps are not looked at, however many the directory claims.
      {Exif({{273, 4, 0xFFFFFFFF, 0}, {320, kShort, 0x40000000, 8}, {274, kShort, 1, 3}}), SExifInfo{3, 0, 0}},
      // A zero denominator, a resolution of another type, an offset beyond the block.
      {Exif({{282, kRational, 1, rationalAt(3, 1)}, {283, kFloat, 1, rationalAt(3, 0)}, {274, kShort, 1, 1}}),
       SExifInfo{1, 0, 0}},
      {Exif({{282, kRational, 1, 0xFFFFFFF0}}), SExifInfo{0, 0, 0}},
      {Exif({}), std::nullopt},
      {Exif({{274, kShort, 1, 6}}, 0), std::nullopt},
      {Exif({{274, kShort, 1, 6}}, 0x7FFFFFFF), std::nullopt},
      {"Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x08\0\0"s, SExifInfo{8, 0, 0}},
      {"Exif\0\0II*\0"s, std::nullopt},
      {"Exif\0\0"s, std::nullopt},
      {"JFIF\0\0II*\0\x08\0\0\0"s, std::nullopt},
  };
  for (const auto& [block, found] : cases) {
    SCOPED_TRACE(block.size());
    const std::optional<SExifInfo> info = ReadExif(AsBytes(block));
    // This must stop the test on a mismatch, since found is dereferenced below whenever info has a
    // value.
    ASSERT_EQ(info.has_value(), found.has_value());
    if (!info) continue;
    EXPECT_EQ(info->orientation, found->orientation);
    EXPECT_NEAR(info->xResolution, found->xResolution, 1e-9);
    EXPECT_NEAR(info->yResolution, found->yResolution, 1e-9);
  }
}

TEST(Exif, SurvivesEveryDamage) {
  const std::string block = Exif({{274, kShort, 1, 6}, {282, kRational, 1, 62}, {283, kRational, 1, 62}});
  std::minstd_rand random;
  for (int i = 0; i < 20000; ++i) {
    // The length runs from 0 to the whole block, so some rounds only flip a bit.
    std::string damaged = block.substr(0, random() % (block.size() + 1));
    if (!damaged.empty()) damaged[random() % damaged.size()] ^= static_cast<char>(1 << random() % 8);
    // The result is ignored: damaged data may give anything, as long as the call returns.
    ReadExif(AsBytes(damaged));
  }
}

}  // namespace
}  // namespace ZEB
