// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/type1/type1_font.h"
#include "fonts/programs/postscript_program.h"

namespace PDF {

// A Type 1 font, read from the PFA or the PFB form.
class CFontProgramType1 final : public CFontProgramPostScript {
 public:
  PFB::CPFB& GetType1() { return m_font; }
  const PFB::CPFB& GetType1() const { return m_font; }

  // It was read with PFB segment headers or a hexadecimal eexec section, neither of which belongs in a FontFile stream,
  // or its PostScript did what an interpreter stops for (an element beyond the end of an array, more charstrings than
  // their dictionary has room for), at which validators stop reading it or read only part of it, or a charstring gave
  // no metrics and was given them.
  bool IsDamaged() const {
    return m_font.m_isPFB || m_font.m_isHexEncrypted || m_font.m_hasFailedOperation ||
           !m_font.m_glyphsGivenMetrics.empty();
  }
  // A glyph whose charstring gave no metrics of its own, and was given no advance, takes the advance of `width`
  // thousandths of text space; false for any other glyph. Readers of PDF files advance by the widths of the font, so it
  // draws the same.
  bool GiveAdvance(int glyph, double width);
  // Its charstrings are plain bytes (lenIV -1), in which validators of PDF/A files find no glyphs.
  bool HasPlainCharStrings() const { return m_font.m_lenIV < 0; }
  // The lengths of the three sections are those of the last Write, if there was one.
  int64_t GetLength1() const override { return m_font.m_length1; }
  int64_t GetLength2() const { return m_font.m_length2; }
  int64_t GetLength3() const { return m_font.m_length3; }

  bool IsCIDKeyed() const override { return m_font.IsCIDKeyed(); }
  FontFormat GetFormat() const override { return FontFormat::Type1; }
  FontFileType GetFontFileType() const override { return FontFileType::FontFile; }
  std::string_view GetFileNamePattern() const override { return "fnt%d.pfb"; }

  bool Load(Stream& stream, std::u16string_view faceName, FontLoad mode) override;
  bool WriteAs(Stream& stream, CFont& font, const FontWriteOptions& options) override;
  bool Write(Stream& stream) override { return WriteType1(stream, PFB::Segments::Without); }

  std::u16string GetFontName() override { return DecodeName(m_font.m_fontName); }
  std::optional<FontMatrix> GetFontMatrix() override { return m_font.m_fontMatrix; }
  int GetWeight() override { return m_font.m_weight == kBoldName ? kBoldWeight : kNormalWeight; }
  bool GetFontBBox(FontBBox& box) override;

  int GetNumGlyphs() const override { return static_cast<int>(m_font.GetGlyphs().size()); }
  GlyphNames GetGlyphNames() override;
  std::span<const char16_t> GetUnicodes() override;
  std::span<const uint16_t> GetGlyphCodes() override { return {}; }
  bool HasGlyphOutline(int glyph) override { return IsGlyph(glyph) && !GetCharString(glyph).empty(); }

  GlyphNames GetEncoding() override { return IsCIDKeyed() ? GlyphNames() : m_font.m_encoding; }
  std::vector<uint16_t> GetCodeToGIDMap(size_t, std::span<const char16_t> = {}) override { return {}; }
  std::vector<uint16_t> GetCodeToGIDMapByNames(size_t count, CodeLookup lookup, GlyphNames names) override;
  int GetCodeCount(CodeSpace) override { return kEncodingSize; }
  int GetCodeBase() const override { return 0; }

  bool SetFontName(std::u16string_view name) override;
  bool SetGlyphNames(GlyphNames) override { return false; }
  bool SetEncoding(GlyphNames names) override;
  bool SetUnicodes(std::span<const char16_t>) override { return false; }
  bool SetWeight(int weight) override;
  int AddNotdefGlyph(int code, std::string_view name) override;

  bool CompleteGlyphUsage() override;
  bool Subset(uint32_t uses) override;
  MergeResult MergeGlyphs(CFontProgram& other, uint32_t uses) override;
  void WriteFingerprint(CFingerprint& fingerprint) override;
  void WriteGlyphFingerprint(CFingerprint& fingerprint, int glyph, GlyphMetrics metrics) override;

 private:
  PFB::CFontValues& GetValues() override { return m_font; }
  bool IsEncoded(uint8_t code) const override { return !m_font.m_encoding[code].empty(); }
  double MeasureGlyph(size_t glyph) override;
  std::unique_ptr<COutline> BuildOutline(size_t glyph, GlyphHints hints) override;

  const PFB::CharString& GetCharString(size_t glyph) const { return m_font.GetGlyphs()[glyph].charString; }
  bool WriteType1(Stream& stream, PFB::Segments segments);
  PFM::CPFM MakeMetrics(CFont& font);
  void TakeGlyphs(const CFontProgramType1& other);
  static void AddDictionary(CFingerprint& fingerprint, const PFB::CPFB& font);

  PFB::CPFB m_font;
};

}  // namespace PDF
