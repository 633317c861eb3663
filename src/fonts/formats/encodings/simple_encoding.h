// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/encoding.h"
#include "fonts/formats/encodings/encoding_tables.h"

namespace PDF {

// An encoding of single bytes, each with a glyph name and a Unicode value.
class CSimpleEncoding : public CEncoding {
 public:
  bool HasMappings() const override;
  size_t GetUnicode(uint16_t code, std::span<char16_t> text) const final;
  bool GetUnicodes(std::span<char16_t> unicodes) const final;
  UnicodeRangeBits GetUnicodeRanges() const final;
  uint32_t GetCode(char16_t unicode) const final;

  bool IsIdentity() const final { return true; }
  bool IsVertical() const final { return false; }
  uint32_t GetCID1(uint8_t code) const final { return code; }
  uint32_t GetCID2(uint16_t code) const final { return code; }
  CCharCode EncodeCode(uint16_t cid) const final { return {static_cast<uint8_t>(cid), 1}; }
  void SetOrdering(std::string_view) final {}
  std::string_view GetOrdering() const final { return kIdentityOrdering; }
  int GetMaxCodeLength() const final { return 1; }
  // ".notdef", if any code has that name, gives 0.
  uint32_t GetCodeByName(std::string_view glyphName) const final;
  std::string_view GetGlyphName(uint8_t code) const final { return m_names[code]; }
  GlyphNames GetGlyphNames() const final { return m_names; }
  size_t GetCodeCount() const final { return kSimpleCodeCount; }

 protected:
  // Of the codes that share a name or a value, lookups find the lowest one of the lowest rank.
  using CodeRanks = std::array<uint8_t, kSimpleCodeCount>;

  struct SecondCode {
    uint8_t code;
    std::string_view glyphName;
    char16_t unicode;
  };

  CSimpleEncoding();

  void SetFromTable(TPredefinedEncoding table);
  // Keeps a copy of the name.
  void SetName(uint8_t code, std::string_view glyphName);
  void SetUnicode(uint8_t code, char16_t unicode) { m_unicodes[code] = unicode; }
  void BuildLookupTables(const CodeRanks& ranks = {});
  // The same, where some codes repeat the glyph of another. They are found by their Unicode value if it is their own.
  void BuildLookupTablesWith(std::span<const SecondCode> secondCodes);
  // For the encodings whose names and values never differ: `build` makes the tables for the first instance, and the
  // later ones share them.
  template <class Build>
  void BuildLookupTablesOnce(Build build) {
    static const std::shared_ptr<const CLookupTables> shared = [&] {
      build();
      return m_lookup;
    }();
    m_lookup = shared;
  }
  void SetSecondCodes(std::span<const SecondCode> secondCodes);

 private:
  template <class Key>
  struct IndexEntry {
    Key key;
    uint8_t code;
  };

  struct CLookupTables {
    std::vector<IndexEntry<std::string_view>> names;
    std::vector<IndexEntry<char16_t>> unicodes;
  };

  std::array<std::string_view, kSimpleCodeCount> m_names;
  std::array<char16_t, kSimpleCodeCount> m_unicodes{};
  std::forward_list<std::string> m_unlistedNames;
  std::shared_ptr<const CLookupTables> m_lookup;
};

class CStandardEncoding final : public CSimpleEncoding {
 public:
  CStandardEncoding();
  std::string_view GetName() const override { return "StandardEncoding"; }
};

// Code CA is a second "space", with the value U+00A0.
class CMacRomanEncoding final : public CSimpleEncoding {
 public:
  static const CMacRomanEncoding& Shared();

  CMacRomanEncoding();
  std::string_view GetName() const override { return "MacRomanEncoding"; }
};

// Codes A0 and AD are a second "space" and "hyphen", with the values U+00A0 and U+00AD; unused codes show a bullet.
class CWinAnsiEncoding final : public CSimpleEncoding {
 public:
  static const CWinAnsiEncoding& Shared();

  CWinAnsiEncoding();
  std::string_view GetName() const override { return "WinAnsiEncoding"; }
};

class CPDFDocEncoding final : public CSimpleEncoding {
 public:
  static const CPDFDocEncoding& Shared();

  CPDFDocEncoding();
  std::string_view GetName() const override { return "PDFDocEncoding"; }
};

class CMacExpertEncoding final : public CSimpleEncoding {
 public:
  CMacExpertEncoding();
  std::string_view GetName() const override { return "MacExpertEncoding"; }
};

class CSymbolEncoding final : public CSimpleEncoding {
 public:
  CSymbolEncoding();
  std::string_view GetName() const override { return "SymbolEncoding"; }
};

class CZapfDingbatsEncoding final : public CSimpleEncoding {
 public:
  CZapfDingbatsEncoding();
  std::string_view GetName() const override { return "ZapfDingbatsEncoding"; }
};

}  // namespace PDF
