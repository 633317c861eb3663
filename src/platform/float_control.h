// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// The floating-point mode that the host has set, in the bit layout that the trace shows.
namespace Platform::FloatControl {

// An exception whose bit is set is masked.
inline constexpr uint32_t kInexact = 0x1;
inline constexpr uint32_t kUnderflow = 0x2;
inline constexpr uint32_t kOverflow = 0x4;
inline constexpr uint32_t kZeroDivide = 0x8;
inline constexpr uint32_t kInvalid = 0x10;
inline constexpr uint32_t kDenormal = 0x80000;
inline constexpr uint32_t kExceptionMask = kInexact | kUnderflow | kOverflow | kZeroDivide | kInvalid | kDenormal;

inline constexpr uint32_t kRoundDown = 0x100;
inline constexpr uint32_t kRoundUp = 0x200;
inline constexpr uint32_t kRoundChop = 0x300;
inline constexpr uint32_t kRoundingMask = 0x300;

inline constexpr uint32_t kPrecision53 = 0x10000;
inline constexpr uint32_t kPrecision24 = 0x20000;
inline constexpr uint32_t kPrecisionMask = 0x30000;

inline constexpr uint32_t kAffineInfinity = 0x40000;

inline constexpr uint32_t kFlushDenormals = 0x1000000;
inline constexpr uint32_t kDenormalMask = 0x3000000;

// Of the calling thread. Precision and infinity cannot be set on 64-bit processors, and are 0.
uint32_t GetWord();

}  // namespace Platform::FloatControl
