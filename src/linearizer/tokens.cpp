// SPDX-License-Identifier: Apache-2.0
#include "linearizer/tokens.h"

#include <cmath>
#include <limits>

#include "base/ascii.h"
#include "base/byte_reader.h"

namespace PDL {
namespace {

// Converts between the text of tokens and the numbers, names and bytes they stand for. The first
// character of a token selects its decoder: a slash, a parenthesis or an angle bracket. Encoding
// takes the opposite way and escapes what the decoder would otherwise read differently. The
// functions keep no state; the two strings here belong together by position, so both directions of
// escaping depend on their equal order.
constexpr std::string_view kEscapeLetters = "rntbf";
constexpr std::string_view kEscapedBytes = "\r\n\t\b\f";

bool IsOctalDigit(int c) { return c >= '0' && c <= '7'; }

PDString DecodeHexadecimal(std::string_view digits) {
  PDString bytes;
  bool isHighHalf = true;
  // Without a closing bracket, all the text is read.
  for (const char digit : digits.substr(0, digits.find('>'))) {
    const int value = ZEB::HexDigitValue(digit);
    if (value < 0) continue;
    // Each byte starts with its high half, so a missing last digit counts as zero: "4A7" gives 4A
    // and 70.
    if (isHighHalf) bytes += '\0';
    bytes.back() = static_cast<char>(bytes.back() | value << (isHighHalf ? 4 : 0));
    isHighHalf = !isHighHalf;
  }
  return bytes;
}

// The reader stands right behind the backslash, and is left behind the whole escape.
void DecodeEscape(ZEB::CByteReader& reader, PDString& bytes) {
  const int first = reader.ReadUInt8();
  if (IsOctalDigit(first)) {
    int value = first - '0';
    // At most three digits belong to an escape: "\0533" is a plus sign followed by "3".
    for (int i = 0; i < 2 && IsOctalDigit(reader.Peek()); ++i) value = value * 8 + reader.ReadUInt8() - '0';
    bytes += static_cast<char>(value);
  } else if (first == '\r') {
    // A backslash before a line end joins the lines and gives no byte; CR and LF together are one
    // line end.
    if (reader.Peek() == '\n') reader.Skip(1);
  } else if (first != '\n') {
    const size_t letter = kEscapeLetters.find(static_cast<char>(first));
    // A character without a special meaning stands for itself, as in "\(".
    bytes += letter == std::string_view::npos ? static_cast<char>(first) : kEscapedBytes[letter];
  }
}

PDString DecodeLiteral(std::string_view text) {
  PDString bytes;
  int depth = 0;
  for (ZEB::CByteReader reader(ZEB::AsBytes(text)); !reader.IsAtEnd();) {
    const char c = static_cast<char>(reader.ReadUInt8());
    if (c == '\\') {
      DecodeEscape(reader, bytes);
      continue;
    }
    depth += (c == '(') - (c == ')');
    // The text starts behind the opening parenthesis, so the one that closes the string takes the
    // depth to -1: "a(b)c)" gives "a(b)c". Escaped parentheses never get here.
    if (depth < 0) break;
    bytes += c;
  }
  return bytes;
}

PDString Narrow(PDString text) {
  if (!text.starts_with(kByteOrderMark)) return text;
  PDString narrow;
  for (size_t i = kByteOrderMark.size(); i + 1 < text.size(); i += 2) {
    // One character above 255 is enough to return the text unchanged, with its byte-order mark.
    if (text[i] != 0) return text;
    narrow += text[i + 1];
  }
  return narrow;
}

}  // namespace

int64_t PDAtol(std::string_view text) {
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max() / 10 - 1;
  int64_t value = 0;
  bool isNegative = false;
  for (const char c : text) {
    if (ZEB::IsDigit(c)) {
      // The value is capped before it is multiplied, so no number of digits can overflow it.
      value = std::min(value, kLargest) * 10 + (c - '0');
    } else if (c == '-') {
      isNegative = true;
    } else if (c != ' ' || value != 0) {
      break;
    }
  }
  return isNegative ? -value : value;
}

double PDAtof(std::string_view text) {
  double value = 0;
  double weight = 0;  // Of the last decimal; 0 before the point.
  bool isNegative = false;
  for (const char c : text) {
    if (ZEB::IsDigit(c)) {
      // The weight shrinks before it is used: in "1.25" the 2 counts 0.1 and the 5 counts 0.01.
      value = weight == 0 ? value * 10 + (c - '0') : value + (c - '0') * (weight /= 10);
    } else if (c == '.' && weight == 0) {
      weight = 1;
    } else if (c == '-') {
      isNegative = true;
    } else if (c != ' ') {
      break;
    }
  }
  return isNegative ? -value : value;
}

PDString PDFormatReal(double value) {
  // Adding a half rounds to the nearest thousandth: 0.0125 gives 13.
  const auto thousandths = ZEB::SaturatingCast<uint64_t>(std::abs(value) * 1000 + 0.5);
  PDString text = (value < 0 ? "-" : "") + std::to_string(thousandths / 1000);
  // The extra 1000 keeps leading zeros: for 1.05 the remainder 50 becomes 1050 and then "050".
  text += '.' + std::to_string(1000 + thousandths % 1000).substr(1);
  // The point is still there and stops the removal, so 100 keeps its own zeros.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

PDString PDDecodeName(std::string_view token) {
  if (!token.starts_with('/')) return PDString(token);
  PDString name;
  for (size_t i = 1; i < token.size(); ++i) {
    // Without two characters behind it, a "#" is kept as it is.
    if (token[i] == '#' && i + 2 < token.size()) {
      name += DecodeHexadecimal(token.substr(i + 1, 2));
      i += 2;
    } else {
      name += token[i];
    }
  }
  return name;
}

PDString PDDecodeString(std::string_view token, TStringBytes bytes) {
  if (token.starts_with('/')) return PDDecodeName(token);
  if (!token.starts_with('(') && !token.starts_with('<')) {
    PDPrintf("Encoded PDF string must start with '('\n");
    PDPrintf("\"%s\"\n", token);
    return {};
  }
  PDString decoded = token.starts_with('(') ? DecodeLiteral(token.substr(1)) : DecodeHexadecimal(token.substr(1));
  return bytes == TStringBytes::Raw ? decoded : Narrow(std::move(decoded));
}

PDString PDEncodeString(std::string_view bytes, TStringForm form) {
  if (form == TStringForm::Hexadecimal) return '<' + ZEB::ToLower(ZEB::ToHex(ZEB::AsBytes(bytes))) + '>';
  PDString token = "(";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // Only a backslash before a digit from 0 to 3 is taken for an octal escape; before a 4 it is
    // doubled.
    const bool startsKeptEscape = form == TStringForm::LiteralKeepingOctalEscapes && c == '\\' &&
                                  i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '3';
    if ((c == '\\' && !startsKeptEscape) || c == '(' || c == ')') {
      token += {'\\', c};
    } else if (c == '\0') {
      // All three digits are needed: a shorter escape would swallow a digit that follows the zero
      // byte.
      token += "\\000";
    } else if (const size_t escape = kEscapedBytes.find(c); escape != std::string_view::npos) {
      token += {'\\', kEscapeLetters[escape]};
    } else {
      token += c;
    }
  }
  return token + ')';
}

}  // namespace PDL
