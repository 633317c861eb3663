// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "color/spaces/color_space.h"

namespace PDF {

// ISO 32000-1, 11.3.4: the families in which a transparency group can blend.
inline bool IsBlendingSpace(const CColorSpace& space) {
  using enum DOC::TColorSpaceFamily;
  const DOC::TColorSpaceFamily family = space.GetFamily();
  return DOC::IsDeviceFamily(family) || family == eCalGray || family == eCalRGB || family == eICCBased;
}

}  // namespace PDF
