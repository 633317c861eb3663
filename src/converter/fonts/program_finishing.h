// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PDF {

class CConverter;
class CFont;
class CFontProgram;
class CFontRef;

// The glyph of each CID of a composite font in the program that it is given; empty where the font's own map applies.
std::vector<uint16_t> MapCIDsToNewProgram(CFont& font, size_t codeCount, CFontProgram& program, bool sameFont,
                                          bool hadEmbeddedProgram);

// Fits a font and the program that was chosen for it to each other: works out the glyph of each code, repairs the
// codes that have none, and marks the glyphs that the subset has to keep. The record must have a program record.
void FinishProgram(CConverter& converter, CFontRef& record);

}  // namespace PDF
