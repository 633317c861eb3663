// SPDX-License-Identifier: Apache-2.0
#include "streams/text_sample.h"

#include "base/trace.h"

namespace ZEB {

// Collects the first bytes of a stream and judges from the places of their zeros whether they are
// UTF-16. Extend takes a total size and keeps the bytes it has; RemoveZeros destroys what
// GuessUtf16Order counts, so it comes last.
void CTextSample::Extend(IByteStream& source, size_t size) {
  const size_t before = m_bytes.size();
  if (size <= before) return;
  m_bytes.resize(size);
  m_bytes.resize(before + source.ReadBlock(std::span(m_bytes).subspan(before)));
}

std::array<size_t, 4> CTextSample::CountZeros() const {
  std::array<size_t, 4> zeros{};
  for (size_t i = 0; i < m_bytes.size(); ++i) zeros[i % zeros.size()] += m_bytes[i] == 0;
  return zeros;
}

std::optional<TByteOrder> CTextSample::GuessUtf16Order() const {
  const std::array<size_t, 4> zeros = CountZeros();
  const size_t even = zeros[0] + zeros[2];
  const size_t odd = zeros[1] + zeros[3];
  // Of 16 bytes, fewer than 2 zeros on one side and more than 4 on the other decide. Below 8 bytes
  // this is 0 and nothing is guessed.
  const size_t few = m_bytes.size() / 8;
  const size_t many = m_bytes.size() / 4;
  if (even < few && odd > many) return TByteOrder::LittleEndian;
  if (odd < few && even > many) return TByteOrder::BigEndian;
  return std::nullopt;
}

void CTextSample::RemoveZeros(std::string_view traceComponent) {
  for (size_t count = std::erase(m_bytes, 0); count != 0; --count) {
    TraceDebug(traceComponent, "Text input contains null characters.");
  }
}

}  // namespace ZEB
