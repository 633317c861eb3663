// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/ccitt_fax.h"

#include <gtest/gtest.h>

#include "streams/test_streams.h"
#include "support/error_collector.h"

namespace ZEB {
namespace {

using namespace Support;
using namespace std::string_literals;

// Packs binary digits; "E" stands for an EOL.
std::string Bits(std::string_view text) {
  // Turns the notation into the packed bytes a filter reads, so a case can be written code by
  // code. The digits are gathered first because codes cross byte borders and their total length
  // sets the size of the result.
  std::string digits;
  for (const char c : text) digits += c == 'E' ? "000000000001" : c == ' ' ? "" : std::string(1, c);
  // Rounds up to whole bytes filled with zeros, so a last byte that is not full ends in 0 bits: "1
  // EE 1" has 26 digits and gives 4 bytes, the last 6 bits being padding.
  std::string bytes((digits.size() + 7) / 8, '\0');
  // The first digit lands in the highest bit of a byte; digit 9 goes to byte 1 under the mask 1 <<
  // 6.
  for (size_t i = 0; i < digits.size(); ++i) bytes[i / 8] |= (digits[i] - '0') << (7 - i % 8);
  return bytes;
}

// The runs used below: white 2 is 0111, white 4 1011, white 8 10011; black 2 is 11, black 4 011, black 6 0010.
TEST(FaxDecoding, EndsDamageAndExtensions) {
  const struct {
    const char* what;
    CCCITTFaxParameters parameters;
    const char* bits;
    // One byte per row, as the loop sets 8 columns, with white as 1 unless blackIs1 is set. "0111
    // 11" is 2 white and 2 black pixels; the EOL then cuts the row short and the rest turns white,
    // giving 11001111, or CF.
    std::string rows;
    // Left out where no error may be reported. In "cuts a long row", 4 white and 6 black pixels
    // make 10 for 8 columns, so one code is due; "reports damage once" has three damaged rows but
    // expects a single code.
    std::vector<uint32_t> codes;
  } cases[] = {
      {"stops at RTC", {}, "10011 1011 011 EEEEEE 10011", "\xFF\xF0"},
      {"stops at tagged RTC", {.k = 2}, "E1 1011 011 E0 1 1 E1E1E1E1E1E1", "\xF0\xF0"},
      {"stops at EOFB", {.k = -1}, "1 EE 1", "\xFF"},
      {"stops after Rows", {.rows = 1, .blackIs1 = true, .endOfBlock = false}, "1011 011 10011", "\x0F"},
      {"aligns rows", {.k = -1, .encodedByteAlign = true}, "10000000 010 1 0000", "\xFF\xFE"},
      // Fill bits make an EOL end on a byte, or put its last bit first in a byte; the next row follows the EOL.
      {"aligned EOLs", {.encodedByteAlign = true}, "0000 E 0111 011 0111 0 E 10011", "\xC3\xFF"},
      {"EOLs ending first in a byte",
       {.encodedByteAlign = true},
       "E 0111 011 0111 0 00000000 00000000 1 10011",
       "\xC3\xFF"},
      {"completes a short row", {}, "0111 11 E 0111 11", "\xCF\xCF"},
      {"cuts a long row", {}, "1011 0010", "\xF0", {ZEB_ERROR_CCITT_LINE}},
      {"reports damage once",
       {.damagedRowsBeforeError = 1, .endOfLine = true},
       "E 0111 11 000000001000 E 00000000011 E 00000000011 E 1011 011",
       "\xCF\xFF\xFF\xF0",
       {ZEB_ERROR_CCITT_HUF1D}},
      {"1D extension", {}, "0111 000000001010 E", "\xFF", {ZEB_ERROR_CCITT_1DEXT}},
      {"2D extension", {.k = -1}, "001 0111 11 0000001010", "\xCF", {ZEB_ERROR_CCITT_2DEXT}},
      {"invalid mode", {.k = 2}, "E0 000000011111 E1 1011 011", "\xFF\xF0", {ZEB_ERROR_CCITT_HUF2D}},
      {"invalid horizontal run", {.k = -1}, "001 0111 00000000011 1 1 1", "\xFF"},
      {"uncompressed 1D", {}, "0111 000000001111 1 01 00000001 1 11", "\xD4"},
      {"uncompressed 2D", {.k = -1}, "0000001111 000001 1 0000001 0 1", "\xFB"},
  };
  // Unpacks a copy, since the table is const and the body sets the columns.
  for (auto [what, parameters, bits, rows, codes] : cases) {
    CErrorCollector errors;
    parameters.columns = 8;
    const auto filter = MakeObject<CCCITTFaxDecodeFilter>(StreamOf(Bits(bits)), parameters, &errors);
    EXPECT_EQ(Drain(filter), rows) << what;
    // Compared before the second read, so the codes are those of the first pass alone.
    EXPECT_EQ(errors.Codes(), codes) << what;
    // The drained filter must yield the same rows again when read as a whole.
    EXPECT_EQ(Text(ReadAll(filter).value()), rows) << what;
  }
}

// Rows without EOLs start on a byte: the seven zeros that open a make-up code of 1792 or more, behind fill bits, are
// not an EOL.
TEST(FaxDecoding, AlignsRowsThatOpenWithALongWhiteRun) {
  const CCCITTFaxParameters parameters{.columns = 2048, .encodedByteAlign = true, .endOfBlock = false};
  // Moving the one black pixel changes the codes of the first row, and with them the fill needed
  // before the second, all-white row of 2048.
  for (int black = 0; black < 16; ++black) {
    std::string rows(2 * 256, '\xFF');
    // Clears one bit: for 10, byte 1 loses 0x20 and becomes 0xDF.
    rows[static_cast<size_t>(black / 8)] = static_cast<char>(~(0x80 >> (black % 8)));
    const std::string encoded = Encode<CCCITTFaxEncodeFilter>(rows, parameters);
    EXPECT_EQ(Drain(MakeObject<CCCITTFaxDecodeFilter>(StreamOf(encoded), parameters)), rows) << black;
  }
}

TEST(FaxDecoding, MeasuresTheWidthForAHugeK) {
  const auto filter = MakeObject<CCCITTFaxDecodeFilter>(StreamOf(Bits("E1 10011 11 E0 1 1 E 1 1 EE")),
                                                        CCCITTFaxParameters{.k = 1100, .columns = 0});
  // The width comes from the first row, 8 white and 2 black pixels, and is known before anything
  // is drained.
  EXPECT_EQ(filter->GetParameters().columns, 10);
  // Ten columns take two bytes, the second holding two black pixels and zero padding. The s suffix
  // keeps the zero bytes, at which a plain literal would end.
  EXPECT_EQ(Drain(filter, 1), "\xFF\0\xFF\0\xFF\0"s);
}

TEST(FaxDecoding, SkipsToTheByteAfterTheData) {
  for (const int k : {-1, 0, 2}) {
    // Two bytes are exactly the two rows, so reading can stop before the end marker is met; 100
    // asks for more than there is. The source must stand at the same byte either way.
    for (const size_t readSize : {2, 100}) {
      const CCCITTFaxParameters parameters{.k = k, .columns = 8};
      const std::string encoded = Encode<CCCITTFaxEncodeFilter>("xy", parameters);
      const auto filter = MakeObject<CCCITTFaxDecodeFilter>(StreamOf(encoded + "\nEI Q and more"), parameters);
      EXPECT_EQ(Take(filter, readSize), "xy");
      EXPECT_TRUE(filter->SkipToEnd());
      EXPECT_EQ(Drain(&filter->GetBufferedSource()), "\nEI Q and more") << k;
    }
  }
}

// A negative Rows would give a negative length and a count of rows never reached: it decodes until the data end.
TEST(FaxDecoding, TakesANegativeRowCountAsNone) {
  const CCCITTFaxParameters parameters{.columns = 8, .rows = -2, .endOfBlock = false};
  const auto filter = MakeObject<CCCITTFaxDecodeFilter>(StreamOf(Bits("10011 10011 10011")), parameters);
  // Two negative rows of one byte would otherwise give -2.
  EXPECT_EQ(filter->GetLength(), -1);
  // The 15 digits leave one padding bit, which must not become a fourth row.
  EXPECT_EQ(Drain(filter), "\xFF\xFF\xFF");
}

TEST(FaxCoding, NeedsAWidth) {
  // Zero columns alone are not refused by the decoder, as the test with K 1100 measures its width
  // from the data; here no width can be found.
  for (const int columns : {0, -5}) {
    const CCCITTFaxParameters parameters{.columns = columns};
    const auto decoder = MakeObject<CCCITTFaxDecodeFilter>(StreamOf("data"), parameters);
    EXPECT_FALSE(decoder->IsValid());
    EXPECT_EQ(Drain(decoder, decoder->GetBlockSize()), "");
    EXPECT_EQ(Encode<CCCITTFaxEncodeFilter>("data", parameters), "(refused)");
  }
}

TEST(FaxEncoding, FramesTheRows) {
  const auto encode = [](std::string_view rows, const CCCITTFaxParameters& parameters) {
    return Encode<CCCITTFaxEncodeFilter>(rows, parameters);
  };
  // 216 bytes are one row of the default 1728 columns: a make-up code for 1728, then the code for
  // a white run of 0 that must close it. One byte fewer is not a whole row and is refused.
  EXPECT_EQ(encode(std::string(216, '\xFF'), {}), Bits("010011011 00110101 EEEEEE"));
  EXPECT_EQ(encode(std::string(215, '\xFF'), {}), "(refused)");
  // With K 2, rows alternate between 1D, tagged 1, and 2D, tagged 0. The second row equals the
  // first, so a single 1 codes it. An EOL still follows the last row although endOfBlock is off.
  EXPECT_EQ(encode("\xFF\xFF\xFF", {.k = 2, .columns = 8, .endOfLine = true, .endOfBlock = false}),
            Bits("E1 10011 E0 1 E1 10011 E1"));
  // Each white row is a single 1, filled with seven zeros to a whole byte, so the end marker
  // starts on a byte too.
  EXPECT_EQ(encode("\xFF\xFF", {.k = -1, .columns = 8, .encodedByteAlign = true}), Bits("10000000 10000000 EE"));
}

}  // namespace
}  // namespace ZEB
