// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/sfnt_directory.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/byte_reader.h"
#include "fonts/formats/truetype/ttf.h"
#include "streams/lazy_file_bytes.h"
#include "streams/mapped_file_stream.h"

namespace TTF {
namespace {

// Reads parts of a font file: the face list of a collection, the directory of a face, and single
// tables. LoadTable looks up a record, gets its bytes through ShareBytesAt and has the table parse
// them. ReadFontFile copies a font from a stream by turns of reading and measuring, because the
// directories that tell its size are themselves part of the data. Input that ends early gives
// shorter results, so callers compare lengths or counts where completeness matters.
constexpr size_t kCollectionHeaderLength = 12;
// Each face costs a look at its name table, which may be as large as the file.
constexpr uint32_t kMaxFaceCount = 1024;
// Tables from this length on are read from a file as they are used.
constexpr uint32_t kLazyTableLength = 64 << 10;

}  // namespace

// An unknown, negative length counts as an empty stream. The claimed length is cut to what the
// stream has before memory is allocated: 100 bytes asked at offset 950 of 1000 give 50.
std::vector<uint8_t> ReadBytesAt(Stream& input, uint64_t offset, uint64_t length) {
  const auto size = static_cast<uint64_t>(std::max<int64_t>(input.GetLength(), 0));
  if (offset >= size || !input.Seek(static_cast<int64_t>(offset))) return {};
  std::vector<uint8_t> bytes(std::min(length, size - offset));
  bytes.resize(input.ReadBlock(bytes));
  return bytes;
}

// Tries the cheapest source first: a loan from a mapped file, then lazy reading for a large table
// of a seekable file, then a copy in memory.
CSharedBytes ShareBytesAt(Stream& input, uint64_t offset, uint32_t length) {
  if (const auto* mapped = dynamic_cast<const ZEB::CMappedFileStream*>(&input)) {
    const uint64_t size = static_cast<uint64_t>(mapped->GetLength());
    if (offset >= size) return {};
    return {mapped->Lend(offset), static_cast<uint32_t>(std::min<uint64_t>(length, size - offset))};
  }
  if (length >= kLazyTableLength && input.IsFile() && input.IsSeekable()) {
    const auto size = static_cast<uint64_t>(std::max<int64_t>(input.GetLength(), 0));
    if (offset >= size) return {};
    const auto clamped = static_cast<uint32_t>(std::min<uint64_t>(length, size - offset));
    // Where lazy reading cannot be set up, control falls through to the plain copy below.
    if (const auto lazy = ZEB::CLazyFileBytes::Open(input, offset, clamped)) {
      return {ZEB::ShareBytes(lazy), clamped, lazy.get()};
    }
  }
  const auto bytes = std::make_shared<const std::vector<uint8_t>>(ReadBytesAt(input, offset, length));
  if (bytes->empty()) return {};
  // The pointer shares ownership of the vector but points at its first byte, so the bytes live as
  // long as any holder.
  return {{bytes, bytes->data()}, static_cast<uint32_t>(bytes->size())};
}

std::optional<std::vector<uint32_t>> ReadFaceOffsets(Stream& input) {
  const std::vector<uint8_t> headerBytes = ReadBytesAt(input, 0, kCollectionHeaderLength);
  ZEB::CByteReader header(headerBytes);
  if (header.ReadUInt32() != kSfntCollection) return std::nullopt;
  header.ReadUInt32();  // version
  const uint32_t count = std::min(header.ReadUInt32(), kMaxFaceCount);

  const std::vector<uint8_t> listBytes = ReadBytesAt(input, kCollectionHeaderLength, count * sizeof(uint32_t));
  ZEB::CByteReader list(listBytes);
  // Only whole offsets count: a list cut off after 10 bytes gives two faces. A collection without
  // any gives an empty list, which differs from nullopt.
  std::vector<uint32_t> offsets(listBytes.size() / sizeof(uint32_t));
  for (uint32_t& offset : offsets) offset = list.ReadUInt32();
  return offsets;
}

namespace {

// How far the bytes of `file` say that the font file goes: past the list of faces of a collection, and past every
// directory and table of its faces.
uint64_t MeasureFontFile(Stream& file) {
  const std::vector<uint8_t> headerBytes = ReadBytesAt(file, 0, kCollectionHeaderLength);
  ZEB::CByteReader header(headerBytes);
  const bool isCollection = header.ReadUInt32() == kSfntCollection;
  header.ReadUInt32();  // version
  const uint32_t count = isCollection ? std::min(header.ReadUInt32(), kMaxFaceCount) : 0;
  uint64_t extent = kCollectionHeaderLength + uint64_t{count} * sizeof(uint32_t);
  // A file that is no collection is measured as a single face at offset 0.
  for (const uint32_t face : ReadFaceOffsets(file).value_or(std::vector<uint32_t>{0})) {
    const CSfntDirectory directory = CSfntDirectory::Read(file, face);
    // Uses the promised table count, not the records found, so that the next pass fetches the rest
    // of a directory that is only partly copied.
    extent = std::max(
        extent, face + CSfntDirectory::kHeaderLength + uint64_t{directory.numTables} * CSfntDirectory::kRecordLength);
    for (const CTableRecord& record : directory.records) {
      // Both numbers have 32 bits, so the sum is taken in 64 to keep it from wrapping.
      extent = std::max(extent, uint64_t{record.offset} + record.length);
    }
  }
  return extent;
}

}  // namespace

// Measuring starts at byte 0 of `copy`, so the font has to begin there. With three tables, the
// first pass reads 12 bytes, the second 12 + 3 * 16 = 60, and the third as far as the furthest
// table end.
uint64_t ReadFontFile(Stream& input, ZEB::CBufferStream& copy) {
  std::vector<uint8_t>& bytes = copy.GetBuffer();
  // Each pass reads what the last one found, which may point further: a collection's faces, their tables.
  uint64_t extent = kCollectionHeaderLength;
  for (;;) {
    if (!input.ReadOn(bytes, extent) || bytes.size() < extent) return bytes.size();
    const uint64_t next = MeasureFontFile(copy);
    // The extent grows with each further pass; once the measure finds nothing beyond it, the copy
    // covers all that was declared.
    if (next <= extent) break;
    extent = next;
  }
  const size_t kept = extent + ZEB::kKeptPastDeclaredSize;
  if (!input.ReadOn(bytes, kept) || bytes.size() < kept) return bytes.size();
  bool failed = false;
  return bytes.size() + ZEB::PassOver(input, std::numeric_limits<uint64_t>::max(), failed);
}

CSfntDirectory CSfntDirectory::Read(Stream& input, uint64_t offset) {
  const std::vector<uint8_t> headerBytes = ReadBytesAt(input, offset, kHeaderLength);
  ZEB::CByteReader header(headerBytes);
  CSfntDirectory directory;
  directory.version = header.ReadUInt32();
  directory.numTables = header.ReadUInt16();
  // Braces evaluate from left to right, which keeps the three reads in file order; the records
  // below rely on this too.
  directory.hints = {header.ReadUInt16(), header.ReadUInt16(), header.ReadUInt16()};

  const std::vector<uint8_t> listBytes =
      ReadBytesAt(input, offset + kHeaderLength, directory.numTables * kRecordLength);
  ZEB::CByteReader list(listBytes);
  directory.records.resize(listBytes.size() / kRecordLength);
  for (CTableRecord& record : directory.records) {
    record = {list.ReadUInt32(), list.ReadUInt32(), list.ReadUInt32(), list.ReadUInt32()};
  }
  return directory;
}

const CTableRecord* CSfntDirectory::Find(TTag tag) const {
  // The search is linear, so records need not be sorted, and the first of several with the same
  // tag wins. The pointer is valid while `records` stays unchanged.
  const auto record = std::ranges::find(records, tag, &CTableRecord::tag);
  return record == records.end() ? nullptr : &*record;
}

bool CSfntDirectory::LoadTable(Stream& input, TTag tag, CTable& table, CTTF& font) const {
  const CTableRecord* record = Find(tag);
  if (!record) return false;
  const CSharedBytes bytes = ShareBytesAt(input, record->offset, record->length);
  table.SetSharedData(bytes.data, bytes.length, bytes.lazy);
  table.Read(font);
  // A cut-off table is still loaded and parsed, but reported as false. The result of Read is not
  // used, since tables without fields return false there. When the record is missing, `table`
  // keeps its old content.
  return table.GetLength() == record->length;
}

}  // namespace TTF
