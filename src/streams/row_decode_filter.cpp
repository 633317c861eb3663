// SPDX-License-Identifier: Apache-2.0
#include "streams/row_decode_filter.h"

#include <algorithm>

#include "base/bytes.h"

namespace ZEB {

size_t GetRowBlockSize(size_t rowSize, uint64_t rowCount) {
  if (rowSize == 0) return kDefaultBlockSize;
  const size_t rows = std::max<size_t>(kDefaultBlockSize / rowSize, 1);
  return rowSize * (rowCount == 0 ? rows : std::min<size_t>(rows, rowCount));
}

bool CRowDecodeFilter::Reset() {
  m_undelivered = {};
  return CBufferedDecodeFilter::Reset();
}

size_t CRowDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  size_t total = 0;
  while (total < buffer.size() && m_rowSize != 0) {
    const std::span<uint8_t> room = buffer.subspan(total);
    if (!m_undelivered.empty()) {
      const size_t count = std::min(room.size(), m_undelivered.size());
      CopyBytes(m_undelivered.first(count), room.data());
      m_undelivered = m_undelivered.subspan(count);
      total += count;
    } else if (room.size() >= m_rowSize) {
      const size_t size = NextRow(room.first(m_rowSize));
      if (size == 0) break;
      total += size;
    } else {
      m_splitRow.resize(m_rowSize);
      const size_t size = NextRow(m_splitRow);
      if (size == 0) break;
      m_undelivered = std::span(m_splitRow).first(size);
    }
  }
  return AdvancePosition(total);
}

size_t CRowDecodeFilter::NextRow(std::span<uint8_t> row) {
  m_shortRowSize.reset();
  if (!m_endOfData && DecodeRow(row)) {
    if (!m_shortRowSize) return row.size();
    m_endOfData = true;
    return std::min(*m_shortRowSize, row.size());
  }
  m_endOfData = true;
  return 0;
}

}  // namespace ZEB
