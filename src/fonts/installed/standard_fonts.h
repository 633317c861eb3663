// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace PDF {

enum TStandardFont {
  eCourier,
  eCourierBold,
  eCourierBoldOblique,
  eCourierOblique,
  eHelvetica,
  eHelveticaBold,
  eHelveticaBoldOblique,
  eHelveticaOblique,
  eSymbol,
  eTimesBold,
  eTimesBoldItalic,
  eTimesItalic,
  eTimesRoman,
  eZapfDingbats,
};

inline constexpr size_t kStandardFontCount = 14;

struct CStandardGlyphWidth {
  uint16_t width;
  uint16_t glyphListIndex;
};

// One of the 14 fonts that every PDF reader knows (ISO 32000-1, 9.6.2.2). Lengths are in thousandths of an em.
struct CStandardFont {
  TStandardFont index;
  std::u16string_view postScriptName;
  std::u16string_view family;
  std::u16string_view windowsSubstitute;
  std::string_view encoding;
  std::string_view shortName;  // Its customary key in the default resources of a form.
  int32_t weight;
  uint32_t flags;                  // FontFlag bits.
  std::array<double, 4> fontBBox;  // Left, bottom, right, top.
  double italicAngle;
  double ascent;
  double descent;
  double capHeight;
  double xHeight;
  double stemV;
  double stemH;

  // The encoded glyphs first, in the order of their codes.
  std::span<const CStandardGlyphWidth> GetMetrics() const;
  std::optional<uint16_t> FindWidth(std::string_view glyphName) const;
  // The width of the first glyph whose listed name has this value, such as "Tcommaaccent" for U+0162, which the
  // glyph list also names "Tcedilla".
  std::optional<uint16_t> FindWidthOfCharacter(char16_t character) const;
  // Whether it is Symbol or ZapfDingbats.
  bool HasSymbolicEncoding() const { return index == eSymbol || index == eZapfDingbats; }
};

const CStandardFont& GetStandardFont(TStandardFont index);

// Looks for the exact name or a common alias, such as "Arial,Bold". Null if there is none.
const CStandardFont* FindStandardFont(std::u16string_view name);

// Whether it is the PostScript name of one of them as it stands, not an alias and without a subset tag.
bool IsStandardFontName(std::u16string_view name);

// All names by which FindStandardFont finds it.
std::vector<std::u16string_view> GetStandardFontAliases(TStandardFont index);

}  // namespace PDF
