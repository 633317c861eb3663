// SPDX-License-Identifier: Apache-2.0
#include "base/format.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/ascii.h"
#include "base/checked_size.h"
#include "base/format_spec.h"

namespace ZEB {
namespace {

// Writes formats and numbers by its own rules instead of printf's. FormatV runs a CFormatter once
// over the format: it copies plain characters and, at a percent sign, reads a spec and converts
// the next argument as the spec's letter asks, whatever type the argument has. Integers end in
// FormatDigits, which writes from the lowest digit up and so loses the high ones when the width is
// short. Reals go through FormatDouble, which rounds to an integer mantissa and then places the
// point in its text.
std::string FormatDigits(uint64_t magnitude, bool negative, unsigned base, int width, TPadding padding) {
  const size_t room = std::max(width, 0);
  std::string reversed;
  // The test for an empty text lets 0 write its one digit.
  for (; reversed.size() < room && (magnitude != 0 || reversed.empty()); magnitude /= base) {
    reversed += kHexDigits[magnitude % base];
  }
  // Digits take the room before the sign does: -123 is 123 in width 3 and -123 in width 4.
  const bool hasSign = negative && reversed.size() < room;
  // The text is still reversed, so zeros come before the sign: -5 in width 4 grows from 5 to 500
  // to 500-, which turns into -005.
  if (padding == TPadding::Zeros) reversed.resize(room - hasSign, '0');
  if (hasSign) reversed += '-';
  std::ranges::reverse(reversed);
  return reversed;
}

double ScaleByPowerOfTen(double value, int exponent) {
  // These are exact in a double.
  static constexpr auto kPowers = [] {
    std::array<double, 23> powers{1};
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  const size_t index = std::abs(exponent);
  const double power = index < kPowers.size() ? kPowers[index] : std::pow(10.0, static_cast<double>(index));
  // Dividing keeps the table's power exact; 10^-2 itself has no exact double.
  return exponent >= 0 ? value * power : value / power;
}

// How many digits of a number in [10^exponent, 10^(exponent + 1)) are written; below 1 when the precision leaves none.
int CountSignificantDigits(int exponent, int digits, int precision) {
  constexpr int kUsualDigits = 12;
  constexpr int kMostDigits = 15;
  // From 10^12 on, digits and precision have no say: 10^12 gets 13 digits, 10^14 and above 15.
  if (exponent >= kUsualDigits) return std::min(exponent + 1, kMostDigits);
  const int count = digits >= 1 && digits <= kUsualDigits ? std::max(digits, exponent + 1) : kUsualDigits;
  // 1234.567 with precision 2 gets min(12, 2 + 3 + 1) = 6 digits, and 0.004 gets 2 - 3 + 1 = 0.
  // The sum is 64-bit so that a huge precision cannot overflow it.
  return precision < 0 ? count : static_cast<int>(std::min<int64_t>(count, int64_t{precision} + exponent + 1));
}

// The text of mantissa / 10^decimals; the mantissa is not 0.
std::string PlaceDecimalPoint(uint64_t mantissa, int decimals) {
  // Only zeros of the fraction go: 1500 with 3 decimals becomes 15 with 1, written 1.5.
  for (; decimals > 0 && mantissa % 10 == 0; --decimals) mantissa /= 10;
  std::string text = std::to_string(mantissa);
  if (decimals <= 0) return text.append(-decimals, '0');
  // Keeps a digit before the point: 5 with 3 decimals becomes 0005 here and 0.005 below.
  if (const int missing = decimals + 1 - static_cast<int>(text.size()); missing > 0) text.insert(0, missing, '0');
  return text.insert(text.size() - decimals, 1, '.');
}

CFormatArg::TInteger AsInteger(const CFormatArg::TValue& value) {
  if (const auto* integer = std::get_if<CFormatArg::TInteger>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return {SaturatingCast<int64_t>(*real), true};
  if (const auto* pointer = std::get_if<const void*>(&value)) return {reinterpret_cast<intptr_t>(*pointer), true};
  return {0, false};
}

double AsReal(const CFormatArg::TValue& value) {
  const auto* real = std::get_if<double>(&value);
  return real ? *real : static_cast<double>(AsInteger(value).value);
}

std::string FormatIntegerField(const TFormatSpec& spec, CFormatArg::TInteger integer) {
  constexpr int kWidestField = 79;
  const auto width = [&](int usual) { return spec.width != 0 ? std::min(spec.width, kWidestField) : usual; };
  const TPadding padding = spec.zeroFlag ? TPadding::Zeros : TPadding::None;
  // Cuts off the sign extension: a 32-bit -1 is 4294967295 for %u, as its type would have it.
  const uint64_t bits = integer.is64Bit ? integer.value : static_cast<uint32_t>(integer.value);
  // Room for the longest value with its sign: -2147483648 has 11 characters, the lowest 64-bit
  // number 20.
  const int decimalWidth = width(integer.is64Bit ? 20 : 11);

  if (spec.letter == 'u') return FormatUInt64(bits, decimalWidth, padding);
  if (spec.letter == 'x' || spec.letter == 'X') return FormatHex64(bits, width(integer.is64Bit ? 16 : 8), padding);
  return FormatInt64(integer.is64Bit ? integer.value : static_cast<int32_t>(integer.value), decimalWidth, padding);
}

template <class Char>
class CFormatter {
 public:
  CFormatter(std::basic_string_view<Char> format, TFormatArgs args) : m_format(format), m_args(args) {}

  std::basic_string<Char> Run(TBackslash backslash) && {
    while (m_position < m_format.size()) {
      const Char c = m_format[m_position++];
      if (c == '%') {
        Convert(ReadFormatSpec(m_format, m_position));
      } else if (c == '\\' && backslash == TBackslash::Escapes && m_position < m_format.size()) {
        // A backslash that ends the format does not get here, since ReadEscape needs a character
        // to read; it is written as it is.
        m_output += ReadEscape();
      } else {
        m_output += c;
      }
    }
    return std::move(m_output);
  }

 private:
  static constexpr bool kIsWide = std::same_as<Char, char16_t>;

  Char ReadEscape() {
    if (IsDigit(m_format[m_position])) {
      unsigned value = 0;
      // \101 gives (1 * 8 + 0) * 8 + 1 = 65, an A. The whole run of digits is taken, not three at
      // most as in C.
      while (m_position < m_format.size() && IsDigit(m_format[m_position])) {
        value = value * 8 + (m_format[m_position++] - '0');
      }
      return static_cast<Char>(value);
    }
    const Char c = m_format[m_position++];
    const size_t named = std::u16string_view(u"bfnrt").find(c);
    return named != std::u16string_view::npos ? "\b\f\n\r\t"[named] : c;
  }

  // An empty text once the arguments are used up.
  CFormatArg::TValue NextArgument() {
    return m_nextArg < m_args.size() ? m_args.begin()[m_nextArg++].GetValue() : std::string_view();
  }

  void Convert(const TFormatSpec& spec) {
    switch (spec.letter) {
      case 0:
      case '%':
        return Append("%");
      case 'c':
      case 'C':
        return AppendCharacter(AsInteger(NextArgument()).value);
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
        return Append(FormatIntegerField(spec, AsInteger(NextArgument())));
      case 'p':
        return Append(FormatHex64(AsInteger(NextArgument()).value, 16, TPadding::Zeros));
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        return Append(FormatDouble(AsReal(NextArgument()), spec.width, spec.precision));
      case 's':
      case 'S':
        return AppendText(NextArgument());
      default:
        // Taken though not written, so that the specs after it still get their own arguments.
        NextArgument();
        m_output += {'%', static_cast<Char>(spec.letter)};
    }
  }

  // A narrow character beyond ASCII arrives as a negative number.
  void AppendCharacter(int64_t value) {
    // 0xE9 in a signed char arrives as -23 and becomes 233 again; cast straight to char16_t it
    // would be 0xFFE9.
    m_output += static_cast<Char>(value < 0 ? static_cast<uint8_t>(value) : value);
  }

  void AppendText(const CFormatArg::TValue& value) {
    if (const auto* narrow = std::get_if<std::string_view>(&value)) Append(*narrow);
    if (const auto* wide = std::get_if<std::u16string_view>(&value)) Append(*wide);
  }

  void Append(std::string_view text) {
    if constexpr (kIsWide) {
      m_output += AnsiToWide(text);
    } else {
      m_output += text;
    }
  }

  void Append(std::u16string_view text) {
    if constexpr (kIsWide) {
      m_output += text;
    } else {
      m_output += WideToAnsi(text);
    }
  }

  std::basic_string_view<Char> m_format;
  size_t m_position = 0;
  TFormatArgs m_args;
  size_t m_nextArg = 0;
  std::basic_string<Char> m_output;
};

}  // namespace

std::string FormatV(std::string_view format, TFormatArgs args, TBackslash backslash) {
  return CFormatter<char>(format, args).Run(backslash);
}

std::u16string FormatV(std::u16string_view format, TFormatArgs args, TBackslash backslash) {
  return CFormatter<char16_t>(format, args).Run(backslash);
}

std::string FormatInt64(int64_t value, int width, TPadding padding) {
  const auto bits = static_cast<uint64_t>(value);
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  return FormatDigits(value < 0 ? 0 - bits : bits, value < 0, 10, width, padding);
}

std::string FormatUInt64(uint64_t value, int width, TPadding padding) {
  return FormatDigits(value, false, 10, width, padding);
}

std::string FormatHex64(uint64_t value, int width, TPadding padding) {
  return FormatDigits(value, false, 16, width, padding);
}

std::string FormatDouble(double value, int digits, int precision) {
  constexpr double kSmallestReal = 1.175e-38;
  constexpr double kLargestReal = 3.403e38;
  if (std::isnan(value) || std::abs(value) < kSmallestReal) return "0";

  // Infinity becomes the largest real too, which keeps the logarithm finite.
  const double magnitude = std::min(std::abs(value), kLargestReal);
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  const int count = CountSignificantDigits(exponent, digits, precision);
  if (count < 1) return "0";

  const int decimals = count - 1 - exponent;
  // Rounding may carry into one more digit: 9.99 with 2 digits scales to 99.9 and rounds to 100
  // with 1 decimal, which is written 10.
  std::string text = PlaceDecimalPoint(std::llround(ScaleByPowerOfTen(magnitude, decimals)), decimals);
  if (value < 0) text.insert(0, 1, '-');
  return text;
}

}  // namespace ZEB
