// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/invert.h"

#include <utility>

namespace ZEB {

// Reads from the buffered input into the caller's buffer and flips the bits there in place.
CInvertDecodeFilter::CInvertDecodeFilter(CStreamPtr source) : CBufferedDecodeFilter(std::move(source)) {}

size_t CInvertDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  const size_t count = m_input->OnRead(buffer);
  for (uint8_t& byte : buffer.first(count)) byte = static_cast<uint8_t>(~byte);
  // A short read is taken as the end.
  if (count < buffer.size()) m_endOfData = true;
  return AdvancePosition(count);
}

}  // namespace ZEB
