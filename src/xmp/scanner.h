// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <string_view>

#include "base/ascii.h"

namespace XMP {

constexpr bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Takes the pieces of a short text from its front. What does not match is left where it is.
class CScanner {
 public:
  explicit CScanner(std::u16string_view text) : m_rest(text) {}

  bool AtEnd() const { return m_rest.empty(); }
  std::u16string_view GetRest() const { return m_rest; }

  bool Take(char16_t c) { return m_rest.starts_with(c) && !TakeFirst(1).empty(); }

  // Letters match in either case.
  bool TakeKeyword(std::u16string_view keyword) {
    return ZEB::StartsWithIgnoreCase(m_rest, keyword) && !TakeFirst(keyword.size()).empty();
  }

  // One of the characters, or nothing.
  std::u16string_view TakeOneOf(std::u16string_view characters) {
    return TakeFirst(!AtEnd() && characters.find(m_rest.front()) != std::u16string_view::npos ? 1 : 0);
  }
  std::u16string_view TakeSign() { return TakeOneOf(u"+-"); }

  std::u16string_view TakeWhile(auto matches) {
    return TakeFirst(std::ranges::find_if_not(m_rest, matches) - m_rest.begin());
  }
  std::u16string_view TakeDigits() { return TakeWhile(ZEB::IsDigit); }

  // Everything before the first of the delimiters.
  std::u16string_view TakeUntil(std::u16string_view delimiters) { return TakeFirst(m_rest.find_first_of(delimiters)); }

 private:
  std::u16string_view TakeFirst(size_t count) {
    const std::u16string_view taken = m_rest.substr(0, count);
    m_rest.remove_prefix(taken.size());
    return taken;
  }

  std::u16string_view m_rest;
};

}  // namespace XMP
