// SPDX-License-Identifier: Apache-2.0
#include "streams/view_stream.h"

#include <algorithm>

#include "base/bytes.h"

namespace ZEB {

// Serves reads from the viewed bytes by moving m_position alone. Seek refuses targets beyond the
// end, because OnRead subtracts the position from the size; at the end it reads 0 bytes.
bool CViewStream::Seek(int64_t position) {
  const int64_t target = ResolvePosition(position, GetLength());
  if (target > GetLength()) return false;
  m_position = static_cast<size_t>(target);
  return true;
}

size_t CViewStream::OnRead(std::span<uint8_t> buffer) {
  const std::span<const uint8_t> taken =
      m_bytes.subspan(m_position, std::min(buffer.size(), m_bytes.size() - m_position));
  CopyBytes(taken, buffer.data());
  m_position += taken.size();
  return taken.size();
}

}  // namespace ZEB
