// SPDX-License-Identifier: Apache-2.0
#include "fonts/formats/truetype/ttf.h"

#include <algorithm>
#include <utility>

#include "base/byte_reader.h"
#include "streams/lazy_file_bytes.h"

namespace TTF {

// Keeps the directory of a font in step with its table objects and gives access to single glyphs
// and cmap subtables. The constructor ties each known tag to a member, by addresses that hold
// because a font cannot be copied. AddTable looks a tag up there and creates a table owned by the
// record for any other tag. Searches go by the directory alone, so a member can hold data without
// being part of the font. The glyph methods need head, maxp, loca and glyf to be read first.
CTTF::CTTF()
    : m_knownTables{{MakeTag("cmap"), &cmap}, {MakeTag("head"), &head}, {MakeTag("hhea"), &hhea},
                    {MakeTag("hmtx"), &hmtx}, {MakeTag("maxp"), &maxp}, {MakeTag("name"), &name},
                    {MakeTag("OS/2"), &os2},  {MakeTag("post"), &post}, {MakeTag("loca"), &loca},
                    {MakeTag("glyf"), &glyf}, {MakeTag("cvt "), &cvt},  {MakeTag("prep"), &prep},
                    {MakeTag("fpgm"), &fpgm}, {MakeTag("vhea"), &vhea}, {MakeTag("vmtx"), &vmtx}} {}

CTTF::~CTTF() = default;

void CTTF::Reset() {
  // Clearing the directory destroys the tables that its records own. The members live on, so they
  // are emptied through the list of known tables, which includes those that a derived class has
  // added.
  m_directory.clear();
  for (const auto& [tag, table] : m_knownTables) table->FreeData();
  const auto resetFields = []<class... Tables>(Tables&... tables) { ((tables = Tables()), ...); };
  resetFields(cmap, head, hhea, hmtx, maxp, name, os2, post, glyf, vhea, vmtx);
  repaired = false;
  namesBytesBeyondEnd = false;
  namesBytesBeyondTable = false;
  namesATableTwice = false;
  fromCollection = false;
  m_lazySources.clear();
}

bool CTTF::HasLostBytesOfItsFile() const {
  return std::ranges::any_of(m_lazySources, [](const auto& source) { return source->WasCut(); });
}

CTable* CTTF::FindTable(TTag tag) const {
  const auto record = std::ranges::find(m_directory, tag, &CRecord::tag);
  return record == m_directory.end() ? nullptr : record->table;
}

void CTTF::SetTable(TTag tag, CTable& table) {
  const auto record = std::ranges::find(m_directory, tag, &CRecord::tag);
  if (record == m_directory.end()) {
    m_directory.push_back({tag, &table, nullptr});
  } else if (record->table != &table) {
    *record = {tag, &table, nullptr};
  }
}

CTable& CTTF::AddTable(TTag tag) {
  const auto known = std::ranges::find(m_knownTables, tag, &std::pair<TTag, CTable*>::first);
  auto owned = known == m_knownTables.end() ? std::make_unique<CTable>() : nullptr;
  CTable& table = owned ? *owned : *known->second;
  m_directory.push_back({tag, &table, std::move(owned)});
  return table;
}

size_t CTTF::RemoveTable(TTag tag) {
  const auto record = std::ranges::find(m_directory, tag, &CRecord::tag);
  if (record != m_directory.end()) {
    // A member table outlives its record, so its data has to be freed here. This must come before
    // the erasing, which destroys an owned table.
    record->table->FreeData();
    m_directory.erase(record);
  }
  return m_directory.size();
}

void CTTF::RemoveLayoutTables() {
  for (const std::string_view tag : {"BASE", "GDEF", "GPOS", "GSUB", "JSTF", "DSIG", "LTSH", "PCLT", "VDMX"}) {
    RemoveTable(MakeTag(tag));
  }
}

CCMapSubtable& CTTF::AddCMapSubtable(CEncodingID id) {
  SetTable(MakeTag("cmap"), cmap);
  cmap.MarkForRewrite();
  return cmap.subtables.emplace_back(id);
}

bool CTTF::CopyCMapSubtable(size_t index, CEncodingID id) {
  if (index >= cmap.subtables.size()) return false;
  // A copy rather than a reference, because AddCMapSubtable can move the subtables. It is
  // relabelled before it is stored, since the assignment below also replaces the IDs of the new
  // subtable.
  CCMapSubtable copy = cmap.subtables[index];
  if (!copy.IsUsable() || copy.Is(id)) return false;
  copy.Relabel(id);
  AddCMapSubtable(id) = std::move(copy);
  return true;
}

std::span<const uint8_t> CTTF::GetGlyphData(size_t glyph) const {
  if (glyph >= maxp.numGlyphs) return {};
  const uint32_t start = loca.GetEntry(head, glyph);
  // The entry after the glyph's own marks its end, cut to the glyf table: with entries 100 and 160
  // and a table of 140 bytes, 40 bytes are left. Equal or descending entries give an empty span.
  const uint32_t end = std::min(loca.GetEntry(head, glyph + 1), glyf.GetLength());
  return start < end ? glyf.GetData(start, end - start) : std::span<const uint8_t>();
}

CGlyph CTTF::ReadGlyph(size_t glyph) {
  if (GetGlyphData(glyph).empty()) return {};
  glyf.SetPosition(loca.GetEntry(head, glyph));
  glyf.Read(*this);
  // Moves the decoded glyph out and leaves an empty one behind, so that glyf keeps no outline from
  // this call.
  return std::exchange(glyf.glyph, {});
}

CGlyph CTTF::ReadComponents(size_t glyph) {
  if (GetGlyphData(glyph).empty()) return {};
  // The description may run on past its loca entry, as ReadGlyph lets it.
  const int16_t numberOfContours =
      ZEB::CByteReader(glyf.GetData(loca.GetEntry(head, glyph), sizeof(int16_t))).ReadInt16();
  return numberOfContours < 0 ? ReadGlyph(glyph) : CGlyph();
}

void CTTF::SetCharacterRange(const CCMapSubtable& subtable) {
  const auto codes = subtable.GetCodeSpan();
  if (!codes) return;
  os2.usFirstCharIndex = codes->first;
  os2.usLastCharIndex = codes->second;
  os2.MarkForRewriteIfPresent();
}

void CTTF::RegenerateTables() {
  for (const CRecord& record : m_directory) {
    if (record.table != &glyf) record.table->Regenerate(*this);
  }
}

}  // namespace TTF
