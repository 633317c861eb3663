// SPDX-License-Identifier: Apache-2.0
// The ToUnicode file: an ini text with a section for each font, whose entries give the Unicode text of a code.
//
//   [Arial]
//   65=0x41
//   0x0C='f' 'i'

#include <algorithm>

#include "base/ascii.h"
#include "base/trace.h"
#include "fonts/formats/encodings/to_unicode.h"
#include "fonts/pdf/font.h"
#include "fonts/pdf/font_store.h"
#include "pdf/document/document.h"
#include "pdf/document/trace_components.h"
#include "streams/ini_file.h"

namespace PDF {
namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool Consume(std::u16string_view& text, std::u16string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

int32_t ParseDigits(std::u16string_view& text, int base) {
  int64_t value = 0;
  for (; !text.empty(); text.remove_prefix(1)) {
    const int digit = ZEB::HexDigitValue(text.front());
    if (digit < 0 || digit >= base) break;
    value = std::min<int64_t>(value * base + digit, INT32_MAX);
  }
  return static_cast<int32_t>(value);
}

// Takes a number off the front of the text: hexadecimal, a quoted character, or decimal. 0 if there is none.
int32_t ParseToUnicodeNumber(std::u16string_view& text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  if (Consume(text, u"0x")) return ParseDigits(text, 16);
  if (Consume(text, u"'")) {
    if (text.size() < 2 || text[1] != u'\'') return 0;
    const char16_t character = text.front();
    text.remove_prefix(2);
    return character;
  }
  return Consume(text, u"-") ? -ParseDigits(text, 10) : ParseDigits(text, 10);
}

// One UTF-16 unit for each number, the low 16 bits of it.
struct CParsedUnits {
  std::u16string units;
  // A byte-order mark was given, which no text may hold.
  bool hasByteOrderMark = false;
};

CParsedUnits ParseUnits(std::u16string_view value) {
  CParsedUnits parsed;
  while (const int32_t number = ParseToUnicodeNumber(value)) {
    parsed.units += static_cast<char16_t>(number);
    parsed.hasByteOrderMark = number == kByteOrderMark;
    if (parsed.hasByteOrderMark || !value.starts_with(u' ')) break;
  }
  return parsed;
}

bool ApplyEntry(CFont& font, CToUnicode& map, std::u16string_view key, std::u16string_view value) {
  const int32_t code = ParseToUnicodeNumber(key);
  const auto [units, hasByteOrderMark] = ParseUnits(value);
  const auto unitAt = [&](size_t index) -> int { return index < units.size() ? units[index] : 0; };

  if (code < 0 || static_cast<size_t>(code) >= font.GetCodeCount() || hasByteOrderMark) {
    ZEB::TraceError(kDocumentComponent, "Invalid cid %d or unicode 0x%x for font %s.", code, unitAt(units.size() - 1),
                    font.GetUntaggedNameW());
    return false;
  }
  const auto cid = static_cast<uint16_t>(code);
  if (units.size() == 1) {
    map.SetUnicode(cid, units.front());
  } else if (!map.AddRange(cid, cid, units)) {
    ZEB::TraceError(kDocumentComponent,
                    "Failed to add mapping from cid %d to unicodes sequence 0x%x 0x%x ... to ToUnicode cmap.", code,
                    unitAt(0), unitAt(1));
    return false;
  }
  return true;
}

}  // namespace

bool CDocument::UpdateToUnicode(const ZEB::CStreamPtr& file) {
  if (!ZEB::IsUsable(file)) return false;
  // The same file serves one conversion after another.
  file->Reset();
  const auto mappings = ZEB::CIniFile::Load(file);

  bool complete = true;
  for (size_t i = 0; i < m_fontStore->GetFontCount(); ++i) {
    CFont& font = *m_fontStore->GetFontAt(i);
    const ZEB::CIniFile::CSection* section = font.IsCIDFont() ? nullptr : mappings->GetSection(font.GetUntaggedNameW());
    CToUnicode* map = section ? font.GetOrCreateToUnicode() : nullptr;
    if (!map) continue;

    for (const auto& [lowerKey, entry] : section->GetEntries())
      complete &= ApplyEntry(font, *map, entry.key, entry.value);
    ZEB::TraceDebug(kDocumentComponent, "Updated ToUnicode cmap of font %s.", font.GetUntaggedNameW());
    map->Normalize();
    font.SetFontFlag(FontFlagToUnicodeDefect);
  }
  return complete;
}

}  // namespace PDF
