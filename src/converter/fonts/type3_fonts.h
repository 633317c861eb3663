// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CConverter;
class CFont;
class CFontRef;

// In the font pass: names the codes that have no name, and notes where the glyphs are wider or narrower than declared.
void RepairType3Font(CConverter& converter, CFontRef& record);

// In the copy: gives the output font its CharProcs, their Resources, and the Widths that they state.
void CopyType3Glyphs(CConverter& converter, const CObjectPtr& source, CFont& font, const CObjectPtr& target);

}  // namespace PDF
