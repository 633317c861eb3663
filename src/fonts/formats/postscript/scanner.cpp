// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/postscript/scanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/ascii.h"
#include "base/bytes.h"

namespace PS {
namespace {

using ZEB::HexDigitValue;
using ZEB::IsDigit;

enum class CharClass : uint8_t { Regular, WhiteSpace, Delimiter };

constexpr std::array<CharClass, 256> kCharClasses = [] {
  std::array<CharClass, 256> classes{};
  for (const char c : {'\0', '\t', '\n', '\f', '\r', ' '}) classes[static_cast<uint8_t>(c)] = CharClass::WhiteSpace;
  for (const char c : std::string_view("%()/<>[]{}")) classes[static_cast<uint8_t>(c)] = CharClass::Delimiter;
  return classes;
}();

bool IsWhiteSpace(int c) { return c >= 0 && kCharClasses[c] == CharClass::WhiteSpace; }
bool IsRegular(int c) { return c >= 0 && kCharClasses[c] == CharClass::Regular; }
bool IsOctalDigit(int c) { return c >= '0' && c <= '7'; }

// An integer beyond 32 bits keeps its value, so that a CID or a count out of range is seen as such rather than as
// the low bits it wraps to. The magnitude stops growing at 2^63, which a negative 64-bit integer can still hold.
constexpr uint64_t kMaxMagnitude = uint64_t{1} << 63;

uint64_t Accumulate(uint64_t value, uint64_t base, int digit) {
  uint64_t result = 0;
  if (__builtin_mul_overflow(value, base, &result) || __builtin_add_overflow(result, digit, &result)) {
    return kMaxMagnitude;
  }
  return std::min(result, kMaxMagnitude);
}

struct Number {
  bool isReal = false;
  uint64_t integer = 0;  // The magnitude, held at kMaxMagnitude.
  double real = 0;
};

bool TakeOneOf(std::string_view& text, std::string_view choices) {
  if (text.empty() || choices.find(text.front()) == std::string_view::npos) return false;
  text.remove_prefix(1);
  return true;
}

// True for a minus sign.
bool TakeSign(std::string_view& text) { return !TakeOneOf(text, "+") && TakeOneOf(text, "-"); }

std::string_view TakeDigits(std::string_view& text) {
  size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

std::optional<Number> ParseRadixDigits(uint64_t base, std::string_view digits) {
  Number number;
  for (const char c : digits) {
    const int value = HexDigitValue(c);
    if (value < 0 || (value > 9 && base <= 10)) return std::nullopt;
    number.integer = Accumulate(number.integer, base, value);
  }
  number.real = static_cast<double>(number.integer);
  return number;
}

std::optional<Number> ParseUnsignedNumber(std::string_view text) {
  constexpr int kMaxExponent = 300;

  Number number;
  for (const char c : TakeDigits(text)) {
    number.integer = Accumulate(number.integer, 10, c - '0');
    number.real = number.real * 10 + (c - '0');
  }
  if (TakeOneOf(text, "#")) return ParseRadixDigits(number.integer, text);

  if (TakeOneOf(text, ".")) {
    // One division at the end rounds once, so that "0.039625" equals the constant of that spelling.
    constexpr size_t kMaxFractionDigits = 30;
    double scale = 1;
    for (const char c : TakeDigits(text).substr(0, kMaxFractionDigits)) {
      number.real = number.real * 10 + (c - '0');
      scale *= 10;
    }
    number.real /= scale;
    number.isReal = true;
  }
  if (TakeOneOf(text, "Ee")) {
    const bool negative = TakeSign(text);
    int exponent = 0;
    for (const char c : TakeDigits(text)) exponent = std::min(exponent * 10 + (c - '0'), kMaxExponent);
    const double power = std::pow(10.0, exponent);
    number.real = negative ? number.real / power : number.real * power;
    number.isReal = true;
  }
  if (!text.empty()) return std::nullopt;
  return number;
}

}  // namespace

bool CScanner::NextToken() {
  m_integer = 0;
  m_real = 0;
  m_string.clear();
  m_isHexString = false;
  SkipWhiteSpaceAndComments();
  m_kind = ReadToken();
  return m_kind != Token::EndOfInput;
}

std::optional<std::span<const uint8_t>> CScanner::ReadBytes(size_t count) {
  if (count > m_input.size() - m_position) return std::nullopt;
  m_position += count;
  return m_input.subspan(m_position - count, count);
}

bool CScanner::Accept(int byte) {
  if (Peek() != byte) return false;
  ++m_position;
  return true;
}

void CScanner::Append(int byte) {
  if (m_string.size() < kMaxStringLength) m_string.push_back(static_cast<char>(byte));
}

void CScanner::SkipWhiteSpaceAndComments() {
  for (;;) {
    while (IsWhiteSpace(Peek())) ++m_position;
    if (Peek() != '%') return;
    while (Peek() != kEnd && Peek() != '\r' && Peek() != '\n') ++m_position;
  }
}

// The next byte, whatever it is, and the regular characters behind it.
std::string_view CScanner::ReadRegularRun() {
  const size_t start = m_position++;
  while (IsRegular(Peek())) ++m_position;
  return ZEB::AsText(m_input.subspan(start, m_position - start));
}

Token CScanner::ReadToken() {
  const int first = Peek();
  if (IsDigit(first) || first == '+' || first == '-' || first == '.') return ReadNumber();
  if (IsRegular(first) || first == ')') return ReadExecutableName();
  switch (Get()) {
    case '(':
      return ReadLiteralString();
    case '<':
      if (Peek() == kEnd) return Token::Invalid;
      if (Accept('<')) return Token::DictionaryBegin;
      return Accept('~') ? ReadBase85String() : ReadHexString();
    case '>':
      return Accept('>') ? Token::DictionaryEnd : Token::Invalid;
    case '/':
      return ReadLiteralName();
    case '[':
      return Token::ArrayBegin;
    case ']':
      return Token::ArrayEnd;
    case '{':
      return Token::ProcedureBegin;
    case '}':
      return Token::ProcedureEnd;
    default:
      return Token::EndOfInput;
  }
}

Token CScanner::ReadLiteralString() {
  size_t depth = 1;
  for (int c = Get(); c != kEnd; c = Get()) {
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return Token::String;
    if (c == '\\') {
      ReadEscape();
    } else if (c == '\r') {
      Accept('\n');
      Append('\n');
    } else {
      Append(c);
    }
  }
  // Data cut inside the string leave its last bytes unknown, as in ReadHexString.
  return Token::Invalid;
}

void CScanner::ReadEscape() {
  constexpr std::string_view kLetters = "nrtbf";
  constexpr std::string_view kControls = "\n\r\t\b\f";

  const int c = Get();
  if (c == kEnd || c == '\n') return;
  if (c == '\r') {
    Accept('\n');
  } else if (IsOctalDigit(c)) {
    int value = c - '0';
    for (int digits = 1; digits < 3 && IsOctalDigit(Peek()); ++digits) value = value * 8 + (Get() - '0');
    Append(value);
  } else {
    const size_t letter = kLetters.find(static_cast<char>(c));
    Append(letter == std::string_view::npos ? c : kControls[letter]);
  }
}

Token CScanner::ReadHexString() {
  int high = -1;
  int c = Get();
  for (; c != kEnd && c != '>'; c = Get()) {
    if (c != '\0' && IsWhiteSpace(c)) continue;
    const int value = HexDigitValue(c);
    if (value < 0) {
      while (c != kEnd && c != '>') c = Get();
      return Token::Invalid;
    }
    if (high < 0) {
      high = value;
    } else {
      Append(high * 16 + value);
      high = -1;
    }
  }
  // Data cut inside a string leave its last bytes unknown: the bytes read so far would make up a code or a text that
  // the input never held.
  if (c == kEnd) return Token::Invalid;
  if (high >= 0) Append(high * 16);
  m_isHexString = true;
  return Token::String;
}

Token CScanner::ReadBase85String() {
  constexpr int kBase = 85;
  constexpr int kGroupDigits = 5;

  uint64_t group = 0;
  int digits = 0;
  const auto finishGroup = [&] {
    for (int i = digits; i < kGroupDigits; ++i) group = group * kBase + (kBase - 1);
    if (digits == 1 || group > UINT32_MAX) return false;
    for (int i = 0; i < digits - 1; ++i) Append(static_cast<uint8_t>(group >> (24 - 8 * i)));
    group = 0;
    digits = 0;
    return true;
  };

  int c = Get();
  for (; c != kEnd && !(c == '~' && Accept('>')); c = Get()) {
    if (IsWhiteSpace(c)) continue;
    if (c == 'z' && digits == 0) {
      digits = kGroupDigits;
    } else if (c >= '!' && c <= 'u') {
      group = group * kBase + (c - '!');
      ++digits;
    } else {
      return Token::Invalid;
    }
    if (digits == kGroupDigits && !finishGroup()) return Token::Invalid;
  }
  // Data cut inside the string leave its last bytes unknown, as in ReadHexString.
  if (c == kEnd) return Token::Invalid;
  return digits == 0 || finishGroup() ? Token::String : Token::Invalid;
}

Token CScanner::ReadLiteralName() {
  Token kind = Token::LiteralName;
  m_name.clear();
  while (IsRegular(Peek())) {
    int c = Get();
    if (c == '#') {
      if (ZEB::IsHexDigit(Peek()) && ZEB::IsHexDigit(Peek(1))) {
        c = HexDigitValue(Get()) * 16;
        c += HexDigitValue(Get());
      } else {
        kind = Token::Invalid;
      }
    }
    if (m_name.size() < kMaxNameLength) m_name.push_back(static_cast<char>(c));
  }
  return kind;
}

Token CScanner::ReadNumber() {
  std::string_view text = ReadRegularRun();
  m_name = text.substr(0, kMaxNameLength);
  const bool negative = TakeSign(text);
  const std::optional<Number> number = ParseUnsignedNumber(text);
  if (!number) return Token::ExecutableName;

  if (!negative) {
    m_integer = static_cast<int64_t>(std::min(number->integer, kMaxMagnitude - 1));
  } else {
    m_integer =
        number->integer == kMaxMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(number->integer);
  }
  if (!number->isReal) {
    m_real = static_cast<double>(m_integer);
    return Token::Integer;
  }
  m_real = negative ? -number->real : number->real;
  return Token::Real;
}

Token CScanner::ReadExecutableName() {
  m_name = ReadRegularRun().substr(0, kMaxNameLength);
  return FindOperator(m_name).value_or(Token::ExecutableName);
}

}  // namespace PS
