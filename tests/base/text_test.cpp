// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "base/ascii.h"
#include "base/string.h"
#include "base/tokenizer.h"
#include "base/unicode.h"

namespace ZEB {
namespace {

// Checks the text helpers at their edges: null and oversized arguments, case changes, token
// splitting, and conversion between UTF-8, UTF-16, UTF-32, the system code page and file paths.
// Many cases stand in tables of input and expected result. Broken input gives no result in the
// strict conversions, while those for the code page and for paths put something in its place and
// go on.
TEST(String, TakesNullAndEditsInPlace) {
  const char16_t* const null = nullptr;
  CStringW text = null;
  text.Append(null);
  text.Append(u"abcdef");
  // Replacing "bc" gives "aXYZdef". Delete stops at the end of the text despite its count of 100
  // and leaves "aXYZd", from which Mid keeps three characters from index 1.
  text.Replace(1, 2, u"XYZ");
  text.Delete(5, 100);
  text.Mid(1, 3);
  EXPECT_EQ(text, u"XYZ");
  EXPECT_EQ(text.Find(u"Z"), 2);
  EXPECT_EQ(text.Find(u"X", 1), -1);
  text.Assign(null);
  EXPECT_TRUE(text.empty());
}

TEST(Ascii, LeavesOtherCharactersAlone) {
  // U+00C4 has a lower case form but lies outside ASCII, and '[' directly follows 'Z', so both
  // must stay.
  EXPECT_EQ(ToLower(u"A\u00C4Z["), u"a\u00C4z[");
  EXPECT_EQ(Trim("\t \xE4 x\r\n"), "\xE4 x");
  EXPECT_TRUE(StartsWithIgnoreCase("HTTP://a", "http:"));
  EXPECT_FALSE(StartsWithIgnoreCase("HT", "http:"));
}

TEST(Tokenizer, Splits) {
  const struct {
    std::string_view text;
    TTokenizerOptions options;
    std::string_view tokens;
  } cases[] = {
      {"a,,b", {}, "[a][][b]"},
      {"a,,b", {.skipEmpty = true}, "[a][b]"},
      {"a,", {}, "[a][]"},
      {"a,,", {.skipEmpty = true}, "[a]"},
      {"", {}, "[]"},
      {"", {.skipEmpty = true}, ""},
      {"x,'a,b';y", {.quote = '\''}, "[x][a,b][y]"},
      {"'a''b'c", {.quote = '\''}, "[a'bc]"},
      {"'',a", {.quote = '\'', .skipEmpty = true}, "[][a]"},
      {"a,'open,", {.quote = '\''}, "[a]"},
      {",ab,cd", {.reverse = true}, "[cd][ab][]"},
  };
  for (const auto& test : cases) {
    std::string found;
    // The brackets make empty tokens visible. An empty text still has one empty token unless
    // skipEmpty is set; a quoted empty token is kept even then, and a quote left open yields no
    // token.
    for (CTokenizerA tokens(test.text, ",;", test.options); tokens.HasToken(); tokens.NextToken()) {
      found += '[' + tokens.GetToken() + ']';
    }
    EXPECT_EQ(found, test.tokens) << test.text;
  }
}

TEST(Unicode, AgreesWithTheCompilerAtEveryBoundary) {
  // The characters lie on both sides of each change in UTF-8 length, as U+07FF and U+0800 do, and
  // around the surrogates, which fill the gap between U+D7FF and U+E000.
  const std::string utf8 = "\x7F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0001F600\U0010FFFF";
  const std::u16string utf16 = u"\x7F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0001F600\U0010FFFF";
  const std::u32string utf32 = U"\x7F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0001F600\U0010FFFF";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(Utf8ToUtf32(utf8), utf32);
  EXPECT_EQ(Utf16ToUtf32(utf16), utf32);
  // 0x110000 is one past the last code point and adds nothing to the result.
  EXPECT_EQ(Utf32ToUtf16(utf32 + char32_t{0x110000}), utf16);
  EXPECT_TRUE(IsWellFormedUtf8(utf8));
}

TEST(Unicode, BrokenSequences) {
  const struct {
    std::string_view bytes;
    char32_t codePoint;
    size_t consumed;
  } cases[] = {
      {"\x80z", kInvalidCodePoint, 1}, {"\xF8zzzz", kInvalidCodePoint, 1},
      {"\xE2z", kInvalidCodePoint, 2}, {"\xE2\x82z", kInvalidCodePoint, 2},
      {"\xC0\xAF", U'/', 2},           {"\xED\xA0\x80", 0xD800, 3},
  };
  for (const auto& test : cases) {
    size_t position = 0;
    EXPECT_EQ(DecodeUtf8(test.bytes, position), test.codePoint);
    EXPECT_EQ(position, test.consumed);
    // C0 AF decodes to '/' and ED A0 80 to a surrogate, so a decoded value alone does not prove
    // that the bytes were well formed.
    EXPECT_FALSE(IsWellFormedUtf8(test.bytes));
  }
  EXPECT_FALSE(Utf8ToUtf16("a\x80"));
  for (const std::u16string_view text : {u"\xD83D", u"\xDE00\xD83D", u"\xD83Dz"}) EXPECT_FALSE(Utf16ToUtf8(text));
}

// A cut never splits a character, and never goes back past the three continuation bytes that one can have.
TEST(Unicode, CutsBeforeAUtf8Character) {
  const struct {
    std::string_view text;
    size_t length;
    size_t cut;
  } cases[] = {
      {"ab", 5, 2},
      {"a\xC3\xA4\x62", 2, 1},
      {"a\xC3\xA4\x62", 3, 3},
      {"\xF0\x9F\x98\x80z", 3, 0},
      {"a\x80\x80\x80\x80z", 4, 1},
      {"\x80\x80", 1, 0},
  };
  // A length past the end is clamped, so "ab" with 5 gives 2. With four stray 0x80 bytes after
  // 'a', a length of 4 goes back three bytes to 1 and no further.
  for (const auto& test : cases) EXPECT_EQ(CutBeforeUtf8Character(test.text, test.length), test.cut) << test.text;
}

TEST(Unicode, SystemCodePageNeverFails) {
  // Well-formed sequences are read as UTF-8. The bytes of the overlong C0 AF are converted one by
  // one, and the next line shows single bytes read as in Windows-1252, where 0x80 is U+20AC.
  EXPECT_EQ(AnsiToWide("\xC3\xA4\xE4\x80\x99 \xC0\xAF"), u"\u00E4\u4019 \u00C0\u00AF");
  EXPECT_EQ(AnsiToWide("\xE4 \x80\x99\x9F"), u"\u00E4 \u20AC\u2122\u0178");
  EXPECT_EQ(WideToAnsi(u"a\xD83Dz"), "a\uFFFDz");
}

// A file name keeps its bytes through its wide form, and wide text from a caller cannot forge one.
TEST(Unicode, PathsKeepTheirBytes) {
  for (const std::string_view path : {"caf\xE9.pdf", "\xC3\xA4\xE4\x80 \xED\xA0\x80\xF0\x9F\x98\x80\xFF", "plain/a"}) {
    EXPECT_EQ(WideToPath(PathToWide(path)), path);
  }
  // A byte that is not part of valid UTF-8 becomes the lone surrogate 0xDC00 plus the byte, here
  // 0xDCE9 for 0xE9, which WideToPath can turn back.
  EXPECT_EQ(PathToWide("caf\xE9 \xC3\xA9"), u"caf\xDCE9 \u00E9");
  EXPECT_EQ(PathToDisplay(PathToWide("caf\xE9 \x80")), u"caf\u00E9 \u20AC");
  // 0xDC41 would stand for the ASCII byte 0x41, which PathToWide has no need to escape, so it is
  // replaced like the lone 0xD83D.
  EXPECT_EQ(WideToPath(u"a\xD83Dz\xDC41"), "a\uFFFDz\uFFFD");
  EXPECT_EQ(WideToPath(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(WideToPath(CallerPathToWide(u"caf\xDCE9")), "caf\uFFFD");
}

}  // namespace
}  // namespace ZEB
