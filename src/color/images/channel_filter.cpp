// SPDX-License-Identifier: Apache-2.0
#include "color/images/channel_filter.h"

#include <algorithm>

namespace PDF {

// Reduces each pixel of the source to the bytes whose mask entry is not 0. ReadPixel fetches a
// whole pixel and compacts it into m_selected, and OnRead hands that out through m_undelivered,
// which can outlast a call when the buffer ends inside a pixel. Positions count kept bytes, so
// Seek converts them to source pixels. m_kept is counted from m_mask, which must stay declared
// before it to be initialized first.
CChannelFilter::CChannelFilter(ZEB::CStreamPtr source, std::vector<uint8_t> mask)
    : CBufferedDecodeFilter(std::move(source)),
      m_mask(std::move(mask)),
      m_kept(std::ssize(m_mask) - std::ranges::count(m_mask, 0)) {}

// Dividing first drops a cut-off pixel, as ReadPixel does: 10 bytes with 3 of 4 channels kept give
// 6. A length that is not positive is passed on.
int64_t CChannelFilter::GetLength() const {
  const int64_t length = IsValid() ? m_stream->GetLength() : 0;
  return length > 0 ? length / std::ssize(m_mask) * m_kept : length;
}

size_t CChannelFilter::GetBlockSize() const {
  return IsValid() ? std::max<size_t>(m_stream->GetBlockSize() / m_mask.size(), 1) * m_kept : 1;
}

bool CChannelFilter::Reset() {
  m_undelivered = {};
  return CBufferedDecodeFilter::Reset();
}

bool CChannelFilter::Skip(int64_t count) {
  if (count == ZEB::kToEnd) return Seek(ZEB::kToEnd);
  const std::optional<int64_t> position = ZEB::OffsetPosition(m_position, count);
  return position && Seek(*position);
}

bool CChannelFilter::Seek(int64_t position) {
  if (!IsValid()) return false;
  if (position < 0) {
    m_undelivered = {};
    return position == ZEB::kToEnd && m_input->Skip(ZEB::kToEnd);
  }
  int64_t pixelStart = 0;
  // On failure m_position and the undelivered bytes stay as they were.
  if (__builtin_mul_overflow(position / m_kept, std::ssize(m_mask), &pixelStart) || !m_input->Seek(pixelStart)) {
    return false;
  }
  m_position = position / m_kept * m_kept;
  m_undelivered = {};
  m_endOfData = false;
  // With 3 of 4 channels kept, position 7 seeks the source to 8, sets m_position to 6 and skips 1
  // byte here. The base class has to be named: this class's Skip would call Seek again without
  // end.
  return CBufferedDecodeFilter::Skip(position - m_position);
}

bool CChannelFilter::ReadPixel() {
  m_pixel.resize(m_mask.size());
  if (m_input->ReadBlock(m_pixel) < m_pixel.size()) return false;
  m_selected.clear();
  for (size_t channel = 0; channel < m_mask.size(); ++channel) {
    if (m_mask[channel]) m_selected.push_back(m_pixel[channel]);
  }
  // Set after the last push_back, which may move the storage that the span points to.
  m_undelivered = m_selected;
  return true;
}

size_t CChannelFilter::OnRead(std::span<uint8_t> buffer) {
  size_t written = 0;
  // Without a kept channel ReadPixel would succeed and yield nothing, and the loop would run
  // through the whole source.
  while (m_kept > 0 && written < buffer.size()) {
    if (m_undelivered.empty() && (m_endOfData || !ReadPixel())) {
      m_endOfData = true;
      break;
    }
    const size_t count = std::min(buffer.size() - written, m_undelivered.size());
    std::ranges::copy(m_undelivered.first(count), buffer.begin() + static_cast<ptrdiff_t>(written));
    m_undelivered = m_undelivered.subspan(count);
    written += count;
  }
  return AdvancePosition(written);
}

}  // namespace PDF
