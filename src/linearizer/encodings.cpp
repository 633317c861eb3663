// SPDX-License-Identifier: Apache-2.0
#include "linearizer/encodings.h"

#include <algorithm>
#include <charconv>

#include "base/ascii.h"
#include "base/byte_reader.h"

namespace PDL {
namespace {

std::string_view WithoutSlash(std::string_view name) { return name.substr(name.starts_with('/')); }

std::u16string ToText(std::optional<uint32_t> unicode) {
  return unicode ? std::u16string(1, static_cast<char16_t>(*unicode)) : std::u16string();
}

// Symbol and ZapfDingbats.
class PDSymbolicEncoding : public PDEncoding {
 public:
  explicit PDSymbolicEncoding(const PDGlyphList& glyphs) : m_glyphs(glyphs) {}

  std::u16string ToUnicode(uint32_t code) const override {
    return ToText(PDUnicodeGlyphs::GetCode(GetGlyphName(code)));
  }
  std::string_view GetGlyphName(uint32_t code) const override { return m_glyphs.GetName(code); }
  std::optional<uint32_t> GetCode(std::string_view name) const override { return m_glyphs.GetCode(name); }

 protected:
  const PDGlyphList& m_glyphs;
};

// An encoding of Latin text, into which other text can be recoded. Of its names only WinAnsi's give codes back.
class PDStandardEncoding : public PDSymbolicEncoding {
 public:
  using PDSymbolicEncoding::PDSymbolicEncoding;

  std::optional<uint32_t> GetCode(std::string_view) const override { return std::nullopt; }
  uint32_t FromUnicode(uint32_t unicode) const override {
    return m_glyphs.GetCode(PDUnicodeGlyphs::GetName(unicode)).value_or(unicode);
  }
  uint32_t FromWinAnsi(uint32_t code) const override {
    return m_glyphs.GetCode(PDWinAnsiGlyphs.GetName(code)).value_or(code);
  }
};

class PDWinAnsiEncoding final : public PDStandardEncoding {
 public:
  PDWinAnsiEncoding() : PDStandardEncoding(PDWinAnsiGlyphs) {}

  std::u16string ToUnicode(uint32_t code) const override {
    return ToText(PDUnicodeGlyphs::GetCode(GetGlyphName(code)).value_or(code));
  }
  std::optional<uint32_t> GetCode(std::string_view name) const override { return m_glyphs.GetCode(name); }
  uint32_t FromWinAnsi(uint32_t code) const override { return code; }
};

// Some writers name a glyph by a letter and the number of its character.
std::optional<uint32_t> ReadNumberedName(std::string_view name) {
  const auto isHexLetter = [](char c) { return c >= 'A' && c <= 'F'; };
  const bool isDecimal = name.size() > 1 && (name[0] == 'a' || name[0] == 'G') && ZEB::IsDigit(name[1]);
  const bool isHexadecimal = name.size() > 2 && isHexLetter(name[0]) && (name[2] == '0' || isHexLetter(name[2]));
  uint32_t number = 0;
  if (isDecimal || isHexadecimal)
    std::from_chars(name.data() + 1, name.data() + name.size(), number, isDecimal ? 10 : 16);
  return number == 0 ? std::nullopt : std::optional(number);
}

uint32_t ReadCode(PDScan& scan) {
  if (scan.GetToken() != TToken::String) return 0;
  const PDString bytes = PDDecodeString(scan.GetText());
  return static_cast<uint32_t>(ZEB::CByteReader(ZEB::AsBytes(bytes)).ReadUInt(std::min<size_t>(bytes.size(), 4)));
}

std::u16string ToDestination(const PDScan& scan) {
  constexpr size_t kMaxUnits = 8;
  const PDString bytes = PDDecodeString(scan.GetText());
  std::u16string text;
  for (ZEB::CByteReader units(ZEB::AsBytes(bytes)); !units.IsAtEnd() && text.size() < kMaxUnits;) {
    text += static_cast<char16_t>(units.ReadUInt(std::min<size_t>(units.GetRemaining(), 2)));
  }
  return text;
}

}  // namespace

std::string_view PDGlyphList::GetName(uint32_t code) const {
  return code < PDF::kSimpleCodeCount ? PDF::GetPredefinedGlyphName(m_encoding, static_cast<uint8_t>(code)) : "";
}

std::optional<uint32_t> PDGlyphList::GetCode(std::string_view name) const {
  constexpr uint32_t kWinAnsiBullet = 149;  // The unused codes before it also show one.
  name = WithoutSlash(name);
  if (m_encoding == PDF::TPredefinedEncoding::WinAnsi) {
    if (name == "minus") return '-';
    if (name == "bullet") return kWinAnsiBullet;
  }
  const PDF::EncodingTable table = PDF::GetEncodingTable(m_encoding);
  const auto found = std::ranges::find(table, PDF::CGlyphList::Find(name));
  if (name.empty() || found == table.end()) return std::nullopt;
  return found - table.begin();
}

std::string_view PDUnicodeGlyphs::GetName(uint32_t unicode) {
  return unicode <= 0xFFFF ? PDF::CUnicodeToGlyphMap::GetName(static_cast<char16_t>(unicode)) : "";
}

std::optional<uint32_t> PDUnicodeGlyphs::GetCode(std::string_view name) {
  const char16_t unicode = PDF::CGlyphList::GetUnicode(WithoutSlash(name));
  return unicode == 0 ? std::nullopt : std::optional<uint32_t>(unicode);
}

const PDEncoding::TPtr& PDEncoding::WinAnsi() {
  static const TPtr encoding = std::make_shared<PDWinAnsiEncoding>();
  return encoding;
}

const PDEncoding::TPtr& PDEncoding::MacRoman() {
  static const TPtr encoding = std::make_shared<PDStandardEncoding>(PDMacRomanGlyphs);
  return encoding;
}

const PDEncoding::TPtr& PDEncoding::Symbol() {
  static const TPtr encoding = std::make_shared<PDSymbolicEncoding>(PDSymbolGlyphs);
  return encoding;
}

const PDEncoding::TPtr& PDEncoding::ZapfDingbats() {
  static const TPtr encoding = std::make_shared<PDSymbolicEncoding>(PDZapfGlyphs);
  return encoding;
}

void PDDifferenceEncoding::Assign(uint8_t code, std::string_view name) {
  // "a65" is also one of the dingbats, which only that font's own encoding means by it.
  std::optional<uint32_t> unicode =
      PDZapfGlyphs.GetCode(name) && name != "/space" ? std::nullopt : PDUnicodeGlyphs::GetCode(name);
  if (!unicode) unicode = ReadNumberedName(WithoutSlash(name));
  if (unicode) m_unicodes[code] = static_cast<char16_t>(*unicode);
}

std::u16string PDDifferenceEncoding::ToUnicode(uint32_t code) const {
  return Find(code) ? ToText(Find(code)) : m_base->ToUnicode(code);
}

std::string_view PDDifferenceEncoding::GetGlyphName(uint32_t code) const {
  return Find(code) ? PDUnicodeGlyphs::GetName(Find(code)) : m_base->GetGlyphName(code);
}

std::optional<uint32_t> PDDifferenceEncoding::GetCode(std::string_view name) const {
  const std::optional<uint32_t> unicode = PDUnicodeGlyphs::GetCode(name);
  const auto* found = unicode ? std::ranges::find(m_unicodes, *unicode) : m_unicodes.end();
  return found == m_unicodes.end() ? m_base->GetCode(name) : static_cast<uint32_t>(found - m_unicodes.begin());
}

PDUnicodeEncoding::PDUnicodeEncoding(std::string_view cmap, PDString name) : m_name(std::move(name)) {
  const auto input = PDInput::FromBytes(cmap);
  PDScan scan(*input, PDScan::TLookAhead::Off);
  const auto hasMore = [&] { return input->PeekChar() >= 0; };
  for (int64_t count = 0; hasMore();) {
    if (scan.GetToken() == TToken::Integer) count = PDAtol(scan.GetText());
    const bool hasRanges = scan.IsKeyword("beginbfrange");
    if (!hasRanges && !scan.IsKeyword("beginbfchar")) continue;
    for (; count > 0 && hasMore(); --count) {
      if (hasRanges) {
        ReadRange(scan);
      } else if (const uint32_t code = ReadCode(scan); scan.GetToken() == TToken::String) {
        m_characters.emplace(code, ToDestination(scan));
      }
    }
  }
}

void PDUnicodeEncoding::ReadRange(PDScan& scan) {
  CRange range{ReadCode(scan), ReadCode(scan), scan.GetToken() == TToken::String};
  if (range.countsUp) range.destinations.push_back(ToDestination(scan));
  if (scan.GetCode() == TToken::ArrayStart) {
    while (scan.GetToken() == TToken::String) range.destinations.push_back(ToDestination(scan));
  }
  m_ranges.push_back(std::move(range));
}

std::u16string PDUnicodeEncoding::ToUnicode(uint32_t code) const {
  for (const auto& [first, last, countsUp, destinations] : m_ranges) {
    const uint32_t index = countsUp ? 0 : code - first;
    if (code < first || code > last || index >= destinations.size()) continue;
    std::u16string text = destinations[index];
    if (countsUp && !text.empty()) text.back() += code - first;
    return text;
  }
  const auto found = m_characters.find(code);
  return found == m_characters.end() ? std::u16string() : found->second;
}

}  // namespace PDL
