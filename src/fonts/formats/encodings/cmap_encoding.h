// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/cjk_tables.h"
#include "fonts/formats/encodings/encoding.h"

namespace PDF {

// The encoding of a composite font. Unicode comes from the character collection that SetOrdering names.
class CCMapEncoding : public CEncoding {
 public:
  static size_t GetCIDUnicode(const CCharacterCollection& collection, uint16_t cid, std::span<char16_t> text);

  bool HasMappings() const final;
  size_t GetUnicode(uint16_t cid, std::span<char16_t> text) const final;
  bool GetUnicodes(std::span<char16_t> unicodes) const final;
  UnicodeRangeBits GetUnicodeRanges() const final;
  uint32_t GetCode(char16_t unicode) const final;

  void SetOrdering(std::string_view ordering) final;
  std::string_view GetOrdering() const final;
  uint32_t GetCodeByName(std::string_view) const final { return 0; }
  std::string_view GetGlyphName(uint8_t) const final { return {}; }
  GlyphNames GetGlyphNames() const final { return {}; }
  size_t GetCodeCount() const override;

 protected:
  // Finds the codes of CIDs in one set of maps; a code of one byte is preferred.
  class CCodeFinder {
   public:
    CCharCode Find(const CCMapRanges& ranges, uint16_t cid) const;

   private:
    CReverseRangeIndex m_oneByte;
    CReverseRangeIndex m_twoByte;
  };

  static bool MapsCodesToThemselves(const CCMapRanges& ranges);
  static uint32_t FindNotdef(CodeRanges notdefs, uint16_t code);
  static int CommonCodeLength(bool hasOneByteCodes, bool hasTwoByteCodes);

 private:
  CodeRanges GetSingles() const { return m_collection ? m_collection->GetSingles() : CodeRanges(); }

  const CCharacterCollection* m_collection = nullptr;
  CReverseRangeIndex m_cidsByUnicode;
};

// A predefined CMap.
class CStandardCMapEncoding final : public CCMapEncoding {
 public:
  // An unknown name gives Identity-H.
  explicit CStandardCMapEncoding(std::string_view name = "Identity-H");

  bool IsIdentity() const override;
  std::string_view GetName() const override { return m_chain.front()->name; }
  bool IsVertical() const override { return m_chain.front()->vertical; }
  uint32_t GetCID1(uint8_t code) const override;
  uint32_t GetCID2(uint16_t code) const override;
  bool BeginsLongerCodes(uint8_t byte) const override;
  CCharCode EncodeCode(uint16_t cid) const override;
  int GetMaxCodeLength() const override;
  size_t GetCodeCount() const override;

  // The CMap, the one that it uses, and so on.
  std::span<const CPredefinedCMap* const> GetChain() const { return m_chain; }

 private:
  struct Level {
    CCMapRanges ranges;
    CCodeFinder codes;
  };

  uint32_t FindCID(CodeRanges CCMapRanges::*cids, CodeRanges CCMapRanges::*notdefs, uint16_t code) const;

  std::vector<const CPredefinedCMap*> m_chain;
  std::vector<Level> m_levels;  // One for each member of the chain.
};

}  // namespace PDF
