// SPDX-License-Identifier: Apache-2.0
#include "streams/filters/run_length.h"

#include <algorithm>
#include <utility>

namespace ZEB {
namespace {

// Turns length-prefixed runs into bytes and back. The decoder keeps the rest of a run between
// reads and asks StartRun for the next once nothing is left. The encoder holds bytes back until
// their kind changes or the longest run is reached, so the last run and the end mark wait for
// OnFinish.
constexpr int kEndMark = 128;
// A length byte above the end mark stands for this number less the byte.
constexpr int kRepeatBase = 257;
constexpr uint8_t kMissingByte = 0xFF;

}  // namespace

CRunLengthDecodeFilter::CRunLengthDecodeFilter(CStreamPtr source, IErrorContext* errorContext)
    : CBufferedDecodeFilter(std::move(source), errorContext) {}

bool CRunLengthDecodeFilter::SkipToEnd() {
  int lengthByte = kEndMark;
  while (!m_endOfData) {
    // Only a literal run still has bytes in the source; StartRun has already consumed the byte of
    // a repeated one.
    for (; m_isLiteral && m_remaining != 0; --m_remaining) m_input->GetChar();
    lengthByte = StartRun();
  }
  return lengthByte == kEndMark;
}

bool CRunLengthDecodeFilter::Reset() {
  m_remaining = 0;
  return CBufferedDecodeFilter::Reset();
}

size_t CRunLengthDecodeFilter::OnRead(std::span<uint8_t> buffer) {
  size_t count = 0;
  while (count < buffer.size() && !m_endOfData) {
    if (m_remaining == 0) StartRun();
    const std::span<uint8_t> run = buffer.subspan(count, std::min(m_remaining, buffer.size() - count));
    if (m_isLiteral) {
      std::ranges::fill(run.subspan(m_input->OnRead(run)), kMissingByte);
    } else {
      std::ranges::fill(run, m_repeated);
    }
    m_remaining -= run.size();
    count += run.size();
  }
  return AdvancePosition(count);
}

// Returns the length byte.
int CRunLengthDecodeFilter::StartRun() {
  const int lengthByte = m_input->GetChar();
  m_isLiteral = lengthByte < kEndMark;
  if (lengthByte == kEndMark || lengthByte == CBufferedInputStream::kEndOfData) {
    m_remaining = 0;
    m_endOfData = true;
  } else if (m_isLiteral) {
    m_remaining = static_cast<size_t>(lengthByte) + 1;
  } else {
    const int repeated = m_input->GetChar();
    m_repeated = repeated == CBufferedInputStream::kEndOfData ? kMissingByte : static_cast<uint8_t>(repeated);
    m_remaining = static_cast<size_t>(kRepeatBase - lengthByte);
  }
  return lengthByte;
}

CRunLengthEncodeFilter::CRunLengthEncodeFilter(CStreamPtr target) : CBufferedEncodeFilter(std::move(target)) {}

// OnFinish reads m_pending, so the last run must go out before this part of the object is gone.
CRunLengthEncodeFilter::~CRunLengthEncodeFilter() { Finish(); }

size_t CRunLengthEncodeFilter::Write(std::span<const uint8_t> data) {
  if (!CanWrite()) return 0;
  for (const uint8_t byte : data) Add(byte);
  return Consumed(data.size());
}

bool CRunLengthEncodeFilter::OnFinish() {
  if (m_pendingCount != 0) WriteRun(m_pendingCount);
  return m_output->PutChar(kEndMark);
}

// For a b b b c, the second b sends a out as a literal run and leaves b b pending; c then sends b
// three times and stays pending alone.
void CRunLengthEncodeFilter::Add(uint8_t byte) {
  const bool repeats = m_pendingCount != 0 && byte == m_pending[m_pendingCount - 1];
  m_pending[m_pendingCount++] = byte;
  if (m_pendingCount > 2 && m_isLiteral == repeats) {
    // The new byte starts a run of the other kind; a repeat takes its twin along.
    WriteRun(m_pendingCount - (repeats ? 2 : 1));
  } else if (m_pendingCount == kMaxRun) {
    WriteRun(kMaxRun);
  }
  // WriteRun needs the kind of the run before, so the new kind is set last, by the newest of at
  // most two pending bytes.
  if (m_pendingCount <= 2) m_isLiteral = !repeats;
}

void CRunLengthEncodeFilter::WriteRun(size_t length) {
  // Literal runs of 1 to 128 bytes give 0 to 127 and repeats of 2 to 128 give 255 to 129, so no
  // length byte equals the end mark.
  m_output->PutChar(static_cast<uint8_t>(m_isLiteral ? length - 1 : kRepeatBase - length));
  m_output->Write(std::span(m_pending).first(m_isLiteral ? length : 1));
  m_pendingCount -= length;
  std::copy_n(m_pending.begin() + length, m_pendingCount, m_pending.begin());
}

}  // namespace ZEB
