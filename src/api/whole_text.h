// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace API {

// Whether a text of the Java or COM side passes whole as the zero-terminated text that the C interface takes. Cut at
// a U+0000 within it, a path would name another file than the one given, so only a padding of U+0000 at its end may
// go, as it does where a text is copied out of a buffer larger than itself.
constexpr bool PassesWhole(std::u16string_view text) {
  const size_t end = text.find(u'\0');
  return end == std::u16string_view::npos || text.find_first_not_of(u'\0', end) == std::u16string_view::npos;
}

}  // namespace API
