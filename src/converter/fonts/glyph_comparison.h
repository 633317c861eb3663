// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace PDF {

class CFontProgram;

// Whether two glyphs have the same outline, point for point and component for component, or both have none.
bool GlyphsEqual(CFontProgram& programA, int glyphA, CFontProgram& programB, int glyphB);

}  // namespace PDF
