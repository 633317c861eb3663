// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/mac_glyph_names.h"

#include <algorithm>
#include <array>

#include "base/string_table.h"
#include "fonts/formats/encodings/glyph_list.h"

namespace TTF {
namespace {

// clang-format off
constexpr std::array<std::string_view, kStandardGlyphCount> kStandardOrderList = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less",
    "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r",
    "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "Adieresis", "Aring",
    "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde",
    "aring", "ccedilla", "eacute", "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex",
    "idieresis", "ntilde", "oacute", "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex",
    "udieresis", "dagger", "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls", "registered",
    "copyright", "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus", "lessequal",
    "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi", "integral", "ordfeminine",
    "ordmasculine", "Omega", "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "nonbreakingspace", "Agrave", "Atilde",
    "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright", "divide",
    "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft", "guilsinglright", "fi", "fl",
    "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex",
    "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple",
    "Ograve", "Uacute", "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent",
    "ring", "cedilla", "hungarumlaut", "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron",
    "brokenbar", "Eth", "eth", "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior",
    "threesuperior", "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla",
    "scedilla", "Cacute", "cacute", "Ccaron", "ccaron", "dcroat"};
// clang-format on
constexpr auto kStandardOrder = ZEB::MakeStringTable<kStandardOrderList>();

// The standard order lists the printable characters of Mac OS Roman in the order of their codes.
constexpr uint32_t kFirstPrintable = 0x20, kDelete = 0x7F, kEuroCode = 0xDB;
constexpr size_t kSpaceIndex = 3;

}  // namespace

std::string_view GetStandardMacGlyphName(size_t index) {
  return index < kStandardOrder.size() ? kStandardOrder[index] : std::string_view();
}

std::optional<uint16_t> FindStandardMacGlyph(std::string_view name) {
  const auto found = std::ranges::find(kStandardOrder, name);
  if (found == kStandardOrder.end()) return std::nullopt;
  return static_cast<uint16_t>(found - kStandardOrder.begin());
}

std::string_view GetMacOSRomanName(uint32_t code) {
  if (code < kFirstPrintable || code == kDelete || code > UINT8_MAX) return {};
  if (code == kEuroCode) return "Euro";
  return kStandardOrder[kSpaceIndex + code - kFirstPrintable - (code > kDelete ? 1 : 0)];
}

char16_t GetMacOSRomanUnicode(uint32_t code) { return PDF::CGlyphList::GetUnicode(GetMacOSRomanName(code)); }

// Mac OS moved the euro to the code of the currency sign, but ISO 32000-1, annex D keeps "currency" there in
// MacRomanEncoding, by which 9.6.6.4 finds the glyph of a name in a Macintosh subtable, and readers find it so. A
// program made before the move has the currency sign there, one made since the euro: either name leads to that code.
std::optional<uint8_t> FindMacOSRomanCode(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name == "currency") return static_cast<uint8_t>(kEuroCode);
  for (uint32_t code = kFirstPrintable; code <= UINT8_MAX; ++code) {
    if (GetMacOSRomanName(code) == name) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

}  // namespace TTF
