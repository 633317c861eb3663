// SPDX-License-Identifier: Apache-2.0
#include "streams/buffered_output_stream.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/error.h"

namespace ZEB {

CBufferedOutputStream::CBufferedOutputStream(CStreamPtr target, TByteOrder byteOrder)
    : CFilter(std::move(target)), m_byteOrder(byteOrder) {
  m_position = kUnknownLength;
  if (!IsUsable(m_stream)) return;
  const size_t capacity = m_stream->GetBlockSize();
  // A buffer beyond the allocation cap is not asked of the system, and nothing can be written; one that the cap admits
  // and the system refuses is no fault of what is written.
  if (capacity > kMaxAllocation) {
    m_writeFailed = true;
    return;
  }
  try {
    m_buffer = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  } catch (const std::bad_alloc&) {
    GetOutOfMemoryError().Throw();
  }
  m_capacity = capacity;
}

CBufferedOutputStream::~CBufferedOutputStream() {
  try {
    CBufferedOutputStream::FlushBuffer();
  } catch (...) {
    // It is for the target to remember what it refused.
  }
}

// A flush that fails on the last byte leaves every byte taken, but the text did not arrive.
bool CBufferedOutputStream::WriteString(std::string_view text) {
  return text.empty() || (Write(AsBytes(text)) == text.size() && !m_writeFailed);
}

bool CBufferedOutputStream::FlushBuffer() {
  if (m_capacity == 0) m_writeFailed = true;
  if (m_writeFailed) return false;
  const std::span<const uint8_t> pending = GetPending();
  if (pending.empty()) return true;

  m_position = GetBufferStart();
  m_writeFailed = true;  // In case the target throws.
  m_writeFailed = (m_stream->IsSeekable() && !m_stream->Seek(m_position)) || !m_stream->WriteAll(pending);
  if (m_writeFailed) return false;
  AdvancePosition(pending.size());
  m_cursor = 0;
  m_extent = 0;
  return true;
}

int64_t CBufferedOutputStream::GetLength() const {
  return std::max(m_stream ? m_stream->GetLength() : 0, GetBufferStart() + static_cast<int64_t>(GetExtent()));
}

// What is buffered is written where it belongs before the stream goes back to the start.
bool CBufferedOutputStream::Reset() { return Seek(0); }

bool CBufferedOutputStream::Skip(int64_t count) {
  if (count != kToEnd) {
    const std::optional<int64_t> target = OffsetPosition(Tell(), count);
    return target && Seek(*target);
  }
  const int64_t length = GetLength();
  if (length == Tell()) return true;
  if (!FlushBuffer()) return false;
  m_position = length;
  return true;
}

bool CBufferedOutputStream::Seek(int64_t position) {
  if (position < 0) return false;
  m_extent = GetExtent();
  const int64_t offset = position - GetBufferStart();
  if (offset >= 0 && offset <= static_cast<int64_t>(m_extent) && offset < static_cast<int64_t>(m_capacity)) {
    m_cursor = static_cast<size_t>(offset);
    return true;
  }
  if (!FlushBuffer() || !m_stream->IsSeekable()) return false;
  m_position = position;
  return true;
}

size_t CBufferedOutputStream::Write(std::span<const uint8_t> data) {
  size_t total = 0;
  while (total < data.size() && !m_writeFailed) {
    const size_t count = std::min(data.size() - total, m_capacity - m_cursor);
    std::copy_n(data.data() + total, count, m_buffer.get() + m_cursor);
    Advance(count);
    total += count;
    if (m_cursor == m_capacity && !FlushBuffer()) break;
  }
  return total;
}

std::u16string_view CBufferedOutputStream::GetFileName() const {
  return m_stream ? m_stream->GetFileName() : std::u16string_view();
}

int64_t CBufferedOutputStream::GetBufferStart() const {
  if (m_position != kUnknownLength) return m_position;
  return m_stream ? std::max<int64_t>(m_stream->Tell(), 0) : 0;
}

bool CBufferedOutputStream::WriteInteger(uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const size_t significance = m_byteOrder == TByteOrder::BigEndian ? size - 1 - i : i;
    if (!PutChar(static_cast<uint8_t>(value >> 8 * significance))) return false;
  }
  return m_cursor < m_capacity || FlushBuffer();
}

}  // namespace ZEB
