// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <vector>

#include "stamps/description/stamp.h"

namespace PDF {

// Reads a stamp description. Throws CStampError.
//
//   <stamps>
//     <stamp name="draft" page="all,not_first" type="foreground" align="center middle" rotate="45" alpha="0.5">
//       <text font="Arial" size="48" color="1 0 0">Draft</text>
//     </stamp>
//   </stamps>
std::vector<CXOStamp> ParseStampDescription(const ZEB::CStreamPtr& xml);

}  // namespace PDF
