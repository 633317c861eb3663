// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <charconv>
#include <string_view>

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

}  // namespace Bench
