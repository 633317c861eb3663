// SPDX-License-Identifier: Apache-2.0
#include "base/format.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/scan.h"

namespace ZEB {
namespace {

// Checks the library's own formatting and scanning of text, whose rules differ in places from
// those of printf and scanf. The formatting tests compare whole results, including those for
// arguments that are missing or of the wrong type. The scanning tests check the returned count
// together with the values stored, since a scan may stop after storing some of them.
TEST(Format, Integers) {
  EXPECT_EQ(FormatA("%d %u %x %08X", -5, -5, 255, 255), "-5 4294967291 FF 000000FF");
  // Without a leading zero, a width never pads but keeps the last characters: 12345 at width 2
  // gives 45, and -42 loses its sign. With the zero, the sign counts towards the width.
  EXPECT_EQ(FormatA("%2d %5d %05d %05d %2d", 12345, 42, 42, -42, -42), "45 42 00042 -0042 42");
  // A zero flag without a width fills up to 11 characters.
  EXPECT_EQ(FormatA("%d %d %0d", INT32_MIN, 0x80000000u, 1), "-2147483648 -2147483648 00000000001");
  EXPECT_EQ(FormatA("%lld %u %X", INT64_MIN, UINT64_MAX, int64_t{1} << 40),
            "-9223372036854775808 18446744073709551615 10000000000");
  // However large the width asked for, the number stops at 79 characters.
  EXPECT_EQ(FormatA("%0999d", 1).size(), 79u);
  EXPECT_EQ(FormatA("%p", reinterpret_cast<const void*>(0xAB)), "00000000000000AB");
}

TEST(Format, TextOfEitherWidth) {
  const char* const null = nullptr;
  // %S takes text of the other width and converts it; a width on %s has no effect, and a null text
  // is empty.
  EXPECT_EQ(FormatA("%s|%S|%9s|%s|%c", "\xE4", u"\u00E4", std::string("x"), null, 'c'), "\xE4|\xC3\xA4|x||c");
  EXPECT_EQ(FormatW(u"%s|%S|%c|%C", u"\u20AC", "\xC3\xA4", u'\u20AC', '\xE4'), u"\u20AC|\u00E4|\u20AC|\u00E4");
}

TEST(Format, OddFormatsAreHarmless) {
  // The unknown %q stays in the text but still uses up the 1, so %d takes the 2 and nothing is
  // left for %s.
  EXPECT_EQ(FormatA("%q %d%% %s%", 1, 2), "%q 2% %");
  EXPECT_EQ(FormatA("%s|%d|%f", 1, "text", 2), "|0|2");
  // Escapes are decoded in the format only, not in inserted text. An unknown one such as \q loses
  // its backslash, while a lone one at the end stays.
  EXPECT_EQ(FormatA(R"(\n\101\\\q%s\)", "\\n"), "\nA\\q\\n\\");
  EXPECT_EQ(FormatV(R"(\n)", {}, TBackslash::Literal), "\\n");
}

TEST(FormatDouble, NeverUsesAnExponent) {
  const struct {
    double value;
    std::string text;
    int digits = kDefaultDigits;
    int precision = kAnyPrecision;
  } cases[] = {
      {-0.0, "0"},
      {NAN, "0"},
      {1e-39, "0"},
      {0.5, "0.5"},
      {-7, "-7"},
      {100, "100"},
      {0.000123, "0.000123"},
      {1.5e-30, "0." + std::string(29, '0') + "15"},
      {2.0 / 3, "0.666666666667"},
      {0.9999999999999, "1"},
      {1e15, "1000000000000000"},
      {1234567890123.6, "1234567890124"},
      {1234567890123456789.0, "1234567890123460000"},
      {-INFINITY, "-3403" + std::string(35, '0')},
      {3.14159, "3.14", 0, 2},
      {2.5, "3", 0, 0},
      {99.96, "100", 0, 1},
      {0.004, "0", 0, 2},
      {3.14159, "3.14", 3},
      {12345.6, "12346", 3},
      {2.0 / 3, "0.666666666667", 13},
  };
  // The digit count limits decimals but does not round the whole part: 12345.6 with 3 digits gives
  // 12346. Infinity is cut to the largest float, and halves round away from zero.
  for (const auto& test : cases) EXPECT_EQ(FormatDouble(test.value, test.digits, test.precision), test.text);
  EXPECT_EQ(FormatA("%f %.1f %3g", 1.25, 1.25, 1.2345), "1.25 1.3 1.23");
}

TEST(Scan, StoresEachKindOfValue) {
  double real = 0;
  float single = 0;
  int16_t small = 0;
  uint32_t hex = 0;
  std::u16string word;
  char16_t character = 0;
  // %2x takes just "fF", which leaves the 0 to match literally. %c does not skip blanks, so it
  // stores the space after "word"; %% is not counted.
  EXPECT_EQ(ScanW(u"1.5 -2 -12%fF0 word x", u"%lf %f%hd%%%2x0%s%c", &real, &single, &small, &hex, &word, &character),
            6);
  EXPECT_EQ(real, 1.5);
  EXPECT_EQ(single, -2);
  EXPECT_EQ(small, -12);
  EXPECT_EQ(hex, 255u);
  EXPECT_EQ(word, u"word");
  EXPECT_EQ(character, u' ');
}

TEST(Scan, StopsAtTheFirstMismatch) {
  int32_t integer = 0;
  double real = 0;
  EXPECT_EQ(ScanW(u"1;2", u"%d,%d", &integer, &integer), 1);
  EXPECT_EQ(ScanW(u"-x", u"%d", &integer), 0);
  // A conversion without a target ends the scan; the one value already stored still counts.
  EXPECT_EQ(ScanW(u"1 2", u"%d %d", &integer), 1);
  EXPECT_EQ(ScanW(u"1.2.3", u"%lf", &real), 0);
  EXPECT_EQ(ScanW(u"1", u"%q", &integer), -1);
  // The exponent is not read, so .5e3 gives 0.5.
  EXPECT_EQ(ScanW(u".5e3", u"%lf", &real), 1);
  EXPECT_EQ(real, 0.5);
}

}  // namespace
}  // namespace ZEB
