// SPDX-License-Identifier: Apache-2.0
#include "base/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>

namespace ZEB {
namespace {

// Checks that a table built at compile time from a list of texts, or from a text member of a list
// of rows, gives back each text at its index and works as a range. The tables are constexpr, so
// some checks are static_assert. The lists include empty and repeated texts, 16-bit characters and
// one very long text.
constexpr std::string_view kWordList[] = {"", "Width", "", "Height", "x"};
constexpr auto kWords = MakeStringTable<kWordList>();

struct TRow {
  int number;
  std::u16string_view text;
};
constexpr TRow kRowList[] = {{1, u"one"}, {2, u"\u00E9t\u00E9"}, {3, u""}};
constexpr auto kRowTexts = MakeStringTable<kRowList, &TRow::text>();

// More characters than a 16-bit offset reaches.
constexpr auto kLongText = [] {
  std::array<char, 70000> text{};
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}();
// The first two texts hold 5 + 70000 = 70005 characters, above the 65535 that uint16_t can count,
// so this table has to choose uint32_t as its TOffset.
constexpr std::string_view kWideList[] = {"first", std::string_view(kLongText.data(), kLongText.size()), "last"};
constexpr auto kWide = MakeStringTable<kWideList>();

TEST(StringTable, KeepsEachTextInItsPlace) {
  ASSERT_EQ(kWords.size(), std::size(kWordList));
  for (size_t i = 0; i < std::size(kWordList); ++i) EXPECT_EQ(kWords[i], kWordList[i]) << i;
  static_assert(kWords[3] == "Height" && kWords[2].empty());
  static_assert(std::is_same_v<decltype(kWords)::TOffset, uint16_t>);
  // Five string_views take 80 bytes on a usual 64-bit platform, so the table has no room for one
  // per text.
  static_assert(sizeof(kWords) < sizeof(kWordList));

  EXPECT_EQ(kRowTexts.size(), 3u);
  EXPECT_EQ(kRowTexts[1], u"\u00E9t\u00E9");
  EXPECT_TRUE(kRowTexts[2].empty());

  static_assert(std::is_same_v<decltype(kWide)::TOffset, uint32_t>);
  EXPECT_EQ(kWide[0], "first");
  EXPECT_EQ(kWide[1], std::string_view(kLongText.data(), kLongText.size()));
  EXPECT_EQ(kWide[2], "last");
}

TEST(StringTable, IsARangeOfItsTexts) {
  static_assert(std::ranges::random_access_range<decltype(kWords)>);
  const auto found = std::ranges::find(kWords, "Height");
  ASSERT_NE(found, kWords.end());
  EXPECT_EQ(found - kWords.begin(), 3);
  EXPECT_EQ(found.Index(), 3u);
  EXPECT_EQ(std::ranges::find(kWords, "Depth"), kWords.end());
  EXPECT_EQ(std::ranges::count(kWords, ""), 2);

  std::string joined;
  // The separator keeps the empty texts at 0 and 2 visible in the result.
  for (std::string_view word : kWords) joined.append(word).push_back('|');
  EXPECT_EQ(joined, "|Width||Height|x|");
  EXPECT_EQ(kWords.end()[-1], "x");
  EXPECT_EQ(*(kWords.end() - 2), "Height");
}

}  // namespace
}  // namespace ZEB
