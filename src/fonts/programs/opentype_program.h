// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/programs/truetype_program.h"
#include "fonts/programs/type1c_program.h"

namespace PDF {

// A font file that starts with "OTTO". One inner program holds its sfnt tables and another its CFF outlines; without a
// "CFF " table the second is empty.
class CFontProgramOpenType final : public CFontProgram {
 public:
  bool HasCFFOutlines() const { return m_hasCFF; }
  // Outlines of a kind that it reads: CFF, or TrueType glyphs. A font without either (one of CFF2 outlines, say)
  // draws no glyph of its own.
  bool HasKnownOutlines() const { return m_hasCFF || m_hasGlyphTable; }
  CFontProgramType1C& GetCFFProgram() { return m_cff; }
  CFontProgramTrueType& GetTrueTypeProgram() { return m_tables; }
  // Either part was damaged, so that the program has to be written anew.
  bool WasRepaired() const { return m_tables.WasRepaired() || m_cff.WasRepaired(); }
  // A face of a collection, which has to be written as a file of its own too.
  bool IsFaceOfCollection() const { return m_tables.GetTTF().fromCollection; }

  // The bare CFF font, or else the TrueType font, as a program of its own with the same usage flags; null on failure.
  std::unique_ptr<CFontProgram> CreateStandaloneProgram();

  bool IsCIDKeyed() const override { return m_hasCFF ? m_cff.IsCIDKeyed() : m_tables.IsCIDKeyed(); }
  FontFormat GetFormat() const override { return m_hasCFF ? FontFormat::CFF : FontFormat::TrueType; }
  FontFileType GetFontFileType() const override { return FontFileType::FontFile3; }
  std::string_view GetFileNamePattern() const override { return "fnt%d.otf"; }

  bool Load(Stream& stream, std::u16string_view faceName, FontLoad mode) override;
  bool WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) override;
  bool Write(Stream& stream) override { return StoreOutlines() && m_tables.WriteToSink(stream); }
  bool PrepareForEmbedding(uint32_t uses) override { return SetBoth(&CFontProgram::PrepareForEmbedding, uses); }
  // Gives the glyphs of a CID-keyed font their indices as CIDs.
  bool RepairCMap() override;

  std::u16string GetFontName() override { return m_tables.GetFontName(); }
  int GetFirstChar() override { return m_tables.GetFirstChar(); }
  int GetLastChar() override { return m_tables.GetLastChar(); }
  std::optional<FontMatrix> GetFontMatrix() override;
  std::string_view GetFontStretch() override { return m_tables.GetFontStretch(); }
  int GetWeight() override { return m_tables.GetWeight(); }
  uint32_t GetFlags() override { return m_tables.GetFlags(); }
  bool GetFontBBox(FontBBox& box) override { return m_tables.GetFontBBox(box) || m_cff.GetFontBBox(box); }
  double GetItalicAngle() override { return m_tables.GetItalicAngle(); }
  double GetAscent() override { return m_tables.GetAscent() != 0 ? m_tables.GetAscent() : m_cff.GetAscent(); }
  double GetDescent() override { return m_tables.GetDescent() != 0 ? m_tables.GetDescent() : m_cff.GetDescent(); }
  double GetLeading() override { return m_tables.GetLeading(); }
  double GetCapHeight() override { return m_tables.GetCapHeight(); }
  double GetXHeight() override { return m_tables.GetXHeight(); }
  double GetStemV() override { return m_tables.GetStemV(); }
  double GetStemH() override { return m_tables.GetStemH(); }
  std::array<uint32_t, 2> GetCodePageRanges() override { return m_tables.GetCodePageRanges(); }
  int64_t GetLength1() const override { return 0; }

  int GetNumGlyphs() const override { return m_cff.GetNumGlyphs(); }
  std::span<const double> GetWidths() override;
  GlyphNames GetGlyphNames() override { return m_cff.GetGlyphNames(); }
  std::span<const char16_t> GetUnicodes() override { return m_tables.GetUnicodes(); }
  std::span<const uint16_t> GetGlyphCodes() override { return m_cff.GetGlyphCodes(); }
  bool HasGlyphOutline(int glyph) override { return m_cff.HasGlyphOutline(glyph); }
  const COutline* GetOutline(int glyph, GlyphHints hints = GlyphHints::Without) override {
    return m_cff.GetOutline(glyph, hints);
  }

  GlyphNames GetEncoding() override { return m_cff.GetEncoding(); }
  std::vector<uint16_t> GetCodeToGIDMap(size_t count, std::span<const char16_t> unicodes = {}) override {
    return m_tables.GetCodeToGIDMap(count, unicodes);
  }
  std::vector<uint16_t> GetCodeToGIDMapByNames(size_t count, CodeLookup lookup, GlyphNames names) override {
    return m_cff.GetCodeToGIDMapByNames(count, lookup, names);
  }
  bool GetUnicodeRanges(CCodeRangeMap& unicodeToGlyph, CCodeRangeMap& glyphToUnicode) override {
    return m_tables.GetUnicodeRanges(unicodeToGlyph, glyphToUnicode);
  }
  std::vector<CCodePointRange> GetSupplementaryGlyphs() override { return m_tables.GetSupplementaryGlyphs(); }
  int GetCodeCount(CodeSpace space) override { return m_cff.GetCodeCount(space); }
  int GetCodeBase() const override { return m_tables.GetCodeBase(); }

  bool SetFontName(std::u16string_view name) override { return SetBoth(&CFontProgram::SetFontName, name); }
  bool SetGlyphNames(GlyphNames names) override { return m_cff.SetGlyphNames(names); }
  bool SetEncoding(GlyphNames names) override { return m_cff.PrepareSetEncoding(names); }
  bool SetUnicodes(std::span<const char16_t> unicodes) override {
    return SetBoth(&CFontProgram::SetUnicodes, unicodes);
  }
  bool SetWeight(int weight) override { return SetBoth(&CFontProgram::SetWeight, weight); }
  bool SetFlags(uint32_t flags) override { return SetBoth(&CFontProgram::SetFlags, flags); }
  bool UnionFontBBox(const FontBBox& box) override { return SetBoth(&CFontProgram::UnionFontBBox, box); }
  bool SetItalicAngle(double degrees) override { return SetBoth(&CFontProgram::SetItalicAngle, degrees); }
  bool ExtendAscent(double ascent) override { return SetBoth(&CFontProgram::ExtendAscent, ascent); }
  bool ExtendDescent(double descent) override { return SetBoth(&CFontProgram::ExtendDescent, descent); }
  bool ExtendLeading(double leading) override { return SetBoth(&CFontProgram::ExtendLeading, leading); }
  bool SetCapHeight(double height) override { return SetBoth(&CFontProgram::SetCapHeight, height); }
  bool SetXHeight(double height) override { return SetBoth(&CFontProgram::SetXHeight, height); }
  bool SetStemV(double width) override { return SetBoth(&CFontProgram::SetStemV, width); }
  bool SetStemH(double width) override { return SetBoth(&CFontProgram::SetStemH, width); }
  int AddNotdefGlyph(int, std::string_view) override { return 0; }

  bool CompleteGlyphUsage() override;
  bool Subset(uint32_t uses) override;
  MergeResult MergeGlyphs(CFontProgram& other, uint32_t uses) override;
  void WriteFingerprint(CFingerprint& fingerprint) override;
  void WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics metrics) override;

  void DropCaches() override;

 private:
  class CUsageLoan;

  template <class Setter, class Value>
  bool SetBoth(Setter setter, const Value& value) {
    const bool cffAccepted = (m_cff.*setter)(value);
    return (m_tables.*setter)(value) && cffAccepted;
  }

  // The vertical origins are listed by glyph index, and would not follow a new order.
  bool HasVerticalOrigins() const;
  // Brings the "CFF " table up to date with the CFF program.
  bool StoreOutlines();
  std::unique_ptr<CFontProgram> CreateStandaloneTrueType();
  MergeResult MergeOutlines(CFontProgramOpenType& other, uint32_t uses);

  bool m_hasCFF = false;
  bool m_hasGlyphTable = false;
  CFontProgramTrueType m_tables;
  CFontProgramType1C m_cff;
};

}  // namespace PDF
