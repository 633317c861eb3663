// SPDX-License-Identifier: Apache-2.0
// Writes a font set.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/byte_writer.h"
#include "base/trace.h"
#include "fonts/formats/cff/file_format.h"
#include "fonts/formats/cff/font_set.h"
#include "streams/stream.h"

namespace CFF {
namespace {

// The smallest number that takes five bytes in a DICT, so that no offset takes more room than this does.
constexpr int32_t kPlaceholder = 32768;

constexpr size_t kMaxCodesPerList = 255;
// What the writer gathers before it passes it on.
constexpr size_t kWriteBlockSize = size_t{1} << 16;

// A list with one code for each of the first glyphs, and supplements for all other codes.
struct EncodingTable {
  std::vector<uint8_t> codes;
  std::vector<std::pair<uint8_t, SID>> supplements;
  size_t lastCodedGlyph = 0;
};

// The list cannot skip a glyph, so it ends before the first one without code. `listedAtLeast` glyphs are listed all the
// same: those without code borrow that of the next coded glyph, which takes it back.
EncodingTable SplitEncoding(const CDictionary& font, size_t listedAtLeast) {
  std::multimap<SID, uint8_t> codesBySID;
  for (size_t code = 0; code < font.m_encoding.size(); ++code) {
    if (font.m_encoding[code] != 0) codesBySID.emplace(font.m_encoding[code], code);
  }

  EncodingTable table;
  for (size_t glyph = 1; glyph < font.GetGlyphCount(); ++glyph) {
    const auto [first, last] = codesBySID.equal_range(font.m_charset[glyph]);
    for (auto entry = first; entry != last; ++entry) {
      const bool continuesList = glyph == table.codes.size() + 1 || table.codes.size() < listedAtLeast;
      if (entry == first && continuesList && glyph <= kMaxCodesPerList) {
        table.codes.resize(glyph, entry->second);
      } else {
        table.supplements.emplace_back(entry->second, entry->first);
      }
    }
    if (first != last) table.lastCodedGlyph = glyph;
    codesBySID.erase(first, last);
  }
  return table;
}

std::optional<CData> MakeEncoding(const CDictionary& font) {
  EncodingTable table = SplitEncoding(font, 0);
  if (table.supplements.size() > kMaxCodesPerList) table = SplitEncoding(font, 1);
  if (table.supplements.size() > kMaxCodesPerList) return std::nullopt;
  if (table.lastCodedGlyph > kMaxCodesPerList) {
    ZEB::TraceInfo(kTraceComponent, "Number of encoded glyphs is %8d (greater than 255).", table.lastCodedGlyph);
  }

  ZEB::CByteWriter output;
  output.WriteUInt8(table.supplements.empty() ? kListFormat : kListFormat | kHasSupplements);
  output.WriteUInt(table.codes.size(), 1);
  output.WriteBytes(table.codes);
  if (!table.supplements.empty()) {
    ZEB::TraceInfo(kTraceComponent, "No. of supplemental encodings is %8d (more than 0).", table.supplements.size());
    output.WriteUInt(table.supplements.size(), 1);
  }
  for (const auto& [code, sid] : table.supplements) {
    output.WriteUInt8(code);
    output.WriteUInt16(sid);
  }
  return CData(output.TakeData());
}

CData MakeCharset(const CDictionary& font) {
  ZEB::CByteWriter output;
  output.WriteUInt8(kListFormat);
  for (size_t glyph = 1; glyph < font.GetGlyphCount(); ++glyph) output.WriteUInt16(font.m_charset[glyph]);
  return CData(output.TakeData());
}

CData MakeFDSelect(const CDictionary& font) {
  ZEB::CByteWriter output;
  if (font.m_fdArray.size() == 1) {
    output.WriteUInt8(kFDRangeFormat);
    output.WriteUInt16(1);  // One range,
    output.WriteUInt16(0);  // from the first glyph,
    output.WriteUInt8(0);   // in the only dictionary.
    output.WriteUInt(font.GetGlyphCount(), 2);
  } else {
    output.WriteUInt8(kListFormat);
    output.WriteBytes(font.m_fdSelect);
  }
  return CData(output.TakeData());
}

CIndex MakeFDArray(const CDictionary& font) {
  CIndex fontDicts;
  for (const CDictionary& fontDict : font.m_fdArray) fontDicts.Add(fontDict.WriteTopDict());
  return fontDicts;
}

// The dictionaries whose Private DICTs are written.
std::span<CDictionary> GetFontDicts(CDictionary& font) {
  return font.IsCIDKeyed() ? std::span(font.m_fdArray) : std::span(&font, 1);
}

void SetPlaceholders(CDictionary& font) {
  font.m_offsets = {.charset = kPlaceholder, .charStrings = kPlaceholder};
  if (font.IsCIDKeyed()) {
    font.m_offsets.fdArray = font.m_offsets.fdSelect = kPlaceholder;
  } else {
    font.m_offsets.encoding = font.m_offsets.privateDict = font.m_offsets.privateSize = kPlaceholder;
  }
}

}  // namespace

// Offsets stand in DICTs whose size depends on them. The layout starts from the largest form and is repeated while it
// shrinks; a section that turns out shorter than its room is followed by zeros. The bytes go out in blocks as they are
// made, so that a large font is not held twice.
class CCFF::CWriter {
 public:
  CWriter(CCFF& set, Stream& output) : m_set(set), m_output(output) {}

  bool Write();

 private:
  // What does not depend on the layout. A predefined encoding has no table.
  struct Tables {
    CData encoding;
    CData charset;
    CData fdSelect;
  };

  bool Prepare(CDictionary& font);
  // Reads every byte that is read from the file when first used and that the set writes, so that a file cut meanwhile
  // is known before the first byte goes out.
  bool ReadWrittenBytes() const;
  void LayOut();
  void LayOutFont(CDictionary& font, const Tables& tables);
  void LayOutPrivate(CDictionary& fontDict);
  int32_t Reserve(size_t size);

  void EmitFont(CDictionary& font, const Tables& tables);
  template <class Section>
  void EmitAt(int32_t offset, const Section& section);
  void Emit(const CData& section) { section.Write(m_block); }
  void Emit(const CIndex& section);
  void FlushBlock();

  CCFF& m_set;
  Stream& m_output;
  std::vector<Tables> m_tables;
  CIndex m_topDicts;
  size_t m_size = 0;
  // The block being filled before it goes to the output, and the count of bytes already sent.
  ZEB::CByteWriter m_block;
  size_t m_written = 0;
  bool m_misplaced = false;
  bool m_failed = false;
};

bool CCFF::CWriter::Write() {
  for (CDictionary& font : m_set.m_fonts) {
    if (!Prepare(font)) return false;
  }
  size_t previousSize = 0;
  do {
    previousSize = std::exchange(m_size, 0);
    LayOut();
  } while (previousSize == 0 || m_size < previousSize);
  if (!std::in_range<int32_t>(m_size) || !ReadWrittenBytes() || !m_output.Reset()) return false;

  const Header& header = m_set.m_header;
  m_block.WriteBytes(std::array{header.major, header.minor, kHeaderSize, header.offsetSize});
  for (const CIndex* index : {&m_set.m_names, &m_topDicts, &m_set.m_strings, &m_set.m_globalSubrs}) Emit(*index);
  for (size_t index = 0; index < m_tables.size(); ++index) EmitFont(m_set.m_fonts[index], m_tables[index]);
  FlushBlock();
  return !m_misplaced && !m_failed;
}

bool CCFF::CWriter::Prepare(CDictionary& font) {
  if (font.GetGlyphCount() > CIndex::kMaxCount) return false;
  font.SetGlyphCount(font.GetGlyphCount());
  Tables& tables = m_tables.emplace_back();
  tables.charset = MakeCharset(font);
  if (font.IsCIDKeyed()) {
    tables.fdSelect = MakeFDSelect(font);
  } else if (font.m_encoding != GetStandardEncoding() && font.m_encoding != GetExpertEncoding()) {
    const std::optional<CData> encoding = MakeEncoding(font);
    if (!encoding) return false;
    tables.encoding = *encoding;
  }
  SetPlaceholders(font);
  m_topDicts.Add(font.WriteTopDict());
  return true;
}

bool CCFF::CWriter::ReadWrittenBytes() const {
  const auto read = [](const CIndex& index) {
    for (const CData& entry : index) entry.GetBytes();
  };
  for (const CIndex* index : {&m_set.m_names, &m_set.m_strings, &m_set.m_globalSubrs}) read(*index);
  for (CDictionary& font : m_set.m_fonts) {
    read(font.m_charStrings);
    for (const CDictionary& fontDict : GetFontDicts(font)) read(fontDict.m_localSubrs);
  }
  // Zeros in place of what a cut file lost would pass for the font's own charstrings.
  if (m_set.HasLostBytesOfItsFile()) {
    ZEB::TraceError(kTraceComponent, "The font file was cut while it was read; the font set is refused.");
    return false;
  }
  return true;
}

int32_t CCFF::CWriter::Reserve(size_t size) {
  return static_cast<int32_t>(std::min<size_t>(std::exchange(m_size, m_size + size), INT32_MAX));
}

void CCFF::CWriter::LayOut() {
  Reserve(kHeaderSize + m_set.m_names.GetSize() + m_topDicts.GetSize() + m_set.m_strings.GetSize() +
          m_set.m_globalSubrs.GetSize());
  for (size_t index = 0; index < m_tables.size(); ++index) {
    LayOutFont(m_set.m_fonts[index], m_tables[index]);
    m_topDicts[index] = m_set.m_fonts[index].WriteTopDict();
  }
}

void CCFF::CWriter::LayOutFont(CDictionary& font, const Tables& tables) {
  CDictionary::Offsets& offsets = font.m_offsets;
  if (!tables.encoding.IsEmpty()) {
    offsets.encoding = Reserve(tables.encoding.GetSize());
  } else if (!font.IsCIDKeyed()) {
    offsets.encoding = font.m_encoding == GetStandardEncoding() ? kStandardEncodingID : kExpertEncodingID;
  }
  offsets.charset = Reserve(tables.charset.GetSize());
  if (font.IsCIDKeyed()) offsets.fdSelect = Reserve(tables.fdSelect.GetSize());
  offsets.charStrings = Reserve(font.m_charStrings.GetSize());
  if (font.IsCIDKeyed()) {
    for (CDictionary& fontDict : font.m_fdArray) {
      fontDict.m_offsets = {.privateDict = kPlaceholder, .privateSize = kPlaceholder};
    }
    offsets.fdArray = Reserve(MakeFDArray(font).GetSize());
  }
  for (CDictionary& fontDict : GetFontDicts(font)) LayOutPrivate(fontDict);
}

void CCFF::CWriter::LayOutPrivate(CDictionary& fontDict) {
  CDictionary::Offsets& offsets = fontDict.m_offsets;
  const bool hasSubrs = !fontDict.m_localSubrs.IsEmpty();
  offsets.subrs = hasSubrs ? kPlaceholder : 0;
  offsets.privateDict = Reserve(fontDict.WritePrivateDict().GetSize());
  if (hasSubrs) offsets.subrs = Reserve(fontDict.m_localSubrs.GetSize()) - offsets.privateDict;
  offsets.privateSize = static_cast<int32_t>(fontDict.WritePrivateDict().GetSize());
}

void CCFF::CWriter::EmitFont(CDictionary& font, const Tables& tables) {
  if (!tables.encoding.IsEmpty()) EmitAt(font.m_offsets.encoding, tables.encoding);
  EmitAt(font.m_offsets.charset, tables.charset);
  if (font.IsCIDKeyed()) EmitAt(font.m_offsets.fdSelect, tables.fdSelect);
  EmitAt(font.m_offsets.charStrings, font.m_charStrings);
  if (font.IsCIDKeyed()) EmitAt(font.m_offsets.fdArray, MakeFDArray(font));
  for (const CDictionary& fontDict : GetFontDicts(font)) {
    const CDictionary::Offsets& offsets = fontDict.m_offsets;
    EmitAt(offsets.privateDict, fontDict.WritePrivateDict());
    if (offsets.subrs != 0) EmitAt(offsets.privateDict + offsets.subrs, fontDict.m_localSubrs);
  }
}

template <class Section>
void CCFF::CWriter::EmitAt(int32_t offset, const Section& section) {
  const size_t position = m_written + m_block.GetSize();
  if (position > static_cast<size_t>(offset)) {
    ZEB::TraceError(kTraceComponent, "Positioning error.");
    m_misplaced = true;
    return;
  }
  m_block.WriteZeros(offset - position);
  Emit(section);
}

void CCFF::CWriter::Emit(const CIndex& section) {
  section.FillEntries();
  section.WriteHeader(m_block);
  for (const CData& entry : section) {
    entry.Write(m_block);
    if (m_block.GetSize() >= kWriteBlockSize) FlushBlock();
  }
}

void CCFF::CWriter::FlushBlock() {
  m_failed = m_failed || !m_output.WriteAll(m_block.GetData());
  m_written += m_block.GetSize();
  m_block = ZEB::CByteWriter();
}

bool CCFF::Write(Stream& output) { return !m_fonts.empty() && CWriter(*this, output).Write(); }

}  // namespace CFF
