// SPDX-License-Identifier: Apache-2.0
#include "converter/fonts/cid_streams.h"

#include <algorithm>
#include <climits>

#include "fonts/programs/font_program.h"

namespace PDF {
namespace {

// Bytes up to the last CID in the set, rounded up: with 8 as the last CID, count is 9 and the
// result 2. Stopping at 1 keeps a byte for CID 0 when no flag is set.
size_t CountSetBytes(std::span<const uint8_t> isInSet) {
  size_t count = isInSet.size();
  while (count > 1 && !isInSet[count - 1]) --count;
  return (count + CHAR_BIT - 1) / CHAR_BIT;
}

}  // namespace

CCIDTableStream::CCIDTableStream(size_t length) : CDecodeFilter(nullptr) { m_length = static_cast<int64_t>(length); }

size_t CCIDTableStream::GetBlockSize() const {
  constexpr int64_t kMaxBlockSize = 8192;
  return static_cast<size_t>(std::min(m_length, kMaxBlockSize));
}

bool CCIDTableStream::Reset() {
  m_position = 0;
  return true;
}

size_t CCIDTableStream::Produced(size_t count) {
  // Compared before the position advances, so the read that takes the last byte also marks the
  // end.
  if (count == GetRemaining()) m_endOfData = true;
  return AdvancePosition(count);
}

CCIDSetStream::CCIDSetStream(std::span<const uint8_t> isInSet)
    : CCIDTableStream(CountSetBytes(isInSet)), m_isInSet(isInSet) {}

size_t CCIDSetStream::OnRead(std::span<uint8_t> buffer) {
  buffer = buffer.first(std::min(buffer.size(), GetRemaining()));
  size_t cid = static_cast<size_t>(m_position) * CHAR_BIT;
  for (uint8_t& byte : buffer) {
    byte = 0;
    // The highest bit stands for the lowest CID: CID 10 sets 0x20 in byte 1. Bits past the table
    // stay 0.
    for (int bit = CHAR_BIT - 1; bit >= 0 && cid < m_isInSet.size(); --bit, ++cid) {
      if (cid == 0 || m_isInSet[cid]) byte |= 1 << bit;
    }
  }
  return Produced(buffer.size());
}

size_t CCIDToGIDStream::OnRead(std::span<uint8_t> buffer) {
  // Half an entry is never written: a buffer of 5 bytes takes 2 entries, which keeps the position
  // even.
  const size_t count = std::min(buffer.size(), GetRemaining()) / sizeof(uint16_t);
  auto next = buffer.begin();
  for (const uint16_t entry : m_glyphs.subspan(m_position / sizeof(uint16_t), count)) {
    const uint16_t glyph = entry == kNoGlyph ? 0 : entry;
    *next++ = static_cast<uint8_t>(glyph >> CHAR_BIT);
    *next++ = static_cast<uint8_t>(glyph);
  }
  return Produced(count * sizeof(uint16_t));
}

}  // namespace PDF
