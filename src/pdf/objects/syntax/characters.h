// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The character classes of ISO 32000-1, 7.2.2. The tests take a byte, or -1 for the end of the data, which is in no
// class.
namespace PDF {

enum class CharClass : uint8_t { Whitespace, Delimiter, Regular };

inline constexpr std::array<CharClass, 256> kCharClasses = [] {
  std::array<CharClass, 256> classes{};
  classes.fill(CharClass::Regular);
  for (const char c : std::string_view("\0\t\n\f\r ", 6)) classes[static_cast<uint8_t>(c)] = CharClass::Whitespace;
  for (const char c : std::string_view("%()/<>[]{}")) classes[static_cast<uint8_t>(c)] = CharClass::Delimiter;
  return classes;
}();

constexpr bool IsWhitespace(int c) { return c >= 0 && kCharClasses[c] == CharClass::Whitespace; }
constexpr bool IsDelimiter(int c) { return c >= 0 && kCharClasses[c] == CharClass::Delimiter; }
constexpr bool IsRegular(int c) { return c >= 0 && kCharClasses[c] == CharClass::Regular; }
constexpr bool IsEndOfLine(int c) { return c == '\r' || c == '\n'; }
// A digit, a sign or a point: the first character of a number (ISO 32000-1, 7.3.3).
constexpr bool StartsNumber(int c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace PDF
