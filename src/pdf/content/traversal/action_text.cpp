// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/traversal/action_text.h"

#include <algorithm>
#include <array>

#include "pdf/objects/pdf_doc_encoding.h"
#include "streams/memory_stream.h"

namespace PDF {
namespace {

// Tab and line ends belong to the encoding (ISO 32000-1, D.3), though they have no glyph and so are not in its table.
char32_t Decode(uint8_t byte) { return byte == '\t' || byte == '\n' || byte == '\r' ? byte : kPDFDocToUnicode[byte]; }

// The stream is left at its start, as the readers built on it next need the mark too. An input
// shorter than two bytes keeps a zero in start, which matches neither byte order.
bool StartsWithUtf16Mark(ZEB::IByteStream& bytes) {
  using TMark = std::array<uint8_t, 2>;
  TMark start{};
  bytes.Reset();
  bytes.ReadBlock(start);
  bytes.Reset();
  return start == TMark{0xFE, 0xFF} || start == TMark{0xFF, 0xFE};
}

// The character after the parenthesis is taken as the quote, whichever it is, and the text up to
// its next occurrence is the address. For app.launchURL("x/y", true) the closing quote is at 4 in
// argument, which gives the three characters x/y. No call, nothing after it or no closing quote
// gives an empty view.
std::u16string_view FindLaunchedAddress(std::u16string_view line) {
  constexpr std::u16string_view kCall = u"app.launchURL(";
  const size_t call = line.find(kCall);
  if (call == line.npos || call + kCall.size() == line.size()) return {};
  const std::u16string_view argument = line.substr(call + kCall.size());
  const size_t closingQuote = argument.find(argument.front(), 1);
  return closingQuote == line.npos ? std::u16string_view() : argument.substr(1, closingQuote - 1);
}

}  // namespace

// One byte gives one code point, so count is bounded by both the room left and the bytes buffered.
// A result below the buffer's size means that Refill brought no more.
size_t CPdfDocDecodeReader::OnRead(std::span<char32_t> buffer) {
  size_t total = 0;
  while (total < buffer.size() && (!GetBuffered().empty() || Refill())) {
    const size_t count = std::min(buffer.size() - total, GetBuffered().size());
    for (const uint8_t byte : GetBuffered().first(count)) buffer[total++] = Decode(byte);
    Consume(count);
  }
  return total;
}

ZEB::CObjectPtr<ZEB::CTextInputStream> GetActionJavaScript(const CObjectPtr& action) {
  const CObjectPtr script = action["JS"];
  ZEB::CStreamPtr bytes;
  if (script.IsString()) bytes = ZEB::MakeObject<ZEB::CMemoryStream>(script.GetStringValue().View());
  if (script.IsStream()) bytes = script.GetDecodedStream();
  if (!bytes) return {};

  if (StartsWithUtf16Mark(*bytes)) return ZEB::MakeObject<ZEB::CTextInputStream>(bytes);
  // Without a mark the bytes are read as PDFDocEncoding and go through code points to UTF-8, the
  // encoding that the text stream is then told.
  const auto utf8 = ZEB::MakeObject<ZEB::CUtf8EncodeReader>(ZEB::MakeObject<CPdfDocDecodeReader>(bytes));
  return ZEB::MakeObject<ZEB::CTextInputStream>(utf8, ZEB::TextEncoding::Utf8);
}

CTextString GetActionURI(const CObjectPtr& action) {
  if (const CObjectPtr uri = action["URI"]; uri.IsString()) return uri.GetStringValue();
  if (GetActionType(action) != "JavaScript") return {};
  const auto script = GetActionJavaScript(action);
  // The view points into the line, so the CTextString is made in the same expression, while that
  // line still lives.
  return ZEB::IsUsable(script) ? CTextString(FindLaunchedAddress(script->ReadLine())) : CTextString();
}

}  // namespace PDF
