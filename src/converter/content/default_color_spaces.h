// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/document/resources.h"

namespace PDF {

class CConverter;

// For each device space that the conversion has left within a colour space, gives the target resources the Default
// space that the source has for it, or else its substitute, if it needs one.
void AddDefaultColorSpaces(CConverter& converter, const CResources& source, CResources& target,
                           const CObjectPtr& convertedSpace);

}  // namespace PDF
