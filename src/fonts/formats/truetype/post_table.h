// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/truetype/mac_glyph_names.h"
#include "fonts/formats/truetype/table.h"

namespace TTF {

// PostScript information and glyph names.
class CPost : public CTable {
 public:
  static constexpr uint32_t kHeaderLength = 32;
  static constexpr uint32_t kVersion1 = 0x00010000, kVersion2 = 0x00020000, kVersion2_5 = 0x00025000,
                            kVersion3 = 0x00030000;

  bool Write(CTTF& font) override;
  bool Read(CTTF& font) override;

  bool HasHeader() const { return GetLength() >= kHeaderLength || IsMarkedForRewrite(); }
  bool HasNameIndex() const { return version == kVersion2 || version == kVersion2_5; }

  // Empty when the table does not name the glyph.
  std::string_view GetGlyphName(size_t glyph) const;
  void SetGlyphName(const CTTF& font, uint16_t glyph, std::string_view name);

  uint32_t version = 0;
  int32_t italicAngle = 0;
  int16_t underlinePosition = 0;
  int16_t underlineThickness = 0;
  uint32_t isFixedPitch = 0;
  uint32_t minMemType42 = 0;
  uint32_t maxMemType42 = 0;
  uint32_t minMemType1 = 0;
  uint32_t maxMemType1 = 0;
  // Per glyph: an index into the standard order or, from kStandardGlyphCount on, into `names`.
  std::vector<uint16_t> glyphNameIndex;
  std::vector<std::string> names;

 private:
  // Whether the table is long enough for the name index that it declares.
  bool HoldsNameIndex();
  void ReadNames();
  void ReadOffsets();
  bool FitsOffsets() const;
  uint16_t InternName(std::string_view name);
};

}  // namespace TTF
