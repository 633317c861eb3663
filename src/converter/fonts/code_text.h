// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the Unicode value of a character code is good for.
namespace PDF {

class CFont;
class IToUnicode;

// Empty if the code has no text, or without a map.
std::u16string GetCodeText(const IToUnicode* map, size_t code);
// The same, but a ligature that a ToUnicode map holds as one character has the letters that the map was given: what
// a map copied from it must say.
std::u16string GetEnteredCodeText(const IToUnicode* map, size_t code);
// The same, but the letters of a ligature are its one character, as a ToUnicode map holds them for a single code and
// its ranges advance from them.
std::u16string GetComposedCodeText(const IToUnicode* map, size_t code);
// The same, but only letters that are those of a ligature become its character, whether a single code or a range
// gives them: the second code of a range that starts with "fi" keeps "fj".
std::u16string GetLigatureCodeText(const IToUnicode* map, size_t code);
// One unit for each code, as the map's GetUnicodes gives them, and for a code whose own letters are those of a
// ligature the character of that ligature, as a single code with those letters has it. False where the map has none.
bool GetCodeUnicodes(const IToUnicode& map, std::span<char16_t> unicodes);
// The text of a simple font's code in its Unicode source, else the character that a glyph name of the form "uni" and
// four hexadecimal digits names, which readers take as its text although the glyph list does not hold the name ("uni"
// in lower case, but in any case for a symbolic or a Type 3 font, as their guessed text takes it).
std::u16string GetSimpleCodeText(CFont& font, size_t code);
// Only the character that such a name of the code gives; empty for any other name.
std::u16string GetCharacterNameText(CFont& font, size_t code);
// The text that Adobe's glyph naming gives the name of a simple font's code, as readers take it where the font has no
// map: also ligatures ("f_f_i"), variants ("a.sc"), several characters and characters beyond the Basic Multilingual
// Plane; else that of GetCharacterNameText. Empty where the name gives none.
std::u16string GetGlyphNameText(CFont& font, size_t code);
// Whether a ToUnicode map has an entry of its own for the code, rather than the answer of the map that it wraps.
bool GivesOwnText(const IToUnicode* map, size_t code);
// Whether the text is the ligature character that the glyph list gives a name of the encoding ("fi"), where readers
// read the letters; an entry of a map's own is no name's.
bool ReadsLigatureOfName(const IToUnicode* map, size_t code, std::u16string_view text);

// Whether the text is real text: no control character, no non-character, and no private-use echo of the code.
bool IsUsableUnicode(std::u16string_view text, size_t code);
// Whether the text fails the lesser demands of ISO 19005-2, 6.2.11.7.2, or is only the code's private-use stand-in.
bool IsMissingUnicode(std::u16string_view text, size_t code);

// Whether one of the first `count` codes has a text that says more than the code does. Without flags, all are used.
bool HasUnicodeMappings(const IToUnicode* map, std::span<const uint8_t> usedCodes, size_t count);

}  // namespace PDF
