// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/text_decode_filter.h"

#include <bit>

namespace ZEB {

// Hands out decoded groups byte by byte across reads; undelivered bytes go before the end-of-data
// check, so a last group is not lost.
bool CTextDecodeFilter::Reset() {
  m_undelivered = 0;
  return CBufferedDecodeFilter::Reset();
}

size_t CTextDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  size_t count = 0;
  while (count < buffer.size()) {
    if (m_undelivered != 0) {
      // The next byte is the topmost: 0x41424344 becomes 0x42434441, whose lowest byte 0x41 is
      // delivered.
      m_group = std::rotl(m_group, 8);
      buffer[count++] = static_cast<uint8_t>(m_group);
      --m_undelivered;
    } else if (m_endOfData) {
      break;
    } else {
      DecodeGroup();
    }
  }
  return AdvancePosition(count);
}

bool CTextDecodeFilter::SkipPast(char mark) {
  int c = m_input->GetChar();
  while (c != mark && c != CBufferedInputStream::kEndOfData) c = m_input->GetChar();
  return c == mark;
}

}  // namespace ZEB
