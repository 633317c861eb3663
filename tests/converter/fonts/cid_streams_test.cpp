// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/cid_streams.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace PDF {
namespace {

using TBytes = std::vector<uint8_t>;

TEST(CIDSetStream, HasCIDZeroAndEndsWithTheLastMember) {
  const std::pair<TBytes, TBytes> cases[] = {
      {TBytes(20), {0x80}},
      {{1, 0, 1, 1, 0, 0, 0, 0, 0, 1}, {0xB0, 0x40}},
      {{1, 0, 1, 1, 0, 0, 0, 0, 0, 0}, {0xB0}},
  };
  for (const auto& [flags, bytes] : cases) EXPECT_EQ(ZEB::ReadAll(ZEB::MakeObject<CCIDSetStream>(flags)), bytes);
}

TEST(CIDToGIDStream, IsReadInWholeIndexes) {
  const uint16_t glyphs[] = {0, 0x0102, 0xFFFF};
  const auto stream = ZEB::MakeObject<CCIDToGIDStream>(glyphs);
  std::array<uint8_t, 3> buffer{};
  EXPECT_EQ(stream->OnRead(buffer), 2u);
  EXPECT_EQ(stream->OnRead(buffer), 2u);
  EXPECT_EQ(buffer, (std::array<uint8_t, 3>{1, 2, 0}));
  EXPECT_EQ(stream->Write(buffer), 0u);
  EXPECT_EQ(ZEB::ReadAll(stream), (TBytes{0, 0, 1, 2, 0, 0}));
  EXPECT_FALSE(ZEB::MakeObject<CCIDToGIDStream>(std::span<const uint16_t>())->IsValid());
}

}  // namespace
}  // namespace PDF
