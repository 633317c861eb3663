// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

// Output fonts that are made from a program, and take next to nothing from the dictionary of the input.
namespace PDF {

class CConverter;
class CFontRef;

// A font of the same kind, over a subset of its new or changed program.
CObjectPtr RebuildFont(CConverter& converter, const CObjectPtr& source, CFontRef& record);

// A Type 0 font in place of a simple one. Its codes stay as they are, and are its CIDs.
CObjectPtr ConvertToCompositeFont(CConverter& converter, const CObjectPtr& source, CFontRef& record);

}  // namespace PDF
