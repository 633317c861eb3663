// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

#include "base/geometry/transform_matrix.h"

namespace PDF {

class CContentGenerator;
class CFont;

// Adds the shape of a code, or of a CID, to the generator's path. `placement` maps an em square to user space. False if
// the glyph has no shape, or the font no program.
bool DrawGlyphOutline(CContentGenerator& generator, CFont& font, size_t code, const CTransformMatrix& placement);

}  // namespace PDF
