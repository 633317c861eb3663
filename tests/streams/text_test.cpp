// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>

#include "streams/charset_reader.h"
#include "streams/test_streams.h"
#include "streams/text_input_stream.h"
#include "streams/text_output_stream.h"
#include "support/command.h"
#include "support/error_collector.h"

namespace ZEB {
namespace {

using namespace Support;
using namespace std::string_literals;

// Checks how text is recognised, decoded, converted and written in several encodings. Recode has
// iconv turn UTF-8 text into input in a given encoding or into the output expected, so a missing
// iconv ends a test with an exception. CErrorCollector picks up the codes reported on malformed
// input, which is replaced or dropped while reading goes on. The tests of text input and output
// work mostly with literals instead.
const std::string kText = "Mostly plain text, with \u00E4, \u20AC and \U0001F600 in the middle of it.";

// iconv adds no byte order mark for the names with LE or BE, so the bytes have one only where the
// recoded text holds U+FEFF.
const std::pair<std::string, SEncoding> kEncodings[] = {
    {"UTF-8", kUtf8Encoding},       {"UTF-16LE", kUtf16LEEncoding}, {"UTF-16BE", kUtf16BEEncoding},
    {"UTF-32LE", kUtf32LEEncoding}, {"UTF-32BE", kUtf32BEEncoding},
};

std::string Recode(std::string_view utf8, const std::string& name) {
  return OutputOf("iconv -f UTF-8 -t " + name, utf8);
}

TEST(Charset, DetectsByMarkAndByContent) {
  for (const auto& [name, encoding] : kEncodings) {
    // The UTF-32LE mark, FF FE 00 00, begins with the UTF-16LE mark, FF FE, so the longer one has
    // to win.
    EXPECT_EQ(DetectEncoding(StreamOf(Recode("\uFEFFx", name))), encoding) << name;
    EXPECT_EQ(DetectEncoding(StreamOf(Recode(kText, name))), encoding) << name;
  }
  // C3 A4 alone is valid UTF-8, yet too little for a verdict, whereas kText is recognised without
  // a mark.
  for (const char* text : {"plain ASCII", "\xC3\xA4", "Latin \xE4 text"}) {
    EXPECT_EQ(DetectEncoding(StreamOf(text)), kUnknownEncoding) << text;
  }
  // A character cut off by the end of the bytes, here after three of four, does not count against
  // UTF-8.
  EXPECT_TRUE(IsUtf8(Bytes("\xC3\xA4 cut \xF0\x9F\x98")));
  EXPECT_EQ(GetEncodingName(kUtf16BEEncoding), "UTF-16 (BE)");
  EXPECT_EQ(GetEncodingName({SEncoding::Kind{7}, SEncoding::Order::LittleEndian}), "unkown (LE)");
}

// The source's encoding is found from its content, or given.
TEST(Charset, ConvertsLikeIconvInPiecesOfAnySize) {
  for (const auto& [sourceName, source] : kEncodings) {
    const std::string input = Recode(kText, sourceName);
    for (const auto& [targetName, target] : kEncodings) {
      for (const SEncoding given : {SEncoding{}, source}) {
        SCOPED_TRACE(sourceName + " to " + targetName + (given == source ? ", given" : ""));
        CErrorCollector errors;
        // One byte per read splits each unit wider than a byte. The pipe cannot seek, so Reset is
        // its one way back to the start, which the second pass below needs.
        const CStreamPtr converted =
            ConvertText(PipeOf(input, {.maxRead = 1, .canReset = true}), target, given, {}, &errors);
        ASSERT_TRUE(converted);
        const std::string expected = Recode(kText, targetName);
        EXPECT_EQ(Drain(converted, 1), expected);
        EXPECT_EQ(Text(ReadAll(converted).value()), expected);
        EXPECT_TRUE(errors.Codes().empty());
      }
    }
  }
}

TEST(Charset, ReplacesAndReportsInvalidInput) {
  // Bad bytes before good ones become a single U+FFFD: of E2 82 7A, the first two are replaced and
  // the z is kept. A sequence that the end of the data cuts off is reported but leaves nothing in
  // the text. In the system encoding, 80 and E4 are one character each, while F0 9F 98 80 is still
  // read as UTF-8.
  const struct {
    SEncoding encoding;
    // The s suffix keeps zero bytes: the fourth case is DE 00, a low surrogate without its high
    // one, then 00 7A.
    std::string bytes;
    std::u32string text;
    uint32_t code;
  } cases[] = {
      {kUtf8Encoding, "a\x80z", U"a\uFFFDz", ZEB_E_UTF8},
      {kUtf8Encoding, "a\xE2\x82z", U"a\uFFFDz", ZEB_E_UTF8},
      {kUtf8Encoding, "a\xE2\x82", U"a", ZEB_E_UTF8},
      {kUtf16BEEncoding, "\xDE\0\0z"s, U"\uFFFDz", ZEB_E_UTF16},
      {kUtf16BEEncoding, "\0a\xD8\x3D"s, U"a", ZEB_E_UTF16},
      {kUtf16LEEncoding, "a\0z\0x"s, U"az", ZEB_E_STREAM_LENGTH},
      {kSystemEncoding, "\x80 \xF0\x9F\x98\x80 \xE4", U"\u20AC \U0001F600 \u00E4", 0},
      {kUnknownEncoding, "Gr\xC3\xBC\xC3\x9F Gott", U"Gr\u00FC\u00DF Gott", 0},
  };
  for (const auto& [encoding, bytes, text, code] : cases) {
    CErrorCollector errors;
    std::vector<char32_t> decoded;
    EXPECT_TRUE(CreateDecodeReader(StreamOf(bytes), encoding, {}, &errors)->ReadToEnd(decoded));
    EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), text);
    EXPECT_EQ(errors.GetLastCode(), code) << bytes;
  }
}

// Skipping no units leaves the stream where it is: the half unit that a read cut stays, and so does its report.
TEST(Charset, SkippingNoUnitsKeepsACutUnit) {
  CErrorCollector errors;
  const auto units =
      CreateByteOrderDecodeReader<char16_t>(SEncoding::Order::LittleEndian, StreamOf("a\0b\0c"s), &errors);
  std::array<char16_t, 3> buffer{};
  // Five bytes make two units and a half: the c waits for its second byte.
  EXPECT_EQ(units->ReadSome(buffer), 2u);
  EXPECT_TRUE(units->Skip(0));
  EXPECT_TRUE(errors.Codes().empty());
  EXPECT_EQ(units->ReadSome(buffer), 0u);
  EXPECT_EQ(errors.GetLastCode(), ZEB_E_STREAM_LENGTH);
}

// A link reads blocks of the size that the link before it gives; half of a one-byte block, rounded down, would be
// none, and the text would end before it began.
TEST(Charset, ReadsASourceOfOneByteBlocks) {
  for (const auto& [name, encoding] : kEncodings) {
    const CCodePointStreamPtr decoded = CreateDecodeReader(PipeOf(Recode(kText, name), {.blockSize = 1}), encoding);
    EXPECT_GE(decoded->GetBlockSize(), 1u) << name;
    std::vector<char32_t> codePoints;
    EXPECT_TRUE(decoded->ReadToEnd(codePoints));
    EXPECT_EQ(std::u32string(codePoints.begin(), codePoints.end()),
              U"Mostly plain text, with \u00E4, \u20AC and \U0001F600 in the middle of it.")
        << name;
  }
  std::vector<char32_t> codePoints;
  EXPECT_TRUE(CreateDecodeReader(PipeOf("caf\xC3\xA9", {.blockSize = 1}), kSystemEncoding)->ReadToEnd(codePoints));
  EXPECT_EQ(std::u32string(codePoints.begin(), codePoints.end()), U"caf\u00E9");
}

TEST(Charset, BuildsNoChainWithoutAnEncoding) {
  const CStreamPtr source = StreamOf("plain");
  EXPECT_FALSE(ConvertText(source, kUtf8Encoding));
  EXPECT_FALSE(ConvertText(source, kSystemEncoding, kUtf8Encoding));
  EXPECT_FALSE(CreateDecodeReader(source, {SEncoding::Kind::Utf16}));
  // With UTF-8 as the fallback for a source whose encoding is not found, there is nothing to
  // convert, and the source itself comes back.
  EXPECT_EQ(ConvertText(source, kUtf8Encoding, {}, kUtf8Encoding), source);
}

TEST(TextInput, FindsTheEncoding) {
  const struct {
    std::string bytes;
    TextEncoding encoding;
    // A zero byte in system text is dropped; after a UTF-8 mark, a stray 80 becomes U+0080 and the
    // encoding stays UTF-8.
    std::u16string text;
  } cases[] = {
      {"abc", TextEncoding::System, u"abc"},
      {"caf\xE9 \0x"s, TextEncoding::System, u"caf\u00E9 x"},
      {"caf\xC3\xA9\xF0\x9F\x98\x80", TextEncoding::Utf8, u"caf\u00E9\U0001F600"},
      {"\xEF\xBB\xBFx\x80", TextEncoding::Utf8, u"x\u0080"},
      {"c\0a\0f\0\xE9\0"s, TextEncoding::Utf16, u"caf\u00E9"},
      {"\xFE\xFF\0x"s, TextEncoding::Utf16, u"x"},
      {"\xFF\xFEx\0"s, TextEncoding::Utf16, u"x"},
      {"\xFF", TextEncoding::System, u"\u00FF"},
  };
  for (const auto& [bytes, encoding, text] : cases) {
    CTextInputStream input(StreamOf(bytes));
    EXPECT_EQ(input.GetEncoding(), encoding) << bytes;
    EXPECT_EQ(input.ReadText(), text);
  }
  // Lead bytes F5 to F7 can build values beyond Unicode, which no surrogate pair can hold.
  EXPECT_EQ(CTextInputStream(StreamOf("\xF7\xBF\xBF\xBFx"), TextEncoding::Utf8).ReadText(), u"\uFFFDx");
  // F4 8F BF BF gives (4 << 18) + (0xF << 12) + 0xFFF = 0x10FFFF, the last code point, which is
  // kept.
  EXPECT_EQ(CTextInputStream(StreamOf("\xF4\x8F\xBF\xBFx"), TextEncoding::Utf8).ReadText(), u"\U0010FFFFx");
}

TEST(TextInput, SplitsLines) {
  CTextInputStream input(StreamOf("a\r\nb\r\U0001F600\nabcdef\nz"), TextEncoding::Utf8, TByteOrder::LittleEndian, 3);
  // The limit of three units cuts abcdef into two pieces without an end; since def fills the
  // limit, its line feed follows as an empty line of its own.
  const std::pair<std::u16string, LineEnd> lines[] = {
      {u"a", LineEnd::CrLf},   {u"b", LineEnd::Cr}, {u"\U0001F600", LineEnd::Lf}, {u"abc", LineEnd::None},
      {u"def", LineEnd::None}, {u"", LineEnd::Lf},  {u"z", LineEnd::None},
  };
  for (const auto& [line, end] : lines) {
    EXPECT_EQ(input.ReadLine(), line);
    EXPECT_EQ(input.GetLineEnd(), end);
  }
  // A cut line and the last line both report None; this value tells that the text is over.
  EXPECT_EQ(input.GetCurrentChar(), CTextInputStream::kEndOfText);
}

TEST(TextOutput, EncodesFormatsAndEndsLines) {
  const auto write = [](std::string_view before, TextEncoding encoding, LineEnd lineEnd) {
    const auto target = StreamOf(before);
    // Puts the output after what is there; the mark is written only where the target was empty.
    target->Skip(kToEnd);
    CTextOutputStream output(target, encoding, ByteOrderMark::Write, lineEnd);
    output.Printf("%d \\ %04x %S\n", -12, 255, u"\u20AC");
    // The halves of a surrogate pair come in two calls and have to be joined into one character.
    output.Printf(u"%c", u'\xD83D');
    output.Printf(u"%c", u'\xDE00');
    EXPECT_TRUE(output.Flush());
    return ContentOf(target);
  };
  EXPECT_EQ(write("", TextEncoding::Utf8, LineEnd::CrLf), "\uFEFF-12 \\ 00FF \u20AC\r\n\U0001F600");
  EXPECT_EQ(write(">", TextEncoding::Utf8, LineEnd::Cr), ">-12 \\ 00FF \u20AC\r\U0001F600");
  EXPECT_EQ(write("", TextEncoding::System, LineEnd::None), "-12 \\ 00FF \u20AC\U0001F600");
  // On an empty target, Detect results in UTF-16LE with a mark.
  EXPECT_EQ(write("", TextEncoding::Detect, LineEnd::Lf), Recode("\uFEFF-12 \\ 00FF \u20AC\n\U0001F600", "UTF-16LE"));
}

}  // namespace
}  // namespace ZEB
