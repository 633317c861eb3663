// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

#include "streams/buffered_filter.h"
#include "streams/text_format.h"

namespace ZEB {

// Reads UTF-16 units and lines from a byte stream. A byte-order mark overrides the given encoding.
class CTextInputStream final : public CBufferedDecodeFilter {
 public:
  static constexpr uint32_t kEndOfText = 0xFFFFFFFF;

  // A `maxLineLength` of 0 sets no limit.
  explicit CTextInputStream(CStreamPtr source, TextEncoding encoding = TextEncoding::Detect,
                            TByteOrder byteOrder = TByteOrder::LittleEndian, size_t maxLineLength = 0,
                            size_t sampleSize = kDefaultBlockSize);

  // The next unit, or kEndOfText.
  uint32_t GetChar();
  // The next line without its end; valid until the next call.
  const std::u16string& ReadLine();
  // All that is left.
  std::u16string ReadText();

  // The last result of GetChar. After ReadLine, kEndOfText tells that the text is used up.
  uint32_t GetCurrentChar() const { return m_current; }
  // How the last line ended; None at the end of the text or at the length limit.
  LineEnd GetLineEnd() const { return m_lineEnd; }
  TextEncoding GetEncoding() const { return m_encoding; }

  bool Reset() override;
  size_t OnRead(std::span<uint8_t>) override { return 0; }

 private:
  bool ReadByteOrderMark();
  void DetectEncoding();
  uint32_t DecodeNext();
  uint32_t DecodeSystemChar();
  uint32_t DecodeUtf8Char();
  int GetNonZeroByte();
  uint32_t Deliver(std::u16string_view units);

  TextEncoding m_encoding;
  size_t m_maxLineLength;
  size_t m_sampleSize;
  uint32_t m_current = 0;
  LineEnd m_lineEnd = LineEnd::None;
  std::u16string m_pending;  // A stack of units that come before the next byte.
  std::u16string m_line;
};

}  // namespace ZEB
