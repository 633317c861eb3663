// SPDX-License-Identifier: Apache-2.0
#include "annotations/appearances/number_format.h"

#include <algorithm>

#include "annotations/appearances/text_cursor.h"

namespace PDF {
namespace {

// Formats a number entirely as text, so no digit is lost to binary floating point. ParseScript
// turns the script into a CNumberFormat or refuses it, ScaleAndRound reduces the value to a plain
// run of digits, and InsertSeparators puts the marks back in. ApplyNumberFormatAction then adds
// currency, sign and colour, in that order.
constexpr size_t kMaxDecimals = 20;

// The digits in the script are converted straight to these values, and HasDecimalComma compares by
// order, so the order must not change.
enum class TSeparators { CommaAndPoint, Point, PointAndComma, Comma };
// The order counts here too: both kinds with parentheses have to come last.
enum class TNegatives { Minus, Red, Parentheses, RedParentheses };

struct CNumberFormat {
  bool HasDecimalComma() const { return separators >= TSeparators::PointAndComma; }

  size_t decimals;
  TSeparators separators;
  TNegatives negatives;
  std::u16string currency;
  bool prependsCurrency;
};

bool ConsumeToken(CTextCursor& script, std::u16string_view token) {
  // Spaces stay consumed even when the token is missing; the callers then give up on the script.
  script.TakeWhile(u" ");
  if (!script.Consume(token)) return false;
  script.TakeWhile(u" ");
  return true;
}

// A comma and a digit from 0 to 3.
std::optional<int> ReadStyle(CTextCursor& script) {
  return ConsumeToken(script, u",") ? script.TakeInteger(4, 1, 1) : std::nullopt;
}

std::optional<std::u16string> ReadString(CTextCursor& script) {
  if (!script.Consume(u"\"")) return std::nullopt;
  for (std::u16string text;;) {
    text += script.TakeUntil(u"\"\\");
    if (script.Consume(u"\"")) return text;
    const auto escaped = script.Consume(u"\\u")  ? script.TakeInteger(16, 4, 4)
                         : script.Consume(u"\\") ? script.TakeInteger(8, 3, 3)
                                                 : std::nullopt;
    if (!escaped) return std::nullopt;
    text += static_cast<char16_t>(*escaped);
  }
}

std::optional<CNumberFormat> ParseScript(CTextCursor script) {
  if (!script.Consume(u"AFNumber_Format") || !ConsumeToken(script, u"(")) return std::nullopt;
  // Any run of digits; beyond the cap, which keeps a file from asking for an endless text, the script is refused.
  size_t decimals = 0;
  // For "999" the value goes 9, 21, 21: held at one above the cap, it can neither overflow nor
  // pass as valid. No digits mean 0.
  for (const char16_t digit : script.TakeWhile(u"0123456789"))
    decimals = std::min(decimals * 10 + (digit - u'0'), kMaxDecimals + 1);
  const auto separators = ReadStyle(script);
  const auto negatives = ReadStyle(script);
  // The currency style must be present and valid, but its value is dropped.
  if (decimals > kMaxDecimals || !separators || !negatives || !ReadStyle(script) || !ConsumeToken(script, u","))
    return std::nullopt;
  const auto currency = ReadString(script);
  if (!currency || !ConsumeToken(script, u",")) return std::nullopt;
  const bool prepends = script.Consume(u"t");
  if (!prepends && !script.Consume(u"f")) return std::nullopt;
  return CNumberFormat{decimals, TSeparators{*separators}, TNegatives{*negatives}, *currency, prepends};
}

std::u16string DigitsOf(std::u16string_view text) {
  std::u16string digits(text);
  std::erase_if(digits, [](char16_t character) { return !ZEB::IsDigit(character); });
  return digits;
}

// The digits of the magnitude times 10 to the number of decimals, rounded, with at least one before the decimals.
std::u16string ScaleAndRound(std::u16string_view value, const CNumberFormat& format) {
  // A value is stored with a point, whatever the format shows.
  const bool hasStoredForm = std::ranges::count(value, u',') == 0 && std::ranges::count(value, u'.') == 1;
  // With a decimal comma, "1234.5" is still read at its point, while "1.234,5" is split at the
  // comma.
  const char16_t mark = format.HasDecimalComma() && !hasStoredForm ? u',' : u'.';
  CTextCursor cursor(value);
  // The leading zero gives a carry somewhere to go.
  std::u16string digits = u'0' + DigitsOf(cursor.TakeUntil({&mark, 1}));
  cursor.Take(1);
  std::u16string fraction = DigitsOf(cursor.TakeUntil({&mark, 1}));
  // Must be found before the resize cuts the fraction. With 2 decimals, "125" and "1250" are exact
  // halves and "1251" is not, so 0.125 gives 0.13 and -0.125 gives -0.12.
  const bool endsAtHalf = fraction.find_last_not_of(u'0') == format.decimals && fraction[format.decimals] == u'5';
  fraction.resize(format.decimals + 1, u'0');
  digits.append(fraction, 0, format.decimals);

  // An exact half rounds towards positive infinity.
  if (fraction.back() >= u'5' && !(endsAtHalf && value.starts_with(u'-'))) {
    // For 9.995 with 2 decimals, "0999" becomes "1000". The leading zero ensures that a digit
    // other than 9 exists.
    const size_t last = digits.find_last_not_of(u'9');
    ++digits[last];
    std::fill(digits.begin() + last + 1, digits.end(), u'0');
  }
  // For 0.05 with 2 decimals, "0005" becomes "005", which keeps one digit before the decimals.
  return digits.substr(std::min(digits.find_first_not_of(u'0'), digits.size() - format.decimals - 1));
}

std::u16string InsertSeparators(std::u16string_view digits, const CNumberFormat& format) {
  const bool groups =
      format.separators == TSeparators::CommaAndPoint || format.separators == TSeparators::PointAndComma;
  std::u16string text;
  size_t remaining = digits.size();
  for (const char16_t digit : digits) {
    text += digit;
    // With 2 decimals, "123456" becomes "1,234.56": 5 digits remain after the 1, three more than
    // the decimals, and 2 remain after the 4. The test for 0 prevents a trailing mark when there
    // are no decimals.
    if (--remaining == 0 || remaining < format.decimals) continue;
    if (remaining == format.decimals)
      text += format.HasDecimalComma() ? u',' : u'.';
    else if (groups && (remaining - format.decimals) % 3 == 0)
      text += format.HasDecimalComma() ? u'.' : u',';
  }
  return text;
}

}  // namespace

std::optional<CFormattedNumber> ApplyNumberFormatAction(std::u16string_view value, std::u16string_view script) {
  const auto format = ParseScript(CTextCursor(script));
  if (value.empty() || !format) return std::nullopt;

  const std::u16string digits = ScaleAndRound(value, *format);
  // A value that rounds to zero loses its sign: -0.001 with 2 decimals shows 0.00.
  const bool isNegative = value.starts_with(u'-') && digits.find_first_not_of(u'0') != digits.npos;
  const std::u16string number = InsertSeparators(digits, *format);
  // A currency that is not prepended is not shown at all.
  CFormattedNumber result{format->prependsCurrency ? format->currency + number : number};
  // The sign goes outside the currency, as in -$5.00 or ($5.00). Red alone adds no sign to the
  // text.
  if (isNegative && format->negatives == TNegatives::Minus) result.text = u'-' + result.text;
  if (isNegative && format->negatives >= TNegatives::Parentheses) result.text = u'(' + result.text + u')';
  if (format->negatives == TNegatives::Red || format->negatives == TNegatives::RedParentheses)
    result.color = isNegative ? CFormattedNumber::TColor::Red : CFormattedNumber::TColor::Black;
  return result;
}

}  // namespace PDF
