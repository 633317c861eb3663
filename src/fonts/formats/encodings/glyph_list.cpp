// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/glyph_list.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/text_hash.h"
#include "base/unicode.h"
#include "fonts/formats/encodings/generated_tables.h"

namespace PDF {

// Translates between glyph names and Unicode through generated tables, and decodes names that
// spell their value in hexadecimal digits. Names are found by hashing and probing, which stops
// only at a match or a free slot, so the slot table must never be full. Unicode values are found
// by binary search, which needs the pairs sorted. GetTextOfName cuts a name into parts and
// AppendPartText resolves each, from the list first and then from its digits.
int CGlyphList::Find(std::string_view name) {
  for (size_t slot = ZEB::HashText(name) % kSlotCount;; slot = (slot + 1) % kSlotCount) {
    const int entry = Generated::kGlyphNameSlots[slot];
    if (entry == 0) return kNotFound;
    if (GetName(entry - 1) == name) return entry - 1;
  }
}

std::string_view CGlyphList::GetName(int index) {
  using Generated::kGlyphNameOffsets;
  // The next offset marks this name's end, and one less drops the NUL. The index must lie within 0
  // to kCount - 1, so kNotFound has to be filtered out before the call.
  return {Generated::kGlyphNames + kGlyphNameOffsets[index], Generated::kGlyphNames + kGlyphNameOffsets[index + 1] - 1};
}

char16_t CGlyphList::GetUnicode(int index) { return Generated::kGlyphUnicodes[index]; }

char16_t CGlyphList::GetUnicode(std::string_view name) {
  const int index = Find(name);
  return index == kNotFound ? 0 : GetUnicode(index);
}

namespace {

std::optional<char16_t> ParseHexadecimalName(std::string_view name, std::string_view prefix) {
  // Fixing the length at four digits keeps the value within 16 bits.
  if (name.size() != prefix.size() + 4 || !name.starts_with(prefix)) return std::nullopt;
  char16_t value = 0;
  for (const char digit : name.substr(prefix.size())) {
    if (!ZEB::IsHexDigit(digit)) return std::nullopt;
    value = static_cast<char16_t>(value * 16 + ZEB::HexDigitValue(digit));
  }
  return value;
}

constexpr size_t kDigitsOfUniGroup = 4;
constexpr size_t kMinDigitsOfU = 4;
constexpr size_t kMaxDigitsOfU = 6;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kLastOfBasicPlane = 0xFFFF;

// Callers pass at most six digits, so the value cannot overflow 32 bits.
std::optional<char32_t> ParseHexadecimal(std::string_view digits) {
  char32_t value = 0;
  for (const char digit : digits) {
    if (!ZEB::IsHexDigit(digit)) return std::nullopt;
    value = value * 16 + ZEB::HexDigitValue(digit);
  }
  return value;
}

constexpr bool IsCharacter(char32_t value) { return value <= kLastCodePoint && !ZEB::IsSurrogate(value); }

// "uni" and one or more groups of four digits, each a character of the Basic Multilingual Plane.
bool AppendUniGroups(std::string_view digits, std::u16string& text) {
  if (digits.empty() || digits.size() % kDigitsOfUniGroup != 0) return false;
  for (size_t start = 0; start < digits.size(); start += kDigitsOfUniGroup) {
    const std::optional<char32_t> value = ParseHexadecimal(digits.substr(start, kDigitsOfUniGroup));
    if (!value || !IsCharacter(*value)) return false;
    // Groups before a bad one have already been appended when this function fails, so the caller
    // must discard the text then.
    text += static_cast<char16_t>(*value);
  }
  return true;
}

bool AppendPartText(std::string_view part, std::u16string& text) {
  // A listed value of 0 counts as none and falls through to the digit forms.
  if (const char16_t listed = CGlyphList::GetUnicode(part)) {
    text += listed;
    return true;
  }
  // The prefixes count in lower case only, as readers take them: "U0042" and "Uni0041.sc" name no character.
  std::u16string groups;
  // The scratch string keeps a partial result out of the text: "uni0066D800" appends "f" before
  // its surrogate group fails.
  if (part.starts_with("uni") && AppendUniGroups(part.substr(3), groups)) {
    text += groups;
    return true;
  }
  // A name that failed as "uni" gets here too, but fails again because "n" is no hexadecimal
  // digit.
  const std::string_view digits = part.starts_with('u') ? part.substr(1) : std::string_view();
  if (digits.size() < kMinDigitsOfU || digits.size() > kMaxDigitsOfU) return false;
  const std::optional<char32_t> value = ParseHexadecimal(digits);
  if (!value || !IsCharacter(*value)) return false;
  // A character beyond the Basic Multilingual Plane takes two units: "u1F600" adds D83D DE00.
  ZEB::EncodeUtf16(text, *value);
  return true;
}

}  // namespace

std::u16string CGlyphList::GetTextOfName(std::string_view name) {
  // Without a period, find gives npos and the whole name stays. ".notdef" becomes empty and so has
  // no text.
  name = name.substr(0, name.find('.'));
  std::u16string text;
  while (!name.empty()) {
    const size_t underscore = name.find('_');
    // One unresolved part discards the text of the parts before it.
    if (!AppendPartText(name.substr(0, underscore), text)) return {};
    name = underscore == std::string_view::npos ? std::string_view() : name.substr(underscore + 1);
  }
  return text;
}

char16_t CGlyphList::GetCharacterOfName(std::string_view name) {
  // The whole name is looked up before it is cut at a period or underscore.
  if (const char16_t listed = GetUnicode(name)) return listed;
  const std::u16string text = GetTextOfName(name);
  // Counts UTF-16 units, so a single character stored as a surrogate pair also gives 0.
  return text.size() == 1 ? text.front() : 0;
}

char16_t CGlyphList::GetUnicodeOrUniValue(std::string_view name) {
  if (const char16_t listed = GetUnicode(name)) return listed;
  // Nothing is cut off here, so "uni0041.sc" gives 0 where GetCharacterOfName gives "A".
  return ParseCharacterName(name).value_or(0);
}

std::optional<char16_t> CGlyphList::ParseUniName(std::string_view name) { return ParseHexadecimalName(name, "uni"); }

// Adobe's glyph naming also gives a character as "u" and four to six hexadecimal digits ("u20AC", "u0010D"), which
// readers take. A character beyond the Basic Multilingual Plane has no single value here.
std::optional<char16_t> CGlyphList::ParseCharacterName(std::string_view name) {
  if (const std::optional<char16_t> value = ParseUniName(name)) return value;
  const std::string_view digits = name.starts_with('u') ? name.substr(1) : std::string_view();
  if (digits.size() < kMinDigitsOfU || digits.size() > kMaxDigitsOfU) return std::nullopt;
  const std::optional<char32_t> value = ParseHexadecimal(digits);
  if (!value || *value > kLastOfBasicPlane) return std::nullopt;
  return static_cast<char16_t>(*value);
}

std::span<const CUnicodeToGlyphMap::Pair> CUnicodeToGlyphMap::GetPairs() { return Generated::kGlyphsByUnicode; }

int CUnicodeToGlyphMap::Find(char16_t unicode) {
  const auto pairs = GetPairs();
  const auto found = std::ranges::lower_bound(pairs, unicode, {}, &Pair::unicode);
  // The search stops at the first value not below the one sought, which may be a larger one, hence
  // the equality test.
  return found != pairs.end() && found->unicode == unicode ? found->glyphListIndex : CGlyphList::kNotFound;
}

std::string_view CUnicodeToGlyphMap::GetName(char16_t unicode) {
  const int index = Find(unicode);
  return index == CGlyphList::kNotFound ? std::string_view() : CGlyphList::GetName(index);
}

CUnicodeToGlyphNameMap::CUnicodeToGlyphNameMap(std::span<const char16_t> unicodes,
                                               std::span<const std::string_view> names) {
  // Surplus entries of the longer span are ignored.
  const size_t count = std::min(unicodes.size(), names.size());
  m_entries.reserve(count);
  for (size_t i = 0; i < count; ++i) m_entries.push_back({unicodes[i], names[i]});
  // Stability keeps glyphs of equal value in the caller's order, so the lower bound in GetName
  // lands on the first of them.
  std::ranges::stable_sort(m_entries, {}, &Entry::unicode);
}

std::string_view CUnicodeToGlyphNameMap::GetName(char16_t unicode) const {
  const auto found = std::ranges::lower_bound(m_entries, unicode, {}, &Entry::unicode);
  return found != m_entries.end() && found->unicode == unicode ? found->name : std::string_view();
}

}  // namespace PDF
