// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/unicode_completion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "converter/fonts/code_text.h"
#include "converter/fonts/font_converter.h"
#include "converter/fonts/font_facts.h"
#include "converter/fonts/font_records.h"
#include "converter/level_check.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_flags.h"
#include "fonts/programs/font_program.h"

namespace PDF {
namespace {

struct CShownCode {
  size_t code;
  size_t target;
};

std::vector<CShownCode> GetShownCodes(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  // A record whose program went, as no text of the font shows, keeps no codes of its own; the invisible text still
  // needs its Unicode.
  const bool hasOwnCodes = record && !record->programDropped;
  const std::span<const uint8_t> used = hasOwnCodes ? std::span<const uint8_t>(record->usedCodes) : font.GetUsedFlags();
  std::vector<CShownCode> codes;
  for (size_t code = 0; code < used.size(); ++code) {
    const auto target = record ? static_cast<size_t>(record->GetRemap(code)) : code;
    if (target < used.size() && used[target]) codes.push_back({code, target});
  }
  return codes;
}

// Whether the font shows only invisible text and is written without program, as none was embedded or installed.
bool StaysWithoutProgram(CFont& font) {
  const CFontRef* record = font.GetFontRef();
  return !font.GetFontProgramFromDescriptor() && !font.HasFontFlag(FontFlagVisibleText) &&
         !(record && record->descRef && record->descRef->program);
}

// Readers take the text of a code of a symbolic TrueType font that reaches a glyph of its program, and that neither a
// map nor a glyph name gives text, by WinAnsiEncoding: a subset whose glyphs have no names and whose symbol cmap
// holds the codes reads so. Without a program, as invisible text has none, they take it as GetTextReadWithoutProgram
// says. Drawn as outlines, such text would be lost. A code that the font's own map gives a value, even a private-use
// one, reads as that value.
std::u16string GetSymbolicCodeText(CFont& font, size_t code) {
  if (font.IsComposite() || font.GetFontProgramFormat() != FontFormat::TrueType || !font.IsSymbolicCached() ||
      code > UINT8_MAX || GivesOwnText(font.GetToUnicode(), code)) {
    return {};
  }
  if (StaysWithoutProgram(font)) return GetTextReadWithoutProgram(font, code);
  if (!font.GetFontProgramFromDescriptor()) return {};
  const std::span<const uint16_t> glyphs = font.GetCodeToGIDMap();
  if (code >= glyphs.size() || glyphs[code] == 0 || glyphs[code] == kNoGlyph) return {};
  return GetCodeText(&CWinAnsiEncoding::Shared(), code);
}

// The level check reads a simple font's glyph names by Adobe's glyph naming where its map gives no text, as readers
// do: a font without mapping whose names give text keeps that text code by code, where drawing all of it as outlines
// would lose it.
bool NamesGiveText(CFont& font, const std::vector<CShownCode>& shown) {
  return !font.IsComposite() && std::ranges::any_of(shown, [&font](const CShownCode& shownCode) {
    return !IsMissingUnicode(GetGlyphNameText(font, shownCode.code), shownCode.target);
  });
}

void MarkAllCodes(CFontRef& record) {
  record.EnableRemap(true);
  record.allCodesMarked = true;
  for (int32_t& target : record.codeRemap) {
    if (target >= 0) target = CFontRef::Marked(target);
  }
}

}  // namespace

void CompleteUnicode(CFontConverter& fonts, CFont& font) {
  const CConverter& converter = fonts.GetConverter();
  const bool isLevelA = converter.GetCompliance().level == ConformanceLevel::A;
  const IToUnicode* map = GetOutputUnicodeMap(font);
  const IToUnicode* guesses = font.IsSymbolicCached() ? font.GetUnicodeMap() : nullptr;
  if (guesses) fonts.GetFontRef(font);
  const std::vector<CShownCode> shown = GetShownCodes(font);
  // Glyph procedures are no outlines: to mark their codes would be to lose them.
  const bool canBeOutlined = !IsType3(font);
  if (canBeOutlined && isLevelA && font.HasFontFlag(FontFlagNeedsToUnicode) &&
      !(guesses ? guesses : map)->HasMappings() && !NamesGiveText(font, shown)) {
    return MarkAllCodes(fonts.GetFontRef(font));
  }

  std::vector<CShownCode> marked;
  // Private-use text shown both inside and outside replacement text: the code stays text where one covers it.
  std::vector<size_t> markedWhereUncovered;
  bool tookGuess = false;
  for (const auto [code, target] : shown) {
    std::u16string text = GetCodeText(map, target);
    const bool isEmpty = text.empty() && map && map->GivesNoText(static_cast<uint16_t>(target));
    if (IsMissingUnicode(text, target)) {
      // Readers take a glyph name for the text that Adobe's glyph naming gives it, and so must the map that the
      // output gets; the guesses, which read no ligature or "u" name, come after it.
      if (!font.IsComposite()) text = GetGlyphNameText(font, code);
      // A code that the map gives an empty text shares the text of its neighbour, and a guess would add to it.
      if (isEmpty && text.empty()) continue;
      if (IsMissingUnicode(text, target) && guesses) text = GetCodeText(guesses, target);
      if (IsMissingUnicode(text, target)) text = GetSymbolicCodeText(font, code);
      if (!IsMissingUnicode(text, target)) {
        GetOutputToUnicode(font)->SetUnicodeString(static_cast<uint16_t>(target), text);
        tookGuess = true;
      }
    } else if (!font.IsComposite() &&
               (dynamic_cast<const CToUnicode*>(map) || font.HasFontFlag(FontFlagNeedsToUnicode)) &&
               ReadsLigatureOfName(map, target, text)) {
      // A map of the font's own that leaves a ligature's name to the encoding would be written with its character, and
      // so would the map that a font without one gets from its encoding.
      text = DecomposeLigature(text);
      GetOutputToUnicode(font)->SetUnicodeString(static_cast<uint16_t>(target), text);
      tookGuess = true;
    }
    if (IsMissingUnicode(text, target)) {
      marked.push_back({code, target});
    } else if (isLevelA && IsPrivateUseText(text) && converter.IsShownOutsideActualText(font, static_cast<int>(code))) {
      if (canBeOutlined && converter.IsShownInsideActualText(font, static_cast<int>(code))) {
        markedWhereUncovered.push_back(code);
      } else {
        marked.push_back({code, target});
      }
    }
  }
  if (!markedWhereUncovered.empty()) {
    CFontRef& record = fonts.GetFontRef(font);
    for (const size_t code : markedWhereUncovered) record.MarkWhereUncovered(code);
  }
  const bool marksAll = canBeOutlined && !marked.empty() && marked.size() == shown.size();
  // Where every code is drawn as an outline, no text is left that needs the new map.
  if (tookGuess && !marksAll) font.SetFontFlag(FontFlagToUnicodeDefect);
  if (marked.empty() || !canBeOutlined) return;

  CFontRef& record = fonts.GetFontRef(font);
  for (const auto [code, target] : marked) {
    record.RemapCode(code, CFontRef::Marked(target));
    // A record whose program went keeps no codes of its own (see GetShownCodes).
    if (target < record.usedCodes.size()) record.usedCodes[target] = 0;
  }
  if (marksAll) MarkAllCodes(record);
}

}  // namespace PDF
