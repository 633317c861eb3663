// SPDX-License-Identifier: Apache-2.0
#include "streams/buffer_stream.h"

#include <algorithm>
#include <new>
#include <optional>

#include "base/bytes.h"
#include "base/checked_size.h"

namespace ZEB {

bool CBufferStream::Seek(int64_t position) {
  const auto target = static_cast<size_t>(ResolvePosition(position, GetLength()));
  if (target > m_buffer.size()) {
    if (target - m_buffer.size() > kMaxAllocation) return false;
    m_buffer.resize(target);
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
  try {
    m_buffer.resize(std::max(m_buffer.size(), m_position + data.size()));
  } catch (const std::bad_alloc&) {
    m_writeFailed = true;
    return 0;
  }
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
