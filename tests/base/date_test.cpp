// SPDX-License-Identifier: Apache-2.0
#include "base/date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ZEB {
namespace {

using enum TDateForm;

// The local zone is three and a half hours west of UTC. The zone of the environment comes back after each test, also
// after one that failed or set a zone of its own.
class Date : public testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    m_savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "WWW3:30", 1);
    tzset();
  }

  void TearDown() override {
    if (m_savedZone) {
      setenv("TZ", m_savedZone->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> m_savedZone;
};

TEST_F(Date, WritesEachForm) {
  CDate date;
  date.Set(2024, 1, 31, 12, 3, 4, 250, -90);
  const std::pair<TDateForm, std::string_view> cases[] = {
      {Compact, "20240131120304.25-0130"},       {Xmp, "2024-01-31T12:03:04.25-01:30"},
      {Pdf, "D:20240131120304-01'30'"},          {Trace, "2024-01-31 12:03:04.250-01:30"},
      {Http, "Wed, 31 Jan 2024 12:03:04 -0130"},
  };
  for (const auto& [form, text] : cases) EXPECT_EQ(date.FormatA(form), text);

  date.Set(2024, 13, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(date.FormatA(Iso), "2024-13-01T00:00:00Z");
  EXPECT_TRUE(date.FormatA(Http).ends_with("01 Unk 2024 00:00:00 GMT"));
}

TEST_F(Date, WritesOnlyTheFieldsItHas) {
  CDate date;
  date.Set(2024, CDate::kOmitted, 5, 7);
  EXPECT_EQ(date.FormatA(Pdf), "D:2024010507");
  EXPECT_EQ(date.FormatA(Iso), "2024-01-05T07-03:30");
  EXPECT_EQ(date.FormatW(Xmp), u"2024-01-05T07:00-03:30");
  EXPECT_EQ(date.FormatA(FullIso), "2024-01-05T07:00:00");

  // A PDF date has a zone only after its seconds.
  ASSERT_TRUE(date.ParseA("2024-01-31T12:03Z", Xmp));
  EXPECT_EQ(date.FormatA(Pdf), "D:20240131120300Z");
  EXPECT_EQ(date.FormatA(Xmp), "2024-01-31T12:03Z");
}

TEST_F(Date, ReadsLenientlyAndTellsWhenItHadTo) {
  constexpr bool kStrict = true;
  constexpr bool kLoose = false;
  const struct {
    TDateForm form;
    std::string_view text;
    bool strict;
    std::string_view compact;
  } cases[] = {
      {Pdf, " D:2024 ", kStrict, "2024"},
      {Pdf, "D:20240131120304+01'00'", kStrict, "20240131120304+0100"},
      {Pdf, "D:20240131120304+01'00", kLoose, "20240131120304+0100"},
      {Pdf, "D:20240131120304Z00'00'", kLoose, "20240131120304Z"},
      {Pdf, "D:202401-05'", kStrict, "202401-05"},
      {Pdf, "D:20240131T12:03:04.5", kLoose, "20240131120304.5"},
      {Pdf, "D:202401311203040100", kLoose, "20240131120304+0100"},
      // Written as ISO 8601 does, with separators: the whole date, not the year and a zone of its month.
      {Pdf, "D:2024-01-31T12:03:04", kLoose, "20240131120304"},
      {Pdf, "2024-06-29", kLoose, "20240629"},
      {Pdf, "D:2024-06-29T14:31+02:00", kLoose, "202406291431+0200"},
      {Pdf, "D:2024-05'00'", kStrict, "2024-0500"},
      {Pdf, std::string_view("D:2024\0", 7), kStrict, "2024"},
      // A zone whose hours and minutes another sign parts, as a typographic apostrophe; white space or a letter
      // there ends the zone.
      {Pdf, "D:20240131120304+05\u201930\u2019", kLoose, "20240131120304+0530"},
      {Pdf, "D:20240131120304-05\"30\"", kLoose, "20240131120304-0530"},
      {Pdf, "D:20240131120304+05\22230", kLoose, "20240131120304+0530"},
      {Pdf, "D:20240131120304+05 30", kLoose, "20240131120304+05"},
      {Pdf, "D:20240131120304+05h30", kLoose, "20240131120304+05"},
      {Pdf, "D:20240131120304+05\u20193", kLoose, "20240131120304+05"},
      {Xmp, "2024-01", kStrict, "202401"},
      {Xmp, "2024-01-31T12:03Z", kStrict, "202401311203Z"},
      {Xmp, "2024-01-31T12:03:04.00599-01:30", kStrict, "20240131120304.005-0130"},
      {Xmp, "D:20240131120304+01'00'", kLoose, "20240131120304+0100"},
      {Xmp, "2024-01-31T12:03:04", kLoose, "20240131120304"},
      {Xmp, "2024-01-31-05:00", kLoose, "20240131-0500"},
      {Xmp, "2024-01-31T12Z", kLoose, "2024013112Z"},
      {Xmp, "2024-01-31T12:03+0100", kLoose, "202401311203+0100"},
      {Xmp, "2024-01-31T12:03:04+05", kLoose, "20240131120304+05"},
      {Xmp, "2024-01-31 12:03", kLoose, "20240131"},
      {Iso, "2024-01-31T12", kStrict, "2024013112"},
      {Lenient, "2024:01.31 12:03:04", kStrict, "20240131120304"},
      // Trailing white space ends the text, as everywhere, and is no time that fails to follow.
      {Lenient, "20240131 \t", kStrict, "20240131"},
  };
  for (const auto& test : cases) {
    CDate date;
    const CDate::TParseResult result = date.ParseA(test.text, test.form);
    EXPECT_TRUE(result.success) << test.text;
    EXPECT_EQ(result.strict, test.strict) << test.text;
    EXPECT_EQ(date.FormatA(Compact), test.compact) << test.text;
  }
}

// A time or a zone after blanks or tabs, and the hour of a 12-hour clock, are read where the lenient form takes all of
// the text; otherwise the form's reading holds.
TEST_F(Date, KeepsATimeAndAZoneAfterABlank) {
  const struct {
    TDateForm form;
    std::string_view text;
    std::string_view compact;
  } cases[] = {
      {Pdf, "D:20240131 120304+01'00'", "20240131120304+0100"},
      {Pdf, "D:20240131 12:03:04Z", "20240131120304Z"},
      {Xmp, "2024-01-31 12:03:04Z", "20240131120304Z"},
      {Pdf, "D:20240131120304 +01'00'", "20240131120304+0100"},
      {Pdf, "D:20240131 120304 Z", "20240131120304Z"},
      {Xmp, "2024-01-31T12:03:04 -05:00", "20240131120304-0500"},
      {Pdf, "D:20240131 +01'00'", "20240131"},
      {Pdf, "D:20240131120304  +01'00'", "20240131120304+0100"},
      {Pdf, "D:20240131120304\t+01'00'", "20240131120304+0100"},
      {Pdf, "D:20240131  1203", "202401311203"},
      {Pdf, "D:20240131\t120304Z", "20240131120304Z"},
      {Xmp, "2024-01-31 \t12:03:04 \t-05:00", "20240131120304-0500"},
      {Pdf, "D:20240131 030405 PM", "20240131150405"},
      {Pdf, "D:20240131030405 pm", "20240131150405"},
      {Pdf, "D:20240131 03:04:05 PM+01'00'", "20240131150405+0100"},
      {Pdf, "D:20240131 030405+01'00' PM", "20240131150405+0100"},
      {Pdf, "D:20240131 120405 AM", "20240131000405"},
      {Pdf, "D:20240131 120405 PM", "20240131120405"},
      {Xmp, "2024-01-31T03:04:05 PM", "20240131150405"},
      {Pdf, "D:20240131 150405 PM", "20240131"},
      {Pdf, "D:20240131 000405 AM", "20240131"},
      {Pdf, "D:20240131 030405 PMX", "20240131"},
      {Pdf, "D:20240131 030405 PM PM", "20240131"},
      {Pdf, "D:20240131120304+01'00'", "20240131120304+0100"},
  };
  for (const auto& test : cases) {
    CDate date;
    const CDate::TParseResult result = date.ParseKeepingTimeA(test.text, test.form);
    EXPECT_TRUE(result.success) << test.text;
    EXPECT_EQ(result.strict, test.text.find_first_of(" \t") == test.text.npos) << test.text;
    EXPECT_EQ(date.FormatA(Compact), test.compact) << test.text;
  }
}

TEST_F(Date, RejectsBrokenFields) {
  CDate date;
  for (const char* text : {"", "202", "2024-1", "2024-01-31T", "2024-01-31T12:03+1", "2024/01/31", "2024:01:31"}) {
    EXPECT_FALSE(date.ParseA(text, Xmp)) << text;
  }
  EXPECT_FALSE(date.ParseW(u"Wed, 31 Jan 2024 12:03:04 GMT", Http));
}

// Written back, such a field would make a date that no reader takes, an Info date that is not the XMP one.
TEST_F(Date, RejectsFieldsOutOfRange) {
  CDate date;
  for (const char* text : {"D:20241301", "D:20240100", "D:20240132", "D:2024013124", "D:202401312360",
                           "D:20240131235960", "D:20240131235959+24'00'", "D:20240131235959+01'60'", "D:20240230",
                           "D:20230229120000Z", "D:21000229", "D:20240431"}) {
    EXPECT_FALSE(date.ParseA(text, Pdf)) << text;
  }
  EXPECT_FALSE(date.ParseA("2024-13-01", Xmp));
  EXPECT_TRUE(date.ParseA("D:20241231235959-23'59'", Pdf));
  EXPECT_TRUE(date.ParseA("D:00000101000000Z", Pdf));
  EXPECT_FALSE(date.ParseA("2023-02-29T12:00:00Z", Xmp));
  for (const char* text : {"D:20240229", "D:20000229", "D:20240430", "D:20241231"}) {
    EXPECT_TRUE(date.ParseA(text, Pdf)) << text;
  }
}

TEST_F(Date, ConvertsToAndFromFileTimes) {
  EXPECT_EQ(FileTimeFromUnixTime(0), 116'444'736'000'000'000);
  const TFileTime leapDay = FileTimeFromUnixTime(1'709'168'400);  // 2024-02-29 01:00 UTC

  CDate date;
  ASSERT_TRUE(date.SetLocalFromFileTime(leapDay));
  EXPECT_EQ(date.FormatA(Xmp), "2024-02-28T21:30:00-03:30");
  EXPECT_EQ(date.weekday, 4);
  EXPECT_EQ(date.ToFileTime(), leapDay);

  ASSERT_TRUE(date.ParseW(u"D:202402282130", Pdf));
  EXPECT_EQ(date.ToFileTime(), leapDay);

  ASSERT_TRUE(date.SetFromFileTime(leapDay, {TDateField::Year, TDateField::Hour}));
  EXPECT_EQ(date.FormatA(Pdf), "D:2024010101");
  EXPECT_FALSE(date.SetFromFileTime(-1));
  EXPECT_FALSE(date.SetLocalFromFileTime(INT64_MAX));
}

// A local time without a zone has the offset in force on its own day, not today's: read or set in a zone with summer
// time, a date of the other season would otherwise name an instant an hour off.
TEST_F(Date, GivesALocalTimeTheOffsetOfItsOwnDay) {
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  const struct {
    std::string_view text;
    TDateForm form;
    int16_t zone;
  } cases[] = {
      {"D:20230415063000", Pdf, -240}, {"D:20230115063000", Pdf, -300}, {"2023-07-01T12:00:00", Xmp, -240},
      {"D:202312", Pdf, -300},         {"D:2023031201", Pdf, -300},     {"D:2023031203", Pdf, -240},
      {"D:20231105003000", Pdf, -240}, {"D:20231105023000", Pdf, -300},
  };
  CDate date;
  for (const auto& test : cases) {
    ASSERT_TRUE(date.ParseA(test.text, test.form)) << test.text;
    EXPECT_EQ(date.zone, test.zone) << test.text;
    EXPECT_FALSE(date.fields.Has(TDateField::ZoneHours)) << test.text;
  }
  CDate utc;
  ASSERT_TRUE(date.ParseA("D:20230415063000", Pdf));
  ASSERT_TRUE(utc.ParseA("2023-04-15T10:30:00Z", Xmp));
  EXPECT_EQ(date.ToFileTime(), utc.ToFileTime());

  date.Set(2023, 7, 1, 12);
  EXPECT_EQ(date.zone, -240);
  date.Set(2023, 1, 1, 12);
  EXPECT_EQ(date.zone, -300);
}

}  // namespace
}  // namespace ZEB
