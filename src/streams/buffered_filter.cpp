// SPDX-License-Identifier: Apache-2.0
#include "streams/buffered_filter.h"

#include <utility>
#include <vector>

namespace ZEB {

CBufferedDecodeFilter::CBufferedDecodeFilter(CStreamPtr source, IErrorContext* errorContext, size_t bufferSize)
    : CDecodeFilter(IsUsable(source) ? std::move(source) : nullptr, errorContext),
      m_input(MakeObject<CBufferedInputStream>(m_stream, TByteOrder::LittleEndian, bufferSize)) {
  m_endOfData = !m_stream;
}

bool CBufferedDecodeFilter::SkipToEnd() {
  std::vector<uint8_t> scratch(GetBlockSize());
  while (!m_endOfData && OnRead(scratch) != 0) {
  }
  return m_endOfData;
}

bool CBufferedDecodeFilter::Reset() {
  if (!m_stream) return false;
  m_endOfData = false;
  m_position = 0;
  return m_input->Reset();
}

size_t CBufferedDecodeFilter::ReadSome(std::span<uint8_t> buffer) {
  const size_t count = OnRead(buffer);
  return count == 0 && m_input->HasReadFailed() ? kReadFailed : count;
}

CBufferedEncodeFilter::CBufferedEncodeFilter(CStreamPtr target, IErrorContext* errorContext)
    : CEncodeFilter(nullptr, errorContext), m_output(MakeObject<CBufferedOutputStream>(std::move(target))) {}

}  // namespace ZEB
