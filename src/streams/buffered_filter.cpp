// SPDX-License-Identifier: Apache-2.0
#include "streams/buffered_filter.h"

#include <utility>
#include <vector>

namespace ZEB {
namespace {

// The parts of a page's content are all opened at once: the encoded bytes of a small one take no more room than they
// need, and are read in one piece all the same.
size_t GetInputBufferSize(const CStreamPtr& source) {
  const int64_t length = source ? source->GetLength() : kUnknownLength;
  return length > 0 && std::cmp_less(length, kDefaultBlockSize) ? static_cast<size_t>(length) : kDefaultBlockSize;
}

}  // namespace

CBufferedDecodeFilter::CBufferedDecodeFilter(CStreamPtr source, IErrorContext* errorContext)
    : CDecodeFilter(IsUsable(source) ? std::move(source) : nullptr, errorContext),
      m_input(MakeObject<CBufferedInputStream>(m_stream, TByteOrder::LittleEndian, GetInputBufferSize(m_stream))) {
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
