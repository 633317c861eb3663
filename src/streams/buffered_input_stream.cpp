// SPDX-License-Identifier: Apache-2.0
#include "streams/buffered_input_stream.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "base/checked_size.h"
#include "base/error.h"
#include "streams/memory_stream.h"

namespace ZEB {
namespace {

template <size_t kSize>
std::optional<uint32_t> ReadInteger(CBufferedInputStream& stream) {
  std::array<uint8_t, kSize> bytes;
  for (uint8_t& byte : bytes) {
    const int c = stream.GetChar();
    if (c == CBufferedInputStream::kEndOfData) return std::nullopt;
    byte = static_cast<uint8_t>(c);
  }
  return static_cast<uint32_t>(CByteReader(bytes, stream.GetByteOrder()).ReadUInt(kSize));
}

}  // namespace

CBufferedInputStream::CBufferedInputStream(CStreamPtr source, TByteOrder byteOrder, size_t bufferSize)
    : CFilter(std::move(source)), m_byteOrder(byteOrder) {
  if (!IsUsable(m_stream)) return;
  const size_t blockSize = m_stream->GetBlockSize();
  const size_t capacity = blockSize == kDefaultBlockSize ? bufferSize : blockSize;
  // A buffer beyond the allocation cap, as a file may ask for, is not asked of the system; one that the cap admits and
  // the system refuses is no fault of the data.
  if (capacity > kMaxAllocation) return;
  try {
    m_buffer = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  } catch (const std::bad_alloc&) {
    GetOutOfMemoryError().Throw();
  }
  m_capacity = capacity;
  DiscardBuffer(0);
}

int CBufferedInputStream::ReadUInt16() { return static_cast<int>(ReadInteger<2>(*this).value_or(kEndOfData)); }

uint32_t CBufferedInputStream::ReadUInt32() { return ReadInteger<4>(*this).value_or(kEndOfData); }

size_t CBufferedInputStream::ReadLine(std::span<char> line) {
  size_t length = 0;
  int c = GetChar();
  for (; c != kEndOfData && c != '\n' && c != '\r'; c = GetChar()) {
    if (length + 1 < line.size()) line[length++] = static_cast<char>(c);
  }
  if (c == '\r' && PeekChar() == '\n') Advance(1);
  if (!line.empty()) line[length] = '\0';
  return length;
}

bool CBufferedInputStream::FillBuffer() {
  if (m_capacity == 0) return StopAtEnd(false);
  const int64_t next = GetBufferEnd();
  if (m_stream->IsSeekable() && !m_stream->Seek(next)) return StopAtEnd(next < m_stream->GetLength());

  // What the buffer holds stays there when nothing more comes, so that a seek back into it reads nothing again; a read
  // that failed may have written part of its bytes over it, so then it is given up.
  const size_t count = m_stream->ReadSome({m_buffer.get(), m_capacity});
  if (count == kReadFailed) {
    DiscardBuffer(next);
    return StopAtEnd(true);
  }
  if (count == 0) return StopAtEnd(false);
  DiscardBuffer(next);
  m_end = m_begin + count;
  return true;
}

bool CBufferedInputStream::Reset() {
  if (m_position == 0) {
    m_cursor = m_begin;
    m_atEnd = false;
    return true;
  }
  // A source that can neither seek nor start over leaves the stream where it is, rather than have its next bytes
  // taken for the first ones.
  if (!m_stream->IsSeekable() && !m_stream->Reset()) return false;
  DiscardBuffer(0);
  return true;
}

bool CBufferedInputStream::Skip(int64_t count) {
  if (count == kToEnd) return true;
  const std::optional<int64_t> target = OffsetPosition(Tell(), count);
  return target && Seek(*target);
}

bool CBufferedInputStream::Seek(int64_t position) {
  if (position == Tell()) return true;
  if (m_capacity == 0) return false;
  if (position == kToEnd) return SeekToEnd();
  if (position < 0) return false;
  if (position == 0) return Reset();
  if (position >= m_position && position <= GetBufferEnd()) {
    m_cursor = m_begin + (position - m_position);
    m_atEnd = false;
    return true;
  }
  if (m_stream->IsSeekable()) return SeekInSource(position);
  // A source that cannot seek is read through up to the position, from its start when that lies behind: its next
  // bytes are not those of the position.
  return (position >= m_position || Reset()) && FillUpTo(position);
}

size_t CBufferedInputStream::OnRead(std::span<uint8_t> buffer) {
  size_t total = 0;
  while (total < buffer.size() && (m_cursor != m_end || FillBuffer())) {
    const size_t count = std::min(buffer.size() - total, GetAvailable().size());
    std::copy_n(m_cursor, count, buffer.data() + total);
    Advance(count);
    total += count;
  }
  return total;
}

size_t CBufferedInputStream::ReadSome(std::span<uint8_t> buffer) {
  const size_t count = OnRead(buffer);
  return count == 0 && HasReadFailed() ? kReadFailed : count;
}

std::u16string_view CBufferedInputStream::GetFileName() const {
  return m_stream ? m_stream->GetFileName() : std::u16string_view();
}

void CBufferedInputStream::DiscardBuffer(int64_t position) {
  m_position = position;
  m_begin = m_cursor = m_end = m_buffer.get();
  m_atEnd = false;
}

bool CBufferedInputStream::StopAtEnd(bool failed) {
  m_cursor = m_end;
  m_atEnd = true;
  m_readFailed = failed;
  return false;
}

bool CBufferedInputStream::SeekToEnd() {
  m_length = m_stream->GetLength();
  if (m_length != kUnknownLength && !Seek(m_length)) return false;
  while (FillBuffer()) {
  }
  // Where the source failed, the end of the data was not reached.
  return !HasReadFailed();
}

// Near the end of the source the buffer takes in its whole last block, since parsers search backwards from there.
bool CBufferedInputStream::SeekInSource(int64_t position) {
  const auto capacity = static_cast<int64_t>(m_capacity);
  if (m_length != kUnknownLength && position > m_length - capacity) m_length = m_stream->GetLength();
  if (m_length == kUnknownLength) {
    DiscardBuffer(position);
    return FillBuffer();
  }
  DiscardBuffer(std::min(position, std::max<int64_t>(m_length - capacity, 0)));
  // A source may give less than a buffer at a time; reading goes on up to the position.
  if (!FillBuffer() || !FillUpTo(std::min(position, m_length))) return false;
  if (position > m_length) StopAtEnd(false);
  return true;
}

bool CBufferedInputStream::FillUpTo(int64_t position) {
  while (GetBufferEnd() < position) {
    if (!FillBuffer()) return false;
  }
  m_cursor = m_begin + (position - m_position);
  return true;
}

CMemoryInputStream::CMemoryInputStream(const CObjectPtr<CMemoryStream>& source, TByteOrder byteOrder)
    : CBufferedInputStream(nullptr, byteOrder), m_source(source.Get()) {
  m_stream = source;
  if (m_source) Map(0);
}

bool CMemoryInputStream::FillBuffer() {
  if (m_source) Map(m_end - m_begin);
  m_atEnd = m_cursor == m_end;
  return !m_atEnd;
}

bool CMemoryInputStream::Reset() {
  if (m_source) Map(0);
  m_atEnd = false;
  return true;
}

// Only the end of the data itself is reached by Seek(kToEnd): a seek to a position there finds no byte and fails.
bool CMemoryInputStream::Seek(int64_t position) {
  if (position == Tell()) return true;
  if (!m_source || position < kToEnd) return false;
  const int64_t length = m_source->GetLength();
  m_atEnd = position == kToEnd || position >= length;
  Map(m_atEnd ? length : position);
  return position == kToEnd || position < length;
}

void CMemoryInputStream::Map(int64_t position) {
  m_mapped = m_source->m_content->bytes;
  m_begin = m_mapped.get();
  m_cursor = m_begin + position;
  m_end = m_begin + m_source->GetLength();
}

}  // namespace ZEB
