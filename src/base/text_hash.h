// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

namespace ZEB {

// 32-bit FNV-1a of the bytes of a text: the hash of the fixed tables of names that are looked up by hash. Table
// generators that write such a table compute the same.
constexpr uint32_t HashText(std::string_view text) {
  constexpr uint32_t kOffsetBasis = 2166136261u;
  constexpr uint32_t kPrime = 16777619u;
  uint32_t hash = kOffsetBasis;
  for (const char byte : text) hash = (hash ^ static_cast<uint8_t>(byte)) * kPrime;
  return hash;
}

}  // namespace ZEB
