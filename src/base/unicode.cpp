// SPDX-License-Identifier: Apache-2.0
#include "base/unicode.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace ZEB {
namespace {

// Converts text between UTF-8, UTF-16, UTF-32 and single-byte forms. The UTF conversions go
// through one code point at a time: a decoder reads it and moves the position on, an encoder
// appends it. Convert gives up at the first broken sequence. DecodeNarrow and EncodeNarrow never
// give up; they hand the broken unit to the function they are instantiated with, and that function
// is all that sets file names apart from other text.
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr int kSurrogateBits = 10;

constexpr uint8_t kFirstNonAscii = 0x80;
constexpr uint8_t kContinuationTag = 0x80;
constexpr uint8_t kContinuationMask = 0x3F;
constexpr int kContinuationBits = 6;

// The bytes 0x80 to 0x9F; the five that have no character keep their value.
constexpr char16_t kWindows1252[] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// An unpaired surrogate that stands for a byte of a file name that is not UTF-8.
constexpr bool IsKeptByte(char16_t unit) {
  constexpr char32_t kByteValues = 0x100;
  return unit >= kFirstLowSurrogate + kFirstNonAscii && unit < kFirstLowSurrogate + kByteValues;
}

// Byte 0xE9 becomes U+DCE9. DecodeNarrow deals with ASCII before it calls this, so the result lies
// in the range of IsKeptByte.
char16_t KeepByte(unsigned char byte) { return static_cast<char16_t>(kFirstLowSurrogate + byte); }

constexpr bool IsAscii(char byte) { return static_cast<uint8_t>(byte) < kFirstNonAscii; }

constexpr size_t Utf8Length(char32_t codePoint) {
  // Two bytes carry 5 + 6 bits, up to 0x7FF, and three carry 4 + 6 + 6, up to 0xFFFF.
  return codePoint < kFirstNonAscii ? 1 : codePoint < 0x800 ? 2 : codePoint < kFirstSupplementary ? 3 : 4;
}

char32_t DecodeWellFormedUtf8(std::string_view text, size_t& position) {
  const size_t start = position;
  const char32_t codePoint = DecodeUtf8(text, position);
  // Comparing the bytes read with the shortest length finds overlong forms: C0 AF decodes to 0x2F
  // from two bytes where one would do. kInvalidCodePoint fails the first test. The position has
  // moved even on failure.
  const bool wellFormed =
      codePoint <= kMaxCodePoint && !IsSurrogate(codePoint) && position - start == Utf8Length(codePoint);
  return wellFormed ? codePoint : kInvalidCodePoint;
}

void EncodeUtf32(std::u32string& target, char32_t codePoint) { target += codePoint; }

template <class Target, auto Decode, auto Encode, class Source>
std::optional<Target> Convert(Source text) {
  Target target;
  target.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    const char32_t codePoint = Decode(text, position);
    // Values that the lenient UTF-8 decoder lets through do not fail the conversion; one beyond
    // Unicode is dropped by EncodeUtf16 but kept by EncodeUtf32.
    if (codePoint == kInvalidCodePoint) return std::nullopt;
    Encode(target, codePoint);
  }
  return target;
}

}  // namespace

char32_t DecodeUtf8(std::string_view text, size_t& position) {
  if (position >= text.size()) return kInvalidCodePoint;
  const auto lead = static_cast<uint8_t>(text[position++]);
  if (lead < kFirstNonAscii) return lead;

  // The leading one bits of the first byte give the length: 0xE2 is 1110 0010, so three. A single
  // one marks a continuation byte, which cannot begin a sequence.
  const size_t length = std::countl_one(lead);
  if (length < 2 || length > 4) return kInvalidCodePoint;
  if (length - 1 > text.size() - position) {
    position = text.size();
    return kInvalidCodePoint;
  }
  // For E2 82 AC the lead leaves 2, and the loop makes it 0x82 and then 0x20AC.
  char32_t codePoint = lead & (0xFF >> length);
  for (size_t i = 1; i < length; ++i, ++position) {
    const auto byte = static_cast<uint8_t>(text[position]);
    // The position stays on the byte that does not fit, so that it is read next as a start of its
    // own.
    if ((byte & ~kContinuationMask) != kContinuationTag) return kInvalidCodePoint;
    codePoint = codePoint << kContinuationBits | (byte & kContinuationMask);
  }
  return codePoint;
}

char32_t DecodeUtf16(std::u16string_view text, size_t& position) {
  if (position >= text.size()) return kInvalidCodePoint;
  const char32_t unit = text[position++];
  if (!IsSurrogate(unit)) return unit;
  // Only the one unit is consumed on failure, which EncodeNarrow relies on to find it again.
  if (!IsHighSurrogate(unit) || position == text.size() || !IsLowSurrogate(text[position])) return kInvalidCodePoint;
  // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  return kFirstSupplementary + ((unit - kFirstHighSurrogate) << kSurrogateBits) +
         (text[position++] - kFirstLowSurrogate);
}

void EncodeUtf8(std::string& target, char32_t codePoint) {
  if (codePoint < kFirstNonAscii) {
    target += static_cast<char>(codePoint);
  } else if (codePoint <= kMaxCodePoint) {
    const size_t length = Utf8Length(codePoint);
    size_t shift = (length - 1) * kContinuationBits;
    // The cast keeps the low byte: for 0x20AC the length is 3, 0xFF00 >> 3 ends in 0xE0, and the
    // top bits add 2, which makes 0xE2. The loop then writes 0x82 and 0xAC.
    target += static_cast<char>(0xFF00 >> length | codePoint >> shift);
    while (shift != 0) {
      shift -= kContinuationBits;
      target += static_cast<char>(kContinuationTag | (codePoint >> shift & kContinuationMask));
    }
  }
}

void EncodeUtf16(std::u16string& target, char32_t codePoint) {
  if (codePoint < kFirstSupplementary) {
    target += static_cast<char16_t>(codePoint);
  } else if (codePoint <= kMaxCodePoint) {
    // At most 0xFFFFF, which is 20 bits, ten for each surrogate.
    const char32_t offset = codePoint - kFirstSupplementary;
    target += static_cast<char16_t>(kFirstHighSurrogate + (offset >> kSurrogateBits));
    target += static_cast<char16_t>(kFirstLowSurrogate + offset % (1 << kSurrogateBits));
  }
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
  return Convert<std::string, DecodeUtf16, EncodeUtf8>(text);
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  return Convert<std::u16string, DecodeUtf8, EncodeUtf16>(text);
}

std::optional<std::u32string> Utf16ToUtf32(std::u16string_view text) {
  return Convert<std::u32string, DecodeUtf16, EncodeUtf32>(text);
}

std::optional<std::u32string> Utf8ToUtf32(std::string_view text) {
  return Convert<std::u32string, DecodeUtf8, EncodeUtf32>(text);
}

// Cannot fail: a value beyond Unicode is left out, and a surrogate value passes as a single unit.
std::u16string Utf32ToUtf16(std::u32string_view text) {
  std::u16string target;
  for (const char32_t codePoint : text) EncodeUtf16(target, codePoint);
  return target;
}

size_t CutBeforeUtf8Character(std::string_view text, size_t length) {
  // A UTF-8 character has at most three continuation bytes.
  constexpr size_t kMaxContinuationBytes = 3;
  const auto isContinuationByte = [](char byte) {
    return (static_cast<uint8_t>(byte) & ~kContinuationMask) == kContinuationTag;
  };
  // Also keeps text[length] below within the text.
  if (length >= text.size()) return text.size();
  // text[length] is the first byte left out; if it continues a character, the cut moves back. For
  // 61 E2 82 AC and a length of 3 it goes to 1, before E2. In a longer run of continuation bytes,
  // which is not UTF-8, it stops three bytes back.
  const size_t floor = length > kMaxContinuationBytes ? length - kMaxContinuationBytes : 0;
  while (length > floor && isContinuationByte(text[length])) --length;
  return length;
}

bool IsWellFormedUtf8(std::string_view text) {
  for (size_t position = 0; position < text.size();) {
    if (DecodeWellFormedUtf8(text, position) == kInvalidCodePoint) return false;
  }
  return true;
}

namespace {

// Narrow text as UTF-16, with each byte that is not part of a well-formed sequence read by ReadByte.
template <char16_t (*ReadByte)(unsigned char)>
std::u16string DecodeNarrow(std::string_view text) {
  std::u16string target;
  target.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    const size_t start = position;
    if (IsAscii(text[position])) {
      // A run of ASCII is copied in one go, without decoding each byte.
      const size_t end = std::find_if_not(text.begin() + position, text.end(), IsAscii) - text.begin();
      // Appending a range of another character type would first copy it into a string of its own.
      const size_t start16 = target.size();
      target.resize(start16 + (end - position));
      std::copy(text.begin() + position, text.begin() + end, target.begin() + start16);
      position = end;
    } else if (const char32_t codePoint = DecodeWellFormedUtf8(text, position); codePoint != kInvalidCodePoint) {
      EncodeUtf16(target, codePoint);
    } else {
      target += ReadByte(text[start]);
      // Gives up the first byte alone, however far the decoder went, and reads the following ones
      // afresh: through AnsiToWide, E2 82 41 becomes U+00E2, U+201A and "A".
      position = start + 1;
    }
  }
  return target;
}

void ReplaceUnpaired(std::string& target, char16_t) { EncodeUtf8(target, kReplacementCharacter); }

void KeepOrReplaceUnpaired(std::string& target, char16_t unit) {
  if (IsKeptByte(unit)) {
    // Undoes KeepByte, so the original byte goes out raw and the result need not be UTF-8.
    target += static_cast<char>(unit - kFirstLowSurrogate);
  } else {
    ReplaceUnpaired(target, unit);
  }
}

// UTF-16 as UTF-8, with each unpaired surrogate written by WriteUnpaired.
template <void (*WriteUnpaired)(std::string&, char16_t)>
std::string EncodeNarrow(std::u16string_view text) {
  std::string target;
  target.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    const char32_t codePoint = DecodeUtf16(text, position);
    if (codePoint == kInvalidCodePoint) {
      WriteUnpaired(target, text[position - 1]);
    } else {
      EncodeUtf8(target, codePoint);
    }
  }
  return target;
}

}  // namespace

std::u16string AnsiToWide(std::string_view text) { return DecodeNarrow<Windows1252ToWide>(text); }

std::string WideToAnsi(std::u16string_view text) { return EncodeNarrow<ReplaceUnpaired>(text); }

char16_t Windows1252ToWide(unsigned char byte) {
  // Below 0x80 the unsigned subtraction wraps to a huge index, so the one comparison sends both
  // ASCII and bytes from 0xA0 up past the table.
  const size_t index = size_t{byte} - kFirstNonAscii;
  return index < std::size(kWindows1252) ? kWindows1252[index] : byte;
}

std::u16string PathToWide(std::string_view path) { return DecodeNarrow<KeepByte>(path); }

std::string WideToPath(std::u16string_view path) { return EncodeNarrow<KeepOrReplaceUnpaired>(path); }

// WideToAnsi yields well-formed UTF-8, so PathToWide finds no byte to keep.
std::u16string CallerPathToWide(std::u16string_view path) { return PathToWide(WideToAnsi(path)); }

std::u16string PathToDisplay(std::u16string_view path) {
  std::u16string target(path);
  for (size_t position = 0; position < target.size();) {
    const size_t start = position;
    // Decoding steps over whole pairs, so a low surrogate that belongs to one is left alone even
    // if its value is in the range of kept bytes. One unit replaces one, which keeps the position
    // right.
    if (DecodeUtf16(target, position) == kInvalidCodePoint && IsKeptByte(target[start])) {
      target[start] = Windows1252ToWide(static_cast<unsigned char>(target[start] - kFirstLowSurrogate));
    }
  }
  return target;
}

std::u16string Latin1ToWide(std::string_view text) {
  std::u16string target;
  target.reserve(text.size());
  // Without the cast, a signed char of 0xE9 would be widened to 0xFFE9.
  for (const char byte : text) target += static_cast<uint8_t>(byte);
  return target;
}

}  // namespace ZEB
