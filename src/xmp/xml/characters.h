// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "base/unicode.h"

// The characters that an XML document can hold, and text made fit for one.
namespace XML {

// XML 1.0, 2.2.
constexpr bool IsXmlCharacter(char32_t c) {
  if (c < U' ') return c == U'\t' || c == U'\n' || c == U'\r';
  return c <= ZEB::kMaxCodePoint && !ZEB::IsSurrogate(c) && c != U'\uFFFE' && c != U'\uFFFF';
}

// Namespaces in XML 1.0, 3: a name without a colon, such as a prefix, after the name production of XML 1.0, 2.3.
bool IsNoColonName(std::u16string_view text);

// Each character that XML cannot hold, a lone surrogate among them, becomes a blank, as it does when it is written.
std::u16string BlankNonXmlCharacters(std::u16string_view text);

}  // namespace XML
