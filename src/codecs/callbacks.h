// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// How the image codecs reach their data. Both callbacks return the number of bytes transferred.
namespace ZEB {

using TReadCallback = std::function<size_t(std::span<uint8_t> buffer, uint64_t offset)>;
using TWriteCallback = std::function<size_t(std::span<const uint8_t> data, uint64_t offset)>;

// All that the callback delivers; nothing when that exceeds the allocation cap.
std::optional<std::vector<uint8_t>> ReadThrough(const TReadCallback& read);

}  // namespace ZEB
