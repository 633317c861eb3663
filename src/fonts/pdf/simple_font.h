// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "fonts/formats/encodings/encoding_tables.h"
#include "fonts/installed/standard_fonts.h"
#include "fonts/pdf/encoded_font.h"

namespace PDF {

// The standard font that stands in best for a font, judging by its name and its descriptor's flags.
const CStandardFont& GetStandardFontFromName(CFont& font);

// The width that the metrics of a standard font give a glyph name, also one that Adobe's glyph naming reads as one
// character that they know, by its value ("uni0041") or as a variant ("A.sc"). None where they know neither.
std::optional<uint16_t> FindStandardWidth(const CStandardFont& standard, std::string_view glyphName);

// The standard font by whose metrics a font without Widths is placed, where its name is not that of a standard font.
const CStandardFont& GetStandardFontOfWidths(CFont& font);

// A font whose codes are single bytes (ISO 32000-1, 9.6).
class CSimpleFont : public CEncodedFont {
 public:
  CSimpleFont(CFontStore& store, CObjectPtr dictionary) : CEncodedFont(store, std::move(dictionary)) {}

  // 0 for a code above 255.
  double GetWidth(uint16_t code) final;
  std::span<double> GetWidths() final;
  double GetDefaultWidth() final;
  double GetAverageWidth() final;
  CFontDescriptor* GetFontDescriptor() final { return ReadFontDescriptor(); }

 protected:
  // Fills the widths of a font without Widths from its glyphs' own, where they state them. False when they do not.
  virtual bool TakeGlyphWidths(std::span<double> /*widths*/) { return false; }

 private:
  std::unique_ptr<CEncoding> CreateEncoding() final;
  void LoadWidths();
  void ReadWidthsArray(const CObjectPtr& widths);
  // FirstChar and LastChar as the widths use them: 0 and 255 where they are absent or unusable.
  int64_t ReadFirstChar();
  int64_t ReadLastChar();
  void TakeStandardWidths(const CStandardFont& standard, double widthOfOthers);
  double GetSpaceGlyphWidth();
  double GetMissingWidth();
  double GetFallbackWidth();

  std::array<double, kSimpleCodeCount> m_widths{};
  bool m_widthsLoaded = false;
};

class CType1Font final : public CSimpleFont {
 public:
  using CSimpleFont::CSimpleFont;
};

// A simple font whose program is in the Compact Font Format.
class CType1CFont final : public CSimpleFont {
 public:
  using CSimpleFont::CSimpleFont;
  FontFormat GetFontProgramFormat() override { return FontFormat::CFF; }
};

class CTrueTypeFont final : public CSimpleFont {
 public:
  using CSimpleFont::CSimpleFont;
  FontFormat GetFontProgramFormat() override { return FontFormat::TrueType; }
};

}  // namespace PDF
