// SPDX-License-Identifier: Apache-2.0
#include "base/table_column.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ZEB {
namespace {

// Checks that MakeColumn takes one value from each row of a constexpr table into a std::array in
// row order, whether a member pointer or a callable picks it, and that the element type follows
// what is picked.
struct TRow {
  std::string_view name;
  int width;
};
constexpr TRow kRows[] = {{"Courier", 600}, {"Symbol", 0}, {"Times", 250}};

constexpr auto kWidths = MakeColumn<kRows>(&TRow::width);
constexpr auto kLengths = MakeColumn<kRows>([](const TRow& row) { return row.name.size(); });

TEST(TableColumn, KeepsWhatEachRowGivesInItsOrder) {
  static_assert(std::is_same_v<decltype(kWidths), const std::array<int, 3>>);
  EXPECT_EQ(kWidths, (std::array{600, 0, 250}));
  static_assert(std::is_same_v<decltype(kLengths)::value_type, size_t>);
  EXPECT_EQ(kLengths, (std::array<size_t, 3>{7, 6, 5}));
}

}  // namespace
}  // namespace ZEB
