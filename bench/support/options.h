// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <charconv>
#include <initializer_list>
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

// An option such as "--pages=100,200" that fills a list of counts; `name` is given with its "=".
struct CountOption {
  std::string_view name;
  std::vector<int>* counts;
};

// Reads every argument after the program's name as one of `options`. False when an argument is none of them or its
// list is not one of positive numbers.
inline bool ReadCountOptions(int argc, char** argv, std::initializer_list<CountOption> options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto option =
        std::ranges::find_if(options, [&](const CountOption& each) { return argument.starts_with(each.name); });
    if (option == options.end()) return false;
    *option->counts = ReadCounts(argument.substr(option->name.size()));
    if (option->counts->empty()) return false;
  }
  return true;
}

}  // namespace Bench
