// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ZEB {

inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;
inline constexpr char16_t kReplacementCharacter = 0xFFFD;
inline constexpr char16_t kByteOrderMark = 0xFEFF;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return IsHighSurrogate(unit) || IsLowSurrogate(unit); }

// Read the code point at position and move past it; kInvalidCodePoint for a broken sequence, of which at least one
// unit is consumed, and at the end. UTF-8 is read leniently: overlong forms, surrogates and values beyond Unicode pass.
char32_t DecodeUtf8(std::string_view text, size_t& position);
char32_t DecodeUtf16(std::u16string_view text, size_t& position);

// Append one code point; nothing for a value beyond Unicode.
void EncodeUtf8(std::string& target, char32_t codePoint);
void EncodeUtf16(std::u16string& target, char32_t codePoint);

// No value when the text holds a broken sequence.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
std::optional<std::u32string> Utf16ToUtf32(std::u16string_view text);
std::optional<std::u32string> Utf8ToUtf32(std::string_view text);
std::u16string Utf32ToUtf16(std::u32string_view text);

// Well-formed by RFC 3629, which is stricter than DecodeUtf8.
bool IsWellFormedUtf8(std::string_view text);

// The length of the start of `text` of at most `length` bytes that ends between two UTF-8 characters, going back no
// further than a character's continuation bytes reach; the whole length of a shorter text.
size_t CutBeforeUtf8Character(std::string_view text, size_t length);

// The system code page is UTF-8. These two never fail: a byte that is not part of a well-formed sequence is read as
// Windows-1252, and an unpaired surrogate is written as U+FFFD.
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);

char16_t Windows1252ToWide(unsigned char byte);

// A file name is bytes. Its wide form keeps a byte that is not part of a well-formed sequence as the unpaired surrogate
// U+DC80 to U+DCFF of its value, which no well-formed text holds, so that the system is given the bytes it gave. Other
// unpaired surrogates reach the system as U+FFFD, as in WideToAnsi.
std::u16string PathToWide(std::string_view path);
std::string WideToPath(std::u16string_view path);
// A wide path from a caller, as the system sees it: every unpaired surrogate becomes U+FFFD, so that no wide text
// reaches a name that is not UTF-8.
std::u16string CallerPathToWide(std::u16string_view path);
// A wide path for a message: a byte kept by PathToWide reads as Windows-1252, as narrow text does.
std::u16string PathToDisplay(std::u16string_view path);

// Each byte becomes the character of the same value.
std::u16string Latin1ToWide(std::string_view text);

}  // namespace ZEB
