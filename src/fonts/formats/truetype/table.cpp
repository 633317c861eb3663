// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/table.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/trace.h"
#include "streams/lazy_file_bytes.h"

namespace TTF {

// Keeps the bytes of a table either in its own vector or in a shared block, and moves one
// big-endian cursor over them. Readers of lazy shared bytes have them filled first, here all at
// once. Changes in place go through OwnData, which turns a shared block into a private copy.
// Subclasses call BeginRead before parsing and BeginWrite, with the final length, before putting
// fields; Regenerate decides whether writing is needed.
std::span<const uint8_t> CTable::GetData() const {
  if (!m_shared) return m_data;
  if (m_lazy) m_lazy->FillAll();
  return {m_shared.get(), m_sharedLength};
}

std::span<const uint8_t> CTable::GetData(size_t offset, size_t size) const {
  const size_t length = GetLength();
  if (offset >= length) return {};
  // The offset is below the length here, so the difference cannot wrap: 10 bytes asked at offset 8
  // of 12 give 4.
  size = std::min(size, length - offset);
  if (!m_shared) return std::span(m_data).subspan(offset, size);
  if (m_lazy) m_lazy->Fill(offset, size);
  return {m_shared.get() + offset, size};
}

void CTable::FillAt(size_t offset, size_t size) const { m_lazy->Fill(offset, size); }

void CTable::FillEach(std::span<const size_t> offsets, size_t width) const {
  if (m_lazy) m_lazy->FillEach(offsets, width);
}

void CTable::FillAhead(size_t size) const {
  if (m_lazy && m_position < GetLength()) m_lazy->Fill(m_position, std::min<size_t>(size, GetLength() - m_position));
}

void CTable::SetLength(uint32_t length) {
  std::vector<uint8_t>& data = OwnData();
  data.resize(length);
  if (length == 0) data.shrink_to_fit();
}

// Clears the mark and rewinds as well, so marking a table before replacing its bytes has no
// effect.
void CTable::SetData(std::vector<uint8_t> data) {
  m_shared.reset();
  m_sharedLength = 0;
  m_lazy = nullptr;
  m_data = std::move(data);
  m_position = 0;
  m_marked = false;
}

void CTable::SetSharedData(std::shared_ptr<const uint8_t> bytes, uint32_t length, const ZEB::CLazyFileBytes* lazy) {
  // Drops the old bytes first; null or zero-length input thus leaves the table empty.
  SetData({});
  if (length == 0 || !bytes) return;
  m_shared = std::move(bytes);
  m_sharedLength = length;
  m_lazy = lazy;
}

std::shared_ptr<const uint8_t> CTable::ShareData() {
  if (!m_shared && !m_data.empty()) {
    // The vector moves into shared storage without copying its bytes, and the table reads from
    // there too. A later change copies them in OwnData, so holders keep what they were given.
    const auto storage = std::make_shared<const std::vector<uint8_t>>(std::move(m_data));
    m_data.clear();
    m_shared = {storage, storage->data()};
    m_sharedLength = static_cast<uint32_t>(storage->size());
  }
  return m_shared;
}

void CTable::FreeData() { SetData({}); }

void CTable::Regenerate(CTTF& font) {
  if (m_marked || GetLength() == 0) Write(font);
  // Needed even after Write, because a table without fields keeps its bytes and never reaches
  // SetData.
  m_marked = false;
}

// The result has `count` values in any case; those past the end are 0.
std::vector<uint16_t> CTable::GetUShorts(size_t count) {
  std::vector<uint16_t> values(count);
  for (uint16_t& value : values) value = GetUShort();
  return values;
}

std::span<const uint8_t> CTable::GetBytes(size_t count) {
  const size_t available = std::min<size_t>(count, GetRemaining());
  const auto bytes = available == 0 ? std::span<const uint8_t>() : GetData(m_position, available);
  m_position += static_cast<uint32_t>(available);
  // A short read moves the cursor to kBeyondEnd, so later reads give 0 instead of leftover bytes.
  if (available < count) ReadBeyondEnd();
  return bytes;
}

void CTable::PutByte(uint8_t value) {
  if (m_position < GetLength()) {
    OwnData()[m_position++] = value;
  } else {
    ZEB::TraceError(kTraceComponent, "PutByte() beyond table length");
  }
}

void CTable::PutUShort(uint16_t value) { PutFields(value); }

void CTable::PutULong(uint32_t value) { PutFields(value); }

void CTable::PutUShorts(std::span<const uint16_t> values) {
  for (const uint16_t value : values) PutUShort(value);
}

void CTable::PutBytes(std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) PutByte(byte);
}

uint32_t CTable::CalcChecksum() const {
  uint32_t sum = 0;
  const std::span<const uint8_t> bytes = GetData();
  // Bytes form big-endian words, the last one as if padded with zeros: 01 02 03 04 05 sums to
  // 0x01020304 + 0x05000000 = 0x06020304. Overflow wraps modulo 2^32.
  for (size_t i = 0; i < bytes.size(); ++i) sum += uint32_t{bytes[i]} << 8 * (3 - i % 4);
  return sum;
}

bool CTable::BeginRead() {
  m_position = 0;
  return GetLength() != 0;
}

void CTable::BeginWrite(size_t length) { SetData(std::vector<uint8_t>(length)); }

std::vector<uint8_t>& CTable::OwnData() {
  if (m_shared) {
    // Fills lazy bytes before the copy; the block may be released only afterwards, since the span
    // points into it.
    const std::span<const uint8_t> shared = GetData();
    m_data.assign(shared.begin(), shared.end());
    m_shared.reset();
    m_sharedLength = 0;
    m_lazy = nullptr;
  }
  return m_data;
}

uint8_t CTable::ReadBeyondEnd() {
  // Moving to kBeyondEnd makes a run of such reads log one error only.
  if (m_position != kBeyondEnd) ZEB::TraceError(kTraceComponent, "GetByte() beyond table length");
  m_position = kBeyondEnd;
  return 0;
}

uint64_t CTable::GetInteger(size_t size) {
  uint64_t value = 0;
  while (size-- > 0) value = value << 8 | GetByte();
  return value;
}

// Highest byte first: 0x1234 in two bytes puts 0x12, then 0x34. Bytes above `size` are dropped, so
// sign-extended negative values come out right.
void CTable::PutInteger(uint64_t value, size_t size) {
  while (size-- > 0) PutByte(static_cast<uint8_t>(value >> 8 * size));
}

CSearchHints CSearchHints::For(size_t count, size_t itemSize) {
  if (count == 0) return {};
  // Ten items of 16 bytes give the power 8, hence searchRange 128, entrySelector 3 and rangeShift
  // 2 * 16 = 32.
  const size_t power = std::bit_floor(count);
  return {static_cast<uint16_t>(power * itemSize), static_cast<uint16_t>(std::countr_zero(power)),
          static_cast<uint16_t>((count - power) * itemSize)};
}

}  // namespace TTF
