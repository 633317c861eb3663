// SPDX-License-Identifier: Apache-2.0
#include "xmp/xml/characters.h"

#include <algorithm>
#include <span>

namespace XML {
namespace {

// Tests UTF-16 text against the character rules of XML and blanks out what they exclude. Both
// functions step through the text by code point, with the decoder moving the position on, so a
// surrogate pair is judged once, as one character. The name test searches tables of inclusive
// ranges, while the replacement copies the source units or writes a space.
struct CRange {
  char32_t first;
  char32_t last;
};

// XML 1.0, 2.3, NameStartChar without the colon.
constexpr CRange kNameStartCharacters[] = {
    {U'A', U'Z'},     {U'_', U'_'},     {U'a', U'z'},     {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F},
    {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};

// What NameChar adds to NameStartChar.
constexpr CRange kNameCharacters[] = {
    {U'-', U'.'}, {U'0', U'9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

bool IsIn(std::span<const CRange> ranges, char32_t c) {
  return std::ranges::any_of(ranges, [c](const CRange& range) { return c >= range.first && c <= range.last; });
}

}  // namespace

bool IsNoColonName(std::u16string_view text) {
  for (size_t position = 0; position < text.size();) {
    const bool isFirst = position == 0;
    const char32_t c = ZEB::DecodeUtf16(text, position);
    // Digits, "-" and "." count only after the first character: "a1" is a name, "1a" is not.
    if (!IsIn(kNameStartCharacters, c) && (isFirst || !IsIn(kNameCharacters, c))) return false;
  }
  return !text.empty();
}

std::u16string BlankNonXmlCharacters(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    // A lone surrogate must not take the character after it along.
    const bool isPair =
        ZEB::IsHighSurrogate(text[position]) && position + 1 < text.size() && ZEB::IsLowSurrogate(text[position + 1]);
    const size_t start = position;
    // A pair decodes to a code point above U+FFFF, which XML can hold, so only single units are
    // blanked and the result keeps the length of the text.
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
