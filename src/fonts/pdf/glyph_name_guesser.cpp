// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/glyph_name_guesser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <ranges>
#include <string_view>

#include "base/ascii.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/pdf/font.h"

namespace PDF {
namespace {

constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;
constexpr uint32_t kMaxGlyphNumber = UINT16_MAX;
constexpr uint8_t kFirstPrintableCode = 0x20;  // The standard encodings give no character below the space.

// Nothing unless all characters are digits of the base. No digits are 0, and a huge number stays huge.
std::optional<uint32_t> ParseDigits(std::string_view digits, int base) {
  if (digits.empty()) return 0;
  uint32_t number = UINT32_MAX;
  const char* end = digits.data() + digits.size();
  if (std::from_chars(digits.data(), end, number, base).ptr != end) return std::nullopt;
  return number;
}

std::optional<uint32_t> ParseNumberedName(std::string_view name, int base) {
  constexpr std::string_view kPrefixes = ".CGcg";
  if (kPrefixes.find(name.front()) == kPrefixes.npos) return std::nullopt;
  return ParseDigits(name.substr(1), base);
}

// "uni" in any case and four hexadecimal digits ("Uni20ac").
std::optional<char16_t> ParseUniNameOfAnyCase(std::string_view name) {
  if (name.size() != CGlyphList::kUniNameLength) return std::nullopt;
  return CGlyphList::ParseUniName(ZEB::ToLower(name));
}

// By Adobe's glyph naming, what follows the first period names a variant of the same character ("one.oldstyle").
char16_t GetListedUnicode(std::string_view name) {
  if (const char16_t listed = CGlyphList::GetUnicode(name)) return listed;
  const size_t period = name.find('.');
  if (period == 0 || period == std::string_view::npos) return 0;
  const std::string_view character = name.substr(0, period);
  if (const char16_t listed = CGlyphList::GetUnicode(character)) return listed;
  return ParseUniNameOfAnyCase(character).value_or(0);
}

class CGlyphNameGuesser {
 public:
  CGlyphNameGuesser(CFont& font, const CEncoding* base)
      : m_font(font), m_names(font.GetEncoding()->GetGlyphNames()), m_base(base) {}

  std::vector<CUnicodeGuess> Guess() {
    const std::vector<uint8_t> codes = FindUnmappedCodes();
    for (const uint8_t code : codes) LearnFrom(m_names[code]);
    m_numbersAreGlyphs = std::ranges::any_of(codes, [this](uint8_t code) {
      const std::optional<uint32_t> number = ReadNumber(m_names[code]);
      return number && *number >= kSimpleCodeCount && *number <= kMaxGlyphNumber;
    });
    m_codesAreNumbered =
        m_numbersAreGlyphs &&
        std::ranges::any_of(std::views::iota(size_t{0}, std::min(m_names.size(), size_t{kFirstPrintableCode})),
                            [this](size_t code) { return HasGlyph(code); });

    std::vector<CUnicodeGuess> guesses;
    for (const uint8_t code : codes) {
      if (const char16_t unicode = GuessUnicode(code)) guesses.push_back({code, unicode});
    }
    return guesses;
  }

 private:
  std::vector<uint8_t> FindUnmappedCodes() {
    const IToUnicode& map = *m_font.GetToUnicode();
    std::array<char16_t, IToUnicode::kMaxTextLength> text;
    std::vector<uint8_t> codes;
    for (size_t code = 0; code < m_names.size(); ++code) {
      if (HasGlyph(code) && map.GetUnicode(code, text) == 0) codes.push_back(code);
    }
    return codes;
  }

  bool HasGlyph(size_t code) const { return !m_names[code].empty() && m_names[code] != CGlyphList::kNotdef; }

  void LearnFrom(std::string_view name) {
    m_allNamesHaveTwoCharacters = m_allNamesHaveTwoCharacters && name.size() == 2;
    if (!ParseNumberedName(name, kHexadecimal)) return;
    const bool isDecimal = m_numberBase != kHexadecimal && ParseNumberedName(name, kDecimal);
    m_numberBase = isDecimal ? kDecimal : kHexadecimal;
  }

  char16_t GuessUnicode(uint8_t code) {
    const std::string_view name = m_names[code];
    if (m_codesAreNumbered && ReadNumber(name)) return 0;
    char16_t unicode = ReadName(name);
    if (unicode == 0 && m_base) unicode = m_base->GetSingleUnicode(code);
    // A set of two-character names is a numbering, even if some of them ("a1", "AE") happen to be listed.
    if (unicode != 0 && m_allNamesHaveTwoCharacters) return unicode;

    if (const char16_t listed = GetListedUnicode(name)) return listed;
    if (unicode != 0 || (m_font.GetFontProgramFormat() == FontFormat::TrueType && m_font.IsSymbolicCached())) {
      return unicode;
    }
    return CGlyphList::GetUnicode(GetEncodingTable(TPredefinedEncoding::Standard)[code]);
  }

  char16_t ReadName(std::string_view name) const {
    if (const std::optional<uint32_t> number = ReadNumber(name)) {
      const bool isCode = *number < kSimpleCodeCount && !m_numbersAreGlyphs;
      return isCode ? CWinAnsiEncoding::Shared().GetSingleUnicode(*number) : 0;
    }
    if (const std::optional<char16_t> unicode = ParseUniNameOfAnyCase(name)) return *unicode;
    const uint32_t code = m_base ? m_base->GetCodeByName(name) : kNoCode;
    return code == kNoCode ? 0 : code;
  }

  std::optional<uint32_t> ReadNumber(std::string_view name) const {
    constexpr std::string_view kVariantMark = "._";
    if (!m_numberBase) return std::nullopt;
    if (name.size() > kVariantMark.size() && name.ends_with(kVariantMark)) name.remove_suffix(kVariantMark.size());
    return ParseNumberedName(name, *m_numberBase);
  }

  CFont& m_font;
  const GlyphNames m_names;
  const CEncoding* m_base;
  bool m_allNamesHaveTwoCharacters = true;
  std::optional<int> m_numberBase;  // Nothing if no name is numbered.
  // Names numbered past the codes of a simple font, but within the glyphs of a program ("g18", "g483"), number the
  // glyphs, so none of the numbers is a code. The codes may still be the characters, as a guess of the last resort,
  // unless glyphs sit below the printable codes: then the producer numbered the codes too, and they say nothing.
  bool m_numbersAreGlyphs = false;
  bool m_codesAreNumbered = false;
};

}  // namespace

std::vector<CUnicodeGuess> GuessUnicodesFromGlyphNames(CFont& font, const CEncoding* baseEncoding) {
  return CGlyphNameGuesser(font, baseEncoding).Guess();
}

}  // namespace PDF
