// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/ascii.h"

namespace PDF {

// Reads a text from its front. What does not match is left in place.
class CTextCursor {
 public:
  using TText = std::u16string_view;

  explicit CTextCursor(TText text) : m_rest(text) {}

  TText GetRest() const { return m_rest; }
  bool IsAtEnd() const { return m_rest.empty(); }

  TText Take(size_t count) {
    const TText taken = m_rest.substr(0, count);
    m_rest.remove_prefix(taken.size());
    return taken;
  }
  TText TakeWhile(TText characters) { return Take(m_rest.find_first_not_of(characters)); }
  TText TakeUntil(TText characters) { return Take(m_rest.find_first_of(characters)); }
  bool Consume(TText prefix) { return m_rest.starts_with(prefix) && !Take(prefix.size()).empty(); }
  bool ConsumeAny(std::initializer_list<TText> prefixes) {
    return std::ranges::any_of(prefixes, [this](TText prefix) { return Consume(prefix); });
  }

  // At least `minDigits`, and as many as there are up to `maxDigits`.
  std::optional<int> TakeInteger(int base, size_t minDigits, size_t maxDigits) {
    int value = 0;
    size_t count = 0;
    for (; count < std::min(maxDigits, m_rest.size()); ++count) {
      const int digit = ZEB::HexDigitValue(m_rest[count]);
      if (digit < 0 || digit >= base) break;
      value = value * base + digit;
    }
    if (count < minDigits) return std::nullopt;
    Take(count);
    return value;
  }

 private:
  TText m_rest;
};

}  // namespace PDF
