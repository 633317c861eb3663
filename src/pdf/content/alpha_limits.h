// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace PDF {

// Half of an 8-bit step from either end: beyond them nothing shows, or nothing shows through.
inline constexpr double kInvisibleAlpha = 0.5 / 255;
inline constexpr double kOpaqueAlpha = 254.5 / 255;

// Where transparency is removed, what is painted with less than this must not hide what lies beneath it.
inline constexpr double kSeeThroughAlpha = 0.75;

}  // namespace PDF
