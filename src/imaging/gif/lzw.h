// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/gif/format.h"

// The variable-length LZW coding of GIF (appendix F), without the framing in sub-blocks.
namespace GIF {

// Appends at most `limit` pixels. Those before a fault are kept.
TStatus DecodeLZW(std::span<const uint8_t> data, unsigned minCodeSize, size_t limit, std::vector<uint8_t>& pixels);

// There is at least one pixel, and each fits `minCodeSize` bits.
std::vector<uint8_t> EncodeLZW(std::span<const uint8_t> pixels, unsigned minCodeSize);

}  // namespace GIF
