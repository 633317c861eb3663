// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/formats/truetype/cmap_table.h"
#include "fonts/formats/truetype/glyph.h"
#include "fonts/formats/truetype/metrics_tables.h"
#include "fonts/formats/truetype/name_table.h"
#include "fonts/formats/truetype/post_table.h"
#include "fonts/formats/truetype/table.h"

namespace TTF {

struct CSfntDirectory;

constexpr uint32_t kSfntTrueType = kFixedOne, kSfntApple = MakeTag("true"), kSfntOpenType = MakeTag("OTTO"),
                   kSfntCollection = MakeTag("ttcf");

// Whether checking a font decodes every glyph.
enum class GlyphCheck { Skip, Decode };

// The kind of PDF font that a program is completed for.
struct CTargetFont {
  bool composite = false;
  bool symbolic = false;
};

// A TrueType or OpenType font: a directory and one object for each table. The tables that the library understands are
// members, and count as part of the font while the directory lists them; all others are kept as bytes.
class CTTF {
 public:
  CTTF();
  CTTF(const CTTF&) = delete;
  CTTF& operator=(const CTTF&) = delete;
  virtual ~CTTF();

  // Reads a font, or the named face of a collection (the first one if the name is empty or unknown), and checks it.
  bool Read(Stream& input, std::u16string_view faceName, GlyphCheck glyphCheck);
  // Repairs what can be repaired; false for a font that cannot be used.
  bool Check(GlyphCheck glyphCheck);
  // Brings the font into the form that every PDF reader accepts; false for a TrueType font without glyphs.
  bool Complete(CTargetFont target);
  bool Write(Stream& output);

  CTable* FindTable(TTag tag) const;
  // Lists a table, which must outlive the font's use of it.
  void SetTable(TTag tag, CTable& table);
  // Gives the number of tables left.
  size_t RemoveTable(TTag tag);
  // Removes the tables of text layout, signing and device metrics, which no PDF reader looks at.
  void RemoveLayoutTables();

  // Appends an empty subtable of format 0, listing the cmap table if need be. Earlier subtables may move.
  CCMapSubtable& AddCMapSubtable(CEncodingID id);
  // Appends a usable subtable again under other IDs.
  bool CopyCMapSubtable(size_t index, CEncodingID id);

  // Empty for a glyph without description, and for one whose loca entries make no sense.
  std::span<const uint8_t> GetGlyphData(size_t glyph) const;
  // An empty glyph in these cases, and when the description is damaged.
  CGlyph ReadGlyph(size_t glyph);
  // ReadGlyph for a composite glyph, an empty glyph for any other. This is for what looks at components alone: the
  // flags of a simple glyph can repeat up to 65535 points out of a few bytes, which many glyphs may share.
  CGlyph ReadComponents(size_t glyph);

  // Records the first and last code of the subtable in the OS/2 table.
  void SetCharacterRange(const CCMapSubtable& subtable);

  bool HasVerticalMetrics() const { return vhea.numberOfHMetrics != 0; }
  // Whether the file that tables are read from as they are used came out shorter than it was when the font was read,
  // so that some bytes of the font are zeros rather than its own.
  bool HasLostBytesOfItsFile() const;

  uint32_t sfntVersion = kSfntTrueType;  // As read.
  uint32_t versionToWrite = kSfntTrueType;
  // The length of the input after reading, of the output after writing.
  uint64_t fileSize = 0;
  // Reading or checking has changed something that has to be written back.
  bool repaired = false;
  // The directory names bytes beyond the end of the input, which readers refuse; those tables were left out.
  bool namesBytesBeyondEnd = false;
  // A table names bytes beyond its own end or that of another (a cmap subtable, the glyph name index of post, more
  // long metrics than hmtx holds), which strict readers refuse too; what lies there was left out.
  bool namesBytesBeyondTable = false;
  // The directory names a table twice. Readers take either record, and some find no font in what the other holds;
  // the program keeps the first and is written anew.
  bool namesATableTwice = false;
  // The face was read out of a collection, which no font file of a PDF may hold (ISO 32000-1, table 126).
  bool fromCollection = false;

  CCMap cmap;
  CHead head;
  Chhea hhea;
  Chmtx hmtx;
  Cmaxp maxp;
  CName name;
  COS_2 os2;
  CPost post;
  CTTF_loca loca;
  CGlyf glyf;
  CTable cvt;
  CTable prep;
  CTable fpgm;
  Cvhea vhea;
  Cvmtx vmtx;

 protected:
  // Makes Read use `table` for the tag.
  void AddKnownTable(TTag tag, CTable& table) { m_knownTables.emplace_back(tag, &table); }

 private:
  struct CRecord {
    TTag tag;
    CTable* table;
    std::unique_ptr<CTable> owned;
  };

  void Reset();
  CTable& AddTable(TTag tag);
  bool ReadFace(Stream& input, std::u16string_view faceName);
  void ReadTables(Stream& input, const CSfntDirectory& directory);
  void ExtendShortLoca(Stream& input, const CSfntDirectory& directory);
  void ParseTables();
  void RegenerateTables();

  std::vector<std::pair<TTag, CTable*>> m_knownTables;
  std::vector<CRecord> m_directory;
  // The tables that are read from the file as they are used, as long as the font or a copy of their bytes needs them.
  std::vector<std::shared_ptr<const ZEB::CLazyFileBytes>> m_lazySources;
};

}  // namespace TTF
