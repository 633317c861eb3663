// SPDX-License-Identifier: Apache-2.0
#include "base/ascii.h"

namespace ZEB {
namespace {

// The map is a function object, not a pointer, so that it is inlined for every character.
template <class Char, class Map>
std::basic_string<Char> Mapped(std::basic_string_view<Char> text, Map map) {
  std::basic_string<Char> result(text);
  // Overwrites the copy in place, character for character, so the length never changes.
  std::ranges::transform(result, result.begin(), map);
  return result;
}

// A negative char becomes a huge char32_t, outside A to Z, so the bytes of a UTF-8 sequence pass
// unchanged.
template <class Char>
constexpr auto kToLower = [](Char c) { return ToLowerChar(c); };
template <class Char>
constexpr auto kToUpper = [](Char c) { return ToUpperChar(c); };

template <class Char>
bool AreEqualIgnoringCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  // Texts of different lengths are unequal, and letters outside ASCII match only themselves.
  return std::ranges::equal(a, b, [](Char x, Char y) { return ToLowerChar(x) == ToLowerChar(y); });
}

// The result is a view into the caller's characters, which must outlive it. A text of nothing but
// spaces is emptied by the first loop; U+0000 counts as a control character and goes too.
template <class Char>
std::basic_string_view<Char> Trimmed(std::basic_string_view<Char> text) {
  while (!text.empty() && IsSpaceOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrControl(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string ToLower(std::string_view text) { return Mapped(text, kToLower<char>); }
std::u16string ToLower(std::u16string_view text) { return Mapped(text, kToLower<char16_t>); }
std::string ToUpper(std::string_view text) { return Mapped(text, kToUpper<char>); }
std::u16string ToUpper(std::u16string_view text) { return Mapped(text, kToUpper<char16_t>); }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return AreEqualIgnoringCase(a, b); }
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) { return AreEqualIgnoringCase(a, b); }

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  // substr stops at the end of a shorter text, so "ab" against the prefix "abc" compares unequal
  // by length. An empty prefix matches every text.
  return EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}
bool StartsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
  return EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view text) { return Trimmed(text); }
std::u16string_view Trim(std::u16string_view text) { return Trimmed(text); }

}  // namespace ZEB
