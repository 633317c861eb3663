// SPDX-License-Identifier: Apache-2.0
#include "codecs/fax/mmr.h"

#include <gtest/gtest.h>

namespace FAX {
namespace {

// Checks MMR coding by a round trip over a bitmap of 12 by 3 pixels and by data made by hand,
// looking at both the pixels and the number of bytes used.
constexpr SBitmapLayout kLayout{.width = 12, .height = 3, .stride = 3};
const std::vector<uint8_t> kBitmap = {0xF0, 0x30, 0, 0x78, 0x10, 0, 0x00, 0x00, 0};

TEST(Mmr, DecodesWhatItEncodedAndFindsItsEnd) {
  std::vector<uint8_t> data = EncodeMmr(kBitmap, kLayout);
  const size_t size = data.size();
  // These bytes do not belong to the data, so the size returned must stop before them.
  data.insert(data.end(), 10, 0xFF);
  std::vector<uint8_t> bitmap(kBitmap.size());
  EXPECT_EQ(DecodeMmr(data, kLayout, bitmap), size);
  EXPECT_EQ(bitmap, kBitmap);
}

TEST(Mmr, NeedsNoEndOfBlockButAllRows) {
  // A single 1 bit codes a row equal to the one above, and the row above the first counts as
  // white. Three bits thus give three rows, and a fourth finds no code.
  const std::vector<uint8_t> threeWhiteRows = {0b1110'0000};
  std::vector<uint8_t> bitmap(12);
  EXPECT_EQ(DecodeMmr(threeWhiteRows, kLayout, bitmap), 1u);
  EXPECT_FALSE(DecodeMmr(threeWhiteRows, {.width = 12, .height = 4, .stride = 3}, bitmap));
}

}  // namespace
}  // namespace FAX
