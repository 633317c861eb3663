// SPDX-License-Identifier: Apache-2.0
#include "stamps/description/text_formatter.h"

#include <array>
#include <ctime>

#include "base/format.h"
#include "base/format_spec.h"
#include "base/unicode.h"
#include "stamps/description/stamp.h"

namespace PDF {
namespace {

using TText = std::u16string_view;

// The longest result of one field, in characters. A longer one is an error and is not cut.
constexpr size_t kMaxFieldLength = 255;

// Each date field reads the clock itself. strftime returns 0 both for a result of more than 255
// characters and for an empty one, so both end in the error.
std::u16string FormatDate(TText format, std::tm* (*breakDown)(const std::time_t*, std::tm*)) {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  std::array<char, kMaxFieldLength + 1> text{};
  if (!breakDown(&now, &fields) ||
      std::strftime(text.data(), text.size(), ZEB::WideToAnsi(format).c_str(), &fields) == 0)
    throw QuotingError(u"Unable to format date ", format);
  return ZEB::AnsiToWide(text.data());
}

// The formatter takes the page count for one integer conversion, whatever its flags, width or length say.
bool HasOneIntegerConversion(TText format) {
  int conversions = 0;
  for (size_t position = 0; position < format.size();) {
    if (format[position++] != u'%') continue;
    const char16_t letter = ZEB::ReadFormatSpec(format, position).letter;
    // A percent sign that prints itself takes no argument, so %d%% passes.
    if (letter == u'%') continue;
    if (letter == 0 || TText(u"diuxX").find(letter) == TText::npos) return false;
    ++conversions;
  }
  return conversions == 1;
}

// The format comes out of the stamp's text and goes to a printf-like formatter, hence the check
// before the call: %03d turns 7 into 007, while %s, %d/%d and a format without a conversion throw.
std::u16string FormatNumber(TText format, int number) {
  if (HasOneIntegerConversion(format)) {
    if (std::u16string text = ZEB::FormatW(format, number); text.size() <= kMaxFieldLength) return text;
  }
  throw QuotingError(u"Unable to format number ", format);
}

class CTextFormater {
 public:
  // Both views point into the caller's text: m_rest shrinks as it is read, m_text stays whole for
  // the error messages.
  CTextFormater(TText text, int pageCount) : m_text(text), m_rest(text), m_pageCount(pageCount) {}

  std::u16string Format() {
    std::u16string result = ReadLiteral();
    while (!m_rest.empty()) {
      // ReadLiteral stops at the end or at a single brace, so anything but '{' here is a stray
      // '}'.
      if (!Consume(u'{')) Fail(u"Unexpected '}' while parsing format string ");
      result += ReadField();
      result += ReadLiteral();
    }
    return result;
  }

 private:
  [[noreturn]] void Fail(TText problem) const { throw QuotingError(problem, m_text); }

  bool Consume(char16_t character) {
    if (!m_rest.starts_with(character)) return false;
    m_rest.remove_prefix(1);
    return true;
  }

  // Up to a brace that is not doubled.
  std::u16string ReadLiteral() {
    std::u16string literal;
    while (!m_rest.empty()) {
      // Pairs are taken from the left: {{{UTC} is a literal brace and then a field.
      const bool isDoubled = m_rest.starts_with(u"{{") || m_rest.starts_with(u"}}");
      if (!isDoubled && (m_rest.front() == u'{' || m_rest.front() == u'}')) break;
      literal += m_rest.front();
      m_rest.remove_prefix(isDoubled ? 2 : 1);
    }
    return literal;
  }

  // Starts behind the opening brace. A name without a brace or colon after it swallows the rest,
  // which the first check reports as an unexpected end.
  std::u16string ReadField() {
    const TText name = m_rest.substr(0, m_rest.find_first_of(u"{}:"));
    m_rest.remove_prefix(name.size());
    if (m_rest.empty()) Fail(u"Unexpected end while parsing value of format string ");
    if (Consume(u'{')) Fail(u"Unexpected '{' in value of format string ");

    // The format is read like a literal, so a doubled brace belongs to it: {UTC:%Y}}} has the
    // format %Y}.
    const std::u16string format = Consume(u':') ? ReadLiteral() : u"";
    if (m_rest.empty()) Fail(u"Unexpected end while parsing format of format string ");
    if (!Consume(u'}')) Fail(u"Unexpected '{' in format of format string ");
    return FormatValue(name, format);
  }

  // An empty format counts as none: {PageCount:} gives the same as {PageCount}.
  std::u16string FormatValue(TText name, TText format) const {
    if (name == u"PageCount") return FormatNumber(format.empty() ? u"%d" : format, m_pageCount);
    if (name == u"UTC" || name == u"LocalTime")
      return FormatDate(format.empty() ? u"%c" : format, name == u"UTC" ? gmtime_r : localtime_r);
    throw CStampError{u"Unknown value \"" + std::u16string(name) + u"\" in format string."};
  }

  TText m_text;
  TText m_rest;
  int m_pageCount;
};

}  // namespace

std::u16string FormatStampText(std::u16string_view text, int pageCount) {
  return CTextFormater(text, pageCount).Format();
}

}  // namespace PDF
