// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/code_text.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "base/unicode.h"
#include "converter/fonts/font_facts.h"
#include "fonts/formats/encodings/encoding.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font.h"

namespace PDF {
namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kFirstSpecial = 0xFFF9;
constexpr char16_t kFirstNonCharacter = 0xFFFE;

// Symbol fonts also keep their bytes in the two pages after that of kPrivateUseBaseOfBytes.
constexpr char16_t kFirstOfSymbolPages = 0xF100;
constexpr char16_t kLastOfSymbolPages = 0xF2FF;
constexpr size_t kStandInMask = 0xFFF;

bool IsMissingUnit(char16_t unit, size_t code) {
  return unit == 0 || unit == kByteOrderMark || unit >= kFirstNonCharacter || ZEB::IsSurrogate(unit) ||
         (unit >= kPrivateUseBaseOfCIDs && (unit & kStandInMask) == code);
}

// The text by a reading of a ToUnicode map's own; any other map gives what GetCodeText reads.
std::u16string ReadMapText(const IToUnicode* map, size_t code,
                           size_t (CToUnicode::*read)(uint16_t, std::span<char16_t>) const) {
  const auto* toUnicode = dynamic_cast<const CToUnicode*>(map);
  if (!toUnicode || code > UINT16_MAX) return GetCodeText(map, code);
  std::array<char16_t, IToUnicode::kMaxTextLength> text;
  return {text.data(), std::min((toUnicode->*read)(static_cast<uint16_t>(code), text), text.size())};
}

}  // namespace

std::u16string GetCodeText(const IToUnicode* map, size_t code) {
  if (!map || code > UINT16_MAX) return {};
  std::array<char16_t, IToUnicode::kMaxTextLength> text;
  return {text.data(), std::min(map->GetUnicode(static_cast<uint16_t>(code), text), text.size())};
}

std::u16string GetEnteredCodeText(const IToUnicode* map, size_t code) {
  return ReadMapText(map, code, &CToUnicode::GetEnteredUnicode);
}

std::u16string GetComposedCodeText(const IToUnicode* map, size_t code) {
  return ReadMapText(map, code, &CToUnicode::GetComposedUnicode);
}

std::u16string GetLigatureCodeText(const IToUnicode* map, size_t code) {
  return ReadMapText(map, code, &CToUnicode::GetLigatureUnicode);
}

bool GetCodeUnicodes(const IToUnicode& map, std::span<char16_t> unicodes) {
  if (!map.GetUnicodes(unicodes)) return false;
  for (size_t code = 0; code < unicodes.size(); ++code) {
    if (unicodes[code] != 0 || GetCodeText(&map, code).size() < 2) continue;
    const std::u16string ligature = GetLigatureCodeText(&map, code);
    if (ligature.size() == 1) unicodes[code] = ligature.front();
  }
  return true;
}

std::u16string GetSimpleCodeText(CFont& font, size_t code) {
  const std::u16string text = GetCodeText(font.GetToUnicode(), code);
  return text.empty() ? GetCharacterNameText(font, code) : text;
}

std::u16string GetCharacterNameText(CFont& font, size_t code) {
  const CEncoding* encoding = font.GetEncoding();
  if (!encoding || code > UINT8_MAX) return {};
  // Readers take "uni" and the "u" of a character in lower case only: "Uni0141" and "U0048" name no text, and an
  // installed program that takes the place of the font finds no glyph by them. The guesses of the text of a symbolic
  // font, which stand in for the map that it lacks, and of a Type 3 font, whose names lead to procedures, take "uni"
  // in any letter case.
  std::string name(encoding->GetGlyphName(static_cast<uint8_t>(code)));
  const bool isGuessed = IsTreatedAsSymbolic(font) || IsType3(font);
  if (isGuessed && ZEB::ToLower(std::string_view(name).substr(0, 3)) == "uni") {
    name.replace(0, 3, "uni");
  }
  const std::optional<char16_t> named = CGlyphList::ParseCharacterName(name);
  // Adobe's glyph naming gives the surrogates no character: "uniD800" names no text.
  return named && *named != 0 && !ZEB::IsSurrogate(*named) ? std::u16string(1, *named) : std::u16string();
}

std::u16string GetGlyphNameText(CFont& font, size_t code) {
  const CEncoding* encoding = font.GetEncoding();
  if (!encoding || code > UINT8_MAX) return {};
  // Readers read the ligatures that the glyph list gives "fi" and its kin as their letters.
  const std::u16string text(
      DecomposeLigature(CGlyphList::GetTextOfName(encoding->GetGlyphName(static_cast<uint8_t>(code)))));
  return text.empty() ? GetCharacterNameText(font, code) : text;
}

bool GivesOwnText(const IToUnicode* map, size_t code) {
  const auto* toUnicode = dynamic_cast<const CToUnicode*>(map);
  std::array<char16_t, IToUnicode::kMaxTextLength> own;
  return toUnicode && code <= UINT16_MAX && toUnicode->GetOwnUnicode(static_cast<uint16_t>(code), own) != 0;
}

bool ReadsLigatureOfName(const IToUnicode* map, size_t code, std::u16string_view text) {
  return DecomposeLigature(text) != text && !GivesOwnText(map, code);
}

bool IsUsableUnicode(std::u16string_view text, size_t code) {
  if (text.size() != 1) return !text.empty();
  const char16_t unit = text.front();
  const bool echoesByte =
      unit >= kFirstOfSymbolPages && unit <= kLastOfSymbolPages && static_cast<uint8_t>(unit) == code;
  return unit >= u' ' && unit < kFirstSpecial && !echoesByte && !IsMissingUnit(unit, code);
}

bool IsMissingUnicode(std::u16string_view text, size_t code) {
  return text.empty() || (text.size() == 1 && IsMissingUnit(text.front(), code));
}

bool HasUnicodeMappings(const IToUnicode* map, std::span<const uint8_t> usedCodes, size_t count) {
  if (!usedCodes.empty()) count = std::min(count, usedCodes.size());
  for (size_t code = 0; map && code < count; ++code) {
    if ((usedCodes.empty() || usedCodes[code]) && !IsMissingUnicode(GetCodeText(map, code), code)) return true;
  }
  return false;
}

}  // namespace PDF
