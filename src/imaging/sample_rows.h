// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/image_description.h"

// Conversions of one row in the codecs' common sample layout.
namespace PDF {

inline constexpr uint8_t kMaxSample = 255;

// The largest sample of up to 32 bits.
constexpr uint32_t GetMaxSample(unsigned depth) { return static_cast<uint32_t>((uint64_t{1} << depth) - 1); }

template <typename Integer>
constexpr Integer DivideRoundingUp(Integer dividend, Integer divisor) {
  return dividend / divisor + (dividend % divisor != 0);
}

inline void Complement(std::span<uint8_t> bytes) {
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(~byte);
}

// A byte for each sample, with indices replaced by the red, green and blue of their entries.
std::vector<uint8_t> ExpandRow(std::span<const uint8_t> row, const CImageDescription& page);

// Like ExpandRow, with the alpha channel dropped after the colours have been put on white paper.
std::vector<uint8_t> FlattenRow(std::span<const uint8_t> row, const CImageDescription& page);

}  // namespace PDF
