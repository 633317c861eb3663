// SPDX-License-Identifier: Apache-2.0
#include "linearizer/font_data.h"

#include <cmath>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "fonts/installed/standard_fonts.h"

namespace PDL {
namespace {

// Reads the name, encoding and metrics entries of a simple PDF font, and measures and recodes text
// with them. Read fills the fields; the encoding then links the codes of a text to the codes that
// widths are stored under, by way of glyph names. MeasureText turns bytes into characters with
// widths and spacings, and Reencode changes WinAnsi bytes in place. The standard fonts are built
// once, over width tables whose own encoding stays fixed whatever encoding the font is given
// later.
constexpr std::array<double, 6> kDefaultMatrix = {0.001, 0, 0, 0.001, 0, 0};
constexpr std::array<int16_t, 4> kDefaultBBox = {0, -220, 600, 1000};
constexpr uint32_t kItalicFlag = 64;

// Null for any other name, which ReadEncoding takes to mean that the font keeps the encoding it
// has.
PDEncoding::TPtr FindNamedEncoding(const PDValue& name) {
  if (name.IsToken("/MacRomanEncoding")) return PDEncoding::MacRoman();
  return name.IsToken("/WinAnsiEncoding") ? PDEncoding::WinAnsi() : nullptr;
}

// An integer sets the code and each name after it takes the next one: [65 /A /B 97 /a] assigns 65,
// 66 and 97. The counter has 64 bits so that it can step past the last code instead of wrapping
// round to 0. A negative number becomes a huge one, so the next name ends the loop. What was
// assigned before that stays.
PDEncoding::TPtr ReadDifferences(const PDValue& differences, PDEncoding::TPtr base) {
  const auto encoding = std::make_shared<PDDifferenceEncoding>(std::move(base));
  uint64_t code = 0;
  for (const PDValue& element : differences.elements) {
    if (element.Is(PDValue::TType::Integer)) {
      code = element.number;
    } else if (code < PDF::kSimpleCodeCount) {
      encoding->Assign(static_cast<uint8_t>(code++), element.text);
    } else {
      PDPrintf("Font Encoding retrieval error\n");
      break;
    }
  }
  return encoding;
}

// Widths are looked up by glyph name and stored by code in the encoding chosen here, so the two
// symbol fonts need their own encodings. A code without a known glyph gets 600 in Courier, where
// all glyphs are equally wide, and 0 elsewhere.
std::shared_ptr<const PDAsciiFont> CreateBaseFont(const char* name, PDF::TStandardFont metrics) {
  const PDEncoding::TPtr& encoding = metrics == PDF::eSymbol         ? PDEncoding::Symbol()
                                     : metrics == PDF::eZapfDingbats ? PDEncoding::ZapfDingbats()
                                                                     : PDEncoding::WinAnsi();
  PDAsciiFont::TWidths widths;
  for (uint32_t code = 0; code < widths.size(); ++code) {
    widths[code] = PDF::GetStandardFont(metrics)
                       .FindWidth(encoding->GetGlyphName(code))
                       .value_or(metrics == PDF::eCourier ? 600 : 0);
  }
  return std::make_shared<PDAsciiFont>(name, encoding, widths);
}

std::vector<std::shared_ptr<const PDFontData>> CreateStandardFonts() {
  const auto standard = [](const char* name, PDF::TStandardFont metrics) {
    return std::make_shared<PDStandardFont>(CreateBaseFont(name, metrics));
  };
  const auto helveticaBold = standard("Helvetica-Bold", PDF::eHelveticaBold);
  const auto courier = standard("Courier", PDF::eCourier);
  PDAsciiFont::TWidths wideCourier;
  wideCourier.fill(610);
  return {
      standard("Helvetica", PDF::eHelvetica),
      standard("Helvetica-Italic", PDF::eHelveticaOblique),
      helveticaBold,
      helveticaBold,
      standard("Times", PDF::eTimesRoman),
      standard("Times-Italic", PDF::eTimesItalic),
      standard("Times-Bold", PDF::eTimesBold),
      standard("Times-BoldItalic", PDF::eTimesBoldItalic),
      courier,
      courier,
      courier,
      std::make_shared<PDAsciiFont>("Courier-BoldOblique", PDEncoding::WinAnsi(), wideCourier),
      standard("ZapfDingbats", PDF::eZapfDingbats),
      standard("Symbol", PDF::eSymbol),
  };
}

}  // namespace

PDFontData::PDFontData(PDString name, PDEncoding::TPtr encoding)
    : m_encoding(std::move(encoding)), m_name(std::move(name)), m_matrix(kDefaultMatrix), m_bbox(kDefaultBBox) {}

// A name given to the constructor wins over /BaseFont. Without a usable /Encoding or /ToUnicode
// the fields for them keep their values.
void PDFontData::Read(PDFileReader& file, const PDValue& font) {
  if (m_name.empty()) m_name = PDDecodeName(file.Resolve(font["/BaseFont"]).text);
  const std::vector<PDValue> matrix = file.Resolve(font["/FontMatrix"]).elements;
  // An array of the wrong length is ignored as a whole, so the matrix never mixes entries of the
  // file with defaults.
  for (size_t i = 0; i < m_matrix.size(); ++i)
    m_matrix[i] = matrix.size() == m_matrix.size() ? matrix[i].GetReal() : kDefaultMatrix[i];
  const std::vector<PDValue> bbox = file.Resolve(font["/FontBBox"]).elements;
  for (size_t i = 0; i < m_bbox.size(); ++i) {
    // Rounded first, then held within 16 bits: -220.6 gives -221, and 40000 gives 32767.
    m_bbox[i] =
        bbox.size() == m_bbox.size() ? ZEB::SaturatingCast<int16_t>(std::round(bbox[i].GetReal())) : kDefaultBBox[i];
  }
  m_flags = file.Resolve(font["/FontDescriptor"])["/Flags"].GetInt();

  ReadEncoding(file, file.Resolve(font["/Encoding"]));
  if (const auto cmap = file.DecodeStream(file.Resolve(font["/ToUnicode"], TStreamData::Read))) {
    m_toUnicode = std::make_shared<PDUnicodeEncoding>(*cmap, font["/Encoding"].text);
  }
}

// The named encoding has to be set first, because the differences are laid over what GetEncoding
// returns: that one, else the one the font already had, else WinAnsi.
void PDFontData::ReadEncoding(PDFileReader& file, const PDValue& encoding) {
  if (auto named = FindNamedEncoding(encoding.Is(PDValue::TType::Dictionary) ? encoding["/BaseEncoding"] : encoding)) {
    SetEncoding(std::move(named));
  }
  if (encoding["/Differences"]) SetEncoding(ReadDifferences(file.Resolve(encoding["/Differences"]), GetEncoding()));
}

bool PDFontData::IsBold() const { return m_name.find("Bold") != PDString::npos; }

bool PDFontData::IsItalic() const {
  return (m_flags & kItalicFlag) || m_name.find("Italic") != PDString::npos || m_name.find("Oblique") != PDString::npos;
}

// Finds the font's code for the same glyph: é is 233 in WinAnsi text and 142 in a MacRoman font.
// The code stays as it is when the font has no encoding, shares the text's, or lacks the glyph.
uint32_t PDFontData::ToOwnCode(uint32_t code, const PDEncoding& encoding) const {
  if (!m_encoding || m_encoding.get() == &encoding) return code;
  const std::string_view name = encoding.GetGlyphName(code);
  const uint32_t own = m_encoding->GetCode(name).value_or(0);
  // A minus sign is as wide as the plus sign, not as the hyphen that stands in for it.
  if (own == '-' && name == "minus") return '+';
  return own > 0 ? own : code;
}

CMeasuredText PDFontData::MeasureText(std::string_view text, const CTextState& state,
                                      const PDEncoding* encoding) const {
  if (!encoding) encoding = (m_toUnicode ? m_toUnicode : GetEncoding()).get();
  const double scale = state.horizontalScaling / 100;
  // A size of 0 counts as 1, so that the widths do not all vanish.
  const double size = state.fontSize == 0 ? 1 : state.fontSize;

  CMeasuredText measured;
  for (uint32_t code : ZEB::AsBytes(text)) {
    std::u16string characters = encoding->ToUnicode(code);
    // A gap in the ToUnicode map is filled from the font's encoding, or without one by taking the
    // code itself as the character.
    if (characters.empty() && encoding == m_toUnicode.get()) {
      characters = m_encoding ? m_encoding->ToUnicode(code) : std::u16string(1, static_cast<char16_t>(code));
    }
    if (characters.empty()) continue;
    // A code that stands for several characters, such as a ligature, keeps its value, since its
    // width belongs to the code as a whole.
    if (characters.size() == 1) code = ToOwnCode(code, *encoding);

    measured.text += characters;
    // The new places are filled with 0 and the last is then set. A ligature read as "fi" and 500
    // wide at size 12 gives the widths 0 and 6.
    measured.widths.resize(measured.text.size());
    measured.spacings.resize(measured.text.size());
    measured.widths.back() = GetWidth(code) / 1000.0 * size * scale;
    // Spacings are not multiplied by the font size, but horizontal scaling applies to them too.
    measured.spacings.back() = (state.characterSpacing + (code == ' ' ? state.wordSpacing : 0)) * scale;
  }
  return measured;
}

void PDFontData::Reencode(PDString& text) const {
  // Without the cast to uint8_t, codes above 127 would be negative where char is signed.
  for (char& code : text) code = static_cast<char>(GetEncoding()->FromWinAnsi(static_cast<uint8_t>(code)));
}

PDAsciiFont::PDAsciiFont(PDString name, PDEncoding::TPtr encoding, const TWidths& widths, PDString codeMap)
    : PDFontData(std::move(name), std::move(encoding)), m_widths(widths), m_codeMap(std::move(codeMap)) {}

void PDAsciiFont::Reencode(PDString& text) const {
  if (m_encoding) return PDFontData::Reencode(text);
  for (char& code : text) {
    // The position in the map is the font's code: with the map "xyz", 'y' becomes 1. Codes that
    // are not in the map stay.
    if (const size_t own = m_codeMap.find(code); own != PDString::npos) code = static_cast<char>(own);
  }
}

// The base class is initialized before m_base, so the name and the encoding are read before the
// pointer is moved from.
PDStandardFont::PDStandardFont(std::shared_ptr<const PDAsciiFont> base)
    : PDFontData(base->GetName(), base->GetEncoding()), m_base(std::move(base)) {}

std::span<const std::shared_ptr<const PDFontData>> PDStandardFont::InitTables() {
  // Built on the first call and kept until the program ends, so the returned span stays valid.
  static const std::vector<std::shared_ptr<const PDFontData>> fonts = CreateStandardFonts();
  return fonts;
}

// Through the glyph's name, in the encoding that the base font's widths are indexed by. WinAnsi codes would give a
// symbol font the widths of other glyphs.
uint32_t PDStandardFont::GetWidth(uint32_t code) const {
  return m_base->GetWidth(m_base->GetEncoding()->GetCode(GetEncoding()->GetGlyphName(code)).value_or(code));
}

}  // namespace PDL
