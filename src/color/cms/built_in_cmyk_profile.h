// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>

namespace DOC {

// The ICC data of the CMYK output profile that stands in when no CMYK profile is configured: version 4.3, Lab as its
// connection space, and only the media white point and the colorimetric tables 'A2B1' and 'B2A1'.
std::span<const uint8_t> GetBuiltInCMYKProfileData();

}  // namespace DOC
