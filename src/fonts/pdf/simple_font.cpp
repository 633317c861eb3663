// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/simple_font.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "base/unicode.h"
#include "fonts/formats/encodings/glyph_list.h"
#include "fonts/pdf/font_descriptor.h"
#include "pdf/objects/values.h"

namespace PDF {
namespace {

struct StandardFamily {
  TStandardFont regular, bold, italic, boldItalic;
};

constexpr StandardFamily kHelvetica = {eHelvetica, eHelveticaBold, eHelveticaOblique, eHelveticaBoldOblique};
constexpr StandardFamily kCourier = {eCourier, eCourierBold, eCourierOblique, eCourierBoldOblique};
constexpr StandardFamily kTimes = {eTimesRoman, eTimesBold, eTimesItalic, eTimesBoldItalic};
constexpr StandardFamily kSymbol = {eSymbol, eSymbol, eSymbol, eSymbol};
constexpr StandardFamily kDingbats = {eZapfDingbats, eZapfDingbats, eZapfDingbats, eZapfDingbats};

struct FamilyHint {
  std::string_view word;
  const StandardFamily& family;
};

// The first word that the name contains decides.
constexpr FamilyHint kFamilyHints[] = {
    {"Arial", kHelvetica}, {"Courier", kCourier}, {"Elite", kCourier}, {"Pica", kCourier},      {"Times", kTimes},
    {"Roman", kTimes},     {"Century", kTimes},   {"Symbol", kSymbol}, {"Dingbats", kDingbats},
};

bool ContainsAny(std::string_view name, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [name](std::string_view word) { return name.find(word) != name.npos; });
}

const StandardFamily& ChooseFamily(std::string_view name, uint32_t flags) {
  for (const FamilyHint& hint : kFamilyHints) {
    if (ContainsAny(name, {hint.word})) return hint.family;
  }
  if (flags & FontFlag::kFixedPitch) return kCourier;
  return flags & FontFlag::kSerif ? kTimes : kHelvetica;
}

// The code that FirstChar or LastChar gives, or the one taken where it names none.
int64_t CodeOr(int64_t code, int64_t absent) { return code >= 0 && code <= UINT8_MAX ? code : absent; }

}  // namespace

const CStandardFont& GetStandardFontFromName(CFont& font) {
  constexpr size_t kMaxNameLength = 256;
  const std::string name = ZEB::Utf16ToUtf8(font.GetNameW()).value_or("").substr(0, kMaxNameLength);
  const uint32_t flags = CFontDescriptor::GetFlags(font.GetFontDescriptor());

  const bool bold = ContainsAny(name, {"Semibold", "Demibold", "Bold", "Extrabold", "Ultrabold", "Heavy", "Black"});
  const bool italic = (flags & FontFlag::kItalic) || ContainsAny(name, {"Italic", "Oblique"});
  const StandardFamily& family = ChooseFamily(name, flags);
  if (bold) return GetStandardFont(italic ? family.boldItalic : family.bold);
  return GetStandardFont(italic ? family.italic : family.regular);
}

std::optional<uint16_t> FindStandardWidth(const CStandardFont& standard, std::string_view glyphName) {
  if (const std::optional<uint16_t> width = standard.FindWidth(glyphName)) return width;
  if (const char16_t named = CGlyphList::GetCharacterOfName(glyphName)) return standard.FindWidthOfCharacter(named);
  return std::nullopt;
}

// Without a descriptor there are no flags to go by, and poppler and MuPDF both place such a font at the widths of
// Times-Roman, whatever its name: "MyArialFont", "Courier-X" or "ABCDEF+Helvetica" alike. Taken by the name, Helvetica
// moved each word after the first. Symbol or ZapfDingbats under a subset tag reads its codes through the encoding of
// its own, whose glyphs Times-Roman lacks: it keeps its own metrics, which the face taken for it draws them by.
const CStandardFont& GetStandardFontOfWidths(CFont& font) {
  if (font.GetFontDescriptor()) return GetStandardFontFromName(font);
  const CStandardFont* own = FindStandardFont(font.GetUntaggedNameW());
  return own && own->HasSymbolicEncoding() ? *own : GetStandardFont(eTimesRoman);
}

std::unique_ptr<CEncoding> CSimpleFont::CreateEncoding() {
  const CObjectPtr entry = (*this)["Encoding"];
  std::unique_ptr<CEncoding> encoding;
  if (!entry.EqualsName("NULL")) encoding = CEncoding::Create(entry, this, TEncodingKind::Simple);
  return encoding ? std::move(encoding) : CEncoding::CreateDefault(this);
}

double CSimpleFont::GetWidth(uint16_t code) { return code < kSimpleCodeCount ? GetWidths()[code] : 0; }

std::span<double> CSimpleFont::GetWidths() {
  if (!m_widthsLoaded) {
    LoadWidths();
    m_widthsLoaded = true;
  }
  return m_widths;
}

void CSimpleFont::LoadWidths() {
  if (const CObjectPtr widths = (*this)["Widths"]; widths.IsArray()) return ReadWidthsArray(widths);
  if (TakeGlyphWidths(m_widths)) return;
  if (const CStandardFont* standard = FindStandardFont(GetNameW())) {
    TakeStandardWidths(*standard, standard->GetMetrics().front().width);
  } else {
    // ISO 32000-1, table 122: MissingWidth is the width of the codes that Widths does not give, and poppler places
    // a code that the standard font gives no width, as one below 32, by it. A symbolic font's codes are placed by
    // the glyphs that readers name for them, which its own encoding does not.
    TakeStandardWidths(GetStandardFontOfWidths(*this), IsSymbolicCached() ? 0 : GetMissingWidth());
  }
}

// FirstChar and LastChar name codes (ISO 32000-1, table 111). One that names no code is taken as absent, as readers
// take it: Widths then starts at code 0, or runs to its end. A LastChar that is no integer is taken as absent too,
// where a real read as the integer below it may end Widths before FirstChar. Read as they stood, a FirstChar of -1 or
// 2^31 or a LastChar of 2.5 gave each code the width of its neighbour or none, and the output stacked the glyphs on
// one another and lost their text at exit 0. A FirstChar that is a real is read as the nearest integer, half up, as
// MuPDF reads it: truncated, 31.5 gave each code the width of the one before, as no reader places it.
int64_t CSimpleFont::ReadFirstChar() {
  const CObjectPtr firstChar = (*this)["FirstChar"];
  if (firstChar.IsReal()) return CodeOr(TruncateReal(std::floor(firstChar.GetRealValue() + 0.5)), 0);
  return firstChar.IsInteger() ? CodeOr(firstChar.GetInteger64Value(), 0) : 0;
}

int64_t CSimpleFont::ReadLastChar() {
  const CObjectPtr lastChar = (*this)["LastChar"];
  return lastChar.IsInteger() ? CodeOr(lastChar.GetInteger64Value(), UINT8_MAX) : UINT8_MAX;
}

void CSimpleFont::ReadWidthsArray(const CObjectPtr& widths) {
  const int64_t first = ReadFirstChar();
  const int64_t last = std::min<int64_t>(ReadLastChar(), first + widths.GetSize() - 1);
  m_widths.fill(GetMissingWidth());
  for (int64_t code = first; code <= last; ++code) {
    m_widths[code] = widths[static_cast<int>(code - first)].GetRealValue();
  }
}

// A name that the metrics lack but that Adobe's glyph naming reads as one character, by its value ("uni0041",
// "u0042") or as a variant ("A.sc", "uni0041.sc", "a.alt"), has the width of the glyph that the metrics list for
// that character under any of its names ("uni0162" that of "Tcommaaccent"): the program that takes the font's place
// draws that character, which the width of others drew over its neighbours. A name of several characters or of one
// that the metrics lack keeps the width of others.
void CSimpleFont::TakeStandardWidths(const CStandardFont& standard, double widthOfOthers) {
  std::ranges::transform(GetEncoding()->GetGlyphNames(), m_widths.begin(), [&](std::string_view glyphName) {
    const std::optional<uint16_t> width = FindStandardWidth(standard, glyphName);
    return width ? *width : widthOfOthers;
  });
}

double CSimpleFont::GetDefaultWidth() {
  if (const double width = GetSpaceGlyphWidth(); width != 0) return width;
  if (const double width = GetWidth(' '); width != 0) return width;
  return GetFallbackWidth();
}

double CSimpleFont::GetAverageWidth() {
  if (const double width = GetSpaceGlyphWidth(); width != 0) return width;
  double sum = 0;
  size_t count = 0;
  for (const CObjectPtr& element : (*this)["Widths"].Elements()) {
    const double width = element.GetRealValue();
    sum += width;
    count += width != 0;
  }
  return sum != 0 ? sum / count : GetFallbackWidth();
}

double CSimpleFont::GetSpaceGlyphWidth() {
  const uint32_t code = GetEncoding()->GetCodeByName("space");
  return code == kNoCode ? 0 : GetWidth(static_cast<uint16_t>(code));
}

double CSimpleFont::GetMissingWidth() {
  const CFontDescriptor* descriptor = GetFontDescriptor();
  return descriptor ? descriptor->GetMissingWidth() : 0;
}

double CSimpleFont::GetFallbackWidth() {
  if (const double width = GetMissingWidth(); width != 0) return width;
  const double scale = GetUnitsScale();  // The matrix of a Type 3 font may turn the glyphs, which makes this 0.
  return scale != 0 ? GuessTypicalWidth() * (kStandardUnitsScale / scale) : GuessTypicalWidth();
}

}  // namespace PDF
