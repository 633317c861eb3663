// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>

#include "fonts/formats/encodings/code_range_map.h"

namespace PDF {

// The four ulUnicodeRange fields of the OpenType OS/2 table.
using UnicodeRangeBits = std::array<uint32_t, 4>;

// Sets the bits of the Unicode blocks in which the span starts and ends.
void SetUnicodeRangeBits(char16_t low, char16_t high, UnicodeRangeBits& bits);

// The same for the values of each range.
void AddUnicodeRangeBits(CodeRanges ranges, UnicodeRangeBits& bits);

}  // namespace PDF
