// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

namespace PDF {

// ISO 32000-1, 8.6.6.4 and 8.6.6.5: a colorant is a name. One written as a string is the name of its text, made a
// valid name; an empty string and any other object stay as they are.
CObjectPtr AsColorantName(const CObjectPtr& colorant);

// ISO 19005-2, 6.2.4.4: whether this colorant of a DeviceN space needs an entry in Colorants.
inline bool IsSpotColorant(const CObjectPtr& name) {
  return name.IsName() && !name.EqualsAnyName({"None", "Cyan", "Magenta", "Yellow", "Black"});
}

}  // namespace PDF
