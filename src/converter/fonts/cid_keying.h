// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A CIDFontType0 has no CIDToGIDMap: its program has to know the CID of each glyph (ISO 32000-1, 9.7.4.2).
namespace PDF {

class CFont;
class CFontProgram;
class CFontProgramType1C;
class CFontRef;
class IToUnicode;

// The program itself, or the outlines of an OpenType program; null if that is no CFF font.
CFontProgramType1C* GetCFFOutlines(CFontProgram& program);

// The map that tells which glyphs of another program the CIDs of a font stand for.
const IToUnicode& GetGlyphMeanings(CFont& font, bool sameFont);

// A bare CFF program that serves the font in place of an installed program with PostScript outlines: name-keyed for a
// simple font, and for a composite one keyed by its first `count` CIDs. Null if there can be none.
std::unique_ptr<CFontProgram> LoadAsCIDKeyedCFF(CFontProgram& program, CFont& font, size_t count, bool sameFont);

// For a simple font that cannot hold the CID-keyed outlines of `program`: a bare CFF program whose CIDs are the codes
// of the font, each leading to the glyph of its character, for the font written as a composite one. Null if the
// program has no such outlines, or lacks the character of a code that `used` marks (every code when it is empty).
std::unique_ptr<CFontProgram> KeyOutlinesByCodes(CFontProgram& program, CFont& font, const std::vector<uint8_t>& used,
                                                 bool sameFont);

// Moves what the CIDToGIDMap of a composite font says into its program, for all fonts that share that. False if a
// glyph would need two CIDs, or if the program cannot hold any.
bool NormalizeCIDToGIDMap(CFontRef& record);

}  // namespace PDF
