// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/code_range_map.h"
#include "fonts/formats/truetype/ttf.h"
#include "fonts/programs/font_program.h"

namespace OTF {
class COTF;
}

namespace PDF {

class CFontProgramType1C;

// A TrueType font, one face of a collection, or the sfnt tables of an OpenType font.
class CFontProgramTrueType final : public CFontProgram {
 public:
  static constexpr int kNoCMap = -1;
  static constexpr std::string_view kTraceComponent = "PDF Font Program";

  // The fonts made of other programs take their cmap from the PDF font that they are meant for; `rebuildCMap` is as in
  // FontWriteOptions. The caller writes the target. This one converts the outlines to quadratic curves ...
  static bool BuildFromOutlines(CFontProgram& source, TTF::CTTF& target, CFont& font, bool rebuildCMap);
  // ... and this one wraps the CFF data as it is.
  static bool CreateTemporaryFont(CFontProgramType1C& source, OTF::COTF& target, CFont& font, bool rebuildCMap);

  // Appends the mappings of a subtable of format 0, 2, 4 or 6.
  static bool ReadCMapRanges(CCodeRangeMap& ranges, const TTF::CCMapSubtable& subtable);
  // These sort and normalise the ranges, and leave the subtable as it was when they do not fit its new format.
  static bool ConvertCMapFormat(CCodeRangeMap& ranges, TTF::CCMapSubtable& subtable, uint16_t format);
  static bool BuildCMapFormat0(CCodeRangeMap& ranges, TTF::CCMapSubtable& subtable);
  static bool BuildCMapFormat4(CCodeRangeMap& ranges, TTF::CCMapSubtable& subtable);
  static uint16_t LookupFormat4(const TTF::CCMapSubtable& subtable, size_t segment, uint16_t code);

  static uint32_t GetGlyphOffset(const TTF::CTTF_loca& loca, const TTF::CHead& head, size_t glyph);
  // 0 where the offsets descend.
  static uint32_t GetGlyphLength(const TTF::CTTF_loca& loca, const TTF::CHead& head, size_t glyph);

  TTF::CTTF& GetTTF() { return m_font; }
  const TTF::CTTF& GetTTF() const { return m_font; }
  // The font data was damaged, so that the program has to be written anew.
  bool WasRepaired() const { return m_font.repaired; }

  // These give an index into GetTTF().cmap.subtables, or kNoCMap.
  // The first subtable with these IDs that has format 0, 4 or 6.
  int FindCMap(TTF::CEncodingID id) const;
  int FindCMap(uint16_t platformID, uint16_t encodingID) const { return FindCMap({platformID, encodingID}); }
  // The first subtable of the Unicode platform that maps codes: of format 0, 4 or 6, or of groups.
  int FindUnicodePlatformCMap() const;
  // Codes taken as the keys of a subtable of format 12, as readers look them up: a (3,0) one where no (3,0) subtable is
  // usable, else a (1,0) one where no (1,0) subtable is usable either, else one of Unicode keys where no (3,1), (3,0),
  // (1,0) or Unicode subtable is usable; empty where none of these is.
  std::vector<uint16_t> MapCodesThroughGroups(size_t count) const;
  // The subtable of groups, of format 12 or 13, whose IDs `isRead` accepts, through which readers find characters: a
  // (3,1) one before any other; null where there is none.
  const TTF::CCMapSubtable* FindSubtableOfGroups(const std::function<bool(const TTF::CCMapSubtable&)>& isRead) const;
  // The subtable through which a simple font selects its glyphs.
  int FindPrimaryCMap(bool symbolic) const;
  // The same, else that of the other kind of font; a subtable of format 2 is converted on the way.
  int ConvertCMap(bool symbolic);

  // Moves the primary subtable into the symbol range. The other direction is only traced.
  bool SetSymbolic(bool symbolic);
  // Renames the font and scales its glyphs to the widths of the 256 codes, which select glyphs by `names` or, without
  // names, by code. Of several codes with one glyph, a `preferred` one decides, else the narrowest.
  bool ApplyWidths(std::u16string_view fontName, GlyphNames names, std::span<const double> widths,
                   std::span<const uint8_t> preferred);

  // With a `glyphMap` the glyph order is given, and only the tables are left to merge.
  MergeResult MergeTrueType(CFontProgram& other, uint32_t uses, std::span<const MergedGlyph> glyphMap = {});

  bool IsCIDKeyed() const override { return true; }
  FontFormat GetFormat() const override { return FontFormat::TrueType; }
  FontFileType GetFontFileType() const override { return FontFileType::FontFile2; }
  std::string_view GetFileNamePattern() const override { return "fnt%d.ttf"; }

  bool Load(Stream& stream, std::u16string_view faceName, FontLoad mode) override;
  bool WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) override;
  bool Write(Stream& stream) override { return m_font.Write(stream); }
  bool PrepareForEmbedding(uint32_t uses) override;
  bool RepairCMap() override;

  std::u16string GetFontName() override;
  int GetFirstChar() override { return ' '; }
  int GetLastChar() override { return UINT8_MAX; }
  std::optional<FontMatrix> GetFontMatrix() override;
  std::string_view GetFontStretch() override;
  int GetWeight() override;
  uint32_t GetFlags() override;
  bool GetFontBBox(FontBBox& box) override;
  double GetItalicAngle() override;
  double GetAscent() override { return ToThousandths(m_font.hhea.ascender); }
  double GetDescent() override { return ToThousandths(m_font.hhea.descender); }
  double GetLeading() override { return ToThousandths(m_font.hhea.lineGap); }
  double GetCapHeight() override { return HasOS2() ? ToThousandths(m_font.os2.sCapHeight) : 0; }
  double GetXHeight() override { return HasOS2() ? ToThousandths(m_font.os2.sxHeight) : 0; }
  double GetStemV() override { return 0; }
  double GetStemH() override { return 0; }
  std::array<uint32_t, 2> GetCodePageRanges() override;
  int64_t GetLength1() const override { return m_lengthAsRead; }

  int GetNumGlyphs() const override { return m_font.maxp.numGlyphs; }
  std::span<const double> GetWidths() override;
  double GetGlyphWidth(int glyph) override;
  GlyphNames GetGlyphNames() override;
  std::span<const char16_t> GetUnicodes() override;
  std::span<const uint16_t> GetGlyphCodes() override;
  bool HasGlyphOutline(int glyph) override;
  const COutline* GetOutline(int glyph, GlyphHints = GlyphHints::Without) override {
    return BuildGlyphOutline(glyph, 0);
  }

  GlyphNames GetEncoding() override;
  std::vector<uint16_t> GetCodeToGIDMap(size_t count, std::span<const char16_t> unicodes = {}) override;
  std::vector<uint16_t> GetCodeToGIDMapByNames(size_t count, CodeLookup lookup, GlyphNames names) override;
  // The codes below `count` that the subtable of a symbolic font leads to a glyph index that the program lacks, for
  // which readers draw .notdef or nothing.
  std::vector<bool> FindCodesBeyondGlyphs(size_t count);
  bool GetUnicodeRanges(CCodeRangeMap& unicodeToGlyph, CCodeRangeMap& glyphToUnicode) override;
  std::vector<CCodePointRange> GetSupplementaryGlyphs() override;
  int GetCodeCount(CodeSpace space) override {
    return space == CodeSpace::Bytes ? static_cast<int>(kEncodingSize) : GetNumGlyphs();
  }
  int GetCodeBase() const override { return 0; }

  bool SetFontName(std::u16string_view name) override;
  bool SetGlyphNames(GlyphNames) override { return false; }
  bool SetEncoding(GlyphNames) override { return true; }
  bool SetUnicodes(std::span<const char16_t>) override { return true; }
  bool SetWeight(int weight) override;
  bool SetFlags(uint32_t flags) override;
  bool UnionFontBBox(const FontBBox& box) override;
  bool SetItalicAngle(double degrees) override;
  bool ExtendAscent(double ascent) override;
  bool ExtendDescent(double descent) override;
  bool ExtendLeading(double leading) override;
  bool SetCapHeight(double) override { return true; }
  bool SetXHeight(double) override { return true; }
  bool SetStemV(double) override { return true; }
  bool SetStemH(double) override { return true; }
  int AddNotdefGlyph(int code, std::string_view name) override;
  // The same with a glyph that has no outline, as readers draw for a glyph index beyond the program.
  int AddEmptyGlyph(int code);

  bool CompleteGlyphUsage() override;
  bool Subset(uint32_t uses) override;
  MergeResult MergeGlyphs(CFontProgram& other, uint32_t uses) override { return MergeTrueType(other, uses); }
  void WriteFingerprint(CFingerprint& fingerprint) override;
  void WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics metrics) override;
  // The code under which a (1,0) or (3,1) subtable keeps a glyph name.
  static std::optional<uint16_t> FindCodeOfName(const TTF::CCMapSubtable& subtable, std::string_view name);

 private:
  int AppendGlyph(int code, std::string_view name, const std::vector<uint8_t>& description);
  // The names that mark a font as made by this library.
  static void SetTemporaryNames(TTF::CTTF& font, std::u16string_view name);
  // Makes the glyph the one that a font finds through the name or, without name, through the code.
  static void MapCodeToGlyph(TTF::CCMapSubtable& subtable, int code, std::string_view name, uint16_t glyph);

  bool HasOS2() const { return m_font.os2.GetLength() >= TTF::COS_2::kMinLength; }
  bool IsGlyph(int glyph) const { return glyph >= 0 && glyph < GetNumGlyphs(); }
  // Neither missing nor .notdef.
  bool IsRealGlyph(int glyph) const { return glyph > 0 && glyph < GetNumGlyphs(); }
  int ToThousandths(int fontUnits) const;
  int16_t ToFontUnits(double thousandths) const;

  TTF::CCMapSubtable* GetSubtable(int index);
  const TTF::CCMapSubtable* GetUnicodeSubtable();
  // Where no (3,1), (3,0), (1,0) or Unicode subtable is usable, adds a (3,1) subtable of format 4 with what a subtable
  // of format 12 maps within the Basic Multilingual Plane.
  void AddUnicodeSubtableOfGroups();
  bool HasUsableSelectedSubtable() const;
  const TTF::CCMapSubtable* FindOnlySubtableOfGroups() const;
  // A (3,0) subtable of format 12 where no (3,0) subtable is usable, else a (1,0) one where no (1,0) subtable is
  // usable, else what FindOnlySubtableOfGroups finds.
  const TTF::CCMapSubtable* FindSubtableOfGroupsForCodes() const;
  void TakeGlyphNamesFromPost();
  std::span<const char16_t> GetUnicodesOfPostNames();
  void TakeUnicodesFromPost(bool symbolic);
  void TakeUnicodesFromMacRoman();
  void MapByCode(const TTF::CCMapSubtable& subtable, std::span<uint16_t> glyphs) const;
  void MapByName(const TTF::CCMapSubtable& subtable, GlyphNames names, std::span<uint16_t> glyphs) const;
  void MapByPostName(GlyphNames names, std::span<uint16_t> glyphs) const;
  void MapUnknownNamesByCode(const TTF::CCMapSubtable& subtable, GlyphNames names, std::span<uint16_t> glyphs,
                             bool namelessByCode) const;

  const COutline* BuildGlyphOutline(int glyph, int depth);

  void AdjustCMap(CFont& font);
  void BuildCMapFromNames(GlyphNames names);
  bool WriteWithRebuiltCMap(Stream& stream, CFont& font);
  void KeepPrimaryCMaps(uint32_t uses);

  TTF::CTTF m_font;
  int64_t m_lengthAsRead = 0;
};

}  // namespace PDF
