// SPDX-License-Identifier: Apache-2.0
#include "fonts/installed/standard_fonts.h"

#include <algorithm>
#include <array>

#include "base/string_table.h"
#include "base/table_column.h"
#include "fonts/formats/encodings/generated_tables.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/programs/font_program.h"

namespace PDF {
namespace {

using namespace FontFlag;

// clang-format off
constexpr CStandardFont kFonts[kStandardFontCount] = {
    {eCourier, u"Courier", u"Courier", u"CourierNew", "StandardEncoding", "Cour",
     400, kFixedPitch | kNonsymbolic, {-23, -250, 715, 805}, 0, 629, -157, 562, 426, 51, 51},
    {eCourierBold, u"Courier-Bold", u"Courier", u"CourierNew,Bold", "StandardEncoding", "CoBo",
     700, kFixedPitch | kNonsymbolic, {-113, -250, 749, 801}, 0, 629, -157, 562, 439, 106, 84},
    {eCourierBoldOblique, u"Courier-BoldOblique", u"Courier", u"CourierNew,BoldItalic", "StandardEncoding", "CoBO",
     700, kFixedPitch | kNonsymbolic | kItalic, {-57, -250, 869, 801}, -12, 629, -157, 562, 439, 106, 84},
    {eCourierOblique, u"Courier-Oblique", u"Courier", u"CourierNew,Italic", "StandardEncoding", "CoOb",
     400, kFixedPitch | kNonsymbolic | kItalic, {-27, -250, 849, 805}, -12, 629, -157, 562, 426, 51, 51},
    {eHelvetica, u"Helvetica", u"Helvetica", u"Arial", "StandardEncoding", "Helv",
     400, kNonsymbolic, {-166, -225, 1000, 931}, 0, 718, -207, 718, 523, 88, 76},
    {eHelveticaBold, u"Helvetica-Bold", u"Helvetica", u"Arial,Bold", "StandardEncoding", "HeBo",
     700, kNonsymbolic, {-170, -228, 1003, 962}, 0, 718, -207, 718, 532, 140, 118},
    {eHelveticaBoldOblique, u"Helvetica-BoldOblique", u"Helvetica", u"Arial,BoldItalic", "StandardEncoding", "HeBO",
     700, kNonsymbolic | kItalic, {-174, -228, 1114, 962}, -12, 718, -207, 718, 532, 140, 118},
    {eHelveticaOblique, u"Helvetica-Oblique", u"Helvetica", u"Arial,Italic", "StandardEncoding", "HeOb",
     400, kNonsymbolic | kItalic, {-170, -225, 1116, 931}, -12, 718, -207, 718, 523, 88, 76},
    {eSymbol, u"Symbol", u"Symbol", u"Symbol", "SymbolEncoding", "Symb",
     400, kSymbolic, {-180, -293, 1090, 1010}, 0, 1010, -293, 700, 500, 85, 92},
    {eTimesBold, u"Times-Bold", u"Times", u"TimesNewRoman,Bold", "StandardEncoding", "TiBo",
     700, kSerif | kNonsymbolic, {-168, -218, 1000, 935}, 0, 683, -217, 676, 461, 139, 44},
    {eTimesBoldItalic, u"Times-BoldItalic", u"Times", u"TimesNewRoman,BoldItalic", "StandardEncoding", "TiBI",
     700, kSerif | kNonsymbolic | kItalic, {-200, -218, 996, 921}, -15, 683, -217, 669, 462, 121, 42},
    {eTimesItalic, u"Times-Italic", u"Times", u"TimesNewRoman,Italic", "StandardEncoding", "TiIt",
     400, kSerif | kNonsymbolic | kItalic, {-169, -217, 1010, 883}, -15, 683, -217, 653, 441, 76, 32},
    {eTimesRoman, u"Times-Roman", u"Times", u"TimesNewRoman", "StandardEncoding", "TiRo",
     400, kSerif | kNonsymbolic, {-168, -218, 1000, 898}, 0, 683, -217, 662, 450, 84, 28},
    {eZapfDingbats, u"ZapfDingbats", u"ZapfDingbats", u"ZapfDingbats", "ZapfDingbatsEncoding", "ZaDb",
     400, kSymbolic, {-1, -143, 981, 820}, 0, 820, -143, 0, 0, 90, 28},
};
// clang-format on

struct Alias {
  // One spelling under which a standard font is looked up. It is matched exactly, so case, commas
  // and hyphens count.
  std::u16string_view name;
  TStandardFont font;
};

// Must stay in ascending order of UTF-16 units, because FindStandardFont searches it by halving. A
// comma sorts before a hyphen and a hyphen before a letter, so "Arial,Italic" comes before
// "Arial-Bold" and "ArialMT" after both. The PostScript names of the fonts have to be listed too,
// since IsStandardFontName goes through the same search.
constexpr Alias kAliasList[] = {
    {u"Arial", eHelvetica},
    {u"Arial,Bold", eHelveticaBold},
    {u"Arial,BoldItalic", eHelveticaBoldOblique},
    {u"Arial,Italic", eHelveticaOblique},
    {u"Arial-Bold", eHelveticaBold},
    {u"Arial-BoldItalic", eHelveticaBoldOblique},
    {u"Arial-BoldItalicMT", eHelveticaBoldOblique},
    {u"Arial-BoldMT", eHelveticaBold},
    {u"Arial-Italic", eHelveticaOblique},
    {u"Arial-ItalicMT", eHelveticaOblique},
    {u"ArialMT", eHelvetica},
    {u"ArialMT,Bold", eHelveticaBold},
    {u"ArialMT,BoldItalic", eHelveticaBoldOblique},
    {u"ArialMT,Italic", eHelveticaOblique},
    {u"Courier", eCourier},
    {u"Courier,Bold", eCourierBold},
    {u"Courier,BoldItalic", eCourierBoldOblique},
    {u"Courier,BoldOblique", eCourierBoldOblique},
    {u"Courier,Italic", eCourierOblique},
    {u"Courier,Oblique", eCourierOblique},
    {u"Courier-Bold", eCourierBold},
    {u"Courier-BoldOblique", eCourierBoldOblique},
    {u"Courier-Oblique", eCourierOblique},
    {u"CourierNew", eCourier},
    {u"CourierNew,Bold", eCourierBold},
    {u"CourierNew,BoldItalic", eCourierBoldOblique},
    {u"CourierNew,Italic", eCourierOblique},
    {u"CourierNew-Bold", eCourierBold},
    {u"CourierNew-BoldItalic", eCourierBoldOblique},
    {u"CourierNew-Italic", eCourierOblique},
    {u"CourierNewPS-BoldItalicMT", eCourierBoldOblique},
    {u"CourierNewPS-BoldMT", eCourierBold},
    {u"CourierNewPS-ItalicMT", eCourierOblique},
    {u"CourierNewPSMT", eCourier},
    {u"Helvetica", eHelvetica},
    {u"Helvetica,Bold", eHelveticaBold},
    {u"Helvetica,BoldItalic", eHelveticaBoldOblique},
    {u"Helvetica,BoldOblique", eHelveticaBoldOblique},
    {u"Helvetica,Italic", eHelveticaOblique},
    {u"Helvetica,Oblique", eHelveticaOblique},
    {u"Helvetica-Bold", eHelveticaBold},
    {u"Helvetica-BoldItalic", eHelveticaBoldOblique},
    {u"Helvetica-BoldOblique", eHelveticaBoldOblique},
    {u"Helvetica-Italic", eHelveticaOblique},
    {u"Helvetica-Oblique", eHelveticaOblique},
    {u"Symbol", eSymbol},
    // Readers draw Symbol and ZapfDingbats for the styles that Windows writers name by a comma, as they do for the
    // other faces.
    {u"Symbol,Bold", eSymbol},
    {u"Symbol,BoldItalic", eSymbol},
    {u"Symbol,Italic", eSymbol},
    {u"SymbolMT", eSymbol},
    {u"SymbolMT,Bold", eSymbol},
    {u"SymbolMT,BoldItalic", eSymbol},
    {u"SymbolMT,Italic", eSymbol},
    {u"Times,Bold", eTimesBold},
    {u"Times,BoldItalic", eTimesBoldItalic},
    {u"Times,Italic", eTimesItalic},
    {u"Times-Bold", eTimesBold},
    {u"Times-BoldItalic", eTimesBoldItalic},
    {u"Times-Italic", eTimesItalic},
    {u"Times-Roman", eTimesRoman},
    {u"TimesNewRoman", eTimesRoman},
    {u"TimesNewRoman,Bold", eTimesBold},
    {u"TimesNewRoman,BoldItalic", eTimesBoldItalic},
    {u"TimesNewRoman,Italic", eTimesItalic},
    {u"TimesNewRoman-Bold", eTimesBold},
    {u"TimesNewRoman-BoldItalic", eTimesBoldItalic},
    {u"TimesNewRoman-Italic", eTimesItalic},
    {u"TimesNewRomanPS", eTimesRoman},
    {u"TimesNewRomanPS-Bold", eTimesBold},
    {u"TimesNewRomanPS-BoldItalic", eTimesBoldItalic},
    {u"TimesNewRomanPS-BoldItalicMT", eTimesBoldItalic},
    {u"TimesNewRomanPS-BoldMT", eTimesBold},
    {u"TimesNewRomanPS-Italic", eTimesItalic},
    {u"TimesNewRomanPS-ItalicMT", eTimesItalic},
    {u"TimesNewRomanPSMT", eTimesRoman},
    {u"ZapfDingbats", eZapfDingbats},
    {u"ZapfDingbats,Bold", eZapfDingbats},
    {u"ZapfDingbats,BoldItalic", eZapfDingbats},
    {u"ZapfDingbats,Italic", eZapfDingbats},
};
// A row put in the wrong place stops the build here; otherwise the binary search would silently
// miss some names.
static_assert(std::ranges::is_sorted(kAliasList, {}, &Alias::name));

// The names and the fonts apart, in the order of the names, so that neither holds a pointer.
constexpr auto kAliasNames = ZEB::MakeStringTable<kAliasList, &Alias::name>();
// Shares its positions with kAliasNames: the entry at position i of one belongs to position i of
// the other. Position 0, for instance, pairs "Arial" with eHelvetica.
constexpr auto kAliasFonts = ZEB::MakeColumn<kAliasList>(&Alias::font);

}  // namespace

// The widths of all the fonts lie one after another in a single table, and the slice for this font
// says where its run starts and how long it is. A slice with offset 10 and count 3 yields the
// entries 10, 11 and 12. The result is a view into that table, not a copy.
std::span<const CStandardGlyphWidth> CStandardFont::GetMetrics() const {
  const CTableSlice slice = Generated::kStandardFontWidths[index];
  return Generated::kStandardWidths.subspan(slice.offset, slice.count);
}

// Turns the name into its position in the glyph list and compares positions, so just the glyph of
// that very name matches. Another name for the same character is found through
// FindWidthOfCharacter.
std::optional<uint16_t> CStandardFont::FindWidth(std::string_view glyphName) const {
  const auto metrics = GetMetrics();
  // A linear search, because the entries follow the order of the codes and not that of their glyph
  // list positions.
  const auto found = std::ranges::find(metrics, CGlyphList::Find(glyphName), &CStandardGlyphWidth::glyphListIndex);
  // No value tells a caller that the font lacks the glyph, which differs from a glyph whose width
  // is 0.
  if (found == metrics.end()) return std::nullopt;
  return found->width;
}

// Compares Unicode values instead of names. Since GetMetrics puts the encoded glyphs first, an
// encoded glyph wins over an unencoded one of the same value.
std::optional<uint16_t> CStandardFont::FindWidthOfCharacter(char16_t character) const {
  const auto metrics = GetMetrics();
  const auto found = std::ranges::find_if(metrics, [character](const CStandardGlyphWidth& glyph) {
    return CGlyphList::GetUnicode(glyph.glyphListIndex) == character;
  });
  if (found == metrics.end()) return std::nullopt;
  return found->width;
}

// Indexes the rows directly, so kFonts has to keep the order of TStandardFont. The index is not
// checked. The reference is to a constant and stays valid for the life of the program.
const CStandardFont& GetStandardFont(TStandardFont index) { return kFonts[index]; }

// Expects a name without blanks: "TimesNewRoman" is listed, "Times New Roman" is not and gives
// null.
const CStandardFont* FindStandardFont(std::u16string_view name) {
  // Finds the first listed name that is not less than the one sought, which may be just a
  // neighbour: "Arial,Black" lands on "Arial,Bold".
  const auto alias = std::ranges::lower_bound(kAliasNames, name);
  // Hence the comparison for equality. The test against the end comes first, since a name that
  // sorts after the last row, such as "Zebra", leaves nothing to dereference.
  return alias != kAliasNames.end() && *alias == name ? &kFonts[kAliasFonts[alias.Index()]] : nullptr;
}

// "Arial" is found as an alias of Helvetica but differs from that font's PostScript name, so the
// answer is false. "ABCDEF+Helvetica" is not found at all.
bool IsStandardFontName(std::u16string_view name) {
  const CStandardFont* standard = FindStandardFont(name);
  return standard && standard->postScriptName == name;
}

// Looks at each row, as the rows are sorted by name and those of one font may lie apart. The
// result keeps that order and includes the PostScript name: for eZapfDingbats it is the plain
// name, then the ones with ",Bold", ",BoldItalic" and ",Italic".
std::vector<std::u16string_view> GetStandardFontAliases(TStandardFont index) {
  std::vector<std::u16string_view> names;
  for (size_t alias = 0; alias < kAliasFonts.size(); ++alias) {
    if (kAliasFonts[alias] == index) names.push_back(kAliasNames[alias]);
  }
  return names;
}

}  // namespace PDF
