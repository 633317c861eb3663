// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <charconv>
#include <string_view>
#include <vector>

namespace Bench {

// Reads `argument` as "NAME=VALUE" into `value` when it starts with `name` (given with its "="). False when it does
// not, or when the value is not a positive number.
template <class Number>
bool ReadNumberOption(std::string_view argument, std::string_view name, Number& value) {
  if (!argument.starts_with(name)) return false;
  const std::string_view text = argument.substr(name.size());
  Number read{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (error != std::errc() || end != text.data() + text.size() || read <= 0) return false;
  value = read;
  return true;
}

// Reads a list of positive numbers separated by commas, such as "1000,10000"; empty when any part is not one.
inline std::vector<int> ReadCounts(std::string_view text) {
  std::vector<int> counts;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    int count = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), count);
    if (error != std::errc() || end != part.data() + part.size() || count <= 0) return {};
    counts.push_back(count);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return counts;
}

}  // namespace Bench
