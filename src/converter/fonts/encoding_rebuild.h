// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace PDF {

class CConverter;
class CEncoding;
class CFont;
class CFontRef;

// What new Differences are written over: MacRomanEncoding if the encoding is that or builds on it, else
// WinAnsiEncoding.
std::string_view GetBaseEncodingName(const CEncoding& encoding);

// Whether the font is a composite one whose CMap has codes that the output cannot keep in a CMap of its own: codes of
// three or four bytes, or codes that select CIDs beyond the limit.
bool NeedsIdentityCMap(CFont& font);

// Gives a composite font's record Identity-H, or Identity-V for a vertical CMap, so that its text goes by CID.
void TakeIdentityCMap(CFontRef& record);

// Gives the record an encoding that the target accepts for the font and its chosen program, and remaps the codes to
// it. A simple font that no such encoding can express is marked to become a CIDFont.
void RebuildEncoding(CConverter& converter, CFontRef& record);

// Whether a simple font would lose codes that carry text if its encoding were rebuilt without a program, as a
// non-symbolic TrueType font does for the names that WinAnsiEncoding lacks, or without a program at all, as codes
// of a Type 1 font without a glyph name do from PDF/A-2 on.
bool LosesTextWithoutProgram(CConverter& converter, CFontRef& record);
// Whether every used code of a simple font that keeps no program, written as nonsymbolic, finds the name that readers
// take it by in WinAnsiEncoding.
bool FitsWinAnsiEncodingWithoutProgram(CConverter& converter, CFontRef& record);

}  // namespace PDF
