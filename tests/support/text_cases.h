// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Support {

// A row of a test table of two texts, as what goes in and what is to come out.
using CTextCase = std::pair<std::string_view, std::string_view>;

// Runs the check on each row, with both texts of the row in the trace of whatever fails.
template <class Check>
void ForEachTextCase(std::span<const CTextCase> cases, Check&& check) {
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(std::string(first) + " " + std::string(second));
    check(first, second);
  }
}

}  // namespace Support
