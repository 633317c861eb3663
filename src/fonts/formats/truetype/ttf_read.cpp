// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <array>
#include <utility>

#include "base/table_column.h"
#include "base/trace.h"
#include "fonts/formats/truetype/sfnt_directory.h"
#include "fonts/formats/truetype/truetype_collection.h"
#include "fonts/formats/truetype/ttf.h"
#include "streams/buffer_stream.h"

namespace TTF {
namespace {

constexpr std::string_view kKeptTableList[] = {
    "acnt", "avar", "bdat", "bhed", "bloc", "bsln", "cmap", "cvar", "cvt ", "EBSC", "fdsc", "feat", "fmtx", "fpgm",
    "fvar", "gasp", "glyf", "gvar", "hdmx", "head", "hhea", "hmtx", "hsty", "just", "kern", "lcar", "loca", "maxp",
    "mort", "morx", "name", "opbd", "OS/2", "post", "prep", "prop", "trak", "vhea", "vmtx", "Zapf", "CFF ", "VORG",
    "EBDT", "EBLC", "BASE", "GDEF", "GPOS", "GSUB", "JSTF", "DSIG", "LTSH", "PCLT", "VDMX"};
constexpr auto kKeptTables = ZEB::MakeColumn<kKeptTableList>(MakeTag);
constexpr size_t kMaxTablesRead = 50;

bool IsKeptTag(uint32_t tag) { return std::ranges::find(kKeptTables, tag) != kKeptTables.end(); }

bool IsKept(const CTableRecord& record, uint64_t fileSize) {
  return (record.length > 0 || record.tag == MakeTag("glyf")) && record.length < fileSize && IsKeptTag(record.tag);
}

std::optional<uint64_t> FindFace(Stream& input, std::u16string_view faceName) {
  const auto offsets = ReadFaceOffsets(input);
  if (!offsets) return 0;
  if (offsets->empty()) return std::nullopt;
  if (faceName.empty()) return offsets->front();
  const PDF::CTrueTypeCollection collection(input);
  const auto* face = collection.GetFace(faceName, kTraceComponent);
  return face ? face->offset : offsets->front();
}

}  // namespace

bool CTTF::Read(Stream& input, std::u16string_view faceName, GlyphCheck glyphCheck) {
  Reset();
  if (!input.Reset()) return false;
  if (!input.IsSeekable() || input.GetLength() == ZEB::kUnknownLength) {
    // What arrives before a damaged filter gives up may still hold all that the font needs.
    ZEB::CBufferStream copy;
    const uint64_t length = ReadFontFile(input, copy);
    const bool read = Read(copy, faceName, glyphCheck);
    // The program's length counts what lies past its tables, as Length1 does.
    fileSize = length;
    return read;
  }
  fileSize = input.GetLength();
  if (!ReadFace(input, faceName)) return false;

  const std::u16string* family = name.FindString(eNameFamily, kPlatformWindows);
  ZEB::TraceInfo(kTraceComponent, "Reading TrueType font \"%S\"...", family ? std::u16string_view(*family) : u"");
  return sfntVersion == kSfntOpenType || Check(glyphCheck);
}

bool CTTF::ReadFace(Stream& input, std::u16string_view faceName) {
  const auto offset = FindFace(input, faceName);
  if (!offset) return false;
  fromCollection = *offset != 0;
  const CSfntDirectory directory = CSfntDirectory::Read(input, *offset);
  sfntVersion = directory.version;
  if (sfntVersion != kSfntTrueType && sfntVersion != kSfntApple && sfntVersion != kSfntOpenType &&
      sfntVersion != kSfntCollection) {
    return false;
  }
  if (directory.hints != CSearchHints::For(directory.numTables, CSfntDirectory::kRecordLength)) {
    ZEB::TraceError(kTraceComponent, "Offset table contains invalid entries.");
  }
  // A count of tables whose records run past the end names bytes that are not there: readers refuse such a directory,
  // and the program is written anew from the tables that could be read.
  const uint64_t directoryEnd =
      *offset + CSfntDirectory::kHeaderLength + uint64_t{directory.numTables} * CSfntDirectory::kRecordLength;
  if (directoryEnd > fileSize) repaired = namesBytesBeyondEnd = true;
  ReadTables(input, directory);
  ParseTables();
  ExtendShortLoca(input, directory);
  return true;
}

// Readers take a loca table that the directory gives too short a length at the length that the glyphs of maxp need,
// where those bytes lie within the program and within no table that follows it.
void CTTF::ExtendShortLoca(Stream& input, const CSfntDirectory& directory) {
  CTable* table = FindTable(MakeTag("loca"));
  if (!table || !head.IsPresent() || !maxp.IsPresent()) return;
  const auto record = std::ranges::find(directory.records, MakeTag("loca"), &CTableRecord::tag);
  if (record == directory.records.end()) return;
  const uint64_t needed = (uint64_t{maxp.numGlyphs} + 1) * (head.indexToLocFormat == CHead::kLongLoca ? 4 : 2);
  const uint64_t end = uint64_t{record->offset} + needed;
  if (needed <= table->GetLength() || end > fileSize) return;
  for (const CTableRecord& other : directory.records) {
    if (other.offset > record->offset && other.offset < end) return;
  }
  CSharedBytes data = ShareBytesAt(input, record->offset, static_cast<uint32_t>(needed));
  if (data.length != needed) return;
  if (data.lazy) m_lazySources.emplace_back(data.data, data.lazy);
  table->SetSharedData(std::move(data.data), data.length, data.lazy);
}

void CTTF::ReadTables(Stream& input, const CSfntDirectory& directory) {
  for (const CTableRecord& record : directory.records) {
    if (m_directory.size() == kMaxTablesRead) break;
    if (IsKeptTag(record.tag) && FindTable(record.tag)) {
      repaired = namesATableTwice = true;
      continue;
    }
    if (!IsKept(record, fileSize)) {
      // As below: the program is written anew without a table that cannot lie within it.
      if (IsKeptTag(record.tag) && record.length >= fileSize) repaired = namesBytesBeyondEnd = true;
      continue;
    }
    CSharedBytes data = ShareBytesAt(input, record.offset, record.length);
    if (data.length == record.length) {
      if (data.lazy) m_lazySources.emplace_back(data.data, data.lazy);
      AddTable(record.tag).SetSharedData(std::move(data.data), data.length, data.lazy);
      continue;
    }
    ZEB::TraceError(kTraceComponent, "TTF: Unable to read data of table 0x%08x", record.tag);
    // The program keeps the tables that could be read and is written anew without the rest, since readers refuse
    // a directory that names bytes beyond the end.
    repaired = namesBytesBeyondEnd = true;
    if (record.offset <= fileSize) break;
  }
  if (head.GetLength() >= CHead::kCheckSumOffset + sizeof(uint32_t)) {
    head.SetPosition(CHead::kCheckSumOffset);
    head.PutULong(0);
  }
}

void CTTF::ParseTables() {
  for (CTable* table :
       std::initializer_list<CTable*>{&cmap, &head, &hhea, &maxp, &hmtx, &name, &os2, &post, &vhea, &vmtx}) {
    table->Read(*this);
  }
}

}  // namespace TTF
