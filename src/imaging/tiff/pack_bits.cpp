// SPDX-License-Identifier: Apache-2.0
#include "imaging/tiff/pack_bits.h"

#include <algorithm>
#include <functional>

namespace TIFF {
namespace {

constexpr int kNoOperation = 128;
constexpr int kRepeatBase = 257;
constexpr size_t kMaxPacket = 128;
constexpr uint8_t kMissingByte = 0xFF;

}  // namespace

bool CPackBitsDecodeFilter::Reset() {
  m_remaining = 0;
  return CBufferedDecodeFilter::Reset();
}

void CPackBitsDecodeFilter::StartPacket() {
  const int header = m_input->GetChar();
  m_endOfData = header == ZEB::CBufferedInputStream::kEndOfData;
  m_repeated.reset();
  if (header < kNoOperation) {
    m_remaining = header + 1;
  } else if (header > kNoOperation) {
    m_remaining = kRepeatBase - header;
    m_repeated = static_cast<uint8_t>(m_input->GetChar());
  }
}

size_t CPackBitsDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  std::span<uint8_t> room = buffer;
  while (!room.empty() && !m_endOfData) {
    if (m_remaining == 0) StartPacket();
    const std::span<uint8_t> piece = room.first(std::min(m_remaining, room.size()));
    std::ranges::fill(piece.subspan(m_repeated ? 0 : m_input->ReadBlock(piece)), m_repeated.value_or(kMissingByte));
    m_remaining -= piece.size();
    room = room.subspan(piece.size());
  }
  return AdvancePosition(buffer.size() - room.size());
}

size_t CPackBitsEncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite() || m_rowSize == 0) return 0;
  size_t taken = 0;
  for (; data.size() - taken >= m_rowSize; taken += m_rowSize) {
    for (auto rest = data.subspan(taken, m_rowSize); !rest.empty();) rest = rest.subspan(WritePacket(rest));
  }
  return Consumed(taken);
}

size_t CPackBitsEncodeFilter::WritePacket(std::span<const uint8_t> bytes) {
  bytes = bytes.first(std::min(bytes.size(), kMaxPacket));
  if (const size_t literals = std::ranges::adjacent_find(bytes) - bytes.begin()) {
    m_output->PutChar(static_cast<uint8_t>(literals - 1));
    m_output->WriteAll(bytes.first(literals));
    return literals;
  }
  const size_t run = std::ranges::find_if(bytes, std::bind_front(std::not_equal_to(), bytes.front())) - bytes.begin();
  m_output->PutChar(static_cast<uint8_t>(kRepeatBase - run));
  m_output->PutChar(bytes.front());
  return run;
}

}  // namespace TIFF
