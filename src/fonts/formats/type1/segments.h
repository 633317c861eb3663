// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace PFB {

// A PFB file is a row of segments, each behind a marker, its type and a little-endian length of 32 bits. The last one
// has no length (Technical Note 5040, 3.3).
inline constexpr uint8_t kSegmentMarker = 128;

enum class SegmentType : uint8_t { Text = 1, Binary = 2, End = 3 };

}  // namespace PFB
