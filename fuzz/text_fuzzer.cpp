// SPDX-License-Identifier: Apache-2.0
// The first byte picks a reader of text that files supply, the second its options; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/scan.h"
#include "base/tokenizer.h"
#include "base/unicode.h"
#include "streams/charset_reader.h"
#include "streams/ini_file.h"
#include "streams/memory_stream.h"
#include "streams/text_input_stream.h"

namespace {

using namespace ZEB;

// Hands the text to one of six readers and drops what it produces. The entry function picks the
// reader from the first byte; the dates, INI files, lines and tokens each interpret the option
// byte in their own way, while Scan and Convert do without it.
constexpr int kMaxLines = 10000;
constexpr int kTextEncodings = 6;
constexpr int kDateForms = 8;

enum class Reader { Date, Ini, Lines, Scan, Tokens, Charset, Count };

void ReadDate(std::string_view text, int options) {
  CDate date;
  // One byte picks two forms: 29 parses with form 5 (29 % 8) and formats with form 3 (29 / 8 % 8).
  // The date is formatted even if parsing failed.
  date.ParseA(text, static_cast<TDateForm>(options % kDateForms));
  date.FormatA(static_cast<TDateForm>(options / kDateForms % kDateForms));
}

void ReadLines(std::string_view text, int options) {
  // The last argument runs from 64 to 319, and the one before it from 0 to 6.
  CTextInputStream input(MakeObject<CMemoryStream>(text), static_cast<TextEncoding>(options % kTextEncodings),
                         TByteOrder::LittleEndian, options % 7, 64 + options);
  // The line count bounds the loop even if the end of the text is not reached.
  for (int line = 0; line < kMaxLines && input.GetCurrentChar() != CTextInputStream::kEndOfText; ++line) {
    input.ReadLine();
  }
}

void Scan(std::string_view text) {
  int32_t integer = 0;
  double real = 0;
  std::u16string word;
  // Each conversion needs a pointer of its own type in the same order; %d and %x share one
  // integer, so the later overwrites the earlier.
  ScanW(AnsiToWide(text), u"%d %lf %s %x", &integer, &real, &word, &integer);
}

void Split(std::string_view text, int options) {
  const TTokenizerOptions split{.quote = '\'', .reverse = (options & 1) != 0, .skipEmpty = (options & 2) != 0};
  for (CTokenizerA tokens(text, ",;", split); tokens.HasToken(); tokens.NextToken()) {
  }
}

void Convert(std::string_view text) {
  std::vector<uint8_t> converted;
  if (const CStreamPtr stream = ConvertText(MakeObject<CMemoryStream>(text), kUtf8Encoding, {}, kSystemEncoding)) {
    stream->ReadToEnd(converted);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both leading bytes must exist before they are read, and size - 2 would wrap round for a
  // shorter input. With exactly two bytes the text is empty.
  if (size < 2) return 0;
  const auto reader = static_cast<Reader>(data[0] % static_cast<int>(Reader::Count));
  const int options = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (reader) {
    case Reader::Date:
      ReadDate(text, options);
      break;
    case Reader::Ini:
      CIniFile::Load(MakeObject<CMemoryStream>(text), static_cast<TextEncoding>(options % kTextEncodings));
      break;
    case Reader::Lines:
      ReadLines(text, options);
      break;
    case Reader::Scan:
      Scan(text);
      break;
    case Reader::Tokens:
      Split(text, options);
      break;
    // Charset has no case of its own and lands here.
    default:
      Convert(text);
      break;
  }
  return 0;
}
