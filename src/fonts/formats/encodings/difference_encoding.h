// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <bitset>
#include <memory>
#include <string_view>

#include "fonts/formats/encodings/simple_encoding.h"

namespace PDF {

// A base encoding in which some codes have other glyph names (ISO 32000-1, 9.6.6.1).
class CDifferenceEncoding final : public CSimpleEncoding {
 public:
  // Reads an encoding dictionary. The font, which may be null, supplies the base if the dictionary names none.
  CDifferenceEncoding(const CObjectPtr& dictionary, CFont* font);

  // Starts an encoding that is put together with SetGlyphName and Complete. An empty name stands for no base.
  explicit CDifferenceEncoding(std::string_view baseEncodingName = {});
  void SetGlyphName(uint8_t code, std::string_view glyphName);
  // Takes the remaining names from the base, and all Unicode values from the glyph list.
  void Complete();

  std::string_view GetName() const override { return "DifferenceEncoding"; }
  const CEncoding* GetBaseEncoding() const { return m_base.get(); }
  // Whether the dictionary itself names the glyph of the code, in its Differences or its BaseEncoding, rather than
  // leaving it to the font. A Type 3 font has nothing to leave it to (ISO 32000-1, 9.6.5).
  bool NamesCode(uint8_t code) const { return m_differs[code] || (m_base && !m_isBaseImplied); }

 private:
  static std::unique_ptr<CEncoding> CreateBase(const CObjectPtr& entry, CFont* font);
  void ReadDifferences(const CObjectPtr& differences);
  void AssignUnicodes(CFont* font);
  CodeRanks RankCodes() const;

  std::unique_ptr<CEncoding> m_base;
  std::bitset<kSimpleCodeCount> m_differs;
  bool m_isBaseImplied = false;
};

// The glyph name that the encoding itself gives a code, empty where a Differences dictionary leaves the name to the
// font. This is the name a Type 3 font has for the code (ISO 32000-1, 9.6.5).
std::string_view GetListedGlyphName(const CEncoding& encoding, uint8_t code);

}  // namespace PDF
