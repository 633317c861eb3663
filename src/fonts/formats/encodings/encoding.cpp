// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/encoding.h"

#include <algorithm>
#include <array>

#include "fonts/formats/encodings/cmap_encoding.h"
#include "fonts/formats/encodings/simple_encoding.h"

namespace PDF {

// Picks a predefined encoding by name, looks up codes for Unicode values with fallbacks, and
// splits strings into character codes. ReadCharacter tries one byte, hands the text to
// ReadLongCharacter for three or four, and settles for two when that finds nothing. Bytes join
// with the first one highest, and IsMappedCID decides at each length whether a code counts.
uint32_t IToUnicode::GetCodeOfCodePoint(char32_t codePoint) const {
  return codePoint <= UINT16_MAX ? GetCode(static_cast<char16_t>(codePoint)) : kNoCode;
}

char16_t IToUnicode::GetSingleUnicode(uint16_t code) const {
  // Left uninitialised, since text[0] is read only once GetUnicode reports exactly one unit.
  std::array<char16_t, kMaxTextLength> text;
  return GetUnicode(code, text) == 1 ? text[0] : 0;
}

std::unique_ptr<CEncoding> CEncoding::CreateByName(std::string_view name, TEncodingKind kind) {
  if (kind == TEncodingKind::CMap) return std::make_unique<CStandardCMapEncoding>(name);
  if (name == "WinAnsiEncoding") return std::make_unique<CWinAnsiEncoding>();
  if (name == "MacRomanEncoding") return std::make_unique<CMacRomanEncoding>();
  if (name == "MacExpertEncoding") return std::make_unique<CMacExpertEncoding>();
  if (name == "SymbolEncoding") return std::make_unique<CSymbolEncoding>();
  if (name == "ZapfDingbatsEncoding") return std::make_unique<CZapfDingbatsEncoding>();
  if (name == "PDFDocEncoding") return std::make_unique<CPDFDocEncoding>();
  return std::make_unique<CStandardEncoding>();
}

uint32_t CEncoding::FindCode(const IToUnicode& map, char16_t unicode) {
  uint32_t code = map.GetCode(unicode);
  if (code == kNoCode && unicode == kNoBreakSpace) code = map.GetCode(u' ');
  if (code == kNoCode && unicode == kSoftHyphen) code = map.GetCode(u'-');
  // U+00E9, for example, is looked up again as U+F0E9.
  if (code == kNoCode && unicode >= u' ' && unicode <= UINT8_MAX) code = map.GetCode(kPrivateUseBaseOfBytes + unicode);
  return code;
}

CEncoding::Character CEncoding::ReadCharacter(std::span<const uint8_t> text) const {
  const uint32_t cid = GetCID1(text[0]);
  // The size test must come before anything reads text[1]. A lone unmapped byte is still returned
  // with its unmapped CID, so the caller can move on.
  if (IsMappedCID(cid) || text.size() == 1 || !BeginsLongerCodes(text[0])) return {{text[0], 1}, cid};
  if (const std::optional<Character> longer = ReadLongCharacter(text)) return *longer;
  const auto code = static_cast<uint16_t>(text[0] << 8 | text[1]);
  return {{code, 2}, GetCID2(code)};
}

std::optional<CEncoding::Character> CEncoding::ReadLongCharacter(std::span<const uint8_t> text) const {
  constexpr size_t kLongestCode = 4;
  // A mapped two-byte code wins over a longer one that starts with the same bytes.
  if (!HasLongCodes() || text.size() < 3 || IsMappedCID(GetCID2(static_cast<uint16_t>(text[0] << 8 | text[1])))) {
    return std::nullopt;
  }
  uint32_t code = static_cast<uint32_t>(text[0]) << 8 | text[1];
  // Bytes 81 30 81 30 are tried as 0x813081, then 0x81308130; the shorter match wins.
  for (size_t length = 3; length <= std::min(text.size(), kLongestCode); ++length) {
    code = code << 8 | text[length - 1];
    if (const uint32_t cid = GetLongCID(code, length); IsMappedCID(cid)) {
      return Character{{code, static_cast<uint8_t>(length)}, cid};
    }
  }
  return std::nullopt;
}

}  // namespace PDF
