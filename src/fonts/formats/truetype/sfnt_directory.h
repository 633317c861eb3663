// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "fonts/formats/truetype/table.h"
#include "streams/buffer_stream.h"

// Reads single parts of a font file from a stream that can seek and knows its length.
namespace TTF {

struct CTableRecord {
  TTag tag = 0;
  uint32_t checksum = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The offset table and the table records of one face.
struct CSfntDirectory {
  static constexpr uint32_t kHeaderLength = 12, kRecordLength = 16;

  // Gives the records that are there, however many the header promises.
  static CSfntDirectory Read(Stream& input, uint64_t offset);

  const CTableRecord* Find(TTag tag) const;
  // Reads and parses one table that is a member of `font`. False when the face lacks it or the file ends too early.
  bool LoadTable(Stream& input, TTag tag, CTable& table, CTTF& font) const;

  uint32_t version = 0;
  uint16_t numTables = 0;
  CSearchHints hints;
  std::vector<CTableRecord> records;
};

// Fewer bytes where the stream ends before.
std::vector<uint8_t> ReadBytesAt(Stream& input, uint64_t offset, uint64_t length);

// Bytes of a font file that live as long as `data`, which nobody changes. Where `lazy` is not null, it reads them
// from the file when they are first used, and `data` keeps it alive.
struct CSharedBytes {
  std::shared_ptr<const uint8_t> data;
  uint32_t length = 0;
  const ZEB::CLazyFileBytes* lazy = nullptr;
};
// The same, lent by a mapped file without a copy. Of a file on a disk, a large table (the outlines of a face, which
// may take most of a collection of many megabytes) is read as it is used.
CSharedBytes ShareBytesAt(Stream& input, uint64_t offset, uint32_t length);

// Where the faces of a collection begin; nothing for a file that is no collection.
std::optional<std::vector<uint32_t>> ReadFaceOffsets(Stream& input);

// Appends to the buffer of `copy` the font file that `input` holds from its position on, as far as its collection
// header, its directories and its tables reach and kKeptPastDeclaredSize beyond: a decoded stream may claim far more
// bytes than its data hold. Where the stream fails, what arrived before. Gives the length of all that the stream holds,
// of which the rest is read and dropped.
uint64_t ReadFontFile(Stream& input, ZEB::CBufferStream& copy);

}  // namespace TTF
