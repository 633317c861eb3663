// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/string.h"

namespace ZEB {

// One argument of a format. It knows its type, so a format that disagrees with it is harmless. Text is not copied.
class CFormatArg {
 public:
  struct TInteger {
    int64_t value;
    bool is64Bit;
  };
  using TValue = std::variant<TInteger, double, std::string_view, std::u16string_view, const void*>;

  template <class T>
  requires std::integral<T> || std::is_enum_v<T> CFormatArg(T value)
      : m_value(TInteger{static_cast<int64_t>(value), sizeof(T) > sizeof(int32_t)}) {}
  CFormatArg(double value) : m_value(value) {}
  CFormatArg(const char* text) : m_value(ViewOf(text)) {}
  CFormatArg(const char16_t* text) : m_value(ViewOf(text)) {}
  CFormatArg(const void* pointer) : m_value(pointer) {}
  template <class T>
  requires std::convertible_to<const T&, std::string_view> && std::is_class_v<T> CFormatArg(const T& text)
      : m_value(std::string_view(text)) {}
  template <class T>
  requires std::convertible_to<const T&, std::u16string_view> && std::is_class_v<T> CFormatArg(const T& text)
      : m_value(std::u16string_view(text)) {}

  const TValue& GetValue() const { return m_value; }

 private:
  TValue m_value;
};

using TFormatArgs = std::initializer_list<CFormatArg>;

// With Escapes, a backslash in a format is followed by b, f, n, r, t, octal digits, or a character standing for itself.
enum class TBackslash { Escapes, Literal };

// The library's printf. It ignores the locale, and differs from C's:
//
//   %d %i %u %x %X  A width is the most digits written (the low ones stay); only the flag 0 pads to it. Hexadecimal
//                   digits are upper case. A 64-bit argument is written whole, with or without a length letter.
//   %f %e %g        FormatDouble, the width being the significant digits.
//   %s %S           Text of either width; a null text writes nothing. By custom %s has the width of the format.
//   %c %p %%        A character, 16 hexadecimal digits, a percent sign.
std::string FormatV(std::string_view format, TFormatArgs args, TBackslash backslash = TBackslash::Escapes);
std::u16string FormatV(std::u16string_view format, TFormatArgs args, TBackslash backslash = TBackslash::Escapes);

template <class... Args>
std::string FormatA(std::string_view format, const Args&... args) {
  return FormatV(format, {CFormatArg(args)...});
}
template <class... Args>
std::u16string FormatW(std::u16string_view format, const Args&... args) {
  return FormatV(format, {CFormatArg(args)...});
}

enum class TPadding { None, Zeros };

// At most width characters; a number that is too long keeps its low digits.
std::string FormatInt64(int64_t value, int width = 20, TPadding padding = TPadding::None);
std::string FormatUInt64(uint64_t value, int width = 20, TPadding padding = TPadding::None);
std::string FormatHex64(uint64_t value, int width = 16, TPadding padding = TPadding::None);

inline std::string FormatInt(int32_t value, int width = 11, TPadding padding = TPadding::None) {
  return FormatInt64(value, width, padding);
}
inline std::string FormatUInt(uint32_t value, int width = 11, TPadding padding = TPadding::None) {
  return FormatUInt64(value, width, padding);
}
inline std::string FormatHex(uint32_t value, int width = 8, TPadding padding = TPadding::None) {
  return FormatHex64(value, width, padding);
}

inline constexpr int kDefaultDigits = 0;
inline constexpr int kAnyPrecision = -1;

// Decimal text with no exponent and no trailing zeros, within the range of a PDF real (ISO 32000-1, Annex C). digits is
// the number of significant digits (12 by default, never fewer than the integer part has), precision the most digits
// after the point.
std::string FormatDouble(double value, int digits = kDefaultDigits, int precision = kAnyPrecision);

}  // namespace ZEB
