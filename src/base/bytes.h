// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace ZEB {

// Two views of the same memory.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Copies the bytes to `target` and returns the end of the copy. One memcpy: GCC 12's std::ranges::copy from const
// bytes to writable ones is a loop over single bytes.
inline uint8_t* CopyBytes(std::span<const uint8_t> bytes, uint8_t* target) {
  if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
  return target + bytes.size();
}

// Two upper-case digits for each byte.
std::string ToHex(std::span<const uint8_t> bytes);

}  // namespace ZEB
