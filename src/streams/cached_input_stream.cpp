// SPDX-License-Identifier: Apache-2.0
#include "streams/cached_input_stream.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ZEB {

CCachedInputStream::CCachedInputStream(CStreamPtr source) : m_source(std::move(source)) {
  if (!IsUsable(m_source)) return;
  // Blocks hold at least one byte.
  m_blockSize = std::max<size_t>(m_source->GetBlockSize(), 1);
  m_length = m_source->GetLength();
  m_state = SourceState::Open;
}

bool CCachedInputStream::Reset() {
  m_position = 0;
  return true;
}

bool CCachedInputStream::Skip(int64_t count) {
  if (count != kToEnd) {
    const std::optional<int64_t> target = OffsetPosition(m_position, count);
    return target && Seek(*target);
  }
  if (m_length == kUnknownLength) return false;
  m_position = m_length;
  return true;
}

bool CCachedInputStream::Seek(int64_t position) {
  if (m_length != kUnknownLength) position = std::min(ResolvePosition(position, m_length), m_length);
  if (position < 0) return false;
  CacheThrough(position);
  m_position = std::min(position, GetCachedSize());
  return position < GetCachedSize();
}

size_t CCachedInputStream::ReadSome(std::span<uint8_t> buffer) {
  if (m_length != kUnknownLength) {
    buffer = buffer.first(std::min(buffer.size(), static_cast<size_t>(std::max<int64_t>(m_length - m_position, 0))));
  }
  if (buffer.empty()) return 0;
  // With blocks of two bytes or more, reading up to a block's end loads the next block too, so that a source
  // which ends there is known to have ended.
  CacheThrough(m_position + std::ssize(buffer) - (m_blockSize >= 2 ? 0 : 1));
  if (m_position >= GetCachedSize()) return m_state == SourceState::Failed ? kReadFailed : 0;

  const int64_t count = std::min(std::ssize(buffer), GetCachedSize() - m_position);
  std::copy_n(m_cache.begin() + m_position, count, buffer.begin());
  m_position += count;
  return static_cast<size_t>(count);
}

bool CCachedInputStream::ReadToEnd(std::vector<uint8_t>& data) {
  // A length known beforehand is what the data must reach; without one, the data end where the source does.
  const bool isKnown = m_length != kUnknownLength;
  const int64_t expected = isKnown ? std::max<int64_t>(m_length - m_position, 0) : 0;
  // As ReadSome would, reading up to the end loads the next block too.
  CacheThrough(isKnown ? m_length - (m_blockSize >= 2 ? 0 : 1) : std::numeric_limits<int64_t>::max());
  const int64_t end = m_length != kUnknownLength ? std::min(m_length, GetCachedSize()) : GetCachedSize();
  const int64_t begin = std::min(m_position, end);
  data.assign(m_cache.begin() + begin, m_cache.begin() + end);
  m_position += std::ssize(data);
  return isKnown ? std::ssize(data) >= expected : m_state != SourceState::Failed;
}

void CCachedInputStream::CacheThrough(int64_t position) {
  while (m_state == SourceState::Open && GetCachedSize() <= position) FillBlock();
}

void CCachedInputStream::FillBlock() {
  const size_t cached = m_cache.size();
  bool isPositioned = true;
  // A source left elsewhere by a failed seek would give the bytes of another place.
  if (m_source->IsSeekable()) {
    isPositioned = m_source->Seek(GetCachedSize()) || m_source->Tell() == GetCachedSize();
  } else if (cached == 0) {
    m_source->Reset();
  }

  m_cache.resize(cached + m_blockSize);
  const size_t count = isPositioned ? m_source->ReadFull(std::span(m_cache).subspan(cached)) : kReadFailed;
  m_cache.resize(cached + ZeroIfFailed(count));
  // A failed read is no end of the data, and tells no length.
  if (count == kReadFailed) {
    m_state = SourceState::Failed;
  } else if (count < m_blockSize) {
    m_state = SourceState::Ended;
    m_length = GetCachedSize();
  }
}

}  // namespace ZEB
