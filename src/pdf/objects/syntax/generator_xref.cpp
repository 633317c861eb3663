// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <vector>

#include "base/byte_writer.h"
#include "pdf/objects/file.h"
#include "pdf/objects/file/xref_table.h"
#include "pdf/objects/syntax/generator.h"
#include "streams/filter.h"

namespace PDF {
namespace {

using Kind = CXRefEntry::Kind;

// Stands in the second field of object 0 alone, the head of the free list; other free rows carry
// 0. It just fits the two bytes that WriteXRefStream gives that field at least.
constexpr uint32_t kHeadGeneration = 65535;

// What `first` holds depends on `kind`: the next free number for a free row, the number of the
// object stream for a compressed one, otherwise the object's position.
struct Row {
  int number;
  Kind kind;
  int64_t first;
  uint32_t second;
};

// An object that was never written is free.
bool IsFree(const CXRefEntry& entry) { return entry.kind == Kind::Free || entry.first < 0; }

// The entries that a section lists, with the free ones linked into a list.
std::vector<Row> CollectRows(const CXRefTable& table, int64_t updateStart) {
  std::vector<Row> rows;
  // Counting down lets each free row name the next higher free number, and the last one name 0.
  // With 2 and 4 free, row 4 holds 0, row 2 holds 4 and the head holds 2.
  int nextFree = 0;
  for (int number = table.GetSize() - 1; number > 0; --number) {
    const CXRefEntry& entry = table.FindEntry(number);
    // A compressed object lies where its object stream does; one whose stream was never written is free.
    const int64_t position = entry.kind == Kind::Compressed ? table.FindEntry(entry.first).first : entry.first;
    if (IsFree(entry) || position < 0) {
      rows.push_back({number, Kind::Free, std::exchange(nextFree, number), 0});
      continue;
    }
    if (position >= updateStart) rows.push_back({number, entry.kind, entry.first, entry.second});
  }
  // An update without free objects needs no head. The rows are in descending order up to here, and
  // ForEachSubsection finds runs only in ascending ones.
  if (updateStart == 0 || nextFree != 0) rows.push_back({0, Kind::Free, nextFree, kHeadGeneration});
  std::ranges::reverse(rows);
  return rows;
}

// Calls `action` with each run of consecutive rows, as far as `belongTogether` allows.
template <class Predicate, class Action>
void ForEachSubsection(std::span<const Row> rows, Predicate belongTogether, Action action) {
  while (!rows.empty()) {
    size_t count = 1;
    while (count < rows.size() && rows[count].number == rows[count - 1].number + 1 &&
           belongTogether(rows[count - 1], rows[count])) {
      ++count;
    }
    action(rows.first(count));
    rows = rows.subspan(count);
  }
}

// Bytes for a field: 65535 takes 2, 65536 takes 3, and whatever exceeds 4 bytes takes 8.
size_t FieldWidth(uint64_t maxValue) {
  for (size_t width = 2; width <= 4; ++width) {
    if (maxValue >> (8 * width) == 0) return width;
  }
  return 8;
}

}  // namespace

void CGenerator::WriteTrailer(const CObjectPtr& trailer, int64_t xrefPosition) {
  if (trailer) {
    WriteText("trailer\n");
    WriteDictionary(trailer);
    WriteNewline();
  }
  if (xrefPosition != 0) WriteFormat("startxref\n%s\n", IntegerToText(xrefPosition));
  WriteText("%%EOF\n");
}

int64_t CGenerator::PrepareXRef(CXRefTable& table, int64_t updateStart) {
  // The size is read anew on each turn, so that objects added to the table during a flush are
  // visited too.
  for (int number = 1; number < table.GetSize(); ++number) {
    const CXRefEntry& entry = table.FindEntry(number);
    const CObjectPtr object = entry.proxy;
    if (entry.kind == Kind::Free || !object.IsDirty()) continue;
    // A new file leaves out what nobody has flushed, but not the changes to an object that it already contains.
    if (!IsFree(entry) || (updateStart != 0 && entry.proxy->IsLoaded())) object.Flush();
  }
  return GetEndPosition();
}

void CGenerator::WriteXRefTable(int64_t position, const CXRefTable& table, int64_t updateStart) {
  if (!m_output->Seek(position + GetHeaderOffset())) m_failed = true;
  WriteText("xref\n");
  // In an update each free row gets a subsection of its own: 0 free, 3 and 4 in use and 5 free
  // give three. A full section has no gaps and gives one.
  const auto belongTogether = [updateStart](const Row& a, const Row& b) {
    return updateStart == 0 || (a.kind != Kind::Free && b.kind != Kind::Free);
  };
  ForEachSubsection(CollectRows(table, updateStart), belongTogether, [this](std::span<const Row> rows) {
    WriteFormat("%d %d\n", rows.front().number, rows.size());
    // Each entry is exactly 20 bytes long with its line end, so that readers can compute where an
    // entry lies.
    for (const Row& row : rows)
      WriteFormat("%010d %05d %c\r\n", row.first, row.second, row.kind == Kind::Free ? 'f' : 'n');
  });
}

int64_t CGenerator::WriteXRefStream(int64_t position, CXRefTable& table, int64_t updateStart,
                                    const CObjectPtr& trailer) {
  const CObjectPtr stream = m_file ? m_file->CreateIndirectObject(trailer) : nullptr;
  if (!stream || !m_output->Seek(position + GetHeaderOffset())) {
    m_failed = true;
    return 0;
  }
  // The position is set before the rows are collected, so that the section can list its own
  // stream.
  stream->Seek(position);
  const int size = table.GetSize();
  const std::vector<Row> rows = CollectRows(table, updateStart);
  // No object written earlier lies beyond `position`, and object numbers stay below `size`, so the
  // larger of the two bounds the first field.
  const size_t firstWidth = FieldWidth(std::max<int64_t>(position, size));
  const size_t secondWidth = size > UINT16_MAX ? 3 : 2;

  ZEB::CByteWriter data;
  const CObjectPtr index = MakeArray();
  for (const Row& row : rows) {
    data.WriteUInt8(static_cast<uint8_t>(row.kind));
    data.WriteUInt(row.first, firstWidth);
    data.WriteUInt(row.second, secondWidth);
  }
  const auto always = [](const Row&, const Row&) { return true; };
  // Index takes pairs of first number and count: rows 0, 3, 4 and 5 give 0 1 3 3.
  ForEachSubsection(rows, always, [&index](std::span<const Row> run) {
    index.Add(MakeInteger(run.front().number));
    index.Add(MakeInteger(std::ssize(run)));
  });

  // WriteIndirectObject knows the stream by this entry and leaves it unencrypted, so it has to be
  // there before the call.
  stream.AddEntry("Type", MakeName("XRef"));
  stream.AddEntry("Size", MakeInteger(size));
  stream.AddEntry("W", MakeArray({MakeInteger(1), MakeInteger(firstWidth), MakeInteger(secondWidth)}));
  if (const ZEB::CStreamPtr encoder = stream.GetEncodeFilter("FlateDecode");
      !encoder->WriteAll(data.GetData()) || !ZEB::FinishEncoding(encoder)) {
    m_failed = true;
  }
  stream.AddEntry("Index", index);
  // Read once the encoder has finished, and before the stream is written and unloaded.
  const int64_t length = stream.GetStream()->GetLength();
  WriteIndirectObject(stream);
  stream.Unload();
  return length;
}

}  // namespace PDF
