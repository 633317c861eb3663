// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/encodings/encoding.h"

#include <array>

#include "fonts/formats/encodings/cmap_encoding.h"
#include "fonts/formats/encodings/simple_encoding.h"

namespace PDF {

char16_t IToUnicode::GetSingleUnicode(uint16_t code) const {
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
  if (code == kNoCode && unicode >= u' ' && unicode <= UINT8_MAX) code = map.GetCode(kPrivateUseBaseOfBytes + unicode);
  return code;
}

CEncoding::Character CEncoding::ReadCharacter(std::span<const uint8_t> text) const {
  const uint32_t cid = GetCID1(text[0]);
  if (IsMappedCID(cid) || text.size() == 1) return {{text[0], 1}, cid};
  const auto code = static_cast<uint16_t>(text[0] << 8 | text[1]);
  return {{code, 2}, GetCID2(code)};
}

}  // namespace PDF
