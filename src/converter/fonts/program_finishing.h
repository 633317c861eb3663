// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace PDF {

class CConverter;
class CFontRef;

// Fits a font and the program that was chosen for it to each other: works out the glyph of each code, repairs the
// codes that have none, and marks the glyphs that the subset has to keep. The record must have a program record.
void FinishProgram(CConverter& converter, CFontRef& record);

}  // namespace PDF
