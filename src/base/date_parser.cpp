// SPDX-License-Identifier: Apache-2.0
#include <algorithm>

#include "base/ascii.h"
#include "base/date.h"
#include "base/trace.h"
#include "base/unicode.h"

namespace ZEB {
namespace {

using enum TDateField;

struct TFieldRange {
  TDateField field;
  uint16_t lowest;
  uint16_t highest;
};

// A field outside its range is no date at all: written back, it would give a text that no reader takes (ISO 8601).
constexpr TFieldRange kFieldRanges[] = {
    {Month, 1, 12},  {Day, 1, 31},       {Hour, 0, 23},        {Minute, 0, 59},
    {Second, 0, 59}, {ZoneHours, 0, 23}, {ZoneMinutes, 0, 59},
};

bool IsInRange(TDateField field, uint16_t value) {
  const auto* range = std::ranges::find(kFieldRanges, field, &TFieldRange::field);
  return range == std::end(kFieldRanges) || (value >= range->lowest && value <= range->highest);
}

// Whether the time is read as every form has it, or as some producers write it: white space before the time or its
// zone, "20240131  120304\t+01'00'", which ends the date in every form, is passed, and the AM or PM of a 12-hour clock
// after the time is read.
enum class TTimeReading { AsForm, Keeping };

// Reads all forms with one grammar. The form asked for settles what is ambiguous, and what counts as strict. Each
// Read function answers false when a field that has begun is broken or out of its range.
class CDateParser {
 public:
  CDateParser(std::string_view text, TDateForm form, CDate& date, TTimeReading timeReading = TTimeReading::AsForm)
      : m_rest(text),
        m_date(date),
        m_isXmp(form == TDateForm::Xmp),
        m_isIso(form == TDateForm::Iso || m_isXmp),
        m_isPdf(form == TDateForm::Pdf),
        m_isLenient(form == TDateForm::Lenient),
        m_keepsTime(timeReading == TTimeReading::Keeping) {}

  CDate::TParseResult Parse() {
    while (IsSpace(Peek())) m_rest.remove_prefix(1);
    if (Skip("D:")) DeviatesIf(m_isIso);
    const bool success = ReadDate() && ReadZone() && ReadTwelveHourClock();
    if (success) DeviatesIf(!IsAtEnd());
    return {success, m_strict};
  }

 private:
  bool ReadDate() {
    if (!ReadField(Year, m_date.year, 4)) return false;
    if (!SkipToDatePart()) return true;
    if (!ReadField(Month, m_date.month)) return false;
    if (!SkipToDatePart()) return true;
    if (!ReadField(Day, m_date.day) || !IsDayOfMonth(m_date.year, m_date.month, m_date.day)) return false;
    return !SkipToTime() || ReadTime();
  }

  bool ReadTime() {
    if (!ReadField(Hour, m_date.hour)) return false;
    DeviatesIf(m_isXmp && Peek() != ':');
    if (!SkipToTimePart()) return true;
    if (!ReadField(Minute, m_date.minute)) return false;
    if (!SkipToTimePart()) return true;
    if (!ReadField(Second, m_date.second)) return false;
    if (Skip(".")) ReadFraction();
    return true;
  }

  void ReadFraction() {
    DeviatesIf(m_isPdf);
    m_date.fields.Set(Millisecond);
    for (int weight = 100; IsDigit(Peek()); weight /= 10, m_rest.remove_prefix(1)) {
      m_date.millisecond += (Peek() - '0') * weight;
    }
  }

  // "03:00:00 PM", before the zone or after it. False for an hour that no 12-hour clock has.
  bool ReadTwelveHourClock() {
    if (!m_keepsTime || !m_date.fields.Has(Hour) || m_hasTwelveHourClock) return true;
    const size_t blanks = CountBlanks();
    const std::string_view marker = m_rest.substr(blanks, 2);
    const bool isPm = EqualsIgnoreCase(marker, "PM");
    if (!isPm && !EqualsIgnoreCase(marker, "AM")) return true;
    const char after = m_rest.size() > blanks + 2 ? m_rest[blanks + 2] : ' ';
    if (!IsBlank(after) && after != '+' && after != '-') return true;
    m_rest.remove_prefix(blanks + 2);
    m_hasTwelveHourClock = true;
    if (m_date.hour < 1 || m_date.hour > 12) return false;
    m_date.hour = static_cast<uint16_t>(m_date.hour % 12 + (isPm ? 12 : 0));
    return true;
  }

  bool ReadZone() {
    if (!ReadTwelveHourClock()) return false;
    if (m_keepsTime && m_date.fields.Has(Hour)) {
      const size_t blanks = CountBlanks();
      if (blanks < m_rest.size() && std::string_view("+-Z").find(m_rest[blanks]) != std::string_view::npos) {
        m_rest.remove_prefix(blanks);
      }
    }
    const bool hasZone = !m_rest.empty() && !IsSpace(Peek());
    DeviatesIf(m_isXmp && hasZone != m_date.fields.Has(Hour));
    if (!hasZone) {
      m_date.zone = m_date.GetLocalZone();
      return true;
    }
    if (Skip("Z")) {
      m_date.fields.Set({ZoneHours, ZoneMinutes});
      return true;
    }
    return ReadZoneOffset();
  }

  bool ReadZoneOffset() {
    const int sign = Peek() == '-' ? -1 : 1;
    DeviatesIf(!Skip("+") && !Skip("-"));
    uint16_t hours = 0;
    uint16_t minutes = 0;
    if (!ReadZonePart(ZoneHours, hours)) return false;
    if (SkipOtherZoneSeparator()) {
      DeviatesIf(true);
      if (!ReadZonePart(ZoneMinutes, minutes)) return false;
    } else if (IsDigit(Peek()) || Peek() == ':') {
      DeviatesIf(Skip(":") ? m_isPdf : m_isIso);
      if (!ReadZonePart(ZoneMinutes, minutes)) return false;
    } else {
      // An XMP date's zone is Z or a sign with hours and minutes (W3C date and time formats, TZD).
      DeviatesIf(m_isXmp);
    }
    m_date.zone = static_cast<int16_t>(sign * (hours * 60 + minutes));
    return true;
  }

  // Some producers part the zone's hours from its minutes with a sign of their own, such as the typographic
  // apostrophe U+2019. Taken for the end of the zone, it would move the time by the minutes that follow.
  bool SkipOtherZoneSeparator() {
    size_t next = 0;
    const char32_t separator = DecodeUtf8(m_rest, next);
    if (separator == ':' || IsAlnum(separator) || IsSpace(separator)) return false;
    const std::string_view minutes = m_rest.substr(next, 2);
    if (minutes.size() < 2 || !std::ranges::all_of(minutes, IsDigit)) return false;
    m_rest.remove_prefix(next);
    return true;
  }

  bool ReadZonePart(TDateField field, uint16_t& value) {
    if (!ReadField(field, value)) return false;
    DeviatesIf(Skip("'") ? m_isIso : m_isPdf);
    return true;
  }

  bool ReadField(TDateField field, uint16_t& value, size_t digits = 2) {
    if (m_rest.size() < digits || !std::ranges::all_of(m_rest.substr(0, digits), IsDigit)) return false;
    for (value = 0; digits-- > 0; m_rest.remove_prefix(1)) value = value * 10 + (Peek() - '0');
    m_date.fields.Set(field);
    return IsInRange(field, value);
  }

  // The next three pass the separator before a field, and tell whether that field follows.

  bool SkipToDatePart() {
    if (IsDigit(Peek())) {
      DeviatesIf(m_isXmp);
      return true;
    }
    // In a PDF date a minus sign starts the zone, unless the date goes on as ISO 8601 writes it, "2006-06-29", a form
    // that some producers give Info (ISO 32000-1, 7.9.4, has none such).
    if (m_isPdf) {
      m_hasIsoDate = m_hasIsoDate || StartsIsoMonth();
      DeviatesIf(m_hasIsoDate);
      return m_hasIsoDate && Skip("-");
    }
    return Skip("-") || (m_isLenient && (Skip(":") || Skip(".")));
  }

  // A minus, two digits and another minus: the month of a date written with separators, no zone.
  bool StartsIsoMonth() const {
    return m_rest.size() >= 4 && m_rest[0] == '-' && IsDigit(m_rest[1]) && IsDigit(m_rest[2]) && m_rest[3] == '-';
  }

  bool SkipToTime() {
    if (IsDigit(Peek())) {
      DeviatesIf(m_isIso);
      return true;
    }
    if (Skip("T")) {
      DeviatesIf(m_isPdf);
      return true;
    }
    if (m_keepsTime) {
      const size_t blanks = CountBlanks();
      if (blanks == 0 || blanks == m_rest.size() || !IsDigit(m_rest[blanks])) return false;
      m_rest.remove_prefix(blanks);
      return true;
    }
    return m_isLenient && !IsAtEnd() && Skip(" ");
  }

  bool SkipToTimePart() {
    if (Skip(":")) {
      DeviatesIf(m_isPdf);
      return true;
    }
    DeviatesIf(m_isXmp && IsDigit(Peek()));
    return IsDigit(Peek());
  }

  char Peek() const { return m_rest.empty() ? '\0' : m_rest.front(); }
  size_t CountBlanks() const { return std::ranges::find_if_not(m_rest, IsBlank) - m_rest.begin(); }
  bool IsAtEnd() const { return std::ranges::all_of(m_rest, IsSpace); }

  bool Skip(std::string_view text) {
    if (!m_rest.starts_with(text)) return false;
    m_rest.remove_prefix(text.size());
    return true;
  }

  void DeviatesIf(bool condition) { m_strict &= !condition; }

  std::string_view m_rest;
  CDate& m_date;
  const bool m_isXmp;
  const bool m_isIso;
  const bool m_isPdf;
  const bool m_isLenient;
  const bool m_keepsTime;
  bool m_hasIsoDate = false;
  bool m_hasTwelveHourClock = false;
  bool m_strict = true;
};

}  // namespace

bool IsDayOfMonth(uint16_t year, uint16_t month, uint16_t day) {
  constexpr uint16_t kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return false;
  const bool isLeapYear = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDaysInMonth[month - 1] + (month == 2 && isLeapYear ? 1 : 0);
}

CDate::TParseResult CDate::ParseA(std::string_view text, TDateForm form) {
  *this = {.month = 1, .day = 1};
  if (form == TDateForm::Http) {
    TraceDebug("ZEB Date", "RFC 1123 Date format parsing is not implemented yet.");
    return {};
  }
  // Some producers store the terminator with the date.
  return CDateParser(text.substr(0, text.find('\0')), form, *this).Parse();
}

CDate::TParseResult CDate::ParseW(std::u16string_view text, TDateForm form) { return ParseA(WideToAnsi(text), form); }

CDate::TParseResult CDate::ParseKeepingTimeA(std::string_view text, TDateForm form) {
  const TParseResult parsed = ParseA(text, form);
  if (!parsed || parsed.strict) return parsed;
  // Text after the time, " PM" or a word, may change what it means; so only a lenient reading of all of it counts. It
  // has more fields than the form's, or the same with the hour that a 12-hour clock gives.
  CDate lenient{.month = 1, .day = 1};
  const TParseResult lenientParsed =
      CDateParser(text.substr(0, text.find('\0')), TDateForm::Lenient, lenient, TTimeReading::Keeping).Parse();
  if (lenientParsed && lenientParsed.strict && lenient.fields.Has(fields) &&
      (lenient.fields != fields || lenient.hour != hour)) {
    *this = lenient;
  }
  return parsed;
}

CDate::TParseResult CDate::ParseKeepingTimeW(std::u16string_view text, TDateForm form) {
  return ParseKeepingTimeA(WideToAnsi(text), form);
}

}  // namespace ZEB
