// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PS {
class CScanner;
}

// What the readers, checkers and writers of CMap programs have in common.
namespace PDF {

class CObjectPtr;

inline constexpr uint32_t kMaxCID = 0xFFFF;
inline constexpr size_t kMaxCMapNameLength = 255;

// A code as it is written in a CMap program, where it may have any length.
struct CCodeToken {
  uint16_t value;  // Of a longer code, the last two bytes.
  size_t length;
  uint32_t whole = 0;  // Of a longer code, the last four bytes.

  bool IsSupported() const { return length == 1 || length == 2; }
  // A code of three or four bytes, which a CMap may have but a range map cannot hold.
  bool IsLong() const { return length == 3 || length == 4; }
};

// The scanner's current token; nothing unless it is a string.
std::optional<CCodeToken> ReadCodeToken(const PS::CScanner& scanner);

// These move to the next token, and give nothing if it is of another kind.
std::optional<CCodeToken> ReadNextCode(PS::CScanner& scanner);
// A negative number, or one beyond 32 bits, comes out far above kMaxCID.
std::optional<uint32_t> ReadNextCID(PS::CScanner& scanner);

// Whether the scanner's current token is this executable name.
bool IsAtKeyword(const PS::CScanner& scanner, std::string_view keyword);

// The decoded data of a stream, as far as it can be decoded; nothing if the object has none.
std::optional<std::vector<uint8_t>> ReadCMapProgram(const CObjectPtr& stream);

// Whether the chain of UseCMap streams from this CMap stream leads back to one that it has passed (ISO 32000-1,
// 9.7.5.2): readers find nothing to build on there, and validators give up on it.
bool LeadsBackToItself(const CObjectPtr& cmap);

// The text in PDFDocEncoding, with '?' for what that lacks, cut to kMaxCMapNameLength.
std::string ToCMapName(std::u16string_view text);
// For use between parentheses.
std::string EscapeCMapString(std::string_view bytes);

// What stands before the code space of a ToUnicode CMap, and after its mappings.
std::string GetToUnicodeHeader(std::u16string_view name);
inline constexpr std::string_view kToUnicodeTrailer =
    "endcmap CMapName\ncurrentdict /CMap defineresource pop\nend\nend\n";
inline constexpr size_t kMaxEntriesPerBlock = 100;

}  // namespace PDF
