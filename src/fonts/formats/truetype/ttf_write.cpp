// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>

#include "base/byte_writer.h"
#include "base/trace.h"
#include "fonts/formats/truetype/sfnt_directory.h"
#include "fonts/formats/truetype/ttf.h"
#include "streams/stream.h"

namespace TTF {
namespace {

// What the words of a whole font file add up to.
constexpr uint32_t kFontChecksum = 0xB1B0AFBA;
constexpr uint32_t kTableAlignment = 4;

// The outer modulo turns a padding of 4 into 0 when the length is already aligned: a table of 10
// bytes gets 2, one of 12 bytes gets none.
uint32_t GetPadding(const CTable& table) {
  return (kTableAlignment - table.GetLength() % kTableAlignment) % kTableAlignment;
}

bool WritePadded(Stream& output, const CTable& table) {
  static constexpr std::array<uint8_t, kTableAlignment> kZeros{};
  return output.WriteAll(table.GetData()) && output.WriteAll(std::span(kZeros).first(GetPadding(table)));
}

}  // namespace

bool CTTF::Write(Stream& output) {
  if (!output.IsValid()) return false;
  // The adjustment has to count as zero while the checksums are taken, since its final value is
  // derived from them.
  head.checkSumAdjustment = 0;
  head.MarkForRewrite();
  RegenerateTables();
  // Readers may search the directory by tag, so the records go in ascending order. The offsets
  // below and the table data at the end follow this same order.
  std::ranges::sort(m_directory, {}, &CRecord::tag);

  ZEB::CByteWriter header;
  const CSearchHints hints = CSearchHints::For(m_directory.size(), CSfntDirectory::kRecordLength);
  header.WriteUInt32(versionToWrite);
  header.WriteUInt16(static_cast<uint16_t>(m_directory.size()));
  for (const uint16_t hint : {hints.searchRange, hints.entrySelector, hints.rangeShift}) header.WriteUInt16(hint);

  uint64_t offset = CSfntDirectory::kHeaderLength + m_directory.size() * CSfntDirectory::kRecordLength;
  uint32_t tableChecksums = 0;
  for (const auto& [tag, table, owned] : m_directory) {
    const uint32_t checksum = table->CalcChecksum();
    for (const uint32_t word : {tag, checksum, static_cast<uint32_t>(offset), table->GetLength()}) {
      header.WriteUInt32(word);
    }
    tableChecksums += checksum;
    offset += uint64_t{table->GetLength()} + GetPadding(*table);
  }
  // Offsets are stored in 32 bits. The check comes before any output, so a font too large leaves
  // the stream untouched.
  if (offset > UINT32_MAX) return false;
  // The checksums have read every table that is written. Zeros in place of what a cut file lost would pass for the
  // font's own outlines.
  if (HasLostBytesOfItsFile()) {
    ZEB::TraceError(kTraceComponent, "The font file was cut while it was read; the font is refused.");
    return false;
  }
  fileSize = offset;

  CTable directory;
  directory.SetData(header.TakeData());
  // Unsigned wraparound is intended: with this value in place, the words of the whole file add up
  // to kFontChecksum. The directory keeps the checksum that head had with a zero adjustment.
  head.checkSumAdjustment = kFontChecksum - directory.CalcChecksum() - tableChecksums;
  head.Write(*this);

  return WritePadded(output, directory) &&
         std::ranges::all_of(m_directory, [&](const CRecord& record) { return WritePadded(output, *record.table); }) &&
         !output.HasWriteFailed();
}

}  // namespace TTF
