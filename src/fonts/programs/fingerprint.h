// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

namespace PDF {

// Collects the bytes by which font programs or glyphs are compared. Numbers are little-endian and as wide as their
// type.
class CFingerprint {
 public:
  void AddBytes(std::span<const uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

  template <std::integral T>
  void Add(T value) {
    for (size_t i = 0; i < sizeof(T); ++i)
      m_bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> 8 * i));
  }
  void Add(double value) { Add(std::bit_cast<uint64_t>(value)); }

  std::span<const uint8_t> GetBytes() const { return m_bytes; }
  bool operator==(const CFingerprint&) const = default;

 private:
  std::vector<uint8_t> m_bytes;
};

}  // namespace PDF
