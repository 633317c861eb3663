// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/code_range_map.h"

#include <gmock/gmock.h>

#include <random>
#include <vector>

#include "fonts/formats/encodings/interval_map.h"

namespace PDF {
namespace {

using testing::ElementsAre;

// Checks a map from ranges of 16-bit codes to consecutive values, and the reverse search over such
// ranges. A range holds its first key, its last key and the value of the first, so key k reads as
// value + (k - first). Random edits are compared key by key with a plain table, while the other
// map tests compare the whole range list and so pin down joining and splitting too.
constexpr auto kResolve = CCodeRangeMap::TOverlaps::eResolve;

TEST(CodeRangeMap, ResolvesOverlapsLikeAPlainTable) {
  constexpr int kKeyCount = 64;
  // The keys are 0xFFC0 to 0xFFFF, so ranges also end at the highest 16-bit code.
  constexpr int kBase = 0x10000 - kKeyCount;
  std::minstd_rand random;
  for (int round = 0; round < 200; ++round) {
    CCodeRangeMap ranges;
    CIntervalMap<uint32_t> offsets;
    std::vector<uint32_t> table(kKeyCount, kNoCode);
    for (int step = 0; step < 12; ++step) {
      const int first = random() % kKeyCount;
      const int last = std::min<int>(first + random() % 20, kKeyCount - 1);
      const uint32_t offset = random() % 3;
      bool agrees = true;
      for (int key = first; key <= last; ++key) {
        // Compared before the write: an unset key agrees with anything, a set one only with the
        // same value.
        agrees = agrees && (table[key] == kNoCode || table[key] == key + offset);
        table[key] = key + offset;
      }
      ASSERT_EQ(ranges.AddRange(kBase + first, kBase + last, first + offset, kResolve), agrees);
      offsets.Assign(kBase + first, kBase + last, offset);
    }
    for (int key = 0; key < kKeyCount; ++key) {
      ASSERT_EQ(ranges.Lookup(kBase + key), table[key]);
      const uint32_t* offset = offsets.Find(kBase + key);
      ASSERT_EQ(offset ? key + *offset : kNoCode, table[key]);
    }
  }
}

TEST(CodeRangeMap, JoinsRangesThatAgree) {
  CCodeRangeMap map;
  map.AddRange(0, 100, 7, kResolve);
  // Key 10 already reads as 0 + 7 + 10 = 17, and 101 with 108 continues the run. The range 130 to
  // 120 runs backwards and adds nothing.
  map.AddRange(10, 20, 17, kResolve);
  map.AddRange(101, 110, 108);
  map.AddRange(130, 120, 1);
  EXPECT_THAT(map.GetRanges(), ElementsAre(CCodeRange{0, 110, 7}));
}

TEST(CodeRangeMap, ReplaceKeepsBothEndsOfAnUnsortedRange) {
  CCodeRangeMap map({{0xF0, 0xF1, 1}, {0x30, 0x7A, 10}});
  // The part after the replaced keys starts at its own value: 10 + (0x5B - 0x30) = 53.
  map.Replace(0x41, 0x5A, 100);
  map.Sort();
  EXPECT_THAT(map.GetRanges(), ElementsAre(CCodeRange{0x30, 0x40, 10}, CCodeRange{0x41, 0x5A, 100},
                                           CCodeRange{0x5B, 0x7A, 53}, CCodeRange{0xF0, 0xF1, 1}));
}

TEST(CodeRangeMap, NormalizeLetsTheEarlierRangeWinAndKeepsTheTail) {
  // Once sorted, 10 to 20 comes first, so 15 to 30 keeps only 21 to 30, from 206; 31 with 216
  // continues that, and 16 to 18 is wholly covered.
  CCodeRangeMap map({{15, 30, 200}, {10, 20, 100}, {16, 18, 7}, {31, 32, 216}});
  map.SortByFirst();
  map.Normalize();
  EXPECT_THAT(map.GetRanges(), ElementsAre(CCodeRange{10, 20, 100}, CCodeRange{21, 32, 206}));
  EXPECT_FALSE(map.IsSymbolRange());
  EXPECT_TRUE(CCodeRangeMap({{0xF020, 0xF07E, 3}}).IsSymbolRange());
}

TEST(ReverseRangeIndex, GivesTheFirstMatchBeforeAndAfterItBuildsItsTable) {
  const CCodeRange ranges[] = {{10, 19, 100}, {20, 39, 95}, {40, 50, 0xFFFF}};
  const CReverseRangeIndex index;
  for (int i = 0; i < 10000; ++i) {
    // Keys 15 and 30 both give 105, and the earlier range wins. The last range starts at 0xFFFF,
    // and its next key must not wrap round to 0.
    ASSERT_EQ(index.FindKey(ranges, 105), 15u);
    ASSERT_EQ(index.FindKey(ranges, 110), 35u);
    ASSERT_EQ(index.FindKey(ranges, 0xFFFF), 40u);
    ASSERT_EQ(index.FindKey(ranges, 0), kNoCode);
  }
}

}  // namespace
}  // namespace PDF
