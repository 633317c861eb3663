// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/cid_metrics_limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "fonts/pdf/cid_font.h"
#include "fonts/pdf/font_store.h"
#include "pdf/objects/limits.h"

namespace PDF {
namespace {

constexpr int kLimit = Limits::kMaxArrayLength;

CObjectPtr Numbers(int count, const std::function<double(int)>& value) {
  const CObjectPtr array = MakeArray();
  for (int i = 0; i < count; ++i) array.Add(MakeReal(value(i)));
  return array;
}

CObjectPtr CIDFont(const CObjectPtr& widths, const CObjectPtr& verticalMetrics = {}) {
  return MakeDictionary({{"Type", MakeName("Font")},
                         {"Subtype", MakeName("CIDFontType2")},
                         {"DW", MakeInteger(1000)},
                         {"DW2", MakeArray({MakeInteger(900), MakeInteger(-1100)})},
                         {"W", widths},
                         {"W2", verticalMetrics}});
}

// The font with its arrays fitted, or empty if neither changed.
CObjectPtr Fitted(const CObjectPtr& font) {
  const CObjectPtr widths = FitCIDMetricsToLimit(font, TCIDMetrics::Widths);
  const CObjectPtr verticalMetrics = FitCIDMetricsToLimit(font, TCIDMetrics::VerticalMetrics);
  if (!widths && !verticalMetrics) return {};
  return CIDFont(widths ? widths : font["W"], verticalMetrics ? verticalMetrics : font["W2"]);
}

testing::AssertionResult KeepsWithinLimit(const CObjectPtr& array) {
  if (array.GetSize() > kLimit) return testing::AssertionFailure() << array.GetSize() << " entries";
  for (const CObjectPtr& element : array.Elements()) {
    if (element.GetSize() > kLimit) return testing::AssertionFailure() << "a list of " << element.GetSize();
  }
  return testing::AssertionSuccess();
}

// The first CID whose metrics differ, as the library's own reader gives them.
std::optional<int> FirstDifference(const CObjectPtr& given, const CObjectPtr& fitted) {
  CFontStore store;
  CFont& before = *store.GetFont(given);
  CFont& after = *store.GetFont(fitted);
  for (int cid = 0; cid <= kLastCID; ++cid) {
    const auto code = static_cast<uint16_t>(cid);
    if (before.GetWidth(code) != after.GetWidth(code) ||
        before.GetVerticalMetrics(code) != after.GetVerticalMetrics(code)) {
      return cid;
    }
  }
  return std::nullopt;
}

TEST(CIDMetricsLimits, ListsLongerThanTheLimitBecomeConsecutiveEntries) {
  const CObjectPtr font =
      CIDFont(MakeArray({MakeInteger(5), Numbers(kLimit + 1, [](int i) { return 500 + i % 7; }), MakeInteger(9000),
                         MakeInteger(9100), MakeInteger(700)}),
              MakeArray({MakeInteger(3), Numbers(3 * 2731, [](int i) { return i % 3 == 0 ? -900 : 250 + i % 5; })}));
  const CObjectPtr fitted = Fitted(font);
  ASSERT_TRUE(fitted);
  const CObjectPtr widths = fitted["W"], verticalMetrics = fitted["W2"];
  ASSERT_EQ(widths.GetSize(), 7);
  EXPECT_EQ(widths[0].GetIntegerValue(), 5);
  EXPECT_EQ(widths[1].GetSize(), kLimit);
  EXPECT_EQ(widths[2].GetIntegerValue(), 5 + kLimit);
  EXPECT_EQ(widths[3].GetSize(), 1);
  EXPECT_EQ(widths[6].GetIntegerValue(), 700);
  // A list of vertical metrics holds whole triples.
  ASSERT_EQ(verticalMetrics.GetSize(), 4);
  EXPECT_EQ(verticalMetrics[1].GetSize(), 8190);
  EXPECT_EQ(verticalMetrics[2].GetIntegerValue(), 3 + 2730);
  EXPECT_EQ(verticalMetrics[3].GetSize(), 3);
  EXPECT_EQ(FirstDifference(font, fitted), std::nullopt);
}

TEST(CIDMetricsLimits, ArraysWithinTheLimitStayAsTheyAre) {
  EXPECT_FALSE(Fitted(CIDFont(MakeArray({MakeInteger(0), Numbers(kLimit, [](int) { return 600; })}))));
  EXPECT_FALSE(Fitted(CIDFont(MakeName("W"), MakeInteger(1))));
  EXPECT_FALSE(Fitted(CIDFont({})));
}

// Where the entries themselves are too many, those next to one another are joined, and the CIDs between them are
// written with the metrics that they have by default.
TEST(CIDMetricsLimits, TooManyEntriesAreJoined) {
  const struct {
    const char* layout;
    std::function<int(int)> cid;  // Of entry i.
    int count;
  } cases[] = {
      {"one CID apart", [](int i) { return 2 * i; }, 4200},
      {"apart by more than the limit", [](int i) { return 15 * i; }, 4200},
      {"in groups", [](int i) { return i / 100 * 1000 + i % 100 * 2; }, 5000},
      {"beside each other", [](int i) { return i; }, 5000},
  };
  for (const auto& [layout, cid, count] : cases) {
    SCOPED_TRACE(layout);
    const CObjectPtr widths = MakeArray(), verticalMetrics = MakeArray();
    for (int i = 0; i < count; ++i) {
      widths.Add(MakeInteger(cid(i)));
      widths.Add(MakeArray({MakeInteger(400 + i % 3 * 100)}));
      // Every third is the default for its width, which entries may restate.
      verticalMetrics.Add(MakeInteger(cid(i)));
      verticalMetrics.Add(MakeArray({MakeInteger(-1100), MakeReal(i % 3 == 0 ? 200 : 250), MakeInteger(900)}));
    }
    const CObjectPtr font = CIDFont(widths, verticalMetrics);
    const CObjectPtr fitted = Fitted(font);
    ASSERT_TRUE(fitted);
    EXPECT_TRUE(KeepsWithinLimit(fitted["W"]));
    EXPECT_TRUE(KeepsWithinLimit(fitted["W2"]));
    EXPECT_EQ(FirstDifference(font, fitted), std::nullopt);
  }
}

}  // namespace
}  // namespace PDF
