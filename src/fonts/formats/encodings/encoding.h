// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "fonts/formats/encodings/code_range_map.h"
#include "fonts/formats/encodings/unicode_ranges.h"

namespace PDF {

class CFont;
class CObjectPtr;

// A map from the codes of a simple font, or the CIDs of a composite font, to Unicode.
class IToUnicode {
 public:
  // No map gives a code a longer text: the 512 bytes that ISO 32000-1, 9.10.3 allows a destination string of a
  // ToUnicode CMap. Some producers map one code to the text of a whole run.
  static constexpr size_t kMaxTextLength = 256;

  IToUnicode() = default;
  IToUnicode(const IToUnicode&) = delete;
  IToUnicode& operator=(const IToUnicode&) = delete;
  virtual ~IToUnicode() = default;

  virtual bool HasMappings() const = 0;
  // Writes the UTF-16 text of a code and returns its length; 0 if the code has none.
  virtual size_t GetUnicode(uint16_t code, std::span<char16_t> text) const = 0;
  // Gives entry i the single Unicode value of code i, or 0. False if the map cannot tell.
  virtual bool GetUnicodes(std::span<char16_t> unicodes) const = 0;
  virtual UnicodeRangeBits GetUnicodeRanges() const = 0;
  // kNoCode if no code has this value.
  virtual uint32_t GetCode(char16_t unicode) const = 0;
  // The code whose whole text is this character of any plane; kNoCode if there is none.
  virtual uint32_t GetCodeOfCodePoint(char32_t codePoint) const;
  // Whether an entry of the map gives the code an empty text, as a producer that shapes text does for each glyph of a
  // cluster but the one whose entry carries the whole cluster's text. Such a code has text, held by its neighbour.
  virtual bool GivesNoText(uint16_t /*code*/) const { return false; }
  // The same for an entry that every reader takes for an empty text: some take the empty text of a "bfrange" for no
  // mapping at all, so a map that gives one has to be written anew, with single entries.
  virtual bool GivesNoTextToEveryReader(uint16_t /*code*/) const { return false; }

  // 0 unless the text of the code is exactly one unit long.
  char16_t GetSingleUnicode(uint16_t code) const;
};

// An unmapped CID is kNoCode, or its low half when it comes through a `usecmap`.
inline constexpr bool IsMappedCID(uint32_t cid) { return (cid & 0xFFFF) != 0xFFFF; }

// A character code of one to four bytes. Length 0 stands for none.
struct CCharCode {
  uint32_t value = 0;
  uint8_t length = 0;

  bool operator==(const CCharCode&) const = default;
};

// One glyph name for each of the 256 codes, or no names at all. Each name is followed by a NUL.
using GlyphNames = std::span<const std::string_view>;

enum class TEncodingKind { Simple, CMap };

inline constexpr std::string_view kIdentityOrdering = "Identity";

inline constexpr char16_t kNoBreakSpace = 0x00A0;
inline constexpr char16_t kSoftHyphen = 0x00AD;

// Where the private use area stands in for codes that have no Unicode value: the value is the base plus the code.
inline constexpr char16_t kPrivateUseBaseOfBytes = 0xF000;
inline constexpr char16_t kPrivateUseBaseOfCIDs = 0xE000;

inline constexpr bool IsPrivateUseStandIn(uint16_t code, char16_t unicode) {
  const auto base = static_cast<char16_t>(unicode - code);
  return base == kPrivateUseBaseOfBytes || base == kPrivateUseBaseOfCIDs;
}

// How the codes of a font select glyph names (simple fonts) or CIDs (composite fonts). In a simple encoding a code is
// its own CID. In a CMap the operations of IToUnicode take and give CIDs.
class CEncoding : public IToUnicode {
 public:
  // The encoding that a font's Encoding entry describes; null if it describes none. The font may be null.
  static std::unique_ptr<CEncoding> Create(const CObjectPtr& entry, CFont* font, TEncodingKind kind);
  // An unknown name gives StandardEncoding or Identity-H.
  static std::unique_ptr<CEncoding> CreateByName(std::string_view name, TEncodingKind kind = TEncodingKind::Simple);
  // The encoding of a simple font that names none. The font may be null.
  static std::unique_ptr<CEncoding> CreateDefault(CFont* font);
  // Whether a simple font's Encoding or BaseEncoding entry may give this name: one of the three that ISO 32000-1,
  // tables 111 and 114 allow. StandardEncoding, the tables of the Symbol and ZapfDingbats fonts and of text strings
  // have names too, but readers take an entry that gives one of them, or any other name, as missing, and show the
  // codes of an embedded program by its own encoding.
  static bool IsSimpleFontEncodingName(std::string_view name);
  // Whether an Encoding or BaseEncoding entry is a name that IsSimpleFontEncodingName allows.
  static bool NamesSimpleFontEncoding(const CObjectPtr& entry);
  // Whether a simple font reads its Encoding entry as none, as readers do: one that is neither a dictionary nor such a
  // name (ISO 32000-1, table 111 names no other for a TrueType font), or a dictionary that has no Differences array
  // and names no such base encoding, which changes nothing.
  static bool IsReadAsNone(const CObjectPtr& entry);

  // GetCode with fallbacks: no-break space and soft hyphen as their plain forms, and Latin-1 at U+F020 to U+F0FF.
  static uint32_t FindCode(const IToUnicode& map, char16_t unicode);
  uint32_t FindCode(char16_t unicode) const { return FindCode(*this, unicode); }

  virtual bool IsIdentity() const = 0;
  virtual std::string_view GetName() const = 0;
  virtual bool IsVertical() const = 0;
  // Test the results with IsMappedCID.
  virtual uint32_t GetCID1(uint8_t code) const = 0;
  virtual uint32_t GetCID2(uint16_t code) const = 0;
  virtual CCharCode EncodeCode(uint16_t cid) const = 0;
  // The character collection that relates CIDs to Unicode, such as "Japan1".
  virtual void SetOrdering(std::string_view ordering) = 0;
  virtual std::string_view GetOrdering() const = 0;
  // 1 or 2; 0 if codes of both lengths occur.
  virtual int GetMaxCodeLength() const = 0;
  virtual uint32_t GetCodeByName(std::string_view glyphName) const = 0;
  // Empty for an unused code and in a CMap.
  virtual std::string_view GetGlyphName(uint8_t code) const = 0;
  virtual GlyphNames GetGlyphNames() const = 0;
  // For a CMap, a bound on its CIDs.
  virtual size_t GetCodeCount() const = 0;

  struct Character {
    CCharCode code;
    uint32_t cid;  // Test it with IsMappedCID.
  };

  // The first character of a string that is not empty: one byte if that is mapped, the last, or begins no longer code,
  // then a mapped code of two, three or four bytes, and otherwise two.
  Character ReadCharacter(std::span<const uint8_t> text) const;
  // A mapped code of three or four bytes at the start of a text whose first byte, and first two bytes, are no mapped
  // code. Only an embedded CMap has such codes.
  std::optional<Character> ReadLongCharacter(std::span<const uint8_t> text) const;
  bool HasLongCodes() const { return m_hasLongCodes; }
  // kNoCode unless a code of three or four bytes maps the value.
  virtual uint32_t GetLongCID(uint32_t /*code*/, size_t /*length*/) const { return kNoCode; }
  // Whether a byte that is no code of its own may begin a longer one.
  virtual bool BeginsLongerCodes(uint8_t /*byte*/) const { return true; }

 protected:
  // Known once, as the text of every string is read through it.
  bool m_hasLongCodes = false;
};

}  // namespace PDF
