// SPDX-License-Identifier: Apache-2.0
#include "streams/buffer_stream.h"

#include <algorithm>
#include <new>
#include <optional>

#include "base/bytes.h"
#include "base/checked_size.h"
#include "base/error.h"

namespace ZEB {

// Room that the system refuses is no fault of the data, and a writer that does not look back would keep what came
// before as if it were whole: it ends the work with the out-of-memory error. Where the doubled room that the vector
// asks for is refused, just what is needed is tried before that.
void CBufferStream::Grow(size_t size) {
  try {
    m_buffer.resize(size);
    return;
  } catch (const std::bad_alloc&) {
  }
  try {
    m_buffer.reserve(size);
    m_buffer.resize(size);
  } catch (const std::bad_alloc&) {
    m_writeFailed = true;
    GetOutOfMemoryError().Throw();
  }
}

bool CBufferStream::Seek(int64_t position) {
  const auto target = static_cast<size_t>(ResolvePosition(position, GetLength()));
  if (target > m_buffer.size()) {
    if (target > kMaxAllocation) return false;
    Grow(target);
  }
  m_position = target;
  return true;
}

size_t CBufferStream::OnRead(std::span<uint8_t> buffer) {
  if (m_position >= m_buffer.size()) return 0;
  const size_t count = std::min(buffer.size(), m_buffer.size() - m_position);
  CopyBytes(std::span<const uint8_t>(m_buffer).subspan(m_position, count), buffer.data());
  m_position += count;
  return count;
}

size_t CBufferStream::Write(std::span<const uint8_t> data) {
  if (data.empty()) return 0;
  // Content beyond the allocation cap is not asked of the system: it fails as data too large to hold.
  const std::optional<uint64_t> end = CheckedAdd(m_position, data.size());
  if (!end || *end > kMaxAllocation) {
    m_writeFailed = true;
    return 0;
  }
  if (*end > m_buffer.size()) Grow(static_cast<size_t>(*end));
  CopyBytes(data, m_buffer.data() + m_position);
  m_position += data.size();
  return data.size();
}

CStreamPtr KeepBytesOfOneRead(const CStreamPtr& stream) {
  if (!IsUsable(stream) || stream->IsSeekable()) return stream;
  std::optional<std::vector<uint8_t>> bytes = ReadAll(stream);
  return bytes ? MakeObject<CBufferStream>(std::move(*bytes)) : stream;
}

}  // namespace ZEB
