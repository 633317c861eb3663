// SPDX-License-Identifier: Apache-2.0
#include "base/date.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "base/format.h"
#include "platform/clock.h"

namespace ZEB {
namespace {

namespace chrono = std::chrono;
using enum TDateField;

using TTicks = chrono::duration<TFileTime, std::ratio<1, kFileTimeSecond>>;
constexpr TFileTime kFileTimeMinute = 60 * kFileTimeSecond;
constexpr chrono::sys_days kFileTimeStart = chrono::year(1601) / 1 / 1;
constexpr int kLastYear = 9999;
constexpr TDateFields kZoneFields = {ZoneHours, ZoneMinutes};

constexpr TFileTime FileTimeOf(chrono::sys_days day) { return TTicks(day - kFileTimeStart).count(); }
constexpr TFileTime kUnixEpoch = FileTimeOf(chrono::sys_days());
constexpr TFileTime kEndOfTime = FileTimeOf(chrono::year(kLastYear + 1) / 1 / 1);

// Fields are not tested when they are stored; a day beyond its month runs on into the next.
chrono::sys_days DayOf(const CDate& date) {
  const chrono::year year(std::min<int>(date.year, kLastYear));
  const chrono::sys_days firstOfMonth = year / std::clamp<int>(date.month, 1, 12) / 1;
  return firstOfMonth + chrono::days(std::max<int>(date.day, 1) - 1);
}

template <size_t kCount>
std::string_view NameAt(const std::string_view (&names)[kCount], size_t index) {
  return index < kCount ? names[index] : "Unk";
}

std::string FormatHttpDate(const CDate& date) {
  constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int offset = std::abs(date.zone);
  const std::string zone =
      offset == 0 ? "GMT" : FormatA("%c%02d%02d", date.zone > 0 ? '+' : '-', offset / 60, offset % 60);
  return FormatA("%s, %02d %s %04d %02d:%02d:%02d %s", NameAt(kWeekdays, chrono::weekday(DayOf(date)).c_encoding()),
                 date.day, NameAt(kMonths, date.month - 1), date.year, date.hour, date.minute, date.second, zone);
}

TDateFields FieldsToWrite(TDateFields fields, TDateForm form) {
  if (form == TDateForm::FullIso) fields.Set(Second);
  // ISO 32000-1, 7.9.4: a field is present only with all that precede it, so a zone comes after the seconds.
  if (form == TDateForm::Pdf && fields.Has(ZoneHours)) fields.Set(Second);
  // A field implies the next larger one, whose bit is the next lower.
  for (const TDateField field : {Millisecond, Second, Minute, Hour, Day, ZoneMinutes}) {
    if (fields.Has(field)) fields.Set(TDateFields::FromBits(TDateFields(field).GetBits() >> 1));
  }
  if (form == TDateForm::Iso || form == TDateForm::Xmp) fields.Set(kZoneFields, fields.Has(Hour));
  if (form == TDateForm::Xmp && fields.Has(Hour)) fields.Set(Minute);
  if (form == TDateForm::FullIso && fields.Has(ZoneHours)) fields.Set(ZoneMinutes);
  return fields;
}

struct TSeparators {
  std::string_view inDate;
  std::string_view beforeTime;
  std::string_view inTime;
  std::string_view afterZonePart;
};

TSeparators SeparatorsOf(TDateForm form) {
  switch (form) {
    case TDateForm::Iso:
    case TDateForm::Xmp:
    case TDateForm::FullIso:
      return {"-", "T", ":", ""};
    case TDateForm::Trace:
      return {"-", " ", ":", ""};
    case TDateForm::Pdf:
      return {"", "", "", "'"};
    default:
      return {};
  }
}

std::string FormatFraction(int millisecond, TDateForm form) {
  std::string text = FormatA(".%03d", millisecond);
  if (form == TDateForm::Trace) return text;
  if (form == TDateForm::Pdf) return {};
  return text.erase(text.find_last_not_of("0.") + 1);
}

std::string FormatZone(int zone, TDateFields fields, const TSeparators& separators) {
  if (zone == 0) return "Z";
  const int offset = std::abs(zone);
  std::string text = FormatA("%c%02d%s", zone > 0 ? '+' : '-', offset / 60, separators.afterZonePart);
  if (fields.Has(ZoneMinutes)) text += FormatA("%s%02d%s", separators.inTime, offset % 60, separators.afterZonePart);
  return text;
}

}  // namespace

TFileTime GetCurrentFileTime() {
  return kUnixEpoch + chrono::duration_cast<TTicks>(chrono::nanoseconds(Platform::GetUnixTimeInNanoseconds())).count();
}

TFileTime FileTimeFromUnixTime(int64_t seconds) {
  constexpr int64_t kLimit = kEndOfTime / kFileTimeSecond;
  return kUnixEpoch + std::clamp(seconds, -kLimit, kLimit) * kFileTimeSecond;
}

int64_t UnixTimeFromFileTime(TFileTime time) { return time / kFileTimeSecond - kUnixEpoch / kFileTimeSecond; }

TFileTime GetLocalOffset(TFileTime time) {
  return Platform::GetLocalOffsetInSeconds(UnixTimeFromFileTime(time)) * kFileTimeSecond;
}

CDate CDate::Now(TDateFields mask) {
  CDate date;
  date.SetLocalFromFileTime(GetCurrentFileTime(), mask);
  return date;
}

void CDate::Set(int newYear, int newMonth, int newDay, int newHour, int newMinute, int newSecond, int newMillisecond,
                int newZone) {
  Clear();
  const auto given = [this](TDateField field, int value, uint16_t otherwise) {
    const auto stored = static_cast<uint16_t>(value);
    fields.Set(field, stored != static_cast<uint16_t>(kOmitted));
    return fields.Has(field) ? stored : otherwise;
  };
  year = static_cast<uint16_t>(newYear);
  fields.Set(Year);
  month = given(Month, newMonth, 1);
  day = given(Day, newDay, 1);
  hour = given(Hour, newHour, 0);
  minute = given(Minute, newMinute, 0);
  second = given(Second, newSecond, 0);
  millisecond = given(Millisecond, newMillisecond, 0);
  zone = static_cast<int16_t>(newZone == kLocalZone ? GetLocalZone() : newZone);
  fields.Set(kZoneFields, newZone != kLocalZone);
}

bool CDate::SetFromFileTime(TFileTime time, TDateFields mask) {
  if (time < 0 || time >= kEndOfTime) return false;
  const auto days = chrono::floor<chrono::days>(TTicks(time));
  const chrono::year_month_day date(kFileTimeStart + days);
  const chrono::hh_mm_ss clock(chrono::floor<chrono::milliseconds>(TTicks(time) - days));
  const auto masked = [mask](TDateField field, int64_t value, uint16_t otherwise = 0) {
    return mask.Has(field) ? static_cast<uint16_t>(value) : otherwise;
  };
  year = masked(Year, static_cast<int>(date.year()));
  month = masked(Month, static_cast<unsigned>(date.month()), 1);
  day = masked(Day, static_cast<unsigned>(date.day()), 1);
  hour = masked(Hour, clock.hours().count());
  minute = masked(Minute, clock.minutes().count());
  second = masked(Second, clock.seconds().count());
  millisecond = masked(Millisecond, clock.subseconds().count());
  weekday = masked(Weekday, chrono::weekday(date).c_encoding() + 1);
  zone = 0;
  fields = mask;
  return true;
}

bool CDate::SetLocalFromFileTime(TFileTime time, TDateFields mask) {
  if (time < 0 || time >= kEndOfTime) return false;
  const TFileTime minutes = GetLocalOffset(time) / kFileTimeMinute;
  if (!SetFromFileTime(time + minutes * kFileTimeMinute, mask)) return false;
  zone = static_cast<int16_t>(minutes);
  return true;
}

TFileTime CDate::ToFileTime() const {
  const TTicks sinceMidnight = chrono::hours(hour) + chrono::minutes(minute - zone) + chrono::seconds(second) +
                               chrono::milliseconds(millisecond);
  return FileTimeOf(DayOf(*this)) + sinceMidnight.count();
}

int16_t CDate::GetLocalZone() const {
  CDate wallClock = *this;
  wallClock.zone = 0;
  const TFileTime asUtc = wallClock.ToFileTime();
  // Taken as UTC, the local time may lie on the other side of a change of the clocks; the instant that the offset
  // there gives lies on the right side.
  return static_cast<int16_t>(GetLocalOffset(asUtc - GetLocalOffset(asUtc)) / kFileTimeMinute);
}

std::string CDate::FormatA(TDateForm form) const {
  if (form == TDateForm::Http) return FormatHttpDate(*this);
  const TDateFields written = FieldsToWrite(fields, form);
  const TSeparators separators = SeparatorsOf(form);

  std::string text = ZEB::FormatA(form == TDateForm::Pdf ? "D:%04d" : "%04d", year);
  const auto append = [&](TDateField field, std::string_view separator, int value) {
    if (written.Has(field)) text += ZEB::FormatA("%s%02d", separator, value);
  };
  append(Month, separators.inDate, month);
  append(Day, separators.inDate, day);
  append(Hour, separators.beforeTime, hour);
  append(Minute, separators.inTime, minute);
  append(Second, separators.inTime, second);
  if (written.Has(form == TDateForm::Trace ? Second : Millisecond)) text += FormatFraction(millisecond, form);
  if (written.Has(ZoneHours)) text += FormatZone(zone, written, separators);
  return text;
}

std::u16string CDate::FormatW(TDateForm form) const { return Latin1ToWide(FormatA(form)); }

}  // namespace ZEB
