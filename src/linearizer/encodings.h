// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/formats/encodings/encoding_tables.h"
#include "linearizer/scan.h"

namespace PDL {

// The glyph names of a predefined encoding. A slash in front of a name is ignored, here and below.
class PDGlyphList {
 public:
  explicit constexpr PDGlyphList(PDF::TPredefinedEncoding encoding) : m_encoding(encoding) {}

  // Empty where no glyph is assigned.
  std::string_view GetName(uint32_t code) const;
  std::optional<uint32_t> GetCode(std::string_view name) const;

 private:
  PDF::TPredefinedEncoding m_encoding;
};

inline constexpr PDGlyphList PDMacRomanGlyphs(PDF::TPredefinedEncoding::MacRoman);
inline constexpr PDGlyphList PDWinAnsiGlyphs(PDF::TPredefinedEncoding::WinAnsi);
inline constexpr PDGlyphList PDSymbolGlyphs(PDF::TPredefinedEncoding::Symbol);
inline constexpr PDGlyphList PDZapfGlyphs(PDF::TPredefinedEncoding::ZapfDingbats);
inline constexpr PDGlyphList PDPDFEncodingGlyphs(PDF::TPredefinedEncoding::PDFDoc);

// The same for Unicode values.
struct PDUnicodeGlyphs {
  static std::string_view GetName(uint32_t unicode);
  static std::optional<uint32_t> GetCode(std::string_view name);
};

// What the codes of a font stand for. This base takes them for Unicode values.
class PDEncoding {
 public:
  using TPtr = std::shared_ptr<const PDEncoding>;
  static const TPtr& WinAnsi();
  static const TPtr& MacRoman();
  static const TPtr& Symbol();
  static const TPtr& ZapfDingbats();

  virtual ~PDEncoding() = default;

  // Empty when the code has no value.
  virtual std::u16string ToUnicode(uint32_t) const { return {}; }
  virtual uint32_t FromUnicode(uint32_t unicode) const { return unicode; }
  virtual uint32_t FromWinAnsi(uint32_t code) const { return FromUnicode(code); }
  virtual std::string_view GetGlyphName(uint32_t code) const { return PDUnicodeGlyphs::GetName(code); }
  virtual std::optional<uint32_t> GetCode(std::string_view) const { return std::nullopt; }
};

// A base encoding with some codes assigned anew.
class PDDifferenceEncoding final : public PDEncoding {
 public:
  explicit PDDifferenceEncoding(TPtr base) : m_base(std::move(base)) {}

  // A name that says nothing of its character is ignored.
  void Assign(uint8_t code, std::string_view name);

  std::u16string ToUnicode(uint32_t code) const override;
  std::string_view GetGlyphName(uint32_t code) const override;
  std::optional<uint32_t> GetCode(std::string_view name) const override;

 private:
  char16_t Find(uint32_t code) const { return code < m_unicodes.size() ? m_unicodes[code] : u'\0'; }

  TPtr m_base;
  std::array<char16_t, PDF::kSimpleCodeCount> m_unicodes{};
};

// A ToUnicode map.
class PDUnicodeEncoding final : public PDEncoding {
 public:
  PDUnicodeEncoding(std::string_view cmap, PDString name);

  const PDString& GetName() const { return m_name; }
  std::u16string ToUnicode(uint32_t code) const override;

 private:
  struct CRange {
    uint32_t first;
    uint32_t last;
    bool countsUp;  // From one destination, instead of having one for each code.
    std::vector<std::u16string> destinations;
  };

  void ReadRange(PDScan& scan);

  PDString m_name;
  std::vector<CRange> m_ranges;
  std::map<uint32_t, std::u16string> m_characters;
};

}  // namespace PDL
