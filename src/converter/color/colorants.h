// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "pdf/objects/object_ptr.h"

namespace PDF {

// ISO 19005-2, 6.2.4.4: whether this colorant of a DeviceN space needs an entry in Colorants.
inline bool IsSpotColorant(const CObjectPtr& name) {
  return name.IsName() && !name.EqualsAnyName({"None", "Cyan", "Magenta", "Yellow", "Black"});
}

}  // namespace PDF
