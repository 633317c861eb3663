// SPDX-License-Identifier: Apache-2.0
// Writes a CPFB as a font program.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "base/ascii.h"
#include "base/byte_writer.h"
#include "base/format.h"
#include "fonts/formats/type1/eexec.h"
#include "fonts/formats/type1/segments.h"
#include "fonts/formats/type1/type1_font.h"
#include "streams/memory_stream.h"

namespace PFB {
namespace {

// Three empty procedures fill entries 0 to 2, so the hint replacement code is entry 3. It runs a
// procedure found in internaldict, or else replaces its argument with 3. The text is appended
// without formatting, so its percent sign is not doubled.
constexpr std::string_view kOtherSubrs = R"(% This code to be used for hint replacement only.
/OtherSubrs
[{} {} {}
{systemdict /internaldict known not
{pop 3}
{1183615869 systemdict /internaldict get exec
dup /startlock known
{/startlock get exec}
{dup /strtlck known
{/strtlck get exec}
{pop 3}
ifelse}
ifelse}
ifelse
} executeonly
] noaccess def
)";

template <class... Args>
void AddLine(std::string& text, std::string_view format, const Args&... args) {
  text += ZEB::FormatA(format, args...);
  text += '\n';
}

const char* BooleanText(bool value) { return value ? "true" : "false"; }

// Bytes that would end a name become #xx, which is also how our scanner gets them back.
std::string EscapeName(std::string_view name) {
  std::string escaped;
  for (size_t i = 0; i < name.size(); ++i) {
    const uint8_t c = name[i];
    // A # is escaped only where two hex digits follow and would be taken for an escape: "A#41"
    // becomes "A#2341", while "A#x" stays as it is.
    const bool readsAsEscape =
        c == '#' && i + 2 < name.size() && ZEB::IsHexDigit(name[i + 1]) && ZEB::IsHexDigit(name[i + 2]);
    if (c <= ' ' || readsAsEscape || std::string_view("%()/<>[]{}").find(name[i]) != std::string_view::npos) {
      escaped += ZEB::FormatA("#%02X", c);
    } else {
      escaped += name[i];
    }
  }
  return escaped;
}

std::string EscapeString(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // Control characters become three octal digits: a line feed, 10, is written as \012. Testing
    // for c >= 0 lets bytes above 127 through unchanged where char is signed.
    if (c >= 0 && c < ' ') {
      escaped += {'\\', '0', static_cast<char>('0' + c / 8), static_cast<char>('0' + c % 8)};
      continue;
    }
    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// A glyph with more codes than this is duplicated.
constexpr size_t kMaxCodesPerGlyph = 5;

// The glyph keeps its first five codes, and each copy takes up to five of the rest. Of 12 codes,
// the original keeps 5, the first copy gets 5 and the second 2.
void SpreadCodes(CPFB& font, size_t glyph, std::span<const size_t> codes) {
  // Copied by value, because AddGlyph can reallocate the glyphs and leave a reference dangling.
  const CPFB::Glyph original = font.GetGlyphs()[glyph];
  int number = 0;
  for (size_t first = kMaxCodesPerGlyph; first <= codes.size(); first += kMaxCodesPerGlyph) {
    std::string name;
    do {
      // Counts on past names already in use: if the font has an "A_1", the first copy of "A" is
      // "A_2".
      name = ZEB::FormatA("%s_%d", original.name, ++number);
    } while (font.FindGlyph(name));
    font.AddGlyph(name, original.charString);
    for (const size_t code : codes.subspan(first, std::min(kMaxCodesPerGlyph, codes.size() - first))) {
      // The encoding holds views, so it takes the interned name of the new glyph and not the local
      // string.
      font.m_encoding[code] = font.GetGlyphs().back().name;
    }
  }
}

void NormalizeEncoding(CPFB& font) {
  // Codes are gathered by glyph index before anything is duplicated. New glyphs go to the end, so
  // the indexes collected here stay right while SpreadCodes adds to the font.
  std::map<size_t, std::vector<size_t>> codesByGlyph;
  for (size_t code = 0; code < kEncodingSize; ++code) {
    if (!NamesGlyph(font.m_encoding[code])) continue;
    if (const std::optional<size_t> glyph = font.FindGlyph(font.m_encoding[code])) {
      codesByGlyph[*glyph].push_back(code);
    } else {
      font.m_encoding[code] = kNotdef;
    }
  }
  for (const auto& [glyph, codes] : codesByGlyph) {
    if (codes.size() > kMaxCodesPerGlyph) SpreadCodes(font, glyph, codes);
  }
}

void AddFontInfo(std::string& text, const CPFB& font) {
  AddLine(text, "/FontInfo 16 dict dup begin");
  for (const auto& [key, value] :
       {std::pair{"FullName", font.m_fullName}, {"FamilyName", font.m_familyName}, {"Weight", font.m_weight}}) {
    if (!value.empty()) AddLine(text, "/%s (%s) readonly def", key, EscapeString(value));
  }
  AddLine(text, "/ItalicAngle %f def", font.m_italicAngle);
  AddLine(text, "/isFixedPitch %s def", BooleanText(font.m_isFixedPitch));
  AddLine(text, "/UnderlinePosition %f def", font.m_underlinePosition);
  AddLine(text, "/UnderlineThickness %f def", font.m_underlineThickness);
  AddLine(text, "end readonly def");
}

void AddEncoding(std::string& text, const CPFB& font) {
  AddLine(text, "/Encoding 256 array");
  // Fills the whole array with .notdef, so that below only the codes in use need an entry.
  AddLine(text, "0 1 255 {1 index exch /.notdef put} for");
  for (size_t code = 0; code < kEncodingSize; ++code) {
    if (NamesGlyph(font.m_encoding[code])) AddLine(text, "dup %d /%s put", code, EscapeName(font.m_encoding[code]));
  }
  // Without any code in use, one entry is still written, so the array is always followed by at
  // least one `dup ... put`.
  if (std::ranges::none_of(font.m_encoding, NamesGlyph)) AddLine(text, "dup 0 /.notdef put");
  AddLine(text, "readonly def");
}

std::string MakeClearText(const CPFB& font) {
  const std::string fontName = EscapeName(font.m_fontName);
  std::string text;
  // The doubled percent sign comes out of the formatting as one, giving the "%!" that a PostScript
  // file starts with.
  AddLine(text, "%%!FontType1-1.0: %s %s", fontName.empty() ? "(null)" : fontName,
          font.m_version.empty() ? "001.000" : EscapeString(font.m_version));
  // Room for the nine keys that the clear text can define, and for Private and CharStrings, which
  // the encrypted part puts into the same dictionary. A further key needs a larger size, as level
  // 1 dictionaries do not grow.
  AddLine(text, "11 dict begin");
  AddFontInfo(text, font);
  if (!fontName.empty()) AddLine(text, "/FontName /%s def", fontName);
  AddEncoding(text, font);
  AddLine(text, "/PaintType %d def", font.m_paintType);
  AddLine(text, "/FontType %d def", font.m_fontType);
  const auto& [a, b, c, d, e, f] = font.m_fontMatrix;
  AddLine(text, "/FontMatrix [%f %f %f %f %f %f] readonly def", a, b, c, d, e, f);
  const auto& [left, bottom, right, top] = font.m_fontBBox;
  AddLine(text, "/FontBBox {%f %f %f %f} readonly def", left, bottom, right, top);
  if (font.m_uniqueID != 0) AddLine(text, "/UniqueID %d def", font.m_uniqueID);
  if (font.m_strokeWidth != 0) AddLine(text, "/StrokeWidth %f def", font.m_strokeWidth);
  // Leaves the font dictionary on the operand stack, where the encrypted part picks it up with
  // `dup /Private`.
  AddLine(text, "currentdict end");
  AddLine(text, "currentfile eexec");
  return text;
}

void AddHints(std::string& text, const CFontValues& font) {
  for (const HintArray& zones : {kBlueValues, kOtherBlues, kFamilyBlues, kFamilyOtherBlues}) {
    std::string values;
    // Rounds to whole numbers with halves going up: 12.5 becomes 13 and -12.5 becomes -12.
    for (const double value : font.*zones.values) values += ZEB::FormatA("%d ", Truncate(std::floor(value + 0.5)));
    // BlueValues is written even when empty; the other zones only when they have values.
    if (!values.empty() || zones.values == kBlueValues.values) AddLine(text, "/%s [%s] def", zones.key, values);
  }
  if (font.m_blueScale != CFontValues::kDefaultBlueScale) AddLine(text, "/BlueScale %f def", font.m_blueScale);
  if (font.m_blueShift != CFontValues::kDefaultBlueShift) AddLine(text, "/BlueShift %d def", font.m_blueShift);
  if (font.m_blueFuzz != CFontValues::kDefaultBlueFuzz) AddLine(text, "/BlueFuzz %d def", font.m_blueFuzz);
  if (font.m_stdHW != 0) AddLine(text, "/StdHW [%f] def", font.m_stdHW);
  if (font.m_stdVW != 0) AddLine(text, "/StdVW [%f] def", font.m_stdVW);
  for (const HintArray& stems : {kStemSnapH, kStemSnapV}) {
    std::string values;
    for (const double value : font.*stems.values) values += ZEB::FormatA("%f ", value);
    if (!values.empty()) AddLine(text, "/%s [%s] def", stems.key, values);
  }
  AddLine(text, "/ForceBold %s def", BooleanText(font.m_forceBold));
  if (font.m_languageGroup != 0) {
    AddLine(text, "/LanguageGroup %d def", font.m_languageGroup);
    AddLine(text, "/RndStemUp false def");
  }
}

// Adds "<length> RD <bytes>".
void AddCharString(std::string& text, const CharString& charString, int32_t lenIV) {
  // `lenIV` leading bytes go in front and are encrypted with the rest, and the length written
  // counts them: 10 bytes with a lenIV of 4 give "14 RD " and 14 bytes. A negative lenIV means
  // neither padding nor encryption.
  CharString bytes(std::max(lenIV, 0), CCipher::kLeadingByte);
  bytes.insert(bytes.end(), charString.begin(), charString.end());
  if (lenIV >= 0) CCipher(CCipher::kCharStringKey).Encrypt(bytes);
  text += ZEB::FormatA("%d RD ", bytes.size());
  text += ZEB::AsText(bytes);
}

void AddCharStrings(std::string& text, const CPFB& font, int32_t lenIV) {
  if (!font.m_subrs.empty()) {
    // The array has the full count even if entries are skipped below, as charstrings call
    // subroutines by index and the numbers must not shift.
    AddLine(text, "/Subrs %d array", font.m_subrs.size());
    for (size_t index = 0; index < font.m_subrs.size(); ++index) {
      // Without encryption an empty subroutine is one that the font defines; with it, one too short to hold the
      // leading bytes, which the font does not define.
      if (font.m_subrs[index].empty() && lenIV >= 0) continue;
      text += ZEB::FormatA("dup %d ", index);
      AddCharString(text, font.m_subrs[index], lenIV);
      text += " NP\n";
    }
    AddLine(text, "ND");
  }
  // The stack holds the font dictionary twice, then /Private and its dictionary, so `2 index`
  // fetches the font dictionary to receive CharStrings. Another value left on the stack before
  // this line would make it fetch the wrong one.
  AddLine(text, "2 index /CharStrings %d dict dup begin", font.GetGlyphs().size());
  for (const CPFB::Glyph& glyph : font.GetGlyphs()) {
    text += ZEB::FormatA("/%s ", EscapeName(glyph.name));
    AddCharString(text, glyph.charString, lenIV);
    text += " ND\n";
  }
}

std::string MakePrivateText(const CPFB& font, Segments segments) {
  // The padding is repeated for every charstring, so a font must not choose it freely.
  constexpr int32_t kMaxLenIV = 255;
  // The font keeps its charstrings decrypted, so they can be written with a different lenIV from
  // the one it was read with. Negative values pass through and turn charstring encryption off.
  const int32_t lenIV = font.m_lenIV <= kMaxLenIV ? font.m_lenIV : CFontValues::kDefaultLenIV;

  std::string text;
  AddLine(text, "dup /Private 18 dict dup begin");
  AddLine(text, "/RD {string currentfile exch readstring pop} executeonly def");
  AddLine(text, "/ND {noaccess def} executeonly def");
  AddLine(text, "/NP {noaccess put} executeonly def");
  if (font.m_uniqueID != 0) AddLine(text, "/UniqueID %d def", font.m_uniqueID);
  if (segments == Segments::Without) text += kOtherSubrs;
  AddHints(text, font);
  if (lenIV != CFontValues::kDefaultLenIV) AddLine(text, "/lenIV %d def", lenIV);
  AddLine(text, "/MinFeature {16 16} def");
  AddLine(text, "/password 5839 def");
  AddCharStrings(text, font, lenIV);
  // The two `end` close CharStrings and Private; the two `put` then store them in the font
  // dictionary, in that order, leaving one reference to it for definefont.
  text += "end\nend\nreadonly put\nnoaccess put\n";
  AddLine(text, "dup /FontName get exch definefont pop");
  // The mark stays on the stack for the `cleartomark` that ends the trailer.
  AddLine(text, "mark currentfile closefile");
  return text;
}

std::optional<std::string> Encrypt(std::string_view text) {
  const auto encrypted = ZEB::MakeObject<ZEB::CMemoryStream>();
  const auto filter = ZEB::MakeObject<CPFBEncryptFilter>(encrypted, CCipher::kEexecKey, CCipher::kEexecLeadingBytes);
  // The flush hands on what the filter still holds, so it must come before the bytes are taken
  // from the stream.
  if (!filter->WriteString(text) || !filter->FlushBuffer()) return std::nullopt;
  return std::string(ZEB::AsText(encrypted->GetBytes()));
}

std::string MakeTrailer() {
  constexpr int kLines = 8;
  constexpr size_t kZerosPerLine = 64;

  std::string text;
  // 512 zeros in all; with the line breaks and `cleartomark` the trailer is 532 bytes long.
  for (int line = 0; line < kLines; ++line) text += std::string(kZerosPerLine, '0') + '\n';
  return text + "cleartomark\n";
}

}  // namespace

bool CPFB::Write(Stream& output, Segments segments) {
  if (!output.Reset()) return false;
  // Must come before both texts are made: it adds glyphs that CharStrings has to contain and
  // changes the names that the Encoding array lists.
  NormalizeEncoding(*this);
  const std::optional<std::string> encrypted = Encrypt(MakePrivateText(*this, segments));
  if (!encrypted) return false;

  ZEB::CByteWriter file(ZEB::TByteOrder::LittleEndian);
  const auto addSection = [&](SegmentType type, std::string_view data) {
    if (segments == Segments::With) {
      file.WriteUInt8(kSegmentMarker);
      file.WriteUInt8(static_cast<uint8_t>(type));
      if (type != SegmentType::End) file.WriteUInt32(static_cast<uint32_t>(data.size()));
    }
    file.WriteText(data);
    // The length leaves out the six bytes of marker, type and size, so the stored lengths mean the
    // same with and without segments.
    return std::ssize(data);
  };
  m_length1 = addSection(SegmentType::Text, MakeClearText(*this));
  m_length2 = addSection(SegmentType::Binary, *encrypted);
  m_length3 = addSection(SegmentType::Text, MakeTrailer());
  // Adds just the marker and the type to a PFB file, and nothing to the bare form.
  addSection(SegmentType::End, {});
  // The lengths are already updated by now, also if this write fails.
  return output.WriteAll(file.GetData());
}

}  // namespace PFB
