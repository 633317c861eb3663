// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace PDF {

// The standard glyph list: the Adobe Glyph List and the names of ZapfDingbats, sorted by name in byte order. Entry 0 is
// the empty name and entry 1 ".notdef". The names are static and followed by a NUL.
class CGlyphList {
 public:
  static constexpr int kCount = 4484;
  static constexpr int kNotFound = -1;
  static constexpr std::string_view kNotdef = ".notdef";
  // The length of a name made of "uni" and four hexadecimal digits.
  static constexpr size_t kUniNameLength = 7;

  // The size of the hash table of the names, a power of two.
  static constexpr size_t kSlotCount = 8192;

  // Names are matched as they stand: "uni0041" and "a.sc" are not listed.
  static int Find(std::string_view name);

  static std::string_view GetName(int index);
  static char16_t GetUnicode(int index);
  // 0 for a name that is not listed.
  static char16_t GetUnicode(std::string_view name);
  // The listed value, else that of a name made of "uni" and four hexadecimal digits, or "u" and four to six of them
  // ("uni20AC", "u20AC", "u0010D"); 0 for any other and for a character beyond the Basic Multilingual Plane.
  static char16_t GetUnicodeOrUniValue(std::string_view name);
  // The value of a name that is exactly "uni" and four hexadecimal digits of either case ("uni20ac"); nothing for any
  // other. Suffixes and the case of the prefix are the caller's to handle.
  static std::optional<char16_t> ParseUniName(std::string_view name);
  // The value of a name that is exactly "uni" and four hexadecimal digits, or "u" and four to six of them, of either
  // case ("uni20ac", "u20AC", "u0010D"); nothing for a character beyond the Basic Multilingual Plane ("u1F600").
  static std::optional<char16_t> ParseCharacterName(std::string_view name);
  // The text that Adobe's glyph naming gives a name: what follows its first period names a variant, and each part
  // between underscores is a listed name, "uni" and groups of four hexadecimal digits, or "u" and four to six of them
  // ("a.sc", "f_f_i", "uni00660069", "u1F600"). Empty where a part names no character.
  static std::u16string GetTextOfName(std::string_view name);
  // The listed value of a name, else the one character that Adobe's glyph naming gives it ("uni0416", "a.sc"); 0
  // where it gives none or more than one.
  static char16_t GetCharacterOfName(std::string_view name);
};

// The standard glyph list by Unicode value. Each value has the shortest of its names.
class CUnicodeToGlyphMap {
 public:
  struct Pair {
    char16_t unicode;
    uint16_t glyphListIndex;
  };

  // Sorted by Unicode value.
  static std::span<const Pair> GetPairs();
  // The index into the glyph list, or CGlyphList::kNotFound.
  static int Find(char16_t unicode);
  // Empty if no name has this value.
  static std::string_view GetName(char16_t unicode);
};

// A map from Unicode to glyph names that a caller supplies. The names are not copied.
class CUnicodeToGlyphNameMap {
 public:
  CUnicodeToGlyphNameMap(std::span<const char16_t> unicodes, std::span<const std::string_view> names);

  // Empty if no glyph has this value; of several glyphs, the first.
  std::string_view GetName(char16_t unicode) const;

 private:
  struct Entry {
    char16_t unicode;
    std::string_view name;
  };

  std::vector<Entry> m_entries;
};

}  // namespace PDF
