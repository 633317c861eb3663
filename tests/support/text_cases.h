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

// A row of a test table of a text that goes in and whether what the test asks of it holds.
using CFlaggedTextCase = std::pair<std::string_view, bool>;

// Runs the check on each row, with the row's text in the trace of whatever fails.
template <class Check>
void ForEachFlaggedTextCase(std::span<const CFlaggedTextCase> cases, Check&& check) {
  for (const auto& [text, flag] : cases) {
    SCOPED_TRACE(std::string(text));
    check(text, flag);
  }
}

}  // namespace Support
