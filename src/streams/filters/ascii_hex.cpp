// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/ascii_hex.h"

#include <utility>

#include "base/ascii.h"
#include "base/error_codes.h"

namespace ZEB {
namespace {

// Converts between bytes and pairs of hexadecimal digits that end with a mark. The decoder makes
// one byte per call, and the encoder writes each byte at once, so that only the mark is left for
// finishing.
constexpr char kEndMark = '>';
// Counted in digits, so a line holds 80 bytes.
constexpr int kLineLength = 160;

}  // namespace

CASCIIHexDecodeFilter::CASCIIHexDecodeFilter(CStreamPtr source, IErrorContext* errorContext)
    : CTextDecodeFilter(std::move(source), errorContext) {}

bool CASCIIHexDecodeFilter::SkipToEnd() { return std::exchange(m_endOfData, true) || SkipPast(kEndMark); }

void CASCIIHexDecodeFilter::DecodeGroup() {
  uint32_t group = 0;
  for (int digitCount = 0; digitCount < 2; ++digitCount) {
    const int c = GetVisibleChar();
    const int digit = HexDigitValue(static_cast<char32_t>(c));
    if (digit < 0) {
      m_endOfData = true;
      // A missing second digit counts as 0: "7>" gives 0x70. With no digit pending, the count of 0
      // delivers nothing.
      if (c == kEndMark) return Deliver(group, digitCount);
      if (c != CBufferedInputStream::kEndOfData) ReportError(ZEB_ERROR_ASCIIHEX_CHAR);
      return;
    }
    // The digits fill the top byte, the one delivered: "4A" gives 0x4A000000.
    group |= static_cast<uint32_t>(digit) << (28 - 4 * digitCount);
  }
  Deliver(group, 1);
}

CASCIIHexEncodeFilter::CASCIIHexEncodeFilter(CStreamPtr target) : CBufferedEncodeFilter(std::move(target)) {}

CASCIIHexEncodeFilter::~CASCIIHexEncodeFilter() { Finish(); }

size_t CASCIIHexEncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite()) return 0;
  for (const uint8_t byte : data) {
    m_output->PutChar(kHexDigits[byte / 16]);
    m_output->PutChar(kHexDigits[byte % 16]);
    m_lineLength = (m_lineLength + 2) % kLineLength;
    if (m_lineLength == 0) m_output->PutChar('\n');
  }
  return Consumed(data.size());
}

bool CASCIIHexEncodeFilter::OnFinish() { return m_output->PutChar(kEndMark); }

}  // namespace ZEB
