// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

#include "color/cms/cms.h"

// The colorimetric tables of a CMYK output profile whose connection space is Lab, each of type lut16 (ICC.1:2001-04,
// 6.5.7) on a grid of 7 points.
namespace DOC {

std::vector<uint8_t> BuildCMYKToLabTag(const TNeugebauerPrimaries& primaries);
std::vector<uint8_t> BuildLabToCMYKTag();

}  // namespace DOC
