// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/characters.h"

namespace XML {

std::u16string BlankNonXmlCharacters(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    // A lone surrogate must not take the character after it along.
    const bool isPair =
        ZEB::IsHighSurrogate(text[position]) && position + 1 < text.size() && ZEB::IsLowSurrogate(text[position + 1]);
    const size_t start = position;
    const char32_t c = isPair ? ZEB::DecodeUtf16(text, position) : text[position++];
    if (IsXmlCharacter(c)) {
      result.append(text.substr(start, position - start));
    } else {
      result += u' ';
    }
  }
  return result;
}

}  // namespace XML
