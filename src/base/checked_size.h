// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

// Arithmetic on sizes that a file dictates. Operands are integers of any type; there is no value when one of them is
// negative or the result does not fit.
namespace ZEB {

// The largest block that a file can make the library allocate.
inline constexpr uint64_t kMaxAllocation = uint64_t{1} << 31;

template <std::integral... Factors>
constexpr std::optional<uint64_t> CheckedMultiply(Factors... factors) {
  uint64_t product = 1;
  if (((static_cast<__int128_t>(factors) < 0 || __builtin_mul_overflow(product, factors, &product)) || ...)) {
    return std::nullopt;
  }
  return product;
}

template <std::integral... Terms>
constexpr std::optional<uint64_t> CheckedAdd(Terms... terms) {
  uint64_t sum = 0;
  if (((static_cast<__int128_t>(terms) < 0 || __builtin_add_overflow(sum, terms, &sum)) || ...)) return std::nullopt;
  return sum;
}

// The product, if a block of that size may be allocated.
template <std::integral... Factors>
constexpr std::optional<size_t> CheckedAllocationSize(Factors... factors) {
  const std::optional<uint64_t> size = CheckedMultiply(factors...);
  if (!size || *size > kMaxAllocation) return std::nullopt;
  return size;
}

// The whole bytes that hold a product of bits, such as width, components and depth, if they may be allocated.
template <std::integral... Factors>
constexpr std::optional<size_t> CheckedRowBytes(Factors... factors) {
  const std::optional<uint64_t> bits = CheckedMultiply(factors...);
  if (!bits) return std::nullopt;
  return CheckedAllocationSize(*bits / 8 + (*bits % 8 != 0));
}

// Whether count elements from offset on lie within size.
constexpr bool IsRangeWithin(uint64_t offset, uint64_t count, uint64_t size) {
  return offset <= size && count <= size - offset;
}

// A real from a file as an integer: cut towards zero, held to the type's range, 0 for NaN.
template <std::integral T>
constexpr T SaturatingCast(double value) {
  using TLimits = std::numeric_limits<T>;
  if (value >= static_cast<double>(TLimits::max())) return TLimits::max();
  if (value <= static_cast<double>(TLimits::min())) return TLimits::min();
  return value == value ? static_cast<T>(value) : 0;
}

}  // namespace ZEB
