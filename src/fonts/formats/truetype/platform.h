// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// The platform, encoding and language numbers of the cmap and name tables.
namespace TTF {

constexpr uint16_t kPlatformUnicode = 0, kPlatformMacintosh = 1, kPlatformWindows = 3;
constexpr uint16_t kEncodingMacRoman = 0, kEncodingWindowsSymbol = 0, kEncodingWindowsUnicode = 1;
constexpr uint16_t kLanguageMacEnglish = 0, kLanguageWindowsEnglish = 1033;

struct CEncodingID {
  bool operator==(const CEncodingID&) const = default;

  uint16_t platformID;
  uint16_t encodingID;
};

constexpr CEncodingID kUnicodeBMP{kPlatformUnicode, 3};
constexpr CEncodingID kMacRoman{kPlatformMacintosh, kEncodingMacRoman};
constexpr CEncodingID kWindowsSymbol{kPlatformWindows, kEncodingWindowsSymbol};
constexpr CEncodingID kWindowsUnicode{kPlatformWindows, kEncodingWindowsUnicode};
constexpr CEncodingID kWindowsFullUnicode{kPlatformWindows, 10};

// A Windows symbol font keeps the glyph of byte code c at 0xF000 + c (ISO 32000-1, 9.6.6.4).
constexpr uint16_t kSymbolBase = 0xF000, kSymbolLast = 0xF0FF;

constexpr bool IsSymbolCode(uint32_t code) { return code >= kSymbolBase && code <= kSymbolLast; }
// Whether a symbolic simple font can reach the code.
constexpr bool IsByteOrSymbolCode(uint32_t code) { return code <= UINT8_MAX || IsSymbolCode(code); }
constexpr uint16_t ToSymbolCode(uint32_t code) { return kSymbolBase | static_cast<uint8_t>(code); }

}  // namespace TTF
