// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "fonts/programs/font_program.h"

namespace PFB {
class CPFB;
struct CFontValues;
}  // namespace PFB

namespace PFM {
struct CPFM;
}

namespace PDF {

// What Type 1 and CFF programs have in common: they hold the same values, and neither has a cmap.
class CFontProgramPostScript : public CFontProgram {
 public:
  bool PrepareForEmbedding(uint32_t) final { return true; }
  bool RepairCMap() final { return true; }

  int GetFirstChar() final;
  int GetLastChar() final;
  std::string_view GetFontStretch() final { return "Normal"; }
  uint32_t GetFlags() override;
  double GetItalicAngle() final;
  double GetAscent() final;
  double GetDescent() final;
  double GetLeading() final { return 0; }
  double GetCapHeight() final { return 0; }
  double GetXHeight() final { return 0; }
  double GetStemV() final;
  double GetStemH() final;

  std::span<const double> GetWidths() final;
  double GetGlyphWidth(int glyph) final;
  const COutline* GetOutline(int glyph, GlyphHints hints = GlyphHints::Without) final;
  bool GetUnicodeRanges(CCodeRangeMap&, CCodeRangeMap&) final { return false; }

  bool SetFlags(uint32_t flags) final;
  bool UnionFontBBox(const FontBBox& box) final;
  bool SetItalicAngle(double degrees) final;
  bool ExtendAscent(double ascent) final;
  bool ExtendDescent(double descent) final;
  bool ExtendLeading(double) final { return true; }
  bool SetCapHeight(double) final { return true; }
  bool SetXHeight(double) final { return true; }
  bool SetStemV(double width) final;
  bool SetStemH(double width) final;

 protected:
  static constexpr int kNormalWeight = 400;
  static constexpr int kBoldWeight = 700;
  static constexpr std::string_view kBoldName = "Bold";
  static constexpr double kThousandths = 1000;

  virtual PFB::CFontValues& GetValues() = 0;
  virtual bool IsEncoded(uint8_t code) const = 0;
  // These two are asked about existing glyphs only.
  virtual double MeasureGlyph(size_t glyph) = 0;
  virtual std::unique_ptr<COutline> BuildOutline(size_t glyph, GlyphHints hints) = 0;
  // Whether bytes read from the font's file as they were used came out short or from a file rewritten meanwhile.
  virtual bool HasLostBytesOfItsFile() const { return false; }

  bool IsGlyph(int glyph) const { return glyph >= 0 && glyph < GetNumGlyphs(); }
  // To be called after glyphs were appended.
  void OnGlyphsAdded();
  // To be called after the unused glyphs were removed.
  void OnSubset();

  // Font names are stored in PDFDocEncoding.
  static std::u16string DecodeName(std::string_view name);
  static std::string EncodeName(std::u16string_view name);

  // The steps of WriteAs.
  static bool HasExtension(const FontWriteOptions& options, std::string_view extension);
  bool WriteAsTrueType(Stream& stream, CFont& font, const FontWriteOptions& options);
  void AdoptEncoding(CFont& font);
  // An empty font box becomes that of the glyphs of the Type 1 font.
  void RepairFontBBox(const PFB::CPFB& type1);
  static void NameGlyphsByUnicode(PFB::CPFB& type1, CFont& font);
  // Writes the ".pfm" file beside that of the stream.
  static bool WriteMetricsFile(const Stream& fontFile, const PFM::CPFM& metrics);

  // Numbers are compared after scaling by `factor` and rounding.
  static void AddScaled(CFingerprint& fingerprint, std::span<const double> values, double factor);
  static void AddCharString(CFingerprint& fingerprint, std::span<const uint8_t> bytes);
  static constexpr double kMatrixFactor = 10000;
  static constexpr double kHintFactor = 10;
};

// Whether two lists are equally long, and no two of their values further apart than the tolerance.
bool AreClose(std::span<const double> a, std::span<const double> b, double tolerance);

}  // namespace PDF
