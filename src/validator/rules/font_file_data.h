// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/objects/object_ptr.h"

namespace PDF {

// Whether the decoded data of a font file hold only spaces and line ends between two offsets, given in either order.
// Producers differ in whether they count such padding to the font program.
inline bool IsWhiteSpaceBetween(const CObjectPtr& file, int64_t a, int64_t b) {
  const std::optional<std::vector<uint8_t>> data = file.GetDecodedData();
  const auto [start, end] = std::minmax(a, b);
  if (!data || start < 0 || end > std::ssize(*data)) return false;
  return std::all_of(data->begin() + start, data->begin() + end,
                     [](uint8_t byte) { return byte == ' ' || byte == '\r' || byte == '\n'; });
}

}  // namespace PDF
