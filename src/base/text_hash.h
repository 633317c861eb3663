// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

namespace ZEB {

namespace TextHash {

template <class Unit, class Char>
constexpr uint32_t Fnv1a(std::basic_string_view<Char> text) {
  constexpr uint32_t kOffsetBasis = 2166136261u;
  constexpr uint32_t kPrime = 16777619u;
  uint32_t hash = kOffsetBasis;
  for (const Char c : text) hash = (hash ^ static_cast<Unit>(c)) * kPrime;
  return hash;
}

}  // namespace TextHash

// 32-bit FNV-1a of the bytes of a text: the hash of the fixed tables of names that are looked up by hash. Table
// generators that write such a table compute the same.
constexpr uint32_t HashText(std::string_view text) { return TextHash::Fnv1a<uint8_t>(text); }

// The same over the code units of a wide text, for tables made at compile time.
constexpr uint32_t HashText(std::u16string_view text) { return TextHash::Fnv1a<char16_t>(text); }

}  // namespace ZEB
