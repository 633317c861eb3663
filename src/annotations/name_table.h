// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace PDF {

// The PDF names of the values of an enumeration, in their order.
template <class Enum, size_t kCount>
struct CNameTable {
  constexpr std::string_view operator[](Enum value) const { return names[static_cast<size_t>(value)]; }

  constexpr std::optional<Enum> Find(std::string_view name) const {
    const auto found = std::ranges::find(names, name);
    if (found == names.end()) return std::nullopt;
    return static_cast<Enum>(found - names.begin());
  }

  std::array<std::string_view, kCount> names;
};

}  // namespace PDF
