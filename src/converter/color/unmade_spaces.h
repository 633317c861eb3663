// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "pdf/objects/object_ptr.h"

namespace PDF {

class CColorSpace;
class CConverter;

// What readers cannot make in a colour space or in one beneath it (the underlying space of a pattern space, the base
// of a palette, the alternate of colorants): a tint transform that lacks what its type needs or whose counts do not
// fit, a profile, a palette's lookup, or a base that names no space or holds the space itself. The code of the error
// that tells it; nothing for a space that readers make, and for none. Copied, such a space leaves the output malformed.
std::optional<uint32_t> FindPartReadersCannotMake(const CConverter& converter, const CColorSpace* space);
// Whether the space is an ICCBased one whose profile cannot be read and whose N is of no device space, so that neither
// the profile nor a substitute tells its components.
bool LacksReadableCount(const CConverter& converter, const CObjectPtr& space);
// Whether the colour space of the input cannot be built, or has such a part.
bool ReadersCannotMake(const CConverter& converter, const CObjectPtr& space);

}  // namespace PDF
