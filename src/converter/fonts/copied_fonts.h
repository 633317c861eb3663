// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;
class CFont;

// Copies the dictionary of a font that keeps its program, and repairs in the copy what the analysis found or the font
// pass changed. Empty if the font is removed.
CObjectPtr CopyAndRepairFont(CConverter& converter, const CObjectPtr& source, CFont& font);

}  // namespace PDF
