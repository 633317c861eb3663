// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// T.6 coding of a whole bitmap, as JBIG2 uses it (T.88, 6.2.6). Rows are packed from the most significant bit, and a
// set bit is black.

namespace FAX {

struct SBitmapLayout {
  uint32_t width;
  uint32_t height;
  // Bytes from one row to the next.
  size_t stride;
};

// Returns how many bytes of `data` were used, a closing EOFB included; nothing when the data are damaged or short.
std::optional<size_t> DecodeMmr(std::span<const uint8_t> data, const SBitmapLayout& layout, std::span<uint8_t> bitmap);

// The result ends with EOFB.
std::vector<uint8_t> EncodeMmr(std::span<const uint8_t> bitmap, const SBitmapLayout& layout);

}  // namespace FAX
