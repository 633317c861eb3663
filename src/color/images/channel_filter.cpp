// SPDX-License-Identifier: Apache-2.0
#include "color/images/channel_filter.h"

#include <algorithm>

namespace PDF {

CChannelFilter::CChannelFilter(ZEB::CStreamPtr source, std::vector<uint8_t> mask)
    : CBufferedDecodeFilter(std::move(source)),
      m_mask(std::move(mask)),
      m_kept(std::ssize(m_mask) - std::ranges::count(m_mask, 0)) {}

int64_t CChannelFilter::GetLength() const {
  const int64_t length = IsValid() ? m_stream->GetLength() : 0;
  return length > 0 ? length / std::ssize(m_mask) * m_kept : length;
}

size_t CChannelFilter::GetBlockSize() const {
  return IsValid() ? std::max<size_t>(m_stream->GetBlockSize() / m_mask.size(), 1) * m_kept : 1;
}

bool CChannelFilter::Reset() {
  m_nextChannel = 0;
  return CBufferedDecodeFilter::Reset();
}

bool CChannelFilter::Skip(int64_t count) {
  if (count == ZEB::kToEnd) return Seek(ZEB::kToEnd);
  const std::optional<int64_t> position = ZEB::OffsetPosition(m_position, count);
  return position && Seek(*position);
}

bool CChannelFilter::Seek(int64_t position) {
  if (!IsValid()) return false;
  if (position < 0) return position == ZEB::kToEnd && m_input->Skip(ZEB::kToEnd);
  int64_t pixelStart = 0;
  if (__builtin_mul_overflow(position / m_kept, std::ssize(m_mask), &pixelStart) || !m_input->Seek(pixelStart)) {
    return false;
  }
  m_position = position / m_kept * m_kept;
  m_nextChannel = 0;
  m_endOfData = false;
  return CBufferedDecodeFilter::Skip(position - m_position);
}

size_t CChannelFilter::OnRead(std::span<uint8_t> buffer) {
  size_t written = 0;
  while (m_kept > 0 && written < buffer.size() && !m_endOfData) {
    const int sample = m_input->GetChar();
    m_endOfData = sample == ZEB::CBufferedInputStream::kEndOfData;
    if (!m_endOfData && m_mask[m_nextChannel]) buffer[written++] = static_cast<uint8_t>(sample);
    if (++m_nextChannel == m_mask.size()) m_nextChannel = 0;
  }
  return AdvancePosition(written);
}

}  // namespace PDF
