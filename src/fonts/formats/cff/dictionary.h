// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/formats/cff/index.h"
#include "fonts/formats/cff/standard_tables.h"
#include "fonts/formats/type1/font_values.h"

namespace PFB {
class CPFB;
}

namespace PFM {
struct CPFM;
}

namespace CFF {

class CCFF;

// One font of a set: the values of its Top DICT and Private DICT, and its glyphs. The entries of an FDArray are of this
// class too, and have no glyphs.
class CDictionary : public PFB::CFontValues {
 public:
  static constexpr int32_t kDefaultCharstringType = 2;

  // Where the sections lie, as last read or written.
  struct Offsets {
    int32_t charset = 0;
    int32_t encoding = 0;
    int32_t charStrings = 0;
    int32_t fdArray = 0;
    int32_t fdSelect = 0;
    int32_t privateDict = 0;
    int32_t privateSize = 0;
    int32_t subrs = 0;  // From the start of the Private DICT.
  };

  // The owner resolves the SIDs and holds the global subroutines.
  explicit CDictionary(CCFF& owner) : m_owner(&owner) {}

  CCFF& GetOwner() const { return *m_owner; }
  void Clear() { *this = CDictionary(*m_owner); }

  bool IsCIDKeyed() const { return m_registry != 0; }
  size_t GetGlyphCount() const { return m_charStrings.GetCount(); }
  // Keeps charstrings, charset and FDSelect in step. New glyphs are empty.
  void SetGlyphCount(size_t count);
  // The dictionary with the Private values of a glyph: its FDArray entry (the first for a glyph that the font lacks),
  // or else this one.
  const CDictionary& GetFontDictOf(size_t glyph) const;

  CData WriteTopDict() const;
  CData WritePrivateDict() const;
  // Takes over what the two DICTs of the source say, and its local subroutines. The source may be of another set.
  void CopyFrom(const CDictionary& source);

  // False for a CID-keyed or multiple-master font, and when a glyph does not fit a Type 2 charstring.
  bool CreateFromType1(const PFB::CPFB& font);
  // Values and names only.
  void CopyToType1(PFB::CPFB& font) const;
  // False when a glyph does not fit a Type 1 charstring.
  bool ConvertToType1(PFB::CPFB& font, PFM::CPFM& metrics) const;

  SID m_version = 0;
  SID m_notice = 0;
  SID m_copyright = 0;
  SID m_fullName = 0;
  SID m_familyName = 0;
  SID m_weight = 0;
  SID m_postScript = 0;
  SID m_fontName = 0;
  SID m_baseFontName = 0;

  int32_t m_charstringType = kDefaultCharstringType;
  bool m_hasFontMatrix = false;
  int32_t m_syntheticBase = 0;
  std::vector<int32_t> m_xuid;
  std::vector<int32_t> m_baseFontBlend;

  int32_t m_initialRandomSeed = 0;
  double m_defaultWidthX = 0;
  double m_nominalWidthX = 0;
  CIndex m_localSubrs;

  CIndex m_charStrings;
  // For each glyph its SID, or its CID in a CID-keyed font.
  std::vector<uint16_t> m_charset;
  Encoding m_encoding = {};

  SID m_registry = 0;
  SID m_ordering = 0;
  PFB::CIDValues m_cid;
  std::vector<CDictionary> m_fdArray;
  // For each glyph an index into m_fdArray.
  std::vector<uint8_t> m_fdSelect;

  Offsets m_offsets;

 private:
  friend class CCFF;

  CCFF* m_owner;
};

// Finds the components of accented glyphs, which are named by their codes in StandardEncoding.
class CStandardGlyphs {
 public:
  explicit CStandardGlyphs(const CDictionary& font);

  std::optional<size_t> Find(int code) const;

 private:
  std::array<std::optional<uint16_t>, kStandardStringCount> m_glyphsBySID;
};

}  // namespace CFF
