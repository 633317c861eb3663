// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace TTF {

// The standard Macintosh glyph order, which post tables refer to by index.
constexpr uint16_t kStandardGlyphCount = 258;
// Empty beyond the standard order.
std::string_view GetStandardMacGlyphName(size_t index);
std::optional<uint16_t> FindStandardMacGlyph(std::string_view name);

// Mac OS Roman, the character set of (1,0) cmap subtables: MacRomanEncoding with the additions of ISO 32000-1,
// table 115. Control codes and codes above 255 have neither name nor Unicode value.
std::string_view GetMacOSRomanName(uint32_t code);
char16_t GetMacOSRomanUnicode(uint32_t code);
std::optional<uint8_t> FindMacOSRomanCode(std::string_view name);

}  // namespace TTF
