// SPDX-License-Identifier: Apache-2.0
#include "fonts/pdf/font_builder.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/format.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/cmap_syntax.h"
#include "fonts/pdf/font.h"
#include "pdf/objects/file.h"
#include "pdf/objects/limits.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Builds the dictionaries and streams of new fonts, both simple and composite. The Make functions
// only return objects, while the Create functions add theirs to the given file. A simple font
// comes from MakeSimpleFont and gets its widths through SetWidths; a composite font is put
// together from finished parts, such as the array from MakeCIDWidths. CollectUnicodeRanges makes
// ranges of the kind that CreateToUnicodeCMap writes out.
constexpr int HighByte(uint32_t value) { return static_cast<int>(value >> 8); }

// Zero gives a null pointer, for optional entries whose absence already reads as 0.
CObjectPtr MakeRealUnlessZero(double value) { return value != 0 ? MakeReal(value) : CObjectPtr(); }

bool IsTrueType(const CFontProgram& program) { return program.GetFormat() == FontFormat::TrueType; }

CObjectPtr CreateFlateStream(CFile& file, std::span<const uint8_t> data) {
  const CObjectPtr stream = file.CreateIndirectObject();
  stream.Encode(data, "FlateDecode");
  return stream;
}

}  // namespace

// Adding a half before the cast makes 499.6 count as 500, not 499.
int RoundWidth(double width) { return ZEB::SaturatingCast<int>(width + 0.5); }

int GetRoundedWidth(CFontProgram& program, size_t glyph) {
  return RoundWidth(program.GetGlyphWidth(std::cmp_less(glyph, program.GetNumGlyphs()) ? static_cast<int>(glyph) : 0));
}

CObjectPtr MakeFontDescriptor(CFontProgram& program, std::u16string_view fontName) {
  // Zeroed first, so a program that sets no box leaves zeros.
  FontBBox box{};
  program.GetFontBBox(box);
  return MakeDictionary({
      {"Type", MakeName("FontDescriptor")},
      {"FontName", MakeName(fontName)},
      {"FontWeight", MakeInteger(program.GetWeight())},
      {"Flags", MakeInteger(program.GetFlags())},
      {"FontBBox", MakeRealArray(box)},
      {"ItalicAngle", MakeReal(program.GetItalicAngle())},
      {"Ascent", MakeReal(program.GetAscent())},
      {"Descent", MakeReal(program.GetDescent())},
      {"Leading", MakeRealUnlessZero(program.GetLeading())},
      {"CapHeight", MakeReal(program.GetCapHeight())},
      {"XHeight", MakeRealUnlessZero(program.GetXHeight())},
      {"StemV", MakeReal(program.GetStemV())},
      {"StemH", MakeRealUnlessZero(program.GetStemH())},
  });
}

CObjectPtr MakeSimpleFont(const CFontProgram& program, std::u16string_view fontName, const CObjectPtr& descriptor) {
  return MakeDictionary({
      {"Type", MakeName("Font")},
      {"Subtype", MakeName(IsTrueType(program) ? "TrueType" : "Type1")},
      {"BaseFont", MakeName(fontName)},
      {"FontDescriptor", descriptor},
  });
}

void SetWidths(const CObjectPtr& simpleFont, int firstCode, int lastCode,
               const std::function<int(int code)>& getWidth) {
  const CObjectPtr widths = MakeArray();
  for (int code = firstCode; code <= lastCode; ++code) widths.Add(MakeInteger(getWidth(code)));
  simpleFont.AddEntry("FirstChar", MakeInteger(firstCode));
  simpleFont.AddEntry("LastChar", MakeInteger(lastCode));
  simpleFont.AddEntry("Widths", widths);
}

// A code is written only where a run begins, since each name after it counts one code up. Adding
// 65 A, 66 B and 70 F gives [65 /A /B 70 /F]. The initial next code of -1 is no character code, so
// the first name gets its number.
void CDifferences::Add(int code, std::string_view glyphName) {
  if (code != m_nextCode) m_array.Add(MakeInteger(code));
  m_array.Add(MakeName(glyphName));
  m_nextCode = code + 1;
}

CObjectPtr CDifferences::MakeEncoding() const {
  return MakeDictionary(
      {{"Type", MakeName("Encoding")}, {"BaseEncoding", MakeName(kWinAnsiEncoding)}, {"Differences", m_array}});
}

// Each run of neighbouring CIDs gives its first CID and an array of widths. With a default of
// 1000, the widths 500, 600, none, 1000 and 700 for CIDs 0 to 4 give [0 [500 600] 4 [700]].
CObjectPtr MakeCIDWidths(size_t count, int defaultWidth,
                         const std::function<std::optional<int>(size_t cid)>& getWidth) {
  const CObjectPtr groups = MakeArray();
  CObjectPtr group;
  for (size_t cid = 0; cid < count; ++cid) {
    const int width = getWidth(cid).value_or(defaultWidth);
    if (width == defaultWidth) {
      group = {};
      continue;
    }
    // A full array also ends the run; the next one starts at this CID, so no width is lost.
    if (!group || group.GetSize() == Limits::kMaxArrayLength) {
      groups.Add(MakeInteger(static_cast<int64_t>(cid)));
      // The array is added while empty and filled afterwards through the shared pointer.
      groups.Add(group = MakeArray());
    }
    group.Add(MakeInteger(width));
  }
  return groups;
}

CObjectPtr CreateCompositeFont(CFile& file, const CFontProgram& program, const CCompositeFontParts& parts) {
  const CObjectPtr systemInfo = file.CreateIndirectObject(MakeDictionary(
      {{"Registry", MakeString("Adobe")}, {"Ordering", MakeString(parts.ordering)}, {"Supplement", MakeInteger(0)}}));
  const CObjectPtr descendant = file.CreateIndirectObject(MakeDictionary({
      {"Type", MakeName("Font")},
      {"Subtype", MakeName(IsTrueType(program) ? "CIDFontType2" : "CIDFontType0")},
      {"BaseFont", MakeName(parts.fontName)},
      {"CIDSystemInfo", systemInfo},
      {"FontDescriptor", parts.descriptor},
      {"DW", MakeInteger(parts.defaultWidth)},
      {"W", parts.widths},
  }));
  const CObjectPtr toUnicode = parts.makeToUnicode ? parts.makeToUnicode() : CObjectPtr();
  // Stays a direct object until the end, so that an optional ToUnicode is in it before it joins
  // the file. With Identity-H, a font named Foo gets the BaseFont Foo-Identity-H.
  const CObjectPtr font = MakeDictionary({
      {"Type", MakeName("Font")},
      {"Subtype", MakeName("Type0")},
      {"BaseFont", MakeName(std::u16string(parts.fontName) + u'-' + ZEB::AnsiToWide(parts.cmapName))},
      {"Encoding", MakeName(parts.cmapName)},
      {"DescendantFonts", MakeArray({descendant})},
  });
  if (toUnicode) font.AddEntry("ToUnicode", toUnicode);
  return file.CreateIndirectObject(font);
}

// Codes 0x41 to 0x43 with the values 0x61 to 0x63 become one range. A step from 0x00FF to 0x0100,
// in code or value, begins a new one, and a code with the value 0 is skipped.
CCodeRangeMap CollectUnicodeRanges(std::span<const char16_t> unicodes) {
  std::vector<CCodeRange> ranges;
  // Codes have two bytes, so entries past index 65535 are ignored.
  for (size_t index = 0; index < unicodes.size() && index <= UINT16_MAX; ++index) {
    const auto code = static_cast<uint16_t>(index);
    const CCodeRange single{code, code, unicodes[index]};
    if (single.value == 0) continue;
    // Only the last byte counts up within a range (ISO 32000-1, 9.10.3).
    const bool continues = !ranges.empty() && ranges.back().IsContinuedBy(single) &&
                           HighByte(ranges.back().first) == HighByte(code) &&
                           HighByte(ranges.back().value) == HighByte(single.value);
    if (continues)
      ranges.back().last = code;
    else
      ranges.push_back(single);
  }
  return CCodeRangeMap(std::move(ranges));
}

CObjectPtr CreateToUnicodeCMap(CFile& file, CodeRanges ranges, std::u16string_view name, size_t codeCount,
                               std::span<const CSupplementaryText> supplementary) {
  // The clamp keeps a count of 0 from wrapping round, and the last code within two bytes. A count
  // of 300 gives 0x012B, which the next step widens to 0x01FF; a count of 100 stays at 0x0063.
  size_t lastCode = std::clamp<size_t>(codeCount, 1, UINT16_MAX + 1) - 1;
  // A code space bounds each byte by itself: <0000> <0103> would leave out <0050>.
  if (lastCode > UINT8_MAX) lastCode |= UINT8_MAX;
  std::string text =
      GetToUnicodeHeader(name) + ZEB::FormatA("1 begincodespacerange\n<0000> <%04X>\nendcodespacerange\n", lastCode);
  while (!ranges.empty()) {
    size_t count = 1;
    // A block ends at the entry limit or where the high byte of the first code changes. It takes
    // at least one range, so the outer loop always moves on.
    while (count < ranges.size() && count < kMaxEntriesPerBlock &&
           HighByte(ranges[count].first) == HighByte(ranges[0].first))
      ++count;
    text += ZEB::FormatA("%d beginbfrange\n", count);
    for (const CCodeRange& range : ranges.first(count))
      text += ZEB::FormatA("<%04X> <%04X> <%04X>\n", range.first, range.last, range.value);
    text += "endbfrange\n";
    ranges = ranges.subspan(count);
  }
  while (!supplementary.empty()) {
    const size_t count = std::min(supplementary.size(), kMaxEntriesPerBlock);
    text += ZEB::FormatA("%d beginbfchar\n", count);
    for (const auto& [code, codePoint] : supplementary.first(count)) {
      std::u16string pair;
      // U+1F600 becomes the units D83D and DE00, written without a gap as D83DDE00.
      ZEB::EncodeUtf16(pair, codePoint);
      text += ZEB::FormatA("<%04X> <", code);
      for (const char16_t unit : pair) text += ZEB::FormatA("%04X", unit);
      text += ">\n";
    }
    text += "endbfchar\n";
    supplementary = supplementary.subspan(count);
  }
  text += kToUnicodeTrailer;
  return CreateFlateStream(file, ZEB::AsBytes(text));
}

void WriteOwnToUnicode(CFont& font, const CCMapWriteOptions& options) {
  const CToUnicode* map = font.GetOrCreateToUnicode();
  const auto text = ZEB::MakeObject<ZEB::CMemoryStream>();
  // The map goes to memory first, so an existing stream is replaced only by a complete one.
  if (!map || !map->WriteCMap(text, font.GetNameW(), options)) {
    font.DeleteEntry("ToUnicode");
  } else if (const CObjectPtr existing = font["ToUnicode"]; existing.IsStream()) {
    existing.Encode(text->GetBytes(), "FlateDecode");
  } else {
    font.AddEntry("ToUnicode", CreateFlateStream(*font.GetFile(), text->GetBytes()));
  }
}

}  // namespace PDF
