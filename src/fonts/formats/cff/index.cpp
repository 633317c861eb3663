// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/cff/index.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "base/byte_writer.h"
#include "base/trace.h"
#include "streams/lazy_file_bytes.h"

namespace CFF {
namespace {

// Holds byte strings that share storage, and reads and writes lists of them as INDEX structures.
// Reading an INDEX makes each entry a slice of the file's buffer and copies nothing; where the
// bytes are loaded lazily, they are filled in when GetBytes asks for them. Writing first loads the
// bytes of all entries together, then writes count, offsets and data. An entry keeps the whole
// buffer that it points into alive.
constexpr size_t kCountSize = 2;
constexpr size_t kMaxOffsetSize = 4;
// Offsets count from the byte before the data.
constexpr size_t kFirstOffset = 1;

// The width must hold the last offset, which is one more than the data size: 254 bytes of data end
// at offset 255 and need one byte, 255 bytes end at 256 and need two.
size_t GetOffsetSize(size_t dataSize) { return (std::bit_width(dataSize + kFirstOffset) + 7) / 8; }

// Offsets of a CFF have four bytes at most, so nothing beyond them is ever read.
uint32_t ClampSize(size_t size) { return static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)); }

}  // namespace

CData::CData(std::vector<uint8_t> bytes) : m_size(ClampSize(bytes.size())) {
  const auto storage = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  // Points at the bytes but shares ownership of the vector that holds them.
  m_bytes = {storage, storage->data()};
}

// The initializers test the member m_bytes, which is declared first and so is set first; the
// parameter has been moved from by then. Without bytes, size and lazy number are both 0.
CData::CData(std::shared_ptr<const uint8_t> bytes, size_t size, const ZEB::CLazyFileBytes* lazy)
    : m_bytes(std::move(bytes)), m_size(m_bytes ? ClampSize(size) : 0), m_lazyId(m_bytes && lazy ? lazy->GetId() : 0) {}

std::span<const uint8_t> CData::GetBytes(size_t offset, size_t size) const {
  if (offset >= m_size) return {};
  // Cannot wrap, as the offset lies below m_size here. Of 10 bytes, a request for 5 from offset 8
  // gets 2.
  size = std::min<size_t>(size, m_size - offset);
  if (m_lazyId != 0) Fill(offset, size);
  return {m_bytes.get() + offset, size};
}

std::shared_ptr<const ZEB::CLazyFileBytes> CData::ShareLazyBytes() const {
  const ZEB::CLazyFileBytes* lazy = ZEB::CLazyFileBytes::Find(m_lazyId);
  // Shares the ownership of m_bytes, which keeps the reader alive, while pointing at the reader.
  return lazy ? std::shared_ptr<const ZEB::CLazyFileBytes>(m_bytes, lazy) : nullptr;
}

const ZEB::CLazyFileBytes* CData::FindLazyBytes(size_t& offset) const {
  const ZEB::CLazyFileBytes* lazy = ZEB::CLazyFileBytes::Find(m_lazyId);
  if (lazy) offset = static_cast<size_t>(m_bytes.get() - lazy->GetData());
  return lazy;
}

// The bytes keep what reads them alive, so it is found.
void CData::Fill(size_t offset, size_t size) const {
  ZEB::CLazyFileBytes::Find(m_lazyId)->FillFrom(m_bytes.get() + offset, size);
}

std::string_view CData::GetText() const {
  const std::string_view text = ZEB::AsText(GetBytes());
  return text.substr(0, text.find('\0'));
}

void CData::SetSize(size_t size) {
  // Works on a copy, since other entries may share the old bytes. The result is held in memory in
  // full.
  std::vector bytes(GetBytes().begin(), GetBytes().end());
  bytes.resize(size);
  *this = CData(std::move(bytes));
}

bool CData::Read(const CData& file, int64_t offset, int64_t size) {
  // The cast turns a negative size into a huge one, so this test rejects it too. A failure leaves
  // the entry as it was.
  if (static_cast<uint64_t>(size) > kMaxEntrySize) {
    ZEB::TraceError(kTraceComponent, "Invalid DICT size %8d", size);
    return false;
  }
  if (!ZEB::IsRangeWithin(offset, size, file.m_size)) return false;
  m_bytes = {file.m_bytes, file.m_bytes.get() + offset};
  m_size = static_cast<uint32_t>(size);
  m_lazyId = file.m_lazyId;
  return true;
}

void CData::Write(ZEB::CByteWriter& output) const { output.WriteBytes(GetBytes()); }

size_t CIndex::GetDataSize() const {
  size_t size = 0;
  for (const CData& entry : m_entries) size += entry.GetSize();
  return size;
}

size_t CIndex::GetSize() const {
  if (IsEmpty()) return kCountSize;
  const size_t dataSize = GetDataSize();
  // Count, offset size, one offset more than there are entries, then the data. Entries of 3 and 5
  // bytes take 2 + 1 + 3 + 8 = 14.
  return kCountSize + 1 + (GetCount() + 1) * GetOffsetSize(dataSize) + dataSize;
}

// On failure the position may have moved and the entries may be only partly read, so neither is of
// use to the caller.
bool CIndex::Read(const CData& file, int64_t& position) {
  m_entries.clear();
  // Only the count and the offsets are read here: the entries are slices, read when they are used.
  const size_t start = position < 0 ? file.GetSize() : static_cast<size_t>(position);
  ZEB::CByteReader header(file.GetBytes(start, kCountSize + 1));
  const size_t count = header.ReadUInt16();
  if (header.HasFailed()) {
    ZEB::TraceError(kTraceComponent, "Invalid INDEX count %8d.", -1);
    return false;
  }
  position += kCountSize;
  // An empty INDEX is its count alone. It may end the file, so a missing third byte counts as an
  // error only after this.
  if (count == 0) return true;

  const size_t offsetSize = header.ReadUInt8();
  if (header.HasFailed() || offsetSize < 1 || offsetSize > kMaxOffsetSize) {
    ZEB::TraceError(kTraceComponent, "Invalid offset size %8d.", offsetSize);
    return false;
  }
  const size_t offsetsLength = (count + 1) * offsetSize;
  const size_t offsetsStart = start + kCountSize + 1;
  ZEB::CByteReader offsets(file.GetBytes(offsetsStart, offsetsLength));
  if (offsets.GetSize() != offsetsLength) return false;

  // With two entries at position 0 and offsets of one byte, the offsets take up bytes 3 to 5 and
  // the base is 5. Offsets 1, 4 and 9 then give the entries 6 to 8 and 9 to 13, and the position
  // ends at 14.
  const auto base = static_cast<int64_t>(offsetsStart + offsetsLength - kFirstOffset);
  position = base + static_cast<int64_t>(offsets.ReadUInt(offsetSize));
  m_entries.resize(count);
  for (size_t index = 0; index < count; ++index) {
    const int64_t end = base + static_cast<int64_t>(offsets.ReadUInt(offsetSize));
    // Offsets may repeat, which makes an empty entry, but not fall.
    if (end < position) {
      ZEB::TraceError(kTraceComponent, "Invalid offset at index %d.", index + 1);
      return false;
    }
    if (!m_entries[index].Read(file, position, end - position)) return false;
    position = end;
  }
  return true;
}

void CIndex::FillEntries() const {
  struct CFileParts {
    const ZEB::CLazyFileBytes* lazy;
    std::vector<ZEB::CLazyFileBytes::CPart> entries;
  };
  // The entries of a font rebuilt from others need not lie in one file, nor in the order of their file.
  std::vector<CFileParts> files;
  for (const CData& entry : m_entries) {
    size_t offset = 0;
    const ZEB::CLazyFileBytes* lazy = entry.IsEmpty() ? nullptr : entry.FindLazyBytes(offset);
    if (!lazy) continue;
    auto file = std::ranges::find(files, lazy, &CFileParts::lazy);
    // Takes the iterator that insert returns, as the vector may have moved its elements.
    if (file == files.end()) file = files.insert(file, {lazy, {}});
    file->entries.push_back({offset, entry.GetSize()});
  }
  for (const CFileParts& file : files) file.lazy->FillEach(file.entries);
}

void CIndex::Write(ZEB::CByteWriter& output) const {
  // Without this, each entry would load its own bytes when it is written.
  FillEntries();
  WriteHeader(output);
  for (const CData& entry : m_entries) entry.Write(output);
}

void CIndex::WriteHeader(ZEB::CByteWriter& output) const {
  output.WriteUInt(GetCount(), kCountSize);
  if (IsEmpty()) return;

  const size_t offsetSize = GetOffsetSize(GetDataSize());
  output.WriteUInt(offsetSize, 1);
  size_t offset = kFirstOffset;
  output.WriteUInt(offset, offsetSize);
  // Each offset is the end of its entry and the start of the next: sizes 3 and 5 give 1, 4 and 9.
  for (const CData& entry : m_entries) output.WriteUInt(offset += entry.GetSize(), offsetSize);
}

}  // namespace CFF
