// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>

// What the reader and the writer of font sets both know (Technical Note 5176, sections 6, 12, 13 and 19).
namespace CFF {

inline constexpr uint8_t kHeaderSize = 4;

// Whether the header's version, size and offset size are plausible, which is all that tells CFF from other data.
constexpr bool IsValidHeader(uint8_t major, uint8_t headerSize, uint8_t offsetSize) {
  // Readers take no other major version, whose layout may differ; a minor version may make the header longer.
  return major == 1 && headerSize >= kHeaderSize && offsetSize >= 1 && offsetSize <= 4;
}

// The formats of charsets, encodings and FDSelect tables.
inline constexpr uint8_t kListFormat = 0;
inline constexpr uint8_t kByteRangeFormat = 1;
inline constexpr uint8_t kWordRangeFormat = 2;
inline constexpr uint8_t kFDRangeFormat = 3;
inline constexpr uint8_t kHasSupplements = 0x80;

}  // namespace CFF
