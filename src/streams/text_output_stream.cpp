// SPDX-License-Identifier: Apache-2.0
#include "streams/text_output_stream.h"

#include <string>
#include <utility>

#include "base/trace.h"
#include "base/unicode.h"

namespace ZEB {
namespace {

// Writes text to m_output in one encoding, fixed at construction; a value outside the four listed,
// such as Detect, is traced and becomes UTF-16. Both forms of WriteText and FormatV end in
// WriteLines, which cuts the text at line feeds and hands the pieces and the chosen line ends to
// WriteLinePart. That converts them, and m_highSurrogate links one call to the next.
TextEncoding ChooseEncoding(TextEncoding wanted) {
  for (const auto encoding : {TextEncoding::System, TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Console}) {
    if (wanted == encoding) return wanted;
  }
  TraceError("Text Output Stream", "Encoding not supported.");
  return TextEncoding::Utf16;
}

std::u16string_view GetLineEndText(LineEnd lineEnd) {
  switch (lineEnd) {
    case LineEnd::CrLf:
      return u"\r\n";
    case LineEnd::Lf:
      return u"\n";
    case LineEnd::Cr:
      return u"\r";
    default:
      return {};
  }
}

}  // namespace

CTextOutputStream::CTextOutputStream(CStreamPtr target, TextEncoding encoding, ByteOrderMark mark, LineEnd lineEnd)
    : CBufferedEncodeFilter(std::move(target)), m_encoding(ChooseEncoding(encoding)), m_lineEnd(lineEnd) {
  const bool hasMark = m_encoding == TextEncoding::Utf8 || m_encoding == TextEncoding::Utf16;
  // A target that already holds text before this position gets no mark in its middle.
  if (mark == ByteOrderMark::Write && hasMark && m_output->Tell() == 0) {
    WriteLinePart(std::u16string_view(&kByteOrderMark, 1));
  }
}

bool CTextOutputStream::WriteText(std::string_view text) { return WriteLines(text); }

bool CTextOutputStream::WriteText(std::u16string_view text) { return WriteLines(text); }

bool CTextOutputStream::FormatV(std::string_view format, TFormatArgs args) {
  return WriteText(ZEB::FormatV(format, args, TBackslash::Literal));
}

bool CTextOutputStream::FormatV(std::u16string_view format, TFormatArgs args) {
  return WriteText(ZEB::FormatV(format, args, TBackslash::Literal));
}

template <class Char>
bool CTextOutputStream::WriteLines(std::basic_string_view<Char> text) {
  for (size_t end = text.find('\n'); end != text.npos; end = text.find('\n')) {
    WriteLinePart(text.substr(0, end));
    WriteLinePart(GetLineEndText(m_lineEnd));
    text.remove_prefix(end + 1);
  }
  // What follows the last line feed gets no line end, so several calls can build one line.
  WriteLinePart(text);
  return !HasWriteFailed();
}

void CTextOutputStream::WriteLinePart(std::string_view text) {
  if (m_encoding == TextEncoding::System) {
    m_output->WriteString(text);
  } else {
    WriteLinePart(AnsiToWide(text));
  }
}

void CTextOutputStream::WriteLinePart(std::u16string_view text) {
  if (m_encoding == TextEncoding::Utf16) {
    for (const char16_t unit : text) m_output->WriteUInt16(unit);
    return;
  }
  // An empty piece, as before a leading line feed, has no last unit to look at and leaves a held
  // surrogate waiting.
  if (text.empty()) return;
  std::u16string units(text);
  if (m_highSurrogate != 0) units.insert(units.begin(), m_highSurrogate);
  // A pair split over two calls is converted whole: D83D at the end of one is held back, then put
  // before the DE00 that begins the next.
  m_highSurrogate = IsHighSurrogate(units.back()) ? units.back() : 0;
  if (m_highSurrogate != 0) units.pop_back();
  m_output->WriteString(WideToAnsi(units));
}

}  // namespace ZEB
