// SPDX-License-Identifier: Apache-2.0
#include "streams/embedded_stream.h"

#include <algorithm>
#include <utility>

namespace ZEB {

// Translates positions in the window into positions of the source by adding m_offset, and checks
// or moves the source before a transfer, since its position may have changed in between. The
// window's length comes from what the source has behind the offset: 100 bytes with offset 90 and
// length 20 give 10.
CEmbeddedStream::CEmbeddedStream(CStreamPtr source, int64_t offset, int64_t length)
    : CFilter(std::move(source)), m_offset(offset) {
  if (offset < 0) {
    m_length = 0;
  } else if (m_length != kUnknownLength) {
    const int64_t rest = std::max<int64_t>(m_length - offset, 0);
    m_length = length > 0 ? std::min(length, rest) : rest;
  } else if (length > 0) {
    m_length = length;
  }
}

size_t CEmbeddedStream::GetBlockSize() const { return m_length == kUnknownLength ? 1 : CFilter::GetBlockSize(); }

size_t CEmbeddedStream::ReadSome(std::span<uint8_t> buffer) {
  if (m_length != kUnknownLength) {
    buffer = buffer.first(std::min(buffer.size(), static_cast<size_t>(std::max<int64_t>(m_length - m_position, 0))));
  }
  if (buffer.empty() || !m_stream) return 0;

  const std::optional<int64_t> position = OffsetPosition(m_offset, m_position);
  // Seeking only when the position differs lets a source that cannot seek be read as long as it
  // already stands at the right place.
  if (!position || (m_stream->Tell() != *position && !m_stream->Seek(*position))) return kReadFailed;
  const size_t count = m_stream->ReadSome(buffer);
  return count == kReadFailed ? count : AdvancePosition(count);
}

size_t CEmbeddedStream::Write(std::span<const uint8_t> data) {
  if (data.empty() || !m_stream) return 0;
  const std::optional<int64_t> position = OffsetPosition(m_offset, m_position);
  if (!position || (m_stream->IsSeekable() && !m_stream->Seek(*position))) return 0;
  const size_t count = AdvancePosition(m_stream->Write(data));
  m_length = std::max(m_length, m_position);
  return count;
}

}  // namespace ZEB
