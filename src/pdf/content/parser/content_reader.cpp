// SPDX-License-Identifier: Apache-2.0
#include "pdf/content/parser/content_reader.h"

#include <algorithm>

#include "base/checked_size.h"

namespace PDF {

std::span<const uint8_t> CContentReader::LookAhead(size_t count) {
  count = std::min<size_t>(count, ZEB::kMaxAllocation);
  while (GetAvailable().size() < count && ExtendBuffer()) {
  }
  return GetAvailable();
}

// Moves the unread bytes into m_held, appends the next block, and makes that the buffer.
bool CContentReader::ExtendBuffer() {
  const int64_t position = Tell();
  size_t consumed = 0;
  // A buffer outside m_held means reading has moved on to another block, so the old contents of
  // m_held are stale.
  if (m_held.empty() || m_begin != m_held.data()) {
    m_held.assign(m_cursor, m_end);
  } else if (consumed = static_cast<size_t>(m_cursor - m_begin); consumed > m_held.size() / 2) {
    // With 60 of 100 bytes read, the other 40 move down; with 40 read, nothing moves, which keeps
    // repeated extension cheap.
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<ptrdiff_t>(consumed));
    consumed = 0;
  }

  const bool hasMore = FillBuffer();
  if (hasMore) m_held.insert(m_held.end(), m_cursor, m_end);
  // This is the offset of m_begin, not of the cursor, so Tell() stays unchanged.
  m_position = position - static_cast<int64_t>(consumed);
  m_begin = m_held.data();
  m_cursor = m_begin + consumed;
  m_end = m_begin + m_held.size();
  // Held bytes may remain unread even when FillBuffer finds no more.
  m_atEnd = false;
  return hasMore;
}

}  // namespace PDF
