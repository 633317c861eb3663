// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/formats/cff/font_set.h"
#include "fonts/programs/postscript_program.h"

namespace PDF {

class CFontMergerCFF;

// A bare CFF font, name-keyed or CID-keyed: the first font of its set.
class CFontProgramType1C final : public CFontProgramPostScript {
 public:
  // Null when the font cannot be converted.
  static std::unique_ptr<CFontProgramType1C> CreateFromType1(const PFB::CPFB& font);
  // Whether two font dictionaries may stand for each other. A difference is traced.
  static bool CompareFontDicts(const CFF::CDictionary& a, const CFF::CDictionary& b);

  CFF::CCFF& GetCFF() { return m_set; }
  const CFF::CCFF& GetCFF() const { return m_set; }
  // A DICT was flawed or a glyph was emptied, so that the program has to be written anew.
  bool WasRepaired() const { return m_set.HasDictErrors() || m_set.HasBrokenGlyphs(); }

  // Afterwards the CID of each glyph is its index, unless the font was CID-keyed already.
  void ConvertToCIDKeyed();
  // From the space of a glyph to text space; for a glyph that the font lacks, that of the first font dictionary.
  FontMatrix GetGlyphMatrix(int glyph) const;
  // False when Subset would refuse these FontUse bits.
  bool CanSubset(uint32_t uses) const;
  bool WriteAsOpenType(Stream& stream, CFont& font, const FontWriteOptions& options);

  bool IsCIDKeyed() const override { return GetFont().IsCIDKeyed(); }
  FontFormat GetFormat() const override { return FontFormat::CFF; }
  FontFileType GetFontFileType() const override { return FontFileType::FontFile3; }
  std::string_view GetFileNamePattern() const override { return "fnt%d.cff"; }

  bool Load(Stream& stream, std::u16string_view faceName, FontLoad mode) override;
  bool LoadFromData(const CFF::CData& data, FontLoad mode);
  bool WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) override;
  bool Write(Stream& stream) override { return m_set.Write(stream); }

  std::u16string GetFontName() override { return DecodeName(m_set.GetName(GetFont())); }
  std::optional<FontMatrix> GetFontMatrix() override { return GetGlyphMatrix(-1); }
  int GetWeight() override { return kNormalWeight; }
  uint32_t GetFlags() override;
  bool GetFontBBox(FontBBox& box) override;
  int64_t GetLength1() const override { return 0; }

  int GetNumGlyphs() const override { return static_cast<int>(GetFont().GetGlyphCount()); }
  GlyphNames GetGlyphNames() override;
  std::span<const char16_t> GetUnicodes() override;
  std::span<const uint16_t> GetGlyphCodes() override;
  bool HasGlyphOutline(int glyph) override;

  GlyphNames GetEncoding() override;
  std::vector<uint16_t> GetCodeToGIDMap(size_t count, std::span<const char16_t> = {}) override;
  std::vector<uint16_t> GetCodeToGIDMapByNames(size_t count, CodeLookup lookup, GlyphNames names) override;
  int GetCodeCount(CodeSpace space) override;
  int GetCodeBase() const override;

  bool SetFontName(std::u16string_view name) override;
  bool SetGlyphNames(GlyphNames names) override;
  bool SetEncoding(GlyphNames names) override;
  bool SetUnicodes(std::span<const char16_t>) override { return true; }
  bool SetWeight(int weight) override;
  int AddNotdefGlyph(int code, std::string_view name) override;
  // A CID-keyed font only: a new glyph for the CID, drawn as the glyph given. Its index, or 0 if the font takes none.
  int AddCopyOfGlyph(int cid, int glyph);
  // The same with a glyph that has the advance of the glyph given and no outline; that glyph may be .notdef.
  int AddEmptyGlyph(int cid, int glyph);

  bool CompleteGlyphUsage() override;
  bool Subset(uint32_t uses) override;
  MergeResult MergeGlyphs(CFontProgram& other, uint32_t uses) override;
  // Carries out a merge that was found possible, and takes over the usage flags of the new glyphs.
  void ApplyMerge(const CFontMergerCFF& merger, const CFontProgramType1C& other);
  void WriteFingerprint(CFingerprint& fingerprint) override;
  void WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics metrics) override;

  void DropCaches() override;

 private:
  bool HasType2Charstrings() const;
  // A new glyph of the CID with the charstring given, under the font dictionary of `glyph`. Its index, or 0.
  int AppendCIDGlyph(int cid, int glyph, CFF::CData charString);
  CFF::CDictionary& GetFont() { return m_set.GetFont(); }
  const CFF::CDictionary& GetFont() const { return m_set.GetFont(); }

  PFB::CFontValues& GetValues() override { return GetFont(); }
  bool IsEncoded(uint8_t code) const override { return GetFont().m_encoding[code] != 0; }
  double MeasureGlyph(size_t glyph) override;
  std::unique_ptr<COutline> BuildOutline(size_t glyph, GlyphHints hints) override;
  bool HasLostBytesOfItsFile() const override { return m_set.HasLostBytesOfItsFile(); }

  std::string_view GetGlyphName(size_t glyph) const;
  void FillEncodingTable();
  CFF::SID MakeUnusedName();
  bool WriteAsType1(Stream& stream, CFont& font, const FontWriteOptions& options);
  static void AddSubrs(CFingerprint& fingerprint, const CFF::CIndex& subrs);
  static void AddDictionary(CFingerprint& fingerprint, const CFF::CDictionary& fontDict);

  CFF::CCFF m_set;
  std::unordered_map<std::string_view, uint16_t> m_glyphsByName;
  std::optional<CFF::CStandardGlyphs> m_standardGlyphs;
};

}  // namespace PDF
