// SPDX-License-Identifier: Apache-2.0
#include "streams/text_input_stream.h"

#include <bit>
#include <utility>

#include "base/bytes.h"
#include "base/unicode.h"
#include "streams/text_sample.h"

namespace ZEB {
namespace {

// Turns the bytes of m_input into UTF-16 units. Reset settles the encoding, first by a byte-order
// mark and then, for Detect, by a sample, and leaves the input at the first byte of text. GetChar
// empties the m_pending stack before DecodeNext takes more bytes, and ReadLine and ReadText are
// built on GetChar. A decoder that gets several units from one sequence returns the first and
// leaves the others in m_pending.
constexpr int kNoByte = CBufferedInputStream::kEndOfData;
constexpr int kContinuationBits = 6;
constexpr int kContinuationMask = (1 << kContinuationBits) - 1;

bool IsContinuationByte(int byte) { return byte != kNoByte && std::countl_one(static_cast<uint8_t>(byte)) == 1; }

}  // namespace

CTextInputStream::CTextInputStream(CStreamPtr source, TextEncoding encoding, TByteOrder byteOrder, size_t maxLineLength,
                                   size_t sampleSize)
    : CBufferedDecodeFilter(std::move(source)),
      m_encoding(encoding),
      m_maxLineLength(maxLineLength),
      m_sampleSize(sampleSize) {
  // Comes before Reset, so that an order found there by mark or sample replaces the given one.
  m_input->SetByteOrder(byteOrder);
  Reset();
}

uint32_t CTextInputStream::GetChar() {
  if (m_pending.empty()) return m_current = DecodeNext();
  m_current = m_pending.back();
  m_pending.pop_back();
  return m_current;
}

const std::u16string& CTextInputStream::ReadLine() {
  m_line.clear();
  m_lineEnd = LineEnd::None;
  // The limit counts units, and what is beyond it waits for the next call: with a limit of 3,
  // "abc\n" gives "abc" with None, then an empty line with Lf.
  while (m_lineEnd == LineEnd::None && (m_maxLineLength == 0 || m_line.size() < m_maxLineLength)) {
    const uint32_t unit = GetChar();
    if (unit == kEndOfText) break;
    if (unit == '\n') {
      m_lineEnd = LineEnd::Lf;
    } else if (unit == '\r') {
      m_lineEnd = GetChar() == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    } else {
      m_line += static_cast<char16_t>(unit);
    }
  }
  // The unit read to look for a line feed belongs to the next line, so it goes back. The end of
  // the text must not, since the cast would make it the unit 0xFFFF.
  if (m_lineEnd == LineEnd::Cr && m_current != kEndOfText) m_pending += static_cast<char16_t>(m_current);
  return m_line;
}

std::u16string CTextInputStream::ReadText() {
  std::u16string text;
  while (GetChar() != kEndOfText) text += static_cast<char16_t>(m_current);
  return text;
}

bool CTextInputStream::Reset() {
  m_current = 0;
  m_pending.clear();
  if (!CBufferedDecodeFilter::Reset()) return false;
  // After a mark the input is not rewound, or the mark would be read as text. Without one, the
  // bytes tried here and the sample are text, hence the rewinds below.
  if (ReadByteOrderMark()) return true;
  if (m_encoding == TextEncoding::Detect && m_input->Reset()) DetectEncoding();
  return m_input->Reset();
}

bool CTextInputStream::ReadByteOrderMark() {
  const int first = m_input->GetChar();
  const int second = m_input->GetChar();
  // If kNoByte is -1, a lone byte 0xFF would pass without the second test: 255 * 256 - 1 is
  // 0xFEFF.
  const auto spell = [](int high, int low) { return high * 256 + low == kByteOrderMark && low != kNoByte; };
  if (spell(first, second) || spell(second, first)) {
    m_encoding = TextEncoding::Utf16;
    m_input->SetByteOrder(spell(first, second) ? TByteOrder::BigEndian : TByteOrder::LittleEndian);
    return true;
  }
  const std::span<const uint8_t> mark = AsBytes("\xEF\xBB\xBF");
  if (first != mark[0] || second != mark[1] || m_input->GetChar() != mark[2]) return false;
  m_encoding = TextEncoding::Utf8;
  return true;
}

void CTextInputStream::DetectEncoding() {
  constexpr size_t kMinCodePoints = 3;
  CTextSample sample;
  sample.Extend(*m_input, m_sampleSize);
  // Must come before RemoveZeros, because the zero bytes are the evidence for UTF-16.
  if (const std::optional<TByteOrder> order = sample.GuessUtf16Order()) {
    m_encoding = TextEncoding::Utf16;
    m_input->SetByteOrder(*order);
    return;
  }
  sample.RemoveZeros("Text input stream");
  const size_t codePoints = Utf8ToUtf32(AsText(sample.GetBytes())).value_or(U"").size();
  // Fewer code points than bytes means at least one multi-byte sequence. Plain ASCII has as many
  // of each and counts as System, as does a failed conversion with its 0 code points.
  const bool isUtf8 = codePoints >= kMinCodePoints && codePoints < sample.GetBytes().size();
  m_encoding = isUtf8 ? TextEncoding::Utf8 : TextEncoding::System;
}

uint32_t CTextInputStream::DecodeNext() {
  switch (m_encoding) {
    case TextEncoding::System:
    case TextEncoding::Console:
      return DecodeSystemChar();
    case TextEncoding::Utf8:
      return DecodeUtf8Char();
    case TextEncoding::Utf16:
      return static_cast<uint32_t>(m_input->ReadUInt16());
    default:
      return kEndOfText;
  }
}

uint32_t CTextInputStream::DecodeSystemChar() {
  const int lead = GetNonZeroByte();
  if (lead == kNoByte) return kEndOfText;
  std::string bytes(1, static_cast<char>(lead));
  // Peeking leaves a byte that does not continue the sequence for the next character.
  while (bytes.size() < GetUtf8SequenceLength(static_cast<uint8_t>(lead)) && IsContinuationByte(m_input->PeekChar())) {
    bytes += static_cast<char>(m_input->GetChar());
  }
  return Deliver(AnsiToWide(bytes));
}

// Lenient: a stray byte stands for itself, and the bytes after a lead byte are taken unseen.
uint32_t CTextInputStream::DecodeUtf8Char() {
  const int lead = GetNonZeroByte();
  if (lead == kNoByte) return kEndOfText;
  const int length = std::countl_one(static_cast<uint8_t>(lead));
  if (length < 2 || length > 4) return static_cast<uint32_t>(lead);

  // Keeps the payload bits of the lead byte, 0x0F for a length of 3. E2 82 AC gives 2, then 0x82,
  // then 0x20AC.
  auto codePoint = static_cast<char32_t>(lead & (kContinuationMask >> (length - 1)));
  for (int i = 1; i < length; ++i) {
    const int byte = m_input->GetChar();
    if (byte == kNoByte) return kEndOfText;
    codePoint = codePoint << kContinuationBits | (byte & kContinuationMask);
  }
  std::u16string units;
  // The 21 bits of a four-byte sequence reach 0x1FFFFF, beyond the last code point.
  EncodeUtf16(units, codePoint <= kMaxCodePoint ? codePoint : kReplacementCharacter);
  return Deliver(units);
}

int CTextInputStream::GetNonZeroByte() {
  int byte = m_input->GetChar();
  while (byte == 0) byte = m_input->GetChar();
  return byte;
}

// Returns the first unit and keeps the others for the next calls.
uint32_t CTextInputStream::Deliver(std::u16string_view units) {
  // Reversed, since GetChar pops from the back. `units` must not be empty; for D83D DE00 only DE00
  // is kept.
  m_pending.append(units.rbegin(), units.rend() - 1);
  return units.front();
}

}  // namespace ZEB
