// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/name_table.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/trace.h"
#include "fonts/formats/encodings/simple_encoding.h"
#include "fonts/formats/truetype/mac_glyph_names.h"

namespace TTF {
namespace {

constexpr size_t kHeaderLength = 6, kRecordLength = 12;
// This gives 5460 records, which put the start of the strings at 65526, still within the 16 bits
// of its field.
constexpr size_t kMaxRecordCount = (UINT16_MAX - kHeaderLength) / kRecordLength;
// Any number of records may point at the same long string.
constexpr size_t kMaxTotalText = 1 << 20;

// Macintosh strings have one byte per character, those of the other platforms two.
size_t GetUnitSize(const CNameRecord& record) { return record.platformID == kPlatformMacintosh ? 1 : 2; }

size_t GetByteLength(const CNameRecord& record) { return record.text.size() * GetUnitSize(record); }

// Codes up to 127 agree with Unicode and pass unchanged, including control codes, for which the
// name lookup has no value.
char16_t FromMacRoman(char16_t code) { return code <= INT8_MAX ? code : GetMacOSRomanUnicode(code); }

char16_t ToMacRoman(char16_t unicode) {
  const uint32_t code = PDF::CMacRomanEncoding::Shared().FindCode(unicode);
  // A result above 255 is no Mac Roman code, and the character is replaced by a question mark.
  return code <= UINT8_MAX ? static_cast<char16_t>(code) : u'?';
}

bool IsPlainStyle(std::u16string_view style) { return style.empty() || style == u"Regular" || style == u"Normal"; }

// Sorted, each once, and without the main name; blanks do not count.
std::vector<std::u16string> ListOtherNames(std::vector<std::u16string> names, std::u16string_view main) {
  // The key is the name without blanks, so "Foo Bar" and "FooBar" count as one name, and
  // try_emplace keeps the spelling that came first. The map also supplies the sorted order.
  std::map<std::u16string, std::u16string> byKey;
  for (std::u16string& name : names) byKey.try_emplace(WithoutBlanks(name), std::move(name));
  byKey.erase(WithoutBlanks(main));
  byKey.erase(u"");
  names.clear();
  for (auto& [key, name] : byKey) names.push_back(std::move(name));
  return names;
}

}  // namespace

std::u16string WithoutBlanks(std::u16string_view name) {
  std::u16string result(name);
  std::erase(result, u' ');
  return result;
}

// Gives nothing for an encoding that is not handled here, as distinct from an empty string for a
// record without text. The text ends at the first null character, if there is one.
std::optional<std::u16string> CNameRecord::Decode() const {
  const CEncodingID id{platformID, encodingID};
  if (platformID != kPlatformUnicode && id != kMacRoman && id != kWindowsSymbol && id != kWindowsUnicode) {
    return std::nullopt;
  }
  std::u16string result = text.substr(0, text.find(u'\0'));
  if (id == kMacRoman) std::ranges::transform(result, result.begin(), FromMacRoman);
  return result;
}

// A record of the Unicode platform never counts as English, so GetFontNames does not choose its
// name as main at first.
bool CNameRecord::IsEnglish() const {
  return (platformID == kPlatformMacintosh && languageID == kLanguageMacEnglish) ||
         (platformID == kPlatformWindows && languageID == kLanguageWindowsEnglish);
}

// Blanks are ignored on both sides. Family and style take no part by themselves.
bool CFontNames::Matches(std::u16string_view name) const {
  const auto isWanted = [wanted = WithoutBlanks(name)](std::u16string_view own) {
    return WithoutBlanks(own) == wanted;
  };
  return isWanted(main) || std::ranges::any_of(others, isWanted);
}

bool CName::Read(CTTF&) {
  records.clear();
  if (!BeginRead()) return false;
  uint16_t format, count, stringOffset;
  GetFields(format, count, stringOffset);

  size_t totalText = 0;
  for (size_t i = 0; i < count; ++i) {
    CNameRecord record;
    uint16_t length, offset;
    // Set anew in each round, because reading the text of the record before has moved the position
    // into the strings.
    SetPosition(static_cast<uint32_t>(kHeaderLength + i * kRecordLength));
    GetFields(record.platformID, record.encodingID, record.languageID, record.nameID, length, offset);
    // No data after a record means that the table ends within the records or directly behind them,
    // so there can be no strings, and the records read so far are dropped as well.
    if (GetRemaining() == 0) {
      ZEB::TraceError(kTraceComponent, "Invalid name table, no names.");
      records.clear();
      break;
    }
    if (offset >= GetLength()) {
      ZEB::TraceError(kTraceComponent, "Name record offset points outside of name table.");
      continue;
    }
    const size_t unitSize = GetUnitSize(record);
    // Only the record that would exceed the total is skipped; a shorter one after it may still
    // fit. An odd length loses its last byte in two-byte text: 7 bytes give 3 characters.
    if (totalText + length / unitSize > kMaxTotalText) continue;
    record.text.resize(length / unitSize);
    totalText += record.text.size();
    SetPosition(uint32_t{stringOffset} + offset);
    for (char16_t& unit : record.text) unit = unitSize == 1 ? GetByte() : GetUShort();
    records.push_back(std::move(record));
  }
  return true;
}

// Selects the records first, because the start of the strings depends on how many there are.
// Records and strings then go out in two passes over the same list, which is why the running
// offset matches the place of each string.
bool CName::Write(CTTF&) {
  // Counts, lengths and offsets have 16 bits; a record that they cannot describe is left out.
  std::vector<const CNameRecord*> written;
  size_t textLength = 0;
  for (const CNameRecord& record : records) {
    // Goes on after a record that does not fit, since a later, shorter one may. The cap on the
    // total also keeps the running offset below from wrapping.
    if (written.size() == kMaxRecordCount || textLength + GetByteLength(record) > UINT16_MAX) continue;
    written.push_back(&record);
    textLength += GetByteLength(record);
  }

  const size_t stringOffset = kHeaderLength + written.size() * kRecordLength;
  BeginWrite(stringOffset + textLength);
  PutFields(uint16_t{0}, static_cast<uint16_t>(written.size()), static_cast<uint16_t>(stringOffset));
  uint16_t offset = 0;
  for (const CNameRecord* record : written) {
    const auto length = static_cast<uint16_t>(GetByteLength(*record));
    PutFields(record->platformID, record->encodingID, record->languageID, record->nameID, length, offset);
    offset += length;
  }
  for (const CNameRecord* record : written) {
    for (const char16_t unit : record->text) {
      GetUnitSize(*record) == 1 ? PutByte(static_cast<uint8_t>(unit)) : PutUShort(unit);
    }
  }
  return true;
}

// Appends without replacing: an earlier record with the same name ID stays in front and is the one
// that FindString meets first.
void CName::AddRecord(uint16_t platformID, uint16_t nameID, std::u16string_view text) {
  const bool isMac = platformID == kPlatformMacintosh;
  CNameRecord record{platformID, 0, isMac ? kLanguageMacEnglish : kLanguageWindowsEnglish, nameID,
                     std::u16string(text)};
  if (isMac) std::ranges::transform(record.text, record.text.begin(), ToMacRoman);
  records.push_back(std::move(record));
  MarkForRewrite();
}

// The pointer leads into records and is valid only until that list changes. The text is returned
// as stored, without the steps of Decode.
const std::u16string* CName::FindString(uint16_t nameID, uint16_t platformID) const {
  const auto found = std::ranges::find_if(records, [&](const CNameRecord& record) {
    return record.nameID == nameID && record.platformID == platformID && record.languageID == kLanguageWindowsEnglish;
  });
  return found == records.end() ? nullptr : &found->text;
}

// The first English style that is not empty ends the search. Without one, the last record that can
// be decoded wins, so "Fett" followed by an English "Bold" gives "Bold".
std::u16string CName::GetStyleName() const {
  std::u16string style;
  for (const CNameRecord& record : records) {
    if (record.nameID != eNameStyle) continue;
    auto text = record.Decode();
    if (!text) continue;
    style = std::move(*text);
    if (record.IsEnglish() && !style.empty()) break;
  }
  return style;
}

std::optional<CFontNames> CName::GetFontNames() const {
  CFontNames names;
  // Needed before the family names are handled, since the style becomes part of them.
  names.style = GetStyleName();
  // The first English name offered becomes the main one. PostScript names are offered in a loop of
  // their own before the family names, so they take precedence wherever the records stand in the
  // table.
  const auto offer = [&names](const CNameRecord& record, std::u16string name) {
    if (names.main.empty() && record.IsEnglish()) {
      names.main = std::move(name);
    } else {
      names.others.push_back(std::move(name));
    }
  };

  for (const CNameRecord& record : records) {
    if (record.nameID != eNamePostScript) continue;
    if (auto text = record.Decode()) offer(record, std::move(*text));
  }
  for (const CNameRecord& record : records) {
    if (record.nameID != eNameFamily && record.nameID != eNameFull) continue;
    auto text = record.Decode();
    if (!text) continue;
    // Full names serve only as alternatives and do not compete for the main name here.
    if (record.nameID == eNameFull) {
      names.others.push_back(std::move(*text));
      continue;
    }
    if (names.family.empty() && record.IsEnglish()) names.family = *text;
    // Family "Foo" with style "Bold" is offered as "Foo,Bold", with style "Regular" as plain
    // "Foo".
    offer(record, IsPlainStyle(names.style) ? *text : *text + u',' + names.style);
  }

  names.others = ListOtherNames(std::move(names.others), names.main);
  // Without an English name, the first of the sorted others moves up to main. Only a table that
  // yields no usable name at all gives no result.
  if (names.main.empty()) {
    if (names.others.empty()) return std::nullopt;
    names.main = std::move(names.others.front());
    names.others.erase(names.others.begin());
  }
  return names;
}

}  // namespace TTF
