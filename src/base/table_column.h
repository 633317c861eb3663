// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>

namespace ZEB {

// What `take` gives of each row of the constant table kRows, in their order, as an array of its own: a member, or a
// value made from the row. A table whose rows hold texts beside other values is kept as a MakeStringTable of its texts
// and such columns, so that nothing in it holds a pointer that loading the library would relocate.
template <const auto& kRows, class TTake>
consteval auto MakeColumn(TTake take) {
  using TValue = std::remove_cvref_t<std::invoke_result_t<TTake&, decltype(*std::begin(kRows))>>;
  std::array<TValue, std::size(kRows)> column{};
  std::ranges::transform(kRows, column.begin(), take);
  return column;
}

}  // namespace ZEB
