// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

#include "base/format.h"
#include "streams/buffered_filter.h"
#include "streams/text_format.h"

namespace ZEB {

enum class ByteOrderMark { Omit, Write };

// Writes text in an encoding, each line feed as the chosen line end. Narrow text is in the system code page; UTF-16
// is written little-endian. All results are false once the target has failed.
class CTextOutputStream final : public CBufferedEncodeFilter {
 public:
  // The mark is written only at the start of the target, and only for UTF-8 and UTF-16.
  CTextOutputStream(CStreamPtr target, TextEncoding encoding, ByteOrderMark mark = ByteOrderMark::Omit,
                    LineEnd lineEnd = LineEnd::CrLf);

  bool WriteText(std::string_view text);
  bool WriteText(std::u16string_view text);

  // The formats are those of FormatA, without backslash escapes.
  bool FormatV(std::string_view format, TFormatArgs args);
  bool FormatV(std::u16string_view format, TFormatArgs args);
  template <class Format, class... Args>
  bool Printf(const Format& format, const Args&... args) {
    return FormatV(format, {CFormatArg(args)...});
  }

  bool Flush() { return m_output->FlushBuffer(); }

  // Bytes pass unconverted.
  size_t Write(std::span<const uint8_t> data) override { return m_output->Write(data); }

 private:
  void WriteLinePart(std::string_view text);
  void WriteLinePart(std::u16string_view text);
  template <class Char>
  bool WriteLines(std::basic_string_view<Char> text);

  TextEncoding m_encoding;
  LineEnd m_lineEnd;
  char16_t m_highSurrogate = 0;  // Waits for its partner.
};

}  // namespace ZEB
