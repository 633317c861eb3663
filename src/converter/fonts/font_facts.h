// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/objects/object_ptr.h"

// Small questions about fonts that several steps of their conversion ask.
namespace PDF {

class CConverter;
class CEncoding;
class CFont;
struct CStandardFont;

// The bits of a font's flag word that call for a repair, as opposed to those that tell how it is used.
inline constexpr uint32_t kFontDefects = 0xFFFF;

// From PDF/A-2 on, no text may show the glyph ".notdef" (ISO 19005-2, 6.2.11.8). Its copy gets this name.
inline constexpr std::string_view kNotdefCopy = "notdef";

// Looks the name up without its subset tag and blanks.
const CStandardFont* FindStandardFontOf(CFont& font);
bool HasSubsetTag(std::u16string_view name);
bool IsType3(CFont& font);
// The name of a Type 0 font may go on with that of its CMap, which this leaves out.
std::string GetNameWithoutCMap(CFont& font);
// A simple font without Widths, or without the FirstChar that places them, that is none of the standard 14 (ISO
// 32000-1, 9.6.2.1 requires both). Without Widths, unless it is a Type 3 font, it has the standard metrics of the
// standard font that looks most like it.
bool LacksWidths(CFont& font);
// As the font's record has it, if there is one.
bool IsTreatedAsSymbolic(CFont& font);
// The text that readers give a code of a TrueType font without program that its encoding leaves without a name: the
// character that the built-in encoding of the standard font of its name gives it, else that of WinAnsiEncoding.
std::u16string GetTextReadWithoutProgram(CFont& font, size_t code);
// Descriptor flags with exactly one of Symbolic and Nonsymbolic.
uint32_t WithSymbolicState(uint32_t flags, bool symbolic);
// The Flags entry of descriptor flags: the 32 bits as the integer that a file holds them in, so that flags whose high
// bit is set, as those of a Flags of -5, stay a number that PDF/A allows (ISO 19005-2, 6.1.13).
CObjectPtr MakeFlagsEntry(uint32_t flags);
// Whether the target allows no code to have this glyph name.
bool IsNameless(const CConverter& converter, std::string_view glyphName);
// Levels u and a.
bool NeedsUnicode(const CConverter& converter);
// Whether the codes of a font with this encoding are the CIDs themselves, so that a code can move to any CID.
bool IsIdentityEncoding(const CEncoding& encoding);

void ReportFontEvent(CConverter& converter, uint32_t messageCode, CFont& font);
[[noreturn]] void StopAtCorruptFont(std::string_view reason = "File contains corrupt fonts.");

}  // namespace PDF
