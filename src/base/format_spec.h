// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "base/ascii.h"

namespace ZEB {

// One conversion of a format, as the formatter and the scanner read it: a flag, a width, a precision, length letters
// and the conversion letter.
struct TFormatSpec {
  bool zeroFlag = false;
  int width = 0;        // 0 when not given.
  int precision = -1;   // -1 when not given.
  char16_t letter = 0;  // 0 when the format ends too early.
};

// Reads the conversion that follows a percent sign and moves past it.
template <class Char>
TFormatSpec ReadFormatSpec(std::basic_string_view<Char> format, size_t& position) {
  const auto peek = [&]() -> char16_t { return position < format.size() ? format[position] : 0; };
  const auto skipOneOf = [&](std::u16string_view set) {
    if (set.find(peek()) != set.npos) ++position;
  };
  const auto readNumber = [&] {
    constexpr int kLargest = 1'000'000;
    int number = 0;
    for (; IsDigit(peek()); ++position) number = std::min(number * 10 + (peek() - '0'), kLargest);
    return number;
  };

  TFormatSpec spec;
  spec.zeroFlag = peek() == '0';
  skipOneOf(u" #+-0");
  spec.width = readNumber();
  if (peek() == '.') {
    ++position;
    spec.precision = readNumber();
  }
  skipOneOf(u"hlL");
  skipOneOf(u"l");
  spec.letter = peek();
  position = std::min(position + 1, format.size());
  return spec;
}

}  // namespace ZEB
