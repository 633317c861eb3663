// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/flags.h"

namespace ZEB {

// A point in time, in units of 100 ns since the start of 1601 (UTC), or an interval in the same units.
using TFileTime = int64_t;
inline constexpr TFileTime kFileTimeSecond = 10'000'000;

TFileTime GetCurrentFileTime();
TFileTime FileTimeFromUnixTime(int64_t seconds);
int64_t UnixTimeFromFileTime(TFileTime time);
constexpr TFileTime AddFileTime(TFileTime time, TFileTime interval) { return time + interval; }
constexpr TFileTime SubtractFileTime(TFileTime time, TFileTime other) { return time - other; }
// Local time minus UTC at that moment.
TFileTime GetLocalOffset(TFileTime time = GetCurrentFileTime());

enum class TDateField : uint16_t {
  Year = 0x1,
  Month = 0x2,
  Day = 0x4,
  Hour = 0x8,
  Minute = 0x10,
  Second = 0x20,
  Millisecond = 0x40,
  ZoneHours = 0x80,
  ZoneMinutes = 0x100,
  Weekday = 0x200,
};
using TDateFields = CFlags<TDateField>;
inline constexpr TDateFields kAllDateFields = TDateFields::FromBits(0x3FF);
inline constexpr TDateFields kDateFieldsToSecond = kAllDateFields.Without(TDateField::Millisecond);

enum class TDateForm {
  Compact = 0,  // 20240131120304.5+0100
  Iso = 1,      // 2024-01-31T12:03:04.5+01:00, as far as the fields go
  Xmp = 2,      // the same, an hour always with its minutes
  Pdf = 3,      // D:20240131120304+01'00'
  FullIso = 4,  // Iso with all fields down to the second
  Trace = 5,    // 2024-01-31 12:03:04.500+01:00
  Http = 6,     // Wed, 31 Jan 2024 12:03:04 GMT (RFC 1123); written only
  Lenient = 7,  // written as Compact; read also with ':' or '.' in the date and a space before the time
};

// The Gregorian calendar: a day that its month does not have, 30 February, is no date (ISO 8601 has none such).
bool IsDayOfMonth(uint16_t year, uint16_t month, uint16_t day);

// A date and time with its offset from UTC. It remembers which fields were given, and writes only those.
struct CDate {
  // For Set: a field that is not given, and the zone of this machine.
  static constexpr int kOmitted = -1;
  static constexpr int kLocalZone = 0xFFFF;

  // The current time in the local zone.
  static CDate Now(TDateFields mask = kDateFieldsToSecond);

  void Clear() { *this = {}; }
  bool IsSet() const { return year || month || day || hour || minute || second || zone; }

  // Stores the values without testing their range. 0xFFFF counts as kOmitted.
  void Set(int newYear, int newMonth = kOmitted, int newDay = kOmitted, int newHour = kOmitted,
           int newMinute = kOmitted, int newSecond = kOmitted, int newMillisecond = kOmitted, int newZone = kLocalZone);

  // The fields of the mask, in UTC or in the local zone. False for a time outside the years 1601 to 9999.
  bool SetFromFileTime(TFileTime time, TDateFields mask = kAllDateFields);
  bool SetLocalFromFileTime(TFileTime time, TDateFields mask = kAllDateFields);
  TFileTime ToFileTime() const;
  // The offset of this machine's local time from UTC, in minutes, at the local time that the fields give, which in a
  // zone with summer time need not be the offset of today.
  int16_t GetLocalZone() const;

  std::string FormatA(TDateForm form) const;
  std::u16string FormatW(TDateForm form) const;

  // What reading a text gave. A failure leaves the fields read so far.
  struct TParseResult {
    bool success = false;
    // The text was exactly of the form asked for.
    bool strict = true;

    explicit operator bool() const { return success; }
  };
  TParseResult ParseA(std::string_view text, TDateForm form);
  TParseResult ParseW(std::u16string_view text, TDateForm form);
  // As Parse, and where the form ends the date at blanks or tabs before its time or its zone, "D:20240131 120304Z" or
  // "D:20240131120304  +01'00'", or at the AM or PM of a 12-hour clock, "D:20240131 030405 PM", what the lenient form
  // reads past them is taken, when it reads the whole text. The result is then not strict.
  TParseResult ParseKeepingTimeA(std::string_view text, TDateForm form);
  TParseResult ParseKeepingTimeW(std::u16string_view text, TDateForm form);

  bool operator==(const CDate&) const = default;

  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;
  int16_t zone = 0;      // Minutes east of UTC.
  uint16_t weekday = 0;  // 1 is Sunday; 0 when not computed.
  TDateFields fields;
};

}  // namespace ZEB
