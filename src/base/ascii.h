// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Character classes and letter case of ASCII, for narrow and wide text alike and whatever the locale.
namespace ZEB {

constexpr bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }
constexpr bool IsSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsSpaceOrControl(char32_t c) { return c <= ' '; }
constexpr bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(char32_t c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAlpha(char32_t c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsAlnum(char32_t c) { return IsAlpha(c) || IsDigit(c); }

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// 0 to 15, or -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
  if (IsDigit(c)) return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
  return -1;
}
constexpr bool IsHexDigit(char32_t c) { return HexDigitValue(c) >= 0; }

template <class Char>
constexpr Char ToLowerChar(Char c) {
  return IsUpper(c) ? static_cast<Char>(c - 'A' + 'a') : c;
}
template <class Char>
constexpr Char ToUpperChar(Char c) {
  return IsLower(c) ? static_cast<Char>(c - 'a' + 'A') : c;
}

std::string ToLower(std::string_view text);
std::u16string ToLower(std::u16string_view text);
std::string ToUpper(std::string_view text);
std::u16string ToUpper(std::u16string_view text);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix);

// Without the spaces and control characters at either end.
std::string_view Trim(std::string_view text);
std::u16string_view Trim(std::u16string_view text);

// The text from its first character that is neither a space nor a tab.
constexpr std::string_view SkipBlanks(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
}

}  // namespace ZEB
